// File and folder dialogs run by a dialog program (zenity), the choice read
// from its output. Any thread, blocked until the dialog closes; the program
// name is guarded by program_mutex.
#include "platform/file_dialog.h"

#include <cstring>
#include <mutex>

#include "platform/process_spawn.h"

namespace {

const char* const DEFAULT_PROGRAM = started_program_name(started_program::dialog);

std::mutex program_mutex;
// Starts from DEFAULT_PROGRAM, so it must stay below it: globals of one source file are
// initialised in the order they are written.
std::string program = DEFAULT_PROGRAM;

// "Bmp | *.bmp *.gif": the dialog program's form of one filter pair. A
// pattern "*.*" matches every name, with or without a point.
std::string filter_argument(const char* description, const char* patterns)
{
    std::string text = "--file-filter=";
    text += description;
    text += " |";
    const char* p = patterns;
    while (*p) {
        // Cuts the list at each ";". "*.bmp;*.gif" gives " *.bmp" and then " *.gif"; empty pieces,
        // as in "*.bmp;;*.gif" or after a last ";", add nothing.
        const char* end = std::strchr(p, ';');
        size_t n = end ? (size_t)(end - p) : std::strlen(p);
        std::string pattern(p, n);
        if (!pattern.empty()) {
            text += ' ';
            text += pattern == "*.*" ? std::string("*") : pattern;
        }
        p += n;
        if (*p == ';')
            p++;
    }
    return text;
}

}  // namespace

void system_file_dialog_set_program(const char* name)
{
    std::lock_guard<std::mutex> hold(program_mutex);
    // The name is copied into the string, so the caller's buffer may go away afterwards.
    program = (name && *name) ? name : DEFAULT_PROGRAM;
}

std::string system_file_dialog_get_program()
{
    std::lock_guard<std::mutex> hold(program_mutex);
    return program;
}

void system_file_dialog_arguments(file_dialog_kind kind, const char* title, const char* start, const char* filter,
                                  std::vector<std::string>& argv)
{
    argv.clear();
    {
        // The lock covers only the copy of the name; the rest works on the arguments alone.
        std::lock_guard<std::mutex> hold(program_mutex);
        argv.push_back(program);
    }
    argv.push_back("--file-selection");
    switch (kind) {
    case file_dialog_kind::open:
        break;
    case file_dialog_kind::open_multiple:
        argv.push_back("--multiple");
        // Makes the program join the names by ";", the form that file_dialog_kind::open_multiple
        // promises.
        argv.push_back("--separator=;");
        break;
    case file_dialog_kind::save:
        // A save asks before it overwrites a file that is there.
        argv.push_back("--save");
        argv.push_back("--confirm-overwrite");
        break;
    case file_dialog_kind::folder:
        argv.push_back("--directory");
        break;
    }
    if (title && *title)
        argv.push_back(std::string("--title=") + title);
    if (start && *start)
        argv.push_back(std::string("--filename=") + start);
    if (filter && kind != file_dialog_kind::folder) {
        const char* p = filter;
        // Each round steps over two zero-terminated strings. With "Images\0*.bmp;*.gif\0\0" the
        // first round takes "Images" and "*.bmp;*.gif", and p then stands on the closing zero,
        // which ends the loop. An empty description ends it in the same way.
        for (int pairs = 0; *p && pairs < FILE_DIALOG_FILTER_PAIRS_MAX; pairs++) {
            const char* description = p;
            p += std::strlen(p) + 1;
            const char* patterns = p;
            // A description without patterns ends the list. Stepping on past the empty string
            // could leave the buffer, as this zero may be its last byte.
            if (*patterns == 0)
                break;
            p += std::strlen(p) + 1;
            argv.push_back(filter_argument(description, patterns));
        }
    }
}

int system_file_dialog(file_dialog_kind kind, const char* title, const char* start, const char* filter,
                       std::string& chosen, int* start_error)
{
    chosen.clear();
    if (start_error)
        *start_error = 0;

    std::vector<std::string> words;
    system_file_dialog_arguments(kind, title, start, filter, words);
    // These pointers lead into the strings of words, so words must stay unchanged and alive until
    // the program has ended.
    std::vector<const char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    // The vector has no count beside it; the null pointer marks its end.
    argv.push_back(nullptr);

    std::string output;
    int exit_code = -1;
    int error = system_process_run_capture(argv.data(), output, &exit_code);
    if (error != 0) {
        // Both this case and a cancelled dialog return FILE_DIALOG_CANCELLED; only *start_error
        // tells them apart.
        if (start_error)
            *start_error = error;
        return FILE_DIALOG_CANCELLED;
    }
    if (exit_code != 0)
        return FILE_DIALOG_CANCELLED;
    // Only line ends at the very end are removed; spaces and line ends inside the text stay.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    chosen = output;
    return FILE_DIALOG_CHOSEN;
}

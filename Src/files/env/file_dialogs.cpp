// The open, save and folder dialogs and the folder of the last one. Any
// thread, one dialog at a time: dialog_lock, taken without waiting, guards
// the dialog and the last folder.
#include "files/env/file_dialogs.h"

#include <cstring>
#include <mutex>
#include <string>

#include "base/print.h"
#include "platform/file_dialog.h"

qvk::c_mutex dialog_lock;
o_str dialog_last_folder;
UINT32 dialog_folder_choices = 0;
bool (*file_dialog_common)(C_PCHAR folder, C_PCHAR name, C_PCHAR title, C_PCHAR filters, bool save, bool pick_folders,
                           bool multiple, std::string& chosen) = nullptr;

namespace {

// The folder part of a name ("/" for a name right under the root, "" when
// the name has no folder).
std::string folder_of(const std::string& name)
{
    size_t sep = name.find_last_of('/');
    if (sep == std::string::npos)
        return std::string();
    return sep == 0 ? std::string("/") : name.substr(0, sep);
}

// Where a dialog starts: an absolute initial name as it is, a relative one
// in the last dialog folder, no name the last dialog folder itself.
std::string start_of(const o_str& name)
{
    std::string initial = name.c_str();
    for (char& c : initial)
        if (c == '\\')
            c = '/';
    std::string folder = dialog_last_folder.c_str();
    if (initial.empty())
        return folder.empty() ? folder : (folder.back() == '/' ? folder : folder + "/");
    if (initial[0] == '/' || folder.empty())
        return initial;
    return (folder.back() == '/' ? folder : folder + "/") + initial;
}

// Runs the dialog program; reports once when it can't be started.
int run_dialog(C_PCHAR function, file_dialog_kind kind, C_PCHAR title, const std::string& start, C_PCHAR filter,
               std::string& chosen)
{
    if (file_dialog_common) {
        // The start split into its folder and the name offered there.
        const size_t sep = start.find_last_of('/');
        const std::string folder = sep == std::string::npos ? std::string() : folder_of(start);
        const std::string offered = sep == std::string::npos ? start : start.substr(sep + 1);
        const bool chosen_one =
            file_dialog_common(folder.c_str(), offered.c_str(), title, filter, kind == file_dialog_kind::save,
                               kind == file_dialog_kind::folder, kind == file_dialog_kind::open_multiple, chosen);
        return chosen_one ? FILE_DIALOG_CHOSEN : FILE_DIALOG_CANCELLED;
    }
    int start_error = 0;
    int status = system_file_dialog(kind, title, start.c_str(), filter, chosen, &start_error);
    if (start_error != 0)
        print_error("%s() can't start the dialog program %s : %s", function,
                    system_file_dialog_get_program().c_str(), std::strerror(start_error));
    return status;
}

// The folder of the first chosen name becomes the last dialog folder.
void remember_folder(const std::string& chosen)
{
    std::string first = chosen.substr(0, chosen.find(';'));
    std::string folder = folder_of(first);
    if (!folder.empty()) {
        dialog_last_folder.set(folder.c_str());
        dialog_folder_choices++;
    }
}

// The lock that file_dialog_try_lock gave, released when the scope ends.
struct dialog_lock_held {
    dialog_lock_held() = default;
    dialog_lock_held(const dialog_lock_held&) = delete;
    dialog_lock_held& operator=(const dialog_lock_held&) = delete;
    ~dialog_lock_held() { file_dialog_unlock(); }
};

}  // namespace

INT32 file_dialog_try_lock()
{
    if (dialog_lock.try_lock())
        return 1;
    print_error("there is already a file dialog running, can't open two at the same time");
    return 0;
}

void file_dialog_unlock()
{
    dialog_lock.unlock();
}

INT32 dialog_file_open(o_str& name, C_PCHAR title, void* owner, C_PCHAR filter, bool multiple)
{
    if (!file_dialog_try_lock())
        return ERR_LOCKED;
    std::string chosen;
    int status = 0;
    {
        const dialog_lock_held hold;
        status = run_dialog("dialog_file_open", multiple ? file_dialog_kind::open_multiple : file_dialog_kind::open,
                            title, start_of(name), filter, chosen);
        if (status != FILE_DIALOG_CHOSEN)
            chosen.clear();
        if (!chosen.empty()) {
            name.set(chosen.c_str());
            remember_folder(chosen);
        }
    }
    print_debug("Open dialog Filename is %s", chosen.c_str());
    if (status != FILE_DIALOG_CHOSEN)
        return ERR_CANCEL;
    if (chosen.empty())
        return ERR_STR_EMPTY;
    return QVK_OK;
}

INT32 dialog_file_save(o_str& name, C_PCHAR title, void* owner, C_PCHAR filter)
{
    if (!file_dialog_try_lock())
        return ERR_LOCKED;
    const dialog_lock_held hold;
    std::string chosen;
    int status = run_dialog("dialog_file_save", file_dialog_kind::save, title, start_of(name), filter, chosen);
    if (status != FILE_DIALOG_CHOSEN)
        return ERR_CANCEL;
    if (chosen.empty())
        return ERR_OBJ_NULL;
    name.set(chosen.c_str());
    remember_folder(chosen);
    return QVK_OK;
}

void file_name_drop_filter_extension(o_str& name, C_PCHAR filter)
{
    const std::string text = name.c_str();
    const size_t dot = text.find_last_of('.');
    if (filter == nullptr || dot == std::string::npos || text.find_first_of("/\\", dot) != std::string::npos)
        return;
    const std::string extension = text.substr(dot);
    // Pairs of a description and a ";" list of patterns, up to an empty one.
    for (const char* p = filter; *p;) {
        const char* patterns = p + std::strlen(p) + 1;
        if (!*patterns)
            break;
        std::string list = patterns;
        for (size_t begin = 0; begin <= list.size();) {
            size_t end = list.find(';', begin);
            if (end == std::string::npos)
                end = list.size();
            const std::string pattern = list.substr(begin, end - begin);
            if (pattern.size() > 1 && pattern[0] == '*' && pattern.substr(1) == extension) {
                name.set(text.substr(0, dot).c_str());
                return;
            }
            begin = end + 1;
        }
        p = patterns + std::strlen(patterns) + 1;
    }
}

namespace sysutils {

bool do_dialog_folder(INT32 count, C_PCHAR start_folder, C_PCHAR title, void* owner)
{
    std::string start = start_folder ? start_folder : "";
    if (!start.empty() && start.back() != '/')
        start += '/';
    std::string chosen;
    int status = run_dialog("sysutils::do_dialog_file_all", file_dialog_kind::folder, title, start, nullptr, chosen);
    if (status != FILE_DIALOG_CHOSEN)
        return false;
    dialog_last_folder.set(chosen.c_str());
    dialog_folder_choices++;
    return true;
}

}  // namespace sysutils

INT32 dialog_folder(o_str& result, C_PCHAR title, void* owner)
{
    if (!file_dialog_try_lock())
        return ERR_LOCKED;
    const dialog_lock_held hold;
    o_str start(dialog_last_folder);
    if (!sysutils::do_dialog_folder(0, start.c_str(), title, owner))
        return ERR_CANCEL;
    if (dialog_last_folder.len == 0)
        return ERR_STR_EMPTY;
    result.set_str(dialog_last_folder);
    return QVK_OK;
}

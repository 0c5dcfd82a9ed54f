// Starting other programs: process_launch (returns at once), process_system
// (through the shell, waits) and their command lines. Any thread;
// generate_folder is a preference written on the view thread.
#include "files/process.h"

#include <cstdlib>

#include "base/o_str.h"
#include "base/print.h"
#include "platform/process_spawn.h"

o_str generate_folder;

void process_command_line(o_str& destination, C_PCHAR program, C_PCHAR arguments)
{
    print_debug("  with command : %s", program ? program : "");
    print_debug("  and arg : %s", arguments ? arguments : "");
    destination.set("\"");
    if (program && *program)
        destination.add(program);
    destination.add("\" ");
    if (arguments && *arguments)
        destination.add(arguments);
}

void process_split_arguments(C_PCHAR arguments, std::vector<std::string>& out)
{
    if (arguments == nullptr)
        return;
    const char* p = arguments;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            p++;
        if (*p == 0)
            return;
        std::string word;
        bool in_quotes = false;
        while (*p) {
            char c = *p;
            if (!in_quotes && (c == ' ' || c == '\t' || c == '\n' || c == '\r'))
                break;
            if (c == '\\' && p[1] == '"') {
                word += '"';
                p += 2;
                continue;
            }
            if (c == '"') {
                in_quotes = !in_quotes;
                p++;
                continue;
            }
            word += c;
            p++;
        }
        out.push_back(word);
    }
}

INT32 process_launch_argv(const char* const* argv)
{
    if (argv == nullptr || argv[0] == nullptr || argv[0][0] == 0)
        return -1;
    return system_process_spawn_detached(argv) == 0 ? 0 : -1;
}

INT32 process_launch(C_PCHAR program, C_PCHAR arguments)
{
    print_debug("Will call CreateProcessA");
    o_str line;
    process_command_line(line, program, arguments);
    print_debug("Will call CreateProcessA with %s", line.c_str());

    if (program == nullptr || *program == 0)
        return -1;
    std::vector<std::string> words;
    process_split_arguments(arguments, words);
    std::vector<const char*> argv;
    argv.reserve(words.size() + 2);
    argv.push_back(program);
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    return process_launch_argv(argv.data());
}

INT32 process_system(C_PCHAR program, C_PCHAR arguments)
{
    print_debug("Will call system");
    o_str line;
    process_command_line(line, program, arguments);
    line.add("\n");
    print_debug("Will call system with %s", line.c_str());
    int status = std::system(line.c_str());
    return status == 0 ? 0 : -1;
}

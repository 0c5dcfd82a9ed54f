// The programs the system starts: each one of the table is installed by a
// package that scripts/deps.sh names, and every place in the sources that
// starts a program is one reviewed here, with where its program comes from.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process_spawn.h"

namespace fs = std::filesystem;

namespace {

std::string source_dir()
{
    return QVK_SOURCE_DIR;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The package names of the PACKAGES list of scripts/deps.sh (comments cut).
std::set<std::string> deps_packages(const std::string& script)
{
    std::set<std::string> out;
    const size_t start = script.find("PACKAGES=(");
    if (start == std::string::npos)
        return out;
    std::istringstream in(script.substr(start + 10));
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string word;
        bool end = false;
        while (words >> word) {
            if (word == ")") {
                end = true;
                break;
            }
            out.insert(word);
        }
        if (end)
            break;
    }
    return out;
}

// The program's file found in PATH, empty when none.
std::string find_in_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty())
            continue;
        const std::string file = dir + "/" + name;
        if (access(file.c_str(), X_OK) == 0)
            return file;
    }
    return "";
}

// The package dpkg says installed the file: the path as found, its real path
// and, on a merged /usr, the same under / (dpkg knows the file by the name
// its package gave it). Empty when none.
std::string package_of(const std::string& file)
{
    std::set<std::string> names = {file};
    std::error_code error;
    const fs::path real = fs::canonical(file, error);
    if (!error)
        names.insert(real.string());
    for (std::string name : std::set<std::string>(names))
        if (name.rfind("/usr/", 0) == 0)
            names.insert(name.substr(4));
    for (const std::string& name : names) {
        const std::string command = "dpkg-query -S '" + name + "' 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            continue;
        std::string answer;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            answer += buffer;
        pclose(pipe);
        // "zenity: /usr/bin/zenity"; "diversion by ..." lines are skipped.
        std::istringstream lines(answer);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t colon = line.find(": ");
            if (colon == std::string::npos || line.rfind("diversion", 0) == 0)
                continue;
            std::string package = line.substr(0, colon);
            const size_t arch = package.find(':');
            if (arch != std::string::npos)
                package.resize(arch);
            return package;
        }
    }
    return "";
}

// The text without its comments and the contents of its string and
// character literals (kept as empty quotes), so that a name in either is
// not taken for code.
std::string code_only(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : 0;
        if (c == '/' && next == '/') {
            while (i < text.size() && text[i] != '\n')
                i++;
            out += '\n';
        } else if (c == '/' && next == '*') {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
            out += ' ';
        } else if (c == 'R' && next == '"' && (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                                          text[i - 1] == '_'))) {
            // A raw string: R"delimiter( ... )delimiter".
            const size_t open = text.find('(', i + 2);
            if (open == std::string::npos)
                break;
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t end = text.find(close, open);
            i = end == std::string::npos ? text.size() : end + close.size() - 1;
            out += "\"\"";
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < text.size() && text[j] != c && text[j] != '\n')
                j += text[j] == '\\' ? 2 : 1;
            i = j;
            out += c;
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// The bodies of the functions named `name` that the code defines (free or
// member: the name, its parameters, qualifiers, then a brace block).
std::vector<std::string> bodies_of(const std::string& code, const std::string& name)
{
    std::vector<std::string> bodies;
    const std::regex head("\\b" + name + "\\s*\\(");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), head); it != std::sregex_iterator(); ++it) {
        size_t at = static_cast<size_t>(it->position() + it->length());
        for (int depth = 1; at < code.size() && depth > 0; at++)
            depth += code[at] == '(' ? 1 : code[at] == ')' ? -1 : 0;
        // Qualifiers between the parameters and the body; anything else
        // (a ";", an operator) makes it a declaration or a call.
        static const std::regex qualifiers(R"(^(\s|const\b|noexcept\b|override\b|final\b|->\s*[\w:<>*&\s]+?)*\{)");
        std::smatch q;
        const std::string rest = code.substr(at, 200);
        if (!std::regex_search(rest, q, qualifiers))
            continue;
        const size_t open = at + static_cast<size_t>(q.length()) - 1;
        size_t end = open + 1;
        for (int depth = 1; end < code.size() && depth > 0; end++)
            depth += code[end] == '{' ? 1 : code[end] == '}' ? -1 : 0;
        bodies.push_back(code.substr(open, end - open));
    }
    return bodies;
}

// The system's own calls that start a program.
const char* const system_starting_calls = R"(\b(posix_spawnp?|popen|execv[pe]?|execl[pe]?|std::system|fork)\s*\()";

// What starts a program: a system call above, or a use of one of the
// functions found to start one (called, or handed on as a function).
std::regex starting_pattern(const std::set<std::string>& functions)
{
    std::string pattern = system_starting_calls;
    for (const std::string& name : functions)
        pattern += "|\\b" + name + "\\b";
    return std::regex(pattern);
}

// Whether the code matches the pattern; the regular expression runs only on
// code holding one of the words it looks for.
bool starts_a_program(const std::string& code, const std::regex& pattern, const std::set<std::string>& functions)
{
    bool candidate = false;
    for (const char* word : {"posix_spawn", "popen", "exec", "system", "fork"})
        candidate = candidate || code.find(word) != std::string::npos;
    for (const std::string& name : functions)
        candidate = candidate || code.find(name) != std::string::npos;
    return candidate && std::regex_search(code, pattern);
}

// The functions that a layer passing programs on gives its callers: those
// its header declares whose definition in its source starts a program,
// through the calls found so far or through another such function of its
// own.
std::set<std::string> functions_passed_on(const std::string& header, const std::string& source,
                                          const std::set<std::string>& known)
{
    const std::string declared = code_only(header);
    const std::string code = code_only(source);
    std::set<std::string> names;
    static const std::regex name_before_parameters(R"(\b([A-Za-z_]\w*)\s*\()");
    for (auto it = std::sregex_iterator(declared.begin(), declared.end(), name_before_parameters);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
    std::set<std::string> found;
    for (bool grown = true; grown;) {
        grown = false;
        std::set<std::string> through = known;
        through.insert(found.begin(), found.end());
        const std::regex starts = starting_pattern(through);
        for (const std::string& name : names) {
            if (found.count(name))
                continue;
            for (const std::string& body : bodies_of(code, name))
                if (starts_a_program(body, starts, through)) {
                    found.insert(name);
                    grown = true;
                    break;
                }
        }
    }
    return found;
}

}  // namespace

TEST(StartedPrograms, EachIsInstalledByAPackageOfTheDependencyScript)
{
    ASSERT_FALSE(source_dir().empty());
    const std::set<std::string> packages = deps_packages(read_file(source_dir() + "/scripts/deps.sh"));
    ASSERT_GT(packages.size(), 10u) << "the PACKAGES list of scripts/deps.sh";
    for (const started_program_rec& program : started_programs) {
        const std::string file = find_in_path(program.name);
        ASSERT_FALSE(file.empty()) << program.name << " (" << program.use << ") is not installed";
        const std::string package = package_of(file);
        ASSERT_FALSE(package.empty()) << file << " belongs to no package";
        EXPECT_EQ(packages.count(package), 1u)
            << program.name << " (" << program.use << ") comes from " << package << ", which scripts/deps.sh misses";
    }
}

// Every source file that starts a program, and where the program it starts
// comes from. A file that passes on the program its caller names (the
// platform layer's starting calls, the wrappers over them) gives the search
// the functions its header declares that start one, so each place that
// calls them, directly or handing them on, is found too. A new place fails
// here until it is listed, and a program of its own goes into the table
// above.
TEST(StartedPrograms, EveryPlaceThatStartsAProgramIsReviewed)
{
    struct review {
        std::string source;    // where its program comes from
        bool passes_on = false;  // the program is its caller's
    };
    const std::map<std::string, review> reviewed = {
        {"platform/process_spawn.cpp", {"the starting calls themselves: the program their caller names", true}},
        {"platform/file_dialog.cpp", {"the table: the dialog program (a test may name another)"}},
        {"files/env/quit.cpp", {"the table: the power program"}},
        {"files/process.cpp", {"the program its caller names; a shell command line (/bin/sh)", true}},
        {"app/lua_os.cpp", {"a program or a shell command line a script names"}},
        {"lua/lua_master.cpp", {"the editor a row of the Lua master chooses, looked for along PATH and in its "
                                "fixed places"}},
        {"ui/text_generate.cpp", {"a generator program of the user's generator folder"}},
        {"base/heap_check.cpp", {"a forked copy of the process itself, no other program"}},
        {"platform/decoder_host.cpp", {"the program itself as a decoder helper (/proc/self/exe), or the one "
                                       "QVK_DECODER_PROGRAM names (the tests: the program built beside them)"}},
    };
    const fs::path src = fs::path(source_dir()) / "Src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    // The functions that start a program for their caller, grown until no
    // passing-on file adds one.
    std::set<std::string> functions;
    std::map<std::string, size_t> given;  // by each passing-on file
    for (bool grown = true; grown;) {
        grown = false;
        for (const auto& [name, r] : reviewed) {
            if (!r.passes_on)
                continue;
            const fs::path source = src / name;
            const std::set<std::string> found =
                functions_passed_on(read_file(fs::path(source).replace_extension(".h")), read_file(source), functions);
            given[name] = found.size();
            for (const std::string& f : found)
                grown = functions.insert(f).second || grown;
        }
    }
    for (const auto& [name, count] : given)
        EXPECT_GT(count, 0u) << name << " is listed as passing programs on, but its header declares no function "
                             << "that starts one";
    const std::regex starts = starting_pattern(functions);
    std::set<std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
            continue;
        if (!starts_a_program(code_only(read_file(entry.path())), starts, functions))
            continue;
        const std::string name = fs::relative(entry.path(), src).generic_string();
        seen.insert(name);
        EXPECT_EQ(reviewed.count(name), 1u) << name << " starts a program: list it here with where its program "
                                            << "comes from, and a program of its own in started_programs";
    }
    for (const auto& [name, r] : reviewed)
        EXPECT_EQ(seen.count(name), 1u) << name << " (" << r.source << ") no longer starts a program";
    // The table's programs are named where they are started, nowhere else.
    for (const started_program_rec& program : started_programs)
        for (const auto& [name, r] : reviewed) {
            const std::string quoted = std::string("\"") + program.name + "\"";
            EXPECT_EQ(read_file(src / name).find(quoted), std::string::npos)
                << name << " spells " << quoted << " instead of taking it from started_programs";
        }
}

// The search on small sources written here: a passing-on layer gives the
// functions of its header that start a program, directly, through another
// of its own or through one found before; comments, texts and declarations
// are not code that starts one.
TEST(StartedPrograms, TheSearchFollowsTheFunctionsThatPassProgramsOn)
{
    const std::string header = "// run_it(argv) starts argv[0]; popen( is only a word here.\n"
                               "int run_it(const char* const* argv);\n"
                               "int run_words(const char* words);\n"
                               "int run_through(const char* const* argv);\n"
                               "int name_only(const char* word);\n"
                               "int said_only();\n";
    const std::string source = "int run_it(const char* const* argv)\n{\n    return posix_spawnp(nullptr, argv[0]);\n}\n"
                               "int run_words(const char* words)\n{\n    return run_it(split(words));\n}\n"
                               "int run_through(const char* const* argv) noexcept\n{\n"
                               "    return lower_start(argv);\n}\n"
                               "int name_only(const char* word)\n{\n    return word[0] == 'x';\n}\n"
                               "int said_only()\n{\n    print(\"fork() is not called\");  // nor popen(\n"
                               "    return 0;\n}\n";
    struct search_case {
        std::set<std::string> known;  // found before
        std::set<std::string> found;
    };
    const search_case cases[] = {
        {{}, {"run_it", "run_words"}},
        {{"lower_start"}, {"run_it", "run_words", "run_through"}},
    };
    for (const search_case& c : cases)
        EXPECT_EQ(functions_passed_on(header, source, c.known), c.found) << c.known.size() << " known before";
    const std::set<std::string> none;
    EXPECT_FALSE(starts_a_program(code_only("x = 1; // execv(a, b)\ny = \"popen(\";\n"), starting_pattern(none), none));
    const std::set<std::string> wrapper = {"run_words"};
    EXPECT_TRUE(starts_a_program(code_only("return os_run<run_words>(L);\n"), starting_pattern(wrapper), wrapper))
        << "a function handed on";
}

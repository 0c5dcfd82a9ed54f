// The programs the system starts: each one of the table is installed by a
// package that scripts/deps.sh names, and every place in the sources that
// starts a program is one reviewed here, with where its program comes from.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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
// comes from. A new place fails here until it is listed, and a program of
// its own goes into the table above.
TEST(StartedPrograms, EveryPlaceThatStartsAProgramIsReviewed)
{
    const std::map<std::string, std::string> reviewed = {
        {"platform/process_spawn.cpp", "the starting calls themselves"},
        {"platform/file_dialog.cpp", "the table: the dialog program (a test may name another)"},
        {"files/env/quit.cpp", "the table: the power program"},
        {"files/process.cpp", "a program a script names; a script's shell command line (/bin/sh)"},
        {"ui/text_generate.cpp", "a generator program of the user's generator folder"},
        {"base/heap_check.cpp", "a forked copy of the process itself, no other program"},
    };
    static const std::regex starts(
        R"(\b(system_process_run_capture|system_process_spawn_detached|posix_spawnp?|popen|execv[pe]?|execl[pe]?|std::system|fork)\s*\()");
    std::set<std::string> seen;
    const fs::path src = fs::path(source_dir()) / "Src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
            continue;
        const std::string text = read_file(entry.path());
        if (!std::regex_search(text, starts))
            continue;
        const std::string name = fs::relative(entry.path(), src).generic_string();
        seen.insert(name);
        EXPECT_EQ(reviewed.count(name), 1u) << name << " starts a program: list it here with where its program "
                                            << "comes from, and a program of its own in started_programs";
    }
    for (const auto& [name, source] : reviewed)
        EXPECT_EQ(seen.count(name), 1u) << name << " (" << source << ") no longer starts a program";
    // The table's programs are named where they are started, nowhere else.
    for (const started_program_rec& program : started_programs)
        for (const auto& [name, source] : reviewed) {
            const std::string quoted = std::string("\"") + program.name + "\"";
            EXPECT_EQ(read_file(src / name).find(quoted), std::string::npos)
                << name << " spells " << quoted << " instead of taking it from started_programs";
        }
}

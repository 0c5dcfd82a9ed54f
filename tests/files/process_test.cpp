// Starting other programs: command lines, argument vectors, the shell form.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/o_str.h"
#include "base/print_probe.h"
#include "files/process.h"
#include "files/scratch_folder.h"

namespace {

// Waits up to five seconds for a file to hold the expected text.
bool wait_for_content(const scratch_folder& folder, const std::string& name, const std::string& expected)
{
    for (int i = 0; i < 500; i++) {
        if (folder.read(name) == expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Process, CommandLine)
{
    struct row {
        const char* program;
        const char* arguments;
        const char* line;
    };
    const row rows[] = {
        {"/usr/bin/prog", "a/b c", "\"/usr/bin/prog\" a/b c"},  // no separator rewrite
        {"prog", "", "\"prog\" "},
        {"prog", nullptr, "\"prog\" "},
        {"", "x", "\"\" x"},
        {nullptr, nullptr, "\"\" "},
    };
    for (const row& r : rows) {
        o_str line;
        print_probe probe;
        process_command_line(line, r.program, r.arguments);
        EXPECT_STREQ(line.c_str(), r.line);
        EXPECT_TRUE(probe.has(std::string("  with command : ") + (r.program ? r.program : "")));
        EXPECT_TRUE(probe.has(std::string("  and arg : ") + (r.arguments ? r.arguments : "")));
    }
}

TEST(Process, SplitArguments)
{
    struct row {
        const char* text;
        std::vector<std::string> words;
    };
    const row rows[] = {
        {"", {}},
        {"   ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"-c \"echo x > f\"", {"-c", "echo x > f"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"a\\b \"\"", {"a\\b", ""}},
        {"pre\"mid dle\"post", {"premid dlepost"}},
    };
    for (const row& r : rows) {
        std::vector<std::string> words;
        process_split_arguments(r.text, words);
        EXPECT_EQ(words, r.words) << r.text;
    }
    std::vector<std::string> none;
    process_split_arguments(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST(Process, LaunchArgumentVectorRunsTheProgram)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    std::string script = "echo x > '" + folder.path("out.txt") + "'";
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    EXPECT_EQ(process_launch_argv(argv), 0);
    EXPECT_TRUE(wait_for_content(folder, "out.txt", "x\n"));
}

TEST(Process, LaunchSplitsTheArgumentTextWithoutAShell)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    std::string target = folder.path("two words.txt");
    // The blank inside the quotes stays inside one argument.
    std::string arguments = "-c \"printf '%s' \\\"$0\\\" > \\\"$1\\\"\" hello \"" + target + "\"";
    print_probe probe;
    EXPECT_EQ(process_launch("sh", arguments.c_str()), 0);
    EXPECT_TRUE(probe.has("Will call CreateProcessA"));
    EXPECT_TRUE(probe.has("Will call CreateProcessA with \"sh\" -c"));
    EXPECT_TRUE(wait_for_content(folder, "two words.txt", "hello"));

    // Shell syntax in the argument text is not interpreted.
    std::string marker = folder.path("never");
    std::string text = "; touch " + marker;
    EXPECT_EQ(process_launch("/bin/echo", text.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(folder.exists("never"));
}

TEST(Process, LaunchFailures)
{
    EXPECT_EQ(process_launch("/bin/true", ""), 0);
    EXPECT_EQ(process_launch("true", nullptr), 0);
    EXPECT_EQ(process_launch("qvk_no_such_program_3f9a", ""), -1);
    EXPECT_EQ(process_launch("/nonexistent/dir/prog", "a"), -1);
    EXPECT_EQ(process_launch("", "a"), -1);
    EXPECT_EQ(process_launch(nullptr, nullptr), -1);
    const char* missing[] = {"qvk_no_such_program_3f9a", nullptr};
    EXPECT_EQ(process_launch_argv(missing), -1);
    const char* empty[] = {nullptr};
    EXPECT_EQ(process_launch_argv(empty), -1);
    EXPECT_EQ(process_launch_argv(nullptr), -1);
}

TEST(Process, SystemRunsTheShellAndWaits)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    print_probe probe;
    std::string arguments = "x > '" + folder.path("s.txt") + "'";
    EXPECT_EQ(process_system("echo", arguments.c_str()), 0);
    // Waited for: the file is complete at once.
    EXPECT_EQ(folder.read("s.txt"), "x\n");
    EXPECT_TRUE(probe.has("Will call system"));
    EXPECT_TRUE(probe.has("Will call system with \"echo\" x > "));

    EXPECT_EQ(process_system("true", ""), 0);
    EXPECT_EQ(process_system("false", ""), -1);
    EXPECT_EQ(process_system("sh", "-c 'exit 3'"), -1);
    EXPECT_EQ(process_system("qvk_no_such_program_3f9a", "2>/dev/null"), -1);
}

}  // namespace

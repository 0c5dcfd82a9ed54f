// External text generation: the generator names, the kept lines, a run of a
// generator from the configured folder on the generate_str thread, the
// numbers that run nothing, a missing generator, names that are not bare
// names, and a thread that can't start leaving nothing busy.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "base/print_probe.h"
#include "ui/text_generate.h"

namespace {

namespace fs = std::filesystem;

// The tests follow a generator number to its command name, through the run of that program on a
// thread, to the filtered lines in the caller's buffer. The naming and filtering steps are checked
// alone from tables, the rest with small shell scripts written into a temporary folder. Folder,
// busy flag and done flag are globals shared with the thread, so the fixture resets them before
// each run and joins the thread afterwards. A caller's buffer has to live until that join.
struct name_case {
    INT32 index;
    const char* want;
};
// 0 has a name of its own, 1 to 99 are padded to two digits, and numbers outside 0 to 99 give an
// empty name, which means nothing to run.
const name_case name_cases[] = {{0, "generate"}, {7, "gen07"}, {42, "gen42"}, {99, "gen99"}, {100, ""}, {-1, ""}};

TEST(TextGenerate, CommandNames)
{
    for (const name_case& c : name_cases)
        EXPECT_EQ(generate_command_name(c.index), c.want) << "index " << c.index;
}

struct filter_case {
    const char* output;
    INT32 size;
    const char* want;
};
const filter_case filter_cases[] = {
    {"one\n\ntwo\n", 100, "one\ntwo\n"},
    {"\n\n", 100, ""},
    {"a\nb", 100, "a\n"},         // the last line of one byte is dropped
    {"abcdef\n", 4, "abc"},       // cut to the buffer, zero-terminated
    {"C:\\> dir\nx\n", 100, "C:\\> dir\nx\n"},  // no prompt lines on this system
};

TEST(TextGenerate, KeptLines)
{
    for (const filter_case& c : filter_cases) {
        char buffer[128];
        // The fill makes a missing terminator visible: the comparison would run on into the z's.
        std::memset(buffer, 'z', sizeof buffer);
        generate_filter_output(c.output, buffer, c.size);
        EXPECT_STREQ(buffer, c.want) << "output \"" << c.output << "\"";
    }
}

class TextGenerateRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qvk_gen_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        generate_folder.set(dir.c_str());
        // A busy flag left over from another test would make the next start be ignored.
        generate_busy = false;
        generate_done = false;
    }
    void TearDown() override
    {
        // The join comes first because the thread may still be running a program from the folder
        // that is removed below.
        generate_str_join();
        generate_folder.set("");
        fs::remove_all(dir);
    }
    void write_program(const std::string& name, const std::string& body)
    {
        std::ofstream out(dir + "/" + name);
        out << "#!/bin/sh\n" << body;
        // The file must be closed before it is run: this writes out the text, and Linux refuses to
        // execute a file that is still open for writing.
        out.close();
        fs::permissions(dir + "/" + name, fs::perms::owner_all);
    }
    // Waits about 5 s at least before giving up, and reports nothing on a timeout, so the callers
    // check generate_done themselves.
    void wait_done()
    {
        for (int i = 0; i < 5000 && !generate_done; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string dir;
};

TEST_F(TextGenerateRun, NumberSevenRunsGen07FromTheFolder)
{
    write_program("gen07", "printf 'first line\\n\\nsecond line\\n'\n");
    // Static because the thread writes here after the start returns, and TearDown joins it only
    // once the test's locals are gone.
    static char buffer[GENERATE_OUTPUT_SIZE];
    EXPECT_TRUE(generate_str_start(7, buffer));
    EXPECT_EQ(generate_index, 7);
    EXPECT_EQ(generate_str_buffer(), buffer);
    wait_done();
    ASSERT_TRUE(generate_done);
    // This is read right after done turned true, so the thread may not set done while busy is
    // still on.
    EXPECT_FALSE(generate_busy);
    EXPECT_STREQ(buffer, "first line\nsecond line\n");
}

TEST_F(TextGenerateRun, HundredRunsNothingAndIsDone)
{
    static char buffer[GENERATE_OUTPUT_SIZE] = "kept";
    // The start still goes through the thread and ends in done; only the program is left out, so
    // the buffer keeps its text.
    generate_str_start(100, buffer);
    wait_done();
    EXPECT_TRUE(generate_done);
    EXPECT_STREQ(buffer, "kept");
}

TEST_F(TextGenerateRun, AStartWhileBusyIsIgnored)
{
    static char buffer[GENERATE_OUTPUT_SIZE];
    // Set by hand, with no thread behind it, so the refusal does not depend on timing.
    generate_busy = true;
    EXPECT_FALSE(generate_str_start(3, buffer));
    EXPECT_FALSE(generate_done);
    generate_busy = false;
}

TEST_F(TextGenerateRun, MissingGeneratorLeavesItsName)
{
    static char buffer[GENERATE_OUTPUT_SIZE];
    // The folder is empty, so "generate" is not found and the buffer keeps the command name
    // written into it.
    generate_str_start(0, buffer);
    wait_done();
    EXPECT_TRUE(generate_done);
    EXPECT_STREQ(buffer, "generate");
}

TEST_F(TextGenerateRun, OnlyBareNamesRun)
{
    // The script leaves a file as proof that it ran. The file must be absent after the refused
    // names and present after the plain one, which also shows that the script itself works.
    write_program("gen01", "echo ran > " + dir + "/ran\n");
    for (const char* text : {"gen01; rm -rf /", "../gen01", "/bin/echo", "gen01 x", ""}) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", text);
        // The buffer is both input and output: it brings the name in and receives the output. A
        // refused name returns -1 and leaves the text as it was.
        EXPECT_EQ(popen_read_output(buffer, sizeof buffer), -1) << text;
        EXPECT_STREQ(buffer, text);
    }
    EXPECT_FALSE(fs::exists(dir + "/ran"));
    char ok[64] = "gen01";
    EXPECT_EQ(popen_read_output(ok, sizeof ok), 0);
    EXPECT_TRUE(fs::exists(dir + "/ran"));
}

// In a child made an ordinary user with no thread left to start: the start
// fails with its message, nothing stays busy, and once threads may start
// again the next trigger runs.
TEST_F(TextGenerateRun, AThreadThatCannotStartLeavesNothingBusy)
{
    // The lowered user and limit stay in the child and cannot disturb other tests. It leaves by
    // _exit, so the fixture's TearDown does not remove the parent's folder from there.
    const pid_t child = fork();
    if (child == 0) {
        int bad = 0;
        // Root is not held by the process limit, so the child gives root up, the group first
        // because setgid needs the rights that setuid drops. 100 cannot be mistaken for failed
        // checks, whose bits add up to 63 at most.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        rlimit limit{};
        getrlimit(RLIMIT_NPROC, &limit);
        // Only the soft limit drops to 1, which the child itself already uses up; the hard limit
        // stays, so the old value can be set again below.
        const rlimit none{1, limit.rlim_max};
        setrlimit(RLIMIT_NPROC, &none);
        static char buffer[GENERATE_OUTPUT_SIZE] = "kept";
        print_probe probe;
        // Each failed check adds its own bit: an exit status of 6, for example, is 2 + 4, the
        // message missing and busy left on.
        bad += generate_str_start(100, buffer) ? 1 : 0;
        bad += probe.has("!!! ERR-> THREAD generate_str failed to begin : ") ? 0 : 2;
        bad += generate_busy ? 4 : 0;
        bad += generate_done ? 8 : 0;
        setrlimit(RLIMIT_NPROC, &limit);
        bad += generate_str_start(100, buffer) ? 0 : 16;
        generate_str_join();
        bad += generate_done && !generate_busy ? 0 : 32;
        _exit(bad);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits)";
}

}  // namespace

/*
 * Checks the console layer's colour sequences, its terminal and debugger detection, and the text
 * it gives for errno. Detection is tested both forced, through an override of 1 or 0, and real,
 * with -1, where the answer must match what the test finds out for itself. The overrides outlast a
 * call, so the tests that set them end by putting back -1.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "platform/console.h"
#include "platform/system_error.h"

namespace {

// Reads the file word by word; the word after the key is the tracer's pid, and 0 means none. A
// file that cannot be opened also gives false.
bool tracer_in_status()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "TracerPid:") {
            long pid = 0;
            status >> pid;
            return pid != 0;
        }
    }
    return false;
}

} // namespace

TEST(Console, AttributesMapToSgr)
{
    struct row {
        int attribute;
        const char* sgr;
    };
    // The colour digit is red 1 + green 2 + blue 4, added to 30 or, with intensity, to 90;
    // backgrounds use 40 and 100. Bright green on no background is thus 90 + 2 = 92. The
    // foreground is written even when it is 0, the background only when it has bits, and the
    // leading 0 resets earlier attributes.
    const row rows[] = {
        {CONSOLE_FOREGROUND_GREEN | CONSOLE_FOREGROUND_INTENSITY, "\x1b[0;92m"},
        {CONSOLE_FOREGROUND_RED | CONSOLE_FOREGROUND_INTENSITY, "\x1b[0;91m"},
        {CONSOLE_FOREGROUND_GREEN | CONSOLE_FOREGROUND_BLUE | CONSOLE_FOREGROUND_INTENSITY, "\x1b[0;96m"},
        {CONSOLE_FOREGROUND_RED | CONSOLE_FOREGROUND_GREEN | CONSOLE_FOREGROUND_INTENSITY, "\x1b[0;93m"},
        {CONSOLE_FOREGROUND_RED | CONSOLE_FOREGROUND_BLUE | CONSOLE_FOREGROUND_INTENSITY, "\x1b[0;95m"},
        {CONSOLE_FOREGROUND_RED | CONSOLE_FOREGROUND_GREEN | CONSOLE_FOREGROUND_BLUE | CONSOLE_FOREGROUND_INTENSITY,
         "\x1b[0;97m"},
        {CONSOLE_FOREGROUND_BLUE, "\x1b[0;34m"},
        {0, "\x1b[0;30m"},
        {CONSOLE_BACKGROUND_GREEN | CONSOLE_BACKGROUND_INTENSITY, "\x1b[0;30;102m"},
        {CONSOLE_BACKGROUND_GREEN | CONSOLE_BACKGROUND_BLUE | CONSOLE_BACKGROUND_INTENSITY, "\x1b[0;30;106m"},
        {CONSOLE_BACKGROUND_RED | CONSOLE_BACKGROUND_GREEN | CONSOLE_BACKGROUND_INTENSITY, "\x1b[0;30;103m"},
        {CONSOLE_BACKGROUND_RED | CONSOLE_BACKGROUND_INTENSITY, "\x1b[0;30;101m"},
        {CONSOLE_BACKGROUND_RED | CONSOLE_BACKGROUND_GREEN | CONSOLE_BACKGROUND_BLUE | CONSOLE_BACKGROUND_INTENSITY,
         "\x1b[0;30;107m"},
        {CONSOLE_FOREGROUND_RED | CONSOLE_BACKGROUND_BLUE, "\x1b[0;31;44m"},
    };
    for (const row& r : rows) {
        char out[32];
        int n = platform_console_attribute_to_sgr(r.attribute, out, sizeof out);
        EXPECT_STREQ(out, r.sgr) << r.attribute;
        // The result is the length without the terminating zero.
        EXPECT_EQ(n, (int)strlen(r.sgr));
    }
    // The shortest sequence in the table needs eight bytes with its terminator, so four cannot
    // hold one: the result is 0 and an empty string, not a cut sequence.
    char tiny[4];
    EXPECT_EQ(platform_console_attribute_to_sgr(0x0A, tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "");
}

TEST(Console, TerminalOverride)
{
    const std::pair<int, bool> rows[] = {{1, true}, {0, false}};
    for (const auto& [mode, expected] : rows) {
        platform_console_set_terminal_override(mode);
        EXPECT_EQ(platform_console_is_terminal(), expected);
    }
    platform_console_set_terminal_override(-1);
    EXPECT_EQ(platform_console_is_terminal(), isatty(STDOUT_FILENO) == 1);
}

TEST(Console, DebuggerFollowsTheTracerAndTheOverride)
{
    platform_debugger_set_override(-1);
    // Holds whether or not the tests themselves run under a debugger.
    EXPECT_EQ(platform_debugger_attached(), tracer_in_status());
    platform_debugger_set_override(1);
    EXPECT_TRUE(platform_debugger_attached());
    testing::internal::CaptureStderr();
    platform_debugger_write("to debugger");
    // With the debugger forced off the next write is dropped, so only the first text is captured.
    platform_debugger_set_override(0);
    platform_debugger_write(" not this");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to debugger");
    platform_debugger_set_override(-1);
}

TEST(SystemError, LastErrorString)
{
    struct row {
        int err;
        const char* text;
    };
    const row rows[] = {
        {0, "strange because err_id is 0"},
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
    };
    for (const row& r : rows) {
        // Set anew in each row, just before the call that reads it.
        errno = r.err;
        EXPECT_STREQ(get_last_error_string(), r.text) << r.err;
        EXPECT_EQ(errno, r.err) << "the error code is left as it was";
    }
}

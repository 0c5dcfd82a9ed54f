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

#include "base/print.h"
#include "platform/console.h"
#include "platform/system_error.h"

namespace {

// Reads what is available on fd within a short time.
std::string drain(int fd)
{
    std::string out;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, (size_t)n);
    }
    return out;
}

// Points standard output at fd for the life of the object.
class stdout_redirect {
public:
    explicit stdout_redirect(int fd)
    {
        fflush(stdout);
        saved = dup(STDOUT_FILENO);
        dup2(fd, STDOUT_FILENO);
    }
    ~stdout_redirect()
    {
        fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

private:
    int saved;
};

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
        EXPECT_EQ(n, (int)strlen(r.sgr));
    }
    char tiny[4];
    EXPECT_EQ(platform_console_attribute_to_sgr(0x0A, tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "");
}

TEST(Console, ColoursOnAPseudoTerminal)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    platform_console_set_terminal_override(-1);
    platform_debugger_set_override(0);
    console_get_handle();   // the first use sets the default colour: not here
    bool terminal;
    {
        stdout_redirect redirect(slave);
        terminal = platform_console_is_terminal();
        platform_console_set_attribute(CONSOLE_FOREGROUND_RED | CONSOLE_FOREGROUND_INTENSITY);
        platform_console_write("abc");
        print_error("on terminal");
    }
    std::string out = drain(master);
    close(slave);
    close(master);
    platform_debugger_set_override(-1);
    EXPECT_TRUE(terminal);
    // The terminal turns line ends into CR LF.
    EXPECT_EQ(out, "\x1b[0;91mabc\x1b[0;91m!!! ERR-> on terminal\r\n\x1b[0;92m");
}

TEST(Console, PlainTextThroughAPipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    platform_console_set_terminal_override(-1);
    platform_debugger_set_override(0);
    bool terminal;
    {
        stdout_redirect redirect(fds[1]);
        terminal = platform_console_is_terminal();
        platform_console_set_attribute(CONSOLE_FOREGROUND_RED | CONSOLE_FOREGROUND_INTENSITY);
        platform_console_write("abc");
        platform_console_write_line("line");
        print_lua_inverse("piped");
    }
    close(fds[1]);
    std::string out = drain(fds[0]);
    close(fds[0]);
    platform_debugger_set_override(-1);
    EXPECT_FALSE(terminal);
    EXPECT_EQ(out, "abcline\n# LUA : piped\n");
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
    EXPECT_EQ(platform_debugger_attached(), tracer_in_status());
    platform_debugger_set_override(1);
    EXPECT_TRUE(platform_debugger_attached());
    testing::internal::CaptureStderr();
    platform_debugger_write("to debugger");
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
        errno = r.err;
        EXPECT_STREQ(get_last_error_string(), r.text) << r.err;
        EXPECT_EQ(errno, r.err) << "the error code is left as it was";
    }
}

// The console's colours and plain text as the print functions write them,
// on a pseudo-terminal and through a pipe.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "base/print.h"
#include "platform/console.h"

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

} // namespace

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

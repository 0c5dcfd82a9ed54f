// The script table "os": the console's place in the window order, asked
// from a script (its arguments ignored).
#include <string>

#include "app/lua_os.h"
#include "base/print_probe.h"
#include "lua/lua_fixture.h"
#include "lua/lua_register.h"
#include "platform/console.h"

namespace {

class lua_os_test : public lua_test {
protected:
    void SetUp() override
    {
        lua_os_plug();
        lua_test::SetUp();
    }
    void TearDown() override
    {
        platform_console_set_terminal_override(-1);
        lua_test::TearDown();
        lua_registrar_set("os", nullptr);
        lua_registrar_set("video", nullptr);
    }
};

}  // namespace

// On a terminal the console is lowered or raised by the terminal's window
// sequence; without one each request says so and writes nothing.
TEST_F(lua_os_test, PushAndPopTheConsole)
{
    struct console_case {
        const char* code;
        int terminal;       // the console override: 1 a terminal, 0 none
        const char* written;  // on standard output, "" for nothing
        const char* line;     // the debug line, null for none
    };
    const console_case cases[] = {
        {"qvk.os.push_console()", 1, "\x1b[6t", nullptr},
        {"qvk.os.pop_console()", 1, "\x1b[5t", nullptr},
        {"qvk.os.push_console(1, 'ignored', {})", 1, "\x1b[6t", nullptr},
        {"qvk.os.pop_console(nil, 2)", 1, "\x1b[5t", nullptr},
        {"qvk.os.push_console()", 0, "", "console_to_bottom() the console is not a terminal: nothing to do"},
        {"qvk.os.pop_console('x')", 0, "", "console_to_front() the console is not a terminal: nothing to do"},
    };
    for (const console_case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.terminal ? " on a terminal" : " without a terminal"));
        platform_console_set_terminal_override(c.terminal);
        print_probe probe;
        testing::internal::CaptureStdout();
        const std::string error = lua_run(L, c.code);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, "");
        if (*c.written) {
            EXPECT_NE(out.find(c.written), std::string::npos);
        } else {
            EXPECT_EQ(out.find("\x1b["), std::string::npos);
        }
        if (c.line) {
            EXPECT_TRUE(probe.has(c.line));
        } else {
            EXPECT_FALSE(probe.has("nothing to do"));
        }
    }
}

TEST_F(lua_os_test, ConsoleFunctionsAreInTheTable)
{
    EXPECT_EQ(lua_text(L, "return type(qvk.os.push_console)"), "function");
    EXPECT_EQ(lua_text(L, "return type(qvk.os.pop_console)"), "function");
}

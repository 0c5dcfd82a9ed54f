// The script table qvk.clipboard: its argument checks and the text it puts
// on the clipboard.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "common/display_required.h"
#include "base/print_probe.h"
#include "files/clipboard_turn.h"
#include "lua/lua_clipboard.h"
#include "lua/lua_fixture.h"
#include "lua/lua_register.h"

// ---------------------------------------------------------------------------
// qvk.clipboard

class ClipboardLua : public lua_test {
protected:
    // The table is plugged in before the base set-up and unregistered after the base tear-down, so
    // its registration spans the whole life of the Lua state.
    void SetUp() override
    {
        clipboard_lua_plug();
        lua_test::SetUp();
    }
    void TearDown() override
    {
        lua_test::TearDown();
        lua_registrar_set("clipboard", nullptr);
    }
};

TEST_F(ClipboardLua, MoveToChecksItsArguments)
{
    EXPECT_EQ(lua_text(L, "return type(qvk.clipboard.move_to)"), "function");
    // Only the number of arguments and a nil raise an error; a number or a table as the one
    // argument does not, as the next test shows.
    const struct {
        const char* code;
        const char* message;
    } refused[] = {
        {"qvk.clipboard.move_to('a', 'b')", "not the right arguments number : 2 instead of 1."},
        {"qvk.clipboard.move_to()", "not the right arguments number : 0 instead of 1."},
        {"qvk.clipboard.move_to(nil)", "at position 1 nil where string needed"},
    };
    for (const auto& row : refused) {
        std::string error = lua_run(L, row.code);
        EXPECT_NE(error.find(row.message), std::string::npos) << row.code << " -> " << error;
    }
    // The refused calls must leave nothing behind on the Lua stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ClipboardLua, MoveToPutsTheTextOnTheClipboard)
{
    // Declared first and so destroyed last: the turn is held until the probe is gone and the last
    // clipboard read is done.
    clipboard_turn turn;
    if (!display_present())
        QVK_DISPLAY_MISSING("no X display");
    print_probe probe;
    EXPECT_EQ(lua_run(L, "qvk.clipboard.move_to('from a script')"), "");
    EXPECT_TRUE(probe.has("copy \"from a script\" to clipboard"));
    EXPECT_EQ(clipboard_now(), "from a script");
    // A number is turned into its text.
    EXPECT_EQ(lua_run(L, "qvk.clipboard.move_to(42)"), "");
    EXPECT_EQ(clipboard_now(), "42");
    // Not a text: nothing changes.
    EXPECT_EQ(lua_run(L, "qvk.clipboard.move_to({})"), "");
    EXPECT_EQ(clipboard_now(), "42");
}

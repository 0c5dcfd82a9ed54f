#include <gtest/gtest.h>
#include <lua.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/o_str.h"
#include "common/own_display.h"
#include "base/print_probe.h"
#include "files/clipboard.h"
#include "lua/lua_fixture.h"
#include "lua/lua_register.h"
#include "platform/clipboard.h"

namespace {

// Test processes sharing a display take turns with the clipboard.
class clipboard_turn {
public:
    clipboard_turn()
    {
        fd_ = open("/tmp/qvk_clipboard_test.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            flock(fd_, LOCK_EX);
    }
    ~clipboard_turn()
    {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            close(fd_);
        }
    }
    clipboard_turn(const clipboard_turn&) = delete;
    clipboard_turn& operator=(const clipboard_turn&) = delete;

private:
    int fd_ = -1;
};

// An X server left without clients resets itself and refuses connections
// for a moment: a few tries tell a missing display from a resetting one.
void close_clipboard()
{
    system_clipboard_close();
}

bool display_present()
{
    if (!own_display_use(&close_clipboard))
        return false;
    for (int i = 0; i < 40; i++) {
        if (system_clipboard_open() == CLIPBOARD_OK)
            return true;
        usleep(25000);
    }
    return false;
}

std::string clipboard_now()
{
    std::string out;
    system_clipboard_get_text(out);
    return out;
}

}  // namespace

TEST(Clipboard, EmptyOrNullTextLeavesTheClipboardAlone)
{
    clipboard_turn turn;
    if (!display_present())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(clipboard_set_text("keep", 4));
    const struct {
        const char* text;
        INT32 length;
    } refused[] = {{nullptr, 3}, {"", 0}, {"abc", 0}, {"abc", -1}};
    for (const auto& row : refused) {
        print_probe probe;
        EXPECT_FALSE(clipboard_set_text(row.text, row.length)) << row.length;
        EXPECT_TRUE(probe.quiet()) << row.length;
        EXPECT_EQ(clipboard_now(), "keep");
    }
    o_str empty;
    EXPECT_FALSE(clipboard_set_str(empty));
    EXPECT_FALSE(clipboard_set_str_quoted(empty));
    EXPECT_EQ(clipboard_now(), "keep");
}

// A C string goes out whole; null and the empty string are refused quietly.
TEST(Clipboard, CStringsGoOutWholeOrNotAtAll)
{
    clipboard_turn turn;
    if (!display_present())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(clipboard_set_text("keep", 4));
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        print_probe probe;
        EXPECT_FALSE(clipboard_set_cstring(text)) << (text ? "empty" : "null");
        EXPECT_TRUE(probe.quiet());
        EXPECT_EQ(clipboard_now(), "keep");
    }
    EXPECT_TRUE(clipboard_set_cstring("abc"));
    EXPECT_EQ(clipboard_now(), "abc");
}

TEST(Clipboard, StringsGoOutPlainOrQuoted)
{
    clipboard_turn turn;
    if (!display_present())
        GTEST_SKIP() << "no X display";
    o_str name("layer 1");
    EXPECT_TRUE(clipboard_set_str(name));
    EXPECT_EQ(clipboard_now(), "layer 1");
    print_probe probe;
    EXPECT_TRUE(clipboard_set_str_quoted(name));
    EXPECT_EQ(clipboard_now(), "\"layer 1\"");
    EXPECT_TRUE(probe.has("copy \"\"layer 1\"\" to clipboard"));

    // Only the bytes before the terminating zero and within the length go.
    EXPECT_TRUE(clipboard_set_text("abcdef", 3));
    EXPECT_EQ(clipboard_now(), "abc");
    EXPECT_TRUE(clipboard_set_text_unchecked("xy", 10));
    EXPECT_EQ(clipboard_now(), "xy");

    o_str back("stale");
    EXPECT_TRUE(clipboard_get_text(back));
    EXPECT_STREQ(back.c_str(), "xy");
}

TEST(Clipboard, WithoutADisplayNothingOpens)
{
    clipboard_turn turn;
    system_clipboard_close();
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    print_probe probe;
    EXPECT_FALSE(clipboard_set_text("abc", 3));
    EXPECT_FALSE(clipboard_set_text_unchecked("abc", 3));
    o_str back("stale");
    EXPECT_FALSE(clipboard_get_text(back));
    EXPECT_STREQ(back.c_str(), "stale");
    EXPECT_EQ(probe.count("Cannot open the Clipboard"), 3);
    EXPECT_EQ(probe.count("to clipboard"), 0);
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
}

// ---------------------------------------------------------------------------
// qvk.clipboard

class ClipboardLua : public lua_test {
protected:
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
    const struct {
        const char* code;
        const char* message;
    } refused[] = {
        {"qvk.clipboard.move_to('a', 'b')", "not the right arguments number : 2 instead of 1."},
        {"qvk.clipboard.move_to()", "not the right arguments number : 0 instead of 1."},
        {"qvk.clipboard.move_to(nil)", "at position -1 nil where string needed"},
    };
    for (const auto& row : refused) {
        std::string error = lua_run(L, row.code);
        EXPECT_NE(error.find(row.message), std::string::npos) << row.code << " -> " << error;
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ClipboardLua, MoveToPutsTheTextOnTheClipboard)
{
    clipboard_turn turn;
    if (!display_present())
        GTEST_SKIP() << "no X display";
    print_probe probe;
    EXPECT_EQ(lua_run(L, "qvk.clipboard.move_to('from a script')"), "");
    EXPECT_TRUE(probe.has("copy \"from a script\" to clipboard"));
    EXPECT_EQ(clipboard_now(), "from a script");
    EXPECT_EQ(lua_run(L, "qvk.clipboard.move_to(42)"), "");
    EXPECT_EQ(clipboard_now(), "42");
    // Not a text: nothing changes.
    EXPECT_EQ(lua_run(L, "qvk.clipboard.move_to({})"), "");
    EXPECT_EQ(clipboard_now(), "42");
}

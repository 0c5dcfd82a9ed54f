// The system clipboard's text: copying out whole, plain or quoted, and
// nothing opened without a display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/o_str.h"
#include "common/own_display.h"
#include "common/display_required.h"
#include "base/print_probe.h"
#include "files/clipboard.h"
#include "files/clipboard_turn.h"
#include "platform/clipboard.h"

// "keep" is put on the clipboard first and read back after each refusal, which tells a refused
// copy from one that emptied the clipboard.
TEST(Clipboard, EmptyOrNullTextLeavesTheClipboardAlone)
{
    clipboard_turn turn;
    if (!display_present())
        QVK_DISPLAY_MISSING("no X display");
    ASSERT_TRUE(clipboard_set_text("keep", 4));
    // Either a null pointer or a length below 1 is enough for a refusal: null comes with a length
    // of 3, and "abc" with 0 and with -1.
    const struct {
        const char* text;
        INT32 length;
    } refused[] = {{nullptr, 3}, {"", 0}, {"abc", 0}, {"abc", -1}};
    for (const auto& row : refused) {
        print_probe probe;
        EXPECT_FALSE(clipboard_set_text(row.text, row.length)) << row.length;
        // A refusal for lack of text prints nothing, unlike a failure to open the clipboard.
        EXPECT_TRUE(probe.quiet()) << row.length;
        EXPECT_EQ(clipboard_now(), "keep");
    }
    o_str empty;
    EXPECT_FALSE(clipboard_set_str(empty));
    // An empty string is refused before the quotes are added; otherwise a bare pair of quotes
    // would replace "keep".
    EXPECT_FALSE(clipboard_set_str_quoted(empty));
    EXPECT_EQ(clipboard_now(), "keep");
}

// A C string goes out whole; null and the empty string are refused quietly.
TEST(Clipboard, CStringsGoOutWholeOrNotAtAll)
{
    clipboard_turn turn;
    if (!display_present())
        QVK_DISPLAY_MISSING("no X display");
    ASSERT_TRUE(clipboard_set_text("keep", 4));
    // The cast gives both elements the type const char*; a plain nullptr beside "" would leave the
    // list without a single element type.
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
        QVK_DISPLAY_MISSING("no X display");
    o_str name("layer 1");
    EXPECT_TRUE(clipboard_set_str(name));
    EXPECT_EQ(clipboard_now(), "layer 1");
    print_probe probe;
    EXPECT_TRUE(clipboard_set_str_quoted(name));
    EXPECT_EQ(clipboard_now(), "\"layer 1\"");
    // The message puts its own quotes around the copied text, which already has a pair, hence the
    // doubled quotes.
    EXPECT_TRUE(probe.has("copy \"\"layer 1\"\" to clipboard"));

    // Only the bytes before the terminating zero and within the length go.
    EXPECT_TRUE(clipboard_set_text("abcdef", 3));
    // The length cuts the six letters down to three.
    EXPECT_EQ(clipboard_now(), "abc");
    // Here the length of 10 is longer than the text, so the terminating zero ends the copy after
    // two bytes.
    EXPECT_TRUE(clipboard_set_text_unchecked("xy", 10));
    EXPECT_EQ(clipboard_now(), "xy");

    o_str back("stale");
    EXPECT_TRUE(clipboard_get_text(back));
    EXPECT_STREQ(back.c_str(), "xy");
}

TEST(Clipboard, WithoutADisplayNothingOpens)
{
    clipboard_turn turn;
    // The connection left by an earlier test has to go first, or the copies below could succeed
    // without DISPLAY.
    system_clipboard_close();
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    print_probe probe;
    EXPECT_FALSE(clipboard_set_text("abc", 3));
    EXPECT_FALSE(clipboard_set_text_unchecked("abc", 3));
    o_str back("stale");
    EXPECT_FALSE(clipboard_get_text(back));
    // A failed clipboard_get_text leaves the caller's string as it was, while
    // system_clipboard_get_text empties its output.
    EXPECT_STREQ(back.c_str(), "stale");
    // The three calls each report the failed opening once, and none goes on to print its copy
    // message.
    EXPECT_EQ(probe.count("Cannot open the Clipboard"), 3);
    EXPECT_EQ(probe.count("to clipboard"), 0);
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
}

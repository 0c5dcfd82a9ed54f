// The files layer's clipboard copies and reads on the X clipboard, against
// another X client played by the test (xvfb-run).
#include "base/o_str.h"
#include "base/print_probe.h"
#include "files/clipboard.h"
#include "platform/clipboard_peer.h"

// Takes one copy and one read through clipboard_set_text and clipboard_get_text, then lets the
// peer check what another program sees and offer text of its own.
TEST_F(SystemClipboard, FilesLayerCopiesAndReadsWithItsMessages)
{
    print_probe probe;
    EXPECT_TRUE(clipboard_set_text("abc", 3));
    EXPECT_TRUE(probe.has("copy \"abc\" to clipboard"));
    o_str back;
    EXPECT_TRUE(clipboard_get_text(back));
    EXPECT_STREQ(back.c_str(), "abc");
    EXPECT_TRUE(probe.has("copy \"abc\" from clipboard"));

    // Quoted copy.
    o_str name("abc");
    EXPECT_TRUE(clipboard_set_str_quoted(name));
    // Reading through the peer goes over the X selection, so the two added quotes are checked in
    // the bytes another client receives.
    selection_data read = peer->read(peer->utf8);
    EXPECT_EQ(read.bytes, "\"abc\"");

    // Accented text put there by another program arrives as UTF-8 bytes.
    peer->own({XA_STRING}, "\xE0 la cr\xE8me");
    // Ownership of an X selection passes asynchronously. A read made before this process has lost
    // it could still find the "abc" copied above.
    EXPECT_TRUE(wait_not_owner());
    EXPECT_TRUE(clipboard_get_text(back));
    // XA_STRING text is Latin-1, where an accented letter is one byte: E0 becomes C3 A0 and E8
    // becomes C3 A8, while the ASCII letters stay as they are.
    EXPECT_STREQ(back.c_str(), "\xC3\xA0 la cr\xC3\xA8me");
    peer->stop_serving();

    // No text there.
    peer->own({peer->png}, "img");
    print_probe none;
    EXPECT_FALSE(clipboard_get_text(back));
    EXPECT_TRUE(none.has("Clipboard have mo text format"));
}

TEST(SystemClipboardNoDisplay, WithoutADisplayTheClipboardCannotOpen)
{
    clipboard_session_lock lock;
    // A connection opened earlier would go on working without DISPLAY, so it is closed before the
    // variable goes.
    system_clipboard_close();
    const char* display = std::getenv("DISPLAY");
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");

    EXPECT_EQ(system_clipboard_open(), CLIPBOARD_NO_DISPLAY);
    EXPECT_EQ(system_clipboard_set_text("abc", 3), CLIPBOARD_NO_DISPLAY);
    // The old text shows that a failed read empties its output instead of leaving it.
    std::string out = "stale";
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_NO_DISPLAY);
    EXPECT_EQ(out, "");
    EXPECT_EQ(system_clipboard_has_text(), CLIPBOARD_NO_DISPLAY);
    EXPECT_FALSE(system_clipboard_is_owner());

    print_probe probe;
    EXPECT_FALSE(clipboard_set_text("abc", 3));
    o_str back;
    EXPECT_FALSE(clipboard_get_text(back));
    // One message comes from the copy and one from the read; the system_ calls above ran before
    // this probe existed.
    EXPECT_EQ(probe.count("Cannot open the Clipboard"), 2);

    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
}

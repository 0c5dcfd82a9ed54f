#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/o_str.h"
#include "base/print_probe.h"
#include "files/clipboard.h"
#include "common/own_display.h"
#include "platform/clipboard.h"

// The X11 clipboard layer against another X client played by the test: it
// reads what the layer serves and owns the selection with texts of its own.
// Runs only where an X display can be opened (xvfb-run). Test processes that
// share a display take a file lock, so that only one owns CLIPBOARD at a time.
namespace {

int ignore_x_errors(Display*, XErrorEvent*)
{
    return 0;
}

class clipboard_session_lock {
public:
    clipboard_session_lock()
    {
        fd_ = open("/tmp/qvk_clipboard_test.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            flock(fd_, LOCK_EX);
    }
    ~clipboard_session_lock()
    {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            close(fd_);
        }
    }

private:
    int fd_ = -1;
};

struct selection_data {
    bool answered = false;
    Atom type = None;
    int format = 0;
    std::string bytes;
    std::vector<Atom> atoms;
};

// Another program: its own connection and window.
class x_peer {
public:
    x_peer()
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        targets = XInternAtom(display, "TARGETS", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        incr = XInternAtom(display, "INCR", False);
        png = XInternAtom(display, "image/png", False);
        property = XInternAtom(display, "PEER_DATA", False);
        XFlush(display);
    }
    ~x_peer()
    {
        stop_serving();
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }

    // Asks the owner of CLIPBOARD for the target and waits for the answer.
    selection_data read(Atom target, int timeout_ms = 2000)
    {
        selection_data out;
        XDeleteProperty(display, window, property);
        XConvertSelection(display, clipboard, target, property, window, CurrentTime);
        XFlush(display);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != SelectionNotify)
                    continue;
                if (event.xselection.property == None)
                    return out;
                unsigned char* data = nullptr;
                unsigned long items = 0, after = 0;
                XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &out.type,
                                   &out.format, &items, &after, &data);
                out.answered = true;
                if (data) {
                    if (out.format == 32)
                        out.atoms.assign((Atom*)data, (Atom*)data + items);
                    else
                        out.bytes.assign((char*)data, items);
                    XFree(data);
                }
                return out;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return out;
    }

    // Owns CLIPBOARD and answers from a thread of its own: TARGETS with the
    // offered targets, each offered target with the text (in pieces of
    // piece_size bytes when incremental). A silent peer never answers.
    void own(std::vector<Atom> offered, const std::string& bytes, bool silent = false, bool incremental = false,
             size_t piece_size = 0)
    {
        offered_ = std::move(offered);
        text_ = bytes;
        silent_ = silent;
        incremental_ = incremental;
        piece_size_ = piece_size;
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XSync(display, False);  // owned before the layer asks
        stop_ = false;
        thread_ = std::thread([this] { serve(); });
    }

    void stop_serving()
    {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
    }

    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = None, targets = None, utf8 = None, incr = None, png = None, property = None;

private:
    void reply(const XSelectionRequestEvent& request, Atom property_set)
    {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xselection.type = SelectionNotify;
        event.xselection.requestor = request.requestor;
        event.xselection.selection = request.selection;
        event.xselection.target = request.target;
        event.xselection.time = request.time;
        event.xselection.property = property_set;
        XSendEvent(display, request.requestor, False, NoEventMask, &event);
        XFlush(display);
    }

    void serve()
    {
        // Incremental transfer in progress.
        Window piece_window = 0;
        Atom piece_property = None, piece_type = None;
        size_t piece_at = 0;
        bool piece_done = false;
        while (!stop_) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionRequest && !silent_) {
                    const XSelectionRequestEvent& request = event.xselectionrequest;
                    if (request.target == targets) {
                        std::vector<Atom> list = offered_;
                        list.insert(list.begin(), targets);
                        XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                        (unsigned char*)list.data(), (int)list.size());
                        reply(request, request.property);
                    } else if (std::find(offered_.begin(), offered_.end(), request.target) != offered_.end()) {
                        if (incremental_) {
                            XSelectInput(display, request.requestor, PropertyChangeMask);
                            long size = (long)text_.size();
                            XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                                            (unsigned char*)&size, 1);
                            piece_window = request.requestor;
                            piece_property = request.property;
                            piece_type = request.target;
                            piece_at = 0;
                            piece_done = false;
                        } else {
                            XChangeProperty(display, request.requestor, request.property, request.target, 8,
                                            PropModeReplace, (const unsigned char*)text_.data(), (int)text_.size());
                        }
                        reply(request, request.property);
                    } else {
                        reply(request, None);
                    }
                } else if (event.type == PropertyNotify && piece_window && event.xproperty.window == piece_window &&
                           event.xproperty.atom == piece_property && event.xproperty.state == PropertyDelete &&
                           !piece_done) {
                    size_t n = std::min(piece_size_, text_.size() - piece_at);
                    XChangeProperty(display, piece_window, piece_property, piece_type, 8, PropModeReplace,
                                    (const unsigned char*)text_.data() + piece_at, (int)n);
                    XFlush(display);
                    piece_at += n;
                    if (n == 0) {
                        piece_done = true;
                        XSelectInput(display, piece_window, NoEventMask);
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<Atom> offered_;
    std::string text_;
    bool silent_ = false;
    bool incremental_ = false;
    size_t piece_size_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A connection kept for the whole test process: an X server without any
// client resets itself, and refuses connections while it does.
Display* open_anchor()
{
    if (std::getenv("DISPLAY") == nullptr)
        return nullptr;
    // The server may be resetting after another test process left.
    for (int i = 0; i < 40; i++) {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return nullptr;
}

Display*& anchor_slot()
{
    static Display* anchor = nullptr;
    return anchor;
}

// At exit, before the test's own X server stops.
void close_connections()
{
    system_clipboard_close();
    if (anchor_slot()) {
        XCloseDisplay(anchor_slot());
        anchor_slot() = nullptr;
    }
}

Display* anchor_display()
{
    static bool opened = false;
    if (!opened) {
        opened = true;
        own_display_use(&close_connections);
        anchor_slot() = open_anchor();
    }
    return anchor_slot();
}

class SystemClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (anchor_display() == nullptr)
            GTEST_SKIP() << "no X display";
        XSetErrorHandler(ignore_x_errors);
        ASSERT_EQ(system_clipboard_open(), CLIPBOARD_OK);
        peer = std::make_unique<x_peer>();
        ASSERT_NE(peer->display, nullptr);
    }
    void TearDown() override
    {
        peer.reset();
        system_clipboard_close();
    }

    // Waits until the layer has seen that it lost the selection.
    bool wait_not_owner()
    {
        for (int i = 0; i < 500; i++) {
            if (!system_clipboard_is_owner())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    clipboard_session_lock lock;
    std::unique_ptr<x_peer> peer;
};

}  // namespace

TEST_F(SystemClipboard, OtherProgramsReadTheTextInEachForm)
{
    const std::string text = "caf\xC3\xA9 \xE2\x82\xAC";  // café €
    ASSERT_EQ(system_clipboard_set_text(text.data(), (int)text.size()), CLIPBOARD_OK);
    EXPECT_TRUE(system_clipboard_is_owner());
    EXPECT_EQ(XGetSelectionOwner(peer->display, peer->clipboard) != None, true);

    selection_data targets = peer->read(peer->targets);
    ASSERT_TRUE(targets.answered);
    EXPECT_EQ(targets.type, XA_ATOM);
    EXPECT_NE(std::find(targets.atoms.begin(), targets.atoms.end(), peer->utf8), targets.atoms.end());
    EXPECT_NE(std::find(targets.atoms.begin(), targets.atoms.end(), (Atom)XA_STRING), targets.atoms.end());

    selection_data utf8 = peer->read(peer->utf8);
    ASSERT_TRUE(utf8.answered);
    EXPECT_EQ(utf8.type, peer->utf8);
    EXPECT_EQ(utf8.bytes, text);

    // STRING is Latin-1: é is one byte, the euro sign has no Latin-1 form.
    selection_data latin1 = peer->read(XA_STRING);
    ASSERT_TRUE(latin1.answered);
    EXPECT_EQ(latin1.bytes, "caf\xE9 ?");

    // Targets the layer doesn't offer are refused.
    selection_data image = peer->read(peer->png);
    EXPECT_FALSE(image.answered);
}

TEST_F(SystemClipboard, OwnTextComesBackThroughTheSelection)
{
    const struct {
        std::string text;
        std::string back;
    } cases[] = {
        {"abc", "abc"},
        {"", ""},
        {std::string("cut\0here", 8), "cut"},
        {std::string(100000, 'x'), std::string(100000, 'x')},
    };
    for (const auto& row : cases) {
        ASSERT_EQ(system_clipboard_set_text(row.text.data(), (int)row.text.size()), CLIPBOARD_OK);
        std::string out = "stale";
        EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_OK) << row.text.size();
        EXPECT_EQ(out, row.back);
    }
}

TEST_F(SystemClipboard, TextOfAnotherProgramComesBackInUtf8)
{
    ASSERT_EQ(system_clipboard_set_text("mine", 4), CLIPBOARD_OK);
    const struct {
        bool utf8;
        bool latin1;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {true, true, "na\xC3\xAFve caf\xC3\xA9", "na\xC3\xAFve caf\xC3\xA9"},
        {false, true, "na\xEFve caf\xE9", "na\xC3\xAFve caf\xC3\xA9"},
        {true, false, "plain", "plain"},
    };
    for (const auto& row : cases) {
        std::vector<Atom> offered;
        if (row.utf8)
            offered.push_back(peer->utf8);
        if (row.latin1)
            offered.push_back(XA_STRING);
        // With both offered, the peer's UTF-8 answer is what arrives.
        peer->own(offered, row.bytes);
        EXPECT_TRUE(wait_not_owner());
        EXPECT_EQ(system_clipboard_has_text(), CLIPBOARD_OK);
        std::string out;
        EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_OK);
        EXPECT_EQ(out, row.expected);
        peer->stop_serving();
    }
}

TEST_F(SystemClipboard, LargeTextInPiecesIsGathered)
{
    std::string text;
    for (int i = 0; i < 5000; i++)
        text += "line " + std::to_string(i) + "\n";
    peer->own({peer->utf8}, text, false, true, 4096);
    std::string out;
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_OK);
    EXPECT_EQ(out.size(), text.size());
    EXPECT_TRUE(out == text);
}

TEST_F(SystemClipboard, TextInPiecesPastTheLimitIsRefused)
{
    // The owner could send pieces without end: one byte past the limit ends
    // the transfer.
    const std::string text((size_t)CLIPBOARD_TEXT_MAX + 1, 'x');
    peer->own({peer->utf8}, text, false, true, 1 << 20);
    std::string out = "before";
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_TOO_LARGE);
    EXPECT_TRUE(out.empty());
}

TEST_F(SystemClipboard, NoTextNoOwnerAndSilentOwners)
{
    // An owner that offers no text form.
    peer->own({peer->png}, "\x89PNG");
    std::string out = "stale";
    EXPECT_EQ(system_clipboard_has_text(), CLIPBOARD_NO_TEXT);
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_NO_TEXT);
    EXPECT_EQ(out, "");
    peer->stop_serving();

    // Nobody owns the selection.
    XSetSelectionOwner(peer->display, peer->clipboard, None, CurrentTime);
    XSync(peer->display, False);
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_NO_TEXT);

    // An owner that never answers: the wait ends.
    peer->own({peer->utf8}, "never", true);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_FAILED);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(CLIPBOARD_TIMEOUT_MS - 50));
    EXPECT_LT(waited, std::chrono::milliseconds(4 * CLIPBOARD_TIMEOUT_MS));
}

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
    selection_data read = peer->read(peer->utf8);
    EXPECT_EQ(read.bytes, "\"abc\"");

    // Accented text put there by another program arrives as UTF-8 bytes.
    peer->own({XA_STRING}, "\xE0 la cr\xE8me");
    EXPECT_TRUE(wait_not_owner());
    EXPECT_TRUE(clipboard_get_text(back));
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
    system_clipboard_close();
    const char* display = std::getenv("DISPLAY");
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");

    EXPECT_EQ(system_clipboard_open(), CLIPBOARD_NO_DISPLAY);
    EXPECT_EQ(system_clipboard_set_text("abc", 3), CLIPBOARD_NO_DISPLAY);
    std::string out = "stale";
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_NO_DISPLAY);
    EXPECT_EQ(out, "");
    EXPECT_EQ(system_clipboard_has_text(), CLIPBOARD_NO_DISPLAY);
    EXPECT_FALSE(system_clipboard_is_owner());

    print_probe probe;
    EXPECT_FALSE(clipboard_set_text("abc", 3));
    o_str back;
    EXPECT_FALSE(clipboard_get_text(back));
    EXPECT_EQ(probe.count("Cannot open the Clipboard"), 2);

    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
}

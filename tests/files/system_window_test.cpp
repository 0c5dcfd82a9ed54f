#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

#include "common/display_required.h"
#include "base/platform_plugged.h"
#include "base/print_probe.h"
#include "files/file.h"
#include "platform/monitors.h"
#include "platform/system_error.h"
#include "platform/system_window.h"

// The application window on the X display (xvfb-run): creation, the modes,
// the placement file, the event pump and cross-thread posts.
namespace {

bool have_display()
{
    const char* name = getenv("DISPLAY");
    return name && *name && system_display() != nullptr;
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A record as its little-endian bytes.
std::string record_bytes(const INT32 (&values)[11], size_t length = 44)
{
    std::string out;
    for (INT32 v : values)
        for (int i = 0; i < 4; i++)
            out.push_back(static_cast<char>((static_cast<UINT32>(v) >> (8 * i)) & 0xFF));
    out.resize(length);
    return out;
}

INT32 word_at(const std::string& bytes, size_t index)
{
    UINT32 v = 0;
    for (int i = 0; i < 4; i++)
        v |= static_cast<UINT32>(static_cast<unsigned char>(bytes[index * 4 + i])) << (8 * i);
    return static_cast<INT32>(v);
}

class SystemWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_display())
            QVK_DISPLAY_MISSING("no X display");
        file_placement_plug();  // as the program's start does
        char pattern[] = "/tmp/qvk_window_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_TRUE(getcwd(previous, sizeof previous) != nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        window = new system_window(40, 50, 200, 100);
        ASSERT_TRUE(window->init());
    }
    void TearDown() override
    {
        delete window;
        if (!folder.empty()) {
            if (chdir(previous) != 0)
                ADD_FAILURE() << "can't go back to " << previous;
            std::filesystem::remove_all(folder);
        }
    }

    void expect_rect(INT32 x, INT32 y, INT32 w, INT32 h)
    {
        INT32 rx = -1, ry = -1, rw = -1, rh = -1;
        ASSERT_TRUE(window->get_rect(rx, ry, rw, rh));
        EXPECT_EQ(rx, x);
        EXPECT_EQ(ry, y);
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
    }

    std::string file() const { return folder + "/" + WIN_POS_FILE_NAME; }

    std::string folder;
    char previous[4096] = {};
    system_window* window = nullptr;
};

// Takes events until the predicate holds or a second has passed.
template <typename PRED>
bool pump_until(PRED pred)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        while (system_window::pending() > 0) {
            system_native_event event;
            if (system_window::next_event(event) && pred(event))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

TEST_F(SystemWindow, CreationNamesAndTitle)
{
    EXPECT_NE(window->native_window(), 0u);
    EXPECT_STREQ(window->get_title(), "system_window");

    // The name: the address in hexadecimal, lowest byte first and low half
    // first, then the window counter.
    const char* name = window->get_class_name();
    ASSERT_EQ(strlen(name), 17u);
    UINT64 address = reinterpret_cast<UINT64>(window);
    for (int i = 0; i < 8; i++) {
        unsigned byte = static_cast<unsigned>((address >> (8 * i)) & 0xFF);
        EXPECT_EQ(name[2 * i], "0123456789abcdef"[byte & 0xF]);
        EXPECT_EQ(name[2 * i + 1], "0123456789abcdef"[byte >> 4]);
    }
    EXPECT_EQ(static_cast<UINT8>(name[16]), system_window::window_count());

    system_window second(0, 0, 10, 10);
    ASSERT_TRUE(second.init());
    EXPECT_STRNE(second.get_class_name(), window->get_class_name());
    EXPECT_EQ(static_cast<UINT8>(second.get_class_name()[16]), static_cast<UINT8>(name[16] + 1));

    // The caption, as another client sees it.
    window->set_title("Quorvel test");
    EXPECT_STREQ(window->get_title(), "Quorvel test");
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    char* fetched = nullptr;
    ASSERT_TRUE(XFetchName(other, static_cast<Window>(window->native_window()), &fetched));
    EXPECT_STREQ(fetched, "Quorvel test");
    XFree(fetched);
    XCloseDisplay(other);
    window->set_title(nullptr);
    EXPECT_STREQ(window->get_title(), "");
}

TEST_F(SystemWindow, WindowedAndFullScreen)
{
    window->set_windowed(20, 30, 220, 130);
    EXPECT_FALSE(window->is_fullscreen());
    EXPECT_FALSE(window->is_placement_locked());
    EXPECT_TRUE(window->is_visible());
    expect_rect(20, 30, 200, 100);
    EXPECT_EQ(window->width, 200);

    window->set_fullscreen(0, 0, 320, 240);
    EXPECT_TRUE(window->is_fullscreen());
    EXPECT_TRUE(window->is_placement_locked());
    expect_rect(0, 0, 320, 240);

    // X has no 0x0 window: the size becomes 1x1.
    window->set_windowed(5, 6, 5, 6);
    expect_rect(5, 6, 1, 1);
    EXPECT_FALSE(window->is_placement_locked());
}

TEST_F(SystemWindow, PlacementFileIsTheRawRecord)
{
    window->set_windowed(20, 30, 220, 130);
    window->winpos_save();
    std::string bytes = read_bytes(file());
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(word_at(bytes, 0), 44);                  // length
    EXPECT_EQ(word_at(bytes, 2), WINDOW_SHOW_NORMAL);  // show command
    EXPECT_EQ(word_at(bytes, 7), 20);                  // normal left, top, right, bottom
    EXPECT_EQ(word_at(bytes, 8), 30);
    EXPECT_EQ(word_at(bytes, 9), 220);
    EXPECT_EQ(word_at(bytes, 10), 130);

    // A record written by hand is applied.
    const INT32 record[11] = {44, 0, 1, -1, -1, -1, -1, 60, 70, 160, 120};
    write_bytes(file(), record_bytes(record));
    window->winpos_load();
    expect_rect(60, 70, 100, 50);
    EXPECT_FALSE(window->is_placement_locked());

    // 43 bytes are ignored; so is a record whose length field is not 44.
    const INT32 other[11] = {44, 0, 1, -1, -1, -1, -1, 0, 0, 300, 300};
    write_bytes(file(), record_bytes(other, 43));
    print_probe probe;
    window->winpos_load();
    expect_rect(60, 70, 100, 50);
    const INT32 wrong_length[11] = {40, 0, 1, -1, -1, -1, -1, 0, 0, 300, 300};
    write_bytes(file(), record_bytes(wrong_length));
    window->winpos_load();
    expect_rect(60, 70, 100, 50);
    EXPECT_TRUE(probe.quiet());

    // A missing file changes nothing either.
    std::filesystem::remove(file());
    window->winpos_load();
    expect_rect(60, 70, 100, 50);
}

// A record that would leave the window out of sight is not applied: the
// window keeps its place and one warning says why.
TEST_F(SystemWindow, PlacementOutOfSightIsNotApplied)
{
    window->set_windowed(20, 30, 220, 130);
    struct row {
        INT32 record[11];
        C_PCHAR why;
    };
    const row rows[] = {
        {{44, 0, 0, -1, -1, -1, -1, 60, 70, 160, 120}, "it would hide the window (show command 0)"},
        {{44, 0, 2, -1, -1, -1, -1, 60, 70, 160, 120}, "it would minimise the window"},
        {{44, 0, 1, -1, -1, -1, -1, 5000, 5000, 5100, 5050}, "its rectangle lies off every monitor"},
        {{44, 0, 1, -1, -1, -1, -1, -400, -300, -100, -10}, "its rectangle lies off every monitor"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.why);
        write_bytes(file(), record_bytes(r.record));
        print_probe probe;
        window->winpos_load();
        expect_rect(20, 30, 200, 100);
        EXPECT_TRUE(window->is_visible());
        EXPECT_EQ(probe.count("system_window::winpos_load() the saved window placement"), 1);
        EXPECT_EQ(probe.count(r.why), 1);
    }
    // Partly on a monitor is in sight.
    const INT32 partly[11] = {44, 0, 1, -1, -1, -1, -1, -50, -40, 150, 100};
    write_bytes(file(), record_bytes(partly));
    window->winpos_load();
    expect_rect(-50, -40, 200, 140);
}

TEST_F(SystemWindow, NothingSavedInFullScreen)
{
    window->set_windowed(20, 30, 220, 130);
    window->winpos_save();
    std::string windowed = read_bytes(file());
    ASSERT_EQ(windowed.size(), 44u);

    window->set_fullscreen(0, 0, 320, 240);
    window->winpos_save();
    EXPECT_EQ(read_bytes(file()), windowed);

    // Back to windowed, the placement is saved again.
    window->set_windowed(10, 10, 110, 60);
    window->winpos_save();
    EXPECT_NE(read_bytes(file()), windowed);
}

TEST_F(SystemWindow, FailedResizeKeepsTheLock)
{
    window->set_windowed(20, 30, 220, 130);
    window->winpos_save();
    std::string saved = read_bytes(file());
    ASSERT_EQ(saved.size(), 44u);

    // Another client destroys the X window under us: the resize fails, is
    // reported, and the process goes on.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, static_cast<Window>(window->native_window()));
    XSync(other, False);
    XCloseDisplay(other);

    print_probe probe;
    window->set_windowed(0, 0, 50, 50);
    EXPECT_TRUE(probe.has("Can't resize qvk_system window: error was"));
    EXPECT_TRUE(window->is_placement_locked());
    window->winpos_save();
    EXPECT_EQ(read_bytes(file()), saved);
}

// A caption refused on one connection (the window destroyed by another
// client) is no error of the next connection, whose requests are counted
// from the start again: the first window made on it is made.
TEST_F(SystemWindow, ErrorsOfAClosedConnectionStayWithIt)
{
    // Many requests first, so that the refused one comes after every
    // request the next connection makes before its first window.
    for (int i = 0; i < 100; i++)
        ASSERT_TRUE(window->set_title(i % 2 ? "odd" : "even"));
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, static_cast<Window>(window->native_window()));
    XSync(other, False);
    XCloseDisplay(other);
    EXPECT_FALSE(window->set_title("gone"));
    EXPECT_STREQ(window->get_title(), "gone");
    EXPECT_NE(std::string(platform_last_error()).find("BadWindow"), std::string::npos) << platform_last_error();
    delete window;
    window = nullptr;

    system_display_close();
    ASSERT_NE(system_display(), nullptr);
    window = new system_window(40, 50, 200, 100);
    EXPECT_TRUE(window->init()) << platform_last_error();
}

TEST_F(SystemWindow, PostsReachTheWindowThread)
{
    const INT64 first = 0x123456789ABCDEF0LL;
    const INT64 second = -2;
    // Posted from another thread, read by the pump on this one.
    std::thread poster([&] { EXPECT_TRUE(window->post(WINDOW_POST_USER + 7, first, second)); });
    poster.join();

    INT32 message = 0;
    INT64 a = 0, b = 0;
    system_window* target = nullptr;
    ASSERT_TRUE(pump_until([&](const system_native_event& event) {
        target = system_window::from_event(event);
        return system_window::read_post(event, message, a, b);
    }));
    EXPECT_EQ(target, window);
    EXPECT_EQ(message, WINDOW_POST_USER + 7);
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, second);
}

TEST_F(SystemWindow, CloseRequestIsRecognised)
{
    // The window manager's close request, sent from another client.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(window->native_window());
    e.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
    XSendEvent(other, e.xclient.window, False, NoEventMask, &e);
    XSync(other, False);
    XCloseDisplay(other);

    bool posted = false;
    ASSERT_TRUE(pump_until([&](const system_native_event& event) {
        INT32 m;
        INT64 a, b;
        posted = posted || system_window::read_post(event, m, a, b);
        return system_window::is_close_request(event);
    }));
    EXPECT_FALSE(posted);
}

TEST_F(SystemWindow, MainWindowAndPointer)
{
    system_window* before = system_window::get_main_window();
    system_window::set_main_window(window);
    EXPECT_EQ(system_window::get_main_window(), window);
    system_window::set_main_window(before);

    // A window covering the screen is the one under the pointer.
    window->set_windowed(0, 0, 4000, 4000);
    INT32 x = -1, y = -1;
    ASSERT_TRUE(system_pointer_position(x, y));
    EXPECT_EQ(system_window::at_point(x, y), window);
    EXPECT_EQ(system_window::at_point(-100, -100), nullptr);

    UINT64 arrow = system_cursor_load(SYSTEM_CURSOR_ARROW);
    EXPECT_NE(arrow, 0u);
    EXPECT_EQ(system_cursor_load(999), 0u);
    EXPECT_TRUE(system_cursor_define(window, arrow));
    EXPECT_TRUE(system_cursor_define(window, 0));  // hidden
    EXPECT_FALSE(system_cursor_define(nullptr, arrow));
    // No key is held under Xvfb.
    EXPECT_EQ(system_modifier_keys(), 0u);
}

TEST_F(SystemWindow, DestroyedWindowLeavesTheMap)
{
    system_window* extra = new system_window(0, 0, 20, 20);
    ASSERT_TRUE(extra->init());
    UINT64 id = extra->native_window();
    system_window::set_main_window(extra);
    extra->post(WINDOW_POST_USER, 1, 2);
    delete extra;
    EXPECT_EQ(system_window::get_main_window(), nullptr);
    // Events still queued for it find no window.
    system_x_trap_end(system_x_trap_begin());  // a round trip: every event is in
    bool any_for_it = false, seen = false;
    while (system_window::pending() > 0) {
        system_native_event event;
        ASSERT_TRUE(system_window::next_event(event));
        const XAnyEvent* any = reinterpret_cast<const XAnyEvent*>(event.data);
        if (any->window == id) {
            seen = true;
            any_for_it = any_for_it || system_window::from_event(event) != nullptr;
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(any_for_it);
}

/*
 * Runs the real menu window against an X server and checks what it draws, what it reports as
 * chosen and what closes it. As menu_window_run blocks until the menu ends, menu_runner calls it
 * on a second thread while the test thread sends fake pointer and key input and reads pixels back
 * from the screen. A test waits for a level to open before it asks for entry positions, and waits
 * for the end before it reads the outcome. Since the two threads run independently, effects of
 * input are polled for or given a short time to appear.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "common/x_server_hold.h"
#include "common/display_required.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/menu_window.h"
#include "platform/system_window.h"

// The menu window on the process-wide display of the X server (xvfb-run).
// Other test processes share the server: each test holds the server, on the
// same connection as the menu, from before the menu opens until it has
// closed, and only once no other client holds the pointer or the keyboard,
// so no other client moves the pointer, covers the menu or takes its input
// meanwhile.
namespace {

using clock_type = std::chrono::steady_clock;


// The shared server may refuse a connection for a moment while another test
// holds it at the start of a parallel run: the opening is tried for a while.
Display* display()
{
    // Without a display named there is nothing to wait for, so the retries below are skipped.
    if (std::getenv("DISPLAY") == nullptr)
        return nullptr;
    Display* d = static_cast<Display*>(system_display());
    // Up to 100 tries 100 ms apart, about ten seconds, after which null is returned and the caller
    // reports the display as missing.
    for (int tries = 0; tries < 100 && d == nullptr; tries++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        d = static_cast<Display*>(system_display());
    }
    return d;
}

// The id and the tag come back in the result when the entry is chosen, which is how the tests tell
// entries apart.
menu_window_entry item(const char* text, INT32 id, INT32 tag, bool checked = false)
{
    menu_window_entry e;
    e.text = text;
    e.item_id = id;
    e.tag = tag;
    e.checked = checked;
    return e;
}

menu_window_entry separator()
{
    menu_window_entry e;
    e.separator = true;
    return e;
}

// Separators count in the indices the tests use: Open is 0, Save 1, the separator 2, More 3 and
// Quit 4. In the sub menu, level 1, "Inner two" is index 1 with id 21 and tag 2. Reordering the
// entries changes what the tests click.
std::vector<menu_window_entry> sample_menu()
{
    std::vector<menu_window_entry> entries;
    entries.push_back(item("Open", 10, 1));
    entries.push_back(item("Save", 11, 1, true));
    entries.push_back(separator());
    menu_window_entry sub;
    sub.text = "More";
    sub.is_sub_menu = true;
    sub.sub.push_back(item("Inner one", 20, 2));
    sub.sub.push_back(item("Inner two", 21, 2));
    entries.push_back(sub);
    entries.push_back(item("Quit", 12, 1));
    return entries;
}

// Runs a menu on its own thread, as the window thread would.
class menu_runner {
public:
    explicit menu_runner(std::vector<menu_window_entry> entries, INT32 x = 200, INT32 y = 150,
                         menu_window_other_fn other = nullptr, void* user = nullptr)
        : _entries(std::move(entries))
    {
        // Started in the constructor's body, when all members are initialised, because the thread
        // reads the entries and writes outcome, result and done.
        _thread = std::thread([this, x, y, other, user] {
            outcome = menu_window_run(_entries, x, y, false, other, user, result);
            // Stored last: whoever sees done as true may also read outcome and result, which were
            // written before it.
            done = true;
        });
    }
    // Cancels before joining, so a test that leaves early through a failed ASSERT does not wait
    // forever on an open menu. Destroying a thread that is still joinable would end the process.
    ~menu_runner()
    {
        menu_window_cancel();
        if (_thread.joinable())
            _thread.join();
    }
    // Until the level is open (or the menu ended).
    bool wait_level(INT32 level)
    {
        const auto end = clock_type::now() + std::chrono::seconds(10);
        INT32 x, y, w, h;
        while (clock_type::now() < end) {
            // Succeeds once the level is on show; the rectangle itself is not used here.
            if (menu_window_level_rect(level, x, y, w, h))
                return true;
            // A menu that has already ended will open no further level, so the ten seconds are not
            // waited out.
            if (done)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool wait_end()
    {
        const auto end = clock_type::now() + std::chrono::seconds(10);
        while (clock_type::now() < end && !done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Joined only if the menu ended. After a timeout the join is left to the destructor, which
        // cancels first; joining here could block.
        if (done && _thread.joinable())
            _thread.join();
        return done;
    }

    std::atomic<bool> done{false};
    INT32 outcome = -2;
    menu_window_result result;

private:
    std::vector<menu_window_entry> _entries;
    std::thread _thread;
};

// The centre of an entry of an open level.
bool item_center(INT32 level, INT32 index, int& x, int& y)
{
    INT32 ix, iy, iw, ih;
    if (!menu_window_item_rect(level, index, ix, iy, iw, ih))
        return false;
    // Screen coordinates, as the fake pointer motion needs them: an entry at x 200 and 100 wide
    // gives 250.
    x = ix + iw / 2;
    y = iy + ih / 2;
    return true;
}

void move_and_click(Display* d, int x, int y, bool click)
{
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    if (click) {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        // The release goes out with the press, so no button is left held down on the shared
        // server.
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
    }
    // Returns once the server has processed the input; the menu's thread may still have to handle
    // the events, so callers wait for the effect.
    XSync(d, False);
}

UINT32 rgb_at(XImage* image, int x, int y)
{
    // Keeps the low 24 bits, so a pixel of 0xFF102030 compares equal to the colour 0x102030.
    return (UINT32)(XGetPixel(image, x, y) & 0xFFFFFF);
}

// The pixels of an open level as the screen shows them.
XImage* grab_level(Display* d, INT32 level, INT32& w, INT32& h)
{
    INT32 x, y;
    if (!menu_window_level_rect(level, x, y, w, h))
        return nullptr;
    XSync(d, False);
    // Read from the root window at the level's place, so image coordinates start at the level's
    // corner. The caller frees the image with XDestroyImage.
    return XGetImage(d, DefaultRootWindow(d), x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
}

// Counts within a rectangle whose right and bottom edges, x1 and y1, are left out.
int count_color(XImage* image, int x0, int y0, int x1, int y1, UINT32 color)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (rgb_at(image, x, y) == color)
                n++;
    return n;
}

}  // namespace

TEST(MenuWindow, RefusesWhatCanNotBeShown)
{
    menu_window_result result;
    // Called directly, without a runner or a display check, since an empty menu is refused and the
    // call returns.
    EXPECT_EQ(menu_window_run({}, 10, 10, false, nullptr, nullptr, result), MENU_WINDOW_FAILED);
    EXPECT_EQ(result.error, "the menu has no item");
    EXPECT_FALSE(menu_window_is_open());
    INT32 x, y, w, h;
    EXPECT_FALSE(menu_window_level_rect(0, x, y, w, h));
    EXPECT_FALSE(menu_window_item_rect(0, 0, x, y, w, h));
    EXPECT_EQ(menu_window_native(0), 0u);
    EXPECT_FALSE(menu_window_align_right());
}

TEST(MenuWindow, DrawsItsEntriesAndAClickChoosesOne)
{
    Display* d = display();
    if (!d)
        QVK_DISPLAY_MISSING("no X display");
    server_hold hold(d);
    ASSERT_TRUE(hold.held);
    // Declared after the hold and so destroyed before it: the menu is closed while the server is
    // still held.
    menu_runner menu(sample_menu());
    ASSERT_TRUE(menu.wait_level(0));
    EXPECT_TRUE(menu_window_is_open());

    // A second menu while one is open is refused.
    menu_window_result second;
    // Can run on the test's own thread because the refusal returns without waiting for the first
    // menu.
    EXPECT_EQ(menu_window_run(sample_menu(), 0, 0, false, nullptr, nullptr, second), MENU_WINDOW_FAILED);
    EXPECT_EQ(second.error, "a menu is already open");

    INT32 w = 0, h = 0;
    XImage* image = grab_level(d, 0, w, h);
    ASSERT_NE(image, nullptr);
    INT32 lx, ly, lw, lh, ix, iy, iw, ih;
    ASSERT_TRUE(menu_window_level_rect(0, lx, ly, lw, lh));
    EXPECT_EQ(lx, 200);
    EXPECT_EQ(ly, 150);
    EXPECT_EQ(rgb_at(image, 0, 0), MENU_WINDOW_COLOR_BORDER);
    EXPECT_EQ(rgb_at(image, w - 1, h - 1), MENU_WINDOW_COLOR_BORDER);
    ASSERT_TRUE(menu_window_item_rect(0, 0, ix, iy, iw, ih));
    // Entry rectangles are in screen coordinates, the image in the level's own: with the level at
    // y 150, an entry at y 154 starts at image row 4.
    const int top = iy - ly, left = ix - lx;
    EXPECT_EQ(rgb_at(image, left + iw - 3, top + 1), MENU_WINDOW_COLOR_BACKGROUND);
    // Twenty pixels are left out on both sides, so a mark in the left column cannot pass for text.
    EXPECT_GT(count_color(image, left + 20, top, left + iw - 20, top + ih, MENU_WINDOW_COLOR_TEXT), 10)
        << "the text of the first entry is drawn";
    // The check mark of "Save" lies in the left column.
    ASSERT_TRUE(menu_window_item_rect(0, 1, ix, iy, iw, ih));
    EXPECT_GT(count_color(image, left, iy - ly, left + 20, iy - ly + ih, MENU_WINDOW_COLOR_TEXT), 5);
    // The separator line.
    ASSERT_TRUE(menu_window_item_rect(0, 2, ix, iy, iw, ih));
    // The line need not span the whole entry; more than half its width in the separator's colour
    // is enough.
    EXPECT_GT(count_color(image, left, iy - ly, left + iw, iy - ly + ih, MENU_WINDOW_COLOR_SEPARATOR), iw / 2);
    XDestroyImage(image);

    // The pointer over "Quit" lights it; the click chooses it.
    int cx, cy;
    ASSERT_TRUE(item_center(0, 4, cx, cy));
    move_and_click(d, cx, cy, false);
    bool lit = false;
    // The menu redraws on its own thread some time after the motion, so a new image is taken every
    // 10 ms, up to 200 times.
    for (int tries = 0; tries < 200 && !lit; tries++) {
        image = grab_level(d, 0, w, h);
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(menu_window_item_rect(0, 4, ix, iy, iw, ih));
        // A point two pixels inside the entry's corner shows its background rather than its text.
        lit = rgb_at(image, ix - lx + 2, iy - ly + 2) == MENU_WINDOW_COLOR_HIGHLIGHT;
        XDestroyImage(image);
        if (!lit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(lit);
    move_and_click(d, cx, cy, true);
    ASSERT_TRUE(menu.wait_end());
    EXPECT_EQ(menu.outcome, MENU_WINDOW_CHOSEN);
    // Index 4 is "Quit", which sample_menu gives id 12 and tag 1.
    EXPECT_EQ(menu.result.item_id, 12);
    EXPECT_EQ(menu.result.tag, 1);
    EXPECT_FALSE(menu_window_is_open());
}

TEST(MenuWindow, SubMenuOpensOnTheWayAndItsEntryIsChosen)
{
    Display* d = display();
    if (!d)
        QVK_DISPLAY_MISSING("no X display");
    server_hold hold(d);
    ASSERT_TRUE(hold.held);
    menu_runner menu(sample_menu(), 300, 200);
    ASSERT_TRUE(menu.wait_level(0));
    int cx, cy;
    ASSERT_TRUE(item_center(0, 3, cx, cy));
    // Motion without a click: resting on "More" has to be enough to open its level.
    move_and_click(d, cx, cy, false);
    ASSERT_TRUE(menu.wait_level(1)) << "the sub menu opens under the pointer's entry";
    INT32 x0, y0, w0, h0, x1, y1, w1, h1;
    ASSERT_TRUE(menu_window_level_rect(0, x0, y0, w0, h0));
    ASSERT_TRUE(menu_window_level_rect(1, x1, y1, w1, h1));
    // An overlap of up to four pixels is allowed: with a parent at 300 and 120 wide, the sub menu
    // may start at 416 or further right.
    EXPECT_GE(x1, x0 + w0 - 4) << "on the right of its parent";

    // A click on a separator or on the sub-menu entry chooses nothing.
    int sx, sy;
    ASSERT_TRUE(item_center(0, 2, sx, sy));
    move_and_click(d, sx, sy, true);
    // Nothing signals that a click was ignored, so the menu gets 50 ms in which it could wrongly
    // end.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(menu.done.load());

    ASSERT_TRUE(item_center(0, 3, cx, cy));
    // The pointer left "More" for the separator, so it returns there and level 1 is awaited again
    // before its entries are located.
    move_and_click(d, cx, cy, false);
    ASSERT_TRUE(menu.wait_level(1));
    ASSERT_TRUE(item_center(1, 1, cx, cy));
    move_and_click(d, cx, cy, true);
    ASSERT_TRUE(menu.wait_end());
    EXPECT_EQ(menu.outcome, MENU_WINDOW_CHOSEN);
    EXPECT_EQ(menu.result.item_id, 21);
    EXPECT_EQ(menu.result.tag, 2);
}

TEST(MenuWindow, ClosedWithoutAChoice)
{
    Display* d = display();
    if (!d)
        QVK_DISPLAY_MISSING("no X display");
    server_hold hold(d);
    ASSERT_TRUE(hold.held);
    struct closer {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; the
        // display is handed in.
        void (*act)(Display*);
    };
    const closer closers[] = {
        {"escape",
         [](Display* dd) {
             // Fake input takes key codes, which depend on the server's keyboard map, so the code
             // is looked up from the symbol.
             const KeyCode code = XKeysymToKeycode(dd, XK_Escape);
             XTestFakeKeyEvent(dd, code, True, CurrentTime);
             XTestFakeKeyEvent(dd, code, False, CurrentTime);
             XSync(dd, False);
         }},
        {"press outside", [](Display* dd) { move_and_click(dd, 5, 5, true); }},
        {"cancel", [](Display*) { menu_window_cancel(); }},
    };
    for (const closer& c : closers) {
        SCOPED_TRACE(c.name);
        // A new menu for each way of closing, placed so that the press at 5,5 falls outside it.
        // The previous one has ended by then; while it was open, this one would be refused.
        menu_runner menu(sample_menu(), 400, 300);
        ASSERT_TRUE(menu.wait_level(0));
        c.act(d);
        ASSERT_TRUE(menu.wait_end());
        EXPECT_EQ(menu.outcome, MENU_WINDOW_CLOSED);
        EXPECT_FALSE(menu_window_is_open());
    }
}

TEST(MenuWindow, ReleaseWhereTheMenuOpenedChoosesNothing)
{
    Display* d = display();
    if (!d)
        QVK_DISPLAY_MISSING("no X display");
    server_hold hold(d);
    ASSERT_TRUE(hold.held);
    // The button that opened the menu comes up at the menu's corner, over
    // its first entry: nothing is chosen until the pointer moves.
    XTestFakeMotionEvent(d, -1, 250, 250, CurrentTime);
    // The pointer must be in place before the menu opens, or its arrival could count as the
    // movement that allows a choice.
    XSync(d, False);
    menu_runner menu(sample_menu(), 250, 250);
    ASSERT_TRUE(menu.wait_level(0));
    // Button 3 is pressed and released with no motion in between, so the release falls where the
    // menu opened.
    XTestFakeButtonEvent(d, 3, True, CurrentTime);
    XTestFakeButtonEvent(d, 3, False, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(menu.done.load());
    // The menu is still open as expected, so the test has to end it; the outcome then shows that
    // no entry was taken.
    menu_window_cancel();
    ASSERT_TRUE(menu.wait_end());
    EXPECT_EQ(menu.outcome, MENU_WINDOW_CLOSED);
}

namespace {
struct other_events {
    Window watched = 0;
    // Counted on the menu's thread and read on the test's, hence atomic; watched is set before
    // that thread starts.
    std::atomic<int> seen{0};
};
// Returning true asks the menu to close. Message 1 raises seen to 1 and returns false; message 2
// raises it to 2 and returns true.
bool on_other(const system_native_event& event, void* user)
{
    other_events* o = static_cast<other_events*>(user);
    XEvent e;
    // Copied out because the event arrives as raw bytes, which need not be aligned for an XEvent.
    std::memcpy(&e, event.data, sizeof e);
    if (e.xany.window == o->watched && e.type == ClientMessage) {
        o->seen++;
        return e.xclient.data.l[0] == 2;  // 2 asks the menu to close
    }
    return false;
}
}  // namespace

TEST(MenuWindow, OtherWindowsEventsGoToTheCallerWhoMayClose)
{
    Display* d = display();
    if (!d)
        QVK_DISPLAY_MISSING("no X display");
    server_hold hold(d);
    ASSERT_TRUE(hold.held);
    // Declared before the runner so that it outlives the thread whose callback uses it.
    other_events o;
    o.watched = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    menu_runner menu(sample_menu(), 100, 100, &on_other, &o);
    ASSERT_TRUE(menu.wait_level(0));
    // The harmless message goes first: had it closed the menu, the second would not be counted and
    // seen would stay at 1.
    for (long code : {1L, 2L}) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = o.watched;
        e.xclient.message_type = XInternAtom(d, "QVK_MENU_TEST", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = code;
        // With an empty event mask the server delivers to the client that created the window, here
        // the connection the menu itself reads from.
        XSendEvent(d, o.watched, False, NoEventMask, &e);
        XFlush(d);
    }
    ASSERT_TRUE(menu.wait_end());
    EXPECT_EQ(o.seen.load(), 2);
    EXPECT_EQ(menu.outcome, MENU_WINDOW_CLOSED);
    // Destroyed after the menu has ended, when no callback compares events with this window any
    // more.
    XDestroyWindow(d, o.watched);
    XFlush(d);
}

/*
 * Turns X events into event_record values and checks them. The fixture opens a display, maps a
 * window and holds the server; input goes out through XTest, pump hands the window's events to a
 * system_event_reader, and the records are taken from the listener the reader posts to. Where
 * exact times, types or counts matter, a test builds the XEvent by hand and calls read itself, and
 * the EventReaderOps tests call the reader's operations with no X at all. Order counts: pointer
 * and focus are placed first, the events this causes are drained, and then the input under test is
 * sent. The popup hook and the RandR event base are static in the reader, so a test that sets one
 * puts it back.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "base/platform_plugged.h"
#include "base/print_probe.h"
#include "app/input/event_record.h"
#include "platform/x_event_translate.h"

// The event reader fed with real X events: a small window of our own, input
// sent through XTest. Runs only where an X display can be opened (xvfb-run).
// Other test processes share the display, so every test holds the server
// while it sends and collects its events: no other client can move the
// pointer or the focus, or cover the window, meanwhile.
namespace {

// The window's place in root coordinates. pointer_to_client adds it, so client (20, 30) is screen
// (320, 230), and the tests' outside point is (260, 160). The sum is right only while the window
// stays where it was made; a test that moves the window must not aim by client coordinates
// afterwards.
constexpr int WIN_X = 300;
constexpr int WIN_Y = 200;
// Client points sent by the tests have to stay below 200 by 150, or the pointer lands outside and
// the window gets no motion.
constexpr int WIN_W = 200;
constexpr int WIN_H = 150;

// Xlib's default handler ends the process on a protocol error, which would take the whole test
// program down. With this one the failed request is dropped and the test's own checks show the
// result. Xlib ignores the value returned.
int ignore_x_errors(Display*, XErrorEvent*)
{
    return 0;
}

// A busy server may refuse a connection for a moment (EAGAIN): try again.
Display* open_display()
{
    // With no DISPLAY set there is nothing to wait for, so the retries are skipped.
    if (std::getenv("DISPLAY") == nullptr)
        return nullptr;
    // 100 tries with 20 ms between them: a caller waits about two seconds at most before it gets
    // null. A non-null result is the caller's to close.
    for (int tries = 0; tries < 100; tries++) {
        if (Display* d = XOpenDisplay(nullptr))
            return d;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

// Empties the listener. swap_queues has to come first: it hands over what the reader has posted so
// far, and pop then gives it in order until it returns false. A second call with nothing posted
// between gives an empty vector, which several tests use to show that nothing was posted.
std::vector<event_record> take_all(system_event_listener& listener)
{
    std::vector<event_record> out;
    listener.swap_queues();
    event_record r;
    while (listener.pop(r))
        out.push_back(r);
    return out;
}

// Reduces records to their kinds, so one comparison checks both number and order. The tests ASSERT
// on it before they index the records, since a short list would otherwise be read past its end.
std::vector<INT32> types_of(const std::vector<event_record>& records)
{
    std::vector<INT32> out;
    for (const event_record& r : records)
        out.push_back(r.type);
    return out;
}

// One connection and one window for each test, with the server held from the end of SetUp to
// TearDown. The reader is left to each test, because its remembered state is part of what is
// tested.
class XEventReader : public ::testing::Test {
protected:
    // Null when no display could be opened; TearDown then has nothing to undo.
    Display* dpy = nullptr;
    Window win = 0;
    // The error handler belongs to the whole process, so the previous one is kept here and put
    // back. Null also covers a SetUp that stopped before the handler was installed.
    XErrorHandler handler_before = nullptr;
    Atom wm_protocols = None;
    Atom wm_delete = None;
    // Lets ungrab be called at any time: without a grab it does nothing.
    bool grabbed = false;
    system_event_listener listener;
    // What read returned for each event pump fed it: first is the result value, second tells
    // whether the event was handled. It grows over successive pumps, so a test that counts entries
    // clears it first.
    std::vector<event_read_result> results;

    void SetUp() override
    {
        dpy = open_display();
        if (dpy == nullptr)
            QVK_DISPLAY_MISSING("no X display");
        int event_base, error_base, major, minor;
        // The connection is already open when this check fails; TearDown, which googletest runs
        // even then, closes it.
        if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor))
            QVK_DISPLAY_MISSING("the X server has no XTest");
        handler_before = XSetErrorHandler(ignore_x_errors);
        // The border width is 0, so client (0, 0) falls exactly on the window's position and the
        // sum in pointer_to_client needs no correction.
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), WIN_X, WIN_Y, WIN_W, WIN_H, 0, 0, 0);
        // Events must be selected before the window is mapped: without StructureNotifyMask in
        // place the MapNotify awaited below would not be sent, and the wait would not end.
        XSelectInput(dpy, win,
                     KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                         EnterWindowMask | LeaveWindowMask | FocusChangeMask | ExposureMask | StructureNotifyMask);
        wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
        wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(dpy, win, &wm_delete, 1);
        XMapRaised(dpy, win);
        XEvent e;
        // Other structure events, such as a configure, may come first, so the loop goes on to
        // MapNotify. Input and focus need a mapped window; X refuses the focus to one that is not
        // viewable.
        do {
            XWindowEvent(dpy, win, StructureNotifyMask, &e);
        } while (e.type != MapNotify);
        // Held only once the window is mapped. If a window manager runs, it has to answer the map
        // request, and it could not do so while this client holds the server.
        grab();
        // Mapping and raising leave expose, configure and perhaps enter events behind; a test must
        // not find them among its own.
        drain();
    }

    // Undoes SetUp in reverse and copes with one that stopped halfway. The server is released
    // first so other test processes can go on, and the error handler is restored last, so that
    // errors reported while the window and connection go are still swallowed.
    void TearDown() override
    {
        if (dpy == nullptr)
            return;
        ungrab();
        if (win)
            XDestroyWindow(dpy, win);
        XCloseDisplay(dpy);
        if (handler_before != nullptr)
            XSetErrorHandler(handler_before);
    }

    // Holds the server and raises the window.
    void grab()
    {
        XGrabServer(dpy);
        grabbed = true;
        // Another client's window may have covered this one between the mapping and the grab. The
        // XSync makes sure grab and raise are both done before any input is sent.
        XRaiseWindow(dpy, win);
        XSync(dpy, False);
    }

    void ungrab()
    {
        if (grabbed) {
            XUngrabServer(dpy);
            XSync(dpy, False);
            grabbed = false;
        }
    }

    // Takes root coordinates. Like the other senders it ends with XSync, so the server has dealt
    // with the fake input, and the events it caused have reached this connection, before the next
    // step.
    void pointer_to_screen(int x, int y)
    {
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
        XSync(dpy, False);
    }

    void pointer_to_client(int x, int y) { pointer_to_screen(WIN_X + x, WIN_Y + y); }

    // Sends one half of a click. X reports a wheel step as a button too (4 and 5, 6 and 7
    // sideways), so a step is also sent as a press and a release.
    void button(unsigned int b, bool press)
    {
        XTestFakeButtonEvent(dpy, b, press ? True : False, CurrentTime);
        XSync(dpy, False);
    }

    // XTest works with physical keys, so the keysym is looked up first and any modifier has to be
    // pressed separately. The ASSERT leaves this helper only: after a missing key the calling test
    // runs on, already marked as failed.
    void key(KeySym sym, bool press)
    {
        KeyCode code = XKeysymToKeycode(dpy, sym);
        ASSERT_NE(code, 0) << "keysym not in the keymap: " << sym;
        XTestFakeKeyEvent(dpy, code, press ? True : False, CurrentTime);
        XSync(dpy, False);
    }

    // Fake keys go where the focus is, so a key test calls this before it sends any. The focus
    // event it causes has to be drained or filtered out.
    void focus_window()
    {
        XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
        XSync(dpy, False);
    }

    // Drops every waiting event and record.
    void drain()
    {
        // XPending sees what has arrived here, so the XSync comes first to bring in what the
        // server still owes. The dropped events pass through no reader, so a reader's state does
        // not follow them; that is why tests preset _inside and _entered_once after moving the
        // pointer in.
        XSync(dpy, False);
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
        }
        take_all(listener);
    }

    // Feeds every waiting event of the window to the reader; the records.
    std::vector<event_record> pump(system_event_reader& reader)
    {
        XSync(dpy, False);
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            // Some events, such as MappingNotify, reach a client unasked and concern no window;
            // they must not add to results or reach the reader.
            if (e.xany.window == win)
                results.push_back(reader.read(&listener, &e));
        }
        return take_all(listener);
    }

    // The records of the given types only.
    static std::vector<event_record> only(const std::vector<event_record>& records, std::vector<INT32> kinds)
    {
        // The outer loop runs over the records, so their order of arrival is kept. The kinds have
        // to differ from each other: one given twice would put its records in twice.
        std::vector<event_record> out;
        for (const event_record& r : records)
            for (INT32 k : kinds)
                if (r.type == k)
                    out.push_back(r);
        return out;
    }
};

// The enter record does not need an event of its own: the first motion read while _inside is 0
// gives it, just before the motion record and at the same point. The pointer therefore starts
// outside and the reader is made fresh.
TEST_F(XEventReader, FirstMotionGivesEnterThenPassiveMotionAtTheSamePlace)
{
    pointer_to_screen(WIN_X - 40, WIN_Y - 40);
    drain();
    system_event_reader reader;
    pointer_to_client(20, 30);
    std::vector<event_record> records = pump(reader);

    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_ENTER, EVENT_PASSIVE_MOTION}));
    EXPECT_EQ(records[0].point.x, 20);
    EXPECT_EQ(records[0].point.y, 30);
    EXPECT_EQ(records[1].motion.x, 20);
    EXPECT_EQ(records[1].motion.y, 30);
    EXPECT_EQ(records[1].motion.buttons, 0);
    EXPECT_EQ(reader._entered_once, 1);
    EXPECT_EQ(reader._inside, 1);

    // The next motion inside gives no second enter.
    pointer_to_client(25, 35);
    // _inside stayed 1 from the first pump, so this motion gives a single record.
    records = pump(reader);
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_PASSIVE_MOTION}));
    EXPECT_EQ(records[0].motion.x, 25);
}

// A leave read while _entered_once is 0 posts nothing but sets the flag, so the same leave counts
// the next time. The second trip in and out therefore gives all three records: enter, motion,
// leave.
TEST_F(XEventReader, LeaveBeforeAnyMotionPostsNothingTheNextPostsLeave)
{
    pointer_to_screen(WIN_X - 40, WIN_Y - 40);
    pointer_to_client(50, 50);
    drain();
    system_event_reader reader;  // has seen no motion
    pointer_to_screen(WIN_X - 40, WIN_Y - 40);
    std::vector<event_record> records = pump(reader);
    EXPECT_TRUE(records.empty()) << "first record type " << (records.empty() ? 0 : records[0].type);
    EXPECT_EQ(reader._entered_once, 1);

    pointer_to_client(60, 70);
    pointer_to_screen(WIN_X - 40, WIN_Y - 40);
    records = pump(reader);
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_ENTER, EVENT_PASSIVE_MOTION, EVENT_LEAVE}));
    // A leave record carries no place: the point is (0, 0), although the pointer went from (60,
    // 70) to (-40, -40) in client terms.
    EXPECT_EQ(records[2].point.x, 0);
    EXPECT_EQ(records[2].point.y, 0);
    EXPECT_EQ(reader._inside, 0);
}

TEST_F(XEventReader, WheelForwardGivesButtonFiveAtTheClientPositionAndNoButtonUp)
{
    pointer_to_client(40, 45);
    drain();
    system_event_reader reader;
    // The pointer was brought in before the drain, so the reader is told what it missed. Otherwise
    // the motion sent later would also give an enter record.
    reader._inside = 1;
    reader._entered_once = 1;
    button(4, true);
    button(4, false);
    std::vector<event_record> records = pump(reader);
    // A wheel step holds no button: the motion after it stays passive.
    pointer_to_client(41, 45);
    std::vector<event_record> after = pump(reader);

    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_BUTTON_DOWN}));
    EXPECT_EQ(records[0].button.button, EVENT_BUTTON_CODE_WHEEL_FORWARD);
    // Client coordinates, not the screen position (WIN_X + 40, WIN_Y + 45).
    EXPECT_EQ(records[0].button.x, 40);
    EXPECT_EQ(records[0].button.y, 45);
    EXPECT_EQ(records[0].button.buttons, 0);
    ASSERT_EQ(types_of(after), (std::vector<INT32>{EVENT_PASSIVE_MOTION}));
}

// Runs X buttons 1 to 9 through a single reader. Buttons 4 to 7 are wheel steps and give a down
// record without an up; the others give both. As the reader is shared, a button left held by one
// row would show in the check of _button_held at that row's end.
TEST_F(XEventReader, ButtonCodesOfEveryXButton)
{
    struct row {
        unsigned int x_button;
        INT32 code;
        bool has_up;
    };
    const row rows[] = {
        {1, EVENT_BUTTON_CODE_LEFT, true},           {2, EVENT_BUTTON_CODE_MIDDLE, true},
        {3, EVENT_BUTTON_CODE_RIGHT, true},          {4, EVENT_BUTTON_CODE_WHEEL_FORWARD, false},
        {5, EVENT_BUTTON_CODE_WHEEL_BACKWARD, false}, {6, EVENT_BUTTON_CODE_WHEEL_LEFT, false},
        {7, EVENT_BUTTON_CODE_WHEEL_RIGHT, false},   {8, EVENT_BUTTON_CODE_X1, true},
        {9, EVENT_BUTTON_CODE_X2, true},
    };
    pointer_to_client(10, 12);
    drain();
    system_event_reader reader;
    reader._inside = 1;
    reader._entered_once = 1;
    for (const row& r : rows) {
        SCOPED_TRACE(r.x_button);
        button(r.x_button, true);
        button(r.x_button, false);
        std::vector<event_record> records = pump(reader);
        std::vector<INT32> expected{EVENT_BUTTON_DOWN};
        if (r.has_up)
            expected.push_back(EVENT_BUTTON_UP);
        ASSERT_EQ(types_of(records), expected);
        EXPECT_EQ(records[0].button.button, r.code);
        EXPECT_EQ(records[0].button.x, 10);
        EXPECT_EQ(records[0].button.y, 12);
        if (r.has_up) {
            EXPECT_EQ(records[1].button.button, r.code);
            EXPECT_EQ(records[1].button.buttons, 0);
        }
        EXPECT_EQ(reader._button_held, 0);
    }
}

// The same kind of X motion gives EVENT_MOTION between press and release and EVENT_PASSIVE_MOTION
// after it, so the reader has to follow the held buttons.
TEST_F(XEventReader, DragGivesDragMotionWithTheButtonsHeld)
{
    pointer_to_client(10, 10);
    drain();
    system_event_reader reader;
    reader._inside = 1;
    reader._entered_once = 1;
    button(1, true);
    pointer_to_client(30, 40);
    button(1, false);
    pointer_to_client(31, 40);
    std::vector<event_record> records = pump(reader);

    ASSERT_EQ(types_of(records),
              (std::vector<INT32>{EVENT_BUTTON_DOWN, EVENT_MOTION, EVENT_BUTTON_UP, EVENT_PASSIVE_MOTION}));
    // X's state word describes the moment before the event and so lacks the button being pressed.
    // The record holds the state after it: left is in the mask at the press and gone at the
    // release.
    EXPECT_EQ(records[0].button.buttons, EVENT_HELD_LEFT);
    EXPECT_EQ(records[1].motion.x, 30);
    EXPECT_EQ(records[1].motion.y, 40);
    EXPECT_EQ(records[1].motion.buttons, EVENT_HELD_LEFT);
    EXPECT_EQ(records[2].button.buttons, 0);
    EXPECT_EQ(records[3].motion.buttons, 0);
}

TEST_F(XEventReader, PopupHookTakesItsTriggerButton)
{
    // Static, so that the lambda can write to it without a capture.
    static INT32 asked = 0;
    system_event_reader::set_popup_hook([](INT32 code) {
        asked = code;
        return code == EVENT_BUTTON_CODE_RIGHT;
    });
    pointer_to_client(15, 15);
    drain();
    system_event_reader reader;
    reader._inside = 1;
    reader._entered_once = 1;
    button(3, true);
    std::vector<event_record> right = pump(reader);
    // Copied now, because the left press further down asks the hook again and overwrites the
    // value.
    INT32 right_asked = asked;
    button(3, false);
    pump(reader);
    button(1, true);
    button(1, false);
    std::vector<event_record> left = pump(reader);
    // Taken out before the checks: a failing ASSERT returns at once and would leave the hook in
    // place for every later reader in the process.
    system_event_reader::set_popup_hook(nullptr);

    EXPECT_TRUE(right.empty());
    EXPECT_EQ(right_asked, EVENT_BUTTON_CODE_RIGHT);
    ASSERT_EQ(types_of(left), (std::vector<INT32>{EVENT_BUTTON_DOWN, EVENT_BUTTON_UP}));
    EXPECT_EQ(left[0].button.button, EVENT_BUTTON_CODE_LEFT);
}

// A key record holds either a character with special 0 or a table code with special 1; the flag
// tells the two apart. Control turns a letter into its number in the alphabet, 'a' into 1 and 'z'
// into 26.
TEST_F(XEventReader, KeysGiveCharactersOrTableCodes)
{
    struct row {
        std::vector<KeySym> held;  // modifiers pressed first
        KeySym sym;
        INT32 code;
        UINT8 special;
        UINT8 modifiers;
    };
    const row rows[] = {
        {{}, XK_a, 'a', 0, 0},
        {{XK_Shift_L}, XK_a, 'A', 0, EVENT_MOD_SHIFT},
        {{XK_Control_L}, XK_a, 1, 0, EVENT_MOD_CTRL},    // control codes as on Windows
        {{XK_Control_L}, XK_z, 26, 0, EVENT_MOD_CTRL},
        {{XK_Alt_L}, XK_b, 'b', 0, EVENT_MOD_ALT},
        {{}, XK_Return, 13, 0, 0},
        {{}, XK_Escape, 27, 0, 0},
        {{}, XK_Tab, 9, 0, 0},
        {{XK_Control_L}, XK_Tab, 9, 1, EVENT_MOD_CTRL},  // the Control table's own key
        {{}, XK_Delete, 127, 0, 0},
        {{}, XK_Up, 272, 1, 0},
        {{}, XK_Right, 275, 1, 0},
        {{}, XK_Home, 277, 1, 0},
        {{}, XK_Next, 280, 1, 0},
        {{}, XK_F1, 281, 1, 0},
        {{}, XK_F12, 292, 1, 0},
        {{}, XK_KP_Divide, '/', 0, 0},  // the keypad's character comes first
    };
    pointer_to_client(5, 5);
    focus_window();
    drain();
    system_event_reader reader;
    for (const row& r : rows) {
        SCOPED_TRACE(XKeysymToString(r.sym));
        for (KeySym m : r.held)
            key(m, true);
        key(r.sym, true);
        key(r.sym, false);
        for (KeySym m : r.held)
            key(m, false);
        // The modifiers are pressed before the key and let go after it, so both records carry
        // them. They must give no records themselves: Shift with 'a' makes four X key events but
        // two records. The filter drops the focus and pointer records that may come along.
        std::vector<event_record> records = only(pump(reader), {EVENT_KEY_DOWN, EVENT_KEY_UP});
        ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_KEY_DOWN, EVENT_KEY_UP}));
        for (const event_record& k : records) {
            EXPECT_EQ(k.key.key, r.code);
            EXPECT_EQ(k.key.special, r.special);
            EXPECT_EQ(k.key.modifiers, r.modifiers);
            EXPECT_EQ(k.key.repeat, 0);
        }
    }
    // A lone modifier gives nothing.
    key(XK_Shift_L, true);
    key(XK_Shift_L, false);
    std::vector<event_record> lone = only(pump(reader), {EVENT_KEY_DOWN, EVENT_KEY_UP});
    EXPECT_TRUE(lone.empty());
}

// Asks x_key_code directly, with no window or reader, on a connection of its own. Keypad arrows
// share the codes of the plain ones (both Up keys give 272), and modifier keys give 0.
TEST(XKeyCode, KeysymTable)
{
    Display* dpy = open_display();
    if (dpy == nullptr)
        QVK_DISPLAY_MISSING("no X display");
    struct row {
        KeySym sym;
        INT32 code;
        bool special;
    };
    const row rows[] = {
        {XK_Up, 272, true},        {XK_Down, 273, true},       {XK_Left, 274, true},
        {XK_Right, 275, true},     {XK_Insert, 276, true},     {XK_Home, 277, true},
        {XK_End, 278, true},       {XK_Prior, 279, true},      {XK_Next, 280, true},
        {XK_F1, 281, true},        {XK_F6, 286, true},         {XK_F12, 292, true},
        {XK_Print, 327, true},     {XK_Tab, 9, false},         {XK_Delete, 127, false},
        {XK_KP_Up, 272, true},     {XK_KP_Next, 280, true},    {XK_Shift_L, 0, false},
        {XK_Caps_Lock, 0, false},
    };
    int checked = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(XKeysymToString(r.sym));
        KeyCode code = XKeysymToKeycode(dpy, r.sym);
        if (code == 0)
            continue;  // not in this keymap
        // Built by hand, with state 0, so that no lock or modifier takes part: the keypad keys
        // then stand for their arrows and not for digits.
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.display = dpy;
        e.xkey.keycode = code;
        e.xkey.state = 0;
        // Starts as the opposite of what is expected, so the check also proves that x_key_code
        // writes it.
        bool special = !r.special;
        EXPECT_EQ(x_key_code(&e, &special), r.code);
        EXPECT_EQ(special, r.special);
        checked++;
    }
    // Rows whose key the keymap lacks are skipped, so an odd keymap could let the loop pass having
    // tested nothing. At least 11 of the 19 rows have to be really checked.
    EXPECT_GT(checked, 10);
    bool special = true;
    EXPECT_EQ(x_key_code(nullptr, &special), 0);
    EXPECT_FALSE(special);
    XCloseDisplay(dpy);
}

// X autorepeat sends a release and a press with the same time for a key that is still down. The
// release must give no record and the press must be marked as a repeat, so the six events here,
// built by hand to fix their times, come to fewer records.
TEST_F(XEventReader, AutorepeatReleaseIsSkippedAndThePressIsARepeat)
{
    KeyCode code = XKeysymToKeycode(dpy, XK_q);
    ASSERT_NE(code, 0);
    auto key_event = [&](int type, Time time) {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = dpy;
        e.xkey.window = win;
        e.xkey.root = DefaultRootWindow(dpy);
        e.xkey.keycode = code;
        e.xkey.time = time;
        e.xkey.same_screen = True;
        return e;
    };
    drain();
    system_event_reader reader;
    XEvent press = key_event(KeyPress, 1000);
    reader.read(&listener, &press);
    // The server's autorepeat: a release and a press with the same time.
    XEvent repeat_press = key_event(KeyPress, 1100);
    // Put at the head of the local queue before the release is read, so the reader can find the
    // press that follows at the same time, 1100. It has to leave it there: XNextEvent below
    // fetches it, and would wait if the queue were empty.
    XPutBackEvent(dpy, &repeat_press);
    XEvent repeat_release = key_event(KeyRelease, 1100);
    event_read_result skipped = reader.read(&listener, &repeat_release);
    XEvent next;
    XNextEvent(dpy, &next);
    reader.read(&listener, &next);
    // No press of the same time is waiting now, so this is a real release and ends the run of
    // repeats.
    XEvent release = key_event(KeyRelease, 1300);
    reader.read(&listener, &release);
    // Pressed again after a real release: no repeat.
    XEvent again = key_event(KeyPress, 1400);
    reader.read(&listener, &again);

    std::vector<event_record> records = take_all(listener);
    // Skipped still means handled: the release gives no record, yet the caller is not to pass it
    // on.
    EXPECT_TRUE(skipped.second);
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_KEY_DOWN, EVENT_KEY_DOWN, EVENT_KEY_UP, EVENT_KEY_DOWN}));
    EXPECT_EQ(records[0].key.repeat, 0);
    EXPECT_EQ(records[1].key.repeat, 1);
    EXPECT_EQ(records[2].key.repeat, 0);
    EXPECT_EQ(records[3].key.repeat, 0);
    for (const event_record& r : records)
        EXPECT_EQ(r.key.key, 'q');
}

// A close request becomes a record and a result of (1, true); the reader itself leaves the window
// alone, and the attributes show it still mapped. Closing is thus up to whoever reads the record.
TEST_F(XEventReader, CloseRequestPostsCloseAndTheWindowStays)
{
    drain();
    system_event_reader reader;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = wm_protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(wm_delete);
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that made the window, so
    // it comes back through the queue as a window manager's request would.
    XSendEvent(dpy, win, False, NoEventMask, &e);
    results.clear();
    std::vector<event_record> records = pump(reader);

    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_CLOSE}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].second);
    EXPECT_EQ(results[0].first, 1);
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(dpy, win, &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsViewable);

    // Another client message is not handled.
    XEvent other{};
    // The same event type with another message_type: the reader has to look at the protocol atom
    // and not just at ClientMessage.
    other.xclient.type = ClientMessage;
    other.xclient.display = dpy;
    other.xclient.window = win;
    other.xclient.message_type = XInternAtom(dpy, "QVK_TEST_OTHER", False);
    other.xclient.format = 32;
    event_read_result r = reader.read(&listener, &other);
    EXPECT_FALSE(r.second);
    EXPECT_TRUE(take_all(listener).empty());
}

// The reader compares each configuration with the last it knew. A new size gives size and then
// position, a mere move gives the position alone, and the points are in root coordinates, here
// (320, 210) and then (330, 240).
TEST_F(XEventReader, ConfigurePostsSizeThenPositionAndMovesPostPositionOnly)
{
    drain();
    system_event_reader reader;
    XMoveResizeWindow(dpy, win, WIN_X + 20, WIN_Y + 10, 250, 180);
    std::vector<event_record> records = only(pump(reader), {EVENT_SIZE, EVENT_POSITION});
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_SIZE, EVENT_POSITION}));
    EXPECT_EQ(records[0].size.width, 250);
    EXPECT_EQ(records[0].size.height, 180);
    EXPECT_EQ(records[1].point.x, WIN_X + 20);
    EXPECT_EQ(records[1].point.y, WIN_Y + 10);

    XMoveWindow(dpy, win, WIN_X + 30, WIN_Y + 40);
    records = only(pump(reader), {EVENT_SIZE, EVENT_POSITION});
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_POSITION}));
    EXPECT_EQ(records[0].point.x, WIN_X + 30);
    EXPECT_EQ(records[0].point.y, WIN_Y + 40);

    // A restack changes neither: nothing.
    XRaiseWindow(dpy, win);
    records = only(pump(reader), {EVENT_SIZE, EVENT_POSITION});
    EXPECT_TRUE(records.empty());
}

// The rectangle a window is made with is posted once by first_size; the
// server's configuration of that same rectangle adds nothing, another size
// is posted as usual.
TEST_F(XEventReader, FirstSizePostsTheMadeRectangleOnceAndLaterChangesAsUsual)
{
    drain();
    system_event_reader reader;
    // Hides the fixture's listener, so this test has a queue of its own.
    system_event_listener listener;
    reader.first_size(&listener, WIN_W, WIN_H, WIN_X, WIN_Y);
    std::vector<event_record> records = take_all(listener);
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_SIZE, EVENT_POSITION}));
    EXPECT_EQ(records[0].size.width, WIN_W);
    EXPECT_EQ(records[0].size.height, WIN_H);
    EXPECT_EQ(records[1].point.x, WIN_X);
    EXPECT_EQ(records[1].point.y, WIN_Y);

    XEvent same{};
    same.xconfigure.type = ConfigureNotify;
    same.xconfigure.send_event = True;  // root coordinates as given
    same.xconfigure.display = dpy;
    same.xconfigure.event = win;
    same.xconfigure.window = win;
    same.xconfigure.x = WIN_X;
    same.xconfigure.y = WIN_Y;
    same.xconfigure.width = WIN_W;
    same.xconfigure.height = WIN_H;
    reader.read(&listener, &same);
    EXPECT_TRUE(take_all(listener).empty());

    // Width 240 instead of 200, same place: the position record comes with the size even though x
    // and y did not change.
    same.xconfigure.width = WIN_W + 40;
    reader.read(&listener, &same);
    records = take_all(listener);
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_SIZE, EVENT_POSITION}));
    EXPECT_EQ(records[0].size.width, WIN_W + 40);
    EXPECT_EQ(records[0].size.height, WIN_H);
}

// X splits a damaged area into a series of Expose events whose count tells how many more follow.
// The reader gathers them and posts one record when count reaches 0.
TEST_F(XEventReader, ExposePostsTheUpdateRectangleOncePerSeries)
{
    drain();
    system_event_reader reader;
    XClearArea(dpy, win, 10, 20, 30, 40, True);
    std::vector<event_record> records = pump(reader);
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_EXPOSE}));
    EXPECT_EQ(records[0].expose.left, 10);
    EXPECT_EQ(records[0].expose.top, 20);
    EXPECT_EQ(records[0].expose.width, 30);
    EXPECT_EQ(records[0].expose.height, 40);

    // A series of two rectangles gives their union, once.
    auto expose = [&](int x, int y, int w, int h, int count) {
        XEvent e{};
        e.xexpose.type = Expose;
        e.xexpose.window = win;
        e.xexpose.x = x;
        e.xexpose.y = y;
        e.xexpose.width = w;
        e.xexpose.height = h;
        e.xexpose.count = count;
        return e;
    };
    // The union runs from the smaller left and top, 5 and 2, to the larger right and bottom:
    // max(5+10, 50+5) = 55 and max(6+10, 2+30) = 32. That makes it 50 wide and 30 high.
    XEvent a = expose(5, 6, 10, 10, 1);
    XEvent b = expose(50, 2, 5, 30, 0);
    reader.read(&listener, &a);
    // producer_count looks at the posted records without swapping the queues, so the half-finished
    // series is not disturbed.
    EXPECT_EQ(listener.producer_count(), 0);
    reader.read(&listener, &b);
    records = take_all(listener);
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_EXPOSE}));
    EXPECT_EQ(records[0].expose.left, 5);
    EXPECT_EQ(records[0].expose.top, 2);
    EXPECT_EQ(records[0].expose.width, 50);
    EXPECT_EQ(records[0].expose.height, 30);

    // Inside a move or size loop nothing is posted; its end posts one position.
    EXPECT_EQ(reader.enter_size_loop(), (event_read_result{1, true}));
    // This event has count 0 and would give a record outside the loop; here it is swallowed, and
    // the position given to exit_size_loop is the one record left.
    reader.read(&listener, &b);
    EXPECT_EQ(reader.exit_size_loop(&listener, 77, 88), (event_read_result{1, true}));
    records = take_all(listener);
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_POSITION}));
    EXPECT_EQ(records[0].point.x, 77);
    EXPECT_EQ(records[0].point.y, 88);
    EXPECT_EQ(reader._sizing, 0);
}

TEST_F(XEventReader, FocusGotAndLost)
{
    pointer_to_client(5, 5);
    drain();
    system_event_reader reader;
    focus_window();
    std::vector<event_record> got = only(pump(reader), {EVENT_FOCUS_GOT, EVENT_FOCUS_LOST});
    // Set by hand to show that losing the focus clears it; a button let go elsewhere afterwards
    // may send this window no release.
    reader._button_held = 1;
    XSetInputFocus(dpy, None, RevertToNone, CurrentTime);
    std::vector<event_record> lost = only(pump(reader), {EVENT_FOCUS_GOT, EVENT_FOCUS_LOST});
    // Focus None would leave the keyboard with no window on a display other tests share, so it
    // goes back to following the pointer before the checks.
    XSetInputFocus(dpy, PointerRoot, RevertToNone, CurrentTime);
    EXPECT_EQ(types_of(got), (std::vector<INT32>{EVENT_FOCUS_GOT}));
    EXPECT_EQ(types_of(lost), (std::vector<INT32>{EVENT_FOCUS_LOST}));
    EXPECT_EQ(reader._button_held, 0);
}

TEST_F(XEventReader, ScreenChangeAndUnknownEvents)
{
    system_event_reader reader;
    XEvent e{};
    // Above the core X event types, where the server places those of extensions, so the reader can
    // know it only through the RandR base. With base -1 it is unknown; with base 90 it is a screen
    // change, handled with result 0.
    e.type = 90;
    e.xany.window = win;
    // Not watched: not handled.
    system_event_reader::set_randr_event_base(-1);
    EXPECT_FALSE(reader.read(&listener, &e).second);
    system_event_reader::set_randr_event_base(90);
    EXPECT_EQ(reader.read(&listener, &e), (event_read_result{0, true}));
    system_event_reader::set_randr_event_base(-1);
    XEvent map{};
    map.type = MapNotify;
    EXPECT_FALSE(reader.read(&listener, &map).second);
    std::vector<event_record> records = take_all(listener);
    EXPECT_EQ(types_of(records), (std::vector<INT32>{EVENT_DISPLAY_CHANGE}));

    // A missing listener or event is refused before anything is looked at: not handled, and one
    // printed line for each call.
    print_probe probe;
    EXPECT_FALSE(reader.read(nullptr, &e).second);
    EXPECT_FALSE(reader.read(&listener, nullptr).second);
    EXPECT_EQ(probe.count("system_event_reader::read() null listener or event"), 2);
}

}  // namespace

// The per-kind operations, without X.
TEST(EventReaderOps, LeaveRules)
{
    system_event_listener listener;
    system_event_reader reader;
    reader._button_held = 1;
    reader.mouse_leave(&listener);  // before any motion: nothing
    EXPECT_EQ(reader._button_held, 0);
    reader.mouse_leave(&listener);  // the next one posts
    reader.mouse_move(&listener, 3, 4, 0, EVENT_MOD_SHIFT | EVENT_MOD_ALT);
    reader.mouse_leave(&listener);
    std::vector<event_record> records = take_all(listener);
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_LEAVE, EVENT_ENTER, EVENT_PASSIVE_MOTION, EVENT_LEAVE}));
    EXPECT_EQ(records[2].motion.modifiers, EVENT_MOD_SHIFT | EVENT_MOD_ALT);
}

TEST(EventReaderOps, SizeClampsAndKeysWithCodeZeroPostNothing)
{
    system_event_listener listener;
    system_event_reader reader;
    // Width and height are held to 0..65535, so 70000 becomes 65535 and -5 becomes 0; the position
    // goes out beside them as usual.
    reader.size(&listener, 70000, -5, 1, 2);
    // Code 0 is what x_key_code gives for a key without a meaning, such as a lone Shift, so it
    // must not become a record.
    reader.key(&listener, true, 0, false, 0, false);
    reader.key(&listener, false, 300, true, EVENT_MOD_CTRL, true);  // an up never repeats
    std::vector<event_record> records = take_all(listener);
    ASSERT_EQ(types_of(records), (std::vector<INT32>{EVENT_SIZE, EVENT_POSITION, EVENT_KEY_UP}));
    EXPECT_EQ(records[0].size.width, 65535);
    EXPECT_EQ(records[0].size.height, 0);
    EXPECT_EQ(records[2].key.key, 300);
    EXPECT_EQ(records[2].key.special, 1);
    EXPECT_EQ(records[2].key.repeat, 0);
    EXPECT_EQ(records[2].key.modifiers, EVENT_MOD_CTRL);
}

TEST(EventReaderOps, MenuRecords)
{
    system_event_listener listener;
    system_event_reader reader;
    print_probe probe;
    // The item id counts only for a choice: 99 is dropped and the record holds 0, while the chosen
    // 42 is kept.
    reader.menu(&listener, EVENT_MENU_LOOP_ENTERED, 7, 99);
    reader.menu(&listener, EVENT_MENU_CHOSEN, 7, 42);
    reader.menu(&listener, EVENT_MENU_LOOP_LEFT, 7, 99);
    reader.menu(&listener, 5, 7, 1);  // unknown sub-kind: refused
    std::vector<event_record> records = take_all(listener);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].menu.sub_kind, EVENT_MENU_LOOP_ENTERED);
    EXPECT_EQ(records[0].menu.item_id, 0);
    EXPECT_EQ(records[1].menu.sub_kind, EVENT_MENU_CHOSEN);
    EXPECT_EQ(records[1].menu.menu_id, 7);
    EXPECT_EQ(records[1].menu.item_id, 42);
    EXPECT_EQ(records[2].menu.sub_kind, EVENT_MENU_LOOP_LEFT);
    EXPECT_EQ(probe.count("system_event_reader::handle_menu() menu called with id 42, still need the calling function"),
              1);
    EXPECT_EQ(probe.count("system_event_reader::handle_menu() unknown menu sub-kind 5"), 1);
}

// A popup menu's grab takes the releases of the buttons already down: the
// reader gives the up record of every button whose down record went out
// without one, at the point of its press, and none for a button that came
// up, a wheel step or a press the popup hook took.
TEST(EventReaderOps, ReleasesTakenByAMenuArePostedForThePressesThatWentOut)
{
    system_event_listener listener;
    system_event_reader reader;
    // The hook is shared by all readers, so the one found is saved and put back before the first
    // check.
    const system_event_reader::popup_hook_fn hook_before = system_event_reader::get_popup_hook();
    system_event_reader::set_popup_hook([](INT32 code) { return code == EVENT_BUTTON_CODE_RIGHT; });
    // Pressed and released in full, so the reader has nothing to make up for here. Of the presses
    // that follow, left and X1 remain open; the wheel step has no release to wait for, and the
    // right button went to the hook without a down record.
    reader.button_down(&listener, EVENT_BUTTON_CODE_MIDDLE, 5, 6, EVENT_HELD_MIDDLE);
    reader.button_up(&listener, EVENT_BUTTON_CODE_MIDDLE, 5, 6, 0);
    reader.button_down(&listener, EVENT_BUTTON_CODE_LEFT, 40, 50, EVENT_HELD_LEFT);
    reader.button_down(&listener, EVENT_BUTTON_CODE_WHEEL_FORWARD, 41, 51, EVENT_HELD_LEFT);
    reader.button_down(&listener, EVENT_BUTTON_CODE_X1, 42, 52, EVENT_HELD_LEFT);
    reader.button_down(&listener, EVENT_BUTTON_CODE_RIGHT, 43, 53, EVENT_HELD_LEFT | EVENT_HELD_RIGHT);
    system_event_reader::set_popup_hook(hook_before);
    EXPECT_EQ(reader._button_held, 1);
    // Taking the records also empties the listener, so what release_posted_buttons adds can be
    // looked at alone.
    const size_t before = take_all(listener).size();
    reader.release_posted_buttons(&listener);
    const std::vector<event_record> released = take_all(listener);
    reader.release_posted_buttons(&listener);  // once only
    const std::vector<event_record> again = take_all(listener);

    EXPECT_EQ(before, 5u) << "middle down and up, left, wheel and X1 down; the right button went to the hook";
    ASSERT_EQ(types_of(released), (std::vector<INT32>{EVENT_BUTTON_UP, EVENT_BUTTON_UP}));
    EXPECT_EQ(released[0].button.button, EVENT_BUTTON_CODE_LEFT);
    EXPECT_EQ(released[0].button.x, 40);
    EXPECT_EQ(released[0].button.y, 50);
    // The mask is already 0 in the first up record, with the one for X1 still to come: both
    // describe the state once everything is let go.
    EXPECT_EQ(released[0].button.buttons, 0);
    EXPECT_EQ(released[1].button.button, EVENT_BUTTON_CODE_X1);
    EXPECT_EQ(released[1].button.x, 42);
    EXPECT_EQ(released[1].button.y, 52);
    EXPECT_EQ(reader._button_held, 0);
    EXPECT_TRUE(again.empty());
}

// The four modifier masks give three bits, as Mod4 adds none, and the lock masks give nothing.
// Button4Mask, a wheel step, is not a held button. Numbers outside the known X buttons, here 0 and
// 12, become EVENT_BUTTON_CODE_OTHER.
TEST(EventReaderOps, StateWordsAndButtonNumbers)
{
    EXPECT_EQ(x_state_modifiers(ShiftMask | ControlMask | Mod1Mask | Mod4Mask), 0x7);
    EXPECT_EQ(x_state_modifiers(LockMask | Mod2Mask), 0);
    EXPECT_EQ(x_state_buttons(Button1Mask), EVENT_HELD_LEFT);
    EXPECT_EQ(x_state_buttons(Button2Mask), EVENT_HELD_MIDDLE);
    EXPECT_EQ(x_state_buttons(Button3Mask | Button4Mask), EVENT_HELD_RIGHT);
    EXPECT_EQ(x_button_code(0), EVENT_BUTTON_CODE_OTHER);
    EXPECT_EQ(x_button_code(12), EVENT_BUTTON_CODE_OTHER);
}

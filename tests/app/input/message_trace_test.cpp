/*
 * Tests how window messages are filtered, handed to device handlers and traced, and how X events
 * become those messages. The tests feed message numbers or hand-built events to the filter, then
 * compare its return value and the printed lines, read through last_line or a print_probe. Where a
 * message is traced the filter returns 0, and a non-zero result goes with no trace line. The trace
 * switch, the device pointers and the fake driver's fields are globals, so the fixture resets the
 * first two around each of its tests and the spaceball test sets the driver's fields itself.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstring>
#include <string>

#include "base/print_probe.h"
#include "app/app_settings.h"
#include "app/input/message_trace.h"
#include "app/sysutils.h"
#include "files/env/app_helpers.h"
#include "files/files_async.h"
#include "platform/system_window.h"
#include "platform/window_message.h"

namespace {

// The trace switched on (or off) for one test, and the devices unplugged.
class MessageFilter : public testing::Test {
protected:
    // The trace is on by default here, so silence in a test means that the filter handled or
    // dropped the message. The device pointers start null and a test plugs in just what it needs.
    void SetUp() override
    {
        saved_trace = verbose_event_sys;
        verbose_event_sys = true;
        message_filter_touch = nullptr;
        message_filter_tablet = nullptr;
        message_filter_spaceball = nullptr;
    }
    // The spaceball pointer may refer to a device on the finished test's stack, so it must be
    // cleared before another message is filtered. A quitting flag left on would make the filter
    // answer 0 to later tests as well.
    void TearDown() override
    {
        verbose_event_sys = saved_trace;
        message_filter_touch = nullptr;
        message_filter_tablet = nullptr;
        message_filter_spaceball = nullptr;
        app_quitting = false;
    }
    bool saved_trace = false;
};

// Gives the newest line of the print history whoever printed it, so it cannot show that a call
// stayed silent; a print_probe is used for that.
std::string last_line()
{
    return print_history_text(1);
}

}  // namespace

// Calls the printing functions directly, without the filter, so neither the fixture nor the trace
// switch is needed.
TEST(MessageTrace, LinesByMessage)
{
    struct row {
        UINT32 message;
        const char* line;
    };
    // The rows include close neighbours with different outcomes: 0x0161 has a name while 0x0162 is
    // unidentified. Numbers are printed in lower-case hex without leading zeros, so 0x000A reads
    // 0xa.
    const row rows[] = {
        {0x0100, "### VERBOSE-> event message key WM_KEYDOWN"},
        {0x0001, "### VERBOSE-> event message window/app WM_CREATE"},
        {0x031F, "### VERBOSE-> event message window/app WM_DWMNCRENDERINGCHANGED"},
        {0x0200, "### VERBOSE-> event message mouse WM_MOUSEMOVE"},
        {0x02A3, "### VERBOSE-> event message mouse WM_MOUSELEAVE"},
        {0x0126, "### VERBOSE-> event message menu WM_MENUCOMMAND"},
        {0x0212, "### VERBOSE-> event message menu WM_EXITMENULOOP"},
        {0x0282, "### VERBOSE-> event message frequent WM_IME_NOTIFY"},
        {0x0000, "### VERBOSE-> event event WM_NULL"},
        {0x0003, "### VERBOSE-> event event WM_MOVE"},
        {0x0140, "### VERBOSE-> event event CB_GETEDITSEL"},
        {0x0161, "### VERBOSE-> event event CB_INITSTORAGE"},
        {0x0165, "### VERBOSE-> event event CB_MSGMAX"},
        {0x0253, "### VERBOSE-> event event WM_POINTERROUTEDRELEASED"},
        {0x0400, "### VERBOSE-> event event WM_USER"},
        {0x7FFF, "### VERBOSE-> event event WT_MAX"},
        {0x000A, "### VERBOSE-> print_callback_event() with identified message 0xa ."},
        {0x031E, "### VERBOSE-> print_callback_event() with identified message 0x31e ."},
        {0x03B7, "### VERBOSE-> print_callback_event() with Joystick message 0x3b7 ."},
        {0xC302, "### VERBOSE-> event 0xc302 (SpaceBall)"},
        {0xC4CF, "### VERBOSE-> event 0xc4cf (SpaceBall)"},
        {0xC573, "### VERBOSE-> print_callback_event() with unknown message 0xc573 ."},
        {0x004D, "### VERBOSE-> print_callback_event() with unknown message 0x4d ."},
        {0x0162, "### VERBOSE-> print_callback_event() with unidentified message 0x162 ."},
        {0x1234, "### VERBOSE-> print_callback_event() with unidentified message 0x1234 ."},
    };
    // Keeps the trace out of the test's own output. GoogleTest allows one stdout capture at a
    // time, so each capture has to be ended by GetCapturedStdout before another begins.
    testing::internal::CaptureStdout();
    for (const row& r : rows) {
        // A failure shows the message in decimal: 0x0100 appears as 256.
        SCOPED_TRACE(r.message);
        print_callback_event(r.message, 0);
        EXPECT_EQ(last_line(), r.line);
    }
    // A position record the caller holds.
    window_pos_record pos = {0, 0, 10, -20, 640, 480, 0};
    // The record's third to sixth values are x, y, width and height, as the expected text shows.
    // Here the pointer comes from the caller's own code, so it may be read.
    print_callback_event_pos(0x0046, &pos);
    EXPECT_EQ(last_line(),
              "### VERBOSE-> print_callback_event() WM_WINDOWPOSCHANGING window pos is now 10 -20 with size 640 x 480.");
    print_callback_event_pos(0x0047, &pos);
    EXPECT_EQ(last_line(),
              "### VERBOSE-> print_callback_event() WM_WINDOWPOSCHANGED window pos is now 10 -20 with size 640 x 480.");
    // A value from a message is never an address: an invalid one (any X
    // client may send it) prints the main window's rectangle, here none.
    ASSERT_EQ(system_window::get_main_window(), nullptr);
    // The last value is the address of a real record. If the filter's printer read it, the line
    // compared below would say 10 -20 instead of zeros; the earlier values just have to be
    // survived.
    for (INT64 bad : {INT64(1), INT64(-1), INT64(0x10), (INT64)&pos})
        print_callback_event(0x0046, bad);
    EXPECT_EQ(last_line(),
              "### VERBOSE-> print_callback_event() WM_WINDOWPOSCHANGING window pos is now 0 0 with size 0 x 0.");
    testing::internal::GetCapturedStdout();
}

// The low word of the last argument is the hit test, 1 for the client area, and the high word is
// the mouse message behind it, here 0x0200. The result 1 tells the caller that the cursor is dealt
// with.
TEST_F(MessageFilter, CursorMessageOverTheClientAreaIsHandledWithoutTrace)
{
    testing::internal::CaptureStdout();
    print_probe probe;
    const UINT64 pending_before = cursor_pending.load();
    EXPECT_EQ(window_message_filter(0, 0x0020, 0, 1 | (0x0200 << 16)), 1);
    EXPECT_TRUE(probe.quiet());

    // Over the title bar (hit test 2): the system's cursor, and the trace.
    cursor_pending.store(0x1234);
    // The marker 0x1234 stored before this call makes the clearing visible: outside the client
    // area the pending cursor has to become 0, so that it does not replace the system's.
    EXPECT_EQ(window_message_filter(0, 0x0020, 0, 2), 0);
    EXPECT_EQ(cursor_pending.load(), 0u);
    EXPECT_EQ(last_line(), "### VERBOSE-> event message mouse WM_SETCURSOR");
    cursor_pending.store(pending_before);

    // The trace off: nothing printed.
    verbose_event_sys = false;
    // A new probe is needed because the first one has already seen the trace line of the title bar
    // case.
    print_probe quiet;
    EXPECT_EQ(window_message_filter(0, 0x0100, 0, 0), 0);
    EXPECT_TRUE(quiet.quiet());
    testing::internal::GetCapturedStdout();
}

// The error line comes before the trace line, and the message still counts as not handled.
TEST_F(MessageFilter, CreateIsReportedAndTraced)
{
    testing::internal::CaptureStdout();
    print_probe probe;
    EXPECT_EQ(window_message_filter(0, 0x0001, 0, 0), 0);
    testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = probe.lines();
    // Stops the test here if the count is wrong, since the two lines below index the vector.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "!!! ERR-> received WM_CREATE");
    EXPECT_EQ(lines[1], "### VERBOSE-> event message window/app WM_CREATE");
}

// Both messages have an effect at other times: the first returns 1 and the second prints two
// lines. Getting 0 and silence for both shows that the quitting flag is looked at before either is
// treated.
TEST_F(MessageFilter, QuittingHandlesNothingAndTracesNothing)
{
    app_quitting = true;
    print_probe probe;
    EXPECT_EQ(window_message_filter(0, 0x0020, 0, 1), 0);
    EXPECT_EQ(window_message_filter(0, 0x0001, 0, 0), 0);
    EXPECT_TRUE(probe.quiet());
}

namespace {

// Stands in for the spaceball driver behind plain function pointers. Its state is static because
// those functions have no object, so it lasts from step to step and a test must set result and
// next before it sends a message.
struct fake_driver {
    static inline spaceball_event next;
    static inline INT32 result = SPACEBALL_IS_EVENT;
    static inline int calls = 0;
    // Fills out even when result says that no event was read, so the filter has to go by the
    // result. The counter lets a test show that the driver was not asked at all.
    static INT32 get(void*, UINT32, UINT64, INT64, spaceball_event& out)
    {
        calls++;
        out = next;
        return result;
    }
    static C_PCHAR name(INT32 button) { return button == 4 ? "Button 4" : "Other"; }
};

// Answers 7, which differs from the filter's own 0 and 1, so a 7 coming back proves that the
// handler's value is passed through.
INT64 touch_handles(UINT64, UINT32, UINT64, INT64)
{
    return 7;
}
// Declines with 0, after which the message has to go on to the trace.
INT64 device_declines(UINT64, UINT32, UINT64, INT64)
{
    return 0;
}

}  // namespace

TEST_F(MessageFilter, SpaceballValues)
{
    // The fake driver ignores its connection, so the address of an int is enough to make it
    // non-null.
    int connection = 1;
    spaceball_device device;
    device.connection = &connection;
    device.get_event = &fake_driver::get;
    device.button_name = &fake_driver::name;
    message_filter_spaceball = &device;

    testing::internal::CaptureStdout();
    print_probe probe;
    fake_driver::result = SPACEBALL_IS_EVENT;
    fake_driver::next = spaceball_event();
    fake_driver::next.type = SPACEBALL_MOTION_EVENT;
    // The first three axes are the translation and the last three the rotation. 5000 becomes 1.0
    // and -2500 becomes -0.5, which fits a division by 5000.
    const INT32 axes[6] = {5000, 0, 0, 0, 0, -2500};
    for (int i = 0; i < 6; i++)
        fake_driver::next.axes[i] = axes[i];
    EXPECT_EQ(window_message_filter(0, 0xC302, 0, 0), 1);
    EXPECT_FLOAT_EQ(device.translation[0].load(), 1.0f);
    EXPECT_FLOAT_EQ(device.rotation[2].load(), -0.5f);
    EXPECT_TRUE(probe.quiet()) << "a handled message is not traced";

    // The button line takes its text from button_name and adds the number in brackets. Button 4
    // also has a read-out of its own, 1 while pressed and 0 after the release.
    fake_driver::next.type = SPACEBALL_BUTTON_PRESS_EVENT;
    fake_driver::next.button = 4;
    EXPECT_EQ(window_message_filter(0, 0xC4CF, 0, 0), 1);
    EXPECT_EQ(device.button_4.load(), 1);
    EXPECT_EQ(last_line(), "### DBG-> Pressed Button 4 (4)");
    fake_driver::next.type = SPACEBALL_BUTTON_RELEASE_EVENT;
    EXPECT_EQ(window_message_filter(0, 0xC4CF, 0, 0), 1);
    EXPECT_EQ(device.button_4.load(), 0);
    EXPECT_EQ(last_line(), "### DBG-> Release Button 4 (4)");

    // The axes in next still hold 5000 and -2500 here, so the zeros come from the event type and
    // not from the axis values.
    fake_driver::next.type = SPACEBALL_ZERO_EVENT;
    EXPECT_EQ(window_message_filter(0, 0xC302, 0, 0), 1);
    EXPECT_FLOAT_EQ(device.translation[0].load(), 0.0f);
    EXPECT_FLOAT_EQ(device.rotation[2].load(), 0.0f);

    // No event read: not handled, traced.
    fake_driver::result = 0;
    EXPECT_EQ(window_message_filter(0, 0xC302, 0, 0), 0);
    EXPECT_EQ(last_line(), "### VERBOSE-> event 0xc302 (SpaceBall)");

    // No driver connection, then no device: not handled, traced.
    fake_driver::result = SPACEBALL_IS_EVENT;
    // The driver would deliver an event again from here on, so a 0 can come just from the missing
    // connection or device. The saved count then proves that the driver was not called in either
    // case.
    const int calls = fake_driver::calls;
    device.connection = nullptr;
    EXPECT_EQ(window_message_filter(0, 0xC4CF, 0, 0), 0);
    message_filter_spaceball = nullptr;
    EXPECT_EQ(window_message_filter(0, 0xC302, 0, 0), 0);
    EXPECT_EQ(fake_driver::calls, calls);
    EXPECT_EQ(last_line(), "### VERBOSE-> event 0xc302 (SpaceBall)");
    testing::internal::GetCapturedStdout();
}

TEST_F(MessageFilter, TouchAndTabletDevices)
{
    testing::internal::CaptureStdout();
    print_probe probe;
    EXPECT_EQ(window_message_filter(0, 0x0240, 0, 0), 0);
    // Without a touch handler the message gives two lines, its own notice and then the general
    // trace.
    EXPECT_EQ(probe.lines(), (std::vector<std::string>{"### VERBOSE-> WM_TOUCH event",
                                                       "### VERBOSE-> event event WM_TOUCH"}));
    message_filter_touch = &touch_handles;
    print_probe handled;
    // The notice is printed before the handler is asked, and the handler's 7 ends the work there,
    // so no general trace line follows.
    EXPECT_EQ(window_message_filter(0, 0x0119, 0, 0), 7);
    EXPECT_EQ(handled.lines(), std::vector<std::string>{"### VERBOSE-> WM_GESTURE event"});

    message_filter_tablet = &device_declines;
    // A tablet handler that returns 0 leaves the message unhandled, and it is traced as usual.
    EXPECT_EQ(window_message_filter(0, 0x7FF0, 0, 0), 0);
    EXPECT_EQ(last_line(), "### VERBOSE-> event event WT_PACKET");
    message_filter_tablet = &touch_handles;
    EXPECT_EQ(window_message_filter(0, 0x0006, 0, 0), 7);
    testing::internal::GetCapturedStdout();
}

// The first move gives the window the default title and clears the request; the second one must
// leave the later title "Show" alone.
TEST_F(MessageFilter, FirstMoveSetsTheTitleOnce)
{
    system_window window(10, 10, 100, 80);
    system_window* previous = system_window::get_main_window();
    system_window::set_main_window(&window);
    window_title_request = true;
    verbose_event_sys = false;

    EXPECT_EQ(window_message_filter(0, 0x0003, 0, 0), 0);
    EXPECT_STREQ(window.get_title(), "Quorvel Plug In...");
    EXPECT_FALSE(window_title_request.load());

    main_window_set_title("Show");
    EXPECT_EQ(window_message_filter(0, 0x0003, 0, 0), 0);
    EXPECT_STREQ(window.get_title(), "Show");

    // The window is a local, so the earlier main window has to be put back before this scope ends,
    // or the global pointer would dangle.
    main_window_set_title(nullptr);
    system_window::set_main_window(previous);
}

// With no main window the request must stay set, so that a later move can still give the title.
TEST_F(MessageFilter, TitleRequestWaitsForAWindow)
{
    system_window* previous = system_window::get_main_window();
    system_window::set_main_window(nullptr);
    window_title_request = true;
    EXPECT_EQ(window_message_filter(0, 0x0003, 0, 0), 0);
    EXPECT_TRUE(window_title_request.load()) << "no window took the title yet";
    main_window_set_title(nullptr);
    system_window::set_main_window(previous);
}

// ---------------------------------------------------------------- X events of the window

namespace {

// Copies the X event's bytes to the start of the native record, whose remaining bytes stay zero.
// The record's data must be at least as large as an XEvent.
system_native_event native_of(const XEvent& e)
{
    system_native_event native = {};
    std::memcpy(native.data, &e, sizeof e);
    return native;
}

}  // namespace

TEST(WindowMessage, XEventsAndTheirMessages)
{
    struct row {
        int type;
        unsigned button;
        UINT32 message;
        bool has;
    };
    // X reports a wheel step as a press and a release of one button. The press of button 4 stands
    // for the wheel message, so the release of button 5 gives none, whereas the release of button
    // 3 is a real one.
    const row rows[] = {
        {KeyPress, 0, 0x0100, true},     {KeyRelease, 0, 0x0101, true},   {ButtonPress, 1, 0x0201, true},
        {ButtonPress, 2, 0x0207, true},  {ButtonPress, 3, 0x0204, true},  {ButtonPress, 4, 0x020A, true},
        {ButtonPress, 7, 0x020E, true},  {ButtonPress, 9, 0x020B, true},  {ButtonRelease, 3, 0x0205, true},
        {ButtonRelease, 5, 0, false},    {MotionNotify, 0, 0x0200, true}, {EnterNotify, 0, 0x0020, true},
        {LeaveNotify, 0, 0x02A3, true},  {FocusIn, 0, 0x0007, true},      {FocusOut, 0, 0x0008, true},
        {Expose, 0, 0x000F, true},       {ConfigureNotify, 0, 0x0003, true}, {MapNotify, 0, 0x0018, true},
        {DestroyNotify, 0, 0x0002, true}, {PropertyNotify, 0, 0, false},
    };
    for (const row& r : rows) {
        // Puts type and button into one number: a ButtonPress (4) of button 7 shows as 407.
        SCOPED_TRACE(r.type * 100 + (int)r.button);
        XEvent e;
        std::memset(&e, 0, sizeof e);
        e.type = r.type;
        // XEvent is a union, so just the member that belongs to the type is filled.
        if (r.type == ButtonPress || r.type == ButtonRelease) {
            e.xbutton.button = r.button;
            e.xbutton.x = 12;
            e.xbutton.y = 34;
        }
        if (r.type == ConfigureNotify) {
            e.xconfigure.x = -5;
            e.xconfigure.y = 7;
        }
        UINT32 message = 0;
        UINT64 wparam = 0;
        INT64 lparam = 0;
        EXPECT_EQ(window_message_of(native_of(e), message, wparam, lparam), r.has);
        if (!r.has)
            continue;
        EXPECT_EQ(message, r.message);
        if (r.type == ButtonPress && r.button == 1) {
            // x goes into the low word and y into the high word: 12 and 34 give 2228236.
            EXPECT_EQ(lparam, 12 | (34 << 16));
        }
        if (r.type == EnterNotify) {
            // This hit test is what makes the filter handle the cursor message instead of leaving
            // it to the system.
            EXPECT_EQ(lparam & 0xFFFF, 1) << "the client area";
        }
        if (r.type == ConfigureNotify) {
            // Each coordinate is cut to 16 bits: -5 becomes 0xFFFB, and with 7 in the high word
            // the value is 0x7FFFB.
            EXPECT_EQ(lparam, (INT64)(0xFFFB | (7 << 16)));
        }
    }
}

// Runs events through conversion and filter in one call. The entering pointer becomes the cursor
// message for the client area, hence 1 and no trace, while the motion is traced and left with 0.
TEST_F(MessageFilter, EventsOfTheWindowThread)
{
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.type = EnterNotify;
    print_probe probe;
    EXPECT_EQ(window_message_filter_event(nullptr, native_of(e)), 1) << "the cursor is applied at once";
    EXPECT_TRUE(probe.quiet());
    e.type = MotionNotify;
    EXPECT_EQ(window_message_filter_event(nullptr, native_of(e)), 0) << "for the event reader";
    EXPECT_EQ(last_line(), "### VERBOSE-> event message mouse WM_MOUSEMOVE");
    e.type = PropertyNotify;
    // The motion above was traced, so the silent case needs a fresh probe.
    print_probe none;
    EXPECT_EQ(window_message_filter_event(nullptr, native_of(e)), 0);
    EXPECT_TRUE(none.quiet()) << "an event that stands for no message is not traced";
}

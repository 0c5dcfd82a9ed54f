// The touch input master: its rows, the device flags from a digitizer word,
// and the touch list built from touch inputs in main-viewport units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "common/own_x_server.h"
#include "platform/key_block.h"
#include "platform/system_window.h"
#include "platform/touch_input.h"
#include "ui/display_info.h"
#include "ui/multitouch_master.h"

namespace {

// Drives c_multitouch_master with hand-made touch records, window messages and display events, and
// checks the blob list, flags and printed lines that result. The fixture swaps the function that
// reports the main viewport and installs a display info with a known window, so a touch's place in
// viewport units can be worked out by hand. Touches enter either straight through
// receive_touch_inputs() or as a message whose handle came from touch_input_keep(). Blobs are read
// between touch_lock() and touch_unlock(). The device flags are off in a new master, and tests of
// update() that need a device turn them on first.
class MultitouchMaster : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // The viewport function is a global pointer, so the one found here is kept for TearDown to
        // put back.
        saved_viewport = multitouch_viewport;
        // A 200 x 100 viewport at (10, 20) of a 400 x 300 window at (1000, 50).
        multitouch_viewport = [](INT32* x, INT32* y, INT32* width, INT32* height) {
            *x = 10;
            *y = 20;
            *width = view_width;
            *height = 100;
            return true;
        };
        display = c_obj_ui::obj_new<c_display_info>(nullptr);
        c_display_info::instance = display;
        display->window_resized(400, 300);
        display->window_moved(1000, 50);
        master = c_obj_ui::obj_new<c_multitouch_master>(nullptr);
        // An inactive master leaves its blob list as it was, so it has to be active for inputs to
        // count.
        master->_active = 1;
    }
    void TearDown() override
    {
        multitouch_viewport = saved_viewport;
        c_display_info::instance = nullptr;
        // view_width is static and would otherwise carry a test's change into the next one.
        view_width = 200;
        object_model_test::TearDown();
    }
    // Screen position (hundredths of a pixel) of a viewport point in pixels
    // from its left and bottom edges.
    static touch_input_record at(INT32 id, INT32 vx, INT32 vy, UINT32 flags = TOUCH_INPUT_DOWN)
    {
        touch_input_record r;
        r.id = id;
        // Window left plus viewport left plus the offset, in hundredths: vx 200 gives 1210 pixels,
        // stored as 121000.
        r.x = (1000 + 10 + vx) * 100;
        // Screen y grows downwards and viewport y upwards. The window's bottom edge is at 50 + 300
        // and the viewport's 20 above it, so vy 100 gives 350 - 20 - 100 = 230 pixels, stored as
        // 23000.
        r.y = (50 + 300 - 20 - vy) * 100;
        r.flags = flags;
        return r;
    }
    // Static because the viewport function is a plain function pointer: the lambda put in it
    // cannot capture the fixture.
    static inline INT32 view_width = 200;
    bool (*saved_viewport)(INT32*, INT32*, INT32*, INT32*) = nullptr;
    c_display_info* display = nullptr;
    c_multitouch_master* master = nullptr;
};

TEST_F(MultitouchMaster, RowsAndDeviceFlags)
{
    // Rows are looked up by position, so inserting one before blob_nb moves the numbers used here.
    c_param* header = master->get_param_header();
    EXPECT_STREQ("active", header[1].get_name());
    EXPECT_STREQ("blob_nb", header[14].get_name());
    EXPECT_EQ(&master->blob_nb, header[14].value);
    EXPECT_TRUE(master->start_non_coalesced);
    EXPECT_FALSE(master->multitouch_possible);

    struct flag_case {
        UINT32 word;
        bool possible, integrated, external, pen;
        const char* line;
    };
    // The flags follow the bits of the word, and without 0x80 none is set: 0x4F has the lower bits
    // but leaves all four false. 0xC1 is 0x80 + 0x40 + 0x01, ready, multiple input and integrated
    // touch. 0x86 is 0x80 + 0x04 + 0x02, an integrated pen and external touch without the 0x40
    // that multitouch needs.
    const flag_case cases[] = {
        {0x00, false, false, false, false, "GetSystemMetrics on Digitizer -> 0x0"},
        {0x4F, false, false, false, false, "GetSystemMetrics on Digitizer -> 0x4f"},  // not ready
        {0xC1, true, true, false, false, "Digitizer is MULTITOUCH"},
        {0x86, false, false, true, true, "No MULTITOUCH"},
    };
    for (const flag_case& c : cases) {
        // A new master for each word, so that flags set by one case cannot pass for those of the
        // next.
        c_multitouch_master* m = c_obj_ui::obj_new<c_multitouch_master>(nullptr);
        print_probe probe;
        m->init_digitizer_from(c.word);
        EXPECT_TRUE(probe.has(c.line)) << c.word;
        EXPECT_EQ(c.possible, m->multitouch_possible) << c.word;
        EXPECT_EQ(c.integrated, m->multitouch_integrated) << c.word;
        EXPECT_EQ(c.external, m->multitouch_external) << c.word;
        EXPECT_EQ(c.pen, m->pen_integrated) << c.word;
    }
}

TEST_F(MultitouchMaster, CornersOfTheViewport)
{
    // The two opposite corners of the viewport and a point outside it: 400 / 200 = 2 and -50 / 100
    // = -0.5.
    const touch_input_record inputs[] = {at(7, 0, 0), at(8, 200, 100), at(9, 400, -50)};
    EXPECT_EQ(1, master->receive_touch_inputs(inputs, 3));
    ASSERT_EQ(3, master->blob_nb);
    // The blob pointers point into the shared list, so they are used up before the unlock.
    c_multitouch_master::touch_lock();
    const c_blob* low = c_multitouch_master::get_touch_blob(0);
    const c_blob* high = c_multitouch_master::get_touch_blob(1);
    const c_blob* outside = c_multitouch_master::get_touch_blob(2);
    EXPECT_EQ(7, low->id);
    EXPECT_FLOAT_EQ(0.0f, low->x);
    EXPECT_NEAR(0.0f, low->y, 1e-6);
    EXPECT_FLOAT_EQ(1.0f, high->x);
    EXPECT_FLOAT_EQ(1.0f, high->y);
    // The blob's extent is 0.005 in viewport units on both axes, although that is one pixel of the
    // width and half a pixel of the height.
    EXPECT_FLOAT_EQ(1.005f, high->x_max);
    EXPECT_FLOAT_EQ(0.995f, high->y_min);
    EXPECT_EQ(1, high->valid);
    // Not clamped.
    EXPECT_FLOAT_EQ(2.0f, outside->x);
    EXPECT_FLOAT_EQ(-0.5f, outside->y);
    // An index past the last blob gives null.
    EXPECT_EQ(nullptr, c_multitouch_master::get_touch_blob(3));
    c_multitouch_master::touch_unlock();
}

TEST_F(MultitouchMaster, AtMost256InputsAreRead)
{
    std::vector<touch_input_record> inputs;
    // The ids all differ, so the count below comes from the limit and not from inputs merged under
    // one id.
    for (INT32 i = 0; i < 300; i++)
        inputs.push_back(at(i, i % 200, 10));
    EXPECT_EQ(1, master->receive_touch_inputs(inputs.data(), 300));
    EXPECT_EQ(256, master->blob_nb);
}

TEST_F(MultitouchMaster, UpsRemoveAndInactiveKeeps)
{
    const touch_input_record down[] = {at(1, 5, 5), at(2, 6, 6), at(1, 7, 7)};
    master->receive_touch_inputs(down, 3);
    EXPECT_EQ(2, master->blob_nb);  // id 1 moved in place
    master->verbose_touch = true;
    // The same id goes down and up within one message, which leaves no blob. Ids 1 and 2 of the
    // message before are gone as well: the list is built anew from each message that is read.
    const touch_input_record up[] = {at(3, 1, 1), at(3, 1, 1, TOUCH_INPUT_UP)};
    print_probe probe;
    master->receive_touch_inputs(up, 2);
    EXPECT_EQ(0, master->blob_nb);
    // The line is for messages that bring nothing but ups; this one also had a down.
    EXPECT_FALSE(probe.has("All touch up"));
    const touch_input_record only_up[] = {at(4, 1, 1, TOUCH_INPUT_UP)};
    master->receive_touch_inputs(only_up, 1);
    EXPECT_TRUE(probe.has("All touch up"));

    master->receive_touch_inputs(down, 3);
    // While inactive the call still returns 1, but the up is not applied and the two blobs stay.
    master->_active = 0;
    EXPECT_EQ(1, master->receive_touch_inputs(only_up, 1));
    EXPECT_EQ(2, master->blob_nb);
}

// The window's messages as the pre-filter hands them on: a touch message
// reads its inputs from the handle it carries; a handle that names none
// (another client's message, or one read too late) is not taken and leaves
// no touch; the gestures are not taken either.
TEST_F(MultitouchMaster, TouchMessagesReadTheirInputsFromTheirHandle)
{
    const touch_input_record inputs[] = {at(5, 50, 50), at(6, 150, 25)};
    // The handle stays readable after use, so the same one serves for several messages below.
    const INT64 handle = touch_input_keep(inputs, 2);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(1, master->receive_touch_event_win(0, TOUCH_MESSAGE, 2, handle));
    ASSERT_EQ(2, master->blob_nb);
    c_multitouch_master::touch_lock();
    EXPECT_EQ(5, c_multitouch_master::get_touch_blob(0)->id);
    EXPECT_FLOAT_EQ(0.25f, c_multitouch_master::get_touch_blob(0)->x);
    EXPECT_FLOAT_EQ(0.75f, c_multitouch_master::get_touch_blob(1)->x);
    c_multitouch_master::touch_unlock();
    // The count says how many are read, the handle how many there are.
    EXPECT_EQ(1, master->receive_touch_event_win(0, TOUCH_MESSAGE, 0x10001, handle));
    EXPECT_EQ(1, master->blob_nb);

    master->verbose_touch = true;
    master->verbose_gesture = true;
    const struct {
        UINT32 message;
        INT64 handle;
        const char* line;
    } refused[] = {
        {TOUCH_MESSAGE, handle + 1000, "c_multitouch_master::receive_touch_event_win() with WM_TOUCH. 2 TOUCHINPUT"},
        {TOUCH_MESSAGE, 0, "c_multitouch_master::receive_touch_event_win() with WM_TOUCH. 2 TOUCHINPUT"},
        {0x0119, handle, "c_multitouch_master::receive_touch_event_win() with WM_GESTURE, unimplemented for now (May 2013)."},
        {0x011A, handle,
         "c_multitouch_master::receive_touch_event_win() with WM_GESTURENOTIFY, unimplemented for now (May 2013)."},
        {0x0200, handle, nullptr},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.message);
        // Two blobs are put back first, so that the check after the refused message can tell an
        // emptied list from one left alone.
        EXPECT_EQ(1, master->receive_touch_event_win(0, TOUCH_MESSAGE, 2, handle));
        // Made after the accepted message, which prints the same touch line and would satisfy the
        // check by itself.
        print_probe probe;
        EXPECT_EQ(0, master->receive_touch_event_win(0, r.message, 2, r.handle));
        if (r.line)
            EXPECT_TRUE(probe.has(r.line)) << ::testing::PrintToString(probe.lines());
        else
            EXPECT_TRUE(probe.quiet());
        // A touch message with a bad handle empties the list; the other messages do not touch it.
        EXPECT_EQ(r.message == TOUCH_MESSAGE ? 0 : 2, master->blob_nb);
    }
    // Only the last handles are kept.
    for (INT32 i = 0; i < TOUCH_HANDLE_KEPT; i++)
        touch_input_keep(inputs, 1);
    EXPECT_EQ(0, master->receive_touch_event_win(0, TOUCH_MESSAGE, 2, handle));
}

TEST_F(MultitouchMaster, TheTouchLineGivesTheCountTheMessageSays)
{
    // The handle holds two inputs; the message may say more or fewer.
    const touch_input_record inputs[] = {at(5, 50, 50), at(6, 150, 25)};
    const struct {
        UINT64 wparam;
        INT32 count;
        // The line prints the low 16 bits of the parameter as they are, so 300 is shown neither
        // cut to the 256 that can be read nor to the two held. The blobs are the smaller of the
        // count and what the handle holds: 3 gives two blobs, 0x10001 gives one.
        INT32 blobs;
    } cases[] = {{2, 2, 2}, {3, 3, 2}, {300, 300, 2}, {0x10001, 1, 1}};
    master->verbose_touch = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wparam);
        const INT64 handle = touch_input_keep(inputs, 2);
        ASSERT_GT(handle, 0);
        print_probe probe;
        EXPECT_EQ(1, master->receive_touch_event_win(0, TOUCH_MESSAGE, c.wparam, handle));
        const std::string line = "c_multitouch_master::receive_touch_event_win() with WM_TOUCH. " +
                                 std::to_string(c.count) + " TOUCHINPUT";
        EXPECT_EQ(1, probe.count(line)) << ::testing::PrintToString(probe.lines());
        EXPECT_EQ(c.blobs, master->blob_nb);
    }
}

// Time in nanoseconds, moved by hand. It is a global because the print layer takes its clock as a
// plain function.
INT64 orientation_clock_now = 0;
INT64 orientation_clock() { return orientation_clock_now; }

TEST_F(MultitouchMaster, TheMissingOrientationIsSaidWhileTheMasterRuns)
{
    // The line comes at each update; the print layer counts the repeats.
    constexpr INT64 SECOND = 1000000000;
    orientation_clock_now = 1000 * SECOND;
    print_repeats_clock(orientation_clock);
    print_repeats_reset();
    print_repeats_hold(true);
    // Ready and multiple input together make multitouch possible; without a device update() would
    // print nothing.
    master->init_digitizer_from(DIGITIZER_READY | DIGITIZER_MULTI_INPUT);
    print_probe probe;
    // Three updates a sixtieth of a second apart: the first prints the line and the other two are
    // held back as repeats.
    for (int frame = 0; frame < 3; frame++) {
        master->update();
        orientation_clock_now += SECOND / 60;
    }
    // Moves the clock far enough for the pending repeats to be due, so that the flush prints their
    // count.
    orientation_clock_now += 2 * SECOND;
    print_repeats_flush_due();
    const std::vector<std::string> lines = probe.lines();
    // The clock and the hold belong to the print layer and not to this test, so they are put back
    // once the lines are copied.
    print_repeats_hold(false);
    print_repeats_reset();
    print_repeats_clock(nullptr);
    INT32 said = 0, counted = 0;
    for (const std::string& line : lines) {
        if (line.find("Could not set Orientation. Windows 8 only") == std::string::npos)
            continue;
        // The line with the repeat count contains the same message, so it is told apart by its
        // ending. Three updates must give one plain line and one counting two repeats.
        if (line.find("(repeated 2 times)") != std::string::npos)
            counted++;
        else
            said++;
    }
    EXPECT_EQ(1, said) << ::testing::PrintToString(lines);
    EXPECT_EQ(1, counted) << ::testing::PrintToString(lines);
}

TEST_F(MultitouchMaster, ZeroWidthViewport)
{
    view_width = 0;
    const touch_input_record inputs[] = {at(1, 3, 3)};
    master->receive_touch_inputs(inputs, 1);
    c_multitouch_master::touch_lock();
    // The offset 3 is divided by a width of 0. The touch is still listed, with a huge x, and is
    // neither dropped nor set to 0.
    EXPECT_GT(c_multitouch_master::get_touch_blob(0)->x, 1e30f);
    c_multitouch_master::touch_unlock();
}

TEST_F(MultitouchMaster, TouchEventsOfTheDisplay)
{
    // XInput2's touch begin, update and end (18, 19, 20); a motion (6) is none.
    struct event_case {
        INT32 type;
        bool touch;
        UINT32 flags;
    };
    // Positions arrive in pixels with fractions and are stored in hundredths: 150.5 becomes 15050
    // and 20.25 becomes 2025.
    const event_case cases[] = {{18, true, TOUCH_INPUT_DOWN}, {19, true, TOUCH_INPUT_MOVE},
                                {20, true, TOUCH_INPUT_UP}, {6, false, 0}};
    for (const event_case& c : cases) {
        touch_input_record r;
        EXPECT_EQ(c.touch, touch_record_from_xi(c.type, 12, 150.5, 20.25, &r)) << c.type;
        if (c.touch) {
            EXPECT_EQ(12, r.id);
            EXPECT_EQ(15050, r.x);
            EXPECT_EQ(2025, r.y);
            EXPECT_EQ(c.flags, r.flags);
        }
    }
    // A null event is refused, not read.
    EXPECT_FALSE(touch_event_route(nullptr));

    // Without a display the registration is refused with its two lines.
    print_probe probe;
    EXPECT_FALSE(c_multitouch_master::register_touch_window(0, -42));
    EXPECT_TRUE(probe.has("Can't RegisterTouchWindow() :"));
    // Attaching without a touch device registers nothing.
    print_probe quiet;
    master->attach_window(77);
    // The window is remembered even though nothing is registered for it.
    EXPECT_EQ(77u, master->window);
    EXPECT_TRUE(quiet.quiet());
}

// With a touch device, disable_win_o keeps the O key from every
// application of the display, and lets it go when turned off.
TEST_F(MultitouchMaster, TheOKeyHookFollowsItsRow)
{
    // The key is grabbed for the whole display: on a server of its own.
    run_on_own_x_server([this] {
        ASSERT_NE(system_display(), nullptr);
        // Set directly in place of a digitizer word, since update() skips the key hook when there
        // is no touch device.
        master->multitouch_possible = true;
        master->disable_win_o = true;
        {
            print_probe probe;
            master->update();
            // The second update finds the hook installed and must not take the key or print the
            // line again.
            master->update();
            EXPECT_EQ(probe.count("Keyboard Hook installed, O will be disabled"), 1);
            EXPECT_FALSE(probe.has("Can't install hook"));
        }
        EXPECT_TRUE(master->hook_installed);
        EXPECT_EQ(system_key_blocked(), KEY_SYMBOL_O);
        master->disable_win_o = false;
        {
            print_probe probe;
            master->update();
            EXPECT_EQ(probe.count("Keyboard Unhooked"), 1);
        }
        EXPECT_FALSE(master->hook_installed);
        // Zero means that no key is held.
        EXPECT_EQ(system_key_blocked(), 0u);
        // Ended with the hook on: the master lets the key go.
        master->disable_win_o = true;
        master->update();
        EXPECT_EQ(system_key_blocked(), KEY_SYMBOL_O);
        delete master;
        // The fixture's pointer would otherwise still name the deleted master.
        master = nullptr;
        EXPECT_EQ(system_key_blocked(), 0u);
    });
}

TEST_F(MultitouchMaster, NoDeviceMeansNoUpdateSteps)
{
    // The row asks for the hook, but the new master has no touch device, so update() stops before
    // that step and prints nothing.
    master->disable_win_o = true;
    print_probe probe;
    master->update();
    EXPECT_TRUE(probe.quiet());
}

}  // namespace

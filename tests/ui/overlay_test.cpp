// The overlay without a window: the areas' layout, the timer and clock texts,
// the two status lines (recorded by the text service), the hit tests with
// the list line and column, the script table's argument errors, and the
// modifier-key tracking with its double Alt press.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "files/ui_settings.h"
#include "base/print.h"
#include "draw/text.h"
#include "object/param_list.h"
#include "render/frame_pass.h"
#include "render/frame_services.h"
#include "ui/dadozidi.h"
#include "ui/overlay.h"
#include "ui/overlay_hit.h"
#include "ui/overlay_status.h"

namespace {

// The settings, the layout state, Draw_Focus and the list's scroll line are globals that the
// overlay functions read, so each test starts from default settings with the focus area on and the
// list unscrolled.
class Overlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        overlay_pref = overlay_pref_rec{};
        overlay_state = overlay_state_rec{};
        Draw_Focus = true;
        // The list test further down leaves the scroll line at 4, which would shift the line
        // numbers for a test run after it.
        param_list.scroll_line = 0;
    }
    void TearDown() override { Draw_Focus = false; }
};

TEST_F(Overlay, FocusAndInfoAreasFollowTheSettings)
{
    // The arguments are the window's width and height and the height of the band below the main
    // view. With default settings 66 * 6 * 1.2 = 475.2 is cut to a focus width of 475, so the info
    // area starts at 475 and is 525 wide.
    overlay_layout(1000, 800, 200);
    const overlay_rect& f = overlay_state.focus;
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.width, static_cast<INT32>(66 * 6.0f * 1.2f));
    EXPECT_EQ(f.height, 800);
    EXPECT_TRUE(f.shown);
    const overlay_rect& i = overlay_state.info;
    EXPECT_EQ(i.x, f.width);
    EXPECT_EQ(i.width, 1000 - f.width);
    EXPECT_EQ(i.height, static_cast<INT32>(12 * 4.2f));
    EXPECT_FALSE(overlay_state.curve.shown);

    // Scale -1: the focus area lies left of its offset.
    overlay_pref.draw_focus_offset_x = 500;
    overlay_pref.draw_focus_scale_x = -1;
    overlay_layout(1000, 800, 200);
    // A negative scale mirrors the area about its offset: 500 - 475 = 25, so it covers 25 to 500
    // and its width stays positive.
    EXPECT_EQ(overlay_state.focus.x, 500 - static_cast<INT32>(66 * 6.0f * 1.2f));
    EXPECT_EQ(overlay_state.focus.width, static_cast<INT32>(66 * 6.0f * 1.2f));

    // Scale 0 hides it; the info area then starts at the offsets.
    overlay_pref.draw_focus_scale_x = 0;
    overlay_pref.draw_info_offset_x = 7;
    overlay_layout(1000, 800, 200);
    EXPECT_FALSE(overlay_state.focus.shown);
    // The hidden focus area adds no width, but its offset still counts: 500 + 7 = 507.
    EXPECT_EQ(overlay_state.info.x, 507);

    // One message line: the info area is 1.2 lines high.
    overlay_pref = overlay_pref_rec{};
    overlay_pref.message_line_nb = 1;
    overlay_layout(1000, 800, 200);
    EXPECT_EQ(overlay_state.info.height, static_cast<INT32>(12 * 1.2f));
}

TEST_F(Overlay, CurveAreaFillsTheBandBelowTheMainView)
{
    overlay_pref.Draw_Curve = true;
    overlay_layout(1000, 800, 200);
    // This refers to the live state, so the checks after the later layouts see the new values,
    // while the focus width below is a copy.
    const overlay_rect& c = overlay_state.curve;
    const INT32 fw = overlay_state.focus.width;
    EXPECT_TRUE(c.shown);
    EXPECT_EQ(c.x, fw);
    EXPECT_EQ(c.y, overlay_state.info.height);
    EXPECT_EQ(c.width, 1000 - fw);
    // The info area takes 12 * 4.2 = 50.4, cut to 50, so the curve area starts at 50 and has 150
    // of the band's 200 left.
    EXPECT_EQ(c.height, 200 - overlay_state.info.height);
    // The info area hidden by its width: the curve area still starts above
    // its band.
    overlay_pref.draw_info_scale_x = 0;
    overlay_layout(1000, 800, 200);
    EXPECT_FALSE(overlay_state.info.shown);
    EXPECT_EQ(c.y, static_cast<INT32>(12 * 4.2f));
    EXPECT_EQ(c.height, 200 - static_cast<INT32>(12 * 4.2f));
    overlay_pref.draw_info_scale_x = 1;
    // The main view at the window's bottom edge: hidden.
    overlay_layout(1000, 800, 0);
    EXPECT_FALSE(overlay_state.curve.shown);
}

struct timer_case {
    double t;
    bool active, shooting;
    const char* want;
};
// The separators blink with the fraction of the second: blanks at .5, colons at .2. The last pair
// fits 25ths of a second: 0.5 * 25 = 12.5 gives 12 and 0.2 * 25 gives 05. A negative time puts its
// sign in the leading column that is otherwise blank.
const timer_case timer_cases[] = {
    {61.5, false, false, " 01 01 12"},
    {61.2, false, false, " 01:01:05"},
    {-3.0, false, false, "-00:03:00"},
    {0, true, true, " 00:00:00 Shooting"},
    {0, true, false, " 00:00:00 Looping"},
};

TEST_F(Overlay, TimerText)
{
    for (const timer_case& c : timer_cases)
        EXPECT_EQ(overlay_timer_text(c.t, c.active, c.shooting), c.want) << "t = " << c.t;
}

TEST_F(Overlay, ClockDashWalksThroughFourPlaces)
{
    // Only the fraction of the time, the first argument, moves the dash; the sampled values .0,
    // .3, .6 and .9 fit a quarter second for each place. In the first three places the dash
    // replaces a blank, in the fourth it is appended, so that text is one character longer.
    EXPECT_EQ(overlay_clock_text(10.0, 9, 5, 7), "-09 05 07");
    EXPECT_EQ(overlay_clock_text(10.3, 9, 5, 7), " 09-05 07");
    EXPECT_EQ(overlay_clock_text(10.6, 9, 5, 7), " 09 05-07");
    EXPECT_EQ(overlay_clock_text(10.9, 9, 5, 7), " 09 05 07-");
}

// The two status lines as recorded.
struct status_record {
    text_record_sink sink;
    text_sink* previous = nullptr;
    // Prints the given input once through the record's own sink. All the work happens in the
    // constructor, so one test can make several records in turn and compare them, each unaffected
    // by later changes to the input.
    explicit status_record(const overlay_status_input& in)
    {
        previous = text_set_sink(&sink);
        text_begin();
        overlay_status_print(in);
        text_new_line();
        text_end();
        // The sink is a member of this record, so the earlier one must be put back before the
        // record goes out of scope, or the text service would be left with a pointer to a dead
        // object.
        text_set_sink(previous);
    }
};

TEST_F(Overlay, StatusLineOneShowsLockAndFrameRate)
{
    overlay_status_input in;
    in.edit = false;
    in.fps[0] = 59.94f;
    in.fps[1] = 60;
    status_record r(in);
    ASSERT_GE(r.sink.lines.size(), 1u);
    // Piece 0 is the four-character field on the left, piece 1 the lock or edit field, and the
    // frame rates come last. They are taken with back() because the number of pieces between
    // varies with the input.
    const text_line_record& l = r.sink.lines[0];
    ASSERT_GE(l.pieces.size(), 2u);
    EXPECT_EQ(l.pieces[0].text, "    ");
    EXPECT_EQ(l.pieces[1].text, " LOCK ");
    EXPECT_EQ(l.pieces[1].color_class, 7);
    EXPECT_EQ(l.pieces.back().text, "  Fps 59.9|60.0");
    EXPECT_EQ(l.pieces.back().color_class, 5);

    in.edit = true;
    // Only the last digit of 23 shows in the left field, followed by the R for remote sending: "3
    // R ".
    in.lua_status = 23;
    in.remote_send = true;
    in.time = 0.1;
    status_record e(in);
    EXPECT_EQ(e.sink.lines[0].pieces[0].text, "3 R ");
    EXPECT_EQ(e.sink.lines[0].pieces[1].text, "Edit  ");
    EXPECT_EQ(e.sink.lines[0].pieces[1].color_class, 8);
    // The word shifts with the time inside a field of six characters: "Edit  " at 0.1 and " Edit "
    // at 0.3, so the pieces after it don't move.
    in.time = 0.3;
    status_record e2(in);
    EXPECT_EQ(e2.sink.lines[0].pieces[1].text, " Edit ");
}

// The status line's two figures are the half-second render and
// render-with-swap rates (those of the overlay's FPS line), not the render
// meter's last frame twice.
TEST_F(Overlay, StatusLineOneGathersTheHalfSecondFrameRates)
{
    // These rates are program-wide globals. They are put back right after the gathering, before
    // the checks, so that a failed ASSERT that leaves the test early can't leave them changed.
    const FLOAT32 saved[4] = {frame_per_sec, frame_time_in_sec, frame_per_sec_average,
                              frame_per_sec_with_swap_average};
    // The last-frame rate differs from both averages, so a gather that took it for either figure
    // would fail the checks.
    frame_per_sec = 181.2f;
    frame_time_in_sec = 1 / 181.2f;
    frame_per_sec_average = 179.5f;
    frame_per_sec_with_swap_average = 60.9f;
    overlay_status_input in;
    overlay_status_gather(in);
    frame_per_sec = saved[0];
    frame_time_in_sec = saved[1];
    frame_per_sec_average = saved[2];
    frame_per_sec_with_swap_average = saved[3];
    EXPECT_FLOAT_EQ(in.fps[0], 179.5f);
    EXPECT_FLOAT_EQ(in.fps[1], 60.9f);
    status_record r(in);
    ASSERT_GE(r.sink.lines.size(), 1u);
    EXPECT_EQ(r.sink.lines[0].pieces.back().text, "  Fps 179.5|60.9");
}

TEST_F(Overlay, StatusLineOneCameraAndTyping)
{
    overlay_status_input in;
    in.snap_active = true;
    in.has_group = true;
    // Without camera_group the camera reads as Main, even though a group exists.
    status_record main(in);
    EXPECT_EQ(main.sink.lines[0].pieces[2].text, "Snap  Camera Main");
    in.camera_group = true;
    in.camera_previous = true;
    in.camera_number = 2;
    in.camera_ui_number = 3;
    in.typing = true;
    in.typed = "12";
    in.time = 0.1;
    status_record cam(in);
    // The typed text stands between the snap mark and the camera, and each camera number follows
    // its own label.
    EXPECT_EQ(cam.sink.lines[0].pieces[2].text, "Snap  12 Camera Previous 2 UI 3");
    EXPECT_EQ(cam.sink.lines[0].pieces[2].color_class, 8);
}

TEST_F(Overlay, StatusLineTwoColumns)
{
    // The same input is built up step by step, and each record shows what the added flags change.
    // A letter is small while its module, group or layer doesn't exist and a capital once it does;
    // a plus before it marks it as active.
    overlay_status_input in;
    in.slot = 5;
    in.module_active = true;
    status_record none(in);
    ASSERT_GE(none.sink.lines.size(), 2u);
    // The slot is padded to three digits, so 5 reads 005. The plus appears although no module
    // exists, since the active flag alone decides it.
    EXPECT_EQ(none.sink.line_text(1), " +m005");

    in.module_exists = true;
    in.group_index = 3;
    status_record no_group(in);
    EXPECT_EQ(no_group.sink.line_text(1), " +M005 g03");

    in.has_group = true;
    in.group_is_index = true;
    in.group_active = true;
    in.layer_index = 2;
    status_record no_layer(in);
    // The group number has two digits, while the layer index is shown as a letter counted from A:
    // 2 gives C.
    EXPECT_EQ(no_layer.sink.line_text(1), " +M005+G03 lC");

    in.has_layer = true;
    in.group_marks_slot = true;
    in.layer_active = true;
    in.layer_states = "ab";
    in.module_name = "fx";
    status_record layer(in);
    // The layer's states get a plus of their own, and the module name follows them without a
    // blank.
    EXPECT_EQ(layer.sink.line_text(1), " +M005+G03+LC+abfx none");
    const text_line_record& l = layer.sink.lines[1];
    EXPECT_EQ(l.pieces[0].color_class, 8);
    EXPECT_EQ(l.pieces[1].color_class, 5);
    EXPECT_EQ(l.pieces[2].color_class, 2);
}

TEST_F(Overlay, HitTestsIncludeTheEdges)
{
    // No window: y from the bottom is -y; put the areas where such points
    // fall by giving them negative places.
    overlay_pref.Draw_Info = true;
    // The fields are x, y, width, height and shown. A y of 100 becomes window row -100, one edge
    // of this box, and 0 becomes row 0, the other edge. Both edges belong to the area, so x = 50
    // hits and 51 misses.
    overlay_state.focus = {0, -100, 50, 100, true};
    overlay_state.info = {60, -20, 100, 20, true};
    EXPECT_TRUE(dadozidi_is_in_focus(0, 100));
    EXPECT_TRUE(dadozidi_is_in_focus(50, 0));
    EXPECT_FALSE(dadozidi_is_in_focus(51, 0));
    EXPECT_TRUE(dadozidi_is_in_info(160, 20));
    EXPECT_FALSE(dadozidi_is_in_info(161, 20));
    EXPECT_TRUE(dadozidi_is_in(10, 10));
    // A script's rows at the ends of the range: past every box, no overflow.
    EXPECT_EQ(dadozidi_window_y(INT32_MIN), INT32_MAX);
    EXPECT_EQ(dadozidi_window_y(INT32_MIN + 1), INT32_MAX);
    EXPECT_EQ(dadozidi_window_y(INT32_MAX), -INT32_MAX);
    EXPECT_FALSE(dadozidi_is_in(0, INT32_MIN));
    EXPECT_FALSE(dadozidi_is_in_info(60, INT32_MIN));
    overlay_pref.Draw_Info = false;
    // The point lies inside the info box, so only the switched-off Draw_Info makes this a miss.
    EXPECT_FALSE(dadozidi_is_in_info(100, 10));
    Draw_Focus = false;
    EXPECT_FALSE(dadozidi_is_in(10, 10));
    EXPECT_EQ(dadozidi_focus_line_at(10, 10), -1);
}

TEST_F(Overlay, ListLineAndColumnUnderAPoint)
{
    overlay_state.char_height = 10;
    overlay_state.char_width = 5;
    overlay_state.focus = {20, -100, 300, 100, true};
    // The top edge of the area (y from the bottom 0): the first status line.
    EXPECT_EQ(dadozidi_focus_line_at(30, 0), -2);
    EXPECT_EQ(dadozidi_focus_line_at(30, 15), -1);
    EXPECT_EQ(dadozidi_focus_line_at(30, 25), 0);
    param_list.scroll_line = 4;
    EXPECT_EQ(dadozidi_focus_line_at(30, 25), 4);
    EXPECT_EQ(dadozidi_focus_line_at_y(95), 11);
    EXPECT_EQ(dadozidi_focus_last_line(), 12);
    // Columns count from 1 at the area's left edge: (26 - 20) / 5 + 1 = 2 in whole numbers.
    EXPECT_EQ(dadozidi_focus_column_at(20), 1);
    EXPECT_EQ(dadozidi_focus_column_at(26), 2);
    // x = 400 is right of the area, which ends at 320. The answer -1 is also that of the second
    // status line, so a caller can only read a negative result as "no list line".
    EXPECT_EQ(dadozidi_focus_line_at(400, 25), -1);
}

TEST_F(Overlay, ScriptTableChecksItsArguments)
{
    lua_State* L = luaL_newstate();
    lua_newtable(L);
    // The functions are registered as a table named dadozidi inside the table on top of the stack.
    // It is then made the global d, which keeps it alive once the outer table is popped.
    dadozidi_lua_register(L);
    lua_getfield(L, -1, "dadozidi");
    lua_setglobal(L, "d");
    lua_pop(L, 1);
    struct call_case {
        const char* code;
        const char* want;  // part of the error, or "" for success
    };
    const call_case cases[] = {
        {"return d.is_in(1)", "not the right arguments number : 1 instead of 2."},
        {"return d.is_in('a', 2)", "at position 1 no number but a String"},
        {"return d.is_in_focus(1, {})", "at position 2 no number but a Table"},
        {"return d.get_mess()", "not the right arguments number : 0 instead of 1."},
        {"return d.is_in(1, 2)", ""},
        {"return d.get_mess_line_nb(1, 2, 3)", ""},
    };
    for (const call_case& c : cases) {
        const int r = luaL_dostring(L, c.code);
        if (c.want[0] == 0) {
            EXPECT_EQ(r, 0) << c.code << ": " << (r ? lua_tostring(L, -1) : "");
        } else {
            // This must stop the test: a call that succeeds may leave a boolean, for which
            // lua_tostring gives null, and a std::string can't be built from null.
            ASSERT_NE(r, 0) << c.code;
            EXPECT_NE(std::string(lua_tostring(L, -1)).find(c.want), std::string::npos)
                << c.code << ": " << lua_tostring(L, -1);
        }
        // Results and error messages stay on the stack after each call; clearing it also lets the
        // call below find its two results at positions 1 and 2.
        lua_settop(L, 0);
    }
    // The newest console line comes back with 1.
    print_good_news("overlay history probe");
    ASSERT_EQ(luaL_dostring(L, "return d.get_mess(1), d.get_mess(0) == d.get_mess(1024)"), 0);
    EXPECT_NE(std::string(lua_tostring(L, 1)).find("overlay history probe"), std::string::npos);
    EXPECT_TRUE(lua_toboolean(L, 2));
    lua_close(L);
}

TEST_F(Overlay, DoubleAltNeedsTwoNewPressesWithinTheInterval)
{
    // The key state is a global that the fixture doesn't reset, so a press tracked earlier could
    // otherwise count as the first of the two.
    key_modifier = key_modifier_state{};
    // The arguments are Ctrl, Shift, Alt, the time and the longest interval for a double press.
    // The result is a sum of 1 for Ctrl, 2 for Shift and 4 for Alt.
    EXPECT_EQ(key_modifiers_track(false, false, true, 1.0, 0.3), 4);
    EXPECT_FALSE(key_modifier.double_alt);
    key_modifiers_track(false, false, false, 1.1, 0.3);
    key_modifiers_track(false, false, true, 1.2, 0.3);
    EXPECT_TRUE(key_modifier.double_alt);
    // Held: no new press.
    key_modifiers_track(false, false, true, 1.25, 0.3);
    EXPECT_TRUE(key_modifier.double_alt);
    // Ctrl between two presses clears the condition.
    key_modifiers_track(true, false, false, 1.3, 0.3);
    EXPECT_TRUE(key_modifier_is_last(1));
    key_modifiers_track(false, false, true, 1.35, 0.3);
    // This press comes only 0.15 after the one at 1.2, within the 0.3 allowed, so it is the Ctrl
    // press alone that rules it out.
    EXPECT_FALSE(key_modifier.double_alt);
    // Too late.
    key_modifiers_track(false, false, false, 1.4, 0.3);
    key_modifiers_track(false, false, true, 2.0, 0.3);
    EXPECT_FALSE(key_modifier.double_alt);
    // Shift wins over Ctrl.
    EXPECT_EQ(key_modifiers_track(true, true, false, 3.0, 0.3), 3);
    EXPECT_TRUE(key_modifier_is_last(2));
    EXPECT_EQ(key_modifiers_make(true, false, true), 5);
}

}  // namespace

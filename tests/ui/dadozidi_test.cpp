// The overlay preferences: the class, the 71 rows against the written
// table, the settings they are bound to, the start values without a file,
// the limits, the defaults, the link of the preferences and the file round
// trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print.h"
#include "files/pref/pref.h"
#include "files/pref_table_check.h"
#include "files/scratch_folder.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "image/img_2d.h"
#include "render/frame_pass.h"
#include "tree/viewport.h"
#include "ui/overlay.h"
#include "ui/dadozidi.h"
#include "ui/dadozidi_fixture.h"
// After the object headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

using namespace pref_table;

namespace {

// Rounds to the largest finite FLOAT32 when converted, so as a limit it leaves a row the whole
// finite float range.
constexpr double F32_MAX = 3.4028235e38;
// The float widened to double, about 9.9999997e-05, which is not equal to the double 0.0001.
// Limits that come from a float setting compare equal only to this form.
constexpr double SCALE_MIN = (double)0.0001f;

// Builds the table in row order: name, start value, default, lowest, highest and the address of
// the bound setting. For on() and off() the name gives the start value and the default is the
// opposite, as with Draw_Focus, which starts off and defaults to on. The addresses point into the
// live globals, so a row sees the setting as it is when it is read, not as it was when the table
// was built.
std::vector<row> expected_rows()
{
    overlay_pref_rec& o = overlay_pref;
    // Sixteen floats in a row, four per colour: Info from 0, Error from 4, OFF from 8 and ON from
    // 12. Within a colour the order is red, green, blue, alpha.
    const FLOAT32* color = o.character_color;
    // A group's number counts the rows below it, and a nested group counts as one row plus its
    // own. "Character..." has 12 plain rows, the colour group and its 16 rows, so 12 + 1 + 16 =
    // 29. A row added to the colours therefore changes both numbers.
    return {
        fp32("character_size_x", 6, 8, 1, 262144, &o.character_size_x),
        fp32("character_size_y", 12, 16, 1, 262144, &o.character_size_y),
        int32("character_zone", 66, 32, 10, 132, &o.character_zone),

        group("Draw...", 20),
        off("Draw_Focus", &Draw_Focus),
        off("draw_focus_lua", &o.draw_focus_lua),
        int32("draw_focus_offset_x", 0, 1, INT32_LOW, INT32_HIGH, &o.draw_focus_offset_x),
        int32("draw_focus_offset_y", 0, 1, INT32_LOW, INT32_HIGH, &o.draw_focus_offset_y),
        fp32("draw_focus_scale_x", 1, 0, -F32_MAX, F32_MAX, &o.draw_focus_scale_x),
        fp32("draw_focus_scale_y", 1, 0, -F32_MAX, F32_MAX, &o.draw_focus_scale_y),
        off("Draw_Info", &o.Draw_Info),
        off("draw_info_lua", &o.draw_info_lua),
        int32("draw_info_offset_x", 0, 1, INT32_LOW, INT32_HIGH, &o.draw_info_offset_x),
        int32("draw_info_offset_y", 0, 1, INT32_LOW, INT32_HIGH, &o.draw_info_offset_y),
        fp32("draw_info_scale_x", 1, 0, -F32_MAX, F32_MAX, &o.draw_info_scale_x),
        fp32("draw_info_scale_y", 1, 0, -F32_MAX, F32_MAX, &o.draw_info_scale_y),
        on("Draw_Fps", &o.Draw_Fps),
        on("Draw_mess", &o.Draw_mess),
        on("Draw_Clock", &o.Draw_Clock),
        off("Draw_Frame", &o.Draw_Frame),
        off("Draw_TimeCode", &o.Draw_TimeCode),
        on("Draw_Logo", &o.Draw_Logo),
        off("Draw_Curve", &o.Draw_Curve),
        on("param_keyboard_change", &param_keyboard_change),

        group("Character...", 29),
        fp32("character_comment_scale_x", 1, 0.5, SCALE_MIN, F32_MAX, &o.character_comment_scale_x),
        fp32("character_comment_scale_y", 1, 0.5, SCALE_MIN, F32_MAX, &o.character_comment_scale_y),
        fp32("character_comment_trax_scale_x", 1, 0.5, SCALE_MIN, F32_MAX, &o.character_comment_trax_scale_x),
        fp32("character_comment_trax_scale_y", 1, 0.5, SCALE_MIN, F32_MAX, &o.character_comment_trax_scale_y),
        off("character_Slider", &o.character_Slider),
        on("character_Blend", &o.character_Blend),
        on("character_Line_Smooth", &o.character_Line_Smooth),
        fp32("character_Line_Size", 1, SCALE_MIN, SCALE_MIN, F32_MAX, &o.character_Line_Size),
        fp32("message_character_size_factor_x", 1, 2, 0, F32_MAX, &o.message_character_size_factor_x),
        fp32("message_character_size_factor_y", 1, 2, 0, F32_MAX, &o.message_character_size_factor_y),
        int32("message_line_nb", 4, 1, 1, 128, &o.message_line_nb),
        on("message_print_to_console", &print_to_console),
        group("Character Color...", 16),
        fp32("Info_Red", 1, 0, 0, 1, &color[0]),
        fp32("Info_Green", 1, 0, 0, 1, &color[1]),
        fp32("Info_Blue", 0, 1, 0, 1, &color[2]),
        fp32("Info_Alpha", 1, 0, 0, 1, &color[3]),
        fp32("Error_Red", 1, 0, 0, 1, &color[4]),
        fp32("Error_Green", 0, 1, 0, 1, &color[5]),
        fp32("Error_Blue", 0, 1, 0, 1, &color[6]),
        fp32("Error_Alpha", 1, 0, 0, 1, &color[7]),
        fp32("OFF_Red", 1, 0, 0, 1, &color[8]),
        fp32("OFF_Green", 0, 1, 0, 1, &color[9]),
        fp32("OFF_Blue", 0, 1, 0, 1, &color[10]),
        fp32("OFF_Alpha", 1, 0, 0, 1, &color[11]),
        fp32("ON_Red", 0, 1, 0, 1, &color[12]),
        fp32("ON_Green", 1, 0, 0, 1, &color[13]),
        fp32("ON_Blue", 0, 1, 0, 1, &color[14]),
        fp32("ON_Alpha", 1, 0, 0, 1, &color[15]),

        group("Background...", 16),
        on("Interface_Gradient", &o.Interface_Gradient),
        on("Interface_Back_Focus", &o.Interface_Back_Focus),
        off("Interface_Back_Curve", &o.Interface_Back_Curve),
        fp32("Back_Color_High_red", 1, 0, -F32_MAX, F32_MAX, &o.back_color_high[0]),
        fp32("Back_Color_High_green", 0, 1, -F32_MAX, F32_MAX, &o.back_color_high[1]),
        fp32("Back_Color_High_blue", 1, 0, -F32_MAX, F32_MAX, &o.back_color_high[2]),
        fp32("Back_Color_High_alpha", 1, 0, -F32_MAX, F32_MAX, &o.back_color_high[3]),
        fp32("Back_Color_Low_red", 0, 1, -F32_MAX, F32_MAX, &o.back_color_low[0]),
        fp32("Back_Color_Low_green", 0, 1, -F32_MAX, F32_MAX, &o.back_color_low[1]),
        fp32("Back_Color_Low_blue", 1, 0, -F32_MAX, F32_MAX, &o.back_color_low[2]),
        fp32("Back_Color_Low_alpha", 0, 1, -F32_MAX, F32_MAX, &o.back_color_low[3]),
        off("Back_line", &o.Back_line),
        fp32("Back_line_color_red", 1, 0, -F32_MAX, F32_MAX, &o.back_line_color[0]),
        fp32("Back_line_color_green", 1, 0, -F32_MAX, F32_MAX, &o.back_line_color[1]),
        fp32("Back_line_color_blue", 1, 0, -F32_MAX, F32_MAX, &o.back_line_color[2]),
        fp32("Back_line_color_alpha", 1, 0, -F32_MAX, F32_MAX, &o.back_line_color[3]),
    };
}

}  // namespace

// The factories are compared by pointer: the lookup by name has to give the very factory the class
// returns, and its super has to be the one of c_obj_ui.
TEST_F(Dadozidi, ClassAndFactory)
{
    c_dadozidi* obj = make();
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ(obj->get_class_name(), "dadozidi");
    EXPECT_STREQ(obj->get_class_label(), "Dadozidi Pref");
    EXPECT_STREQ(obj->get_file_ext(), "dadozidi");
    EXPECT_EQ(c_dadozidi::get_factory()->super, c_obj_ui::get_factory());
    EXPECT_TRUE(c_dadozidi::get_factory()->is_concrete());
    EXPECT_EQ(c_factory_base::get_factory_by_name("dadozidi"), c_dadozidi::get_factory());
}

TEST_F(Dadozidi, RowsMatchTheTable)
{
    const std::vector<row> rows = expected_rows();
    // 3 leading rows, then 1 + 20, 1 + 29 and 1 + 16 for the three outer groups make 71. The check
    // is on the written table itself, so a row dropped from it is noticed before the comparison
    // starts.
    ASSERT_EQ(rows.size(), 71u);
    check_table(make(), rows);
}

// The settings are first moved off their start values, so finding those values afterwards shows
// that creating the object wrote them. The last part compares the same values with a newly built
// record, which keeps the two sources of start values in step.
TEST_F(Dadozidi, WithoutFileTheOverlayStartsAtItsStartValues)
{
    // Away from the start values before the object exists.
    overlay_pref.character_size_x = 20;
    overlay_pref.character_size_y = 3;
    Draw_Focus = true;
    overlay_pref.Draw_Info = true;
    overlay_pref.Draw_Fps = false;
    overlay_pref.message_line_nb = 9;
    // 0.5 is the start value of no colour component, as these are all 0 or 1, so a component that
    // was not written shows up.
    for (FLOAT32& c : overlay_pref.character_color)
        c = 0.5f;
    overlay_pref.Interface_Gradient = false;
    // Only the effect of the creation on the globals matters here, so the returned pointer is not
    // kept.
    make();
    const overlay_pref_rec& o = overlay_pref;
    EXPECT_EQ(o.character_size_x, 6.0f);
    EXPECT_EQ(o.character_size_y, 12.0f);
    EXPECT_FALSE(Draw_Focus);
    EXPECT_FALSE(o.Draw_Info);
    EXPECT_TRUE(o.Draw_Fps);
    EXPECT_TRUE(o.Draw_mess);
    EXPECT_TRUE(o.Draw_Clock);
    EXPECT_EQ(o.message_line_nb, 4);
    // Each entry pairs the index of a colour's first component with its four expected values. The
    // inner loop adds 0 to 3 to that index, so a failure names both the colour and the component.
    struct {
        INT32 at;
        FLOAT32 rgba[4];
    } colors[] = {{OVERLAY_COLOR_INFO, {1, 1, 0, 1}},
                  {OVERLAY_COLOR_ERROR, {1, 0, 0, 1}},
                  {OVERLAY_COLOR_OFF, {1, 0, 0, 1}},
                  {OVERLAY_COLOR_ON, {0, 1, 0, 1}}};
    for (const auto& c : colors)
        for (INT32 i = 0; i < 4; i++)
            EXPECT_EQ(o.character_color[c.at + i], c.rgba[i]) << "colour at " << c.at << " component " << i;
    EXPECT_TRUE(o.Interface_Gradient);
    EXPECT_TRUE(o.Interface_Back_Focus);
    EXPECT_FALSE(o.Interface_Back_Curve);
    // The record's own start values are the same, before any object.
    const overlay_pref_rec fresh;
    EXPECT_EQ(fresh.character_size_x, o.character_size_x);
    EXPECT_EQ(fresh.character_zone, o.character_zone);
    // Covers all four colours at once: 4 colours of 4 components.
    for (INT32 i = 0; i < 16; i++)
        EXPECT_EQ(fresh.character_color[i], o.character_color[i]) << i;
    for (INT32 i = 0; i < 4; i++) {
        EXPECT_EQ(fresh.back_color_high[i], o.back_color_high[i]) << i;
        EXPECT_EQ(fresh.back_color_low[i], o.back_color_low[i]) << i;
        EXPECT_EQ(fresh.back_line_color[i], o.back_line_color[i]) << i;
    }
}

// A value out of range is not refused: the row moves it to the nearest limit and still answers
// QVK_OK. For character_zone, with limits 10 and 132, asking for 5 keeps 10, asking for 200 keeps
// 132, and 80 passes unchanged.
TEST_F(Dadozidi, RowsKeepTheirLimits)
{
    c_dadozidi* obj = make();
    ASSERT_NE(obj, nullptr);
    // The order of the cases matters for character_zone: its last case asks for 80, and the check
    // after the loop expects to find that value in the setting.
    struct {
        const char* name;
        double asked;
        double kept;
    } cases[] = {
        {"character_size_x", 0.5, 1},
        {"character_size_x", 300000, 262144},
        {"character_size_y", -4, 1},
        {"character_zone", 5, 10},
        {"character_zone", 200, 132},
        {"character_zone", 80, 80},
        {"character_Line_Size", 0, 0.0001f},
        {"character_comment_scale_x", -1, 0.0001f},
        {"character_comment_trax_scale_y", 0, 0.0001f},
        {"message_line_nb", 0, 1},
        {"message_line_nb", 500, 128},
        {"Info_Red", 2, 1},
        {"ON_Alpha", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c_param* p = param(obj, c.name);
        EXPECT_EQ(p->set_value_num_from_double(c.asked), QVK_OK);
        // Both sides are narrowed to float before they are compared, because the row stores a
        // FLOAT32 and a limit such as 0.0001f has no exact decimal form.
        EXPECT_FLOAT_EQ((float)p->get_value_as_double(), (float)c.kept);
    }
    // The setting itself took the last value kept.
    EXPECT_EQ(overlay_pref.character_zone, 80);
}

// Rows have two sets of values: param_set_to_def writes the defaults and param_set_to_ina the
// start values. The settings checked here differ between the two, as with character_size_x, which
// goes from 6 to 8 and back to 6, so neither call can pass by doing nothing.
TEST_F(Dadozidi, DefaultActionGivesTheDefaults)
{
    c_dadozidi* obj = make();
    ASSERT_NE(obj, nullptr);
    obj->param_set_to_def();
    EXPECT_EQ(overlay_pref.character_size_x, 8.0f);
    EXPECT_EQ(overlay_pref.character_size_y, 16.0f);
    EXPECT_EQ(overlay_pref.character_zone, 32);
    // These three switches are globals outside overlay_pref. Their rows are bound to them
    // directly, so the action has to reach them too.
    EXPECT_TRUE(Draw_Focus);
    EXPECT_FALSE(param_keyboard_change);
    EXPECT_FALSE(print_to_console);
    EXPECT_EQ(overlay_pref.character_Line_Size, 0.0001f);
    EXPECT_EQ(overlay_pref.message_line_nb, 1);
    // Offset 2 is the blue of the Info colour, which starts at 0 and has the default 1.
    EXPECT_EQ(overlay_pref.character_color[OVERLAY_COLOR_INFO + 2], 1.0f);
    obj->param_set_to_ina();
    EXPECT_EQ(overlay_pref.character_size_x, 6.0f);
    EXPECT_TRUE(print_to_console);
}

TEST_F(Dadozidi, ThePreferencesShowTheFirstOverlayObject)
{
    // Empties the links first, so an object linked before this test cannot hold the place that the
    // first one made here should take.
    pref_links = pref_link_objects();
    c_dadozidi* first = make();
    c_dadozidi* second = make();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(pref_links.dadozidi, first);
    // The second object goes first: its end must not clear a link that belongs to the other one.
    // When the first is deleted afterwards, neither object of this test is left to take the link,
    // so it has to be null.
    delete second;
    EXPECT_EQ(pref_links.dadozidi, first);
    delete first;
    EXPECT_EQ(pref_links.dadozidi, nullptr);
}

// The set-up makes the logo picture: 128 x 128 RGBA bytes over the built-in
// pixels; the teardown frees it with the object.
TEST_F(Dadozidi, TheSetUpMakesTheLogoPicture)
{
    // No make() here: the set-up has to provide the overlay object itself as well as the picture.
    dadozidi_init();
    ASSERT_NE(overlay_state.object, nullptr);
    c_img_2d* logo = overlay_state.logo;
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->width, 128);
    EXPECT_EQ(logo->height, 128);
    EXPECT_EQ(logo->channel_nb, 4);
    EXPECT_NE(logo->data, nullptr);
    // A repeated set-up has to keep the picture. Comparing the pointers shows that no second one
    // took its place.
    dadozidi_init();
    EXPECT_EQ(overlay_state.logo, logo) << "made once";
    // Both pointers in the shared state have to be null afterwards. The local logo still holds the
    // old address and must not be followed from here on.
    dadozidi_release();
    EXPECT_EQ(overlay_state.logo, nullptr);
    EXPECT_EQ(overlay_state.object, nullptr);
}

TEST_F(Dadozidi, SaveAndLoadRestoreTheSettings)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_dadozidi* obj = make();
    ASSERT_NE(obj, nullptr);
    // The values differ from the start values, and 0.25 and 0.5 are exact in binary, so they come
    // back from their text form unchanged and can be compared for equality. Draw_Focus adds a
    // setting that lies outside the record.
    overlay_pref.character_zone = 40;
    overlay_pref.Draw_Curve = true;
    overlay_pref.character_color[OVERLAY_COLOR_ON + 3] = 0.25f;
    overlay_pref.back_line_color[1] = 0.5f;
    Draw_Focus = true;
    // A base name without extension: the save gets "dadozidi" as a separate argument and writes
    // default.dadozidi, while the load is given the base name alone.
    const std::string base = folder.path("default");
    ASSERT_EQ(c_obj_ui::save_to_file(obj, base.c_str(), "dadozidi"), 0);
    const std::string text = folder.read("default.dadozidi");
    // Looks for whole statements, with the spaces and the closing semicolon, so a change in the
    // written form is noticed even if the load could still read it. Switches are written as ON,
    // not as numbers.
    for (const char* statement : {"character_zone = 40 ;", "Draw_Curve = ON ;", "ON_Alpha = 0.25 ;",
                                  "Back_line_color_green = 0.5 ;", "Draw_Focus = ON ;"})
        EXPECT_NE(text.find(statement), std::string::npos) << statement << "\n" << text;
    // Group titles are not written.
    EXPECT_EQ(text.find("Draw..."), std::string::npos);

    // Puts the settings back to their start values between save and load. Without this step the
    // values set above would still be there and a load that did nothing would pass.
    obj->param_set_to_ina();
    EXPECT_EQ(overlay_pref.character_zone, 66);
    ASSERT_EQ(c_obj_ui::load_from_file(obj, base.c_str()), 0);
    EXPECT_EQ(overlay_pref.character_zone, 40);
    EXPECT_TRUE(overlay_pref.Draw_Curve);
    EXPECT_EQ(overlay_pref.character_color[OVERLAY_COLOR_ON + 3], 0.25f);
    EXPECT_EQ(overlay_pref.back_line_color[1], 0.5f);
    EXPECT_TRUE(Draw_Focus);
}

// The logo lies at the lower left of the main view: the same picture,
// moved by the view's place in the window, and nothing left of or below it.
TEST_F(Dadozidi, TheLogoLiesAtTheLowerLeftOfTheMainView)
{
    // The view starts at (64, 32) and reaches the window's right and upper edges, so it is 192 x
    // 160 pixels. The two offsets differ, which makes a mix-up of x and y visible.
    const INT32 W = 256, H = 192, VX = 64, VY = 32;
    gl_test_context ctx(W, H);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    dadozidi_init();
    ASSERT_NE(overlay_state.logo, nullptr);
    // These globals are changed for the drawing and put back at the end. viewport_render in
    // particular will point at a local view, so it must be reset before that view goes out of
    // scope.
    const render_area_geometry saved_geometry = render_geometry;
    c_viewport* const saved_view = viewport_render;
    render_geometry.window_w = W;
    render_geometry.window_h = H;
    overlay_pref.Draw_Logo = true;
    // Draws the logo alone for the given view, with null meaning no view, and returns the window's
    // pixels. Viewport and clear are done anew in each call, so the second picture holds nothing
    // of the first.
    auto drawn = [&](c_viewport* view) {
        viewport_render = view;
        GOL::set_viewport(0, 0, W, H);
        // Clears to zero, which is what lets lit() take any colour other than black as part of the
        // logo.
        qgl::glClearColor(0, 0, 0, 0);
        qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        dadozidi_draw_logo();
        qgl::glFinish();
        // Four bytes per pixel, 256 x 192 x 4 = 196608 in all. glReadPixels delivers the bottom
        // row first, so y = 0 is the lower edge of the window, the same direction in which the
        // view's y is counted.
        std::vector<UINT8> rgba(static_cast<size_t>(W) * H * 4);
        qgl::glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    // Tells whether a pixel has any colour; alpha is left out. Pixel (64, 32) starts at byte (32 *
    // 256 + 64) * 4 = 33024.
    auto lit = [&](const std::vector<UINT8>& p, INT32 x, INT32 y) {
        const UINT8* q = &p[(static_cast<size_t>(y) * W + x) * 4];
        return q[0] != 0 || q[1] != 0 || q[2] != 0;
    };
    const std::vector<UINT8> whole = drawn(nullptr);
    c_viewport view;
    view.x = VX;
    view.y = VY;
    view.size_x = W - VX;
    view.size_y = H - VY;
    const std::vector<UINT8> moved = drawn(&view);
    // lit_pixels counts the logo in the unmoved picture, differ the pixels lit in one picture but
    // not in the other, and outside those lit left of or below the view.
    INT32 lit_pixels = 0, differ = 0, outside = 0;
    for (INT32 y = 0; y < H; y++)
        for (INT32 x = 0; x < W; x++) {
            if (x < VX || y < VY) {
                outside += lit(moved, x, y);
                continue;
            }
            // A pixel of the moved picture is compared with the one 64 to the left and 32 down in
            // the unmoved picture, so (64, 32) is held against (0, 0). Only lit or not lit is
            // compared, not the exact colour.
            lit_pixels += lit(whole, x - VX, y - VY);
            differ += lit(whole, x - VX, y - VY) != lit(moved, x, y);
        }
    // Two empty pictures would also agree, so the comparison below counts only if a fair number of
    // pixels was drawn.
    EXPECT_GT(lit_pixels, 100) << "the logo is drawn";
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(outside, 0);
    viewport_render = saved_view;
    render_geometry = saved_geometry;
    // Done while the GL context is still alive, as ctx ends only with the scope of the test.
    dadozidi_release();
}

// The overlay pass is where a change of the focus status reaches the window's
// title: once after the change, not again until the next one.
TEST_F(Dadozidi, TheOverlayPassPutsTheFocusStatusIntoTheWindowTitle)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_dadozidi* obj = make();
    ASSERT_NE(obj, nullptr);
    // The test puts its own object into the shared overlay state, so the whole record is copied
    // and written back at the end.
    const overlay_state_rec saved_state = overlay_state;
    void (*const saved_title)(C_PCHAR) = param_focus_title_set;
    // Static because the hook is a plain function pointer: only a lambda without captures converts
    // to one, and such a lambda cannot reach ordinary locals. Statics outlive a run of the test,
    // so both are reset before use.
    static std::string title;
    static int titles = 0;
    title.clear();
    titles = 0;
    param_focus_title_set = [](C_PCHAR text) {
        title = text ? text : "";
        titles++;
    };
    overlay_state.object = obj;
    // The info, curve and focus areas are switched off, which leaves the pass little to do besides
    // the title.
    overlay_pref.Draw_Info = false;
    overlay_pref.Draw_Curve = false;
    Draw_Focus = false;
    // The focus needs an object and one of its rows. The status text set next is expected at the
    // front of the title.
    param_focus_set(obj, param(obj, "Draw_Logo"));
    param_focus_status("change");
    dadozidi_render();
    EXPECT_EQ(titles, 1);
    // rfind with position 0 can match only at the very start, so this is a test for the prefix;
    // what follows "change on " is left open.
    EXPECT_EQ(title.rfind("change on ", 0), 0u) << title;
    dadozidi_render();
    EXPECT_EQ(titles, 1) << "no change, no new title";
    // Focus, hook and overlay state are globals, so they are released here and do not lead later
    // tests to this object or to this test's counter.
    param_focus_set(nullptr, nullptr);
    param_focus_title_set = saved_title;
    overlay_state = saved_state;
}

// Every overlay pass makes the cursor's choice once, whatever the overlay
// draws; without the object there is no pass and no choice.
TEST_F(Dadozidi, EveryOverlayPassChoosesTheCursorOnce)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_dadozidi* obj = make();
    ASSERT_NE(obj, nullptr);
    const overlay_state_rec saved_state = overlay_state;
    void (*const saved_cursor)() = overlay_cursor_set;
    // Static so that the lambda below, which has to convert to a plain function pointer, can count
    // in it.
    static int choices = 0;
    choices = 0;
    overlay_cursor_set = [] { choices++; };

    // One overlay situation and the number of cursor choices that a single pass must make in it.
    struct pass_case {
        const char* name;
        bool object;
        bool areas;  // the focus, info and curve areas switched on
        int choices;
    } cases[] = {
        {"nothing drawn", true, false, 1},
        {"every area switched on", true, true, 1},
        {"no overlay object", false, true, 0},
    };
    for (const pass_case& c : cases) {
        // With a null object the pass has to end before the choice, even though the areas are
        // switched on in that case.
        overlay_state.object = c.object ? obj : nullptr;
        Draw_Focus = overlay_pref.Draw_Info = overlay_pref.Draw_Curve = c.areas;
        choices = 0;
        dadozidi_render();
        EXPECT_EQ(choices, c.choices) << c.name;
        // The count is not reset between the two passes, so one choice per pass gives 2 after the
        // second, and no object still gives 0. A choice made only on the first pass would stop at
        // 1.
        dadozidi_render();
        EXPECT_EQ(choices, 2 * c.choices) << c.name << ", second pass";
    }
    // The hook is put back before the test ends, so later passes no longer reach the counting
    // lambda.
    overlay_cursor_set = saved_cursor;
    overlay_state = saved_state;
}

// The script table qvk.mouse: its functions against the application's mouse
// state, the cursor and the window.
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/print_probe.h"
#include "app/app_settings.h"
#include "app/input/event.h"
#include "app/input/mouse.h"
#include "app/sysutils.h"
#include "app/input/lua_mouse.h"
#include "lua/lua_register.h"
#include "platform/system_window.h"
#include "lua/lua_fixture.h"

// Last: its macros (None, Bool) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

// Gives each test a Lua state with the mouse table plugged in, a render area of its own and mouse
// globals set to known values. The code under test works on process-wide variables, so whatever a
// test changes here must be put back in TearDown or it would leak into the next test.
class lua_mouse_test : public lua_test {
protected:
    void SetUp() override
    {
        // The plug goes in before the base fixture starts. TearDown undoes the two in reverse: the
        // base fixture first, then the registrar entry.
        lua_mouse_plug();
        lua_test::SetUp();
        saved_area = render_area;
        // The global points into this fixture object, so the saved pointer has to return before
        // the object is destroyed.
        render_area = &area;
        mouse_state.x = 0;
        mouse_state.y = 0;
        mouse_grabbed = false;
        mouse_drag = mouse_drag_rec();
        move_type = 0;
    }
    void TearDown() override
    {
        // Drops the callback a conversion test may have installed; with null, the conversion works
        // on the whole client area again.
        lua_mouse_set_render_area(nullptr);
        render_area = saved_area;
        mouse_grabbed = false;
        mouse_drag = mouse_drag_rec();
        move_type = 0;
        verbose_mouse = false;
        lua_test::TearDown();
        lua_registrar_set("mouse", nullptr);
    }
    render_area_rec area;
    render_area_rec* saved_area = nullptr;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct dragged_module : ui_edit_module {
    int ends = 0;
    double end_x = 0, end_y = 0;
    bool do_key(INT32, bool, INT32, INT32, INT32) override { return false; }
    bool is_mouse_over(INT32, INT32) override { return false; }
    bool drag_start(double*, double*) override { return true; }
    void drag_move(double, double) override {}
    void drag_end(double x0, double y0) override
    {
        ends++;
        end_x = x0;
        end_y = y0;
    }
    bool wheel(double) override { return false; }
};

// Render area callback with a fixed 100 x 50 size. Only the left edge depends on the flag, 40 when
// set and 20 when not, so the resulting u reveals which value was passed.
bool area_of_test(bool view_type_set, FLOAT64& left, FLOAT64& bottom, FLOAT64& width, FLOAT64& height)
{
    left = view_type_set ? 40 : 20;
    bottom = 10;
    width = 100;
    height = 50;
    return true;
}

}  // namespace

TEST_F(lua_mouse_test, TableHoldsTheFiveFunctions)
{
    // pairs gives no fixed order, hence the sort. Comparing the whole list also catches an added
    // function, not just a lost one.
    EXPECT_EQ(lua_text(L, "local n = {} for k, v in pairs(qvk.mouse) do n[#n + 1] = k end table.sort(n) "
                          "return table.concat(n, ',')"),
              "cancel_move,convert_pixel_to_render,get_pos,set_grabbed,set_pos");
}

TEST_F(lua_mouse_test, ArgumentErrors)
{
    struct row {
        const char* code;
        const char* message;
    };
    const row rows[] = {
        {"qvk.mouse.get_pos(1)", "not the right arguments number : 1 instead of 0."},
        {"qvk.mouse.set_pos(1)", "not the right arguments number : 1 instead of 2."},
        {"qvk.mouse.set_pos('a', 1)", "at position 1 no number but a String"},
        {"qvk.mouse.set_pos(1, {})", "at position 2 no number but a Table"},
        {"qvk.mouse.set_grabbed()", "not the right arguments number : 0 instead of 1."},
        {"qvk.mouse.convert_pixel_to_render(1, 2, 3)", "not the right arguments number : 3 instead of 2."},
        {"qvk.mouse.convert_pixel_to_render(nil, 2)", "at position 1 no number but a Nil"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        const std::string error = lua_run(L, r.code);
        EXPECT_TRUE(contains(error, r.message)) << error;
    }
    // Two of the set_pos rows have a valid first argument of 1. An x still at the 0 from SetUp
    // shows that it is not stored before the count and the second argument have been tested.
    EXPECT_EQ(mouse_state.x, 0) << "a refused call changes nothing";
}

TEST_F(lua_mouse_test, SetAndGetPosition)
{
    // The pointer of the shared X server is moved and put back while the
    // server is held, so other test processes never see it move.
    Display* d = std::getenv("DISPLAY") ? static_cast<Display*>(system_display()) : nullptr;
    INT32 x0 = 0, y0 = 0;
    if (d) {
        XGrabServer(d);
        ASSERT_TRUE(system_pointer_position(x0, y0));
    }
    EXPECT_EQ(lua_run(L, "qvk.mouse.set_pos(0, 0)"), "") << "0 is a number";
    // The impossible time -1 is a marker: it survives the repeated position below, and the move to
    // 12, 34 must replace it with a time of 0 or more.
    mouse_last_motion_time = -1;
    EXPECT_EQ(lua_run(L, "qvk.mouse.set_pos(0, 0)"), "");
    EXPECT_EQ(mouse_last_motion_time, -1) << "an unchanged position keeps its time";
    EXPECT_EQ(lua_run(L, "qvk.mouse.set_pos(12, 34)"), "");
    EXPECT_EQ(mouse_state.x, 12);
    EXPECT_EQ(mouse_state.y, 34);
    EXPECT_GE(mouse_last_motion_time, 0.0);
    if (d) {
        INT32 x = 0, y = 0;
        EXPECT_TRUE(system_pointer_position(x, y));
        EXPECT_EQ(x, 12) << "the system cursor moved";
        EXPECT_EQ(y, 34);
        // The pointer goes back before the server is released. XSync waits until the requests have
        // been processed, and XFlush sends out the ungrab, which could otherwise stay in the
        // client's buffer.
        system_pointer_set(x0, y0);
        XSync(d, False);
        XUngrabServer(d);
        XFlush(d);
    }
    EXPECT_EQ(lua_text(L, "local x, y = qvk.mouse.get_pos() return x .. ',' .. y"), "12,34");
    // Written straight to the state, without set_pos: get_pos must report the stored value, and
    // keep its sign.
    mouse_state.x = -5;
    EXPECT_EQ(lua_number(L, "local x, y = qvk.mouse.get_pos() return x"), -5);
}

TEST_F(lua_mouse_test, Grab)
{
    struct row {
        const char* code;
        bool grabbed;
    };
    // The expected values alternate, starting from the false of SetUp, so every call has to change
    // the flag. Strings count by their numeric value: '1' grabs, while 'x' is no number and
    // releases.
    const row rows[] = {
        {"qvk.mouse.set_grabbed(true)", true}, {"qvk.mouse.set_grabbed(0)", false},
        {"qvk.mouse.set_grabbed(2)", true},    {"qvk.mouse.set_grabbed('x')", false},
        {"qvk.mouse.set_grabbed('1')", true},  {"qvk.mouse.set_grabbed(false)", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(lua_run(L, r.code), "");
        EXPECT_EQ(mouse_grabbed, r.grabbed);
    }
    verbose_mouse = true;
    print_probe probe;
    EXPECT_EQ(lua_run(L, "qvk.mouse.set_grabbed(true)"), "");
    EXPECT_EQ(lua_run(L, "qvk.mouse.set_grabbed(false)"), "");
    const std::vector<std::string> lines = probe.lines();
    // An assert rather than an expect, because the next lines index both entries.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(contains(lines[0], "Verbose Mouse Grabbed to On.")) << lines[0];
    EXPECT_TRUE(contains(lines[1], "Verbose Mouse Grabbed to Off.")) << lines[1];
}

TEST_F(lua_mouse_test, CancelMoveEndsAModuleDrag)
{
    dragged_module module;
    mouse_drag.module = &module;
    mouse_drag.in_progress = true;
    // Two different values, one negative, expose swapped or altered coordinates. They also differ
    // from the arguments 1 and 2 below, so drag_end must receive the stored start point, not what
    // the script passed.
    mouse_drag.x0 = 3;
    mouse_drag.y0 = -4;
    move_type = MOVE_BDD;
    cursor_type_requested = MOUSE_CURSOR_DRAG;
    EXPECT_EQ(lua_run(L, "qvk.mouse.cancel_move(1, 2)"), "") << "the count is not tested";
    EXPECT_EQ(module.ends, 1);
    EXPECT_EQ(module.end_x, 3);
    EXPECT_EQ(module.end_y, -4);
    EXPECT_EQ(mouse_drag.module, nullptr);
    EXPECT_FALSE(mouse_drag.in_progress);
    EXPECT_EQ(move_type, 0u);
    EXPECT_EQ(cursor_type_requested, 0);

    // Another drag mode ends too, with no module to call.
    move_type = MOVE_PARAM;
    mouse_drag.in_progress = true;
    EXPECT_EQ(lua_run(L, "qvk.mouse.cancel_move()"), "");
    EXPECT_EQ(move_type, 0u);
    EXPECT_FALSE(mouse_drag.in_progress);
    EXPECT_EQ(module.ends, 1);

    // A module held in another mode is not ended.
    mouse_drag.module = &module;
    move_type = MOVE_ROTATE;
    EXPECT_EQ(lua_run(L, "qvk.mouse.cancel_move()"), "");
    EXPECT_EQ(module.ends, 1);
    // The module is local to this body and is gone before TearDown runs, so the global must not
    // keep its address.
    mouse_drag.module = nullptr;
}

TEST_F(lua_mouse_test, ConvertPixelToRenderCorners)
{
    // The client area is the render area: bottom-left (0, H), top-right (W, 0).
    area.width = 200;
    area.height = 100;
    EXPECT_EQ(lua_text(L, "local u, v = qvk.mouse.convert_pixel_to_render(0, 100) return u .. ',' .. v"), "0,0");
    EXPECT_EQ(lua_text(L, "local u, v = qvk.mouse.convert_pixel_to_render(200, 0) return u .. ',' .. v"), "1,1");
    // Pixel y grows downwards and v upwards: u = 50 / 200 = 0.25 and v = (100 - 75) / 100 = 0.25.
    EXPECT_EQ(lua_text(L, "local u, v = qvk.mouse.convert_pixel_to_render(50, 75) return u .. ',' .. v"),
              "0.25,0.25");

    // A render area inside the window (left 20, bottom 10, 100 x 50).
    lua_mouse_set_render_area(&area_of_test);
    // The y flip uses the client height, then the area's bottom is taken off: u = (20 - 20) / 100
    // = 0, v = (100 - 90 - 10) / 50 = 0. The opposite corner gives (120 - 20) / 100 = 1 and (100 -
    // 40 - 10) / 50 = 1.
    EXPECT_EQ(lua_text(L, "local u, v = qvk.mouse.convert_pixel_to_render(20, 90) return u .. ',' .. v"), "0,0");
    EXPECT_EQ(lua_text(L, "local u, v = qvk.mouse.convert_pixel_to_render(120, 40) return u .. ',' .. v"), "1,1");

    // No size: 0 for each.
    lua_mouse_set_render_area(nullptr);
    // The callback is removed first, since it would supply its own non-zero size. With a zero
    // width and height, the plain division would have no valid result.
    area.width = 0;
    area.height = 0;
    EXPECT_EQ(lua_text(L, "local u, v = qvk.mouse.convert_pixel_to_render(5, 5) return u .. ',' .. v"), "0,0");
}

TEST_F(lua_mouse_test, ViewTypeChoosesTheOriginOfItsView)
{
    // Static because the lambda below must convert to a plain function pointer, which rules out
    // capturing a local.
    static INT32 view_type_value = 0;
    INT32* (*saved)() = ui_input_service.view_type;
    ui_input_service.view_type = [] { return &view_type_value; };
    area.height = 100;
    lua_mouse_set_render_area(&area_of_test);
    view_type_value = 2;
    // Starting at -1 proves that the zeros expected below were really written.
    FLOAT64 u = -1, v = -1;
    lua_mouse_pixel_to_render(40, 90, u, v);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, 0.0);
    // The same pixel now measures from the other left edge: (40 - 20) / 100 = 0.2, where view type
    // 2 gave (40 - 40) / 100 = 0.
    view_type_value = 0;
    lua_mouse_pixel_to_render(40, 90, u, v);
    EXPECT_DOUBLE_EQ(u, 0.2);
    // The fixture does not restore this service pointer, so the test has to do it itself.
    ui_input_service.view_type = saved;
}

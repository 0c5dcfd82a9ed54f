// What main plugs before the start-up phases: the service hooks set by
// main_services_plug and by the layering links main plugs first (a table of
// the hooks, each named in the failure), and the screen mode change through
// the display server. Every hook of the whole start is checked against the
// real program by HookCheckEndToEnd.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "app/app_services.h"
#include "app/thread/frame_display.h"
#include "app/object_links.h"
#include "base/platform_links.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "platform/system_error.h"
#include "app/main_start.h"
#include "app/input/mouse.h"
#include "app/thread/view_thread.h"
#include "app/thread/window_thread.h"
#include "app/input/event.h"
#include "app/input/lua_mouse.h"
#include "render/frame_pass.h"
#include "files/env/data_dialogs.h"
#include "files/env/data_types.h"
#include "files/env/env.h"
#include "files/env/quit.h"
#include "files/pref/pref.h"
#include "lua/lua_wrap.h"
#include "object/connex.h"
#include "object/obj_value.h"
#include "platform/display_power.h"
#include "platform/monitors.h"
#include "platform/system_window.h"

namespace {

// Every hook as main leaves it; saved and given back around the test.
struct hook_state {
    // The initialisers read the live globals, so declaring a hook_state is what takes the
    // snapshot; it has to be declared before the test clears or plugs anything. Service tables are
    // copied whole, the hooks that stand alone one pointer each.
    start_services start = start_service;
    frame_services frame = frame_service;
    gl_engine_services engine = gl_engine_service;
    view_controller_services controller = view_controller_service;
    ui_input_services input = ui_input_service;
    qvk_env::services env = qvk_env::env_services;
    pref_service_hooks pref = pref_services;
    stop::process_end_fn process_end = stop::process_end;
    // The filter is reached through a getter and a setter instead of a plain variable, so it is
    // read by a call here and given back through window_message_filter_set.
    window_message_filter_fn filter = window_message_filter_get();
    INT32 (*frame_current)() = connex_frame_current;
    void (*draw_line)(const FLOAT32*) = connex_draw_line;
    view_placement (*placement)() = view_placement_current;
    void (*load_dialog)(INT32, c_obj_ui*) = lua_load_dialog_begin;
    void* (*snapshot_take)() = data_snapshot_take;
    void (*snapshot_free)(void*) = data_snapshot_free;
    void (*command_send)(c_obj_ui*, C_PCHAR) = param_command_send;
    void (*title_set)(C_PCHAR) = param_focus_title_set;
    void (*report)(INT32, C_PCHAR) = platform_report_hook;

    // Writes the snapshot back over the live hooks. The test calls it by hand at its end, as there
    // is no destructor to do so. A field added above needs its line here too, or the hook a test
    // plugged stays in place for the tests that run after it.
    void put_back() const
    {
        start_service = start;
        frame_service = frame;
        gl_engine_service = engine;
        view_controller_service = controller;
        ui_input_service = input;
        qvk_env::env_services = env;
        pref_services = pref;
        stop::process_end = process_end;
        window_message_filter_set(filter);
        connex_frame_current = frame_current;
        connex_draw_line = draw_line;
        view_placement_current = placement;
        lua_load_dialog_begin = load_dialog;
        data_snapshot_take = snapshot_take;
        data_snapshot_free = snapshot_free;
        param_command_send = command_send;
        param_focus_title_set = title_set;
        platform_report_hook = report;
    }
};

// Empties the hooks first, so that a hook found set afterwards was set by the plug calls under
// test and not left over from an earlier test of the same executable.
void clear_all_hooks()
{
    // Assigning {} resets a whole table at once, so a hook later added to one of these structs
    // needs no line of its own here; a hook that stands alone does.
    start_service = {};
    frame_service = {};
    gl_engine_service = {};
    view_controller_service = {};
    ui_input_service = {};
    qvk_env::env_services = {};
    pref_services = {};
    stop::process_end = nullptr;
    window_message_filter_set(nullptr);
    connex_frame_current = nullptr;
    connex_draw_line = nullptr;
    view_placement_current = nullptr;
    lua_load_dialog_begin = nullptr;
    data_snapshot_take = nullptr;
    data_snapshot_free = nullptr;
    param_command_send = nullptr;
    param_focus_title_set = nullptr;
    platform_report_hook = nullptr;
    for (INT32 type = 0; type < DATA_TYPE_NB; type++) {
        // The kind decides whether a type has a load function of its own to clear. A target_first
        // type counts as well, because its own action is the fallback when no target reads the
        // file. Other kinds are left alone.
        const data_action load = data_type_load_kind(type);
        if (load == data_action::action || load == data_action::target_first)
            data_type_set_load(type, nullptr);
        // Load and save kinds are looked up separately, so a type may be cleared on one side only.
        if (data_type_save_kind(type) == data_action::action)
            data_type_set_save(type, nullptr);
    }
}

// One line of the table. The hooks have different function types, so each is reduced to a bool
// before it is stored, and the name is kept to identify it in a failure.
struct hook_row {
    const char* name;
    bool plugged;
};

}  // namespace

// Clears the hooks, runs the plug calls, then looks for gaps. It proves that a hook is set, not
// that it points at the right function.
TEST(MainServices, EveryHookThatMainPlugsIsSet)
{
    const hook_state saved;
    clear_all_hooks();
    // The layering links main plugs before anything else, then the services.
    base_platform_plug();
    app_object_links_plug();
    main_services_plug();
    const qvk_env::services& env = qvk_env::env_services;
    // The comparisons are evaluated while the array is built, so it must stay below the three plug
    // calls; above them the rows would record the cleared state. A newly plugged hook is only
    // watched once it has a row here.
    const hook_row rows[] = {
        {"stop::process_end", stop::process_end != nullptr},
        {"gl_engine_service.create_instance", gl_engine_service.create_instance != nullptr},
        {"gl_engine_service.release_instance", gl_engine_service.release_instance != nullptr},
        {"gl_engine_service.active_context", gl_engine_service.active_context != nullptr},
        {"gl_engine_service.release_context", gl_engine_service.release_context != nullptr},
        {"gl_engine_service.process_queues", gl_engine_service.process_queues != nullptr},
        {"gl_engine_service.process_destroy_queue", gl_engine_service.process_destroy_queue != nullptr},
        {"view_controller_service.create", view_controller_service.create != nullptr},
        {"view_controller_service.release", view_controller_service.release != nullptr},
        {"frame_service.window_event", frame_service.window_event != nullptr},
        {"frame_service.mouse_frame_update", frame_service.mouse_frame_update != nullptr},
        {"frame_service.key_modifiers_update", frame_service.key_modifiers_update != nullptr},
        {"frame_service.render_begin", frame_service.render_begin != nullptr},
        {"frame_service.render_field", frame_service.render_field != nullptr},
        {"frame_service.render_after", frame_service.render_after != nullptr},
        {"start_service.render_area_create", start_service.render_area_create != nullptr},
        {"start_service.display_mode_apply", start_service.display_mode_apply != nullptr},
        {"start_service.textures_1d_init", start_service.textures_1d_init != nullptr},
        {"start_service.bank_2d_create", start_service.bank_2d_create != nullptr},
        {"ui_input_service.clear_screen", ui_input_service.clear_screen != nullptr},
        {"connex_frame_current", connex_frame_current != nullptr},
        {"connex_draw_line", connex_draw_line != nullptr},
        {"view_placement_current", view_placement_current != nullptr},
        {"env_services.gl_check_error", env.gl_check_error != nullptr},
        {"env_services.opencl_init", env.opencl_init != nullptr},
        {"env_services.gl_report_context", env.gl_report_context != nullptr},
        {"env_services.gl_update_caps", env.gl_update_caps != nullptr},
        {"env_services.gl_swap_control_check", env.gl_swap_control_check != nullptr},
        {"env_services.gl_debug_output_update", env.gl_debug_output_update != nullptr},
        {"env_services.gl_bindings_reset", env.gl_bindings_reset != nullptr},
        {"env_services.texture_banks_release", env.texture_banks_release != nullptr},
        {"env_services.gl_texture_info_release", env.gl_texture_info_release != nullptr},
        {"pref_services.rows_bind", pref_services.rows_bind != nullptr},
        {"pref_services.info_update", pref_services.info_update != nullptr},
        {"pref_services.triggers_do", pref_services.triggers_do != nullptr},
        {"pref_services.master_save", pref_services.master_save != nullptr},
        {"window message filter", window_message_filter_get() != nullptr},
        {"lua_load_dialog_begin", lua_load_dialog_begin != nullptr},
        {"data_snapshot_take", data_snapshot_take != nullptr},
        {"data_snapshot_free", data_snapshot_free != nullptr},
        {"param_command_send", param_command_send != nullptr},
        {"param_focus_title_set", param_focus_title_set != nullptr},
        {"platform_report_hook", platform_report_hook != nullptr},
        {"ui_input_service.map_node", ui_input_service.map_node != nullptr},
        {"ui_input_service.picking", ui_input_service.picking != nullptr},
        {"ui_input_service.view_type", ui_input_service.view_type != nullptr},
        {"env_services.color_tables_init", env.color_tables_init != nullptr},
    };
    // EXPECT rather than ASSERT, so one run names all the empty hooks and still reaches put_back
    // at the end.
    for (const hook_row& row : rows)
        EXPECT_TRUE(row.plugged) << row.name << " is empty after the plugs main runs first";
    // Every data type whose load or save is an action of its own has it.
    for (INT32 type = 0; type < DATA_TYPE_NB; type++) {
        // Types of the remaining kinds are passed over: for them an empty load is no failure. The
        // same holds for the save check below.
        if (data_type_load_kind(type) == data_action::action) {
            EXPECT_NE(data_type_get_load(type), nullptr)
                << "data type " << type << " (" << data_type_name(type) << ") load";
        }
        // The target reads the file; without one, the type's own action.
        if (data_type_load_kind(type) == data_action::target_first) {
            EXPECT_NE(data_type_get_load(type), nullptr)
                << "data type " << type << " (" << data_type_name(type) << ") load";
        }
        if (data_type_save_kind(type) == data_action::action) {
            EXPECT_NE(data_type_get_save(type), nullptr)
                << "data type " << type << " (" << data_type_name(type) << ") save";
        }
    }
    // Comes last because the loops above read the live hooks.
    saved.put_back();
}

// The screen mode change of phase 2 through XRandR: the current mode is
// accepted, a size that no mode has and a colour depth other than the
// screen's are refused (phase 2 then prints "Could not change screen").
TEST(MainServices, ScreenModeChangeThroughTheDisplayServer)
{
    // The screen size and depth used below come from the display server, so the connection is
    // checked before anything is asked of it.
    if (system_display() == nullptr)
        QVK_DISPLAY_MISSING("no X display");
    // A request marks what it wants changed by flags: size goes with width and height, bits with
    // bits_per_pixel.
    display_mode_request same;
    same.size = true;
    same.width = screen_primary_width();
    same.height = screen_primary_height();
    EXPECT_EQ(display_mode_apply_system(same), 0);

    display_mode_request odd_size;
    odd_size.size = true;
    odd_size.width = 1234;
    odd_size.height = 567;
    // The refusals have separate codes: -3 for the size here, -2 for the depth below.
    EXPECT_EQ(display_mode_apply_system(odd_size), -3);

    display_mode_request depth;
    depth.bits = true;
    // Picks a depth that differs from the screen's: a 16-bit screen is asked for 24, a 24-bit one
    // for 16.
    depth.bits_per_pixel = system_display_depth() == 16 ? 24 : 16;
    EXPECT_EQ(display_mode_apply_system(depth), -2);

    // No flag is raised, so there is nothing to change, and that counts as success.
    display_mode_request nothing;
    EXPECT_EQ(display_mode_apply_system(nothing), 0);
}

// The view placement and the scripts' pixel conversion follow the render
// area that the frame laid out: its bottom-left pixel is (0, 0), its
// top-right (1, 1); with view_type set the four-view centre is the origin.
TEST(MainServices, PlacementAndPixelConversionFollowTheRenderArea)
{
    const hook_state saved;
    main_services_plug();
    const render_area_geometry saved_geometry = render_geometry;
    // The area lives on this test's stack while the global render_area points at it, so the old
    // pointer has to be back before the test returns.
    render_area_rec area;
    area.width = 640;
    area.height = 480;
    render_area_rec* saved_area = render_area;
    render_area = &area;
    render_geometry = {};
    // The area spans x 40 to 440 and y 30 to 330, counted from the window's bottom. Its centre is
    // 40 + 400/2 = 240 and 30 + 300/2 = 180, which cx and cy repeat.
    render_geometry.x = 40;
    render_geometry.y = 30;
    render_geometry.w = 400;
    render_geometry.h = 300;
    render_geometry.cx = 240;
    render_geometry.cy = 180;

    // ASSERT here, since the next line calls through the pointer.
    ASSERT_NE(view_placement_current, nullptr);
    const view_placement v = view_placement_current();
    EXPECT_EQ(v.left, 40.0f);
    EXPECT_EQ(v.bottom, 30.0f);
    EXPECT_EQ(v.width, 400.0f);
    EXPECT_EQ(v.height, 300.0f);
    // This is the height of the whole render area, 480, not the 300 of the laid-out part; turning
    // a y counted from the top into one from the bottom needs it.
    EXPECT_EQ(v.window_height, 480);

    // Pixel (240, 300) worked through: 480 - 300 = 180 from the bottom, so (240 - 40)/400 = 0.5
    // and (180 - 30)/300 = 0.5. With four views the centre is subtracted instead: 240 - 240 = 0
    // and 180 - 180 = 0.
    struct pixel_case {
        INT32 x, y;
        bool four_view;
        double u, v;
    } const cases[] = {
        {40, 450, false, 0.0, 0.0},     // bottom-left of the area (y from the top)
        {440, 150, false, 1.0, 1.0},    // top-right
        {240, 300, false, 0.5, 0.5},
        {240, 300, true, 0.0, 0.0},     // the four-view centre
    };
    // Static, so that a lambda without captures can return its address. The hook is replaced after
    // main_services_plug, so the conversion reads this test's value.
    static INT32 view_type = 0;
    ui_input_service.view_type = [] { return &view_type; };
    for (const pixel_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " four " << c.four_view);
        view_type = c.four_view ? 1 : 0;
        // -1 is no expected result, so an output that is never written fails the check.
        double u = -1, w = -1;
        lua_mouse_pixel_to_render(c.x, c.y, u, w);
        EXPECT_NEAR(u, c.u, 1e-9);
        EXPECT_NEAR(w, c.v, 1e-9);
        double px = -1, py = -1;
        pointer_in_view(c.x, c.y, px, py);
        // Outside the four-view case the pointer's position must agree with the scripts'
        // conversion; with four views it is not compared.
        if (!c.four_view) {
            EXPECT_NEAR(px, c.u, 1e-9);
            EXPECT_NEAR(py, c.v, 1e-9);
        }
    }
    render_geometry = saved_geometry;
    render_area = saved_area;
    // Also removes the lambda set above as the view_type hook.
    saved.put_back();
}

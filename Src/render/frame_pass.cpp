// The frame render pass: frame start, the render field, frame end.
// View thread only.
#include "render/frame_pass.h"
#include "render/camera.h"
#include "render/snapshot.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "base/clock.h"
#include "base/mem.h"
#include "base/mem_copy.h"
#include "base/print.h"
#include "base/spy.h"
#include "bdd/image/bdd_feedback.h"
#include "bdd/image/opencv_settings.h"
#include "files/env/app_helpers.h"
#include "files/env/data_dialogs.h"
#include "files/env/env.h"
#include "files/pref/pref.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "gol/shader/shader_master.h"
#include "gol/tex/tex_names.h"
#include "lua/lua_master.h"
#include "lua/lua_wrap.h"
#include "object/connex.h"
#include "object/cpu.h"
#include "object/obj_nesting.h"
#include "object/speed.h"
#include "platform/display_power.h"
#include "platform/system_context.h"
#include "render/camera_nodes.h"
#include "render/frame_services.h"
#include "render/color.h"
#include "render/lenti.h"
#include "render/map.h"
#include "render/render_classes.h"
#include "render/render_area.h"
#include "render/render_nodes.h"
#include "files/ui_settings.h"
#include "video/texture_flux_master.h"

// Drives one frame in three steps that must run in order: render_begin() updates the services and
// the clock, draw::render_field() computes the geometry and draws the eyes and the picking pass,
// and render_after() takes snapshots and decides on the swap. The steps share the globals below,
// and much of the work is reached through function pointers in render_service and
// render_app_service. The swap decision made at the end of one frame also selects the buffer the
// next one draws into. The window-point tests at the end read the geometry left by the last drawn
// field.
bool in_frame = false;
bool swap_this_frame = false;
// The buffer last given to glDrawBuffer through draw::set_draw_buffer; 0 stands for none yet, so
// the first request reaches GL.
UINT32 draw_buffer = 0;
bool multisample_on = false;
INT32 view_type_cur = VIEW_MAIN;
INT32 frames_rendered = 0;
c_obj_ui* picking_current = nullptr;
bool multi_screen_on = true;
bool traxs_update_allowed = true;
bool traxs_layers_update = true;
FLOAT32 trax_time = 0.0f;
bool texture_matrix_changed = false;

render_area_geometry render_geometry;
view_viewport_rec view_viewport;

bool sleep_render_before = false;
INT32 sleep_render_before_millisec = 0;
bool frame_render_verbose = false;
FLOAT32 frame_time_in_sec = 0.0f;
FLOAT32 frame_per_sec = 0.0f;
bool print_frame_rate_on = false;

render_services render_service;
render_app_services render_app_service;
render_area_rec* render_area = nullptr;

namespace {

constexpr UINT32 COLOR_BEGIN = 0xFF00FF00u;
constexpr UINT32 COLOR_BEFORE = 0xFF80FF80u;
constexpr UINT32 COLOR_LUA = 0xFFFFFF00u;
constexpr UINT32 COLOR_SLEEP = 0xFF808080u;
constexpr UINT32 COLOR_FIELD = 0xFF0080FFu;
constexpr UINT32 COLOR_AFTER = 0xFFFF8000u;
constexpr UINT32 COLOR_POST_SWAP = 0xFFFF0080u;
constexpr UINT32 COLOR_END = 0xFFFF0000u;

// The client-area record the window events keep (render_area points here).
render_area_rec render_area_record;
// The field state used while no stereo node exists: one field, never active.
stereo_frame_state stereo_absent;

// A hook that was never plugged is a step left out, not an error.
void call(void (*fn)())
{
    if (fn != nullptr)
        fn();
}

// An absent hook answers false, so callers must choose questions for which false is the right
// default.
bool ask(bool (*fn)())
{
    return fn != nullptr && fn();
}

// A profiling range opened only when ranges are on at that moment, and
// closed only when it was opened (the switches may change inside the frame).
class frame_range {
public:
    frame_range() = default;
    // There is no destructor to close the range: each open needs its close on every path, and
    // nested ranges must close innermost first, since the pop takes no name. After close() the
    // same object can be opened again, as update_lua() does.
    void open(C_PCHAR name, UINT32 color)
    {
        if (spy_ranges_on) {
            spy_range_push(name, color);
            opened_ = true;
        }
    }
    void close()
    {
        if (opened_) {
            spy_range_pop();
            opened_ = false;
        }
    }

private:
    bool opened_ = false;
};

// The window's client area has a size.
bool window_has_size()
{
    return render_area != nullptr && render_area->enabled != 0;
}

stereo_frame_state* stereo_node()
{
    return render_service.stereo ? render_service.stereo() : nullptr;
}

// The application's view_type (One_view when there is no application).
INT32 app_view_type()
{
    INT32* view_type = render_app_service.view_type ? render_app_service.view_type() : nullptr;
    return view_type ? *view_type : VIEW_TYPE_ONE;
}

bool four_view()
{
    return app_view_type() == VIEW_TYPE_FOUR;
}

void check_gl(C_PCHAR place)
{
    // One call fetches one recorded error, so when GL holds several, the others stay for a later
    // check.
    const GLenum error = qgl::glGetError();
    if (error != GL_NO_ERROR)
        GOL::check_error(error, place);
}

// --- render_begin steps

// The CPU use flags, the GL use flags and debug output, the copy settings.
void refresh_cpu_and_gl_switches()
{
    if (g_cpu)
        g_cpu->update();
    GOL::update_caps();
    GOL::debug_output_update();
    mem::apply_copy_settings();
}

// The modifier keys and the full-screen state into the preferences.
void copy_keys_and_fullscreen()
{
    if (c_pref* pref = c_pref::instance) {
        // Read once, so the three preferences come from the same key state.
        const UINT32 keys = key_modifiers;
        pref->ctrl = (keys & KEY_MODIFIER_CTRL) ? 1 : 0;
        pref->shift = (keys & KEY_MODIFIER_SHIFT) ? 1 : 0;
        pref->alt = (keys & KEY_MODIFIER_ALT) ? 1 : 0;
    }
    fullscreen = app_window_fullscreen;
}

void update_lua()
{
    frame_range range;
    range.open("lua master", COLOR_LUA);
    if (g_lua_master)
        g_lua_master->update();
    range.close();
    range.open("lua wrap master", COLOR_LUA);
    if (g_lua_wrap_main)
        g_lua_wrap_main->update();
    range.close();
}

bool file_dialog_open()
{
    return data_request_load.dialog_running.load(std::memory_order_acquire) ||
           data_request_save.dialog_running.load(std::memory_order_acquire) ||
           data_request_param.dialog_running.load(std::memory_order_acquire);
}

// Steps of the frame start that wait while the window has no size.
void begin_sized()
{
    // Runs before snap_active is asked, so the choice to tick the clock rests on the snapshot
    // state of this frame.
    call(render_service.snap_update);
    // A shoot in progress drives time itself.
    if (!ask(render_service.snap_active))
        clock_tick();
    call(render_service.net_update);
    // Settled once at the frame start, so the eye loop, the buffer choice and the stereo clears of
    // the frame agree even if the request changes while drawing.
    if (stereo_frame_state* stereo = stereo_node())
        stereo->quad_buffer_used = stereo->quad_buffer_asked && stereo->quad_buffer_have;
    call(render_service.devices_update);
    call(render_service.texture_flux_update);
    GOL::tex_filter_state_refresh();
    call(render_service.opencv_update);
    if (!file_dialog_open())
        call(render_service.image_banks_step);
    call(render_service.quandrel_update);
    call(render_service.video_bind_update);
    // Forgets the last frame's picked object; picking_pass() draws its extra view only if
    // something sets this again before it looks.
    picking_current = nullptr;
    // The spy print, the profiling switches and the time buffers.
    spy::new_frame();
    // Taken after clock_tick(), so it holds this frame's time; during a shoot it holds whatever
    // time the shoot has set.
    trax_time = static_cast<FLOAT32>(clock_time);
    call(render_service.datagrid_update_all);
    clock_update_date();
    // The trigger is cleared before the save starts, so one request gives one save and a request
    // raised while saving is kept for the next frame.
    if (render_service.app_save_trig) {
        bool* save_trig = render_service.app_save_trig();
        if (save_trig && *save_trig) {
            *save_trig = false;
            qvk_env::save(nullptr);
        }
    }
    call(render_service.quit_step);
    call(render_service.clear_screen_update);
    // The global colour modifier's derived values, last of the frame start.
    c_color_mod::frame_update();
}

// --- render_field steps

void render_meter_stop()
{
    // Called before picking_pass(), so the published frame time and rate cover the eye fields but
    // not the extra picking draw.
    c_speed* meter = render_meter();
    meter->stop();
    meter->compute();
    frame_per_sec = meter->fps_last;
    frame_time_in_sec = static_cast<FLOAT32>(meter->last_seconds);
}

void picking_pass()
{
    // This update may set picking_current, which is why the test comes after it. With nothing to
    // pick, the second draw of the main view is skipped altogether.
    call(render_service.picking_update);
    if (picking_current == nullptr)
        return;
    set_print_where("picking");
    // Layer updates are held off while the scene is drawn a second time for picking; the earlier
    // value is put back rather than forced to true.
    const bool saved = traxs_layers_update;
    traxs_layers_update = false;
    call(render_service.picking_begin_pass);
    draw::render_view(VIEW_MAIN);
    call(render_service.picking_end_pass);
    traxs_layers_update = saved;
}

// Every texture unit above 0 with an enabled target loses it; unit 0 is
// made active again.
void texture_units_release()
{
    // Stays within both the record array and the number of samplers the context offers.
    const INT32 nb = std::min(GOL::TEXTURE_UNIT_RECORD_NB, GOL::texture_sampler_nb_max);
    for (INT32 unit = 1; unit < nb; ++unit) {
        GOL::texture_unit_state& state = GOL::texture_unit_states[unit];
        GLenum target = 0;
        // Unit records hold their own target codes, translated here to GL's. The default case
        // continues the unit loop, so a unit with nothing enabled costs no GL call.
        switch (state.enabled) {
        case GOL::TEXTURE_TARGET_1D: target = GL_TEXTURE_1D; break;
        case GOL::TEXTURE_TARGET_2D: target = GL_TEXTURE_2D; break;
        case GOL::TEXTURE_TARGET_3D: target = GL_TEXTURE_3D; break;
        default: continue;
        }
        // glDisable of a texture target acts on the active unit, so the unit has to be selected
        // first.
        GOL::activate_texture_unit(unit);
        qgl::glDisable(target);
        state.enabled = GOL::TEXTURE_TARGET_NONE;
    }
    if (GOL::texture_unit_cur == nullptr || GOL::texture_unit_cur->unit != 0)
        GOL::activate_texture_unit(0);
    call(render_service.texturing_clear);
}

void four_view_pass()
{
    // With fog_allow off, c_fog::update() and enable_current() return early, so the three side
    // views load and enable no fog. The switch is put back afterwards for the next main view.
    const bool fog_was_on = GOL::fog_allow;
    GOL::fog_allow = false;
    traxs_update_allowed = false;
    multi_screen_on = false;
    static const struct {
        INT32 view;
        C_PCHAR caption;
    } views[] = {{VIEW_RIGHT, "Right"}, {VIEW_TOP, "Top"}, {VIEW_FRONT, "Front"}};
    for (const auto& v : views) {
        draw::render_view(v.view);
        render_view_caption(v.caption);
    }
    traxs_update_allowed = true;
    multi_screen_on = true;
    if (fog_was_on)
        GOL::fog_allow = true;
}

// The rectangle narrowed to the current multi-screen cell and applied, or
// applied as it is when there is no multi-screen object.
void apply_cell_viewport(FLOAT32 x, FLOAT32 y, FLOAT32 w, FLOAT32 h)
{
    // The hook gets the whole main rectangle and narrows it to the cell chosen last, so the cell
    // must be selected before this call.
    if (render_service.multi_screen_apply_viewport)
        render_service.multi_screen_apply_viewport(x, y, w, h);
    else
        GOL::set_viewport(static_cast<INT32>(x), static_cast<INT32>(y), static_cast<INT32>(w),
                          static_cast<INT32>(h));
}

void main_view_origin(FLOAT32& x, FLOAT32& y)
{
    // In four-view mode the main view takes the upper right quarter, whose lower left corner is
    // the centre of the area.
    if (four_view()) {
        x = render_geometry.cx;
        y = render_geometry.cy;
    } else {
        x = render_geometry.x;
        y = render_geometry.y;
    }
}

// The side view's rectangle given to the render area's viewport object (the
// one the cameras draw into), or to the GL viewport alone without it.
void apply_view_viewport()
{
    const view_viewport_rec& v = view_viewport;
    if (render_service.render_viewport_set)
        render_service.render_viewport_set(v.x, v.y, v.width, v.height);
    else
        GOL::set_viewport(v.x, v.y, v.width, v.height);
}

void update_and_draw_modules()
{
    // Runs for every multi-screen cell and every side view, so the feedback texture ages by draw
    // passes, not by frames.
    draw::modules_pass_begin();
    call(render_service.modules_update_and_draw);
}

INT32 connex_frame()
{
    return render_frame_number();
}

}  // namespace

// ---------------------------------------------------------------- switches

void flip_print_frame_rate()
{
    print_frame_rate_on = !print_frame_rate_on;
    print_switch_bool("Print frame rate", print_frame_rate_on);
}

bool is_in_frame()
{
    return in_frame;
}

INT32 render_frame_number()
{
    return frame_render_index;
}

void render_frame_count()
{
    // Counted at the frame start, so the frame being drawn already has its own number and the
    // first after a reset is 1. frames_rendered is a separate count, raised in render_after().
    frame_render_index += 1;
    if (frame_render_verbose)
        print_verbose_highlight("Render frame : %d", frame_render_index);
}

// ---------------------------------------------------------------- frame start

void render_begin()
{
    frame_range begin_range;
    begin_range.open("Begin RENDER", COLOR_BEGIN);
    call(render_service.compute_task_begin);
    set_print_where("before rendering");
    // The counts of the lines held back as repeats that are due.
    print_repeats_flush_due();
    // The frame's scripts, shows and hooks may nest draws again.
    obj_nesting_frame_begin();

    refresh_cpu_and_gl_switches();
    if (c_shader_master::instance)
        c_shader_master::instance->update();
    call(render_service.display_info_update);
    copy_keys_and_fullscreen();
    call(render_service.nvidia_control_panel_update);
    call(render_service.lighting_device_update);
    call(render_service.power_master_update);
    update_lua();
    if (pref_links.multitouch)
        pref_links.multitouch->update();
    if (g_speed_master)
        g_speed_master->update();

    frame_range before_range;
    before_range.open("Before RENDER", COLOR_BEFORE);
    main_window_apply_forced_geometry();
    if (sleep_render_before)
        sleep_milliseconds(sleep_render_before_millisec, "sleep_render_before");
    render_frame_count();
    // Set after the scripts and device updates, so is_in_frame() answers false to them and true
    // from here until late in render_after().
    in_frame = true;
    // The swap that ended the previous frame.
    swap_meter_stop();

    // Without a size the clock, the devices and the save trigger wait, and render_field() draws
    // nothing either, but the frame still runs through to its end.
    if (window_has_size())
        begin_sized();

    before_range.close();
    begin_range.close();
}

// ---------------------------------------------------------------- the field

namespace draw {

void set_draw_buffer(UINT32 buffer)
{
    // Skips the GL call when nothing changes. This holds as long as buffer switches go through
    // here; a direct glDrawBuffer elsewhere would leave the record stale and a needed switch could
    // be skipped.
    if (buffer == draw_buffer)
        return;
    qgl::glDrawBuffer(static_cast<GLenum>(buffer));
    draw_buffer = buffer;
}

// The count stops at INT32_MAX, since signed overflow is undefined.
void modules_pass_begin()
{
    // The feedback texture grabbed in an earlier pass is one pass older,
    // and no one used it yet in this one.
    if (feedback_pass_count < INT32_MAX)
        feedback_pass_count++;
    feedback_used = false;
}

void compute_render_area()
{
    // Coordinates follow GL, with the origin at the lower left of the window. This has to run
    // before any view is drawn, because the viewports are cut from this record.
    render_area_geometry& g = render_geometry;
    g.window_w = render_area ? static_cast<FLOAT32>(render_area->width) : 0.0f;
    g.window_h = render_area ? static_cast<FLOAT32>(render_area->height) : 0.0f;

    // The camera format: the current window mode, or in full screen the
    // windowed mode it came from.
    INT32 format_width = 0;
    INT32 format_height = 0;
    bool full_screen = false;
    if (render_app_service.camera_format)
        render_app_service.camera_format(format_width, format_height, full_screen);
    const FLOAT32 format_w = static_cast<FLOAT32>(format_width);
    const FLOAT32 format_h = static_cast<FLOAT32>(format_height);

    // The focus panel takes room on the left only when both clean switches are on and its hook is
    // present.
    g.left_reserve = (clean_focus && clean_render && render_app_service.focus_panel_right)
                         ? render_app_service.focus_panel_right()
                         : 0.0f;
    g.avail_w = g.window_w - g.left_reserve;
    // A clean render keeps the camera format's own width whatever room is left. For a 1920-wide
    // window and a 1280-wide format held to the right, x is 640, and a full-screen offset of 20
    // moves it to 620. Held to the left, it starts after the reserve.
    if (clean_render) {
        g.w = format_w;
        g.x = clean_render_from_right ? g.window_w - g.w : g.left_reserve;
        if (full_screen) {
            if (clean_render_from_right)
                g.x -= static_cast<FLOAT32>(clean_render_x_offset);
            else
                g.x = static_cast<FLOAT32>(clean_render_x_offset) + 4.0f + g.left_reserve;
        }
    } else {
        g.x = g.left_reserve;
        g.w = g.avail_w;
    }
    g.cx = g.x + g.w * 0.5f;

    const stereo_frame_state* stereo = stereo_node();
    // The stereo line code needs its rows of pixels at the bottom of the window, so the ordinary
    // render area starts above them.
    g.bottom_reserve = (stereo && stereo->active && stereo->line_code)
                           ? static_cast<FLOAT32>(stereo->line_code_pixel_nb)
                           : 0.0f;
    if (clean_render && render_service.bottom_panel_extent)
        g.bottom_reserve += render_service.bottom_panel_extent();
    g.avail_h = g.window_h - g.bottom_reserve;
    // The clean height and position come from the format, not from avail_h: a 720-high format held
    // to the top of a 1080-high window starts at y 360, and an offset of 30 lowers it to 330.
    if (clean_render) {
        g.h = format_h;
        g.y = clean_render_from_top ? g.window_h - g.h : 0.0f;
        if (full_screen) {
            if (clean_render_from_top)
                g.y -= static_cast<FLOAT32>(clean_render_y_offset);
            else
                g.y = static_cast<FLOAT32>(clean_render_y_offset);
        }
    } else {
        g.y = g.bottom_reserve;
        g.h = g.avail_h;
    }
    g.cy = g.y + g.h * 0.5f;

    // Halved last, because cx and cy must stay the centre of the whole area. In a 1600 by 900 area
    // the centre is (800, 450) and each view becomes 800 by 450; halving earlier would put the
    // centre at (400, 225).
    if (four_view()) {
        g.avail_w *= 0.5f;
        g.avail_h *= 0.5f;
        g.w *= 0.5f;
        g.h *= 0.5f;
    }
}

void set_view_viewport(INT32 view_type)
{
    const render_area_geometry& g = render_geometry;
    FLOAT32 x = 0;
    FLOAT32 y = 0;
    switch (view_type) {
    case VIEW_MAIN: {
        // The main view leaves view_viewport alone, so that record keeps the last side view's
        // rectangle.
        view_type_cur = VIEW_MAIN;
        main_view_origin(x, y);
        apply_cell_viewport(x, y, g.w, g.h);
        return;
    }
    case VIEW_RIGHT:
        x = g.cx;
        y = g.y;
        break;
    case VIEW_TOP:
        x = g.x;
        y = g.cy;
        break;
    case VIEW_FRONT:
        x = g.x;
        y = g.y;
        break;
    // An unknown view changes neither the current view nor the viewport.
    default: return;
    }
    view_viewport.x = static_cast<INT32>(x);
    view_viewport.y = static_cast<INT32>(y);
    view_viewport.width = static_cast<INT32>(g.w);
    view_viewport.height = static_cast<INT32>(g.h);
    // Reserves larger than the window give negative sizes: a height of 20 less a reserve of 28 is
    // -8, or -4 per view in four-view mode. Such a size is marked invalid and raised to 0, because
    // glViewport rejects negative values.
    view_viewport.valid = view_viewport.width > 0 && view_viewport.height > 0;
    if (!view_viewport.valid) {
        view_viewport.width = std::max(view_viewport.width, 0);
        view_viewport.height = std::max(view_viewport.height, 0);
    }
    view_type_cur = view_type;
    apply_view_viewport();
}

void render_view(INT32 view_type)
{
    if (view_type == VIEW_MAIN) {
        INT32 x_nb = 1;
        INT32 y_nb = 1;
        // A false answer puts both counts back to 1, since the hook may already have written to
        // them; the main view is then drawn once, as a single cell.
        if (render_service.multi_screen_cells && !render_service.multi_screen_cells(x_nb, y_nb)) {
            x_nb = 1;
            y_nb = 1;
        }
        FLOAT32 x = 0;
        FLOAT32 y = 0;
        main_view_origin(x, y);
        // Cells are numbered row by row: with 3 columns and 2 rows, column 1 of row 1 is cell 4.
        INT32 cell = 0;
        for (INT32 y_index = 0; y_index < y_nb; ++y_index) {
            for (INT32 x_index = 0; x_index < x_nb; ++x_index, ++cell) {
                // Nothing the interface or the last view drew with reaches the show.
                GOL::reset_draw_state();
                view_type_cur = VIEW_MAIN;
                // Must precede the viewport, which is cut for the selected cell.
                if (render_service.multi_screen_cell_select)
                    render_service.multi_screen_cell_select(x_index, y_index, cell);
                apply_cell_viewport(x, y, render_geometry.w, render_geometry.h);
                update_and_draw_modules();
            }
        }
        return;
    }
    if (view_type != VIEW_RIGHT && view_type != VIEW_TOP && view_type != VIEW_FRONT)
        return;
    GOL::reset_draw_state();
    set_view_viewport(view_type);
    update_and_draw_modules();
    // Applied a second time because the modules may leave another viewport behind, and the gizmos
    // belong in this view's rectangle.
    set_view_viewport(view_type);
    call(render_service.cameras_draw_gizmos);
}

void render_field_eye()
{
    frame_range range;
    range.open("render_field", COLOR_FIELD);

    stereo_frame_state* stereo = stereo_node();
    if (stereo && stereo->active && stereo->quad_buffer_used) {
        // GL numbers each right buffer one above its left one, so adding 1 turns GL_BACK_LEFT into
        // GL_BACK_RIGHT, and likewise for the front pair.
        const UINT32 right = stereo->right_buffer ? 1 : 0;
        stereo->front_buffer = GL_FRONT_LEFT + right;
        set_draw_buffer((swap_this_frame ? GL_BACK_LEFT : GL_FRONT_LEFT) + right);
    } else {
        if (stereo)
            stereo->front_buffer = GL_FRONT;
        // Uses the decision taken by the previous render_after(): without a swap the field goes
        // straight to the front buffer, as nothing would bring the back one to the screen.
        set_draw_buffer(swap_this_frame ? GL_BACK : GL_FRONT);
    }

    // glClear leaves depth untouched while depth writes are masked, so the mask has to be opened
    // before the screen is cleared.
    if (GOL::depth_allow && !GOL::state_cache.depth_mask) {
        qgl::glDepthMask(GL_TRUE);
        GOL::state_cache.depth_mask = true;
    }

    call(render_service.clear_screen_draw);
    render_view(VIEW_MAIN);

    if (GOL::b_error_check_frame)
        check_gl("check by QVK frame");

    // The show may leave any state, program or texture enabled; these are dropped before the
    // overlay and the interface draw in the same context.
    GOL::reset_state();
    if (GOL::program_bound != 0)
        GOL::use_program(0);
    texture_units_release();

    call(render_service.flatland_overlay_image);
    if (four_view())
        four_view_pass();

    c_map::reset_texture_matrix();

    call(render_service.flatland_render);
    call(render_service.stereo_line_code_draw);
    range.close();
}

void render_field()
{
    // Comes before the size test, so a frame without a size leaves multisampling enabled. The flag
    // remembers it, and the next drawn field does not enable it again.
    if (!multisample_on && GOL::b_multisampling_use) {
        qgl::glEnable(GL_MULTISAMPLE);
        multisample_on = true;
    }
    if (!window_has_size())
        return;

    compute_render_area();
    if (swap_speed)
        swap_speed->start();
    call(render_service.boids_swap);
    // Stopped in render_meter_stop(), after both eyes and the VR submission.
    render_meter()->start();

    if (GOL::state_cache.stencil_test) {
        qgl::glDisable(GL_STENCIL_TEST);
        GOL::state_cache.stencil_test = false;
    }
    call(render_service.edit_modules_clear);
    call(render_app_service.layer_current_clear);
    set_print_where("draw::render_field");

    stereo_render_field_eyes(stereo_node());
    call(render_service.vr_submit);

    set_print_where("after draw::render_field()");
    render_meter_stop();

    picking_pass();

    call(render_app_service.layer_current_clear);
    if (GOL::error_check)
        check_gl("While rendering");

    set_print_where("after rendering");
    // Goes by the record and not by the preference, so multisampling still ends when the
    // preference was turned off during the field.
    if (multisample_on) {
        qgl::glDisable(GL_MULTISAMPLE);
        multisample_on = false;
    }
}

void clear_stereo_buffers()
{
    const stereo_frame_state* stereo = stereo_node();
    if (stereo && stereo->active && stereo->quad_buffer_used) {
        // glClear reaches the selected draw buffer alone, so each back buffer is selected in turn
        // and the earlier choice is restored.
        const UINT32 previous = draw_buffer;
        set_draw_buffer(GL_BACK_LEFT);
        qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        set_draw_buffer(GL_BACK_RIGHT);
        qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        set_draw_buffer(previous);
        return;
    }
    qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void clear_screen()
{
    // Nothing to do when the frame clears the colour itself. With no hook the answer is false and
    // the clears below run.
    if (ask(render_service.clear_screen_color_now))
        return;
    clear_stereo_buffers();
    clear_stereo_buffers();
}

}  // namespace draw

void stereo_render_field_eyes(stereo_frame_state* stereo)
{
    stereo_frame_state& s = stereo ? *stereo : stereo_absent;
    if (!s.active) {
        s.right_buffer = false;
        s.field_first = true;
        s.field_for_update = true;
        s.right_eye = s.eye_swap;
        draw::render_field_eye();
        return;
    }
    if (s.quad_buffer_used) {
        s.right_buffer = false;
        // Both eyes are drawn within one frame, so only the first field carries the update flag;
        // otherwise anything stepped per update would advance twice.
        s.field_first = true;
        s.field_for_update = true;
        s.right_eye = s.eye_swap;
        draw::render_field_eye();
        s.right_buffer = true;
        s.right_eye = !s.eye_swap;
        // A node switched off by the first field draws the second as a first.
        s.field_first = !s.active;
        s.field_for_update = !s.active;
        draw::render_field_eye();
        return;
    }
    // One eye per frame, the buffers alternating. Each frame has a single field, so each one
    // updates.
    if (s.do_flip) {
        s.right_buffer = !s.right_buffer;
        // The eye equals the buffer side unless eye_swap is on: the right buffer shows the right
        // eye with it off and the left eye with it on.
        s.right_eye = s.right_buffer != s.eye_swap;
        s.field_first = !s.right_buffer;
        s.field_for_update = true;
        draw::render_field_eye();
        return;
    }
    // With neither quad buffer nor flip, the side last selected is kept and drawn again.
    s.right_eye = s.right_buffer != s.eye_swap;
    s.field_first = !s.right_buffer;
    s.field_for_update = true;
    draw::render_field_eye();
}

void render_view_caption(C_PCHAR text)
{
    if (render_service.camera_caption == nullptr || !render_service.camera_caption(text))
        print_error("%s() No cur Cam", "render_view_caption");
}

// ---------------------------------------------------------------- frame end

namespace {

INT64 refresh_period_ns()
{
    // The display is asked once, on the first call, and the answer is kept for the whole run. 144
    // Hz gives 6944444 ns; a rate of 0 or less counts as 60 Hz and gives 16666666 ns.
    static const INT64 period = [] {
        const INT32 hz = system_display_refresh_hz();
        return static_cast<INT64>(1000000000) / (hz > 0 ? hz : 60);
    }();
    return period;
}

}  // namespace

void render_after()
{
    frame_range after_range;
    after_range.open("After RENDER", COLOR_AFTER);

    call(render_service.net_frame_end);
    call(render_service.dialog_wrappers_update);

    // Key values last for one frame: they are cleared after the field has been drawn, so the next
    // frame does not see the same press again.
    keyboard_double_alt = 0;
    keyboard_alphabet_out = 0;
    keyboard_ascii_out = 0;
    keyboard_special_out = 0;

    // Snapshots are taken before the swap is announced and are told which buffer was drawn,
    // because a back buffer's content is undefined after a swap.
    if (render_service.snap_shoot && ask(render_service.snap_shoot_pending))
        render_service.snap_shoot(draw_buffer);
    snapshot_frame_end(draw_buffer);
    call(render_service.film_start_notice);

    // A frame drawn over the previous one without erasing it is not swapped
    // while no_erase_force_no_swap is on.
    const bool clears = ask(render_service.clear_screen_color_now);
    // With swapping on, a frame that does not clear is held back only while no_erase_force_no_swap
    // is set. The result also selects the buffer of the next field.
    swap_this_frame = GOL::swap_buffer && (clears || !GOL::no_erase_force_no_swap);
    // The release store lets a thread that loads the flag with acquire see what this one wrote
    // before it.
    frame_swap_flag.store(swap_this_frame, std::memory_order_release);
    after_range.close();

    if (GOL::vsync_update && GOL::vsync_can) {
        // The driver is called when the known state differs from the wish; a state that is neither
        // 0 nor 1 gets a call in both cases.
        if (GOL::vsync_asked && GOL::vsync_state != 1)
            GOL::OS::enable_vsync();
        else if (!GOL::vsync_asked && GOL::vsync_state != 0)
            GOL::OS::disable_vsync();
    }
    // Where the context can't switch vertical sync (no swap-control
    // extension, as on a virtual server), the swaps keep the pace that
    // vertical sync would give: the display's refresh rate, 60 Hz when the
    // server gives none.
    if (GOL::vsync_update && !GOL::vsync_can)
        system_swap_pace_set(GOL::vsync_asked ? refresh_period_ns() : 0);

    frame_range post_range;
    post_range.open("Post SWAP", COLOR_POST_SWAP);
    frames_rendered += 1;
    update_frame_rate_average();
    if (print_frame_rate_on) {
        render_meter_print();
        if (frames_rendered % 100 == 0)
            print_good_news("just rendered frame %d", frames_rendered);
    }
    in_frame = false;
    post_range.close();

    frame_range end_range;
    end_range.open("End RENDER", COLOR_END);
    // Cleared at the very end, so a reload request stays visible through the whole frame.
    if (g_lua_master)
        g_lua_master->reload_all_trig = false;
    if (GOL::error_check)
        check_gl("While after flatland");
    clock_print_running_time();
    GOL::gpu_memory_update();
    update_working_set();
    c_pref::poll_triggers();
    call(render_service.compute_task_end);
    call(render_service.vr_frame_end);
    end_range.close();
}

// No buffer is swapped here; frame_swap_flag carries the decision to whoever does it.
void render_frame()
{
    render_begin();
    draw::render_field();
    render_after();
}

// ---------------------------------------------------------------- start

void render_area_create()
{
    // The record is static, so the pointer stays valid and nobody frees it. Until this call
    // render_area is null and frames run without drawing.
    render_area_record = render_area_rec{};
    render_area = &render_area_record;
}

void render_pass_plug()
{
    // Until this runs, these hooks are null unless set elsewhere, and call() skips them.
    render_service.texture_flux_update = texture_flux_frame_update;
    render_service.opencv_update = opencv_update;
    render_classes_plug();
    camera_nodes_plug();
    qvk_env::env_services.render_nodes_release = render_nodes_release;
    connex_frame_current = connex_frame;
}

void frame_pass_reset()
{
    // Resets the records without touching GL: with draw_buffer at 0 the next field selects its
    // buffer afresh. The plugged hooks and render_area stay as they are.
    in_frame = false;
    swap_this_frame = false;
    draw_buffer = 0;
    multisample_on = false;
    view_type_cur = VIEW_MAIN;
    frames_rendered = 0;
    picking_current = nullptr;
    multi_screen_on = true;
    traxs_update_allowed = true;
    trax_time = 0.0f;
    texture_matrix_changed = false;
    render_geometry = render_area_geometry{};
    view_viewport = view_viewport_rec{};
    sleep_render_before = false;
    sleep_render_before_millisec = 0;
    frame_render_index = 0;
    frame_render_verbose = false;
    frame_time_in_sec = 0.0f;
    frame_per_sec = 0.0f;
    print_frame_rate_on = false;
    stereo_absent = stereo_frame_state{};
}

// ---------------------------------------------------------------- window to render area
// Whether a window point falls in the render area or the main view, and its
// place in the render area. View thread only.
namespace {

bool between(FLOAT32 v, FLOAT32 a, FLOAT32 b)
{
    // Takes the two bounds in either order and includes both: 5 lies between 10 and 0.
    return (v >= a && v <= b) || (v >= b && v <= a);
}

// A user-interface camera that exists, is not locked and is active.
bool ui_camera_usable()
{
    const c_quorvelcam* ui = c_quorvelcam::ui;
    return ui != nullptr && !ui->ui_lock && ui->_active;
}

}  // namespace

namespace draw {

INT32 render_area_hit(INT32 x, INT32 y)
{
    const render_area_geometry& g = render_geometry;
    const FLOAT32 fx = static_cast<FLOAT32>(x);
    // Window points count y from the top while the geometry counts from the bottom: in a 900-high
    // window, y 100 becomes 800.
    const FLOAT32 yb = g.window_h - static_cast<FLOAT32>(y);
    // Returns 0 outside a clean render area widened by 10 pixels, 1 for the main view and 2 for
    // the rest or when no interface camera is usable. Without clean render, 0 is never returned.
    if (clean_render &&
        (!between(fx, g.x - 10, g.window_w + 10) || !between(yb, g.y - 10, g.window_h + 10)))
        return 0;
    if (!ui_camera_usable())
        return 2;
    if (app_view_type() != VIEW_TYPE_FOUR)
        return 1;
    // In a 1600 by 900 window split at (800, 450), the point (1000, 100) becomes (1000, 800) and
    // gives 1; (200, 100) gives 2.
    return between(fx, g.cx, g.window_w) && between(yb, g.cy, g.window_h) ? 1 : 2;
}

bool is_in_main_view(INT32 x, INT32 y)
{
    if (!ui_camera_usable())
        return false;
    if (app_view_type() != VIEW_TYPE_FOUR)
        return true;
    const render_area_geometry& g = render_geometry;
    return between(static_cast<FLOAT32>(x), g.cx, g.window_w) && between(static_cast<FLOAT32>(y), g.cy, g.window_h);
}

bool frame_fits_window()
{
    if (render_area == nullptr)
        return true;
    // False after a resize until the next field recomputes the geometry. Both sides convert the
    // same integers, so the exact comparison of floats holds.
    return render_geometry.window_w == static_cast<FLOAT32>(render_area->width) &&
           render_geometry.window_h == static_cast<FLOAT32>(render_area->height);
}

void window_to_render_xy(double* u, double* v, INT32 x, INT32 y)
{
    const render_area_geometry& g = render_geometry;
    const bool four = app_view_type() == VIEW_TYPE_FOUR;
    // Cut to whole pixels, as the viewport origin is. The result runs from 0 to 1 from the lower
    // left and is not clamped outside the area. In a plain 1600 by 900 view the point (400, 225)
    // gives u 0.25 and v 0.75; an area without size gives 0.
    const INT32 ox = static_cast<INT32>(four ? g.cx : g.x);
    const INT32 oy = static_cast<INT32>(four ? g.cy : g.y);
    *u = g.w > 0 ? (x - ox) / static_cast<double>(g.w) : 0.0;
    *v = g.h > 0 ? (static_cast<double>(g.window_h) - oy - y) / g.h : 0.0;
}

}  // namespace draw

// The overlay pass: layout of the three areas, the focus, info and curve
// drawing, the logo and the captions; the object's set-up and teardown.
// Sections: layout, texts, GL state, areas, logo and label, life.
// View thread only, with the GL context current while drawing.
#include "ui/overlay.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>

#include "base/clock.h"
#include "base/print.h"
#include "base/spy.h"
#include "base/strnum.h"
#include "draw/sin_table.h"
#include "draw/text.h"
#include "draw/text_stroke.h"
#include "draw/turb_dist_graph.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_state.h"
#include "gol/core/gol_start.h"
#include "lua/lua_wrap.h"
#include "object/param_focus.h"
#include "object/param_list.h"
#include "object/root.h"
#include "files/ui_settings.h"
#include "files/pref/pref.h"
#include "render/frame_pass.h"
#include "render/frame_services.h"
#include "tree/app_object.h"
#include "tree/viewport.h"
#include "ui/dadozidi.h"
#include "ui/snap.h"
#include "gol/core/gol_shader.h"
#include "image/img_2d.h"

overlay_state_rec overlay_state;
void (*overlay_cursor_set)() = nullptr;

namespace {

constexpr INT32 LOGO_SIZE = 128;
// The logo picture: 128 x 128 RGBA bytes, made once (a ring in the overlay's
// colours on a transparent ground).
UINT8 logo_pixels[LOGO_SIZE * LOGO_SIZE * 4];
bool logo_made = false;

void logo_make()
{
    if (logo_made)
        return;
    for (INT32 y = 0; y < LOGO_SIZE; y++) {
        for (INT32 x = 0; x < LOGO_SIZE; x++) {
            const double dx = x - 63.5, dy = y - 63.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            UINT8* p = logo_pixels + (y * LOGO_SIZE + x) * 4;
            const bool ring = r > 40 && r < 48;
            const bool dot = r < 10;
            p[0] = ring ? 255 : 40;
            p[1] = ring ? 64 : 200;
            p[2] = ring ? 255 : 255;
            p[3] = (ring || dot) ? 160 : 0;
        }
    }
    logo_made = true;
}

// Makes a size positive by moving its offset; false when it is zero.
// The layout's sums and products saturate at the 32-bit range (a NaN gives
// 0): the rows that feed them take any 32-bit value or float.
INT32 clamp_int(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return INT32(-2147483647 - 1);
    return static_cast<INT32>(v);
}

INT32 sum(INT64 a, INT64 b, INT64 c = 0)
{
    return clamp_int(static_cast<double>(a + b + c));
}

bool normalize(INT32& offset, INT32& size)
{
    if (size < 0) {
        offset = sum(offset, size);
        size = clamp_int(-static_cast<double>(size));
    }
    return size != 0;
}

const FLOAT32* color4(const FLOAT32* c, FLOAT32 out[4])
{
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = overlay_pref.character_Blend ? c[3] : 1.0f;
    return out;
}

void set_color4(const FLOAT32* c)
{
    FLOAT32 v[4];
    color4(c, v);
    GOL::set_color(v[0], v[1], v[2], v[3]);
}

void set_cap(GLenum cap, bool on, bool& shadow)
{
    if (shadow == on)
        return;
    if (on)
        qgl::glEnable(cap);
    else
        qgl::glDisable(cap);
    shadow = on;
}

// The text colour rows 5 .. 8 from the overlay's Info, Error, OFF and ON.
void text_colors_from_pref()
{
    for (INT32 k = 0; k < 4; k++) {
        FLOAT32 v[4];
        color4(overlay_pref.character_color + 4 * k, v);
        text_colors[5 + k] = {v[0], v[1], v[2], v[3]};
    }
    text_color_invalidate();
}

// The shading of an area's background with the gradient switch: the focus
// area runs from its top edge (High) to its bottom edge (Low), the info area
// from its right edge (High) to its left edge (Low).
enum class back_shade { top_down, right_left };

// A quad strip over a box of w x h, the High edge first, then (with the
// gradient switch) the Low edge, and the frame line.
void draw_background(FLOAT32 w, FLOAT32 h, back_shade shade)
{
    const overlay_pref_rec& o = overlay_pref;
    const bool top_down = shade == back_shade::top_down;
    qgl::glBegin(GL_QUAD_STRIP);
    set_color4(o.back_color_high);
    if (top_down) {
        qgl::glVertex2f(w, h);
        qgl::glVertex2f(0, h);
    } else {
        qgl::glVertex2f(w, 0);
        qgl::glVertex2f(w, h);
    }
    if (o.Interface_Gradient)
        set_color4(o.back_color_low);
    if (top_down) {
        qgl::glVertex2f(w, 0);
        qgl::glVertex2f(0, 0);
    } else {
        qgl::glVertex2f(0, 0);
        qgl::glVertex2f(0, h);
    }
    qgl::glEnd();
    // glColor inside glBegin/glEnd leaves GL's colour where the shadow has it.
    if (o.Back_line) {
        set_color4(o.back_line_color);
        qgl::glBegin(GL_LINE_LOOP);
        qgl::glVertex2f(0, h);
        qgl::glVertex2f(0, 0);
        qgl::glVertex2f(w, 0);
        qgl::glVertex2f(w, h);
        qgl::glEnd();
    }
}

void apply_area(c_viewport* v, const overlay_rect& r)
{
    if (v) {
        v->x = r.x;
        v->y = r.y;
        v->size_x = r.width;
        v->size_y = r.height;
        v->valid = r.shown;
        v->apply();
    } else {
        GOL::set_viewport(r.x, r.y, r.width, r.height);
    }
}

void copy_area(c_viewport* v, const overlay_rect& r)
{
    if (v == nullptr)
        return;
    v->x = r.x;
    v->y = r.y;
    v->size_x = r.width;
    v->size_y = r.height;
    v->valid = r.shown;
}

// Prints a text in a projection of the area whose unit is unit_x by unit_y
// pixels (a character cell of the text output), its line standing on the
// pen at (x, y) in those units. The frame is the area's pixels.
void print_in_units(C_PCHAR text, FLOAT32 unit_x, FLOAT32 unit_y, FLOAT32 x, FLOAT32 y)
{
    const text_cell_scope cell(unit_x, unit_y);
    qgl::glPushMatrix();
    // The cell's line hangs below the pen: its top is one unit above the
    // line it stands on.
    qgl::glTranslatef(x * unit_x, (y + 1) * unit_y, 0);
    text_begin();
    text_print(text);
    text_end();
    qgl::glPopMatrix();
}

}  // namespace

// ---------------------------------------------------------------- layout

void overlay_layout(INT32 window_width, INT32 window_height, INT32 main_view_y)
{
    overlay_state_rec& s = overlay_state;
    const overlay_pref_rec& o = overlay_pref;
    s.char_width = o.character_size_x;
    s.char_height = o.character_size_y;

    overlay_rect& f = s.focus;
    f.width = clamp_int(static_cast<double>(static_cast<FLOAT32>(o.character_zone) * s.char_width * 1.2f *
                                            o.draw_focus_scale_x));
    f.height = clamp_int(static_cast<double>(static_cast<FLOAT32>(window_height) * o.draw_focus_scale_y));
    f.x = o.draw_focus_offset_x;
    f.y = o.draw_focus_offset_y;
    f.shown = normalize(f.x, f.width) & normalize(f.y, f.height);
    const INT32 focus_w = f.shown ? f.width : 0;

    overlay_rect& i = s.info;
    i.x = sum(f.x, focus_w, o.draw_info_offset_x);
    if (!f.shown)
        i.x = sum(o.draw_focus_offset_x, o.draw_info_offset_x);
    i.width = clamp_int(static_cast<double>(static_cast<FLOAT32>(INT64(window_width) - i.x) * o.draw_info_scale_x));
    i.height = clamp_int(static_cast<double>(o.message_character_size_factor_y * s.char_height *
                                             (static_cast<FLOAT32>(o.message_line_nb) + 0.2f) *
                                             o.draw_info_scale_y));
    i.y = o.draw_info_offset_y;
    i.shown = normalize(i.x, i.width) & normalize(i.y, i.height);

    overlay_rect& c = s.curve;
    if (o.Draw_Curve) {
        c.x = sum(f.shown ? f.x : o.draw_focus_offset_x, focus_w);
        // Above the info area's band, shown or not.
        c.y = sum(i.y, i.height);
        c.width = sum(window_width, -INT64(c.x));
        c.height = sum(main_view_y, -INT64(c.y));
        c.shown = c.width >= 1 && c.height >= 1;
    } else {
        c = overlay_rect{};
    }
}

// ---------------------------------------------------------------- texts

std::string overlay_timer_text(double seconds, bool snap_active, bool snap_shooting)
{
    const double a = std::fabs(seconds);
    const INT32 minutes = static_cast<INT32>(std::floor(a / 60.0));
    const INT32 secs = static_cast<INT32>(std::floor(std::fmod(a, 60.0)));
    const INT32 frames = static_cast<INT32>(std::floor(std::fmod(25.0 * a, 25.0)));
    const char sep = frames < 12 ? ':' : ' ';
    char b[16];
    b[0] = seconds < 0 ? '-' : ' ';
    strnum::make(b + 1, 2, minutes);
    b[3] = sep;
    strnum::make(b + 4, 2, secs);
    b[6] = sep;
    strnum::make(b + 7, 2, frames);
    b[9] = 0;
    std::string out(b);
    if (snap_active)
        out += snap_shooting ? " Shooting" : " Looping";
    return out;
}

std::string overlay_clock_text(double t, INT32 hour, INT32 minute, INT32 second)
{
    const double frac = t - std::floor(t);
    const INT32 quarter = static_cast<INT32>(std::floor(24.0 * frac)) % 24 / 6;
    static const char* const templates[4] = {"-xx xx xx", " xx-xx xx", " xx xx-xx", " xx xx xx-"};
    char b[16];
    std::snprintf(b, sizeof b, "%s", templates[quarter]);
    strnum::make(b + 1, 2, hour);
    strnum::make(b + 4, 2, minute);
    strnum::make(b + 7, 2, second);
    return b;
}

// ---------------------------------------------------------------- GL state

void dadozidi_gl_state()
{
    const overlay_pref_rec& o = overlay_pref;
    GOL::state_cache_rec& sc = GOL::state_cache;
    // Both polygon modes fill, or line under the wireframe switch.
    GOL::reset_state();
    if (GOL::program_bound != 0)
        GOL::use_program(0);
    qgl::glDisable(GL_TEXTURE_2D);
    GOL::disable_lighting();
    set_cap(GL_DEPTH_TEST, false, sc.depth_test);
    set_cap(GL_STENCIL_TEST, false, sc.stencil_test);
    GOL::logic_op_disable();
    set_cap(GL_ALPHA_TEST, GOL::alpha_test_allow, sc.alpha_test);
    if (GOL::alpha_test_allow)
        qgl::glAlphaFunc(GL_GREATER, 0.0001f);
    set_cap(GL_BLEND, true, sc.blend);
    qgl::glBlendEquation(GL_FUNC_ADD);
    GOL::set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    set_cap(GL_LINE_SMOOTH, o.character_Line_Smooth, sc.line_smooth);
    GOL::set_line_width(o.character_Line_Size > 0 ? o.character_Line_Size : 0.0001f);
    GOL::set_shade_model(o.Interface_Gradient ? GL_SMOOTH : GL_FLAT);
}

// ---------------------------------------------------------------- areas

void dadozidi_render_info()
{
    set_print_where("dadozidi render info");
    const overlay_pref_rec& o = overlay_pref;
    const overlay_state_rec& s = overlay_state;
    const overlay_rect& r = s.info;
    apply_area(viewport_info, r);
    GOL::set_ortho_2d(1, 1, 0, 0);
    dadozidi_gl_state();
    if (s.back_forced || o.Interface_Back_Focus)
        draw_background(1, 1, back_shade::right_left);
    if (o.draw_info_lua)
        c_lua_wrap::do_fn_pass_ii("qvk.dadozidi.hook_draw_info", r.width, r.height);

    // The texts in projections of the area: f pixels a unit across, the
    // messages and the timer one line of message_line_nb a unit up; the
    // frame rate and the clock twice as wide and a line of
    // max(message_line_nb / 2, 1) a unit up, so they come out larger.
    const FLOAT32 f = o.message_character_size_factor_x * s.char_width;
    const INT32 n = std::max(1, o.message_line_nb);
    if (!(f > 0) || r.width <= 0 || r.height <= 0)
        return;
    const FLOAT32 width = static_cast<FLOAT32>(r.width), height = static_cast<FLOAT32>(r.height);
    const FLOAT32 L = width * 0.5f / f;
    const FLOAT32 M = std::max(static_cast<FLOAT32>(n) * 0.5f, 1.0f);
    const FLOAT32 line_unit = height / static_cast<FLOAT32>(n);
    GOL::set_ortho_2d(width, height, 0, 0);
    text_colors_from_pref();
    text_set_color(5, false, false);
    if (o.Draw_Fps) {
        // The half-second averages of the render and swap meters: steady
        // enough to read, where the last frame's rates change every frame.
        char b[64];
        std::snprintf(b, sizeof b, "FPS %2.1f|%2.1f", static_cast<double>(get_frame_per_sec_average()),
                      static_cast<double>(get_frame_per_sec_with_swap_average()));
        print_in_units(b, 2 * f, height / M, L - 17.2f, 0);
    }
    if (o.Draw_Clock) {
        clock_update_date();
        const std::string c = overlay_clock_text(clock_time, date_hour, date_minute, date_second);
        print_in_units(c.c_str(), 2 * f, height / M, L / 2, 0);
    }
    if (o.Draw_Frame || o.Draw_TimeCode) {
        c_snap* snap = c_snap::instance;
        const std::string t = overlay_timer_text(clock_time, snap && snap->is_active_flag(), snap && snap->is_shooting());
        print_in_units(t.c_str(), f, line_unit, 1, 0);
    } else if (o.Draw_mess) {
        for (INT32 k = 0; k < n; k++) {
            const console_color_rec color = print_history_color(k + 1);
            text_rgba c{color.red, color.green, color.blue, 1.0f};
            text_colors[13] = c;
            text_color_invalidate();
            text_set_color(13, false, false);
            char line[512];
            std::snprintf(line, sizeof line, "%s", print_history_text(k + 1));
            for (char* p = line; *p; p++)
                if (*p == '\n' || *p == '\r')
                    *p = 0;
            print_in_units(line, f, line_unit, 1, static_cast<FLOAT32>(k));
        }
        text_colors_reset();
    }
}

void dadozidi_render_focus()
{
    set_print_where("dadozidi render focus");
    const overlay_pref_rec& o = overlay_pref;
    const overlay_state_rec& s = overlay_state;
    const overlay_rect& r = s.focus;
    apply_area(viewport_focus, r);
    const FLOAT32 W = s.char_width > 0 ? static_cast<FLOAT32>(r.width) / s.char_width : 0;
    const FLOAT32 H = s.char_height > 0 ? static_cast<FLOAT32>(r.height) / s.char_height : 0;
    GOL::set_ortho_2d(W, H, 0, 0);
    dadozidi_gl_state();
    if (s.back_forced || o.Interface_Back_Focus)
        draw_background(W, H, back_shade::top_down);
    if (o.draw_focus_lua)
        c_lua_wrap::do_fn_pass_ii("qvk.dadozidi.hook_draw_focus", static_cast<INT32>(W), static_cast<INT32>(H));
    stereo_frame_state* stereo = render_service.stereo ? render_service.stereo() : nullptr;
    if (stereo && stereo->active) {
        const bool first = !stereo->right_eye;
        const FLOAT32 cx = W / 2 + (first ? 1.5f : -1.5f);
        GOL::set_color(1, 1, 1, 1);
        qgl::glBegin(GL_QUADS);
        qgl::glVertex2f(cx - 1, H - 1);
        qgl::glVertex2f(cx + 1, H - 1);
        qgl::glVertex2f(cx + 1, H - 0.5f);
        qgl::glVertex2f(cx - 1, H - 0.5f);
        const FLOAT32 x0 = first ? 0 : W - 1;
        qgl::glVertex2f(x0, H - 1);
        qgl::glVertex2f(x0 + 1, H - 1);
        qgl::glVertex2f(x0 + 1, H);
        qgl::glVertex2f(x0, H);
        qgl::glEnd();
    }

    // The list in pixels of the area, from the top line down.
    GOL::set_ortho_2d(static_cast<FLOAT32>(r.width), static_cast<FLOAT32>(r.height), 0, 0);
    param_list_panel.height = static_cast<FLOAT32>(r.height);
    param_list_panel.line_height = s.char_height;
    param_list_panel.char_width = s.char_width;
    param_list_panel.sliders = o.character_Slider;
    param_list_panel.scale_name[0] = o.character_comment_scale_x;
    param_list_panel.scale_name[1] = o.character_comment_scale_y;
    param_list_panel.scale_owner[0] = o.character_comment_trax_scale_x;
    param_list_panel.scale_owner[1] = o.character_comment_trax_scale_y;
    text_colors_from_pref();
    const FLOAT32 column = o.character_Slider ? 36.0f : 1.0f;
    qgl::glPushMatrix();
    qgl::glTranslatef(column * s.char_width, static_cast<FLOAT32>(r.height), 0);
    c_obj_ui* obj = param_focus_get_list_obj();
    if (obj)
        param_list_draw_text(obj);
    else {
        text_begin();
        dadozidi_status_line();
        text_end();
    }
    qgl::glPopMatrix();
    text_colors_reset();
}

namespace {

void render_curve()
{
    const overlay_pref_rec& o = overlay_pref;
    const overlay_state_rec& s = overlay_state;
    apply_area(viewport_curve, s.curve);
    GOL::set_ortho_2d(1, 1, 0, 0);
    // The focus area's hook may have left another mode: the background is
    // filled, or outlined under the wireframe switch.
    GOL::set_polygon_mode_front(GL_FILL);
    if (s.back_forced || o.Interface_Back_Curve) {
        qgl::glBegin(GL_QUAD_STRIP);
        set_color4(o.back_color_low);
        qgl::glVertex2f(0, 1);
        qgl::glVertex2f(0, 0);
        if (o.Interface_Gradient)
            set_color4(o.back_color_high);
        qgl::glVertex2f(1, 1);
        qgl::glVertex2f(1, 0);
        qgl::glEnd();
    }
    GOL::set_line_width(1);
    for (INT32 n = 8; n >= 0; n--) {
        const FLOAT32 a = 0.2f * ((n % 4) ? 0.7f : 1.0f) * ((n % 2) ? 0.7f : 1.0f);
        GOL::set_color(1, 1, 1, o.character_Blend ? a : 1.0f);
        qgl::glBegin(GL_LINES);
        qgl::glVertex2f(0, 0.12375f * static_cast<FLOAT32>(n));
        qgl::glVertex2f(1, 0.12375f * static_cast<FLOAT32>(n));
        qgl::glEnd();
    }
    // The trax curves of every module and layers group, in the unit square.
    if (c_app::cur)
        c_app::cur->draw_traxs();
    GOL::set_line_width(o.character_Line_Size > 0 ? o.character_Line_Size : 0.0001f);
}

}  // namespace

void dadozidi_render()
{
    if (overlay_state.object == nullptr)
        return;
    const spy_range_scope range("Callback RENDER", 0xFF00C0C0u);
    set_print_where("dadozidi render");
    if (GOL::b_error_check_frame)
        GOL::check_error(GL_NO_ERROR, "While before flatland");
    const overlay_pref_rec& o = overlay_pref;
    overlay_state_rec& s = overlay_state;
    const INT32 ww = static_cast<INT32>(render_geometry.window_w);
    const INT32 wh = static_cast<INT32>(render_geometry.window_h);
    const INT32 main_y = viewport_render ? viewport_render->y : static_cast<INT32>(render_geometry.y);
    overlay_layout(ww, wh, main_y);
    // The overlay lays its text out in character cells of its own, in
    // pixels; the scene's text keeps the units of its frame.
    const text_cell_scope cell(s.char_width, s.char_height);
    copy_area(viewport_focus, s.focus);
    copy_area(viewport_info, s.info);
    copy_area(viewport_curve, s.curve);
    dadozidi_gl_state();
    for (INT32 k = 0; k < 3; k++) {
        double x = 2.0 * clock_time + 0.33 * k;
        x -= std::floor(x);
        s.text_phase[k] = 0.5f * sin_turn(x);
    }
    text_focus_update(clock_time);
    s.back_forced = render_service.clear_screen_color_now ? render_service.clear_screen_color_now() : true;
    if (!o.character_Blend) {
        set_cap(GL_ALPHA_TEST, false, GOL::state_cache.alpha_test);
        set_cap(GL_BLEND, false, GOL::state_cache.blend);
    } else if (GOL::alpha_test_allow) {
        // The blended overlay drops fragments below 0.001 (the areas'
        // own state lowers it again for their texts).
        qgl::glAlphaFunc(GL_GREATER, 0.001f);
    }
    // The cursor is chosen again each frame: hidden once the mouse stood
    // still long enough, the wait cursor while a box is open. Unchanged, the
    // choice asks nothing of the display.
    if (overlay_cursor_set)
        overlay_cursor_set();
    // Each area names its own step while it draws; the rest is the
    // overlay's.
    if (Draw_Focus && s.focus.shown) {
        dadozidi_render_focus();
        set_print_where("dadozidi render");
    }
    if (o.Draw_Curve && s.curve.shown)
        render_curve();
    if (o.Draw_Info && s.info.shown) {
        dadozidi_render_info();
        set_print_where("dadozidi render");
    }
    // A change of the focus status waits for the overlay pass to reach the
    // window's title.
    param_focus_status_draw();
    GOL::reset_state();
    // Back to the render area's viewport for what the frame draws after;
    // the turbulence graph spans it, over the areas.
    if (viewport_render)
        viewport_render->apply();
    if (turb_dist_graph_show)
        turb_dist_graph_draw();
    if (GOL::b_error_check_frame)
        GOL::check_error(GL_NO_ERROR, "While render::flatland()");
}

// ---------------------------------------------------------------- logo and label

void dadozidi_draw_logo()
{
    if (!overlay_pref.Draw_Logo || overlay_state.object == nullptr || overlay_state.logo == nullptr)
        return;
    // Over the main view's pixels (the whole window without one).
    INT32 x = 0, y = 0;
    INT32 w = static_cast<INT32>(render_geometry.window_w);
    INT32 h = static_cast<INT32>(render_geometry.window_h);
    if (viewport_render != nullptr) {
        x = viewport_render->x;
        y = viewport_render->y;
        w = viewport_render->size_x;
        h = viewport_render->size_y;
    }
    if (w <= 0 || h <= 0)
        return;
    GOL::set_viewport(x, y, w, h);
    GOL::set_ortho_2d(static_cast<FLOAT32>(w), static_cast<FLOAT32>(h), 0, 0);
    if (overlay_state.logo_list == 0) {
        overlay_state.logo_list = GOL::gen_lists(1);
        if (overlay_state.logo_list == 0) {
            print_error("glGenLists() didn't generate list");
            return;
        }
        qgl::glNewList(overlay_state.logo_list, GL_COMPILE);
        qgl::glRasterPos2f(10, 0);
        overlay_state.logo->draw();
        qgl::glEndList();
    }
    GOL::state_cache_rec& sc = GOL::state_cache;
    const bool blend = sc.blend, alpha = sc.alpha_test, depth = sc.depth_test;
    set_cap(GL_BLEND, true, sc.blend);
    GOL::set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    set_cap(GL_ALPHA_TEST, GOL::alpha_test_allow, sc.alpha_test);
    set_cap(GL_DEPTH_TEST, false, sc.depth_test);
    qgl::glCallList(overlay_state.logo_list);
    set_cap(GL_BLEND, blend, sc.blend);
    set_cap(GL_ALPHA_TEST, alpha, sc.alpha_test);
    set_cap(GL_DEPTH_TEST, depth, sc.depth_test);
}

void dadozidi_draw_label(C_PCHAR text)
{
    if (text == nullptr)
        return;
    GOL::state_cache_rec& sc = GOL::state_cache;
    const bool blend = sc.blend, alpha = sc.alpha_test, depth = sc.depth_test;
    set_cap(GL_BLEND, false, sc.blend);
    set_cap(GL_ALPHA_TEST, false, sc.alpha_test);
    set_cap(GL_DEPTH_TEST, false, sc.depth_test);
    GOL::disable_lighting();
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glPushMatrix();
    qgl::glLoadIdentity();
    qgl::glOrtho(-100, 100, -100, 100, -15, 15);
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glPushMatrix();
    qgl::glLoadIdentity();
    qgl::glTranslatef(-99, -99 + 6, 15);
    {
        const text_cell_scope cell(overlay_state.char_width, overlay_state.char_height);
        text_begin();
        text_print(text);
        text_end();
    }
    qgl::glPopMatrix();
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glPopMatrix();
    qgl::glMatrixMode(GL_MODELVIEW);
    set_cap(GL_BLEND, blend, sc.blend);
    set_cap(GL_ALPHA_TEST, alpha, sc.alpha_test);
    set_cap(GL_DEPTH_TEST, depth, sc.depth_test);
}

void dadozidi_toggle_curve()
{
    overlay_pref.Draw_Curve = !overlay_pref.Draw_Curve;
    print_switch_bool("Viewport curve", overlay_pref.Draw_Curve);
}

FLOAT32 dadozidi_char_aspect()
{
    return overlay_state.char_height != 0 ? overlay_state.char_width / overlay_state.char_height : 0;
}

FLOAT32 dadozidi_char_aspect_inv()
{
    return overlay_state.char_width != 0 ? overlay_state.char_height / overlay_state.char_width : 0;
}

// ---------------------------------------------------------------- life

void dadozidi_init()
{
    overlay_state_rec& s = overlay_state;
    if (s.object == nullptr) {
        c_obj_ui* node = c_root::pref_node();
        s.object = c_obj_ui::obj_new<c_dadozidi>(node);
        if (s.object == nullptr)
            return;
    }
    // The logo picture: 128 x 128 RGBA bytes (512 a row) over the built-in
    // pixels, which it does not own.
    logo_make();
    if (s.logo == nullptr) {
        s.logo = new (std::nothrow) c_img_2d();
        if (s.logo)
            s.logo->init_from_mem(LOGO_SIZE, LOGO_SIZE, qvk::RGBA_INT8, logo_pixels);
    }
    c_viewport** areas[3] = {&viewport_focus, &viewport_info, &viewport_curve};
    for (INT32 k = 0; k < 3; k++) {
        if (*areas[k] == nullptr)
            *areas[k] = c_obj_ui::obj_new<c_viewport>(s.object);
        if (pref_links.viewport[k + 1] == nullptr)
            pref_links.viewport[k + 1] = *areas[k];
    }
}

void dadozidi_release()
{
    overlay_state_rec& s = overlay_state;
    if (s.logo_list != 0) {
        GOL::delete_list(s.logo_list);
        s.logo_list = 0;
    }
    delete s.logo;
    s.logo = nullptr;
    c_dadozidi* obj = s.object;
    s.object = nullptr;
    for (INT32 k = 1; k < 4; k++)
        pref_links.viewport[k] = nullptr;
    delete obj;  // its viewports go with it and clear their pointers
}

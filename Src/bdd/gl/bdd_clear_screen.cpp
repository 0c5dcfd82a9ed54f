// The clear-screen module (bdd_clear_screen.h): factory, colour table and
// parameter table, update, the clears and the trail, and the operations on
// the global object. View thread only, with the GL context current for draw.
#include "bdd/gl/bdd_clear_screen.h"

#include <GL/gl.h>

#include <cfloat>
#include <cmath>

#include "base/print.h"
#include "bdd/gl/gl_module_settings.h"
#include "draw/prim_base.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_state.h"
#include "gol/fbo/fbo_module.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

constexpr FLOAT32 F_MAX = FLT_MAX;  // 3.40282347e+38
// -2^31 is a power of two, so a float holds it exactly; the upper bound has to stop short of 2^31
// instead.
constexpr FLOAT32 I32_MIN = -2147483648.0f;
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31

const char* const color_names[c_bdd_clear_screen::COLOR_NB + 1] = {
    "CUSTOM", "BLACK", "Grey25", "Grey50", "Grey75", "WHITE",
    "RED",    "GREEN", "BLUE",   "CYAN",   "YELLOW", "MAGENTA", nullptr};

// Red, green, blue and an unread fourth float; entry 0 is computed.
const FLOAT32 color_table[c_bdd_clear_screen::COLOR_NB][4] = {
    {0, 0, 0, 1},          {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 1},
    {0.75f, 0.75f, 0.75f, 1}, {1, 1, 1, 1}, {1, 0, 0, 1},             {0, 1, 0, 1},
    {0, 0, 1, 1},          {0, 1, 1, 1}, {1, 1, 0, 1},             {1, 0, 1, 1},
};

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 FP32 = param_type::Fp32;

// Each row: its storage (null: the header row, bound to the name), type,
// name, default, minimum, maximum, options.
#define CLEAR_ROWS(ROW)                                                                      \
    ROW(nullptr, param_type::Reference, "name_symbo", 0, 0, 0, nullptr)                     \
    ROW(&o->_active, BOOL, "active", 1, 0, 1, nullptr)                                      \
    ROW(&o->viewport_only, BOOL, "viewport_only", 0, 0, 1, nullptr)                         \
    ROW(&o->color, BOOL, "color", 1, 0, 1, nullptr)                                         \
    ROW(&o->color_index, param_type::Symbolic, "color_index", 1, 0, 11, color_names)        \
    ROW(&o->color_red, FP32, "color_red", 0, -F_MAX, F_MAX, nullptr)                        \
    ROW(&o->color_green, FP32, "color_green", 0, -F_MAX, F_MAX, nullptr)                    \
    ROW(&o->color_blue, FP32, "color_blue", 0, -F_MAX, F_MAX, nullptr)                      \
    ROW(&o->color_grey, FP32, "color_grey", 0, -F_MAX, F_MAX, nullptr)                      \
    ROW(&o->color_alpha, FP32, "color_alpha", 1, -F_MAX, F_MAX, nullptr)                    \
    ROW(&o->trail_time, FP32, "trail_time", 1, 0, F_MAX, nullptr)                           \
    ROW(&o->trail_fps, FP32, "trail_fps", 30, 0, F_MAX, nullptr)                            \
    ROW(&o->trail_alpha, FP32 | PARAM_TYPE_LOCKED, "trail_alpha", 0, -F_MAX, F_MAX, nullptr) \
    ROW(&o->depth, BOOL, "depth", 1, 0, 1, nullptr)                                         \
    ROW(&o->depth_value, FP32, "depth_value", 1, 0, 1, nullptr)                             \
    ROW(&o->stencil, BOOL, "stencil", 0, 0, 1, nullptr)                                     \
    ROW(&o->stencil_value, param_type::Int32, "stencil_value", 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&o->accum, BOOL, "accum", 0, 0, 1, nullptr)

// The default is also the value a new object starts with.
const c_param_def clear_params[] = {
#define CLEAR_DEF(storage, type, name, def, min, max, options) {type, name, def, def, min, max, nullptr, options},
    CLEAR_ROWS(CLEAR_DEF)
#undef CLEAR_DEF
};
// The row list expands twice, here into definitions and in param_attach into storage addresses,
// and the two are matched by index alone. A new row therefore goes into CLEAR_ROWS once, with
// PARAM_NB raised to match.
static_assert(sizeof(clear_params) / sizeof(clear_params[0]) == c_bdd_clear_screen::PARAM_NB,
              "the clear-screen module has 18 rows");

// The trail's quad strip, shared by every object.
c_prim_base<2> trail_strip;

// The verbose line of one clear while the trace is on.
void trace(C_PCHAR what, const c_obj_ui* obj)
{
    if (verbose_bdd_clear_screen)
        print_verbose("------CLEAR_SCREEN %s\t%s", what, obj->_name.c_str());
}

// Which buffers the drawing target has: the bound frame buffer object's
// attachments, else the window's pixel format.
struct target_buffers {
    bool color = false;
    bool depth = false;
    bool stencil = false;
};

// Asks the target what it owns, so that draw leaves out the colour, depth or stencil clear when
// there is no such buffer. A bound frame buffer object decides alone: the window's bit counts are
// not looked at then.
target_buffers buffers_of_target()
{
    target_buffers b;
    if (const c_fbo* f = c_fbo::current) {
        b.color = f->color_attachment_nb() > 0;
        b.depth = f->has_depth_buffer();
        b.stencil = f->has_stencil_buffer();
        return b;
    }
    b.color = GOL::bit_nb_red > 0;
    b.depth = GOL::bit_nb_depth > 0;
    b.stencil = GOL::bit_nb_stencil > 0;
    return b;
}

// The quad over the whole viewport in the clear colour with the trail's
// alpha, the GL state set for it and put back afterwards.
void draw_trail(const FLOAT32 rgba[4], FLOAT32 alpha)
{
    // Fetched before any state changes, because this call also builds the strip that
    // trail_strip.draw uses further down.
    const FLOAT32* vertices = c_bdd_clear_screen::trail_vertices();
    // Kept because the pushes and pops below switch the matrix mode; the last lines put this one
    // back.
    const INT32 mode = GOL::matrix_mode_cur;
    GOL::set_matrix_mode_projection();
    // Each matrix is pushed twice, on GL's own stack and on the layer's mirror of it. Both need
    // the matching pop at the end, or the mirror stops agreeing with GL.
    qgl::glPushMatrix();
    GOL::push_matrix();
    GOL::set_matrix_mode_modelview();
    qgl::glPushMatrix();
    GOL::push_matrix();

    // The level sets the program aside and records the colour.
    GOL::c_attrib_stack::push();
    GOL::texture_units_off();
    GOL::disable_lighting();
    // With the depth test off, GL neither rejects the quad nor writes its depth, so a depth clear
    // made just before stays intact.
    GOL::set_switch(GOL::SWITCH_DEPTH_TEST, false);
    GOL::set_switch(GOL::SWITCH_ALPHA_TEST, false);
    GOL::set_polygon_mode_front(GL_FILL);
    GOL::set_switch(GOL::SWITCH_BLEND, true);
    GOL::set_switch(GOL::SWITCH_CULL_FACE, false);
    GOL::set_front_face(GL_CCW);
    GOL::set_switch(GOL::SWITCH_COLOR_LOGIC_OP, false);
    qgl::glBlendEquation(GL_FUNC_ADD);
    // Through the shadow: a later pair the shadow names is then sent again.
    GOL::set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The blend gives colour x alpha + old x (1 - alpha). With black and alpha 0.25, a pixel of
    // 0.8 becomes 0.6, then 0.45 on the next frame.
    GOL::set_color(rgba[0], rgba[1], rgba[2], alpha);
    // Matches the strip's own coordinates, x from 0 to 1 and y from 0 to 16, so the strip fills
    // the viewport at any size.
    GOL::set_ortho_2d(1, static_cast<FLOAT32>(c_bdd_clear_screen::TRAIL_BAND_NB));
    // When the strip could not be allocated only the drawing is skipped; the pops below still have
    // to run to balance the pushes.
    if (vertices != nullptr)
        trail_strip.draw(GL_QUAD_STRIP, c_bdd_clear_screen::TRAIL_VERTEX_NB);
    GOL::c_attrib_stack::pop();

    // The pops go in the reverse order of the pushes. The mode is chosen before each one because
    // glPopMatrix acts on the stack of the current mode.
    GOL::set_matrix_mode_modelview();
    qgl::glPopMatrix();
    GOL::pop_matrix();
    GOL::set_matrix_mode_projection();
    qgl::glPopMatrix();
    GOL::pop_matrix();
    if (mode == GOL::MATRIX_MODE_PROJECTION)
        GOL::set_matrix_mode_projection();
    else if (mode == GOL::MATRIX_MODE_TEXTURE)
        GOL::set_matrix_mode_texture();
    else
        GOL::set_matrix_mode_modelview();
}

}  // namespace

// Set by create_global and reset by the destructor; the free functions at the end of the file test
// it on each call.
c_bdd_clear_screen* c_bdd_clear_screen::global = nullptr;
void (*c_bdd_clear_screen::scissor_to_viewport)() = nullptr;

c_factory_base* c_bdd_clear_screen::get_factory()
{
    static c_factory<c_bdd_clear_screen> factory("bdd_clear_screen", c_bdd::get_factory(), "Clear screen",
                                                 "bdd_clear_screen", "sub_menu=\"Render\";");
    return &factory;
}

C_PCHAR c_bdd_clear_screen::color_name(INT32 i)
{
    return (i >= 0 && i < COLOR_NB) ? color_names[i] : nullptr;
}

// Refuses entry 0 and leaves rgb untouched then, which is how update learns that it must compute
// the custom colour itself.
bool c_bdd_clear_screen::color_of(INT32 index, FLOAT32 rgb[3])
{
    if (index < 1 || index >= COLOR_NB)
        return false;
    for (int k = 0; k < 3; k++)
        rgb[k] = color_table[index][k];
    return true;
}

c_bdd_clear_screen::c_bdd_clear_screen(c_factory_base* factory) : c_bdd(factory)
{
    trail_alpha = -1;
    param_init_with(clear_params, PARAM_NB);
}

c_bdd_clear_screen::~c_bdd_clear_screen()
{
    // Only the global object clears the pointer. Instances held by layers or frame buffer objects
    // can go away without disturbing it.
    if (global == this)
        global = nullptr;
}

void c_bdd_clear_screen::param_attach()
{
    // With fewer rows than PARAM_NB the loop below would ask for parameters that do not exist.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_name_param();
    c_bdd_clear_screen* o = this;
    void* const values[] = {
#define CLEAR_VALUE(storage, ...) storage,
        CLEAR_ROWS(CLEAR_VALUE)
#undef CLEAR_VALUE
    };
    // Entry i belongs to row i, as both come from CLEAR_ROWS. The header row's null is skipped,
    // since attach_name_param has dealt with that row.
    for (INT32 i = 0; i < PARAM_NB; ++i)
        if (values[i])
            _params.get_param(i)->value = values[i];
}

void c_bdd_clear_screen::update()
{
    if (!_active)
        return;
    // The number of frames in which the trail halves the contrast: 30 frames a second for 1 second
    // gives 30.
    const FLOAT32 n = trail_fps * trail_time;
    // Written as a negation so that a NaN product lands here too, along with zero and negative
    // ones. No fade can be computed from them, so the colour is cleared outright.
    if (!(n > 0)) {
        trail_alpha = 1;
        clear_color_now = true;
    } else {
        // Solves (1 - alpha)^n = 1/2. For n = 30, alpha is about 0.0228: each frame keeps 0.9772
        // of the contrast, and 0.9772^30 is about 0.5.
        trail_alpha = static_cast<FLOAT32>(1.0 - std::exp(-std::log(2.0) / n));
        // A very small n rounds alpha to 1, for instance n = 0.03. The quad would then hide
        // everything, so a real clear replaces it even when color is off.
        clear_color_now = trail_alpha >= 1 ? true : color;
    }
    FLOAT32 rgb[3];
    if (!color_of(color_index, rgb)) {
        // "CUSTOM" (and an index outside the table, taken as it).
        rgb[0] = color_grey * color_red;
        // The grey scales all three components: grey 0.5 with green 0.8 gives 0.4. With grey at
        // its default of 0 the custom colour is black whatever the components are.
        rgb[1] = color_grey * color_green;
        rgb[2] = color_grey * color_blue;
    }
    clear_rgba[0] = rgb[0];
    clear_rgba[1] = rgb[1];
    clear_rgba[2] = rgb[2];
    clear_rgba[3] = color_alpha;
}

void c_bdd_clear_screen::draw()
{
    if (!_active)
        return;
    // Queried on each draw, because the same object may be drawn into the window and into a frame
    // buffer object.
    const target_buffers target = buffers_of_target();
    GLbitfield mask = 0;
    if (clear_color_now && target.color) {
        trace("color", this);
        qgl::glClearColor(clear_rgba[0], clear_rgba[1], clear_rgba[2], clear_rgba[3]);
        // glClear obeys the colour mask, so a channel left masked by earlier drawing would keep
        // its old content.
        GOL::set_color_mask(true, true, true, true);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth && target.depth) {
        trace("depth", this);
        // glClear obeys the depth write flag as well; with writes off the depth bit in the mask
        // would have no effect.
        GOL::set_depth_write(true);
        qgl::glClearDepth(depth_value);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil && target.stencil) {
        trace("stencil", this);
        qgl::glClearStencil(stencil_value);
        // Only the lowest stencil bit is cleared.
        qgl::glStencilMask(1);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // glClear ignores the viewport but respects the scissor box, so the box is what confines the
    // clears. It has to be in place before glClear, and it bounds the trail too.
    if (viewport_only) {
        if (scissor_to_viewport)
            scissor_to_viewport();
        else
            print_null_pointer("c_viewport::do_scissor");
        GOL::set_switch(GOL::SWITCH_SCISSOR_TEST, true);
    }
    // Asked for without a look at the target. The value written is GL's current accumulation clear
    // value, which is not set here.
    if (accum)
        mask |= GL_ACCUM_BUFFER_BIT;
    // One call clears all the requested buffers together; with nothing requested GL is not called.
    if (mask != 0)
        qgl::glClear(mask);
    // Runs after the depth and stencil clears and instead of the colour clear, blending over what
    // the colour buffer still holds from before.
    if (!clear_color_now) {
        trace("trail", this);
        draw_trail(clear_rgba, trail_alpha);
    }
    // After a viewport-only draw the scissor test ends off, whatever it was on entry.
    if (viewport_only && GOL::get_switch(GOL::SWITCH_SCISSOR_TEST))
        GOL::set_switch(GOL::SWITCH_SCISSOR_TEST, false);
}

const FLOAT32* c_bdd_clear_screen::trail_vertices()
{
    // The strip never changes once built, so enough capacity means it is ready and the same
    // pointer is returned.
    if (trail_strip.vertex != nullptr && trail_strip.vertex_nb_max >= static_cast<UINT32>(TRAIL_VERTEX_NB))
        return trail_strip.vertex;
    if (!trail_strip.room(TRAIL_VERTEX_NB))
        return nullptr;
    // 17 steps for 16 bands, each writing a pair of neighbouring vertices through one pointer. For
    // k = 3, vertex 6 is (0, 3) and vertex 7 is (1, 3).
    for (INT32 k = 0; k <= TRAIL_BAND_NB; k++) {
        FLOAT32* v = trail_strip.at(static_cast<UINT32>(2 * k));
        v[0] = 0;
        v[1] = static_cast<FLOAT32>(k);
        v[2] = 1;
        v[3] = static_cast<FLOAT32>(k);
    }
    return trail_strip.vertex;
}

c_bdd_clear_screen* c_bdd_clear_screen::create_global()
{
    // A repeated call returns the existing object instead of making a second one.
    if (global != nullptr)
        return global;
    global = new (std::nothrow) c_bdd_clear_screen();
    if (global == nullptr)
        ::print_error("%s() can't allocate object", "c_obj_ui::obj_new");
    return global;
}

void clear_screen_plug()
{
    // Stores the function rather than its result, so frame buffer objects can reach the factory
    // later. The call on the next line builds the factory right away.
    c_fbo::clear_screen_factory = &c_bdd_clear_screen::get_factory;
    c_bdd_clear_screen::get_factory();
}

// ---------------------------------------------------------------------------
// The global object

void clear_screen_set_color(bool on)
{
    // Takes effect at the next update, which derives clear_color_now from it; a draw before that
    // still follows the old choice.
    if (c_bdd_clear_screen* g = c_bdd_clear_screen::global)
        g->color = on;
}

bool clear_screen_flip_color()
{
    c_bdd_clear_screen* g = c_bdd_clear_screen::global;
    if (g == nullptr)
        return false;
    g->color = !g->color;
    return g->color;
}

void clear_screen_set_depth(bool on)
{
    // Read directly by draw, so unlike the colour switch it needs no update first.
    if (c_bdd_clear_screen* g = c_bdd_clear_screen::global)
        g->depth = on;
}

bool clear_screen_flip_depth()
{
    c_bdd_clear_screen* g = c_bdd_clear_screen::global;
    if (g == nullptr)
        return false;
    g->depth = !g->depth;
    return g->depth;
}

void clear_screen_set_color_index(INT32 index)
{
    c_bdd_clear_screen* g = c_bdd_clear_screen::global;
    if (g == nullptr)
        return;
    // Out-of-range values go to the nearest end: -3 becomes 0 and 20 becomes 11. The new colour
    // shows after the next update.
    if (index < 0)
        index = 0;
    if (index >= c_bdd_clear_screen::COLOR_NB)
        index = c_bdd_clear_screen::COLOR_NB - 1;
    g->color_index = index;
}

void clear_screen_step_color_index(bool forward)
{
    c_bdd_clear_screen* g = c_bdd_clear_screen::global;
    if (g == nullptr || g->_params.data == nullptr)
        return;
    for (INT32 i = 0; i < g->_params.nb; i++) {
        c_param* p = g->_params.get_param(i);
        if (p->get_type() == param_type::Symbolic && param_text_equal_no_case(p->get_name(), "color_index")) {
            // Goes through the parameter instead of the field, so the wrap-around is the parameter
            // action's work. The return keeps a second match from being stepped too.
            c_param::do_action(p, forward ? param_action::Inc_loop : param_action::Dec_loop);
            return;
        }
    }
}

void clear_screen_global_update()
{
    // Has to run before clear_screen_global_draw in a frame, since draw uses only the colour and
    // alpha computed here.
    if (c_bdd_clear_screen* g = c_bdd_clear_screen::global)
        g->update();
}

void clear_screen_global_draw()
{
    if (c_bdd_clear_screen* g = c_bdd_clear_screen::global)
        g->draw();
}

bool clear_screen_global_color_now()
{
    const c_bdd_clear_screen* g = c_bdd_clear_screen::global;
    // Tells what the last update decided, not the current state of the color switch.
    return g != nullptr && g->clear_color_now;
}

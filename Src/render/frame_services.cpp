// Services around the frame (frame_services.h): the swap meter and the
// frame-rate averages, the switches and the retrace test, the flush of an
// unswapped frame, the plain drawing state and the application object's
// frame parameters. View thread only, with the GL context current.
#include "render/frame_services.h"

#include <GL/gl.h>

#include <cmath>

#include "base/clock.h"
#include "base/print.h"
#include "base/spy.h"
#include "draw/grid.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_texture.h"
#include "object/param.h"
#include "object/speed.h"
#include "platform/gl_proc.h"
#include "platform/system_context.h"
#include "render/frame_pass.h"

// Measures and publishes frame rates around the buffer swap, and saves and restores the GL state
// used for plain line drawing. The context's swap stops the swap meter through a hook,
// swap_meter_stop turns its last sample into the published figures, and update_frame_rate_average
// periodically reads the averages of both meters and restarts them. push_plain_state and
// pop_plain_state must be paired with the same slot, because the shading program travels through
// the slot while the other state travels through the attribute stack. GL changes go through the
// cached state in GOL::state_cache, so cache and context must agree.
FLOAT32 frame_time_in_sec_with_swap = 0.0f;
FLOAT32 frame_per_sec_with_swap = 0.0f;
FLOAT32 frame_per_sec_average = 85.0f;
FLOAT32 frame_per_sec_with_swap_average = 85.0f;
bool check_retrace_on = false;
c_speed* swap_speed = nullptr;

namespace {

// Program seconds of the last average update (none yet: far in the past).
FLOAT32 average_last_update = -1e30f;

// Accepts null because the swap meter may not exist. The minimum starts at the largest 32-bit
// value, so the first sample after a restart replaces it.
void meter_restart(c_speed* meter)
{
    if (meter == nullptr)
        return;
    meter->total = 0;
    meter->count = 0;
    meter->min = 0xFFFFFFFFu;
    meter->max = 0;
    meter->refresh_a = 76;
    meter->refresh_b = 50;
}

}  // namespace

// ---------------------------------------------------------------- meters

void swap_meter_create()
{
    if (swap_speed == nullptr)
        swap_speed = new c_speed(false, 0, nullptr, "", nullptr);
    // The hook captures nothing and reads swap_speed when called, returning 0 without a meter;
    // otherwise it returns the sample that stop has just closed.
    context_service.swap_meter_stop = []() -> UINT32 {
        if (swap_speed == nullptr)
            return 0;
        swap_speed->stop();
        return swap_speed->last;
    };
}

void swap_meter_release()
{
    // The hook is unplugged before the meter is deleted, so a later swap can't reach a freed
    // object.
    context_service.swap_meter_stop = nullptr;
    delete swap_speed;
    swap_speed = nullptr;
}

// Ends no timing itself: the sample was already closed by the hook, and this only computes and
// copies the figures.
void swap_meter_stop()
{
    if (swap_speed == nullptr)
        return;
    swap_speed->compute();
    frame_per_sec_with_swap = swap_speed->fps_last;
    frame_time_in_sec_with_swap = static_cast<FLOAT32>(swap_speed->last_seconds);
}

void update_frame_rate_average()
{
    const FLOAT32 now = static_cast<FLOAT32>(program_seconds_since_start());
    // With the last update at 10.0 s, a call at 10.3 returns here and one at 10.5 goes on. The
    // very low start value lets the first call through, and the absolute difference also lets an
    // update run if the clock moves back by half a second or more.
    if (std::fabs(now - average_last_update) < 0.5f)
        return;
    average_last_update = now;
    c_speed* render = render_meter();
    render->dirty = true;
    render->compute();
    frame_per_sec_average = render->fps_average;
    if (swap_speed) {
        swap_speed->dirty = true;
        swap_speed->compute();
        frame_per_sec_with_swap_average = swap_speed->fps_average;
    }
    // The restart comes after both averages are read, so each published average covers only the
    // samples since the previous update.
    meter_restart(render);
    meter_restart(swap_speed);
}

FLOAT32 get_frame_per_sec_average()
{
    return frame_per_sec_average;
}

FLOAT32 get_frame_per_sec_with_swap_average()
{
    return frame_per_sec_with_swap_average;
}

bool is_profiling()
{
    return spy_ranges_on;
}

// ---------------------------------------------------------------- switches

void flip_check_retrace()
{
    check_retrace_on = !check_retrace_on;
    print_switch_bool("Check Retrace", check_retrace_on);
}

void flip_print_stat_frame_rate()
{
    print_switch_bool("Print Stat on frame rate", render_meter_toggle_report());
}

bool test_swap_buffers_retrace()
{
    print_good_news("Starting to test SwapBuffers");
    c_speed meter(false, 0, nullptr, "", nullptr);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    const bool saved = check_retrace_on;
    // Both switches are forced on for the test frames; only check_retrace_on is put back at the
    // end.
    swap_this_frame = true;
    check_retrace_on = true;
    bool swapped = true;
    // A failed swap doesn't end the loop: the failure is remembered for the result, and the meter
    // still gets its ten samples for the report.
    for (INT32 i = 0; i < 10; i++) {
        meter.start();
        qgl::glClear(GL_COLOR_BUFFER_BIT);
        if (!system_gl_swap_current())
            swapped = false;
        meter.stop();
    }
    if (!swapped)
        print_error("%s() no current GL context to swap", "test_swap_buffers_retrace");
    print_good_news("You should get the monitor frequency just here");
    meter.dirty = true;
    meter.compute();
    meter.print_frame_rate();
    check_retrace_on = saved;
    return swapped;
}

// ---------------------------------------------------------------- flush

namespace draw {

void flush_if_no_swap()
{
    if (swap_this_frame)
        return;
    if (render_service.stereo) {
        const stereo_frame_state* s = render_service.stereo();
        // With quad buffers in use, the flush is skipped while right_buffer is false and happens
        // once it is true. A null or inactive stereo state falls through to the flush.
        if (s && s->active && s->quad_buffer_used && !s->right_buffer)
            return;
    }
    GOL::flush();
}

}  // namespace draw

// ---------------------------------------------------------------- plain state

namespace {

// The shadow is the cached value of the capability, passed by reference: an equal value costs no
// GL call, and a change updates both together.
void set_cap(GLenum cap, bool& shadow, bool on)
{
    if (shadow == on)
        return;
    if (on)
        qgl::glEnable(cap);
    else
        qgl::glDisable(cap);
    shadow = on;
}

// Puts back line smoothing, depth test, writing and function, blending and
// the blend pair as they were at the push.
void restore_plain(INT32)
{
    GOL::state_cache_rec& s = GOL::state_cache;
    // Arguments come off the stack in the reverse of the order push_plain_state added them: blend
    // destination first, line smoothing last. Adding a saved value means changing both lists at
    // mirrored places.
    const GLenum dst = static_cast<GLenum>(GOL::c_attrib_stack::take_arg_int());
    const GLenum src = static_cast<GLenum>(GOL::c_attrib_stack::take_arg_int());
    const bool blend = GOL::c_attrib_stack::take_arg_int() != 0;
    const GLenum func = static_cast<GLenum>(GOL::c_attrib_stack::take_arg_int());
    const bool mask = GOL::c_attrib_stack::take_arg_int() != 0;
    const bool depth = GOL::c_attrib_stack::take_arg_int() != 0;
    const bool smooth = GOL::c_attrib_stack::take_arg_int() != 0;
    set_cap(GL_LINE_SMOOTH, s.line_smooth, smooth);
    set_cap(GL_DEPTH_TEST, s.depth_test, depth);
    if (s.depth_mask != mask) {
        qgl::glDepthMask(mask ? GL_TRUE : GL_FALSE);
        s.depth_mask = mask;
    }
    if (s.depth_func != func) {
        qgl::glDepthFunc(func);
        s.depth_func = func;
    }
    set_cap(GL_BLEND, s.blend, blend);
    // A source factor of all one bits, pushed as -1 and cast back here, marks a pair that isn't
    // known, so the current blend pair is left alone.
    if (src != 0xFFFFFFFFu)
        GOL::set_blend_func(src, dst);
}

}  // namespace

namespace GOL {

void push_plain_state(program_state** slot)
{
    // 1. No shading program.
    program_state* program = program_cur;
    // The slot is written even when no program is current, so the matching pop finds null rather
    // than an old pointer.
    if (slot)
        *slot = program;
    if (program != nullptr) {
        use_program(0);
        program_cur = nullptr;
    }
    // 2, 3. The level (it also leaves only unit 0 active, untextured, and
    // records lighting, line width and colour).
    c_attrib_stack::push();
    state_cache_rec& s = state_cache;
    // The values are recorded before any of them is changed below, and inside the new level, so
    // that its pop hands them to restore_plain.
    c_attrib_stack::add_arg_int(s.line_smooth ? 1 : 0);
    c_attrib_stack::add_arg_int(s.depth_test ? 1 : 0);
    c_attrib_stack::add_arg_int(s.depth_mask ? 1 : 0);
    c_attrib_stack::add_arg_int(static_cast<INT32>(s.depth_func));
    c_attrib_stack::add_arg_int(s.blend ? 1 : 0);
    c_attrib_stack::add_arg_int(static_cast<INT32>(s.blend_src));
    c_attrib_stack::add_arg_int(static_cast<INT32>(s.blend_dst));
    c_attrib_stack::add_action(&restore_plain);

    set_cap(GL_LINE_SMOOTH, s.line_smooth, grid_settings.line_smooth && line_smooth_allow);
    set_line_width(grid_settings.line_width);
    // Without depth_allow the depth test, mask and function stay as the caller had them;
    // restore_plain then finds them equal and makes no GL call.
    if (depth_allow) {
        set_cap(GL_DEPTH_TEST, s.depth_test, true);
        if (!s.depth_mask) {
            qgl::glDepthMask(GL_TRUE);
            s.depth_mask = true;
        }
        if (s.depth_func != GL_LEQUAL) {
            qgl::glDepthFunc(GL_LEQUAL);
            s.depth_func = GL_LEQUAL;
        }
    }
    disable_lighting();
    set_cap(GL_BLEND, s.blend, false);
    // The pair is set although blending is off, so drawing code that enables blending inside the
    // level starts from ordinary alpha blending.
    set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void pop_plain_state(program_state** slot)
{
    // An empty stack skips only the pop; the program is still put back from the slot below.
    if (c_attrib_stack::get_level_index() < 0) {
        print_error("%s() GOL already empty, skipping this one", "GOL::pop_plain_state");
    } else {
        c_attrib_stack::pop();
    }
    program_state* program = slot ? *slot : nullptr;
    // A program without a GL name isn't bound, yet it still becomes program_cur. A null slot or a
    // null program leaves program_cur null.
    if (program != nullptr && program->gl_program != 0) {
        use_program(program->gl_program);
        program_send_samplers(program);
    }
    program_cur = program;
}

}  // namespace GOL

// Resets figures and the switch but leaves the swap meter and its samples in place. The next
// average update runs at once, since its last time is again far in the past.
void frame_services_reset()
{
    frame_time_in_sec_with_swap = 0.0f;
    frame_per_sec_with_swap = 0.0f;
    frame_per_sec_average = 85.0f;
    frame_per_sec_with_swap_average = 85.0f;
    check_retrace_on = false;
    average_last_update = -1e30f;
}


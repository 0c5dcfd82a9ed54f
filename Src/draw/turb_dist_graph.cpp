// The turbulence distribution's rescaling, range search and graph.
// View thread; the drawing with the GL context current.
#include "draw/turb_dist_graph.h"

#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "math/fn1d.h"
#include "math/noise_tools.h"

// Measures, rescales and plots the samples of the object turb_dist() returns, whose range_min and
// range_max tie the functions together. turb_dist_range sets these bounds from the samples, and
// both turb_dist_normalize and the strip trust them, so stale bounds give values outside 0 .. 1 or
// a curve outside its 0 .. 100 height. turb_dist_graph_draw prepares the GL state and leaves the
// vertices to turb_dist_graph_strip.
bool turb_dist_graph_show = false;

void turb_dist_normalize()
{
    c_fn1d_periodic_turb_dist& t = turb_dist();
    if (t.samples != nullptr && t.size > 0) {
        // With bounds -2 and 6 the factor is 1/8: a sample of 4 becomes 0.75, and 5 becomes 0.875
        // and is printed.
        const double span = static_cast<double>(t.range_max) - t.range_min;
        const FLOAT32 k = span != 0 ? static_cast<FLOAT32>(1 / span) : 0;
        for (INT32 i = 0; i < t.size; i++) {
            const FLOAT32 v = (t.samples[i] - t.range_min) * k;
            t.samples[i] = v;
            if (static_cast<double>(v) > 0.8)
                print_raw("%f ", v);
        }
    }
    // With these bounds a second call subtracts 0 and multiplies by 1, leaving the samples as they
    // are.
    t.range_min = 0;
    t.range_max = 1;
}

void turb_dist_range()
{
    c_fn1d_periodic_turb_dist& t = turb_dist();
    if (t.samples == nullptr || t.size < 1)
        return;
    FLOAT32 lower = t.samples[0], upper = t.samples[0];
    for (INT32 i = 0; i < t.size; i++) {
        const FLOAT32 v = t.samples[i];
        if (v > upper) {
            upper = v;
            print_debug("max = %f", v);
        } else if (v < lower) {
            lower = v;
            print_debug("min = %f", v);
        }
    }
    t.range_min = lower;
    t.range_max = upper;
}

void turb_dist_graph_strip()
{
    c_fn1d_periodic_turb_dist& t = turb_dist();
    const INT32 n = t.size;
    if (n < 1)
        return;
    const FLOAT32 span = t.range_max - t.range_min;
    const FLOAT32 scale = span != 0 ? 100 / span : 0;
    const FLOAT32 dx = 100.0f / static_cast<FLOAT32>(n);
    // The n steps together cover 1 / frequency: n = 4 and frequency 0.5 give dt = 0.5 and dx = 25,
    // the last vertex at x = 75.
    const FLOAT32 dt = t.frequency != 0 ? 1 / (static_cast<FLOAT32>(n) * t.frequency) : 0;
    FLOAT32 x = 0, at = 0;
    qgl::glBegin(GL_LINE_STRIP);
    for (INT32 i = 0; i < n; i++) {
        qgl::glVertex2f(x, (t.get(at) - t.range_min) * scale);
        x += dx;
        at += dt;
    }
    qgl::glEnd();
}

void turb_dist_graph_draw()
{
    if (GOL::texture_unit_cur && GOL::texture_unit_cur->enabled >= 1 && GOL::texture_unit_cur->enabled <= 3)
        GOL::texture_target_enable(0);
    GOL::disable_lighting();
    GOL::set_matrix_mode_modelview();
    GOL::push_matrix_gl();
    GOL::set_ortho_2d(100, 100, 6.25f, 6.25f);
    GOL::set_color(1, 0, 0, 1);
    turb_dist_graph_strip();
    GOL::pop_matrix_gl();
}

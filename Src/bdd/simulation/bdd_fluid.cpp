// The fluid module: its 47-row table and binding, the update that feeds the
// solver from the brushes and images, the single draw; and the drawer's
// fills, copy into the bank and velocity lines. View thread only.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/clock.h"
#include "base/mem.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/bdd_rows.h"
#include "bdd/img_bank.h"
#include "bdd/simulation/msa_fluid_drawer.h"
#include "bdd/simulation/msa_fluid_solver.h"
#include "bdd/simulation/simulation_modules.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_names.h"
#include "image/bind_img.h"
#include "image/img_2d.h"

const char* const fluid_draw_mode_titles[4] = {"kFluidDrawColor", "kFluidDrawMotion", "kFluidDrawSpeed",
                                                "kFluidDrawVectors"};

// Null until other code sets it. update tests the pointer before the call, so without it the mouse
// injects nothing.
bool (*c_bdd_fluid::mouse_in_view)(FLOAT32* u, FLOAT32* v) = nullptr;

namespace {

using namespace bdd_rows;

constexpr C_PCHAR UPDATE = "c_bdd_fluid::update";
// The names follow the order of the kFluidDraw modes that draw_single switches on, and the closing
// null ends the list.
const char* const render_names[] = {"Color", "Motion", "Speed", "Vector", nullptr};

// The one list of parameters, expanded twice: with BDD_ROW_DEF for the static table and with
// BDD_ROW_VALUE for the member pointers in param_bind. Both expansions share the order, so a row
// added here stays paired with its value. The group row has no value, hence its null pointer.
#define FLUID_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&image_dst_bind, Int32, "image_dst_bind", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&size_x, Int32, "size_x", 200, 128, 4, 1048576, nullptr, 0) \
    ROW(&size_y, Int32, "size_y", 200, 128, 4, 1048576, nullptr, 0) \
    ROW(&restart_trig, Bool, "restart_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&randomize_trig, Bool, "randomize_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&render, Symbolic, "render", 1, 0, 0, 3, render_names, 0) \
    ROW(&use_rgb, Bool, "use_rgb", 0, 1, 0, 1, nullptr, 0) \
    ROW(&use_alpha, Bool, "use_alpha", 0, 1, 0, 1, nullptr, 0) \
    ROW(&alpha_flip, Bool, "alpha_flip", 0, 1, 0, 1, nullptr, 0) \
    ROW(&wrap_x, Bool, "wrap_x", 1, 0, 0, 1, nullptr, 0) \
    ROW(&wrap_y, Bool, "wrap_y", 1, 0, 0, 1, nullptr, 0) \
    ROW(&time_factor, Fp32, "time_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&fade_speed, Fp32, "fade_speed", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&color_diffusion, Fp32, "color_diffusion", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&viscosity, Fp32, "viscosity", 1, 0.001f, 0, F_MAX, nullptr, 0) \
    ROW(&vorticity_confinement, Bool, "vorticity_confinement", 1, 0, 0, 1, nullptr, 0) \
    ROW(&solver_iteration_nb, Int32, "solver_iteration_nb", 1, 10, 1, 512, nullptr, 0) \
    ROW(nullptr, Group_closed, "Mouse_Blob_Inject...", 12, 0, 0, 0, nullptr, KEPT) \
    ROW(&inject_mouse, Bool, "inject_mouse", 0, 1, 0, 1, nullptr, 0) \
    ROW(&inject_blob, Bool, "inject_blob", 1, 0, 0, 1, nullptr, 0) \
    ROW(&inject_size_x, Fp32, "inject_size_x", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&inject_size_y, Fp32, "inject_size_y", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&inject_size_mouse, Fp32, "inject_size_mouse", 0.2f, 0.05f, 0, F_MAX, nullptr, 0) \
    ROW(&inject_size_blob, Fp32, "inject_size_blob", 2, 1, 0, F_MAX, nullptr, 0) \
    ROW(&inject_color, Bool, "inject_color", 0, 1, 0, 1, nullptr, 0) \
    ROW(&inject_color_factor, Fp32, "inject_color_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&inject_mouse_color_freq, Fp32, "inject_mouse_color_freq", 0.25f, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&inject_blob_color_freq, Fp32, "inject_blob_color_freq", 0.25f, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&inject_velocity, Bool, "inject_velocity", 0, 1, 0, 1, nullptr, 0) \
    ROW(&inject_velocity_factor, Fp32, "inject_velocity_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&smoke_src, Bool, "smoke_src", 0, 1, 0, 1, nullptr, 0) \
    ROW(&image_src, Bool, "image_src", 0, 1, 0, 1, nullptr, 0) \
    ROW(&image_src_bind, Int32, "image_src_bind", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&image_threshold, Fp32, "image_threshold", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&image_use_mouse_color, Bool, "image_use_mouse_color", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_color_factor, Fp32, "image_color_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&gradient_src, Bool, "gradient_src", 0, 1, 0, 1, nullptr, 0) \
    ROW(&gradient_src_bind, Int32, "gradient_src_bind", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&gradient_linear, Bool, "gradient_linear", 1, 0, 0, 1, nullptr, 0) \
    ROW(&gradient_factor, Fp32, "gradient_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_u, Fp32, "scale_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_v, Fp32, "scale_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_factor, Fp32, "scale_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&justify_u, Fp32, "justify_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&justify_v, Fp32, "justify_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&clamped, Bool, "clamped", 1, 0, 0, 1, nullptr, 0)

const c_param_def fluid_params[] = {FLUID_ROWS(BDD_ROW_DEF)};
// The constructor and param_bind both pass PARAM_NB as the length of their arrays, so a row added
// without raising it must stop the build.
static_assert(std::size(fluid_params) == c_bdd_fluid::PARAM_NB, "one row per parameter");

// The good-news lines of every frame, once per site, then counted.
c_print_repeat& step_repeat()
{
    // Built at the first call and kept until the program ends, so the counts carry over from frame
    // to frame and are shared by all fluid modules.
    static c_print_repeat rule;
    return rule;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    (void)text;
    print_good_news("%s (repeated %d times)", site, repeats);
}

void good_news_step(C_PCHAR line)
{
    // admit decides whether the line is printed now. tell_repeats is handed over as the callback
    // that reports a count for a line already seen.
    if (step_repeat().admit(line, tell_repeats))
        print_good_news("%s", line);
}

// The image of a bank slot, read from its file when needed, in any format
// the image's colour reads know (RGB, BGR, grey, with or without alpha);
// null for a bad slot or an image without enough data.
c_img_2d* bank_image(INT32 slot)
{
    if (bdd_img_bank == nullptr || !bdd_img_bank->is_index_valid(slot))
        return nullptr;
    c_img_2d* image = bdd_img_bank->img_at_loaded(slot);
    if (image == nullptr)
        return nullptr;
    // The fluid reads it on the CPU, frame after frame: marked so before the
    // checks, so that an image whose pixels an upload freed keeps them once
    // it has them again.
    image->cpu_keep = 1;
    if (image->data == nullptr || !image->is_valid(UPDATE))
        return nullptr;
    // The product is formed in 64 bits: a stride of 262144 bytes times 16384 rows is 2^32, which
    // would wrap to 0 in 32 bits and let a short buffer pass.
    const UINT64 need = static_cast<UINT64>(image->stride) * static_cast<UINT64>(image->height);
    if (image->data_size < need)
        return nullptr;
    return image;
}

}  // namespace

// ---------------------------------------------------------------- module

c_bdd_fluid::c_bdd_fluid(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(fluid_params, PARAM_NB);
}

c_bdd_fluid::~c_bdd_fluid()
{
    // The module owns both objects. The drawer only borrows the solver pointer, so it goes first
    // and never holds a pointer to a deleted solver.
    delete drawer;
    drawer = nullptr;
    delete solver;
    solver = nullptr;
}

void c_bdd_fluid::param_bind()
{
    attach_name_param();
    // The array is a temporary list of member addresses, in the same row order as fluid_params.
    void* const values[] = {FLUID_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Maps a number to a fully saturated colour with a period of 1, so any steadily growing value
// cycles through the wheel. For h = 2.25 the fraction is 0.25, s = 1.5, k = 1 and f = 0.5, which
// gives (0.5, 1, 0).
void c_bdd_fluid::hue(FLOAT32 h, FLOAT32 out[3])
{
    if (!(h >= 0 && h < 1)) {
        // trunc rounds toward zero, so a negative h leaves a negative fraction and needs the step
        // up: -0.25 becomes 0.75.
        h = h - std::trunc(h);
        if (h < 0)
            h += 1;
    }
    const FLOAT32 s = 6 * h;
    const INT32 k = static_cast<INT32>(s);
    const FLOAT32 f = s - static_cast<FLOAT32>(k);
    const FLOAT32 rows[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
    // Keeps the index inside the table. A tiny negative h can round to exactly 1 after the
    // addition above, which makes k = 6; it then uses the last row.
    const INT32 at = k >= 0 && k < 5 ? k : 5;
    out[0] = rows[at][0];
    out[1] = rows[at][1];
    out[2] = rows[at][2];
}

// Adds one brush stroke to the solver's source arrays (uPrev, vPrev, rPrev and so on), which the
// solver->update at the end of the frame follows. x and y are fractions of the grid, dx and dy the
// motion, width and height the full brush size as fractions of the grid.
void c_bdd_fluid::inject(FLOAT32 x, FLOAT32 y, FLOAT32 dx, FLOAT32 dy, FLOAT32 width, FLOAT32 height)
{
    // The motion must be longer than about 0.001 (its square is compared with 1e-6), so a brush at
    // rest adds neither velocity nor colour. Written as a negation, the test also turns away NaN.
    if (solver == nullptr || !solver->isInited() || !(dx * dx + dy * dy > 1e-6f))
        return;
    ofxMSAFluidSolver& s = *solver;
    // Half the brush in whole cells: 128 cells times a width of 0.05 times 0.5 is 3.2, so rx = 3
    // and the stroke spans 7 columns.
    INT32 rx = static_cast<INT32>(static_cast<FLOAT32>(s.NX) * width * 0.5f);
    INT32 ry = static_cast<INT32>(static_cast<FLOAT32>(s.NY) * height * 0.5f);
    // A negative size, such as a blob box whose top lies under its bottom, shrinks to radius 0,
    // which still covers one row or column.
    rx = rx < 0 ? 0 : rx;
    ry = ry < 0 ? 0 : ry;
    for (INT32 a = -rx; a <= rx; a++)
        for (INT32 b = -ry; b <= ry; b++) {
            // Dividing by rx + 1 avoids a division by zero for a one-cell brush and leaves the
            // outermost cells some weight: with rx = 3, a = 3 gives 0.75.
            const FLOAT32 qa = static_cast<FLOAT32>(a) / static_cast<FLOAT32>(rx + 1);
            const FLOAT32 qb = static_cast<FLOAT32>(b) / static_cast<FLOAT32>(ry + 1);
            const FLOAT32 q = qa * qa + qb * qb;
            // Cuts the rectangle to an ellipse. With both radii 3, the corner cell gives 0.5625 +
            // 0.5625 = 1.125 and is skipped.
            if (q >= 1)
                continue;
            // w is the relative distance from the centre, so the factor 1 - w below falls from 1
            // in the middle toward 0 at the rim; at a = 3, b = 0 it is 0.25.
            const FLOAT32 w = std::sqrt(q);
            // Positions count over NX + 2 columns because the grid has a border cell on each side
            // of its NX inner ones.
            const FLOAT32 fx = x * static_cast<FLOAT32>(s.NX + 2) + static_cast<FLOAT32>(a);
            const FLOAT32 fy = y * static_cast<FLOAT32>(s.NY + 2) + static_cast<FLOAT32>(b);
            // Tested as floats before the conversion, so that a far-off or NaN position never
            // reaches the integer cast. The part of a brush beyond the grid is dropped, not
            // wrapped round.
            if (!(fx > -1 && fy > -1 && fx < static_cast<FLOAT32>(s.NX + 2) && fy < static_cast<FLOAT32>(s.NY + 2)))
                continue;
            const INT32 ci = static_cast<INT32>(fx), cj = static_cast<INT32>(fy);
            if (ci < 0 || cj < 0 || ci > s.NX + 1 || cj > s.NY + 1)
                continue;
            const INT32 k = s.index(ci, cj);
            if (inject_velocity) {
                // Added, not assigned, so that several blobs, the mouse and the images can overlap
                // within one frame. The factor NX turns a motion given as a fraction of the grid
                // into cells.
                s.uPrev[k] += dx * (1 - w) * inject_velocity_factor * static_cast<FLOAT32>(s.NX);
                s.vPrev[k] += dy * (1 - w) * inject_velocity_factor * static_cast<FLOAT32>(s.NY);
            }
            if (inject_color) {
                const FLOAT32 amount = inject_color_factor * (1 - w);
                if (use_rgb) {
                    s.rPrev[k] += amount * inject_rgb[0];
                    // use_rgb is the module's parameter, rgbMode the solver's own state, which
                    // update brings in line through enableRGB before any injection. Green and blue
                    // are written only when the solver is in colour mode.
                    if (s.rgbMode) {
                        s.gPrev[k] += amount * inject_rgb[1];
                        s.bPrev[k] += amount * inject_rgb[2];
                    }
                } else {
                    // Without colour the single channel takes the plain amount; the hue in
                    // inject_rgb plays no part.
                    s.rPrev[k] += amount;
                }
            }
        }
}

namespace {

// The image window over the grid: the sample position of the first row and
// column and the steps.
struct image_window {
    FLOAT32 u0, v0, du, dv;
};

// Works out which part of the image the grid shows. With scale 2 and justify 0 on 128 columns, du
// = 1/254 and u0 = 0.5 - 0.25 + half a step, so the grid spans about 0.25 to 0.75 and the image
// appears twice as large.
image_window window_of(const c_bdd_fluid& m, INT32 nx, INT32 ny)
{
    const FLOAT32 su = m.scale_u * m.scale_factor, sv = m.scale_v * m.scale_factor;
    image_window w;
    w.du = 1 / (static_cast<FLOAT32>(nx - 1) * su);
    w.dv = 1 / (static_cast<FLOAT32>(ny - 1) * sv);
    // Maps justify from -1..1 to 0..1. At scale 2, -1 starts the window at the image's low edge
    // and 1 starts it at 0.5. At scale 1 the two terms of u0 cancel and justify has no effect.
    const FLOAT32 cu = 0.5f * m.justify_u + 0.5f, cv = 0.5f * m.justify_v + 0.5f;
    w.u0 = cu - cu / su + 0.5f * w.du;
    w.v0 = cv - cv / sv + 0.5f * w.dv;
    return w;
}

bool outside(FLOAT32 t)
{
    // The negated form counts NaN as outside.
    return !(t >= 0 && t <= 1);
}

}  // namespace

// Adds the image's colours to the colour sources of the inner cells, one nearest sample per cell.
// The amount is per call and does not depend on the elapsed time.
void c_bdd_fluid::add_image(c_img_2d* image)
{
    if (image == nullptr || solver == nullptr || !solver->isInited())
        return;
    // Read on the CPU: an upload keeps its pixels, whatever the "free when
    // on board" preference.
    image->cpu_keep = 1;
    ofxMSAFluidSolver& s = *solver;
    const image_window win = window_of(*this, s.NX, s.NY);
    FLOAT32 v = win.v0;
    // The steps of v and u sit in the loop headers so that a continue still advances them;
    // otherwise the sample position would drift away from the cell.
    for (INT32 j = 1; j <= s.NY; j++, v += win.dv) {
        FLOAT32 u = win.u0;
        for (INT32 i = 1; i <= s.NX; i++, u += win.du) {
            if (clamped && (outside(u) || outside(v)))
                continue;
            FLOAT32 c[3];
            image->get_valid_color3r_from_uv_nearest(c, u, v, clamped);
            // The second component alone decides, before tint and factor are applied. The
            // comparison is strict, so at threshold 0 a black pixel adds nothing.
            if (!(c[1] > image_threshold))
                continue;
            for (INT32 n = 0; n < 3; n++) {
                if (image_use_mouse_color)
                    c[n] *= inject_rgb[n];
                c[n] *= image_color_factor;
            }
            const INT32 k = s.index(i, j);
            s.rPrev[k] += c[0];
            if (s.rgbMode) {
                s.gPrev[k] += c[1];
                s.bPrev[k] += c[2];
            }
        }
    }
}

// Turns brightness slopes of the image into velocity. The gradient is subtracted, so a positive
// gradient_factor pushes the fluid from bright to dark and a negative one from dark to bright.
void c_bdd_fluid::add_gradient(c_img_2d* image)
{
    if (image == nullptr || solver == nullptr || !solver->isInited())
        return;
    image->cpu_keep = 1;
    ofxMSAFluidSolver& s = *solver;
    const image_window win = window_of(*this, s.NX, s.NY);
    // Ratio of the full grid sides, border included: a 256 by 128 grid gives 258 / 130, about
    // 1.98. It weights only the vertical component.
    const FLOAT32 aspect = static_cast<FLOAT32>(s.NX + 2) / static_cast<FLOAT32>(s.NY + 2);
    FLOAT32 v = win.v0;
    for (INT32 j = 1; j <= s.NY; j++, v += win.dv) {
        FLOAT32 u = win.u0;
        for (INT32 i = 1; i <= s.NX - 1; i++, u += win.du) {
            if (clamped && (outside(u) || outside(v)))
                continue;
            FLOAT32 grad[2] = {0, 0};
            if (gradient_linear)
                image->get_gradient_from_uv_linear(grad, u, v, clamped, COMPO_LUMINANCE);
            else
                image->get_gradient_from_uv_nearest(grad, u, v, clamped, COMPO_LUMINANCE);
            const INT32 k = s.index(i, j);
            s.uPrev[k] -= gradient_factor * grad[0] * static_cast<FLOAT32>(s.NX);
            s.vPrev[k] -= static_cast<FLOAT32>(s.NY) * gradient_factor * aspect * grad[1];
        }
    }
}

// One simulation step: create or resize, fetch the target image, measure time, serve the triggers,
// set the solver's parameters, add the sources, then advance the solver. The sources must come
// before the last step, which is why the order matters.
void c_bdd_fluid::update()
{
    // A null drawer marks the first update; drawer and solver are created together here and live
    // until the destructor.
    if (drawer == nullptr) {
        print_good_news("bdd_fluid step 1");
        drawer = new ofxMSAFluidDrawer();
        print_good_news("bdd_fluid step 2");
        solver = new ofxMSAFluidSolver();
        // The solver gets its size before createTexture, which reads NX and NY from it and leaves
        // the buffer empty if the solver is not initialized.
        solver->init(size_x, size_y);
        print_good_news("bdd_fluid step 3");
        drawer->solver = solver;
        drawer->createTexture();
        solver->reset();
    }
    good_news_step("bdd_fluid step 4");
    if (solver == nullptr)
        return;
    good_news_step("bdd_fluid step 5");
    if (size_x != solver->NX || size_y != solver->NY) {
        solver->setSize(size_x, size_y);
        // The pixel buffer is sized from the grid, so it must be remade after each change of size,
        // once the solver has the new one.
        drawer->createTexture();
    }
    // A grid the solver refused has no picture either.
    drawer->image = bdd_img_bank && solver->isInited()
                        ? bdd_img_bank->get_img(image_dst_bind, qvk::RGBA_INT8, size_x, size_y, true, nullptr, UPDATE)
                        : nullptr;
    const FLOAT64 now = clock_time;
    // A further update at the same clock value keeps the last elapsed time instead of computing 0.
    if (now != last_time) {
        elapsed = now - last_time;
        last_time = now;
        // The clock ran backwards, as when a timeline loops. From 10 to 0.02 the difference is
        // -9.98, so it is replaced by now - time_last, or by 0 if that is negative too, and the
        // fluid restarts in this same update.
        if (elapsed < 0) {
            elapsed = now - time_last;
            if (elapsed < 0)
                elapsed = 0;
            restart_trig = true;
        }
    }
    if (restart_trig) {
        if (drawer->isFluidReady())
            solver->reset();
        else
            print_debug("ofxMSAFluidDrawer::reset() - Fluid not ready");
        // Cleared even when the fluid was not ready, so a request is served or dropped once and
        // does not linger.
        restart_trig = false;
    }
    if (randomize_trig) {
        solver->randomizeColor();
        randomize_trig = false;
    }
    // Must precede the injections, which test rgbMode to choose the channels they write.
    solver->enableRGB(use_rgb);
    solver->setDeltaT(static_cast<FLOAT32>(time_factor * elapsed));
    solver->setFadeSpeed(fade_speed);
    solver->setVisc(viscosity);
    solver->setColorDiffusion(color_diffusion);
    solver->setVorticityConfinement(vorticity_confinement);
    solver->setSolverIterations(solver_iteration_nb);
    solver->setWrap(wrap_x, wrap_y);
    // With neither colour nor velocity to inject, the tracker is not even asked for its blobs.
    if (inject_blob && (inject_color || inject_velocity)) {
        c_bdd* tracker = blob_target_of(blob_tracker_id);
        if (tracker != nullptr) {
            tracker->get_tracked_blobs(tracked);
            for (const tracked_blob& b : tracked) {
                // The colour follows from the blob's id, so it stays the same for as long as the
                // id does. At a frequency of 0.1, ids 3 and 13 share a hue.
                hue(static_cast<FLOAT32>(b.id) * inject_blob_color_freq, inject_rgb);
                inject(b.x, b.y, b.dx, b.dy, (b.right - b.left) * inject_size_x * inject_size_blob,
                       (b.top - b.bottom) * inject_size_y * inject_size_blob);
            }
        }
    }
    // Computed even when the mouse injects nothing, since add_image may tint with it, and after
    // the blob loop, which overwrites inject_rgb. At a frequency of 0.1 the hue completes a turn
    // every 10 units of clock_time.
    hue(static_cast<FLOAT32>(now) * inject_mouse_color_freq, inject_rgb);
    FLOAT32 mu = 0, mv = 0;
    if (inject_mouse && (inject_color || inject_velocity) && mouse_in_view && mouse_in_view(&mu, &mv)) {
        // At the first sighting the previous position is set to the current one, so the motion is
        // zero and inject returns without a stroke from some arbitrary start point.
        if (!mouse_seen) {
            mouse_prev_u = mu;
            mouse_prev_v = mv;
            mouse_seen = true;
        }
        inject(mu, mv, mouse_prev_u - mu, mouse_prev_v - mv, inject_size_mouse * inject_size_x,
               inject_size_mouse * inject_size_y);
        mouse_prev_u = mu;
        mouse_prev_v = mv;
    }
    // A constant source in the first array element, added on every update whatever the elapsed
    // time: on 128 rows the velocity grows by 12.8. The arrays are touched only once the solver is
    // initialized.
    if (smoke_src && solver->isInited()) {
        solver->vPrev[0] += 0.1f * static_cast<FLOAT32>(solver->NY);
        solver->rPrev[0] += 1;
        if (solver->rgbMode) {
            solver->gPrev[0] += 1;
            solver->bPrev[0] += 1;
        }
    }
    if (image_src)
        add_image(bank_image(image_src_bind));
    if (gradient_src)
        add_gradient(bank_image(gradient_src_bind));
    if (drawer->isFluidReady())
        solver->update();
    else
        print_debug("ofxMSAFluidDrawer::updateFluid() - Fluid not ready");
}

// Turns the solver's state into a picture. The first three modes fill the pixel buffer and through
// it the bank image, which is then sent to the GPU; the vector mode draws lines directly and
// leaves the image as it was.
void c_bdd_fluid::draw_single()
{
    // A draw that comes before the first update finds neither object yet.
    if (drawer == nullptr || solver == nullptr)
        return;
    switch (render) {
    case kFluidDrawColor:
        drawer->fillColor(use_alpha, alpha_flip);
        break;
    case kFluidDrawMotion:
        drawer->fillMotion(use_alpha, alpha_flip);
        break;
    case kFluidDrawSpeed:
        drawer->fillSpeed(use_alpha, alpha_flip);
        break;
    default: {
        INT32 axis = 2;
        FLOAT32 size[3] = {1, 1, 1};
        if (bdd_layer_service.model == nullptr || !bdd_layer_service.model(&axis, size))
            return;
        // Centred on the origin: a size of 1 spans -0.5 to 0.5.
        drawer->drawVectors(-0.5f * size[0], -0.5f * size[1], size[0], size[1]);
        return;
    }
    }
    // The image is null when the grid was refused, and the slot may be out of range, so both are
    // tested before the upload.
    if (bdd_img_bank != nullptr && drawer->image != nullptr && bdd_img_bank->is_index_valid(image_dst_bind)) {
        c_tex2d_base::index_cur = -2;
        bdd_img_bank->load_data_and_move_to_gpu(image_dst_bind);
    }
}

// ---------------------------------------------------------------- drawer

ofxMSAFluidDrawer::ofxMSAFluidDrawer()
{
    print_debug("ofxMSAFluidDrawer::ofxMSAFluidDrawer()");
}

ofxMSAFluidDrawer::~ofxMSAFluidDrawer()
{
    print_debug("ofxMSAFluidDrawer::~ofxMSAFluidDrawer()");
    print_debug("ofxMSAFluidDrawer::deleteFluidSolver()");
    // Whatever the messages say, only the pixel buffer is released here; the solver belongs to
    // c_bdd_fluid.
    if (pixels != nullptr)
        mem::free_aligned(pixels, "MALLOC_ALIGNED");
}

FLOAT32 ofxMSAFluidDrawer::getHeight()
{
    return image ? static_cast<FLOAT32>(image->height) : 0;
}

FLOAT32 ofxMSAFluidDrawer::getWidth()
{
    return image ? static_cast<FLOAT32>(image->width) : 0;
}

bool ofxMSAFluidDrawer::isFluidReady()
{
    if (solver == nullptr) {
        print_debug("ofxMSAFluidDrawer::isFluidReady() - No fluid solver");
        return false;
    }
    if (!solver->isInited()) {
        print_debug("ofxMSAFluidDrawer::isFluidReady() - Fluid solver not initialized yet, call init()");
        return false;
    }
    return true;
}

// Remakes the CPU pixel buffer for the solver's present size. The old one is freed and the fields
// zeroed first, so each early return leaves an empty buffer, which fill refuses to write to.
void ofxMSAFluidDrawer::createTexture()
{
    if (pixels != nullptr)
        mem::free_aligned(pixels, "MALLOC_ALIGNED");
    pixels = nullptr;
    pixels_size = 0;
    if (solver == nullptr || !solver->isInited())
        return;
    // Four bytes for each inner cell, without the border: 128 by 128 cells take 65536 bytes.
    const size_t size = static_cast<size_t>(solver->NX) * static_cast<size_t>(solver->NY) * 4;
    pixels = static_cast<UINT8*>(mem::malloc_aligned(size, 0, "MALLOC_ALIGNED"));
    if (pixels == nullptr)
        return;
    std::memset(pixels, 0, size);
    pixels_size = size;
}

// Copies the finished pixels into the bank image. It returns false and changes nothing unless size
// and format match the grid exactly, as may fail when the image and the grid differ in size.
bool ofxMSAFluidDrawer::uploadImage()
{
    if (image == nullptr || solver == nullptr || image->width != solver->NX || image->height != solver->NY ||
        image->format != qvk::RGBA_INT8 || image->data == nullptr)
        return false;
    const size_t row = static_cast<size_t>(solver->NX) * 4;
    if (pixels == nullptr || pixels_size < row * static_cast<size_t>(solver->NY) ||
        static_cast<UINT64>(image->data_size) < static_cast<UINT64>(image->stride) * static_cast<UINT64>(image->height))
        return false;
    {
        c_img_lock hold(image);
        // Row by row, because the buffer is tightly packed while the image has its own stride.
        for (INT32 j = 0; j < solver->NY; j++)
            std::memcpy(image->data + static_cast<size_t>(j) * static_cast<size_t>(image->stride),
                        pixels + static_cast<size_t>(j) * row, row);
        // The pixels now come from the simulation and no longer from a file. The upload flag and
        // the stamp are set after the copy, inside the same lock scope.
        image->file_name.clear();
        image->no_data = 0;
        image->gpu_upload = 1;
        image->stamp();
    }
    return true;
}

namespace {

UINT8 to_byte(FLOAT32 c)
{
    // Caps the top so that bright cells saturate instead of wrapping: 300 becomes 255. NaN fails
    // the comparison and also gives 255. Fractions are cut off, so 254.9 becomes 254.
    const FLOAT32 m = c < 255 ? c : 255;
    return static_cast<UINT8>(static_cast<INT32>(m) & 0xFF);
}

}  // namespace

// The loop shared by the three fills. cell receives the array index of an inner cell and must set
// all four values of c on a 0 to 255 scale; the border cells are left out, so the output is
// exactly NX by NY.
template <class F>
void ofxMSAFluidDrawer::fill(bool withAlpha, bool invertAlpha, F cell)
{
    if (solver == nullptr || !solver->isInited() || pixels == nullptr ||
        pixels_size < static_cast<size_t>(solver->NX) * static_cast<size_t>(solver->NY) * 4)
        return;
    UINT8* p = pixels;
    for (INT32 j = 1; j <= solver->NY; j++)
        for (INT32 i = 1; i <= solver->NX; i++, p += 4) {
            FLOAT32 c[4];
            cell(solver->index(i, j), c);
            p[0] = to_byte(c[0]);
            p[1] = to_byte(c[1]);
            p[2] = to_byte(c[2]);
            // Without alpha the pixel is opaque, and inverting then makes every pixel fully
            // transparent (255 - 255 = 0).
            UINT8 a = withAlpha ? to_byte(c[3]) : 255;
            p[3] = invertAlpha ? static_cast<UINT8>(255 - a) : a;
        }
    uploadImage();
}

void ofxMSAFluidDrawer::fillColor(bool withAlpha, bool invertAlpha)
{
    // The solver is dereferenced before fill makes its own check, so the caller must have one;
    // draw_single tests for it.
    const ofxMSAFluidSolver& s = *solver;
    const FLOAT32 k = 255 * brightness;
    fill(withAlpha, invertAlpha, [&](INT32 at, FLOAT32 c[4]) {
        c[0] = k * s.r[at];
        // In single-channel mode red is repeated in all three channels, which gives grey.
        c[1] = k * (s.rgbMode ? s.g[at] : s.r[at]);
        c[2] = k * (s.rgbMode ? s.b[at] : s.r[at]);
        // Alpha is the brightest channel, taken after conversion to bytes so that it saturates in
        // the same way: (300, 100, 20) gives 255.
        const UINT8 hi = std::max(to_byte(c[0]), std::max(to_byte(c[1]), to_byte(c[2])));
        c[3] = static_cast<FLOAT32>(hi);
    });
}

// Shows horizontal motion as red and vertical motion as green. The absolute values drop the
// direction, so left and right look alike.
void ofxMSAFluidDrawer::fillMotion(bool withAlpha, bool invertAlpha)
{
    const ofxMSAFluidSolver& s = *solver;
    const FLOAT32 k = 255 * brightness;
    fill(withAlpha, invertAlpha, [&](INT32 at, FLOAT32 c[4]) {
        const FLOAT32 mx = std::fabs(s.u[at] * s.invNX) * static_cast<FLOAT32>(s.NX + 2);
        const FLOAT32 my = std::fabs(s.v[at] * s.invNY) * static_cast<FLOAT32>(s.NY + 2);
        c[0] = mx * k;
        c[1] = my * k;
        c[2] = 0;
        c[3] = (mx + my) * k;
    });
}

void ofxMSAFluidDrawer::fillSpeed(bool withAlpha, bool invertAlpha)
{
    const ofxMSAFluidSolver& s = *solver;
    const FLOAT32 k = 255 * brightness;
    fill(withAlpha, invertAlpha, [&](INT32 at, FLOAT32 c[4]) {
        // The sum of the two absolute components, not the length of the vector: parts of 3 and 4
        // count as 7, not 5.
        const FLOAT32 grey = (std::fabs(s.u[at] * s.invNX) * static_cast<FLOAT32>(s.NX + 2) +
                              std::fabs(s.v[at] * s.invNY) * static_cast<FLOAT32>(s.NY + 2)) *
                             k;
        c[0] = c[1] = c[2] = c[3] = grey;
    });
}

// Draws by the drawer's own drawMode. The rectangle matters only for the vectors; the fills write
// opaque pixels to the image.
void ofxMSAFluidDrawer::draw(FLOAT32 x, FLOAT32 y, FLOAT32 w, FLOAT32 h)
{
    switch (drawMode) {
    case kFluidDrawColor:
        fillColor(false, false);
        break;
    case kFluidDrawMotion:
        fillMotion(false, false);
        break;
    case kFluidDrawSpeed:
        fillSpeed(false, false);
        break;
    default:
        drawVectors(x, y, w, h);
        break;
    }
}

void ofxMSAFluidDrawer::drawVectors(FLOAT32 x, FLOAT32 y, FLOAT32 w, FLOAT32 h)
{
    if (solver == nullptr || !solver->isInited())
        return;
    const ofxMSAFluidSolver& s = *solver;
    qgl::glPushMatrix();
    qgl::glTranslatef(x, y, 0);
    // Makes one unit equal to one cell, so the vertices below can use cell numbers.
    qgl::glScalef(w / static_cast<FLOAT32>(s.NX), h / static_cast<FLOAT32>(s.NY), 1);
    qgl::glEnable(GL_LINE_SMOOTH);
    // Set before glBegin, since OpenGL does not accept a change of line width between glBegin and
    // glEnd.
    GOL::set_line_width(1);
    qgl::glBegin(GL_LINES);
    const FLOAT32 m = 0.00025f * 0.00025f;
    for (INT32 j = 1; j <= s.NY; j++)
        for (INT32 i = 1; i <= s.NX; i++) {
            const INT32 at = s.index(i, j);
            FLOAT32 px = s.u[at] * s.invNX, py = s.v[at] * s.invNY;
            const FLOAT32 d2 = px * px + py * py;
            if (d2 > m) {
                px *= m / d2;
                py *= m / d2;
            }
            // Inner cells count from 1, while the drawing starts at 0.
            const FLOAT32 x0 = static_cast<FLOAT32>(i - 1), y0 = static_cast<FLOAT32>(j - 1);
            qgl::glColor3f(0, 0, 0);
            qgl::glVertex2f(x0, y0);
            qgl::glColor3f(1, 1, 1);
            // The line runs from black at the cell to white at its tip, which shows the direction.
            // A component of 0.0001 is drawn 5 cells long, and no line gets longer than 50000 *
            // 0.00025 = 12.5 cells.
            qgl::glVertex2f(x0 + 50000 * px, y0 + 50000 * py);
        }
    qgl::glEnd();
    qgl::glPopMatrix();
}

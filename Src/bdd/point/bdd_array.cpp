// The array module (point_modules.h): its table and its two arrangements of
// the multiple node's copies. View thread only.
#include <GL/gl.h>

#include <cmath>
#include <iterator>

#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/point/point_modules.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "math/rand.h"

// Draws many copies of one node, either turned evenly around a ring or scattered at random around
// an axis, as draw_mode selects. param_bind() ties the parameter rows to the members, update()
// takes the axis from the model, and draw_multiple() reads both. The node is reached through
// service pointers that are each tested before a call, so an unset one skips its step or leaves a
// default. The scatter is computed again from seed at each draw, so it keeps its layout without
// storing any copy.
bdd_array_services bdd_array_service;

using namespace bdd_rows;

namespace {

const char* const draw_mode_labels[] = {"Elements", "Torus", nullptr};

// Each row: storage, type, name, default, initial, min, max, labels, flags.
#define ARRAY_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&draw_mode, Symbolic, "draw_mode", 0, 1, 0, 2, draw_mode_labels, 0) \
    ROW(&seed, Int32, "seed", 0, 1, 0, I_MAX, nullptr, 0) \
    ROW(&clip_angle, Fp32, "clip_angle", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_factor, Fp32, "tra_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_min[0], Fp32, "tra_min_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_max[0], Fp32, "tra_max_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_min[1], Fp32, "tra_min_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_max[1], Fp32, "tra_max_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_min[2], Fp32, "tra_min_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_max[2], Fp32, "tra_max_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_factor, Fp32, "scale_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_min[0], Fp32, "scale_min_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_max[0], Fp32, "scale_max_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_min[1], Fp32, "scale_min_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_max[1], Fp32, "scale_max_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_min[2], Fp32, "scale_min_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_max[2], Fp32, "scale_max_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba_x, Fp32, "proba_x", 1, 0, 0, 1, nullptr, 0) \
    ROW(&proba_z, Fp32, "proba_z", 1, 0, 0, 1, nullptr, 0) \
    ROW(&nb_to_draw, Int32, "nb_to_draw", 0, 1, 0, 256, nullptr, 0) \
    ROW(&nb_elt, Int32, "nb_elt", 0, 1, 0, 256, nullptr, 0) \
    ROW(&proba[0], Fp32, "proba_01", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[1], Fp32, "proba_02", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[2], Fp32, "proba_03", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[3], Fp32, "proba_04", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[4], Fp32, "proba_05", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[5], Fp32, "proba_06", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[6], Fp32, "proba_07", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[7], Fp32, "proba_08", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[8], Fp32, "proba_09", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[9], Fp32, "proba_10", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[10], Fp32, "proba_11", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[11], Fp32, "proba_12", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[12], Fp32, "proba_13", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[13], Fp32, "proba_14", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[14], Fp32, "proba_15", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&proba[15], Fp32, "proba_16", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// The factory first, then the table: at exit the table goes first.
c_factory_base* const array_factory = c_bdd_array::get_factory();
// The row list is expanded here for the definitions and again in param_bind() for the member
// addresses. Both come from one macro, so a row keeps the same index in the two arrays.
const c_param_def array_rows[] = {ARRAY_ROWS(BDD_ROW_DEF)};
static_assert(std::size(array_rows) == c_bdd_array::PARAM_NB, "one row per array module parameter");

// A draw of the linear generator in 0 .. 1.
FLOAT32 unit(c_rand_lin& r)
{
    // The divisor is the largest 32-bit value, so both 0 and 1 can come out. The division is done
    // in 64 bits because a 32-bit float can't hold that divisor exactly.
    return static_cast<FLOAT32>(static_cast<FLOAT64>(r.next()) / 4294967295.0);
}

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_array, c_bdd_multiple, "bdd_array", "Array", "bdd_array", "sub_menu=\"To Sort\";")

c_bdd_array::c_bdd_array(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(array_rows, PARAM_NB);
}

// Clears the shared current-module pointer when it names this module, so that it doesn't outlive
// the object.
c_bdd_array::~c_bdd_array()
{
    if (c_bdd::cur == this)
        c_bdd::cur = nullptr;
}

void c_bdd_array::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {ARRAY_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// The axis changes only when the model service answers with 0, 1 or 2; otherwise the previous one
// stays. The size it gives isn't used.
void c_bdd_array::update()
{
    INT32 axis = 1;
    FLOAT32 size[3] = {1, 1, 1};
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, size) && axis >= 0 && axis <= 2)
        axe = axis;
}

// This module draws through draw_multiple() alone, so a call here prints an error and draws
// nothing.
void c_bdd_array::draw_single()
{
    print_error("c_bdd_multiple::draw_single() called");
}

// Draws the node at the origin of the current matrix, then pops that matrix. The caller must have
// pushed exactly one for this copy and must not pop it again.
void c_bdd_array::draw_one(void* node)
{
    const bdd_multiple_services& m = bdd_multiple_service;
    FLOAT32 sizes[3] = {1, 1, 1};
    INT32 node_axis = 1;
    if (m.sizes)
        m.sizes(node, sizes, &node_axis);
    const FLOAT32 at[3] = {0, 0, 0};
    if (m.draw_instance_sized)
        m.draw_instance_sized(node, at, sizes);
    if (m.next)
        m.next(node, false);
    GOL::pop_matrix_gl();
}

void c_bdd_array::draw_multiple()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_row(nb_to_draw));
    FLOAT32 axis[3] = {0, 0, 0};
    // A unit vector along the chosen axis; an axe outside 0 to 2 falls back to y.
    axis[axe >= 0 && axe <= 2 ? axe : 1] = 1;
    if (draw_mode == 0) {
        // No element count: no turn between copies to divide by.
        if (nb_elt == 0)
            return;
        for (INT32 i = 0; i < nb_to_draw; i++) {
            GOL::push_matrix_gl();
            // nb_elt sets the spacing and nb_to_draw the number of copies. With nb_elt = 8, copy 2
            // has r = 0.25 and turns 90 degrees; copy 8 makes a full turn and lands on copy 0.
            const FLOAT32 r = static_cast<FLOAT32>(i) / static_cast<FLOAT32>(nb_elt);
            if (r != 0)
                GOL::rotatef(r * 360, 0, 1, 0);
            // The ring uses only the minimum translations, the same for each copy, and turns about
            // y whatever axe says.
            const FLOAT32 at[3] = {tra_factor * tra_min[0], tra_factor * tra_min[1], tra_factor * tra_min[2]};
            FLOAT32 sizes[3] = {1, 1, 1};
            INT32 node_axis = 1;
            if (m.sizes)
                m.sizes(node, sizes, &node_axis);
            if (m.draw_instance_sized)
                m.draw_instance_sized(node, at, sizes);
            if (m.next)
                m.next(node, false);
            GOL::pop_matrix_gl();
        }
        return;
    }
    if (draw_mode != 1)
        return;
    const FLOAT32 lo = tra_factor * tra_min[0], hi = tra_factor * tra_max[0];
    const FLOAT32 span = hi - lo;
    // A zero span leaves no radius to scatter over.
    if (span == 0 || !std::isfinite(span))
        return;
    const FLOAT32 pitch = bdd_array_service.view_pitch ? bdd_array_service.view_pitch() : 0;
    c_rand_lin chain(static_cast<UINT32>(seed));
    for (INT32 i = 0; i < nb_elt; i++) {
        // Each element takes two numbers from the chain, the first unused, before the clip test
        // can skip it. A clipped element therefore doesn't shift the ones after it.
        chain.next();
        const UINT32 c2 = chain.next();
        const FLOAT32 t = lo + static_cast<FLOAT32>(static_cast<FLOAT64>(c2) / 4294967295.0) * span;
        // Folds t into 0 up to the size of the span. With lo = 2 and hi = 6, t = 5 gives S = 1,
        // then k = (5 - 1) / 4 = 1 and a distance G = 3.
        FLOAT32 S = std::fmod(t, span);
        if (S < 0)
            S += std::fabs(span);
        const INT32 k = static_cast<INT32>((t - S) / span);
        // Each element gets a generator of its own. The tilts below use a varying count of
        // numbers, which would otherwise change all later elements.
        c_rand_lin local(c2 * static_cast<UINT32>(k + 1215155));
        const FLOAT32 a = unit(local) * 360;
        FLOAT32 d = a + pitch + 90;
        // Brings the angle into 0 to 360, then into -180 to 180, so the clip test is symmetric.
        // With a = 100 and pitch 0, d goes from 190 to 10 and passes a clip_angle of 30. A
        // clip_angle of 0 or less draws nothing.
        d -= 360 * std::trunc(d / 360);
        if (d < 0)
            d += 360;
        d -= 180;
        if (!(-clip_angle < d && d < clip_angle))
            continue;
        // The number is dropped, but the call has to stay: without it each value below would move
        // by one and the copies would look different.
        local.next();
        GOL::push_matrix_gl();
        // The order matters: turn to the element's direction, move out along the turned x axis,
        // then spin in place. Spinning before the move would change where the copy lands.
        GOL::rotatef(a, axis[0], axis[1], axis[2]);
        const FLOAT32 G = S + lo;
        if (G != 0)
            GOL::translatef(G, 0, 0);
        GOL::rotatef(unit(local) * 360, axis[0], axis[1], axis[2]);
        // The second number is drawn only when the test passes. A proba_x of 0 never tilts the
        // copy.
        if (unit(local) < proba_x) {
            const FLOAT32 u2 = unit(local);
            if (u2 != 0)
                GOL::rotatef(u2 * 360, 1, 0, 0);
        }
        if (unit(local) < proba_z) {
            const FLOAT32 u4 = unit(local);
            if (u4 != 0)
                GOL::rotatef(u4 * 360, 0, 0, 1);
        }
        FLOAT32 sc[3];
        // Runs from the third axis down to the first, which fixes the number each axis receives.
        // With limits 0.5 and 1.5, a draw of 0.25 gives a scale of 0.75.
        for (INT32 j = 2; j >= 0; j--) {
            const FLOAT32 mn = scale_factor * scale_min[j], mx = scale_factor * scale_max[j];
            sc[j] = mn + unit(local) * (mx - mn);
        }
        GOL::scalef(sc[0], sc[1], sc[2]);
        draw_one(node);
    }
}

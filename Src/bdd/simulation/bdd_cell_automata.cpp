// The 3D cell automaton: its 18-row table, the layer stack, random filling,
// the sine pattern, the phase and rotation, the grid points (bent by the
// layer's deformers only with a single layer), the copies of the shown
// layer in each cell's colour, or every grid point for an orienting node.
// View thread only.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/clock.h"
#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/simulation/simulation_modules.h"
#include "draw/sin_table.h"
#include "gol/core/color_cache.h"

// Keeps a stack of cell layers and shows one at a time, as coloured copies placed on a flat grid.
// An update sizes the stack, serves the triggers, picks the shown layer from the clock and
// refreshes the grid; drawing then reads the layer and the grid together. Layers have to be
// allocated before cells are touched, and layer_count has to be above 0 before the step divides by
// it, which update() checks. random_state is shared by all objects of the class, so their fills
// draw on one running seed.
UINT32 c_bdd_cell_automata::random_state = 0;

namespace {

using namespace bdd_rows;

#define CELL_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&center[0], Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[1], Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[2], Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&nb_u, Int32, "nb_u", 2, 16, 0, I_MAX, nullptr, 0) \
    ROW(&nb_v, Int32, "nb_v", 2, 16, 0, I_MAX, nullptr, 0) \
    ROW(&nb_axe, Int32, "nb_axe", 2, 16, 0, I_MAX, nullptr, 0) \
    ROW(&start_trig, Bool, "start_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&stop_trig, Bool, "stop_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&play, Bool, "play", 1, 0, 0, 1, nullptr, 0) \
    ROW(&fill_random_trig, Bool, "fill_random_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&shift_trig, Bool, "shift_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&gene_trig, Bool, "gene_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&shift_freq, Fp32, "shift_freq", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&phase_offset, Fp32, "phase_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&phase_out, Fp32, "phase_out", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED)

// The factory first, then the table: at exit the table goes first.
c_factory_base* const cell_automata_factory = c_bdd_cell_automata::get_factory();
// CELL_ROWS also lists the storage in param_bind(), so a row and its value keep the same index.
const c_param_def cell_params[] = {CELL_ROWS(BDD_ROW_DEF)};
static_assert(std::size(cell_params) == c_bdd_cell_automata::PARAM_NB, "one row per parameter");

}  // namespace

c_bdd_cell_automata::c_bdd_cell_automata(c_factory_base* factory) : c_bdd_uvw(factory)
{
    param_init_with(cell_params, PARAM_NB);
}

c_bdd_cell_automata::~c_bdd_cell_automata()
{
    dealloc_layers();
}

void c_bdd_cell_automata::param_bind()
{
    attach_layer_params();
    void* const values[] = {CELL_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_cell_automata::alloc_layers()
{
    const INT32 w = nb_u > 0 ? nb_u : 0, h = nb_v > 0 ? nb_v : 0;
    // The cells of every layer, one a grid point: no more than a grid may
    // hold points (counted in floating point: three rows of up to 2^31).
    if (static_cast<FLOAT64>(w) * h * std::max(nb_axe, 1) > static_cast<FLOAT64>(POINT_NB_MAX)) {
        ::print_error("%s() %d layers of %d x %d cells are more than the %lld cells a grid may hold: none kept",
                      "c_bdd_cell_automata::alloc_layers", nb_axe, w, h, static_cast<long long>(POINT_NB_MAX));
        // This sets layer_count to 0, which makes update() skip the step.
        dealloc_layers();
        return;
    }
    // Grows the stack but does not shrink it: going from 16 layers to 4 keeps all 16 and sets
    // layer_count to 4.
    while (static_cast<INT32>(layers.size()) < nb_axe) {
        layers.push_back(std::make_unique<c_data_2d<FLOAT32>>(w, h));
    }
    layer_count = nb_axe > 0 ? nb_axe : 0;
    for (const std::unique_ptr<c_data_2d<FLOAT32>>& l : layers)
        if (l->width != w || l->height != h)
            l->resize(w, h);
}

void c_bdd_cell_automata::dealloc_layers()
{
    layers.clear();
    layer_count = 0;
}

void c_bdd_cell_automata::fill_random()
{
    // Needs at least one layer, which update() has checked. Cells of the front layer that are
    // already set stay set.
    c_data_2d<FLOAT32>& l = *layers.front();
    const INT32 n = l.width * l.height;
    if (n <= 0)
        return;
    UINT32 s = random_state + 435657u;
    for (INT32 k = 0; k < 300; k++) {
        // Unsigned arithmetic wraps at 2^32, which is well defined. Two draws may hit the same
        // cell, so one fill sets at most 300 cells.
        s = s * (s + 69069u) * (s + 1u) * static_cast<UINT32>(-1997525149);
        INT32 at = static_cast<INT32>(s) % n;
        // Read as signed, s can be negative, and C++ keeps that sign in the remainder. With 256
        // cells, -5 becomes 251.
        if (at < 0)
            at += n;
        INT32 x = at / l.width, y = at % l.width;
        // On a layer that is not square the quotient can pass the width. The loops fold both
        // numbers back so that the index stays inside data: with 4 by 8 cells, 31 gives x = 7,
        // which becomes 3.
        while (x >= l.width)
            x -= l.width;
        while (y >= l.height)
            y -= l.height;
        l.data[static_cast<size_t>(x) + static_cast<size_t>(l.width) * static_cast<size_t>(y)] = 1;
    }
    // Moves the seed on, so the next fill starts from a different number.
    random_state += 49291499u;
}

void c_bdd_cell_automata::sine_pattern()
{
    for (INT32 i = 0; i < layer_count && i < static_cast<INT32>(layers.size()); i++) {
        c_data_2d<FLOAT32>& l = *layers[static_cast<size_t>(i)];
        for (INT32 x = 0; x < l.width; x++)
            for (INT32 y = 0; y < l.height; y++) {
                // Cells where the product is 0.7 or less become 0: a product of 0.9 leaves 0.2,
                // one of 0.5 leaves nothing. Earlier contents are overwritten, a random fill
                // included.
                const FLOAT32 p = sin_turn(0.025f * static_cast<FLOAT32>(y)) *
                                      sin_turn(0.025f * static_cast<FLOAT32>(x)) *
                                      sin_turn(0.06f * static_cast<FLOAT32>(i)) -
                                  0.7f;
                l.data[static_cast<size_t>(x) + static_cast<size_t>(l.width) * static_cast<size_t>(y)] =
                    p > 0 ? p : 0;
            }
    }
}

void c_bdd_cell_automata::step()
{
    if (fill_random_trig) {
        fill_random();
        fill_random_trig = false;
    }
    const FLOAT64 now = clock_time;
    if (now != last_time) {
        elapsed = now - last_time;
        last_time = now;
    }
    // Time went backwards: the phase restarts at 0. elapsed is brought to 0 or more, so another
    // update at the same time does not restart it again.
    if (elapsed < 0) {
        elapsed = now - time_last;
        if (elapsed < 0)
            elapsed = 0;
        phase = 0;
    } else {
        phase += static_cast<FLOAT32>(shift_freq * elapsed);
    }
    phase_out = phase + phase_offset;
    // The phase counts whole turns of the stack. With 16 layers, 1.3 gives 20.8, cut to 20, and
    // layer 4. A phase of -0.3 gives -4.8, cut to -4, and the next line lifts it to 12.
    INT32 shown = static_cast<INT32>(static_cast<FLOAT32>(layer_count) * phase_out) % layer_count;
    current_layer = shown < 0 ? shown + layer_count : shown;
    // Raises the trigger on every step while playing, so the stack turns by one layer per update.
    if (play)
        shift_trig = true;
    if (shift_trig) {
        // The last layer goes to the front by handing over its pointer; no cells are copied.
        std::unique_ptr<c_data_2d<FLOAT32>> back = std::move(layers.back());
        layers.pop_back();
        layers.push_front(std::move(back));
        shift_trig = false;
    }
    if (gene_trig) {
        sine_pattern();
        gene_trig = false;
    }
}

void c_bdd_cell_automata::update()
{
    alloc_layers();
    // A layer_count of 0 would make step() take a remainder by 0. The product is formed in 64 bits
    // because nb_u x nb_v alone can pass 2^31.
    if (static_cast<INT64>(nb_u) * nb_v * layer_count != 0 && !layers.empty())
        step();
    update_uv();
    if (is_changed() && point_nb > 0)
        compute_grid();
    // The layer's deformers bend a single layer only; a stack keeps its grid.
    if (layer_count == 1) {
        apply_deformers();
    } else {
        // These share the base grid's memory, so writing through cur_points here would change the
        // grid itself.
        cur_points = points;
        cur_normals = normals;
    }
    if (void* node = bdd_multiple_service.node ? bdd_multiple_service.node() : nullptr)
        if (bdd_multiple_service.set_grid)
            bdd_multiple_service.set_grid(node, bdd_multiple_grid_uvw(grid_u, grid_v, layer_count));
}

void c_bdd_cell_automata::compute_grid()
{
    const INT32 n = grid_u, m = grid_v;
    const INT32 ua = axis_first, va = axis_second, wa = model_axis;
    if (points == nullptr || ua < 0 || ua > 2 || va < 0 || va > 2 || wa < 0 || wa > 2)
        return;
    const FLOAT32 W = model_size[0], H = model_size[1];
    // Unless wa is 0, the points run from edge to edge: a width of 2 with 5 points starts at the
    // centre - 1 and steps by 0.5. A single point gets step 0 instead of a division by 0.
    FLOAT32 ustart = center[ua] - W / 2, ustep = n > 1 ? W / static_cast<FLOAT32>(n - 1) : 0;
    if (wa == 0) {
        ustart = center[ua] - W;
        ustep = -ustep;
    }
    const FLOAT32 vstart = center[va] - H / 2, vstep = m > 1 ? H / static_cast<FLOAT32>(m - 1) : 0;
    const FLOAT32 w = center[wa];
    for (INT32 i = 0; i < n; i++)
        for (INT32 j = 0; j < m; j++) {
            // Point (i, j) is number i * m + j, the order in which draw_multiple() counts k.
            FLOAT32* p = points + 3 * (static_cast<size_t>(i) * m + j);
            p[ua] = ustart + static_cast<FLOAT32>(i) * ustep;
            p[va] = vstart + static_cast<FLOAT32>(j) * vstep;
            p[wa] = w;
            if (normals) {
                FLOAT32* q = normals + 3 * (static_cast<size_t>(i) * m + j);
                q[0] = q[1] = q[2] = 0;
                q[wa] = 1;
            }
        }
    store_grid_state();
}

void c_bdd_cell_automata::draw_multiple()
{
    if (point_nb < 1 || cur_points == nullptr || layer_count < 1 || layers.empty())
        return;
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_uvw(grid_u, grid_v, layer_count));
    // Oriented copies: every grid point, whatever the cells hold.
    if (m.orients && m.orients(node) && grid_u > 1 && grid_v > 1) {
        c_bdd_uv::draw_multiple();
        return;
    }
    // The two remainders keep the index in range when the stack has changed since current_layer
    // was set.
    const c_data_2d<FLOAT32>& l = *layers[static_cast<size_t>(current_layer % layer_count) % layers.size()];
    FLOAT32 base[4] = {1, 1, 1, 1};
    if (bdd_layer_service.color && !bdd_layer_service.color(base))
        base[0] = base[1] = base[2] = base[3] = 1;
    INT32 k = 0;
    for (INT32 x = 0; x < grid_u; x++) {
        for (INT32 y = 0; y < grid_v; y++, k++) {
            // The grid may be larger than the layer; points beyond it count as empty cells.
            const FLOAT32 c = x < l.width && y < l.height
                                  ? l.data[static_cast<size_t>(x) + static_cast<size_t>(l.width) * static_cast<size_t>(y)]
                                  : 0.f;
            if (c != 0 && m.draw_instance && k < point_nb) {
                // The colour of the cell; the node's colour image, when it
                // has one, colours the copy over it.
                const FLOAT32 rgba[4] = {base[0] * c, base[1] * c, base[2] * c, base[3] * c};
                GOL::color4fv_cached(rgba);
                m.draw_instance(node, cur_points + 3 * k);
            }
            // Called for empty cells too, so the node keeps pace with k.
            if (m.next)
                m.next(node, false);
        }
        if (m.next_row)
            m.next_row(node);
    }
}

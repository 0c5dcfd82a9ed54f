// The terrain module (bdd_terrain.h): factory and parameter table, grid
// sizing, the staged update (fill, generation or random bumps, colours,
// normals) and the strip drawing. View thread only; the factory and the
// table are built before main.
#include "bdd/geometry/bdd_terrain.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "draw/sin_table.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "math/math_utils.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// Allocation and release of the vertex block pass this same tag.
constexpr C_PCHAR TAG = "REALLOC_ALIGNED";

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_terrain::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TERRAIN_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&center_x, Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_y, Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_z, Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&order, Int32, "order", 2, 1, 1, I_MAX, nullptr, 0) \
    ROW(&rand_kind, Int32, "rand", 1, 0, 0, 5, nullptr, 0) \
    ROW(&fractal_dim_min, Fp32, "fractal_dim_min", 1, 2, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&fractal_dim_max, Fp32, "fractal_dim_max", 2, 3, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&fractal_dim_freq, Fp32, "fractal_dim_freq", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sea_level, Fp32, "sea_level", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&addition, Bool, "addition", 0, 1, 0, 1, nullptr, 0) \
    ROW(&show_random, Bool, "show_random", 1, 0, 0, 1, nullptr, 0) \
    ROW(&seed, Int32, "seed", 0, 42, 0, I_MAX, nullptr, 0) \
    ROW(&progression, Fp32, "progression", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_color, Bool, "draw_color", 1, 0, 0, 1, nullptr, 0)

const c_param_def params[] = {TERRAIN_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_terrain::PARAM_NB, "one row per parameter");

// Ordered inequality: a NaN never counts as a change.
bool differs(FLOAT32 a, FLOAT32 b)
{
    // terrain_fill() compares with != instead, where a NaN counts as a change each time.
    return a < b || a > b;
}

// cos of an angle in radians, from the sine table.
FLOAT32 cos_radians(FLOAT32 a)
{
    // cos_turn() takes whole turns, hence the division by 2 pi: pi radians become 0.5 turn.
    return cos_turn(static_cast<double>(a) / 6.283185307179586);
}

}  // namespace

// Optional hook, null by default; draw() adds the bias and gain curves only when it is set and
// returns true.
bool (*c_bdd_terrain::curve_overlay)() = nullptr;

c_factory_base* c_bdd_terrain::get_factory()
{
    static c_factory<c_bdd_terrain> factory("bdd_terrain", c_bdd::get_factory(), "Terrain", "bdd_terrain",
                                     "sub_menu=\"Procedural\";");
    return &factory;
}

c_bdd_terrain::c_bdd_terrain(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    // The rows are set up before order is read below. The block pointer must also be null before
    // size_grid(), which hands it to realloc_aligned().
    param_init_with(params, PARAM_NB);
    grid_size = side = alloc_order = 0;
    vertices = nullptr;
    needs_build = 1;
    // -1 lies outside the row's range of 0 to 5, so the first update picks a generator.
    rand_in_use = -1;
    rand = nullptr;
    if (order != 0)
        size_grid(order);
}

c_bdd_terrain::~c_bdd_terrain()
{
    mem::free_aligned(vertices, TAG);
    vertices = nullptr;
}

void c_bdd_terrain::param_attach()
{
    // Without a parameter block the members are left as they are.
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {TERRAIN_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// ------------------------------------------------------------ grid

void c_bdd_terrain::size_grid(INT32 order_wanted)
{
    if (order_wanted == 0)
        return;
    // The grid has 2^order cells per side, which lets make_terre() halve them evenly down to one.
    // The mask keeps the shift below 32, so it is always defined.
    const UINT64 n = 1ull << (static_cast<UINT32>(order_wanted) & 31u);
    // Order 2 gives n = 4, hence 5 * 6 = 30 records, of which the grid uses side * side = 25. In
    // 64 bits the product cannot overflow even for n = 2^31.
    const UINT64 records = (n + 1) * (n + 2);
    terrain_vertex* block = nullptr;
    // Order 15 gives 1,073,840,130 records and passes; order 16 gives over four billion and is
    // refused.
    if (records > static_cast<UINT64>(INT32_MAX)) {
        print_error("%s() order %d gives %llu vertices, more than a grid can count", "c_bdd_terrain::size_grid",
                    order_wanted, static_cast<unsigned long long>(records));
    } else {
        // The result goes to a separate pointer, so the old block is still known and can be freed
        // if this fails.
        block = static_cast<terrain_vertex*>(mem::realloc_aligned(vertices, records * sizeof(terrain_vertex), 16, TAG));
        if (block == nullptr)
            c_obj_ui::print_error("Can't alloc data");
    }
    if (block == nullptr) {
        // realloc_aligned keeps the old block on failure: free it, the grid is empty.
        mem::free_aligned(vertices, TAG);
        vertices = nullptr;
        grid_size = side = record_nb = 0;
        edge_nb = 0;
        // Remembered so that alloc(), called from each update, does not repeat the failed request
        // and its message until order changes.
        refused_order = order_wanted;
        return;
    }
    vertices = block;
    grid_size = static_cast<INT32>(n);
    side = grid_size + 1;
    record_nb = static_cast<INT32>(records);
    alloc_order = order_wanted;
    refused_order = 0;
    // This exceeds side, so unless progression is 1 draw() emits no strip until make_terre()
    // stores a real step. For n = 4 the step is 8 and side is 5.
    edge_nb = 2 * grid_size;
    needs_build = 1;
    // A new block holds nothing yet: the next update fills it.
    saved_size[0] = saved_size[1] = saved_size[2] = NAN;
}

void c_bdd_terrain::alloc()
{
    // Resizes when the order changed or the grid is empty, except for the order that last failed.
    // A successful size_grid() clears that refusal.
    if ((order != alloc_order || is_empty()) && order != refused_order)
        size_grid(order);
}

INT32 c_bdd_terrain::get_point_nb()
{
    // Counts the grid points, not record_nb, which includes the spare records.
    return is_empty() ? 0 : side * side;
}

FLOAT32* c_bdd_terrain::get_point_pt(INT32 index)
{
    if (is_empty() || index < 0 || index >= side * side)
        return nullptr;
    // The index runs along the first grid direction first: with side 5, index 7 is at(2, 1).
    return at(index % side, index / side).position;
}

// ------------------------------------------------------------ generators

void c_bdd_terrain::set_rand_kind(INT32 kind)
{
    // Each case replaces the generator with a fresh one and points rand at that member, so earlier
    // state is lost and update() must seed it before a build. Kind 0 and unlisted values take the
    // linear one.
    switch (kind) {
    case 1:
        rand_slick = c_rand_gauss_slick(8, 0.5f, 0.5f);
        rand = &rand_slick;
        break;
    case 2:
        rand_gauss = c_rand_gauss();
        rand = &rand_gauss;
        break;
    case 3:
        rand_max = c_rand_max();
        rand = &rand_max;
        break;
    case 4:
        rand_flip = c_rand_flip();
        rand = &rand_flip;
        break;
    case 5:
        rand_exp = c_rand_exp();
        rand_exp.shape_a = rand_exp.shape_b = 0.5f;
        rand = &rand_exp;
        break;
    default:
        rand_lin = c_rand_lin();
        rand = &rand_lin;
        break;
    }
    // The requested kind is stored even when the default case served it, so update() does not
    // choose again each time.
    rand_in_use = kind;
}

void c_bdd_terrain::set_rand_state(UINT32 state)
{
    // The state is set on the concrete member, found by comparing addresses. A new generator kind
    // needs a branch here as well as in set_rand_kind(), or its seed would go to rand_lin.
    if (rand == &rand_slick)
        rand_slick.state = state;
    else if (rand == &rand_gauss)
        rand_gauss.state = state;
    else if (rand == &rand_max)
        rand_max.state = state;
    else if (rand == &rand_flip)
        rand_flip.state = state;
    else if (rand == &rand_exp)
        rand_exp.state = state;
    else
        rand_lin.state = state;
}

FLOAT32 c_bdd_terrain::draw_unit()
{
    // Lets a draw work before the first update has chosen a generator.
    if (rand == nullptr)
        set_rand_kind(rand_kind);
    return static_cast<FLOAT32>(static_cast<double>(rand->next()) * RAND_UNIT);
}

// ------------------------------------------------------------ update

void c_bdd_terrain::update()
{
    // The service writes into a copy, and size takes it over only when the call returns true.
    FLOAT32 s[3] = {size[0], size[1], size[2]};
    INT32 axis = 2;
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, s))
        for (int k = 0; k < 3; ++k)
            size[k] = s[k];
    // Cleared before the steps below, because alloc(), a generator change and terrain_fill() can
    // each raise it again. A grid sized in the constructor is still filled, since its NaN saved
    // sizes count as moved.
    needs_build = 0;
    alloc();
    if (rand_kind != rand_in_use || rand == nullptr) {
        set_rand_kind(rand_kind);
        needs_build = 1;
    }
    if (is_empty())
        return;
    // Comes before the build: a refill resets the heights to the centre level and raises
    // needs_build, so the generation then starts from a flat grid.
    terrain_fill();
    // These parameters alter the heights but not the base grid, so they ask for a build without a
    // refill.
    if (show_random != saved_show_random || addition != saved_addition || seed != saved_seed ||
        differs(fractal_dim_min, saved_dim_min) || differs(fractal_dim_max, saved_dim_max) ||
        differs(fractal_dim_freq, saved_dim_freq) || differs(progression, saved_progression)) {
        saved_addition = addition;
        saved_seed = seed;
        saved_dim_min = fractal_dim_min;
        saved_dim_max = fractal_dim_max;
        saved_dim_freq = fractal_dim_freq;
        saved_progression = progression;
        needs_build = 1;
    }
    if (needs_build) {
        // Seeding before each build makes the random sequence depend on the seed and not on how
        // many draws came before.
        set_rand_state(static_cast<UINT32>(seed));
        saved_show_random = show_random;
        if (show_random)
            add_random_bumps();
        else
            make_terre();
    }
    // The sea level does not touch the stored heights; new colours and drawn positions are enough.
    if (differs(sea_level, saved_sea_level)) {
        saved_sea_level = sea_level;
        colors_done = false;
    }
    // Colours go before normals: make_color() writes the drawn z that the normals are computed
    // from, and clears normals_done.
    if (!colors_done)
        make_color();
    if (!normals_done)
        make_normal();
}

void c_bdd_terrain::terrain_fill()
{
    const FLOAT32 c[3] = {center_x, center_y, center_z};
    bool moved = false;
    // Plain != is needed here: the NaN that size_grid() puts in saved_size differs from every
    // size, which forces the fill of a new block.
    for (int k = 0; k < 3; ++k)
        moved = moved || c[k] != saved_center[k] || size[k] != saved_size[k];
    if (!needs_build && !moved)
        return;
    for (int k = 0; k < 3; ++k) {
        saved_center[k] = c[k];
        saved_size[k] = size[k];
    }
    // side is at least 2, since n is at least 1, so this divisor is never 0.
    const FLOAT32 last = static_cast<FLOAT32>(side - 1);
    for (INT32 i = 0; i < side; ++i)
        for (INT32 j = 0; j < side; ++j) {
            terrain_vertex& v = at(i, j);
            // Spreads the points evenly around the centre: with side 5, size 2 and centre 0, x is
            // -1, -0.5, 0, 0.5, 1.
            v.position[0] = c[0] + size[0] * (static_cast<FLOAT32>(i) / last - 0.5f);
            v.position[1] = c[1] - size[1] / 2 + static_cast<FLOAT32>(j) * size[1] / last;
            v.position[2] = c[2];
            v.normal[0] = v.normal[1] = 0;
            v.normal[2] = 1;
            v.color[0] = v.color[1] = v.color[2] = 0;
            // The height is kept apart from position[2], so make_color() can flatten and ripple
            // the water again from unchanged data.
            v.height = c[2];
        }
    normals_done = colors_done = false;
    needs_build = 1;
}

// Midpoint displacement: each stage sets cell centres, then edge midpoints, from the mean of their
// neighbours plus a random offset, and halves the cell. Every height comes from the random
// sequence, so changing the order or number of draws changes the terrain a seed gives.
void c_bdd_terrain::make_terre()
{
    print_debug("make_terre");
    const INT32 n = grid_size;
    const FLOAT32 sa = size[2];
    const FLOAT32 h_exp = 3 - fractal_dim_min;
    // The factor applies twice per stage. For a dimension of 2, h_exp is 1 and b about 0.707, so
    // two steps with zero draws halve delta. For 3, b is 1 and delta stays constant.
    const FLOAT32 b = std::pow(0.5f, h_exp / 2);
    auto h = [&](INT32 r, INT32 c) -> FLOAT32& { return at(r, c).height; };
    // The four corners have no neighbours to average, so they are drawn directly; the later stages
    // build on them.
    for (auto [r, c] : {std::pair{0, 0}, {0, n}, {n, 0}, {n, n}})
        h(r, c) = draw_centred() * sa / 2;
    FLOAT32 delta = sa / 6;
    // progression sets how many stages run: at order 4, 0.5 gives stop = 2 and runs stages 4 and
    // 3; 1 runs all four, 0 none.
    const INT32 stop = static_cast<INT32>(std::floor((1 - progression) * static_cast<FLOAT32>(alloc_order)));
    INT32 big = n, last_step = 0;
    for (INT32 stage = alloc_order; stage > stop; --stage, big /= 2) {
        const INT32 d = big / 2;
        // With d at 0 the neighbours of a point would be the point itself.
        if (d == 0) {
            c_obj_ui::print_error("dd is 0, it should not happen.");
            return;
        }
        delta *= b + 2.2f * (1 - b) * draw_centred();
        // Square step: the centre of each cell from its four corners.
        for (INT32 r = d; r <= n - d; r += big)
            for (INT32 c = d; c <= n - d; c += big)
                h(r, c) = (h(r + d, c + d) + h(r + d, c - d) + h(r - d, c + d) + h(r - d, c - d)) / 4 +
                          delta * draw_centred();
        // Optional extra offset for the points that already had a height before this stage.
        if (addition)
            for (INT32 r = 0; r <= n; r += big)
                for (INT32 c = 0; c <= n; c += big)
                    h(r, c) += delta * draw_centred();
        delta *= b + 2.2f * (1 - b) * draw_centred();
        // Edges, from their two neighbours along the edge and the one inside.
        for (INT32 k = d; k <= n - d; k += big) {
            // Each border midpoint has three neighbours. The inner one is a cell centre, so the
            // square step must have run first.
            h(k, 0) = (h(k + d, 0) + h(k - d, 0) + h(k, d)) / 3 + delta * draw_centred();
            h(k, n) = (h(k + d, n) + h(k - d, n) + h(k, n - d)) / 3 + delta * draw_centred();
            h(0, k) = (h(0, k + d) + h(0, k - d) + h(d, k)) / 3 + delta * draw_centred();
            h(n, k) = (h(n, k + d) + h(n, k - d) + h(n - d, k)) / 3 + delta * draw_centred();
        }
        // Inner diamonds, from their four neighbours.
        auto diamond = [&](INT32 r, INT32 c) {
            h(r, c) = (h(r, c + d) + h(r, c - d) + h(r + d, c) + h(r - d, c)) / 4 + delta * draw_centred();
        };
        // Two passes cover the inner midpoints, one for each direction of cell edge. With n = 4,
        // big = 2 and d = 1, this one takes columns 2 of rows 1 and 3, the next one row 2 at
        // columns 1 and 3.
        for (INT32 r = d; r <= n - d; r += big)
            for (INT32 c = big; c <= n - d; c += big)
                diamond(r, c);
        for (INT32 r = big; r <= n - d; r += big)
            for (INT32 c = d; c <= n - d; c += big)
                diamond(r, c);
        // This time the cell centres are shifted too, but not the midpoints just computed.
        if (addition) {
            for (INT32 r = 0; r <= n; r += big)
                for (INT32 c = 0; c <= n; c += big)
                    h(r, c) += delta * draw_centred();
            for (INT32 r = d; r <= n - d; r += big)
                for (INT32 c = d; c <= n - d; c += big)
                    h(r, c) += delta * draw_centred();
        }
        last_step = big;
    }
    // The cell size of the last stage run becomes the drawing step. Order 4 at progression 0.5
    // leaves 8, so draw() uses rows 0, 8 and 16; with no stage it is 0.
    edge_nb = last_step;
    colors_done = false;
}

void c_bdd_terrain::add_random_bumps()
{
    const INT32 n = grid_size;
    // For n = 4 there are 160 tries over 25 points, each adding an eighth of size[2], so a finer
    // grid gets more but smaller bumps.
    const FLOAT32 bump = 0.5f * size[2] / static_cast<FLOAT32>(n);
    // The 64-bit literal widens the whole product, which passes the 32-bit range at n = 32768.
    const INT64 count = 10ll * n * n;
    for (INT64 k = 0; k < count; ++k) {
        const INT64 x = static_cast<INT64>(static_cast<FLOAT32>(side) * draw_unit());
        // A draw of exactly 1 would give x = side, one past the last row, so such tries are
        // dropped.
        if (x < 0 || x >= side)
            continue;
        const INT64 y = static_cast<INT64>(static_cast<FLOAT32>(side) * draw_unit());
        if (y < 0 || y >= side)
            continue;
        at(static_cast<INT32>(x), static_cast<INT32>(y)).height += bump;
    }
    colors_done = false;
}

void c_bdd_terrain::get_min_max(FLOAT32* low, FLOAT32* high) const
{
    // Needs a grid that is not empty; update() returns before reaching this otherwise.
    FLOAT32 lo = vertices[0].height, hi = lo;
    for (INT32 k = 1; k < side * side; ++k) {
        const FLOAT32 h = vertices[k].height;
        lo = h < lo ? h : lo;
        hi = h > hi ? h : hi;
    }
    *low = lo;
    *high = hi;
}

FLOAT32 c_bdd_terrain::wave_height(FLOAT32 z, FLOAT32 x, FLOAT32 y)
{
    const FLOAT32 da = std::hypot(x - RIPPLE_A_X, y - RIPPLE_A_Y);
    const FLOAT32 db = std::hypot(x - RIPPLE_B_X, y - RIPPLE_B_Y);
    // Each cosine adds at most a tenth, so the result lies between z and 1.2 z: -0.1 becomes at
    // most -0.12 deep.
    return z * (1 + 0.1f * (std::fabs(cos_radians(RIPPLE_B_K * db)) + std::fabs(cos_radians(RIPPLE_A_K * da))));
}

void c_bdd_terrain::make_color()
{
    print_debug("c_bdd_terrain::make_color");
    // Taken over the whole grid first, because each colour below is a fraction of these extremes.
    get_min_max(&height_min, &height_max);
    const FLOAT32 level = saved_sea_level, sa = size[2];
    for (INT32 k = 0; k < side * side; ++k) {
        terrain_vertex& v = vertices[k];
        const FLOAT32 h = v.height;
        if (h >= level) {
            // A zero highest height would give no finite fraction: ground at its darkest.
            const FLOAT32 e = height_max != 0 ? h / height_max : 0.f;
            v.position[2] = h;
            // With a positive highest height the top is white: e = 1 gives 1, 1, 1, while e = 0.5
            // gives 0.65, 0.65, 0.5.
            v.color[0] = v.color[1] = 0.3f + 0.7f * e;
            v.color[2] = e;
        } else {
            // Heights below half the minimum are mirrored about it: with a minimum of -4, -3
            // becomes -1. At level 0 and size 2 the next line scales that to -0.1 before the
            // ripples.
            const FLOAT32 folded = h < height_min / 2 ? height_min - h : h;
            v.position[2] = wave_height((folded - level) * 0.2f / sa, v.position[0], v.position[1]);
            // Water darkens with depth: full colour at height 0, a quarter of it at the lowest
            // height.
            const FLOAT32 k_water = height_min != 0 ? 1 - 0.75f * h / height_min : 1.f;
            for (int c = 0; c < 3; ++c)
                v.color[c] = k_water * WATER_COLOR[c];
        }
    }
    colors_done = true;
    normals_done = false;
}

// Each normal is the cross product of the differences between neighbours on either side. Row 0 and
// column 0 are not visited and keep the (0, 0, 1) of terrain_fill().
void c_bdd_terrain::make_normal()
{
    print_debug("c_bdd_terrain::make_normal");
    // The last row and column have no neighbour beyond: one-sided there.
    for (INT32 g = side - 1; g >= 1; --g)
        for (INT32 i = side - 1; i >= 1; --i) {
            const FLOAT32* right = at(g, i < side - 1 ? i + 1 : i).position;
            const FLOAT32* left = at(g, i - 1).position;
            const FLOAT32* up = at(g - 1, i).position;
            const FLOAT32* down = at(g < side - 1 ? g + 1 : g, i).position;
            const FLOAT32 a[3] = {right[0] - left[0], right[1] - left[1], right[2] - left[2]};
            // Taken towards the lower row so that the product points to +z on flat ground: with
            // unit spacing, (0, 2, 0) and (-2, 0, 0) give (0, 0, 4). The length is not normalised.
            const FLOAT32 c[3] = {up[0] - down[0], up[1] - down[1], up[2] - down[2]};
            FLOAT32* n = at(g, i).normal;
            n[0] = a[1] * c[2] - a[2] * c[1];
            n[1] = a[2] * c[0] - a[0] * c[2];
            n[2] = a[0] * c[1] - a[1] * c[0];
        }
    normals_done = true;
}

// ------------------------------------------------------------ draw

void c_bdd_terrain::draw()
{
    if (is_empty())
        return;
    GOL::enable_color_material(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    GOL::push_matrix_gl();
    // The terrain is built with z as height; this turns z to +y and y to -z. get_point_pt()
    // returns the positions without this turn.
    GOL::rotatef(-90, 1, 0, 0);
    const UINT32 mode = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_TRIANGLE_STRIP;
    const bool normals = wants_normals();
    auto vertex = [&](const terrain_vertex& v) {
        // Colour and normal must be set before glVertex3fv(), which takes the values current at
        // that moment.
        if (draw_color)
            GOL::set_color_opaque(v.color[0], v.color[1], v.color[2]);
        if (normals)
            qgl::glNormal3fv(v.normal);
        qgl::glVertex3fv(v.position);
    };
    // Every row pair, or with a coarser generation the pairs of its cells;
    // a step of 0 (no stage ran) draws the full grid.
    const INT32 step = progression == 1 || edge_nb <= 0 ? 1 : edge_nb;
    // One strip per pair of rows, step apart. A stored cell size is a power of two that divides
    // grid_size, so the last strip ends exactly on the border row.
    for (INT32 e = step; e < side; e += step) {
        qgl::glBegin(mode);
        for (INT32 j = 0; j < side; j += step) {
            vertex(at(e - step, j));
            vertex(at(e, j));
        }
        qgl::glEnd();
    }
    GOL::pop_matrix_gl();
    // Drawn after the matrix is restored, so the curves are not turned with the terrain.
    if (curve_overlay && curve_overlay()) {
        GOL::texture_target_enable(0);
        draw_bias_gain_curves();
    }
    // When this hook is set it is called in place of the disable that pairs with
    // enable_color_material() above.
    if (bdd_layer_service.random_colors_end)
        bdd_layer_service.random_colors_end();
    else
        GOL::disable_color_material();
}

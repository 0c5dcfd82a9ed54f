// The water deformer (def_water.h): factory, parameter table, the grids,
// the propagation, the inputs, the picture and the moves.
#include "bdd/deformer/def_water.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>

#include "base/mem.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/img_bank.h"
#include "draw/sin_table.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The index of a label is cast to img_component in add_input, so the order must stay that of the
// enumeration, and the 13 labels match the row's range 0 to 12.
const char* const water_component_labels[] = {
    "RED", "GREEN", "BLUE", "ALPHA", "GREY", "MAX", "MIN", "RED_MINUS_GREEN", "RED_MINUS_BLUE", "GREEN_MINUS_RED",
    "GREEN_MINUS_BLUE", "BLUE_MINUS_RED", "BLUE_MINUS_GREEN", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define WATER_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&Image_src, Int32, "Image_src", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&image_component, Symbolic, "image_component", 1, 0, 0, 12, water_component_labels, 0) \
    ROW(&size_x, Int32, "size_x", 1, 128, 4, 1048576, nullptr, 0) \
    ROW(&size_y, Int32, "size_y", 1, 128, 4, 1048576, nullptr, 0) \
    ROW(&image_dst, Int32, "image_dst", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&wux_factor, Fp32, "wux_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&gradient_factor, Fp32, "gradient_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&value_factor, Fp32, "value_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&five, Bool, "5x5", 1, 0, 0, 1, nullptr, 0) \
    ROW(&seuil, Fp32, "seuil", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&water_strenght, Fp32, "water_strenght", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dampening, Fp32, "dampening", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&convolution_adjustement, Fp32, "convolution_adjustement", 0, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Wave...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&wave_speed, Fp32, "wave_speed", 1, 10, 0, F_MAX, nullptr, 0) \
    ROW(&weighting_x, Fp32, "weighting_x", 1, 0.99f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&weighting_y, Fp32, "weighting_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Gradient, Bool, "Gradient", 1, 0, 0, 1, nullptr, 0) \
    ROW(&axe_src, Symbolic, "axe_src", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&axe_dst, Symbolic, "axe_dst", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(&scale, Fp32, "scale", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&strenght, Fp32, "strenght", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset, Fp32, "offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&clamped, Bool, "clamped", 1, 0, 0, 1, nullptr, 0) \
    ROW(&update_img, Bool, "update_img", 0, 1, 0, 1, nullptr, 0) \
    ROW(&restart_trig, Bool, "restart_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Origin...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&swap, Bool, "swap", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "CLAMP...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&clamp_min, Fp32, "clamp_min", 0, -10, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&clamp_max, Fp32, "clamp_max", 0, 10, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "DROP...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&drop, Bool, "drop", 1, 0, 0, 1, nullptr, 0) \
    ROW(&drop_by_sec, Fp32, "drop_by_sec", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&drop_strenght, Fp32, "water_strenght", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "OUT_FIELD...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&out_field_min, Fp32, "out_field_min", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&out_field_max, Fp32, "out_field_max", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED)

const c_param_def water_params[] = {WATER_ROWS(BDD_ROW_DEF)};
// The Group rows have no storage but count as parameters, so they are part of PARAM_NB.
static_assert(std::size(water_params) == c_def_water::PARAM_NB, "one row per parameter");

constexpr FLOAT32 FLOAT_BIG = 3.4028234663852886e+38f;

// One rule is shared by all the water deformers; the site string passed to admit tells the
// messages apart.
c_print_repeat& water_repeat()
{
    static c_print_repeat rule;
    return rule;
}

void tell_water_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// The grid cell of a coordinate t in 0 .. 1 over n cells: n - 1 at exactly
// 1, repeating outside.
INT32 water_cell(FLOAT32 t, INT32 n)
{
    // Without this case t = 1 would give n and wrap round to cell 0, on the opposite edge.
    if (t == 1.0f)
        return n - 1;
    if (n == 0)
        return 0;
    const FLOAT32 at = static_cast<FLOAT32>(n) * t;
    // An infinite or undefined position goes to cell 0, since converting it to an integer has no
    // defined result.
    if (!std::isfinite(at))
        return 0;
    double k = std::trunc(static_cast<double>(at));
    // The remainder is taken in double before the conversion, so a far position cannot overflow
    // INT32. With 128 cells, t = 1.25 gives 160 and then 32, and t = -0.25 gives -32, which the
    // step below turns into 96.
    k = std::fmod(k, static_cast<double>(n));
    INT32 i = static_cast<INT32>(k);
    if (i < 0)
        i += n;
    return i;
}

UINT8 water_byte(double t)
{
    // Written as a negation so that a value that is not a number also gives 0.
    if (!(t > 0))
        return 0;
    if (t >= 255)
        return 255;
    return static_cast<UINT8>(t);
}

}  // namespace

// The drop state is static: all water deformers share one running drop and one random sequence,
// and each of them advances it in add_input.
FLOAT32 c_def_water::drop_phase = 0;
INT32 c_def_water::drop_cell = 0;
c_rand_lin c_def_water::drop_rand{8};

void c_def_water::drop_reset()
{
    drop_phase = 0;
    drop_cell = 0;
    // The fixed seed makes the drops after a reset follow the same random sequence each time.
    drop_rand = c_rand_lin(8);
}

c_factory_base* c_def_water::get_factory()
{
    static c_factory<c_def_water> factory("def_water", c_deformer::get_factory(), "Deformer Water", "def", nullptr);
    return &factory;
}

c_def_water::c_def_water(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Def Water");
    param_init_with(water_params, PARAM_NB);
    clock_stamp = {3.4028234663852886e38, 0};
    width = height = 0;
    cur = prev = prev2 = nullptr;
    // An inverted range, with the minimum above the maximum, marks that nothing has been measured;
    // the first height compared with it replaces both ends.
    out_field_min = FLOAT_BIG;
    out_field_max = -FLOAT_BIG;
}

c_def_water::~c_def_water()
{
    free_grids();
}

void c_def_water::param_attach()
{
    void* const values[] = {WATER_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// The grid array owns the memory, while cur, prev and prev2 only point into it, so they are
// cleared together with the size.
void c_def_water::free_grids()
{
    for (auto& g : grid)
        g.reset();
    cur = prev = prev2 = nullptr;
    width = height = 0;
}

// The old grids are released first, so a failure leaves the deformer with no grids and a size of
// 0, never with a partial set.
bool c_def_water::alloc_grids(INT32 w, INT32 h)
{
    free_grids();
    // The product is formed in 64 bits, because the size rows allow 1048576 on each side, which is
    // 2 to the power 40 cells.
    const INT64 cells = static_cast<INT64>(w) * static_cast<INT64>(h);
    if (w <= 0 || h <= 0 || cells > CELL_NB_MAX) {
        if (water_repeat().admit("c_def_water::alloc_grids|size", tell_water_repeats))
            print_error("%s() a grid of %d x %d cells can not be held (at most %lld cells)",
                        "c_def_water::alloc_grids", w, h, static_cast<long long>(CELL_NB_MAX));
        return false;
    }
    for (auto& g : grid) {
        // The trailing parentheses zero the cells, so new water starts flat; nothrow makes a lack
        // of memory a null pointer, which is handled below.
        g.reset(new (std::nothrow) FLOAT32[static_cast<size_t>(cells)]());
        if (!g) {
            free_grids();
            if (water_repeat().admit("c_def_water::alloc_grids|memory", tell_water_repeats))
                print_error("%s() can't allocate a grid of %d x %d cells", "c_def_water::alloc_grids", w, h);
            return false;
        }
    }
    cur = grid[0].get(), prev = grid[1].get(), prev2 = grid[2].get();
    // The size is set only after all three grids exist, so a width above 0 implies that cur, prev
    // and prev2 can be read.
    width = w, height = h;
    return true;
}

void c_def_water::clear_grids()
{
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (auto& g : grid)
        if (g)
            std::fill(g.get(), g.get() + cells, 0.0f);
}

FLOAT32 c_def_water::height_at(INT32 x, INT32 y) const
{
    // A position outside the grid, or a grid not yet allocated, reads as flat water.
    if (cur == nullptr || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return cur[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

void c_def_water::update()
{
    source = nullptr;
    if (bdd_img_bank != nullptr && bdd_img_bank->size > 0)
        source = bdd_img_bank->img_at_loaded(bdd_img_bank->get_index_valid(Image_src));
    // A source picture is required even when update_img is off, because apply returns early
    // without one.
    if (source == nullptr) {
        ready = false;
        return;
    }
    def_cyclic_pair(axe_src, axis_u, axis_v);
    // The stamp decides in apply whether a new step is due, and the delta drives the drops in
    // add_input.
    timer_delta_restart(clock_stamp);
    // The size is refused here as well, before apply would try to allocate; the sides are widened
    // so that their product does not overflow.
    if (static_cast<INT64>(size_x) * static_cast<INT64>(size_y) > CELL_NB_MAX) {
        if (water_repeat().admit("c_def_water::update|size", tell_water_repeats))
            print_error("%s() a grid of %d x %d cells can not be held (at most %lld cells)", "c_def_water::update",
                        size_x, size_y, static_cast<long long>(CELL_NB_MAX));
        ready = false;
        return;
    }
    ready = true;
}

void c_def_water::step()
{
    // The factor each new height is multiplied by: a dampening of 50 gives 0.98, so waves fade
    // slowly, while 1 gives 0 and flattens the field in one step.
    const FLOAT32 k = static_cast<FLOAT32>(1.0 - 1.0 / static_cast<double>(dampening));
    out_field_min = FLOAT_BIG;
    out_field_max = -FLOAT_BIG;
    const INT32 w = width, h = height;
    auto store = [&](INT32 x, INT32 y, FLOAT32 v) {
        // The extremes are taken before the clamp, so out_field_min and out_field_max show how far
        // the field would go and may lie outside clamp_min to clamp_max.
        if (v > out_field_max)
            out_field_max = v;
        if (v < out_field_min)
            out_field_min = v;
        // The negated test also sends a value that is not a number to clamp_min, which keeps it
        // from spreading to its neighbours in later steps.
        cur[static_cast<size_t>(y) * w + x] = !(v >= clamp_min) ? clamp_min : std::fmin(v, clamp_max);
    };
    auto P = [&](INT32 x, INT32 y) { return prev[static_cast<size_t>(y) * w + x]; };
    if (five) {
        // The stencil reaches two cells each way, so the two outer rings are left unwritten.
        for (INT32 y = 2; y <= h - 3; y++)
            for (INT32 x = 2; x <= w - 3; x++) {
                const FLOAT32 S = P(x - 1, y) + P(x + 1, y) + P(x, y - 1) + P(x, y + 1) + P(x - 1, y - 1) +
                                  P(x + 1, y - 1) + P(x - 1, y + 1) + P(x + 1, y + 1) + P(x - 2, y) + P(x + 2, y) +
                                  P(x, y - 2) + P(x, y + 2);
                // Twelve neighbours divided by 6 is twice their mean. On a flat field of height 1
                // this gives 2 - 1 = 1 before damping, so still water stays level.
                store(x, y, (S * 0.16666667f - prev2[static_cast<size_t>(y) * w + x]) * k);
            }
        return;
    }
    const FLOAT32 c = convolution_adjustement, wx = weighting_x, wy = weighting_y;
    // Four direct neighbours of weight 1 and four diagonal ones of weight c add up to 4 + 4c, so e
    // makes the sum a mean: c = 0.5 gives 1/6. On a flat field the wave term is then 0.
    const FLOAT32 e = 1.0f / (4.0f + 4.0f * c);
    for (INT32 y = 1; y <= h - 2; y++)
        for (INT32 x = 1; x <= w - 2; x++) {
            const FLOAT32 hh = P(x, y), before = prev2[static_cast<size_t>(y) * w + x];
            const FLOAT32 O = P(x - 1, y) + P(x + 1, y) + P(x, y - 1) + P(x, y + 1);
            const FLOAT32 D = P(x - 1, y - 1) + P(x + 1, y - 1) + P(x - 1, y + 1) + P(x + 1, y + 1);
            // weighting_x sets how much of the last movement is carried on. With wx = 1 and wy = 0
            // the first part is 2 * hh - before, so a cell that rose from 0.8 to 1 tends to 1.2;
            // with wx = 0 the older field has no effect. wux_factor scales the pull towards the
            // neighbours' mean.
            store(x, y, (hh * (1 + wx) - wx * (1 + wy) * before + wux_factor * ((O + c * D) * e - hh)) * k);
        }
}

void c_def_water::add_input()
{
    const INT32 w = width, h = height;
    if (update_img && source != nullptr) {
        source->cpu_keep = 1;
        // Tested once for the whole grid; an unusable picture reads as 0 in every cell.
        const bool usable = source->is_valid("c_def_water::add_input") && source->data != nullptr;
        const FLOAT32 inv_w = static_cast<FLOAT32>(1.0 / w), inv_h = static_cast<FLOAT32>(1.0 / h);
        for (INT32 y = 1; y <= h - 2; y++)
            for (INT32 x = 1; x <= w - 2; x++) {
                // The picture is read mirrored on both axes: over 128 cells, x = 1 reads u =
                // 126/128 and x = 126 reads 1/128.
                const FLOAT32 u = static_cast<FLOAT32>(w - 1 - x) * inv_w;
                const FLOAT32 v = static_cast<FLOAT32>(h - 1 - y) * inv_h;
                const FLOAT32 value =
                    usable ? source->get_valid_value_from_uv(u, v, clamped, static_cast<img_component>(image_component),
                                                             false)
                           : 0.0f;
                if (value > seuil) {
                    FLOAT32& cell = cur[static_cast<size_t>(y) * w + x];
                    // Only cells whose input exceeds seuil are touched, and those are also brought
                    // into 0 to 1, so a trough there rises to at least 0.
                    cell = std::fmin(std::fmax(cell + value * water_strenght, 0.0f), 1.0f);
                }
            }
    }
    if (!drop)
        return;
    const FLOAT32 dt = static_cast<FLOAT32>(clock_stamp.delta);
    // While a drop runs no new one is drawn. The phase falls from 0.5 to 0, so the sine rises from
    // 0 to 1 at 0.25 and sinks again, and the cell is set to that height, not added to.
    if (drop_phase > 0) {
        drop_phase = drop_phase - dt;
        const FLOAT32 s = sin_turn(drop_phase);
        // The drop may have been chosen for another grid: written only inside
        // this one.
        if (drop_cell >= 0 && static_cast<INT64>(drop_cell) < static_cast<INT64>(w) * h)
            cur[drop_cell] = s * drop_strenght;
        return;
    }
    const FLOAT32 r = static_cast<FLOAT32>(static_cast<double>(drop_rand.next()) * (1.0 / 4294967295.0));
    // The chance of a drop grows with the step: a drop_by_sec of 2 and a dt of 0.02 give 0.04. One
    // step starts at most one drop.
    if (r < drop_by_sec * dt) {
        const UINT32 g = drop_rand.next();
        // The choice leaves out three rows at the top and at the bottom. On a 128 x 128 grid n is
        // 15616 and the cell lies in 384 to 15999, that is rows 3 to 124. A height of 6 gives n =
        // 0, which the test below keeps out of the remainder.
        const INT32 n = (h - 6) * w;
        INT32 at = 0;
        if (n != 0) {
            at = static_cast<INT32>(g >> 4) % n;
            if (at < 0)
                at += n;
        }
        drop_cell = at + 3 * w;
        // The value is discarded, but the draw moves the shared sequence on, so removing it would
        // change all later drops.
        drop_rand.next();
        // The drop is only armed here; its first height is written by the next call that reaches
        // the branch above.
        drop_phase = 0.5f;
    }
}

void c_def_water::move_to_tex()
{
    if (bdd_img_bank == nullptr || bdd_img_bank->size <= 0)
        return;
    c_img_2d* image = bdd_img_bank->get_img(image_dst);
    if (image == nullptr)
        return;
    const FLOAT32 gf = static_cast<FLOAT32>(static_cast<double>(gradient_factor) * 63.995);
    // A height of 1 with value_factor 1 gives 128 + 127.99, which is cut to 255, and a height of
    // -1 gives 0. The gradient has half that scale, so it takes a difference of 2 between
    // neighbours to reach 255.
    const FLOAT32 vf = static_cast<FLOAT32>(static_cast<double>(value_factor) * 127.99);
    if (image->set_format_and_alloc(width, height, qvk::RGB_INT8, "c_def_water::move_to_tex") != 0)
        return;
    // The loop writes three bytes per pixel straight into data, so the channel type and the memory
    // are checked after the allocation.
    if (image->channel_type != PIXEL_TYPE::UINT_8 || image->data == nullptr)
        return;
    const INT32 w = width;
    for (INT32 y = 1; y <= height - 2; y++) {
        UINT8* row = image->data + static_cast<size_t>(y) * static_cast<size_t>(image->stride);
        for (INT32 x = 1; x <= w - 2; x++) {
            const FLOAT32 h = cur[static_cast<size_t>(y) * w + x];
            UINT8* px = row + 3 * static_cast<size_t>(x);
            // The first two channels hold the slope towards the next column and the next row, the
            // third the height, with 128 for level water. The loop stops one cell short of the
            // edge, so x + 1 and y + 1 stay inside the grid.
            px[0] = water_byte(128.0 + static_cast<double>((cur[static_cast<size_t>(y) * w + x + 1] - h) * gf));
            px[1] = water_byte(128.0 + static_cast<double>((cur[static_cast<size_t>(y + 1) * w + x] - h) * gf));
            px[2] = water_byte(128.0 + static_cast<double>(h * vf));
        }
    }
    image->no_data = 0;
    image->stamp();
}

void c_def_water::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    // Without a source the call ends before any write, so dst keeps what it held.
    if (source == nullptr)
        return;
    // The grids are made on first use and remade when size_x or size_y changes. The old water is
    // lost, and clearing stepped forces a step even at a clock time already served.
    if (cur == nullptr || width != size_x || height != size_y) {
        if (!alloc_grids(size_x, size_y)) {
            ready = false;
            return;
        }
        stepped = false;
    }
    if (restart_trig) {
        clear_grids();
        // The trigger works once: it is lowered here so that the next call does not clear the
        // grids again.
        restart_trig = false;
    }
    // One step per clock time: a second apply of the same frame moves its
    // points by the same grid.
    if (!stepped || stepped_at != clock_stamp.stamp) {
        stepped = true;
        stepped_at = clock_stamp.stamp;
        // The order matters: the step overwrites the inner cells of cur, the inputs are then laid
        // on top, and the picture shows both, before the grids change roles below.
        step();
        add_input();
        move_to_tex();
        if (swap) {
            // The grids change roles without copying: the newest field becomes prev, prev becomes
            // prev2, and the storage of the oldest is left for the next step to overwrite.
            FLOAT32* old_cur = cur;
            cur = prev2;
            prev2 = prev;
            prev = old_cur;
        } else {
            const size_t bytes = sizeof(FLOAT32) * static_cast<size_t>(width) * static_cast<size_t>(height);
            // prev2 has to be filled before prev is overwritten, or the older field would be lost.
            mem::memcpy(grid[2].get(), grid[1].get(), bytes);
            mem::memcpy(grid[1].get(), grid[0].get(), bytes);
        }
    }
    // In Gradient mode the water runs and its picture is updated, but no point is written.
    if (Gradient || count < 1)
        return;
    // A strenght of 0 turns off the whole move, offset included.
    if (strenght == 0) {
        def_copy_points(src, dst, count);
        return;
    }
    const INT32 a = axis_u, b = axis_v, d = axe_dst;
    if (d < 0 || d > 2) {
        def_copy_points(src, dst, count);
        return;
    }
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* o = dst + 3 * i;
        // With scale 1 the grid covers 8 units centred on the origin: a distance of -4 gives 0, 0
        // gives 0.5 and 4 gives 1. Beyond that the water repeats through water_cell.
        const FLOAT32 tu = ((p[a] - origin[a]) * scale) * 0.125f + 0.5f;
        const FLOAT32 tv = ((p[b] - origin[b]) * scale) * 0.125f + 0.5f;
        const INT32 x = water_cell(tu, width), y = water_cell(tv, height);
        const FLOAT32 h = cur[static_cast<size_t>(y) * width + x];
        const FLOAT32 x0 = p[0], y0 = p[1], z0 = p[2];
        o[0] = x0, o[1] = y0, o[2] = z0;
        // The factor is about 1/255, so a height of 1 needs a strenght of 255 to move the point by
        // 1, plus the offset.
        o[d] += h * 0.003921569f * strenght + offset;
    }
}

// The water module (bdd_img_water.h): factory and 40-row table, its grids,
// the per-frame update, the image feed, the drops, the 3 x 3 and 5 x 5 wave
// steps and the output image. View thread only.
#include "bdd/image/bdd_img_water.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/clock.h"
#include "base/mem.h"
#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/img_bank.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"

// Simulates ripples on a height grid and turns the result into a picture for the current layer.
// Each update rotates three generations of cells by pointer, feeds the image and the drops into
// the generation the wave step reads, lets the step write the newest one and hands that to the
// output writer. With compute off the step is skipped and the feeds land directly in the newest
// grid. The grids are remade when the wanted size changes, which also raises the restart flag that
// clears them. All instances draw from the one random generator below, so a drop in one module
// moves the sequence the others see.
c_rand_lin c_bdd_img_water::water_rand(8);

namespace {

using namespace bdd_rows;

// Calls get_factory during static initialisation, so the factory is built without waiting for a
// first module. Since the factory is a function-local static, a call from another unit's
// initialiser gets the same, finished object.
c_factory_base* const factory_at_start = c_bdd_img_water::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define WATER_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&size_x, Int32, "size_x", 8, 128, 4, 1048576, nullptr, 0) \
    ROW(&size_y, Int32, "size_y", 8, 128, 4, 1048576, nullptr, 0) \
    ROW(&restart_trig, Bool, "restart_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&compute, Bool, "compute", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "\"IN\"...", 6, 0, 0, 0, nullptr, KEPT) \
    ROW(&image_update, Bool, "image_update", 0, 1, 0, 1, nullptr, 0) \
    ROW(&image_src, Int32, "image_src", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&image_component, Symbolic, "image_component", 1, 4, 0, 12, bdd_img_rows::component_names, 0) \
    ROW(&image_clamped, Bool, "image_clamped", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_threshold, Fp32, "image_threshold", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&image_influence, Fp32, "image_influence", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "DROP...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&drop_active, Bool, "drop_active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&drop_by_sec, Fp32, "drop_by_sec", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&drop_strenght, Fp32, "drop_strenght", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&method_5x5, Bool, "method_5x5", 1, 0, 0, 1, nullptr, 0) \
    ROW(&convolution_cross, Fp32, "convolution_cross", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&convolution_diag, Fp32, "convolution_diag", 0, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&convolution_cross_bis, Fp32, "convolution_cross_bis", 0, 0.25f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&convolution_diag2, Fp32, "convolution_diag2", 0, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&wux_factor, Fp32, "wux_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Wave...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&weight_previous, Fp32, "weight_previous", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&weight_previous_previous, Fp32, "weight_previous_previous", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&damping, Fp32, "damping", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&inter, Fp32, "inter", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "\"OUT\"...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&out_field_min, Fp32, "out_field_min", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&out_field_max, Fp32, "out_field_max", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "CLAMP...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&clamp_min, Fp32, "clamp_min", 0, -10, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&clamp_max, Fp32, "clamp_max", 0, 10, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&img_out_float, Bool, "img_out_float", 1, 0, 0, 1, nullptr, 0) \
    ROW(&img_out_with_alpha, Bool, "img_out_with_alpha", 1, 0, 0, 1, nullptr, 0) \
    ROW(&value_factor, Fp32, "value_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&gradient, Bool, "gradient", 0, 1, 0, 1, nullptr, 0) \
    ROW(&gradient_factor, Fp32, "gradient_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// The row list is expanded twice, here into definitions and in param_attach into field addresses.
// Both keep one order, so a row's index pairs its definition with its field. The assertion below
// checks the count only. The first number of a Group row equals the rows that belong to it, such
// as 6 from image_update to image_influence, and has to follow when rows are added.
const c_param_def water_params[] = {WATER_ROWS(BDD_ROW_DEF)};
static_assert(std::size(water_params) == c_bdd_img_water::PARAM_NB, "one row per parameter");

// v held in [lo, hi]; a value that is not a number gives lo.
FLOAT32 limit(FLOAT32 v, FLOAT32 lo, FLOAT32 hi)
{
    return !(v >= lo) ? lo : (v > hi ? hi : v);
}

}  // namespace

c_factory_base* c_bdd_img_water::get_factory()
{
    static c_factory<c_bdd_img_water> factory("bdd_img_water", c_bdd::get_factory(), "Image Water", "image_water",
                                              "sub_menu=\"Image\";");
    return &factory;
}

c_bdd_img_water::c_bdd_img_water(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    time_last = FLT_MAX;
    // The read-outs start empty (lowest above highest) until a step measures
    // them; being locked, the table leaves them so.
    out_field_min = FLT_MAX;
    out_field_max = -FLT_MAX;
    param_init_with(water_params, PARAM_NB);
}

c_bdd_img_water::~c_bdd_img_water()
{
    // The grids are raw memory owned by this object, taken with mem::malloc, so they have to go
    // back through mem::free.
    free_fields();
}

void c_bdd_img_water::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {WATER_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// With now at 10.00 and the last update at 9.98 the step is 0.02. If the clock went back, say now
// 2.00 after an update at 9.00, the first difference is -7 and the previous frame's time, say
// 1.98, gives 0.02 instead.
FLOAT64 c_bdd_img_water::time_step(FLOAT64 now, FLOAT64 last_update, FLOAT64 previous_frame)
{
    FLOAT64 step = now - last_update;
    if (step < 0)
        step = now - previous_frame;
    return step < 0 ? 0 : step;
}

// move_to_tex picks its channel type and channel count from the same two flags, so a format added
// here needs a matching branch there.
INT32 c_bdd_img_water::out_format() const
{
    if (img_out_float)
        return img_out_with_alpha ? qvk::RGBA_FP32 : qvk::RGB_FP32;
    return img_out_with_alpha ? qvk::RGBA_INT8 : qvk::RGB_INT8;
}

// ---------------------------------------------------------------- grids

bool c_bdd_img_water::alloc_fields(INT32 w, INT32 h)
{
    // The old grids go first, so old and new never take memory together; in return a failed call
    // leaves no grid at all instead of the former ones.
    free_fields();
    // The product is taken in 64 bits: the table lets a side reach 1048576, and two such sides
    // make 2^40 cells, more than an INT32 holds. At the limit of 2^24 cells, for example 4096 x
    // 4096, one grid takes 64 MiB.
    if (w <= 0 || h <= 0 || static_cast<INT64>(w) * h > CELL_NB_MAX)
        return false;
    const UINT64 bytes = static_cast<UINT64>(w) * static_cast<UINT64>(h) * sizeof(FLOAT32);
    FLOAT32** fields[3] = {&field_new, &field_previous, &field_previous_previous};
    for (FLOAT32** f : fields) {
        *f = static_cast<FLOAT32*>(mem::malloc(bytes, "c_bdd_img_water::alloc_fields"));
        if (*f == nullptr) {
            // Releases the grids already made in this loop; the ones not reached are still null
            // from the call at the top and are skipped.
            free_fields();
            return false;
        }
        std::memset(*f, 0, static_cast<size_t>(bytes));
    }
    // The size is stored only once all three grids exist, so a width above 0 means a complete set.
    width = w;
    height = h;
    // The cells are zero already, but the restart also drops the fraction of a drop carried over
    // from the former size.
    restart_trig = true;
    return true;
}

void c_bdd_img_water::clear_fields()
{
    if (field_new == nullptr || field_previous == nullptr || field_previous_previous == nullptr)
        return;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(FLOAT32);
    std::memset(field_new, 0, bytes);
    std::memset(field_previous, 0, bytes);
    std::memset(field_previous_previous, 0, bytes);
    drop_accumulator = 0;
}

void c_bdd_img_water::free_fields()
{
    FLOAT32** fields[3] = {&field_new, &field_previous, &field_previous_previous};
    for (FLOAT32** f : fields) {
        if (*f)
            mem::free(*f, "c_bdd_img_water::free_fields");
        *f = nullptr;
    }
    width = height = 0;
}

// ---------------------------------------------------------------- update

void c_bdd_img_water::update()
{
    const FLOAT64 now = clock_time;
    // A repeated update at the same clock value leaves time_delta as it was instead of making it
    // 0.
    if (now != time_last) {
        time_delta = time_step(now, time_last, ::time_last);
        time_last = now;
    }
    if (field_new == nullptr || field_previous == nullptr || field_previous_previous == nullptr || width != size_x ||
        height != size_y) {
        // A failed allocation leaves width at 0, so the test above stays true every frame.
        // Remembering the refused size prevents a new attempt and a new error line each time.
        if (failed_x == size_x && failed_y == size_y)
            return;  // this size could not be had: idle until it changes
        if (!alloc_fields(size_x, size_y)) {
            ::print_error("%s() can't allocate the grids of %d x %d", "c_bdd_img_water::update", size_x, size_y);
            failed_x = size_x;
            failed_y = size_y;
            return;
        }
        failed_x = failed_y = 0;
    }
    // After the rotation field_previous is the last result, field_previous_previous the one before
    // it, and the oldest grid is reused as field_new. No cell is copied, but field_new holds stale
    // values until the step or the memset below rewrites them.
    FLOAT32* oldest = field_previous_previous;
    field_previous_previous = field_previous;
    field_previous = field_new;
    field_new = oldest;
    // Placed after the rotation and before the feeds, so this frame's image and drops land in
    // cleared grids and are not wiped.
    if (restart_trig) {
        clear_fields();
        restart_trig = false;
    }
    c_img_2d* source = nullptr;
    if (bdd_img_bank != nullptr)
        source = bdd_img_bank->img_at_loaded(bdd_img_bank->get_index_valid(image_src));
    if (compute) {
        // The feeds go into field_previous because the step takes its neighbours from there; in
        // field_new they would be overwritten.
        add_image(source, field_previous);
        if (drop_active)
            add_drops(field_previous);
        step();
    } else {
        // Both feeds add to what a cell holds, so the grid is emptied first and shows this frame's
        // input alone. The rotation still took place: when compute comes back on, the last two
        // such grids are the history of the wave.
        std::memset(field_new, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(FLOAT32));
        add_image(source, field_new);
        if (drop_active)
            add_drops(field_new);
    }
    if (bdd_img_bank == nullptr)
        return;
    c_img_2d* out = bdd_img_bank->get_img(bdd_img_bank->get_index_cur(), out_format(), width, height, true, nullptr,
                                          "c_bdd_img_water::update");
    move_to_tex(out, field_new);
}

void c_bdd_img_water::add_image(c_img_2d* image, FLOAT32* field)
{
    if (image == nullptr || !image->is_valid("c_img_base::is_valid") || image->data == nullptr || !image_update ||
        field == nullptr)
        return;
    const INT32 w = width, h = height;
    const INT32 first_x = method_5x5 ? 2 : 1;
    const INT32 last_x = method_5x5 ? w - 3 : w - 2;
    // The image row n counts down while the grid row r counts up. With h = 128, n runs from 125 to
    // 2, which gives grid rows 2 to 125 for the 5 x 5 method and 1 to 124 for the 3 x 3 one.
    const INT32 row_shift = method_5x5 ? 1 : 2;  // grid row = h - row_shift - n
    const img_component part = static_cast<img_component>(image_component);
    for (INT32 n = h - 3; n >= 2; n--) {
        const INT32 r = h - row_shift - n;
        const FLOAT32 v = 1.0f - static_cast<FLOAT32>(n) / static_cast<FLOAT32>(h);
        FLOAT32* row = field + static_cast<size_t>(r) * static_cast<size_t>(w);
        for (INT32 x = first_x; x <= last_x; x++) {
            const FLOAT32 u = static_cast<FLOAT32>(x) / static_cast<FLOAT32>(w);
            const FLOAT32 s = image->get_valid_value_from_uv(u, v, image_clamped, part, true) - image_threshold;
            // The negated test skips a value that is not a number as well as one at or below the
            // threshold.
            if (!(s > 0))
                continue;
            // A component of 0.75 with threshold 0.25 and influence 0.5 adds 0.25 to the cell. The
            // sum is then held in 0 to 1, so a cell the wave had pushed above 1 is pulled back to
            // 1 wherever the image feeds it.
            const FLOAT32 t = s * image_influence + row[x];
            row[x] = t > 0 ? std::min(t, 1.0f) : 0.0f;
        }
    }
}

void c_bdd_img_water::add_drops(FLOAT32* field)
{
    if (field == nullptr)
        return;
    // With 0.25 carried over, 100 drops a second and a step of 0.025 s, 2.75 drops are due: two
    // fall now and 0.75 waits for the next update.
    const FLOAT64 due = static_cast<FLOAT64>(drop_accumulator) + static_cast<FLOAT64>(drop_by_sec) * time_delta;
    // At most a drop a cell in one update: a rate of 10^38 a second is a
    // field of drops, not a count to go through one at a time (1 taken
    // off such a count changes nothing); what is no number drops nothing.
    const FLOAT64 cells = static_cast<FLOAT64>(width) * static_cast<FLOAT64>(height);
    FLOAT64 whole = 0;
    if (due >= 1) {
        whole = std::floor(std::min(due, cells));
        drop_accumulator = due <= cells ? static_cast<FLOAT32>(due - whole) : 0.0f;
    } else {
        // Less than one drop is kept whole, including a negative sum from a negative rate. Only a
        // value that is not a number differs from itself, and it resets the carry to 0.
        drop_accumulator = due == due ? static_cast<FLOAT32>(due) : 0.0f;
    }
    // The remainder plus 2 puts a drop in columns 2 to width - 3, and rows likewise, inside the
    // border the 5 x 5 step leaves alone. A side of 4 has no span, and cell 2 is used.
    const UINT32 span_x = width > 4 ? static_cast<UINT32>(width - 4) : 0;
    const UINT32 span_y = height > 4 ? static_cast<UINT32>(height - 4) : 0;
    for (FLOAT64 k = 0; k < whole; k++) {
        const UINT32 a = water_rand.next();
        const UINT32 b = water_rand.next();
        const UINT32 c = water_rand.next();
        const UINT32 x = span_x ? (a >> 4) % span_x : 0;
        const UINT32 y = span_y ? (b >> 4) % span_y : 0;
        field[static_cast<size_t>(y + 2) * static_cast<size_t>(width) + (x + 2)] +=
            static_cast<FLOAT32>(static_cast<FLOAT64>(c) / 4294967295.0) * drop_strenght;
    }
}

void c_bdd_img_water::step()
{
    out_field_min = FLT_MAX;
    out_field_max = -FLT_MAX;
    const INT32 w = width, h = height;
    const FLOAT32* p = field_previous;
    const FLOAT32* q = field_previous_previous;
    const FLOAT32 c = convolution_cross, d = convolution_diag, c2 = convolution_cross_bis, d2 = convolution_diag2;
    auto at = [w](const FLOAT32* f, INT32 x, INT32 y) { return f[static_cast<size_t>(y) * w + x]; };
    auto finish = [this](FLOAT32 a) {
        a = a - a * damping;
        // The read-outs are taken after damping but before the clamp, so they show how far the
        // field would go beyond clamp_min and clamp_max. The argument order matters for a value
        // that is not a number: the read-outs keep their old values and the cell becomes
        // clamp_max.
        out_field_max = std::max(out_field_max, a);
        out_field_min = std::min(out_field_min, a);
        return a < clamp_min ? clamp_min : std::min(clamp_max, a);
    };
    if (!method_5x5) {
        // Scales the eight neighbour weights to a sum of 2 * wux_factor. With cross 1, diagonal
        // 0.5 and factor 1, k is 1/3, so the weights are 1/3 and 1/6, and 4/3 + 4/6 = 2. A flat
        // field equal in both older generations then stays level: 2v - v = v.
        const FLOAT32 k = 2.0f * wux_factor * 0.25f / (c + d);
        // The outermost ring is never written and keeps the zeros of the last clear, so waves meet
        // a fixed edge. It also keeps the neighbour reads inside the grid.
        for (INT32 y = 1; y < h - 1; y++)
            for (INT32 x = 1; x < w - 1; x++) {
                const FLOAT32 a = (k * c) * ((at(p, x + 1, y) + at(p, x, y + 1)) + (at(p, x - 1, y) + at(p, x, y - 1))) +
                                  (k * d) * ((at(p, x - 1, y + 1) + at(p, x + 1, y + 1)) +
                                             (at(p, x - 1, y - 1) + at(p, x + 1, y - 1))) -
                                  at(q, x, y);
                field_new[static_cast<size_t>(y) * w + x] = finish(a);
            }
        return;
    }
    // The border is as wide as the kernel reaches: one cell while both outer weights are 0, two
    // once either is used.
    const INT32 b = (c2 == 0 && d2 == 0) ? 1 : 2;
    // The same scaling to 2 * wux_factor: the cross, diagonal and far cross weights each apply to
    // 4 cells, the last one to 8.
    const FLOAT32 k = 2.0f * wux_factor / (4.0f * (d + c + c2) + 8.0f * d2);
    for (INT32 y = b; y <= h - 1 - b; y++)
        for (INT32 x = b; x <= w - 1 - b; x++) {
            FLOAT32 s = c * ((at(p, x - 1, y) + at(p, x + 1, y)) + (at(p, x, y + 1) + at(p, x, y - 1))) +
                        d * ((at(p, x - 1, y + 1) + at(p, x + 1, y + 1)) + (at(p, x - 1, y - 1) + at(p, x + 1, y - 1)));
            if (c2 != 0)
                s += c2 * ((at(p, x - 2, y) + at(p, x + 2, y)) + (at(p, x, y - 2) + at(p, x, y + 2)));
            if (d2 != 0)
                s += d2 * ((at(p, x - 1, y + 2) + at(p, x + 1, y + 2)) + (at(p, x - 2, y + 1) + at(p, x + 2, y + 1)) +
                           (at(p, x - 1, y - 2) + at(p, x + 1, y - 2)) + (at(p, x - 2, y - 1) + at(p, x + 2, y - 1)));
            const FLOAT32 own = at(p, x, y);
            const FLOAT32 a = finish(k * s - (weight_previous * own + weight_previous_previous * at(q, x, y)));
            // Blends from the cell's previous value to the new one: inter 0 repeats the previous
            // generation, inter 1 takes the new one in full. This blend and the two history
            // weights act in the 5 x 5 method only.
            field_new[static_cast<size_t>(y) * w + x] = own - own * inter + a * inter;
        }
}

// ---------------------------------------------------------------- output

void c_bdd_img_water::move_to_tex(c_img_2d* image, const FLOAT32* field)
{
    if (image == nullptr || field == nullptr)
        return;
    C_PCHAR self = "c_bdd_img_water::move_to_tex";
    if (img_out_float) {
        if (image->channel_type != PIXEL_TYPE::FP_32 || image->data == nullptr) {
            ::print_error("%s() float dst is Null", self);
            return;
        }
    } else if (image->channel_type != PIXEL_TYPE::UINT_8 || image->data == nullptr) {
        ::print_error("%s() uint8 dst is Null", self);
        return;
    }
    const INT32 channels = img_out_with_alpha ? 4 : 3;
    // The image may differ in size from the grid, so only the shared area is walked. Image rows
    // advance by the stride in bytes, grid rows by the grid's own width.
    const INT32 w = std::min(width, image->width), h = std::min(height, image->height);
    for (INT32 y = 1; y < h - 1; y++) {
        UINT8* row = image->data + static_cast<size_t>(y) * static_cast<size_t>(image->stride);
        const FLOAT32* f = field + static_cast<size_t>(y) * width;
        const FLOAT32* up = f - width;
        for (INT32 x = 1; x < w - 1; x++) {
            const FLOAT32 here = f[x], left = f[x - 1], above = up[x];
            if (img_out_float) {
                FLOAT32* px = reinterpret_cast<FLOAT32*>(row) + static_cast<size_t>(x) * channels;
                // A cell at rest, 0, becomes mid grey 0.5. With value_factor 1, heights from -0.5
                // to 0.5 fill the whole range.
                const FLOAT32 value = limit(here * value_factor + 0.5f, 0, 1);
                px[2] = value;
                px[0] = gradient ? limit((left - here) * gradient_factor + 0.5f, 0, 1) : value;
                px[1] = gradient ? limit((above - here) * gradient_factor + 0.5f, 0, 1) : value;
            } else {
                UINT8* px = row + static_cast<size_t>(x) * channels;
                // Height 0 gives 128 and 0.25 gives 192, while 0.5 gives 256 and is held at 255.
                // The limit has to come before the cast, as converting a float outside the range
                // of UINT8 is undefined.
                const UINT8 value = static_cast<UINT8>(limit(here * (value_factor * 256.0f) + 128.0f, 0, 255));
                px[2] = value;
                // Red is the drop from the left neighbour and green the one from the row above;
                // level water gives 128 in both. These two reads are why the loops start at 1.
                px[0] = gradient ? static_cast<UINT8>(limit((left - here) * (gradient_factor * 256.0f) + 128.0f, 0, 255))
                                 : value;
                px[1] = gradient ? static_cast<UINT8>(limit((above - here) * (gradient_factor * 256.0f) + 128.0f, 0, 255))
                                 : value;
            }
        }
    }
    if (bdd_img_bank != nullptr)
        bdd_img_bank->cur_img_changed(false);
}

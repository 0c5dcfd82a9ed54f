// The periodic one-dimensional function tables: lookup, stepped blend,
// allocation, and the fills of the fractal signal and the phase factors.
// One owner thread (the view thread).
#include "math/fn1d.h"

#include <cmath>

#include "base/mem.h"
#include "base/print.h"
#include "math/rand.h"

namespace {

// A generator draw as a unit value for the table fills.
FLOAT32 draw_unit(c_rand& r)
{
    // The product is formed in double and narrowed last; one within 2^-25 of 1 rounds to exactly
    // 1.
    return static_cast<FLOAT32>(r.next() * (2.3283064365386963e-10 + 5.421010862427522e-20));
}

bool changed(FLOAT32 from, FLOAT32 to)
{
    return from < to || from > to;
}

}  // namespace

void c_fn1d::compute()
{
    // dirty stays set here, so refresh on an object without its own compute prints this again at
    // each call.
    print_error("c_fn1d::compute() should not be called");
}

FLOAT32 c_fn1d::get(FLOAT32)
{
    print_error("c_fn1d::get() should not be called");
    return 0;
}

void c_fn1d::refresh()
{
    // compute clears dirty itself, and not when its allocation fails, so the next refresh tries
    // again.
    if (dirty)
        compute();
}

FLOAT32 c_fn1d::get_stepped_blend(FLOAT32 a, FLOAT32 b, FLOAT32 c)
{
    // For b = 2.25, k is 2 and phi 0.25: the reads at a + 2c and a + 4c weigh 0.75, those at a +
    // 3c and a + 6c 0.25. At a whole b the next pair has weight 0, so the result does not jump as
    // k steps.
    const FLOAT32 k = std::floor(b);
    const FLOAT32 phi = b - k;
    const FLOAT32 k1 = k + 1;
    const FLOAT32 g0b = get(a + 2 * k * c);
    const FLOAT32 g0a = get(a + k * c);
    const FLOAT32 g1b = get(a + 2 * k1 * c);
    const FLOAT32 g1a = get(a + k1 * c);
    return (1 - phi) * (g0a + g0b) + phi * (g1a + g1b);
}

void c_fn1d_periodic::set_range(FLOAT32 min, FLOAT32 max)
{
    if (changed(range_min, min) || changed(range_max, max)) {
        range_min = min;
        range_max = max;
        dirty = 1;
    }
}

c_fn1d_periodic_table::~c_fn1d_periodic_table()
{
    mem::free_aligned(samples, "c_fn1d_periodic_table::~c_fn1d_periodic_table");
}

FLOAT32 c_fn1d_periodic_table::get(FLOAT32 x)
{
    if (samples == nullptr)
        return 0;
    const FLOAT32 xf = x * frequency;
    // Testing the product also catches a finite x that overflows when multiplied by frequency.
    if (!std::isfinite(xf))
        return 0;
    // floor keeps negative x periodic: xf = -0.25 gives t = 0.75, entry 768 of 1024.
    const FLOAT32 t = xf - std::floor(xf);
    const FLOAT32 p = t * size_f;
    if (size < 1)
        return samples[0];
    INT32 i = static_cast<INT32>(p);
    // A fraction just below 1 can round up to the whole period.
    if (i >= size)
        i = size - 1;
    else if (i < 0)
        i = 0;
    // i + 1 reaches at most size, the closing entry, so the last interval blends back to the first
    // sample.
    return samples[i] + (p - static_cast<FLOAT32>(i)) * (samples[i + 1] - samples[i]);
}

bool c_fn1d_periodic_table::samples_alloc()
{
    INT32 n = size;
    if (n <= 0) {
        debug_break("Bug in c_fn1d_periodic_table::samples_alloc()");
        n = 0;
    }
    auto* grown = static_cast<FLOAT32*>(
        mem::realloc_aligned(samples, static_cast<UINT64>(n + 1) * sizeof(FLOAT32), 0, "REALLOC_ALIGNED"));
    // The callers have already set the new size, so an old, perhaps shorter block must not stay
    // readable by get.
    if (grown == nullptr) {
        mem::free_aligned(samples, "c_fn1d_periodic_table::samples_alloc");
        samples = nullptr;
        return false;
    }
    samples = grown;
    return true;
}

c_fn1d_fm::c_fn1d_fm()
{
    frequency = 1;
    range_min = -0.5f;
    range_max = 0.5f;
    size = 1024;
    size_f = 1024;
}

void c_fn1d_fm::set_exponent(FLOAT32 h)
{
    if (changed(exponent, h)) {
        exponent = h;
        dirty = 1;
    }
}

void c_fn1d_fm_add::compute()
{
    // Rounds size up to a power of two so that halving reaches every entry: 1000 gives n = 1024
    // and levels = 10.
    INT32 n = 2, levels = 1;
    while (n < size && n < (1 << 30)) {
        n *= 2;
        levels++;
    }
    size = n;
    size_f = static_cast<FLOAT32>(n);
    if (!samples_alloc())
        return;
    FLOAT32* s = samples;
    s[0] = s[n] = 0;
    // Restarting from rand_state makes equal settings give the same table.
    c_rand_gauss_slick r(static_cast<UINT32>(rand_state), shape_a, shape_b);
    FLOAT32 f = 1;
    const FLOAT32 step = std::pow(0.5f, exponent);
    for (INT32 level = 1; level <= levels; level++) {
        // For n = 8, D runs 8, 4, 2 and d 4, 2, 1; each midpoint reads only neighbours set by
        // earlier levels.
        const INT32 D = n >> (level - 1), d = D / 2;
        f *= step;
        for (INT32 m = d; m <= n - d; m += D)
            s[m] = (s[m - d] + s[m + d]) / 2;
        // Old and new points are both displaced; s[n] gets no draw of its own and copies s[0],
        // which keeps the period closed.
        for (INT32 idx = 0; idx < n; idx += d)
            s[idx] += (draw_unit(r) - 0.5f) * f;
        s[n] = s[0];
    }
    FLOAT32 lo = s[0], hi = s[0];
    for (INT32 i = 1; i <= n; i++) {
        lo = s[i] < lo ? s[i] : lo;
        hi = s[i] > hi ? s[i] : hi;
    }
    // A constant signal gives the constant range_min / 2, not a division by 0.
    const FLOAT32 m = hi > lo ? (range_max - range_min) * 0.5f / (hi - lo) : 0;
    // Maps lo to range_min / 2 and hi to range_max / 2, so the sum of two reads, as in
    // get_stepped_blend, spans at most the full range.
    const FLOAT32 o = 0.5f * range_min - m * lo;
    for (INT32 i = 0; i <= n; i++)
        s[i] = m * s[i] + o;
    dirty = 0;
}

c_fn1d_phase_pertub::c_fn1d_phase_pertub(INT32 n)
{
    count = n < 0 ? 0 : n;
    frequency = count ? 1.0f / static_cast<FLOAT32>(count) : 0;
    // With a zero-width range every key is exactly 1.
    range_min = range_max = 0;
    size = 16 * count;
    size_f = static_cast<FLOAT32>(size);
}

void c_fn1d_phase_pertub::set_phase_count(INT32 n)
{
    if (n < 0 || n == count)
        return;
    count = n;
    frequency = n ? 1.0f / static_cast<FLOAT32>(n) : 3.4028235e38f;
    size = 16 * n;
    size_f = static_cast<FLOAT32>(size);
    dirty = 1;
}

void c_fn1d_phase_pertub::compute()
{
    size = 16 * count;
    size_f = static_cast<FLOAT32>(size);
    if (!samples_alloc())
        return;
    FLOAT32* s = samples;
    // Remains the only entry when count is 0; otherwise the first key overwrites it.
    s[0] = 0;
    c_rand_gauss_slick r(static_cast<UINT32>(rand_state), shape_a, shape_b);
    key_sum = 0;
    for (INT32 k = 0; k < count; k++) {
        const FLOAT32 key = 1 + (draw_unit(r) - 0.5f) * (range_max - range_min);
        s[16 * k] = key;
        key_sum += key;
    }
    // Must precede the blend below, whose last segment reads this entry.
    s[16 * count] = s[0];
    for (INT32 k = 0; k < count; k++) {
        const FLOAT32 h = s[16 * k], h1 = s[16 * (k + 1)];
        // Starts at 1 to leave the keys untouched. With keys 1 and 2, j = 4 gives t = 0.25, w =
        // 0.15625 and the sample 1.15625.
        for (INT32 j = 1; j < 16; j++) {
            const FLOAT32 t = static_cast<FLOAT32>(j) / 16;
            const FLOAT32 w = 3 * t * t - 2 * t * t * t;
            s[16 * k + j] = h - (h - h1) * w;
        }
    }
    dirty = 0;
}

c_fn1d_periodic_turb_dist::c_fn1d_periodic_turb_dist()
{
    frequency = 1;
    range_min = 0;
    range_max = 1;
    // Sets the size without allocating: get returns 0 until samples is filled.
    size = 1048576;
    size_f = 1048576.0f;
}

// The 3D line with arc length (line_3d.h). The owner's thread.
#include "draw/line_3d.h"

#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "base/mem.h"
#include "base/print.h"
#include "base/vec.h"

namespace {

// Keeps a polyline in three arrays of one shared capacity: points, the distance from a point to
// the next, and the running length. Appending measures the new segment and removing from the front
// shifts the stored ones; both then rebuild the running lengths, which the sampling methods
// search. Sampling turns a fraction of the total length into a segment and a position inside it. A
// failed allocation empties the whole line, so the arrays do not differ in size.
constexpr C_PCHAR TAG_FREE = "c_line_3d::dealloc";
constexpr C_PCHAR NAME_POINT = "c_line_3d::get_control_point";

}  // namespace

c_line_3d::~c_line_3d()
{
    dealloc();
}

void c_line_3d::dealloc()
{
    mem::free_aligned(points, TAG_FREE);
    mem::free_aligned(seg_len, TAG_FREE);
    mem::free_aligned(cum_len, TAG_FREE);
    points = nullptr;
    seg_len = nullptr;
    cum_len = nullptr;
    count = 0;
    capacity = 0;
    total_len = 0;
}

// n must not be below the current capacity: the clearing at the end subtracts the two as unsigned
// numbers. Both callers check this first.
bool c_line_3d::grow(INT32 n)
{
    const UINT64 want = static_cast<UINT64>(n);
    void* p = mem::realloc_aligned(points, 12 * want, 0, "REALLOC_ALIGNED");
    // Stored at once, since the old block may have moved. Should another array fail, dealloc then
    // frees the current addresses.
    if (p)
        points = static_cast<FLOAT32*>(p);
    void* s = mem::realloc_aligned(seg_len, 4 * want, 0, "REALLOC_ALIGNED");
    if (s)
        seg_len = static_cast<FLOAT32*>(s);
    void* c = mem::realloc_aligned(cum_len, 8 * want, 0, "REALLOC_ALIGNED");
    if (c)
        cum_len = static_cast<FLOAT64*>(c);
    if (p == nullptr || s == nullptr || c == nullptr) {
        dealloc();
        print_error("%s() can't allocate control points", "c_line_3d::realloc");
        return false;
    }
    const UINT64 old = static_cast<UINT64>(capacity);
    // Clears just the added tail. Going from 32 to 64 points starts at float 96 and covers 384
    // bytes.
    std::memset(points + 3 * old, 0, 12 * (want - old));
    std::memset(seg_len + old, 0, 4 * (want - old));
    std::memset(cum_len + old, 0, 8 * (want - old));
    capacity = n;
    return true;
}

bool c_line_3d::reserve(INT32 n)
{
    if (capacity >= n)
        return true;
    return grow((n + 31) / 32 * 32);
}

// Sums the stored segment lengths without measuring the points again. Lengths 0.5 and 0.25 give
// running lengths 0, 0.5, 0.75.
FLOAT64 c_line_3d::recompute_lengths()
{
    total_len = 0;
    if (count >= 2) {
        cum_len[0] = 0;
        for (INT32 i = 1; i < count; i++) {
            total_len += static_cast<FLOAT64>(seg_len[i - 1]);
            cum_len[i] = total_len;
        }
    }
    return total_len;
}

void c_line_3d::add_point(const FLOAT32* point)
{
    // Rounds count + 1 up to a multiple of 32: the 33rd point, with count 32, asks for 64.
    if (capacity < count + 1 && !grow((count + 32) / 32 * 32))
        return;
    FLOAT32* p = points + 3ll * count;
    if (point)
        p[0] = point[0], p[1] = point[1], p[2] = point[2];
    else
        p[0] = p[1] = p[2] = 0;
    seg_len[count] = 0;
    count++;
    if (count == 1) {
        total_len = 0;
        return;
    }
    const FLOAT32* q = p - 3;
    FLOAT32 d;
    if (vector_lib == VECTOR_LIB_SIMD) {
        // The differences four lanes at a time, squared and summed in double
        // lanes in the scalar order: the same distance.
        const __m128 diff = _mm_sub_ps(_mm_setr_ps(p[0], p[1], p[2], 0), _mm_setr_ps(q[0], q[1], q[2], 0));
        const __m128d xy = _mm_cvtps_pd(diff);
        const __m128d z = _mm_cvtps_pd(_mm_movehl_ps(diff, diff));
        const __m128d sq = _mm_mul_pd(xy, xy);
        const __m128d sum_xy = _mm_add_sd(sq, _mm_unpackhi_pd(sq, sq));
        const __m128d sum = _mm_add_sd(sum_xy, _mm_mul_sd(z, z));
        d = std::sqrt(static_cast<FLOAT32>(_mm_cvtsd_f64(sum)));
    } else {
        // The subtraction is done in float and widened afterwards, as in the branch above;
        // widening first could give another distance.
        const FLOAT64 dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        d = std::sqrt(static_cast<FLOAT32>(dx * dx + dy * dy + dz * dz));
    }
    seg_len[count - 2] = d;
    // A step of exactly 1 is still joined. From (0, 0, 0) to (2, 0, 0) the distance is 2, so just
    // the second point remains.
    if (d > 1.0f) {
        // A jump: the line starts again from the new point.
        std::memmove(points, p, 12);
        seg_len[0] = 0;
        cum_len[0] = 0;
        count = 1;
        total_len = 0;
        return;
    }
    recompute_lengths();
}

void c_line_3d::remove_first(INT32 n)
{
    if (n > count)
        n = count;
    if (n > 0) {
        // A segment length belongs to its first point, so both arrays shift by the same n. The
        // running lengths are not moved because they are rebuilt below.
        std::memmove(points, points + 3ll * n, 12ull * static_cast<UINT64>(count - n));
        std::memmove(seg_len, seg_len + n, 4ull * static_cast<UINT64>(count - n));
        count -= n;
    }
    recompute_lengths();
}

void c_line_3d::find(FLOAT64 t, INT32& lo, INT32& hi, FLOAT64& local) const
{
    // Written as a negated test so that NaN, which fails any comparison, also becomes 0.
    if (!(t >= 0))
        t = 0;
    if (t > 1)
        t = 1;
    const FLOAT64 x = t * total_len;
    lo = 0;
    hi = count - 1;
    // Keeps cum_len[lo] <= x, with hi either the last point or one whose running length exceeds x.
    // With lengths 0, 0.5, 1 and t = 0.25, hi drops to 1 and local becomes 0.5.
    while (hi - lo > 1) {
        const INT32 mid = (lo + hi) / 2;
        if (cum_len[mid] > x)
            hi = mid;
        else
            lo = mid;
    }
    // A segment of length 0 answers its later point.
    const FLOAT64 span = cum_len[hi] - cum_len[lo];
    local = span > 0 ? (x - cum_len[lo]) / span : 1.0;
}

void c_line_3d::get_pos(FLOAT32* out, FLOAT64 t) const
{
    if (count <= 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    if (count == 1) {
        out[0] = points[0], out[1] = points[1], out[2] = points[2];
        return;
    }
    INT32 lo, hi;
    FLOAT64 a;
    find(t, lo, hi, a);
    const FLOAT32* p = points + 3ll * lo;
    const FLOAT32* q = points + 3ll * hi;
    for (int k = 0; k < 3; k++)
        out[k] = static_cast<FLOAT32>(p[k] - a * p[k] + a * q[k]);
}

void c_line_3d::get_dir(FLOAT32* out, FLOAT64 t) const
{
    // The zeros are written first and stay as the answer for a short line or a segment without
    // length.
    out[0] = out[1] = out[2] = 0;
    if (count < 2)
        return;
    INT32 lo, hi;
    FLOAT64 a;
    find(t, lo, hi, a);
    const FLOAT32* p = points + 3ll * lo;
    const FLOAT32* q = points + 3ll * hi;
    const FLOAT32 d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const FLOAT32 len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len == 0)
        return;
    for (int k = 0; k < 3; k++)
        out[k] = d[k] / len;
}

void c_line_3d::get_pos_dir(FLOAT32* position, FLOAT32* direction, FLOAT64 t) const
{
    get_pos(position, t);
    get_dir(direction, t);
}

bool c_line_3d::locate(FLOAT64& t, INT32& i0, INT32& i1) const
{
    if (count <= 0)
        return false;
    if (count == 1) {
        i0 = i1 = 0;
        t = 0;
        return true;
    }
    FLOAT64 a;
    // The fraction goes through a separate variable because t is both the input and the result.
    find(t, i0, i1, a);
    t = a;
    return true;
}

FLOAT32* c_line_3d::get_control_point(INT32 index)
{
    if (count <= 0) {
        debug_break("%s() no control points", NAME_POINT);
        return nullptr;
    }
    if (index < 0 || index >= count) {
        debug_break("%s() control points index %d don't exist", NAME_POINT, index);
        return nullptr;
    }
    // Points into the line's own array, so the pointer is good until the next growth, dealloc or
    // shift of the points.
    return points + 3ll * index;
}

void c_line_3d::set_control_point(INT32 index, const FLOAT32* point)
{
    FLOAT32* p = get_control_point(index);
    if (p && point)
        p[0] = point[0], p[1] = point[1], p[2] = point[2];
}

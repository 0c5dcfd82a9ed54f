// The 3D curve (curve_3d.h): control points and their index mapping,
// storage, the linear and Catmull-Rom computations, sampling, the
// control-point file. And catmull_rom_point. The owner's thread; no lock.
#include "math/curve_3d.h"

#include <xmmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/mem.h"
#include "base/print.h"
#include "base/vec.h"
#include "files/file.h"
#include "files/file_csv.h"

namespace {

constexpr C_PCHAR TAG_GROW = "REALLOC_ALIGNED";
constexpr C_PCHAR TAG_FREE = "c_curve_3d::dealloc";
constexpr C_PCHAR TAG_FREE_CURVE = "c_curve_3d::dealloc_curve";
constexpr C_PCHAR NAME_GET = "c_curve_3d::get_control_point";

bool simd()
{
    return vector_lib == VECTOR_LIB_SIMD;
}

FLOAT32 distance3(const FLOAT32* a, const FLOAT32* b)
{
    const FLOAT32 dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The vector times 1 / sqrt(q); zeros for q of 0 or NaN.
void normalise(FLOAT32* v)
{
    const FLOAT32 q = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
    if (!(q > 0)) {
        v[0] = v[1] = v[2] = 0;
        return;
    }
    if (simd()) {
        const __m128 inv = _mm_div_ss(_mm_set_ss(1.0f), _mm_sqrt_ss(_mm_set_ss(q)));
        const __m128 w = _mm_mul_ps(_mm_setr_ps(v[0], v[1], v[2], 0), _mm_shuffle_ps(inv, inv, 0));
        alignas(16) FLOAT32 lanes[4];
        _mm_store_ps(lanes, w);
        v[0] = lanes[0], v[1] = lanes[1], v[2] = lanes[2];
        return;
    }
    const FLOAT32 inv = 1.0f / std::sqrt(q);
    v[0] *= inv, v[1] *= inv, v[2] *= inv;
}

bool nil_extension(C_PCHAR path)
{
    C_PCHAR dot = std::strrchr(path, '.');
    return dot != nullptr && text_equal_nocase(dot + 1, "nil");
}

}  // namespace

void catmull_rom_point(FLOAT32* out, const FLOAT32* p0, const FLOAT32* p1, const FLOAT32* p2, const FLOAT32* p3,
                       FLOAT32 t)
{
    const FLOAT32 t2 = t * t;
    const FLOAT32 t3 = t2 * t;
    const FLOAT32 c0 = 2.0f * t2 - t - t3;
    const FLOAT32 c1 = 3.0f * t3 - 5.0f * t2 + 2.0f;
    const FLOAT32 c2 = -3.0f * t3 + 4.0f * t2 + t;
    const FLOAT32 c3 = t3 - t2;
    if (simd()) {
        __m128 r = _mm_mul_ps(_mm_set1_ps(c0), _mm_setr_ps(p0[0], p0[1], p0[2], 0));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(c1), _mm_setr_ps(p1[0], p1[1], p1[2], 0)));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(c2), _mm_setr_ps(p2[0], p2[1], p2[2], 0)));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(c3), _mm_setr_ps(p3[0], p3[1], p3[2], 0)));
        r = _mm_mul_ps(r, _mm_set1_ps(0.5f));
        alignas(16) FLOAT32 lanes[4];
        _mm_store_ps(lanes, r);
        out[0] = lanes[0], out[1] = lanes[1], out[2] = lanes[2];
        return;
    }
    FLOAT32 r[3];
    for (int k = 0; k < 3; k++)
        r[k] = 0.5f * (((c0 * p0[k] + c1 * p1[k]) + c2 * p2[k]) + c3 * p3[k]);
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

c_curve_3d::~c_curve_3d()
{
    dealloc_all();
}

// ------------------------------------------------------------ control points

FLOAT32* c_curve_3d::get_control_point(INT32 i)
{
    const INT32 n = nb_control_points;
    if (n <= 0 || control_points == nullptr) {
        debug_break("%s() no control points", NAME_GET);
        return nullptr;
    }
    if (loop) {
        if (n == 1)
            i = 0;
        else if (i < 1 || i > n - 1) {
            INT32 r = static_cast<INT32>((static_cast<INT64>(i) - 1) % (n - 1));
            if (r < 0)
                r += n - 1;
            i = r + 1;
        }
    } else if (i < 0 || i >= n) {
        debug_break("%s() control points index %d don't exist", NAME_GET, i);
        return nullptr;
    }
    return control_points + 3 * static_cast<INT64>(i);
}

void c_curve_3d::set_control_point(INT32 i, const FLOAT32* point)
{
    if (point == nullptr)
        return;
    FLOAT32* p = get_control_point(i);
    if (p == nullptr)
        return;
    p[0] = point[0], p[1] = point[1], p[2] = point[2];
    dirty = true;
}

void c_curve_3d::push_control_point_back(const FLOAT32* point)
{
    const INT32 n = nb_control_points;
    if (!realloc(n + 1, false))
        return;
    FLOAT32* last = control_points + 3 * static_cast<INT64>(n);
    if (point) {
        last[0] = point[0], last[1] = point[1], last[2] = point[2];
    } else if (n == 0) {
        last[0] = last[1] = last[2] = 0;
    } else {
        const FLOAT32* prev = last - 3;
        last[0] = prev[0] + 0.1f, last[1] = prev[1] + 0.1f, last[2] = prev[2];
    }
    dirty = true;
}

void c_curve_3d::insert_control_point(INT32 a)
{
    if (a < 0)
        a = 0;
    const INT32 n = nb_control_points;
    if (n == 0 || a + 1 >= n - 1) {
        push_control_point_back(nullptr);
        return;
    }
    if (!realloc(n + 1, false))
        return;
    FLOAT32* at = control_points + 3 * static_cast<INT64>(a + 1);
    std::memmove(at + 3, at, sizeof(FLOAT32) * 3 * static_cast<size_t>(n - (a + 1)));
    const FLOAT32* p = get_control_point(a);
    const FLOAT32* q = get_control_point(a + 2);
    if (p && q)
        for (int k = 0; k < 3; k++)
            at[k] = (p[k] + q[k]) * 0.5f;
    dirty = true;
}

void c_curve_3d::remove_control_point(INT32 a)
{
    const INT32 n = nb_control_points;
    if (a < 0 || a >= n)
        return;
    FLOAT32* at = control_points + 3 * static_cast<INT64>(a);
    std::memmove(at, at + 3, sizeof(FLOAT32) * 3 * static_cast<size_t>(n - a - 1));
    nb_control_points = n - 1;
    check_valid();
    dirty = true;
}

bool c_curve_3d::realloc(INT32 n, bool clear_points)
{
    if (n < 0)
        n = 0;
    const UINT32 want = static_cast<UINT32>(n);
    if (want > control_capacity) {
        void* p = mem::realloc_aligned(control_points, 12ull * want, 0, TAG_GROW);
        if (p)
            control_points = static_cast<FLOAT32*>(p);
        void* l = mem::realloc_aligned(control_lengths, 8ull * (want + 1), 0, TAG_GROW);
        if (l)
            control_lengths = static_cast<FLOAT64*>(l);
        if (p == nullptr || l == nullptr) {
            mem::free_aligned(control_points, TAG_FREE);
            mem::free_aligned(control_lengths, TAG_FREE);
            control_points = nullptr;
            control_lengths = nullptr;
            nb_control_points = 0;
            control_capacity = 0;
            nb_control_lengths = 0;
            allocated = false;
            valid = false;
            length = 0;
            nb_curve_points = 0;
            curve_capacity = 0;
            nb_lengths = 0;
            print_error("%s() can't allocate control points", "c_curve_3d::realloc");
            return false;
        }
        mem::zero(control_points + 3ull * control_capacity, 12ull * (want - control_capacity));
        control_capacity = want;
        length = 0;
    }
    nb_control_points = n;
    check_valid();
    if (clear_points && n > 0) {
        mem::zero(control_points, 12ull * want);
        mem::zero(control_lengths, 8ull * (want + 1));
        length = 0;
    }
    return true;
}

bool c_curve_3d::check_valid()
{
    valid = type == TYPE_CATMULL_ROM ? nb_control_points > 3 : nb_control_points > 1;
    return valid;
}

// ------------------------------------------------------------ settings

void c_curve_3d::set_loop(bool flag)
{
    if (loop != flag) {
        loop = flag;
        dirty = true;
    }
}

void c_curve_3d::set_lod(UINT32 samples)
{
    if (lod != samples) {
        lod = samples;
        dirty = true;
    }
}

void c_curve_3d::set_type(INT32 kind)
{
    if (type != kind) {
        type = kind;
        check_valid();
        dirty = true;
    }
}

// ------------------------------------------------------------ computation

void c_curve_3d::update()
{
    if (nb_control_points > 0 && dirty)
        compute_curve();
    else
        changed = false;
}

bool c_curve_3d::alloc_curve(UINT32 m)
{
    if (m > curve_capacity) {
        void* p = mem::realloc_aligned(curve_points, 12ull * m, 0, TAG_GROW);
        if (p)
            curve_points = static_cast<FLOAT32*>(p);
        void* l = mem::realloc_aligned(lengths, 8ull * (m + 1ull), 0, TAG_GROW);
        if (l)
            lengths = static_cast<FLOAT64*>(l);
        if (p == nullptr || l == nullptr) {
            dealloc_curve();
            print_error("%s() can't allocate points lod", "c_curve_3d::alloc_curve");
            return false;
        }
        curve_capacity = m;
    }
    nb_curve_points = m;
    allocated = true;
    return true;
}

FLOAT64 c_curve_3d::compute_length()
{
    length = 0;
    const UINT32 m = nb_curve_points;
    if (m < 2 || curve_points == nullptr || lengths == nullptr)
        return length;
    lengths[0] = 0;
    for (UINT32 i = 1; i < m; i++) {
        length += distance3(curve_points + 3ull * (i - 1), curve_points + 3ull * i);
        lengths[i] = length;
    }
    return length;
}

void c_curve_3d::compute_curve()
{
    if (!dirty)
        return;
    const INT32 n = nb_control_points;
    if (n <= 0 || control_points == nullptr) {
        nb_curve_points = 0;
        return;
    }
    if (type == TYPE_CATMULL_ROM) {
        compute_curve_catmull();
        return;
    }
    const UINT32 m = static_cast<UINT32>(loop ? n + 1 : n);
    if (!alloc_curve(m))
        return;
    std::memcpy(curve_points, control_points, 12ull * static_cast<UINT64>(n));
    if (loop) {
        // The point index 0 stands for closes the run.
        const FLOAT32* close = get_control_point(0);
        FLOAT32* last = curve_points + 3ull * static_cast<UINT64>(n);
        last[0] = close[0], last[1] = close[1], last[2] = close[2];
    }
    compute_length();
    dirty = false;
    changed = true;
}

void c_curve_3d::compute_curve_catmull()
{
    const INT32 n = nb_control_points;
    if (n < 4) {
        if (n > 0 && alloc_curve(static_cast<UINT32>(n)))
            std::memcpy(curve_points, control_points, 12ull * static_cast<UINT64>(n));
        dirty = false;
        changed = true;
        return;
    }
    const INT32 K = loop ? n - 1 : n - 2;
    const UINT32 m = static_cast<UINT32>(K - 1) * lod + 3;
    alloc_curve(m);
    if (curve_points == nullptr) {
        print_error("%s(), no curvepoints", "c_curve_3d::compute_curve_catmull");
        return;
    }
    if (lod == 0)
        mem::zero(curve_points, 12ull * m);
    lengths[1] = 0;
    lengths[2] = 0;
    nb_lengths = 2;
    control_lengths[0] = 0;
    nb_control_lengths = 1;
    const FLOAT32 step = lod != 0 ? static_cast<FLOAT32>(1.0 / lod) : FLT_MAX;
    FLOAT32* q = curve_points + 3;
    const FLOAT32* p1 = get_control_point(1);
    q[0] = p1[0], q[1] = p1[1], q[2] = p1[2];
    FLOAT32 s = 0;
    for (INT32 k = 1; k <= K - 1; k++) {
        const FLOAT32* a = get_control_point(k - 1);
        const FLOAT32* b = get_control_point(k);
        const FLOAT32* c = get_control_point(k + 1);
        const FLOAT32* d = get_control_point(k + 2);
        for (UINT32 i = 1; i <= lod; i++) {
            const FLOAT32 t = static_cast<FLOAT32>(i) * step;
            FLOAT32* next = q + 3;
            catmull_rom_point(next, a, b, c, d, t);
            s += distance3(q, next);
            lengths[nb_lengths] = s;
            nb_lengths++;
            q = next;
        }
        control_lengths[nb_control_lengths] = s;
        nb_control_lengths++;
    }
    length = s;
    lengths[0] = -lengths[2];
    const INT32 j = nb_lengths;
    lengths[j] = static_cast<FLOAT32>(2.0 * lengths[j - 1]) - lengths[j - 2];
    FLOAT32* c0 = curve_points;
    FLOAT32* cj = curve_points + 3ull * static_cast<UINT64>(j);
    if (loop) {
        std::memcpy(c0, cj - 6, 12);
        std::memcpy(cj, curve_points + 6, 12);
    } else {
        for (int k = 0; k < 3; k++) {
            c0[k] = 2.0f * c0[3 + k] - c0[6 + k];
            cj[k] = 2.0f * cj[k - 3] - cj[k - 6];
        }
    }
    nb_lengths++;
    dirty = false;
    changed = true;
}

// ------------------------------------------------------------ sampling

bool c_curve_3d::find_segment(FLOAT32& x, INT32& lo, INT32& hi) const
{
    FLOAT64 u = x;
    if (!(u > 0))
        u = 0;
    if (u > 1)
        u = 1;
    const FLOAT64 s = u * length;
    const INT32 m = static_cast<INT32>(nb_curve_points);
    lo = 0;
    hi = m > 0 ? m - 1 : 0;
    if (hi >= 2)
        while (hi - lo > 1) {
            const INT32 mid = (lo + hi) / 2;
            if (lengths[mid] <= s)
                lo = mid;
            else
                hi = mid;
        }
    if (m > 0) {
        if (lo > m - 1)
            lo = m - 1;
        if (hi > m - 1)
            hi = m - 1;
    }
    const FLOAT64 span = lengths && m > 0 ? lengths[hi] - lengths[lo] : 0;
    x = span != 0 ? static_cast<FLOAT32>((s - lengths[lo]) / span) : 0.0f;
    return true;
}

void c_curve_3d::point_linear(FLOAT32* point, FLOAT32* direction, FLOAT32 x) const
{
    FLOAT64 u = x;
    if (!(u > 0))
        u = 0;
    if (u > 1)
        u = 1;
    const FLOAT64 s = u * length;
    const INT32 m = static_cast<INT32>(nb_curve_points);
    INT32 lo = 0, hi = m - 1;
    if (hi >= 2)
        while (hi - lo > 1) {
            const INT32 mid = (lo + hi) / 2;
            if (lengths[mid] <= s)
                lo = mid;
            else
                hi = mid;
        }
    if (lo > m - 1)
        lo = m - 1;
    if (hi > m - 1)
        hi = m - 1;
    // Two equal points around s: the earlier one, no division by 0.
    const FLOAT64 span = lengths[hi] - lengths[lo];
    const FLOAT64 f = span != 0 ? (s - lengths[lo]) / span : 0.0;
    const FLOAT32* a = curve_points + 3ll * lo;
    const FLOAT32* b = curve_points + 3ll * hi;
    FLOAT32 p[3];
    for (int k = 0; k < 3; k++)
        p[k] = static_cast<FLOAT32>(a[k] + f * (static_cast<FLOAT64>(b[k]) - a[k]));
    if (point)
        point[0] = p[0], point[1] = p[1], point[2] = p[2];
    if (direction == nullptr)
        return;
    if (f != 0) {
        for (int k = 0; k < 3; k++)
            direction[k] = p[k] - a[k];
    } else if (lo <= 1) {
        for (int k = 0; k < 3; k++)
            direction[k] = b[k] - p[k];
    } else {
        const FLOAT32* before = a - 3;
        for (int k = 0; k < 3; k++)
            direction[k] = p[k] - before[k];
    }
    normalise(direction);
}

void c_curve_3d::point_catmull(FLOAT32* point, FLOAT32* direction, FLOAT32 x) const
{
    FLOAT64 u;
    if (loop) {
        u = std::isnan(x) ? 0.0 : static_cast<FLOAT64>(x) - std::trunc(static_cast<FLOAT64>(x));
        if (u < 0)
            u += 1;
    } else {
        u = !(x >= 0) ? 0.0 : (x > 1 ? 1.0 : static_cast<FLOAT64>(x));
    }
    const FLOAT64 s = u * length;
    const INT32 m = static_cast<INT32>(nb_curve_points);
    INT32 lo = 1, hi = nb_lengths - 1;
    do {
        const INT32 mid = (lo + hi) / 2;
        if (lengths[mid] <= s)
            lo = mid;
        else
            hi = mid;
    } while (hi - lo > 1);
    const FLOAT64 span = lengths[hi] - lengths[hi - 1];
    const FLOAT32 t = span != 0 ? static_cast<FLOAT32>((s - lengths[hi - 1]) / span) : 0.0f;
    const FLOAT32* q0 = curve_points + 3ll * (hi - 2);
    const FLOAT32* q1 = q0 + 3;
    const FLOAT32* q2 = q1 + 3;
    // Past the last curve point nothing exists: its weight is 0 there.
    const FLOAT32* q3 = hi >= m - 1 ? q2 : q2 + 3;
    if (point)
        catmull_rom_point(point, q0, q1, q2, q3, t);
    if (direction == nullptr)
        return;
    const FLOAT32 t2 = t * t;
    const FLOAT32 w0 = -1.0f + 4.0f * t - 3.0f * t2;
    const FLOAT32 w1 = -10.0f * t + 9.0f * t2;
    const FLOAT32 w2 = 1.0f + 8.0f * t - 9.0f * t2;
    const FLOAT32 w3 = hi >= m - 1 ? 0.0f : -2.0f * t + 3.0f * t2;
    for (int k = 0; k < 3; k++)
        direction[k] = 0.5f * (((w0 * q0[k] + w1 * q1[k]) + w2 * q2[k]) + w3 * q3[k]);
    normalise(direction);
}

void c_curve_3d::get_point_and_tangent(FLOAT32* point_out, FLOAT32* direction_out, FLOAT32 x) const
{
    const bool empty = nb_curve_points == 0 || curve_points == nullptr || lengths == nullptr;
    const bool catmull = type == TYPE_CATMULL_ROM && nb_lengths >= 3 && nb_curve_points >= 3;
    if (empty || (type != TYPE_LINEAR && !catmull)) {
        for (int k = 0; k < 3; k++) {
            if (point_out)
                point_out[k] = 0;
            if (direction_out)
                direction_out[k] = 0;
        }
        return;
    }
    if (catmull)
        point_catmull(point_out, direction_out, x);
    else
        point_linear(point_out, direction_out, x);
}

void c_curve_3d::get_point(FLOAT32* point_out, FLOAT32 x) const
{
    get_point_and_tangent(point_out, nullptr, x);
}

void c_curve_3d::get_tangent(FLOAT32* direction_out, FLOAT32 x) const
{
    get_point_and_tangent(nullptr, direction_out, x);
}

FLOAT32* c_curve_3d::get_curve_points()
{
    if (nb_control_points <= 0)
        return nullptr;
    if (dirty)
        compute_curve();
    return curve_points;
}

const FLOAT32* c_curve_3d::get_curve_point(INT32 i) const
{
    if (nb_curve_points == 0 || curve_points == nullptr)
        return nullptr;
    UINT32 k = static_cast<UINT32>(i);
    if (k > nb_curve_points - 1)
        k = nb_curve_points - 1;
    return curve_points + 3ull * k;
}

UINT32 c_curve_3d::get_curve_point_nb()
{
    if (dirty)
        compute_curve();
    return nb_curve_points;
}

// ------------------------------------------------------------ files

bool c_curve_3d::save(C_PCHAR path) const
{
    if (nb_control_points <= 0 || path == nullptr)
        return false;
    return file_csv::write_float_line_file(path, control_points, 3 * nb_control_points) == 3 * nb_control_points;
}

void c_curve_3d::load(C_PCHAR path)
{
    if (path == nullptr || !c_file::is_exist_low(path) || nil_extension(path))
        return;
    INT32 columns = 0, rows = 0;
    file_csv::get_dims_file(path, columns, rows);
    if (rows != 1)
        return;
    const INT32 c = columns / 3;
    if (!realloc(c, true))
        return;
    if (c > 0)
        file_csv::read_float_file(path, control_points, 3 * c, 1);
    dirty = true;
}

// ------------------------------------------------------------ release

void c_curve_3d::clear()
{
    nb_control_points = 0;
    nb_curve_points = 0;
    curve_capacity = 0;
    nb_lengths = 0;
    length = 0;
    allocated = false;
    valid = false;
}

void c_curve_3d::clear_curve()
{
    nb_curve_points = 0;
    curve_capacity = 0;
    nb_lengths = 0;
    allocated = false;
}

void c_curve_3d::dealloc()
{
    clear();
    mem::free_aligned(control_points, TAG_FREE);
    mem::free_aligned(control_lengths, TAG_FREE);
    control_points = nullptr;
    control_lengths = nullptr;
    control_capacity = 0;
    nb_control_lengths = 0;
}

void c_curve_3d::dealloc_curve()
{
    mem::free_aligned(curve_points, TAG_FREE_CURVE);
    mem::free_aligned(lengths, TAG_FREE_CURVE);
    curve_points = nullptr;
    lengths = nullptr;
    nb_curve_points = 0;
    curve_capacity = 0;
    nb_lengths = 0;
    allocated = false;
}

void c_curve_3d::dealloc_all()
{
    dealloc();
    dealloc_curve();
}

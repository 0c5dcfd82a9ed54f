// Small maths: Hilbert conversions, vectors, the step integral, the floor
// and modulo helpers with their self-test, and the bias and gain curves.
// Pure functions on any thread; the curves on the view thread with GL.
#include "math/math_utils.h"

#include <cmath>

#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_record.h"

void hilbert_rotate(INT32 n, INT32* x, INT32* y, INT32 rx, INT32 ry)
{
    if (ry != 0)
        return;
    if (rx == 1) {
        // Modulo 2^32: a coordinate outside the square (any 32-bit number a
        // script gives) flips as its low bits, the cell it names.
        const UINT32 t = static_cast<UINT32>(*x);
        *x = static_cast<INT32>(static_cast<UINT32>(n) - 1u - static_cast<UINT32>(*y));
        *y = static_cast<INT32>(static_cast<UINT32>(n) - 1u - t);
    } else {
        const INT32 t = *x;
        *x = *y;
        *y = t;
    }
}

void hilbert_d_to_xy(INT32 n, INT32 d, INT32* x, INT32* y)
{
    INT32 px = 0, py = 0, t = d;
    if (n > HILBERT_SIDE_MAX) {
        *x = *y = 0;
        return;
    }
    for (INT32 s = 1; s < n; s *= 2) {
        const INT32 rx = (t >> 1) & 1;
        const INT32 ry = (t ^ rx) & 1;
        hilbert_rotate(s, &px, &py, rx, ry);
        px += s * rx;
        py += s * ry;
        t >>= 2;
    }
    *x = px;
    *y = py;
}

INT32 hilbert_xy_to_d(INT32 n, INT32 x, INT32 y)
{
    INT32 d = 0;
    if (n > HILBERT_SIDE_MAX)
        return 0;
    // A point outside the square has no distance: its low bits would name
    // another cell.
    if (n >= 2 && (x < 0 || x >= n || y < 0 || y >= n))
        return -1;
    for (INT32 s = n >> 1; s > 0; s >>= 1) {
        const INT32 rx = (x & s) != 0 ? 1 : 0;
        const INT32 ry = (y & s) != 0 ? 1 : 0;
        d |= s * s * ((3 * rx) ^ ry);
        hilbert_rotate(s, &x, &y, rx, ry);
    }
    return d;
}

namespace {

// The factor 1 / sqrt(length2): 0 for a zero length, the largest float when
// the root is 0.
FLOAT32 inverse_length(FLOAT32 length2)
{
    if (length2 == 0)
        return 0;
    const FLOAT32 r = std::sqrt(length2);
    return r == 0 ? 3.4028235e38f : 1 / r;
}

void cross(const FLOAT32 a[3], const FLOAT32 b[3], FLOAT32 out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void vec3_normalize(FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 length2, FLOAT32 out[3])
{
    const FLOAT32 k = inverse_length(length2);
    out[0] = x * k;
    out[1] = y * k;
    out[2] = z * k;
}

void vec3_set_length(FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 length2, FLOAT32 length, FLOAT32 out[3])
{
    const FLOAT32 k = inverse_length(length2) * length;
    out[0] = x * k;
    out[1] = y * k;
    out[2] = z * k;
}

void cross_normal(const FLOAT32 a[3], const FLOAT32 b[3], FLOAT32 out[3])
{
    FLOAT32 c[3];
    cross(a, b, c);
    vec3_normalize(c[0], c[1], c[2], c[0] * c[0] + c[1] * c[1] + c[2] * c[2], out);
}

void triangle_normal(const FLOAT32 a[3], const FLOAT32 b[3], const FLOAT32 c[3], FLOAT32 out[3])
{
    const FLOAT32 u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const FLOAT32 v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    cross_normal(u, v, out);
}

FLOAT32 f_floor(FLOAT32 f)
{
    const FLOAT32 t = std::trunc(f);
    return (f < 0 && t != f) ? t - 1 : t;
}

INT32 i_floor(FLOAT32 f)
{
    return static_cast<INT32>(f_floor(f));
}

FLOAT32 f_mod1(FLOAT32 f)
{
    const FLOAT32 r = f - std::trunc(f);
    return r < 0 ? r + 1 : r;
}

INT32 i_mod(INT32 i, INT32 m)
{
    const INT32 r = i % m;
    return r < 0 ? r + m : r;
}

FLOAT32 step_integral(const FLOAT32* p, FLOAT32 a, FLOAT32 b)
{
    const INT32 ia = i_floor(a), ib = i_floor(b);
    if (ia == ib)
        return (b - a) * p[ia];
    FLOAT32 sum = (static_cast<FLOAT32>(ia + 1) - a) * p[ia];
    for (INT32 i = ia + 1; i < ib; i++)
        sum += p[i];
    // A whole b ends at the start of step ib: nothing of it is read (an
    // integral up to the end of the array stays inside it).
    const FLOAT32 tail = b - static_cast<FLOAT32>(ib);
    return tail > 0 ? sum + tail * p[ib] : sum;
}

namespace {

FLOAT32 schlick_gain(FLOAT32 t)
{
    if (2 * t < 1)
        return t / (0.25f + 1.5f * t);
    const FLOAT32 c = 1.5f * t - 0.75f;
    return (c - t) / (c - 1);
}

FLOAT32 schlick_bias(FLOAT32 t)
{
    return t / ((1 - t) * 3 + 1);
}

FLOAT32 perlin_gain(FLOAT32 t)
{
    if (t < 0.5f)
        return 0.5f * std::pow(2 * t, 0.32192805f);
    return (2 - std::pow(2 - 2 * t, 0.32192805f)) * 0.5f;
}

FLOAT32 perlin_bias(FLOAT32 t)
{
    return std::pow(t, 2.321928f);
}

struct curve_row {
    FLOAT32 color[3];
    FLOAT32 (*g)(FLOAT32);
};
const curve_row curve_rows[] = {
    {{1, 0, 0}, schlick_gain},
    {{0, 1, 0}, schlick_bias},
    {{0, 0, 1}, [](FLOAT32 t) { return schlick_bias(schlick_gain(t)); }},
    {{0.5f, 0, 0}, perlin_gain},
    {{0, 0.5f, 0}, perlin_bias},
    {{0, 0, 0.5f}, [](FLOAT32 t) { return perlin_bias(perlin_gain(t)); }},
};

}  // namespace

void draw_bias_gain_curves()
{
    for (const curve_row& row : curve_rows) {
        GOL::set_color_rgb(row.color[0], row.color[1], row.color[2]);
        qgl::glBegin(GL_LINE_STRIP);
        FLOAT32 x = 4;
        for (FLOAT32 t = 1; t > 0; t -= 0.01f) {
            qgl::glVertex2f(x, 8 * row.g(t) - 4);
            x -= 0.08f;
        }
        qgl::glEnd();
    }
}

void math_module_test()
{
    print_good_news("Test of Math module");
    for (FLOAT32 f = -2.5f; f <= 1.5f; f += 0.5f)
        print_good_news("f is %f, (INT32)f is %d", f, static_cast<INT32>(f));
    for (FLOAT32 f = -2.5f; f <= 1.5f; f += 0.5f)
        print_good_news("f is %f, F_FLOOR(f) is %f", f, f_floor(f));
    for (FLOAT32 f = -2.5f; f <= 1.5f; f += 0.5f)
        print_good_news("f is %f, I_FLOOR(f) is %d", f, i_floor(f));
    for (FLOAT32 f = -2.5f; f <= 1.75f; f += 0.25f)
        print_good_news("f is %f, FMOD(f,1) %f", f, f_mod1(f));
    for (INT32 i = -4; i <= 4; i++)
        print_good_news("i is %d, i is %d, IMOD(i,3) is %d", i, i % 3, i_mod(i, 3));
    print_good_news("nb\tc modulo %%\tIMOD");
    for (INT32 i = -8; i <= 12; i++)
        print_good_news("%3d\t\t%3d\t%d", i, i % 3, i_mod(i, 3));
}

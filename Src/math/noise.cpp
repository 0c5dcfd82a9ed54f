// Classic lattice noise (768-entry permutation and unit gradients drawn from
// the C library generator started at 1), the octave factors and the transfer
// curve, and the turbulence and fractal sums built on them. Built once on the
// view thread; read-only afterwards.
#include "math/noise.h"

#include <cmath>
#include <cstdlib>

#include "base/print.h"

namespace {

constexpr INT32 B = 768;
constexpr INT32 MASK = 767;
constexpr INT32 OCTAVE_NB = 64;

INT32 perm[2 * B + 2];
FLOAT32 grad[2 * B + 2][3];
FLOAT32 octave_factor[OCTAVE_NB];
FLOAT32 curve[NOISE_TCURVE_SAMPLE_NB];
bool noise_tables_dirty = true;

FLOAT32 floor_trunc(FLOAT32 v)
{
    const FLOAT32 t = std::trunc(v);
    return (v < 0 && t != v) ? t - 1 : t;
}

FLOAT32 s_curve(FLOAT32 t)
{
    return t * t * (3 - 2 * t);
}

FLOAT32 lerp(FLOAT32 t, FLOAT32 p, FLOAT32 q)
{
    return p + t * (q - p);
}

FLOAT32 dot(INT32 i, FLOAT32 u, FLOAT32 v, FLOAT32 w)
{
    return grad[i][0] * u + grad[i][1] * v + grad[i][2] * w;
}

FLOAT32 draw_component()
{
    const UINT32 r = static_cast<UINT32>(std::rand());
    return static_cast<FLOAT32>(static_cast<UINT32>(r % 1536) - 768u);
}

// The transfer curve: i / 4096 up to entry 800, then the cumulative
// frequency of classic noise values over a fixed set of points, 1 from
// entry 3125 on.
void build_curve()
{
    static UINT32 counts[NOISE_TCURVE_SAMPLE_NB];
    UINT32 total = 0;
    for (INT32 i = 0; i < 40; i++)
        for (INT32 j = 0; j < 40; j++)
            for (INT32 k = 0; k < 40; k++) {
                const FLOAT32 n = noise_classic(i * 0.371f + 0.13f, j * 0.413f + 0.29f, k * 0.457f + 0.61f);
                INT32 b = static_cast<INT32>(2048 * n + 2048);
                b = b < 0 ? 0 : (b >= NOISE_TCURVE_SAMPLE_NB ? NOISE_TCURVE_SAMPLE_NB - 1 : b);
                counts[b]++;
                total++;
            }
    UINT32 sum = 0;
    for (INT32 i = 0; i < NOISE_TCURVE_SAMPLE_NB; i++) {
        sum += counts[i];
        if (i <= 800)
            curve[i] = std::round(i / 4096.0 * 1e6) / 1e6;
        else if (i >= 3125)
            curve[i] = 1;
        else
            curve[i] = static_cast<FLOAT32>(static_cast<double>(sum) / total);
    }
}

FLOAT32 octave_value(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    const FLOAT32 v = 2048 * noise_classic(x, y, z) + 2048;
    INT32 i = static_cast<INT32>(floor_trunc(v));
    i = i < 0 ? 0 : (i > 4094 ? 4094 : i);
    const FLOAT32 u = curve[i] + (v - static_cast<FLOAT32>(i)) * (curve[i + 1] - curve[i]);
    return 2 * u - 1;
}

FLOAT32 octave_sum(const FLOAT32 point[3], INT32 octaves, bool absolute)
{
    noise_init();
    FLOAT32 amplitude = get_turb_factor(octaves);
    FLOAT32 p[3] = {point[0], point[1], point[2]};
    FLOAT32 sum = 0;
    for (INT32 k = 0; k < octaves; k++) {
        const FLOAT32 o = octave_value(p[0], p[1], p[2]);
        sum += amplitude * (absolute ? std::fabs(o) : o);
        amplitude *= 0.5f;
        p[0] *= 2;
        p[1] *= 2;
        p[2] *= 2;
    }
    return sum;
}

}  // namespace

void noise_init()
{
    if (!noise_tables_dirty)
        return;
    std::srand(1);
    for (INT32 i = 0; i < B; i++) {
        perm[i] = i;
        for (INT32 d = 0; d < 3; d++)
            (void)std::rand();
        for (;;) {
            const FLOAT32 c0 = draw_component(), c1 = draw_component(), c2 = draw_component();
            const FLOAT32 len2 = (c0 * c0 + c1 * c1 + c2 * c2) * 1.6954211e-6f;
            if (len2 > 1)
                continue;
            const FLOAT32 s = 0.0013020834f / std::sqrt(len2);
            grad[i][0] = c0 * s;
            grad[i][1] = c1 * s;
            grad[i][2] = c2 * s;
            break;
        }
    }
    for (INT32 k = B - 1; k > 0; k--) {
        const INT32 j = std::rand() % B;
        const INT32 t = perm[k];
        perm[k] = perm[j];
        perm[j] = t;
    }
    for (INT32 i = 0; i < B + 2; i++) {
        perm[B + i] = perm[i];
        for (INT32 c = 0; c < 3; c++)
            grad[B + i][c] = grad[i][c];
    }
    FLOAT32 s = 0, a = 1;
    for (INT32 k = 0; k < OCTAVE_NB; k++) {
        s += a;
        octave_factor[k] = 1 / s;
        a *= 0.5f;
    }
    noise_tables_dirty = false;
    build_curve();
}

FLOAT32 get_turb_factor(INT32 octaves)
{
    if (octaves > OCTAVE_NB) {
        print_error("%s() scaling factor handle only up to %d, asking %d here ", "get_turb_factor", OCTAVE_NB,
                    octaves);
        return octave_factor[OCTAVE_NB - 1];
    }
    return octave_factor[octaves < 1 ? 0 : octaves - 1];
}

FLOAT32 noise_classic(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    const FLOAT32 v[3] = {x, y, z};
    INT32 b0[3], b1[3];
    FLOAT32 r0[3], r1[3];
    for (INT32 a = 0; a < 3; a++) {
        const FLOAT32 l = floor_trunc(v[a]);
        r0[a] = v[a] - l;
        r1[a] = r0[a] - 1;
        b0[a] = static_cast<INT32>(static_cast<INT64>(l) & MASK);
        b1[a] = b0[a] + 1;
    }
    const INT32 i0 = perm[b0[0]], i1 = perm[b1[0]];
    const INT32 b00 = perm[i0 + b0[1]], b10 = perm[i1 + b0[1]], b01 = perm[i0 + b1[1]], b11 = perm[i1 + b1[1]];
    const FLOAT32 sx = s_curve(r0[0]), sy = s_curve(r0[1]), sz = s_curve(r0[2]);
    const FLOAT32 c = lerp(sy, lerp(sx, dot(b00 + b0[2], r0[0], r0[1], r0[2]), dot(b10 + b0[2], r1[0], r0[1], r0[2])),
                           lerp(sx, dot(b01 + b0[2], r0[0], r1[1], r0[2]), dot(b11 + b0[2], r1[0], r1[1], r0[2])));
    const FLOAT32 d = lerp(sy, lerp(sx, dot(b00 + b1[2], r0[0], r0[1], r1[2]), dot(b10 + b1[2], r1[0], r0[1], r1[2])),
                           lerp(sx, dot(b01 + b1[2], r0[0], r1[1], r1[2]), dot(b11 + b1[2], r1[0], r1[1], r1[2])));
    return lerp(sz, c, d);
}

FLOAT32 noise_curve_sample(INT32 i)
{
    noise_init();
    return curve[i < 0 ? 0 : (i >= NOISE_TCURVE_SAMPLE_NB ? NOISE_TCURVE_SAMPLE_NB - 1 : i)];
}

FLOAT32 get_turbulence(const FLOAT32 point[3], INT32 octaves)
{
    return octave_sum(point, octaves, false);
}

FLOAT32 get_fractalsum(const FLOAT32 point[3], INT32 octaves)
{
    return 0.5f + 0.5f * octave_sum(point, octaves, true);
}

// Classic lattice noise (768-entry permutation and positive-octant unit
// gradients drawn from the C library generator started at 1), improved
// noise, wavelet noise over a 32-cell tile, the octave factors and the six
// octave sums. Tables are built on the view thread; read-only afterwards,
// so evaluations may run on any thread.
#include "math/noise.h"

#include <cmath>
#include <iterator>

#include "base/crt_rand.h"
#include "base/mem.h"
#include "base/print.h"

// The shipped transfer curve (noise_curve.cpp).
extern const FLOAT32 curve_sample[NOISE_TCURVE_SAMPLE_NB];

namespace {

constexpr INT32 B = 768;
constexpr INT32 MASK = 767;
constexpr INT32 TILE_CELLS = WAVELET_TILE_SIZE * WAVELET_TILE_SIZE * WAVELET_TILE_SIZE;

// Perlin's reference permutation of improved noise.
constexpr INT32 improved_perm_ref[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
static_assert(std::size(improved_perm_ref) == 256);

// Module state. Written by the builders on the view thread only.
struct noise_state {
    INT32 perm[2 * B + 2];               // P: shuffled 0..767, then repeated
    FLOAT32 grad[2 * B + 2][3];          // G: one unit gradient per index
    INT32 improved[512];                 // Q: reference permutation twice
    FLOAT32 octave_factor[NOISE_OCTAVE_NB];  // F[k] = 1 / sum of 0.5^j, j <= k
    bool tables_dirty = true;            // cleared by noise_init
    FLOAT32* tile = nullptr;             // wavelet tile, null before its build
    INT32 tile_size = 0;                 // 32 once built
    bool tile_dirty = true;              // cleared when a tile build begins

    // Q's first half is constant data from the start; noise_init repeats it.
    noise_state()
    {
        for (INT32 i = 0; i < 256; i++)
            improved[i] = improved_perm_ref[i];
    }
};
noise_state g_noise;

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
    const FLOAT32* g = g_noise.grad[i];
    return g[0] * u + g[1] * v + g[2] * w;
}

// A gradient component: (r mod 1536) - 768 in unsigned arithmetic, read as
// an unsigned number (a "negative" one wraps to about 4.29e9 and is then
// refused by the length test, so gradients keep to the positive octant).
FLOAT32 draw_component()
{
    const UINT32 r = static_cast<UINT32>(crt_rand());
    return static_cast<FLOAT32>(r % 1536u - 768u);
}

FLOAT32 fade(FLOAT32 t)
{
    return t * t * t * (t * (t * 6 - 15) + 10);
}

FLOAT32 improved_grad(INT32 hash, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    const INT32 h = hash & 15;
    const FLOAT32 u = h < 8 ? x : y;
    const FLOAT32 v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// The octave value of classic noise: 2u - 1 with u the transfer curve's value.
FLOAT32 classic_octave(const FLOAT32 p[3])
{
    return 2 * noise_transfer(noise_classic(p[0], p[1], p[2])) - 1;
}

FLOAT32 improved_octave(const FLOAT32 p[3])
{
    return improved_noise(p[0], p[1], p[2]);
}

// Every octave value lies within +-OCTAVE_BOUND: a classic one within
// [-1.74, 1.06] (the noise within +-sqrt(3), so 2048 n + 2048 from -1500
// on, where the curve's first step extended gives u = -0.37; the curve's
// entries lie within [0, 1.03] and it ends flat), an improved one within
// +-2 (a gradient adds two coordinates of at most 1), a wavelet one within
// the tile's +-0.64 (its weights are positive and add up to 1).
constexpr double OCTAVE_BOUND = 2;

// The shared octave scheme: octave k at 2^k p weighs F[N - 1] x 0.5^k.
//
// The sum ends once no further octave can change it, whatever N: the
// amplitude halves each octave, so every later term is at most
// OCTAVE_BOUND x the next amplitude, and a term below a quarter of the
// spacing of the floats around |sum| (|sum| x 2^-26 is below it) leaves the
// sum as it is; from there on, term after term, the sum stays the same.
// That comes after some 30 octaves for a sum of ordinary size. A sum that
// stays 0 (improved noise on the lattice) ends when the amplitude reaches 0
// (at most 150 halvings of a factor of at most 1), or when the doubled
// point leaves the floats (about 128 octaves), where no octave has a value
// and the term it stands for, below the amplitude, is then below 2^-100.
// So the loop is at most 150 turns long, and the result is bit for bit the
// one of the N octaves whenever that one is a number.
template <FLOAT32 (*octave)(const FLOAT32*), bool classic>
FLOAT32 octave_sum(const FLOAT32 point[3], INT32 octaves, bool absolute)
{
    FLOAT32 amplitude = get_turb_factor(octaves);
    FLOAT32 p[3] = {point[0], point[1], point[2]};
    FLOAT32 sum = 0;
    for (INT32 k = 0; k < octaves; k++) {
        if (k > 0 && !(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])))
            break;
        if (classic && g_noise.tables_dirty)
            noise_init();
        const FLOAT32 o = octave(p);
        sum += amplitude * (absolute ? std::fabs(o) : o);
        amplitude *= 0.5f;
        if (amplitude == 0 || OCTAVE_BOUND * amplitude < std::fabs(static_cast<double>(sum)) * 0x1p-26)
            break;
        p[0] *= 2;
        p[1] *= 2;
        p[2] *= 2;
    }
    return sum;
}

}  // namespace

void noise_init()
{
    noise_state& s = g_noise;
    if (!s.tables_dirty)
        return;
    crt_srand(1);
    for (INT32 i = 0; i < B; i++) {
        s.perm[i] = i;
        for (INT32 d = 0; d < 3; d++)
            (void)crt_rand();
        for (;;) {
            const FLOAT32 c0 = draw_component(), c1 = draw_component(), c2 = draw_component();
            const FLOAT32 len2 = (c0 * c0 + c1 * c1 + c2 * c2) * 1.6954211e-6f;
            if (len2 > 1)
                continue;
            // A zero vector has no direction: draw again.
            if (len2 == 0)
                continue;
            const FLOAT32 inv = 1 / std::sqrt(len2);
            s.grad[i][0] = c0 * 0.0013020834f * inv;
            s.grad[i][1] = c1 * 0.0013020834f * inv;
            s.grad[i][2] = c2 * 0.0013020834f * inv;
            break;
        }
    }
    for (INT32 k = B - 1; k > 0; k--) {
        const INT32 j = crt_rand() % B;
        const INT32 t = s.perm[k];
        s.perm[k] = s.perm[j];
        s.perm[j] = t;
    }
    for (INT32 i = 0; i < B + 2; i++) {
        s.perm[B + i] = s.perm[i];
        for (INT32 c = 0; c < 3; c++)
            s.grad[B + i][c] = s.grad[i][c];
    }
    FLOAT32 sum = 0, a = 1;
    for (INT32 k = 0; k < NOISE_OCTAVE_NB; k++) {
        sum += a;
        s.octave_factor[k] = 1 / sum;
        a *= 0.5f;
    }
    for (INT32 i = 0; i < 256; i++)
        s.improved[256 + i] = s.improved[i];
    s.tables_dirty = false;
}

void wavelet_noise_init()
{
    noise_state& s = g_noise;
    if (!s.tile_dirty)
        return;
    s.tile_dirty = false;
    auto* tile = static_cast<FLOAT32*>(mem::malloc_aligned(TILE_CELLS * sizeof(FLOAT32), 0, "MALLOC_ALIGNED"));
    auto* scratch = static_cast<FLOAT32*>(mem::malloc_aligned(TILE_CELLS * sizeof(FLOAT32), 0, "MALLOC_ALIGNED"));
    if (tile == nullptr || scratch == nullptr) {
        // Said by the memory layer; the noise reads 0 until the
        // environment starts anew (noise_env_init), not tried at every
        // evaluation.
        mem::free_aligned(tile, "wavelet_noise_init");
        mem::free_aligned(scratch, "wavelet_noise_init");
        return;
    }
    for (INT32 i = 0; i < TILE_CELLS; i++) {
        double sum = 0;
        for (INT32 k = 0; k < 30; k++)
            sum += (crt_rand() & 0x7FFF) * 3.051850947599719e-05;
        tile[i] = static_cast<FLOAT32>((sum - 15) * 0.021081851067789197);
    }
    constexpr INT32 N = WAVELET_TILE_SIZE, H = WAVELET_TILE_SIZE / 2;
    for (INT32 ix = 0; ix < N; ix++)
        for (INT32 iy = 0; iy < N; iy++)
            for (INT32 iz = 0; iz < N; iz++)
                scratch[1024 * ix + 32 * iy + iz] =
                    tile[((ix + H) % N) + 32 * ((iy + H) % N) + 1024 * ((iz + H) % N)];
    for (INT32 i = 0; i < TILE_CELLS; i++)
        tile[i] += scratch[i];
    s.tile = tile;
    s.tile_size = N;
    mem::free_aligned(scratch, "wavelet_noise_init");
}

void wavelet_noise_deinit()
{
    if (g_noise.tile) {
        mem::free_aligned(g_noise.tile, "wavelet_noise_deinit");
        g_noise.tile = nullptr;
        g_noise.tile_size = 0;
    }
}

void noise_env_init()
{
    noise_init();
    // The tile is made again when the environment starts anew after a
    // teardown freed it.
    if (g_noise.tile == nullptr)
        g_noise.tile_dirty = true;
    wavelet_noise_init();
}

FLOAT32 get_turb_factor(INT32 octaves)
{
    // The factors come with the classic tables: a sum asked before the
    // start-up built them builds them first.
    if (g_noise.tables_dirty)
        noise_init();
    if (octaves > NOISE_OCTAVE_NB) {
        print_error("%s() scaling factor handle only up to %d, asking %d here ", "`anonymous-namespace'::get_turb_factor",
                    NOISE_OCTAVE_NB, octaves);
        return g_noise.octave_factor[NOISE_OCTAVE_NB - 1];
    }
    if (octaves < 1)
        return 0;
    return g_noise.octave_factor[octaves - 1];
}

FLOAT32 noise_classic(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    if (g_noise.tables_dirty)
        noise_init();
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
    const INT32* P = g_noise.perm;
    const INT32 i0 = P[b0[0]], i1 = P[b1[0]];
    const INT32 b00 = P[i0 + b0[1]], b10 = P[i1 + b0[1]], b01 = P[i0 + b1[1]], b11 = P[i1 + b1[1]];
    const FLOAT32 sx = s_curve(r0[0]), sy = s_curve(r0[1]), sz = s_curve(r0[2]);
    const FLOAT32 c = lerp(sy, lerp(sx, dot(b00 + b0[2], r0[0], r0[1], r0[2]), dot(b10 + b0[2], r1[0], r0[1], r0[2])),
                           lerp(sx, dot(b01 + b0[2], r0[0], r1[1], r0[2]), dot(b11 + b0[2], r1[0], r1[1], r0[2])));
    const FLOAT32 d = lerp(sy, lerp(sx, dot(b00 + b1[2], r0[0], r0[1], r1[2]), dot(b10 + b1[2], r1[0], r0[1], r1[2])),
                           lerp(sx, dot(b01 + b1[2], r0[0], r1[1], r1[2]), dot(b11 + b1[2], r1[0], r1[1], r1[2])));
    return lerp(sz, c, d);
}

FLOAT32 noise_transfer(FLOAT32 n)
{
    const FLOAT32* T = curve_sample;
    const FLOAT32 v = 2048 * n + 2048;
    const FLOAT32 f = floor_trunc(v);
    // Clamp before converting: a huge or non-finite value stays in range.
    INT32 i = !(f >= 0) ? 0 : (f > 4094 ? 4094 : static_cast<INT32>(f));
    return T[i] + (v - static_cast<FLOAT32>(i)) * (T[i + 1] - T[i]);
}

FLOAT32 noise_curve_sample(INT32 i)
{
    return curve_sample[i < 0 ? 0 : (i >= NOISE_TCURVE_SAMPLE_NB ? NOISE_TCURVE_SAMPLE_NB - 1 : i)];
}

FLOAT32 improved_noise(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    const INT32* p = g_noise.improved;
    const FLOAT32 fx = floor_trunc(x), fy = floor_trunc(y), fz = floor_trunc(z);
    const INT32 X = static_cast<INT32>(static_cast<INT64>(fx) & 255);
    const INT32 Y = static_cast<INT32>(static_cast<INT64>(fy) & 255);
    const INT32 Z = static_cast<INT32>(static_cast<INT64>(fz) & 255);
    x -= fx;
    y -= fy;
    z -= fz;
    const FLOAT32 u = fade(x), v = fade(y), w = fade(z);
    const INT32 A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
    const INT32 Bx = p[X + 1] + Y, BA = p[Bx] + Z, BB = p[Bx + 1] + Z;
    return lerp(w,
                lerp(v, lerp(u, improved_grad(p[AA], x, y, z), improved_grad(p[BA], x - 1, y, z)),
                     lerp(u, improved_grad(p[AB], x, y - 1, z), improved_grad(p[BB], x - 1, y - 1, z))),
                lerp(v, lerp(u, improved_grad(p[AA + 1], x, y, z - 1), improved_grad(p[BA + 1], x - 1, y, z - 1)),
                     lerp(u, improved_grad(p[AB + 1], x, y - 1, z - 1),
                          improved_grad(p[BB + 1], x - 1, y - 1, z - 1))));
}

FLOAT32 wavelet_noise(const FLOAT32 point[3])
{
    if (g_noise.tile_dirty)
        wavelet_noise_init();
    const FLOAT32* tile = g_noise.tile;
    if (tile == nullptr)
        return 0;
    constexpr INT32 N = WAVELET_TILE_SIZE;
    INT32 mid[3];
    FLOAT32 w[3][3];
    for (INT32 a = 0; a < 3; a++) {
        const FLOAT32 shifted = point[a] - 0.5f;
        const double m = std::ceil(static_cast<double>(shifted));
        if (!std::isfinite(m) || std::fabs(m) > 1e9)
            return 0;
        mid[a] = static_cast<INT32>(m);
        const FLOAT32 t = static_cast<FLOAT32>(m - shifted);
        w[a][0] = t * t / 2;
        w[a][2] = (1 - t) / 2;
        w[a][1] = 1 - w[a][0] - w[a][2];
    }
    FLOAT32 sum = 0;
    for (INT32 dz = -1; dz <= 1; dz++) {
        INT32 cz = (mid[2] + dz) % N;
        cz += cz < 0 ? N : 0;
        for (INT32 dy = -1; dy <= 1; dy++) {
            INT32 cy = (mid[1] + dy) % N;
            cy += cy < 0 ? N : 0;
            for (INT32 dx = -1; dx <= 1; dx++) {
                INT32 cx = (mid[0] + dx) % N;
                cx += cx < 0 ? N : 0;
                sum += w[1][dy + 1] * w[0][dx + 1] * w[2][dz + 1] * tile[cx + N * cy + N * N * cz];
            }
        }
    }
    return sum;
}

FLOAT32 get_turbulence(const FLOAT32 point[3], INT32 octaves)
{
    return octave_sum<classic_octave, true>(point, octaves, false);
}

FLOAT32 get_fractalsum(const FLOAT32 point[3], INT32 octaves)
{
    if (octaves < 1)
        return 0;
    return 0.5f + 0.5f * octave_sum<classic_octave, true>(point, octaves, true);
}

FLOAT32 get_turbulence_improved(const FLOAT32 point[3], INT32 octaves)
{
    return octave_sum<improved_octave, false>(point, octaves, false);
}

FLOAT32 get_fractalsum_improved(const FLOAT32 point[3], INT32 octaves)
{
    if (octaves < 1)
        return 0;
    return 0.5f + 0.5f * octave_sum<improved_octave, false>(point, octaves, true);
}

FLOAT32 get_turbulence_wavelet(const FLOAT32 point[3], INT32 octaves)
{
    return octave_sum<wavelet_noise, false>(point, octaves, false);
}

FLOAT32 get_fractalsum_wavelet(const FLOAT32 point[3], INT32 octaves)
{
    if (octaves < 1)
        return 0;
    return 0.5f + 0.5f * octave_sum<wavelet_noise, false>(point, octaves, true);
}

noise_tables_view noise_tables()
{
    return {g_noise.perm, g_noise.grad, g_noise.improved, g_noise.octave_factor, g_noise.tile};
}

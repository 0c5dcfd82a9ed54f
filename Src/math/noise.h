#pragma once
// Gradient noise summed over octaves. Three kinds: classic lattice noise
// (random gradients, 768-entry lattice), improved noise (fixed permutation)
// and wavelet noise over a periodic 32-cell tile. Turbulence is the signed
// weighted sum of octaves, fractal sum 0.5 + 0.5 x the sum of absolute
// octaves. Tables are built once on the view thread (noise_init, then
// wavelet_noise_init, by the environment start-up; also on first use);
// afterwards any thread may evaluate.
#include "base/types.h"

constexpr INT32 NOISE_TCURVE_SAMPLE_NB = 4096;
constexpr INT32 NOISE_OCTAVE_NB = 64;
constexpr INT32 WAVELET_TILE_SIZE = 32;

// Builds the classic tables, the improved permutation's second half and the
// octave table when they are not built yet (the C library generator is
// started with srand(1)); else returns at once.
void noise_init();
// Builds the wavelet tile (drawing on where the C library generator stands)
// when it is not built yet.
void wavelet_noise_init();
// Frees the wavelet tile; wavelet noise is then 0 until the next build.
void wavelet_noise_deinit();
// Both builds, in their order: the environment start-up's step. A start
// after a teardown builds the wavelet tile again.
void noise_env_init();

// The octave factor of n octaves: F[n - 1]; above 64 prints an error and
// gives F[63]; below 1 gives 0. Builds the tables when not built yet.
FLOAT32 get_turb_factor(INT32 octaves);

// One classic noise value at (x, y, z), 0 at lattice points.
FLOAT32 noise_classic(FLOAT32 x, FLOAT32 y, FLOAT32 z);
// The transfer-curve value u of a classic noise value (the octave value is
// 2u - 1).
FLOAT32 noise_transfer(FLOAT32 n);
// The transfer curve's entry i (clamped into 0 .. 4095).
FLOAT32 noise_curve_sample(INT32 i);
// One improved noise value; needs noise_init done.
FLOAT32 improved_noise(FLOAT32 x, FLOAT32 y, FLOAT32 z);
// One wavelet noise value (builds the tile on first use); 0 without a tile.
FLOAT32 wavelet_noise(const FLOAT32 point[3]);

// Octave sums at a point; octave counts below 1 give 0.
FLOAT32 get_turbulence(const FLOAT32 point[3], INT32 octaves);
FLOAT32 get_fractalsum(const FLOAT32 point[3], INT32 octaves);
FLOAT32 get_turbulence_improved(const FLOAT32 point[3], INT32 octaves);
FLOAT32 get_fractalsum_improved(const FLOAT32 point[3], INT32 octaves);
FLOAT32 get_turbulence_wavelet(const FLOAT32 point[3], INT32 octaves);
FLOAT32 get_fractalsum_wavelet(const FLOAT32 point[3], INT32 octaves);

// Read-only views of the built tables (the tools and checks read them).
struct noise_tables_view {
    const INT32* classic_perm;         // P: 1538 entries
    const FLOAT32 (*classic_grad)[3];  // G: 1538 unit vectors
    const INT32* improved_perm;        // Q: 512 entries
    const FLOAT32* octave_factor;      // F: 64 entries
    const FLOAT32* wavelet_tile;       // 32768 floats, null when not built
};
noise_tables_view noise_tables();

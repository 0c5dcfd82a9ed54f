#pragma once
// Gradient noise summed over octaves: turbulence (the signed sum) and
// fractal sum (0.5 + 0.5 x the sum of absolute values) of classic lattice
// noise, with the octave normalisation table and the transfer curve that
// evens out classic noise values. Tables are built once (noise_init, also on
// first use) on the view thread; afterwards any thread may evaluate.
#include "base/types.h"

constexpr INT32 NOISE_TCURVE_SAMPLE_NB = 4096;

// Builds the classic tables, the octave table and the transfer curve once.
void noise_init();
// The octave factor of n octaves (1 .. 64; more prints an error and uses 64).
FLOAT32 get_turb_factor(INT32 octaves);
// One classic noise value at (x, y, z), about -1 .. 1.
FLOAT32 noise_classic(FLOAT32 x, FLOAT32 y, FLOAT32 z);
// The transfer curve's entry i (0 .. 4095).
FLOAT32 noise_curve_sample(INT32 i);
FLOAT32 get_turbulence(const FLOAT32 point[3], INT32 octaves);
FLOAT32 get_fractalsum(const FLOAT32 point[3], INT32 octaves);

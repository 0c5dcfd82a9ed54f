#pragma once
// Development tools of the noise: the turbulence distribution (the global
// table whose samples are a histogram of classic noise values), its sampler
// and the export of a new transfer curve as source text. View thread (the
// test menu).
#include "base/types.h"

class c_fn1d_periodic_turb_dist;

// The one turbulence distribution: frequency 1, bounds 0 and 1, 1048576
// samples, no sample array until the first histogram.
c_fn1d_periodic_turb_dist& turb_dist();

// Fills the distribution's histogram from 4194304 classic noise values at
// points in [-50, 50]^3 drawn by a linear generator started at 8.
void turb_dist_build_histogram();

// Writes a transfer curve of 4096 rows computed from the histogram as a C
// table; an empty name does nothing; an unopenable file prints an error.
// Without a histogram every row past the first is 1.
void noise_curve_export(C_PCHAR file_name);

// The shipped transfer curve of classic noise, in the form the curve export
// (noise_tools.h) writes. Constant data; any thread.
#include "math/noise.h"

extern const FLOAT32 curve_sample[NOISE_TCURVE_SAMPLE_NB];

#define REAL const FLOAT32
#include "math/noise_tcurve.inc"
#undef REAL

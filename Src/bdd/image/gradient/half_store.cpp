// Half-float channel writers of the gradient kernels over the shared
// float-to-half conversion. Pure functions; any thread.
#include "bdd/image/gradient/half_store.h"

half_float::half* half_from_float(half_float::half* out, FLOAT32 value)
{
    out->bits = half_conv::float_to_half(value);
    return out;
}

void store_half_rg(half_float::half* pixel, const FLOAT32* colour)
{
    for (INT32 k = 0; k < 2; k++)
        half_from_float(pixel + k, colour[k]);
}

void store_half_rgb(half_float::half* pixel, const FLOAT32* colour)
{
    for (INT32 k = 0; k < 3; k++)
        half_from_float(pixel + k, colour[k]);
}

void store_half_rgba(half_float::half* pixel, const FLOAT32* colour)
{
    for (INT32 k = 0; k < 4; k++)
        half_from_float(pixel + k, colour[k]);
}

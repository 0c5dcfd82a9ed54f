#pragma once
// The sample values of the u,v surfaces: the u of row i runs from
// centre - range/2 to exactly centre + range/2 (a single row sits at the
// end), the v of column j from centre - range/2 by range/(n - 1) (a single
// column sits at the start). Pure functions, any thread.
#include "base/types.h"

inline FLOAT32 uv_row_value(FLOAT32 center, FLOAT32 range, INT32 n, INT32 i)
{
    const FLOAT32 end = center + range / 2;
    if (n < 2 || i >= n - 1)
        return end;
    const FLOAT32 start = center - range / 2;
    return start + static_cast<FLOAT32>(i) * (range / static_cast<FLOAT32>(n - 1));
}

inline FLOAT32 uv_column_step(FLOAT32 range, INT32 n)
{
    return n > 1 ? range / static_cast<FLOAT32>(n - 1) : 0.f;
}

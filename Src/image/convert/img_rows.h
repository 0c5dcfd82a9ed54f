#pragma once
// Row loops of the image operations and pixel-format converters: rows 0 to
// rows - 1 run as a parallel-for (one row per iteration, the runtime's own
// partitioning) while the compute master's use_parallel is on, else in order
// on the calling thread. One row always runs on the calling thread; no rows
// run nothing. The call returns when every row is done.
#include <tbb/parallel_for.h>

#include "base/types.h"
#include "base/parallel.h"

template <class F>
void img_rows_for(INT32 rows, const F& body)
{
    if (rows < 1)
        return;
    if (rows == 1) {
        body(0);
        return;
    }
    if (use_parallel) {
        tbb::parallel_for(static_cast<INT32>(0), rows, static_cast<INT32>(1), [&](INT32 r) { body(r); });
        return;
    }
    for (INT32 r = 0; r < rows; r++)
        body(r);
}

#include "base/spy.h"

// A named profiling range for the life of a scope.
class img_range {
public:
    explicit img_range(C_PCHAR name) { PUSH_RANGE_DIRECT(name, 0xFF40A0FFu); }
    ~img_range() { POP_RANGE_DIRECT(); }
    img_range(const img_range&) = delete;
    img_range& operator=(const img_range&) = delete;
};

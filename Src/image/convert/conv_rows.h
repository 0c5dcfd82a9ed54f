#pragma once
// Row loops of the pixel-format converters: while the compute master's
// use_parallel is on, rows go to the worker threads in blocks of
// consecutive rows of about conv_block_bytes each (the larger of a source
// and a destination row sets the block), never one task a row; else, and
// for images of one block, in order on the calling thread. Every row runs
// the same body either way, so the bytes do not depend on the split. An
// image of less than conv_parallel_min_bytes (rows times the block measure)
// also stays on the calling thread: handing it out costs about what its
// conversion costs. The call returns when every row is done.
#include <tbb/blocked_range.h>

#include "image/convert/img_rows.h"

constexpr INT64 conv_block_bytes = 256 * 1024;
constexpr INT64 conv_parallel_min_bytes = 2 * conv_block_bytes;
// A destination of at least this many bytes does not stay in the caches
// until the next frame: the converters that can write it with streaming
// (non-temporal) stores do, saving the read of every destination line.
constexpr INT64 conv_stream_min_bytes = 16 * 1024 * 1024;

// Rows a block for rows of that many bytes (at least 1).
inline INT32 conv_rows_grain(INT64 row_bytes)
{
    const INT64 bytes = row_bytes < 0 ? -row_bytes : row_bytes;
    if (bytes >= conv_block_bytes)
        return 1;
    return bytes > 0 ? static_cast<INT32>(conv_block_bytes / bytes) : 1 << 30;
}

// The block measure of rows with those strides: the larger one.
inline INT64 conv_row_bytes(INT64 source_stride, INT64 destination_stride)
{
    const INT64 s = source_stride < 0 ? -source_stride : source_stride;
    const INT64 d = destination_stride < 0 ? -destination_stride : destination_stride;
    return s > d ? s : d;
}

template <class F>
void conv_rows_for(INT32 rows, INT64 row_bytes, const F& body)
{
    if (rows < 1)
        return;
    const INT32 grain = conv_rows_grain(row_bytes);
    const INT64 bytes = static_cast<INT64>(rows) * (row_bytes < 0 ? -row_bytes : row_bytes);
    if (!use_parallel || rows <= grain || bytes < conv_parallel_min_bytes) {
        for (INT32 r = 0; r < rows; r++)
            body(r);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<INT32>(0, rows, grain), [&](const tbb::blocked_range<INT32>& block) {
        for (INT32 r = block.begin(); r != block.end(); r++)
            body(r);
    });
}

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
// conv_runs_for joins the rows of a block into one where the images have no
// gap between rows.
#include <tbb/blocked_range.h>

#include "image/convert/img_rows.h"

constexpr INT64 conv_block_bytes = 256 * 1024;
constexpr INT64 conv_parallel_min_bytes = 2 * conv_block_bytes;
// A destination of at least this many bytes does not stay in the caches
// until the next frame: the converters that can write it with streaming
// (non-temporal) stores do, saving the read of every destination line.
constexpr INT64 conv_stream_min_bytes = 16 * 1024 * 1024;

// Software prefetch of the vector row kernels whose frames outgrow the
// second-level cache: each step asks for the source line this many bytes
// ahead of what it reads and for the destination lines this many bytes
// ahead of what it writes (the hardware's own prefetch falls behind on the
// two streams at once; on a 16-core Xeon of 1 MiB second-level caches this
// took the packed 4:2:2 rows from 0.39 to 0.33 ns a pixel at 640x480 and
// from 0.72 to 0.60 ns at 3840x2160, RGB to RGBA at 3840x2160 from 0.94 to
// 0.69 ns). A prefetch past the end of a buffer does nothing.
constexpr INT64 conv_ahead_source = 2048;
constexpr INT64 conv_ahead_destination = 4096;

inline void conv_ahead_read(const void* source)
{
    __builtin_prefetch(static_cast<const char*>(source) + conv_ahead_source, 0, 3);
}

inline void conv_ahead_write(const void* destination)
{
    __builtin_prefetch(static_cast<const char*>(destination) + conv_ahead_destination, 1, 3);
}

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

// Blocks of consecutive rows [first, first + count) on the split of
// conv_rows_for: the whole image at once on the calling thread, else one
// block of about conv_block_bytes a task.
template <class F>
void conv_blocks_for(INT32 rows, INT64 row_bytes, const F& body)
{
    if (rows < 1)
        return;
    const INT32 grain = conv_rows_grain(row_bytes);
    const INT64 bytes = static_cast<INT64>(rows) * (row_bytes < 0 ? -row_bytes : row_bytes);
    if (!use_parallel || rows <= grain || bytes < conv_parallel_min_bytes) {
        body(0, rows);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<INT32>(0, rows, grain), [&](const tbb::blocked_range<INT32>& block) {
        body(block.begin(), block.end() - block.begin());
    });
}

template <class F>
void conv_rows_for(INT32 rows, INT64 row_bytes, const F& body)
{
    conv_blocks_for(rows, row_bytes, [&](INT32 first, INT32 count) {
        for (INT32 r = first; r < first + count; r++)
            body(r);
    });
}

// Rows of `width` pixels of source_bytes and destination_bytes (the bytes a
// row's pixels take): body(source row, destination row, pixels) for each
// row, or, where both images' rows follow each other with no gap between
// them (the strides are the rows' bytes), once for each block of rows as
// one row of all their pixels, which saves the start and the end of every
// row. Only for row converters whose bytes do not depend on where rows
// begin (no groups of pixels across the end of a row).
template <class S, class D, class F>
void conv_runs_for(const S* source, INT64 source_stride, INT64 source_bytes, D* destination,
                   INT64 destination_stride, INT64 destination_bytes, INT32 rows, INT32 width, const F& body)
{
    constexpr INT64 run_max = 1 << 30;  // bytes of one joined run, both sides
    const bool joined = source_stride == source_bytes && destination_stride == destination_bytes &&
                        source_bytes > 0 && destination_bytes > 0 &&
                        static_cast<INT64>(rows) * (source_bytes + destination_bytes) <= run_max;
    const auto* s0 = reinterpret_cast<const UINT8*>(source);
    auto* d0 = reinterpret_cast<UINT8*>(destination);
    conv_blocks_for(rows, conv_row_bytes(source_stride, destination_stride), [&](INT32 first, INT32 count) {
        if (joined) {
            body(reinterpret_cast<const S*>(s0 + first * source_stride),
                 reinterpret_cast<D*>(d0 + first * destination_stride), count * width);
            return;
        }
        for (INT32 r = first; r < first + count; r++)
            body(reinterpret_cast<const S*>(s0 + static_cast<INT64>(r) * source_stride),
                 reinterpret_cast<D*>(d0 + static_cast<INT64>(r) * destination_stride), width);
    });
}

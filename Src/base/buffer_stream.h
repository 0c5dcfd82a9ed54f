#pragma once
// A byte stream from one producer thread to one consumer, in fixed-size
// blocks: the producer appends any number of bytes, which fill blocks one
// after another; the consumer takes whole blocks, oldest first. Read blocks
// go to a pool and are reused, so a steady stream allocates nothing.
#include <deque>
#include <vector>

#include "base/mutex.h"
#include "base/obj_base.h"
#include "base/types.h"

// One block: memory from the aligned allocator (cache-line alignment).
class c_buffer_blk {
public:
    // The data, reallocated when it does not hold `size` bytes yet; null
    // (size 0) when the allocation fails.
    void* alloc(INT32 size);
    void dealloc();

    void* data = nullptr;
    INT32 size = 0;
};

class c_buffer_stream : public c_obj {
public:
    c_buffer_stream() = default;
    ~c_buffer_stream() override;
    c_buffer_stream(const c_buffer_stream&) = delete;
    c_buffer_stream& operator=(const c_buffer_stream&) = delete;

    // A new size drops every queued byte and every pooled block.
    void set_block_size(INT32 size);
    // Appends the bytes; complete blocks wait for get.
    void put(const void* source, INT32 length);
    // Copies the oldest complete block (its last `capacity` bytes when the
    // capacity is smaller) and consumes it; the bytes copied, 0 when no
    // complete block is waiting.
    INT32 get(void* destination, INT32 capacity);
    // A pooled block, or a new one of block_size bytes (data null on failure).
    c_buffer_blk* take_block();
    // Frees every queued and pooled block; the counters stay. Callers hold
    // the mutex.
    void clear();

    INT32 block_size = 0;
    INT32 fill = 0;            // bytes in the last block; 0 when complete or none
    INT32 blocks_written = 0;  // blocks completed since construction
    INT32 blocks_read = 0;     // blocks handed to the consumer
    // At most this many complete blocks wait (0: no bound); a block
    // completed beyond it drops the oldest, counted in blocks_dropped (the
    // first drop of a stream is reported).
    INT32 max_blocks = 0;
    INT32 blocks_dropped = 0;
    std::deque<c_buffer_blk*> blocks;  // front = oldest
    std::vector<c_buffer_blk*> pool;   // free blocks, last in first out
    qvk::c_mutex mutex;
};

// Totals over all streams (display values).
extern INT32 stream_blocks_written;
extern INT32 stream_blocks_read;

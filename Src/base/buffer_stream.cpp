// A byte stream in fixed-size blocks from one producer thread to one
// consumer, with a pool of reused blocks. The block lists are guarded by the
// stream's mutex.
#include "base/buffer_stream.h"

#include <cstring>

#include "base/mem.h"
#include "base/print.h"

// Cuts the producer's bytes into blocks of block_size and hands complete blocks to the consumer in
// order. put fills the block at the back of the queue, get copies from the front, and used blocks
// return through the pool to take_block. Both sides rely on fill, which tells whether the back
// block is still partial. A positive block size has to be set before put stores anything.
INT32 stream_blocks_written = 0;
INT32 stream_blocks_read = 0;

// ---------------------------------------------------------------------------
// c_buffer_blk

void* c_buffer_blk::alloc(INT32 new_size)
{
    // Just an exact size match keeps the memory as it is; a smaller request is reallocated too.
    if (data != nullptr && size == new_size)
        return data;
    void* p = nullptr;
    if (new_size > 0)
        p = mem::realloc_aligned(data, static_cast<UINT64>(new_size), 0, "REALLOC_ALIGNED");
    if (p == nullptr) {
        // A refused reallocation leaves the old memory in place: dealloc
        // still frees it.
        print_error("%s() can't alloc %d bytes", "c_buffer_blk::alloc", new_size);
        // Size 0 beside a kept data pointer makes the next positive request try again, and lets
        // put see that the block is unusable.
        size = 0;
        return nullptr;
    }
    data = p;
    size = new_size;
    return data;
}

void c_buffer_blk::dealloc()
{
    if (data)
        mem::free_aligned(data, "c_buffer_blk::dealloc");
    data = nullptr;
    size = 0;
}

// ---------------------------------------------------------------------------
// c_buffer_stream

c_buffer_stream::~c_buffer_stream()
{
    std::lock_guard<qvk::c_mutex> hold(mutex);
    clear();
}

void c_buffer_stream::clear()
{
    // The block type has no destructor that frees its data, so dealloc has to come before delete.
    for (c_buffer_blk* block : blocks) {
        block->dealloc();
        delete block;
    }
    blocks.clear();
    for (c_buffer_blk* block : pool) {
        block->dealloc();
        delete block;
    }
    pool.clear();
}

void c_buffer_stream::set_block_size(INT32 size)
{
    // Setting the current size again keeps the queued bytes.
    if (size == block_size)
        return;
    std::lock_guard<qvk::c_mutex> hold(mutex);
    clear();
    block_size = size;
    // Nothing is left of a partly filled block.
    fill = 0;
}

c_buffer_blk* c_buffer_stream::take_block()
{
    // A pooled block still holds its old bytes, which put overwrites before the block counts as
    // complete. put calls this with the mutex held.
    if (!pool.empty()) {
        c_buffer_blk* block = pool.back();
        pool.pop_back();
        return block;
    }
    c_buffer_blk* block = new c_buffer_blk;
    block->alloc(block_size);
    return block;
}

void c_buffer_stream::put(const void* source, INT32 length)
{
    if (length == 0) {
        print_debug("%s() empty buffer", "c_buffer_stream::put");
        return;
    }
    if (length < 0) {
        debug_break("%s() negative len buffer", "c_buffer_stream::put");
        return;
    }
    if (source == nullptr) {
        print_error("%s() null source", "c_buffer_stream::put");
        return;
    }
    std::lock_guard<qvk::c_mutex> hold(mutex);
    if (block_size <= 0) {
        print_error("%s() block size %d, nothing stored", "c_buffer_stream::put", block_size);
        return;
    }
    const UINT8* bytes = static_cast<const UINT8*>(source);
    INT32 left = length;
    while (left > 0) {
        c_buffer_blk* target;
        INT32 space;
        // With block_size 4, a put of 10 bytes completes two blocks and leaves fill at 2; a
        // following put of 3 adds 2 bytes to that block, then starts another with 1.
        if (fill != 0) {
            target = blocks.back();
            space = block_size - fill;
        } else {
            target = take_block();
            if (target->data == nullptr || target->size < block_size) {
                // No memory for the block (the block printed the error): the
                // rest of the bytes is dropped, nothing is copied.
                target->dealloc();
                delete target;
                print_error("%s() %d bytes dropped", "c_buffer_stream::put", left);
                return;
            }
            blocks.push_back(target);
            space = block_size;
        }
        const INT32 n = space < left ? space : left;
        std::memcpy(static_cast<UINT8*>(target->data) + fill, bytes, static_cast<size_t>(n));
        bytes += n;
        left -= n;
        fill += n;
        if (fill == block_size) {
            fill = 0;
            blocks_written++;
            stream_blocks_written++;
            // fill is 0 here, so every queued block is complete and the queue's size is the number
            // waiting. With max_blocks 2, the third completed block pushes the first one back to
            // the pool.
            if (max_blocks > 0 && static_cast<INT32>(blocks.size()) > max_blocks) {
                if (blocks_dropped == 0)
                    print_error("%s() more than %d blocks wait: the oldest are dropped", "c_buffer_stream::put",
                                max_blocks);
                pool.push_back(blocks.front());
                blocks.pop_front();
                blocks_dropped++;
            }
        }
    }
}

INT32 c_buffer_stream::get(void* destination, INT32 capacity)
{
    if (destination == nullptr || capacity < 0) {
        print_error("%s() no room: destination %p, capacity %d", "c_buffer_stream::get", destination, capacity);
        return 0;
    }
    std::lock_guard<qvk::c_mutex> hold(mutex);
    // A partial block sits at the back and must not be read, so a second one is needed in front of
    // it; with fill at 0 a single block is enough.
    const size_t waiting_needed = fill != 0 ? 2 : 1;
    if (blocks.size() < waiting_needed)
        return 0;
    c_buffer_blk* block = blocks.front();
    const INT32 n = block_size < capacity ? block_size : capacity;
    // With a block of 8 bytes and capacity 3, bytes 5 to 7 are copied. The first five are lost,
    // since the whole block is consumed; capacity 0 copies nothing but still consumes one.
    std::memcpy(destination, static_cast<const UINT8*>(block->data) + (block_size - n), static_cast<size_t>(n));
    blocks_read++;
    stream_blocks_read++;
    blocks.pop_front();
    pool.push_back(block);
    return n;
}

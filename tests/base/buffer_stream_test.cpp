// The block stream: filling, taking, pooling, size changes and failures.
#include <gtest/gtest.h>


#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

#include "base/buffer_stream.h"
#include "common/address_space_cap.h"
#include "print_probe.h"

namespace {

// Bytes 0, 1, 2, ... (mod 251) from a start index.
std::vector<UINT8> pattern(int count, int from = 0)
{
    // The period 251 does not divide the block sizes used here, so a misplaced block shows up:
    // byte 1024 has the value 1024 % 251 = 20, not 0.
    std::vector<UINT8> bytes(count);
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<UINT8>((from + i) % 251);
    return bytes;
}

TEST(BufferStream, PartialBlockWaitsUntilComplete)
{
    c_buffer_stream stream;
    stream.set_block_size(1024);
    const std::vector<UINT8> source = pattern(1500);
    stream.put(source.data(), 1500);
    EXPECT_EQ(stream.blocks_written, 1);
    // 1500 bytes fill one block of 1024 and leave 1500 - 1024 = 476 in the next.
    EXPECT_EQ(stream.fill, 476);

    std::vector<UINT8> out(1024, 0xEE);
    EXPECT_EQ(stream.get(out.data(), 1024), 1024);
    EXPECT_EQ(out, pattern(1024));
    EXPECT_EQ(stream.get(out.data(), 1024), 0);

    // 476 + 547 = 1023 bytes, so the second block is still incomplete and get must return 0.
    const std::vector<UINT8> more = pattern(547, 1500);
    stream.put(more.data(), 547);
    EXPECT_EQ(stream.get(out.data(), 1024), 0);  // one byte short
    // The source index goes on from 1500 + 547 = 2047, and this byte completes the block.
    const UINT8 last = static_cast<UINT8>(2047 % 251);
    stream.put(&last, 1);
    EXPECT_EQ(stream.get(out.data(), 1024), 1024);
    EXPECT_EQ(out, pattern(1024, 1024));
    EXPECT_EQ(stream.get(out.data(), 1024), 0);
    EXPECT_EQ(stream.blocks_written, 2);
    EXPECT_EQ(stream.blocks_read, 2);
}

TEST(BufferStream, OneLongPutFillsBlocksInOrder)
{
    c_buffer_stream stream;
    stream.set_block_size(1024);
    // These counters are shared by all streams in the process, so the test compares differences,
    // not totals.
    const INT32 written_before = stream_blocks_written;
    const INT32 read_before = stream_blocks_read;
    const std::vector<UINT8> source = pattern(3000);
    stream.put(source.data(), 3000);
    // 3000 = 2 * 1024 + 952: two full blocks and a partial one, which is queued too but not yet
    // counted as written.
    ASSERT_EQ(stream.blocks.size(), 3u);
    EXPECT_EQ(stream.fill, 3000 - 2048);
    EXPECT_EQ(stream_blocks_written - written_before, 2);

    std::vector<UINT8> out(1024);
    EXPECT_EQ(stream.get(out.data(), 1024), 1024);
    EXPECT_EQ(out, pattern(1024, 0));
    EXPECT_EQ(stream.get(out.data(), 1024), 1024);
    EXPECT_EQ(out, pattern(1024, 1024));
    // The partial block is still in the queue, but get does not hand out incomplete blocks.
    EXPECT_EQ(stream.get(out.data(), 1024), 0);
    EXPECT_EQ(stream_blocks_read - read_before, 2);
    // The partial block holds the rest of the source, in order.
    const UINT8* partial = static_cast<const UINT8*>(stream.blocks.back()->data);
    EXPECT_EQ(std::vector<UINT8>(partial, partial + 952), pattern(952, 2048));
}

TEST(BufferStream, SmallCapacityTakesTheTailAndConsumesTheBlock)
{
    c_buffer_stream stream;
    stream.set_block_size(1024);
    const std::vector<UINT8> source = pattern(2048);
    stream.put(source.data(), 2048);
    std::vector<UINT8> out(256);
    EXPECT_EQ(stream.get(out.data(), 256), 256);
    // With room for 256 bytes, get gives the end of the block, from 1024 - 256 = 768 on. The first
    // 768 bytes are dropped with the block, and the next get starts at byte 1024.
    EXPECT_EQ(out, pattern(256, 768));
    std::vector<UINT8> next(2048, 0);
    EXPECT_EQ(stream.get(next.data(), 2048), 1024);  // the block size at most
    EXPECT_EQ(std::vector<UINT8>(next.begin(), next.begin() + 1024), pattern(1024, 1024));
    EXPECT_EQ(stream.get(next.data(), 2048), 0);
}

TEST(BufferStream, ReadBlocksAreReusedFromThePool)
{
    c_buffer_stream stream;
    stream.set_block_size(64);
    const std::vector<UINT8> source = pattern(64);
    std::vector<UINT8> out(64);
    stream.put(source.data(), 64);
    // Remembers the block's memory, to tell below whether the same buffer comes back from the
    // pool.
    void* first = stream.blocks.front()->data;
    EXPECT_EQ(stream.get(out.data(), 64), 64);
    // Reading a block moves it from the queue to the pool; the next put takes it from there
    // instead of allocating.
    ASSERT_EQ(stream.pool.size(), 1u);
    stream.put(source.data(), 64);
    EXPECT_TRUE(stream.pool.empty());
    EXPECT_EQ(stream.blocks.front()->data, first);
}

TEST(BufferStream, NewBlockSizeDropsQueuedAndPooledBytes)
{
    c_buffer_stream stream;
    stream.set_block_size(1024);
    const std::vector<UINT8> source = pattern(2500);
    stream.put(source.data(), 2500);
    std::vector<UINT8> out(1024);
    // One block is read first, so that both the queue and the pool hold something when the size
    // changes.
    ASSERT_EQ(stream.get(out.data(), 1024), 1024);
    ASSERT_FALSE(stream.pool.empty());

    stream.set_block_size(1024);  // same size: nothing changes
    // Three blocks were queued (1024, 1024 and 452 bytes) and one was read, so two remain.
    EXPECT_EQ(stream.blocks.size(), 2u);

    stream.set_block_size(512);
    EXPECT_TRUE(stream.blocks.empty());
    EXPECT_TRUE(stream.pool.empty());
    EXPECT_EQ(stream.fill, 0);
    EXPECT_EQ(stream.get(out.data(), 1024), 0);
    // The stream starts afresh with the new size.
    stream.put(source.data(), 600);
    // Of the 600 bytes, 512 make a full block of the new size and 88 stay behind in a partial one.
    EXPECT_EQ(stream.get(out.data(), 1024), 512);
    EXPECT_EQ(std::vector<UINT8>(out.begin(), out.begin() + 512), pattern(512));
}

TEST(BufferStream, RefusedArguments)
{
    c_buffer_stream stream;
    const UINT8 byte = 1;
    std::vector<UINT8> out(16);
    {
        // Each refused call gets a probe in a scope of its own, so a message can be tied to the
        // call that printed it.
        print_probe probe;
        stream.put(&byte, 1);  // no block size yet
        EXPECT_TRUE(probe.has("c_buffer_stream::put()"));
        EXPECT_TRUE(stream.blocks.empty());
    }
    stream.set_block_size(16);
    {
        print_probe probe;
        stream.put(&byte, 0);
        EXPECT_TRUE(probe.has("c_buffer_stream::put() empty buffer"));
    }
    {
        print_probe probe;
        stream.put(&byte, -5);
        EXPECT_TRUE(probe.has("c_buffer_stream::put() negative len buffer"));
    }
    {
        print_probe probe;
        stream.put(nullptr, 4);
        EXPECT_TRUE(probe.has("c_buffer_stream::put()"));
    }
    // None of the refused puts may leave a block or a byte behind.
    EXPECT_TRUE(stream.blocks.empty());
    EXPECT_EQ(stream.fill, 0);

    const std::vector<UINT8> source = pattern(16);
    stream.put(source.data(), 16);
    {
        print_probe probe;
        // A negative capacity and a null target must both be refused with a message, before the
        // queued block is taken.
        EXPECT_EQ(stream.get(out.data(), -1), 0);
        EXPECT_EQ(stream.get(nullptr, 16), 0);
        EXPECT_EQ(probe.count("c_buffer_stream::get()"), 2);
    }
    EXPECT_EQ(stream.get(out.data(), 16), 16);  // the block was not consumed
}

// Child side of the allocation-failure test: exits 0 when put printed the
// failure, kept nothing and get finds nothing.
[[noreturn]] void put_with_capped_memory()
{
    // Exit code 4 means the cap could not be set, which keeps that case apart from 3, a failed
    // check.
    if (!qvk_test::address_space_cap(64ull << 20))
        std::_Exit(4);
    c_buffer_stream stream;
    // 256 << 20 is 268435456 bytes, four times the 64 MB cap, and it is the number expected in the
    // message below.
    stream.set_block_size(256 << 20);
    const UINT8 bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    print_probe probe;
    stream.put(bytes, 8);
    const bool reported = probe.has("c_buffer_blk::alloc() can't alloc 268435456 bytes");
    const bool empty = stream.blocks.empty() && stream.fill == 0;
    UINT8 out[8];
    const bool nothing = stream.get(out, 8) == 0;
    // _Exit ends the child at once, without running exit handlers or the destructors of the stream
    // and the probe.
    std::_Exit(reported && empty && nothing ? 0 : 3);
}

TEST(BufferStream, FailedBlockAllocationCopiesNothing)
{
    // In a child process whose address space is capped, a block of 256 MB
    // cannot be allocated: put must print and drop the bytes, not write into
    // a missing block.
    EXPECT_EXIT(put_with_capped_memory(), ::testing::ExitedWithCode(0), "");
}

TEST(BufferStream, ProducerAndConsumerThreads)
{
    c_buffer_stream stream;
    stream.set_block_size(100);
    // 500 * 100 = 50000 bytes is a whole number of blocks. With a remainder the last block would
    // never fill, and the consumer loop would not end.
    const int total_blocks = 500;
    const std::vector<UINT8> source = pattern(total_blocks * 100);
    std::thread producer([&] {
        int sent = 0;
        int step = 1;
        while (sent < total_blocks * 100) {
            const int n = std::min(step, total_blocks * 100 - sent);
            stream.put(source.data() + sent, n);
            sent += n;
            // After the first put of 1 byte the sizes go 8, 15, 22 and so on, always between 7 and
            // 179. Some puts are therefore smaller than a block of 100 and some cross a block
            // boundary.
            step = step % 173 + 7;
        }
    });
    std::vector<UINT8> received;
    std::vector<UINT8> out(100);
    while (received.size() < source.size()) {
        const INT32 n = stream.get(out.data(), 100);
        received.insert(received.end(), out.begin(), out.begin() + n);
        // 0 means that no full block is ready yet, not that the stream has ended; the byte count
        // above decides the end.
        if (n == 0)
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_EQ(received, source);
}

}  // namespace

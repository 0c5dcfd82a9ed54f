// Memory layer: size checks, counters, aligned blocks, the memory log,
// failures, unique ids and system figures.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/mem.h"
#include "base/mem_pages.h"
#include "base/o_str.h"
#include "print_probe.h"

namespace {

// A snapshot of the global memory counters. They run on through the whole program, so cases
// compare differences between two snapshots, not absolute values. The field blocks is the number
// of live blocks and goes down again; the others count calls.
struct mem_counters {
    INT32 blocks, mallocs, mallocs_aligned, reallocs, reallocs_aligned, frees, frees_aligned, callocs;
    static mem_counters now()
    {
        // The values are matched to the fields by position, so this order must follow the
        // declaration above.
        return {memblock_nb,  malloc_count, malloc_aligned_count, realloc_count, realloc_aligned_count,
                free_count,   free_aligned_count, calloc_count};
    }
};

// Restores the memory log switches after a test.
class MemLogTest : public ::testing::Test {
protected:
    // The switches are globals. Saving them here and putting them back in TearDown, which also
    // runs after a failed ASSERT, keeps one case's log settings out of the next.
    void SetUp() override
    {
        saved_verbose_ = verbose_memory;
        saved_min_ = verbose_memory_size_min;
        saved_cacheline_ = mem_cacheline_size;
    }
    void TearDown() override
    {
        verbose_memory = saved_verbose_;
        verbose_memory_size_min = saved_min_;
        mem_cacheline_size = saved_cacheline_;
    }

private:
    bool saved_verbose_ = false;
    INT32 saved_min_ = 0;
    UINT32 saved_cacheline_ = 0;
};

// Larger than any process address space: always refused by the C library.
constexpr UINT64 HUGE_SIZE = (UINT64)1 << 50;

// The alignment must not be 0, as it is the divisor.
bool aligned_on(const void* p, UINT64 alignment)
{
    return ((uintptr_t)p % alignment) == 0;
}

}  // namespace

// The debug warning starts at 0x0FFFFFFF and becomes an error at 0x40000000. Megabytes are rounded
// down, so 0x3FFFFFFF shows as 1023MB. The last row does not fit in 32 bits: cut to that width it
// would be reported as a zero size.
TEST(MemCheckSize, ThresholdsAndLevels)
{
    struct row {
        UINT64 size;
        const char* expected;  // null: nothing printed
    };
    const row rows[] = {
        {1, nullptr},
        {0x0FFFFFFE, nullptr},
        {0, "!!! ERR-> size_tag() with a ZERO size."},
        {0x0FFFFFFF, "### DBG-> from size_tag() Memory size could be too big here : 255MB"},
        {0x3FFFFFFF, "### DBG-> from size_tag() Memory size could be too big here : 1023MB"},
        {0x40000000, "!!! ERR-> from size_tag() Memory size could be too big here : 1024MB"},
        {0x100000000ull, "!!! ERR-> from size_tag() Memory size could be too big here : 4096MB"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.size);
        // A new probe for each row, so that the line count below covers this size alone.
        print_probe probe;
        mem::check_size(r.size, "size_tag");
        std::vector<std::string> lines = probe.lines();
        if (!r.expected) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(r.expected), std::string::npos) << lines[0];
        }
    }
}

TEST(MemMalloc, LargeBlockWarnsAtDebugLevelAndIsUsable)
{
    mem_counters before = mem_counters::now();
    print_probe probe;
    // The smallest size that draws the warning; it is only a warning, and the block is still
    // handed out.
    char* p = (char*)mem::malloc(0x0FFFFFFF, "big_block");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(probe.count("### DBG-> from big_block() Memory size could be too big here : 255MB"), 1);
    // The first and last byte of the block: the last index is the size less one, 0x0FFFFFFE.
    p[0] = 1;
    p[0x0FFFFFFE] = 2;
    EXPECT_EQ(memblock_nb, before.blocks + 1);
    mem::free(p, "big_block");
    EXPECT_EQ(memblock_nb, before.blocks);
}

// The zero size draws an error line but does not stop the call, so the allocation and its free are
// counted like others.
TEST(MemMalloc, ZeroSizeIsReportedAndStillAllocated)
{
    mem_counters before = mem_counters::now();
    print_probe probe;
    void* p = mem::malloc(0, "zero_tag");
    EXPECT_TRUE(probe.has("!!! ERR-> zero_tag() with a ZERO size."));
    EXPECT_EQ(malloc_count, before.mallocs + 1);
    // The C library hands out a unique block for size 0; it is counted live.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(memblock_nb, before.blocks + 1);
    mem::free(p, "zero_tag");
    EXPECT_EQ(memblock_nb, before.blocks);
}

TEST(MemCounters, BalanceOverEveryKindOfCall)
{
    mem_counters before = mem_counters::now();
    void* a = mem::malloc(100, "t");
    void* b = mem::calloc(10, 10);
    void* c = mem::malloc_aligned(100, 64, "t");
    // A realloc from null creates a live block but is counted as a realloc, not as a malloc.
    void* d = mem::realloc(nullptr, 100, "t");
    void* e = mem::realloc_aligned(nullptr, 100, 128, "t");
    ASSERT_TRUE(a && b && c && d && e);
    EXPECT_EQ(memblock_nb, before.blocks + 5);
    d = mem::realloc(d, 5000, "t");
    e = mem::realloc_aligned(e, 5000, 128, "t");
    ASSERT_TRUE(d && e);
    EXPECT_EQ(memblock_nb, before.blocks + 5);  // a realloc of a live block adds none
    mem::free(a, "t");
    mem::free(b, "t");
    mem::free_aligned(c, "t");
    // Size 0 frees the block and returns null, so d and e must not be freed again below.
    EXPECT_EQ(mem::realloc(d, 0, "t"), nullptr);
    EXPECT_EQ(mem::realloc_aligned(e, 0, 128, "t"), nullptr);
    // Freeing null changes no counter, which the totals below depend on.
    mem::free(nullptr, "t");
    mem::free_aligned(nullptr, "t");

    mem_counters after = mem_counters::now();
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.mallocs - before.mallocs, 1);
    EXPECT_EQ(after.callocs - before.callocs, 1);
    EXPECT_EQ(after.mallocs_aligned - before.mallocs_aligned, 1);
    EXPECT_EQ(after.reallocs - before.reallocs, 2);                  // size 0 is not a realloc
    EXPECT_EQ(after.reallocs_aligned - before.reallocs_aligned, 2);
    EXPECT_EQ(after.frees - before.frees, 3);                        // a, b, and d through realloc 0
    EXPECT_EQ(after.frees_aligned - before.frees_aligned, 2);        // c, and e through realloc 0
}

// Eight threads of 2000 rounds make 16000 calls of each kind. Counters updated without
// synchronisation would lose some of them and the totals would fall short.
TEST(MemCounters, BalanceAcrossThreads)
{
    mem_counters before = mem_counters::now();
    constexpr int threads = 8;
    constexpr int rounds = 2000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([] {
            for (int i = 0; i < rounds; i++) {
                // Sizes run from 32 to 95 bytes, so the realloc to 200 always grows the block.
                void* p = mem::malloc(32 + (UINT64)(i % 64), "thread_test");
                void* q = mem::malloc_aligned(64, 0, "thread_test");
                p = mem::realloc(p, 200, "thread_test");
                mem::free(p, "thread_test");
                mem::free_aligned(q, "thread_test");
            }
        });
    // All threads must have ended before the second snapshot, or it would be taken in the middle
    // of their counting.
    for (std::thread& t : pool)
        t.join();
    mem_counters after = mem_counters::now();
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.mallocs - before.mallocs, threads * rounds);
    EXPECT_EQ(after.mallocs_aligned - before.mallocs_aligned, threads * rounds);
    EXPECT_EQ(after.reallocs - before.reallocs, threads * rounds);
    EXPECT_EQ(after.frees - before.frees, threads * rounds);
    EXPECT_EQ(after.frees_aligned - before.frees_aligned, threads * rounds);
}

// The free done inside realloc is logged under the name mem::realloc, not under the caller's tag
// "owner".
TEST_F(MemLogTest, ReallocToZeroFreesWithItsOwnTag)
{
    void* p = mem::malloc(200, "owner");
    ASSERT_NE(p, nullptr);
    verbose_memory = true;
    verbose_memory_size_min = 0;
    // Taken after the malloc, so the live count is expected to end one lower.
    mem_counters before = mem_counters::now();
    print_probe probe;
    EXPECT_EQ(mem::realloc(p, 0, "owner"), nullptr);
    EXPECT_TRUE(probe.has(" mem::realloc : "));
    EXPECT_TRUE(probe.has("MEM FREE("));
    mem_counters after = mem_counters::now();
    EXPECT_EQ(after.frees - before.frees, 1);
    EXPECT_EQ(after.reallocs, before.reallocs);
    EXPECT_EQ(after.blocks, before.blocks - 1);
}

TEST_F(MemLogTest, ReallocFromNullCountsALiveBlock)
{
    mem_counters before = mem_counters::now();
    char* p = (char*)mem::realloc(nullptr, 100, "from_null");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(realloc_count, before.reallocs + 1);
    EXPECT_EQ(memblock_nb, before.blocks + 1);
    EXPECT_EQ(malloc_count, before.mallocs);
    memset(p, 'x', 100);
    // The growth is large, so the block will probably move; its last old byte, at index 99, must
    // come along.
    p = (char*)mem::realloc(p, 100000, "from_null");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[99], 'x');
    EXPECT_EQ(memblock_nb, before.blocks + 1);
    mem::free(p, "from_null");
}

// An alignment of 0 asks for the default: the cache line size, or 256 when that is 0 as well. An
// explicit alignment wins over both. The row with 4 asks only that a value below the size of a
// pointer is accepted.
TEST_F(MemLogTest, DefaultAlignmentFollowsTheCacheLine)
{
    struct row {
        UINT32 cacheline;
        UINT64 alignment;
        UINT64 expected;
    };
    const row rows[] = {{0, 0, 256}, {64, 0, 64}, {128, 0, 128}, {0, 4096, 4096}, {0, 4, 4}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.expected);
        mem_cacheline_size = r.cacheline;
        // Several blocks, so that an aligned result is not luck.
        void* blocks[16];
        // All sixteen blocks are held at once, so each check is made on a different address.
        for (void*& b : blocks) {
            b = mem::malloc_aligned(64, r.alignment, "align");
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(aligned_on(b, r.expected));
        }
        for (void* b : blocks)
            mem::free_aligned(b, "align");
    }
}

TEST_F(MemLogTest, AlignedReallocKeepsBytesAndAlignment)
{
    // With no cache line size set, the alignment of 0 below means 256.
    mem_cacheline_size = 0;
    unsigned char* p = (unsigned char*)mem::realloc_aligned(nullptr, 300, 0, "grow");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned_on(p, 256));
    // The pattern wraps after 255, so byte 256 holds 0 again; the checks use the same cast.
    for (int i = 0; i < 300; i++)
        p[i] = (unsigned char)i;
    p = (unsigned char*)mem::realloc_aligned(p, 100000, 0, "grow");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned_on(p, 256));
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(p[i], (unsigned char)i);
    // The alignment belongs to the call, not to the block: this one shrinks the block and raises
    // the alignment from 256 to 1024 together. Only the first 50 bytes still exist to compare.
    p = (unsigned char*)mem::realloc_aligned(p, 50, 1024, "shrink");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned_on(p, 1024));
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(p[i], (unsigned char)i);
    mem::free_aligned(p, "grow");
}

TEST_F(MemLogTest, LogLinesAboveTheMinimumSize)
{
    verbose_memory = true;
    // The minimum itself is not logged: an allocation of 64 bytes stays silent and one of 65 is
    // the first to show.
    verbose_memory_size_min = 64;
    {
        print_probe probe;
        void* p = mem::malloc(64, "log_tag");
        EXPECT_FALSE(probe.has("MEM MALLOC("));
        mem::free(p, "log_tag");  // usable size of a 64-byte block is above 64: may log
    }
    print_probe probe;
    void* p = mem::malloc(65, "log_tag");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(probe.count("### VERBOSE-> MEM MALLOC("), 1);
    EXPECT_TRUE(probe.has(" log_tag : 65 bytes at "));
    print_probe free_probe;
    // A free is given no size, so its line shows the allocator's usable size, which may exceed the
    // 65 bytes asked for. It has to be read while the block is still live.
    std::string usable = " log_tag : " + std::to_string(malloc_usable_size(p)) + " bytes at ";
    mem::free(p, "log_tag");
    EXPECT_EQ(free_probe.count("MEM FREE("), 1);
    EXPECT_TRUE(free_probe.has(usable));
}

// The memory log's lines of a reallocation, of each kind: a block's first,
// then one from its usable size to the new size.
TEST_F(MemLogTest, ReallocLogLinesOfBothKinds)
{
    struct row {
        const char* what;
        bool aligned;
        const char* kind;  // how the line begins
    };
    const row rows[] = {
        {"plain", false, "### VERBOSE-> MEM REALLOC( "},
        {"aligned", true, "### VERBOSE-> MEM REALLOC ALIGNED( "},
    };
    verbose_memory = true;
    verbose_memory_size_min = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Sends both kinds through the same steps, so that one set of checks covers them and only
        // the start of the line differs.
        auto grow = [&](void* p, UINT64 size) {
            return r.aligned ? mem::realloc_aligned(p, size, 64, "rl_tag") : mem::realloc(p, size, "rl_tag");
        };
        print_probe first;
        void* p = grow(nullptr, 100);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(first.count(r.kind), 1);
        EXPECT_TRUE(first.has(" ) rl_tag : first time 100 bytes at 0x"));
        // Built before the block grows, because the old address may no longer be asked for its
        // size afterwards.
        const std::string from = " ) rl_tag : from " + std::to_string(malloc_usable_size(p)) + " bytes to 5000 at 0x";
        // A second probe, so that the line of the first allocation is not counted with that of the
        // growth.
        print_probe grown;
        p = grow(p, 5000);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(grown.count(r.kind), 1);
        EXPECT_TRUE(grown.has(from));
        // Each kind goes back through its own free, which keeps the separate counters of plain and
        // aligned calls in step.
        if (r.aligned)
            mem::free_aligned(p, "rl_tag");
        else
            mem::free(p, "rl_tag");
    }
}

// Freeing null is allowed: silent with the log off and noted with it on. In neither case do the
// counters move, as no block went away.
TEST_F(MemLogTest, FreeOfNull)
{
    mem_counters before = mem_counters::now();
    verbose_memory = false;
    {
        print_probe probe;
        mem::free(nullptr, "null_tag");
        mem::free_aligned(nullptr, "null_tag");
        EXPECT_TRUE(probe.quiet());
    }
    verbose_memory = true;
    print_probe probe;
    mem::free(nullptr, "null_tag");
    mem::free_aligned(nullptr, "null_tag");
    EXPECT_TRUE(probe.has("MEM FREE( "));
    EXPECT_TRUE(probe.has(" null_tag : FREE of NULL memblock"));
    EXPECT_TRUE(probe.has("MEM FREE ALIGNED ( "));
    mem_counters after = mem_counters::now();
    EXPECT_EQ(after.frees, before.frees);
    EXPECT_EQ(after.frees_aligned, before.frees_aligned);
    EXPECT_EQ(after.blocks, before.blocks);
}

TEST_F(MemLogTest, AlignedFreeLogsEveryBlock)
{
    verbose_memory = true;
    // A minimum of 1048576 bytes, far above the block's 32: the aligned free writes its line
    // whatever the minimum.
    verbose_memory_size_min = 1 << 20;
    void* p = mem::malloc_aligned(32, 0, "small_aligned");
    print_probe probe;
    mem::free_aligned(p, "small_aligned");
    EXPECT_EQ(probe.count("MEM FREE ALIGNED ( "), 1);
}

TEST_F(MemLogTest, VerboseSwitchPrintsItsState)
{
    // A known start, so that the first toggle must switch the log on.
    verbose_memory = false;
    print_probe probe;
    mem::verbose_toggle();
    EXPECT_TRUE(verbose_memory);
    mem::verbose_toggle();
    EXPECT_FALSE(verbose_memory);
    mem::verbose_set(true);
    EXPECT_TRUE(verbose_memory);
    std::vector<std::string> lines = probe.lines();
    // Each of the three calls prints one line with the new state, the direct set as well as the
    // toggles.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("# Switch Memory Verbose to On."), std::string::npos);
    EXPECT_NE(lines[1].find("# Switch Memory Verbose to Off."), std::string::npos);
    EXPECT_NE(lines[2].find("# Switch Memory Verbose to On."), std::string::npos);
}

// A refused call still counts as a call but adds no live block, and the reason is printed with the
// caller's tag.
TEST(MemFailure, RefusedAllocationsAreReportedAndReturnNull)
{
    mem_counters before = mem_counters::now();
    print_probe probe;
    EXPECT_EQ(mem::malloc(HUGE_SIZE, "huge"), nullptr);
    EXPECT_TRUE(probe.has("can't malloc"));
    EXPECT_TRUE(probe.has("MEM MALLOC("));
    EXPECT_TRUE(probe.has(" huge : can't malloc "));

    print_probe calloc_probe;
    // The product does not fit in 64 bits.
    EXPECT_EQ(mem::calloc((UINT64)1 << 40, (UINT64)1 << 40), nullptr);
    EXPECT_TRUE(calloc_probe.has("from CALLOC() Memory size could be too big here"));
    EXPECT_TRUE(calloc_probe.has("can't calloc "));

    print_probe realloc_probe;
    void* p = mem::malloc(16, "keep");
    // The result is compared and not stored in p: overwriting p with the null would lose the
    // block, which is still live and is freed below.
    EXPECT_EQ(mem::realloc(p, HUGE_SIZE, "huge"), nullptr);
    EXPECT_TRUE(realloc_probe.has(" huge : can't realloc to "));
    mem::free(p, "keep");  // a failed realloc leaves the block in place

    print_probe aligned_probe;
    EXPECT_EQ(mem::malloc_aligned(HUGE_SIZE, 64, "huge"), nullptr);
    EXPECT_TRUE(aligned_probe.has("MEM MALLOC ALIGNED("));
    EXPECT_EQ(mem::malloc_aligned(64, 48, "bad_alignment"), nullptr);  // not a power of two

    mem_counters after = mem_counters::now();
    EXPECT_EQ(after.blocks, before.blocks);
    // The refused one and the 16 bytes of "keep". Both aligned calls counted below were refused.
    EXPECT_EQ(after.mallocs - before.mallocs, 2);
    EXPECT_EQ(after.callocs - before.callocs, 1);
    EXPECT_EQ(after.reallocs - before.reallocs, 1);
    EXPECT_EQ(after.mallocs_aligned - before.mallocs_aligned, 2);
}

// Script blocks hold together at most half of what the machine could give
// them; one past it is refused as a failed allocation, and what they hold
// is counted as they grow, shrink and go.
TEST(MemScriptBlocks, BudgetOfHalfTheMachinesMemory)
{
    // Asking for all of this is sure to pass a budget of half of it, whatever the machine has.
    const INT64 available = mem_machine_available();
    ASSERT_GT(available, 0);
    // Other script blocks may already be held, so the checks are relative to this figure.
    const INT64 held = script_block_bytes;
    const mem_counters before = mem_counters::now();
    {
        print_probe probe;
        EXPECT_EQ(mem::malloc_aligned_script(static_cast<UINT64>(available), 0, "script_huge"), nullptr);
        EXPECT_TRUE(probe.has("MEM MALLOC ALIGNED("));
        // The size in full, past what 32 bits hold.
        EXPECT_TRUE(probe.has(" script_huge : can't malloc " + std::to_string(available) + " bytes"));
    }
    EXPECT_EQ(script_block_bytes, held);
    void* p = mem::malloc_aligned_script(4096, 0, "script_small");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(script_block_bytes, held + 4096);
    // The budget can also be asked on its own; asking leaves the bytes held as they are.
    EXPECT_FALSE(mem::script_budget_holds(static_cast<UINT64>(available), 4096));
    {
        print_probe probe;
        // A refused growth leaves the block as it was.
        EXPECT_EQ(mem::realloc_aligned_script(p, 4096, static_cast<UINT64>(available), 0, "script_huge"), nullptr);
        EXPECT_TRUE(probe.has(" script_huge : can't realloc "));
    }
    EXPECT_EQ(script_block_bytes, held + 4096);
    // The caller passes the old size, because the total is kept in requested bytes: 4096 go out
    // and 8192 come in.
    p = mem::realloc_aligned_script(p, 4096, 8192, 0, "script_small");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(script_block_bytes, held + 8192);
    // The size given here is what is taken off the total, so it must be the size last asked for,
    // 8192 and not 4096.
    mem::free_aligned_script(p, 8192, "script_small");
    EXPECT_EQ(script_block_bytes, held);
    const mem_counters after = mem_counters::now();
    EXPECT_EQ(after.blocks, before.blocks);
    // Refused calls count too: one refused and one granted allocation, and the same for the
    // reallocations.
    EXPECT_EQ(after.mallocs_aligned - before.mallocs_aligned, 2);
    EXPECT_EQ(after.reallocs_aligned - before.reallocs_aligned, 2);
}

// Large blocks are zeroed and moved by handing whole pages back: the bytes
// come out as a plain fill and copy give them, at every edge of a page and
// of the block, whatever the block held before.
TEST(MemLargeBlocks, ZeroAndMoveKeepEveryByte)
{
    // 16 MiB and 77 bytes, so the block ends inside a page and its tail cannot be handled as a
    // whole page.
    constexpr UINT64 SIZE = (16u << 20) + 77;
    // Must stay in ascending order, as the check below steps through it once. The places lie on
    // both sides of a 4096-byte edge, at the ends of the block and at its middle.
    const UINT64 marks[] = {0, 1, 4095, 4096, 4097, 65535, 8u << 20, SIZE - 4097, SIZE - 4096, SIZE - 1};
    auto* block = static_cast<UINT8*>(mem::malloc_aligned(SIZE, 0, "test"));
    ASSERT_NE(block, nullptr);
    // Filled with a byte other than zero, so that a part the zeroing missed shows.
    std::memset(block, 0xA5, SIZE);
    // Starts three bytes in, off any page edge; the bytes before the range must keep their fill.
    mem_zero_block(block + 3, SIZE - 3);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[2], 0xA5);
    UINT64 nonzero = 0;
    for (UINT64 i = 3; i < SIZE; i++)
        nonzero += block[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    // Marks run from 1 to 251, never 0, so a lost one shows among the zeros; 4096 gives 4096 % 251
    // + 1 = 81. The neighbours 4095 and 4097 get 80 and 82, so a shift by one byte shows too.
    for (const UINT64 at : marks)
        block[at] = static_cast<UINT8>(at % 251 + 1);
    auto* moved = static_cast<UINT8*>(mem::realloc_aligned(block, SIZE + (8u << 20), 0, "test"));
    ASSERT_NE(moved, nullptr);
    // Here m is the index of the next mark expected. A marked byte is judged before the i < 3
    // rule, since marks 0 and 1 overwrote the old fill and only byte 2 still holds 0xA5.
    for (UINT64 i = 0, m = 0; i < SIZE; i++) {
        const bool marked = m < std::size(marks) && marks[m] == i;
        const UINT8 want = marked ? static_cast<UINT8>(i % 251 + 1) : i < 3 ? 0xA5 : 0;
        if (moved[i] != want) {
            // Stops at the first wrong byte, as a bad page would otherwise report thousands.
            ADD_FAILURE() << "byte " << i << " is " << int(moved[i]) << ", not " << int(want);
            break;
        }
        m += marked;
    }
    mem::free_aligned(moved, "test");
}

TEST(MemMove, MovesOverlappingBytesAndRefusesNull)
{
    char text[] = "abcdef";
    // Source and target overlap by three bytes. A plain forward byte copy would repeat the first
    // letter and give "aaaaaf".
    MEMMOVE(text + 1, text, 4);
    EXPECT_STREQ(text, "aabcdf");
    print_probe probe;
    MEMMOVE(nullptr, text, 3);
    MEMMOVE(text, nullptr, 3);
    EXPECT_EQ(probe.count("!!! ERR-> MEMMOVE() can't deal with a Null src or dst"), 2);
    EXPECT_STREQ(text, "aabcdf");
}

// An id is the counter plus one. After 0xFFFFFFFF the next would be 0, which is passed over: the
// id becomes 1, a message says that it looped, and counting goes on from there.
TEST(IdUnique, CountsAndLoopsBackToOne)
{
    UINT32 id = 0;
    id_unique::set_counter(0);
    id_unique::positif_32(&id);
    EXPECT_EQ(id, 1u);
    id_unique::positif_32(&id);
    EXPECT_EQ(id, 2u);

    id_unique::set_counter(0xFFFFFFFEu);
    print_probe probe;
    id_unique::positif_32(&id);
    EXPECT_EQ(id, 0xFFFFFFFFu);
    // Reaching the largest value is not yet a loop, so nothing may be printed before the next
    // call.
    EXPECT_TRUE(probe.quiet());
    id_unique::positif_32(&id);
    EXPECT_EQ(id, 1u);
    EXPECT_TRUE(probe.has("!!! ERR-> id_unique::positif_32 looped, can not be used for time test now"));
    id_unique::positif_32(&id);
    EXPECT_EQ(id, 2u);
}

TEST(SystemInfo, ProductNameFromTheSystem)
{
    // Fills the globals read below, so it must come first.
    get_windows_product_name();
    ASSERT_NE(os_vendor, nullptr);
    ASSERT_NE(os_name, nullptr);
    EXPECT_GT(os_vendor->len, 0);
    EXPECT_FALSE(os_windows_8_or_More);
    std::ifstream release("/etc/os-release");
    std::string line;
    // The key with its equals sign takes 12 characters and a pair of quotes 2 more, so a line of
    // 14 may hold an empty name. Only a longer one makes the case demand a name.
    bool has_pretty = false;
    while (std::getline(release, line))
        if (line.rfind("PRETTY_NAME=", 0) == 0 && line.size() > 14)
            has_pretty = true;
    if (has_pretty) {
        EXPECT_GT(os_name->len, 0);
        // Quotes are removed.
        EXPECT_NE(os_name->c_str()[0], '"');
    }
}

TEST(SystemInfo, WorkingSetFollowsTouchedMemory)
{
    constexpr UINT64 size = 96ull << 20;
    char* p = (char*)mem::malloc(size, "working_set");
    ASSERT_NE(p, nullptr);
    // Writing the pages makes them resident; memory that is only allocated need not count in the
    // working set.
    memset(p, 1, size);
    update_working_set();
    EXPECT_GE(working_set_size_MB, 96);
    EXPECT_GE(working_set_size_peak_MB, working_set_size_MB);
    // The current figure may fall after this while the peak may not, so the loop below asks only
    // that the current one is above 0.
    mem::free(p, "working_set");
    // Read again each time (a kept descriptor read from its start): the peak
    // stays at least what was touched once the memory is given back.
    for (int i = 0; i < 3; ++i) {
        update_working_set();
        EXPECT_GE(working_set_size_peak_MB, 96);
        EXPECT_GE(working_set_size_peak_MB, working_set_size_MB);
        EXPECT_GT(working_set_size_MB, 0);
    }
}

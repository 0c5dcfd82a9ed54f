// Large copies and fills: the choice of path by size, switches and
// addresses, the parallel split, byte-exact results of every path the
// processor can run, the fill cutting, and the settings derived from the
// switches and the CPU object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/mem.h"
#include "base/mem_copy.h"
#include "object/cpu.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "base/print_probe.h"

namespace {

using mem_copy::path;

// One record per call of the trace hook. Addresses are kept as integers so that a test can sort
// them and subtract a buffer's base after the copy has ended.
struct trace_record {
    path p;
    uintptr_t destination;
    uintptr_t source;
    UINT64 size;
};

// Guards trace_records, because the pieces of a parallel copy can be recorded from several threads
// at once.
std::mutex trace_lock;
std::vector<trace_record> trace_records;

// Matches the signature of mem_copy::trace, where SetUp installs it. The order of the records is
// the order in which threads got the lock, so pieces of a parallel copy may arrive out of address
// order.
void record_trace(path p, void* destination, const void* source, UINT64 size)
{
    std::lock_guard<std::mutex> hold(trace_lock);
    trace_records.push_back(
        {p, reinterpret_cast<uintptr_t>(destination), reinterpret_cast<uintptr_t>(source), size});
}

// Returns what was recorded and leaves the list empty, by swapping it out under the lock. Tests
// call it after each copy they examine; otherwise the next count would include the records of
// earlier copies.
std::vector<trace_record> take_trace()
{
    std::lock_guard<std::mutex> hold(trace_lock);
    std::vector<trace_record> out;
    out.swap(trace_records);
    return out;
}

// Keeps the records whose path is in kinds, in their recorded order.
std::vector<trace_record> only(const std::vector<trace_record>& records, std::initializer_list<path> kinds)
{
    std::vector<trace_record> out;
    for (const trace_record& r : records)
        if (std::find(kinds.begin(), kinds.end(), r.p) != kinds.end())
            out.push_back(r);
    return out;
}

// The paths that stand for one streamed piece, as opposed to the records that announce a whole
// copy (monothread, parallel). Counting these therefore counts the pieces a copy was cut into.
constexpr std::initializer_list<path> STREAM_PATHS = {path::avx2_aligned, path::avx2_unaligned, path::sse41,
                                                       path::stream_plain};

// A buffer whose data starts `offset` bytes past a 64-byte boundary, with
// guard bytes on both sides.
class test_buffer {
public:
    // Bytes reserved before the aligned base; guards_intact() looks at half of them on each side.
    static constexpr size_t GUARD = 128;
    test_buffer(size_t size, size_t offset, UINT8 guard_byte = 0xEE) : _size(size), _guard(guard_byte)
    {
        // Room for a guard on each side plus 64 bytes for the rounding up below. Rounding uses at
        // most 63 and the tests' offsets reach 31, so after the data at least 320 - 128 - 63 - 31
        // = 98 bytes remain, more than the 64 that are checked. The vector must not be resized
        // later, since _data points into it.
        _storage.assign(size + 2 * GUARD + 64, guard_byte);
        uintptr_t base = reinterpret_cast<uintptr_t>(_storage.data()) + GUARD;
        base = (base + 63) & ~uintptr_t(63);
        _data = reinterpret_cast<UINT8*>(base + offset);
    }
    UINT8* data() const { return _data; }
    size_t size() const { return _size; }
    // Fills the data with a repeatable pseudo-random sequence in wrapping 32-bit arithmetic, so
    // that bytes copied from a wrong position show up as a difference.
    void fill_pattern(UINT32 seed)
    {
        UINT32 x = seed * 2654435761u + 1;
        for (size_t i = 0; i < _size; i++) {
            x = x * 214013u + 2531011u;
            // Bits 16 to 23 are taken because the low bits of such a generator repeat after very
            // few steps.
            _data[i] = static_cast<UINT8>(x >> 16);
        }
    }
    // Checks the 64 bytes just before the data and the 64 just after it. With i = 1 it reads
    // _data[-1] and _data[_size]. The cast comes before the minus sign because negating a size_t
    // would wrap to a huge index.
    bool guards_intact() const
    {
        for (size_t i = 1; i <= GUARD / 2; i++)
            if (_data[-static_cast<ptrdiff_t>(i)] != _guard || _data[_size + i - 1] != _guard)
                return false;
        return true;
    }

private:
    std::vector<UINT8> _storage;
    size_t _size;
    UINT8 _guard;
    UINT8* _data = nullptr;
};

class MemCopy : public object_model_test {
protected:
    // Every global is saved before the first ASSERT: googletest runs TearDown even when SetUp
    // fails, and it would otherwise restore values that were never read. The trace hook goes in
    // last, after old records are dropped, so a test starts with an empty list.
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_effective = mem_copy_effective;
        // The order here is the index order that TearDown uses to write the switches back; change
        // both together.
        saved_switches = {cpy_use_movsb, cpy_use_avx2, cpy_use_sse41, cpy_use_cache_L2_size, cpy_use_cache_L3_size,
                          cpy_parallel};
        saved_thread_nb = cpy_parallel_thread_nb;
        saved_avx_in_use = cpu_avx_in_use;
        c_node_ui* pref = c_obj_ui::obj_new<c_node_ui>(c_root::root);
        ASSERT_NE(pref, nullptr);
        pref->set_name_ui("NODE_PREF");
        c_cpu::c_init();
        ASSERT_NE(g_cpu, nullptr);
        g_cpu->update();
        take_trace();
        mem_copy::trace = record_trace;
    }
    void TearDown() override
    {
        // The hook is removed before the list is emptied, so that copies made during the rest of
        // the teardown are not recorded for the next test.
        mem_copy::trace = nullptr;
        take_trace();
        mem_copy_effective = saved_effective;
        cpy_use_movsb = saved_switches[0];
        cpy_use_avx2 = saved_switches[1];
        cpy_use_sse41 = saved_switches[2];
        cpy_use_cache_L2_size = saved_switches[3];
        cpy_use_cache_L3_size = saved_switches[4];
        cpy_parallel = saved_switches[5];
        cpy_parallel_thread_nb = saved_thread_nb;
        cpu_avx_in_use = saved_avx_in_use;
        c_cpu::c_free();
        object_model_test::TearDown();
    }

    // Effective settings set by hand: one streaming kind (or none) over the
    // whole window.
    static void set_effective(bool movsb, bool avx2, bool sse41, UINT64 min = 0,
                              UINT64 max = mem_copy::STREAM_MAX_DEFAULT)
    {
        mem_copy_effective.movsb = movsb;
        mem_copy_effective.avx2 = avx2;
        mem_copy_effective.sse41 = sse41;
        mem_copy_effective.stream_min = min;
        mem_copy_effective.stream_max = max;
    }

    // Copies between buffers at the offsets with mem::memcpy (or
    // memcpy_stream) and checks every byte and the guards.
    static void check_copy(size_t size, size_t dst_offset, size_t src_offset, bool stream_only = false)
    {
        test_buffer source(size, src_offset, 0x11);
        test_buffer destination(size, dst_offset, 0xEE);
        source.fill_pattern(static_cast<UINT32>(size + dst_offset * 131 + src_offset));
        // The direct call skips the choice by size, which would send anything up to 2048 bytes to
        // a small path.
        if (stream_only)
            mem::memcpy_stream(destination.data(), source.data(), size);
        else
            mem::memcpy(destination.data(), source.data(), size);
        EXPECT_EQ(0, std::memcmp(destination.data(), source.data(), size))
            << "size " << size << " offsets " << dst_offset << "/" << src_offset;
        EXPECT_TRUE(destination.guards_intact()) << "size " << size << " offsets " << dst_offset << "/" << src_offset;
    }

    // These ask what the processor has, not what the user's settings let the program use
    // (AVX2_use, SSE4_1_use).
    bool avx2_there() const { return g_cpu && g_cpu->AVX2_has; }
    bool sse41_there() const { return g_cpu && g_cpu->SSE4_1_has; }
    bool avx_there() const { return g_cpu && g_cpu->AVX_has; }

    mem_copy_settings saved_effective;
    std::vector<bool> saved_switches;
    INT32 saved_thread_nb = 0;
    bool saved_avx_in_use = false;
};

}  // namespace

// Default settings must be usable before mem::apply_copy_settings() has run. Above 2048 bytes two
// records are expected: the choice by size, then the plain streaming path.
TEST_F(MemCopy, BeforeTheFirstDerivationEveryCopyIsARuntimeCopy)
{
    mem_copy_effective = mem_copy_settings{};
    cpy_parallel = false;
    for (size_t size : {1u, 2048u, 2049u, 16384u, 16385u, 1u << 20}) {
        check_copy(size, 3, 5);
        const auto records = take_trace();
        ASSERT_FALSE(records.empty());
        if (size <= 2048) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].p, path::small) << size;
        } else {
            ASSERT_EQ(records.size(), 2u);
            EXPECT_EQ(records[0].p, path::monothread) << size;
            EXPECT_EQ(records[1].p, path::stream_plain) << size;
        }
    }
}

TEST_F(MemCopy, SizeThresholdsChooseThePath)
{
    struct row {
        bool movsb;
        bool parallel;
        UINT64 size;
        path expected;
    };
    // Both limits are inclusive: 2048 bytes is still small and 16384 still runs on one thread. The
    // movsb switch matters up to 2048 bytes, and the parallel switch from 16385 on.
    const row rows[] = {
        {false, false, 0, path::small},        {false, false, 2048, path::small},
        {true, false, 1, path::movsb},         {true, false, 2048, path::movsb},
        {true, false, 2049, path::monothread}, {false, false, 2049, path::monothread},
        {false, false, 16385, path::monothread}, {false, true, 16384, path::monothread},
        {false, true, 16385, path::parallel},  {true, true, 1 << 24, path::parallel},
    };
    for (const row& r : rows) {
        set_effective(r.movsb, false, false);
        cpy_parallel = r.parallel;
        EXPECT_EQ(mem_copy::choose(r.size), r.expected)
            << "size " << r.size << " movsb " << r.movsb << " parallel " << r.parallel;
    }
}

TEST_F(MemCopy, SmallCopiesAreExactOnBothSmallPaths)
{
    for (bool movsb : {false, true}) {
        set_effective(movsb, false, false);
        for (size_t size : {0u, 1u, 7u, 31u, 32u, 33u, 1000u, 2048u})
            for (size_t offset : {0u, 1u, 13u}) {
                // Source offsets become 0, 3 and 7 for destination offsets 0, 1 and 13 (39 % 32 =
                // 7), so both equal and different alignments occur. A copy of 0 bytes is still
                // expected to leave one record.
                check_copy(size, offset, (offset * 3) % 32);
                const auto records = take_trace();
                ASSERT_EQ(records.size(), 1u);
                EXPECT_EQ(records[0].p, movsb ? path::movsb : path::small);
            }
    }
}

TEST_F(MemCopy, ParallelCopySplitsSixteenThousandThreeHundredEightySevenOverFourWorkers)
{
    set_effective(false, false, false);
    cpy_parallel = true;
    cpy_parallel_thread_nb = 4;
    // 16387 / 4 is 4096 with 3 left over, and the last worker takes the remainder: 4099 bytes. The
    // size is also just above the 16384 limit, so the copy does go parallel.
    test_buffer source(16387, 0, 0x11);
    test_buffer destination(16387, 0, 0xEE);
    source.fill_pattern(9);
    mem::memcpy(destination.data(), source.data(), 16387);
    EXPECT_EQ(0, std::memcmp(destination.data(), source.data(), 16387));
    EXPECT_TRUE(destination.guards_intact());

    const auto records = take_trace();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].p, path::parallel);
    auto parts = only(records, STREAM_PATHS);
    ASSERT_EQ(parts.size(), 4u);
    // Workers finish in no fixed order, so the pieces are put in address order before they are
    // compared with the expected layout.
    std::sort(parts.begin(), parts.end(),
              [](const trace_record& a, const trace_record& b) { return a.destination < b.destination; });
    const UINT64 expected_sizes[4] = {4096, 4096, 4096, 4099};
    const uintptr_t base = reinterpret_cast<uintptr_t>(destination.data());
    const uintptr_t source_base = reinterpret_cast<uintptr_t>(source.data());
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(parts[i].size, expected_sizes[i]) << i;
        EXPECT_EQ(parts[i].destination - base, 4096u * i) << i;
        EXPECT_EQ(parts[i].source - source_base, 4096u * i) << i;
    }
}

// Walks the pieces in order and requires each to start where the one before ended, so there is
// neither gap nor overlap. For 16385 over 3 the pieces are 5461, 5461 and 5463. With 20000 workers
// 16385 / 20000 is 0, so all but the last piece are empty and the last holds everything.
TEST_F(MemCopy, SplitGivesTheRemainderToTheLastWorker)
{
    struct row {
        UINT64 size;
        UINT32 n;
    };
    for (const row& r : {row{16387, 4}, row{16385, 3}, row{1 << 20, 7}, row{16385, 20000}, row{100000, 1}}) {
        UINT64 expected_offset = 0;
        for (UINT32 i = 0; i < r.n; i++) {
            UINT64 offset = 0, length = 0;
            mem_copy::split(r.size, r.n, i, offset, length);
            EXPECT_EQ(offset, expected_offset) << r.size << "/" << r.n << " #" << i;
            if (i + 1 < r.n) {
                EXPECT_EQ(length, r.size / r.n);
            }
            expected_offset += length;
        }
        // The last piece's length is not checked in the loop; this sum does it.
        EXPECT_EQ(expected_offset, r.size) << r.size << "/" << r.n;
    }
}

TEST_F(MemCopy, WorkerCountZeroMeansTheCoreCount)
{
    set_effective(false, false, false);
    cpy_parallel = true;
    cpy_parallel_thread_nb = 0;
    const UINT32 cores = g_cpu->internal.processor_cores;
    // A core count of 0 must still give one worker, or the split would divide by zero.
    const UINT32 expected = cores < 1 ? 1 : cores;
    EXPECT_EQ(mem_copy::worker_count(), expected);
    check_copy(1 << 20, 0, 0);
    // One streamed piece per worker, so the number of pieces shows that the count was really
    // applied to the copy.
    EXPECT_EQ(only(take_trace(), STREAM_PATHS).size(), expected);

    // A worker count below 1 (outside the setting's range) copies on one thread.
    cpy_parallel_thread_nb = -3;
    EXPECT_EQ(mem_copy::worker_count(), 1u);
    check_copy(20000, 5, 9);
    const auto parts = only(take_trace(), STREAM_PATHS);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].size, 20000u);
}

TEST_F(MemCopy, StreamingChoiceFollowsSwitchesWindowAndAddresses)
{
    struct row {
        bool avx2;
        bool sse41;
        UINT64 min;
        UINT64 max;
        uintptr_t dst;
        uintptr_t src;
        UINT64 size;
        path expected;
    };
    const UINT64 GiB = mem_copy::STREAM_MAX_DEFAULT;
    // AVX2 is tried first and counts as aligned when both addresses have the same remainder modulo
    // 32: 0x1008 and 0x2008 are both 8 past a boundary, so the same 24 leading bytes align them
    // together. SSE4.1 needs both addresses on a 16-byte boundary, which 0x2010 is and 0x1008 is
    // not. An upper bound of 0 makes the window empty.
    const row rows[] = {
        {true, false, 0, GiB, 0x1000, 0x2000, 4096, path::avx2_aligned},
        {true, false, 0, GiB, 0x1008, 0x2008, 4096, path::avx2_aligned},
        {true, false, 0, GiB, 0x1008, 0x2010, 4096, path::avx2_unaligned},
        {true, true, 0, GiB, 0x1000, 0x2010, 4096, path::avx2_unaligned},
        {false, true, 0, GiB, 0x1000, 0x2010, 4096, path::sse41},
        {false, true, 0, GiB, 0x1008, 0x2000, 4096, path::stream_plain},
        {false, true, 0, GiB, 0x1000, 0x2004, 4096, path::stream_plain},
        {false, false, 0, GiB, 0x1000, 0x2000, 4096, path::stream_plain},
        // The window: at least the lower bound, below the upper bound.
        {true, true, 8192, 65536, 0x1000, 0x2000, 8191, path::stream_plain},
        {true, true, 8192, 65536, 0x1000, 0x2000, 8192, path::avx2_aligned},
        {true, true, 8192, 65536, 0x1000, 0x2000, 65535, path::avx2_aligned},
        {true, true, 8192, 65536, 0x1000, 0x2000, 65536, path::stream_plain},
        {true, true, 0, 0, 0x1000, 0x2000, 4096, path::stream_plain},
    };
    for (const row& r : rows) {
        set_effective(false, r.avx2, r.sse41, r.min, r.max);
        // The addresses are invented numbers, so the choice must be made from their values without
        // reading the memory they name.
        EXPECT_EQ(mem_copy::choose_stream(reinterpret_cast<void*>(r.dst), reinterpret_cast<const void*>(r.src), r.size),
                  r.expected)
            << std::hex << r.dst << " " << r.src << std::dec << " size " << r.size << " avx2 " << r.avx2 << " sse41 "
            << r.sse41;
    }
}

TEST_F(MemCopy, EveryStreamingPathTheProcessorRunsIsExact)
{
    struct kind {
        bool avx2;
        bool sse41;
        bool runs;
    };
    const kind kinds[] = {{false, false, true}, {true, false, avx2_there()}, {false, true, sse41_there()}};
    const size_t sizes[] = {2049, 4096, 4097, 5000, 65536 + 31, 1 << 20};
    // The pair 16/0 separates the two rules: the remainders differ modulo 32, so AVX2 goes
    // unaligned, yet both are multiples of 16, so SSE4.1 still applies.
    const size_t offsets[][2] = {{0, 0}, {8, 8}, {31, 31}, {1, 2}, {16, 0}, {0, 16}, {5, 27}};
    for (const kind& k : kinds) {
        // A path the processor lacks would stop the test program with an illegal instruction, so
        // that kind is left out.
        if (!k.runs)
            continue;
        set_effective(false, k.avx2, k.sse41);
        cpy_parallel = false;
        for (size_t size : sizes)
            for (const auto& o : offsets) {
                check_copy(size, o[0], o[1]);
                const auto parts = only(take_trace(), STREAM_PATHS);
                // With the parallel copy off, the whole copy is one piece and the path can be
                // predicted from the buffer offsets alone.
                ASSERT_EQ(parts.size(), 1u);
                if (k.avx2)
                    EXPECT_EQ(parts[0].p, (o[0] % 32 == o[1] % 32) ? path::avx2_aligned : path::avx2_unaligned);
                else if (k.sse41)
                    EXPECT_EQ(parts[0].p, (o[0] % 16 == 0 && o[1] % 16 == 0) ? path::sse41 : path::stream_plain);
                else
                    EXPECT_EQ(parts[0].p, path::stream_plain);
            }
    }
}

TEST_F(MemCopy, ShortStreamingCopiesStayInsideTheirBuffers)
{
    // The streaming copy is public and the parallel split can hand it small
    // pieces: a piece shorter than the distance to the next 32-byte boundary
    // must not be written past.
    if (!avx2_there())
        GTEST_SKIP() << "no AVX2 on this processor";
    set_effective(false, true, false);
    // Sizes 23, 24 and 25 surround the 24 bytes that separate offset 8 from the next 32-byte
    // boundary. Offsets 1 and 30 are 31 and 2 bytes away from it.
    for (size_t size : {0u, 1u, 5u, 23u, 24u, 25u, 31u, 33u, 100u})
        for (size_t offset : {1u, 8u, 30u})
            check_copy(size, offset, offset, true);
    // Many workers for a small copy: tiny pieces, misaligned.
    cpy_parallel = true;
    // 16385 / 3000 gives pieces of 5 bytes and a last one of 1390. The first starts at offset 9,
    // 23 bytes short of a boundary, so it ends before reaching one.
    cpy_parallel_thread_nb = 3000;
    check_copy(16385, 9, 9);
    check_copy(20001, 3, 7);
}

// Splitting moves both addresses by the same amount, so their relative alignment is kept while
// their absolute alignment changes. With 100003 bytes over 3 workers, the third piece starts at 2
// * 33334 = 66668; added to the offset 4 that is 66672, a multiple of 16, although the buffers
// themselves start off such a boundary.
TEST_F(MemCopy, ParallelCopiesAreExactOnEveryPath)
{
    cpy_parallel = true;
    for (INT32 workers : {2, 3, 4, 8}) {
        cpy_parallel_thread_nb = workers;
        for (bool avx2 : {false, true}) {
            if (avx2 && !avx2_there())
                continue;
            set_effective(false, avx2, sse41_there());
            for (size_t size : {16385u, 16387u, 100003u, 3u << 20})
                check_copy(size, 4, 4);
            // Offsets 0 and 7 differ modulo 32, so no piece of this copy can have both sides
            // aligned.
            check_copy(1 << 20, 0, 7);
        }
    }
}

TEST_F(MemCopy, NullBuffersAreRefused)
{
    UINT8 bytes[16] = {1, 2, 3};
    UINT8 untouched[16] = {1, 2, 3};
    print_probe probe;
    mem::memcpy(nullptr, bytes, 16);
    mem::memcpy(bytes, nullptr, 16);
    EXPECT_EQ(probe.count("mem::memcpy() can't deal with a Null src or dst"), 2);
    EXPECT_EQ(0, std::memcmp(bytes, untouched, 16));
    // The refusal must come before a path is recorded, not just before bytes are moved.
    EXPECT_TRUE(take_trace().empty());
    mem::memcpy_stream(nullptr, bytes, 16);
    EXPECT_TRUE(probe.has("mem::memcpy_stream()"));
    mem::zero(nullptr, 16);
    EXPECT_TRUE(probe.has("mem::zero()"));
    mem::fill(nullptr, 1, 16);
    EXPECT_TRUE(probe.has("mem::fill()"));
}

TEST_F(MemCopy, SettingsFollowTheSwitchesAndTheProcessor)
{
    c_cpu& cpu = *g_cpu;
    // A negative cache size is taken as 0; cast directly to UINT64 it would become an enormous
    // bound.
    const UINT64 l2 = static_cast<UINT64>(std::max(0, cpu.internal.cache_L2_size));
    const UINT64 l3 = static_cast<UINT64>(std::max(0, cpu.internal.cache_L3_size));

    cpy_use_movsb = true;
    cpy_use_avx2 = true;
    cpy_use_sse41 = true;
    cpy_use_cache_L2_size = true;
    cpy_use_cache_L3_size = true;
    mem::apply_copy_settings();
    EXPECT_TRUE(mem_copy_effective.movsb);
    // Compared with the _use flags rather than the _has flags, since the user's permission counts
    // as well as the processor.
    EXPECT_EQ(mem_copy_effective.avx2, cpu.AVX2_use);
    EXPECT_EQ(mem_copy_effective.sse41, cpu.SSE4_1_use);
    EXPECT_EQ(mem_copy_effective.stream_min, l2);
    EXPECT_EQ(mem_copy_effective.stream_max, l3);

    cpy_use_cache_L2_size = false;
    cpy_use_cache_L3_size = false;
    mem::apply_copy_settings();
    // With the cache switches off, the window falls back to fixed bounds that don't depend on the
    // processor.
    EXPECT_EQ(mem_copy_effective.stream_min, 0u);
    EXPECT_EQ(mem_copy_effective.stream_max, 0x40000000u);

    // An extension the user doesn't allow is not used, whatever the switch.
    cpu.AVX2_allow = false;
    cpu.SSE4_1_allow = false;
    // The _use flags are brought up to date by update(), so it has to run between changing an
    // _allow flag and applying the copy settings.
    cpu.update();
    mem::apply_copy_settings();
    EXPECT_FALSE(mem_copy_effective.avx2);
    EXPECT_FALSE(mem_copy_effective.sse41);

    // Switches off: off, whatever the processor.
    cpu.AVX2_allow = true;
    cpu.SSE4_1_allow = true;
    cpu.update();
    cpy_use_movsb = false;
    cpy_use_avx2 = false;
    cpy_use_sse41 = false;
    mem::apply_copy_settings();
    EXPECT_FALSE(mem_copy_effective.movsb);
    EXPECT_FALSE(mem_copy_effective.avx2);
    EXPECT_FALSE(mem_copy_effective.sse41);

    // Without the CPU object nothing is streamed with wide loads, and the
    // cache-size window closes.
    c_cpu::c_free();
    cpy_use_avx2 = true;
    cpy_use_sse41 = true;
    cpy_use_cache_L3_size = true;
    mem::apply_copy_settings();
    EXPECT_FALSE(mem_copy_effective.avx2);
    EXPECT_FALSE(mem_copy_effective.sse41);
    EXPECT_EQ(mem_copy_effective.stream_max, 0u);
}

// Needs no fixture: the plan is worked out from the address as a number, the size and the wide
// flag, and no memory is touched.
TEST(MemFillPlan, CutsTheBufferAsTheAlignmentAsks)
{
    struct row {
        uintptr_t address;
        UINT64 size;
        bool wide;
        UINT32 width;
        // The head reaches the first aligned address, a block is eight stores of width bytes, a
        // piece is one such store, and the tail is what is left.
        UINT64 head, blocks, pieces, tail;
    };
    // A buffer shorter than one width is not cut at all and goes entirely to the tail. In the last
    // row 0x100F needs 1 byte of head; the other 299 are 2 * 128 + 2 * 16 + 11.
    const row rows[] = {
        // 1000 bytes 8 past a 32-byte boundary: 24 + 3 * 256 + 6 * 32 + 16.
        {0x1008, 1000, true, 32, 24, 3, 6, 16},
        {0x1008, 31, true, 32, 0, 0, 0, 31},  // one memset
        {0x1000, 32, true, 32, 0, 0, 1, 0},
        {0x1001, 32, true, 32, 31, 0, 0, 1},
        {0x1000, 256, true, 32, 0, 1, 0, 0},
        {0x1000, 0, true, 32, 0, 0, 0, 0},
        // Without wide stores: 16-byte alignment, 128-byte blocks.
        {0x1008, 1000, false, 16, 8, 7, 6, 0},
        {0x1008, 15, false, 16, 0, 0, 0, 15},
        {0x1000, 16, false, 16, 0, 0, 1, 0},
        {0x100F, 300, false, 16, 1, 2, 2, 11},
    };
    for (const row& r : rows) {
        const mem_copy::fill_plan plan = mem_copy::plan_fill(reinterpret_cast<const void*>(r.address), r.size, r.wide);
        EXPECT_EQ(plan.width, r.width);
        EXPECT_EQ(plan.head, r.head) << std::hex << r.address << std::dec << " " << r.size;
        EXPECT_EQ(plan.blocks, r.blocks) << std::hex << r.address << std::dec << " " << r.size;
        EXPECT_EQ(plan.pieces, r.pieces) << std::hex << r.address << std::dec << " " << r.size;
        EXPECT_EQ(plan.tail, r.tail) << std::hex << r.address << std::dec << " " << r.size;
        // Whatever the cut, the parts must add up to the size, so no byte is missed or written
        // twice.
        EXPECT_EQ(plan.head + (plan.blocks * 8 + plan.pieces) * plan.width + plan.tail, r.size);
    }
}

TEST_F(MemCopy, ZeroAndFillWriteExactlyTheirBytes)
{
    // Wide stores are tried only on a processor with AVX; the narrow way is tested everywhere.
    std::vector<bool> wides = {false};
    if (avx_there())
        wides.push_back(true);
    for (bool wide : wides) {
        // Selects the way zero and fill store their bytes; TearDown puts the saved value back.
        cpu_avx_in_use = wide;
        for (size_t size : {0u, 1u, 15u, 16u, 31u, 32u, 33u, 255u, 256u, 257u, 1000u, 4099u, 65536u})
            for (size_t offset : {0u, 1u, 8u, 16u, 31u}) {
                test_buffer zeroed(size, offset, 0xEE);
                // Non-zero contents first, so that bytes left unwritten by mem::zero() are
                // noticed. The fill below needs no pattern, because its buffer starts as 0xEE and
                // not 0xA7.
                zeroed.fill_pattern(static_cast<UINT32>(size + offset));
                mem::zero(zeroed.data(), size);
                EXPECT_TRUE(std::all_of(zeroed.data(), zeroed.data() + size, [](UINT8 b) { return b == 0; }))
                    << "zero " << size << " at +" << offset << " wide " << wide;
                // For size 0 the check of the contents passes on an empty range, so this is the
                // check that shows nothing was written.
                EXPECT_TRUE(zeroed.guards_intact()) << "zero " << size << " at +" << offset << " wide " << wide;

                test_buffer filled(size, offset, 0xEE);
                mem::fill(filled.data(), 0xA7, size);
                EXPECT_TRUE(std::all_of(filled.data(), filled.data() + size, [](UINT8 b) { return b == 0xA7; }))
                    << "fill " << size << " at +" << offset << " wide " << wide;
                EXPECT_TRUE(filled.guards_intact()) << "fill " << size << " at +" << offset << " wide " << wide;
            }
    }
}

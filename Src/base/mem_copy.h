#pragma once
// Large copies and fills. mem::memcpy chooses by size and by the switches
// below: a string move or the run-time copy up to 2048 bytes, a one-thread
// streaming copy (wide non-temporal loads and stores) above, and above 16384
// bytes, when parallel copy is on, a split over the workers of a parallel
// loop. mem::zero and mem::fill write with aligned non-temporal stores. The
// operations themselves are declared with the memory layer (base/mem.h).
#include "base/mem.h"
#include "base/types.h"

// Switches (preferences "Memory..."). Read by mem::apply_copy_settings,
// except the last two, which the copy reads directly.
extern bool cpy_use_movsb;
extern bool cpy_use_avx2;
extern bool cpy_use_sse41;
extern bool cpy_use_cache_L2_size;
extern bool cpy_use_cache_L3_size;
extern bool cpy_parallel;
extern INT32 cpy_parallel_thread_nb;  // 0: the processor's core count

// Effective settings, derived by mem::apply_copy_settings at each frame start.
// All 0 until the first derivation, so that every copy is a run-time copy.
struct mem_copy_settings {
    bool movsb = false;        // string move for small copies
    bool avx2 = false;         // AVX2 streaming
    bool sse41 = false;        // SSE4.1 streaming
    UINT64 stream_min = 0;     // streaming window, lower bound (bytes)
    UINT64 stream_max = 0;     // streaming window, upper bound (bytes, excluded)
};
extern mem_copy_settings mem_copy_effective;

// A copy of the processor object's AVX use flag (object/cpu.h writes it),
// read by the fill and zero routines.
extern bool cpu_avx_in_use;

// What the copy reads of the processor object (object/cpu.h): its use flags,
// cache sizes and core count.
struct mem_cpu_caps {
    bool avx2_use = false;
    bool sse41_use = false;
    INT32 cache_L2_size = 0;
    INT32 cache_L3_size = 0;
    UINT32 processor_cores = 0;
};
// Set by the processor object while it is the process's one (null: no
// processor object, so no extension, no cache size, no core count). Gives
// false when there is none.
extern bool (*mem_cpu_caps_read)(mem_cpu_caps& out);

namespace mem_copy {

constexpr UINT64 SMALL_MAX = 2048;        // at most: small copy
constexpr UINT64 PARALLEL_ABOVE = 16384;  // above: parallel copy when switched on
constexpr UINT64 STREAM_MAX_DEFAULT = 0x40000000;  // 1 GiB
constexpr UINT32 RANGE_COLOR = 0xff00c0c0;

// The ways a copy goes; each has its profiling range name.
enum class path : INT32 {
    movsb = 0,           // "__movsb"
    small = 1,           // "memcpy small"
    monothread = 2,      // "memcpy_monothread"
    parallel = 3,        // "memcpy_parallel"
    avx2_aligned = 4,    // "memcpy_avx2_stream_16_aligned"
    avx2_unaligned = 5,  // "memcpy_avx2_stream_16"
    sse41 = 6,           // "memcpy_sse41_stream"
    stream_plain = 7,    // streaming copy done by the run-time copy
};
C_PCHAR path_name(path p);

// Which path mem::memcpy takes for a size (movsb, small, parallel or
// monothread), with the current settings.
path choose(UINT64 size);
// Which path mem::memcpy_stream takes (avx2_aligned, avx2_unaligned, sse41
// or stream_plain), with the current settings.
path choose_stream(const void* destination, const void* source, UINT64 size);
// Workers of a parallel copy: cpy_parallel_thread_nb, or the processor's core
// count when it is 0; 1 when that gives less than 1.
UINT32 worker_count();
// Part of worker `index` out of n in a copy of size bytes: chunk = size / n
// at index * chunk; the last worker also takes the remainder.
void split(UINT64 size, UINT32 n, UINT32 index, UINT64& offset, UINT64& length);

// How mem::zero and mem::fill cut a buffer: `head` bytes by memset up to the
// alignment, `blocks` of eight aligned stores, `pieces` single aligned
// stores, then `tail` bytes by memset. width is 32 with wide stores, else 16;
// below width bytes everything is the tail.
struct fill_plan {
    UINT32 width = 16;
    UINT64 head = 0;
    UINT64 blocks = 0;
    UINT64 pieces = 0;
    UINT64 tail = 0;
};
fill_plan plan_fill(const void* buffer, UINT64 size, bool wide);

// Test hook: called (from any thread, so it must be thread-safe) with the
// path each copy takes, the buffers and the size it handles there. Null
// outside tests.
typedef void (*trace_fn)(path p, void* destination, const void* source, UINT64 size);
extern trace_fn trace;

}  // namespace mem_copy

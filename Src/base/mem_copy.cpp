// The large copies, fills and zeroing of the memory layer (mem_copy.h) and
// their settings. Any thread; the settings are derived on the view thread.
#include "base/mem_copy.h"

#include <tbb/parallel_for.h>

#include <cstdint>
#include <cstring>

#include "base/print.h"
#include "base/spy.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Guards every use of the intrinsics and the inline assembly below; without it the same entry
// points fall back to the run-time copy and memset.
#define QVK_MEM_X86 1
#endif

// Carries out the large copies, fills and zeroing of the memory layer. A copy enters at
// mem::memcpy, which picks a path by size; anything above the small limit goes on to
// mem::memcpy_stream, whole or cut into one part per worker, and there a second choice by size,
// processor and alignment picks the copy loop. Fills follow a plan that cuts the buffer into an
// unaligned head, aligned stores and a tail. The choices read mem_copy_effective, which
// mem::apply_copy_settings derives from these switches and the processor's capabilities, so
// changing most switches has no effect until it runs again.
bool cpy_use_movsb = false;
bool cpy_use_avx2 = false;
bool cpy_use_sse41 = false;
bool cpy_use_cache_L2_size = false;
bool cpy_use_cache_L3_size = false;
bool cpy_parallel = false;
INT32 cpy_parallel_thread_nb = 0;

mem_copy_settings mem_copy_effective;
bool cpu_avx_in_use = false;
// Reached through a pointer, so this layer needs no include of the processor object; it is tested
// for null before each call.
bool (*mem_cpu_caps_read)(mem_cpu_caps& out) = nullptr;

namespace mem_copy {
trace_fn trace = nullptr;
}

namespace {

using mem_copy::path;

inline uintptr_t address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// A large copy is traced more than once: by mem::memcpy with the path for the whole size, then by
// mem::memcpy_stream for each part it handles.
inline void traced(path p, void* destination, const void* source, UINT64 size)
{
    if (mem_copy::trace)
        mem_copy::trace(p, destination, source, size);
}

// A byte string move.
inline void string_move(void* destination, const void* source, UINT64 size)
{
#ifdef QVK_MEM_X86
    size_t n = static_cast<size_t>(size);
    // The instruction advances both pointers and counts n down to 0, hence the read-write
    // constraints. Only the local copies move, so a caller that goes on after the string move must
    // advance its own pointers. The memory clobber keeps the compiler from holding buffer contents
    // in registers across it.
    __asm__ volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(n) : : "memory");
#else
    std::memcpy(destination, source, static_cast<size_t>(size));
#endif
}

#ifdef QVK_MEM_X86

// Destination and source share their offset modulo 32: a string move up to
// the destination's alignment, then non-temporal loads and stores.
__attribute__((target("avx2"))) void copy_avx2_aligned(UINT8* d, const UINT8* s, UINT64 size)
{
    // Bytes to the next 32-byte boundary: an address with offset 20 gives 12. The outer mask turns
    // the 32 of an already aligned address into 0.
    UINT64 head = (32 - (address(d) & 31)) & 31;
    if (head > size)
        head = size;
    if (head) {
        string_move(d, s, head);
        d += head;
        s += head;
        size -= head;
    }
    // Sixteen registers of 32 bytes are loaded before any is stored. Both pointers are aligned
    // here, as the aligned loads and stores require, because the head moved them by the same
    // amount from the same offset.
    while (size >= 512) {
        __m256i r[16];
        for (int k = 0; k < 16; k++)
            r[k] = _mm256_stream_load_si256(reinterpret_cast<const __m256i*>(s) + k);
        for (int k = 0; k < 16; k++)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(d) + k, r[k]);
        d += 512;
        s += 512;
        size -= 512;
    }
    while (size >= 32) {
        const __m256i r = _mm256_stream_load_si256(reinterpret_cast<const __m256i*>(s));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d), r);
        d += 32;
        s += 32;
        size -= 32;
    }
    // Non-temporal stores are weakly ordered: make them visible before the
    // copy is reported done.
    _mm_sfence();
    // At most 31 bytes are left.
    if (size)
        std::memcpy(d, s, static_cast<size_t>(size));
}

// For buffers whose offsets modulo 32 differ: no head could align both, so it uses unaligned loads
// and ordinary stores. These are not non-temporal, so no fence is needed at the end.
__attribute__((target("avx2"))) void copy_avx2_unaligned(UINT8* d, const UINT8* s, UINT64 size)
{
    while (size >= 512) {
        __m256i r[16];
        for (int k = 0; k < 16; k++)
            r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s) + k);
        for (int k = 0; k < 16; k++)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d) + k, r[k]);
        d += 512;
        s += 512;
        size -= 512;
    }
    while (size >= 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
        d += 32;
        s += 32;
        size -= 32;
    }
    if (size)
        std::memcpy(d, s, static_cast<size_t>(size));
}

// Both addresses 16-byte aligned.
__attribute__((target("sse4.1"))) void copy_sse41(UINT8* d, const UINT8* s, UINT64 size)
{
    while (size >= 128) {
        __m128i r[8];
        for (int k = 0; k < 8; k++)
            r[k] = _mm_stream_load_si128(const_cast<__m128i*>(reinterpret_cast<const __m128i*>(s) + k));
        for (int k = 0; k < 8; k++)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d) + k, r[k]);
        d += 128;
        s += 128;
        size -= 128;
    }
    while (size >= 16) {
        const __m128i r = _mm_stream_load_si128(const_cast<__m128i*>(reinterpret_cast<const __m128i*>(s)));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), r);
        d += 16;
        s += 16;
        size -= 16;
    }
    // The fence orders the non-temporal stores above before the copy returns; the up to 15 bytes
    // that follow are ordinary stores.
    _mm_sfence();
    while (size) {
        *d++ = *s++;
        size--;
    }
}

// 32-byte stores on a 32-byte aligned address. AVX only: the pattern is
// loaded from memory, not broadcast (a byte broadcast would need AVX2).
__attribute__((target("avx"))) void fill_avx(UINT8* p, UINT8 byte, UINT64 blocks, UINT64 pieces)
{
    // The pattern buffer must itself be 32-byte aligned, since the load below is an aligned one.
    alignas(32) UINT8 bytes[32];
    std::memset(bytes, byte, sizeof bytes);
    const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
    // A block is eight stores, 256 bytes; the pieces after it are single 32-byte stores. Both
    // counts come from plan_fill, which also guarantees the alignment of p.
    for (UINT64 b = 0; b < blocks; b++) {
        __m256i* q = reinterpret_cast<__m256i*>(p);
        for (int k = 0; k < 8; k++)
            _mm256_stream_si256(q + k, v);
        p += 256;
    }
    for (UINT64 i = 0; i < pieces; i++) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
        p += 32;
    }
    _mm_sfence();
}

// 16-byte stores on a 16-byte aligned address (SSE2, always there on the
// processors this builds for).
void fill_sse2(UINT8* p, UINT8 byte, UINT64 blocks, UINT64 pieces)
{
    // Same scheme as fill_avx at half the width, so a block is 128 bytes here.
    const __m128i v = _mm_set1_epi8(static_cast<char>(byte));
    for (UINT64 b = 0; b < blocks; b++) {
        __m128i* q = reinterpret_cast<__m128i*>(p);
        for (int k = 0; k < 8; k++)
            _mm_stream_si128(q + k, v);
        p += 128;
    }
    for (UINT64 i = 0; i < pieces; i++) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
        p += 16;
    }
    _mm_sfence();
}

#endif  // QVK_MEM_X86

// Carries out a plan_fill plan in address order: head, middle, tail. The plan's width must match
// the fill routine called, because blocks and pieces are counted in units of that width.
void fill_bytes(void* buffer, UINT8 byte, UINT64 size)
{
    const bool wide = cpu_avx_in_use;
    const mem_copy::fill_plan plan = mem_copy::plan_fill(buffer, size, wide);
    UINT8* p = static_cast<UINT8*>(buffer);
    if (plan.head) {
        std::memset(p, byte, static_cast<size_t>(plan.head));
        p += plan.head;
    }
    // Eight stores per block plus the single ones, in bytes: 3 blocks and 6 pieces of width 32
    // make 960.
    const UINT64 middle = (plan.blocks * 8 + plan.pieces) * plan.width;
    if (middle) {
#ifdef QVK_MEM_X86
        if (plan.width == 32)
            fill_avx(p, byte, plan.blocks, plan.pieces);
        else
            fill_sse2(p, byte, plan.blocks, plan.pieces);
#else
        std::memset(p, byte, static_cast<size_t>(middle));
#endif
        p += middle;
    }
    if (plan.tail)
        std::memset(p, byte, static_cast<size_t>(plan.tail));
}

}  // namespace

// ---------------------------------------------------------------------------
// Choices

namespace mem_copy {

C_PCHAR path_name(path p)
{
    switch (p) {
    case path::movsb: return "__movsb";
    case path::small: return "memcpy small";
    case path::monothread: return "memcpy_monothread";
    case path::parallel: return "memcpy_parallel";
    case path::avx2_aligned: return "memcpy_avx2_stream_16_aligned";
    case path::avx2_unaligned: return "memcpy_avx2_stream_16";
    case path::sse41: return "memcpy_sse41_stream";
    case path::stream_plain: return "memcpy";
    }
    return "";
}

// Both limits belong to the lower path: 2048 bytes is still a small copy, and 16384 bytes still
// goes on one thread even with parallel copy on.
path choose(UINT64 size)
{
    if (size <= SMALL_MAX)
        return mem_copy_effective.movsb ? path::movsb : path::small;
    if (size > PARALLEL_ABOVE && cpy_parallel)
        return path::parallel;
    return path::monothread;
}

path choose_stream(const void* destination, const void* source, UINT64 size)
{
    const mem_copy_settings& e = mem_copy_effective;
    // The window includes stream_min and excludes stream_max. With both at 0, as before the first
    // derivation, every size is at or above the maximum and takes the plain copy. In a parallel
    // copy the size tested is that of one worker's part, not of the whole.
    if (size < e.stream_min || size >= e.stream_max)
        return path::stream_plain;
#ifdef QVK_MEM_X86
    // Equal offsets modulo 32 mean that aligning the destination also aligns the source. Offsets 4
    // and 36 match, 4 and 8 do not.
    if (e.avx2)
        return (address(destination) & 31) == (address(source) & 31) ? path::avx2_aligned : path::avx2_unaligned;
    // The SSE4.1 loop has no head step, so both addresses must already be aligned; otherwise the
    // plain copy is used.
    if (e.sse41 && (address(destination) & 15) == 0 && (address(source) & 15) == 0)
        return path::sse41;
#endif
    return path::stream_plain;
}

UINT32 worker_count()
{
    // Held in 64 bits so that an unsigned core count can't turn negative; a negative setting ends
    // as 1 worker.
    INT64 n = cpy_parallel_thread_nb;
    mem_cpu_caps cpu;
    if (n == 0)
        n = mem_cpu_caps_read && mem_cpu_caps_read(cpu) ? static_cast<INT64>(cpu.processor_cores) : 0;
    return n < 1 ? 1u : static_cast<UINT32>(n);
}

void split(UINT64 size, UINT32 n, UINT32 index, UINT64& offset, UINT64& length)
{
    if (n == 0)
        n = 1;
    const UINT64 chunk = size / n;
    offset = chunk * index;
    // The parts adjoin without overlap: 10 bytes over 3 workers give a chunk of 3, so offsets 0, 3
    // and 6 with lengths 3, 3 and 4. When size is below n the chunk is 0 and the last worker
    // copies everything.
    length = index + 1 >= n ? size - offset : chunk;
}

fill_plan plan_fill(const void* buffer, UINT64 size, bool wide)
{
    fill_plan plan;
    plan.width = wide ? 32 : 16;
    // Returning here also keeps the subtraction below from wrapping: past this point size is at
    // least width, and head is at most width - 1.
    if (size < plan.width) {
        plan.tail = size;
        return plan;
    }
    const UINT64 w = plan.width;
    // Worked case: wide, address offset 8, size 1000. The head is 24, leaving 976; 3 blocks take
    // 768, leaving 208; 6 pieces take 192; the tail is 16.
    plan.head = (w - (address(buffer) & (w - 1))) & (w - 1);
    UINT64 rest = size - plan.head;
    plan.blocks = rest / (8 * w);
    rest -= plan.blocks * 8 * w;
    plan.pieces = rest / w;
    plan.tail = rest - plan.pieces * w;
    return plan;
}

}  // namespace mem_copy

// ---------------------------------------------------------------------------
// Operations

void mem::apply_copy_settings()
{
    mem_cpu_caps caps;
    // Null when no processor can be read; the extensions then stay off whatever the switches say,
    // and the cache sizes count as 0.
    const mem_cpu_caps* cpu = mem_cpu_caps_read && mem_cpu_caps_read(caps) ? &caps : nullptr;
    mem_copy_settings e;
    e.movsb = cpy_use_movsb;
    e.avx2 = cpy_use_avx2 && cpu && cpu->avx2_use;
    e.sse41 = cpy_use_sse41 && cpu && cpu->sse41_use;
    const INT32 l2 = cpu ? cpu->cache_L2_size : 0;
    const INT32 l3 = cpu ? cpu->cache_L3_size : 0;
    e.stream_min = cpy_use_cache_L2_size ? static_cast<UINT64>(l2 > 0 ? l2 : 0) : 0;
    // With the L3 switch on and no known cache size the upper bound is 0, which turns streaming
    // off altogether.
    e.stream_max = cpy_use_cache_L3_size ? static_cast<UINT64>(l3 > 0 ? l3 : 0) : mem_copy::STREAM_MAX_DEFAULT;
    mem_copy_effective = e;
}

void mem::memcpy(void* destination, const void* source, UINT64 size)
{
    if (!destination || !source) {
        debug_break("%s() can't deal with a Null src or dst", "mem::memcpy");
        return;
    }
    const mem_copy::path p = mem_copy::choose(size);
    traced(p, destination, source, size);
    switch (p) {
    case mem_copy::path::movsb:
        PUSH_RANGE_DIRECT("__movsb", mem_copy::RANGE_COLOR);
        string_move(destination, source, size);
        POP_RANGE_DIRECT();
        return;
    case mem_copy::path::small:
        PUSH_RANGE_DIRECT("memcpy small", mem_copy::RANGE_COLOR);
        std::memcpy(destination, source, static_cast<size_t>(size));
        POP_RANGE_DIRECT();
        return;
    case mem_copy::path::parallel: {
        PUSH_RANGE_DIRECT("memcpy_parallel", mem_copy::RANGE_COLOR);
        const UINT32 n = mem_copy::worker_count();
        UINT8* d = static_cast<UINT8*>(destination);
        const UINT8* s = static_cast<const UINT8*>(source);
        // One worker needs no parallel loop, so the copy stays on this thread.
        if (n == 1) {
            mem::memcpy_stream(d, s, size);
        } else {
            try {
                // The loop returns only when all parts are done, so the buffers need to live no
                // longer than this call. Each worker chooses its own loop, since a part's offset
                // can change the alignment.
                tbb::parallel_for(UINT32(0), n, [=](UINT32 i) {
                    UINT64 offset = 0, length = 0;
                    mem_copy::split(size, n, i, offset, length);
                    mem::memcpy_stream(d + offset, s + offset, length);
                });
            } catch (...) {
                // The parallel loop couldn't run: copy on this thread.
                print_error("%s() parallel copy failed, copying on one thread", "mem::memcpy");
                // Starts again from the first byte, whatever parts were already copied; writing
                // them twice gives the same result.
                mem::memcpy_stream(d, s, size);
            }
        }
        POP_RANGE_DIRECT();
        return;
    }
    default:
        PUSH_RANGE_DIRECT("memcpy_monothread", mem_copy::RANGE_COLOR);
        mem::memcpy_stream(destination, source, size);
        POP_RANGE_DIRECT();
        return;
    }
}

void mem::memcpy_stream(void* destination, const void* source, UINT64 size)
{
    if (!destination || !source) {
        debug_break("%s() can't deal with a Null src or dst", "mem::memcpy_stream");
        return;
    }
    const mem_copy::path p = mem_copy::choose_stream(destination, source, size);
    traced(p, destination, source, size);
#ifdef QVK_MEM_X86
    UINT8* d = static_cast<UINT8*>(destination);
    const UINT8* s = static_cast<const UINT8*>(source);
    switch (p) {
    case mem_copy::path::avx2_aligned:
        PUSH_RANGE_DIRECT("memcpy_avx2_stream_16_aligned", mem_copy::RANGE_COLOR);
        copy_avx2_aligned(d, s, size);
        POP_RANGE_DIRECT();
        return;
    case mem_copy::path::avx2_unaligned:
        PUSH_RANGE_DIRECT("memcpy_avx2_stream_16", mem_copy::RANGE_COLOR);
        copy_avx2_unaligned(d, s, size);
        POP_RANGE_DIRECT();
        return;
    case mem_copy::path::sse41:
        PUSH_RANGE_DIRECT("memcpy_sse41_stream", mem_copy::RANGE_COLOR);
        copy_sse41(d, s, size);
        POP_RANGE_DIRECT();
        return;
    default: break;
    }
#endif
    // Reached by the stream_plain path, and by every path where the x86 loops are not built.
    std::memcpy(destination, source, static_cast<size_t>(size));
}

void mem::zero(void* buffer, UINT64 size)
{
    if (!buffer) {
        debug_break("%s() can't deal with a Null dst", "mem::zero");
        return;
    }
    fill_bytes(buffer, 0, size);
}

void mem::fill(void* buffer, UINT8 byte, UINT64 size)
{
    if (!buffer) {
        debug_break("%s() can't deal with a Null dst", "mem::fill");
        return;
    }
    fill_bytes(buffer, byte, size);
}

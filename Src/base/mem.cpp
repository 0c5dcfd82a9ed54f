// The memory layer: tagged, counted allocations with size warnings and a loud
// failure report; unique ids; system information and working-set figures.
#include "base/mem.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/box.h"
#include "base/mem_pages.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/spy.h"

INT32 memblock_nb = 0;
INT32 malloc_count = 0;
INT32 malloc_aligned_count = 0;
INT32 realloc_count = 0;
INT32 realloc_aligned_count = 0;
INT32 free_count = 0;
INT32 free_aligned_count = 0;
INT32 calloc_count = 0;
INT32 alloca_count = 0;
bool check_memory = false;
INT32 check_memory_count = 0;
bool check_heap = false;
INT32 check_heap_count = 0;

bool verbose_memory = false;
INT32 verbose_memory_size_min = 0;

o_str* os_vendor = nullptr;
o_str* os_name = nullptr;
bool os_windows_8_or_More = false;
INT32 working_set_size_MB = 0;
INT32 working_set_size_peak_MB = 0;

UINT32 mem_cacheline_size = 0;
INT64 script_block_bytes = 0;

namespace {

constexpr UINT32 MEM_RANGE_COLOR = 0xff00c0c0;
constexpr UINT64 MEM_SIZE_WARNING = 0xFFFFFFF;
constexpr UINT64 MEM_SIZE_ERROR = 0x40000000;

// Counter update shared by every allocating thread; returns the new value.
inline INT32 count_add(INT32* counter, INT32 delta)
{
    return __atomic_add_fetch(counter, delta, __ATOMIC_RELAXED);
}

inline INT32 count_read(const INT32* counter)
{
    return __atomic_load_n(counter, __ATOMIC_RELAXED);
}

// Low 32 bits of an address, for the "%X" log lines.
inline UINT32 address_low(const void* p)
{
    return (UINT32)(uintptr_t)p;
}

inline bool log_size(UINT64 size)
{
    return verbose_memory && size > (UINT64)(INT64)verbose_memory_size_min;
}

UINT64 alignment_rule(UINT64 alignment)
{
    if (alignment == 0)
        alignment = mem_cacheline_size ? mem_cacheline_size : 256;
    // The aligned allocator wants at least the alignment of a pointer.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    return alignment;
}

void* aligned_alloc_raw(UINT64 size, UINT64 alignment)
{
    void* p = nullptr;
    if (posix_memalign(&p, (size_t)alignment, (size_t)size) != 0)
        return nullptr;
    return p;
}

// The size warnings alone (no zero-size case).
void size_warnings(UINT64 size, C_PCHAR tag)
{
    if (size < MEM_SIZE_WARNING)
        return;
    if (size < MEM_SIZE_ERROR)
        print_debug("from %s() Memory size could be too big here : %luMB", tag, (unsigned long)(size >> 20));
    else
        print_error("from %s() Memory size could be too big here : %luMB", tag, (unsigned long)(size >> 20));
}

// A block the machine cannot give is refused here, as a failed allocation:
// the system promises memory it may not have and would end the program
// when the block is touched. Only large blocks ask the system (one read of
// a short file); a smaller one is left to the allocator.
bool machine_holds(UINT64 size)
{
    if (size < MEM_SIZE_WARNING)
        return true;
    const INT64 available = mem_machine_available();
    return available < 0 || size <= static_cast<UINT64>(available);
}

INT64 script_held()
{
    return __atomic_load_n(&script_block_bytes, __ATOMIC_RELAXED);
}

void script_held_add(INT64 delta)
{
    __atomic_add_fetch(&script_block_bytes, delta, __ATOMIC_RELAXED);
}

// The aligned allocation of malloc_aligned; `allowed` false refuses it
// before the allocator is asked, with the same report.
void* malloc_aligned_checked(UINT64 size, UINT64 alignment, C_PCHAR tag, bool allowed)
{
    alignment = alignment_rule(alignment);
    mem::check_size(size, tag);
    INT32 count = count_add(&malloc_aligned_count, 1);
    void* p = nullptr;
    if (allowed && machine_holds(size)) {
        PUSH_RANGE_DIRECT(tag, MEM_RANGE_COLOR);
        PUSH_RANGE_DIRECT("_aligned_malloc", MEM_RANGE_COLOR);
        p = aligned_alloc_raw(size, alignment);
        POP_RANGE_DIRECT();
        POP_RANGE_DIRECT();
    }
    if (p)
        count_add(&memblock_nb, 1);
    else
        mem::error_alert("MEM MALLOC ALIGNED( %8d ) %s : can't malloc %lu bytes with alignment of %lu", count, tag,
                         (unsigned long)size, (unsigned long)alignment);
    if (log_size(size))
        print_verbose("MEM MALLOC ALIGNED( %8d ) %s : %lu bytes at %X", count, tag, (unsigned long)size,
                      address_low(p));
    return p;
}

// Copies size bytes into a block just allocated. A large copy leaves the
// stretches of the old block that hold only zeros to the system's zero
// pages (the new block is zeroed by handing its pages back first): a block
// grown from one the program never wrote to is not written page by page.
void copy_into_new(void* to, const void* from, UINT64 size)
{
    constexpr UINT64 STRETCH = 4096;
    constexpr UINT64 SPARSE_MIN = 4u << 20;
    if (size < SPARSE_MIN) {
        ::memcpy(to, from, static_cast<size_t>(size));
        return;
    }
    static const UINT8 zeros[STRETCH] = {};
    mem_zero_block(to, size);
    UINT8* out = static_cast<UINT8*>(to);
    const UINT8* in = static_cast<const UINT8*>(from);
    for (UINT64 at = 0; at < size; at += STRETCH) {
        const size_t n = static_cast<size_t>(std::min(STRETCH, size - at));
        if (std::memcmp(in + at, zeros, n) != 0)
            ::memcpy(out + at, in + at, n);
    }
}

// The frame the plain and the aligned reallocation share: the count, the
// size warnings, the machine's refusal, the two ranges, the failure report
// and the memory log. `move` asks the allocator for the new block and
// returns it, null on failure (the old block then stays).
template <typename Move>
void* realloc_framed(void* pointer, UINT64 size, C_PCHAR tag, bool allowed, bool aligned, UINT64 alignment, Move move)
{
    bool has_old = verbose_memory && pointer;
    UINT64 old_size = has_old ? malloc_usable_size(pointer) : 0;
    size_warnings(size, tag);
    INT32 count = count_add(aligned ? &realloc_aligned_count : &realloc_count, 1);
    void* p = nullptr;
    if (allowed && machine_holds(size)) {
        PUSH_RANGE_DIRECT(tag, MEM_RANGE_COLOR);
        if (aligned)
            PUSH_RANGE_DIRECT(pointer ? "_aligned_realloc" : "_aligned_malloc", MEM_RANGE_COLOR);
        else
            PUSH_RANGE_DIRECT(pointer ? "realloc" : "malloc", MEM_RANGE_COLOR);
        p = move();
        POP_RANGE_DIRECT();
        POP_RANGE_DIRECT();
    }
    if (!p) {
        if (aligned)
            mem::error_alert("MEM REALLOC ALIGNED( %8d ) %s : can't realloc %lu bytes with alignment of %u", count,
                             tag, (unsigned long)size, (unsigned)alignment);
        else
            mem::error_alert("MEM REALLOC( %8d ) %s : can't realloc to %lu bytes", count, tag, (unsigned long)size);
    } else if (!pointer) {
        count_add(&memblock_nb, 1);
    }
    if (!log_size(size))
        return p;
    C_PCHAR kind = aligned ? "MEM REALLOC ALIGNED" : "MEM REALLOC";
    if (!has_old)
        print_verbose("%s( %8d ) %s : first time %lu bytes at 0x%X", kind, count, tag, (unsigned long)size,
                      address_low(p));
    else
        print_verbose("%s( %8d ) %s : from %lu bytes to %lu at 0x%X", kind, count, tag, (unsigned long)old_size,
                      (unsigned long)size, address_low(p));
    return p;
}

void* realloc_aligned_checked(void* pointer, UINT64 size, UINT64 alignment, C_PCHAR tag, bool allowed)
{
    alignment = alignment_rule(alignment);
    if (size == 0) {
        mem::free_aligned(pointer, "mem::realloc_aligned");
        return nullptr;
    }
    // There is no aligned reallocation in the C library: take a new aligned
    // block, move the bytes, free the old one. On failure the old block
    // stays.
    return realloc_framed(pointer, size, tag, allowed, true, alignment, [&]() -> void* {
        void* p = aligned_alloc_raw(size, alignment);
        if (p && pointer) {
            UINT64 keep = malloc_usable_size(pointer);
            if (keep > size)
                keep = size;
            copy_into_new(p, pointer, keep);
            ::free(pointer);
        }
        return p;
    });
}

void ensure_system_strings()
{
    if (!os_vendor)
        os_vendor = new o_str();
    if (!os_name)
        os_name = new o_str();
}

// Value of KEY=... in an os-release file, quotes removed; empty when absent.
std::string os_release_value(C_PCHAR key)
{
    static const char* const files[] = {"/etc/os-release", "/usr/lib/os-release"};
    for (const char* file : files) {
        std::ifstream in(file);
        if (!in)
            continue;
        std::string line;
        std::string prefix = std::string(key) + "=";
        while (std::getline(in, line)) {
            if (line.compare(0, prefix.size(), prefix) != 0)
                continue;
            std::string value = line.substr(prefix.size());
            if (!value.empty() && value.back() == '\r')
                value.pop_back();
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
        return std::string();
    }
    return std::string();
}

}  // namespace

void mem::check_size(UINT64 size, C_PCHAR tag)
{
    if (size == 0)
        debug_break("%s() with a ZERO size.", tag);
    size_warnings(size, tag);
}

void* mem::malloc(UINT64 size, C_PCHAR tag)
{
    check_size(size, tag);
    INT32 count = count_add(&malloc_count, 1);
    void* p = nullptr;
    if (machine_holds(size)) {
        PUSH_RANGE_DIRECT(tag, MEM_RANGE_COLOR);
        PUSH_RANGE_DIRECT("malloc", MEM_RANGE_COLOR);
        p = ::malloc((size_t)size);
        POP_RANGE_DIRECT();
        POP_RANGE_DIRECT();
    }
    if (p)
        count_add(&memblock_nb, 1);
    else
        error_alert("MEM MALLOC( %8d ) %s : can't malloc %lu bytes", count, tag, (unsigned long)size);
    if (log_size(size))
        print_verbose("MEM MALLOC( %8d ) %s : %lu bytes at %X", count, tag, (unsigned long)size, address_low(p));
    return p;
}

void* mem::malloc_aligned(UINT64 size, UINT64 alignment, C_PCHAR tag)
{
    return malloc_aligned_checked(size, alignment, tag, true);
}

void* mem::realloc(void* pointer, UINT64 size, C_PCHAR tag)
{
    if (size == 0) {
        mem::free(pointer, "mem::realloc");
        return nullptr;
    }
    return realloc_framed(pointer, size, tag, true, false, 0,
                          [&]() -> void* { return ::realloc(pointer, (size_t)size); });
}

void* mem::realloc_aligned(void* pointer, UINT64 size, UINT64 alignment, C_PCHAR tag)
{
    return realloc_aligned_checked(pointer, size, alignment, tag, true);
}

bool mem::script_budget_holds(UINT64 size, UINT64 old_size)
{
    if (size <= old_size)
        return true;
    const INT64 available = mem_machine_available();
    if (available < 0)
        return true;
    const UINT64 held = static_cast<UINT64>(std::max<INT64>(script_held(), 0));
    const UINT64 others = held >= old_size ? held - old_size : 0;
    // Half of what the machine could give the script blocks: what it has
    // now and what they hold.
    const UINT64 budget = (static_cast<UINT64>(available) + held) / 2;
    return size <= budget && others <= budget - size;
}

void* mem::malloc_aligned_script(UINT64 size, UINT64 alignment, C_PCHAR tag)
{
    void* p = malloc_aligned_checked(size, alignment, tag, script_budget_holds(size));
    if (p)
        script_held_add(static_cast<INT64>(size));
    return p;
}

void* mem::realloc_aligned_script(void* pointer, UINT64 old_size, UINT64 size, UINT64 alignment, C_PCHAR tag)
{
    if (pointer == nullptr)
        old_size = 0;
    if (size == 0) {
        free_aligned_script(pointer, old_size, "mem::realloc_aligned");
        return nullptr;
    }
    void* p = realloc_aligned_checked(pointer, size, alignment, tag, script_budget_holds(size, old_size));
    if (p)
        script_held_add(static_cast<INT64>(size) - static_cast<INT64>(old_size));
    return p;
}

void mem::free_aligned_script(void* pointer, UINT64 size, C_PCHAR tag)
{
    if (pointer != nullptr)
        script_held_add(-static_cast<INT64>(size));
    free_aligned(pointer, tag);
}

void mem_zero_block(void* block, UINT64 size)
{
    if (block == nullptr || size == 0)
        return;
    // Below this the pages are written: handing them back costs more.
    constexpr UINT64 ZERO_BY_PAGES_MIN = 4u << 20;
    UINT8* const begin = static_cast<UINT8*>(block);
    UINT8* const end = begin + size;
    const long page = sysconf(_SC_PAGESIZE);
    if (size >= ZERO_BY_PAGES_MIN && page > 0) {
        const uintptr_t p = static_cast<uintptr_t>(page);
        UINT8* const first = reinterpret_cast<UINT8*>((reinterpret_cast<uintptr_t>(begin) + p - 1) / p * p);
        UINT8* const last = reinterpret_cast<UINT8*>(reinterpret_cast<uintptr_t>(end) / p * p);
        if (first < last && madvise(first, static_cast<size_t>(last - first), MADV_DONTNEED) == 0) {
            std::memset(begin, 0, static_cast<size_t>(first - begin));
            std::memset(last, 0, static_cast<size_t>(end - last));
            return;
        }
    }
    std::memset(begin, 0, static_cast<size_t>(size));
}

void* mem::calloc(UINT64 count, UINT64 size)
{
    // A product that does not fit is checked as the largest size; the C
    // library refuses it and the failure is reported below.
    UINT64 total = 0;
    if (__builtin_mul_overflow(count, size, &total))
        total = ~(UINT64)0;
    check_size(total, "CALLOC");
    INT32 n = count_add(&calloc_count, 1);
    void* p = nullptr;
    if (machine_holds(total)) {
        PUSH_RANGE_DIRECT("calloc", MEM_RANGE_COLOR);
        p = ::calloc((size_t)count, (size_t)size);
        POP_RANGE_DIRECT();
    }
    if (p)
        count_add(&memblock_nb, 1);
    else
        error_alert("can't calloc %lu bytes", (unsigned long)total);
    if (log_size(total))
        print_verbose("MEM CALLOC( %8d ) %lu bytes at %X", n, (unsigned long)total, address_low(p));
    return p;
}

void mem::free(void* pointer, C_PCHAR tag)
{
    if (verbose_memory) {
        if (!pointer) {
            print_verbose("MEM FREE( %8d ) %s : FREE of NULL memblock", count_read(&free_count), tag);
            return;
        }
        UINT64 size = malloc_usable_size(pointer);
        if (log_size(size))
            print_verbose("MEM FREE( %8d ) %s : %lu bytes at %lx", count_read(&free_count), tag, (unsigned long)size,
                          (unsigned long)(uintptr_t)pointer);
    }
    if (!pointer)
        return;
    count_add(&free_count, 1);
    PUSH_RANGE_DIRECT(tag, MEM_RANGE_COLOR);
    PUSH_RANGE_DIRECT("free", MEM_RANGE_COLOR);
    ::free(pointer);
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
    count_add(&memblock_nb, -1);
}

void mem::free_aligned(void* pointer, C_PCHAR tag)
{
    if (verbose_memory) {
        if (!pointer) {
            print_verbose("MEM FREE ALIGNED ( %8d ) %s : FREE of NULL memblock", count_read(&free_aligned_count), tag);
            return;
        }
        print_verbose("MEM FREE ALIGNED ( %8d ) %s : %lu bytes at %lx", count_read(&free_aligned_count), tag,
                      (unsigned long)malloc_usable_size(pointer), (unsigned long)(uintptr_t)pointer);
    }
    if (!pointer)
        return;
    count_add(&free_aligned_count, 1);
    PUSH_RANGE_DIRECT(tag, MEM_RANGE_COLOR);
    PUSH_RANGE_DIRECT("free_aligned", MEM_RANGE_COLOR);
    ::free(pointer);
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
    count_add(&memblock_nb, -1);
}

void mem::error_alert(C_PCHAR format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    fputs("\a\a\a\a\a\a", stdout);
    fflush(stdout);
    print_error_box_titled("Memory Error", "%s", message);
    debug_break("%s", message);
}

void mem::verbose_toggle()
{
    verbose_memory = !verbose_memory;
    print_switch("Memory Verbose", "%s", verbose_memory ? "On." : "Off.");
}

void mem::verbose_set(bool flag)
{
    verbose_memory = flag;
    print_switch("Memory Verbose", "%s", verbose_memory ? "On." : "Off.");
}

void MEMMOVE(void* destination, const void* source, UINT64 size)
{
    if (!destination || !source) {
        debug_break("MEMMOVE() can't deal with a Null src or dst");
        return;
    }
    memmove(destination, source, (size_t)size);
}

namespace id_unique {

namespace {
UINT32 counter = 0;
}

void positif_32(UINT32* out)
{
    UINT32 old_value = __atomic_load_n(&counter, __ATOMIC_RELAXED);
    UINT32 new_value;
    do {
        new_value = old_value == 0xFFFFFFFFu ? 1u : old_value + 1u;
    } while (!__atomic_compare_exchange_n(&counter, &old_value, new_value, true, __ATOMIC_RELAXED,
                                          __ATOMIC_RELAXED));
    if (new_value == 1u && old_value == 0xFFFFFFFFu)
        print_error("id_unique::positif_32 looped, can not be used for time test now");
    if (out)
        *out = new_value;
}

void set_counter(UINT32 value)
{
    __atomic_store_n(&counter, value, __ATOMIC_RELAXED);
}

}  // namespace id_unique

void get_windows_product_name()
{
    ensure_system_strings();
    // The vendor is the distribution's id; the name its pretty name.
    std::string vendor = os_release_value("ID");
    os_vendor->set(vendor.empty() ? "Microsoft" : vendor.c_str());
    os_name->set(os_release_value("PRETTY_NAME").c_str());
    // Not a Windows system: no Windows 8 features.
    os_windows_8_or_More = false;
}

INT64 mem_machine_available()
{
    // The third line of a file the system keeps, read again through a
    // descriptor kept open (any thread).
    static const int meminfo = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (meminfo < 0)
        return -1;
    char text[512];
    const ssize_t got = pread(meminfo, text, sizeof(text) - 1, 0);
    if (got <= 0)
        return -1;
    text[got] = 0;
    const char* at = std::strstr(text, "MemAvailable:");
    if (at == nullptr)
        return -1;
    const long long kb = std::strtoll(at + std::strlen("MemAvailable:"), nullptr, 10);
    return kb < 0 ? -1 : static_cast<INT64>(kb) * 1024;
}

void update_working_set()
{
    PUSH_RANGE_DIRECT("update_info", 0xff008080);
    // Called every frame: the resident size from /proc/self/statm, one short
    // line read again through a descriptor kept open (no open, no parse of
    // the long status file), and the peak from getrusage.
    static int statm = -2;
    if (statm == -2)
        statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm >= 0) {
        char line[128];
        const ssize_t got = pread(statm, line, sizeof(line) - 1, 0);
        if (got > 0) {
            line[got] = 0;
            char* end = nullptr;
            strtol(line, &end, 10);  // the total size, first
            const long rss_pages = end ? strtol(end, nullptr, 10) : -1;
            rusage usage{};
            static const long page_kb = sysconf(_SC_PAGESIZE) / 1024;
            if (rss_pages >= 0 && getrusage(RUSAGE_SELF, &usage) == 0) {
                const long rss_kb = rss_pages * page_kb;
                working_set_size_MB = (INT32)(rss_kb >> 10);
                working_set_size_peak_MB = (INT32)(std::max(rss_kb, (long)usage.ru_maxrss) >> 10);
            }
        }
    }
    POP_RANGE_DIRECT();
}

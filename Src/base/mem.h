#pragma once
// The memory layer: every allocation carries a caller tag, is counted, warns
// at large sizes and reports failure loudly.
#include "base/types.h"

// Counters (updated atomically, read as plain integers by the preferences).
extern INT32 memblock_nb;
extern INT32 malloc_count;
extern INT32 malloc_aligned_count;
extern INT32 realloc_count;
extern INT32 realloc_aligned_count;
extern INT32 free_count;
extern INT32 free_aligned_count;
extern INT32 calloc_count;
extern INT32 alloca_count;

// Heap-check switches (preferences "check_memory", "check_heap") and their
// counters; nothing checks the heap yet, so they are only kept and shown.
extern bool check_memory;
extern INT32 check_memory_count;
extern bool check_heap;
extern INT32 check_heap_count;

// Switches of the memory log.
extern bool verbose_memory;
extern INT32 verbose_memory_size_min;

// System information.
class o_str;
extern o_str* os_vendor;   // created on first use by get_windows_product_name
extern o_str* os_name;
extern bool os_windows_8_or_More;
extern INT32 working_set_size_MB;
extern INT32 working_set_size_peak_MB;

// The blocks whose size a script chooses (the typed arrays): the bytes they
// hold now. They share a budget of half of what the machine could give them
// (its available memory now plus what they hold), so that a script filling
// them leaves the machine the other half.
extern INT64 script_block_bytes;

// The memory the machine can still give, in bytes (the system's available
// memory, MemAvailable); -1 when it can not be read.
INT64 mem_machine_available();

// Cache-line size used as the default alignment; 0 while the CPU object
// does not exist (then 256 is used).
extern UINT32 mem_cacheline_size;

class mem {
public:
    static void* malloc(UINT64 size, C_PCHAR tag);
    static void* malloc_aligned(UINT64 size, UINT64 alignment, C_PCHAR tag);
    static void* realloc(void* pointer, UINT64 size, C_PCHAR tag);
    static void* realloc_aligned(void* pointer, UINT64 size, UINT64 alignment, C_PCHAR tag);
    static void* calloc(UINT64 count, UINT64 size);
    static void free(void* pointer, C_PCHAR tag);
    static void free_aligned(void* pointer, C_PCHAR tag);
    // A block of a script's size: as malloc_aligned, and refused as a failed
    // allocation (its report, null) when it would take the script blocks
    // past their budget; counted in script_block_bytes.
    static void* malloc_aligned_script(UINT64 size, UINT64 alignment, C_PCHAR tag);
    // Its block of old_size bytes made size bytes (0 frees it), as
    // realloc_aligned: a refusal leaves the old block as it was.
    static void* realloc_aligned_script(void* pointer, UINT64 old_size, UINT64 size, UINT64 alignment, C_PCHAR tag);
    static void free_aligned_script(void* pointer, UINT64 size, C_PCHAR tag);
    // Whether a script block of size bytes, in place of old_size bytes the
    // script blocks hold, stays within the budget.
    static bool script_budget_holds(UINT64 size, UINT64 old_size = 0);
    static void error_alert(C_PCHAR format, ...) QVK_PRINTF(1, 2);
    static void check_size(UINT64 size, C_PCHAR tag);
    static void verbose_toggle();
    static void verbose_set(bool flag);

    // Large copies and fills (base/mem_copy.cpp; settings in base/mem_copy.h).
    static void memcpy(void* destination, const void* source, UINT64 size);
    static void memcpy_stream(void* destination, const void* source, UINT64 size);
    static void zero(void* buffer, UINT64 size);
    static void fill(void* buffer, UINT8 byte, UINT64 size);
    static void apply_copy_settings();
};

void MEMMOVE(void* destination, const void* source, UINT64 size);

namespace id_unique {
void positif_32(UINT32* out);
// Test hook: sets the counter.
void set_counter(UINT32 value);
}

void get_windows_product_name();
void update_working_set();

#pragma once
// The processor and the process as the machine describes them: CPUID leaves
// and the extended control register XCR0, the layout of cores, packages,
// NUMA nodes and caches (from sysfs), and the executable files mapped in the
// process (from its memory map).
#include <string>
#include <vector>

#include "base/types.h"

namespace cpu_id {

// The four words one CPUID leaf gives.
struct regs {
    UINT32 eax = 0;
    UINT32 ebx = 0;
    UINT32 ecx = 0;
    UINT32 edx = 0;
};

// CPUID of a leaf and sub-leaf. All four words are 0 for a leaf above the
// highest of its range, and on a processor without CPUID.
regs query(UINT32 leaf, UINT32 subleaf = 0);

// Test hook: a stand-in for the processor's CPUID and XCR0 (both given, or
// both null to read the processor again).
typedef regs (*query_fn)(UINT32 leaf, UINT32 subleaf);
typedef UINT64 (*xcr0_fn)();
void set_query_source(query_fn query, xcr0_fn xcr0);

// XCR0 (XGETBV with ECX 0) when the processor and the system enable XGETBV
// (CPUID leaf 1, ECX bit 27); 0 otherwise.
UINT64 read_xcr0();

// One entry of the processor layout, in the manner of the logical-processor
// information the system was first written for.
enum class relation : INT32 {
    processor_core = 0,
    numa_node = 1,
    cache = 2,
    processor_package = 3,
    group = 4,
};
enum class cache_kind : INT32 {
    unified = 0,
    instruction = 1,
    data = 2,
    trace = 3,
};
struct topology_entry {
    INT32 rel = 0;              // a relation value
    UINT32 logical_count = 0;   // processor_core: its logical processors
    UINT32 cache_level = 0;     // cache: 1, 2 or 3
    INT32 cache_type = 0;       // cache: a cache_kind value
    UINT32 cache_size = 0;      // cache: bytes
    UINT32 line_size = 0;       // cache: bytes
};

// Where the layout is read when no other root is given.
constexpr const char* SYSFS_SYSTEM_ROOT = "/sys/devices/system";

// Reads the layout of the online processors under a sysfs root ("cpu/online",
// "cpu/cpuN/topology", "cpu/cpuN/cache/indexK", "node/nodeN"): one core
// entry per distinct sibling list, one package entry per package id, one
// cache entry per distinct cache (level, type and the processors sharing it),
// one NUMA-node entry per node (one when the system lists none). False, with
// the errno in `error`, when the list of online processors can't be read.
bool read_topology(std::vector<topology_entry>& out, int& error, const char* root = SYSFS_SYSTEM_ROOT);

// Parses a sysfs processor list ("0-3,8,10-11"); false on a malformed list.
bool parse_cpu_list(const char* text, std::vector<UINT32>& out);
// Parses a sysfs size ("32K", "1024K", "8M", "512"); 0 when malformed.
UINT64 parse_size(const char* text);

// Full names of the files mapped executable in the process (the program and
// its shared objects), in the order of their first mapping, at most `limit`.
// False, with the errno in `error`, when the memory map can't be read.
bool list_loaded_modules(std::vector<std::string>& out, int& error, size_t limit = 1024);

}  // namespace cpu_id

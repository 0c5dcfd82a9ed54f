// The processor and process as the machine describes them: CPUID and XCR0,
// the cores, packages, NUMA nodes and caches from sysfs, and the executables
// mapped in the process. Any thread; nothing is cached.
#include "platform/cpu_id.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
// Set only where the CPUID intrinsics and the xgetbv instruction exist; elsewhere query() gives
// zeros and read_xcr0() gives 0, unless a test hook is set.
#define QVK_CPU_X86 1
#endif

namespace cpu_id {

namespace {

// The whole text of a small file without its trailing line feed; false when
// it can't be read (errno set). Plain system calls: the start reads some
// three hundred of these sysfs files, and a stream's buffer and its extra
// calls cost more than the read.
bool read_text(const std::string& path, std::string& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[512];
    bool failed = false;
    // Reads until read() gives 0, so a list longer than the 512-byte buffer is put together over
    // several passes.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // A signal can interrupt the read before any byte came; it is tried again rather than
        // taken for a failure.
        if (n < 0 && errno == EINTR)
            continue;
        failed = n < 0;
        break;
    }
    ::close(fd);
    // A failed read is reported as EIO whatever its cause, since close() may have changed errno by
    // now. A failed open returns earlier with its own errno.
    if (failed) {
        errno = EIO;
        return false;
    }
    // Spaces and carriage returns go too, not just the line feed. An empty file is a success with
    // empty text, which callers must tell apart from false.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return true;
}

// Succeeds only when the number runs to the end of the text: "64" gives 64, while "32K" and an
// empty file fail. On failure value keeps what it held.
bool read_uint(const std::string& path, UINT64& value)
{
    std::string text;
    if (!read_text(path, text) || text.empty())
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an old error would otherwise look
    // like one of this call.
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    value = v;
    return true;
}

// A processor list in its canonical form, so that two spellings of the same
// set compare equal.
std::string canonical_list(const std::string& text)
{
    // Expands the ranges: "0-2" and "0,1,2" both become "0,1,2,". A list that doesn't parse is
    // returned as it stands and so still serves as a key.
    std::vector<UINT32> cpus;
    if (!parse_cpu_list(text.c_str(), cpus))
        return text;
    std::string out;
    for (UINT32 c : cpus) {
        out += std::to_string(c);
        out += ',';
    }
    return out;
}

// Text that is none of the three names, including the empty text left by an unreadable type file,
// counts as a trace cache.
INT32 cache_type_of(const std::string& text)
{
    if (text == "Data")
        return static_cast<INT32>(cache_kind::data);
    if (text == "Instruction")
        return static_cast<INT32>(cache_kind::instruction);
    if (text == "Unified")
        return static_cast<INT32>(cache_kind::unified);
    return static_cast<INT32>(cache_kind::trace);
}

// Null means the real processor. Both pointers are read without a lock, so they may be changed
// only while no other thread calls query() or read_xcr0().
query_fn query_source = nullptr;
xcr0_fn xcr0_source = nullptr;

}  // namespace

void set_query_source(query_fn query, xcr0_fn xcr0)
{
    query_source = query;
    xcr0_source = xcr0;
}

regs query(UINT32 leaf, UINT32 subleaf)
{
    if (query_source)
        return query_source(leaf, subleaf);
    regs r;
#ifdef QVK_CPU_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The intrinsic first compares the leaf with the highest one of its range and returns 0
    // without filling the words if it is above, so r keeps its zeros. A bare CPUID instruction
    // could answer such a leaf with another leaf's data.
    if (__get_cpuid_count(leaf, subleaf, &a, &b, &c, &d)) {
        r.eax = a;
        r.ebx = b;
        r.ecx = c;
        r.edx = d;
    }
#else
    (void)leaf;
    (void)subleaf;
#endif
    return r;
}

UINT64 read_xcr0()
{
    if (xcr0_source)
        return xcr0_source();
#ifdef QVK_CPU_X86
    // This goes through query() and so through a test's CPUID hook. With that hook alone set, the
    // bit would come from the test while xgetbv ran on the real processor, which is why the two
    // hooks are set together.
    const regs leaf1 = query(1, 0);
    // Without this bit xgetbv raises an invalid-opcode fault, which would end the process, so the
    // test must come first.
    if ((leaf1.ecx & (1u << 27)) == 0)
        return 0;
    UINT32 low = 0, high = 0;
    // The instruction takes the register number in ECX and gives the value in two halves, the high
    // one in EDX and the low one in EAX.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<UINT64>(high) << 32) | low;
#else
    return 0;
#endif
}

// Appends every number of each range: "0-2,8" gives 0, 1, 2, 8. On false, out may still hold the
// entries before the error, so callers must not use it then.
bool parse_cpu_list(const char* text, std::vector<UINT32>& out)
{
    out.clear();
    if (text == nullptr)
        return false;
    const char* p = text;
    while (*p == ' ' || *p == '\n')
        p++;
    // A blank list is valid and means no processors, so callers that need at least one check for
    // an empty result.
    if (*p == '\0')
        return true;
    for (;;) {
        char* end = nullptr;
        errno = 0;
        const unsigned long first = std::strtoul(p, &end, 10);
        // No digits where a number must stand, as after the last comma of "1,", makes the list
        // malformed.
        if (end == p || errno != 0)
            return false;
        unsigned long last = first;
        p = end;
        if (*p == '-') {
            p++;
            last = std::strtoul(p, &end, 10);
            // errno is still 0 from the check above, so it needs no second reset. A descending
            // range such as "3-1" is refused.
            if (end == p || errno != 0 || last < first)
                return false;
            p = end;
        }
        // A single number has last equal to first and adds one entry.
        for (unsigned long c = first; c <= last; c++)
            out.push_back(static_cast<UINT32>(c));
        if (*p == ',') {
            p++;
            continue;
        }
        while (*p == ' ' || *p == '\n')
            p++;
        return *p == '\0';
    }
}

// Example: "32K" reads 32, takes the unit 1024 and gives 32768. The unit must be the last
// character, so "32KB" gives 0, and a caller can't tell a malformed text from a real "0".
UINT64 parse_size(const char* text)
{
    if (text == nullptr)
        return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || errno != 0)
        return 0;
    UINT64 unit = 1;
    switch (*end) {
    case '\0': break;
    case 'K': unit = 1024ull; end++; break;
    case 'M': unit = 1024ull * 1024; end++; break;
    case 'G': unit = 1024ull * 1024 * 1024; end++; break;
    default: return 0;
    }
    if (*end != '\0')
        return 0;
    return v * unit;
}

// Walks the online processors once and uses sets of keys to keep one entry per core, package and
// cache, however many processors report it. Nothing is added to out before the walk is done, so it
// is empty whenever this returns false.
bool read_topology(std::vector<topology_entry>& out, int& error, const char* root)
{
    out.clear();
    error = 0;
    const std::string base = root ? root : SYSFS_SYSTEM_ROOT;
    std::string text;
    std::vector<UINT32> cpus;
    if (!read_text(base + "/cpu/online", text)) {
        error = errno ? errno : ENOENT;
        return false;
    }
    if (!parse_cpu_list(text.c_str(), cpus)) {
        error = EINVAL;
        return false;
    }

    std::vector<topology_entry> cores;
    std::vector<topology_entry> caches;
    std::set<std::string> core_keys;
    std::set<UINT64> packages;
    std::set<std::tuple<UINT64, INT32, std::string>> cache_keys;

    for (UINT32 cpu : cpus) {
        const std::string dir = base + "/cpu/cpu" + std::to_string(cpu);

        // The core: the processors sharing it, this one alone when the
        // system doesn't say.
        std::string siblings;
        // The two files are names for the same list, and which of them exists depends on the
        // kernel, so the second is tried when the first can't be read.
        if (!read_text(dir + "/topology/thread_siblings_list", siblings) &&
            !read_text(dir + "/topology/core_cpus_list", siblings))
            siblings = std::to_string(cpu);
        const std::string core_key = canonical_list(siblings);
        // insert() reports true only for a new key. With four processors listing "0,2", "1,3",
        // "0,2" and "1,3", the first two add a core of two logical processors each and the others
        // add nothing.
        if (core_keys.insert(core_key).second) {
            std::vector<UINT32> members;
            topology_entry e;
            e.rel = static_cast<INT32>(relation::processor_core);
            e.logical_count = parse_cpu_list(siblings.c_str(), members) && !members.empty()
                                  ? static_cast<UINT32>(members.size())
                                  : 1;
            cores.push_back(e);
        }

        UINT64 package = 0;
        // An unreadable id counts as package 0, so a system that gives none still reports one
        // package.
        if (!read_uint(dir + "/topology/physical_package_id", package))
            package = 0;
        packages.insert(package);

        // Caches: index0, index1, ... until one is missing.
        for (UINT32 k = 0;; k++) {
            const std::string cache = dir + "/cache/index" + std::to_string(k);
            UINT64 level = 0;
            if (!read_uint(cache + "/level", level))
                break;
            std::string type_text, size_text, shared;
            // The results are ignored on purpose of the fallbacks: a failed read leaves the text
            // empty, which gives the trace type and size 0 below.
            read_text(cache + "/type", type_text);
            read_text(cache + "/size", size_text);
            if (!read_text(cache + "/shared_cpu_list", shared))
                shared = std::to_string(cpu);
            const INT32 type = cache_type_of(type_text);
            // The type is part of the key because the data and instruction caches of one core
            // share level and processors. A level 3 cache shared by "0-7" is met eight times and
            // kept once.
            if (!cache_keys.insert({level, type, canonical_list(shared)}).second)
                continue;
            UINT64 line = 0;
            if (!read_uint(cache + "/coherency_line_size", line))
                line = 0;
            topology_entry e;
            e.rel = static_cast<INT32>(relation::cache);
            e.cache_level = static_cast<UINT32>(level);
            e.cache_type = type;
            e.cache_size = static_cast<UINT32>(parse_size(size_text.c_str()));
            e.line_size = static_cast<UINT32>(line);
            caches.push_back(e);
        }
    }

    // NUMA nodes: node0, node1, ... as the node list names them.
    UINT32 nodes = 0;
    std::vector<UINT32> node_list;
    if (read_text(base + "/node/online", text) && parse_cpu_list(text.c_str(), node_list))
        nodes = static_cast<UINT32>(node_list.size());
    // A kernel without NUMA support has no node directory; the whole machine then counts as one
    // node.
    if (nodes == 0)
        nodes = 1;

    for (UINT32 i = 0; i < nodes; i++) {
        topology_entry e;
        e.rel = static_cast<INT32>(relation::numa_node);
        out.push_back(e);
    }
    // Only the number of distinct package ids is passed on, not the ids.
    for (size_t i = 0; i < packages.size(); i++) {
        topology_entry e;
        e.rel = static_cast<INT32>(relation::processor_package);
        out.push_back(e);
    }
    // Entries always come out as nodes, packages, cores, then caches.
    out.insert(out.end(), cores.begin(), cores.end());
    out.insert(out.end(), caches.begin(), caches.end());
    return true;
}

bool list_loaded_modules(std::vector<std::string>& out, int& error, size_t limit)
{
    out.clear();
    error = 0;
    FILE* f = std::fopen("/proc/self/maps", "r");
    if (f == nullptr) {
        error = errno ? errno : ENOENT;
        return false;
    }
    std::set<std::string> seen;
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t n;
    // getline() allocates the buffer and enlarges it as needed, so it is reused for each line and
    // freed once after the loop, also when the limit ends it.
    while ((n = getline(&line, &capacity, f)) > 0 && out.size() < limit) {
        // address perms offset dev inode [path]
        char perms[8] = {0};
        int path_at = 0;
        // %n stores where the path starts but isn't counted in the result, so 1 means that perms
        // was read. path_at stays 0 when the line ends too early.
        if (std::sscanf(line, "%*s %7s %*s %*s %*s %n", perms, &path_at) < 1 || path_at <= 0)
            continue;
        if (std::strchr(perms, 'x') == nullptr)
            continue;
        std::string path(line + path_at);
        while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
            path.pop_back();
        // Drops anonymous mappings, whose path is empty, and kernel names in brackets such as
        // [vdso].
        if (path.empty() || path[0] != '/')
            continue;
        // One file can have several executable mappings; only the first adds its name, which keeps
        // the order of first mapping.
        if (seen.insert(path).second)
            out.push_back(path);
    }
    std::free(line);
    std::fclose(f);
    return true;
}

}  // namespace cpu_id

// The processor object (cpu.h): probing, the extension flags and their
// parameters, the loaded modules' report and the size texts. View thread.
#include "object/cpu.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "base/mem.h"
#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/root.h"
#include "platform/cpu_id.h"
#include "platform/system_error.h"

// The first c_cpu constructed registers itself here and its destructor clears the pointer; later
// instances leave it alone.
c_cpu* g_cpu = nullptr;

namespace {

constexpr FLOAT32 INT32_LOW = -2147483648.0f;
constexpr FLOAT32 INT32_HIGH = 2147483647.0f;
constexpr INT32 STRING_LOCKED = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 BOOL_LOCKED = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 INT32_LOCKED = param_type::Int32 | PARAM_TYPE_LOCKED;

// The instruction-set extensions, in parameter order: the member stem, the
// parameter name stem and the name in the start report. Each gives three
// rows (name_has, name_allow, name_use) and the members of the same names.
#define CPU_EXTENSIONS(EXT)        \
    EXT(SSE, "SSE", "SSE")         \
    EXT(SSE2, "SSE2", "SSE2")      \
    EXT(SSE3, "SSE3", "SSE3")      \
    EXT(SSSE3, "SSSE3", "SSSE3")   \
    EXT(SSE4_a, "SSE4_a", "SSE4.a") \
    EXT(SSE4_1, "SSE4_1", "SSE4.1") \
    EXT(SSE4_2, "SSE4_2", "SSE4.2") \
    EXT(AVX, "AVX", "AVX")         \
    EXT(AVX2, "AVX2", "AVX2")      \
    EXT(AVX512, "AVX512", "AVX512")

// The rows before the extensions: the storage each is bound to, then the
// description (type, name, default, initial value, minimum, maximum).
#define CPU_INFO_ROWS(ROW)                                                                  \
    ROW(&internal.vendor, STRING_LOCKED, "vendor", 0, 0, 0, 0)                              \
    ROW(&internal.brand, STRING_LOCKED, "name", 0, 0, 0, 0)                                 \
    ROW(&internal.is_64_bits, BOOL_LOCKED, "64_bits", 0, 0, 0, 1)                           \
    ROW(&internal.processor_cores, INT32_LOCKED, "core_physical_nb", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&internal.logical_processors, INT32_LOCKED, "core_logical_nb", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&internal.cache_L2_line, INT32_LOCKED, "cache_L2_line", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&internal.cache_L2_size, INT32_LOCKED, "cache_L2_size", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&internal.cache_L3_line, INT32_LOCKED, "cache_L3_line", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&internal.cache_L3_size, INT32_LOCKED, "cache_L3_size", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&cacheline_size, INT32_LOCKED, "cacheline_size", 0, 0, INT32_LOW, INT32_HIGH)

// The rows come from the same two macro lists as the storage in param_bind, which keeps
// description and value at the same index. An extension added to CPU_EXTENSIONS adds three rows
// here.
const c_param_def cpu_params[] = {
#define CPU_INFO_DEF(storage, ...) {__VA_ARGS__},
    CPU_INFO_ROWS(CPU_INFO_DEF)
#undef CPU_INFO_DEF
#define CPU_EXT_DEF(member, name, report)              \
    {BOOL_LOCKED, name "_has", 0, 0, 0, 1},            \
    {param_type::Bool, name "_allow", 1, 1, 0, 1},     \
    {BOOL_LOCKED, name "_use", 0, 0, 0, 1},
    CPU_EXTENSIONS(CPU_EXT_DEF)
#undef CPU_EXT_DEF
};
constexpr INT32 CPU_PARAM_NB = static_cast<INT32>(sizeof(cpu_params) / sizeof(cpu_params[0]));
// Ten information rows plus three for each of the ten extensions. The first extension row is
// therefore 40 - 30 = 10.
static_assert(CPU_PARAM_NB == 40, "the CPU object has 40 parameters");
// The first extension row.
constexpr INT32 CPU_EXT_FIRST_ROW = CPU_PARAM_NB - 3 * CPU_EXT_NB;

#define CPU_EXT_PARAM_NAME(member, name, report) name,
// This table and the ones below are expanded from the same list, so one index means the same
// extension in each: 7 is AVX in the names and in the has, allow and use members.
constexpr C_PCHAR ext_param_names[] = {CPU_EXTENSIONS(CPU_EXT_PARAM_NAME)};
#undef CPU_EXT_PARAM_NAME
static_assert(std::size(ext_param_names) == CPU_EXT_NB);
#define CPU_EXT_REPORT_NAME(member, name, report) report,
constexpr C_PCHAR ext_report_names[] = {CPU_EXTENSIONS(CPU_EXT_REPORT_NAME)};
#undef CPU_EXT_REPORT_NAME

#define CPU_EXT_MEMBER(member, name, report) &c_cpu::member##_has,
bool c_cpu::* const ext_has_members[] = {CPU_EXTENSIONS(CPU_EXT_MEMBER)};
#undef CPU_EXT_MEMBER
#define CPU_EXT_MEMBER(member, name, report) &c_cpu::member##_allow,
bool c_cpu::* const ext_allow_members[] = {CPU_EXTENSIONS(CPU_EXT_MEMBER)};
#undef CPU_EXT_MEMBER
#define CPU_EXT_MEMBER(member, name, report) &c_cpu::member##_use,
bool c_cpu::* const ext_use_members[] = {CPU_EXTENSIONS(CPU_EXT_MEMBER)};
#undef CPU_EXT_MEMBER

// CPUID numbers its extended leaves from here; get_leaf subtracts it to index leaves_extended.
constexpr UINT32 LEAF_EXTENDED = 0x80000000u;

inline bool bit(UINT32 word, int n)
{
    return (word >> n) & 1u;
}

// "%d * %s": a count and a size in its unit.
std::string count_times_size(INT32 count, INT32 size)
{
    o_str text;
    // A negative size is shown as 0, since the cast to unsigned would turn it into a huge number.
    format_byte_size(text, size > 0 ? static_cast<UINT64>(size) : 0);
    return std::to_string(count) + " * " + text.c_str();
}

}  // namespace

// ---------------------------------------------------------------------------
// Probe

const c_cpu::leaf* c_cpu::c_internal::get_leaf(UINT32 number) const
{
    // Leaf 0x80000002 becomes index 2 of the extended list. A leaf the processor didn't report
    // gives null. The pointer refers into a vector, so it is valid only until init refills that
    // vector.
    if (number >= LEAF_EXTENDED) {
        const UINT64 i = number - LEAF_EXTENDED;
        return i < leaves_extended.size() ? &leaves_extended[i] : nullptr;
    }
    return number < leaves.size() ? &leaves[number] : nullptr;
}

void c_cpu::c_internal::init()
{
    ::print_debug("c_cpu::c_internal::init() Begin");

    // Standard leaves.
    cpu_id::regs r = cpu_id::query(0, 0);
    // EAX of leaf 0 is the highest standard leaf number, which bounds the loop below.
    highest_leaf = static_cast<INT32>(r.eax);
    leaves.clear();
    // The counter has 64 bits so that the loop would still end if the highest leaf were
    // 0xFFFFFFFF; a 32-bit one would wrap to 0.
    for (UINT64 n = 0; n <= static_cast<UINT32>(highest_leaf); n++) {
        r = cpu_id::query(static_cast<UINT32>(n), 0);
        leaves.push_back({r.eax, r.ebx, r.ecx, r.edx});
    }

    // Vendor: EBX, EDX, ECX of leaf 0.
    char text[49] = {0};
    if (const leaf* l0 = get_leaf(0)) {
        // The registers are not in alphabetical order: on an Intel processor EBX holds "Genu", EDX
        // "ineI" and ECX "ntel".
        std::memcpy(text + 0, &l0->ebx, 4);
        std::memcpy(text + 4, &l0->edx, 4);
        std::memcpy(text + 8, &l0->ecx, 4);
        text[12] = '\0';
    }
    if (text[0] != '\0')
        vendor.set(text);
    genuine_intel = std::strcmp(text, "GenuineIntel") == 0;
    authentic_amd = std::strcmp(text, "AuthenticAMD") == 0;

    // This test is what allows the result of get_leaf(1) to be used without a null check; the test
    // against 6 does the same for leaf 7.
    if (highest_leaf > 0) {
        const leaf* l1 = get_leaf(1);
        leaf1_ecx = l1->ecx;
        leaf1_edx = l1->edx;
        // The fields are kept raw, without merging the extended parts. For EAX 0x000906EA:
        // stepping 10, model 14, family 6, type 0, extended model 9, extended family 0.
        stepping = l1->eax & 0xF;
        model = (l1->eax >> 4) & 0xF;
        family = (l1->eax >> 8) & 0xF;
        processor_type = (l1->eax >> 12) & 0x3;
        extended_model = (l1->eax >> 16) & 0xF;
        extended_family = (l1->eax >> 20) & 0xFF;
        brand_index = l1->ebx & 0xFF;
        if (highest_leaf > 6) {
            const leaf* l7 = get_leaf(7);
            leaf7_ebx = l7->ebx;
            leaf7_ecx = l7->ecx;
        }
    }

    // Extended leaves.
    r = cpu_id::query(LEAF_EXTENDED, 0);
    highest_leaf_extended = static_cast<INT32>(r.eax);
    const UINT32 highest_ext = static_cast<UINT32>(highest_leaf_extended);
    leaves_extended.clear();
    // When the reported maximum is below 0x80000000 the loop doesn't run and the list stays empty.
    // A maximum of 0x80000008 gives nine entries.
    for (UINT64 n = LEAF_EXTENDED; n <= highest_ext; n++) {
        r = cpu_id::query(static_cast<UINT32>(n), 0);
        leaves_extended.push_back({r.eax, r.ebx, r.ecx, r.edx});
    }
    if (highest_ext > LEAF_EXTENDED) {
        const leaf* e1 = get_leaf(LEAF_EXTENDED + 1);
        leaf_ext1_ecx = e1->ecx;
        leaf_ext1_edx = e1->edx;
    }
    // The brand text spans leaves 0x80000002 to 0x80000004, so the last of them must exist. Three
    // leaves of 16 bytes fill 48 characters, and the 49th element of text holds the terminator.
    if (highest_ext > LEAF_EXTENDED + 3) {
        std::memset(text, 0, sizeof text);
        for (UINT32 i = 0; i < 3; i++) {
            const leaf* l = get_leaf(LEAF_EXTENDED + 2 + i);
            std::memcpy(text + 16 * i + 0, &l->eax, 4);
            std::memcpy(text + 16 * i + 4, &l->ebx, 4);
            std::memcpy(text + 16 * i + 8, &l->ecx, 4);
            std::memcpy(text + 16 * i + 12, &l->edx, 4);
        }
        text[48] = '\0';
        if (text[0] != '\0')
            brand.set(text);
    }
    // 64 bytes is the fallback; where leaf 0x80000006 exists, the low byte of its ECX gives the L2
    // line size instead.
    cacheline_byte = 64;
    if (highest_ext >= LEAF_EXTENDED + 6)
        cacheline_byte = static_cast<UINT8>(get_leaf(LEAF_EXTENDED + 6)->ecx & 0xFF);

    enum_cpu();

    // Bit 29 of EDX in leaf 0x80000001 reports 64-bit long mode.
    is_64_bits = bit(leaf_ext1_edx, 29);
    ::print_debug("c_cpu::c_internal::init() End");
}

void c_cpu::c_internal::enum_cpu()
{
    std::vector<cpu_id::topology_entry> entries;
    int error = 0;
    if (!cpu_id::read_topology(entries, error)) {
        // The error goes into errno first so that the message printed next describes this failure.
        // The counts and cache sizes then keep the values they had.
        errno = error;
        ::print_error("Error %s", get_last_error_string());
        return;
    }
    apply_topology(entries);
}

void c_cpu::c_internal::apply_topology(const std::vector<cpu_id::topology_entry>& entries)
{
    INT32 numa_nodes = 0, packages = 0, cores = 0, logical = 0;
    INT32 l1d_count = 0, l1i_count = 0, l2_count = 0, l3_count = 0;
    // The sums have 64 bits because many caches added together can exceed a 32-bit value before
    // the division.
    INT64 l1d_sum = 0, l1i_sum = 0, l2_sum = 0, l3_sum = 0;

    for (const cpu_id::topology_entry& e : entries) {
        switch (static_cast<cpu_id::relation>(e.rel)) {
        case cpu_id::relation::processor_core:
            cores++;
            // Each core entry carries its own number of logical processors: four cores with two
            // each give cores 4 and logical 8.
            logical += static_cast<INT32>(e.logical_count);
            break;
        case cpu_id::relation::numa_node: numa_nodes++; break;
        case cpu_id::relation::processor_package: packages++; break;
        case cpu_id::relation::group: break;
        case cpu_id::relation::cache: {
            const auto type = static_cast<cpu_id::cache_kind>(e.cache_type);
            // Level 1 is counted separately for data and instructions. At levels 2 and 3 a pure
            // instruction cache is ignored.
            const bool unified_or_data = type == cpu_id::cache_kind::unified || type == cpu_id::cache_kind::data;
            if (e.cache_level == 1) {
                if (type == cpu_id::cache_kind::data) {
                    l1d_sum += e.cache_size;
                    l1d_count++;
                } else if (type == cpu_id::cache_kind::instruction) {
                    l1i_sum += e.cache_size;
                    l1i_count++;
                }
            } else if (e.cache_level == 2 && unified_or_data) {
                l2_sum += e.cache_size;
                l2_count++;
                // The line size isn't averaged: the last matching entry sets it.
                cache_L2_line = static_cast<INT32>(e.line_size);
            } else if (e.cache_level == 3 && unified_or_data) {
                l3_sum += e.cache_size;
                l3_count++;
                cache_L3_line = static_cast<INT32>(e.line_size);
            }
            break;
        }
        default: ::debug_break("Error: Unsupported LOGICAL_PROCESSOR_RELATIONSHIP value."); break;
        }
    }

    // The stored size is the average per cache, not the total: L2 caches of 1 MiB and 3 MiB give 2
    // MiB. With no entry of a kind the division is skipped and the member keeps its earlier value.
    if (l1d_count)
        cache_L1_data_size = static_cast<INT32>(l1d_sum / l1d_count);
    if (l1i_count)
        cache_L1_inst_size = static_cast<INT32>(l1i_sum / l1i_count);
    if (l2_count)
        cache_L2_size = static_cast<INT32>(l2_sum / l2_count);
    if (l3_count)
        cache_L3_size = static_cast<INT32>(l3_sum / l3_count);
    processor_cores = static_cast<UINT32>(cores);
    logical_processors = static_cast<UINT32>(logical);
    processor_packages = static_cast<UINT32>(packages);

    ::print_good_news("GetLogicalProcessorInformation results:");
    ::print_good_news("\tNUMA nodes: %d", numa_nodes);
    ::print_good_news("\tphysical processor packages: %d", packages);
    ::print_good_news("\tprocessor cores: %d", cores);
    ::print_good_news("\tlogical processors: %d", logical);
    o_str l1d, l1i;
    format_byte_size(l1d, cache_L1_data_size > 0 ? static_cast<UINT64>(cache_L1_data_size) : 0);
    format_byte_size(l1i, cache_L1_inst_size > 0 ? static_cast<UINT64>(cache_L1_inst_size) : 0);
    ::print_good_news("\tprocessor L1 cache: Data %d * %s / Inst. %d * %s", l1d_count, l1d.c_str(), l1i_count,
                      l1i.c_str());
    ::print_good_news("\tprocessor L2 cache: %s", count_times_size(l2_count, cache_L2_size).c_str());
    ::print_good_news("\tprocessor L3 cache: %s", count_times_size(l3_count, cache_L3_size).c_str());
}

// ---------------------------------------------------------------------------
// c_cpu

c_factory_base* c_cpu::get_factory()
{
    static c_factory<c_cpu> factory("cpu", c_obj_ui::get_factory(), "CPU Info", "cpu", nullptr);
    return &factory;
}

c_cpu::c_cpu(c_factory_base* factory) : c_obj_ui(factory)
{
    // The order matters: init fills the leaf registers, derive_flags turns them into the has
    // flags, and update needs those to set the use flags.
    internal.init();
    derive_flags(cpu_id::read_xcr0());
    // The size is copied from the probe's byte into the member that the "cacheline_size" parameter
    // is bound to.
    cacheline_size = internal.cacheline_byte;

    ::print_good_news("CPU String: %s", internal.vendor.c_str());
    ::print_good_news("CPU Brand String: %s", internal.brand.c_str());
    ::print_good_news("Logical CPU count = %d (%d socket, %d core)", static_cast<INT32>(internal.logical_processors),
                      static_cast<INT32>(internal.processor_packages), static_cast<INT32>(internal.processor_cores));
    std::string supports;
    for (INT32 i = 0; i < CPU_EXT_NB; i++)
        if (*ext_has(i)) {
            supports += ext_report_names[i];
            supports += ' ';
        }
    ::print_good_news("CPU Supports : %s", supports.c_str());
    // The use flags are settled before the instance is published below, so the memory layer can't
    // read them half made.
    update();

    if (g_cpu == nullptr) {
        g_cpu = this;
        // The copies of the memory layer read the flags and sizes of the one
        // instance.
        mem_cpu_caps_read = [](mem_cpu_caps& out) {
            // The lambda captures nothing and looks up g_cpu at each call, so a later change of
            // the use flags shows in the next read. Without an instance it returns false and
            // leaves out untouched.
            if (g_cpu == nullptr)
                return false;
            out.avx2_use = g_cpu->AVX2_use;
            out.sse41_use = g_cpu->SSE4_1_use;
            out.cache_L2_size = g_cpu->internal.cache_L2_size;
            out.cache_L3_size = g_cpu->internal.cache_L3_size;
            out.processor_cores = g_cpu->internal.processor_cores;
            return true;
        };
        // The memory layer aligns on it by default; a size that can't be an
        // alignment leaves the layer on its own default.
        const UINT32 line = static_cast<UINT32>(cacheline_size);
        // An alignment must be a power of two and at least the size of a pointer: 64 passes, while
        // 0 and 48 are refused.
        if (line >= sizeof(void*) && std::has_single_bit(line))
            mem_cacheline_size = line;
    }
    param_init_with(cpu_params, CPU_PARAM_NB);
}

c_cpu::~c_cpu()
{
    // Only the registered instance takes the hooks back; destroying a second one must not cut the
    // memory layer off from the first.
    if (g_cpu == this) {
        g_cpu = nullptr;
        mem_cpu_caps_read = nullptr;
        mem_cacheline_size = 0;
    }
}

void c_cpu::derive_flags(UINT64 xcr0)
{
    const UINT32 ecx1 = internal.leaf1_ecx;
    const UINT32 edx1 = internal.leaf1_edx;
    mmx_has = bit(edx1, 23);
    SSE_has = bit(edx1, 25);
    SSE2_has = bit(edx1, 26);
    SSE3_has = bit(ecx1, 0);
    SSSE3_has = bit(ecx1, 9);
    // The bit is read from an extended leaf and is trusted only on a processor whose vendor text
    // is "AuthenticAMD".
    SSE4_a_has = internal.authentic_amd && bit(internal.leaf_ext1_ecx, 6);
    SSE4_1_has = bit(ecx1, 19);
    SSE4_2_has = bit(ecx1, 20);
    // The processor bit alone isn't enough. Bit 27 says the system has enabled XSAVE, bit 28 that
    // the processor has AVX, and XCR0 bits 1 and 2 (mask 0x6) that the system saves the XMM and
    // YMM registers. An XCR0 of 0x3 fails, 0x7 passes.
    const bool avx = bit(ecx1, 27) && bit(ecx1, 28) && (xcr0 & 0x6) == 0x6;
    AVX_has = avx;
    // AVX2 builds on the same register state, so it needs the whole AVX test as well as its own
    // bit in leaf 7.
    AVX2_has = avx && bit(internal.leaf7_ebx, 5);
    AVX512_has = avx && (xcr0 & 0xE6) == 0xE6;
}

C_PCHAR c_cpu::ext_param_name(INT32 i)
{
    return i >= 0 && i < CPU_EXT_NB ? ext_param_names[i] : "";
}

C_PCHAR c_cpu::ext_report_name(INT32 i)
{
    return i >= 0 && i < CPU_EXT_NB ? ext_report_names[i] : "";
}

bool* c_cpu::ext_has(INT32 i)
{
    // Gives a pointer to the flag itself, so callers can write through it and param_bind can bind
    // it. An index outside the table gives null, which callers looping below CPU_EXT_NB needn't
    // test.
    return i >= 0 && i < CPU_EXT_NB ? &(this->*ext_has_members[i]) : nullptr;
}

bool* c_cpu::ext_allow(INT32 i)
{
    return i >= 0 && i < CPU_EXT_NB ? &(this->*ext_allow_members[i]) : nullptr;
}

bool* c_cpu::ext_use(INT32 i)
{
    return i >= 0 && i < CPU_EXT_NB ? &(this->*ext_use_members[i]) : nullptr;
}

void c_cpu::update()
{
    // An extension is in use when the processor has it and the allow flag permits it. The use
    // flags are derived, so update must run again after an allow flag changes.
    for (INT32 i = 0; i < CPU_EXT_NB; i++)
        *ext_use(i) = *ext_has(i) && *ext_allow(i);
    // The global copy has to follow AVX_use, here and in disable_extensions, or code that reads it
    // would disagree with the object.
    cpu_avx_in_use = AVX_use;
}

void c_cpu::disable_extensions()
{
    // The has flags stay as probed. Clearing allow as well as use keeps the extensions off when
    // update runs later.
    for (INT32 i = 0; i < CPU_EXT_NB; i++) {
        *ext_allow(i) = false;
        *ext_use(i) = false;
    }
    cpu_avx_in_use = false;
    ::print_debug("SHIFT on: disabling most extension");
}

void c_cpu::param_bind()
{
    // The initialiser fills the first ten entries in row order and the loop below sets the other
    // thirty.
    void* values[CPU_PARAM_NB] = {
#define CPU_INFO_VALUE(storage, ...) storage,
        CPU_INFO_ROWS(CPU_INFO_VALUE)
#undef CPU_INFO_VALUE
    };
    for (INT32 i = 0; i < CPU_EXT_NB; i++) {
        // The three rows of an extension stand together in the order has, allow, use. AVX, index
        // 7, takes rows 31, 32 and 33.
        values[CPU_EXT_FIRST_ROW + 3 * i + 0] = ext_has(i);
        values[CPU_EXT_FIRST_ROW + 3 * i + 1] = ext_allow(i);
        values[CPU_EXT_FIRST_ROW + 3 * i + 2] = ext_use(i);
    }
    // The smaller count bounds the loop, so neither the values array nor the parameter list is
    // read past its end.
    const INT32 n = _params.nb < CPU_PARAM_NB ? _params.nb : CPU_PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_cpu::c_init()
{
    // A repeated call does nothing while an instance lives.
    if (g_cpu)
        return;
    // The returned object isn't stored here because the constructor registers itself in g_cpu.
    c_obj_ui::obj_new<c_cpu>(c_root::pref_node());
}

void c_cpu::c_free()
{
    // The pointer must still be set during the delete, since the destructor compares it with
    // itself before unplugging the memory layer. With no instance the delete does nothing.
    delete g_cpu;
    g_cpu = nullptr;
}

// ---------------------------------------------------------------------------
// Loaded modules

namespace {

// The position of a key is its index in a module's version array, so the order here must not
// change separately from code that uses fixed indexes through version_key.
constexpr C_PCHAR version_keys[c_module_details::VERSION_KEY_NB] = {
    "Comments",     "CompanyName",      "FileDescription", "FileVersion",  "InternalName", "LegalCopyright",
    "LegalTrademarks", "OriginalFilename", "PrivateBuild",  "ProductName", "ProductVersion", "SpecialBuild"};

INT32 version_key_index(C_PCHAR key)
{
    if (key == nullptr)
        return -1;
    // The comparison is exact, including case: "fileversion" gives -1.
    for (INT32 i = 0; i < c_module_details::VERSION_KEY_NB; i++)
        if (std::strcmp(version_keys[i], key) == 0)
            return i;
    return -1;
}

// The version numbers after ".so." in a shared object's name ("1.2.13" in
// "libz.so.1.2.13"); empty when there are none.
std::string so_version_of(const std::string& base)
{
    // The last ".so." is taken, so an earlier one in the name doesn't matter. "libz.so" has none
    // and gives an empty text.
    const size_t at = base.rfind(".so.");
    if (at == std::string::npos)
        return std::string();
    const std::string tail = base.substr(at + 4);
    // The tail must hold digits and dots alone: "libstdc++.so.6.0.30-gdb.py" leaves
    // "6.0.30-gdb.py", which is refused as a whole.
    if (tail.empty() || tail.find_first_not_of("0123456789.") != std::string::npos)
        return std::string();
    return tail;
}

}  // namespace

C_PCHAR c_module_details::version_key(INT32 i)
{
    return i >= 0 && i < VERSION_KEY_NB ? version_keys[i] : "";
}

c_module_details::c_module_details(C_PCHAR full_file_name)
{
    // A null name is reported and the details are left unfilled.
    if (full_file_name == nullptr) {
        ::print_error("%s() received a NULL file name", "c_module_details::c_module_details");
        return;
    }
    file_name.set(full_file_name);
    const char* slash = std::strrchr(full_file_name, '/');
    // A name without a slash is already a base name and is taken whole.
    base_name.set(slash ? slash + 1 : full_file_name);
    base_name_copy.set_str(base_name);

    const std::string base = base_name.c_str();
    const std::string numbers = so_version_of(base);
    // The index is used unchecked, so these literals must be spelled as in version_keys; an
    // unknown key would give -1 and index before the array. Both version texts come from the file
    // name, and the keys not set here stay unfilled.
    version[version_key_index("FileVersion")].set(numbers.c_str());
    version[version_key_index("ProductVersion")].set(numbers.c_str());
    version[version_key_index("InternalName")].set_str(base_name);
    version[version_key_index("OriginalFilename")].set_str(base_name);
}

void c_module_details::get_version_string(o_str& target, C_PCHAR key) const
{
    const INT32 i = version_key_index(key);
    if (i < 0) {
        // An unknown or null key empties the target, so no text from an earlier query remains in
        // it.
        target.clear();
        return;
    }
    target.set_str(version[i]);
}

void print_loaded_modules()
{
    std::vector<std::string> modules;
    int error = 0;
    if (!cpu_id::list_loaded_modules(modules, error, 1024)) {
        // As in enum_cpu, errno is set first for the error text, and nothing is listed after a
        // failure.
        errno = error;
        ::print_error("%s() can't list the modules of the process: %s", "print_loaded_modules",
                      get_last_error_string());
        return;
    }
    for (const std::string& name : modules) {
        c_module_details details(name.c_str());
        o_str product, file, internal_name;
        details.get_version_string(product, "ProductVersion");
        details.get_version_string(file, "FileVersion");
        details.get_version_string(internal_name, "InternalName");
        ::print_good_news("%s %s (%s) %s", details.file_name.c_str(), product.c_str(), file.c_str(),
                          internal_name.c_str());
    }
}

// ---------------------------------------------------------------------------
// Helpers

void format_byte_size(o_str& target, UINT64 bytes)
{
    static const C_PCHAR units[] = {"B", "KiB", "MiB", "GiB"};
    INT32 unit = 0;
    UINT64 scale = 1;
    // The unit grows while at least one whole larger unit fits, up to GiB. 262144 bytes stop at
    // scale 1024 and give "256 KiB"; 2 TiB give "2048 GiB".
    while (unit < 3 && bytes / (scale * 1024) >= 1) {
        scale *= 1024;
        unit++;
    }
    char text[64];
    // The division is between integers, so the fraction is dropped before the cast: 1536 bytes
    // give "1 KiB".
    std::snprintf(text, sizeof text, "%.24g %s", static_cast<double>(bytes / scale), units[unit]);
    target.add(text);
}

INT32 count_set_bits(UINT64 mask)
{
    // A mask of 0 gives 0, and 0xF0 gives 4.
    return std::popcount(mask);
}

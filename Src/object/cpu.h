#pragma once
// c_cpu: what the system knows of the processor it runs on (vendor, brand,
// cores, caches, SIMD extensions). For each extension it keeps three flags:
// `_has` (detected), `_allow` (permitted by the user, a saved parameter) and
// `_use` (has and allow, recomputed by update at each frame start). Code with
// several variants of a routine reads the use flags and the counts from the
// one instance, so an extension can be switched off at run time.
//
// Also kept here: the list of modules loaded in the process, the byte-size
// text and a bit count.
#include <vector>

#include "base/mem_copy.h"
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

namespace cpu_id {
struct topology_entry;
}


// Number of SIMD extensions with has / allow / use flags.
constexpr INT32 CPU_EXT_NB = 10;

class c_cpu : public c_obj_ui {
public:
    // One CPUID leaf.
    struct leaf {
        UINT32 eax = 0;
        UINT32 ebx = 0;
        UINT32 ecx = 0;
        UINT32 edx = 0;
    };
    static_assert(sizeof(leaf) == 16, "a leaf record is 16 bytes");

    // The probe results.
    class c_internal {
    public:
        o_str vendor;
        o_str brand;
        bool is_64_bits = false;
        INT32 cache_L1_data_size = 0;   // averages, bytes
        INT32 cache_L1_inst_size = 0;
        INT32 cache_L2_line = 0;
        INT32 cache_L2_size = 0;
        INT32 cache_L3_line = 0;
        INT32 cache_L3_size = 0;
        UINT32 stepping = 0;
        UINT32 model = 0;
        UINT32 family = 0;
        UINT32 processor_type = 0;
        UINT32 extended_model = 0;
        UINT32 extended_family = 0;
        UINT32 brand_index = 0;
        UINT8 cacheline_byte = 0;
        UINT32 processor_cores = 0;
        UINT32 logical_processors = 0;
        UINT32 processor_packages = 0;
        INT32 highest_leaf = 0;
        INT32 highest_leaf_extended = 0;  // compare as unsigned
        bool genuine_intel = false;
        bool authentic_amd = false;
        UINT32 leaf1_ecx = 0;
        UINT32 leaf1_edx = 0;
        UINT32 leaf7_ebx = 0;
        UINT32 leaf7_ecx = 0;
        UINT32 leaf_ext1_ecx = 0;
        UINT32 leaf_ext1_edx = 0;
        std::vector<leaf> leaves;           // 0 .. highest_leaf
        std::vector<leaf> leaves_extended;  // 0x80000000 .. highest_leaf_extended

        // Probes the processor (CPUID), then the layout (enum_cpu).
        void init();
        // Reads the layout of cores and caches and takes it in.
        void enum_cpu();
        // Takes in a layout: counts, averages and the report lines.
        void apply_topology(const std::vector<cpu_id::topology_entry>& entries);
        // The recorded standard or extended leaf; null when not recorded.
        const leaf* get_leaf(UINT32 number) const;
    };

    explicit c_cpu(c_factory_base* factory = get_factory());
    ~c_cpu() override;
    static c_factory_base* get_factory();

    // Use flags = has and allow; cpu_avx_in_use = AVX_use.
    void update() override;
    void param_bind() override;

    // Derives the has flags from the probe results and XCR0.
    void derive_flags(UINT64 xcr0);
    // Clears every allow and use flag and cpu_avx_in_use (start with SHIFT
    // held), with the debug line "SHIFT on: disabling most extension".
    void disable_extensions();

    // Creates the one instance under the preferences node when none exists.
    static void c_init();
    // Destroys it; the process-wide pointer becomes null.
    static void c_free();

    // Names of the extensions, as in the parameter names ("SSE4_1") and as
    // in the report ("SSE4.1").
    static C_PCHAR ext_param_name(INT32 i);
    static C_PCHAR ext_report_name(INT32 i);
    // The flags of extension i (0 .. 9); null outside.
    bool* ext_has(INT32 i);
    bool* ext_allow(INT32 i);
    bool* ext_use(INT32 i);

    bool mmx_has = false;
    // Use flags.
    bool SSE_use = false;
    bool SSE2_use = false;
    bool SSE3_use = false;
    bool SSSE3_use = false;
    bool SSE4_a_use = false;
    bool SSE4_1_use = false;
    bool SSE4_2_use = false;
    bool AVX_use = false;
    bool AVX2_use = false;
    bool AVX512_use = false;
    // Allow flags.
    bool SSE_allow = false;
    bool SSE2_allow = false;
    bool SSE3_allow = false;
    bool SSSE3_allow = false;
    bool SSE4_a_allow = false;
    bool SSE4_1_allow = false;
    bool SSE4_2_allow = false;
    bool AVX_allow = false;
    bool AVX2_allow = false;
    bool AVX512_allow = false;
    // Has flags.
    bool SSE_has = false;
    bool SSE2_has = false;
    bool SSE3_has = false;
    bool SSSE3_has = false;
    bool SSE4_a_has = false;
    bool SSE4_1_has = false;
    bool SSE4_2_has = false;
    bool AVX_has = false;
    bool AVX2_has = false;
    bool AVX512_has = false;

    c_internal internal;
    INT32 cacheline_size = 0;
};

// The one instance (null before c_init and after c_free).
extern c_cpu* g_cpu;

// One module of the process while it is printed. A module is known by the
// file the process maps; on this system its version texts come from the
// version numbers of a shared object's file name ("libz.so.1.2.13" gives
// "1.2.13" as file and product version) and the base name, since executable
// files carry no version resource.
class c_module_details {
public:
    explicit c_module_details(C_PCHAR full_file_name);

    // The version texts, by their key name, in this order.
    static constexpr INT32 VERSION_KEY_NB = 12;
    static C_PCHAR version_key(INT32 i);

    // The text of a version key ("ProductVersion", ...); emptied when the
    // record has none under that key.
    void get_version_string(o_str& target, C_PCHAR key) const;

    o_str base_name;
    o_str base_name_copy;
    o_str file_name;
    UINT16 language = 0;
    UINT16 code_page = 0;
    o_str version[VERSION_KEY_NB];
    UINT32 last_error = 0;
};

// Prints one good-news line per module of the process: the full file name,
// "ProductVersion", "FileVersion" and "InternalName".
void print_loaded_modules();

// Appends the count in the largest of "B", "KiB", "MiB", "GiB" that leaves a
// value of at least 1, as a whole number rounded down, a blank and the unit.
void format_byte_size(o_str& target, UINT64 bytes);

// Number of set bits.
INT32 count_set_bits(UINT64 mask);

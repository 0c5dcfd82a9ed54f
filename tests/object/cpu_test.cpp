// CPU information: the probe on made-up processors and on this machine, the
// flags and their parameters, the layout of cores and caches (from entries
// and from a sysfs tree written by hand), the module list, the byte-size
// text and the alert sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/mem.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/root.h"
#include "platform/cpu_id.h"
#include "base/print_probe.h"

namespace {

// ---------------------------------------------------------------------------
// A made-up processor answering CPUID.

std::map<UINT32, cpu_id::regs> fake_leaves;
// The register value that fake_read_xcr0 hands to the probe. It lives beside fake_leaves for the
// whole test program, so a test sets both before it installs the fake source, or it reads what the
// previous test left.
UINT64 fake_xcr0 = 0;

// The second argument, the subleaf, is ignored, so a leaf such as 7 answers the same for any
// subleaf. Leaves that a setup doesn't describe read as four zero registers.
cpu_id::regs fake_query(UINT32 leaf, UINT32)
{
    // Like the processor: nothing above the highest leaf of each range.
    const UINT32 range = leaf & 0x80000000u;
    // The first leaf of a range, 0 or 0x80000000, carries the highest leaf of that range in eax.
    // With the AMD setup, a query for 0x80000006 finds 0x80000004 there and gets zeros. Looking up
    // with find keeps a query from adding entries to the map.
    auto top = fake_leaves.find(range);
    const UINT32 highest = top == fake_leaves.end() ? 0 : top->second.eax;
    if (top == fake_leaves.end() || leaf > highest)
        return cpu_id::regs{};
    auto it = fake_leaves.find(leaf);
    return it == fake_leaves.end() ? cpu_id::regs{} : it->second;
}

UINT64 fake_read_xcr0()
{
    return fake_xcr0;
}

// Reads exactly four bytes and needs no terminator among them. The copy keeps the bytes in memory
// order, so on a little-endian machine the first character lands in the low byte, which is how
// CPUID packs its text.
UINT32 text_word(const char* text)
{
    UINT32 w = 0;
    std::memcpy(&w, text, 4);
    return w;
}

// CPUID spreads the vendor over ebx, edx, ecx in that order, not alphabetically: "Genu", "ineI",
// "ntel" for "GenuineIntel". eax isn't touched, so a highest leaf set beforehand stays. The text
// must hold at least twelve characters.
void fake_vendor(const char* twelve)
{
    cpu_id::regs& r = fake_leaves[0];
    r.ebx = text_word(twelve);
    r.edx = text_word(twelve + 4);
    r.ecx = text_word(twelve + 8);
}

// Fills leaves 0x80000002 to 0x80000004 with 48 bytes, padded with zeros, and cuts longer text at
// 48. "Made-up AMD processor" has 21 characters: 16 go to the first leaf, 5 to the second, and the
// third is all zeros. The setup must announce at least 0x80000004 as its highest extended leaf, or
// fake_query hides part of the text.
void fake_brand(const char* text)
{
    char bytes[48] = {0};
    std::memcpy(bytes, text, std::min(std::strlen(text), sizeof bytes));
    for (UINT32 i = 0; i < 3; i++) {
        cpu_id::regs& r = fake_leaves[0x80000002u + i];
        r.eax = text_word(bytes + 16 * i);
        r.ebx = text_word(bytes + 16 * i + 4);
        r.ecx = text_word(bytes + 16 * i + 8);
        r.edx = text_word(bytes + 16 * i + 12);
    }
}

// Builds a register from bit numbers, each from 0 to 31: bits({0, 9}) is 0x201.
constexpr UINT32 bits(std::initializer_list<int> list)
{
    UINT32 w = 0;
    for (int b : list)
        w |= 1u << b;
    return w;
}

// An AMD processor with AVX2, SSE4a, no leaf 0x80000006.
void fake_amd_without_line_leaf()
{
    // The map outlives a test, so leaves of the previous processor would otherwise show through
    // wherever this setup writes nothing.
    fake_leaves.clear();
    fake_leaves[0].eax = 7;
    fake_vendor("AuthenticAMD");
    // Stepping 2, model 1, family 0xF, type 1, extended model 3 and extended family 8 pack into
    // 0x831F12. The fields all differ from their neighbours, so a wrong shift or mask in the probe
    // shows up in the test's checks.
    fake_leaves[1].eax = 2 | (1u << 4) | (0xFu << 8) | (1u << 12) | (3u << 16) | (8u << 20);
    // The brand index is the low byte, 0x11. The other bits are filled so that a probe which
    // forgets to mask them fails.
    fake_leaves[1].ebx = 0xABCD0011;
    // CPUID's bits for SSE3, SSSE3, SSE4.1, SSE4.2, OSXSAVE and AVX, in that order. OSXSAVE tells
    // that XCR0 can be read, which AVX detection depends on.
    fake_leaves[1].ecx = bits({0, 9, 19, 20, 27, 28});
    fake_leaves[1].edx = bits({23, 25, 26});
    fake_leaves[7].ebx = bits({5});
    // High enough for the brand text and below 0x80000006, so the cache line size can't be read
    // and the probe has to fall back to 64.
    fake_leaves[0x80000000u].eax = 0x80000004u;
    fake_leaves[0x80000001u].ecx = bits({6});
    fake_leaves[0x80000001u].edx = bits({29});
    fake_brand("Made-up AMD processor");
    // Bits 0 to 2: the x87, SSE and AVX states are saved by the system, the AVX-512 states aren't.
    fake_xcr0 = 0x7;
}

// An Intel processor with AVX-512 state enabled and 128-byte lines.
void fake_intel_with_avx512()
{
    fake_leaves.clear();
    fake_leaves[0].eax = 0xD;
    fake_vendor("GenuineIntel");
    fake_leaves[1].ecx = bits({0, 9, 19, 20, 27, 28});
    fake_leaves[1].edx = bits({23, 25, 26});
    // Bit 5 is AVX2 and bit 16 is the AVX-512 foundation.
    fake_leaves[7].ebx = bits({5, 16});
    fake_leaves[0x80000000u].eax = 0x80000008u;
    fake_leaves[0x80000001u].ecx = bits({6});  // not SSE4a on Intel
    fake_leaves[0x80000001u].edx = bits({29});
    // The line size is the low byte: 0x80 is 128.
    fake_leaves[0x80000006u].ecx = 0x01006080;
    fake_brand("Made-up Intel processor");
    // Bits 0 to 2 and 5 to 7. AVX-512 needs all three of the upper bits on top of the SSE and AVX
    // ones; the flags test clears some of them to see AVX-512 go.
    fake_xcr0 = 0xE7;
}

// ---------------------------------------------------------------------------
// This machine, as the kernel describes it.

std::set<std::string> proc_cpuinfo_flags()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("flags", 0) == 0) {
            // The first "flags" line, that of the first processor listed, is the one used.
            // Splitting it into words lets a test look up "sse" without matching "sse2".
            std::istringstream words(line.substr(line.find(':') + 1));
            std::set<std::string> out;
            std::string w;
            while (words >> w)
                out.insert(w);
            return out;
        }
    // An empty set means that the file or the line is absent; the test on this machine then skips
    // itself.
    return {};
}

std::string proc_cpuinfo_field(const std::string& name)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    // The first line that begins with the name wins, so a name that is also the start of an
    // earlier field's name would give that field's value.
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) {
            std::string value = line.substr(line.find(':') + 1);
            const size_t first = value.find_first_not_of(" \t");
            const size_t last = value.find_last_not_of(" \t");
            return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        }
    return std::string();
}

// Takes off spaces at both ends, as a processor may pad its brand text, whereas proc_cpuinfo_field
// returns the kernel's text already trimmed. Text of nothing but spaces gives an empty string.
std::string trimmed(const char* text)
{
    std::string s = text;
    const size_t first = s.find_first_not_of(' ');
    const size_t last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// format_byte_size appends to the text it is given, so each call starts from a fresh one.
std::string byte_size(UINT64 n)
{
    o_str text;
    format_byte_size(text, n);
    return text.c_str();
}

class Cpu : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // c_init keeps an instance that already exists, so one left by an earlier test would stop
        // make() from probing again.
        c_cpu::c_free();
        // The parent under which the CPU object is expected to appear; FactoryAndPlaceInTheTree
        // checks its branches.
        pref = c_obj_ui::obj_new<c_node_ui>(c_root::root);
        ASSERT_NE(pref, nullptr);
        pref->set_name_ui("NODE_PREF");
        saved_avx_in_use = cpu_avx_in_use;
    }
    // Tests of this fixture may return early or leave the fake source installed, and count on this
    // to put the real processor back. The CPU object goes before the base class takes the object
    // model down.
    void TearDown() override
    {
        cpu_id::set_query_source(nullptr, nullptr);
        c_cpu::c_free();
        cpu_avx_in_use = saved_avx_in_use;
        object_model_test::TearDown();
    }
    // The processor is probed during this call, so a fake source has to be installed before it.
    // The object belongs to the global g_cpu and is released by c_free, not by the caller.
    c_cpu* make()
    {
        c_cpu::c_init();
        return g_cpu;
    }
    c_node_ui* pref = nullptr;
    bool saved_avx_in_use = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// Probe of made-up processors

TEST(CpuProbe, AmdWithoutTheLineLeafReadsAsSpecifiedAndLinesAre64)
{
    fake_amd_without_line_leaf();
    cpu_id::set_query_source(fake_query, fake_read_xcr0);
    c_cpu::c_internal internal;
    internal.init();
    // This test has no fixture to clean up after it, so it puts the real processor back itself,
    // before the checks.
    cpu_id::set_query_source(nullptr, nullptr);

    EXPECT_STREQ(internal.vendor.c_str(), "AuthenticAMD");
    EXPECT_TRUE(internal.authentic_amd);
    EXPECT_FALSE(internal.genuine_intel);
    EXPECT_STREQ(internal.brand.c_str(), "Made-up AMD processor");
    EXPECT_EQ(internal.highest_leaf, 7);
    // The top bit is set, so the value is compared as unsigned.
    EXPECT_EQ(static_cast<UINT32>(internal.highest_leaf_extended), 0x80000004u);
    // Leaves 0 to 7 make eight entries, and 0x80000000 to 0x80000004 make five: the highest leaf
    // is included in both ranges.
    EXPECT_EQ(internal.leaves.size(), 8u);
    EXPECT_EQ(internal.leaves_extended.size(), 5u);
    EXPECT_EQ(internal.stepping, 2u);
    // The fields are kept raw: model 1 and extended model 3 stay apart here and aren't joined into
    // 0x31.
    EXPECT_EQ(internal.model, 1u);
    EXPECT_EQ(internal.family, 0xFu);
    EXPECT_EQ(internal.processor_type, 1u);
    EXPECT_EQ(internal.extended_model, 3u);
    EXPECT_EQ(internal.extended_family, 8u);
    EXPECT_EQ(internal.brand_index, 0x11u);
    EXPECT_EQ(internal.leaf7_ebx, bits({5}));
    EXPECT_EQ(internal.leaf_ext1_ecx, bits({6}));
    EXPECT_EQ(internal.cacheline_byte, 64);  // no leaf 0x80000006
    EXPECT_TRUE(internal.is_64_bits);
}

TEST(CpuProbe, NoCpuidLeavesEverythingAtZero)
{
    fake_leaves.clear();
    fake_xcr0 = 0;
    cpu_id::set_query_source(fake_query, fake_read_xcr0);
    c_cpu::c_internal internal;
    internal.init();
    cpu_id::set_query_source(nullptr, nullptr);

    EXPECT_STREQ(internal.vendor.c_str(), "");
    EXPECT_STREQ(internal.brand.c_str(), "");
    // Leaf 0 is still stored, since a highest leaf of 0 includes leaf 0 itself. The extended range
    // gives nothing at all.
    EXPECT_EQ(internal.leaves.size(), 1u);
    EXPECT_TRUE(internal.leaves_extended.empty());
    EXPECT_EQ(internal.leaf1_ecx, 0u);
    EXPECT_EQ(internal.leaf1_edx, 0u);
    // The fallback of 64 holds here too, so the line size isn't zero even when the processor tells
    // nothing.
    EXPECT_EQ(internal.cacheline_byte, 64);
    EXPECT_FALSE(internal.is_64_bits);
}

TEST_F(Cpu, FlagsFromMadeUpProcessors)
{
    struct row {
        const char* name;
        void (*setup)();
        UINT64 xcr0;  // replaces the setup's when not ~0
        bool mmx;
        // The order is that of the extension indexes taken by ext_has, ext_allow and ext_use, so
        // has[7] is AVX and has[9] is AVX512.
        bool has[CPU_EXT_NB];  // SSE SSE2 SSE3 SSSE3 SSE4a SSE4.1 SSE4.2 AVX AVX2 AVX512
        INT32 line;
    };
    // The same Intel leaves are run with three XCR0 values. 0x3 lacks bit 2, so AVX, AVX2 and
    // AVX512 all go though CPUID announces them. 0x27 has bits 0, 1, 2 and 5 but not 6 and 7, so
    // AVX512 alone goes.
    const row rows[] = {
        {"amd", fake_amd_without_line_leaf, ~0ull, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 64},
        {"intel", fake_intel_with_avx512, ~0ull, true, {1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, 128},
        // The system doesn't save the AVX state: no AVX at all.
        {"intel no ymm", fake_intel_with_avx512, 0x3, true, {1, 1, 1, 1, 0, 1, 1, 0, 0, 0}, 128},
        // AVX-512 state partly enabled.
        {"intel partial", fake_intel_with_avx512, 0x27, true, {1, 1, 1, 1, 0, 1, 1, 1, 1, 0}, 128},
    };
    for (const row& r : rows) {
        r.setup();
        // Has to follow the setup, which writes its own XCR0.
        if (r.xcr0 != ~0ull)
            fake_xcr0 = r.xcr0;
        cpu_id::set_query_source(fake_query, fake_read_xcr0);
        // Made before the object, so that it catches what the start prints.
        print_probe probe;
        c_cpu* cpu = make();
        ASSERT_NE(cpu, nullptr) << r.name;
        EXPECT_EQ(cpu->mmx_has, r.mmx) << r.name;
        // Rebuilds the report's list as it is printed: the names in index order, each followed by
        // a space.
        std::string supports;
        for (INT32 i = 0; i < CPU_EXT_NB; i++) {
            EXPECT_EQ(*cpu->ext_has(i), r.has[i]) << r.name << " " << c_cpu::ext_param_name(i);
            if (r.has[i])
                supports += std::string(c_cpu::ext_report_name(i)) + " ";
        }
        EXPECT_EQ(cpu->cacheline_size, r.line) << r.name;
        EXPECT_TRUE(probe.has("CPU Supports : " + supports)) << r.name;
        EXPECT_TRUE(probe.has("CPU String: ")) << r.name;
        EXPECT_TRUE(probe.has("CPU Brand String: Made-up")) << r.name;
        EXPECT_TRUE(probe.has("Logical CPU count = ")) << r.name;
        EXPECT_TRUE(probe.has("c_cpu::c_internal::init() Begin"));
        EXPECT_TRUE(probe.has("c_cpu::c_internal::init() End"));
        // The allow defaults come after the first derivation of the use flags.
        EXPECT_FALSE(cpu_avx_in_use) << r.name;
        // The second derivation sees the allow flags on, and the copy in cpu_avx_in_use now
        // follows AVX.
        cpu->update();
        EXPECT_EQ(cpu_avx_in_use, r.has[7]) << r.name;
        // Without this the next row's make() would return this row's object. The next row also
        // expects cpu_avx_in_use to be false again after its start, although this row may have
        // left it true.
        c_cpu::c_free();
        cpu_id::set_query_source(nullptr, nullptr);
    }
}

// ---------------------------------------------------------------------------
// The object on this machine

TEST_F(Cpu, ThisMachineMatchesWhatTheKernelReports)
{
    c_cpu* cpu = make();
    ASSERT_NE(cpu, nullptr);
    const std::set<std::string> flags = proc_cpuinfo_flags();
    if (flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    struct row {
        INT32 index;
        const char* kernel_flag;
    };
    // The kernel calls SSE3 "pni". Index 4, SSE4a, is checked on its own below, and index 9,
    // AVX512, isn't compared with the kernel here.
    const row rows[] = {{0, "sse"},    {1, "sse2"},   {2, "pni"},    {3, "ssse3"},
                        {5, "sse4_1"}, {6, "sse4_2"}, {7, "avx"},    {8, "avx2"}};
    for (const row& r : rows)
        EXPECT_EQ(*cpu->ext_has(r.index), flags.count(r.kernel_flag) == 1) << r.kernel_flag;
    EXPECT_EQ(cpu->SSE4_a_has, flags.count("sse4a") == 1);
    EXPECT_EQ(cpu->mmx_has, flags.count("mmx") == 1);
    // "lm" is the kernel's name for long mode, the 64-bit mode.
    EXPECT_EQ(cpu->internal.is_64_bits, flags.count("lm") == 1);
    EXPECT_EQ(cpu->internal.vendor.c_str(), proc_cpuinfo_field("vendor_id"));
    EXPECT_EQ(trimmed(cpu->internal.brand.c_str()), proc_cpuinfo_field("model name"));

    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    EXPECT_EQ(static_cast<long>(cpu->internal.logical_processors), online);
    EXPECT_GE(cpu->internal.processor_cores, 1u);
    EXPECT_LE(cpu->internal.processor_cores, cpu->internal.logical_processors);
    EXPECT_GE(cpu->internal.processor_packages, 1u);
    EXPECT_GT(cpu->cacheline_size, 0);
}

TEST_F(Cpu, FactoryAndPlaceInTheTree)
{
    c_cpu* cpu = make();
    ASSERT_NE(cpu, nullptr);
    EXPECT_STREQ(cpu->get_class_name(), "cpu");
    EXPECT_STREQ(cpu->get_class_label(), "CPU Info");
    EXPECT_STREQ(cpu->get_file_ext(), "cpu");
    EXPECT_EQ(cpu->_root, pref);
    // One instance: a second start keeps it.
    c_cpu::c_init();
    EXPECT_EQ(g_cpu, cpu);
    // The second start must not hang a second object under the node either.
    EXPECT_EQ(pref->get_nb_branch(), 1);
    c_cpu::c_free();
    EXPECT_EQ(g_cpu, nullptr);
    EXPECT_EQ(pref->get_nb_branch(), 0);
}

TEST_F(Cpu, TheMemoryLayerAlignsOnTheCacheLine)
{
    fake_intel_with_avx512();  // 128-byte lines
    cpu_id::set_query_source(fake_query, fake_read_xcr0);
    c_cpu* cpu = make();
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(mem_cacheline_size, 128u);
    // 100 isn't a multiple of 128 and no alignment is asked for (0), so the address can be
    // expected on a 128-byte boundary because of the line size that the CPU object gave to the
    // memory layer.
    void* p = mem::malloc_aligned(100, 0, "cpu test");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
    mem::free_aligned(p, "cpu test");
    c_cpu::c_free();
    EXPECT_EQ(mem_cacheline_size, 0u);

    // A line size that can't be an alignment leaves the layer on its default.
    fake_leaves[0x80000006u].ecx = 0x01006030;  // 48
    // The fake source is still installed, so this second object reads the changed leaf. 48 isn't a
    // power of two: the object reports it as it is, while the memory layer's own value stays 0.
    cpu = make();
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->cacheline_size, 48);
    EXPECT_EQ(mem_cacheline_size, 0u);
}

TEST_F(Cpu, ParameterTable)
{
    c_cpu* cpu = make();
    ASSERT_NE(cpu, nullptr);
    // Ten parameters about the processor, then has, allow and use for each of ten extensions: 10 +
    // 3 * 10. A parameter added or moved changes the positions checked below.
    ASSERT_EQ(cpu->_params.nb, 40);
    const char* const first[10] = {"vendor",           "name",          "64_bits",       "core_physical_nb",
                                   "core_logical_nb",  "cache_L2_line", "cache_L2_size", "cache_L3_line",
                                   "cache_L3_size",    "cacheline_size"};
    const UINT32 first_types[10] = {param_type::String, param_type::String, param_type::Bool, param_type::Int32,
                                    param_type::Int32,  param_type::Int32,  param_type::Int32, param_type::Int32,
                                    param_type::Int32,  param_type::Int32};
    for (INT32 i = 0; i < 10; i++) {
        const c_param* p = cpu->_params.get_param(i);
        EXPECT_STREQ(p->get_name(), first[i]);
        EXPECT_EQ(p->get_type(), first_types[i]) << first[i];
        EXPECT_TRUE(p->is_locked()) << first[i];
        EXPECT_NE(p->value, nullptr) << first[i];
    }
    // Compares addresses, not text: the parameter has to refer to the object's own string, so that
    // it shows what the probe stored there.
    EXPECT_EQ(cpu->_params.get_param(0)->get_value_o_str(), &cpu->internal.vendor);
    EXPECT_EQ(cpu->_params.get_param(1)->get_value_o_str(), &cpu->internal.brand);
    EXPECT_EQ(cpu->_params.get_param_by_name("core_logical_nb")->get_value_as_int32(),
              static_cast<INT32>(cpu->internal.logical_processors));
    EXPECT_EQ(cpu->_params.get_param_by_name("cache_L3_size")->get_value_as_int32(), cpu->internal.cache_L3_size);
    EXPECT_EQ(cpu->_params.get_param_by_name("cacheline_size")->get_value_as_int32(), cpu->cacheline_size);

    const char* const endings[3] = {"_has", "_allow", "_use"};
    for (INT32 e = 0; e < CPU_EXT_NB; e++)
        for (INT32 k = 0; k < 3; k++) {
            // For AVX2, e is 8, so AVX2_allow (k = 1) sits at 10 + 24 + 1 = 35.
            const c_param* p = cpu->_params.get_param(10 + 3 * e + k);
            const std::string name = std::string(c_cpu::ext_param_name(e)) + endings[k];
            EXPECT_STREQ(p->get_name(), name.c_str());
            EXPECT_EQ(p->get_type(), static_cast<UINT32>(param_type::Bool)) << name;
            // Of the three, the allow flag is the one a user may change. The other two are results
            // and stay locked.
            EXPECT_EQ(p->is_locked(), k != 1) << name;
            bool* bound = k == 0 ? cpu->ext_has(e) : (k == 1 ? cpu->ext_allow(e) : cpu->ext_use(e));
            EXPECT_EQ(p->value, bound) << name;
            if (k == 1) {
                EXPECT_EQ(p->data->ina, 1.0f) << name;
                EXPECT_EQ(p->data->def, 1.0f) << name;
            }
        }
}

TEST_F(Cpu, AllowDefaultsApplyAndTheNextUpdateUsesWhatIsThere)
{
    c_cpu* cpu = make();
    ASSERT_NE(cpu, nullptr);
    for (INT32 i = 0; i < CPU_EXT_NB; i++) {
        EXPECT_TRUE(*cpu->ext_allow(i)) << c_cpu::ext_param_name(i);
        // Built before the defaults: nothing used yet.
        EXPECT_FALSE(*cpu->ext_use(i)) << c_cpu::ext_param_name(i);
    }
    cpu->update();
    // With all the allow flags on, use comes out equal to has, whatever this machine supports.
    for (INT32 i = 0; i < CPU_EXT_NB; i++)
        EXPECT_EQ(*cpu->ext_use(i), *cpu->ext_has(i)) << c_cpu::ext_param_name(i);
    EXPECT_EQ(cpu_avx_in_use, cpu->AVX_has);
}

TEST_F(Cpu, ClearingAnAllowTurnsTheUseOffAtTheNextUpdate)
{
    fake_intel_with_avx512();
    cpu_id::set_query_source(fake_query, fake_read_xcr0);
    c_cpu* cpu = make();
    ASSERT_NE(cpu, nullptr);
    cpu->update();
    // Stops here if the flag isn't on to begin with, since the checks that it turns off would then
    // prove nothing.
    ASSERT_TRUE(cpu->AVX2_use);

    c_param* allow = cpu->_params.get_param_by_name("AVX2_allow");
    ASSERT_NE(allow, nullptr);
    allow->set_value_num_from_bool(false);
    // Writing the allow flag doesn't derive anything by itself; use keeps its value until update()
    // runs.
    EXPECT_TRUE(cpu->AVX2_use);  // until the next frame start
    cpu->update();
    EXPECT_FALSE(cpu->AVX2_use);
    EXPECT_TRUE(cpu->AVX2_has);
    // The flags are derived one by one: AVX2 going off leaves AVX and its global copy on.
    EXPECT_TRUE(cpu->AVX_use);
    EXPECT_TRUE(cpu_avx_in_use);

    allow->set_value_num_from_bool(true);
    cpu->update();
    EXPECT_TRUE(cpu->AVX2_use);

    // Clearing AVX's allow also clears the copy the fills read.
    cpu->_params.get_param_by_name("AVX_allow")->set_value_num_from_bool(false);
    cpu->update();
    EXPECT_FALSE(cpu_avx_in_use);

    // The locked flags refuse writes.
    c_param* has = cpu->_params.get_param_by_name("AVX2_has");
    has->set_value_num_from_bool(false);
    EXPECT_TRUE(cpu->AVX2_has);
    c_param* use = cpu->_params.get_param_by_name("SSE_use");
    use->set_value_num_from_bool(false);
    EXPECT_TRUE(cpu->SSE_use);
}

TEST_F(Cpu, StartWithShiftClearsEveryAllowAndUse)
{
    fake_intel_with_avx512();
    cpu_id::set_query_source(fake_query, fake_read_xcr0);
    c_cpu* cpu = make();
    ASSERT_NE(cpu, nullptr);
    // Turns the use flags on first, so that the checks below show disable_extensions() clearing
    // them at once, without another update.
    cpu->update();
    print_probe probe;
    cpu->disable_extensions();
    EXPECT_TRUE(probe.has("SHIFT on: disabling most extension"));
    for (INT32 i = 0; i < CPU_EXT_NB; i++) {
        EXPECT_FALSE(*cpu->ext_allow(i));
        EXPECT_FALSE(*cpu->ext_use(i));
    }
    EXPECT_FALSE(cpu_avx_in_use);
    // What the processor has is a fact and isn't touched, which is what lets an extension be
    // allowed again later.
    EXPECT_TRUE(cpu->AVX2_has);

    // Frame starts keep them off until an allow is set again.
    cpu->update();
    EXPECT_FALSE(cpu->AVX2_use);
    cpu->_params.get_param_by_name("AVX2_allow")->set_value_from_str("ON");
    cpu->update();
    EXPECT_TRUE(cpu->AVX2_use);
    // AVX2 can come back while AVX stays off, and the global copy follows AVX, not AVX2.
    EXPECT_FALSE(cpu->AVX_use);
    EXPECT_FALSE(cpu_avx_in_use);
}

// ---------------------------------------------------------------------------
// Layout of cores and caches

TEST(CpuLayout, EntriesGiveCountsAveragesAndTheReport)
{
    using cpu_id::cache_kind;
    using cpu_id::relation;
    // One entry stands for one physical core and carries its number of threads. Two such entries
    // of 2 give the 4 logical processors expected below.
    auto core = [](UINT32 logical) {
        cpu_id::topology_entry e;
        e.rel = static_cast<INT32>(relation::processor_core);
        e.logical_count = logical;
        return e;
    };
    auto simple = [](relation r) {
        cpu_id::topology_entry e;
        e.rel = static_cast<INT32>(r);
        return e;
    };
    auto cache = [](UINT32 level, cache_kind type, UINT32 size, UINT32 line) {
        cpu_id::topology_entry e;
        e.rel = static_cast<INT32>(relation::cache);
        e.cache_level = level;
        e.cache_type = static_cast<INT32>(type);
        e.cache_size = size;
        e.line_size = line;
        return e;
    };
    // Sizes are averaged over the caches counted at a level: (1048576 + 524288) / 2 = 786432,
    // reported as 2 * 768 KiB. The entries not to be counted have odd sizes, so including one
    // would change the average.
    const std::vector<cpu_id::topology_entry> entries = {
        simple(relation::numa_node),
        simple(relation::processor_package),
        simple(relation::group),
        core(2),
        core(2),
        cache(1, cache_kind::data, 32768, 64),
        cache(1, cache_kind::data, 32768, 64),
        cache(1, cache_kind::instruction, 32768, 64),
        cache(1, cache_kind::instruction, 32768, 64),
        cache(1, cache_kind::unified, 999999, 64),       // not counted
        cache(2, cache_kind::unified, 1048576, 64),
        cache(2, cache_kind::unified, 524288, 128),      // last line size wins
        cache(2, cache_kind::instruction, 777777, 32),   // not counted
        cache(3, cache_kind::unified, 8388608, 64),
    };
    c_cpu::c_internal internal;
    internal.cache_L3_size = 5;  // overwritten: there is an L3
    print_probe probe;
    internal.apply_topology(entries);

    EXPECT_EQ(internal.processor_cores, 2u);
    EXPECT_EQ(internal.logical_processors, 4u);
    EXPECT_EQ(internal.processor_packages, 1u);
    EXPECT_EQ(internal.cache_L1_data_size, 32768);
    EXPECT_EQ(internal.cache_L1_inst_size, 32768);
    EXPECT_EQ(internal.cache_L2_size, 786432);
    EXPECT_EQ(internal.cache_L2_line, 128);
    EXPECT_EQ(internal.cache_L3_size, 8388608);
    EXPECT_EQ(internal.cache_L3_line, 64);

    EXPECT_TRUE(probe.has("GetLogicalProcessorInformation results:"));
    EXPECT_TRUE(probe.has("\tNUMA nodes: 1"));
    EXPECT_TRUE(probe.has("\tphysical processor packages: 1"));
    EXPECT_TRUE(probe.has("\tprocessor cores: 2"));
    EXPECT_TRUE(probe.has("\tlogical processors: 4"));
    EXPECT_TRUE(probe.has("\tprocessor L1 cache: Data 2 * 32 KiB / Inst. 2 * 32 KiB"));
    EXPECT_TRUE(probe.has("\tprocessor L2 cache: 2 * 768 KiB"));
    EXPECT_TRUE(probe.has("\tprocessor L3 cache: 1 * 8 MiB"));
    EXPECT_FALSE(probe.has("Unsupported"));
}

TEST(CpuLayout, MissingCachesKeepTheirSizesAndOddRelationsAreReported)
{
    cpu_id::topology_entry odd;
    odd.rel = 7;
    c_cpu::c_internal internal;
    // With no L3 entry there is nothing to average, so the size set beforehand survives. The
    // report then shows a count of 0 beside 12345 / 1024, cut down to 12 KiB.
    internal.cache_L3_size = 12345;
    print_probe probe;
    internal.apply_topology({odd});
    EXPECT_EQ(internal.cache_L3_size, 12345);
    EXPECT_EQ(internal.processor_cores, 0u);
    EXPECT_TRUE(probe.has("Error: Unsupported LOGICAL_PROCESSOR_RELATIONSHIP value."));
    EXPECT_TRUE(probe.has("\tprocessor L3 cache: 0 * 12 KiB"));
}

namespace {

// A sysfs tree written by hand.
class fake_sysfs {
public:
    fake_sysfs()
    {
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qvk_cpu_sysfs_XXXXXX";
        const char* made = mkdtemp(pattern);
        // An empty root marks a failed creation. The tests check it before they write, since the
        // paths would otherwise be relative to the current directory.
        root = made ? made : "";
    }
    ~fake_sysfs()
    {
        // With an error code, a failure to remove the tree is ignored instead of thrown out of the
        // destructor.
        std::error_code ec;
        if (!root.empty())
            std::filesystem::remove_all(root, ec);
    }
    void write(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = std::filesystem::path(root) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the topology is read. The newline is there because sysfs ends its values with
        // one.
        std::ofstream(path) << text << "\n";
    }
    // The shared list names the processors that use this same cache. Each of them describes the
    // cache in its own folder, and the list lets the reader tell that it is one cache.
    void cache(int cpu, int index, int level, const char* type, const char* size, int line, const char* shared)
    {
        const std::string dir = "cpu/cpu" + std::to_string(cpu) + "/cache/index" + std::to_string(index) + "/";
        write(dir + "level", std::to_string(level));
        write(dir + "type", type);
        write(dir + "size", size);
        write(dir + "coherency_line_size", std::to_string(line));
        write(dir + "shared_cpu_list", shared);
    }
    std::string root;
};

}  // namespace

TEST(CpuLayout, SysfsTreeGivesOneEntryPerCoreAndPerCache)
{
    // One package, two cores of two threads (0,2 and 1,3): per core an L1
    // data, an L1 instruction and an L2 cache; one L3 for all.
    fake_sysfs sys;
    ASSERT_FALSE(sys.root.empty());
    sys.write("cpu/online", "0-3");
    sys.write("node/online", "0");
    // Both threads of a core give the same list, so four folders describe two cores. In the same
    // way the L3 with "0-3" is described four times and must come out once.
    const char* siblings[4] = {"0,2", "1,3", "0,2", "1,3"};
    for (int c = 0; c < 4; c++) {
        const std::string topo = "cpu/cpu" + std::to_string(c) + "/topology/";
        sys.write(topo + "thread_siblings_list", siblings[c]);
        sys.write(topo + "physical_package_id", "0");
        sys.cache(c, 0, 1, "Data", "32K", 64, siblings[c]);
        sys.cache(c, 1, 1, "Instruction", "32K", 64, siblings[c]);
        sys.cache(c, 2, 2, "Unified", "1024K", 64, siblings[c]);
        sys.cache(c, 3, 3, "Unified", "16384K", 64, "0-3");
    }
    std::vector<cpu_id::topology_entry> entries;
    // Starts at a value that success doesn't give, so the check for 0 shows that the call wrote
    // it.
    int error = -1;
    ASSERT_TRUE(cpu_id::read_topology(entries, error, sys.root.c_str()));
    EXPECT_EQ(error, 0);

    c_cpu::c_internal internal;
    print_probe probe;
    internal.apply_topology(entries);
    EXPECT_EQ(internal.processor_cores, 2u);
    EXPECT_EQ(internal.logical_processors, 4u);
    EXPECT_EQ(internal.processor_packages, 1u);
    EXPECT_EQ(internal.cache_L2_size, 1048576);
    EXPECT_EQ(internal.cache_L3_size, 16777216);
    EXPECT_TRUE(probe.has("\tNUMA nodes: 1"));
    EXPECT_TRUE(probe.has("\tprocessor L1 cache: Data 2 * 32 KiB / Inst. 2 * 32 KiB"));
    EXPECT_TRUE(probe.has("\tprocessor L2 cache: 2 * 1 MiB"));
    EXPECT_TRUE(probe.has("\tprocessor L3 cache: 1 * 16 MiB"));
}

TEST(CpuLayout, ATreeWithoutTheProcessorListFails)
{
    fake_sysfs sys;
    ASSERT_FALSE(sys.root.empty());
    std::vector<cpu_id::topology_entry> entries;
    int error = 0;
    EXPECT_FALSE(cpu_id::read_topology(entries, error, sys.root.c_str()));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(entries.empty());
}

TEST(CpuLayout, ListsAndSizesAsSysfsWritesThem)
{
    struct list_row {
        const char* text;
        bool ok;
        std::vector<UINT32> cpus;
    };
    // Empty text is a valid list of no processors, and a final newline is accepted. A range that
    // runs backwards, a letter or an empty item between commas makes the whole text fail.
    const list_row lists[] = {
        {"0", true, {0}},           {"0-3", true, {0, 1, 2, 3}},   {"0,2", true, {0, 2}},
        {"0-1,8,10-11\n", true, {0, 1, 8, 10, 11}}, {"", true, {}}, {"3-1", false, {}},
        {"a", false, {}},           {"1,,2", false, {}},
    };
    for (const list_row& r : lists) {
        std::vector<UINT32> cpus;
        EXPECT_EQ(cpu_id::parse_cpu_list(r.text, cpus), r.ok) << "\"" << r.text << "\"";
        // After a failure the contents of the vector aren't checked, so callers shouldn't take
        // this test as a promise about them.
        if (r.ok) {
            EXPECT_EQ(cpus, r.cpus) << "\"" << r.text << "\"";
        }
    }
    struct size_row {
        const char* text;
        UINT64 bytes;
    };
    // K, M and G multiply by powers of 1024 and a bare number is bytes. 0 stands for text that
    // can't be read: empty, an unknown suffix, or a suffix without digits. 2G doesn't fit a signed
    // 32-bit number, hence the 64-bit results.
    for (const size_row& r : {size_row{"32K", 32768}, size_row{"1024K", 1048576}, size_row{"8M", 8388608},
                              size_row{"512", 512}, size_row{"2G", 2147483648ull}, size_row{"", 0},
                              size_row{"12Q", 0}, size_row{"K", 0}})
        EXPECT_EQ(cpu_id::parse_size(r.text), r.bytes) << "\"" << r.text << "\"";
}

// ---------------------------------------------------------------------------
// Modules

TEST(CpuModules, TheProcessMapListsTheProgramAndItsLibraries)
{
    std::vector<std::string> modules;
    int error = -1;
    ASSERT_TRUE(cpu_id::list_loaded_modules(modules, error));
    EXPECT_EQ(error, 0);
    char self[4096] = {0};
    // readlink doesn't terminate the text. The zeroed buffer, with its last byte held back, does.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_NE(std::find(modules.begin(), modules.end(), std::string(self)), modules.end());
    bool libc = false;
    for (const std::string& m : modules) {
        // The process map also has entries that aren't files, such as the heap and the stack;
        // names that start with a slash leave those out.
        EXPECT_EQ(m[0], '/') << m;
        libc = libc || m.find("libc.so") != std::string::npos;
    }
    EXPECT_TRUE(libc);
    // A library is usually mapped in several pieces, each with its own line in the map, yet it may
    // be listed once.
    EXPECT_EQ(std::set<std::string>(modules.begin(), modules.end()).size(), modules.size());

    std::vector<std::string> two;
    // The last argument caps the number of modules returned.
    ASSERT_TRUE(cpu_id::list_loaded_modules(two, error, 2));
    EXPECT_EQ(two.size(), 2u);
}

TEST(CpuModules, DetailsOfAModule)
{
    struct row {
        const char* file;
        const char* base;
        const char* version;
    };
    // The version is what follows ".so." when it is made of numbers and dots. "1.x" isn't, so it
    // gives no version, and neither does a name that ends at ".so" or has no ".so" at all.
    const row rows[] = {
        {"/usr/lib/x86_64-linux-gnu/libz.so.1.2.13", "libz.so.1.2.13", "1.2.13"},
        {"/usr/lib/libfoo.so.6", "libfoo.so.6", "6"},
        {"/usr/lib/libbar.so", "libbar.so", ""},
        {"/opt/app/quorvel", "quorvel", ""},
        {"/usr/lib/libodd.so.1.x", "libodd.so.1.x", ""},
    };
    for (const row& r : rows) {
        c_module_details details(r.file);
        EXPECT_STREQ(details.file_name.c_str(), r.file);
        EXPECT_STREQ(details.base_name.c_str(), r.base);
        EXPECT_STREQ(details.base_name_copy.c_str(), r.base);
        EXPECT_EQ(details.last_error, 0u);
        // The old text shows that the call replaces what it is given, unlike format_byte_size,
        // which appends.
        o_str text("left over");
        details.get_version_string(text, "FileVersion");
        EXPECT_STREQ(text.c_str(), r.version) << r.file;
        details.get_version_string(text, "ProductVersion");
        EXPECT_STREQ(text.c_str(), r.version) << r.file;
        details.get_version_string(text, "InternalName");
        EXPECT_STREQ(text.c_str(), r.base) << r.file;
        details.get_version_string(text, "CompanyName");
        EXPECT_STREQ(text.c_str(), "") << r.file;
        // The previous call left the text empty, so it is filled again; otherwise an unknown key
        // that did nothing at all would pass.
        text.set("left over");
        details.get_version_string(text, "NoSuchKey");
        EXPECT_STREQ(text.c_str(), "") << r.file;
    }
    EXPECT_STREQ(c_module_details::version_key(0), "Comments");
    EXPECT_STREQ(c_module_details::version_key(11), "SpecialBuild");
}

TEST(CpuModules, PrintLoadedModulesPrintsOneLinePerModule)
{
    std::vector<std::string> modules;
    int error = 0;
    ASSERT_TRUE(cpu_id::list_loaded_modules(modules, error));
    print_probe probe;
    print_loaded_modules();
    for (const std::string& m : modules) {
        c_module_details details(m.c_str());
        o_str product, file, internal_name;
        details.get_version_string(product, "ProductVersion");
        details.get_version_string(file, "FileVersion");
        details.get_version_string(internal_name, "InternalName");
        // A module without a version still prints its brackets: the path, two spaces, "()", a
        // space and the base name.
        const std::string line =
            m + " " + product.c_str() + " (" + file.c_str() + ") " + internal_name.c_str();
        EXPECT_TRUE(probe.has(line)) << line;
    }
}

// ---------------------------------------------------------------------------
// Helpers

TEST(CpuHelpers, FormatByteSize)
{
    struct row {
        UINT64 bytes;
        const char* text;
    };
    // Values are cut down, not rounded: 1536 bytes are 1 KiB and 3.5 GiB are 3 GiB. GiB is the
    // largest unit, so 2 << 40 prints as 2048 GiB.
    const row rows[] = {
        {0, "0 B"},
        {1, "1 B"},
        {1023, "1023 B"},
        {1024, "1 KiB"},
        {1536, "1 KiB"},
        {1048575, "1023 KiB"},
        {1048576, "1 MiB"},
        {3u << 20, "3 MiB"},
        {1073741824ull, "1 GiB"},
        {3758096384ull, "3 GiB"},
        {2ull << 40, "2048 GiB"},
    };
    for (const row& r : rows)
        EXPECT_EQ(byte_size(r.bytes), r.text) << r.bytes;

    // Text already there is kept and the size goes after it, which lets a caller build a line
    // piece by piece.
    o_str text("L2 ");
    format_byte_size(text, 262144);
    EXPECT_STREQ(text.c_str(), "L2 256 KiB");
}

TEST(CpuHelpers, CountSetBits)
{
    struct row {
        UINT64 mask;
        INT32 count;
    };
    // The rows with the top bit set check that all 64 bits are counted and that the sign bit
    // causes no trouble: eight bytes of 0xF0 give 8 * 4 = 32.
    for (const row& r : {row{0, 0}, row{1, 1}, row{0x5, 2}, row{0xFF, 8}, row{0x8000000000000000ull, 1},
                         row{~0ull, 64}, row{0xF0F0F0F0F0F0F0F0ull, 32}})
        EXPECT_EQ(count_set_bits(r.mask), r.count) << std::hex << r.mask;
}

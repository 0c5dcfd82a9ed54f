// Script calls that ended or stalled the real program, each made by a user
// script inside pcall: the call gives its error (or its refusal line in the
// log), returns within a bound, and the show goes on: ten more frames run
// the script, and the program quits with status 0. One program a case, each
// in a folder of its own.
//   - the XML loader without its argument, and given a folder;
//   - an array draw whose count passes the vertex array GL reads, and one
//     after a float array was drawn and freed;
//   - a restart of the image substrate, and of every class a script can
//     make, before its first update;
//   - the developer test of table filling without a table, and with keys
//     past 2^31;
//   - image slots whose file is missing or was removed;
//   - a sphere of 2^31 - 1 slices and one stack;
//   - the octave sums with 2^31 - 1 octaves;
//   - typed arrays that, together, the machine cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Sanitizer builds run the program several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double SLOWER = 5;
#else
constexpr double SLOWER = 1;
#endif

// Seconds a call may take on a quiet machine (an ordinary call takes a
// millisecond; the stalls took a minute or never came back).
constexpr double CALL_SECONDS_MAX = 3;

struct fault_case {
    const char* name;
    // The body of a Lua function run in pcall; "@USER@" stands for the user
    // folder, "@Ann@" for nn percent of the machine's available memory in
    // 64-bit floats.
    const char* code;
    // What the script prints of the call: "E2E result <ok> <first> <second>".
    const char* result;
    // Lines the log must hold besides (empty: none).
    std::vector<const char*> log_lines;
    // Seconds the call may take on a quiet machine; 0: CALL_SECONDS_MAX.
    double call_seconds = 0;
};

const fault_case cases[] = {
    {"XmlWithoutItsName", "return qvk.xml_load_file()",
     "E2E result false not the right arguments number : 0 instead of 1. nil", {}},
    {"XmlGivenAFolder", "local t = qvk.xml_load_file(\"@USER@\") return type(t), t.n", "E2E result true table 0", {}},
    {"ArrayDrawPastTheVertexArray",
     "gol.draw_points_3d({0, 0, 0, 0.1, 0.1, 0}) gol.draw_arrays_points_3d(2)\n"
     "return gol.draw_arrays_points_3d(200000000)",
     "nb 200000000 is more than the ", {}},
    // A count that is an object's reference (about 2^24).
    {"ArrayDrawOfAReferenceCount",
     "gol.draw_points_3d({0, 0, 0, 0.1, 0.1, 0}) return gol.draw_arrays_points_3d(qvk.obj.create_by_cid(\"layer\"))",
     "vertices of the current vertex array.", {}},
    {"ArrayDrawAfterAFreedFloatArray",
     "local a = qvk.array.new_fp32(6) a[4] = 0.1 gol.draw_points_3d(a) a:free() a = nil collectgarbage()\n"
     "return gol.draw_arrays_points_3d(2)",
     "nb 2 is more than the 0 vertices of the current vertex array.", {}},
    {"SubstrateRestartBeforeItsFirstUpdate",
     "local m = qvk.obj.create_by_cid(\"bdd_img_substrate\") qvk.bdd.restart(m) qvk.bdd.update(m)\n"
     "return qvk.obj.get_class(m)",
     "E2E result true bdd_img_substrate nil", {}},
    // Every class a script can make, restarted before its first update.
    {"RestartOfEveryClassMadeByScript",
     "local made, failed = 0, 0\n"
     "for _, name in ipairs(qvk.obj.get_class_names()) do\n"
     "  local ok, obj = pcall(qvk.obj.create_by_cid, name)\n"
     "  if ok and obj then\n"
     "    made = made + 1\n"
     "    if not pcall(qvk.bdd.restart, obj) then failed = failed + 1 end\n"
     "    pcall(qvk.obj.delete, obj)\n"
     "  end\n"
     "end\n"
     "return made > 100 and \"restarted\" or made, failed",
     "E2E result true restarted 0", {}, 30},
    {"DevTestWithoutATable", "return qvk.bdd.__do_dev_test(0, 0)",
     "__do_dev_test() require a table as first argument : we got Number", {}},
    {"DevTestWithKeysPast2To31", "local t = {} qvk.bdd.__do_dev_test(t, 2147483640) return t[2147483640 + 33], t[2147483640 + 35]",
     "E2E result true 11 42", {}},
    {"ImageSlotWhoseFileIsMissing",
     "qvk.img.read(3, \"no_such_image.png\", false, true) qvk.img.set_bind_filename(3, \"no_such_image.png\")\n"
     "qvk.img.set_color_xy(3, 0, 0, {1, 0, 0, 1}) return qvk.img.exist(3)",
     "E2E result true false nil", {}},
    {"ImageSlotZeroNamingAMissingFile",
     "qvk.img.set_cpu_keep(0, true) qvk.img.set_bind_filename(0, \"no_such_image.png\")\n"
     "local e = qvk.img.exist(0) qvk.img.set_lua_cur(0) return e, qvk.img.exist(0)",
     "E2E result true false false", {}},
    {"ImageSlotWhoseFileWasRemoved",
     "qvk.img.read(5, \"@USER@/two.tga\", false, false, true) local red = qvk.img.get_color_xy(5, 1, 1)\n"
     "os.remove(\"@USER@/two.tga\") return string.format(\"%.3f\", red), qvk.img.exist(5)",
     "E2E result true 0.753 true", {}},
    {"SphereOfOneStack", "return qvk.draw_sphere_xyz(0, 0, 0, 1, 2147483647, 1)", "E2E result true nil nil",
     {"4294967296 vertices asked, more than 16777216: nothing drawn"}},
    {"OctaveSumsOfEveryOctave",
     "local out = {}\n"
     "for _, f in ipairs({\"get_turbulence\", \"get_fractalsum\", \"get_turbulence_improved\",\n"
     "    \"get_fractalsum_improved\", \"get_turbulence_wavelet\", \"get_fractalsum_wavelet\"}) do\n"
     "  local all = qvk.math[f](0.3, 0.2, 0.1, 1, 2147483647)\n"
     "  out[#out + 1] = (all == all and all == qvk.math[f](0.3, 0.2, 0.1, 1, 100)) and \"same\" or tostring(all)\n"
     "end\n"
     "return table.concat(out, \",\")",
     "E2E result true same,same,same,same,same,same nil", {}},
    // A quarter of the machine's memory is given; half of it more is not;
    // once the first is freed, 30 % is given again; arrays no script
    // reaches any more give their storage back to a new one.
    {"ArraysTheMachineCannotHold",
     "local a = qvk.array.new_fp64(@A25@) local na = #a\n"
     "local b = qvk.array.new_fp64(@A50@) local nb = #b b:free() a:free()\n"
     "local c = qvk.array.new_fp64(@A30@) local nc = #c c:free()\n"
     "local given = 0\n"
     "for i = 1, 3 do local g = qvk.array.new_fp64(@A20@) if #g == @A20@ then given = given + 1 end end\n"
     "return string.format(\"%d %d %d\", na, nb, nc), given",
     "E2E result true @A25@ 0 @A30@ 3",
     {"MEM MALLOC ALIGNED(", "MALLOC_ALIGNED : can't malloc "},
     // Zeroing the arrays given, some 10 GB on a machine of 20 GB.
     60},
};

// Named in the test's messages by its name.
void PrintTo(const fault_case& c, std::ostream* out)
{
    *out << c.name;
}

// MemAvailable of the machine, in bytes (0 when unknown).
double machine_available_bytes()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    double kb = 0;
    std::string unit;
    while (in >> key >> kb >> unit)
        if (key == "MemAvailable:")
            return kb * 1024;
    return 0;
}

void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The case's texts with its marks replaced.
std::string filled(std::string text, const std::string& user, double available)
{
    replace_all(text, "@USER@", user);
    for (const int percent : {20, 25, 30, 50}) {
        const long long elements = static_cast<long long>(available * percent / 100 / 8);
        replace_all(text, "@A" + std::to_string(percent) + "@", std::to_string(elements));
    }
    return text;
}

std::string script_of(const fault_case& c, const std::string& user, double available)
{
    std::ostringstream s;
    s << "e2e_frame = (rawget(_G, \"e2e_frame\") or 0) + 1\n"
         "if e2e_frame == 3 then\n"
         "  local function call()\n"
      << filled(c.code, user, available)
      << "\n  end\n"
         "  local t0 = qvk.time.get_time_now()\n"
         "  local ok, first, second = pcall(call)\n"
         "  qvk.print(string.format(\"E2E call took %.3f s\", qvk.time.get_time_now() - t0))\n"
         "  qvk.print(\"E2E result \" .. tostring(ok) .. \" \" .. tostring(first) .. \" \" .. tostring(second))\n"
         "end\n"
         "if e2e_frame == 13 then\n"
         "  qvk.print(\"E2E ten frames after the call\")\n"
         "  qvk.os.quit(false, false, false, false)\n"
         "end\n";
    return s.str();
}

// A 2 x 2 TGA whose pixels are all (0x40, 0x80, 0xC0) as blue, green, red.
std::string two_by_two_tga()
{
    std::string h(18, '\0');
    h[2] = 2;
    h[12] = 2;
    h[14] = 2;
    h[16] = 24;
    return h + std::string("\x40\x80\xC0\x40\x80\xC0\x40\x80\xC0\x40\x80\xC0", 12);
}

class ScriptCallFaultsEndToEnd : public ::testing::TestWithParam<fault_case> {};

TEST_P(ScriptCallFaultsEndToEnd, TheCallGivesItsErrorAndTheShowGoesOn)
{
    const fault_case& c = GetParam();
    QVK_E2E_OPEN(server, folder);
    write_text(folder.user() + "/two.tga", two_by_two_tga());
    const double available = machine_available_bytes();
    ASSERT_GT(available, 0);
    folder.set_script(script_of(c, folder.user(), available));
    const double load = machine_load_factor();
    const int status = run_to_end({binary()}, folder.start(), folder.log(), server.name(), 120 * load * SLOWER);
    const std::string log = read_text(folder.log());
    EXPECT_EQ(status, 0) << tail_of(log);
    EXPECT_EQ(lines_with(log, filled(c.result, folder.user(), available)), 1) << tail_of(log);
    for (const char* line : c.log_lines)
        EXPECT_GE(lines_with(log, line), 1) << line << "\n" << tail_of(log);
    const std::vector<std::string> took = words_after_mark(log, "E2E call took ");
    ASSERT_FALSE(took.empty()) << tail_of(log);
    // The machine's load as it is now, after the call.
    const double bound = c.call_seconds > 0 ? c.call_seconds : CALL_SECONDS_MAX;
    EXPECT_LT(std::atof(took[0].c_str()), bound * SLOWER * std::max(load, machine_load_factor()))
        << tail_of(log);
    EXPECT_EQ(lines_with(log, "E2E ten frames after the call"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "C++ exception"), 0) << tail_of(log);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptCallFaultsEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<fault_case>& info) { return info.param.name; });

}  // namespace

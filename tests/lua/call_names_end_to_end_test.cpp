// The real program calls a script's function by a name that is the caller's
// own text (a trax's name, a particle module's placer row) and the function
// gives that text another value before it errs or returns nothing, as a
// user's script may: the report still names the function it called, read
// from the call's own copy (the freed text reads garbage, or a sanitizer
// report, in a build without the copy), and the program goes on to end by
// itself with status 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Long names, so that the text the call names is nothing like the new one.
const std::string OLD_NAME = "called_function_with_its_first_long_name_kept_by_the_call";
const std::string NEW_NAME = "xx";

struct name_case {
    const char* name;
    bool trax;                 // the function is a trax's (else a particle placer's)
    const char* body;          // after the rename
    std::vector<std::string> seen;  // in the log
};

std::string rename_line(bool trax)
{
    if (trax)
        return "  param.set(qvk.obj.get_from_top_by_class('trax'), 'Name', '" + NEW_NAME + "')\n";
    return "  param.set(P, 'emission_mask_lua_fn', '" + NEW_NAME + "')\n";
}

class CallNamesEndToEnd : public ::testing::TestWithParam<name_case> {};

TEST_P(CallNamesEndToEnd, TheReportNamesTheFunctionCalled)
{
    const name_case& c = GetParam();
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    if (c.trax) {
        write_text(user + "/default.modules",
                   "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
        write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = LUA ;\n\tName = \"" +
                                                  OLD_NAME + "\" ;\n\t}\n");
    }
    std::string script = "RENAMED = RENAMED or false\n"
                         "function " + OLD_NAME + "(i)\n"
                         "  if RENAMED then return 1, 0, 0, 1 end\n"
                         "  RENAMED = true\n" +
                         rename_line(c.trax) + c.body +
                         "end\n"
                         "function " + NEW_NAME + "() return 1, 0, 0, 1 end\n"
                         "local n = (rawget(_G, 'e2e_frames') or 0) + 1\nrawset(_G, 'e2e_frames', n)\n";
    if (!c.trax)
        script += "if n == 1 then\n"
                  "  P = qvk.obj.create_by_cid('bdd_particle')\n"
                  "  param.set(P, 'emission_mask_type', 11)\n"
                  "  param.set(P, 'emission_mask_lua_fn', '" + OLD_NAME + "')\n"
                  "end\n"
                  "if P then qvk.obj.update(P) end\n";
    script += "if n == 40 then qvk.print('E2E alive renamed ' .. tostring(RENAMED)) qvk.os.exit(false, false) end\n";
    folder.set_script(script);
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90 * machine_load_factor()), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const std::string& want : c.seen)
        EXPECT_NE(log.find(want), std::string::npos) << c.name << ": no \"" << want << "\"\n" << tail_of(log);
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E alive renamed true"), 1) << tail_of(log);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, CallNamesEndToEnd,
    ::testing::Values(
        name_case{"TraxErrs", true, "  error('renamed and failed')\n",
                  {"trying " + OLD_NAME, "renamed and failed"}},
        name_case{"TraxReturnsNothing", true, "  return nil\n", {"fn " + OLD_NAME + "() : no return value"}},
        name_case{"PlacerReturnsNothing", false, "  return nil\n",
                  {"c_lua_wrap::do_fn_fn_pass_i() fn " + OLD_NAME + "() : no return value"}}),
    [](const ::testing::TestParamInfo<name_case>& info) { return info.param.name; });

}  // namespace

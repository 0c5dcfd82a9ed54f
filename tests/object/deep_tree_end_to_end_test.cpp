// A script's chain of 200,000 objects, each made under the one before, in
// the real program: searched from its top by class and by name (a search
// that finds nothing walks the whole chain), then taken apart from its
// bottom. The searches answer, the frames go on and the program quits with
// status 0: no walk of the tree recurses as deep as the chain. Under an
// Xvfb of its own.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

constexpr double RUN_SECONDS = 240;

struct deep_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, int>> counted;
};

// The chain is made, searched, then deleted leaf first.
const char* const CHAIN =
    "  local chain = {}\n"
    "  local top = qvk.obj.create_by_cid(\"bdd_null\")\n"
    "  chain[1] = top\n"
    "  for i = 2, 200000 do chain[i] = qvk.obj.create_by_cid(\"bdd_null\", nil, chain[i - 1]) end\n"
    "  qvk.print(\"E2E chain made\")\n"
    "  local none = qvk.obj.get_down_by_class_no_error(top, \"bdd_grid\")\n"
    "  local named = qvk.obj.get_down_no_error(top, \"e2e_no_such_name\")\n"
    "  local last = qvk.obj.get_down_by_class_no_error(top, \"bdd_null\")\n"
    "  qvk.print(\"E2E searched \" .. tostring(none == nil) .. \" \" .. tostring(named == nil) .. \" \" ..\n"
    "    tostring(last ~= nil))\n"
    "  for i = #chain, 1, -1 do qvk.obj.delete(chain[i]) end\n"
    "  qvk.print(\"E2E chain gone\")\n";

const deep_case deep_cases[] = {
    {"a chain of 200,000 objects searched by class and by name",
     show_files("", ""),
     {"E2E chain made", "E2E searched true true true", "E2E chain gone", "E2E frame 10", "E2E quit"},
     {}},
};

TEST(DeepTreeEndToEnd, AChainAsDeepAsAScriptMakesIsSearchedWithoutRecursion)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    run_show_cases(server.name(), deep_cases, RUN_SECONDS, [](const deep_case&) { return frames_script(CHAIN); });
}

}  // namespace

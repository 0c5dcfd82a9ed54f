// The focus history that the start leaves in the real program: once the
// main loop runs, the main script steps through the history with the
// numbered actions 120 (next) and 121 (previous) and prints the object in
// focus after each step. The start-up objects come in the order the start
// focuses them, and back in the other order; the stereo object is a child of
// the application object. Run under an Xvfb of its own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The objects the start focuses, in its order: the root, the network
// object after its first update, the starting preferences, the application
// object and the module container, the view object, the font bank, the
// touch and display masters, the info object, the stereo object, the
// cameras, the picking node, the environment's first data grid, the
// overlay, then after the load the text bank and the two image banks (class
// and label as the script prints them).
const std::vector<std::string> start_order = {
    "root Quorvel_ROOT", "net ",           "pref_start ",      "app ",             "modules ",
    "viewport ",         "bind Font Bind", "multitouch_master ", "display_info ",  "info Info",
    "stereo ",           "master_camera ", "ship ",            "picking ",         "bdd_datagrid ",
    "dadozidi ",         "bind Text Binds", "bind Texture Binds", "bind Texture 3d Binds",
};
// Steps each way: the history is a ring, walked round more than once from
// wherever the start left its place.
constexpr int WALK_STEPS = 50;

// The texts of the lines "E2E <kind> <step> <text>" in step order.
std::vector<std::string> steps_of(const std::string& log, const std::string& kind)
{
    std::vector<std::string> steps;
    std::istringstream in(log);
    const std::string mark = "E2E " + kind + " ";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(mark);
        if (at == std::string::npos)
            continue;
        const std::string rest = line.substr(at + mark.size());
        const size_t space = rest.find(' ');
        steps.push_back(space == std::string::npos ? "" : rest.substr(space + 1));
    }
    return steps;
}

// Whether `wanted` appears in `seen` in its order (other entries between),
// from the first place `seen` holds wanted's first entry.
bool in_order(const std::vector<std::string>& seen, const std::vector<std::string>& wanted)
{
    size_t next = 0;
    for (const std::string& s : seen)
        if (next < wanted.size() && s == wanted[next])
            next++;
    return next == wanted.size();
}

}  // namespace

TEST(StartFocusEndToEnd, TheHistoryKeysStepThroughTheStartUpObjectsInOrder)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run;
    ASSERT_TRUE(run.ok());
    // The object in focus is found by walking the tree from the root.
    run.set_script("started = started or false\n"
                   "walked = walked or false\n"
                   "qvk.hook_main_loop_begin = function(i) started = true end\n"
                   "local function focused(obj)\n"
                   "  if qvk.obj.is_focus(obj) then return obj end\n"
                   "  for _, child in ipairs(qvk.obj.get_branches(obj)) do\n"
                   "    local found = focused(child)\n"
                   "    if found then return found end\n"
                   "  end\n"
                   "  return nil\n"
                   "end\n"
                   "local function walk(root, kind, action, steps)\n"
                   "  for step = 1, steps do\n"
                   "    qvk.do_action(action)\n"
                   "    local obj = focused(root)\n"
                   "    local text = obj and ((qvk.obj.get_class(obj) or \"\") .. \" \" .. (qvk.obj.get_name_ui(obj) or \"\")) or \"none\"\n"
                   "    qvk.print(\"E2E \" .. kind .. \" \" .. step .. \" \" .. text)\n"
                   "  end\n"
                   "end\n"
                   "if started and not walked then\n"
                   "  walked = true\n"
                   "  local root = qvk.obj.get_root(qvk.obj.get_from_top_by_class(\"app\"))\n"
                   "  local stereo = qvk.obj.get_from_top_by_class(\"stereo\")\n"
                   "  qvk.print(\"E2E parent 0 \" .. qvk.obj.get_class(qvk.obj.get_root(stereo)))\n"
                   "  walk(root, \"next\", 120, " + std::to_string(WALK_STEPS) + ")\n"
                   "  walk(root, \"prev\", 121, " + std::to_string(WALK_STEPS) + ")\n"
                   "  qvk.os.exit(false, false)\n"
                   "end\n");
    child_process program({binary()}, run.start(), run.log(), server.name());
    ASSERT_TRUE(program.wait(90)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);

    const std::string log = read_text(run.log());
    const std::vector<std::string> next = steps_of(log, "next");
    const std::vector<std::string> prev = steps_of(log, "prev");
    ASSERT_EQ(next.size(), static_cast<size_t>(WALK_STEPS)) << tail_of(log);
    ASSERT_EQ(prev.size(), static_cast<size_t>(WALK_STEPS)) << tail_of(log);
    EXPECT_TRUE(in_order(next, start_order)) << ::testing::PrintToString(next);
    const std::vector<std::string> back(start_order.rbegin(), start_order.rend());
    EXPECT_TRUE(in_order(prev, back)) << ::testing::PrintToString(prev);
    // The stereo object is one of the application object's.
    EXPECT_EQ(steps_of(log, "parent"), std::vector<std::string>{"app"}) << tail_of(log);
}

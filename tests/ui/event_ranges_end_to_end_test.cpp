// The two profiling switches in the real program, with a stand-in NVIDIA
// Tools Extension library on its library path: the view's display call and
// its event passes are event ranges, handed to the tool under
// "nsight_active_event" and not under "nsight_active"; and the switches read
// from the user folder take effect as the environment loads them, so that
// the load's own range is already there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct switches_case {
    const char* name;
    bool ordinary, event;               // nsight_active, nsight_active_event
    std::vector<const char*> seen;      // ranges the stand-in is handed
    std::vector<const char*> not_seen;  // ranges it never is
};

void run_case(const switches_case& c, xvfb_server& server)
{
    SCOPED_TRACE(c.name);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string ranges = folder.path() + "/ranges.txt";
    write_text(folder.user() + "/default.time_buffer_master",
               std::string("time_buffer_master ( Version 0 )\n\t{\n\tnsight_active = ") + (c.ordinary ? "ON" : "OFF") +
                   " ;\n\tnsight_active_event = " + (c.event ? "ON" : "OFF") + " ;\n\t}\n");
    folder.set_script("frames = (frames or 0) + 1\n"
                      "if frames == 20 then qvk.os.quit(false, false, false, false) end\n");
    const std::string log = folder.log();
    const std::vector<std::string> env =
        environment_edited(program_environment(server.name()), {"LD_LIBRARY_PATH", "QVK_FAKE_NVTX_LOG"},
                           {"LD_LIBRARY_PATH=" + std::string(QVK_BINARY_DIR) + "/fake_nvtools",
                            "QVK_FAKE_NVTX_LOG=" + ranges});
    child_process quorvel({binary()}, folder.start(), log, env);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                               << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    ASSERT_GT(count_of(text, "Yes >> NSight Custom markers available !"), 0) << tail_of(text);
    // One range name a line.
    const std::string seen = "\n" + read_text(ranges);
    for (const char* name : c.seen)
        EXPECT_GT(count_of(seen, std::string("\n") + name + "\n"), 0) << name << "\n" << seen.substr(0, 2000);
    for (const char* name : c.not_seen)
        EXPECT_EQ(count_of(seen, std::string("\n") + name + "\n"), 0) << name << "\n" << seen.substr(0, 2000);
}

}  // namespace

TEST(EventRangesEndToEnd, TheDisplayIsAnEventRangeAndLoadedSwitchesTakeEffectAtTheLoad)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const switches_case cases[] = {
        {"event ranges only", false, true, {"SystemView::display()", "Events"}, {"qvk_env::load()", "Callback RENDER"}},
        {"ordinary ranges only", true, false, {"qvk_env::load()", "Callback RENDER"}, {"SystemView::display()", "Events"}},
    };
    for (const switches_case& c : cases)
        run_case(c, server);
}

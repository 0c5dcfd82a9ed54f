// The real program renders frames continuously: started under its own Xvfb
// from a copy of the shipped start folder, with the time-buffer master's
// spy print on (the frame start prints "SPY NEW frame." once a frame) and
// the GL error checks on, it keeps printing frame lines while it runs, no GL
// error is found at the frame's checking points, its window holds the black
// of the cleared frame, and it quits cleanly on Escape twice. Run once with
// the swap rule as shipped (the clear-screen module clears the colour, so
// every frame is swapped) and once with no_erase_force_no_swap off (every
// frame swapped whatever the module does). Each field also starts with no
// texturing node in force: a layer taking the texturing in force, drawn
// first, does not see the last node of the previous frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"


namespace {

using namespace qvk_e2e;

constexpr const char* FRAME_LINE = "SPY NEW frame.";

struct run_case {
    const char* name;
    const char* gol_rows;  // extra rows of the user's GL preference file
};

void PrintTo(const run_case& c, std::ostream* out)
{
    *out << c.name;
}

class FramePassEndToEnd : public ::testing::TestWithParam<run_case> {};

TEST_P(FramePassEndToEnd, RendersFramesContinuouslyAndQuits)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    // The spy print: the frame start prints one line a frame.
    write_text(user + "/default.time_buffer_master",
               "time_buffer_master ( Version 0 )\n\t{\n\tspy_print = ON ;\n\t}\n");
    // GL errors looked up at the frame's checking points.
    write_text(user + "/default.gol_ui", std::string("gol_ui ( Version 0 )\n\t{\n\terror_check = ON ;\n") +
                                             GetParam().gol_rows + "\t}\n");
    // No logo over the cleared frame.
    write_text(user + "/default.dadozidi", "dadozidi ( Version 0 )\n\t{\n\tDraw_Logo = OFF ;\n\t}\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);

    // The window comes up.
    Window window = 0;
    const auto t0 = clock_type::now();
    while (window == 0 && seconds_since(t0) < 60 && quorvel.running()) {
        window = x.find_program_window();
        if (window == 0)
            sleep_ms(50);
    }
    ASSERT_NE(window, 0u) << tail_of(read_text(log));

    // The first frame comes once the start has ended (slow under the
    // sanitizers); then frames keep coming while it runs.
    ASSERT_TRUE(log_shows(quorvel, log, FRAME_LINE, 60)) << tail_of(read_text(log));
    // The print layer counts the line's repeats: its first count, told a
    // second after the line, is the frames of that second.
    const std::string counted = std::string(FRAME_LINE) + " (repeated ";
    ASSERT_TRUE(log_shows(quorvel, log, counted, 10)) << tail_of(read_text(log));
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    const int frames = said_times(read_text(log), std::string(FRAME_LINE) + "\n");
    EXPECT_GT(frames, 10) << "frames in the first second";

    // The window holds the black of the cleared frame (looked up again: the
    // window is made anew when the GL context's visual is chosen).
    window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    ASSERT_FALSE(image.empty());
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    size_t other = 0;
    for (unsigned long pixel : image)
        if (pixel != 0)
            other++;
    EXPECT_EQ(other, 0u) << "pixels that are not black, of " << image.size();

    // Escape twice quits; the frames stop with the process.
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1);
    EXPECT_EQ(count_of(text, "did not stop within"), 0);
    for (const char* place : {"While rendering", "check by QVK frame", "While after flatland"})
        EXPECT_EQ(count_of(text, place), 0) << place;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FramePassEndToEnd,
    ::testing::Values(run_case{"Shipped", ""}, run_case{"Swapped", "\tno_erase_force_no_swap = OFF ;\n"}),
    [](const ::testing::TestParamInfo<run_case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The first group's two layers take the texturing in force (CURRENT); the
// second and third groups' layers have texturing nodes of their own. The main
// script puts the first group's first layer in the interface, focuses the
// second group's texturing node, lets frames run, then steps to the
// first group's second layer (the next-layer action), which keeps the
// focus on a node of the texturing class in step with the interface
// layer. The interface layer is the frame's first to draw, so the
// texturing in force there is none: the focus stays where it was, and
// does not jump to the third group's node, the last of the previous frame.
const char* const FOCUS_SCRIPT = R"LUA(
FRAMES = (FRAMES or 0) + 1
if E2E == nil then
  -- The own texturing nodes are made by their layers' first update.
  local first = qvk.obj.get_from_top_by_class("layers")
  local groups = qvk.obj.get_branchs_by_class(qvk.obj.get_root(first), "layers")
  local current = qvk.obj.get_branchs_by_class(groups[1], "layer")
  if #groups < 3 then return end
  local a = qvk.obj.get_branch_by_class_no_error(qvk.obj.get_branch_by_class(groups[2], "layer"), "texturing")
  local b = qvk.obj.get_branch_by_class_no_error(qvk.obj.get_branch_by_class(groups[3], "layer"), "texturing")
  if a == nil or b == nil then return end
  E2E = { own_a = a, own_b = b, at = FRAMES }
  qvk.obj.become_ui(current[1])
  qvk.obj.set_focus(E2E.own_a)
  qvk.print("E2E focus set " .. tostring(qvk.obj.is_focus(E2E.own_a)))
elseif FRAMES == E2E.at + 15 then
  qvk.do_action(68)
elseif FRAMES == E2E.at + 20 then
  qvk.print(string.format("E2E focus after step: first %s last %s",
                          tostring(qvk.obj.is_focus(E2E.own_a)), tostring(qvk.obj.is_focus(E2E.own_b))))
end
)LUA";

}  // namespace

TEST(FramePassTexturingEndToEnd, FieldStartsWithNoTexturingInForce)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\tBind_01 = \"grpB/fx\" ;\n"
               "\tBind_02 = \"grpC/fx\" ;\n\t}\n");
    struct group_rec {
        const char* group;
        const char* use_texturing;
        std::vector<const char*> slots;
    } const groups[] = {{"grpA", "CURRENT", {"a", "b"}}, {"grpB", "Owner", {"a"}}, {"grpC", "Owner", {"a"}}};
    for (const group_rec& g : groups) {
        std::string switches;
        for (const char* slot : g.slots)
            switches += std::string("\tLayer_") + static_cast<char>(slot[0] - 'a' + 'A') + " = ON ;\n";
        write_text(show + "/" + g.group + "/fx.layers_param",
                   "layers ( Version 0 )\n\t{\n\tactive = ON ;\n" + switches + "\t}\n");
        for (const char* slot : g.slots)
            write_text(show + "/" + g.group + "/fx_" + slot + ".layer",
                       std::string("layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                   "\tbdd = \"Box\" ;\n\tuse_texturing = ") +
                           g.use_texturing + " ;\n\t}\n");
    }
    folder.set_script(FOCUS_SCRIPT);

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E focus after step", 90)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_NE(text.find("E2E focus set true"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E focus after step: first true last false"), std::string::npos) << tail_of(text);
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
}

// The real program runs a main script that opens a display list with
// gol.compile_list, or a begin block with gol.begin_quads, every frame and
// never ends it: under its own Xvfb, with every frame swapped, a show whose
// second group's script draws a white square in the middle once the list
// or block is left open. The list is closed, the block ended, when the main
// script's run returns, with one line however many frames leave it open,
// so the group's square shows (left open, every later GL call of the
// program would be recorded into the list, or fail inside the block, and
// nothing be drawn); the program quits cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

struct left_open_case {
    const char* name;   // the case's name in the test list
    const char* opens;  // the main script's line that leaves it open
    const char* line;   // the program's line, once
};

const left_open_case left_open_cases[] = {
    {"DisplayList", "  LIST = LIST or gol.gen_list()\n  gol.compile_list(LIST)\n",
     "was left open when the script returned: closed"},
    {"BeginBlock", "  gol.begin_quads()\n  gol.vertex(0, 0, 0)\n",
     "lua::n_gol::do_end() : a begin block was left open when the script returned: ended"},
};

class GolListLeftOpenEndToEnd : public ::testing::TestWithParam<left_open_case> {};

TEST_P(GolListLeftOpenEndToEnd, TheProgramDrawsOnAfterAScriptLeftAListOpen)
{
    const left_open_case& c = GetParam();
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();

    write_script_draw_show(user, "OFF", "square.lua");
    // Nothing is drawn before the list is left open: the window is black
    // until then, and a square in it was drawn after.
    write_text(user + "/square.lua",
               "if OPENED then\n"
               "  gol.set_matrix_projection()\n  gol.push_matrix()\n  gol.set_matrix_identity()\n"
               "  gol.set_matrix_modelview()\n  gol.push_matrix()\n  gol.set_matrix_identity()\n"
               "  gol.color_white()\n"
               "  qvk.draw_rect(-0.5, -0.5, 0.5, 0.5)\n"
               "  gol.pop_matrix()\n  gol.set_matrix_projection()\n  gol.pop_matrix()\n"
               "  drawn = (drawn or 0) + 1\n"
               "  if drawn == 30 then qvk.print('E2E square drawn') end\n"
               "end\n");
    folder.set_script(std::string("if qvk.obj.find_first_by_class_name('layers') then\n") + c.opens +
                      "  gol.color_red()\n"
                      "  if not OPENED then qvk.print('E2E left open') end\n"
                      "  OPENED = (OPENED or 0) + 1\n"
                      "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    std::vector<unsigned long> image;
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(window_image_after(quorvel, x, log, "E2E square drawn", 60 * machine_load_factor(),
                                               image, width, height));
    const std::string text = read_text(log);
    EXPECT_EQ(image[static_cast<size_t>(height / 2) * width + width / 2] & 0xFFFFFFul, 0xFFFFFFul)
        << "the middle of the window\n" << tail_of(text);
    EXPECT_EQ(image[static_cast<size_t>(height / 20) * width + width / 20] & 0xFFFFFFul, 0ul)
        << "a corner of the window\n" << tail_of(text);
    EXPECT_EQ(lines_said_in_full(text, c.line), 1) << c.name << "\n" << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

INSTANTIATE_TEST_SUITE_P(Runs, GolListLeftOpenEndToEnd, ::testing::ValuesIn(left_open_cases),
                         [](const ::testing::TestParamInfo<left_open_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

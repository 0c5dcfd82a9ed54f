// The real program runs a user script that draws with the top-level drawing
// helpers in an orthographic view (identity projection and model-view, so
// that -1 .. 1 spans the window): a filled rectangle up left, a circle
// outline up right and a line of text down left. Under its own Xvfb, with
// the GL preference vertex_call_avoid on and off, the window shows each shape
// where the script put it and black around them; a bad string argument
// reaches the script as an error with its chunk and line; the program quits
// cleanly.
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

struct switch_case {
    const char* name;
    const char* value;  // vertex_call_avoid in the user's GL preferences
};

void PrintTo(const switch_case& c, std::ostream* out)
{
    *out << c.name;
}

class LuaDrawEndToEnd : public ::testing::TestWithParam<switch_case> {};

TEST_P(LuaDrawEndToEnd, RectangleCircleAndTextShowWhereTheScriptPutsThem)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();

    write_script_draw_show(user, GetParam().value, "draw.lua");
    write_text(user + "/draw.lua",
               "drawn = (drawn or 0) + 1\n"
               "gol.set_matrix_projection()\n"
               "gol.push_matrix()\n"
               "gol.set_matrix_identity()\n"
               "gol.set_matrix_modelview()\n"
               "gol.push_matrix()\n"
               "gol.set_matrix_identity()\n"
               "qvk.draw_rect(-0.8, 0.2, -0.4, 0.6)\n"
               "qvk.draw_circle_axe_z(0.5, 0.5, 0, 0.6, 64)\n"
               "gol.push_translate_scale_3d(-0.8, -0.6, 0, 0.1, 0.1, 1)\n"
               "qvk.draw_str('HH')\n"
               "gol.pop_matrix()\n"
               "gol.pop_matrix()\n"
               "gol.set_matrix_projection()\n"
               "gol.pop_matrix()\n"
               "gol.set_matrix_modelview()\n"
               "if drawn == 30 then\n"
               "  local ok, err = pcall(function() qvk.draw_str('ab', nil) end)\n"
               "  qvk.print(\"draw error: \" .. tostring(err))\n"
               "  qvk.print(\"helpers drawn\")\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    std::vector<unsigned long> image;
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(window_image_after(quorvel, x, log, "helpers drawn", 60, image, width, height));
    // Lit pixels in the box of the view between (x0, y0) and (x1, y1).
    auto lit = [&](double x0, double y0, double x1, double y1) {
        const int px0 = static_cast<int>((x0 + 1) / 2 * width), px1 = static_cast<int>((x1 + 1) / 2 * width);
        const int py0 = static_cast<int>((1 - y1) / 2 * height), py1 = static_cast<int>((1 - y0) / 2 * height);
        int n = 0;
        for (int py = std::max(py0, 0); py < std::min(py1, height); py++)
            for (int px = std::max(px0, 0); px < std::min(px1, width); px++)
                n += image[static_cast<size_t>(py) * width + px] != 0 ? 1 : 0;
        return n;
    };
    const std::string where = std::to_string(width) + "x" + std::to_string(height) + "\n" + tail_of(read_text(log));
    // The rectangle: full inside, nothing just around it.
    const int inside = lit(-0.75, 0.25, -0.45, 0.55);
    const int box = static_cast<int>(0.15 * width) * static_cast<int>(0.15 * height);
    EXPECT_GT(inside, box * 9 / 10) << "the rectangle " << where;
    EXPECT_EQ(lit(-0.95, 0.65, -0.25, 0.9), 0) << "above the rectangle " << where;
    EXPECT_EQ(lit(-0.35, 0.2, -0.25, 0.6), 0) << "right of the rectangle " << where;
    // The circle: its outline lit at the four sides, its middle black.
    EXPECT_GT(lit(0.77, 0.45, 0.83, 0.55), 0) << "the circle's right " << where;
    EXPECT_GT(lit(0.17, 0.45, 0.23, 0.55), 0) << "the circle's left " << where;
    EXPECT_GT(lit(0.45, 0.77, 0.55, 0.83), 0) << "the circle's top " << where;
    EXPECT_EQ(lit(0.35, 0.35, 0.65, 0.65), 0) << "the circle's middle " << where;
    // The text: two capitals 0.1 high from (-0.8, -0.6), nothing past them.
    EXPECT_GT(lit(-0.81, -0.61, -0.6, -0.49), 20) << "the text " << where;
    EXPECT_EQ(lit(-0.55, -0.62, 0, -0.4), 0) << "right of the text " << where;
    // (The program's own overlay lines lie lower down.)
    EXPECT_EQ(lit(-0.95, -0.74, 0, -0.63), 0) << "below the text " << where;
    // The error line names the script's chunk and line before the message.
    const std::string text = read_text(log);
    const size_t at_error = text.find("draw error: ");
    ASSERT_NE(at_error, std::string::npos) << tail_of(text);
    const std::string error_line = text.substr(at_error, text.find('\n', at_error) - at_error);
    EXPECT_NE(error_line.find("draw.lua:18: at position 2 nil where string needed"), std::string::npos)
        << error_line;

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

INSTANTIATE_TEST_SUITE_P(Switch, LuaDrawEndToEnd,
                         ::testing::Values(switch_case{"ArraysOn", "ON"}, switch_case{"ArraysOff", "OFF"}),
                         [](const ::testing::TestParamInfo<switch_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

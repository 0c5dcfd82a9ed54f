// The real program runs a user script that draws through the table gol:
// under its own Xvfb, with every frame swapped, a show whose first group's
// layer sets the view and whose second group's script draws a float-array
// triangle strip with uv and normal streams up left, and a numbers-form
// triangle fan moved and scaled by a matrix push down right. The window
// shows both where the view camera (focal 60, eye 3.33 in front) puts them
// and black around them, alike with the GL preference vertex_call_avoid on
// and off; a bad call reaches the script as an error with its chunk and
// line, and the program quits cleanly.
#include <gtest/gtest.h>

#include <cmath>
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

class LuaGolEndToEnd : public ::testing::TestWithParam<switch_case> {};

// Pixels a unit at the origin plane spans: focal 60 along the height at 3.33.
const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

TEST_P(LuaGolEndToEnd, StripAndFanShowWhereTheScriptPutsThem)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();

    write_script_draw_show(user, GetParam().value, "gol.lua");
    write_text(user + "/gol.lua",
               "drawn = (drawn or 0) + 1\n"
               "if not STRIP then\n"
               "  STRIP = qvk.array.new_fp32(12)\n"
               "  local v = {-0.8,0.2,0, -0.4,0.2,0, -0.8,0.6,0, -0.4,0.6,0}\n"
               "  for i = 1, 12 do STRIP[i] = v[i] end\n"
               "end\n"
               "gol.set_attrib_uv{0,0, 1,0, 0,1, 1,1}\n"
               "gol.set_attrib_normal{0,0,1, 0,0,1, 0,0,1, 0,0,1}\n"
               "gol.draw_triangle_strip_uv_normal_3d(STRIP)\n"
               "gol.push_translate_scale_3d(0.6, -0.4, 0, 0.4, 0.4, 1)\n"
               "gol.draw_triangle_fan_2d(-0.5,-0.5, 0.5,-0.5, 0.5,0.5, -0.5,0.5)\n"
               "gol.pop_matrix()\n"
               "if drawn == 30 then\n"
               "  local ok, err = pcall(function() gol.vertex(1) end)\n"
               "  qvk.print(\"gol error: \" .. tostring(err))\n"
               "  qvk.print(\"gol drawn\")\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    std::vector<unsigned long> image;
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(window_image_after(quorvel, x, log, "gol drawn", 60, image, width, height));
    // The pixel of a point of the z = 0 plane, (x, y) in units.
    auto at = [&](double ux, double uy) {
        const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
        const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
        return image[static_cast<size_t>(py) * width + px];
    };
    const std::string where = std::to_string(width) + "x" + std::to_string(height) + "\n" + tail_of(read_text(log));
    EXPECT_NE(at(-0.6, 0.4), 0ul) << "the strip's middle " << where;
    EXPECT_NE(at(-0.75, 0.25), 0ul) << "the strip's lower left " << where;
    EXPECT_NE(at(0.6, -0.4), 0ul) << "the fan's middle " << where;
    EXPECT_NE(at(0.75, -0.25), 0ul) << "the fan's upper right " << where;
    // Black between and around them: the fan is 0.4 across.
    EXPECT_EQ(at(0, 0), 0ul) << "between them " << where;
    EXPECT_EQ(at(-0.6, 0.7), 0ul) << "above the strip " << where;
    EXPECT_EQ(at(-0.3, 0.4), 0ul) << "right of the strip " << where;
    EXPECT_EQ(at(0.6, 0.4), 0ul) << "where nothing is drawn " << where;
    EXPECT_EQ(at(0.9, -0.4), 0ul) << "right of the fan " << where;
    EXPECT_EQ(at(0.6, -0.7), 0ul) << "below the fan " << where;
    const std::string text = read_text(log);
    // The error line names the script's chunk and line before the message.
    const size_t at_error = text.find("gol error: ");
    ASSERT_NE(at_error, std::string::npos) << tail_of(text);
    const std::string error_line = text.substr(at_error, text.find('\n', at_error) - at_error);
    EXPECT_NE(error_line.find("gol.lua:14: 1 arguments instead of 2 or 3."), std::string::npos) << error_line;

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// A uv stream set from a table shorter than its count: the entries the
// table lacks read as 0 and the draw that follows shows its fan (no line of
// the script is refused).
TEST(LuaGolStreamsEndToEnd, AShortUvTableStillDrawsItsFan)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    write_script_draw_show(user, "ON", "gol.lua");
    write_text(user + "/gol.lua",
               "drawn = (drawn or 0) + 1\n"
               "local ok, err = pcall(function()\n"
               "  gol.set_attrib_uv({0, 0}, 4)\n"
               "  gol.draw_triangle_fan_uv_2d(-0.3,-0.3, 0.3,-0.3, 0.3,0.3, -0.3,0.3)\n"
               "end)\n"
               "if drawn == 30 then\n"
               "  qvk.print(\"gol short uv: \" .. tostring(ok) .. \" \" .. tostring(err))\n"
               "  qvk.print(\"gol drawn\")\n"
               "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    std::vector<unsigned long> image;
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(window_image_after(quorvel, x, log, "gol drawn", 60, image, width, height));
    auto at = [&](double ux, double uy) {
        const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
        const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
        return image[static_cast<size_t>(py) * width + px];
    };
    const std::string text = read_text(log);
    EXPECT_NE(text.find("gol short uv: true nil"), std::string::npos) << tail_of(text);
    EXPECT_NE(at(0, 0), 0ul) << "the fan's middle\n" << tail_of(text);
    EXPECT_NE(at(0.2, 0.2), 0ul) << "the fan's upper right\n" << tail_of(text);
    EXPECT_EQ(at(0.6, 0), 0ul) << "right of the fan\n" << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// A triangle drawn from a table shorter than its count: the corner the
// table lacks reads as 0 and stands at the origin (no line of the script is
// refused).
TEST(LuaGolStreamsEndToEnd, AShortVertexTableDrawsItsMissingCornerAtTheOrigin)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    write_script_draw_show(user, "ON", "gol.lua");
    write_text(user + "/gol.lua",
               "drawn = (drawn or 0) + 1\n"
               "local ok, err = pcall(gol.draw_triangles_2d, {0.3,0.3, -0.3,0.3}, 3)\n"
               "if drawn == 30 then\n"
               "  qvk.print(\"gol short vertices: \" .. tostring(ok) .. \" \" .. tostring(err))\n"
               "  qvk.print(\"gol drawn\")\n"
               "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    std::vector<unsigned long> image;
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(window_image_after(quorvel, x, log, "gol drawn", 60, image, width, height));
    auto at = [&](double ux, double uy) {
        const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
        const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
        return image[static_cast<size_t>(py) * width + px];
    };
    const std::string text = read_text(log);
    EXPECT_NE(text.find("gol short vertices: true nil"), std::string::npos) << tail_of(text);
    EXPECT_NE(at(0, 0.2), 0ul) << "inside the triangle\n" << tail_of(text);
    EXPECT_EQ(at(0.25, 0.1), 0ul) << "beside the corner at the origin\n" << tail_of(text);
    EXPECT_EQ(at(0, -0.1), 0ul) << "below the origin\n" << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

INSTANTIATE_TEST_SUITE_P(Switch, LuaGolEndToEnd,
                         ::testing::Values(switch_case{"ArraysOn", "ON"}, switch_case{"ArraysOff", "OFF"}),
                         [](const ::testing::TestParamInfo<switch_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

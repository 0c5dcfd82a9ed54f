// The real program textures a layer's module through the layer's own
// mapping node with a picture whose red grows from 0 to 255 along u (256
// columns, repeated, nearest texel): moving the node's u origin from 0 to
// 0.25 moves every primitive's texture the same way, by a quarter of the
// picture toward lower u, whether its coordinates come from the node's
// corner table (a box's face) or from the node's window (a sphere, and the
// faces the multiple node draws as copies of a module's point). The middle
// pixel's red tells the u there.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "common/box_show.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct primitive_case {
    const char* name;
    const char* module;
    const char* layer_rows;                          // after the module's row
    std::map<std::string, std::string> group_files;  // the layer's nodes other than its mapping
};

// A 256 x 1 24-bit TGA written by hand: column x has red x (pixels in blue,
// green, red order).
std::string red_ramp_tga()
{
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 24, 0};
    for (int x = 0; x < 256; x++)
        tga += std::string{0, 0, static_cast<char>(x)};
    return tga;
}

// The middle pixel of the module drawn with the ramp on a mapping node of u
// origin `origin`, once the picture shows there (red only, the same on two
// reads in a row); -1 when it never settles.
int middle_red(const primitive_case& c, const std::string& origin, std::string* log_tail)
{
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        return -2;
    start_copy folder;
    if (!folder.ok())
        return -3;
    const std::string user = folder.user();
    write_text(user + "/ramp.tga", red_ramp_tga());
    // Immediate mode: the box's faces then take the node's corner table.
    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tvertex_call_avoid = OFF ;\n\t}\n");
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_00 = Dev/QVKUser/user/ramp.tga ;\n\t}\n");
    std::map<std::string, std::string> files = c.group_files;
    files["fx_a.map"] = "mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n\ttex_implicit = ON ;\n"
                        "\ttex_u_ori = " + origin + " ;\n\ttex_wrap_u = REPEAT ;\n\ttex_wrap_v = REPEAT ;\n"
                        "\ttex_force_min_mag = ON ;\n\ttex_2d_minification = NEAREST ;\n"
                        "\ttex_2d_magnification = NEAREST ;\n\t}\n";
    box_show_write(user, std::string("\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n") + c.layer_rows, files);
    // The module named in place of the box.
    const std::string layer_file = user + "/shows/show1/grpA/fx_a.layer";
    std::string layer = read_text(layer_file);
    layer.replace(layer.find("\"Box\""), 5, std::string("\"") + c.module + "\"");
    write_text_whole(layer_file, layer);

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    if (!quorvel.started())
        return -4;
    display_connection x(server.name());
    int red = -1;
    if (x.get() != nullptr && log_shows(quorvel, log, "bind_img_load_loop() slot 0 : ", 60)) {
        unsigned long last = 0xFFFFFFFF;
        middle_pixel_until(quorvel, x, 30, [&](unsigned long p) {
            const bool ramp = (p & 0xFFFF) == 0 && p != 0;
            const bool same = p == last;
            last = p;
            if (ramp && same)
                red = static_cast<int>((p >> 16) & 0xFF);
            return ramp && same;
        });
    }
    *log_tail = tail_of(read_text(log));
    char seen[64];
    std::snprintf(seen, sizeof seen, "\nthe middle pixel last read: %06lx", x.get() ? x.middle_pixel() : 0ul);
    *log_tail += seen;
    double_escape_until_end(quorvel, server.name(), 30);
    return red;
}

class MapWindowEndToEnd : public ::testing::TestWithParam<primitive_case> {};

TEST_P(MapWindowEndToEnd, OriginMovesTheTextureAsOnTheCornerTable)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    std::string tail;
    const int at_0 = middle_red(GetParam(), "0", &tail);
    if (at_0 == -2)
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    ASSERT_GE(at_0, 0) << tail;
    const int at_quarter = middle_red(GetParam(), "0.25", &tail);
    ASSERT_GE(at_quarter, 0) << tail;
    // A quarter of the picture toward lower u: 64 columns less (modulo the
    // repeat); the opposite sign would give 192.
    const int moved = (at_0 - at_quarter + 256) % 256;
    EXPECT_NEAR(moved, 64, 3) << "red at origin 0: " << at_0 << ", at 0.25: " << at_quarter << "\n" << tail;
}

const primitive_case cases[] = {
    {"BoxFace", "Box", "", {}},
    {"Sphere", "Sphere", "", {}},
    {"MultipleFaces", "Null", "\tuse_multiple = Owner ;\n",
     {{"fx_a.multiple", "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = FACE_THREE ;\n\t}\n"}}},
};

INSTANTIATE_TEST_SUITE_P(Runs, MapWindowEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<primitive_case>& info) { return info.param.name; });

}  // namespace

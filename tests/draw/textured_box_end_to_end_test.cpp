// The real program draws a layer's box textured from the 2D image bank: the
// bank's slot 0 names a red picture of the user folder, the layer has its
// own mapping node using 2D textures and its own texturing node; the box
// in the middle of the window shows the picture's red, with the vertex
// arrays on and off. Without the mapping's 2D use the box stays white; so
// it does when the mapping asks for the feedback texture while no feedback
// module has grabbed one (the feedback texture is not in use then, and the
// mapping keeps its own texture use).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/box_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

struct textured_case {
    const char* name;
    const char* vertex_call_avoid;
    const char* tex_use;
    const char* map_rows;
    unsigned long middle;  // the box's middle pixel
};

class TexturedBoxEndToEnd : public ::testing::TestWithParam<textured_case> {};

TEST_P(TexturedBoxEndToEnd, BoxShowsTheBankPicture)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    // A 4 x 4 red 24-bit TGA written by hand (pixels in blue, green, red order).
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
    for (int i = 0; i < 16; i++)
        tga += std::string{0, 0, static_cast<char>(255)};
    write_text(user + "/red.tga", tga);
    write_text(user + "/default.gol_ui", std::string("gol_ui ( Version 0 )\n\t{\n\tvertex_call_avoid = ") +
                                             GetParam().vertex_call_avoid + " ;\n\t}\n");
    textured_box_show_write(user, "red.tga", GetParam().tex_use, GetParam().map_rows);
    expect_textured_box_middle(folder, server.name(), GetParam().middle);
}

const textured_case cases[] = {
    {"ArraysOn", "ON", "2D", "", 0xFF0000},
    {"ArraysOff", "OFF", "2D", "", 0xFF0000},
    {"NoTexture", "ON", "NO", "", 0xFFFFFF},
    {"FeedbackWithoutGrab", "ON", "NO", "\ttexture_feedback = ON ;\n", 0xFFFFFF},
};

INSTANTIATE_TEST_SUITE_P(Runs, TexturedBoxEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<textured_case>& info) { return info.param.name; });

}  // namespace

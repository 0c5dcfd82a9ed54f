// The real program draws a layer's box textured from the 2D image bank: the
// bank's slot 0 names a red picture of the user folder, the layer has its
// own mapping node using 2D textures and its own texturing node; the box
// in the middle of the window shows the picture's red, with the vertex
// arrays on and off. Without the mapping's 2D use the box stays white.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

struct textured_case {
    const char* name;
    const char* vertex_call_avoid;
    const char* tex_use;
    unsigned long middle;  // the box's middle pixel
};

class TexturedBoxEndToEnd : public ::testing::TestWithParam<textured_case> {};

TEST_P(TexturedBoxEndToEnd, BoxShowsTheBankPicture)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    // A 4 x 4 red 24-bit TGA written by hand (pixels in blue, green, red order).
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
    for (int i = 0; i < 16; i++)
        tga += std::string{0, 0, static_cast<char>(255)};
    write_text(user + "/red.tga", tga);
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_00 = Dev/QVKUser/user/red.tga ;\n\t}\n");
    write_text(user + "/default.gol_ui", std::string("gol_ui ( Version 0 )\n\t{\n\tvertex_call_avoid = ") +
                                             GetParam().vertex_call_avoid + " ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Box\" ;\n"
               "\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.map",
               std::string("mapping ( Version 0 )\n\t{\n\ttex_use = \"") + GetParam().tex_use + "\" ;\n\t}\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "bind_img_load_loop() slot 0 : ", 60)) << tail_of(read_text(log));
    // The middle pixel settles on the box's colour.
    unsigned long middle = 0;
    const auto t0 = clock_type::now();
    while (middle != GetParam().middle && seconds_since(t0) < 20 && quorvel.running()) {
        sleep_ms(300);
        int w = 0, h = 0;
        const Window win = x.find_program_window();
        const std::vector<unsigned long> image = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
        if (!image.empty())
            middle = image[static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)] &
                     0xFFFFFF;
    }
    EXPECT_EQ(middle, GetParam().middle) << std::hex << middle << "\n" << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

const textured_case cases[] = {
    {"ArraysOn", "ON", "2D", 0xFF0000},
    {"ArraysOff", "OFF", "2D", 0xFF0000},
    {"NoTexture", "ON", "NO", 0xFFFFFF},
};

INSTANTIATE_TEST_SUITE_P(Runs, TexturedBoxEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<textured_case>& info) { return info.param.name; });

}  // namespace

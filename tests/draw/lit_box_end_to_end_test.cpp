// The real program draws a layer's box lit by the show's lights: the layer
// has its own rendering node (lighting and depth test on), its own light
// switch with light 0 on, and colour material; the lights group of the user
// folder gives a dim scene ambient and light 0 a sun with a warm diffuse
// colour. Facing the sun the box's front face shows ambient plus diffuse;
// with the sun behind it shows the ambient alone, taken from the box's white
// colour through colour material (never black).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/box_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

struct lit_case {
    const char* name;
    const char* sun_z;  // the sun's direction, z
    int red, green, blue;
};

class LitBoxEndToEnd : public ::testing::TestWithParam<lit_case> {};

bool near(unsigned long pixel, const lit_case& c)
{
    const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
              b = static_cast<int>(pixel & 0xFF);
    return std::abs(r - c.red) <= 3 && std::abs(g - c.green) <= 3 && std::abs(b - c.blue) <= 3;
}

TEST_P(LitBoxEndToEnd, FrontFaceShowsAmbientAndDiffuse)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    write_text(user + "/default.lightg",
               "lights ( Version 0 )\n\t{\n\tambient_global_red = 0.1 ;\n\tambient_global_green = 0.1 ;\n"
               "\tambient_global_blue = 0.1 ;\n\t}\n");
    write_text(user + "/default0.light",
               std::string("light ( Version 0 )\n\t{\n\tON = ON ;\n\tDiffuse_red = 1 ;\n\tDiffuse_green = 0.5 ;\n"
                           "\tDiffuse_blue = 0.2 ;\n\tDiffuse_grey = 1 ;\n\tPosition_x = 1 ;\n\tPosition_y = 1 ;\n"
                           "\tPosition_z = ") +
                   GetParam().sun_z + " ;\n\t}\n");
    box_show_write(user, "\tuse_rendering = ON ;\n\tuse_lights_switch = ON ;\n\tmaterial_use_color = ON ;\n",
                   {{"fx_a.ren", "rendering ( Version 0 )\n\t{\n\tlight = ON ;\n\tdepth = ON ;\n\t}\n"},
                    {"fx_a.lights_switch", "lights_switch ( Version 0 )\n\t{\n\tlight_switch_0 = ON ;\n\t}\n"}});

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    // The middle pixel settles on the lit face's colour.
    const unsigned long middle =
        middle_pixel_until(quorvel, x, 30, [&](unsigned long p) { return near(p, GetParam()); });
    EXPECT_TRUE(near(middle, GetParam())) << std::hex << middle << "\n" << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

const lit_case cases[] = {
    // 0.1 ambient + diffuse (1, 0.5, 0.2) x cos = 2 / sqrt(6).
    {"SunInFront", "2", 234, 130, 67},
    {"SunBehind", "-2", 26, 26, 26},
};

INSTANTIATE_TEST_SUITE_P(Runs, LitBoxEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<lit_case>& info) { return info.param.name; });

}  // namespace

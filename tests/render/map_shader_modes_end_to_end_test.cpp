// What a layer's own shader reads of its mapping node, for the real program
// on the shipped demo show: layer B draws a box with its own shading and its
// own mapping; the fragment shader writes unit 0's coordinate generation mode
// (`qvk_tex_gen`) into red and its environment mode (`qvk_tex_env_mode`) into
// green, with full blue as the box's mark. Each case has a folder and an Xvfb
// of its own.
#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct modes_case {
    const char* name;
    const char* map_rows;
    int gen;
    int env;
};

const modes_case cases[] = {
    {"GeneratedSphereReplace", "\ttex_implicit = OFF ;\n\ttex_mode = \"SPHERE\" ;\n\ttex_env_mode = \"REPLACE\" ;\n", 2,
     1},
    {"ImplicitIsModeZero", "\ttex_implicit = ON ;\n\ttex_mode = \"NORMAL\" ;\n\ttex_env_mode = \"ADD\" ;\n", 0, 2},
    {"GeneratedEyeDecal", "\ttex_implicit = OFF ;\n\ttex_mode = \"EYE\" ;\n\ttex_env_mode = \"DECAL\" ;\n", 1, 4},
};

// One step of a mode in a colour channel.
constexpr int STEP = 40;

// The most frequent (red, green) of the box's pixels (blue at full), and how
// many there are.
std::pair<std::pair<int, int>, long> box_colour(const std::vector<unsigned long>& pixels)
{
    std::map<std::pair<int, int>, long> seen;
    for (unsigned long p : pixels)
        if ((p & 255) >= 250)
            seen[{static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255)}]++;
    std::pair<std::pair<int, int>, long> best{{-1, -1}, 0};
    for (const auto& [colour, n] : seen)
        if (n > best.second)
            best = {colour, n};
    return best;
}

class MapShaderModesEndToEnd : public ::testing::TestWithParam<modes_case> {};

TEST_P(MapShaderModesEndToEnd, TheLayersShaderReadsUnitZerosModesOfItsMapping)
{
    const modes_case& c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string start = folder.start();
    const std::string scene = user + "/demo/scene/";
    write_text(scene + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = "
                                          "\"Layer_B\" ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    write_text(scene + "fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                     "\tbdd = \"Box\" ;\n\tuse_mapping = ON ;\n\tuse_shading = \"Owner\" ;\n\t}\n");
    write_text(scene + "fx_b.bdd_gene", "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = 1.2 ;\n\tcenter_y = -0.7 ;\n\t}\n");
    write_text(scene + "fx_b.map", std::string("mapping ( Version 0 )\n\t{\n") + c.map_rows + "\t}\n");
    write_text(scene + "fx_b.shading",
               "shading ( Version 0 )\n\t{\n\tactive = ON ;\n\tvertex_file_location = \"QVK path\" ;\n"
               "\tvertex_fname_asked = \"e2e_modes.vert\" ;\n\tfragment_file_location = \"QVK path\" ;\n"
               "\tfragment_fname_asked = \"e2e_modes.frag\" ;\n\t}\n");
    write_text(start + "/QVKKernel/e2e_modes.vert", "void main() { gl_Position = ftransform(); }\n");
    write_text(start + "/QVKKernel/e2e_modes.frag",
               "uniform int qvk_tex_gen[4];\nuniform int qvk_tex_env_mode[4];\n"
               "void main() { gl_FragColor = vec4(float(qvk_tex_gen[0] * " +
                   std::to_string(STEP) + ") / 255.0, float(qvk_tex_env_mode[0] * " + std::to_string(STEP) +
                   ") / 255.0, 1.0, 1.0); }\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    const std::pair<int, int> wanted{c.gen * STEP, c.env * STEP};
    std::pair<std::pair<int, int>, long> seen{{-1, -1}, 0};
    const bool drawn = wait_until(quorvel, 60, [&] {
        if (read_text(log).find("LOAD Modules DONE") == std::string::npos)
            return false;
        const Window w = x.find_program_window();
        if (w == 0)
            return false;
        int width = 0, height = 0;
        seen = box_colour(x.pixels(w, width, height));
        return seen.second > 500 && seen.first == wanted;
    }, 300);
    EXPECT_TRUE(drawn) << "box colour " << seen.first.first << "," << seen.first.second << " (" << seen.second
                       << " pixels), wanted " << wanted.first << "," << wanted.second << "\n"
                       << tail_of(read_text(log));
    quorvel.signal(SIGTERM);
    quorvel.wait(30);
}

INSTANTIATE_TEST_SUITE_P(Modes, MapShaderModesEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<modes_case>& info) { return std::string(info.param.name); });

}  // namespace

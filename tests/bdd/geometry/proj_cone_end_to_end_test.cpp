// The real program draws a projection cone's destination cap, a 2 x 2
// square facing the camera, textured through its layer's own mapping node
// (module texture coordinates, 2D, the texture's u origin moved by an eighth)
// with a picture of four coloured columns from bank slot 0. The cap shows
// the picture at the mapping node's coordinate range: the texel at a place
// on the cap is the one at (place - origin), along the screen's x, or along
// its y with the node's flip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// The picture's four columns, left to right, as 0xRRGGBB.
const unsigned long columns[4] = {0xC82828, 0x28C828, 0x2828C8, 0xC8C8C8};

// A 4 x 1 TGA, 24 bits, pixels in blue, green, red order.
std::string columns_tga()
{
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 1, 0, 24, 0};
    for (unsigned long c : columns)
        tga += std::string{static_cast<char>(c & 255), static_cast<char>((c >> 8) & 255),
                           static_cast<char>((c >> 16) & 255)};
    return tga;
}

void write_show(const std::string& user, bool flip)
{
    write_text(user + "/columns.tga", columns_tga());
    write_text(user + "/default.image_bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = Dev/QVKUser/user/columns.tga ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_A\" ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Projection Cone\" ;\n"
               "\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.map",
               std::string("mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n\ttex_implicit = ON ;\n\ttex_flip_uv = ") +
                   (flip ? "ON" : "OFF") + " ;\n\ttex_u_ori = 0.125 ;\n\ttex_u = 1 ;\n\ttex_v = 1 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/cone.lua\" ;\n\t}\n");
    write_text(user + "/cone.lua",
               "local c = qvk.obj.get_from_top_by_class_no_error(\"bdd_proj_cone\")\n"
               "if c and not made then\n"
               "  param.set(c, \"dst_draw_cap\", 1)\n"
               "  param.set(c, \"dst_size_x\", 2)\n"
               "  param.set(c, \"dst_size_y\", 2)\n"
               "  made = true\n"
               "  qvk.print(\"E2E cap set\")\n"
               "end\n");
}

struct frame {
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;
    unsigned long at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

frame grab(const std::string& display)
{
    frame f;
    display_connection x(display);
    const Window window = x.find_program_window();
    if (window == 0)
        return f;
    f.pixels = x.pixels(window, f.width, f.height);
    if (f.pixels.size() != static_cast<size_t>(f.width) * f.height)
        f.pixels.clear();
    return f;
}

// The cap: the lit run through the window's middle row and the one through
// its middle column (the overlay's marks lie away from both).
struct extent {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
};
extent lit_extent(const frame& f)
{
    extent e;
    for (int x = 0; x < f.width; ++x)
        if (f.at(x, f.height / 2) != 0) {
            e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
            e.count++;
        }
    for (int y = 0; y < f.height; ++y)
        if (f.at(f.width / 2, y) != 0) {
            e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
            e.count++;
        }
    return e;
}

bool near(unsigned long a, unsigned long b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > 12)
            return false;
    return true;
}

struct cap_case {
    const char* name;
    bool flip;  // the mapping node's tex_flip_uv: u runs down the screen
};

class ProjConeEndToEnd : public ::testing::TestWithParam<cap_case> {};

TEST_P(ProjConeEndToEnd, TheCapShowsThePictureAtTheMappingNodesRange)
{
    const cap_case& c = GetParam();
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string display = server.name();
    write_show(user, c.flip);
    const std::string log = folder.log();

    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E cap set", 60)) << tail_of(read_text(log));
    frame f;
    extent e;
    const bool seen = wait_until(quorvel, 30, [&] {
        f = grab(display);
        if (f.pixels.empty())
            return false;
        e = lit_extent(f);
        return e.count > 400 && std::abs((e.x1 - e.x0) - (e.y1 - e.y0)) <= 2;
    }, 300);
    ASSERT_TRUE(seen) << e.count << " lit in " << e.x0 << "," << e.y0 << " .. " << e.x1 << "," << e.y1 << " of "
                      << f.width << " x " << f.height << "\n" << tail_of(read_text(log));
    sleep_ms(500);
    f = grab(display);
    e = lit_extent(f);

    // A place p (0 at the cap's left, or top with the flip, 1 at the other
    // side) shows texture u = p - 0.125: the quarter place shows column 0
    // and the middle column 1 (both texel centres).
    struct place {
        double p;
        int column;
    };
    const place places[] = {{0.25, 0}, {0.5, 1}};
    for (const place& q : places)
        for (double across : {0.3, 0.5, 0.7}) {
            const int along_x = c.flip ? e.x0 + static_cast<int>(across * (e.x1 - e.x0))
                                       : e.x0 + static_cast<int>(q.p * (e.x1 - e.x0));
            const int along_y = c.flip ? e.y0 + static_cast<int>(q.p * (e.y1 - e.y0))
                                       : e.y0 + static_cast<int>(across * (e.y1 - e.y0));
            const unsigned long got = f.at(along_x, along_y);
            EXPECT_TRUE(near(got, columns[q.column]))
                << "place " << q.p << " across " << across << " at " << along_x << "," << along_y << " got " << std::hex
                << got << " want " << columns[q.column];
        }
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

const cap_case cap_cases[] = {
    {"AlongX", false},
    {"FlippedAlongY", true},
};

INSTANTIATE_TEST_SUITE_P(Mapping, ProjConeEndToEnd, ::testing::ValuesIn(cap_cases),
                         [](const ::testing::TestParamInfo<cap_case>& info) { return info.param.name; });

}  // namespace

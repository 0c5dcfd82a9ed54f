// The real program with a voxel layer that makes no image (image_compute
// off) beside another user of its bank slot (slot 0, every layer's default):
// a picture loaded into the slot, or a TUIO layer drawn first that keeps its
// image there. After a second of show the main script reads the slot: it
// holds the picture, or the TUIO layer's image, not a voxel image.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

namespace {

struct slot_case {
    const char* what;
    bool picture;        // slot 0 holds a 64 x 48 picture from a file
    const char* first;   // layer A's module class ("" for none)
    const char* module;  // its module file
    const char* want;    // "W H channels" of slot 0
};

const slot_case slot_cases[] = {
    {"a picture in the slot", true, "", "", "64 48 3"},
    {"a TUIO layer's image", false, "bdd_tuio",
     "bdd_tuio ( Version 0 )\n\t{\n\timage_size_x = 64 ;\n\timage_size_y = 32 ;\n\timage_channel_nb = 1 ;\n\t}\n",
     "64 32 1"},
};

void run_case(const slot_case& c)
{
    SCOPED_TRACE(c.what);
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    if (c.picture) {
        const std::string picture = user + "/blue.png";
        ASSERT_TRUE(
            movie_test::run_ffmpeg("-f lavfi -i color=c=0x2040c0:s=64x48 -frames:v 1 -update 1 \"" + picture + "\""));
        write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_00 = " + picture + " ;\n\t}\n");
    }
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/slot/default\" ;\n\t}\n");
    const std::string show = user + "/shows/slot";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    const bool two = c.first[0] != 0;
    write_text(show + "/grp/fx.layers_param",
               std::string("layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n") +
                   (two ? "\tLayer_A = ON ;\n" : "") + "\tLayer_B = ON ;\n\t}\n");
    if (two) {
        write_text(show + "/grp/fx_a.layer",
                   std::string("layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"") +
                       c.first + "\" ;\n\t}\n");
        write_text(show + "/grp/fx_a." + c.first, c.module);
    }
    write_text(show + "/grp/fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_voxel\" ;\n\t}\n");
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local now = qvk.time.get_time_now()\n"
        "e2e.t0 = e2e.t0 or now\n"
        "if not e2e.done and now - e2e.t0 >= 1 and e2e.n >= 30 then\n"
        "  e2e.done = true\n"
        "  local w, h = qvk.img.get_size(0)\n"
        "  local r, g, b = qvk.img.get_color_xy(0, 1, 1)\n"
        "  qvk.print(string.format(\"slot 0: %d %d %d colour %.3f %.3f %.3f\", w or -1, h or -1,\n"
        "    qvk.img.get_channel(0) or -1, r or -1, g or -1, b or -1))\n"
        "  qvk.os.quit(false, false, false, false)\n"
        "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("slot 0: (-?\\d+ -?\\d+ -?\\d+) colour ([-0-9. ]+)")))
        << tail_of(text);
    EXPECT_EQ(m[1].str(), c.want) << tail_of(text);
    if (c.picture) {
        // The picture's own blue (0x20, 0x40, 0xc0).
        double r = 0, g = 0, b = 0;
        ASSERT_EQ(std::sscanf(m[2].str().c_str(), "%lf %lf %lf", &r, &g, &b), 3) << m[2];
        EXPECT_NEAR(r, 0x20 / 255.0, 0.02) << m[2];
        EXPECT_NEAR(g, 0x40 / 255.0, 0.02) << m[2];
        EXPECT_NEAR(b, 0xc0 / 255.0, 0.02) << m[2];
    }
}

}  // namespace

TEST(VoxelSlotEndToEnd, AVoxelLayerThatMakesNoImageLeavesItsBankSlotAlone)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    for (const slot_case& c : slot_cases)
        run_case(c);
}

// The real program with a show of one layer whose module a user script
// makes a boid module: 64 records, 32 boids kept alive, moving along x in
// a wrapping living box and drawn as points. The script reads the module's
// nb_current back (32), counts the births through poid.hook_do_create (32,
// each id carrying the set's id by poid.split_id) and the window shows the
// flock. A double Escape
// quits with status 0. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

TEST(BoidModuleEndToEnd, FlockIsKeptAliveAndShows)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();

    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_A\" ;\n\tLayer_A = ON ;\n"
               "\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/flock.lua\" ;\n\t}\n");
    write_text(user + "/flock.lua",
               "frames = (frames or 0) + 1\n"
               "created = created or 0\n"
               "mismatch = mismatch or 0\n"
               "poid.hook_do_create = function(set_id, id)\n"
               "  created = created + 1\n"
               "  local s, n = poid.split_id(id)\n"
               "  if s ~= set_id then mismatch = mismatch + 1 end\n"
               "end\n"
               "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
               "local layer = qvk.obj.get_branchs_by_class(group, \"layer\")[1]\n"
               "if frames == 5 then param.set(layer, \"bdd\", \"bdd_boid\") end\n"
               "if frames > 5 and not set then\n"
               "  local flock = qvk.obj.get_down_by_class_no_error(layer, \"bdd_boid\")\n"
               "  if flock then\n"
               "    param.set(flock, \"id\", 3)\n"
               "    param.set(flock, \"nb_allocated\", 64)\n"
               "    param.set(flock, \"nb_alive_min\", 32)\n"
               "    param.set(flock, \"nb_alive_max\", 32)\n"
               "    param.set(flock, \"speed_x\", 0.2)\n"
               "    param.set(flock, \"speed_noise\", 1)\n"
               "    param.set(flock, \"box_type\", 3)\n"
               "    param.set(flock, \"box_size_factor\", 1.5)\n"
               "    param.set(flock, \"draw_point\", 1)\n"
               "    set = frames\n"
               "    boid = flock\n"
               "  end\n"
               "end\n"
               "if set and frames == set + 30 then\n"
               "  qvk.print(string.format(\"E2E boids %d\", param.get(boid, \"nb_current\")))\n"
               "  qvk.print(string.format(\"E2E created %d mismatch %d\", created, mismatch))\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E boids", 90)) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "E2E boids 32\n"), 1) << tail_of(read_text(log));
    EXPECT_TRUE(log_shows(quorvel, log, "E2E created", 20)) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "E2E created 32 mismatch 0\n"), 1) << tail_of(read_text(log));

    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int lit = 0, width = 0, height = 0;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        const std::vector<unsigned long> pixels = x.pixels(window, width, height);
        lit = 0;
        for (int y = height / 4; y < 3 * height / 4; ++y)
            for (int px = width / 4; px < 3 * width / 4; ++px)
                if (pixels[static_cast<size_t>(y) * width + px] != 0)
                    ++lit;
        return lit > 10;
    }, 200)) << lit << " pixels lit\n" << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace

// The real program with three boid modules in one layers group: sets 1
// and 2 in universe 3, set 3 in universe 4, their boids born together at
// the origin and held there. The user script's contact hook sees, in every
// frame, pairs between sets 1 and 2 (each set meets the other through the
// universe's members of the frame before, which the render field's swap
// hands over once a frame), and never a pair with set 3. Under an Xvfb of
// its own.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The three sets differ only in id and universe, so a pair that is missing or unexpected in the
// log points to the universes and not to the way a set was made.
TEST(BoidUniverseEndToEnd, SetsOfOneUniverseMeetEveryFrame)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();

    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    // Layer_A to Layer_C go with the files fx_a.layer to fx_c.layer written below; a layer added
    // here needs its file there, and the script's loops from 1 to 3 must follow.
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_C\" ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\tLayer_C = ON ;\n\tlua = ON ;\n\t}\n");
    for (const char* l : {"a", "b", "c"})
        write_text(user + "/shows/show1/grpA/fx_" + l + ".layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                   "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/flocks.lua\" ;\n\t}\n");
    // Layers are sorted by file name so that index i, used as the set's id, means the same layer
    // on each run. Setup waits until all three modules exist, so that they get their parameters in
    // the same frame. The universe expression gives 3 for sets 1 and 2 and 4 for set 3. met is
    // keyed by frame, so many contacts in one frame count as one, while with_third adds up over
    // the whole run. The count leaves out the first ten frames after setup: set at frame 7, it
    // covers frames 18 to 47 and is printed at 48, when frame 47 is complete.
    write_text(user + "/flocks.lua",
               "frames = (frames or 0) + 1\n"
               "met = met or {}\n"
               "with_third = with_third or 0\n"
               "poid.hook_do_contact = function(a, b)\n"
               "  local sa = poid.split_id(a)\n"
               "  local sb = poid.split_id(b)\n"
               "  if sa ~= sb then\n"
               "    if sa == 3 or sb == 3 then with_third = with_third + 1 end\n"
               "    met[frames] = true\n"
               "  end\n"
               "  return 1\n"
               "end\n"
               "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
               "local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
               "table.sort(layers, function(a, b) return qvk.obj.get_filename(a) < qvk.obj.get_filename(b) end)\n"
               "if frames == 5 then\n"
               "  for i = 1, 3 do param.set(layers[i], \"bdd\", \"bdd_boid\") end\n"
               "end\n"
               "if frames > 5 and not set then\n"
               "  local flocks = {}\n"
               "  for i = 1, 3 do flocks[i] = qvk.obj.get_down_by_class_no_error(layers[i], \"bdd_boid\") end\n"
               "  if flocks[1] and flocks[2] and flocks[3] then\n"
               "    for i = 1, 3 do\n"
               "      local f = flocks[i]\n"
               "      param.set(f, \"id\", i)\n"
               "      param.set(f, \"universe\", i < 3 and 3 or 4)\n"
               "      param.set(f, \"nb_allocated\", 8)\n"
               "      param.set(f, \"nb_alive_min\", 8)\n"
               "      param.set(f, \"nb_alive_max\", 8)\n"
               "      param.set(f, \"speed_max\", 0.001)\n"
               "      param.set(f, \"repulse_by_other\", 1)\n"
               "      param.set(f, \"contact_do_lua\", 1)\n"
               "    end\n"
               "    set = frames\n"
               "  end\n"
               "end\n"
               "if set and frames == set + 41 then\n"
               "  local count = 0\n"
               "  for f = set + 11, set + 40 do if met[f] then count = count + 1 end end\n"
               "  qvk.print(string.format(\"E2E met in %d of 30 frames, with set 3 %d\", count, with_third))\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    // Only the prefix is awaited: a count such as 29 of 30 ends the wait as well and is then told
    // by the exact comparison.
    ASSERT_TRUE(log_shows(quorvel, log, "E2E met", 90)) << tail_of(read_text(log));
    // In the expected text the 3 is the set's number and the last 0 is its count of pairs; the
    // newline after it closes the number. One frame without a contact between sets 1 and 2 within
    // the window is enough to fail.
    EXPECT_EQ(count_of(read_text(log), "E2E met in 30 of 30 frames, with set 3 0\n"), 1) << tail_of(read_text(log));
    // The script never ends the program, so the test has to ask for it; the exit status below has
    // a meaning only after that.
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace

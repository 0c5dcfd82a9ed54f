// The real program with a boid module whose user script answers the boid
// set's questions: poid.hook_do_contact is called for the pairs that come
// within the repulse distance, poid.hook_set_universe hears the module's
// universe (2) and poid.hook_is_repulse is asked for the pass within the
// set; the births, placed by the birth mask (Random in the unit cube), land
// apart. The log shows what the script counted. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The C++ side only writes files, starts the program and reads its log; the counting is done in
// the Lua script, which sums it up in one printed line.
TEST(BoidScriptEndToEnd, TheScriptHearsContactsUniverseAndPasses)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();

    // Each Bind_00 holds a path without extension, relative to the user folder, and must agree
    // with the files written here: default.bind leads to shows/show1/default, whose own bind leads
    // to grpA/fx.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_A\" ;\n\tLayer_A = ON ;\n"
               "\tlua = ON ;\n\t}\n");
    // The layer does not start with a boid module; the script sets its bdd to bdd_boid at frame 5.
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/flock.lua\" ;\n\t}\n");
    // The script runs again each frame and keeps its state in globals, hence the "or" defaults.
    // From frame 6 it looks for the module until it exists, then sets it up once; a setup at frame
    // 7 reports at frame 37. heard starts at -1 so that a hook never called shows up. Births are
    // keyed by x to four decimals: boids born at one point would count once and bring distinct
    // below 16.
    write_text(user + "/flock.lua",
               "frames = (frames or 0) + 1\n"
               "contacts = contacts or 0\n"
               "asked = asked or 0\n"
               "heard = heard or -1\n"
               "xs = xs or {}\n"
               "poid.hook_do_create = function(set_id, id)\n"
               "  local x, y, z = poid.get_pos()\n"
               "  xs[string.format(\"%.4f\", x)] = true\n"
               "end\n"
               "poid.hook_do_contact = function(a, b)\n"
               "  contacts = contacts + 1\n"
               "  return 1\n"
               "end\n"
               "poid.hook_set_universe = function(u) heard = u end\n"
               "poid.hook_is_repulse = function(i, j)\n"
               "  if i == 3 and j == 3 then asked = asked + 1 end\n"
               "  return 1\n"
               "end\n"
               "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
               "local layer = qvk.obj.get_branchs_by_class(group, \"layer\")[1]\n"
               "if frames == 5 then param.set(layer, \"bdd\", \"bdd_boid\") end\n"
               "if frames > 5 and not set then\n"
               "  local flock = qvk.obj.get_down_by_class_no_error(layer, \"bdd_boid\")\n"
               "  if flock then\n"
               "    param.set(flock, \"id\", 3)\n"
               "    param.set(flock, \"universe\", 2)\n"
               "    param.set(flock, \"nb_allocated\", 32)\n"
               "    param.set(flock, \"nb_alive_min\", 16)\n"
               "    param.set(flock, \"nb_alive_max\", 16)\n"
               "    param.set(flock, \"contact_do_lua\", 1)\n"
               "    param.set(flock, \"repulse_do_lua\", 1)\n"
               "    set = frames\n"
               "  end\n"
               "end\n"
               "if set and frames == set + 30 then\n"
               "  local distinct = 0\n"
               "  for _ in pairs(xs) do distinct = distinct + 1 end\n"
               "  qvk.print(string.format(\"E2E contacts %s universe %d asked %s distinct %d\",\n"
               "    tostring(contacts > 0), heard, tostring(asked > 10), distinct))\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    // Waits for the start of the line only, so that wrong values fail in the next check, with the
    // log shown, and not by running out the wait.
    ASSERT_TRUE(log_shows(quorvel, log, "E2E contacts", 90)) << tail_of(read_text(log));
    // Contacts and passes are printed as true or false since their numbers depend on the random
    // births. The newline in the text keeps 16 from matching a longer number.
    EXPECT_EQ(count_of(read_text(log), "E2E contacts true universe 2 asked true distinct 16\n"), 1)
        << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    // The exit code is read once the assertion above has seen the program end.
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace

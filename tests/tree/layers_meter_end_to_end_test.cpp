// The real program with a show of one group: the group's "total" meter
// measures its draws while the speed master runs; a user script's reload of
// the group from its files starts a new meter, whose interface object shows
// no reading of the draws before.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"
#include "group_show_e2e.h"

using namespace qvk_e2e;

TEST(LayersMeterEndToEnd, AReloadOfTheGroupStartsItsMeterWithoutReadings)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string group = group_show_e2e::write_show(user, "active = ON ;\n\tLayer_A = ON ;\n\t");
    write_text(group + "/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");

    // The script, once a frame from the frame the file "measure_now" exists
    // on: the speed master runs (switched on) until the group's meter shows a reading,
    // then stops (nothing measures any more); the next frame reloads the
    // group, the one after reads its meter's view again and ends the program.
    const std::string trigger = folder.start() + "/measure_now";
    folder.set_script("local function average(g)\n"
                      "  local u = qvk.obj.get_branch_by_class(g, \"speed_ui\")\n"
                      "  qvk.obj.update(u)\n"
                      "  return param.get(u, \"interval_avg\")\n"
                      "end\n"
                      "if not e2e_phase then\n"
                      "  local f = io.open(\"" + trigger + "\", \"r\")\n"
                      "  if f then f:close() e2e_phase = 0 end\n"
                      "  return\n"
                      "end\n"
                      "local g = qvk.obj.find_first_by_class_name(\"layers\")\n"
                      "local master = qvk.obj.find_first_by_class_name(\"speed_master\")\n"
                      "if e2e_phase == 0 then\n"
                      "  param.set(master, \"active\", 1)\n"
                      "  param.set(master, \"run\", 1)\n"
                      "  e2e_phase = 1\n"
                      "elseif e2e_phase == 1 then\n"
                      "  if average(g) > 0 then\n"
                      "    param.set(master, \"run\", 0)\n"
                      "    qvk.print(\"measured\")\n"
                      "    e2e_phase = 2\n"
                      "  end\n"
                      "elseif e2e_phase == 2 then\n"
                      "  local r = qvk.obj.load_tree_from_file(g, \"" + group + "/fx\")\n"
                      "  qvk.print(\"reloaded \" .. tostring(r or 0))\n"
                      "  e2e_phase = 3\n"
                      "elseif e2e_phase == 3 then\n"
                      "  qvk.print(\"after the reload \" .. string.format(\"%g\", average(g)))\n"
                      "  e2e_phase = 4\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_says(quorvel, log, "update layer grpA/fx_a.layer\n", 60, 3)) << tail_of(read_text(log));
    write_text(trigger, "now\n");
    ASSERT_TRUE(log_shows(quorvel, log, "# LUA : measured", 60, 1)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "# LUA : reloaded 0", 60, 1)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "# LUA : after the reload ", 60, 1)) << tail_of(read_text(log));
    EXPECT_NE(read_text(log).find("# LUA : after the reload 0\n"), std::string::npos) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

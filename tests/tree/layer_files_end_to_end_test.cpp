// The real program with a show whose layer comes from an older save: its
// render file of version 0 still holds a mapping row. The show loads at
// start (with preload_data on), the mapping row is taken from the render
// file; a user script then reloads the group from its files after the user
// added a second layer, and the quit saves the show in today's layout: the
// render file of version 1 with the render rows only, the mapping rows in
// their own file, the second layer's file beside the first.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"
#include "group_show_e2e.h"

using namespace qvk_e2e;

TEST(LayerFilesEndToEnd, OlderRenderFileIsReadReloadedByScriptAndSavedInTodaysLayout)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string group =
        group_show_e2e::write_show(user, "active = ON ;\n\tLayer_A = ON ;\n\t");
    write_text(user + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tpreload_data = ON ;\n\t}\n");
    write_text(group + "/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\t}\n");
    write_text(group + "/fx_a.ren", "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\ttex_axe = \"Z\" ;\n\t}\n");

    // The user's script: the reload once "reload_now" exists, the quit with
    // the environment save once "save_now" exists.
    const std::string reload_trigger = start + "/reload_now";
    const std::string save_trigger = start + "/save_now";
    folder.set_script(group_show_e2e::once_when(
                          reload_trigger, "reloaded",
                          "    local g = qvk.obj.find_first_by_class_name(\"layers\")\n"
                          "    local r = qvk.obj.load_tree_from_file(g, \"" + group + "/fx\")\n"
                          "    qvk.print(\"reloaded \" .. tostring(r or 0))\n") +
                      group_show_e2e::save_and_quit_when(save_trigger));

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_says(quorvel, log, "update layer grpA/fx_a.layer\n", 60, 10)) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "render version shopuld be >=1"), 1) << tail_of(read_text(log));

    // The user adds a second layer to the group's files; the script reloads.
    write_text(group + "/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n"
               "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    write_text(group + "/fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tcomment = \"added\" ;\n\t}\n");
    write_text(reload_trigger, "now\n");
    ASSERT_TRUE(log_shows(quorvel, log, "# LUA : reloaded 0", 60, 1)) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return said_times(read_text(log), "grpA/fx_b.layer\n") >= 5; }))
        << tail_of(read_text(log));
    ASSERT_TRUE(quorvel.running());

    write_text(save_trigger, "now\n");
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "# LUA : saving the show"), 1) << tail_of(read_text(log));

    EXPECT_EQ(read_text(group + "/fx_a.ren"), "rendering ( Version 1 )\n\t{\n\tdepth = ON ;\n\t}\n");
    const std::string map = read_text(group + "/fx_a.map");
    EXPECT_NE(map.find("tex_axe = \"Z\" ;"), std::string::npos) << map;
    EXPECT_EQ(map.find("depth"), std::string::npos) << map;
    const std::string layer = read_text(group + "/fx_a.layer");
    EXPECT_NE(layer.find("use_mapping = ON ;"), std::string::npos) << layer;
    EXPECT_NE(read_text(group + "/fx_b.layer").find("comment = \"added\" ;"), std::string::npos);

    // Read again, the show saved today loads without the older layout.
    fs::remove(reload_trigger);
    fs::remove(save_trigger);
    const std::string log2 = folder.log() + ".second";
    child_process again({binary()}, start, log2, server.name());
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(log_says(again, log2, "update layer grpA/fx_b.layer\n", 60, 3)) << tail_of(read_text(log2));
    EXPECT_EQ(count_of(read_text(log2), "render version shopuld be >=1"), 0) << tail_of(read_text(log2));
    ASSERT_TRUE(double_escape_until_end(again, server.name(), 60)) << tail_of(read_text(log2));
}

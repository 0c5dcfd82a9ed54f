// The right click after a menu action, as a user meets it in the real program
// under an Xvfb of its own: in edit mode the context menu's "Deformer" >
// "Add" adds a deformer to the layer's node (the menu rebuilds its deformer
// lists), and the next right click opens the main menu again, through which
// a second deformer is added.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// A layer drawing a circle through its own deformer node (one rotation); the
// group's script says when the node is the current one.
void write_show(const std::string& user)
{
    const std::string show = user + "/shows/show1";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_A\" ;\n\tLayer_A = ON ;\n"
               "\tlua = ON ;\n\t}\n");
    write_text(show + "/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"Circle\" ;\n\tuse_deformer = \"Owner\" ;\n\t}\n");
    write_text(show + "/grpA/fx_a.circle", "bdd_circle ( Version 0 )\n\t{\n\tpoint_nb = 24 ;\n\t}\n");
    write_text(show + "/grpA/fx_a.dfl", "def_node ( Version 0 )\n\t{\n\tAddFileRel \"fx_a00.def\" def_rot = ON ;\n\t}\n");
    write_text(show + "/grpA/fx_a00.def", "def_rot ( Version 0 )\n\t{\n\tactive = ON ;\n\trot = 0.5 ;\n\t}\n");
    write_text(show + "/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/node.lua\" ;\n\t}\n");
    write_text(user + "/node.lua", "if not told and qvk.deformer.get_cur() then\n"
                                   "  told = true\n  qvk.print('E2E node current')\nend\n");
}

}  // namespace

TEST(MenuReopenEndToEnd, TheMainMenuOpensAgainAfterADeformerIsAdded)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    write_show(folder.user());
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E node current", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));

    // "Deformer" (the tenth item) > "Add" (the third) > the ninth kind by
    // registry name, "Fold"; twice, each time from a fresh right click.
    const std::string added = "# Switch Deformer Fold to Off.";
    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(main_menu_walk(quorvel, display, {10, 3, 9})) << "the main menu did not open\n"
                                                                  << tail_of(read_text(log));
        ASSERT_TRUE(wait_until(quorvel, 20, [&] { return count_of(read_text(log), added) >= round; }))
            << tail_of(read_text(log));
    }
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

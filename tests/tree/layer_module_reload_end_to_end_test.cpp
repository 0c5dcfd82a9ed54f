// The real program with a show whose layer draws the primitive module, its
// centre a quarter of the view to the right from the module's own file. The
// user breaks that file and a user script loads the layer again from its file:
// the broken file's load fails and is said, the module the layer held stays
// with its rows (the box still drawn where its centre puts it). The user
// mends the file with another centre and loads the layer again: the box moves
// there, and the quit with the save writes the module's file with it.
// A second load of the layer reads the module's file into a new instance and
// the one it replaces goes: a script that kept a reference to the first
// finds it gone at once (its step still running), and the layer has one
// instance of the class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"
#include "group_show_e2e.h"

using namespace qvk_e2e;

TEST(LayerModuleReloadEndToEnd, BrokenModuleFileOnReloadKeepsTheModuleAndItsRows)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\t}\n");
    const std::string group = group_show_e2e::write_show(user, "active = ON ;\n\tLayer_A = ON ;\n\t");
    write_text(group + "/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Box\" ;\n\t}\n");
    write_text(group + "/fx_a.bdd_gene", "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = 0.25 ;\n\t}\n");

    const std::string reload_trigger = start + "/reload_now";
    const std::string save_trigger = start + "/save_now";
    const std::string again_trigger = start + "/again_now";
    const std::string reload = "    local l = qvk.obj.find_first_by_class_name(\"layer\")\n"
                               "    local r = qvk.obj.load(l, \"" + group + "/fx_a.layer\")\n";
    folder.set_script(group_show_e2e::once_when(reload_trigger, "first",
                                                reload + "    qvk.print(\"reloaded 1 \" .. tostring(r or 0))\n") +
                      group_show_e2e::once_when(again_trigger, "second",
                                                reload + "    qvk.print(\"reloaded 2 \" .. tostring(r or 0))\n") +
                      group_show_e2e::save_and_quit_when(save_trigger));

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_says(quorvel, log, "update layer grpA/fx_a.layer\n", 60, 10)) << tail_of(read_text(log));

    // The user breaks the module's file; the script loads the layer again.
    write_text(group + "/fx_a.bdd_gene", "this is not a parameter file\n");
    write_text(reload_trigger, "now\n");
    ASSERT_TRUE(log_shows(quorvel, log, "# LUA : reloaded 1 0", 60, 1)) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return said_times(read_text(log), "grpA/fx_a.layer\n") >= 15; }))
        << tail_of(read_text(log));
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    EXPECT_NE(read_text(log).find("fx_a.bdd_gene, deleting object"), std::string::npos) << tail_of(read_text(log));

    // The box is still drawn moved right by its centre (about 0.44 to 0.68
    // of the width), not at the origin.
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    auto pixel_at = [&](double fx, double fy) {
        const Window window = x.find_program_window();
        int width = 0, height = 0;
        const std::vector<unsigned long> image = x.pixels(window, width, height);
        if (window == 0 || image.empty())
            return ~0ul;
        return image[static_cast<size_t>(fy * (height - 1)) * width + static_cast<size_t>(fx * (width - 1))];
    };
    EXPECT_NE(pixel_at(0.65, 0.5), 0ul) << "the moved box's right part";
    EXPECT_EQ(pixel_at(0.40, 0.5), 0ul) << "left of the moved box, where the unmoved box would be";

    // The user mends the file with the centre to the left and loads the
    // layer again: the module read from it is the one drawn.
    write_text(group + "/fx_a.bdd_gene", "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = -0.25 ;\n\t}\n");
    write_text(again_trigger, "now\n");
    ASSERT_TRUE(log_shows(quorvel, log, "# LUA : reloaded 2 0", 60, 1)) << tail_of(read_text(log));
    EXPECT_TRUE(wait_until(quorvel, 60, [&] { return pixel_at(0.35, 0.5) != 0ul && pixel_at(0.60, 0.5) == 0ul; }))
        << "the box moved left by its new centre";
    EXPECT_EQ(count_of(read_text(log), "pb when signing in registry"), 0) << tail_of(read_text(log));

    write_text(save_trigger, "now\n");
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string module = read_text(group + "/fx_a.bdd_gene");
    EXPECT_NE(module.find("center_x = -0.25 ;"), std::string::npos) << module;
}

TEST(LayerModuleReloadEndToEnd, TheModuleASecondLoadReplacesIsGoneAtOnce)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string group = group_show_e2e::write_show(user, "active = ON ;\n\tLayer_A = ON ;\n\t");
    write_text(group + "/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Box\" ;\n\t}\n");
    write_text(group + "/fx_a.bdd_gene", "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = 0.25 ;\n\t}\n");

    const std::string reload_trigger = start + "/reload_now";
    folder.set_script(group_show_e2e::once_when(
        reload_trigger, "first",
        "    local l = qvk.obj.find_first_by_class_name(\"layer\")\n"
        "    local held = qvk.obj.get_branchs_by_class(l, \"bdd_gene\")\n"
        "    local first = held[1]\n"
        "    local r = qvk.obj.load(l, \"" + group + "/fx_a.layer\")\n"
        "    local kept = qvk.obj.is_ref_no_error(first)\n"
        "    local now = qvk.obj.get_branchs_by_class(l, \"bdd_gene\")\n"
        "    qvk.print(string.format(\"second load %d: held %d, kept %s, under the layer %s, center_x %g, "
        "instances %d\", r or 0, #held, tostring(kept), tostring(kept and qvk.obj.get_root(first) == l), "
        "kept and param.get(first, 'center_x') or -1, #now))\n"
        "    qvk.os.quit(false, false, false, false)\n"));

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_says(quorvel, log, "update layer grpA/fx_a.layer\n", 60, 10)) << tail_of(read_text(log));
    // The file now holds another centre: the second load reads it into a
    // new instance.
    write_text(group + "/fx_a.bdd_gene", "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = -0.5 ;\n\t}\n");
    write_text(reload_trigger, "now\n");
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "# LUA : second load 0: held 1, kept false, under the layer false, center_x -1, "
                             "instances 1"),
              1)
        << tail_of(text);
}

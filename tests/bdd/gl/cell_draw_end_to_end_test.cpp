// The running program shows the tree's cells: one layer of a show holds a
// "Cell Draw" module from the object at index 1 down; its branch lines are
// in the window, and they leave it once the user's script turns the
// module's drawing off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(CellDrawEndToEnd, ACellLayerShowsTheTreesCells)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string hide_file = folder.path() + "/hide.now";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Cell Draw\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/cells.lua\" ;\n\t}\n");
    write_text(user + "/cells.lua",
               "local m = qvk.obj.get_from_top_by_class('bdd_cell_draw')\n"
               "if m == nil then return end\n"
               "F = (F or 0) + 1\n"
               "if F == 30 then qvk.print('CELL drawn') end\n"
               "if not HIDDEN then\n"
               "  local hide = io.open('" + hide_file + "', 'r')\n"
               "  if hide then hide:close() HIDDEN = 0\n"
               "    param.set(m, 'branch_draw', false) param.set(m, 'obj_draw', false)\n"
               "    param.set(m, 'text_draw', false) param.set(m, 'connexion_draw', false)\n"
               "  end\n"
               "else\n"
               "  HIDDEN = HIDDEN + 1\n"
               "  if HIDDEN == 30 then qvk.print('CELL hidden') end\n"
               "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "CELL drawn", 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    auto lit_pixels = [&] {
        int width = 0, height = 0;
        const std::vector<unsigned long> image = x.pixels(window, width, height);
        size_t lit = 0;
        for (unsigned long p : image)
            lit += p != 0 ? 1 : 0;
        return lit;
    };
    const size_t drawn = lit_pixels();
    write_text(hide_file, "hide\n");
    ASSERT_TRUE(log_shows(quorvel, log, "CELL hidden", 60)) << tail_of(read_text(log));
    const size_t hidden = lit_pixels();
    EXPECT_GT(drawn, hidden + 100) << drawn << " " << hidden;
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "empty branch"), 0) << tail_of(text);
}

// A plain object's cell is the current module's default shape: the top cell
// of the diagram alone (one level, no lines, no labels), the object at index
// 1 being the tree's root, draws a hexagon outline, then a filled disk, and
// nothing once the cells are off. A grouping node's cell (the global node,
// index 2) is its own glyph, an outline with two marks, even where the
// module's shape is the filled disk. The user's script steps through the
// four on the test's signal files.
TEST(CellDrawEndToEnd, APlainObjectsCellIsTheDefaultShape)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string step_file = folder.path() + "/step";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Cell Draw\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/cells.lua\" ;\n\t}\n");
    // Each step (the number in the step file) sets the rows, then says so
    // after 30 frames.
    write_text(user + "/cells.lua",
               "local m = qvk.obj.get_from_top_by_class('bdd_cell_draw')\n"
               "if m == nil then return end\n"
               "local f = io.open('" + step_file + "', 'r')\n"
               "local step = f and tonumber(f:read('*l')) or 0\n"
               "if f then f:close() end\n"
               "if step ~= STEP then\n"
               "  STEP, F = step, 0\n"
               "  param.set(m, 'level_nb', 1) param.set(m, 'branch_draw', false)\n"
               "  param.set(m, 'text_draw', false) param.set(m, 'connexion_draw', false)\n"
               "  param.set(m, 'obj_draw', step ~= 2)\n"
               "  param.set(m, 'obj_shape_default', (step == 1 or step == 3) and 2 or 0)\n"
               "  param.set(m, 'obj_begin_id', step == 3 and 2 or 1)\n"
               "end\n"
               "F = F + 1\n"
               "if F == 30 then qvk.print('CELL step ' .. STEP) end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    auto lit_pixels = [&] {
        const Window window = x.find_program_window();
        int width = 0, height = 0;
        const std::vector<unsigned long> image = window ? x.pixels(window, width, height) : std::vector<unsigned long>();
        size_t lit = 0;
        for (unsigned long p : image)
            lit += (p & 0xFFFFFF) != 0 ? 1 : 0;
        return lit;
    };
    size_t lit[4] = {0, 0, 0, 0};  // hexagon, disk, none, the grouping node
    for (int step = 0; step < 4; step++) {
        write_text(step_file, std::to_string(step) + "\n");
        ASSERT_TRUE(log_shows(quorvel, log, "CELL step " + std::to_string(step), 90)) << tail_of(read_text(log));
        lit[step] = lit_pixels();
    }
    EXPECT_GT(lit[0], lit[2] + 20) << "the hexagon's outline: " << lit[0] << " against " << lit[2];
    EXPECT_GT(lit[1], lit[0] + 100) << "the filled disk: " << lit[1] << " against " << lit[0];
    EXPECT_GT(lit[3], lit[2] + 10) << "the grouping node's glyph: " << lit[3] << " against " << lit[2];
    EXPECT_LT(lit[3] + 100, lit[1]) << "no disk for the grouping node: " << lit[3] << " against " << lit[1];
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

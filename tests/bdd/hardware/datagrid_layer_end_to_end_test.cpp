// Data Grid layers in the real program: a show whose layers hold data grid
// modules from the start (their module files beside the layers'). The layers
// are drawn frame after frame without the line of a module that has no
// drawing of its own; a relative data_filename is taken from the kernel
// folder, an absolute one as written, and a missing file is named by the
// whole path looked at. Each run under an Xvfb of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "common/class_show.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// One Data Grid layer: the rows of its module file.
struct grid_layer {
    std::string module_rows;
};

// The show: group "grpA/fx" with one Data Grid layer per entry (fx_a, fx_b,
// ...), each drawn every frame, its module file fx_<letter>.bdd_datagrid.
// The group's script runs `script` every frame.
void write_grid_show(const std::string& user, const std::vector<grid_layer>& layers, const std::string& script)
{
    class_show_write(user, static_cast<int>(layers.size()));
    const std::string group = user + "/shows/show1/grpA/";
    for (size_t i = 0; i < layers.size(); i++) {
        const std::string name = group + "fx_" + static_cast<char>('a' + i);
        write_text(name + ".layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                    "\tbdd = \"Data Grid\" ;\n\t}\n");
        write_text(name + ".bdd_datagrid", "bdd_datagrid ( Version 0 )\n\t{\n" + layers[i].module_rows + "\t}\n");
    }
    write_text(user + "/group.lua", script);
}

// Lua: `grids` = the layers' data grid modules in layer order (a layer
// without one leaves the table short).
const char* const find_grids =
    "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
    "local layers = group and qvk.obj.get_branchs_by_class(group, \"layer\") or {}\n"
    "table.sort(layers, function(a, b) return qvk.obj.get_filename(a) < qvk.obj.get_filename(b) end)\n"
    "local grids = {}\n"
    "for _, l in ipairs(layers) do\n"
    "  local g = qvk.obj.get_down_by_class_no_error(l, \"bdd_datagrid\")\n"
    "  if not g then break end\n"
    "  grids[#grids + 1] = g\n"
    "end\n";

}  // namespace

// A show that starts with a Data Grid layer draws it for many frames; its
// log never has the line of a module that lacks a drawing of its own.
TEST(DataGridLayerEndToEnd, ADataGridLayerIsDrawnWithoutTheMissingDrawLine)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run;
    ASSERT_TRUE(run.ok());
    write_grid_show(run.user(), {{"\tactive = ON ;\n"}},
                    std::string(find_grids) +
                        "if #grids == 1 then\n"
                        "  drawn = (drawn or 0) + 1\n"
                        "  if drawn == 60 then qvk.print(\"E2E grid layer drawn 60 frames\") end\n"
                        "end\n");
    child_process program({binary()}, run.start(), run.log(), server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, run.log(), "E2E grid layer drawn 60 frames", 90)) << tail_of(read_text(run.log()));
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string log = read_text(run.log());
    EXPECT_EQ(count_of(log, "draw_single() called"), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "don't recognize"), 0) << tail_of(log);
}

// Grid modules with a relative name whose file is in the kernel folder, an
// absolute name, and a relative name whose file is nowhere, each read when
// the group's script asks for it, after it made the user folder the current
// one: the first two are read (a script reads a cell of each; files of the
// same name in the user folder and beside the layers are not taken), the
// third is told once by the whole path looked at, under the kernel folder.
TEST(DataGridLayerEndToEnd, ARelativeDataFileIsTakenFromTheKernelFolderAndAMissingOneNamedByItsPath)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run;
    ASSERT_TRUE(run.ok());
    const std::string kernel = run.start() + "/QVKKernel";
    struct file_case {
        std::string data_filename;  // as the module file writes it
        std::string written_at;     // where the test puts the file; empty: nowhere
        std::string cell;           // column 2 of row 2 of its text
    };
    const std::vector<file_case> cases = {
        {"tables/near.csv", kernel + "/tables/near.csv", "near"},
        {run.path() + "/far/away.csv", run.path() + "/far/away.csv", "away"},
        {"tables/nowhere.csv", "", ""},
    };
    write_text(run.user() + "/tables/near.csv", "x;x\nx;decoy\n");
    write_text(run.user() + "/shows/show1/grpA/tables/near.csv", "x;x\nx;decoy\n");
    std::vector<grid_layer> layers;
    for (const file_case& c : cases) {
        if (!c.written_at.empty())
            write_text(c.written_at, "h1;h2\n1;" + c.cell + "\n");
        layers.push_back({"\tdata_filename = \"" + c.data_filename + "\" ;\n"});
    }
    write_grid_show(run.user(), layers,
                    std::string(find_grids) +
                        "if #grids == 3 and not asked then\n"
                        "  qvk.dir.set_def(qvk.dir.get_dir_user())\n"
                        "  for _, g in ipairs(grids) do param.set(g, \"data_load_trig\", 1) end\n"
                        "  asked = true\n"
                        "elseif asked and not told then\n"
                        "  local a, b = qvk.obj_get_str(grids[1], 2, 2), qvk.obj_get_str(grids[2], 2, 2)\n"
                        "  if a ~= \"\" and b ~= \"\" then\n"
                        "    qvk.print(\"E2E cells \" .. a .. \" \" .. b .. \" end\")\n"
                        "    told = true\n"
                        "  end\n"
                        "end\n"
                        "if told then\n"
                        "  after = (after or 0) + 1\n"
                        "  if after == 30 then qvk.os.exit(false, false) end\n"
                        "end\n");
    child_process program({binary()}, run.start(), run.log(), server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string log = read_text(run.log());
    EXPECT_EQ(count_of(log, "E2E cells near away end"), 1) << tail_of(log);
    // Told once, by its path; the file is not tried again every frame.
    EXPECT_EQ(count_of(log, "c_bdd_datagrid no file " + kernel + "/tables/nowhere.csv\n"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "c_bdd_datagrid no file"), 1) << tail_of(log);
}

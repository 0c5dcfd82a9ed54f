// The environment's eight data grids in the real program, over two starts:
// they live under "NODE_DATAGRID" apart from the show's grid modules, load
// from and save to their own files (default.00 .. default.07), and a grid
// module of a layer keeps what its own file says. Run under an Xvfb of its
// own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/class_show.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;
namespace fs = std::filesystem;

namespace {

// Lua: `env_grid` = the environment's grid 3 (the fourth under its node), or
// nil with the line "E2E no grid node" once.
const char* const find_env_grid =
    "  local ok, node = pcall(qvk.obj.get_by_name, \"NODE_DATAGRID\")\n"
    "  local grids = ok and node and qvk.obj.get_branchs_by_class(node, \"bdd_datagrid\") or {}\n"
    "  env_grid = grids[4]\n"
    "  if not env_grid then qvk.print(\"E2E no grid node\") end\n";

// The files under `folder` whose text holds `what`, as paths relative to it.
std::vector<std::string> files_holding(const std::string& folder, const std::string& what)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && read_text(entry.path().string()).find(what) != std::string::npos)
            found.push_back(fs::relative(entry.path(), folder).string());
    return found;
}

}  // namespace

TEST(EnvDataGridsEndToEnd, GridModulesKeepTheirFilesAndTheEnvironmentsGridsTheirs)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run;
    ASSERT_TRUE(run.ok());
    const std::string user = run.user();
    // The environment's grid 3 as the user left it.
    write_text(user + "/default.03", "bdd_datagrid ( Version 0 )\n\t{\n\tdata_filename = \"hand.csv\" ;\n\t}\n");

    // First start: the layer's module becomes a data grid that reads
    // first.csv; the environment's grid 3 says what it loaded and takes
    // saved.csv; the environment is saved and the program quits.
    class_show_write(user, 1);
    const char* const classes[] = {"bdd_datagrid"};
    write_text(user + "/group.lua",
               class_show_script(classes, 1,
                                 "  local module = qvk.obj.get_down_by_class_no_error(layers[1], \"bdd_datagrid\")\n"
                                 "  param.set(module, \"data_filename\", \"first.csv\")\n" +
                                     std::string(find_env_grid) +
                                     "  if env_grid then\n"
                                     "    qvk.print(\"E2E env grid 3 \" .. param.get(env_grid, \"data_filename\") .. \" end\")\n"
                                     "    param.set(env_grid, \"data_filename\", \"saved.csv\")\n"
                                     "  end\n"
                                     "  qvk.save()\n"
                                     "  qvk.os.exit(false, false)\n",
                                 ""));
    {
        child_process program({binary()}, run.start(), run.log(), server.name());
        ASSERT_TRUE(program.wait(90)) << tail_of(read_text(run.log()));
        EXPECT_EQ(program.exit_code(), 0);
    }
    const std::string first_log = read_text(run.log());
    ASSERT_EQ(count_of(first_log, "E2E made bdd_datagrid"), 1) << tail_of(first_log);
    EXPECT_EQ(count_of(first_log, "E2E env grid 3 hand.csv end"), 1) << tail_of(first_log);
    EXPECT_GE(count_of(first_log, "Environment saved"), 1) << tail_of(first_log);
    // The grid files are the environment's: grid 3 holds what it was given,
    // and no grid file holds the module's file name.
    EXPECT_NE(read_text(user + "/default.03").find("saved.csv"), std::string::npos) << read_text(user + "/default.03");
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(fs::exists(user + "/default.0" + std::to_string(i))) << i;
    // The module's own file is the one file that names first.csv.
    const std::vector<std::string> holding = files_holding(user + "/shows", "first.csv");
    ASSERT_EQ(holding.size(), 1u) << ::testing::PrintToString(holding) << ::testing::PrintToString(files_holding(user, "first.csv"));
    const std::string module_file = user + "/shows/" + holding[0];

    // The user edits the module's file; the second start reads it as edited
    // and the environment's grid 3 as it was saved.
    std::string text = read_text(module_file);
    text.replace(text.find("first.csv"), 9, "other.csv");
    write_text(module_file, text);
    write_text(user + "/group.lua",
               "if not told then\n"
               "  local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
               "  local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
               "  local module = qvk.obj.get_down_by_class_no_error(layers[1], \"bdd_datagrid\")\n"
               "  if module then\n"
               "    qvk.print(\"E2E module file \" .. param.get(module, \"data_filename\") .. \" end\")\n" +
                   std::string(find_env_grid) +
                   "    if env_grid then\n"
                   "      qvk.print(\"E2E env grid 3 \" .. param.get(env_grid, \"data_filename\") .. \" end\")\n"
                   "    end\n"
                   "    told = true\n"
                   "    qvk.os.exit(false, false)\n"
                   "  end\n"
                   "end\n");
    fs::remove(run.log());
    {
        child_process program({binary()}, run.start(), run.log(), server.name());
        ASSERT_TRUE(program.wait(90)) << tail_of(read_text(run.log()));
        EXPECT_EQ(program.exit_code(), 0);
    }
    const std::string second_log = read_text(run.log());
    EXPECT_EQ(count_of(second_log, "E2E module file other.csv end"), 1) << tail_of(second_log);
    EXPECT_EQ(count_of(second_log, "E2E env grid 3 saved.csv end"), 1) << tail_of(second_log);
}

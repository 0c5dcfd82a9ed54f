// Every function of the script tables called blind from a script of the
// real program: no argument, nil, numbers at and past the 32- and 64-bit
// edges, NaN and the infinities, odd strings, tables, a function, a
// boolean and the references of live and deleted objects, in every position
// the function's count allows (tests/lua/data/script_sweep.lua). The
// program must live through all of it: no sanitizer report, no signal, no
// frame that takes longer than a bound, and a clean exit at the end.
//
// Each run tries a seeded sample of the shapes in each position, a new seed
// each run, shown in the output:
//   QVK_SWEEP_SEED=N     repeats the run of seed N;
//   QVK_SWEEP_SAMPLE=K   K shapes in each position (0: all of them);
//   QVK_SWEEP_ONLY=PAT   only the functions whose name the Lua pattern PAT
//                        matches (for instance "^qvk%.img%.");
//   QVK_SWEEP_LOGS=DIR   the call log and the program's log are kept there
//                        (calls.txt, log.txt);
// scripts/script_sweep.sh runs every shape (the whole table), from the main
// script and from inside each route of ScriptSweepInsideEndToEnd.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/sweep_watch.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The functions never called, each with why it can not be called blind.
const struct {
    const char* name;
    const char* reason;
} leave_out[] = {
    {"qvk.os.exit", "quits the program"},
    {"qvk.os.quit", "quits the program"},
    {"qvk.os.shutdown", "quits the program and powers the machine off or restarts it"},
    {"qvk.os.execute_shell", "starts the command it is given"},
    {"qvk.os.execute_process", "starts the program it is given"},
    {"qvk.os.open_editor", "starts the text editor"},
    {"qvk.do_action", "runs the numbered application actions, quit and shutdown among them"},
    {"qvk.edit_dialog", "opens the parameter edit dialog, a window of its own"},
    {"qvk.file.do_dialog_open", "starts the file dialog program and waits for a choice"},
    {"qvk.file.do_dialog_save", "starts the file dialog program and waits for a choice"},
    {"qvk.file.do_dialog_folder", "starts the file dialog program and waits for a choice"},
    {"qvk.sleep", "holds the view thread for the time it is given"},
    {"process.kill_by_name", "ends a process of the machine by its name"},
    {"qvk.net.requests.get", "sends an HTTP request to the address given, which may name a host off the machine"},
    {"qvk.net.requests.post", "sends an HTTP request to the address given, which may name a host off the machine"},
    {"qvk.net.requests.put", "sends an HTTP request to the address given, which may name a host off the machine"},
    {"qvk.net.requests.patch", "sends an HTTP request to the address given, which may name a host off the machine"},
    {"qvk.net.requests.delete", "sends an HTTP request to the address given, which may name a host off the machine"},
    {"qvk.net.requests.download", "sends an HTTP request to the address given, which may name a host off the machine"},
};

// The longest a frame may take on an idle machine, in seconds (grown with
// the machine's load).
constexpr double FRAME_BOUND_S = 10;

// The show of the sweep: two groups, the second running a script that
// draws. For a sweep run from inside (`route` not empty) a third group,
// which the sweep's own references do not name, has two layers: one of the
// null module drawing a cube for its copy through its own multiple node,
// one whose module becomes a flock; the second group's script and the
// module's script call SWEEP_INSIDE with their route's name ("group",
// "module").
void write_sweep_show(const std::string& user, const std::string& route)
{
    write_script_draw_show(user, "OFF", "group.lua");
    write_text(user + "/group.lua",
               "gol.set_matrix_projection()\ngol.push_matrix()\ngol.set_matrix_identity()\n"
               "gol.set_matrix_modelview()\ngol.push_matrix()\ngol.set_matrix_identity()\n"
               "qvk.draw_rect(-0.5, -0.5, 0.5, 0.5)\n"
               "gol.pop_matrix()\ngol.set_matrix_projection()\ngol.pop_matrix()\n" +
                   std::string(route.empty() ? "" : "if SWEEP_INSIDE then SWEEP_INSIDE(\"group\") end\n"));
    if (route.empty())
        return;
    const std::string show = user + "/shows/show1/";
    write_text(show + "default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tmodule_lua = ON ;\n\t}\n");
    write_text(show + "default.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/module.lua\" ;\n\t}\n");
    write_text(user + "/module.lua", "if SWEEP_INSIDE then SWEEP_INSIDE(\"module\") end\n");
    write_text(show + "default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\tBind_01 = \"grpB/fx\" ;\n"
                                      "\tBind_02 = \"grpC/fx\" ;\n\t}\n");
    write_text(show + "grpC/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n"
                                              "\tLayer_B = ON ;\n\tindex_end = Layer_B ;\n\t}\n");
    write_text(show + "grpC/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"Null\" ;\n\tuse_multiple = Owner ;\n\t}\n");
    write_text(show + "grpC/fx_a.multiple", "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CUBE ;\n\t}\n");
    write_text(show + "grpC/fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"EXTERNAL\" ;\n\t}\n");
}

// The main script's part for a sweep run from inside a route: SWEEP_INSIDE
// runs the sweep's step of the frame when its caller is the route's; the
// route's hook is set ("multiple": the multiple draw's hook, "boid": the
// flock's universe hook, once the third group's second layer's module is
// a flock of 16).
// A route the sweep has cut off (a group switched off, a module changed)
// leaves the step to the main script after 3 frames ("outside").
std::string inside_prelude(const std::string& route)
{
    return "SWEEP_ROUTE = \"" + route + "\"\n"
           "SWEEP_NOW = (SWEEP_NOW or 0) + 1\n"
           "SWEEP_AT = SWEEP_STEP and SWEEP_AT or SWEEP_NOW\n"
           "SWEEP_FLOCK = SWEEP_FLOCK\n"
           "SWEEP_BOID_ASKED = SWEEP_BOID_ASKED\n"
           "if not SWEEP_INSIDE then\n"
           "  SWEEP_INSIDE = function(route)\n"
           "    if route == SWEEP_ROUTE and SWEEP_STEP and SWEEP_AT ~= SWEEP_NOW then\n"
           "      SWEEP_AT = SWEEP_NOW\n"
           "      SWEEP_STEP(\"inside \" .. route)\n"
           "    end\n"
           "  end\n"
           "end\n"
           "if SWEEP_ROUTE == \"multiple\" and not SWEEP_STEP then\n"
           "  qvk.bdd.hook_draw_multiple = function(i) SWEEP_INSIDE(\"multiple\") end\n"
           "end\n"
           "if SWEEP_ROUTE == \"boid\" and not SWEEP_FLOCK then\n"
           "  local null = qvk.obj.find_first_by_class_name(\"bdd_null\")\n"
           "  local g = null and qvk.obj.get_root(qvk.obj.get_root(null))\n"
           "  local layer = g and qvk.layers.get_layer(g, 2)\n"
           "  if layer and not SWEEP_BOID_ASKED then\n"
           "    SWEEP_BOID_ASKED = true\n"
           "    param.set(layer, \"bdd\", \"bdd_boid\")\n"
           "  end\n"
           "  local flock = layer and qvk.obj.get_down_by_class_no_error(layer, \"bdd_boid\")\n"
           "  if flock then\n"
           "    param.set(flock, \"nb_allocated\", 32)\n"
           "    param.set(flock, \"nb_alive_min\", 16)\n"
           "    param.set(flock, \"nb_alive_max\", 16)\n"
           "    param.set(flock, \"repulse_do_lua\", 1)\n"
           "    poid.hook_set_universe = function(u) SWEEP_INSIDE(\"boid\") end\n"
           "    SWEEP_FLOCK = flock\n"
           "  end\n"
           "end\n";
}

// Runs the sweep in the real program, from its main script (`route`
// empty) or from inside a route (inside_prelude), and fails on the first
// fault it meets.
void sweep_in_program(const std::string& route)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());

    const std::string seed = sweep_env_or("QVK_SWEEP_SEED", std::to_string(std::random_device{}() % 2147483647u));
    const std::string sample = sweep_env_or("QVK_SWEEP_SAMPLE", "8");
    const std::string only = sweep_env_or("QVK_SWEEP_ONLY", "");
    const std::string shapes = std::atoi(sample.c_str()) > 0 ? sample + " shapes" : "every shape";
    std::printf("script sweep: seed %s, %s in each position (QVK_SWEEP_SEED=%s repeats this run)\n", seed.c_str(),
                shapes.c_str(), seed.c_str());
    std::fflush(stdout);

    const std::string user = folder.user();
    write_sweep_show(user, route);

    const std::string calls = folder.path() + "/calls.txt";
    // The sweep starts once the show's groups and the network object are
    // there (the show loads after the first frames), and its route.
    std::string lua = route.empty() ? "" : inside_prelude(route);
    lua += "if not SWEEP_STEP and qvk.obj.find_first_by_class_name(\"layers\") and\n"
           "    qvk.obj.find_first_by_class_name(\"net\")" +
           std::string(route == "boid" ? " and SWEEP_FLOCK" : "") + " then\n";
    lua += "  SWEEP_LOG = " + sweep_lua_quoted(calls) + "\n";
    lua += "  SWEEP_SEED = " + std::to_string(std::atoll(seed.c_str())) + "\n";
    lua += "  SWEEP_SAMPLE = " + std::to_string(std::atoi(sample.c_str())) + "\n";
    lua += "  SWEEP_BUDGET_MS = 20\n";
    if (!only.empty())
        lua += "  SWEEP_ONLY = " + sweep_lua_quoted(only) + "\n";
    lua += "  SWEEP_LEAVE_OUT = {\n";
    for (const auto& row : leave_out)
        lua += "    [" + sweep_lua_quoted(row.name) + "] = " + sweep_lua_quoted(row.reason) + ",\n";
    lua += "  }\n";
    lua += "  SWEEP_STEP = dofile(" + sweep_lua_quoted(std::string(QVK_SOURCE_DIR) + "/tests/lua/data/script_sweep.lua") +
           ")\nend\n";
    if (route.empty())
        lua += "if SWEEP_STEP then\n  SWEEP_STEP()\nend\n";
    else
        lua += "if SWEEP_STEP and SWEEP_NOW - SWEEP_AT > 3 then\n"
               "  SWEEP_AT = SWEEP_NOW\n"
               "  SWEEP_STEP(\"outside (the multiple draw's hook: \" .. type(qvk.bdd.hook_draw_multiple) .. \")\")\n"
               "end\n";
    folder.set_script(lua);

    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());

    sweep_watch w = watch_sweep(program, calls, "SWEEP", FRAME_BOUND_S);
    const std::string text = read_text(log);
    const std::string& call_log = w.step_log;
    keep_sweep_logs(sweep_env_or("QVK_SWEEP_LOGS", ""), calls, log, "calls.txt");
    const std::string culprit = "the last call: " + (w.last_step.empty() ? sweep_last_line(call_log) : w.last_step) +
                                "\n(seed " + seed + ", QVK_SWEEP_SEED=" + seed + " repeats it)\n";
    expect_sweep_clean(w, program, text, culprit);
    // Every name of the list is a function of the tables: a renamed one
    // would be called blind, a gone one is a row to drop.
    const size_t at = call_log.find(" LEFT OUT ");
    EXPECT_NE(at, std::string::npos) << "the sweep never said its list" << tail_of(call_log);
    if (at != std::string::npos) {
        EXPECT_EQ(std::atoi(call_log.c_str() + at + 10), static_cast<int>(std::size(leave_out)));
    }
    std::printf("script sweep: %s, %ld frames, the slowest %.2f s\n", sweep_last_line(call_log).c_str(), w.frames,
                w.slowest);
    if (!route.empty()) {
        std::printf("script sweep: %ld of the frames' steps ran inside the route \"%s\"\n", w.inside, route.c_str());
        // The route ran the sweep, not only the main script behind it. (The
        // sweep's own calls may cut a route off after a while: a module
        // reloaded, a group emptied, and so on.)
        EXPECT_GT(w.inside, 0) << route;
    }
}

}  // namespace

TEST(ScriptSweepEndToEnd, EveryFunctionOfTheScriptTablesLivesThroughHostileArguments)
{
    sweep_in_program("");
}

// The same sweep run from inside the hooks and scripts that run during an
// object's own update or draw: the multiple draw's hook (inside the layer's
// draw), a flock's universe hook (inside its module's update), a group's
// script (inside the group's draw) and a module's script (inside the
// module's update).
class ScriptSweepInsideEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptSweepInsideEndToEnd, EveryFunctionOfTheScriptTablesLivesThroughHostileArgumentsFromInside)
{
    sweep_in_program(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Routes, ScriptSweepInsideEndToEnd, ::testing::Values("multiple", "boid", "group", "module"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// What the sweep found beyond the faults it was written for, each a call of
// a script in the real program: the call's line, and the program goes on
// (a later call works) and quits cleanly.
TEST(ScriptSweepFindingsEndToEnd, CallsTheSweepEndedTheProgramWithAreRefused)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
    const struct {
        const char* name;
        const char* script;  // prints "E2E after" once its calls returned
        const char* line;    // the program's line for the refused call
    } rows[] = {
        // A data grid's cell far past its rows or columns asked the grid
        // for 2^31 cells (64 GB).
        {"grid column", "local g = qvk.obj.create_by_cid('bdd_datagrid')\n"
                        "qvk.obj_set_real(g, 2^31 - 1, 1, 5)\n"
                        "qvk.obj_set_real(g, 2, 3, 7)\n"
                        "qvk.print('E2E after ' .. qvk.obj_get_real(g, 2, 3))\n",
         "c_bdd_datagrid::row_set_cell() row 0 column 2147483646 (from 0) is past the 1048576 rows and 65536 "
         "columns a write may grow a grid to: refused"},
        {"grid row", "local g = qvk.obj.create_by_cid('bdd_datagrid')\n"
                     "qvk.obj_set_str(g, 1, 2^31 - 1, 'x')\n"
                     "qvk.obj_set_str(g, 1, 1, 'y')\n"
                     "qvk.print('E2E after ' .. qvk.obj_get_str(g, 1, 1))\n",
         "c_bdd_datagrid::row_set_cell() row 2147483646 column 0 (from 0) is past the 1048576 rows and 65536 "
         "columns a write may grow a grid to: refused"},
        // A list recorded with a call of a name that holds no list, its
        // colour changed inside a begin block: the list's end read the
        // missing list.
        {"list calling no list", "local l = gol.gen_list()\n"
                                 "gol.compile_list(l)\n"
                                 "gol.call_list(2^31 - 1)\n"
                                 "gol.begin_triangles()\n"
                                 "gol.vertex(0, 0, 0)\ngol.color3(1, 0, 0)\ngol.vertex(1, 0, 0)\ngol.vertex(0, 1, 0)\n"
                                 "gol.do_end()\n"
                                 "gol.end_list()\n"
                                 "gol.call_list(l)\n"
                                 "qvk.print('E2E after ' .. l)\n",
         "lua::n_gol::call_list() : 2147483647 is no list: not recorded into list "},
        // A voxel line of an object reference's count of points (2^24 and
        // more) took seconds and gigabytes a call.
        {"voxel line", "local v = qvk.obj.create_by_cid('bdd_voxel')\n"
                       "qvk.bdd.add_point_line_y(v, 0, 0, 0, 0.1, 2^24 + 5, 1)\n"
                       "qvk.bdd.add_point_line_y(v, 0, 0, 0, 0.1, 3, 1)\n"
                       "qvk.print('E2E after ' .. qvk.bdd.get_point_nb(v))\n",
         "c_bdd_voxel::add_point_line_y() a line of 16777221 points is more than the 1048576 rows of the tallest "
         "output image: refused"},
        // Arrays of gigabytes were zeroed, and moved when resized, by
        // writing every page: seconds a call, and all of it resident though
        // the script touched none. Half a gigabyte each, so that a machine
        // busy with other work still has the room the arrays' budget asks.
        {"array pages", "local function resident()\n"
                        "  local f = io.open('/proc/self/statm')\n"
                        "  local _, pages = f:read('*n', '*n')\n"
                        "  f:close()\n"
                        "  return pages * 4096\n"
                        "end\n"
                        "local before = resident()\n"
                        "local a = qvk.array.new_fp32(2^27)\n"
                        "local b = qvk.array.new_fp32(4)\n"
                        "b[4] = 3\n"
                        "b:resize(2^27)\n"
                        "b:resize(2^27 - 1)\n"
                        "local grown = resident() - before\n"
                        "qvk.print('E2E made ' .. #a .. ' and ' .. #b .. (grown < 2^26 and ' untouched' or "
                        "' touched'))\n"
                        "qvk.print('E2E after ' .. a[2^27] .. b[4] .. b[2^27 - 1])\n",
         "E2E made 134217728 and 134217727 untouched"},
        // The keys of a point table near the 32-bit limit overflowed.
        {"point table keys", "local v = qvk.obj.create_by_cid('bdd_voxel')\n"
                             "qvk.bdd.add_point_line_y(v, 1, 2, 3, 0.5, 3, 7)\n"
                             "local t = {}\n"
                             "qvk.bdd.get_points_to_table(t, 2^31 - 2, v, 0, 2, 1)\n"
                             "qvk.print('E2E keys ' .. t[2^31 - 2] .. ' ' .. t[2^31 + 3])\n"
                             "qvk.print('E2E after ' .. t[2^31 + 1])\n",
         "E2E keys 1 3"},
        // A point table of a count far past the module's points wrote zeros
        // for ever.
        {"point table count", "local v = qvk.obj.create_by_cid('bdd_voxel')\n"
                              "qvk.bdd.add_point_line_y(v, 1, 2, 3, 0.5, 3, 7)\n"
                              "local t = {}\n"
                              "local ok = qvk.bdd.get_points_to_table(t, 1, v, 0, 2^31 - 1, 0, 2^31 - 1, 1)\n"
                              "qvk.bdd.get_points_to_table(t, 1, v, 0, 3, 1)\n"
                              "qvk.print('E2E after ' .. tostring(ok) .. ' ' .. #t)\n",
         "2147483647 points in 2147483647 rows are more than the 1048576 points one call may read: refused"},
        // An ellipse of 2^31 points (its angles those of a table of 2^18)
        // took minutes a call.
        {"ellipse points", "qvk.img.set_size_channel(5, 8, 8, 1)\n"
                           "qvk.img.set_color_xy(5, 2, 4, {1, 1, 1, 1})\n"
                           "local a, b = qvk.img.get_gradient_uv_ellipse(5, 0.5, 0.5, 0.25, 0.25, 2^31 - 1, 1, true)\n"
                           "local m = qvk.img.get_component_uv_ellipse(5, 0.5, 0.5, 0.25, 0.25, 2^31 - 1, 1, true)\n"
                           "local n = qvk.img.get_component_uv_ellipse(5, 0.5, 0.5, 0.25, 0.25, 2^18, 1, true)\n"
                           "qvk.print('E2E ellipse ' .. tostring(m == n and m > 0))\n"
                           "qvk.print('E2E after ' .. a .. ' ' .. b)\n",
         "E2E ellipse true"},
        // An image resized to no pixels (from inside a multiple draw's
        // hook) kept its old pixels under the new size, and a rectangle
        // read at its clamped corner read before them. Now it has no bytes
        // to measure.
        {"image sized to nothing", "qvk.img.set_size_channel(7, 64, 64, 1)\n"
                                   "qvk.img.set_size_channel(7, 0, 64, 1)\n"
                                   "local v = qvk.img.get_component_max_rect_xy(7, 1, 1, 1, 1, 1)\n"
                                   "qvk.img.set_size_channel(7, 8, 8, 1)\n"
                                   "qvk.img.set_color_xy(7, 1, 1, {1, 1, 1, 1})\n"
                                   "qvk.print('E2E after ' .. tostring(v) .. ' ' ..\n"
                                   "  qvk.img.get_component_max_rect_xy(7, 0, 7, 0, 7, 1))\n",
         "c_img_2d::get_value_max_from_rect() no data uint8."},
    };
    for (const auto& row : rows) {
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        folder.set_script(std::string("if not E2E then\n  E2E = true\n") + row.script +
                          "  qvk.os.exit(false, false)\nend\n");
        EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 120), 0)
            << row.name << "\n" << tail_of(read_text(folder.log()));
        const std::string log = read_text(folder.log());
        EXPECT_EQ(sanitizer_report(log), "") << row.name << "\n" << tail_of(log, 12000);
        EXPECT_EQ(lines_with(log, row.line), 1) << row.name << "\n" << tail_of(log);
        EXPECT_EQ(lines_with(log, "E2E after "), 1) << row.name << "\n" << tail_of(log);
        EXPECT_EQ(count_of(log, "C++ exception"), 0) << row.name << "\n" << tail_of(log);
    }
}

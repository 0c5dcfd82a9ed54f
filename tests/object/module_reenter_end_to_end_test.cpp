// Hooks that run inside a module's own update or draw and ask for it again,
// in the real program: a boid kill hook killing every boid again, a kill
// hook (from the kill set) or a contact hook updating its boid module, a
// grid's copy hook growing and updating the grid it draws, or updating and
// drawing the layer that draws the grid. The module's
// update and draw are not entered again while one runs (one line names the
// module), a hook is not called again by the walk it runs in, the show goes
// on drawing frames and quits with status 0. A contact hook may update
// another boid module, whose own contact hook then runs on the same thread.
// A contact hook of a parallel boid pass runs on the view thread like any
// script: it makes, deletes, updates and draws objects, calls Lua's own
// libraries and the program's tables, opens and removes files and acts on
// its pair, for every pair of the pass, and another parallel flock's update
// runs inside it; nothing is refused for its thread, and the frames go on.
// Each case runs on a show of its own under one Xvfb.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

// Seconds a program may take from its start to its end (a hung one is
// killed then and fails its case).
constexpr double RUN_SECONDS = 150;

struct module_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // user folder file, text
    std::vector<std::string> lines;                          // each said in the log
    std::vector<std::pair<std::string, int>> counted;        // a line, and how many times it is said
};

// A show whose one layer updates and draws a module of `module_class`;
// the group's script finds it (MODULE) once the layer has it, gives it its
// rows by `setup` (a script run once), then runs `act` once `setup` has
// run three frames before (frames counts the group's runs), and
// `each_frame` at every frame after.
std::vector<std::pair<std::string, std::string>> module_show(const std::string& module_class,
                                                             const std::string& setup, const std::string& act,
                                                             const std::string& layer_rows,
                                                             const std::string& multiple_rows = "",
                                                             const std::string& each_frame = "")
{
    std::vector<std::pair<std::string, std::string>> files = show_files(
        "",
        std::string(SCRIPT_OWNER) +
            "frames = (frames or 0) + 1\n"
            "LAYER = qvk.obj.get_branchs_by_class(owner, \"layer\")[1]\n"
            "if frames == 2 then param.set(LAYER, \"bdd\", \"" + module_class + "\") end\n"
            "if frames > 2 and not set then\n"
            "  MODULE = qvk.obj.get_down_by_class_no_error(LAYER, \"" + module_class + "\")\n"
            "  if MODULE then\n" + setup + "\n    set = frames\n  end\n"
            "end\n"
            "if set and frames == set + 3 then\n" + act + "\nend\n"
            "if set and frames > set + 3 then\n" + each_frame + "\nend\n",
        "\tuse_bdd = update_and_draw ;\n\tbdd = \"EXTERNAL\" ;\n" + layer_rows);
    if (!multiple_rows.empty())
        files.push_back({"shows/show1/grpA/fx_a.multiple",
                         "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n" + multiple_rows + "\t}\n"});
    return files;
}

// A flock of 16 living boids among 32 (with `more` rows set after).
std::string flock_setup(const std::string& more = "")
{
    return "    param.set(MODULE, \"nb_allocated\", 32)\n"
           "    param.set(MODULE, \"nb_alive_min\", 16)\n"
           "    param.set(MODULE, \"nb_alive_max\", 16)\n" +
           more;
}

// The rows of a flock (the global `name`) of 200 living boids in a box,
// close enough to meet, whose rows run on worker threads, its contact hook
// on or off.
std::string parallel_flock(const std::string& name, bool hooked)
{
    const std::string set = "    param.set(" + name + ", ";
    return set + "\"nb_allocated\", 256)\n" + set + "\"nb_alive_min\", 200)\n" + set +
           "\"nb_alive_max\", 200)\n" + set + "\"birth_size_factor\", 1)\n" + set + "\"box_type\", 3)\n" + set +
           "\"box_size_factor\", 1)\n" + set + "\"repulse_distance\", 0.2)\n" +
           "    param.set(qvk.obj.get_from_top_by_class(\"compute_master\"), \"use_parallel\", 1)\n"
           "    param.set(qvk.obj.get_from_top_by_class(\"master_boid\"), \"parallel_allow\", 1)\n" +
           set + "\"parallel_asked\", 1)\n" + set + "\"parallel_min_nb_alive\", 8)\n" + set +
           "\"contact_do_lua\", " + (hooked ? "1" : "0") + ")\n";
}

// A parallel flock whose contact hook updates another parallel flock
// (OTHER, its own contact hook on or off) once a frame: the update runs
// inside the hook, on the view thread, its own pass parallel.
std::vector<std::pair<std::string, std::string>> flock_updating_flock(bool other_hooked)
{
    return module_show("bdd_boid",
                       parallel_flock("MODULE", true) + "    OTHER = qvk.obj.create_by_cid(\"bdd_boid\")\n" +
                           parallel_flock("OTHER", other_hooked),
                       "  TOLD = false\n"
                       "  LAST = 0\n"
                       "  poid.hook_do_contact = function(a, b)\n"
                       "    if LAST == frames then return 1 end\n"
                       "    LAST = frames\n"
                       "    local ok, why = pcall(qvk.obj.update, OTHER)\n"
                       "    if not TOLD then TOLD = true qvk.print(\"E2E other updated \" .. tostring(ok) .. \" \" .. tostring(why)) end\n"
                       "    return 1\n"
                       "  end\n",
                       "");
}

const module_case module_cases[] = {
    {"a kill hook killing every boid again",
     module_show("bdd_boid", flock_setup(),
                 "  KILLS = 0\n"
                 "  poid.hook_do_kill = function(s, id) KILLS = KILLS + 1 poid.kill_all(MODULE) end\n"
                 "  poid.kill_all(MODULE)\n"
                 "  poid.hook_do_kill = nil\n"
                 "  qvk.print(\"E2E kills \" .. KILLS)\n",
                 ""),
     {"c_boids::kill_all() asked again while the kill of every boid runs", "E2E frame 10", "E2E quit"},
     {{"E2E kills 16", 1}}},
    {"a kill hook of the kill set updating its boid module",
     module_show("bdd_boid", flock_setup("    param.set(MODULE, \"birth_id\", \"from_index\")\n"),
                 "  KILLED = 0\n"
                 "  poid.hook_do_kill = function(s, id)\n"
                 "    qvk.obj.update(MODULE)\n"
                 "    KILLED = KILLED + 1\n"
                 "    if KILLED == 6 then qvk.print(\"E2E six killed\") end\n"
                 "  end\n"
                 "  qvk.bdd.set_lua_cur(MODULE)\n"
                 "  for i = 1, 6 do poid.kill_by_id(i) end\n",
                 ""),
     {"n_obj::update() : ", "is updated by script inside its own update or draw: refused", "E2E six killed",
      "E2E frame 10", "E2E quit"},
     {}},
    {"a contact hook updating its boid module",
     module_show("bdd_boid", flock_setup("    param.set(MODULE, \"contact_do_lua\", 1)\n"),
                 "  UPDATED = false\n"
                 "  poid.hook_do_contact = function(a, b)\n"
                 "    if not UPDATED then UPDATED = true qvk.obj.update(MODULE) qvk.print(\"E2E contact\") end\n"
                 "    return 1\n"
                 "  end\n",
                 ""),
     {"n_obj::update() : ", "is updated by script inside its own update or draw: refused", "E2E contact",
      "E2E frame 10", "E2E quit"},
     {}},
    {"a contact hook updating another boid module whose contact hook runs",
     module_show("bdd_boid",
                 flock_setup("    param.set(MODULE, \"contact_do_lua\", 1)\n"
                             "    OTHER = qvk.obj.create_by_cid(\"bdd_boid\")\n"
                             "    param.set(OTHER, \"nb_allocated\", 32)\n"
                             "    param.set(OTHER, \"nb_alive_min\", 16)\n"
                             "    param.set(OTHER, \"nb_alive_max\", 16)\n"
                             "    param.set(OTHER, \"contact_do_lua\", 1)\n"),
                 "  LAST = 0\n"
                 "  IN_OTHER = false\n"
                 "  OTHER_SEEN = false\n"
                 "  poid.hook_do_contact = function(a, b)\n"
                 "    if IN_OTHER then OTHER_SEEN = true return 1 end\n"
                 "    if OTHER_SEEN or LAST == frames then return 1 end\n"
                 "    LAST = frames\n"
                 "    IN_OTHER = true\n"
                 "    qvk.obj.update(OTHER)\n"
                 "    IN_OTHER = false\n"
                 "    if OTHER_SEEN then qvk.print(\"E2E other contact\") end\n"
                 "    return 1\n"
                 "  end\n",
                 ""),
     {"E2E other contact", "E2E frame 10", "E2E quit"},
     {}},
    {"a grid's copy hook growing and updating the grid it draws",
     module_show("bdd_grid",
                 "    param.set(MODULE, \"nb_u\", 4)\n"
                 "    param.set(MODULE, \"nb_v\", 4)\n",
                 "  GROWN = false\n"
                 "  qvk.bdd.hook_draw_multiple = function(i)\n"
                 "    if GROWN then return end\n"
                 "    GROWN = true\n"
                 "    param.set(MODULE, \"nb_u\", 60)\n"
                 "    param.set(MODULE, \"nb_v\", 60)\n"
                 "    qvk.obj.update(MODULE)\n"
                 "    qvk.print(\"E2E grown\")\n"
                 "  end\n",
                 "\tuse_multiple = Owner ;\n", "\ttype = CUBE ;\n\talignment = Normal ;\n"),
     {"n_obj::update() : ", "is updated by script inside its own update or draw: refused", "E2E grown",
      "E2E frame 10", "E2E quit"},
     {}},
    {"a grid's copy hook updating and drawing the layer that draws the grid",
     module_show("bdd_grid",
                 "    param.set(MODULE, \"nb_u\", 4)\n"
                 "    param.set(MODULE, \"nb_v\", 4)\n",
                 "  AGAIN = false\n"
                 "  qvk.bdd.hook_draw_multiple = function(i)\n"
                 "    if AGAIN then return end\n"
                 "    AGAIN = true\n"
                 "    qvk.obj.update(LAYER)\n"
                 "    qvk.obj.draw(LAYER)\n"
                 "    qvk.print(\"E2E layer again\")\n"
                 "  end\n",
                 "\tuse_multiple = Owner ;\n", "\ttype = CUBE ;\n\talignment = Normal ;\n"),
     {"c_layer::update() can't update Grid (", "c_layer::draw() can't draw Grid (",
      "inside its own update or draw: refused", "E2E layer again", "E2E frame 10", "E2E quit"},
     {}},
    {"a parallel contact hook making and deleting objects",
     module_show("bdd_boid", parallel_flock("MODULE", true),
                 "  TOLD = false\n"
                 "  E2E_WAIT = true\n"
                 "  poid.hook_do_contact = function(a, b)\n"
                 "    if TOLD then return 1 end\n"
                 "    TOLD = true\n"
                 "    E2E_WAIT = false\n"
                 "    local made = qvk.obj.create_by_cid(\"bdd_null\")\n"
                 "    qvk.obj.delete(made)\n"
                 "    qvk.print(\"E2E made \" .. tostring(made ~= nil) .. \" deleted \" ..\n"
                 "      tostring(not pcall(qvk.obj.get_name, made)))\n"
                 "    return 1\n"
                 "  end\n",
                 ""),
     {"E2E made true deleted true", "E2E frame 10", "E2E quit"},
     {{"worker thread", 0}, {"off the view thread", 0}}},
    {"a parallel contact hook updating and drawing another flock",
     module_show("bdd_boid",
                 parallel_flock("MODULE", true) + "    OTHER = qvk.obj.create_by_cid(\"bdd_boid\")\n" +
                     "    param.set(OTHER, \"nb_allocated\", 32)\n"
                     "    param.set(OTHER, \"nb_alive_min\", 16)\n"
                     "    param.set(OTHER, \"nb_alive_max\", 16)\n",
                 "  TOLD = false\n"
                 "  E2E_WAIT = true\n"
                 "  poid.hook_do_contact = function(a, b)\n"
                 "    if TOLD then return 1 end\n"
                 "    TOLD = true\n"
                 "    E2E_WAIT = false\n"
                 "    local updated, why = pcall(qvk.obj.update, OTHER)\n"
                 "    local drawn, why_draw = pcall(qvk.obj.draw, OTHER)\n"
                 "    qvk.print(\"E2E updated \" .. tostring(updated) .. \" drawn \" .. tostring(drawn) .. \" \" ..\n"
                 "      tostring(why) .. \" \" .. tostring(why_draw))\n"
                 "    return 1\n"
                 "  end\n",
                 ""),
     {"E2E updated true drawn true", "E2E frame 10", "E2E quit"},
     {{"worker thread", 0}, {"off the view thread", 0}}},
    {"a parallel contact hook calling the built-ins and the tables",
     module_show("bdd_boid", parallel_flock("MODULE", true),
                 "  TOLD = false\n"
                 "  PROBES = {\n"
                 "    {\"print\", function() print(\"E2E printed\") end},\n"
                 "    {\"os.clock\", function() return os.clock() >= 0 end},\n"
                 "    {\"rawset\", function() return rawset({}, 1, 2)[1] end},\n"
                 "    {\"coroutine\", function() return coroutine.wrap(function() coroutine.yield(5) end)() end},\n"
                 "    {\"debug.traceback\", function() return debug.traceback(\"t\"):find(\"traceback\") ~= nil end},\n"
                 "    {\"qvk.obj.get_name\", function() return qvk.obj.get_name(MODULE) ~= nil end},\n"
                 "    {\"qvk.get_caller\", function() return qvk.get_caller() ~= nil end},\n"
                 "    {\"param.get\", function() return param.get(MODULE, \"nb_alive_max\") end},\n"
                 "    {\"poid.get_pos_a\", function() return poid.get_pos_a() end},\n"
                 "  }\n"
                 "  poid.hook_do_contact = function(a, b)\n"
                 "    if TOLD then return 1 end\n"
                 "    TOLD = true\n"
                 "    for _, p in ipairs(PROBES) do\n"
                 "      local ok, why = pcall(p[2])\n"
                 "      qvk.print(\"E2E probe \" .. p[1] .. \" \" .. (ok and (\"ran \" .. tostring(why)) or why))\n"
                 "    end\n"
                 "    return 1\n"
                 "  end\n",
                 ""),
     {"E2E probe print ran", "E2E probe os.clock ran true", "E2E probe rawset ran 2", "E2E probe coroutine ran 5",
      "E2E probe debug.traceback ran true", "E2E probe qvk.obj.get_name ran true", "E2E probe qvk.get_caller ran",
      "E2E probe param.get ran 200", "E2E probe poid.get_pos_a ran ", "E2E frame 10", "E2E quit"},
     {{"worker thread", 0}, {"off the view thread", 0}}},
    {"a parallel contact hook updating another parallel flock with a contact hook", flock_updating_flock(true),
     {"E2E other updated true", "E2E frame 10", "E2E quit"},
     {{"worker thread", 0}, {"off the view thread", 0}}},
    {"a parallel contact hook updating another parallel flock without a contact hook", flock_updating_flock(false),
     {"E2E other updated true", "E2E frame 10", "E2E quit"},
     {{"worker thread", 0}, {"off the view thread", 0}}},
    {"a parallel contact hook on every pair of the pass",
     module_show("bdd_boid",
                 parallel_flock("MODULE", true) +
                     "    local kept = io.open(\"e2e_kept.txt\", \"w\") kept:write(\"kept\") kept:close()\n",
                 // Every call of the hook, whichever row its pair is of,
                 // opens and removes files and acts on its pair.
                 "  E2E_WAIT = true\n"
                 "  CALLS, RAN, REMOVED, OPENED, FIXED = 0, 0, 0, 0, 0\n"
                 "  poid.hook_do_contact = function(a, b)\n"
                 "    CALLS = CALLS + 1\n"
                 "    if pcall(qvk.obj.get_root, MODULE) then RAN = RAN + 1 end\n"
                 "    if pcall(os.remove, \"e2e_kept.txt\") then REMOVED = REMOVED + 1 end\n"
                 "    local ok, f = pcall(io.open, \"e2e_made.txt\", \"w\")\n"
                 "    if ok and f then OPENED = OPENED + 1 f:close() end\n"
                 "    if pcall(poid.set_fix_a, 0) then FIXED = FIXED + 1 end\n"
                 "    return 1\n"
                 "  end\n",
                 "", "",
                 "  if E2E_WAIT and CALLS >= 2000 then\n"
                 "    E2E_WAIT = false\n"
                 "    poid.hook_do_contact = nil\n"
                 "    local kept = io.open(\"e2e_kept.txt\", \"r\")\n"
                 "    local made = io.open(\"e2e_made.txt\", \"r\")\n"
                 "    qvk.print(\"E2E every call ran \" .. tostring(RAN == CALLS and REMOVED == CALLS and\n"
                 "      OPENED == CALLS and FIXED == CALLS) .. \" kept \" .. tostring(kept ~= nil) .. \" made \" ..\n"
                 "      tostring(made ~= nil))\n"
                 "    if kept then kept:close() end\n"
                 "    if made then made:close() end\n"
                 "  end\n"),
     {"E2E every call ran true kept false made true", "E2E frame 10", "E2E quit"},
     {{"worker thread", 0}, {"off the view thread", 0}}},
};

TEST(ModuleReenterEndToEnd, AModuleIsNotUpdatedNorDrawnInsideItsOwnUpdateOrDraw)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    run_show_cases(server.name(), module_cases, RUN_SECONDS, [](const module_case&) { return frames_script(""); });
}

}  // namespace

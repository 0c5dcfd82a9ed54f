// Owners and the children they hold, in the real program: a script that
// deletes a child its owner holds is refused with one line and the owner
// goes on with it (a layers group's traxs, a frame buffer object's
// clear-screen module); so is a script that moves a held object under an
// object of its own (a deformer node, which deletes its deformers with it),
// and the held object stays where it was when that host goes. An object the
// script made itself goes at the quit's teardown, or when the script
// deletes it, with what it holds. The objects the program keeps by a
// pointer of its own (the layers' defaults, the network hub, node_global)
// are held the same way: a script's delete or move of one is refused, and
// the show draws on. The sweep makes an object of every class
// the script factory can make, in a few programs at once, deletes each of
// its children, moves every held object of the show under each object that
// has children of its own (and under a deformer node first), updates and
// draws it some frames, deletes those hosts and every second other object
// and quits: every program must end through its quit with status 0, with
// every held object where it was. An object another one only links to may
// go: each linking call of the script tables is given one that is then
// deleted (or whose group is reloaded), and the show draws on to its quit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Seconds a program may take from its start to its end.
constexpr double RUN_SECONDS = 240;

// The main script runs every frame; `body` runs at frame 5 (the demo show
// is loaded and drawing by then), `later` at frame 10, and the program
// quits at frame 15.
std::string frames_script(const std::string& body, const std::string& later)
{
    return "e2e_n = (e2e_n or 0) + 1\n"
           "if e2e_n == 5 then\n" + body + "\nend\n"
           "if e2e_n == 10 then\n" + later + "\nend\n"
           "if e2e_n == 15 then qvk.print(\"E2E quit\") qvk.os.exit(false, false) end\n";
}

struct owner_case {
    const char* name;
    std::string script;
    std::vector<std::string> lines;  // each said in the log
};

const owner_case owner_cases[] = {
    {"group traxs deleted, then quit",
     frames_script("local g = qvk.layers.get_cur()\n"
                   "e2e_t = qvk.layers.get_traxs(g)\n"
                   "qvk.obj.delete(e2e_t)\n",
                   "local g = qvk.layers.get_cur()\n"
                   "if qvk.obj.is_ref_no_error(e2e_t) and qvk.layers.get_traxs(g) == e2e_t then\n"
                   "  qvk.print(\"E2E traxs kept\")\n"
                   "end\n"),
     {"qvklua::n_obj::delete_obj() can't delete Local Traxs (", "E2E traxs kept", "E2E quit"}},
    {"fbo made, then quit",
     frames_script("e2e_f = qvk.obj.create_by_cid(\"fbo\")\n",
                   "if qvk.obj.is_ref_no_error(e2e_f) then qvk.print(\"E2E fbo made\") end\n"),
     {"E2E fbo made", "E2E quit"}},
    {"fbo clear-screen child deleted, then the fbo mid-show",
     frames_script("e2e_f = qvk.obj.create_by_cid(\"fbo\")\n"
                   "for _, c in ipairs(qvk.obj.get_branches(e2e_f)) do qvk.obj.delete(c) end\n",
                   "qvk.obj.delete(e2e_f)\n"
                   "if not qvk.obj.is_ref_no_error(e2e_f) then qvk.print(\"E2E fbo deleted\") end\n"),
     {"qvklua::n_obj::delete_obj() can't delete Clear screen (", "holds it and deletes it", "E2E fbo deleted",
      "E2E quit"}},
    {"group traxs moved under a script's deformer node, the node deleted",
     frames_script("e2e_t = qvk.layers.get_traxs(qvk.layers.get_cur())\n"
                   "d = qvk.obj.create_by_cid(\"def_node\"); "
                   "qvk.obj.set_root(qvk.layers.get_traxs(qvk.layers.get_cur()), d); qvk.obj.delete(d)\n",
                   "local g = qvk.layers.get_cur()\n"
                   "if qvk.obj.is_ref_no_error(e2e_t) and qvk.layers.get_traxs(g) == e2e_t\n"
                   "   and qvk.obj.get_root(e2e_t) == g then\n"
                   "  qvk.print(\"E2E traxs kept\")\n"
                   "end\n"),
     {"qvklua::n_obj::set_root() can't move Local Traxs (", "under def_node_", "holds it and deletes it",
      "E2E traxs kept", "E2E quit"}},
    // The layer's own objects, its group's cameras and the environment's
    // first light, each with the parent it had.
    {"the other held objects moved under a script's deformer node, the node deleted",
     frames_script("local function first(o, class)\n"
                   "  for _, c in ipairs(qvk.obj.get_branches(o)) do\n"
                   "    if qvk.obj.get_class(c) == class then return c end\n"
                   "  end\n"
                   "end\n"
                   "local module = qvk.obj.get_root(qvk.layers.get_cur())\n"
                   "local root = module\n"
                   "while qvk.obj.get_class(root) ~= \"root\" do root = qvk.obj.get_root(root) end\n"
                   "local group, layer\n"
                   "for _, c in ipairs(qvk.obj.get_branches(module)) do\n"
                   "  if not layer and qvk.obj.get_class(c) == \"layers\" then group, layer = c, first(c, \"layer\") end\n"
                   "end\n"
                   "e2e_held = {\n"
                   "  {\"rendering\", first(layer, \"rendering\")}, {\"lights switch\", first(layer, \"lights_switch\")},\n"
                   "  {\"layer module\", qvk.layer.get_bdd(layer)}, {\"group camera\", qvk.layers.get_camera(group, 1)},\n"
                   "  {\"cameras\", first(group, \"cameras\")}, {\"layer\", layer},\n"
                   "  {\"light 0\", first(first(root, \"lights\"), \"light\")},\n"
                   "}\n"
                   "local d = qvk.obj.create_by_cid(\"def_node\")\n"
                   "for _, h in ipairs(e2e_held) do\n"
                   "  h[3] = qvk.obj.get_root(h[2])\n"
                   "  qvk.obj.set_root(h[2], d)\n"
                   "end\n"
                   "qvk.obj.delete(d)\n",
                   "for _, h in ipairs(e2e_held) do\n"
                   "  if qvk.obj.is_ref_no_error(h[2]) and qvk.obj.get_root(h[2]) == h[3] then\n"
                   "    qvk.print(\"E2E kept \" .. h[1])\n"
                   "  end\n"
                   "end\n"),
     {"qvklua::n_obj::set_root() can't move ", "E2E kept rendering", "E2E kept lights switch", "E2E kept layer module",
      "E2E kept group camera", "E2E kept cameras", "E2E kept layer\n", "E2E kept light 0", "E2E quit"}},
};

// A file of the user folder a case writes over the demo show's: its path
// under the user folder and its text.
struct user_file {
    std::string path;
    std::string text;
};

// Runs the demo show with a main script (and the files given) to its end:
// the exit code, and the log in *log.
int run_script(const std::string& display, const std::string& script, std::string* log,
               const std::vector<user_file>& files = {})
{
    start_copy run(shipped_show::kept);
    if (!run.ok())
        return -2;
    for (const user_file& file : files)
        write_text(run.user() + "/" + file.path, file.text);
    run.set_script(script);
    const int code = run_to_end({binary()}, run.start(), run.log(), display, RUN_SECONDS);
    *log = read_text(run.log());
    return code;
}

TEST(OwnersEndToEnd, AHeldChildIsNotDeletedUnderItsOwner)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const size_t n = std::size(owner_cases);
    std::vector<std::string> logs(n);
    std::vector<int> codes(n, -3);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < n; i++)
        runs.emplace_back([&, i] { codes[i] = run_script(server.name(), owner_cases[i].script, &logs[i]); });
    for (std::thread& t : runs)
        t.join();
    for (size_t i = 0; i < n; i++) {
        const owner_case& c = owner_cases[i];
        EXPECT_EQ(codes[i], 0) << c.name << "\n" << tail_of(logs[i]);
        for (const std::string& line : c.lines)
            EXPECT_NE(logs[i].find(line), std::string::npos) << c.name << ": no \"" << line << "\"\n"
                                                             << tail_of(logs[i]);
    }
}

// Objects the program keeps by a pointer of its own, not by a parent's: the
// environment's node and network hub, which the root holds, and the layers'
// defaults under the application object (each the default, current and
// user-interface node of its kind, and the empty module a layer without
// module uses), which a live layer holds. Each is found from `root` (the
// tree's root) and `app` (the application object) by `first` (the first
// child of a class) or `named` (the first child of a name).
struct kept_case {
    const char* label;
    const char* find;
};

const kept_case kept_cases[] = {
    {"node_global", "named(root, \"node_global\")"},
    {"net", "first(root, \"net\")"},
    {"rendering", "first(app, \"rendering\")"},
    {"multiple", "first(app, \"multiple\")"},
    {"mapping", "first(app, \"mapping\")"},
    {"texturing", "first(app, \"texturing\")"},
    {"shading", "first(app, \"shading\")"},
    {"stencil", "first(app, \"stencil\")"},
    {"tex_video", "first(app, \"tex_video\")"},
    {"tex_anim", "first(app, \"tex_anim\")"},
    {"model", "first(app, \"model\")"},
    {"color", "first(app, \"color\")"},
    {"bdd_mocap", "first(app, \"bdd_mocap\")"},
    {"bdd_empty", "first(app, \"bdd_empty\")"},
};

// From frame 5 the script says "E2E ready" and waits for the file `go`; then
// it finds each object ("E2E missing <label>" when it can't), deletes it
// ("E2E delete <label>" first), then moves each under a deformer node of its
// own ("E2E move <label>" first) and deletes the node. Five frames later it
// says "E2E kept <label>" for each one still there under its parent, then
// "E2E checked", and quits once the file `quit` exists.
std::string kept_script(const std::string& go, const std::string& quit)
{
    std::string script =
        "e2e_n = (e2e_n or 0) + 1\n"
        "local function exists(name)\n"
        "  local f = io.open(name, \"r\")\n"
        "  if f then f:close() end\n"
        "  return f ~= nil\n"
        "end\n"
        "local function first(o, class)\n"
        "  if o == nil then return nil end\n"
        "  for _, c in ipairs(qvk.obj.get_branches(o)) do\n"
        "    if qvk.obj.get_class(c) == class then return c end\n"
        "  end\n"
        "end\n"
        "local function named(o, name)\n"
        "  for _, c in ipairs(qvk.obj.get_branches(o)) do\n"
        "    if qvk.obj.get_name_ui(c) == name then return c end\n"
        "  end\n"
        "end\n"
        "if e2e_n < 5 then return end\n"
        "if not e2e_at then\n"
        "  if not exists(\"" + go + "\") then\n"
        "    if not e2e_ready then qvk.print(\"E2E ready\") e2e_ready = true end\n"
        "    return\n"
        "  end\n"
        "  e2e_at = e2e_n\n"
        "  local root = qvk.layers.get_cur()\n"
        "  while qvk.obj.get_class(root) ~= \"root\" do root = qvk.obj.get_root(root) end\n"
        "  local app = first(root, \"app\")\n"
        "  e2e_kept = {}\n";
    for (const kept_case& c : kept_cases)
        script += "  e2e_kept[#e2e_kept + 1] = { \"" + std::string(c.label) + "\", " + c.find + " }\n";
    script +=
        "  for _, k in ipairs(e2e_kept) do\n"
        "    if k[2] == nil then qvk.print(\"E2E missing \" .. k[1]) else k[3] = qvk.obj.get_root(k[2]) end\n"
        "  end\n"
        "  for _, k in ipairs(e2e_kept) do\n"
        "    if k[2] then qvk.print(\"E2E delete \" .. k[1]) pcall(qvk.obj.delete, k[2]) end\n"
        "  end\n"
        "  for _, k in ipairs(e2e_kept) do\n"
        "    if k[2] and qvk.obj.is_ref_no_error(k[2]) then\n"
        "      qvk.print(\"E2E move \" .. k[1])\n"
        "      local d = qvk.obj.create_by_cid(\"def_node\")\n"
        "      pcall(qvk.obj.set_root, k[2], d)\n"
        "      qvk.obj.delete(d)\n"
        "    end\n"
        "  end\n"
        "  qvk.print(\"E2E done\")\n"
        "elseif e2e_n == e2e_at + 5 then\n"
        "  for _, k in ipairs(e2e_kept) do\n"
        "    if k[2] and qvk.obj.is_ref_no_error(k[2]) and qvk.obj.get_root(k[2]) == k[3] then\n"
        "      qvk.print(\"E2E kept \" .. k[1])\n"
        "    end\n"
        "  end\n"
        "  qvk.print(\"E2E checked\")\n"
        "elseif e2e_n > e2e_at + 5 and exists(\"" + quit + "\") then\n"
        "  qvk.print(\"E2E quit\")\n"
        "  qvk.os.exit(false, false)\n"
        "end\n";
    return script;
}

// The text of the log from the line `mark` to the next line of the script's
// (one that holds "E2E "); empty without the mark.
std::string after_mark(const std::string& log, const std::string& mark)
{
    const size_t at = log.find(mark);
    if (at == std::string::npos)
        return "";
    const size_t from = at + mark.size();
    const size_t next = log.find("E2E ", from);
    return log.substr(from, next == std::string::npos ? std::string::npos : next - from);
}

// The pixels of the program's window (none when it can't be read).
std::vector<unsigned long> window_image(display_connection& x)
{
    int w = 0, h = 0;
    const Window win = x.find_program_window();
    return win ? x.pixels(win, w, h) : std::vector<unsigned long>();
}

// The window's image once two reads in a row give the same one (the demo
// show is still: a lit teapot), within 30 seconds; empty when not.
std::vector<unsigned long> still_image(display_connection& x)
{
    std::vector<unsigned long> last;
    for (const auto t0 = clock_type::now(); seconds_since(t0) < 30; sleep_ms(200)) {
        std::vector<unsigned long> image = window_image(x);
        if (!image.empty() && image == last)
            return image;
        last = std::move(image);
    }
    return {};
}

// A script's delete, and its move under a deformer node that it then
// deletes, of an object the program keeps (the table above) are each refused
// with one line, and the object stays where it was; the demo show draws the
// same picture as before, and the program ends through its quit with status
// 0 (the program deleted such an object again at its teardown, or used it
// after the delete).
TEST(OwnersEndToEnd, AnObjectTheProgramKeepsIsNotDeletedNorMovedByScript)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run(shipped_show::kept);
    ASSERT_TRUE(run.ok());
    const std::string go = run.path() + "/go";
    const std::string quit = run.path() + "/quit";
    run.set_script(kept_script(go, quit));
    child_process program({binary()}, run.start(), run.log(), server.name());
    ASSERT_TRUE(program.started());
    display_connection x(server.name());
    ASSERT_TRUE(log_says(program, run.log(), "E2E ready\n", RUN_SECONDS)) << tail_of(read_text(run.log()));
    const std::vector<unsigned long> before = still_image(x);
    write_text(go, "");
    const bool checked = log_says(program, run.log(), "E2E checked\n", RUN_SECONDS);
    // The same picture, once the frames drawn since the deletes reach the
    // window.
    std::vector<unsigned long> after;
    for (const auto t0 = clock_type::now(); checked && after != before && seconds_since(t0) < 30; sleep_ms(200))
        after = window_image(x);
    write_text(quit, "");
    const bool ended = program.wait(RUN_SECONDS);
    const std::string log = read_text(run.log());
    ASSERT_TRUE(checked) << tail_of(log);
    ASSERT_FALSE(before.empty()) << "no still picture before the deletes";
    size_t changed = 0;
    for (size_t i = 0; i < after.size() && i < before.size(); i++)
        changed += after[i] != before[i];
    EXPECT_TRUE(after == before) << "after the deletes " << after.size() << " pixels read of " << before.size()
                                 << ", " << changed << " changed";
    ASSERT_TRUE(ended) << tail_of(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(log);
    EXPECT_NE(log.find("E2E quit\n"), std::string::npos) << tail_of(log);
    for (const kept_case& c : kept_cases) {
        const std::string label = c.label;
        EXPECT_EQ(log.find("E2E missing " + label + "\n"), std::string::npos) << label;
        const std::string deleted = after_mark(log, "E2E delete " + label + "\n");
        EXPECT_EQ(count_of(deleted, "qvklua::n_obj::delete_obj() can't delete "), 1) << label << ":\n" << deleted;
        EXPECT_EQ(count_of(deleted, " holds it and deletes it"), 1) << label << ":\n" << deleted;
        const std::string moved = after_mark(log, "E2E move " + label + "\n");
        EXPECT_EQ(count_of(moved, "qvklua::n_obj::set_root() can't move "), 1) << label << ":\n" << moved;
        EXPECT_NE(moved.find(" under def_node_"), std::string::npos) << label << ":\n" << moved;
        EXPECT_NE(log.find("E2E kept " + label + "\n"), std::string::npos) << label << "\n" << tail_of(log);
    }
}

// The sweep: program `part` of `parts` takes every parts-th class of the
// list the script factory gives (qvk.obj.get_class_names) once the demo show
// draws (frame 5), from the part-th. First it finds the held objects of the
// show: every object of the tree is moved under a deformer node of its own;
// those that stay where they are (an owner holds them) are the held ones,
// the others go back at once ("E2E free <class> <name>" each); the node is
// deleted ("E2E held <n> of <all>").
// Then for each class: "E2E class <name>", the object made, each of its
// children deleted (a held one stays, with its line), every held object
// moved under it when it had children (a host), the object updated and
// drawn in two frames, every image of the banks erased between the two
// (what the object took from a bank is not its own); then each host and every second other object is
// deleted by the script ("E2E kept <name>" when it stays), the others stay
// for the teardown. The object's rows are attached again (and each row's
// attached object read) once its children went, and those of every object
// the sweep left alive after each delete. Then "E2E lost <class>" for each
// held object gone or moved, "E2E sweep <made> of <listed>, hosts <h>,
// moves <m>" (m: the moves of held objects asked) and the quit.
std::string sweep_script(int part, int parts)
{
    return "e2e_frame = (e2e_frame or 0) + 1\n"
           "if e2e_frame < 5 then return end\n"
           "if not e2e then\n"
           "  local all = qvk.obj.get_class_names()\n"
           "  local names = {}\n"
           "  for i = " + std::to_string(part + 1) + ", #all, " + std::to_string(parts) +
           " do names[#names + 1] = all[i] end\n"
           "  e2e = { names = names, listed = #all, i = 0, step = 0, made = 0, hosts = 0, moves = 0, held = {} }\n"
           "  local top = qvk.layers.get_cur()\n"
           "  while qvk.obj.get_class(top) ~= \"root\" do top = qvk.obj.get_root(top) end\n"
           "  local tree = {}\n"
           "  local function walk(o)\n"
           "    for _, c in ipairs(qvk.obj.get_branches(o)) do tree[#tree + 1] = c walk(c) end\n"
           "  end\n"
           "  walk(top)\n"
           "  local node = qvk.obj.create_by_cid(\"def_node\")\n"
           "  e2e.node = node\n"
           "  e2e.tree = tree\n"
           "  e2e.probe = {}\n"
           "  for _, o in ipairs(tree) do\n"
           "    local parent = qvk.obj.get_root(o)\n"
           "    if pcall(qvk.obj.set_root, o, node) then e2e.probe[#e2e.probe + 1] = { o, parent } end\n"
           "  end\n"
           "  return\n"
           "end\n"
           // A move is made once the script's call ends: the next frame sees
           // which were, and puts them back.
           "if e2e.probe then\n"
           "  for _, p in ipairs(e2e.probe) do\n"
           "    local o, parent = p[1], p[2]\n"
           "    if qvk.obj.get_root(o) == e2e.node then\n"
           "      qvk.obj.set_root(o, parent)\n"
           "      qvk.print(\"E2E free \" .. tostring((qvk.obj.get_class(o))) .. \" \" .. tostring((qvk.obj.get_name_ui(o))))\n"
           "    else\n"
           "      e2e.held[#e2e.held + 1] = { o, parent, tostring((qvk.obj.get_class(o))) }\n"
           "    end\n"
           "  end\n"
           "  e2e.probe = nil\n"
           "  return\n"
           "end\n"
           "if e2e.node then\n"
           "  e2e.moves = #e2e.held\n"
           "  qvk.obj.delete(e2e.node)\n"
           "  e2e.node = nil\n"
           "  qvk.print(\"E2E held \" .. #e2e.held .. \" of \" .. #e2e.tree)\n"
           "  return\n"
           "end\n"
           "local s = e2e\n"
           "s.kept = s.kept or {}\n"
           "local function reattach(o)\n"
           "  if not qvk.obj.is_ref_no_error(o) then return end\n"
           "  pcall(qvk.obj.update_params, o)\n"
           "  local ok, rows = pcall(param.get_names, o)\n"
           "  if not ok then return end\n"
           "  for _, row in ipairs(rows) do\n"
           "    if row ~= \"\" then pcall(param.get_obj_attached, o, row) end\n"
           "  end\n"
           "end\n"
           "if s.step == 0 then\n"
           "  s.i = s.i + 1\n"
           "  if s.i > #s.names then\n"
           "    s.step = -1\n"
           "    for _, h in ipairs(s.held) do\n"
           "      if not (qvk.obj.is_ref_no_error(h[1]) and qvk.obj.get_root(h[1]) == h[2]) then\n"
           "        qvk.print(\"E2E lost \" .. h[3])\n"
           "      end\n"
           "    end\n"
           "    qvk.print(\"E2E sweep \" .. s.made .. \" of \" .. s.listed .. \", hosts \" .. s.hosts .. \", moves \" .. s.moves)\n"
           "    qvk.os.exit(false, false)\n"
           "    return\n"
           "  end\n"
           "  local name = s.names[s.i]\n"
           "  qvk.print(\"E2E class \" .. name)\n"
           "  local ok, obj = pcall(qvk.obj.create_by_cid, name)\n"
           "  s.obj = ok and obj or nil\n"
           "  s.host = false\n"
           "  if s.obj then\n"
           "    s.made = s.made + 1\n"
           "    local children = qvk.obj.get_branches(s.obj)\n"
           "    for _, c in ipairs(children) do pcall(qvk.obj.delete, c) end\n"
           "    reattach(s.obj)\n"
           "    if #children > 0 and qvk.obj.is_ref_no_error(s.obj) then\n"
           "      s.host = true\n"
           "      s.hosts = s.hosts + 1\n"
           "      for _, h in ipairs(s.held) do\n"
           "        if qvk.obj.is_ref_no_error(h[1]) and pcall(qvk.obj.set_root, h[1], s.obj) then\n"
           "          s.moves = s.moves + 1\n"
           "        end\n"
           "      end\n"
           "    end\n"
           "  end\n"
           "  s.step = 1\n"
           "elseif s.step > 0 then\n"
           "  if s.obj and qvk.obj.is_ref_no_error(s.obj) then pcall(qvk.obj.update_then_draw, s.obj) end\n"
           "  if s.step == 1 then\n"
           "    for i = 0, 1023 do if qvk.img.exist(i) then qvk.img.erase(i) end end\n"
           "    for i = 0, 31 do if qvk.img3d.exist(i) then qvk.img3d.erase(i) end end\n"
           "  end\n"
           "  s.step = s.step + 1\n"
           "  if s.step > 2 then\n"
           "    s.step = 0\n"
           "    if s.obj and (s.host or s.i % 2 == 0) and qvk.obj.is_ref_no_error(s.obj) then\n"
           "      qvk.obj.delete(s.obj)\n"
           "      if qvk.obj.is_ref_no_error(s.obj) then qvk.print(\"E2E kept \" .. s.names[s.i]) end\n"
           "    elseif s.obj then\n"
           "      s.kept[#s.kept + 1] = s.obj\n"
           "    end\n"
           "    local alive = {}\n"
           "    for _, o in ipairs(s.kept) do\n"
           "      if qvk.obj.is_ref_no_error(o) then reattach(o) alive[#alive + 1] = o end\n"
           "    end\n"
           "    s.kept = alive\n"
           "  end\n"
           "end\n";
}

TEST(OwnersEndToEnd, EveryClassMadeByScriptLosesItsChildrenAndQuits)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    constexpr int PARTS = 3;
    std::vector<std::string> logs(PARTS);
    std::vector<int> codes(PARTS, -3);
    std::vector<std::thread> runs;
    for (int i = 0; i < PARTS; i++)
        runs.emplace_back([&, i] { codes[i] = run_script(server.name(), sweep_script(i, PARTS), &logs[i]); });
    for (std::thread& t : runs)
        t.join();
    int classes = 0;
    int hosts = 0;
    for (int i = 0; i < PARTS; i++) {
        // The class being made or drawn when a program ended badly.
        const size_t last = logs[i].rfind("E2E class ");
        const std::string at = last == std::string::npos ? "" : logs[i].substr(last, logs[i].find('\n', last) - last);
        EXPECT_EQ(codes[i], 0) << "part " << i << ", last " << at << "\n" << tail_of(logs[i]);
        const size_t sweep_at = logs[i].find("E2E sweep ");
        EXPECT_NE(sweep_at, std::string::npos) << "part " << i << ", last " << at << "\n" << tail_of(logs[i]);
        classes += count_of(logs[i], "E2E class ");
        // An object the script made is the script's to delete.
        EXPECT_EQ(count_of(logs[i], "E2E kept "), 0) << "part " << i;
        // The show holds objects (its groups' traxs at least), and every one
        // of them is where it was, after each move was refused with a line.
        const size_t held_at = logs[i].find("E2E held ");
        ASSERT_NE(held_at, std::string::npos) << "part " << i << "\n" << tail_of(logs[i]);
        EXPECT_GT(std::atoi(logs[i].c_str() + held_at + 9), 0) << "part " << i;
        // The objects the program keeps by a pointer of its own are held
        // too: none of them moved (by its class, or node_global by its name).
        std::istringstream lines(logs[i]);
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find("E2E free ");
            if (at == std::string::npos)
                continue;
            std::istringstream words(line.substr(at + 9));
            std::string class_name, name;
            words >> class_name >> name;
            for (const kept_case& c : kept_cases)
                EXPECT_TRUE(class_name != c.label && name != c.label) << "part " << i << ": " << line;
        }
        const size_t lost_at = logs[i].find("E2E lost ");
        EXPECT_EQ(lost_at, std::string::npos)
            << "part " << i << ": " << logs[i].substr(lost_at, logs[i].find('\n', lost_at) - lost_at);
        if (sweep_at == std::string::npos)
            continue;
        const size_t hosts_at = logs[i].find(", hosts ", sweep_at);
        const size_t moves_at = logs[i].find(", moves ", sweep_at);
        ASSERT_NE(hosts_at, std::string::npos);
        ASSERT_NE(moves_at, std::string::npos);
        hosts += std::atoi(logs[i].c_str() + hosts_at + 8);
        EXPECT_EQ(count_of(logs[i], "qvklua::n_obj::set_root() can't move "), std::atoi(logs[i].c_str() + moves_at + 8))
            << "part " << i;
    }
    // Some classes make children of their own, and host the moves.
    EXPECT_GT(hosts, 0);
    // The parts together went through the whole list, which holds at least
    // the classes of the object tree's own start.
    const size_t listed_at = logs[0].find("E2E sweep ");
    ASSERT_NE(listed_at, std::string::npos);
    const int listed = std::atoi(logs[0].c_str() + logs[0].find(" of ", listed_at) + 4);
    EXPECT_EQ(classes, listed);
    EXPECT_GT(listed, 100);
    // The frame buffer object's factory is made by the show's groups: the
    // list is taken once the show draws.
    bool fbo_swept = false;
    for (const std::string& log : logs)
        fbo_swept = fbo_swept || log.find("E2E class fbo\n") != std::string::npos;
    EXPECT_TRUE(fbo_swept);
}

// Links: each call of the script tables that makes one object point at
// another without holding it (a layer's module, the scripts' current and
// user-interface modules, the current and user-interface camera, the focus,
// the layer attribute stack, a layer's previous module) is given an object
// that then goes: the script deletes it, or reloads the group that holds
// it. Frame 5 links (`e2e_teapot` is the demo's module, `e2e_layer` its
// layer, `e2e_scene` its group, `e2e_title_group()` the title's group),
// frame 6 cuts, frame 9 checks, frame 10 reloads the scene's group, frames
// 11 to 13 update and draw `e2e_owner` when the case sets it, frame 15
// quits: the program draws on and ends through its quit with status 0.
std::string link_script(const std::string& link, const std::string& cut, const std::string& check)
{
    return "e2e_n = (e2e_n or 0) + 1\n"
           "function e2e_title_group()\n"
           "  for _, c in ipairs(qvk.obj.get_branches(qvk.obj.get_root(e2e_scene))) do\n"
           "    if qvk.obj.get_class(c) == \"layers\" and c ~= e2e_scene then return c end\n"
           "  end\n"
           "end\n"
           "function e2e_reload_scene()\n"
           "  return qvk.obj.load_tree_from_file(e2e_scene, qvk.obj.get_filename(e2e_scene))\n"
           "end\n"
           "if e2e_n == 5 then\n"
           "  e2e_teapot = qvk.obj.get_from_top_by_class(\"bdd_gene\")\n"
           "  e2e_layer = qvk.obj.get_root(e2e_teapot)\n"
           "  e2e_scene = qvk.obj.get_root(e2e_layer)\n" +
           link + "\nend\n"
           "if e2e_n == 6 then\n" + cut + "\nend\n"
           "if e2e_n == 9 then\n" + check + "\nend\n"
           "if e2e_n == 10 then e2e_reload_scene() qvk.print(\"E2E scene reloaded\") end\n"
           "if e2e_n > 10 and e2e_n < 14 and e2e_owner and qvk.obj.is_ref_no_error(e2e_owner) then\n"
           "  pcall(qvk.obj.update_then_draw, e2e_owner)\n"
           "end\n"
           "if e2e_n == 15 then qvk.print(\"E2E quit\") qvk.os.exit(false, false) end\n";
}

// The title's group with one layer of its own that updates and draws the
// module of class `module_class` ("EXTERNAL": none until one is given).
std::vector<user_file> title_layer_files(const std::string& module_class)
{
    return {{"demo/title/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n\tLayer_A = ON ;\n\t}\n"},
            {"demo/title/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"" +
                                          module_class + "\" ;\n\t}\n"}};
}

struct link_case {
    const char* name;
    std::string link, cut, check;
    std::vector<user_file> files;
    std::vector<std::string> lines;  // each said in the log
};

const std::string make_module = "e2e_m = qvk.obj.create_by_cid(qvk.obj.get_class(e2e_teapot))\n";

// A module (`reader`) made by script that reads another module's points
// through its reference row `row`, named "srcS", the source of `source`
// class under the same parent: the row shows the source once the reader's
// update found it. The source is then deleted and the reader's rows
// attached again (update_params), read, updated and attached again: the row
// reads nothing.
link_case attached_source_case(const char* name, const std::string& source, const std::string& reader,
                               const std::string& row)
{
    const std::string attached = "param.get_obj_attached(e2e_r, \"" + row + "\")";
    return {name,
            "e2e_p = qvk.obj.create_by_cid(\"bdd_null\")\n"
            "e2e_s = qvk.obj.create_by_cid(\"" + source + "\", nil, e2e_p) qvk.obj.set_name_symbo(e2e_s, \"srcS\")\n"
            "e2e_r = qvk.obj.create_by_cid(\"" + reader + "\", nil, e2e_p) e2e_owner = e2e_r\n"
            "param.set(e2e_r, \"" + row + "\", \"srcS\") qvk.obj.update(e2e_r) qvk.obj.update_params(e2e_r)\n"
            "if " + attached + " == e2e_s then qvk.print(\"E2E linked\") end\n",
            "qvk.obj.delete(e2e_s) qvk.obj.update_params(e2e_r)\n"
            "if " + attached + " == nil then qvk.print(\"E2E row empty\") end\n",
            "qvk.obj.update(e2e_r) qvk.obj.update_params(e2e_r)\n"
            "if " + attached + " == nil then qvk.print(\"E2E row still empty\") end\n",
            {},
            {"E2E linked", "E2E row empty", "E2E row still empty", "E2E quit"}};
}

// The title's group with one layer of its own, its module of class
// `module_class` drawing its points as copies through its own multiple node
// (whose rows `multiple_rows` are added), and the module's file when given.
std::vector<user_file> title_copies_files(const std::string& module_class, const std::string& multiple_rows,
                                          const user_file& module_file = {})
{
    std::vector<user_file> files = {
        {"demo/title/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n\tLayer_A = ON ;\n\t}\n"},
        {"demo/title/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"" +
                                      module_class + "\" ;\n\tuse_multiple = Owner ;\n\t}\n"},
        {"demo/title/fx_a.multiple",
         "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CUBE ;\n" + multiple_rows + "\t}\n"}};
    if (!module_file.path.empty())
        files.push_back(module_file);
    return files;
}

// A bank image that the copies of the title's layer read for each copy,
// slot 0 made by the script, erased by the copies' own hook at the first
// copy (by `erase`: the bank's erase, or a read that takes the slot's image
// away): `more` (run first) makes what the module needs.
link_case erased_while_copied_case(const char* name, const std::string& more, std::vector<user_file> files,
                                   const std::string& erase = "qvk.img.erase(0)")
{
    return {name,
            more + "qvk.img.set_size_channel(0, 8, 8, 4) e2e_erased = false\n"
                   "qvk.bdd.hook_draw_multiple = function(i)\n"
                   "  if not e2e_erased then e2e_erased = true " + erase + " qvk.print(\"E2E erased\") end\n"
                   "end\n"
                   "qvk.print(\"E2E linked\")\n",
            "", "qvk.bdd.hook_draw_multiple = nil\n", std::move(files), {"E2E linked", "E2E erased", "E2E quit"}};
}

const link_case link_cases[] = {
    {"a layer given a module by script, the module deleted",
     make_module + "qvk.layer.set_bdd_external(e2e_layer, e2e_m) e2e_owner = e2e_layer\n"
                   "if qvk.layer.get_bdd(e2e_layer) == e2e_m then qvk.print(\"E2E linked\") end\n",
     "qvk.obj.delete(e2e_m)\n",
     "if qvk.layer.get_bdd(e2e_layer) == e2e_teapot then qvk.print(\"E2E own module\") end\n",
     {},
     {"E2E linked", "E2E own module", "E2E scene reloaded", "E2E quit"}},
    {"the title's layer given the scene's module, the scene's group reloaded",
     "e2e_title = qvk.layers.get_layer(e2e_title_group(), 1) e2e_owner = e2e_title\n"
     "qvk.layer.set_bdd_external(e2e_title, e2e_teapot)\n"
     "if qvk.layer.get_bdd(e2e_title) == e2e_teapot then qvk.print(\"E2E linked\") end\n",
     "e2e_reload_scene()\n"
     "if not qvk.obj.is_ref_no_error(e2e_teapot) then qvk.print(\"E2E module gone\") end\n",
     "if qvk.layer.get_bdd(e2e_title) == nil then qvk.print(\"E2E title draws nothing\") end\n",
     title_layer_files("EXTERNAL"),
     {"E2E linked", "E2E module gone", "E2E title draws nothing", "E2E quit"}},
    {"a layer drawn after the scene's, the scene's group reloaded under its previous module",
     "e2e_title = qvk.layers.get_layer(e2e_title_group(), 1) e2e_owner = e2e_title\n"
     "if qvk.layer.get_bdd_prev(e2e_title) == e2e_teapot then qvk.print(\"E2E linked\") end\n",
     "e2e_reload_scene()\n"
     "local prev = qvk.layer.get_bdd_prev(e2e_title)\n"
     "if prev == nil then qvk.print(\"E2E no previous module\") end\n",
     "if qvk.obj.is_ref_no_error(qvk.layer.get_bdd_prev(e2e_title)) then qvk.print(\"E2E previous module\") end\n",
     title_layer_files("Teapot"),
     {"E2E linked", "E2E no previous module", "E2E previous module", "E2E quit"}},
    {"the scripts' current module, deleted",
     make_module + "if qvk.bdd.set_lua_cur(e2e_m) then qvk.print(\"E2E linked\") end\n",
     "qvk.obj.delete(e2e_m)\n",
     "local ok, e = pcall(qvk.bdd.set_color, 1, 1, 0, 0)\n"
     "if not ok then qvk.print(\"E2E no current module: \" .. tostring(e)) end\n",
     {},
     {"E2E linked", "E2E no current module: ", "No cur bdd.", "E2E quit"}},
    // The user-interface layer's update sets the user-interface module every
    // frame: the script deletes the module it gave in the same frame.
    {"the user-interface module, deleted",
     make_module + "qvk.bdd.set_ui(e2e_m)\n"
                   "if qvk.bdd.get_ui() == e2e_m then qvk.print(\"E2E linked\") end\n"
                   "qvk.obj.delete(e2e_m)\n"
                   "if qvk.bdd.get_ui() == nil then qvk.print(\"E2E no ui module\") end\n",
     "", "qvk.bdd.get_ui()\n",
     {},
     {"E2E linked", "E2E no ui module", "E2E quit"}},
    {"the current and user-interface camera, deleted",
     "e2e_c = qvk.obj.create_by_cid(\"quorvelcam\")\n"
     "qvk.camera.set_cur(e2e_c) qvk.obj.become_ui(e2e_c) qvk.camera.set_ui(e2e_c)\n"
     "if qvk.camera.get_cur() == e2e_c and qvk.camera.get_ui() == e2e_c then qvk.print(\"E2E linked\") end\n",
     "qvk.obj.delete(e2e_c)\n"
     "if qvk.camera.get_cur() ~= e2e_c and qvk.camera.get_ui() ~= e2e_c then qvk.print(\"E2E camera gone\") end\n",
     "qvk.camera.get_ui_or_find()\n",
     {},
     {"E2E linked", "E2E camera gone", "E2E quit"}},
    {"the focus, deleted",
     "e2e_o = qvk.obj.create_by_cid(\"def_node\") qvk.obj.set_focus(e2e_o)\n"
     "if qvk.obj.is_focus(e2e_o) then qvk.print(\"E2E linked\") end\n",
     "qvk.obj.delete(e2e_o)\n",
     "if not qvk.obj.is_focus(e2e_layer) then qvk.print(\"E2E focus moved\") end\n",
     {},
     {"E2E linked", "E2E focus moved", "E2E quit"}},
    // Rows attached to another object's header.
    attached_source_case("a Voronoi's source row, the source deleted", "bdd_null", "bdd_voronoi", "bdd_src"),
    attached_source_case("a field generator's source row, the source deleted", "bdd_null", "bdd_field_gene",
                         "bdd_src"),
    attached_source_case("a distance-field deformer's generator row, the generator deleted", "bdd_field_gene",
                         "def_distance_field", "bdd_src_01"),
    {"a layer's module row, the module given by script deleted",
     make_module + "qvk.layer.set_bdd_external(e2e_layer, e2e_m) qvk.obj.update_params(e2e_layer)\n"
                   "if param.get_obj_attached(e2e_layer, \"bdd\") == e2e_m then qvk.print(\"E2E linked\") end\n",
     "qvk.obj.delete(e2e_m)\n"
     "if param.get_obj_attached(e2e_layer, \"bdd\") == nil then qvk.print(\"E2E row empty\") end\n",
     "qvk.obj.update_params(e2e_layer)\n"
     "if param.get_obj_attached(e2e_layer, \"bdd\") == e2e_teapot then qvk.print(\"E2E row shows its module\") end\n",
     {},
     {"E2E linked", "E2E row empty", "E2E row shows its module", "E2E quit"}},
    // Bank images borrowed for the copies, erased between two copies: the
    // multiple node's colour image, the particles' life colours.
    erased_while_copied_case("a multiple node's colour image, erased by the copies' hook", "",
                             title_copies_files("Grid", "\tcolor_from_xy = ON ;\n\timage_color_bind = 0 ;\n")),
    // The read of a file that is not there into the slot the copies read.
    erased_while_copied_case("a multiple node's colour image, read again from a file not there by the copies' hook", "",
                             title_copies_files("Grid", "\tcolor_from_xy = ON ;\n\timage_color_bind = 0 ;\n"),
                             "qvk.img.read(0, \"e2e_not_there.png\")"),
    erased_while_copied_case(
        "the particles' life colour image, erased by the copies' hook",
        "local title = qvk.layers.get_layer(e2e_title_group(), 1)\n"
        "local part = qvk.layer.get_bdd(title)\n"
        "for k = 1, 3 do qvk.bdd.add_particle_at(part, k - 2, 0, 0) end\n",
        title_copies_files("bdd_particle", "",
                           {"demo/title/fx_a.part",
                            "bdd_particle ( Version 0 )\n\t{\n\tnb_max = 3 ;\n\tnb_min = 0 ;\n\tnb_by_sec = 0 ;\n"
                            "\tflow_continuous = ON ;\n\tlife_time = 1000 ;\n\temission_speed_factor = 0 ;\n"
                            "\trender_life_color = ON ;\n\trender_life_color_map = ON ;\n"
                            "\trender_life_image_bind = 0 ;\n\t}\n"})),
    // A bank image a module keeps from one update to the next (the image
    // substrate's, the slot of its layer), erased by the main script: the
    // module takes its slot again.
    {"an image substrate's slot, erased by script",
     "e2e_title = qvk.layers.get_layer(e2e_title_group(), 1)\n"
     "e2e_slot = param.get(e2e_title, \"bind_2d_out\")\n"
     "if qvk.img.get_size(e2e_slot) then qvk.print(\"E2E linked\") end\n",
     "qvk.img.erase(e2e_slot)\n"
     "if not qvk.img.get_size(e2e_slot) then qvk.print(\"E2E erased\") end\n",
     "if qvk.img.get_size(e2e_slot) then qvk.print(\"E2E slot drawn again\") end\n",
     title_layer_files("bdd_img_substrate"),
     {"E2E linked", "E2E erased", "E2E slot drawn again", "E2E quit"}},
    {"the layer attribute stack, the module current at its push deleted before its pop",
     make_module + "qvk.layer.set_bdd_external(e2e_layer, e2e_m) e2e_owner = e2e_layer\n",
     "qvk.obj.update(e2e_layer)\n"
     "if qvk.bdd.get_cur() == e2e_m then qvk.print(\"E2E linked\") end\n"
     "qvk.layer.push_attrib() qvk.obj.delete(e2e_m) qvk.layer.pop_attrib()\n"
     "if qvk.bdd.get_cur() == nil then qvk.print(\"E2E no current module\") end\n",
     "qvk.bdd.get_cur()\n",
     {},
     {"E2E linked", "E2E no current module", "E2E quit"}},
};

// The log's lines of the script and its errors, for a failure's message.
std::string script_lines(const std::string& log)
{
    std::istringstream in(log);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.find("E2E") != std::string::npos || line.find("qvklua") != std::string::npos ||
            line.find("ERR") != std::string::npos)
            out += line + "\n";
    return tail_of(out);
}

TEST(OwnersEndToEnd, EveryLinkingCallLosesItsObjectAndTheShowDrawsOnAndQuits)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const size_t n = std::size(link_cases);
    std::vector<std::string> logs(n);
    std::vector<int> codes(n, -3);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < n; i++)
        runs.emplace_back([&, i] {
            const link_case& c = link_cases[i];
            codes[i] = run_script(server.name(), link_script(c.link, c.cut, c.check), &logs[i], c.files);
        });
    for (std::thread& t : runs)
        t.join();
    for (size_t i = 0; i < n; i++) {
        const link_case& c = link_cases[i];
        EXPECT_EQ(codes[i], 0) << c.name << "\n" << script_lines(logs[i]);
        for (const std::string& line : c.lines)
            EXPECT_NE(logs[i].find(line), std::string::npos) << c.name << ": no \"" << line << "\"\n"
                                                             << script_lines(logs[i]);
    }
}

// With no script call: the parameter list of the edit mode attaches the
// rows of the object it shows every frame. A Voronoi made by the main script
// reads the points of a source named "srcS" and has the parameter focus, the
// list is shown; the edit mode is switched on by its key, then a script sent
// over the network
// (OSC "/qvk/lua") deletes the source. The list draws on, showing a row that
// reads nothing, and the program ends through its quit with status 0.
TEST(OwnersEndToEnd, TheEditModeListShowsAModuleWhoseSourceANetworkScriptDeletes)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run(shipped_show::kept);
    ASSERT_TRUE(run.ok());
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    const std::string net = run.start() + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\t"
                                  "host_id = 3 ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                             std::to_string(port) + " ;\n\t}\n");
    run.set_script("e2e_n = (e2e_n or 0) + 1\n"
                   "if e2e_n == 5 then\n"
                   "  e2e_p = qvk.obj.create_by_cid(\"bdd_null\")\n"
                   "  e2e_s = qvk.obj.create_by_cid(\"bdd_null\", nil, e2e_p) qvk.obj.set_name_symbo(e2e_s, \"srcS\")\n"
                   "  e2e_v = qvk.obj.create_by_cid(\"bdd_voronoi\", nil, e2e_p)\n"
                   "  param.set(e2e_v, \"bdd_src\", \"srcS\") qvk.obj.update(e2e_v) qvk.obj.set_focus(e2e_v)\n"
                   "  param.set(qvk.obj.get_from_top_by_class(\"dadozidi\"), \"Draw_Focus\", 1)\n"
                   "  if param.get_obj_attached(e2e_v, \"bdd_src\") == e2e_s and qvk.obj.is_focus(e2e_v) then\n"
                   "    qvk.print(\"E2E ready\")\n"
                   "  end\n"
                   "end\n"
                   "if e2e_s and not e2e_gone and not qvk.obj.is_ref_no_error(e2e_s) then e2e_gone = e2e_n end\n"
                   "if e2e_gone and e2e_n == e2e_gone + 10 then\n"
                   "  if qvk.obj.is_focus(e2e_v) then qvk.print(\"E2E drawn on\") end\n"
                   "  qvk.print(\"E2E quit\") qvk.os.exit(false, false)\n"
                   "end\n");
    child_process program({binary()}, run.start(), run.log(), server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_says(program, run.log(), "E2E ready\n", RUN_SECONDS)) << script_lines(read_text(run.log()));
    ASSERT_TRUE(edit_mode_on(program, server.name(), run.log())) << script_lines(read_text(run.log()));
    // Sent again until it is run (a datagram may be lost).
    const std::string script = "if qvk.obj.is_ref_no_error(e2e_s) then qvk.obj.delete(e2e_s) "
                               "qvk.print('E2E source ' .. 'deleted') end";
    for (const auto t0 = clock_type::now();
         program.running() && seconds_since(t0) < 60 && read_text(run.log()).find("E2E source deleted") == std::string::npos;
         sleep_ms(500))
        ASSERT_EQ(run_x_tool(server.name(), {"/usr/bin/oscsend", "127.0.0.1", std::to_string(port), "/qvk/lua", "s", script}),
                  0);
    const bool ended = program.wait(RUN_SECONDS);
    const std::string log = read_text(run.log());
    ASSERT_TRUE(ended) << script_lines(log);
    EXPECT_EQ(program.exit_code(), 0) << script_lines(log);
    for (const char* line : {"E2E source deleted", "E2E drawn on", "E2E quit"})
        EXPECT_NE(log.find(line), std::string::npos) << "no \"" << line << "\"\n" << script_lines(log);
}

}  // namespace

// Layers and groups drawn inside themselves, in the real program: two
// layers whose own multiple nodes draw each other, two groups whose layers'
// multiple nodes draw each other, two and three modules whose layers'
// multiple nodes draw each other (all from the show's files alone), a
// multiple draw's script hook drawing its group's layers or its own layer
// again, and a group's script drawing its group twice or three times. A
// layer drawn again inside the copies its own module draws finds that
// module running and goes no further (the module's refusal line); a group
// drawn by its own script nests 16 deep at most; the nested draws of a
// frame are bounded in number (each refusal's line printed once, its
// repeats counted), and the show goes on to its quit with status 0. Each case runs
// on a show of its own under one Xvfb.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <regex>
#include <cstring>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/guide_text.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

// Seconds a program may take from its start to its end: far more than a
// bounded show needs, far less than 20 frames of the unbounded ones.
constexpr double RUN_SECONDS = 150;

using file_list = std::vector<std::pair<std::string, std::string>>;

struct cycle_case {
    const char* name;
    file_list files;                                   // user folder file, text
    std::string script;                                // the main script
    std::vector<std::string> lines;                    // each said in the log
    std::vector<std::pair<std::string, int>> counted;  // a whole line, and how many times it is printed
};

// The object in a line: its label, its number (which differs from run to
// run) and its file.
std::string object_in_line(const std::string& head, const std::string& tail)
{
    return head + " (*), filename " + tail;
}

// How many lines of a text end with `line`, where a "*" of it stands for
// any number and a "~" for any text.
int lines_ending_with(const std::string& text, const std::string& line)
{
    std::string pattern;
    for (char c : line) {
        if (c == '*')
            pattern += "[0-9]+";
        else if (c == '~')
            pattern += ".+";
        else if (std::strchr("\\^$.|?+()[]{}", c))
            pattern += std::string("\\") + c;
        else
            pattern += c;
    }
    const std::regex ending(pattern + "$");
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        n += std::regex_search(text.substr(start, end - start), ending);
        start = end + 1;
    }
    return n;
}

const char* const REFUSED = "inside its own drawing or update 16 deep: refused";
// A layer drawn again inside the copies its own module draws finds that
// module running: the module's draw (and update) is refused, so the layer
// nests no further. The line names the layer and its file (`layer`, "~"
// for any).
std::string module_refused(const std::string& function, const std::string& action, const std::string& layer = "~")
{
    return function + "() can't " + action + " Null (*) of " + layer + " inside its own update or draw: refused";
}
const std::string SPENT = "c_obj_nesting::enter() the frame's 4096 draws and updates nested inside their own "
                          "are spent at " +
                          object_in_line("Group_1", "grpA/fx.layers_param") +
                          ": the others are refused until the next frame";

std::string param_file(const std::string& cls, const std::string& rows)
{
    return cls + " ( Version 0 )\n\t{\n" + rows + "\t}\n";
}

// A layer of the null module with its own multiple node (its rows).
void null_layer(file_list& files, const std::string& path, const std::string& multiple_rows)
{
    files.push_back({path + ".layer", param_file("layer", "\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                                          "\tbdd = \"Null\" ;\n\tuse_multiple = Owner ;\n")});
    files.push_back({path + ".multiple", param_file("multiple", "\trender = Multiple ;\n" + multiple_rows)});
}

// The files of module `show` (its folder shows/<show>, its name) holding
// the groups of the folders named (grpA, grpB, ...), each with its script
// when `group_script` is not empty and the layers given by `layers` (its
// letters, each on).
file_list module_files(const std::string& show, const std::vector<std::string>& groups, const std::string& layers,
                       const std::string& group_script = "")
{
    const std::string folder = "shows/" + show + "/";
    std::string binds;
    for (size_t i = 0; i < groups.size(); i++)
        binds += "\tBind_0" + std::to_string(i) + " = \"" + groups[i] + "/fx\" ;\n";
    file_list files = {
        {folder + "default.layerss_param", param_file("module", "\tactive = ON ;\n")},
        {folder + "default.bind", param_file("bind", binds)},
    };
    std::string on;
    for (char letter : layers)
        on += std::string("\tLayer_") + letter + " = ON ;\n";
    for (const std::string& group : groups) {
        files.push_back({folder + group + "/fx.layers_param",
                         param_file("layers", "\tactive = ON ;\n" + on + "\tlua = " +
                                                  (group_script.empty() ? "OFF" : "ON") + " ;\n")});
        if (!group_script.empty())
            files.push_back({folder + group + "/fx.lua_wrap",
                             param_file("lua_wrap", "\tdoit = ON ;\n\tfilename = \"<user>/group.lua\" ;\n")});
    }
    if (!group_script.empty())
        files.push_back({"group.lua", group_script});
    return files;
}

// One module (show1) holding the groups of the folders named, as
// module_files says.
file_list groups_show(const std::vector<std::string>& groups, const std::string& layers,
                      const std::string& group_script = "")
{
    file_list files = {{"default.bind", param_file("bind", "\tBind_00 = \"shows/show1/default\" ;\n")}};
    for (auto& file : module_files("show1", groups, layers, group_script))
        files.push_back(std::move(file));
    return files;
}

// Two layers of one group, each drawing the other as its copy.
file_list layers_drawing_each_other()
{
    file_list files = groups_show({"grpA"}, "AB");
    null_layer(files, "shows/show1/grpA/fx_a", "\ttype = LAYER ;\n\tstart = 1 ;\n\tstop = 1 ;\n");
    null_layer(files, "shows/show1/grpA/fx_b", "\ttype = LAYER ;\n\tstart = 0 ;\n\tstop = 0 ;\n");
    return files;
}

// Two groups, the layer of each drawing the other group as its copy.
file_list groups_drawing_each_other()
{
    file_list files = groups_show({"grpA", "grpB"}, "A");
    null_layer(files, "shows/show1/grpA/fx_a", "\ttype = LAYERS_NAME ;\n\ttarget_name = \"grpB\" ;\n");
    null_layer(files, "shows/show1/grpB/fx_a", "\ttype = LAYERS_NAME ;\n\ttarget_name = \"grpA\" ;\n");
    return files;
}

// Modules of the program's list, in its order, each named after its
// folder (show1, show2, ...): the layer of each one's group draws as its
// copy the module its pair names.
file_list modules_drawing(const std::vector<std::pair<std::string, std::string>>& module_targets)
{
    std::string binds;
    for (size_t i = 0; i < module_targets.size(); i++)
        binds += "\tBind_0" + std::to_string(i) + " = \"shows/" + module_targets[i].first + "/default\" ;\n";
    file_list files = {{"default.bind", param_file("bind", binds)}};
    for (const auto& [show, target] : module_targets) {
        for (auto& file : module_files(show, {"grpA"}, "A"))
            files.push_back(std::move(file));
        null_layer(files, "shows/" + show + "/grpA/fx_a",
                   "\ttype = MODULE_NAME ;\n\ttarget_name = \"" + target + "\" ;\n");
    }
    return files;
}

// One group whose layer draws a cube as its copy; the group's script sets
// the multiple draw's hook to run `call`, counting how deep the hook
// nests (e2e_d, e2e_deepest; the main script tells the deepest).
file_list hook_show(const std::string& call)
{
    file_list files = groups_show({"grpA"}, "A",
                                  "e2e_d = 0\ne2e_deepest = e2e_deepest or 0\n"
                                  "qvk.bdd.hook_draw_multiple = function(i)\n"
                                  "  e2e_d = e2e_d + 1\n"
                                  "  e2e_deepest = math.max(e2e_deepest, e2e_d)\n  " +
                                      call + "\n  e2e_d = e2e_d - 1\nend\n");
    null_layer(files, "shows/show1/grpA/fx_a", "\ttype = CUBE ;\n");
    return files;
}

// The main script tells at frame 9 the deepest that the hook reached.
std::string deepest_script()
{
    return "if e2e_n == 9 then qvk.print(\"E2E deepest \" .. tostring(e2e_deepest)) end\n" + frames_script("");
}

// A group's script that draws its group `times` times, counting its runs
// (e2e_runs); the main script tells at frame 9 how many ran in frame 8.
file_list drawing_itself(int times)
{
    std::string draws;
    for (int i = 0; i < times; i++)
        draws += "qvk.obj.draw(me)\n";
    file_list files =
        groups_show({"grpA"}, "A", "e2e_runs = (e2e_runs or 0) + 1\nlocal me = qvk.layers.get_cur()\n" + draws);
    null_layer(files, "shows/show1/grpA/fx_a", "\ttype = CUBE ;\n");
    return files;
}
std::string runs_script()
{
    return "if e2e_n == 8 then e2e_before = e2e_runs end\n"
           "if e2e_n == 9 then qvk.print(\"E2E runs in a frame \" .. tostring(e2e_runs - e2e_before)) end\n" +
           frames_script("");
}

const cycle_case cycle_cases[] = {
    {"two layers whose multiple nodes draw each other",
     layers_drawing_each_other(),
     frames_script(""),
     {"E2E frame 10", "E2E quit"},
     {{module_refused("c_layer::draw", "draw"), 1}, {module_refused("c_layer::update", "update"), 1}}},
    {"two groups whose layers' multiple nodes draw each other",
     groups_drawing_each_other(),
     frames_script(""),
     {"E2E frame 10", "E2E quit"},
     {{module_refused("c_layer::draw", "draw"), 2}, {module_refused("c_layer::update", "update"), 2}}},
    // The module drawn now is not a multiple node's target: the other
    // module draws once inside it, its copy of the first one drawn as none.
    {"two modules whose layers' multiple nodes draw each other",
     modules_drawing({{"show1", "show2"}, {"show2", "show1"}}),
     frames_script(""),
     {"E2E frame 10", "E2E quit"},
     {{"c_layers::draw() " + object_in_line("Group_1", "grpA/fx.layers_param") + " is drawn " + REFUSED, 0}}},
    // Inside the first module, the two others draw each other: the second's
    // layer, drawn again inside its module's copies, finds that module
    // running.
    {"a module drawing one of two modules whose layers' multiple nodes draw each other",
     modules_drawing({{"show1", "show2"}, {"show2", "show3"}, {"show3", "show2"}}),
     frames_script(""),
     {"E2E frame 10", "E2E quit"},
     {{module_refused("c_layer::draw", "draw"), 1}, {module_refused("c_layer::update", "update"), 1}}},
    {"a multiple's hook drawing the layers of its group",
     hook_show("qvk.layers.draw_layer_all(qvk.layers.get_cur())"),
     deepest_script(),
     {"E2E frame 10", "E2E quit"},
     {{module_refused("c_layer::draw", "draw"), 1}, {"E2E deepest 1", 1}}},
    {"a multiple's hook drawing its layer by the shader path",
     hook_show("qvk.layer.update_draw_shader_bdd(qvk.layer.get_cur())"),
     deepest_script(),
     {"E2E frame 10", "E2E quit"},
     {{module_refused("c_layer::update_draw_shader_bdd", "draw"), 1}, {"E2E deepest 1", 1}}},
    {"a group's script drawing its group twice",
     drawing_itself(2),
     runs_script(),
     {"E2E frame 10", "E2E quit"},
     {{SPENT, 1}, {"E2E runs in a frame 4097", 1}}},
    {"a group's script drawing its group three times",
     drawing_itself(3),
     runs_script(),
     {"E2E frame 10", "E2E quit"},
     {{SPENT, 1}, {"E2E runs in a frame 4097", 1}}},
};

TEST(CyclesEndToEnd, WhatDrawsItselfNestsSixteenDeepAndAFrameBoundsTheNestedDraws)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // The lines said at every frame are printed once, their repeats
    // counted by the print layer: each is one line of the log.
    run_show_cases(server.name(), cycle_cases, RUN_SECONDS, [](const cycle_case& c) { return c.script; },
                   lines_ending_with);
}

// docs/layers.md's two layers drawing each other, the files as the guide
// gives them written into the shipped demo's scene (the teapot keeps its
// layer A): each layer, drawn again inside the copy of the other, finds
// its own module running and is refused there, with one line for its draw
// and one for its update (two layers: two of each), and the show goes on
// to its end.
TEST(CyclesEndToEnd, TheGuidesTwoLayersDrawingEachOtherRunInTheDemo)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    const std::string section = guide_section("docs/layers.md", "## Copies that are layers or groups");
    const auto recipe = [&](const std::string& file) {
        return guide_block(section, "    # file demo/scene/" + file + ", in the user folder\n");
    };
    // The files the show loads are the test's fixtures, and each is the
    // guide's block word for word.
    const auto fixture = [](const std::string& file) {
        return read_text(std::string(QVK_SOURCE_DIR) + "/tests/object/fixtures/guide_cycle/" + file);
    };
    for (const char* file : {"fx.layers_param", "fx_b.layer", "fx_b.multiple", "fx_c.multiple"}) {
        ASSERT_FALSE(recipe(file).empty()) << "docs/layers.md lacks " << file << " of its two layers drawing each other\n"
                                           << section;
        EXPECT_EQ(recipe(file), fixture(file)) << file;
    }
    const std::string group = fixture("fx.layers_param"), layer = fixture("fx_b.layer");
    const std::string b = fixture("fx_b.multiple"), c = fixture("fx_c.multiple");
    ASSERT_NE(section.find("Layer C's file is the same as B's (`demo/scene/fx_c.layer`)"), std::string::npos);
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const std::string scene = folder.user() + "/demo/scene";
    ASSERT_TRUE(fs::exists(scene + "/fx_a.layer"));
    for (const char* taken : {"/fx_b.layer", "/fx_c.layer", "/fx_b.multiple", "/fx_c.multiple"})
        ASSERT_FALSE(fs::exists(scene + taken)) << "the demo uses " << taken;
    write_text(scene + "/fx.layers_param", group);
    write_text(scene + "/fx_b.layer", layer);
    write_text(scene + "/fx_c.layer", layer);
    write_text(scene + "/fx_b.multiple", b);
    write_text(scene + "/fx_c.multiple", c);
    folder.set_script(frames_script(""));
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), RUN_SECONDS), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_NE(log.find("E2E quit"), std::string::npos) << tail_of(log);
    std::string refusals;  // the refusal lines, for a failure's message
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("inside its own update or draw") != std::string::npos)
            refusals += line + "\n";
    EXPECT_EQ(lines_ending_with(log, module_refused("c_layer::draw", "draw")), 2) << refusals;
    EXPECT_EQ(lines_ending_with(log, module_refused("c_layer::update", "update")), 2) << refusals;
    // Each names its layer and the layer's file.
    for (const char* layer : {"Layer_B (*), filename scene/fx_b.layer", "Layer_C (*), filename scene/fx_c.layer"}) {
        EXPECT_EQ(lines_ending_with(log, module_refused("c_layer::draw", "draw", layer)), 1) << refusals;
        EXPECT_EQ(lines_ending_with(log, module_refused("c_layer::update", "update", layer)), 1) << refusals;
    }
}

}  // namespace

// The real program runs a user script that works through the tables of the
// module tree, the process and the small top-level functions: the module
// slots, a layers group's values, named values, the video bank's names, an
// XML file of the user folder, a shell command and a started program; the
// log, a file the started program writes and the exit status tell the result.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "common/guide_text.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// The script's own lines and the error lines of the log.
std::string script_lines(const std::string& log)
{
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.find("E2E") != std::string::npos || line.find("rror") != std::string::npos)
            out += line + "\n";
        start = end + 1;
    }
    return out;
}

const char* const SCRIPT = R"LUA(
local fails = 0
local function check(name, cond, detail)
  if cond then
    qvk.print("E2E ok " .. name)
  else
    fails = fails + 1
    qvk.print("E2E FAIL " .. name .. " " .. tostring(detail))
  end
end
local function raises(name, fn, want)
  local ok, err = pcall(fn)
  check(name, (not ok) and string.find(tostring(err), want, 1, true) ~= nil, err)
end

qvk.hook_main_loop_begin = function(i)
  local m = qvk.modules.get_ui()
  check("modules object", m ~= nil, m)
  check("slot count", qvk.modules.get_module_nb_max(m) == 192, qvk.modules.get_module_nb_max(m))
  qvk.modules.set_module_ui(m, 1)
  check("empty slot", select('#', qvk.modules.get_module(m, 191)) == 0)
  check("slot 0", select('#', qvk.modules.get_module(m, 0)) == 0)
  check("no current layer", qvk.layer.get_cur() == nil)
  raises("layer where modules", function() qvk.modules.get_module_nb_max(qvk.obj.create_by_cid("layers")) end,
         "object is not from class modules but of class layers")

  local g = qvk.obj.create_by_cid("layers")
  local v = qvk.layers.get_values(g)
  if v ~= nil then
    param.set(v, "value_32", 0.75)
    check("value 33", qvk.layers.get_value(g, 33) == 0.75, qvk.layers.get_value(g, 33))
    check("value ref", param.get(qvk.layers.get_value_ref(g, 33)) == 0.75)
  end
  for k = 1, 8 do qvk.layers.push_attrib() end
  for k = 1, 9 do qvk.layers.pop_attrib() end

  qvk.set("speed", true)
  check("named value", qvk.get("speed") == 1, qvk.get("speed"))
  check("absent name", select('#', qvk.get("never")) == 0)

  qvk.video.set_bind_filename(513, "clip_one.avi")  -- the bank holds 512 names
  check("video entry 1", qvk.video.get_bind_filename(1) == "clip_one.avi", qvk.video.get_bind_filename(1))
  check("video negative", qvk.video.get_bind_filename(-1) == qvk.video.get_bind_filename(0))

  local x = qvk.xml_load_file("@USER@/show.xml")
  check("xml root", x.n == 1 and x[1].name == "show" and x[1].attr.title == "E2E" and x[1][1] == "text",
        x.n)

  check("shell fails", qvk.os.execute_shell("false") == "Error any")
  check("shell succeeds", qvk.os.execute_shell("true") == nil)
  check("process", qvk.os.execute_process("touch", "@USER@/touched.txt") == nil)
  check("start time", type(qvk.os.get_exe_start_time()) == "string")
  check("time", qvk.time.get_time_now() > 0)
  qvk.window.set_main_title_prefix("E2E ")
  qvk.window.set_main_title("tables")
  qvk.print("E2E script " .. tostring(qvk.script.get_name()))

  qvk.print("E2E done " .. fails .. " failures")
  qvk.os.quit(false, false, false, false)
end
)LUA";

}  // namespace

TEST(LuaTablesTreeEndToEnd, ScriptWorksThroughTreeOsAndTopTables)
{
    QVK_E2E_OPEN(server, folder);
    std::string script = SCRIPT;
    for (size_t at = script.find("@USER@"); at != std::string::npos; at = script.find("@USER@"))
        script.replace(at, 6, folder.user());
    write_text(folder.user() + "/show.xml", "<show title=\"E2E\">text</show>\n");
    folder.set_script(script);
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(count_of(log, "E2E FAIL"), 0) << script_lines(log);
    EXPECT_EQ(count_of(log, "E2E done 0 failures"), 1) << script_lines(log);
    EXPECT_GE(count_of(log, "E2E ok "), 16) << script_lines(log);
    EXPECT_EQ(count_of(log, "LayerS attribute stack full, too much multiple with layer"), 1) << script_lines(log);
    // The started program ran on its own.
    for (int i = 0; i < 50 && !fs::exists(folder.user() + "/touched.txt"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(fs::exists(folder.user() + "/touched.txt"));
}

// docs/scripting.md's group script, tests/app/fixtures/group_camera.lua, run
// as the script of a group that draws through its own camera: the view's
// camera (the class lookup) is not the group's, the group's camera 1 is one
// of its own cameras and the one it drew with (its camera_index_ui + 1,
// though its camera_index_view names camera 4); create_by_cid puts a new
// object under the parent given third (an object, or its symbolic name but
// not its label) and gives nothing for a file that does not load.
TEST(LuaTablesTreeEndToEnd, AGroupsOwnCameraIsNotTheViewsCamera)
{
    const std::string fixture = std::string(QVK_SOURCE_DIR) + "/tests/app/fixtures/group_camera.lua";
    const std::string script = read_text(fixture);
    ASSERT_FALSE(script.empty()) << fixture;
    // The guide gives the script's first lines and says what they give.
    const std::string guide = read_text(std::string(QVK_SOURCE_DIR) + "/docs/scripting.md");
    const std::string lines = guide_block(guide, "    # lua, a group's script\n");
    ASSERT_FALSE(lines.empty()) << "docs/scripting.md gives no group script";
    EXPECT_NE(script.find(lines), std::string::npos) << "the guide's group script is not the fixture's:\n" << lines;
    for (const char* phrase : {"create_by_cid(class, file, parent)", "gives the view's\ncamera",
                               "qvk.layers.get_camera(group, i)", "must be its symbolic name",
                               "camera `camera_index_ui` + 1 while its `camera_lock_view_to_ui`\nis on"})
        EXPECT_NE(guide.find(phrase), std::string::npos) << "docs/scripting.md does not say: " << phrase;

    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    // One group, drawing through its own cameras, whose script is the fixture.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\tuse_camera = Owner ;\n"
               "\tcamera_index_view = 3 ;\n\tname_symbo = \"grpA\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Grid\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/group_camera.lua\" ;\n\t}\n");
    write_text(user + "/broken.null", "this is not a parameter file\n");
    write_text(user + "/group_camera.lua",
               "BROKEN = \"" + user + "/broken.null\"\nNEW_FILE = \"" + user + "/made.null\"\n" + script);
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const char* line : {"E2E view camera true", "E2E own camera true", "E2E not the same true",
                             "E2E own camera under the group true", "E2E view camera under the group false",
                             "E2E drawn with its own true", "E2E made under the group true",
                             "E2E made under the group by its symbolic name true",
                             "E2E made under the group by its label false", "E2E new file name true",
                             "E2E file that does not load nil"})
        EXPECT_EQ(count_of(log, std::string(line) + "\n"), 1) << line << "\n" << script_lines(log);
}

// docs/scripting.md's lookups, tests/app/fixtures/find_objects.lua, run as
// the main script of a show of one group named "grpA" by its file: the
// first run comes before the show is loaded and the lookup by symbolic
// name raises there; then the group, a layer down from it, the group up
// from the layer, the objects right under the group, and the errors and
// nils of the lookups that find nothing.
TEST(LuaTablesTreeEndToEnd, LookupsByNameAndAlongTheTreeAreTheGuides)
{
    const std::string fixture = std::string(QVK_SOURCE_DIR) + "/tests/app/fixtures/find_objects.lua";
    const std::string script = read_text(fixture);
    ASSERT_FALSE(script.empty()) << fixture;
    const std::string guide = read_text(std::string(QVK_SOURCE_DIR) + "/docs/scripting.md");
    const std::string lines = guide_block(guide, "    # lua, finding objects\n");
    ASSERT_FALSE(lines.empty()) << "docs/scripting.md gives no lookups";
    EXPECT_NE(script.find(lines), std::string::npos) << "the guide's lookups are not the fixture's:\n" << lines;

    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tname_symbo = \"grpA\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Grid\" ;\n\t}\n");
    folder.set_script(script);
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const char* line : {
             "E2E first run found false: can't find object with symbolic_name \"grpA\".",
             "E2E first run get_no_error nil",
             "E2E found after the first run true",
             "E2E group layers grpA",
             "E2E layer layer under the group true",
             "E2E same group true",
             "E2E up from the group itself true",
             "E2E down from the layer itself true",
             "E2E branches true layer listed true",
             "E2E no boid nil",
             "E2E down_by_class raised: can't find object down of class bdd_boid",
             "E2E up_by_class raised: can't find object up of class bdd_boid",
             "E2E up_by_class_no_error gave 0 values",
             "E2E down_no_error gave 0 values",
             "E2E up gave 1 values",
             "E2E by_name_symbo case raised: can't find object with symbolic_name \"GRPA\".",
             "E2E by_class from the layer gave 1 values",
             "E2E no_error bad argument raised: at position 1 got a NIL: not a reference number or a name of object",
         })
        EXPECT_EQ(count_of(log, std::string(line) + "\n"), 1) << line << "\n" << script_lines(log);
}

// docs/scripting.md's reading of the pointer, tests/app/fixtures/
// pointer_place.lua, as the main script: the pointer moved over the window
// at 100, 60 from its top left corner reads so, and in the picture (the
// whole window) 100 / width from its left and (height - 60) / height from
// its bottom; before any move it reads 0, 0, as the guide says.
TEST(LuaTablesTreeEndToEnd, TheGuidesPointerPlaceReadsWhereThePointerIs)
{
    const std::string fixture = std::string(QVK_SOURCE_DIR) + "/tests/app/fixtures/pointer_place.lua";
    const std::string script = read_text(fixture);
    ASSERT_FALSE(script.empty()) << fixture;
    const std::string guide = read_text(std::string(QVK_SOURCE_DIR) + "/docs/scripting.md");
    const std::string lines = guide_block(guide, "    # lua, the pointer's place\n");
    ASSERT_FALSE(lines.empty()) << "docs/scripting.md does not say how a script reads the pointer";
    EXPECT_NE(script.find(lines), std::string::npos) << "the guide's lines are not the fixture's:\n" << lines;

    QVK_E2E_OPEN(server, folder);
    folder.set_script(script);
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E pointer ready", 60)) << tail_of(read_text(log));
    // Before the pointer has moved over the window, as the guide says.
    EXPECT_EQ(said_after(read_text(log), "E2E pointer first "), "0 0") << tail_of(read_text(log));
    EXPECT_NE(guide.find("0, 0 until the pointer has moved over the\nwindow once"), std::string::npos);
    // The window's place on the display ("WxH+X+Y" after its name).
    window_place place;
    std::string tree;
    program_window_place(program, server.name(), 60, 200, place, tree);
    const int ww = place.w, wh = place.h, wx = place.x, wy = place.y;
    ASSERT_GT(ww, 200) << tree;
    // In the picture (which fills the window): 0 to 1 from its left, and
    // up from its bottom (once the first frames have placed the picture).
    const double want_u = 100.0 / ww, want_v = (wh - 60.0) / wh;
    std::string said;
    const auto placed = [&] {
        const std::string text = read_text(log);
        for (size_t at = text.find("E2E pointer 100 60 "); at != std::string::npos;
             at = text.find("E2E pointer 100 60 ", at + 1)) {
            double u = -1, v = -1;
            if (std::sscanf(text.c_str() + at, "E2E pointer 100 60 %lf %lf", &u, &v) != 2)
                continue;
            said += text.substr(at, text.find('\n', at) - at) + "\n";
            if (std::fabs(u - want_u) < 0.001 && std::fabs(v - want_v) < 0.001)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(wait_until(
        program, 30,
        [&] {
            xdotool(server.name(), {"mousemove", std::to_string(wx + 100), std::to_string(wy + 60)});
            said.clear();
            return placed();
        },
        500))
        << want_u << " " << want_v << "\n" << said << tree << tail_of(read_text(log));
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

// The real program draws a motion-capture module's nodes as copies of its
// layer's multiple node: a show whose layer holds the module (three live
// nodes the group's script sets at x -3, 0 and 3) and its own multiple node
// drawing only the copies, as cubes. The window shows three cubes side by
// side; the multiple draw's script hook then reads, for each copy, the
// instance the module chose: the copy of node n has index n.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Separate runs of lit pixels along the middle row of the window, read
// again until there are `wanted` of them (within 30 seconds).
int runs_seen(child_process& quorvel, display_connection& x, int wanted)
{
    int runs = 0;
    const auto t0 = clock_type::now();
    while (runs != wanted && seconds_since(t0) < 30 && quorvel.running()) {
        sleep_ms(300);
        int w = 0, h = 0;
        const Window win = x.find_program_window();
        const std::vector<unsigned long> image = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
        if (image.empty())
            continue;
        runs = 0;
        bool in_run = false;
        const size_t row = static_cast<size_t>(h / 2) * static_cast<size_t>(w);
        for (int i = 0; i < w; ++i) {
            const bool lit = (image[row + static_cast<size_t>(i)] & 0xFFFFFF) != 0;
            runs += lit && !in_run;
            in_run = lit;
        }
    }
    return runs;
}

const char* const SCRIPT = R"LUA(
if not m then
  local group = qvk.obj.get_from_top_by_class("layers")
  local layers = qvk.obj.get_branchs_by_class(group, "layer")
  for _, l in ipairs(layers) do
    local c = qvk.obj.get_down_by_class_no_error(l, "bdd_mocap")
    if c and qvk.bdd.get_point_nb(c) > 0 then m = c end
  end
  if m then
    param.set(m, "live", 1)
    param.set(m, "nb_node", 3)
    param.set(m, "draw_node_start", 3)
    param.set(m, "draw_node_end", 1)
  end
  return
end
for n = 1, 3 do qvk.bdd.set_point(m, n, 3 * (n - 2), 0, 0) end
if io.open("@HOOK@", "r") and not HOOKED then
  HOOKED = true
  SEEN = {}
  qvk.bdd.hook_draw_multiple = function(i)
    if SEEN[i] then return end
    SEEN[i] = true
    local c = qvk.get_multiple_cur()
    local index, x, y, z = qvk.get_multiple_id_xyz(c)
    qvk.print(string.format("E2E copy %d index %d x %.1f", i, index, x))
  end
end
)LUA";

}  // namespace

TEST(MocapDrawEndToEnd, TheNodesAreDrawnAsCopiesEachWithItsNodesInstance)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string hook_file = folder.path() + "/hook_on";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_mocap\" ;\n"
               "\tuse_multiple = Owner ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.multiple",
               "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CUBE ;\n\tsize_factor = 1.5 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/copies.lua\" ;\n\t}\n");
    std::string script = SCRIPT;
    script.replace(script.find("@HOOK@"), 6, hook_file);
    write_text(user + "/copies.lua", script);

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    // Three cubes side by side on the middle row.
    EXPECT_EQ(runs_seen(quorvel, x, 3), 3) << tail_of(read_text(log));
    write_text(hook_file, "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E copy 3 ", 30)) << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    // From node 1 (first of 3 and 1) to node 3, each copy at its node.
    EXPECT_NE(text.find("E2E copy 1 index 1 x -3.0"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E copy 2 index 2 x 0.0"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E copy 3 index 3 x 3.0"), std::string::npos) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E copy 0 "), 0) << tail_of(text);
}

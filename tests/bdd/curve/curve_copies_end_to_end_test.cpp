// The real program draws the multiple node's copies at the points of a
// curve set's curve and of a lines module's line: a show whose layer holds
// the module and its own multiple node drawing the copies; the group's
// script pushes three points and defines the copies' script hook, which
// prints each copy's index and position. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The group's script: once the module is there, three points on line or
// curve 1, then the hook that prints each copy once.
const char* const SCRIPT = R"LUA(
local m = qvk.obj.get_from_top_by_class_no_error("@CLASS@")
if m == nil then return end
if not PUSHED then
  PUSHED = true
  qvk.bdd.push_control_point_back(m, 1, -0.8, 0, 0)
  qvk.bdd.push_control_point_back(m, 1, 0, 0, 0)
  qvk.bdd.push_control_point_back(m, 1, 0.8, 0, 0)
  SEEN = {}
  qvk.bdd.hook_draw_multiple = function(i)
    if SEEN[i] then return end
    SEEN[i] = true
    local index, x = qvk.get_multiple_id_xyz(qvk.get_multiple_cur())
    qvk.print(string.format("E2E copy %d id %d x %.1f", i, index, x))
  end
end
)LUA";

void write_copies_show(const std::string& user, const std::string& label, const std::string& module_class)
{
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(show + "fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                    "\tbdd = \"" + label + "\" ;\n\tuse_multiple = Owner ;\n\t}\n");
    write_text(show + "fx_a.multiple",
               "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CUBE ;\n\t}\n");
    write_text(show + "fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/copies.lua\" ;\n\t}\n");
    std::string script = SCRIPT;
    script.replace(script.find("@CLASS@"), 7, module_class);
    write_text(user + "/copies.lua", script);
}

}  // namespace

TEST(CurveCopiesEndToEnd, CopiesAtThePointsOfACurveAndOfALine)
{
    const struct {
        const char* label;
        const char* module_class;
    } modules[] = {{"Curve 3d", "bdd_curve_3d"}, {"Lines 3d", "bdd_line_3d"}};
    for (const auto& m : modules) {
        SCOPED_TRACE(m.module_class);
        QVK_E2E_OPEN(server, folder);
        const std::string user = folder.user();
        write_copies_show(user, m.label, m.module_class);
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(log_shows(quorvel, log, "E2E copy 2 ", 60)) << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_NE(text.find("E2E copy 0 id 0 x -0.8"), std::string::npos) << tail_of(text);
        EXPECT_NE(text.find("E2E copy 1 id 1 x 0.0"), std::string::npos) << tail_of(text);
        EXPECT_NE(text.find("E2E copy 2 id 2 x 0.8"), std::string::npos) << tail_of(text);
        EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    }
}

namespace {

// Two lines (or curves) of three and two points, the drawn range 1..2; the
// hook prints each copy's index along u and v as the multiple node has them.
const char* const UV_SCRIPT = R"LUA(
local m = qvk.obj.get_from_top_by_class_no_error("@CLASS@")
if m == nil then return end
if not PUSHED then
  PUSHED = true
  param.set(m, "draw_dataset_begin", 1)
  param.set(m, "draw_dataset_end", 2)
  qvk.bdd.push_control_point_back(m, 1, -0.8, 0, 0)
  qvk.bdd.push_control_point_back(m, 1, 0, 0, 0)
  qvk.bdd.push_control_point_back(m, 1, 0.8, 0, 0)
  qvk.bdd.push_control_point_back(m, 2, -0.4, 0.5, 0)
  qvk.bdd.push_control_point_back(m, 2, 0.4, 0.5, 0)
  SEEN = {}
  qvk.bdd.hook_draw_multiple = function(i)
    if SEEN[i] then return end
    SEEN[i] = true
    local node = qvk.get_multiple_cur()
    qvk.print(string.format("E2E copy %d u %d v %d", i, param.get(node, "index_u"), param.get(node, "index_v")))
  end
end
)LUA";

}  // namespace

// Along a line the node's index_u grows at each point and starts again at
// 0 on the next line, whose copies have index_v one more.
TEST(CurveCopiesEndToEnd, IndexUAlongEachLineIndexVAcrossLines)
{
    const struct {
        const char* label;
        const char* module_class;
    } modules[] = {{"Curve 3d", "bdd_curve_3d"}, {"Lines 3d", "bdd_line_3d"}};
    for (const auto& m : modules) {
        SCOPED_TRACE(m.module_class);
        QVK_E2E_OPEN(server, folder);
        const std::string user = folder.user();
        write_copies_show(user, m.label, m.module_class);
        std::string script = UV_SCRIPT;
        script.replace(script.find("@CLASS@"), 7, m.module_class);
        write_text(user + "/copies.lua", script);
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(log_shows(quorvel, log, "E2E copy 4 ", 60)) << tail_of(read_text(log));
        const std::string text = read_text(log);
        for (const char* line : {"E2E copy 0 u 0 v 0", "E2E copy 1 u 1 v 0", "E2E copy 2 u 2 v 0",
                                 "E2E copy 3 u 0 v 1", "E2E copy 4 u 1 v 1"})
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << tail_of(text);
        EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    }
}

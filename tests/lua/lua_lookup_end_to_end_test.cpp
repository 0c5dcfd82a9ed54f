// The real program answering a show's scripts about its modules and nodes:
// - a lookup by class from the top gives the show's own object of that
//   class (here a layer's module and render-state nodes), never the defaults
//   that the program makes for itself at start;
// - the uv lookup on an adjustable grid that inherits the published grid
//   reads that grid: after the publishing grid's points moved by half a
//   cell, both grids answer the same for every cell centre.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

std::string param_file(const std::string& class_name, const std::string& rows)
{
    return class_name + " ( Version 0 )\n\t{\n\t" + rows + "\t}\n";
}

// A show of one group whose layers are given as (file name, rows); the
// group runs the user folder's group.lua every frame.
void write_group_show(const std::string& user, const std::vector<std::pair<std::string, std::string>>& files,
                      const std::string& group_rows)
{
    write_text(user + "/default.bind", param_file("bind", "Bind_00 = \"shows/show1/default\" ;\n"));
    write_text(user + "/shows/show1/default.layerss_param", param_file("module", "active = ON ;\n"));
    write_text(user + "/shows/show1/default.bind", param_file("bind", "Bind_00 = \"grpA/fx\" ;\n"));
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               param_file("layers", "active = ON ;\n\t" + group_rows + "lua = ON ;\n"));
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               param_file("lua_wrap", "doit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n"));
    for (const auto& f : files)
        write_text(user + "/shows/show1/grpA/" + f.first, f.second);
}

// Prints, for each class, whether the lookup from the top gives the layer's
// own object ("own"), another one ("other") or none.
const char* const LOOKUP_SCRIPT = R"LUA(
if not e2e_done then
  local group = qvk.obj.get_from_top_by_class_no_error("layers")
  local layer = group and qvk.obj.get_branchs_by_class(group, "layer")[1]
  local classes = {"bdd_mocap", "rendering", "model", "color", "multiple", "texturing", "tex_anim"}
  local owns = {}
  local all = layer ~= nil
  for _, class in ipairs(classes) do
    owns[class] = layer and qvk.obj.get_down_by_class_no_error(layer, class)
    if not owns[class] then all = false end
  end
  e2e_frames = (e2e_frames or 0) + 1
  if all and e2e_frames > 5 then
    e2e_done = true
    for _, class in ipairs(classes) do
      local top = qvk.obj.get_from_top_by_class_no_error(class)
      local said = top == nil and "none" or (top == owns[class] and "own" or "other")
      qvk.print("E2E LOOKUP " .. class .. " " .. said)
    end
    qvk.print("E2E LOOKUP DONE")
  end
end
)LUA";

// Moves the first grid's points by half a cell along x once the grids are
// made, then prints how many cell centres (both signs of y) each grid
// answers and how many answers agree.
const char* const UV_SCRIPT = R"LUA(
if not E then E = {n = 0} end
E.n = E.n + 1
if not E.a then
  local group = qvk.obj.get_from_top_by_class_no_error("layers")
  local layers = group and qvk.obj.get_branchs_by_class(group, "layer")
  if layers and layers[1] and layers[2] then
    E.a = qvk.obj.get_down_by_class_no_error(layers[1], "bdd_grid_adjustable")
    E.b = qvk.obj.get_down_by_class_no_error(layers[2], "bdd_grid_adjustable")
    if not E.b then E.a = nil end
  end
elseif E.n > 20 and not E.q then
  E.q = {}
  local dx = 0
  for i = 1, 4 do
    for k = 1, 4 do
      local x0, y0 = qvk.bdd.get_control_point(E.a, k, i)
      local x1, y1 = qvk.bdd.get_control_point(E.a, k + 1, i + 1)
      if x0 and x1 then
        local cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        E.q[#E.q + 1] = {cx, cy}
        E.q[#E.q + 1] = {cx, -cy}
        dx = (x1 - x0) / 2
      end
    end
  end
  for i = 0, 6 do
    for k = 0, 6 do
      local x, y, z = qvk.bdd.get_control_point(E.a, k, i)
      if x then qvk.bdd.set_control_point(E.a, k, i, x + dx, y, z) end
    end
  end
  E.moved = E.n
elseif E.q and E.n > E.moved + 3 and not E.done then
  E.done = true
  local found_a, found_b, same = 0, 0, 0
  for _, p in ipairs(E.q) do
    local ua, va = qvk.bdd.get_uv_from_xy(E.a, p[1], p[2])
    local ub, vb = qvk.bdd.get_uv_from_xy(E.b, p[1], p[2])
    if ua then found_a = found_a + 1 end
    if ub then found_b = found_b + 1 end
    if ua == ub and va == vb then same = same + 1 end
  end
  qvk.print(string.format("E2E UV %d %d %d %d", #E.q, found_a, found_b, same))
end
)LUA";

}  // namespace

TEST(LuaLookupEndToEnd, ALookupByClassGivesTheShowsObjectNotTheStartsDefault)
{
    QVK_E2E_OPEN(server, copy);
    const std::string user = copy.user();
    write_group_show(user,
                     {{"fx_a.layer", param_file("layer", "active = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                                         "\tbdd = \"bdd_mocap\" ;\n\tuse_rendering = ON ;\n"
                                                         "\tuse_model = ON ;\n\tuse_color = ON ;\n"
                                                         "\tuse_multiple = Owner ;\n\tuse_texturing = Owner ;\n"
                                                         "\tuse_tex_anim = Owner ;\n")}},
                     "Layer_A = ON ;\n\t");
    write_text(user + "/group.lua", LOOKUP_SCRIPT);

    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E LOOKUP DONE", 60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    for (const char* class_name : {"bdd_mocap", "rendering", "model", "color", "multiple", "texturing", "tex_anim"})
        EXPECT_NE(text.find(std::string("E2E LOOKUP ") + class_name + " own"), std::string::npos)
            << class_name << "\n"
            << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
}

TEST(LuaLookupEndToEnd, TheUvLookupOfAnInheritingGridReadsThePublishedGrid)
{
    QVK_E2E_OPEN(server, copy);
    const std::string user = copy.user();
    const std::string layer =
        param_file("layer", "active = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_grid_adjustable\" ;\n");
    write_group_show(user,
                     {{"fx_a.layer", layer},
                      {"fx_b.layer", layer},
                      {"fx_b.grid_adjustable", param_file("bdd_grid_adjustable", "curve_inherit_last = ON ;\n")}},
                     "index_end = Layer_B ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t");
    write_text(user + "/group.lua", UV_SCRIPT);

    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E UV ", 60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    int queries = 0, found_a = 0, found_b = 0, same = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("E2E UV "), "E2E UV %d %d %d %d", &queries, &found_a, &found_b,
                          &same),
              4);
    EXPECT_EQ(queries, 32);
    EXPECT_GT(found_a, 0);
    EXPECT_EQ(found_b, found_a) << tail_of(text);
    EXPECT_EQ(same, queries) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
}

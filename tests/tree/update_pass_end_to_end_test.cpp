// The real program drawing a particle module in layouts that draw the show
// more than once a frame: the four-view layout (the main view, then "Right",
// "Top" and "Front"), and a multiple screen of 2 x 2 tiles that the group
// draws in every tile ("Left_Right"). The module
// emits 20 particles a second that live long; whatever the layout, it steps
// once a frame, so the living count grows by about 20 a second (four times
// that when every drawing stepped it).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

std::string param_file(const std::string& class_name, const std::string& rows)
{
    return class_name + " ( Version 0 )\n\t{\n\t" + rows + "\t}\n";
}

// Sets the layout once the module is there, then measures the living count's
// growth over two seconds from the first particle on.
const char* const SCRIPT = R"LUA(
local m = qvk.obj.get_from_top_by_class_no_error("bdd_particle")
if m and not e2e_layout then
  e2e_layout = true
  if E2E_TILES > 1 then
    local s = qvk.obj.get_from_top_by_class("multi_screen")
    param.set(s, "x_nb", E2E_TILES)
    param.set(s, "y_nb", E2E_TILES)
    qvk.print("E2E TILES " .. tostring(param.get(s, "x_nb")) .. " x " .. tostring(param.get(s, "y_nb")))
  end
elseif m and not e2e_done then
  local n = param.get_real(m, "nb_living_now")
  local now = socket.gettime()
  if not e2e_t0 then
    if n > 0 then e2e_t0, e2e_n0 = now, n end
  elseif now - e2e_t0 > 2 then
    e2e_done = true
    qvk.print(string.format("E2E RATE %.2f", (n - e2e_n0) / (now - e2e_t0)))
  end
end
)LUA";

struct layout_case {
    const char* name;
    const char* view_type;  // the application's layout
    int tiles;              // multiple screen tiles across and down
};

class UpdatePassEndToEnd : public ::testing::TestWithParam<layout_case> {};

}  // namespace

TEST_P(UpdatePassEndToEnd, AModuleStepsOnceAFrameWhateverTheLayout)
{
    const layout_case c = GetParam();
    QVK_E2E_OPEN(server, copy);
    const std::string user = copy.user();
    write_text(user + "/default.app", param_file("app", std::string("view_type = ") + c.view_type + " ;\n"));
    write_text(user + "/default.bind", param_file("bind", "Bind_00 = \"shows/show1/default\" ;\n"));
    write_text(user + "/shows/show1/default.layerss_param", param_file("module", "active = ON ;\n"));
    write_text(user + "/shows/show1/default.bind", param_file("bind", "Bind_00 = \"grpA/fx\" ;\n"));
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               param_file("layers", "active = ON ;\n\tviewport = Left_Right ;\n\tLayer_A = ON ;\n"));
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               param_file("layer", "active = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_particle\" ;\n"));
    write_text(user + "/shows/show1/grpA/fx_a.part",
               param_file("bdd_particle", "nb_max = 8000 ;\n\tnb_by_sec = 20 ;\n\tflow_continuous = ON ;\n"
                                          "\tregular = ON ;\n\tlife_time = 1000 ;\n\tlife_time_jitter = 0 ;\n"));
    copy.set_script("E2E_TILES = " + std::to_string(c.tiles) + "\n" + SCRIPT);

    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E RATE ", 90)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    double rate = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("E2E RATE "), "E2E RATE %lf", &rate), 1);
    EXPECT_GT(rate, 12.0) << tail_of(text);
    EXPECT_LT(rate, 30.0) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UpdatePassEndToEnd,
                         ::testing::Values(layout_case{"one_view", "One_view", 1},
                                           layout_case{"four_views", "Four_view", 1},
                                           layout_case{"two_by_two_screens", "One_view", 2}),
                         [](const ::testing::TestParamInfo<layout_case>& info) { return info.param.name; });

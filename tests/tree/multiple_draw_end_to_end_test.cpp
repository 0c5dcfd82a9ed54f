// The real program draws a module's points as copies: a show whose layer
// holds the physics module with three still bodies in a row and its own
// multiple node set to draw only the copies, as cubes. The window shows
// three cubes side by side; then the group's script defines the multiple
// draw's script hook, which from then on draws every copy and reads the
// current multiple node and its instance through qvk. Global traxs read
// the same node's free parameters, the copy's position and its size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// Separate runs of lit pixels along the middle row of the image.
int lit_runs_on_middle_row(const std::vector<unsigned long>& image, int w, int h)
{
    int runs = 0;
    bool in_run = false;
    const size_t row = static_cast<size_t>(h / 2) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) {
        const bool lit = (image[row + static_cast<size_t>(x)] & 0xFFFFFF) != 0;
        if (lit && !in_run)
            runs++;
        in_run = lit;
    }
    return runs;
}

// The lit runs of the window's middle row, read again until there are
// `wanted` of them (within 20 seconds); the last count read.
int runs_seen(child_process& quorvel, display_connection& x, int wanted)
{
    int runs = 0;
    const auto t0 = clock_type::now();
    while (runs != wanted && seconds_since(t0) < 20 && quorvel.running()) {
        sleep_ms(300);
        int w = 0, h = 0;
        const Window win = x.find_program_window();
        const std::vector<unsigned long> image = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
        if (!image.empty())
            runs = lit_runs_on_middle_row(image, w, h);
    }
    return runs;
}

const char* const SCRIPT = R"LUA(
local b = qvk.obj.get_from_top_by_class("bdd_bullet")
if b == nil then return end
-- The module's world exists after its first update: add the bodies once
-- it takes them.
if (BODIES or 0) < 3 then
  qvk.bdd.set_gravity(b, 0, 0, 0)
  local s = qvk.bdd.create_sphere_shape(b, 1)
  local t = qvk.bdd.create_transform(b, 3 * ((BODIES or 0) - 1), 0, 0)
  local r = qvk.bdd.create_rigid_body(b, 1, t, s, 1)
  if qvk.bdd.add_object_bid(b, 1, t, s, r, 1) then BODIES = (BODIES or 0) + 1 end
  if BODIES == 3 then qvk.print("E2E bodies made") end
  return
end
if io.open("@HOOK@", "r") and not HOOKED then
  HOOKED = true
  SEEN = {}
  qvk.bdd.hook_draw_multiple = function(i)
    if SEEN[i] then return end
    SEEN[i] = true
    local m = qvk.get_multiple_cur()
    local index, x, y, z = qvk.get_multiple_id_xyz(m)
    qvk.print(string.format("E2E hook %d id %d x %.1f", i, index, x))
  end
end
)LUA";

// The show: one group whose layer holds the physics module and its own
// multiple node drawing only the copies as cubes (with `multiple_rows`
// added to the node's rows); the group's script makes the three bodies and,
// once the file `hook_file` exists, defines the multiple draw's hook; then
// runs `more_lua`.
void write_copies_show(const std::string& user, const std::string& hook_file, const std::string& multiple_rows,
                       const std::string& more_lua = "")
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Bullet\" ;\n"
               "\tuse_multiple = Owner ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.multiple",
               "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CUBE ;\n\t" + multiple_rows + "\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/copies.lua\" ;\n\t}\n");
    std::string script = SCRIPT;
    script.replace(script.find("@HOOK@"), 6, hook_file);
    write_text(user + "/copies.lua", script + more_lua);
}

}  // namespace

TEST(MultipleDrawEndToEnd, ModulePointsDrawnAsCopies)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string hook_file = folder.path() + "/hook_on";
    write_copies_show(user, hook_file, "size_factor = 1.5 ;");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "E2E bodies made", 60)) << tail_of(read_text(log));
    // Three cubes side by side on the middle row.
    EXPECT_EQ(runs_seen(quorvel, x, 3), 3) << tail_of(read_text(log));
    // The script hook takes every copy and reads the node's instance.
    write_text(hook_file, "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E hook 2 ", 30)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_NE(text.find("E2E hook 0 id 0 x -3.0"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E hook 1 id 1 x 0.0"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E hook 2 id 2 x 3.0"), std::string::npos) << tail_of(text);
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// The traxs that read the multiple node: the layer's own node holds 42.5 in
// its third free parameter and copies of size 1.5 on each axis; three global
// traxs drive three of the application's rows with that parameter, the last
// copy's position (x, the body at 3) and its size (z). Once the copies are seen
// the group's script saves the application, whose file holds the values
// the traxs gave.
TEST(MultipleDrawEndToEnd, TraxsReadTheCopiesNode)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string save_file = folder.path() + "/save_now";
    write_copies_show(user, folder.path() + "/hook_never", "size_factor = 1.5 ;\n\tparameter_3 = 42.5 ;",
                      "if not SAVED and io.open(\"" + save_file + "\", \"r\") then\n"
                      "  SAVED = qvk.obj.save(qvk.obj.get_from_top_by_class(\"app\"))\n"
                      "  qvk.print(\"E2E application saved\")\nend\n");
    // The point traxs write float rows: the position's x and the size's z.
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tDummy_lua_double_1 = -1 TraxGlo01Out ;\n"
                                      "\ttime_delta_message_min = 0.5 TraxGlo02Out ;\n"
                                      "\ttime_print_interval = 600 TraxGlo03Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = MULTIPLE_PARAMETER ;\n"
                                          "\tControl_id = 3 ;\n\tFreq = 1 ;\n\t}\n");
    write_text(user + "/default.02.trax",
               "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = 3D_MULTIPLE_POS ;\n\tout_selector_0 = X ;\n\t}\n");
    write_text(user + "/default.03.trax",
               "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = 3D_MULTIPLE_SIZE ;\n\tout_selector_0 = Z ;\n\t}\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "E2E bodies made", 60)) << tail_of(read_text(log));
    ASSERT_EQ(runs_seen(quorvel, x, 3), 3) << tail_of(read_text(log));
    write_text(save_file, "now\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E application saved", 30)) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));

    const std::string app = read_text(user + "/default.app");
    struct row_case {
        const char* row;
        double value;
    } const rows[] = {
        {"Dummy_lua_double_1", 42.5},
        {"time_delta_message_min", 3.0},
        {"time_print_interval", 1.5},
    };
    for (const row_case& r : rows)
        EXPECT_NEAR(number_of(app, r.row), r.value, 1e-4) << r.row << "\n" << app;
    EXPECT_EQ(read_text(log).find("This trax type unimplemented"), std::string::npos);
}

// A module that keeps its copy as a display list (the rotated faces, three
// along their axis) while the multiple draw's script hook exists: the hook
// is the instance, so it runs for every copy of every frame, not once into
// a list that the copies then replay.
TEST(MultipleDrawEndToEnd, ScriptHookRunsForEveryCopyOfAListModule)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Faces rotated\" ;\n"
               "\tuse_multiple = Owner ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.multiple",
               "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CUBE ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/copies.lua\" ;\n\t}\n");
    write_text(user + "/copies.lua", R"LUA(
if not HOOKED then
  HOOKED = true
  CALLS = 0
  FRAMES = 0
  qvk.bdd.hook_draw_multiple = function(i) CALLS = CALLS + 1 end
  return
end
FRAMES = FRAMES + 1
if FRAMES > 3 and FRAMES <= 8 then qvk.print("E2E calls " .. CALLS) end
CALLS = 0
if FRAMES == 9 then qvk.os.exit(false, false) end
)LUA");
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(count_of(log, "E2E calls 3"), 5) << tail_of(log);
}

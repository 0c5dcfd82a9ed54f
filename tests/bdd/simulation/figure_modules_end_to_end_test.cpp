// The real program with one layer showing a module each run, read from the
// window: the physics module's world loads Bullet, its cylinder is drawn
// from the start and, after resting past the sleeping time, still falls
// when the script turns gravity on; the Velunar figure's chords are lit lines that vanish with seed 1; the
// cell automaton shows nothing until its script fills the front layer, then
// one cube per live cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Grey to white pixels: the modules draw in the colour of no colour node;
// the coloured status marks of the window are left out.
int lit(const std::vector<unsigned long>& image)
{
    int n = 0;
    for (unsigned long p : image) {
        const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                  b = static_cast<int>(p & 0xFF);
        const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
        n += lo > 40 && hi - lo < 30;
    }
    return n;
}

// The window's lit pixels, read again until `done` holds (within 30 s); the
// last count read, -1 without a window.
template <class F>
int lit_until(child_process& program, display_connection& x, F done)
{
    int n = -1;
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < 30 && program.running()) {
        int w = 0, h = 0;
        const Window win = x.find_program_window();
        const std::vector<unsigned long> image = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
        if (!image.empty()) {
            n = lit(image);
            if (done(n))
                return n;
        }
        sleep_ms(300);
    }
    return n;
}

// A show of one group whose layer A holds module `bdd` (with its own
// multiple node when `multiple_rows` is not empty) and whose script is `lua`.
void write_show(const std::string& user, const std::string& bdd, const std::string& multiple_rows,
                const std::string& lua)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/s/default\" ;\n\t}\n");
    const std::string show = user + "/shows/s";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"" + bdd + "\" ;\n" +
                                             (multiple_rows.empty() ? "" : "\tuse_multiple = Owner ;\n") + "\t}\n");
    if (!multiple_rows.empty())
        write_text(show + "/grp/fx_a.multiple", "multiple ( Version 0 )\n\t{\n\t" + multiple_rows + "\n\t}\n");
    write_text(show + "/grp/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/run.lua\" ;\n\t}\n");
    write_text(user + "/run.lua", lua);
}

struct run {
    xvfb_server server;
    start_copy folder;
};

}  // namespace

TEST(FigureModulesEndToEnd, BulletCylinderDrawnAndNeverSleeps)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    run r;
    if (r.server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    ASSERT_TRUE(r.folder.ok());
    const std::string user = r.folder.user(), log = r.folder.log();
    // Fixed clock steps of 1/60 s; a cylinder at rest without gravity for
    // 240 frames (4 s, past the world's 2 s sleeping time), then gravity on.
    write_show(user, "Bullet", "",
               "if not FIXED then\n"
               "  local app = qvk.obj.get_from_top_by_class(\"app\")\n"
               "  param.set(app, \"time_real_time\", 0)\n"
               "  param.set(app, \"time_step\", 1 / 60)\n"
               "  FIXED = true\n"
               "end\n"
               "local b = qvk.obj.get_from_top_by_class(\"bdd_bullet\")\n"
               "if b == nil then return end\n"
               "if BID == nil then\n"
               "  qvk.bdd.set_gravity(b, 0, 0, 0)\n"
               "  local s = qvk.bdd.create_cylinder_shape(b, 1, 2, 1)\n"
               "  local t = qvk.bdd.create_transform(b, 0, 0, 0)\n"
               "  local r = qvk.bdd.create_rigid_body(b, 1, t, s, 3)\n"
               "  BID = qvk.bdd.add_object_bid(b, 1, t, s, r, 3)\n"
               "  if BID then qvk.print(\"E2E cylinder made\") end\n"
               "  return\n"
               "end\n"
               "FRAMES = (FRAMES or 0) + 1\n"
               "if FRAMES == 240 then\n"
               "  local x, y, z = qvk.bdd.get_pos_bid(b, BID)\n"
               "  REST = y\n"
               "  qvk.print(string.format(\"E2E rest %.4f\", y))\n"
               "  qvk.bdd.set_gravity(b, 0, 9.81, 0)\n"
               "elseif FRAMES == 270 then\n"
               "  local x, y, z = qvk.bdd.get_pos_bid(b, BID)\n"
               "  qvk.print(string.format(\"E2E fell %.4f\", math.abs(REST - y)))\n"
               "end\n");
    child_process program({binary()}, r.folder.start(), log, r.server.name());
    ASSERT_TRUE(program.started());
    display_connection x(r.server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(program, log, "E2E cylinder made", 60)) << tail_of(read_text(log));
    // The physics module's world brought Bullet in, behind the program's
    // own module of it (the start alone maps neither).
    const std::string mapped = read_text("/proc/" + std::to_string(program.pid()) + "/maps");
    for (const char* library : {"libqvk_bullet.so", "libBulletDynamics.so", "libBulletCollision.so",
                                "libLinearMath.so"})
        EXPECT_NE(mapped.find(library), std::string::npos) << library;
    EXPECT_GT(lit_until(program, x, [](int n) { return n > 100; }), 100) << "the cylinder is drawn";
    ASSERT_TRUE(log_shows(program, log, "E2E fell ", 90)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    const size_t at = text.find("E2E rest ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(text.substr(at + 9)), 0, 1e-3) << "still at rest without gravity";
    // Half a second of gravity: about g t^2 / 2 = 1.2 when the body never slept.
    const double fell = std::stod(text.substr(text.find("E2E fell ") + 9));
    EXPECT_GT(fell, 0.5) << tail_of(text);
    EXPECT_TRUE(double_escape_until_end(program, r.server.name(), 30));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

TEST(FigureModulesEndToEnd, VelunarChordsLitThenGoneWithSeedOne)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    run r;
    if (r.server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    ASSERT_TRUE(r.folder.ok());
    const std::string user = r.folder.user(), log = r.folder.log(), flag = r.folder.path() + "/seed_one";
    write_show(user, "Velunar", "",
               "local v = qvk.obj.get_from_top_by_class(\"bdd_velunar\")\n"
               "if v == nil then return end\n"
               "if not SAID then SAID = true qvk.print(\"E2E velunar seen\") end\n"
               "if not ONE and io.open(\"" + flag + "\", \"r\") then\n"
               "  ONE = true\n"
               "  param.set(v, \"seed\", 1)\n"
               "  qvk.print(\"E2E seed \" .. tostring(param.get(v, \"seed\")))\n"
               "end\n");
    child_process program({binary()}, r.folder.start(), log, r.server.name());
    ASSERT_TRUE(program.started());
    display_connection x(r.server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(program, log, "E2E velunar seen", 60)) << tail_of(read_text(log));
    const int chords = lit_until(program, x, [](int n) { return n > 200; });
    EXPECT_GT(chords, 200) << "six chords of the seven-point figure";
    write_text(flag, "on\n");
    ASSERT_TRUE(log_shows(program, log, "E2E seed 1", 30)) << tail_of(read_text(log));
    const int after = lit_until(program, x, [&](int n) { return n < chords / 10; });
    EXPECT_LT(after, chords / 10) << "zero-length chords light (almost) nothing";
    EXPECT_TRUE(double_escape_until_end(program, r.server.name(), 30));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

TEST(FigureModulesEndToEnd, CellAutomatonShowsCubesOnceFilled)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    run r;
    if (r.server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    ASSERT_TRUE(r.folder.ok());
    const std::string user = r.folder.user(), log = r.folder.log(), flag = r.folder.path() + "/fill";
    write_show(user, "3D Cell Automata", "render = Multiple ;\n\ttype = CUBE ;\n\tsize_factor = 0.05 ;",
               "local a = qvk.obj.get_from_top_by_class(\"bdd_cell_automata\")\n"
               "if a == nil then return end\n"
               "if not SAID then SAID = true param.set(a, \"shift_freq\", 0) qvk.print(\"E2E automaton seen\") end\n"
               "if not FILLED and io.open(\"" + flag + "\", \"r\") then\n"
               "  FILLED = true\n"
               "  param.set(a, \"fill_random_trig\", 1)\n"
               "  qvk.print(\"E2E filled\")\n"
               "end\n");
    child_process program({binary()}, r.folder.start(), log, r.server.name());
    ASSERT_TRUE(program.started());
    display_connection x(r.server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(program, log, "E2E automaton seen", 60)) << tail_of(read_text(log));
    const int empty = lit_until(program, x, [](int n) { return n >= 0; });
    EXPECT_EQ(empty, 0) << "no live cell, no cube";
    write_text(flag, "on\n");
    ASSERT_TRUE(log_shows(program, log, "E2E filled", 30)) << tail_of(read_text(log));
    EXPECT_GT(lit_until(program, x, [](int n) { return n > 200; }), 200) << "a cube per live cell";
    EXPECT_TRUE(double_escape_until_end(program, r.server.name(), 30));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

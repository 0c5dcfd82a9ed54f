// The real program with a show whose layer takes the Wux module: the view is
// dark until the user's script, once a trigger file appears, chooses the
// module, a walk of 300 points with short steps bouncing in the unit box
// around the origin, and makes its layer the user-interface layer. The
// window then shows the walk's lines in the middle of the view and nothing
// beyond the box. The user then saves the module's
// object file from the context menu ("Save as", "Bdd", "Wavefront Obj
// file...", walked with the arrow keys) and names it in the save dialog (a
// stand-in for the dialog program): the file in the user folder holds one
// vertex line per point, from the start along the seed's walk, all inside
// the box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

constexpr int POINT_NB = 300;

// The layer takes the module once the trigger file exists.
void write_show(const std::string& user, const std::string& trigger)
{
    // Every frame swapped, so that the window shows what is drawn.
    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/wux.lua\" ;\n\t}\n");
    write_text(user + "/wux.lua",
               "frames = (frames or 0) + 1\n"
               "local layer = qvk.obj.get_from_top_by_class(\"layer\")\n"
               "if not chosen then\n"
               "  local f = io.open(\"" + trigger + "\", \"r\")\n"
               "  if f then f:close() chosen = true param.set(layer, \"bdd\", \"bdd_algo_wux\") end\n"
               "end\n"
               "local m = qvk.obj.get_down_by_class_no_error(layer, \"bdd_algo_wux\")\n"
               "if m and not ready then\n"
               "  param.set(m, \"point_nb\", " + std::to_string(POINT_NB) + ")\n"
               "  param.set(m, \"step_factor\", 0.05)\n"
               "  param.set(m, \"box_type\", \"Bounce\")\n"
               "  qvk.obj.become_ui(layer)\n"
               "  ready = true\n"
               "  qvk.print(\"E2E wux ready\")\n"
               "end\n"
               "if frames % 50 == 0 then qvk.print(\"E2E frame \" .. frames) end\n");
}

// Lit pixels in a rectangle given in fractions of the window.
int lit_in(const std::vector<unsigned long>& image, int width, int height, double x0, double y0, double x1,
           double y1)
{
    int n = 0;
    for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
        for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x)
            n += (image[static_cast<size_t>(y) * width + x] & 0xffffff) != 0;
    return n;
}

// The unnamed top-level windows (the menu windows are such).
std::set<std::string> unnamed_windows(const std::string& display)
{
    static const std::regex line(R"((0x[0-9a-f]+) \(has no name\): \(\)\s+(\d+)x(\d+))");
    std::set<std::string> out;
    std::istringstream in(window_tree(display));
    std::string text;
    std::smatch m;
    while (std::getline(in, text))
        if (std::regex_search(text, m, line) && std::stoi(m[3]) >= 300)
            out.insert(m[1]);
    return out;
}

// Right clicks in the view until the main menu shows.
bool open_main_menu(child_process& program, const std::string& display)
{
    const std::set<std::string> before = unnamed_windows(display);
    for (int attempt = 0; attempt < 20; attempt++) {
        xdotool(display, {"mousemove", "200", "200"});
        xdotool(display, {"click", "3"});
        if (wait_until(program, 2, [&] {
                for (const std::string& w : unnamed_windows(display))
                    if (!before.count(w))
                        return true;
                return false;
            }))
            return true;
    }
    return false;
}

}  // namespace

TEST(AlgoWuxEndToEnd, TheWalkIsDrawnAndItsObjectFileSavedFromTheMenu)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string display = server.name();
    const std::string trigger = folder.path() + "/wux_now";
    write_show(user, trigger);
    const std::string saved = user + "/exports/walk.obj";
    // The dialog program: prints the name the user would type.
    const std::string bin = folder.path() + "/bin";
    write_text(bin + "/zenity", "#!/bin/sh\necho " + saved + "\n");
    fs::permissions(bin + "/zenity", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + (path ? path : "")).c_str(), 1);

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E frame", 60)) << tail_of(read_text(log));
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    int width = 0, height = 0, middle = 0, beyond = 0;
    // Before the module: the middle of the view is dark.
    {
        const Window window = x.find_program_window();
        ASSERT_NE(window, 0u);
        const std::vector<unsigned long> image = x.pixels(window, width, height);
        ASSERT_EQ(image.size(), static_cast<size_t>(width) * height);
        EXPECT_EQ(lit_in(image, width, height, 0.40, 0.40, 0.60, 0.60), 0);
    }
    write_text(trigger, "go\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E wux ready", 30)) << tail_of(read_text(log));

    // The walk: lines in the middle, where the unit box shows (about 0.38 to
    // 0.62 of the width), nothing right of it.
    const bool drawn = wait_until(quorvel, 20, [&] {
        const Window window = x.find_program_window();
        const std::vector<unsigned long> image = window ? x.pixels(window, width, height) : std::vector<unsigned long>();
        if (image.size() != static_cast<size_t>(width) * height || image.empty())
            return false;
        middle = lit_in(image, width, height, 0.40, 0.40, 0.60, 0.60);
        beyond = lit_in(image, width, height, 0.70, 0.30, 0.95, 0.70);
        return middle > 200;
    });
    EXPECT_TRUE(drawn) << middle << "\n" << tail_of(read_text(log));
    EXPECT_EQ(beyond, 0);

    // Edit mode, the context menu, then Save as > Bdd > Wavefront Obj file.
    ASSERT_TRUE(edit_mode_on(quorvel, display, log))
        << tail_of(read_text(log));
    ASSERT_TRUE(open_main_menu(quorvel, display)) << window_tree(display) << tail_of(read_text(log));
    const std::vector<std::string> keys = {"Down", "Down",  "Right", "Down", "Down", "Down", "Right", "Down",
                                           "Down", "Down",  "Down",  "Down", "Down", "Down", "Down",  "Return"};
    for (const std::string& key : keys) {
        xdotool(display, {"key", key});
        sleep_ms(100);
    }
    const bool written = wait_until(quorvel, 30, [&] { return read_text(saved).find("\nv ") != std::string::npos; });
    ASSERT_TRUE(written) << tail_of(read_text(log));
    sleep_ms(500);

    // One vertex line per point: the start, then the seed's walk in steps of
    // 0.05, all inside the box.
    std::istringstream lines(read_text(saved));
    std::string line;
    std::vector<std::string> vertices;
    while (std::getline(lines, line))
        if (line.rfind("v ", 0) == 0)
            vertices.push_back(line);
    ASSERT_EQ(vertices.size(), static_cast<size_t>(POINT_NB)) << read_text(saved).substr(0, 400);
    EXPECT_EQ(vertices[0], "v 0.000000 0.000000 0.000000");
    EXPECT_EQ(vertices[1], "v 0.050000 0.050000 -0.050000");
    EXPECT_EQ(vertices[2], "v 0.000000 0.050000 0.000000");
    int outside = 0;
    for (const std::string& v : vertices) {
        float a = 0, b = 0, c = 0;
        ASSERT_EQ(std::sscanf(v.c_str(), "v %f %f %f", &a, &b, &c), 3) << v;
        for (const float coordinate : {a, b, c})
            outside += coordinate < -0.5f || coordinate > 0.5f;
    }
    EXPECT_EQ(outside, 0);

    ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "not implemented"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "don't deal yet with saving"), 0) << tail_of(text);
}

// The real program shows the 3D object module: under its own Xvfb, a show
// whose layer takes "3D Object" from a user script, with a module file that
// names a cube OBJ file and asks for buffer objects. The cube covers the
// middle of the window with black around it, and the script reports 12
// triangles read and drawn; switched to client arrays it draws the same
// pixels. The main menu's "Open", "Bdd", "3D Model..." with the file dialog
// loads another cube into the layer's module without a "not implemented"
// line. Then an SVG letter "O" (an outer square, an inner one) is shown
// through the default triangulation, which is given no holes: the inner
// square is filled as well. A double Escape quits with status 0.
// A second show draws a mesh of three parts as copies of the layer's
// multiple node: only the part the module selects gets copies, one per
// point, each with its point's number as instance.
// A point network in the next layer takes the cube's points.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Pixels a unit at the origin plane spans: focal 60 along the height at 3.33.
const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

struct window_image {
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    // The pixel of the point (x, y) of the z = 0 plane, in units.
    unsigned long at(double ux, double uy) const
    {
        const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
        const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
        return pixels[static_cast<size_t>(py) * width + px];
    }
};

std::string cube(double size)
{
    std::string s;
    for (int i = 0; i < 8; ++i)
        s += "v " + std::to_string((i & 1) ? size : 0) + " " + std::to_string((i & 2) ? size : 0) + " " +
             std::to_string((i & 4) ? size : 0) + "\n";
    s += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return s;
}

// PATH with the folder first for the processes started after it.
class path_first {
public:
    explicit path_first(const std::string& folder)
    {
        const char* path = std::getenv("PATH");
        saved_ = path ? path : "";
        setenv("PATH", (folder + ":" + saved_).c_str(), 1);
    }
    ~path_first() { setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

TEST(BddTriEndToEnd, CubeFromBuffersAndArraysMenuOpenAndSvgLetter)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string arrays_file = folder.path() + "/arrays";
    const std::string svg_file = folder.path() + "/svg";
    const std::string cube_obj = folder.path() + "/cube.obj";
    const std::string cube2_obj = folder.path() + "/cube2.obj";
    const std::string letter = folder.path() + "/letter_o.svg";
    write_text(cube_obj, cube(1));
    write_text(cube2_obj, cube(0.5));
    write_text(letter, "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">\n"
                       "<g id=\"O\">\n<path d=\"M0,0 L10,0 L10,10 L0,10 Z\"/>\n"
                       "<path d=\"M3,3 L7,3 L7,7 L3,7 Z\"/>\n</g>\n</svg>\n");

    // The dialog program answers the open dialog with the second cube.
    const std::string bin = folder.path() + "/bin";
    fs::create_directories(bin);
    const std::string calls = folder.path() + "/dialog_calls.txt";
    write_text(bin + "/zenity", "#!/bin/sh\necho \"$*\" >> '" + calls + "'\ncase \"$*\" in\n  *--title=Open*) echo '" +
                                    cube2_obj + "' ;;\n  *) exit 1 ;;\nesac\n");
    chmod((bin + "/zenity").c_str(), 0755);

    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.tri",
               "bdd_tri ( Version 0 )\n\t{\n\tvbo_use = ON ;\n\ttranslation_x = -0.5 ;\n\ttranslation_y = -0.5 ;\n"
               "\ttranslation_z = -0.5 ;\n\tmodel_filename = \"" + cube_obj + "\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/tri.lua\" ;\n\t}\n");
    write_text(user + "/tri.lua",
               "frames = (frames or 0) + 1\n"
               "local function exists(p) local f = io.open(p, 'r') if f then f:close() return true end return false end\n"
               "local function tri() return qvk.obj.get_from_top_by_class(\"bdd_tri\") end\n"
               "local function report(what) local t = tri() qvk.print(\"E2E tri \" .. what .. \" triangles=\" ..\n"
               "  param.get(t, \"model_triangle_nb\") .. \" drawn=\" .. param.get(t, \"prim_drawn\")) end\n"
               "if frames == 5 then param.set(qvk.obj.get_from_top_by_class(\"layer\"), \"bdd\", \"3D Object\") end\n"
               "if frames == 40 then report(\"buffers\") end\n"
               "if not arrays and exists('" + arrays_file + "') then\n"
               "  arrays = frames\n"
               "  param.set(tri(), \"vbo_use\", 0)\n"
               "end\n"
               "if arrays and frames == arrays + 10 then report(\"arrays\") end\n"
               "if not svg and exists('" + svg_file + "') then\n"
               "  svg = frames\n"
               "  local t = tri()\n"
               "  param.set(t, \"model_filename\", \"" + letter + "\")\n"
               "  param.set(t, \"scale_factor\", 0.1)\n"
               "  param.set(t, \"translation_z\", 0)\n"
               "  param.set(t, \"model_load_trig\", 1)\n"
               "end\n"
               "if svg and frames == svg + 15 then report(\"svg\") end\n");

    const path_first path(bin);
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, display);
    ASSERT_TRUE(quorvel.started());
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "E2E tri buffers", 60)) << tail_of(read_text(log));
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    // The window's pixels once the condition holds on them (a frame on the
    // screen after the script's report).
    auto grab = [&](window_image& image, const std::function<bool(const window_image&)>& shown) {
        return wait_until(quorvel, 10, [&] {
            image.pixels = x.pixels(window, image.width, image.height);
            return !image.pixels.empty() && shown(image);
        });
    };
    window_image buffers;
    ASSERT_TRUE(grab(buffers, [](const window_image& i) { return i.at(0, 0) != 0; })) << tail_of(read_text(log));
    std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "E2E tri buffers triangles=12 drawn=12"), 1) << tail_of(text);
    const std::string where = std::to_string(buffers.width) + "x" + std::to_string(buffers.height) + "\n";
    EXPECT_NE(buffers.at(0, 0), 0ul) << "the middle " << where << tail_of(text);
    EXPECT_NE(buffers.at(0.4, 0.4), 0ul) << "inside the corner " << where;
    EXPECT_EQ(buffers.at(0.8, 0), 0ul) << "right of the cube " << where;
    EXPECT_EQ(buffers.at(0, -0.8), 0ul) << "below the cube " << where;

    write_text(arrays_file, "1\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E tri arrays", 30)) << tail_of(read_text(log));
    window_image arrays;
    ASSERT_TRUE(grab(arrays, [](const window_image& i) { return i.at(0, 0) != 0; })) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(count_of(text, "E2E tri arrays triangles=12 drawn=12"), 1) << tail_of(text);
    EXPECT_TRUE(arrays.pixels == buffers.pixels) << "client arrays draw the pixels of the buffer objects";

    // The main menu: "Open", "Bdd" (3rd), "3D Model..." (1st).
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));
    ASSERT_TRUE(main_menu_walk(quorvel, display, {1, 3, 1})) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "Reading Alias Wavefront obj file " + cube2_obj, 30))
        << read_text(calls) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "loaded 1 obj : 8 pt, 0 nor, 0 uv, 12 tri.", 30)) << tail_of(read_text(log));

    write_text(svg_file, "1\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E tri svg", 30)) << tail_of(read_text(log));
    window_image o;
    // The letter replaced the smaller cube (left of and below the middle)
    // once the right of the ring is lit.
    grab(o, [](const window_image& i) { return i.at(0.35, 0) != 0 && i.at(0.1, -0.1) != 0; });
    text = read_text(log);
    EXPECT_NE(count_of(text, "3D : Reading SVG file " + letter), 0) << tail_of(text);
    // The ring from -0.5 to 0.5; its inner square, from -0.2 to 0.2, is
    // no hole: the triangulation is given no holes, so it is filled too.
    EXPECT_NE(o.at(0, 0), 0ul) << "the inner square of the O " << where << tail_of(text);
    EXPECT_NE(o.at(0.1, -0.1), 0ul) << "inside the inner square " << where;
    EXPECT_NE(o.at(0.35, 0), 0ul) << "the right of the ring " << where;
    EXPECT_NE(o.at(-0.35, 0.35), 0ul) << "the ring's corner " << where;
    EXPECT_EQ(o.at(0.7, 0), 0ul) << "outside " << where;

    EXPECT_EQ(count_of(text, "not implemented"), 0) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 10)) << "did not end after the quit\n" << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// A point network in the layer after the cube's takes the cube's points:
// it is asked for them every frame and finds them, with no "not
// implemented" line.
TEST(BddTriEndToEnd, APointNetworkTakesTheCubesPoints)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string cube_obj = folder.path() + "/cube.obj";
    write_text(cube_obj, cube(1));
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n"
               "\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"3D Object\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.tri",
               "bdd_tri ( Version 0 )\n\t{\n\tmodel_filename = \"" + cube_obj + "\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_b.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"Point Network 2003\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/net.lua\" ;\n\t}\n");
    write_text(user + "/net.lua",
               "frames = (frames or 0) + 1\n"
               "if frames == 60 then\n"
               "  local t = qvk.obj.get_from_top_by_class(\"bdd_tri\")\n"
               "  qvk.print(\"E2E network triangles=\" .. (t and param.get(t, \"model_triangle_nb\") or \"none\"))\n"
               "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E network", 60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "E2E network triangles=12"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "not implemented"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "No bdd_cur."), 0) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 10)) << "did not end after the quit\n" << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// Separate runs of lit pixels along the middle row of the window, read
// again until there are `wanted` of them (within 30 seconds); the last
// count read.
int lit_runs_seen(child_process& quorvel, display_connection& x, int wanted)
{
    int runs = -1;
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

TEST(BddTriEndToEnd, CopiesStandOnlyOnTheSelectedPartEachWithItsPointsInstance)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string hook_file = folder.path() + "/hook_on";
    const std::string parts_obj = folder.path() + "/parts.obj";
    // Three parts of three points each, around x -3, 0 and 3.
    std::string parts;
    for (int i = 0; i < 3; ++i) {
        const std::string x = std::to_string(3 * (i - 1)), x2 = std::to_string(3 * (i - 1) + 0.2);
        parts += "v " + x + " 0 0\nv " + x2 + " 0 0\nv " + x + " 0.2 0\ng part_" + std::to_string(i + 1) +
                 "\nf -3 -2 -1\n";
    }
    write_text(parts_obj, parts);
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_tri\" ;\n"
               "\tuse_multiple = Owner ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.tri",
               "bdd_tri ( Version 0 )\n\t{\n\tdraw_by_object = ON ;\n\tobject_start = 1 ;\n\tobject_stop = 1 ;\n"
               "\tmodel_filename = \"" + parts_obj + "\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.multiple",
               "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CUBE ;\n\tsize_factor = 1.5 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/copies.lua\" ;\n\t}\n");
    write_text(user + "/copies.lua",
               "if io.open(\"" + hook_file + "\", \"r\") and not HOOKED then\n"
               "  HOOKED = true\n"
               "  SEEN = {}\n"
               "  qvk.bdd.hook_draw_multiple = function(i)\n"
               "    local c = qvk.get_multiple_cur()\n"
               "    local index, x, y, z = qvk.get_multiple_id_xyz(c)\n"
               "    if SEEN[index] then return end\n"
               "    SEEN[index] = true\n"
               "    qvk.print(string.format(\"E2E tri copy index %d x %.1f\", index, x))\n"
               "  end\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "loaded 3 obj : 9 pt", 60)) << tail_of(read_text(log));
    // The middle part's copies make one block on the middle row; the outer
    // parts have none.
    EXPECT_EQ(lit_runs_seen(quorvel, x, 1), 1) << tail_of(read_text(log));
    write_text(hook_file, "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E tri copy index 5 ", 30)) << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    // Points 3, 4 and 5 are the middle part's.
    EXPECT_NE(text.find("E2E tri copy index 3 x 0.0"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E tri copy index 4 x 0.2"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E tri copy index 5 x 0.0"), std::string::npos) << tail_of(text);
    for (const char* other : {"index 0 ", "index 1 ", "index 2 ", "index 6 ", "index 7 ", "index 8 "})
        EXPECT_EQ(count_of(text, std::string("E2E tri copy ") + other), 0) << other << tail_of(text);
}

}  // namespace

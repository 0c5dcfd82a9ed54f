// The deformers in the real program under an Xvfb of its own, as a user
// sets them up: a show whose layer A ("Owner") holds a deformer node with a
// half-turn rotation about Z over a circle module left of the middle, and
// whose layer B ("CURRENT") holds a circle above the middle. Both discs are
// drawn turned (right of the middle, below it); the group's script names the
// node qvk.deformer.get_cur() gives and moves a point through the rotation.
// In edit mode the context menu's "Deformer" > "Add" adds a deformer of a
// listed kind to the node; Escape twice saves (the group into its bundle);
// started again, the show draws the same.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/display_required.h"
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

window_image grab(const std::string& display)
{
    display_connection x(display);
    window_image image;
    const Window window = x.find_program_window();
    if (window)
        image.pixels = x.pixels(window, image.width, image.height);
    return image;
}

// The discs where the half turn puts them: A at (0.9, 0), B at (0, -0.9);
// nothing where they were made.
bool drawn_turned(const window_image& i)
{
    return !i.pixels.empty() && i.at(0.9, 0) != 0 && i.at(0, -0.9) != 0 && i.at(-0.9, 0) == 0 && i.at(0, 0.9) == 0;
}

std::string describe(const window_image& i)
{
    if (i.pixels.empty())
        return "no image";
    char text[160];
    std::snprintf(text, sizeof text, "A turned %lx, B turned %lx, A made %lx, B made %lx", i.at(0.9, 0),
                  i.at(0, -0.9), i.at(-0.9, 0), i.at(0, 0.9));
    return text;
}

// The lines of the log that tell what the show and the menus did.
std::string telling_lines(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        for (const char* key : {"E2E", "menu", "# Switch", "ERR", "saved"})
            if (line.find(key) != std::string::npos) {
                out += line + "\n";
                break;
            }
        at = end + 1;
    }
    return out;
}

// Right clicks until a new unnamed window (the main menu) shows.
bool open_main_menu(child_process& program, const std::string& display)
{
    const std::string before = window_tree(display);
    for (int attempt = 0; attempt < 20; attempt++) {
        xdotool(display, {"mousemove", "200", "200"});
        xdotool(display, {"click", "3"});
        if (wait_until(program, 2, [&] { return window_tree(display) != before; }))
            return true;
    }
    return false;
}

void write_show(const std::string& user)
{
    const std::string show = user + "/shows/show1";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\tlua = ON ;\n\t}\n");
    const char* const circles[2][2] = {{"a", "\tcenter_x = -0.9 ;\n"}, {"b", "\tcenter_x = 0 ;\n\tcenter_y = 0.9 ;\n"}};
    for (const auto& c : circles) {
        const std::string base = show + "/grpA/fx_" + c[0];
        write_text(base + ".layer", std::string("layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n"
                                                "\tuse_bdd = update_and_draw ;\n\tbdd = \"Circle\" ;\n"
                                                "\tuse_deformer = \"") +
                                        (c[0][0] == 'a' ? "Owner" : "CURRENT") + "\" ;\n\t}\n");
        write_text(base + ".ren", "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
        write_text(base + ".circle", std::string("bdd_circle ( Version 0 )\n\t{\n") + c[1] +
                                         "\tnormal_x = 0 ;\n\tnormal_z = 2 ;\n\tpoint_nb = 48 ;\n\t}\n");
    }
    // Layer A's node: one rotation, half a turn about Z.
    write_text(show + "/grpA/fx_a.dfl", "def_node ( Version 0 )\n\t{\n\tAddFileRel \"fx_a00.def\" def_rot = ON ;\n\t}\n");
    write_text(show + "/grpA/fx_a00.def",
               "def_rot ( Version 0 )\n\t{\n\tactive = ON ;\n\taxe = \"Z\" ;\n\trot = 0.5 ;\n\t}\n");
    write_text(show + "/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/deform.lua\" ;\n\t}\n");
    write_text(user + "/deform.lua",
               "frames = (frames or 0) + 1\n"
               "if frames == 40 then\n"
               "  local n = qvk.deformer.get_cur()\n"
               "  qvk.print('E2E deformer cur ' .. (n and qvk.obj.get_class(n) or 'nil') .. ' ' ..\n"
               "            (n and qvk.obj.get_name_ui(n) or ''))\n"
               "  local x, y, z = qvk.deformer.apply_xyz(qvk.obj.get_from_top_by_class('def_rot'), 1, 0, 0)\n"
               "  qvk.print(string.format('E2E deformer apply %.3f %.3f %.3f', x, y, z))\n"
               "end\n");
}

}  // namespace

TEST(DeformerEndToEnd, ALayersNodeTurnsTheModulesAndSurvivesASave)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    write_show(user);

    const std::string log = folder.log();
    {
        child_process quorvel({binary()}, folder.start(), log, display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(log_shows(quorvel, log, "E2E deformer cur ", 60)) << tail_of(read_text(log));
        EXPECT_TRUE(log_shows(quorvel, log, "E2E deformer cur def_node def_node_", 5)) << tail_of(read_text(log));
        // The half turn moves (1, 0, 0) to (-1, 0, 0) for the script too.
        EXPECT_TRUE(log_shows(quorvel, log, "E2E deformer apply -1.000 0.000 0.000", 5)) << telling_lines(read_text(log));
        window_image first;
        EXPECT_TRUE(wait_until(quorvel, 20, [&] { return drawn_turned(first = grab(display)); }))
            << describe(first) << "\n" << tail_of(read_text(log));

        // Edit mode, then "Deformer" (the tenth item) > "Add" (the third) >
        // its ninth kind by registry name, "Fold".
        ASSERT_TRUE(edit_mode_on(quorvel, display, log));
        const int switches_before = count_of(read_text(log), "# Switch Deformer ");
        ASSERT_TRUE(open_main_menu(quorvel, display));
        sleep_ms(300);
        std::vector<std::string> keys = {"key", "--delay", "60"};
        for (int i = 0; i < 10; i++)
            keys.push_back("Down");
        keys.push_back("Right");
        for (int i = 0; i < 3; i++)
            keys.push_back("Down");
        keys.push_back("Right");
        // The kinds by registry name: Bdd Blob, bdd uv, Blob, Cartogram,
        // Curve, Data, Distance Field, Function, Fold.
        for (int i = 0; i < 9; i++)
            keys.push_back("Down");
        keys.push_back("Return");
        xdotool(display, keys);
        EXPECT_TRUE(wait_until(quorvel, 20, [&] { return count_of(read_text(log), "# Switch Deformer ") > switches_before; }))
            << tail_of(read_text(log));
        EXPECT_NE(read_text(log).find("# Switch Deformer Fold to Off."), std::string::npos) << tail_of(read_text(log));
        // The new deformer starts off: the show draws as before.
        window_image after;
        EXPECT_TRUE(wait_until(quorvel, 20, [&] { return drawn_turned(after = grab(display)); })) << describe(after);

        ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    }
    // The group is saved as one bundle of its files: the node's file names
    // the added deformer after the chosen one, the first deformer the node
    // read from its file.
    const std::string saved = read_text(user + "/shows/show1/grpA/fx.qvk_layers_all");
    EXPECT_NE(saved.find("AddFileRel \"fx_a00.def\" def_rot = ON ;"), std::string::npos) << telling_lines(read_text(log));
    EXPECT_NE(saved.find("AddFileRel \"fx_a01.def\" def_fold = ON ;"), std::string::npos) << telling_lines(read_text(log));
    EXPECT_NE(saved.find("rot = 0.5 ;"), std::string::npos);

    const std::string log2 = folder.path() + "/log2.txt";
    child_process again({binary()}, folder.start(), log2, display);
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(log_shows(again, log2, "E2E deformer cur def_node", 60)) << tail_of(read_text(log2));
    window_image reloaded;
    EXPECT_TRUE(wait_until(again, 20, [&] { return drawn_turned(reloaded = grab(display)); }))
        << describe(reloaded) << "\n" << tail_of(read_text(log2));
    ASSERT_TRUE(double_escape_until_end(again, display, 30)) << tail_of(read_text(log2));
    EXPECT_EQ(again.exit_code(), 0) << tail_of(read_text(log2));
}

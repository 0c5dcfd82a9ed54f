// The real program shows its frames: started as the README says (the
// program in a copy of the shipped start folder) under its own Xvfb, with
// the user's clear-screen file choosing red, a screenshot a second after
// the first frame shows the window in the clear colour; another window laid
// over it and taken away leaves no stale image, the clear colour is back;
// the "Erase" key of the edit mode switches the colour clearing of the
// global object off and on again, Alt+e steps its colour to the next one;
// the object's file is saved on quitting. A layer's clear-screen module
// clears between the layers, and a layer after its trail blends as its own
// mapping says.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

constexpr unsigned long RED = 0xFF0000;
constexpr unsigned long WHITE = 0xFFFFFF;
constexpr const char* FRAME_LINE = "SPY NEW frame.";

// The share of the window's pixels that have the colour (0 without image).
double share_of(display_connection& x, unsigned long colour)
{
    const Window window = x.find_program_window();
    if (window == 0)
        return 0;
    int width = 0, height = 0;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    if (image.empty())
        return 0;
    size_t n = 0;
    for (unsigned long pixel : image)
        if (pixel == colour)
            n++;
    return static_cast<double>(n) / static_cast<double>(image.size());
}

// Lays a white window over the whole screen, waits, takes it away.
void cover_and_uncover(display_connection& x, double* covered_share)
{
    Display* d = x.get();
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(d, screen);
    const Window cover = XCreateWindow(d, RootWindow(d, screen), 0, 0, DisplayWidth(d, screen),
                                       DisplayHeight(d, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(d, cover);
    XSync(d, False);
    sleep_ms(500);
    // What the screen shows where the program's window is: the cover.
    *covered_share = 0;
    const Window window = x.find_program_window();
    XWindowAttributes wa;
    if (window != 0 && XGetWindowAttributes(d, window, &wa)) {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(d, window, RootWindow(d, screen), 0, 0, &rx, &ry, &child);
        XImage* image = XGetImage(d, RootWindow(d, screen), rx, ry, wa.width, wa.height, AllPlanes, ZPixmap);
        if (image != nullptr) {
            size_t white = 0;
            for (int yy = 0; yy < wa.height; yy++)
                for (int xx = 0; xx < wa.width; xx++)
                    if ((XGetPixel(image, xx, yy) & 0xFFFFFF) == WHITE)
                        white++;
            *covered_share = static_cast<double>(white) / (static_cast<double>(wa.width) * wa.height);
            XDestroyImage(image);
        }
    }
    XDestroyWindow(d, cover);
    XSync(d, False);
}

TEST(ClearScreenEndToEnd, WindowShowsTheClearColourAndComesBackAfterBeingCovered)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    // The user's clear-screen object: red (option 6), and no depth clear.
    write_text(user + "/default.bdd_clear_screen",
               "bdd_clear_screen ( Version 0 )\n\t{\n\tcolor_index = 6 ;\n\tdepth = OFF ;\n\t}\n");
    // The spy print: one line a frame.
    write_text(user + "/default.time_buffer_master",
               "time_buffer_master ( Version 0 )\n\t{\n\tspy_print = ON ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    display_connection x(server.name());
    ASSERT_NO_FATAL_FAILURE(window_seen_on(quorvel, x, server.name(), log));
    ASSERT_TRUE(log_shows(quorvel, log, FRAME_LINE, 60)) << tail_of(read_text(log));

    // A second after the first frame the window shows the clear colour.
    sleep_ms(1000);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    EXPECT_GT(share_of(x, RED), 0.99) << tail_of(read_text(log));

    // Covered, then uncovered: the next frames show the clear colour again.
    double covered = 0;
    cover_and_uncover(x, &covered);
    EXPECT_GT(covered, 0.99) << "the cover did not hide the window";
    EXPECT_TRUE(wait_until(quorvel, 10, [&] { return share_of(x, RED) > 0.99; }))
        << "stale image after the cover went away: red share " << share_of(x, RED);

    // Edit mode, then "e": the global object's colour clearing off ("Erase")
    // and on again.
    ASSERT_TRUE(edit_mode_on(quorvel, server.name(), log)) << tail_of(read_text(log));
    ASSERT_TRUE(key_until(server.name(), "e", 30,
                          [&] { return count_of(read_text(log), "# Switch Erase to Off.") > 0; }))
        << tail_of(read_text(log));
    ASSERT_TRUE(key_until(server.name(), "e", 30,
                          [&] { return count_of(read_text(log), "# Switch Erase to On.") > 0; }))
        << tail_of(read_text(log));
    cover_and_uncover(x, &covered);
    EXPECT_TRUE(wait_until(quorvel, 10, [&] { return share_of(x, RED) > 0.99; }))
        << "red share " << share_of(x, RED);
    // Alt+e steps color_index forward: "GREEN" follows "RED".
    EXPECT_TRUE(key_until(server.name(), "alt+e", 30, [&] { return share_of(x, 0x00FF00) > 0.99; }))
        << "green share " << share_of(x, 0x00FF00) << "\n" << tail_of(read_text(log));

    // Escape twice quits, saving the environment with the object's file.
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
    // Written anew by the program: the option by its name.
    const std::string saved = read_text(user + "/default.bdd_clear_screen");
    EXPECT_EQ(value_of(saved, "color_index"), "\"GREEN\"") << saved;
    EXPECT_EQ(value_of(saved, "depth"), "OFF") << saved;
    EXPECT_EQ(value_of(saved, "color"), "<missing>") << "back to its default\n" << saved;
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "do_action(47) : no clear-screen module"), 0);
}

}  // namespace

namespace {

// A layer holding the module: its own clear (green, this layer's module
// file) follows the global object's black one, and the window shows it.
TEST(ClearScreenEndToEnd, LayerModuleClearsBetweenTheLayers)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_clear_screen\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.bdd_clear_screen",
               "bdd_clear_screen ( Version 0 )\n\t{\n\tcolor_index = \"GREEN\" ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    display_connection x(server.name());
    ASSERT_NO_FATAL_FAILURE(window_seen_on(quorvel, x, server.name(), log));
    ASSERT_TRUE(log_shows(quorvel, log, "LOAD Modules DONE", 60)) << tail_of(read_text(log));
    EXPECT_TRUE(wait_until(quorvel, 20, [&] { return share_of(x, 0x00FF00) > 0.99; }))
        << "green share " << share_of(x, 0x00FF00) << "\n" << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
    EXPECT_EQ(count_of(read_text(log), "Can't match"), 0);
}

// Three layers: A and C draw a box through a mapping that blends additively
// (source alpha, one) with a shader's half-transparent red; B between them
// holds a clear-screen module fading the colour with its trail. C's box adds
// its red to what B left, as A's did: the green of the clear colour stays
// nearly whole under the box (alpha blending would halve it).
TEST(ClearScreenEndToEnd, ALayerAfterATrailBlendsAsItsMappingSays)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string start = folder.start();
    const std::string grp = user + "/shows/show1/grpA/";
    write_text(user + "/default.bdd_clear_screen",
               "bdd_clear_screen ( Version 0 )\n\t{\n\tcolor_index = \"GREEN\" ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(grp + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_C\" ;\n"
                                        "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\tLayer_C = ON ;\n\t}\n");
    for (const char* layer : {"fx_a", "fx_c"}) {
        const std::string base = grp + layer;
        write_text(base + ".layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                    "\tbdd = \"Box\" ;\n\tuse_mapping = ON ;\n\tuse_shading = \"Owner\" ;\n\t}\n");
        write_text(base + ".map", "mapping ( Version 0 )\n\t{\n\tblend = ON ;\n\tblend_src = \"SRC_ALPHA\" ;\n"
                                  "\tblend_dst = \"ONE\" ;\n\t}\n");
        write_text(base + ".shading",
                   "shading ( Version 0 )\n\t{\n\tactive = ON ;\n\tvertex_file_location = \"QVK path\" ;\n"
                   "\tvertex_fname_asked = \"e2e_red.vert\" ;\n\tfragment_file_location = \"QVK path\" ;\n"
                   "\tfragment_fname_asked = \"e2e_red.frag\" ;\n\t}\n");
    }
    write_text(start + "/QVKKernel/e2e_red.vert", "void main() { gl_Position = ftransform(); }\n");
    write_text(start + "/QVKKernel/e2e_red.frag", "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 0.5); }\n");
    write_text(grp + "fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                   "\tbdd = \"bdd_clear_screen\" ;\n\t}\n");
    write_text(grp + "fx_b.bdd_clear_screen", "bdd_clear_screen ( Version 0 )\n\t{\n\tcolor = OFF ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "LOAD Modules DONE", 60)) << tail_of(read_text(log));
    // The box: the pixels with red (the clear colour and the trail have
    // none); the green most of them show.
    long box = 0;
    int green = -1;
    const bool drawn = wait_until(quorvel, 30, [&] {
        const Window w = x.find_program_window();
        if (w == 0)
            return false;
        int width = 0, height = 0;
        std::map<int, long> greens;
        box = 0;
        for (unsigned long p : x.pixels(w, width, height))
            if (((p >> 16) & 255) >= 150) {
                box++;
                greens[static_cast<int>((p >> 8) & 255)]++;
            }
        long most = 0;
        for (const auto& [g, n] : greens)
            if (n > most)
                most = n, green = g;
        return box > 500 && green > 200;
    }, 300);
    EXPECT_TRUE(drawn) << box << " box pixels, most of them with green " << green << "\n" << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
}

}  // namespace

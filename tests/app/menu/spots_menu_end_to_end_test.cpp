// The spot simulation as a user runs it in the real program under an Xvfb
// of its own: the 2D bank's slot 0 holds a red picture shown on a layer's
// textured box; from the context menu (opened with a right click, walked
// with the arrow keys) "Image" > "DifRea Point" starts the simulation on
// that picture, "DifRea do" advances it twenty steps and shows its field as
// grey in the picture (the box turns grey), a second "DifRea do" counts 40,
// and "DifRea load_image" reads the picture back into the simulation.
#include <gtest/gtest.h>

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

// The ids of the unnamed top-level windows (the menu windows are such).
std::set<std::string> unnamed_windows(const std::string& tree)
{
    static const std::regex line(R"((0x[0-9a-f]+) \(has no name\): \(\)\s+(\d+)x(\d+))");
    std::set<std::string> out;
    std::istringstream in(tree);
    std::string text;
    std::smatch m;
    while (std::getline(in, text))
        if (std::regex_search(text, m, line) && std::stoi(m[3]) > 200)
            out.insert(m[1]);
    return out;
}

// Right clicks until the main menu (a tall unnamed window) opens.
bool open_main_menu(child_process& program, const std::string& display)
{
    const std::set<std::string> before = unnamed_windows(window_tree(display));
    for (int attempt = 0; attempt < 20; attempt++) {
        xdotool(display, {"mousemove", "200", "200"});
        xdotool(display, {"click", "3"});
        const bool open = wait_until(program, 2, [&] {
            for (const std::string& w : unnamed_windows(window_tree(display)))
                if (!before.count(w))
                    return true;
            return false;
        });
        if (open)
            return true;
    }
    return false;
}

// "Image" is the eleventh item of the main menu; the item of the Image
// menu at `position` (1 "Bind" .. 4 "DifRea Point" .. 7 "DifRea load_image").
bool choose_image_item(child_process& program, const std::string& display, int position)
{
    if (!open_main_menu(program, display))
        return false;
    sleep_ms(300);
    std::vector<std::string> keys = {"key", "--delay", "60"};
    for (int i = 0; i < 11; i++)
        keys.push_back("Down");
    keys.push_back("Right");
    for (int i = 0; i < position; i++)
        keys.push_back("Down");
    keys.push_back("Return");
    xdotool(display, keys);
    return true;
}

// The middle pixel of the window (0 without an image).
unsigned long middle_pixel(const std::string& display)
{
    return display_connection(display).middle_pixel();
}

bool grey(unsigned long p)
{
    return ((p >> 16) & 255) == ((p >> 8) & 255) && ((p >> 8) & 255) == (p & 255);
}

}  // namespace

TEST(SpotsMenuEndToEnd, TheImageMenuRunsTheSimulationOnTheBankPicture)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    // A 16 x 16 red 32-bit TGA written by hand (blue, green, red, alpha).
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 32, 8};
    for (int i = 0; i < 256; i++)
        tga += std::string{0, 0, static_cast<char>(255), static_cast<char>(255)};
    write_text(user + "/red.tga", tga);
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_00 = Dev/QVKUser/user/red.tga ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Box\" ;\n"
               "\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.map", "mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n\t}\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "bind_img_load_loop() slot 0 : ", 60)) << tail_of(read_text(log));
    unsigned long middle = 0;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] { return (middle = middle_pixel(display)) == 0xFF0000; }))
        << std::hex << middle;
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));

    ASSERT_TRUE(choose_image_item(quorvel, display, 4));  // "DifRea Point"
    ASSERT_TRUE(log_shows(quorvel, log, "item_id 2502", 20)) << tail_of(read_text(log));
    ASSERT_TRUE(choose_image_item(quorvel, display, 6));  // "DifRea do"
    ASSERT_TRUE(log_shows(quorvel, log, "iteration 20", 20)) << tail_of(read_text(log));
    EXPECT_TRUE(log_shows(quorvel, log, "min max diff: ", 20)) << tail_of(read_text(log));
    // The picture now holds the simulation's field in grey.
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        middle = middle_pixel(display);
        return middle != 0xFF0000 && grey(middle);
    })) << std::hex << middle << "\n" << tail_of(read_text(log));
    ASSERT_TRUE(choose_image_item(quorvel, display, 6));
    ASSERT_TRUE(log_shows(quorvel, log, "iteration 40", 20)) << tail_of(read_text(log));
    ASSERT_TRUE(choose_image_item(quorvel, display, 7));  // "DifRea load_image"
    ASSERT_TRUE(log_shows(quorvel, log, "item_id 2505", 20)) << tail_of(read_text(log));
    EXPECT_TRUE(wait_until(quorvel, 20, [&] { return count_of(read_text(log), "min max diff: ") >= 3; }))
        << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "only deal with RGBA"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Houston"), 0) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

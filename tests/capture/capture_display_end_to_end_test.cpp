// The real program shows the X display in a layer's video texture: the
// texture's camera is the display grabber, opened and run from the show's
// files; a script reads the frame's size and growing image index, a pixel
// of the red root outside the program's window, then crops 100 pixels off
// each side; the quit with saving writes the grabber's settings file beside
// the texture's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

// The test and the script in the program hand over through a file: the script prints the sizes at
// its runs 30 and 60 and then waits, the test measures the window and writes a pixel position into
// the probe file, and the script reads it, prints that pixel, crops, and quits 30 runs later. The
// log is judged after the program has ended.
TEST(CaptureDisplayEndToEnd, LayerTextureShowsTheDisplay)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"});
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // The root is painted before the program starts, so that frames grabbed from the beginning
    // already show red around the window.
    if (run_x_tool(server.name(), {"xsetroot", "-solid", "red"}) != 0)
        QVK_TOOL_MISSING("xsetroot could not paint the root");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string probe = folder.path() + "/probe.txt";

    // Slot 7 of bind_dst is the one the script reads with get_color_xy(7, x, y); the two numbers
    // have to change together.
    video_texture_show_write(
        user, {video_texture_rows("Display Grabber", "\tbind_dst = 7 ;\n\timage_on_cpu_wanted = ON ;\n")},
        {// Windowed, so that the red root shows beside the window.
         {"default.pref_start", "pref_start ( Version 0 )\n\t{\n\tcamera_format = 11 ;\n\tstart_window_x = 200 ;\n"
                                "\tstart_window_y = 200 ;\n\tstart_window_size_x = 320 ;\n"
                                "\tstart_window_size_y = 240 ;\n\t}\n"},
         {"default.texture_flux_master", "texture_flux_master ( Version 0 )\n\t{\n\tverbose = ON ;\n\t}\n"}});

    // The e2e table outlives a run of the script: n counts runs, and state goes from 0 to 1 at run
    // 60, then to 2 once the probe file has been read. Each step happens once, so the log holds
    // one line of each kind. Adding 0.5 rounds a colour level to the nearest whole number.
    folder.set_script(
        "e2e = e2e or { n = 0, state = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
        "if not t then return end\n"
        "local function sizes(what)\n"
        "  qvk.print(what .. \" \" .. param.get(t, \"size_x\") .. \" \" .. param.get(t, \"size_y\") .. \" index \" ..\n"
        "            param.get(t, \"image_index\"))\n"
        "end\n"
        "if e2e.n == 30 then sizes(\"E2E first\") end\n"
        "if e2e.n == 60 then sizes(\"E2E second\") e2e.state = 1 end\n"
        "if e2e.state == 1 then\n"
        "  local f = io.open(\"" + probe + "\", \"r\")\n"
        "  if f then\n"
        "    local x, y = f:read(\"*n\", \"*n\")\n"
        "    f:close()\n"
        "    local r, g, b = qvk.img.get_color_xy(7, x, y)\n"
        "    qvk.print(string.format(\"E2E pixel %d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5))\n"
        "    local ui = qvk.obj.find_first_by_class_name(\"capture_display_ui\")\n"
        "    for _, k in ipairs({\"left\", \"top\", \"right\", \"bottom\"}) do param.set(ui, k, 100) end\n"
        "    param.set(ui, \"crop\", true)\n"
        "    e2e.state = 2\n"
        "    e2e.at = e2e.n\n"
        "  end\n"
        "end\n"
        "if e2e.state == 2 and e2e.n == e2e.at + 30 then\n"
        "  sizes(\"E2E cropped\")\n"
        "  qvk.os.quit(false, true, false, false)\n"
        "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    // The program's window as the tree lists it: "WxH+X+Y" after its
    // class, once it has its size.
    int ww = -1, wh = -1, wx = -1, wy = -1;
    std::string tree;
    // The result of the wait is not used here; ww keeps -1 or a size still at 1 if the window
    // never got its own, and the assertion below then fails with the tree.
    wait_until(quorvel, 60, [&] {
        tree = window_tree(server.name());
        const size_t at = tree.find("\"Quorvel\")");
        if (at == std::string::npos)
            return false;
        // The 10 skips the searched text itself, quotes and bracket included. A width of 1 is not
        // yet taken for the window's size, so the wait goes on.
        return std::sscanf(tree.c_str() + at + 10, " %dx%d+%d+%d", &ww, &wh, &wx, &wy) == 4 && ww > 1;
    });
    ASSERT_GT(ww, 1) << tree << tail_of(read_text(log));
    // A point outside the window, whichever way up the frame is stored.
    int px = -1, py = -1;
    for (int y = 0; y < 1024 && px < 0; y += 8)
        for (int x = 0; x < 1280 && px < 0; x += 8) {
            // With a window of 320x240 at 200,200 the point 0,0 is taken at once. In columns 200
            // to 519, rows 200 to 439 and their mirror, rows 584 to 823, would both be refused.
            const auto inside = [&](int yy) { return x >= wx && x < wx + ww && yy >= wy && yy < wy + wh; };
            if (!inside(y) && !inside(1023 - y)) {
                px = x;
                py = y;
            }
        }
    ASSERT_GE(px, 0) << "the window covers the screen\n" << tree;
    // Writing the file lets the script go on, so it comes after the point is known; the script
    // reads the two numbers in this order, x then y.
    write_text(probe, std::to_string(px) + " " + std::to_string(py) + "\n");

    ASSERT_TRUE(wait_until(quorvel, 120, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "# CAPTURE Display 0 : left = 0, top = 0, size_x = 1280, size_y = 1024"), 1)
        << tail_of(text);
    EXPECT_GE(count_of(text, "image buffer address -> 0x"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "# LUA : E2E second 1280 1024 index "), 1) << tail_of(text);
    int first = -1, second = -1;
    // 26 and 27 are the lengths of the two searched texts, so that the scan starts at the index
    // itself.
    std::sscanf(text.c_str() + text.find("E2E first 1280 1024 index ") + 26, "%d", &first);
    std::sscanf(text.c_str() + text.find("E2E second 1280 1024 index ") + 27, "%d", &second);
    EXPECT_NE(text.find("E2E first 1280 1024 index "), std::string::npos) << tail_of(text);
    EXPECT_GT(second, first) << "the image index grows";
    // Red also checks the channel order: with red and blue exchanged the line would read 0 0 255.
    EXPECT_EQ(count_of(text, "# LUA : E2E pixel 255 0 0"), 1) << "at " << px << "," << py << "\n" << tail_of(text);
    // The crop leaves 1280 - 200 = 1080 columns, cut to 33 blocks of 32, which is 1056; the rows
    // are not cut to blocks, so 1024 - 200 = 824 stay.
    EXPECT_EQ(count_of(text, "# LUA : E2E cropped 1056 824 index "), 1) << tail_of(text);

    // The values looked for are those the script set while the program ran, so they show that the
    // quit saved the live settings.
    const std::string settings = read_text(user + "/shows/show1/grpA/fx_a.capture_display_ui");
    EXPECT_NE(settings.find("capture_display_ui ( Version 0 )"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\tcrop = ON ;\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\tleft = 100 ;\n"), std::string::npos) << settings;
}

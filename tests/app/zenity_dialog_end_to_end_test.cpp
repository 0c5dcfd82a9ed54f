// The real file dialog of a machine set up by scripts/deps.sh: the main
// menu's "Open" list starts zenity, the user types the name of a light group
// into its window and the program loads it; "Save as" starts zenity again and
// the program writes the light group under the name typed there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/display_required.h"
#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The window of that title on the display now; empty when none.
std::string window_of(const std::string& display, const std::string& title)
{
    std::string out;
    if (run_x_tool(display, {"xdotool", "search", "--name", title}, &out) != 0)
        return "";
    return out.substr(0, out.find('\n'));
}

// Waits for the dialog window of that title; its id, empty when none came.
std::string dialog_window(child_process& program, const std::string& display, const std::string& title)
{
    std::string id;
    wait_until(program, 30, [&] { return !(id = window_of(display, title)).empty(); }, 200);
    return id;
}

// Types a full path into the dialog and chooses it: focus, the location
// field (Ctrl+L opens it on an open dialog; the name field of a save dialog
// has the focus already), the text, then Return until the window closes
// (the first one may only close the field's completion list). On a loaded
// machine the dialog may be found before it is mapped (the focus is then
// refused: it is asked again until it is taken), and a dialog still laying
// out its widgets when the keys come loses them and stays open: the whole
// entry is made again, each time at a slower pace, until the deadline.
bool type_into_dialog(child_process& program, const std::string& display, const std::string& window,
                      const std::string& title, const std::string& path, bool save)
{
    const auto t0 = clock_type::now();
    int entries = 0;
    while (seconds_since(t0) < 120 && program.running()) {
        if (xdotool(display, {"windowfocus", "--sync", window}) != 0) {
            if (window_of(display, title).empty())
                return entries > 0;
            sleep_ms(200);
            continue;
        }
        entries++;
        sleep_ms(300 * std::min(entries, 10));  // the keys' pace: a later entry waits longer for the widgets
        if (xdotool(display, {"key", "--delay", "60", save ? "ctrl+a" : "ctrl+l"}) != 0 ||
            xdotool(display, {"type", "--delay", "20", path}) != 0)
            continue;
        for (int attempt = 0; attempt < 3; attempt++) {
            xdotool(display, {"key", "Return"});
            if (wait_until(program, 2 + 2 * attempt, [&] { return window_of(display, title).empty(); }, 100))
                return true;
        }
    }
    return false;
}

}  // namespace

TEST(ZenityDialogEndToEnd, OpenAndSaveALightGroupThroughTheRealDialog)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string log = folder.log();
    const std::string in = folder.path() + "/stage.lightg";
    const std::string out = folder.path() + "/stage_saved.lightg";
    write_text(in, "lights ( Version 0 )\n\t{\n\tintensity_factor = 0.375 ;\n\ttwo_side = ON ;\n\t}\n");

    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));

    // Main menu "Open" (1st item), "Light Group..." (13th of its list).
    ASSERT_TRUE(main_menu_choose(quorvel, display, 1, 13)) << tail_of(read_text(log));
    const std::string open = dialog_window(quorvel, display, "Open Light Group");
    ASSERT_FALSE(open.empty()) << "no zenity window" << tail_of(read_text(log));
    ASSERT_TRUE(type_into_dialog(quorvel, display, open, "Open Light Group", in, false)) << "the dialog stays open";
    sleep_ms(500);  // the load is applied at a frame start

    // Main menu "Save as" (2nd item), "Light Group..." (10th of its list).
    ASSERT_TRUE(main_menu_choose(quorvel, display, 2, 10)) << tail_of(read_text(log));
    const std::string save = dialog_window(quorvel, display, "Save Light Group");
    ASSERT_FALSE(save.empty()) << "no zenity window" << tail_of(read_text(log));
    ASSERT_TRUE(type_into_dialog(quorvel, display, save, "Save Light Group", out, true)) << "the dialog stays open";
    ASSERT_TRUE(wait_until(quorvel, 20, [&] { return fs::exists(out) && fs::file_size(out) > 0; }))
        << tail_of(read_text(log));
    sleep_ms(300);

    const std::string saved = read_text(out);
    EXPECT_EQ(saved.rfind("lights (", 0), 0u) << saved;
    EXPECT_NE(saved.find("intensity_factor = 0.375"), std::string::npos) << "the light group that was opened\n"
                                                                          << saved;
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "can't start the dialog program"), 0) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

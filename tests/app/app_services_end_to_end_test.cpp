// The application services as a user meets them in the real program, each
// run under an Xvfb of its own: the window placement kept from one run to
// the next, keep-awake while the program runs, and monitor changes reaching
// the program as display-change records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <regex>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

namespace {

// A number that xwininfo prints after a label ("  Width: 400").
int xwininfo_value(const std::string& info, const std::string& label)
{
    const std::size_t at = info.find(label);
    if (at == std::string::npos)
        return INT32_MIN;
    return std::atoi(info.c_str() + at + label.size());
}

std::string find_file(const std::string& folder, const std::string& name)
{
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error)
            break;
        if (it->path().filename() == name)
            return it->path().string();
    }
    return "";
}

}  // namespace

// Move and size the window as a user would, then end the program: with
// Escape twice, or by a user script's qvk.os.exit(false, false). Either way
// it ends with status 0 and no error line, the placement file is written
// (44 bytes, starting with its length 44) and the next run puts the window
// back there.
struct placement_case {
    const char* name;
    bool script_exit;  // the end by the script's exit, not by Escape twice
};

void PrintTo(const placement_case& c, std::ostream* os)
{
    *os << c.name;
}

class WindowPlacementEndToEnd : public ::testing::TestWithParam<placement_case> {};

TEST_P(WindowPlacementEndToEnd, WindowPlacementIsKeptAcrossRuns)
{
    const placement_case c = GetParam();
    QVK_E2E_OPEN(server, run);
    const std::string& display = server.name();
    // A windowed start (window mode 11): a full-screen window keeps no placement.
    write_text(user_folder_of(run.start()) + "/default.pref_start",
               "pref_start ( Version 0 )\n\t{\n\tcamera_format = 11 ;\n\t}\n");
    const std::string trigger = run.path() + "/exit_now";
    // The script's hook holds the start until the test writes the trigger.
    if (c.script_exit)
        run.set_script(quit_on_file_script(trigger, "exit script waiting"));
    {
        child_process program({binary()}, run.start(), run.log(), display);
        ASSERT_TRUE(window_seen(program, display, 60)) << read_text(run.log());
        ASSERT_TRUE(log_shows(program, run.log(), c.script_exit ? "exit script waiting" : "Jump to main loop", 60))
            << read_text(run.log());
        ASSERT_EQ(run_x_tool(display, {"xdotool", "search", "--classname", "^quorvel$", "windowmove", "--sync", "130",
                                       "90", "windowsize", "--sync", "420", "310"}),
                  0);
        sleep_ms(500);
        if (c.script_exit) {
            write_text(trigger, "now\n");
            ASSERT_TRUE(program.wait(60 * machine_load_factor())) << tail_of(read_text(run.log()));
        } else {
            ASSERT_TRUE(double_escape_until_end(program, display, 20, 250, 200)) << read_text(run.log());
        }
        EXPECT_EQ(program.exit_code(), 0);
    }
    const std::string first_log = read_text(run.log());
    EXPECT_EQ(unexpected_errors(first_log), 0) << tail_of(first_log);
    EXPECT_EQ(count_of(first_log, "no instance"), 0) << tail_of(first_log);
    const std::string placement = find_file(run.start(), "Quorvel.WinPos");
    ASSERT_FALSE(placement.empty()) << tail_of(first_log);
    const std::string bytes = read_text(placement);
    ASSERT_EQ(bytes.size(), 44u);
    uint32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    EXPECT_EQ(length, 44u);

    // The next run: the window comes up where it was left.
    if (c.script_exit)
        run.set_script("");
    child_process program({binary()}, run.start(), run.log(), display);
    ASSERT_TRUE(window_seen(program, display, 60)) << read_text(run.log());
    ASSERT_TRUE(log_shows(program, run.log(), "Jump to main loop", 60)) << read_text(run.log());
    sleep_ms(300);
    std::string id;
    ASSERT_EQ(run_x_tool(display, {"xdotool", "search", "--classname", "^quorvel$"}, &id), 0);
    std::string info;
    ASSERT_EQ(run_x_tool(display, {"xwininfo", "-id", id.substr(0, id.find('\n'))}, &info), 0);
    EXPECT_EQ(xwininfo_value(info, "Absolute upper-left X:"), 130) << info;
    EXPECT_EQ(xwininfo_value(info, "Absolute upper-left Y:"), 90) << info;
    EXPECT_EQ(xwininfo_value(info, "Width:"), 420) << info;
    EXPECT_EQ(xwininfo_value(info, "Height:"), 310) << info;
    ASSERT_TRUE(double_escape_until_end(program, display, 20, 250, 200)) << read_text(run.log());
    EXPECT_EQ(program.exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, WindowPlacementEndToEnd,
                         ::testing::Values(placement_case{"EscapeTwice", false}, placement_case{"ScriptExit", true}),
                         [](const ::testing::TestParamInfo<placement_case>& info) {
                             return std::string(info.param.name);
                         });

// With keep_system_awake and keep_display_on in the starting preferences,
// the screen saver is off while the program runs (xset q shows a zero
// time-out) and back as it was after the quit. Xvfb has no DPMS: the DPMS
// line stays "does not have".
TEST(AppServicesEndToEnd, KeepAwakeHoldsTheScreenSaverWhileRunning)
{
    QVK_E2E_OPEN(server, run);
    const std::string& display = server.name();
    write_text(user_folder_of(run.start()) + "/default.pref_start",
               "pref_start ( Version 0 )\n\t{\n\tkeep_system_awake = ON ;\n\tkeep_display_on = ON ;\n\t}\n");
    const std::regex timeout_re("timeout:\\s+(\\d+)");
    // -1 when xset got no answer; a loaded machine can make one query fail,
    // so each read tries a few times before it gives up.
    auto saver_timeout = [&]() {
        for (int tries = 0; tries < 20; tries++) {
            std::string q;
            run_x_tool(display, {"xset", "q"}, &q);
            std::smatch m;
            if (std::regex_search(q, m, timeout_re))
                return std::atoi(m[1].str().c_str());
            sleep_ms(100);
        }
        return -1;
    };
    // A server just started may not answer yet on a loaded machine.
    int before = saver_timeout();
    for (int tries = 0; tries < 50 && before <= 0; tries++) {
        sleep_ms(100);
        before = saver_timeout();
    }
    ASSERT_GT(before, 0);

    child_process program({binary()}, run.start(), run.log(), display);
    ASSERT_TRUE(window_seen(program, display, 60)) << read_text(run.log());
    ASSERT_TRUE(log_shows(program, run.log(), "Jump to main loop", 60)) << read_text(run.log());
    EXPECT_EQ(saver_timeout(), 0);
    ASSERT_TRUE(double_escape_until_end(program, display, 20)) << read_text(run.log());
    EXPECT_EQ(program.exit_code(), 0);
    EXPECT_EQ(saver_timeout(), before);
    EXPECT_EQ(count_of(read_text(run.log()), "keep_awake_clear() back to the plain state"), 1);
}

// A monitor change on the running program's display becomes a
// display-change record and the program reads the monitors again. This
// Xvfb offers one size only, so the change is the output switched off and
// on again (a resize to the same size is no change and sends nothing).
TEST(AppServicesEndToEnd, MonitorChangeReachesTheProgram)
{
    QVK_E2E_OPEN(server, run);
    const std::string& display = server.name();
    child_process program({binary()}, run.start(), run.log(), display);
    ASSERT_TRUE(window_seen(program, display, 60)) << read_text(run.log());
    ASSERT_TRUE(log_shows(program, run.log(), "Jump to main loop", 60)) << read_text(run.log());
    EXPECT_EQ(count_of(read_text(run.log()), "Monitors changed"), 0);
    run_x_tool(display, {"xrandr", "--output", "screen", "--off"});
    ASSERT_EQ(run_x_tool(display, {"xrandr", "--output", "screen", "--auto"}), 0);
    EXPECT_TRUE(log_shows(program, run.log(), "Monitors changed: 1 monitor(s), desktop 1280 x 1024", 10))
        << read_text(run.log());
    ASSERT_TRUE(double_escape_until_end(program, display, 20)) << read_text(run.log());
    EXPECT_EQ(program.exit_code(), 0);
}

// Edit mode on (CTRL+E), then Escape twice: the master instance saves the
// environment into the user folder; with `master` off in "pref.net" it
// quits without saving; a malformed "pref.net" is reported and the hub keeps
// its initial settings (not master: no save).
TEST(AppServicesEndToEnd, DoubleEscapeInEditModeSavesOnTheMasterOnly)
{
    struct save_case {
        const char* label;
        const char* pref_net;  // null: the shipped file
        bool saved;
        bool reported;
        const char* line;  // a line the settings print, or null
    } cases[] = {
        {"shipped settings: master", nullptr, true, false, nullptr},
        {"not master", "net ( Version 0 )\n\t{\n\tmaster = OFF ;\n\t}\n", false, false, nullptr},
        {"master by host id",
         "net ( Version 0 )\n\t{\n\tuse_ip_as_host_id = OFF ;\n\thost_id = 5 ;\n\thost_id_set_master = 5 ;\n\t}\n",
         true, false, "host_id set_master -> Master"},
        {"malformed", "master = ON ;\n", false, true, nullptr},
    };
    for (const save_case& c : cases) {
        SCOPED_TRACE(c.label);
        QVK_E2E_OPEN(server, run);
        const std::string& display = server.name();
        const std::string net_file = run.start() + "/QVKKernel/Dev/QVKUser/net/pref.net";
        if (c.pref_net)
            write_text(net_file, c.pref_net);
        const std::string user = user_folder_of(run.start());
        ASSERT_FALSE(fs::exists(user + "/default.pref"));

        child_process program({binary()}, run.start(), run.log(), display);
        ASSERT_TRUE(window_seen(program, display, 60)) << read_text(run.log());
        ASSERT_TRUE(log_shows(program, run.log(), "Jump to main loop", 60)) << read_text(run.log());
        ASSERT_TRUE(edit_mode_on(program, display, run.log(), 200, 200, 60 * SANITIZER_SLOWER))
            << read_text(run.log());
        ASSERT_TRUE(double_escape_until_end(program, display, 30 * SANITIZER_SLOWER)) << read_text(run.log());
        EXPECT_EQ(program.exit_code(), 0);
        const std::string text = read_text(run.log());
        EXPECT_EQ(count_of(text, "Environment saved"), c.saved ? 1 : 0) << text;
        EXPECT_EQ(fs::exists(user + "/default.pref"), c.saved);
        // The box prints its text (and the scripted box echoes it).
        EXPECT_EQ(count_of(text, "Can't read \"pref.net\"") > 0, c.reported);
        if (c.line) {
            EXPECT_EQ(count_of(text, c.line), 1) << c.line;
        }
    }
}

// The screen mode asked by the starting preferences, through XRandR: the
// screen's own size and rate are set; a colour depth other than the
// screen's can't be, and the start says so and goes on.
TEST(AppServicesEndToEnd, ScreenModeAskedAtStart)
{
    struct mode_case {
        const char* label;
        const char* rows;
        const char* line;
    } cases[] = {
        {"size of the screen",
         "screen_change_force = ON ;\n\tscreen_size_force = ON ;\n\tscreen_width = 1280 ;\n\tscreen_height = 1024 ;\n\t",
         "screen changes succeeded"},
        {"a size the screen has no mode for",
         "screen_change_force = ON ;\n\tscreen_size_force = ON ;\n\tscreen_width = 1000 ;\n\tscreen_height = 700 ;\n\t",
         "Could not change screen"},
        {"colour depth",
         "screen_change_force = ON ;\n\tscreen_bits_per_pixel_force = ON ;\n\tscreen_bits_per_pixel_nb = 16 ;\n\t",
         "Could not change screen"},
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.label);
        QVK_E2E_OPEN(server, run);
        const std::string& display = server.name();
        write_text(user_folder_of(run.start()) + "/default.pref_start",
                   std::string("pref_start ( Version 0 )\n\t{\n\t") + c.rows + "}\n");
        child_process program({binary()}, run.start(), run.log(), display);
        ASSERT_TRUE(window_seen(program, display, 60)) << read_text(run.log());
        ASSERT_TRUE(log_shows(program, run.log(), "Jump to main loop", 60)) << read_text(run.log());
        ASSERT_TRUE(double_escape_until_end(program, display, 20)) << read_text(run.log());
        EXPECT_EQ(program.exit_code(), 0);
        EXPECT_EQ(count_of(read_text(run.log()), c.line), 1) << read_text(run.log());
    }
}

// Clean render keeps the render area at the window mode's size beside the
// overlay: a windowed SVGA mode (800 x 600) applied again after full screen
// makes the window 600 high without clean render and taller by the
// information panel with it, at the same width (the focus panel stays over
// the area without clean_focus).
TEST(AppServicesEndToEnd, CleanRenderGrowsTheWindowByTheInformationPanel)
{
    struct clean_case {
        const char* label;
        const char* clean_render;
        bool taller;
    } cases[] = {
        {"without clean render", "OFF", false},
        {"with clean render", "ON", true},
    };
    for (const clean_case& c : cases) {
        SCOPED_TRACE(c.label);
        QVK_E2E_OPEN(server, folder);
        const std::string& display = server.name();
        write_text(folder.user() + "/default.pref_start",
                   "pref_start ( Version 0 )\n\t{\n\tcamera_format = 2 ;\n\tcamera_format_last = 11 ;\n\t}\n");
        write_text(folder.user() + "/default.pref",
                   std::string("pref ( Version 0 )\n\t{\n\tclean_render = ") + c.clean_render +
                       " ;\n\tclean_focus = OFF ;\n\t}\n");
        write_text(folder.user() + "/default.dadozidi",
                   "dadozidi ( Version 0 )\n\t{\n\tDraw_Info = ON ;\n\tDraw_Focus = ON ;\n\t}\n");
        // Full screen, then back to the windowed mode it came from.
        folder.set_script("frames = (frames or 0) + 1\n"
                          "if frames == 20 then qvk.do_action(14) end\n"
                          "if frames == 30 then qvk.do_action(14) end\n"
                          "if frames == 45 then qvk.print('E2E windowed again') end\n");
        child_process program({binary()}, folder.start(), folder.log(), display);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, folder.log(), "E2E windowed again", 90)) << tail_of(read_text(folder.log()));
        std::string id;
        ASSERT_EQ(run_x_tool(display, {"xdotool", "search", "--classname", "^quorvel$"}, &id), 0);
        std::string info;
        ASSERT_EQ(run_x_tool(display, {"xwininfo", "-id", id.substr(0, id.find('\n'))}, &info), 0);
        EXPECT_EQ(xwininfo_value(info, "Width:"), 800) << info;
        const int height = xwininfo_value(info, "Height:");
        if (c.taller)
            EXPECT_GT(height, 600) << info;
        else
            EXPECT_EQ(height, 600) << info;
        ASSERT_TRUE(double_escape_until_end(program, display, 30)) << tail_of(read_text(folder.log()));
        EXPECT_EQ(program.exit_code(), 0);
    }
}

namespace {

// The last "E2E visible <word>" line of the log ("" before the first).
std::string last_visible(const std::string& log)
{
    const std::string key = "E2E visible ";
    const std::size_t at = log.rfind(key);
    if (at == std::string::npos)
        return "";
    const std::size_t end = log.find_first_of(" \n", at + key.size());
    return log.substr(at + key.size(), end - at - key.size());
}

// Two window points that the script finds: one over the focus panel, one in
// the render area away from both panels.
const char* const CURSOR_SCRIPT = R"LUA(
frames = (frames or 0) + 1
if frames == 10 then
  for y = 5, 595, 10 do
    for x = 5, 795, 10 do
      local over = qvk.dadozidi.is_in(x, y)
      if over and focus_x == nil and qvk.dadozidi.is_in_focus(x, y) then focus_x, focus_y = x, y end
      if not over and x > 400 and render_x == nil then render_x, render_y = x, y end
    end
  end
  qvk.print(string.format('E2E points %d %d %d %d', focus_x or -1, focus_y or -1, render_x or -1, render_y or -1))
end
if frames > 10 and frames % 5 == 0 then
  qvk.print('E2E visible ' .. tostring(param.get(qvk.obj.get_from_top_by_class('pref'), 'cursor_visible')) .. ' at ' .. frames)
end
)LUA";

}  // namespace

// cursor_hide_in_render hides the pointer over the render area only: over
// the overlay's focus panel it stays shown.
TEST(AppServicesEndToEnd, CursorHiddenInTheRenderAreaShownOverTheOverlay)
{
    QVK_E2E_OPEN(server, folder);
    const std::string& display = server.name();
    write_text(folder.user() + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tcamera_format = 2 ;\n\t}\n");
    write_text(folder.user() + "/default.pref", "pref ( Version 0 )\n\t{\n\tcursor_hide_in_render = ON ;\n\t}\n");
    write_text(folder.user() + "/default.dadozidi", "dadozidi ( Version 0 )\n\t{\n\tDraw_Focus = ON ;\n\t}\n");
    folder.set_script(CURSOR_SCRIPT);
    child_process program({binary()}, folder.start(), folder.log(), display);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, folder.log(), "E2E points", 90)) << tail_of(read_text(folder.log()));
    int fx = -1, fy = -1, rx = -1, ry = -1;
    {
        const std::string log = read_text(folder.log());
        const std::size_t at = log.find("E2E points ");
        ASSERT_EQ(std::sscanf(log.c_str() + at, "E2E points %d %d %d %d", &fx, &fy, &rx, &ry), 4);
    }
    ASSERT_GE(fx, 0) << "no point over the focus panel";
    ASSERT_GE(rx, 0) << "no point in the render area";
    std::string id;
    ASSERT_EQ(run_x_tool(display, {"xdotool", "search", "--classname", "^quorvel$"}, &id), 0);
    id = id.substr(0, id.find('\n'));

    struct point_case {
        const char* label;
        int x, y;
        const char* visible;
    } cases[] = {
        {"in the render area", rx, ry, "0"},
        {"over the focus panel", fx, fy, "1"},
        {"back in the render area", rx, ry, "0"},
    };
    for (const point_case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(xdotool(display, {"mousemove", "--window", id, std::to_string(c.x), std::to_string(c.y)}), 0);
        EXPECT_TRUE(wait_until(program, 20, [&] {
            xdotool(display, {"mousemove_relative", "--", "1", "0"});
            xdotool(display, {"mousemove_relative", "--", "-1", "0"});
            return last_visible(read_text(folder.log())) == c.visible;
        }, 300)) << last_visible(read_text(folder.log())) << "\n" << tail_of(read_text(folder.log()));
    }
    ASSERT_TRUE(double_escape_until_end(program, display, 30)) << tail_of(read_text(folder.log()));
    EXPECT_EQ(program.exit_code(), 0);
}

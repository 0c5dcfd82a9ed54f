/*
 * Checks the window-size modes in three layers: the scaled sizes and names, the monitor choice
 * with the rectangle it selects, and the switching of a real window. The modes keep their state in
 * process-wide variables, so the base fixture saves those variables, sets a known start and puts
 * them back. The live fixture builds on it with a temporary folder, a main window and three small
 * made-up monitors. Its tests change the globals, call a mode function, then compare the window's
 * rectangle and the globals with worked values. Tests that need an X display take the
 * missing-display path when none can be had.
 */
#include <gtest/gtest.h>

#include "common/xvfb_server.h"
#include "common/display_required.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/start_settings.h"
#include "app/thread/window_modes.h"
#include "app/input/mouse.h"
#include "base/print_probe.h"
#include "files/file.h"
#include "platform/monitors.h"
#include "platform/system_window.h"
#include "ui/overlay.h"

extern char** environ;

// Window-size modes, the monitor choice and the full-screen rectangle; the
// switching tests drive a real window on the X display (xvfb-run).
namespace {

// The process-wide values the modes read and write, restored after each test.
class WindowModes : public ::testing::Test {
protected:
    // Besides saving, this sets the start the expected rectangles count on. With zero borders a
    // windowed rectangle begins exactly at window_cam_format_x and window_cam_format_y. With the
    // first-apply flag off, a windowed apply takes its size from the mode and not from a stored
    // placement.
    void SetUp() override
    {
        saved_format = camera_format;
        saved_last = camera_format_last;
        saved_factor = camera_format_factor;
        saved_custom_factor = camera_format_custom_factor;
        saved_custom_x = camera_format_custom_x;
        saved_custom_y = camera_format_custom_y;
        saved_choice = fullscreen_mode;
        saved_clean_render = clean_render;
        saved_clean_focus = clean_focus;
        saved_x = window_cam_format_x;
        saved_y = window_cam_format_y;
        saved_border_x = window_border_x;
        saved_border_y = window_border_y;
        saved_info = overlay_state.info;
        saved_focus_x = ui_overlay.focus_x;
        saved_focus_width = ui_overlay.focus_width;
        window_border_x = 0;
        window_border_y = 0;
        window_mode_first_apply_set(false);
    }
    void TearDown() override
    {
        camera_format = saved_format;
        camera_format_last = saved_last;
        camera_format_factor = saved_factor;
        camera_format_custom_factor = saved_custom_factor;
        camera_format_custom_x = saved_custom_x;
        camera_format_custom_y = saved_custom_y;
        fullscreen_mode = saved_choice;
        clean_render = saved_clean_render;
        clean_focus = saved_clean_focus;
        window_cam_format_x = saved_x;
        window_cam_format_y = saved_y;
        window_border_x = saved_border_x;
        window_border_y = saved_border_y;
        overlay_state.info = saved_info;
        ui_overlay.focus_x = saved_focus_x;
        ui_overlay.focus_width = saved_focus_width;
        // The modes read the list through the pointer they were given, and the tests pass lists
        // that live no longer than the test, so the pointer has to be dropped here.
        window_modes_set_monitors(nullptr);
        // The flag is not saved in SetUp; it is put to true whatever it was before.
        window_mode_first_apply_set(true);
    }

    INT32 saved_format, saved_last, saved_custom_x, saved_custom_y, saved_x, saved_y, saved_border_x,
        saved_border_y;
    FLOAT32 saved_factor, saved_custom_factor;
    UINT32 saved_choice;
    bool saved_clean_render, saved_clean_focus;
    overlay_rect saved_info;
    FLOAT32 saved_focus_x, saved_focus_width;
};

// Three monitors side by side, the middle one lower.
monitor_list three_monitors()
{
    // Here the desktop is 4000 by 1124: the right edge is 3200 + 800, and the bottom is that of
    // the lowered middle monitor, 100 + 1024.
    monitor_list list;
    list.set({monitor_record_make(0, 0, 1920, 1080), monitor_record_make(1920, 100, 1280, 1024),
              monitor_record_make(3200, 0, 800, 600)});
    return list;
}

// Holds a width and a height, not a right and a bottom edge. The equality serves EXPECT_EQ, and
// the stream operator below makes a failed comparison readable.
struct rect {
    INT32 x, y, w, h;
    bool operator==(const rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& out, const rect& r)
{
    return out << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

bool have_display()
{
    // An unset or empty DISPLAY answers no before any connection is tried.
    const char* name = getenv("DISPLAY");
    return name && *name && system_display() != nullptr;
}

// A main window for the switching tests, in a folder of its own.
class WindowModesLive : public WindowModes {
protected:
    // The base SetUp runs first so that the globals are saved before this one changes them.
    // GoogleTest calls TearDown even when SetUp stops early, so each step leaves the members in a
    // state TearDown can handle: a null window and an empty folder mean there is nothing to undo.
    void SetUp() override
    {
        WindowModes::SetUp();
        file_placement_plug();  // as the program's start does
        if (!have_display())
            QVK_DISPLAY_MISSING("no X display");
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters
        // in place.
        char pattern[] = "/tmp/qvk_modes_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The old directory must be read before the chdir, since TearDown returns to it.
        ASSERT_TRUE(getcwd(previous, sizeof previous) != nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        window = new system_window(10, 10, 100, 100);
        ASSERT_TRUE(window->init());
        system_window::set_main_window(window);
        // Monitors inside the Xvfb screen.
        list.set({monitor_record_make(0, 0, 400, 300), monitor_record_make(400, 0, 300, 200),
                  monitor_record_make(700, 50, 200, 150)});
        // The address of the member is handed over, so a test can edit list afterwards and the
        // modes see the change.
        window_modes_set_monitors(&list);
        // The common start: windowed mode 3, with 11 as the mode before it, and monitor 1 as the
        // full-screen choice. At a quarter, mode 3 is 1024 * 0.25 = 256 by 768 * 0.25 = 192.
        camera_format = 3;
        camera_format_last = 11;
        fullscreen_mode = 1;
        camera_format_factor = 0.25f;
        window_cam_format_x = 16;
        window_cam_format_y = 24;
    }
    void TearDown() override
    {
        // The main window is unregistered before it is deleted, so the program's pointer never
        // refers to a destroyed window.
        system_window::set_main_window(nullptr);
        delete window;
        if (!folder.empty()) {
            // The process leaves the folder before it is removed; otherwise later tests would run
            // in a directory that no longer exists.
            if (chdir(previous) != 0)
                ADD_FAILURE() << "can't go back to " << previous;
            std::filesystem::remove_all(folder);
        }
        WindowModes::TearDown();
    }

    rect window_rect()
    {
        // Starts from an impossible rectangle, so a get_rect that fills in nothing can't match an
        // expected value by chance.
        rect r = {-1, -1, -1, -1};
        EXPECT_TRUE(window->get_rect(r.x, r.y, r.w, r.h));
        return r;
    }

    std::string folder;
    char previous[4096] = {};
    system_window* window = nullptr;
    monitor_list list;
};


}  // namespace

// ---------------------------------------------------------------------------
// Sizes and names

TEST_F(WindowModes, ScaledSizes)
{
    struct row {
        INT32 mode;
        FLOAT32 factor, custom_factor;
        INT32 custom_x, custom_y;
        INT32 width, height;
    };
    // Rows pair a mode with both factors to show which one counts. Mode 3 gives 1024 * 1.5 = 1536;
    // mode 0 stays 320 by 240 despite a custom factor of 9; mode 23 gives 300 * 1.5 = 450 and
    // ignores the 3.0. Full screen (24) and numbers outside the table have no size of their own
    // and give 0.
    const row rows[] = {
        {3, 1.5f, 1.0f, 0, 0, 1536, 1152},
        {23, 1.0f, 2.0f, 300, 400, 600, 800},
        {23, 3.0f, 1.5f, 300, 400, 450, 600},  // mode 23 takes its own factor
        {14, 1.1f, 1.0f, 0, 0, 710, 534},      // 710.6 and 534.6 truncated
        {0, 1.0f, 9.0f, 0, 0, 320, 240},
        {22, 0.5f, 1.0f, 0, 0, 640, 480},
        {24, 1.0f, 1.0f, 0, 0, 0, 0},
        {-1, 1.0f, 1.0f, 0, 0, 0, 0},
        {25, 1.0f, 1.0f, 0, 0, 0, 0},
    };
    for (const row& r : rows) {
        camera_format_factor = r.factor;
        camera_format_custom_factor = r.custom_factor;
        camera_format_custom_x = r.custom_x;
        camera_format_custom_y = r.custom_y;
        EXPECT_EQ(window_mode_width(r.mode), r.width) << "mode " << r.mode;
        EXPECT_EQ(window_mode_height(r.mode), r.height) << "mode " << r.mode;
    }
    // Without an argument the functions take the mode from camera_format.
    camera_format = 3;
    camera_format_factor = 1.5f;
    EXPECT_EQ(window_mode_width(), 1536);
    EXPECT_EQ(window_mode_height(), 1152);
}

// Before the preferences object gives the custom format its row's start
// value, the custom mode is 300 by 400 (every case puts back what it set).
TEST_F(WindowModes, TheCustomModeIs300By400BeforeThePreferences)
{
    // Nothing is set here, so the initial globals are read. A custom factor left at 2 by an
    // earlier test would turn this into 600 by 800.
    EXPECT_EQ(window_mode_width(WINDOW_MODE_CUSTOM), 300);
    EXPECT_EQ(window_mode_height(WINDOW_MODE_CUSTOM), 400);
}

TEST_F(WindowModes, TableAndNames)
{
    EXPECT_STREQ(window_mode_name(0), "Vga low");
    EXPECT_STREQ(window_mode_name(12), "Pal Impact Video");
    EXPECT_STREQ(window_mode_name(19), "Square");
    EXPECT_STREQ(window_mode_name(23), "Custom");
    EXPECT_STREQ(window_mode_name(24), "Full Screen");
    EXPECT_STREQ(window_mode_name(25), "");
    EXPECT_STREQ(window_mode_name(-1), "");
    // A row's position must equal its mode number; this catches a row added or moved out of order.
    for (INT32 i = 0; i < WINDOW_MODE_NB; i++)
        EXPECT_EQ(window_size_table[i].mode, i);
    EXPECT_EQ(window_size_table[9].width, 2560);
    EXPECT_EQ(window_size_table[9].height, 1440);
    EXPECT_EQ(fullscreen_mode_address(), &fullscreen_mode);
}

// ---------------------------------------------------------------------------
// Monitor choice

TEST_F(WindowModes, ChoiceValidation)
{
    struct row {
        INT32 choice, monitors, expected;
    };
    // The expected values follow a wrap over the number of choices. Three monitors have seven
    // choices, so 7 becomes 0, -1 becomes 6, and -8 becomes -8 + 14 = 6. Four monitors have nine,
    // the desktop, four single monitors and four pairs, so -2 becomes 7.
    const row rows[] = {
        {0, 1, 0}, {5, 1, 0}, {-1, 1, 0},                 // one monitor: always the desktop
        {2, 2, 2}, {3, 2, 0}, {-1, 2, 2},                 // two: 0, 1, 2
        {6, 3, 6}, {7, 3, 0}, {-1, 3, 6}, {-8, 3, 6},     // three: 0 to 6
        {9, 4, 0}, {8, 4, 8}, {-2, 4, 7},                 // four: 0 to 8
    };
    for (const row& r : rows)
        EXPECT_EQ(fullscreen_choice_validate(r.choice, r.monitors), r.expected)
            << r.choice << " of " << r.monitors;

    print_probe one;
    fullscreen_choice_validate(3, 1);
    EXPECT_TRUE(one.has("ask fullscreen_mode when only one monitor : will be full screen"));
    // The messages give the index as asked, before wrapping, then the one used. The 6 in "nb mode
    // used" is the highest choice, not the count of seven.
    print_probe three;
    fullscreen_choice_validate(-1, 3);
    EXPECT_TRUE(three.has("ask fullscreen_mode index -1 / 3"));
    EXPECT_TRUE(three.has("nb mode used 6"));
    EXPECT_TRUE(three.has("s_fullscreen_mode used is 6"));
}

TEST_F(WindowModes, RectangleOfEachChoice)
{
    monitor_list list = three_monitors();
    // A pair is the box around both monitors, gaps included. Choice 5 runs from x 1920 to 4000, so
    // 2080 wide, and from y 0 to 1124. Choice 6 spans the full 4000 but is 1080 high, because the
    // lower middle monitor is not part of the pair.
    const rect expected[] = {
        {0, 0, 4000, 1124},    // 0: the desktop
        {0, 0, 1920, 1080},    // 1
        {1920, 100, 1280, 1024},
        {3200, 0, 800, 600},
        {0, 0, 3200, 1124},    // 4: monitors 1 and 2
        {1920, 0, 2080, 1124}, // 5: monitors 2 and 3
        {0, 0, 4000, 1080},    // 6: monitors 3 and 1
    };
    for (INT32 c = 0; c < 7; c++) {
        rect r = {0, 0, 0, 0};
        ASSERT_TRUE(fullscreen_rect_of(list, c, r.x, r.y, r.w, r.h)) << c;
        EXPECT_EQ(r, expected[c]) << "choice " << c;
    }

    // One monitor: the desktop whatever the choice.
    monitor_list single;
    single.set({monitor_record_make(0, 0, 800, 600)});
    rect r = {0, 0, 0, 0};
    ASSERT_TRUE(fullscreen_rect_of(single, 3, r.x, r.y, r.w, r.h));
    EXPECT_EQ(r, (rect{0, 0, 800, 600}));

    // Pairs need three monitors; a removed monitor leaves an empty record.
    monitor_list two;
    two.set({monitor_record_make(0, 0, 800, 600), monitor_record_make(800, 0, 800, 600)});
    for (INT32 c : {3, 4, 9}) {
        // A new probe for each choice, so each refusal has to print its own message.
        print_probe probe;
        EXPECT_FALSE(fullscreen_rect_of(two, c, r.x, r.y, r.w, r.h)) << c;
        EXPECT_TRUE(probe.has("rect for full screen is invalid"));
    }
    // With no monitors even choice 0, the desktop, has no rectangle.
    monitor_list empty;
    empty.clear();
    print_probe probe;
    EXPECT_FALSE(fullscreen_rect_of(empty, 0, r.x, r.y, r.w, r.h));
    EXPECT_TRUE(probe.has("rect for full screen is invalid"));
}

// Takes the monitor list from a real X server with three screens instead of made-up records, then
// checks the stepping and the rectangles against it.
TEST_F(WindowModes, ThreeXineramaScreensGiveSevenChoices)
{
    xvfb_server server({"640x480x24", "800x600x24", "1024x768x24"}, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    monitor_list list;
    ASSERT_TRUE(monitors_enumerate_display(server.name().c_str(), list));
    ASSERT_EQ(list.count, 3);
    window_modes_set_monitors(&list);

    // Stepping goes through 0..6 and wraps, both ways (no window: the modes
    // still change).
    fullscreen_mode = 0;
    // Eight steps are one more than the seven choices, so both the wrap and the step after it are
    // seen.
    std::vector<INT32> forward, backward;
    for (int i = 0; i < 8; i++)
        forward.push_back(fullscreen_mode_next());
    EXPECT_EQ(forward, (std::vector<INT32>{1, 2, 3, 4, 5, 6, 0, 1}));
    fullscreen_mode = 0;
    for (int i = 0; i < 8; i++)
        backward.push_back(fullscreen_mode_previous());
    EXPECT_EQ(backward, (std::vector<INT32>{6, 5, 4, 3, 2, 1, 0, 6}));
    EXPECT_EQ(camera_format, WINDOW_MODE_FULLSCREEN);

    // The heads' rectangles: choice 4 joins heads 1 and 2.
    rect r = {0, 0, 0, 0};
    ASSERT_TRUE(fullscreen_rect_of(list, 4, r.x, r.y, r.w, r.h));
    // The width is worked out from the enumerated edges, so the test does not depend on where the
    // server places the heads.
    EXPECT_EQ(r.w, std::max(list.at(1).right, list.at(2).right) - std::min(list.at(1).left, list.at(2).left));
    ASSERT_TRUE(fullscreen_rect_of(list, 3, r.x, r.y, r.w, r.h));
    EXPECT_EQ(r, (rect{list.at(3).left, list.at(3).top, 1024, 768}));
}

// With one monitor the sole choice is 0 and a step stays there. With two the choices are 0 to 2,
// so next from 2 wraps to 0 and previous from 0 wraps back to 2.
TEST_F(WindowModes, StepsWithOneAndTwoMonitors)
{
    monitor_list one;
    one.set({monitor_record_make(0, 0, 800, 600)});
    window_modes_set_monitors(&one);
    fullscreen_mode = 0;
    EXPECT_EQ(fullscreen_mode_next(), 0);
    EXPECT_EQ(fullscreen_mode_previous(), 0);

    monitor_list two;
    two.set({monitor_record_make(0, 0, 800, 600), monitor_record_make(800, 0, 800, 600)});
    window_modes_set_monitors(&two);
    fullscreen_mode = 2;
    EXPECT_EQ(fullscreen_mode_next(), 0);
    EXPECT_EQ(fullscreen_mode_previous(), 2);
    // Setting, unlike stepping, keeps the current choice when it is valid and returns it.
    EXPECT_EQ(fullscreen_mode_set(), 2);
    EXPECT_EQ(fullscreen_mode, 2u);
}

// ---------------------------------------------------------------------------
// Switching a real window

TEST_F(WindowModesLive, FullScreenTwiceGoesBack)
{
    // Entering full screen moves the current mode 3 into camera_format_last, replacing 11. Asking
    // for 24 again while in it returns to that remembered mode, and the two values swap.
    window_mode_set(24);
    EXPECT_TRUE(window->is_fullscreen());
    EXPECT_EQ(window_rect(), (rect{0, 0, 400, 300}));  // monitor 1
    EXPECT_EQ(camera_format, 24);
    EXPECT_EQ(camera_format_last, 3);

    window_mode_set(24);
    EXPECT_FALSE(window->is_fullscreen());
    EXPECT_EQ(camera_format, 3);
    EXPECT_EQ(camera_format_last, 24);
    EXPECT_EQ(window_mode_last_windowed(), 3);
    // XGA at a quarter, at the windowed position.
    EXPECT_EQ(window_rect(), (rect{16, 24, 256, 192}));

    // The window frame's offsets move the windowed rectangle.
    window_border_x = 3;
    // The offsets are added to the position alone: 16 + 3 = 19 and 24 + 5 = 29. The size stays
    // that of mode 0 at a quarter, 80 by 60.
    window_border_y = 5;
    fullscreen_mode_apply(0);
    EXPECT_EQ(window_rect(), (rect{19, 29, 80, 60}));

    // Asking for the current windowed mode does nothing.
    window->set_windowed(0, 0, 50, 50);
    window_mode_set(0);
    EXPECT_EQ(window_rect(), (rect{0, 0, 50, 50}));
}

// Starts from choice 1, so the steps visit monitors 2 and 3, then the pair of 1 and 2, whose box
// is 400 + 300 = 700 wide and 300 high.
TEST_F(WindowModesLive, MonitorStepsMoveTheWindow)
{
    EXPECT_EQ(fullscreen_mode_next(), 2);
    EXPECT_EQ(window_rect(), (rect{400, 0, 300, 200}));
    EXPECT_EQ(fullscreen_mode_next(), 3);
    EXPECT_EQ(window_rect(), (rect{700, 50, 200, 150}));
    EXPECT_EQ(fullscreen_mode_next(), 4);
    EXPECT_EQ(window_rect(), (rect{0, 0, 700, 300}));
    EXPECT_EQ(fullscreen_mode_previous(), 3);
    // The choice is written directly and just the rectangle is applied. The desktop reaches from 0
    // to 700 + 200 = 900; the mode is already 24 from the steps before.
    fullscreen_mode = 0;
    fullscreen_rect_apply();
    EXPECT_EQ(window_rect(), (rect{0, 0, 900, 300}));
    EXPECT_EQ(camera_format, 24);
}

TEST_F(WindowModesLive, InvalidRectangleKeepsTheWindow)
{
    // set_windowed takes left, top, right and bottom, so the window is 105 - 5 = 100 by 85 - 5 =
    // 80.
    window->set_windowed(5, 5, 105, 85);
    list.set({monitor_record_make(0, 0, 400, 300), monitor_record_make(400, 0, 300, 200),
              monitor_record_make(700, 50, 200, 150)});
    // Records are indexed by monitor number counted from 1, so index 2 is monitor 2, the one
    // chosen on the next line.
    list.records[2] = monitor_record();  // monitor 2 removed
    fullscreen_mode = 2;
    print_probe probe;
    fullscreen_mode_apply(24);
    EXPECT_TRUE(probe.has("rect for full screen is invalid"));
    EXPECT_FALSE(window->is_fullscreen());
    EXPECT_EQ(window_rect(), (rect{5, 5, 100, 80}));
    // The mode values change all the same.
    EXPECT_EQ(camera_format, 24);
    EXPECT_EQ(camera_format_last, 3);
}

// -1 is an accepted request to leave things as they are: no change and no message. A number such
// as 40 also changes nothing, but it is reported.
TEST_F(WindowModesLive, MinusOneChangesNothing)
{
    window->set_windowed(5, 5, 105, 85);
    print_probe probe;
    fullscreen_mode_apply(-1);
    window_mode_set(-1);
    EXPECT_EQ(camera_format, 3);
    EXPECT_EQ(camera_format_last, 11);
    EXPECT_EQ(window_rect(), (rect{5, 5, 100, 80}));
    EXPECT_TRUE(probe.quiet());

    // A mode outside the table is refused.
    print_probe refused;
    fullscreen_mode_apply(40);
    EXPECT_TRUE(refused.has("fullscreen_mode_apply() window mode 40 is not between -1 and 24"));
    EXPECT_EQ(camera_format, 3);
}

TEST_F(WindowModesLive, CleanRenderAddsThePanelMargins)
{
    camera_format_custom_x = 300;
    camera_format_custom_y = 400;
    camera_format_custom_factor = 0.5f;
    // The overlay as its layout leaves it: the information panel 10 pixels
    // up from the bottom edge and 20 high, the focus panel from 7 to 22.
    overlay_state.info.y = 10;
    overlay_state.info.height = 20;
    overlay_state.info.shown = true;
    ui_overlay.focus_x = 7;
    ui_overlay.focus_width = 15;

    clean_render = false;
    // Mode 23 at its own factor of 0.5 is 150 by 200. With clean_render the height becomes 200 +
    // 30 = 230; with clean_focus as well the width becomes 150 + 22 = 172.
    fullscreen_mode_apply(23);
    EXPECT_EQ(window_rect(), (rect{16, 24, 150, 200}));
    clean_render = true;
    clean_focus = false;
    fullscreen_mode_apply(22);
    fullscreen_mode_apply(23);
    EXPECT_EQ(window_rect(), (rect{16, 24, 150, 230}));
    clean_focus = true;
    // Applying the mode already in use still recomputes the size, unlike window_mode_set, which
    // skips the current windowed mode.
    fullscreen_mode_apply(23);
    EXPECT_EQ(window_rect(), (rect{16, 24, 172, 230}));
}

TEST_F(WindowModesLive, FirstWindowedApplyRestoresThePlacement)
{
    // The last four values are the left, top, right and bottom edges, so the restored window is
    // 230 - 30 = 200 by 190 - 40 = 150 at 30,40.
    const INT32 record[11] = {44, 0, 1, -1, -1, -1, -1, 30, 40, 230, 190};
    {
        std::ofstream out(folder + "/" + WIN_POS_FILE_NAME, std::ios::binary);
        out.write(reinterpret_cast<const char*>(record), sizeof record);
    }
    // Turned on after the file is written, because the next windowed apply reads the placement.
    // That apply uses up the flag: mode 3 would have given 256 by 192, yet the stored rectangle
    // wins once.
    window_mode_first_apply_set(true);
    window_mode_reapply();
    EXPECT_EQ(window_rect(), (rect{30, 40, 200, 150}));
    EXPECT_EQ(window_mode_last_windowed(), 3);
    // The next windowed apply sizes the window from the mode.
    fullscreen_mode_apply(1);
    EXPECT_EQ(window_rect(), (rect{16, 24, 160, 120}));
    EXPECT_EQ(camera_format, 1);
    EXPECT_EQ(camera_format_last, 3);
}

// Reapplying puts the current mode on the window without treating it as a switch. With
// camera_format at 24 it enters full screen instead of toggling back, and camera_format_last keeps
// its value in both cases.
TEST_F(WindowModesLive, ReapplyKeepsThePreviousMode)
{
    camera_format = 24;
    camera_format_last = 2;
    window_mode_reapply();
    EXPECT_TRUE(window->is_fullscreen());
    EXPECT_EQ(window_mode_last_windowed(), 2);
    EXPECT_EQ(camera_format, 24);
    EXPECT_EQ(camera_format_last, 2);

    camera_format = 0;
    camera_format_last = 5;
    window_mode_reapply();
    EXPECT_EQ(window_rect(), (rect{16, 24, 80, 60}));
    EXPECT_EQ(camera_format_last, 5);
}

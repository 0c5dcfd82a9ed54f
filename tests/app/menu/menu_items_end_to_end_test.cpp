// Items of the main menu reached as a user reaches them in the real program
// under an Xvfb of its own: edit mode, a right click opens the main menu,
// the arrow keys walk to a sub menu item and Return chooses it. Each choice
// shows its switch line in the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/heap_check.h"
#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

#include <X11/Xlib.h>

using namespace qvk_e2e;

TEST(MenuItemsEndToEnd, FrameRateAndDebugItemsFlipTheirSwitches)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));

    // Main menu: "Frame Rate" is the 20th item, "Debug" the 26th (not
    // counting separators).
    const struct {
        int main_downs, sub_downs;
        const char* item;
        const char* line;
    } walks[] = {
        {20, 6, "Show missed field", "Switch Check Retrace to On."},
        {20, 4, "Print every 100 frames", "Switch Print Stat on frame rate to On."},
        {26, 16, "Set Demo Log On", "Switch Demo log to On."},
        {26, 11, "Toggle Verbose Midi", "Switch Midi Verbose to On."},
        // The heap walk of the running program (a sanitizer's allocator is
        // not walked, and the line says so).
        {26, 1, "Check Heap", heap_walk_available() ? "Heap is Ok: " : "Heap not checked: "},
        {20, 6, "Show missed field", "Switch Check Retrace to Off."},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(w.item);
        ASSERT_TRUE(main_menu_choose(quorvel, display, w.main_downs, w.sub_downs)) << tail_of(read_text(log));
        ASSERT_TRUE(log_shows(quorvel, log, w.line, 20)) << tail_of(read_text(log));
    }
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "Unused menu item"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Heap damaged"), 0) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// The "Tracker" menu lists what the trackers' start focused: its first item
// gives the focus to the first device the start made (a child of the
// trackers node), which the main script sees as the object in focus.
TEST(MenuItemsEndToEnd, TheTrackerMenuFocusesADeviceTheStartMade)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    // Every tenth frame: the object in focus, found from the root, with the
    // name of its parent, when it changed.
    folder.set_script("frame = (frame or 0) + 1\n"
                      "if frame % 10 == 0 then\n"
                      "  local function focused(obj)\n"
                      "    if qvk.obj.is_focus(obj) then return obj end\n"
                      "    for _, child in ipairs(qvk.obj.get_branches(obj)) do\n"
                      "      local found = focused(child)\n"
                      "      if found then return found end\n"
                      "    end\n"
                      "    return nil\n"
                      "  end\n"
                      "  local obj = focused(qvk.obj.get_root(qvk.obj.get_from_top_by_class('app')))\n"
                      "  local parent = obj and qvk.obj.get_root(obj)\n"
                      "  local text = obj and ((qvk.obj.get_class(obj) or '') .. ' under ' ..\n"
                      "    (parent and qvk.obj.get_name_ui(parent) or '')) or 'none'\n"
                      "  if text ~= last_focus then\n"
                      "    last_focus = text\n"
                      "    qvk.print('E2E focus ' .. text)\n"
                      "  end\n"
                      "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E focus ", 30)) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "under NODE_TRACKERS"), 0) << "no device in focus before the menu";
    // "Tracker" is the third item of the main menu (not counting
    // separators); its first entry.
    ASSERT_TRUE(main_menu_choose(quorvel, display, 3, 1)) << tail_of(read_text(log));
    EXPECT_TRUE(log_shows(quorvel, log, "under NODE_TRACKERS", 20)) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// The "Focus" menu lists what the start focused up to the end of the
// environment load. After the start the history keys rotate the history that
// the focus records into, yet the menu's first item still gives the focus to
// the object it names, the root (the first object the start focuses).
TEST(MenuItemsEndToEnd, TheFocusMenuFocusesWhatItNamesAfterTheHistoryKeys)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    // At the fifth frame three steps of the history keys; then every tenth
    // frame the object in focus, found from the root, when it changed.
    folder.set_script("frame = (frame or 0) + 1\n"
                      "local function focused(obj)\n"
                      "  if qvk.obj.is_focus(obj) then return obj end\n"
                      "  for _, child in ipairs(qvk.obj.get_branches(obj)) do\n"
                      "    local found = focused(child)\n"
                      "    if found then return found end\n"
                      "  end\n"
                      "  return nil\n"
                      "end\n"
                      "local function focus_text()\n"
                      "  local obj = focused(qvk.obj.get_root(qvk.obj.get_from_top_by_class('app')))\n"
                      "  return obj and ((qvk.obj.get_class(obj) or '') .. ' ' ..\n"
                      "    (qvk.obj.get_name_ui(obj) or '')) or 'none'\n"
                      "end\n"
                      "if frame == 5 then\n"
                      "  for step = 1, 3 do qvk.do_action(120) end\n"
                      "  qvk.print('E2E walked to ' .. focus_text())\n"
                      "elseif frame > 5 and frame % 10 == 0 then\n"
                      "  local text = focus_text()\n"
                      "  if text ~= last_focus then\n"
                      "    last_focus = text\n"
                      "    qvk.print('E2E focus ' .. text)\n"
                      "  end\n"
                      "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E walked to ", 30)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E focus ", 30)) << tail_of(read_text(log));
    const std::string root = "root Quorvel_ROOT";
    EXPECT_EQ(count_of(read_text(log), root), 0) << "the root is not in focus before the menu";
    // "Focus" is the fourth item of the main menu (not counting
    // separators), after "Tracker"; its first entry.
    ASSERT_TRUE(main_menu_choose(quorvel, display, 4, 1)) << tail_of(read_text(log));
    EXPECT_TRUE(log_shows(quorvel, log, "E2E focus " + root, 20)) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// "About", the item after "Readme" near the end of the main menu, shows a
// good-news box with the program's name and version (the scripted box
// prints it) rather than a line of the log.
TEST(MenuItemsEndToEnd, AboutShowsAGoodNewsBox)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));
    // 29 items down, separators not counted: "Readme" is the 28th.
    ASSERT_TRUE(main_menu_walk(quorvel, display, {29})) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "[box] Good News: Quorvel, real-time generative graphics", 20))
        << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_GE(count_of(text, "Thank you for using it."), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Unused menu item"), 0) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// The menu walks send each key as a press and a release from the test tool:
// the servers of the tests repeat no key, so a release that comes late on a
// loaded machine adds no press (no walk one item too far).
TEST(MenuItemsEndToEnd, TheTestServerRepeatsNoKey)
{
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    Display* d = XOpenDisplay(server.name().c_str());
    ASSERT_NE(d, nullptr) << server.name();
    XKeyboardState state = {};
    XGetKeyboardControl(d, &state);
    EXPECT_EQ(state.global_auto_repeat, AutoRepeatModeOff);
    XCloseDisplay(d);
}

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

// The focus lists of the main menu give the focus to the object their item
// names, which the main script sees as the object in focus: the first item
// of "Tracker" (what the trackers' start focused) to the first device the
// start made, a child of the trackers node; the first item of "Focus" (what
// the start focused up to the end of the environment load) to the root, the
// first object the start focuses, also after the history keys rotated the
// history that the focus records into once the start was over.
namespace {

struct focus_list_case {
    const char* list;
    int history_steps;  // history keys at the fifth frame
    int main_downs;     // the list's place in the main menu (separators not counted)
    const char* focused;
};

void choose_first_item_of(const focus_list_case& l)
{
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    // Every tenth frame: the object in focus, found from the root, with the
    // name of its parent, when it changed.
    folder.set_script("frame = (frame or 0) + 1\n"
                      "if frame == 5 then\n"
                      "  for step = 1, " + std::to_string(l.history_steps) + " do qvk.do_action(120) end\n"
                      "  qvk.print('E2E history keys done')\n"
                      "end\n"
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
    ASSERT_TRUE(log_shows(quorvel, log, "E2E history keys done", 30)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E focus ", 30)) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), l.focused), 0) << "not in focus before the menu";
    // The list's first entry.
    ASSERT_TRUE(main_menu_choose(quorvel, display, l.main_downs, 1)) << tail_of(read_text(log));
    EXPECT_TRUE(log_shows(quorvel, log, l.focused, 20)) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace

TEST(MenuItemsEndToEnd, TheFocusListsFocusWhatTheirItemsName)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    const focus_list_case lists[] = {
        {"Tracker", 0, 3, "under NODE_TRACKERS"},
        {"Focus", 3, 4, "E2E focus root under "},
    };
    for (const focus_list_case& l : lists) {
        SCOPED_TRACE(l.list);
        choose_first_item_of(l);
    }
}

// An entry of the "Video" list goes to the video texture whose update ran
// last: that of a layer of the demo's scene group, although the group gives
// its drawing nodes back at its end.
TEST(MenuItemsEndToEnd, AVideoListEntryGoesToTheLayersTextureUpdatedLast)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    // Layer B of the scene group shows a movie of one 4 x 4 frame from the
    // video list's entry 1.
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
    for (int i = 0; i < 16; i++)
        tga += std::string{0, 0, static_cast<char>(255)};
    write_text(user + "/movie/shot_0001.tga", tga);
    write_text(user + "/default.video_bind",
               "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + user + "/movie/shot_0001.tga\" ;\n\t}\n");
    const std::string scene = user + "/demo/scene/";
    write_text(scene + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = "
                                          "\"Layer_B\" ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    write_text(scene + "fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                     "\tbdd = \"Box\" ;\n\tuse_tex_video = ON ;\n\t}\n");
    write_text(scene + "fx_b.tex_video", "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n\tbind_dst = 7 ;\n"
                                         "\tvideo_src = 1 ;\n\tplay = ON ;\n\tloop = ON ;\n\t}\n");
    // The layer's texture's entry, when it changed.
    folder.set_script("local t = qvk.obj.find_first_by_class_name('tex_video')\n"
                      "if t then\n"
                      "  local src = param.get(t, 'video_src')\n"
                      "  if src ~= last_src then last_src = src qvk.print('E2E video_src ' .. src) end\n"
                      "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E video_src 1", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));
    // "Video" is the 12th item of the main menu (separators not counted);
    // its first group's third entry is entry 2.
    ASSERT_TRUE(main_menu_walk(quorvel, display, {12, 1, 3})) << tail_of(read_text(log));
    EXPECT_TRUE(log_shows(quorvel, log, "E2E video_src 2", 20)) << tail_of(read_text(log));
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

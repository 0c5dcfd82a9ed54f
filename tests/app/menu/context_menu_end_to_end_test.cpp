// The main context menu as a user meets it in the real program under an Xvfb
// of its own: a right click in the render area opens the menu on screen, and
// a click on one of its items runs that item's command.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

namespace {

struct rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The unnamed top-level windows of the tree (the menu windows are such),
// by their id.
std::vector<std::pair<std::string, rect>> unnamed_windows(const std::string& tree)
{
    static const std::regex line(R"((0x[0-9a-f]+) \(has no name\): \(\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    std::vector<std::pair<std::string, rect>> out;
    std::istringstream in(tree);
    std::string text;
    std::smatch m;
    while (std::getline(in, text))
        if (std::regex_search(text, m, line))
            out.push_back({m[1], {std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[2]), std::stoi(m[3])}});
    return out;
}

// Right clicks at (200, 200) until a new unnamed window at least min_height
// tall shows (the right button is bound to the menu once a frame); false when
// none came.
bool right_click_menu(child_process& program, const std::string& display, int min_height, rect& menu)
{
    std::set<std::string> before;
    for (const auto& w : unnamed_windows(window_tree(display)))
        before.insert(w.first);
    for (int attempt = 0; attempt < 20; attempt++) {
        xdotool(display, {"mousemove", "200", "200"});
        xdotool(display, {"click", "3"});
        const bool open = wait_until(program, 2, [&] {
            for (const auto& w : unnamed_windows(window_tree(display)))
                if (!before.count(w.first) && w.second.height >= min_height && w.second.width > 60) {
                    menu = w.second;
                    return true;
                }
            return false;
        });
        if (open)
            return true;
    }
    return false;
}

}  // namespace

// Edit mode on, a right click at (200, 200): a new window of the menu's
// size opens there. A click on its last item, "Exit no save no shut", ends
// the program without saving the environment (the scripted confirmation
// answers yes).
TEST(ContextMenuEndToEnd, RightClickOpensMainMenuAndItemRunsCommand)
{
    QVK_E2E_OPEN(server, run);
    const std::string& display = server.name();
    child_process program({binary()}, run.start(), run.log(), display);
    ASSERT_TRUE(window_seen(program, display, 60)) << read_text(run.log());
    ASSERT_TRUE(log_shows(program, run.log(), "Jump to main loop", 60)) << read_text(run.log());
    ASSERT_TRUE(edit_mode_on(program, display, run.log())) << read_text(run.log());
    rect menu;
    ASSERT_TRUE(right_click_menu(program, display, 300, menu)) << window_tree(display) << tail_of(read_text(run.log()));
    // The menu holds 42 entries (32 items, 10 separators): far taller than wide.
    EXPECT_GT(menu.height, menu.width);

    const int x = menu.x + menu.width / 2;
    const int y = menu.y + menu.height - 8;
    xdotool(display, {"mousemove", std::to_string(x), std::to_string(y)});
    sleep_ms(200);
    xdotool(display, {"click", "1"});
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(run.log());
    EXPECT_EQ(count_of(text, "Environment saved"), 0) << tail_of(text);
    // The command of the item clicked: its confirmation, then the end.
    EXPECT_EQ(count_of(text, "item_id 3502"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Really exit without save ?"), 1) << tail_of(text);
}

// A user script makes a menu of its own with one item, makes it the main
// menu and defines qvk.menu.hook: a right click shows that menu and a click
// on the item reaches the hook with the item's id, which writes a file.
TEST(ContextMenuEndToEnd, ScriptMenuItemReachesTheHook)
{
    QVK_E2E_OPEN(server, run);
    const std::string& display = server.name();
    const std::string chosen = run.path() + "/chosen.txt";
    set_main_script(run.user(), "menu.lua",
                    "if not menu_made then\n"
                    "  menu_made = true\n"
                    "  local id = qvk.menu.create()\n"
                    "  qvk.menu.add_item(\"Script item\", 77)\n"
                    "  qvk.menu.set_main(id)\n"
                    "  qvk.menu.hook = function(i)\n"
                    "    local f = io.open(\"" + chosen + "\", \"w\") f:write(\"chosen \" .. i) f:close()\n"
                    "  end\n"
                    "end\n");
    child_process program({binary()}, run.start(), run.log(), display);
    ASSERT_TRUE(window_seen(program, display, 60)) << read_text(run.log());
    ASSERT_TRUE(log_shows(program, run.log(), "Jump to main loop", 60)) << read_text(run.log());
    ASSERT_TRUE(edit_mode_on(program, display, run.log())) << read_text(run.log());
    rect menu;
    ASSERT_TRUE(right_click_menu(program, display, 8, menu)) << window_tree(display) << tail_of(read_text(run.log()));
    EXPECT_LT(menu.height, 100);  // one item
    xdotool(display, {"mousemove", std::to_string(menu.x + menu.width / 2), std::to_string(menu.y + menu.height / 2)});
    sleep_ms(200);
    xdotool(display, {"click", "1"});
    EXPECT_TRUE(wait_until(program, 20, [&] { return read_text(chosen) == "chosen 77"; }))
        << tail_of(read_text(run.log()));
    EXPECT_EQ(count_of(read_text(run.log()), "lua glue menu_callback with 77"), 1);
    ASSERT_TRUE(double_escape_until_end(program, display, 60)) << tail_of(read_text(run.log()));
}

// Items of the main menu reached as a user reaches them in the real program
// under an Xvfb of its own: edit mode, a right click opens the main menu,
// the arrow keys walk to a sub menu item and Return chooses it. Each choice
// shows its switch line in the log.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The ids of the unnamed top-level windows wider than 200 pixels (the menu
// windows are such).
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

// Right clicks until the main menu opens, then walks: `main_downs` items
// down the main menu (separators are skipped), into that sub menu, and
// `sub_downs` items down it, and chooses the item.
bool choose(child_process& program, const std::string& display, int main_downs, int sub_downs)
{
    const std::set<std::string> before = unnamed_windows(window_tree(display));
    bool open = false;
    for (int attempt = 0; attempt < 20 && !open; attempt++) {
        xdotool(display, {"mousemove", "200", "200"});
        xdotool(display, {"click", "3"});
        open = wait_until(program, 2, [&] {
            for (const std::string& w : unnamed_windows(window_tree(display)))
                if (!before.count(w))
                    return true;
            return false;
        });
    }
    if (!open)
        return false;
    sleep_ms(300);
    std::vector<std::string> keys = {"key", "--delay", "60"};
    for (int i = 0; i < main_downs; i++)
        keys.push_back("Down");
    keys.push_back("Right");
    for (int i = 0; i < sub_downs; i++)
        keys.push_back("Down");
    keys.push_back("Return");
    xdotool(display, keys);
    return true;
}

}  // namespace

TEST(MenuItemsEndToEnd, FrameRateAndDebugItemsFlipTheirSwitches)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(key_until(display, "ctrl+e", 30, [&] { return count_of(read_text(log), "Edit mode") > 0; }));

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
        {20, 6, "Show missed field", "Switch Check Retrace to Off."},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(w.item);
        ASSERT_TRUE(choose(quorvel, display, w.main_downs, w.sub_downs)) << tail_of(read_text(log));
        ASSERT_TRUE(log_shows(quorvel, log, w.line, 20)) << tail_of(read_text(log));
    }
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "Unused menu item"), 0) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

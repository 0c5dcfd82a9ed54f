#pragma once
// Walking the main menu of the real program as a user does: a right click
// opens it, the arrow keys go down to a sub menu, into it, down to an item,
// and Return chooses it. For end-to-end tests under an Xvfb of their own.
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/quorvel_process.h"

namespace qvk_e2e {

// The ids of the unnamed top-level windows wider than 200 pixels (the menu
// windows are such).
inline std::set<std::string> unnamed_windows(const std::string& tree)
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

// Right clicks until the main menu opens, then walks: downs[0] items down
// the main menu (separators are skipped), into that sub menu, downs[1]
// items down it, and so on; Return chooses the item of the last level.
inline bool main_menu_walk(child_process& program, const std::string& display, const std::vector<int>& downs)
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
    for (size_t level = 0; level < downs.size(); level++) {
        if (level > 0)
            keys.push_back("Right");
        for (int i = 0; i < downs[level]; i++)
            keys.push_back("Down");
    }
    keys.push_back("Return");
    xdotool(display, keys);
    return true;
}

// The item `sub_downs` down the sub menu `main_downs` down the main menu.
inline bool main_menu_choose(child_process& program, const std::string& display, int main_downs, int sub_downs)
{
    return main_menu_walk(program, display, {main_downs, sub_downs});
}

}  // namespace qvk_e2e

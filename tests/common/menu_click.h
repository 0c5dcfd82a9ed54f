#pragma once
// Clicking through the program's popup menus with the pointer, as a user
// does: a right click opens a menu, the pointer rests on an entry that opens
// a sub menu, and a click chooses the item of the last level. A menu is an
// unnamed top-level window drawn by the program's menu layer: one border
// pixel, entries one line high each, separators 7 pixels high. For
// end-to-end tests under an Xvfb of their own.
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/quorvel_process.h"

namespace qvk_e2e {

struct menu_rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The unnamed top-level windows of the display (the menu windows are such),
// by id.
inline std::vector<std::pair<std::string, menu_rect>> menu_windows(const std::string& display)
{
    static const std::regex line(R"((0x[0-9a-f]+) \(has no name\): \(\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    std::vector<std::pair<std::string, menu_rect>> out;
    std::istringstream in(window_tree(display));
    std::string text;
    std::smatch m;
    while (std::getline(in, text))
        if (std::regex_search(text, m, line))
            out.push_back({m[1], {std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[2]), std::stoi(m[3])}});
    return out;
}

inline std::set<std::string> menu_window_ids(const std::string& display)
{
    std::set<std::string> ids;
    for (const auto& w : menu_windows(display))
        ids.insert(w.first);
    return ids;
}

// Waits for a window that is not in `before`, at least 40 pixels wide and
// tall (a menu level).
inline bool new_menu_window(child_process& program, const std::string& display, const std::set<std::string>& before,
                            double seconds, menu_rect& menu, std::string* id = nullptr)
{
    return wait_until(program, seconds, [&] {
        for (const auto& w : menu_windows(display))
            if (!before.count(w.first) && w.second.width > 40 && w.second.height > 40) {
                menu = w.second;
                if (id)
                    *id = w.first;
                return true;
            }
        return false;
    });
}

// A menu level as the test knows it: the separators among its entries
// (indices), and its entry count when the test knows it (0: the line height
// comes from another level).
struct menu_layout {
    int entry_nb = 0;
    std::vector<int> separators;
};

// The line height of a level whose entries are all known.
inline int menu_line_height(const menu_rect& menu, const menu_layout& layout)
{
    const int items = layout.entry_nb - static_cast<int>(layout.separators.size());
    if (items <= 0)
        return 0;
    return (menu.height - 2 - 7 * static_cast<int>(layout.separators.size())) / items;
}

// The screen point in the middle of entry `index` of a level.
inline void menu_entry_point(const menu_rect& menu, const menu_layout& layout, int line_height, int index, int& x,
                             int& y)
{
    int top = menu.y + 1;
    for (int i = 0; i < index; i++) {
        bool separator = false;
        for (int s : layout.separators)
            separator = separator || s == i;
        top += separator ? 7 : line_height;
    }
    x = menu.x + menu.width / 2;
    y = top + line_height / 2;
}

// Right clicks at (x, y) of the screen until a menu level opens (the right
// button is bound to the menu under the pointer once a frame, so the first
// click may come before that); its rectangle.
inline bool right_click_menu_at(child_process& program, const std::string& display, int x, int y, menu_rect& menu)
{
    const std::set<std::string> before = menu_window_ids(display);
    for (int attempt = 0; attempt < 20; attempt++) {
        xdotool(display, {"mousemove", std::to_string(x), std::to_string(y)});
        sleep_ms(200);
        xdotool(display, {"click", "3"});
        if (new_menu_window(program, display, before, 2, menu))
            return true;
    }
    return false;
}

// From an open first level: rests the pointer on entry path[0] and waits for
// its sub menu, and so on; clicks the last entry of the path. Every level
// has the same line height: `line_height`, or when 0 the one the first
// level's layout gives; the levels after the first have no separators
// before the entries of the path.
inline bool menu_click_path(child_process& program, const std::string& display, const menu_rect& first,
                            const menu_layout& layout, const std::vector<int>& path, int line_height = 0)
{
    const int line = line_height > 0 ? line_height : menu_line_height(first, layout);
    if (line <= 0 || path.empty())
        return false;
    menu_rect level = first;
    menu_layout level_layout = layout;
    for (size_t i = 0; i < path.size(); i++) {
        int x = 0, y = 0;
        menu_entry_point(level, level_layout, line, path[i], x, y);
        const std::set<std::string> before = menu_window_ids(display);
        if (xdotool(display, {"mousemove", std::to_string(x), std::to_string(y)}) != 0)
            return false;
        if (i + 1 == path.size()) {
            sleep_ms(200);
            return xdotool(display, {"click", "1"}) == 0;
        }
        if (!new_menu_window(program, display, before, 5, level))
            return false;
        level_layout = {};
    }
    return false;
}

}  // namespace qvk_e2e

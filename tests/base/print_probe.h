#pragma once
// Reads the lines printed since the probe was made, from the console history.
#include <algorithm>
#include <string>
#include <vector>

#include "base/print.h"

class print_probe {
public:
    print_probe()
    {
        static int serial = 0;
        marker_ = "print_probe marker " + std::to_string(++serial);
        print_verbose("%s", marker_.c_str());
    }

    // Lines printed after the marker, oldest first. Read under the print
    // lock: a line printed by another thread meanwhile would move every
    // line one place back and be read twice.
    std::vector<std::string> lines() const
    {
        print_guard hold;
        std::vector<std::string> out;
        int count = print_history_count();
        for (int n = 1; n <= count; n++) {
            const char* text = print_history_text(n);
            std::string line = text ? text : "";
            if (line.find(marker_) != std::string::npos)
                break;
            out.push_back(line);
        }
        std::reverse(out.begin(), out.end());
        return out;
    }

    // Number of lines since the marker that contain the text.
    int count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                n++;
        return n;
    }

    bool has(const std::string& text) const { return count(text) > 0; }
    bool quiet() const { return lines().empty(); }

private:
    std::string marker_;
};

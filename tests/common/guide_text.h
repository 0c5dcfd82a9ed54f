#pragma once
// The guide's text (README.md and docs/*.md) as the tests read it: a
// section of a Markdown file, and the sections of the first show that
// tests/app/demo_show_end_to_end_test.cpp runs block by block.
#include <sstream>
#include <string>
#include <utility>

#include "common/quorvel_process.h"

namespace qvk_e2e {

// A section of a Markdown file of the tree, from its heading line to the
// next heading of that level (empty when it is missing).
inline std::string guide_section(const std::string& file, const std::string& heading)
{
    const std::string text = read_text(std::string(QVK_SOURCE_DIR) + "/" + file);
    const size_t begin = text.find(heading + "\n");
    if (begin == std::string::npos || (begin > 0 && text[begin - 1] != '\n'))
        return "";
    const size_t end = text.find("\n## ", begin + 1);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The lines of a guide's indented block that begins with `mark` (its
// first line, "    # lua, ..." and its line end), unindented; empty when
// the guide has no such block.
inline std::string guide_block(const std::string& guide, const std::string& mark)
{
    const size_t block = guide.find(mark);
    if (block == std::string::npos)
        return "";
    std::string lines;
    std::istringstream in(guide.substr(block + mark.size()));
    for (std::string line; std::getline(in, line) && line.rfind("    ", 0) == 0;)
        lines += line.substr(4) + "\n";
    return lines;
}

// The guide's text of the first show: the README's "Your first show" and
// the sections of docs/ that carry on from it (a layer added, the main
// script, OSC, two instances). Each part must be there (else empty).
inline std::string first_show_section()
{
    static const std::pair<const char*, const char*> parts[] = {
        {"README.md", "## Your first show"},
        {"docs/shows.md", "## Adding a layer"},
        {"docs/scripting.md", "## The main script"},
        {"docs/network.md", "## Driving it over OSC"},
        {"docs/network.md", "## Two instances on one host"},
    };
    std::string all;
    for (const auto& [file, heading] : parts) {
        const std::string part = guide_section(file, heading);
        if (part.empty())
            return "";
        all += part + "\n";
    }
    return all;
}

}  // namespace qvk_e2e

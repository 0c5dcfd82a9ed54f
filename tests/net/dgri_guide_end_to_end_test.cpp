// The guide's "DGRI" datagram sent as a user sends it: the shell line of
// docs/network.md's "Filling the data grids" (the file
// tests/net/fixtures/dgri_guide_line.sh, which the guide's recipe check
// holds to the guide word for word), its port replaced by the one the
// program's link 0 took, is run by bash; a main script that finds the
// first data grid the way the guide says reads back the cells the guide
// promises. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/guide_text.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The text of the section from `begin` to the first `end` after it (empty
// when missing).
std::string text_between(const std::string& text, const std::string& begin, const std::string& end)
{
    const size_t at = text.find(begin);
    if (at == std::string::npos)
        return "";
    const size_t stop = text.find(end, at + begin.size());
    return stop == std::string::npos ? "" : text.substr(at, stop - at);
}

}  // namespace

TEST(DgriGuideEndToEnd, TheGuidesLineFillsTheFirstGrid)
{
    const std::string section = guide_section("docs/network.md", "## Filling the data grids");
    ASSERT_FALSE(section.empty()) << "docs/network.md has no \"Filling the data grids\"";
    // The shell line, as an indented line of its own of the section.
    std::string line = read_text(std::string(QVK_SOURCE_DIR) + "/tests/net/fixtures/dgri_guide_line.sh");
    ASSERT_FALSE(line.empty());
    line = line.substr(0, line.find('\n'));
    ASSERT_NE(section.find("\n    " + line + "\n"), std::string::npos) << line << "\n" << section;
    const std::string shipped_port = "(\"localhost\", 1600)";
    const size_t port_at = line.find(shipped_port);
    ASSERT_NE(port_at, std::string::npos) << line;
    // The guide's way to the first grid.
    const std::string find_grid = text_between(section, "qvk.obj.get_branchs_by_class(qvk.obj.get_by_name(", "`");
    ASSERT_FALSE(find_grid.empty()) << section;

    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run;
    ASSERT_TRUE(run.ok());
    // What the guide says the line gives: row 0 column 1 is 2.5, row 3
    // holds 7 and "two words" in columns 0 and 1 (scripts count from 1).
    run.set_script("if not told then\n"
                   "  local ok, grid = pcall(function() return " + find_grid + " end)\n"
                   "  if ok and grid and not ready then qvk.print(\"E2E grid ready\") ready = true end\n"
                   "  if ok and grid and qvk.obj_get_real(grid, 2, 1) == 2.5 and qvk.obj_get_real(grid, 1, 4) == 7\n"
                   "      and qvk.obj_get_str(grid, 2, 4) == \"two words\" then\n"
                   "    qvk.print(\"E2E guide cells \" .. qvk.obj_get_str(grid, 2, 1) .. \" \" ..\n"
                   "      qvk.obj_get_str(grid, 1, 4) .. \" \" .. qvk.obj_get_str(grid, 2, 4) .. \" end\")\n"
                   "    told = true\n"
                   "  end\n"
                   "end\n");
    child_process program({binary()}, run.start(), run.log(), server.name());
    ASSERT_TRUE(program.started());
    std::string text;
    ASSERT_TRUE(wait_until(program, 60, [&] {
        text = read_text(run.log());
        return udp_port_in_log(text) != 0 && text.find("E2E grid ready") != std::string::npos;
    })) << tail_of(text);
    line.replace(port_at, shipped_port.size(), "(\"localhost\", " + std::to_string(udp_port_in_log(text)) + ")");

    // Sent again while the program has not taken it (a datagram may come
    // before the link's thread reads on a loaded machine).
    bool filled = false;
    for (int attempt = 0; attempt < 10 && !filled; attempt++) {
        ASSERT_EQ(run_x_tool(server.name(), {"bash", "-c", line}), 0) << line;
        filled = log_shows(program, run.log(), "E2E guide cells 2.5 7 two words end", 3);
    }
    EXPECT_TRUE(filled) << line << "\n" << tail_of(read_text(run.log()));
    text = read_text(run.log());
    EXPECT_EQ(count_of(text, "DGRI block"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "BLK IN DGRI"), 0) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);
}

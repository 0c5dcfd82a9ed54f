// A user's script in the real program: print says the arguments before a
// nil and then raises for it; print_debug with verbose_debug off does
// nothing, a nil argument included; set stores the last two arguments, and
// with one argument names the missing one.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// One call a frame, each on its own line (the error reports name it).
const char* const PRINT_AND_SET_SCRIPT =
    "e2e = e2e or { n = 0 }\n"
    "e2e.n = e2e.n + 1\n"
    "if e2e.n == 3 then qvk.print('E2E first', nil, 'E2E third') end\n"
    "if e2e.n == 4 then local m = qvk.obj.get_from_top_by_class('lua_master') param.set(m, 'verbose_debug', false) "
    "qvk.print('E2E verbose_debug ' .. tostring(param.get(m, 'verbose_debug'))) end\n"
    "if e2e.n == 5 then qvk.print_debug('E2E hidden', nil) qvk.print('E2E after print_debug') end\n"
    "if e2e.n == 6 then qvk.set('e2e_ignored', 'e2e_speed', 4) qvk.print('E2E speed ' .. qvk.get('e2e_speed')) end\n"
    "if e2e.n == 7 then qvk.set('e2e_alone') end\n"
    "if e2e.n == 8 then qvk.print('E2E ignored ' .. select('#', qvk.get('e2e_ignored'))) qvk.os.exit(false, false) end\n";

// Where the log first names line `line` of the script with `message` after
// it (the chunk name may stand in quotes), npos when it never does.
size_t said_at_line(const std::string& text, int line, const std::string& message)
{
    std::smatch found;
    const std::regex site("e2e\\.lua\"?:" + std::to_string(line) + ": " + message);
    return std::regex_search(text, found, site) ? static_cast<size_t>(found.position(0)) : std::string::npos;
}

}  // namespace

TEST(PrintAndSetEndToEnd, ALogShowsThePrintsBeforeANilAndTheLastTwoArgumentsOfSet)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script(PRINT_AND_SET_SCRIPT);
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 120), 0)
        << tail_of(read_text(folder.log()));
    const std::string text = read_text(folder.log());
    ASSERT_EQ(count_of(text, "# LUA : E2E ignored 0\n"), 1) << tail_of(text);

    // print: the first argument is said, then the nil raises; the third is
    // never said.
    const size_t first = text.find("# LUA : E2E first\n");
    const size_t raised = said_at_line(text, 3, "at position 2 nil where string needed");
    ASSERT_NE(first, std::string::npos) << tail_of(text);
    ASSERT_NE(raised, std::string::npos) << tail_of(text);
    EXPECT_LT(first, raised);
    EXPECT_EQ(count_of(text, "E2E third"), 0) << tail_of(text);

    // print_debug with verbose_debug off: nothing said, nothing raised.
    EXPECT_EQ(count_of(text, "# LUA : E2E verbose_debug 0\n"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "# LUA : E2E after print_debug\n"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E hidden"), 0) << tail_of(text);
    EXPECT_EQ(said_at_line(text, 5, ""), std::string::npos) << tail_of(text);
    EXPECT_EQ(said_at_line(text, 4, ""), std::string::npos) << tail_of(text);

    // set: the last two arguments; with one, the name is missing.
    EXPECT_EQ(count_of(text, "# LUA : E2E speed 4\n"), 1) << tail_of(text);
    EXPECT_EQ(said_at_line(text, 6, ""), std::string::npos) << tail_of(text);
    EXPECT_NE(said_at_line(text, 7, "at position -2 nil where string needed"), std::string::npos)
        << tail_of(text);
}

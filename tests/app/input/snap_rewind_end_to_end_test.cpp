// The film's Alt+space in the real program, pressed with xdotool: in edit
// mode, the film object active and running (its time and frame index
// advancing), Alt+space rewinds it as its rewind does: the run stops, the
// frame index is 0 again and the time is back at the start (less the
// preroll). A script prints the film's rows every few frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct film {
    double current = -1;
    int index = -1;
    int run = -1;
    bool seen = false;
};

// The last reading the script printed.
film last_film(const std::string& text)
{
    static const std::regex form("E2E film (-?[0-9.]+) (-?\\d+) (\\d)");
    film out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), form); it != std::sregex_iterator(); ++it)
        out = {std::atof((*it)[1].str().c_str()), std::stoi((*it)[2]), std::stoi((*it)[3]), true};
    return out;
}

}  // namespace

TEST(SnapRewindEndToEnd, AltSpaceRewindsTheFilm)
{
    QVK_E2E_OPEN(server, folder);
    write_text(folder.user() + "/default.pref", "pref ( Version 0 )\n\t{\n\tedit = ON ;\n\t}\n");
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local s = qvk.obj.find_first_by_class_name('snap')\n"
                      "if e2e.n == 3 then\n"
                      "  param.set(s, 'Start', 0) param.set(s, 'Stop', 100000)\n"
                      "  param.set(s, 'Active', true)\n"
                      "  e2e.start = param.get(s, 'Start') - param.get(s, 'Preroll') * param.get(s, 'Step')\n"
                      "  qvk.print(string.format('E2E start %.3f', e2e.start))\n"

                      "elseif e2e.n == 6 then\n"
                      "  param.set(s, 'Run', true)\n"
                      "elseif e2e.n > 6 and e2e.n % 3 == 0 then\n"
                      "  local run = param.get(s, 'Run')\n"
                      "  qvk.print(string.format('E2E film %.3f %d %d', param.get(s, 'Current'),\n"
                      "    param.get(s, 'Frame_index'), (run == true or run == 1) and 1 or 0))\n"
                      "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 120)) << tail_of(read_text(log));
    // The film runs and has gone some frames on.
    ASSERT_TRUE(wait_until(quorvel, 120, [&] {
        const film f = last_film(read_text(log));
        return f.seen && f.run == 1 && f.index > 10;
    })) << tail_of(read_text(log));
    const std::string text_before = read_text(log);
    const size_t at = text_before.find("E2E start ");
    ASSERT_NE(at, std::string::npos) << tail_of(text_before);
    const double start = std::atof(text_before.c_str() + at + 10);
    // The keys go to the window under the pointer.
    ASSERT_EQ(xdotool(server.name(), {"mousemove", "300", "200", "key", "alt+space"}), 0);
    EXPECT_TRUE(wait_until(quorvel, 30, [&] {
        const film f = last_film(read_text(log));
        return f.run == 0 && f.index == 0;
    })) << tail_of(read_text(log));
    const film after = last_film(read_text(log));
    EXPECT_EQ(after.run, 0);
    EXPECT_EQ(after.index, 0);
    EXPECT_NEAR(after.current, start, 0.002) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

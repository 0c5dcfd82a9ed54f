// Rows of the program's own objects set to the end of their range by a user
// script, in the real program: the overlay's info offset, the window border
// with the forced window geometry, and the multiple-screen object's tiles
// each way. The frames go on (ten more after the set), nothing overflows
// (no sanitizer report in the sanitizer build) and the program quits with
// status 0 within its bound. One program a case, each in a folder of its
// own.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/sweep_watch.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct own_row_case {
    const char* name;
    // Lua run at the third frame; it sets the rows.
    const char* code;
    // A line the log must hold besides (empty: none).
    const char* line;
};

const own_row_case cases[] = {
    {"OverlayInfoOffset",
     "local o = qvk.obj.get_from_top_by_class('dadozidi')\n"
     "param.set(o, 'draw_info_offset_x', 2^31 - 1) param.set(o, 'draw_focus_offset_x', 2^31 - 1)",
     ""},
    {"WindowBorderWithTheForcedGeometry",
     "local p = qvk.obj.get_from_top_by_class('pref')\n"
     "param.set(p, 'window_border_y', 2^31 - 1) param.set(p, 'window_border_x', 2^31 - 1)\n"
     "param.set(p, 'window_force', true)",
     ""},
    // The rows' maximum is the largest float below 2^31.
    {"MultiScreenColumns",
     "local s = qvk.obj.get_from_top_by_class('multi_screen')\n"
     "param.set(s, 'x_nb', 2^31 - 1)",
     "x_nb = 2147483520 is more than the 64 tiles drawn that way: 64 are drawn"},
    {"MultiScreenBothWays",
     "local s = qvk.obj.get_from_top_by_class('multi_screen')\n"
     "param.set(s, 'x_nb', 2^31 - 1) param.set(s, 'y_nb', 2^31 - 1)",
     "y_nb = 2147483520 is more than the 64 tiles drawn that way: 64 are drawn"},
};

void PrintTo(const own_row_case& c, std::ostream* out)
{
    *out << c.name;
}

class OwnRowsEndToEnd : public ::testing::TestWithParam<own_row_case> {};

TEST_P(OwnRowsEndToEnd, TheFramesGoOnWithARowAtItsEnd)
{
    const own_row_case& c = GetParam();
    QVK_E2E_OPEN(server, folder);
    folder.set_script(std::string("e2e_n = (e2e_n or 0) + 1\n"
                                  "if e2e_n == 3 then\n") +
                      c.code +
                      "\n  qvk.print('E2E set')\n"
                      "end\n"
                      "if e2e_n == 13 then qvk.print('E2E ten frames after the set') qvk.os.exit(false, false) end\n");
    const double load = machine_load_factor();
    const int status =
        run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90 * load * SANITIZER_SLOWER);
    const std::string log = read_text(folder.log());
    EXPECT_EQ(status, 0) << tail_of(log);
    EXPECT_EQ(sanitizer_report(log), "") << tail_of(log, 12000);
    EXPECT_EQ(lines_with(log, "E2E set"), 1) << tail_of(log);
    EXPECT_EQ(lines_with(log, "E2E ten frames after the set"), 1) << tail_of(log);
    if (c.line[0]) {
        EXPECT_GE(lines_with(log, c.line), 1) << tail_of(log);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnRowsEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<own_row_case>& info) { return info.param.name; });

}  // namespace

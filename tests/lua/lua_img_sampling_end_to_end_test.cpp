// The real program runs a user script that makes a ramp image of ten
// columns in a bank slot and samples it through qvk.img.get_component_uv
// with wrapped bilinear addressing: at u exactly 1 the sample lies on the
// last column, so it reads the last column's value, not the one before it;
// at 0.96 it stays on the last column too (no wrap to column 0). The log
// holds the readings and the program ends cleanly.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(LuaImgSamplingEndToEnd, WrappedBilinearAtOneReadsTheLastColumn)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script("if not E2E then\n"
                      "  E2E = true\n"
                      "  qvk.img.set_size_channel(5, 10, 1, 4)\n"
                      "  for x = 0, 9 do qvk.img.set_color_xy(5, x, 0, x / 10, x / 10, x / 10, 1) end\n"
                      "  local function at(u) return qvk.img.get_component_uv(5, u, 0, 1, false, true) end\n"
                      "  qvk.print(string.format(\"E2E sampling %.6f %.6f %.6f %.6f\", at(1.0), at(0.96),\n"
                      "    qvk.img.get_component_xy(5, 9, 0, 1), qvk.img.get_component_xy(5, 8, 0, 1)))\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    std::smatch m;
    static const std::regex form("E2E sampling ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)");
    ASSERT_TRUE(std::regex_search(text, m, form)) << tail_of(text);
    const double at_one = std::stod(m[1]), at_096 = std::stod(m[2]);
    const double last = std::stod(m[3]), before_last = std::stod(m[4]);
    ASSERT_NE(last, before_last) << m[0];
    EXPECT_EQ(at_one, last) << m[0];
    EXPECT_EQ(at_096, last) << m[0];
}

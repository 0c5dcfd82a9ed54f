// The real program: a data glove made by a script shows, for each of its
// rows that take any float, the whole single-precision range as its
// bounds, the same as every other table of the program.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(GloveRangeEndToEnd, AllFloatRowsSpanTheWholeSinglePrecisionRange)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script("e2e_n = (e2e_n or 0) + 1\n"
                      "if e2e_n == 5 then\n"
                      "  local g = qvk.obj.create_by_cid('glove_5DT')\n"
                      "  for _, row in ipairs({'rotation_factor_pitch', 'flexion_thumb'}) do\n"
                      "    qvk.print(string.format('E2E %s %.17g %.17g', row, param.get_min(g, row), "
                      "param.get_max(g, row)))\n"
                      "  end\n"
                      "  qvk.obj.delete(g)\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 180), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const char* row : {"rotation_factor_pitch", "flexion_thumb"}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(lines_with(log, std::string("E2E ") + row + " -3.4028234663852886e+38 3.4028234663852886e+38"),
                  1)
            << tail_of(log);
    }
}

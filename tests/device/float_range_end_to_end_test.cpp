// The real program: each device made by a script shows, for its rows that
// take any float, the whole single-precision range as their bounds, the same
// as every other table of the program.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// One parameter to ask about: cid goes to create_by_cid, row is the parameter's name in that
// object.
struct range_row {
    const char* cid;
    const char* row;
};
const range_row range_rows[] = {
    {"glove_5DT", "rotation_factor_pitch"}, {"glove_5DT", "flexion_thumb"}, {"hydra", "base_rot_offset_x"},
    {"hydra", "tra_2_z"},                    {"hydra", "ctl_1_rot_quat_w"}, {"pcbird", "controller_1"},
    {"isense", "controller_1"},              {"magellan", "controller_1"},
};

}  // namespace

TEST(FloatRangeEndToEnd, AnyFloatRowsSpanTheWholeSinglePrecisionRange)
{
    QVK_E2E_OPEN(server, folder);
    std::string rows;
    // The Lua table comes from the same array as the expected lines below, so a row added there is
    // both asked and checked.
    for (const range_row& r : range_rows)
        rows += std::string("  {'") + r.cid + "', '" + r.row + "'},\n";
    // The script counts its runs in the global e2e_n, nil at first, and acts on the fifth. It then
    // asks the program to exit, which ends run_to_end. With %.17g the bounds print with enough
    // digits to tell the largest float from its neighbours.
    folder.set_script("e2e_n = (e2e_n or 0) + 1\n"
                      "if e2e_n == 5 then\n"
                      "  for _, r in ipairs({\n" +
                      rows +
                      "  }) do\n"
                      "    local o = qvk.obj.create_by_cid(r[1])\n"
                      "    qvk.print(string.format('E2E %s %s %.17g %.17g', r[1], r[2], param.get_min(o, r[2]), "
                      "param.get_max(o, r[2])))\n"
                      "    qvk.obj.delete(o)\n"
                      "  end\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 180), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const range_row& r : range_rows) {
        const std::string line =
            std::string("E2E ") + r.cid + " " + r.row + " -3.4028234663852886e+38 3.4028234663852886e+38";
        // Exactly one line per row: 0 means a wrong bound or a device not made, 2 that the body
        // ran twice.
        EXPECT_EQ(lines_with(log, line), 1) << line << "\n" << tail_of(log);
    }
}

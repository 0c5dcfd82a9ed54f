// The real program: a particle-solver module that a script makes starts
// with its fixed time step at 0.03333, as the module's table gives it.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(FlexDefaultsEndToEnd, ANewModuleStartsWithItsTableTimeStep)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script("e2e_n = (e2e_n or 0) + 1\n"
                      "if e2e_n == 5 then\n"
                      "  local m = qvk.obj.create_by_cid('bdd_flex')\n"
                      "  qvk.print(string.format('E2E time_delta %.9g', param.get(m, 'time_delta')))\n"
                      "  qvk.obj.delete(m)\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 180), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    // 0.03333 as a single-precision float.
    EXPECT_EQ(lines_with(log, "E2E time_delta 0.0333300009"), 1) << tail_of(log);
}

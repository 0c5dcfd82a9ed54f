// The real program: a camera a user's script makes adds neither its centre
// offset nor its translation offset, and a reset to default turns both on;
// each offset's rows show as not in use until its switch is on.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(CameraOffsetsEndToEnd, ANewCameraStartsWithBothOffsetsOff)
{
    QVK_E2E_OPEN(server, folder);
    const std::string body =
        "local cam = qvk.obj.create_by_cid('quorvelcam')\n"
        "for _, name in ipairs({'center_offset_use', 'tra_offset_use'}) do\n"
        "  qvk.print(string.format('E2E %s now %d start %d default %d', name, param.get(cam, name),\n"
        "    param.get_ina(cam, name), param.get_def(cam, name)))\n"
        "end\n"
        "qvk.obj.delete(cam)\n";
    ASSERT_EQ(run_script_once(folder, server.name(), body, 90), 0) << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(lines_with(log, "E2E center_offset_use now 0 start 0 default 1"), 1) << tail_of(log);
    EXPECT_EQ(lines_with(log, "E2E tra_offset_use now 0 start 0 default 1"), 1) << tail_of(log);
}

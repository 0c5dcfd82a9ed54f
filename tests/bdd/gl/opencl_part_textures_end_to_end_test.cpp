// The real program's parameter list on an OpenCL particle module made by a
// script: slots 1 and 2 in use, then traded by "texture_bind_switch"; the
// comment the list shows on the "Texture..." title lists the used slots in
// their order, each slot's bind and usage, traded slots in each other's
// place.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

// The module at frame 5, with the list drawing it; its title's comment at
// frame 8 (untraded), then traded, at frame 12.
const std::string textures_script =
    "if e2e_cl and e2e_n == 8 then\n"
    "  qvk.print('E2E TEXTURES [' .. param.get_comment(e2e_cl, 'Texture...') .. ']')\n"
    "  param.set(e2e_cl, 'texture_bind_switch', true)\n"
    "end\n"
    "if e2e_cl and e2e_n == 12 then\n"
    "  qvk.print('E2E TRADED [' .. param.get_comment(e2e_cl, 'Texture...') .. ']')\n"
    "end\n" +
    frames_script("e2e_cl = qvk.obj.create_by_cid('bdd_opencl_part')\n"
                  "param.set(e2e_cl, 'texture_1_use', true) param.set(e2e_cl, 'texture_1_bind', 1)\n"
                  "param.set(e2e_cl, 'texture_1_usage', 0)\n"
                  "param.set(e2e_cl, 'texture_2_use', true) param.set(e2e_cl, 'texture_2_bind', 2)\n"
                  "param.set(e2e_cl, 'texture_2_usage', 1)\n"
                  "param.set(e2e_cl, 'texture_4_use', true) param.set(e2e_cl, 'texture_4_bind', 3)\n"
                  "param.set(e2e_cl, 'texture_4_usage', 2)\n"
                  "qvk.obj.set_focus(e2e_cl)\n"
                  "param.set(qvk.obj.get_from_top_by_class('dadozidi'), 'Draw_Focus', 1)\n");

}  // namespace

TEST(OpenclPartTexturesEndToEnd, TheTextureTitleShowsTradedSlotsInEachOthersPlace)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    std::string log;
    const int code = run_show_to_end(server.name(), {}, textures_script, 240, &log);
    EXPECT_EQ(code, 0) << tail_of(log);
    EXPECT_NE(log.find("E2E TEXTURES [1_R 2_W 3_RW ]"), std::string::npos) << tail_of(log);
    EXPECT_NE(log.find("E2E TRADED [2_W 1_R 3_RW ]"), std::string::npos) << tail_of(log);
}

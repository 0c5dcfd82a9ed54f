// The real program: a user script makes a gradient module, has it draw a
// float image into a slot of the image bank, and reads back what it did.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

TEST(GradientEndToEnd, AScriptDrawsAFloatGradientIntoTheBank)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "if frames == 3 then\n"
        "  local g = qvk.obj.create_by_cid(\"bdd_img_gradient\")\n"
        "  param.set(g, \"active\", 1)\n"
        "  param.set(g, \"image_dst\", 5)\n"
        "  param.set(g, \"size_x\", 16)\n"
        "  param.set(g, \"size_y\", 8)\n"
        "  param.set(g, \"pixel_format\", 2)\n"
        "  param.set(g, \"type\", 1)\n"
        "  local u = qvk.obj.get_with_ud(g - 16777216)\n"
        "  u.update(g)\n"
        "  u.update(g)\n"
        "  local first = param.get(g, \"change_count\")\n"
        "  param.set(g, \"stop_color_red\", 4)\n"
        "  u.update(g)\n"
        "  qvk.print(\"E2E GRADIENT drawn \" .. tostring(first) .. \" then \" .. tostring(param.get(g, \"change_count\")))\n"
        "end\n"
        "if frames == 5 then qvk.os.exit(false, false) end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(60)) << read_text(log);
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    // Drawn once for the first settings, again after a colour changed.
    EXPECT_EQ(count_of(text, "E2E GRADIENT drawn 1 then 2"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "img->get_data() failed"), 0) << tail_of(text);
}

// The real program on a two-monitor X server: a user script reads the
// display information object (the desktop and both screens as the server
// has them) and asks a screen that has no power control to switch off; the
// touch master is there, without a touch device.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"
#include "platform/monitors.h"

using namespace qvk_e2e;

TEST(DisplayInfoEndToEnd, TheScreensOfTheServerAreListed)
{
    // Xvfb puts both heads at the origin: the desktop is the larger one.
    xvfb_server server({"800x600x24", "640x480x24"}, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "if frames == 5 then\n"
        "  local d = qvk.obj.get_from_top_by_class(\"display_info\")\n"
        "  local function v(name) return tostring(param.get(d, name)) end\n"
        "  qvk.print(\"E2E DISPLAY nb \" .. v(\"screen_nb\") .. \" desktop \" .. v(\"display_sx\") .. \"x\" .. "
        "v(\"display_sy\")\n"
        "    .. \" s1 \" .. v(\"screen_1_os_id\") .. \" \" .. v(\"screen_1_left\") .. \" \" .. v(\"screen_1_sx\") .. "
        "\"x\" .. v(\"screen_1_sy\")\n"
        "    .. \" s2 \" .. v(\"screen_2_os_id\") .. \" \" .. v(\"screen_2_left\") .. \" \" .. v(\"screen_2_sx\") .. "
        "\"x\" .. v(\"screen_2_sy\")\n"
        "    .. \" s3 \" .. v(\"screen_3_os_id\") .. \" window \" .. v(\"window_sx\"))\n"
        "  param.set(d, \"screen_2_off_trig\", 1)\n"
        "  local t = qvk.obj.get_from_top_by_class(\"multitouch_master\")\n"
        "  qvk.print(\"E2E TOUCH possible \" .. tostring(param.get(t, \"multitouch_possible\")) .. \" blobs \" .. "
        "tostring(param.get(t, \"blob_nb\")))\n"
        "end\n"
        "if frames == 8 then qvk.os.exit(false, false) end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(60)) << read_text(log);
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E DISPLAY nb 2 desktop 800x600 s1 1 0 800x600 s2 2 0 640x480 s3 0 window"), 1)
        << tail_of(text);
    EXPECT_EQ(count_of(text, "can't Turn Off Monitor with a 0 Handle"), 1) << tail_of(text);
    // No touch device on the server: the touch master exists and stays idle.
    EXPECT_EQ(count_of(text, "GetSystemMetrics on Digitizer -> 0x0"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E TOUCH possible "), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "blobs 0"), 1) << tail_of(text);
}

// One screen with XRandR: the screen record carries the monitor's name and
// the DPI of its size in millimetres, as the X server gives them.
TEST(DisplayInfoEndToEnd, TheMonitorNameAndDpiComeFromTheServer)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    monitor_list monitors;
    ASSERT_TRUE(monitors_enumerate_display(server.name().c_str(), monitors));
    const monitor_record m = monitors.at(1);
    ASSERT_FALSE(m.device_name.empty()) << "the server has no XRandR monitor";
    ASSERT_GT(m.width_mm, 0);
    const INT32 dpi = monitor_dpi(m.width, m.width_mm);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "if frames == 5 then\n"
        "  local d = qvk.obj.get_from_top_by_class(\"display_info\")\n"
        "  local function v(name) return tostring(param.get(d, name)) end\n"
        "  qvk.print(\"E2E MONITOR [\" .. v(\"screen_1_device_name\") .. \"] dpi \" .. v(\"screen_1_dpi_x\") .. "
        "\" scale \" .. v(\"screen_1_scale\") .. \" s2 [\" .. v(\"screen_2_device_name\") .. \"] \" .. "
        "v(\"screen_2_dpi_x\"))\n"
        "end\n"
        "if frames == 8 then qvk.os.exit(false, false) end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(60)) << read_text(log);
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    const std::string want = "E2E MONITOR [" + m.device_name + "] dpi " + std::to_string(dpi) + " scale " +
                             std::to_string((dpi * 100 + 48) / 96) + " s2 [] 0";
    EXPECT_EQ(count_of(text, want), 1) << want << "\n" << tail_of(text);
}

// The real program with the stand-in uEye library on its library path and
// no camera at start: a layer's video texture asking for a uEye camera has
// none. Then a camera is plugged in (the stand-in's count becomes 1) and the
// show asks the texture to count its cameras again ("capture_enum_trig"):
// the texture takes the new count, makes its camera and opens it. The quit
// releases the cameras at the end of the devices' shut-down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(UeyePluggedEndToEnd, ACameraPluggedInAfterTheStartIsFoundByACount)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    const std::string cameras = folder.path() + "/cameras.txt";
    const std::string plugged = folder.path() + "/plugged";
    write_text(cameras, "0\n");
    video_texture_show_write(folder.user(), {video_texture_rows("uEye")});
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
        "if not t then return end\n"
        "if not e2e.said and e2e.n >= 30 then\n"
        "  e2e.said = true\n"
        "  qvk.print(\"E2E before \" .. tostring(param.get(t, \"capture_opened\")))\n"
        "elseif e2e.said and not e2e.asked then\n"
        "  local f = io.open(\"" + plugged + "\", \"r\")\n"
        "  if f then\n"
        "    f:close()\n"
        "    e2e.asked = e2e.n\n"
        "    param.set(t, \"capture_enum_trig\", true)\n"
        "    qvk.print(\"E2E counted again\")\n"
        "  end\n"
        "elseif e2e.asked and e2e.n == e2e.asked + 30 then\n"
        "  qvk.print(\"E2E after \" .. tostring(param.get(t, \"capture_opened\")))\n"
        "  qvk.os.quit(false, false, false, false)\n"
        "end\n");
    const std::string log = folder.log();
    const std::vector<std::string> env =
        environment_edited(program_environment(server.name()), {"LD_LIBRARY_PATH", "QVK_FAKE_UEYE_CAMERAS"},
                           {"LD_LIBRARY_PATH=" + std::string(QVK_BINARY_DIR) + "/fake_ueye",
                            "QVK_FAKE_UEYE_CAMERAS=" + cameras});
    child_process quorvel({binary()}, folder.start(), log, env);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E before", 120)) << tail_of(read_text(log));
    EXPECT_NE(read_text(log).find("E2E before 0"), std::string::npos) << tail_of(read_text(log));
    // The camera is plugged in, then the count is asked.
    write_text(cameras, "1\n");
    write_text(plugged, "");
    ASSERT_TRUE(wait_until(quorvel, 120, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "E2E counted again"), 1) << tail_of(text);
    EXPECT_NE(text.find("E2E after 1"), std::string::npos) << tail_of(text);
    EXPECT_EQ(count_of(text, "# uEye : no cameras"), 1) << "said by the count at start only\n" << tail_of(text);
    // The device shut-down releases the cameras (and their library) last,
    // after the MIDI, sound, FTDI and HID devices.
    const size_t hid = text.find("# tracker_deinit()HID done");
    const size_t unloaded = text.find("Library libueye_api.so.1 unloaded");
    const size_t done = text.find("# tracker_deinit()done");
    ASSERT_NE(hid, std::string::npos) << tail_of(text);
    ASSERT_NE(unloaded, std::string::npos) << tail_of(text);
    ASSERT_NE(done, std::string::npos) << tail_of(text);
    EXPECT_LT(hid, unloaded) << tail_of(text);
    EXPECT_LT(unloaded, done) << tail_of(text);
}

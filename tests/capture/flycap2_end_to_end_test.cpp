// The real program with a FlyCapture2 library on its library path (the
// tests' stand-in, one camera giving 8 x 4 mono frames, a USB one or a GigE
// one): the start-up pass judges the library's version, a video texture
// asking for a FlyCapture2 camera opens it, runs it and takes its frames at
// the camera's size, a GigE camera is connected as one and the transport
// properties the show drives reach it and are read back, a streamed camera
// unplugged while it runs is closed and not opened again, and the quit
// closes an open one; the program ends with status 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct camera_case {
    const char* name;
    const char* library;   // the stand-in's settings (QVK_FAKE_FC2)
    const char* settings;  // the rows of the show's settings object
    // Lines of the stand-in's log, in order, and lines it must not have.
    std::vector<const char*> asked, not_asked;
    const char* said;  // the script's line on the settings object
    const char* camera = "# LUA : E2E camera 1 running 1 size 8 4";  // the script's line on the texture
    // Lines the program says once, beyond the start's.
    std::vector<const char*> errors = {};
};

void camera_feeds_the_texture(const camera_case& c, xvfb_server& server)
{
    SCOPED_TRACE(c.name);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string library_log = folder.path() + "/flycapture.log";
    video_texture_show_write(
        user, {video_texture_rows("FlyCapture2")},
        {{"shows/show1/grpA/fx_a.cap_flycapture2", std::string("flycap2_ui ( Version 0 )\n\t{\n") + c.settings + "\t}\n"},
         {"default.pref_start", "pref_start ( Version 0 )\n\t{\n\tstart_with_ptgrey = ON ;\n\t}\n"}});
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "if e2e.n == 60 then\n"
        "  local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
        "  local u = qvk.obj.find_first_by_class_name(\"flycap2_ui\")\n"
        "  qvk.print(\"E2E camera \" .. param.get(t, \"capture_opened\") .. \" running \" ..\n"
        "            param.get(t, \"capture_running\") .. \" size \" .. param.get(t, \"size_x\") .. \" \" ..\n"
        "            param.get(t, \"size_y\"))\n"
        "  qvk.print(\"E2E interface \" .. tostring(param.get(u, \"Interface\")) .. \" delay \" ..\n"
        "            tostring(param.get(u, \"heartbeat_delay_value_int\")) .. \" packet \" ..\n"
        "            tostring(param.get(u, \"packet_size_value_int\")))\n"
        "  qvk.os.quit(false, false, false, false)\n"
        "end\n");

    const std::string log = folder.log();
    const std::vector<std::string> env = environment_edited(
        program_environment(server.name()), {"LD_LIBRARY_PATH", "QVK_FAKE_FC2", "QVK_FAKE_FC2_LOG"},
        {"LD_LIBRARY_PATH=" + std::string(QVK_BINARY_DIR) + "/fake_flycap2", std::string("QVK_FAKE_FC2=") + c.library,
         "QVK_FAKE_FC2_LOG=" + library_log});
    child_process quorvel({binary()}, start, log, env);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 120, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    for (const char* line : {"FlyCap2 version as expected : 2.6.3.4", "FlyCap2 : PGR camera is connected", c.camera,
                             c.said})
        EXPECT_EQ(count_of(text, line), 1) << line << "\n" << tail_of(text);
    for (const char* line : c.errors)
        EXPECT_EQ(count_of(text, line), 1) << line << "\n" << tail_of(text);
    EXPECT_EQ(count_of(text, "Error calling FlyCapture2"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "FlyCap2, error"), static_cast<int>(c.errors.size())) << tail_of(text);
    EXPECT_EQ(count_of(text, "FlyCapture2, error"), 0) << tail_of(text);

    const std::string asked = read_text(library_log);
    size_t at = 0;
    for (const char* line : c.asked) {
        const size_t found = asked.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " (in order)\n" << asked;
        if (found != std::string::npos)
            at = found;
    }
    for (const char* line : c.not_asked)
        EXPECT_EQ(asked.find(line), std::string::npos) << line << "\n" << asked;
}

}  // namespace

TEST(FlyCapture2EndToEnd, ACameraOfTheLibraryFeedsAVideoTexture)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"});
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const camera_case cases[] = {
        {"usb", "", "\tresolution = \"640x480 Y8\" ;\n\tsettings_active = ON ;\n\theartbeat_delay_active = ON ;\n\theartbeat_delay_value = 0.25 ;\n",
         {"connect 4200", "set mode 5", "config buffers 10 notify 0 0 timeout 1 grab 0 fast 0 speeds 13 13 bandwidth 3 "
                                        "register 0 0"},
         {"gige", "format7"},
         "# LUA : E2E interface 1 delay 0 packet 0"},
        // A GigE camera runs in Format7 whatever the resolution; the two
        // transport properties the show drives reach it, in their ranges.
        {"gige", "gige=1",
         "\tresolution = \"640x480 Y8\" ;\n\tx_res = 640 ;\n\ty_res = 480 ;\n\tpixel_format = \"Mono 8 bit\" ;\n"
         "\tsettings_active = ON ;\n\theartbeat_delay_active = ON ;\n\theartbeat_delay_value = 0.25 ;\n"
         "\tpacket_size_active = ON ;\n\tpacket_size_value = 0.5 ;\n",
         {"create gige context", "connect 4200 gige", "format7 0 0 640 480 0x80000000",
          "config buffers 10 notify 0 0 timeout 1 grab 0 fast 0 speeds 13 13 bandwidth 3 register 0 0",
          "set gige 1 250", "set gige 2 4788"},
         {"set mode", "set gige 0", "set gige 3"},
         "# LUA : E2E interface 3 delay 250 packet 4788"},
        // Unplugged after 20 frames: closed at the next frame, its open
        // tried again once and refused.
        {"unplugged", "unplug_after=20", "\tresolution = \"640x480 Y8\" ;\n",
         {"start streamed", "unplugged", "stop", "disconnect", "destroy context"},
         {},
         "# LUA : E2E interface 1 delay 0 packet 0",
         "# LUA : E2E camera 0 running 0 size 8 4",
         {"FlyCap2, error connecting camera 0 (fake error 4)"}},
    };
    for (const camera_case& c : cases)
        camera_feeds_the_texture(c, server);
}

// The real program with "kinect_allow" on and no Kinect attached: the
// start's enumeration says no camera was found; a layer's video texture of
// capture type "Kinect" makes its camera, which offers three streams and
// fails to open with no device counted; the quit with saving writes the
// texture's Kinect settings file; the program ends with status 0.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(KinectEndToEnd, NoDeviceCameraFailsSettingsSaved)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string clip = user + "/shows/show1/grpA/fx_a";

    video_texture_show_write(
        user, {video_texture_rows("Kinect", "\tbind_dst = 7 ;\n")},
        {{"shows/show1/grpA/fx_a.kinect_ui",
          "kinect_ui ( Version 0 )\n\t{\n\tversion_asked = \"Kinect_1\" ;\n\tdepth_render_type = \"Grey\" ;\n\t}\n"},
         {"default.pref_start", "pref_start ( Version 0 )\n\t{\n\tkinect_allow = ON ;\n\t}\n"}});
    fs::remove(clip + ".kinect_ui.saved");

    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
        "if not t then return end\n"
        "if e2e.n == 40 then\n"
        "  local k = qvk.obj.find_first_by_class_name(\"kinect_ui\")\n"
        "  qvk.print(\"E2E camera \" .. tostring(param.get(t, \"capture_opened\")) .. \" \" ..\n"
        "            tostring(param.get(t, \"image_flux_nb\")) .. \" \" ..\n"
        "            tostring(param.get(t, \"capture_device_count\")) .. \" \" ..\n"
        "            tostring(k ~= nil and param.get(k, \"camera_nb_present\")))\n"
        "  qvk.os.quit(false, true, false, false)\n"
        "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 180, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
    EXPECT_GE(count_of(text, "c_capture_kinect::do_enum() : No camera found"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Kinect not allowed"), 0) << tail_of(text);
    const size_t said = text.find("E2E camera");
    EXPECT_EQ(count_of(text, "# LUA : E2E camera 0 3 0 0"), 1)
        << (said == std::string::npos ? tail_of(text) : text.substr(said, 60));
    const std::string saved = read_text(clip + ".kinect_ui");
    EXPECT_NE(saved.find("kinect_ui ( Version"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tversion_asked = \"Kinect_1\" ;\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tdepth_render_type = \"Grey\" ;\n"), std::string::npos) << saved;
}

// The real program with every Kinect family allowed and no vendor library
// installed: the start's enumeration prints the load failures of k4a and
// kinect20 once each (with kinect_v2 on, the enumeration takes the Kinect
// v2 step, not the first generation's SDK); three video textures asking
// the Azure, Kinect v2 and first-generation families fail to open with
// their own lines, once; frames run on and the program quits with status 0.
TEST(KinectEndToEnd, VendorFamiliesWithoutLibrariesFailOnce)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    const std::string start = folder.start();
    const std::string user = folder.user();

    std::map<std::string, std::string> files = {
        {"default.pref_start",
         "pref_start ( Version 0 )\n\t{\n\tkinect_allow = ON ;\n\tkinect_sdk = ON ;\n\tkinect_v2 = ON ;\n"
         "\tkinect_azure = ON ;\n\t}\n"},
    };
    const char* layers[] = {"a", "b", "c"};
    const char* versions[] = {"Kinect_Azure", "Kinect_v2", "Kinect_1"};
    std::vector<std::string> textures;
    for (int i = 0; i < 3; ++i) {
        textures.push_back(video_texture_rows("Kinect", "\tbind_dst = " + std::to_string(7 + i) + " ;\n"));
        files[std::string("shows/show1/grpA/fx_") + layers[i] + ".kinect_ui"] =
            std::string("kinect_ui ( Version 0 )\n\t{\n\tversion_asked = \"") + versions[i] + "\" ;\n\t}\n";
    }
    video_texture_show_write(user, textures, files);

    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "if e2e.n == 60 then\n"
        "  qvk.print(\"E2E frames \" .. e2e.n)\n"
        "  qvk.os.quit(false, false, false, false)\n"
        "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 180, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "# LUA : E2E frames 60"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Will open dll against version 1.4.1 includes"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "LoadLibrary error : libk4a.so.1.4"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "LoadLibrary error : libKinect20.so"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "libKinect10.so"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "# KINECT AZURE No dll loaded"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "# KINECT 2 No dll loaded"), 1) << tail_of(text);
    EXPECT_GE(count_of(text, "c_capture_kinect::do_enum() : No camera found"), 1) << tail_of(text);
}

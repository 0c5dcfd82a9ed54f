// The real program with the MediaPipe tracker started and the stand-in
// tracking library in its folder: a show's MediaPipe module hands slot 1
// (a PNG) to the tracking every frame; a script reads the frames counted
// and the gestures shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(MediapipeEndToEnd, ModuleShowsTheGesturesOfTheTracking)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();
    const std::string lib = user + "/mediapipe";
    fs::create_directories(lib);
    fs::create_symlink(fs::path(QVK_BINARY_DIR) / "fake_mediapipe" / "libMediapipeHolisticTracking.so",
                       lib + "/libMediapipeHolisticTracking.so");
    write_text(lib + "/holistic_tracking_cpu.pbtxt", "graph\n");
    fs::create_directories(user + "/tracker");
    write_text(user + "/tracker/default.mediapipe", "mediapipe ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tstart_with_mediapipe = ON ;\n\t}\n");

    const std::string png = user + "/frame.png";
    // The PNG24: prefix makes ImageMagick write 8-bit RGB; without it a plain gray picture could
    // be stored as a grayscale PNG.
    const std::string png24 = "PNG24:" + png;
    std::vector<const char*> convert = {"convert", "-size", "8x4", "xc:gray", png24.c_str(), nullptr};
    std::string out;
    int code = -1;
    if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    // Bind_01 is the slot that image_src = 1 selects in the module's file below.
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + png + " ;\n\t}\n");
    // From here each file names the next: the user bind the show, the show's bind grp/fx, and
    // fx_a.layer the module class.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/mp/default\" ;\n\t}\n");
    const std::string show = user + "/shows/mp";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_mediapipe\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_img_mediapipe",
               "bdd_img_mediapipe ( Version 0 )\n\t{\n\tactive = ON ;\n\timage_src = 1 ;\n\tdraw_in_texture = ON ;\n\t}\n");
    // The script runs again and again, so its counter is a global. Both frame limits make a failed
    // run quit by itself with a line in the log: after 900 frames the first word printed is false,
    // after 600 without a module it is E2E NO MODULE.
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local m = qvk.obj.find_first_by_class_name(\"bdd_img_mediapipe\")\n"
        "local function g(n) return param.get(m, n) end\n"
        "if m ~= nil and (g(\"frame_detection\") >= 3 or frames > 900) then\n"
        "  qvk.print(string.format(\"E2E MEDIAPIPE %s %s %s %s %s\", tostring(g(\"frame_detection\") >= 3), "
        "g(\"arm_left\"), g(\"arm_right\"), g(\"hand_left\"), g(\"hand_right\")))\n"
        "  qvk.os.exit(false, false)\n"
        "elseif m == nil and frames > 600 then\n"
        "  qvk.print(\"E2E NO MODULE\") qvk.os.exit(false, false)\n"
        "end\n");
    // The child takes its environment when it starts, so the variables are set before that and
    // removed right after, keeping them from later tests.
    setenv("QVK_MEDIAPIPE_DIR", lib.c_str(), 1);
    setenv("QVK_FAKE_MEDIAPIPE_ANSWER", "1 1 2 9 7", 1);
    child_process program({binary()}, folder.start(), log, server.name());
    unsetenv("QVK_MEDIAPIPE_DIR");
    unsetenv("QVK_FAKE_MEDIAPIPE_ANSWER");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_NE(text.find("Mediapipe : Holistic tracking model loaded"), std::string::npos) << tail_of(text);
    // The answer 1 1 2 9 7 read in order: frame accepted, left arm 1 is UP, right arm 2 is DWN,
    // left hand 9 is Fist, right hand 7 is ThumbUp. The word true comes from the script's own test
    // for three detections.
    EXPECT_NE(text.find("E2E MEDIAPIPE true UP DWN Fist ThumbUp"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("Yesss"), std::string::npos) << tail_of(text);
}

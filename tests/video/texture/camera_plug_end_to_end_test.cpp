// The real program starts with a layer's video texture asking for a
// "DirectShow" camera while none is plugged in (the V4L2 layer's test
// devices read from a file that does not exist yet): a line says so at
// every frame, which the print layer prints once and then counts. The test
// then plugs a camera in (writes the file); within a few seconds the
// texture finds it, opens it and runs it, as the user's script reports.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(CameraPlugEndToEnd, ACameraPluggedInAfterTheStartIsFoundAndRun)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    // One grey YUYV frame of 64 x 48.
    const std::string frame = folder.path() + "/frame.yuv";
    write_text(frame, std::string(64 * 48 * 2, static_cast<char>(0x80)));
    const std::string cameras = folder.path() + "/cameras.txt";
    env_hold plugged("QVK_VIDEO_TEST", "@" + cameras);
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_tex_video = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.tex_video",
               "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n\tbind_dst = 7 ;\n\tcapture_type = \"DirectShow\" ;\n"
               "\tcapture = ON ;\n\tcapture_open = ON ;\n\tcapture_run = ON ;\n\tcapture_run_forced = ON ;\n\t}\n");
    write_text(user + "/default.tex_video_master", "tex_video_master ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    // The script says when 6 s of program time have gone by (three recounts
    // of a kind without a device), and when the camera runs.
    folder.set_script(
        "local now = qvk.time.get_time_now()\n"
        "e2e_t0 = e2e_t0 or now\n"
        "if not e2e_waited and now - e2e_t0 >= 6 then e2e_waited = true qvk.print(\"E2E waited\") end\n"
        "local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
        "local running = t and param.get(t, \"capture_running\")\n"
        "if not e2e_running and (running == true or running == 1) then\n"
        "  e2e_running = true\n"
        "  qvk.print(\"E2E camera running \" .. param.get(t, \"capture_device_name\"))\n"
        "end\n");
    const std::string log = folder.log();
    const std::string none = "No DirectShow camera found";
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, none, 30)) << tail_of(read_text(log));
    // Said at each frame: the print layer prints it once, then its count
    // lines (after 1 s, after 10 s).
    ASSERT_TRUE(log_shows(quorvel, log, "E2E waited", 60)) << tail_of(read_text(log));
    const std::string counted = "No DirectShow camera found, looking again every 2 s (repeated ";
    EXPECT_EQ(lines_said_in_full(read_text(log), none), 1) << tail_of(read_text(log));
    EXPECT_GE(count_of(read_text(log), counted), 1) << tail_of(read_text(log));
    EXPECT_LE(count_of(read_text(log), counted), 2) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "E2E camera running"), 0) << tail_of(read_text(log));

    write_text(cameras, "card=E2E Camera,bus=test-bus,fourcc=YUYV,size=64x48,fps=30,file=" + frame + "\n");
    EXPECT_TRUE(log_shows(quorvel, log, "E2E camera running E2E Camera", 30)) << tail_of(read_text(log));
    EXPECT_EQ(lines_said_in_full(read_text(log), none), 1) << tail_of(read_text(log));
    EXPECT_LE(lines_with(read_text(log), counted), 3) << tail_of(read_text(log));
    quorvel.signal(SIGTERM);
    ASSERT_TRUE(quorvel.wait(60)) << tail_of(read_text(log));
}

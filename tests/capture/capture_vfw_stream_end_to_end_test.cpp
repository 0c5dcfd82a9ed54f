// The real program's Video for Windows camera streams whatever its texture's
// "capture_streamed" row says: with the row off, the camera of the V4L2
// layer's test device installs the video-stream callback, its run says it
// is no stream capture and starts the stream, and the texture's image index
// grows.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(CaptureVfwStreamEndToEnd, StreamedOffStillStreams)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    env_hold camera("QVK_VIDEO_TEST", "card=E2E Camera,bus=test-bus,fourcc=RGB3,size=64x48,fps=30");
    video_texture_show_write(folder.user(),
                             {video_texture_rows("Video for Window", "\tbind_dst = 7 ;\n\tcapture_streamed = OFF ;\n")});
    folder.set_script("local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
                      "if t ~= nil and not e2e_first then e2e_first = param.get(t, \"image_index\") end\n"
                      "if t ~= nil and not e2e_done and param.get(t, \"image_index\") > e2e_first + 5 then\n"
                      "  e2e_done = true\n"
                      "  qvk.print(\"E2E FRAMES ARRIVE\")\n"
                      "end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E FRAMES ARRIVE", 90)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_NE(text.find("c_capture_vfw::start_callback_streaming() : Callback On VideoStream() Started"),
              std::string::npos)
        << tail_of(text);
    EXPECT_EQ(text.find("capSetCallbackOnFrame() Ok"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("!!! ERR-> c_capture_vfw::run() : not a stream capture"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("c_capture_vfw::run() : Streaming Capture started"), std::string::npos) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
}

// The real program's Video for Windows camera streams whatever its texture's
// "capture_streamed" row says: with the row off, the camera of the V4L2
// layer's test device installs the video-stream callback, its run says it
// is no stream capture and starts the stream, and the texture's image index
// grows.
#include <gtest/gtest.h>

#include <cstdio>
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
                      "e2e = (e2e or 0) + 1\n"
                      "if t ~= nil and e2e % 30 == 0 then\n"
                      "  qvk.print(string.format(\"E2E INDEX %d\", param.get(t, \"image_index\")))\n"
                      "end\n"
                      "if e2e == 300 then qvk.os.quit(false, true, false, false) end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 120, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_NE(text.find("c_capture_vfw::start_callback_streaming() : Callback On VideoStream() Started"),
              std::string::npos)
        << tail_of(text);
    EXPECT_EQ(text.find("capSetCallbackOnFrame() Ok"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("!!! ERR-> c_capture_vfw::run() : not a stream capture"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("c_capture_vfw::run() : Streaming Capture started"), std::string::npos) << tail_of(text);
    // The frames arrive: the last index read is above the first.
    const size_t first = text.find("E2E INDEX ");
    const size_t last = text.rfind("E2E INDEX ");
    ASSERT_NE(first, std::string::npos) << tail_of(text);
    int a = -1, b = -1;
    ASSERT_EQ(std::sscanf(text.c_str() + first, "E2E INDEX %d", &a), 1);
    ASSERT_EQ(std::sscanf(text.c_str() + last, "E2E INDEX %d", &b), 1);
    EXPECT_GT(b, a) << tail_of(text);
}

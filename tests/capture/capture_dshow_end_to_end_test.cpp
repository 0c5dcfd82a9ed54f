// The real program shows a webcam in a layer's video texture: the camera is
// the V4L2 layer's test device (chosen by QVK_VIDEO_TEST) delivering a
// frame made with ffmpeg's test pattern; the texture's camera is of the kind
// "DirectShow", opened and run from the show's files. A script reads the
// size, the growing image index and the pixel (0, 0) of the bank slot, sets
// a VideoProcAmp switch, and quits with saving, which writes the camera
// settings file beside the texture's.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"
#include "gol/tex/pixel_format.h"
#include "image/convert/img_conv_request.h"
#include "image/img_2d.h"

using namespace qvk_e2e;

namespace {

// A pixel of a YUYV frame once converted as the stream converts it: packed
// YUV rows come top first (the stream flips them), and a blue-first image
// is labelled with its red/blue twin while no swap is asked.
void converted_pixel(const std::vector<UINT8>& frame, INT32 w, INT32 h, INT32 x, INT32 y, INT32 out[3])
{
    c_img_2d image;
    const qvk::PIXEL_FORMAT dst = pixel_format_get(qvk::YUV_422).preferred_format;
    image.set_format_and_alloc(w, h, dst, "converted_pixel");
    st_img_conv request(w, h, true);
    request.force_alpha = 1;
    image.copy_from_src(frame.data(), w * 2, qvk::YUV_422, request, "converted_pixel");
    if (pixel_format_get(image.format).is_bgr())
        image.format = pixel_format_get(image.format).swapped_format;
    FLOAT32 c[4] = {0, 0, 0, 0};
    image.get_color4r_from_xy_low(c, x, y);
    for (int i = 0; i < 3; i++)
        out[i] = static_cast<INT32>(c[i] * 255 + 0.5f);
}

// The two kinds over the V4L2 layer: the texture's "capture_type", the
// enumeration's line, the line of a started stream, and the settings file
// (the DirectShow one, which every texture has).
struct kind_case {
    const char* type;
    const char* listed;
    const char* started;
    bool dshow;  // the DirectShow kind, whose open installs the frame callback
};

void shows_the_camera(const kind_case& kind, xvfb_server& server)
{
    SCOPED_TRACE(kind.type);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string frames = folder.path() + "/frame.yuv";
    if (run_x_tool(server.name(), {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x480",
                                   "-frames:v", "1", "-pix_fmt", "yuyv422", "-f", "rawvideo", frames}) != 0)
        QVK_TOOL_MISSING("ffmpeg could not write the test frame");
    std::ifstream in(frames, std::ios::binary);
    const std::vector<UINT8> frame((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(frame.size(), 640u * 480 * 2);
    // The corner is the pattern's black border; (300, 240) is in a colour
    // bar, which an empty slot could not give.
    INT32 want[3], bar[3];
    converted_pixel(frame, 640, 480, 0, 0, want);
    converted_pixel(frame, 640, 480, 300, 240, bar);
    ASSERT_GT(bar[0] + bar[1] + bar[2], 60) << bar[0] << " " << bar[1] << " " << bar[2];

    env_hold camera("QVK_VIDEO_TEST",
                    "card=E2E Camera,bus=test-bus,fourcc=YUYV,size=640x480,fps=30,gap=5,file=" + frames);
    video_texture_show_write(user,
                             {video_texture_rows(kind.type, "\tbind_dst = 7 ;\n\timage_on_cpu_wanted = ON ;\n")});

    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
        "if not t then return end\n"
        "local function sizes(what)\n"
        "  qvk.print(what .. \" \" .. param.get(t, \"size_x\") .. \" \" .. param.get(t, \"size_y\") .. \" index \" ..\n"
        "            param.get(t, \"image_index\"))\n"
        "end\n"
        "if e2e.n == 40 then sizes(\"E2E first\") end\n"
        "if e2e.n == 80 then\n"
        "  sizes(\"E2E second\")\n"
        "  qvk.print(\"E2E dropped \" .. param.get(t, \"capture_dropped_frames\"))\n"
        "  local r, g, b = qvk.img.get_color_xy(7, 0, 0)\n"
        "  qvk.print(string.format(\"E2E pixel %d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5))\n"
        "  r, g, b = qvk.img.get_color_xy(7, 300, 240)\n"
        "  qvk.print(string.format(\"E2E bar %d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5))\n"
        "  local ui = qvk.obj.find_first_by_class_name(\"ds_cap_ui\")\n"
        "  param.set(ui, \"vpa_active\", true)\n"
        "end\n"
        "if e2e.n == 90 then qvk.os.quit(false, true, false, false) end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 180, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_GE(count_of(text, kind.listed), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, kind.started), 1) << tail_of(text);
    const size_t first_at = text.find("E2E first 640 480 index ");
    const size_t second_at = text.find("E2E second 640 480 index ");
    ASSERT_NE(first_at, std::string::npos) << tail_of(text);
    ASSERT_NE(second_at, std::string::npos) << tail_of(text);
    int first = -1, second = -1;
    std::sscanf(text.c_str() + first_at + 24, "%d", &first);
    std::sscanf(text.c_str() + second_at + 25, "%d", &second);
    EXPECT_GT(second, first) << "the image index grows";
    // The device skips a sequence number every 5 frames: the DirectShow kind
    // counts the drops, the Video for Windows one does not know them (-1).
    const size_t dropped_at = text.find("E2E dropped ");
    ASSERT_NE(dropped_at, std::string::npos) << tail_of(text);
    int dropped = -1;
    std::sscanf(text.c_str() + dropped_at + 12, "%d", &dropped);
    if (kind.dshow) {
        EXPECT_GE(dropped, 1) << "capture_dropped_frames";
    } else {
        EXPECT_EQ(dropped, -1) << "capture_dropped_frames";
    }
    std::string lines;  // the script's lines, for the failure messages
    for (size_t at = text.find("E2E "); at != std::string::npos; at = text.find("E2E ", at + 1))
        lines += text.substr(at, text.find('\n', at) - at) + "\n";
    char pixel[64];
    std::snprintf(pixel, sizeof pixel, "# LUA : E2E pixel %d %d %d", want[0], want[1], want[2]);
    EXPECT_EQ(count_of(text, pixel), 1) << pixel << "\n" << lines;
    std::snprintf(pixel, sizeof pixel, "# LUA : E2E bar %d %d %d", bar[0], bar[1], bar[2]);
    EXPECT_EQ(count_of(text, pixel), 1) << pixel << "\n" << lines;

    // The DirectShow settings object exists with every texture; its file
    // holds what the script switched on.
    const std::string settings = read_text(user + "/shows/show1/grpA/fx_a.cap_directshow");
    EXPECT_NE(settings.find("ds_cap_ui ( Version 0 )"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\tvpa_active = ON ;\n"), std::string::npos) << settings;
    if (kind.dshow) {
        EXPECT_EQ(count_of(text, "DirectShow callback set"), 1) << tail_of(text);
    }
}

}  // namespace

TEST(CaptureDshowEndToEnd, LayerTextureShowsTheCamera)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"});
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const kind_case kinds[] = {
        {"DirectShow", "# CAPTURE DirectShow Device 0 : E2E Camera (test-bus)", "# CAPTURE DirectShow graph started",
         true},
        {"Video for Window", "# CAPTURE VFW Device 0: E2E Camera",
         "# CAPTURE c_capture_vfw::run() : Streaming Capture started", false},
    };
    for (const kind_case& kind : kinds)
        shows_the_camera(kind, server);
}

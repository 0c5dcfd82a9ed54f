// The real program shows webcams in layers' video textures: the cameras are
// the V4L2 layer's test devices (chosen by QVK_VIDEO_TEST), one for each
// pixel format the kind reads, each delivering the same frame of four
// colour bars that ffmpeg put in the device's format; the textures' cameras
// are of the kind "DirectShow" or "Video for Window", opened and run from
// the show's files. A script reads the size, the growing image index and
// each bar of each bank slot, sets a VideoProcAmp switch, and quits with
// saving, which writes the camera settings file beside the texture's. Every
// format shows the bars' own colours (a red bar is red). I420 cameras 646
// and 641 pixels wide show their last columns; a camera of a format the
// DirectShow kind does not read is refused with a line that names it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"
#include "base/types.h"

using namespace qvk_e2e;

namespace {

constexpr int FRAME_W = 640, FRAME_H = 480, BAR_W = FRAME_W / 4;

// The bars, left to right: red, green, blue and an orange whose three
// levels all differ.
const int bars[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 120, 40}};

// The frame in 8-bit RGB, rows from the top.
std::vector<UINT8> bars_frame()
{
    std::vector<UINT8> rgb(static_cast<size_t>(FRAME_W) * FRAME_H * 3);
    for (int y = 0; y < FRAME_H; y++)
        for (int x = 0; x < FRAME_W; x++)
            for (int k = 0; k < 3; k++)
                rgb[(static_cast<size_t>(y) * FRAME_W + x) * 3 + k] = static_cast<UINT8>(bars[x / BAR_W][k]);
    return rgb;
}

// A pixel format a kind reads from the V4L2 layer: its fourcc, ffmpeg's
// name of the same byte layout, and how near a bar's colour must come back
// (YUV formats keep less than 8 bits of each colour).
struct format_case {
    const char* fourcc;
    const char* ffmpeg;
    int tolerance;
    bool grey;  // one channel: the bar's grey level as the frame has it
};

const format_case dshow_formats[] = {
    {"YUYV", "yuyv422", 10, false}, {"UYVY", "uyvy422", 10, false}, {"YVYU", "yvyu422", 10, false},
    {"YU12", "yuv420p", 10, false}, {"BGR3", "bgr24", 1, false},    {"BGR4", "bgr0", 1, false},
    {"XR24", "bgr0", 1, false},     {"AR24", "bgra", 1, false},     {"GREY", "gray", 1, true},
};
const format_case vfw_formats[] = {
    {"YUYV", "yuyv422", 10, false}, {"UYVY", "uyvy422", 10, false}, {"YU12", "yuv420p", 10, false},
    {"RGB3", "rgb24", 1, false},    {"AB24", "rgba", 1, false},     {"GREY", "gray", 1, true},
};

// The four bars' expected colours for a format: the bars' own, or for a
// grey format the grey level of the frame ffmpeg made (centre of each bar).
std::vector<int> expected_bars(const format_case& f, const std::vector<UINT8>& frame)
{
    std::vector<int> out;
    for (int b = 0; b < 4; b++)
        for (int k = 0; k < 3; k++)
            out.push_back(f.grey ? frame[static_cast<size_t>(FRAME_H / 2) * FRAME_W + b * BAR_W + BAR_W / 2]
                                 : bars[b][k]);
    return out;
}

// The two kinds over the V4L2 layer: the texture's "capture_type", the
// enumeration's line, the line of a started stream, the formats the kind
// reads, and the settings file (the DirectShow one, which every texture
// has).
struct kind_case {
    const char* type;
    const char* listed;
    const char* started;
    bool dshow;  // the DirectShow kind, whose open installs the frame callback
    const format_case* formats;
    size_t format_nb;
};

// The words after "E2E bars <fourcc> " in the log (empty when missing).
std::vector<int> bars_read(const std::string& log, const std::string& fourcc)
{
    const std::string key = "E2E bars " + fourcc + " ";
    const size_t at = log.find(key);
    if (at == std::string::npos)
        return {};
    std::istringstream words(log.substr(at + key.size(), log.find('\n', at) - at - key.size()));
    std::vector<int> out;
    for (int v; words >> v;)
        out.push_back(v);
    return out;
}

void shows_the_camera(const kind_case& kind, xvfb_server& server)
{
    SCOPED_TRACE(kind.type);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string rgb = folder.path() + "/bars.rgb";
    const std::vector<UINT8> frame_rgb = bars_frame();
    write_text(rgb, std::string(frame_rgb.begin(), frame_rgb.end()));

    // One camera a format, device k in layer k: bank slot 7 + k.
    std::string cameras;
    std::vector<std::string> textures;
    std::vector<std::vector<int>> want;
    for (size_t k = 0; k < kind.format_nb; k++) {
        const format_case& f = kind.formats[k];
        const std::string frames = folder.path() + "/frame_" + std::to_string(k) + ".raw";
        if (run_x_tool(server.name(), {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                       "-s", "640x480", "-i", rgb, "-frames:v", "1", "-pix_fmt", f.ffmpeg, "-f",
                                       "rawvideo", frames}) != 0)
            QVK_TOOL_MISSING("ffmpeg could not write the test frame");
        std::ifstream in(frames, std::ios::binary);
        const std::vector<UINT8> frame((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(frame.size(), 0u) << f.fourcc;
        want.push_back(expected_bars(f, frame));
        cameras += std::string(k ? ";" : "") + "card=E2E Camera" + (k ? " " + std::to_string(k) : "") +
                   ",bus=test-bus,fourcc=" + f.fourcc + ",size=640x480,fps=30,gap=5,file=" + frames;
        textures.push_back(video_texture_rows(kind.type, "\tbind_dst = " + std::to_string(7 + k) +
                                                             " ;\n\timage_on_cpu_wanted = ON ;\n"
                                                             "\tcapture_device_index = " + std::to_string(k) +
                                                             " ;\n"));
    }
    env_hold camera("QVK_VIDEO_TEST", cameras);
    video_texture_show_write(user, textures);

    std::string fourccs;
    for (size_t k = 0; k < kind.format_nb; k++)
        fourccs += std::string(k ? ", " : "") + "'" + kind.formats[k].fourcc + "'";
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
        "  for k, fourcc in ipairs({" + fourccs + "}) do\n"
        "    local line = \"E2E bars \" .. fourcc\n"
        "    for b = 0, 3 do\n"
        "      local r, g, b = qvk.img.get_color_xy(6 + k, " + std::to_string(BAR_W) + " * b + " +
        std::to_string(BAR_W / 2) + ", " + std::to_string(FRAME_H / 2) + ")\n"
        "      line = line .. string.format(\" %d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5)\n"
        "    end\n"
        "    qvk.print(line)\n"
        "  end\n"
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
    // One line a camera, the same text each: the print layer counts the
    // repeats.
    EXPECT_GE(count_of(text, kind.started), 1) << tail_of(text);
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
    // Each format shows the bars' colours, in their places.
    for (size_t k = 0; k < kind.format_nb; k++) {
        const format_case& f = kind.formats[k];
        const std::vector<int> seen = bars_read(text, f.fourcc);
        ASSERT_EQ(seen.size(), 12u) << f.fourcc << "\n" << lines;
        for (size_t i = 0; i < 12; i++)
            EXPECT_NEAR(seen[i], want[k][i], f.tolerance)
                << f.fourcc << " bar " << i / 3 << " channel " << "RGB"[i % 3] << "\n" << lines;
    }

    // The DirectShow settings object exists with every texture; its file
    // holds what the script switched on.
    const std::string settings = read_text(user + "/shows/show1/grpA/fx_a.cap_directshow");
    EXPECT_NE(settings.find("ds_cap_ui ( Version 0 )"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\tvpa_active = ON ;\n"), std::string::npos) << settings;
    if (kind.dshow) {
        EXPECT_GE(count_of(text, "DirectShow callback set"), 1) << tail_of(text);
    }
}

// I420 cameras whose width is no multiple of 8, an odd one among them: the
// frame is the first bar's colour but for its last columns, from an even
// column EDGE or EDGE + 1 before the end, in the last bar's colour. The
// frame is made here, in the studio range of ITU-R BT.601: a luma plane,
// then the Cb and Cr planes of ceil(width / 2) x ceil(height / 2) samples,
// the last sample of an odd row serving its last pixel alone.
constexpr int EDGE = 10;
const int wide_widths[] = {646, 641};

void studio_yuv(const int rgb[3], UINT8& y, UINT8& cb, UINT8& cr)
{
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    y = static_cast<UINT8>(std::lround(16 + 65.481 * r + 128.553 * g + 24.966 * b));
    cb = static_cast<UINT8>(std::lround(128 - 37.797 * r - 74.203 * g + 112.0 * b));
    cr = static_cast<UINT8>(std::lround(128 + 112.0 * r - 93.786 * g - 18.214 * b));
}

std::string edge_frame(int width)
{
    const int start = (width - EDGE) / 2 * 2;
    const int cw = (width + 1) / 2, ch = (FRAME_H + 1) / 2;
    UINT8 y[2], cb[2], cr[2];
    studio_yuv(bars[0], y[0], cb[0], cr[0]);
    studio_yuv(bars[3], y[1], cb[1], cr[1]);
    std::string frame;
    for (int row = 0; row < FRAME_H; row++)
        for (int x = 0; x < width; x++)
            frame += static_cast<char>(y[x >= start]);
    for (const UINT8* plane : {cb, cr})
        for (int row = 0; row < ch; row++)
            for (int j = 0; j < cw; j++)
                frame += static_cast<char>(plane[2 * j >= start]);
    return frame;
}

void shows_the_last_columns(const kind_case& kind, xvfb_server& server)
{
    SCOPED_TRACE(kind.type);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    std::string cameras, widths;
    std::vector<std::string> textures;
    for (size_t k = 0; k < std::size(wide_widths); k++) {
        const int w = wide_widths[k];
        const std::string frames = folder.path() + "/edge_" + std::to_string(k) + ".yuv";
        const std::string size = std::to_string(w) + "x" + std::to_string(FRAME_H);
        write_text(frames, edge_frame(w));
        cameras += std::string(k ? ";" : "") + "card=Wide " + std::to_string(k) + ",bus=test-bus,fourcc=YU12,size=" +
                   size + ",fps=30,file=" + frames;
        textures.push_back(video_texture_rows(kind.type, "\tbind_dst = " + std::to_string(7 + k) +
                                                             " ;\n\timage_on_cpu_wanted = ON ;\n"
                                                             "\tcapture_device_index = " + std::to_string(k) +
                                                             " ;\n"));
        widths += std::string(k ? ", " : "") + std::to_string(w);
    }
    env_hold camera("QVK_VIDEO_TEST", cameras);
    video_texture_show_write(user, textures);
    // At frame 60 each slot's width, and the colours of its first column, of
    // a column in its middle and of its last three columns.
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "if e2e.n == 60 then\n"
                      "  for k, w in ipairs({" + widths + "}) do\n"
                      "    local line = 'E2E edge ' .. w .. ' ' .. qvk.img.get_size_channel(6 + k)\n"
                      "    for _, x in ipairs({0, math.floor(w / 2), w - 3, w - 2, w - 1}) do\n"
                      "      local r, g, b = qvk.img.get_color_xy(6 + k, x, " + std::to_string(FRAME_H / 2) + ")\n"
                      "      line = line .. string.format(' %d %d %d', r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5)\n"
                      "    end\n"
                      "    qvk.print(line)\n"
                      "  end\n"
                      "end\n"
                      "if e2e.n == 70 then qvk.os.quit(false, true, false, false) end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 180, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "should be a multiple of"), 0) << tail_of(text);
    for (const int w : wide_widths) {
        SCOPED_TRACE(w);
        const std::vector<std::string> words = words_after_mark(text, "E2E edge " + std::to_string(w) + " ");
        ASSERT_EQ(words.size(), 1u + 15u) << tail_of(text);
        EXPECT_EQ(words[0], std::to_string(w)) << "the image's width";
        for (int p = 0; p < 5; p++) {
            const int* want = p < 2 ? bars[0] : bars[3];
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(std::stoi(words[static_cast<size_t>(1 + 3 * p + k)]), want[k], 10)
                    << "point " << p << " channel " << "RGB"[k];
        }
    }
}

}  // namespace

TEST(CaptureDshowEndToEnd, WideI420CamerasShowTheirLastColumns)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"});
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const kind_case kinds[] = {
        {"DirectShow", "", "", true, nullptr, 0},
        {"Video for Window", "", "", false, nullptr, 0},
    };
    for (const kind_case& kind : kinds)
        shows_the_last_columns(kind, server);
}

TEST(CaptureDshowEndToEnd, ARefusedFormatIsNamedInItsLine)
{
    // A camera that offers RGB3 alone, which the DirectShow kind does not
    // read: its open is refused with one line naming its pixel format,
    // "Unknown", right-aligned in 128 columns.
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    env_hold camera("QVK_VIDEO_TEST", "card=Rgb Only,bus=test-bus,fourcc=RGB3,size=64x48,fps=30");
    video_texture_show_write(folder.user(), {video_texture_rows("DirectShow", "\tbind_dst = 7 ;\n")});
    folder.set_script("e2e = (e2e or 0) + 1\n"
                      "if e2e == 60 then qvk.os.quit(false, true, false, false) end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 120, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    const std::string text = read_text(log);
    const std::string head = "c_capture_dshow::open_specific() format ";
    const size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << tail_of(text);
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_EQ(line, head + std::string(121, ' ') + "Unknown is not supported") << "[" << line << "]";
}

TEST(CaptureDshowEndToEnd, LayerTextureShowsTheCamera)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"});
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const kind_case kinds[] = {
        {"DirectShow", "# CAPTURE DirectShow Device 0 : E2E Camera (test-bus)", "# CAPTURE DirectShow graph started",
         true, dshow_formats, std::size(dshow_formats)},
        {"Video for Window", "# CAPTURE VFW Device 0: E2E Camera",
         "# CAPTURE c_capture_vfw::run() : Streaming Capture started", false, vfw_formats, std::size(vfw_formats)},
    };
    for (const kind_case& kind : kinds)
        shows_the_camera(kind, server);
}

// The video writer module of the real program records a bank image at
// 25 fps with MJPEG while the show runs at the display's pace; the user's
// script switches the recording on, records four seconds of show (in one
// case it moves the source to a smaller image half-way) and switches it off.
// ffprobe reads the file: it holds 25 frames a second of show, all at the
// first image's size, and the module's frame_count is what the file holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

namespace {

struct recording_case {
    const char* what;
    int switch_to;  // the bank image the source moves to after 2 s (0: none)
};

const recording_case recording_cases[] = {
    {"one source", 0},
    {"a smaller source half-way", 2},
};

// What ffprobe counts in a file: "width=", "height=" and "nb_read_frames=".
std::string probe_file(const std::string& file)
{
    std::vector<const char*> probe = {"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                      "-show_entries", "stream=width,height,nb_read_frames", "-of",
                                      "default=nw=1", file.c_str(), nullptr};
    std::string out;
    int code = -1;
    if (system_process_run_capture(probe.data(), out, &code) != 0 || code != 0)
        return "";
    return out;
}

int number_after(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
}

void record(const recording_case& c)
{
    SCOPED_TRACE(c.what);
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string big = user + "/big.png", small = user + "/small.png";
    ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i color=c=0x2040c0:s=64x48 -frames:v 1 -update 1 \"" + big + "\""));
    ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i color=c=0xc08020:s=32x24 -frames:v 1 -update 1 \"" + small + "\""));
    write_text(user + "/default.image_bind",
               "bind ( Version 0 )\n\t{\n\tBind_01 = " + big + " ;\n\tBind_02 = " + small + " ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/rec/default\" ;\n\t}\n");
    const std::string show = user + "/shows/rec";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_cv_writer\" ;\n\t}\n");
    const std::string recorded = user + "/clip";
    write_text(show + "/grp/fx_a.bdd_img_cv_writer",
               "bdd_img_cv_writer ( Version 0 )\n\t{\n\tactive = ON ;\n\tforce_compute = ON ;\n\timage_src = 1 ;\n"
               "\trun = OFF ;\n\tcodec = \"MJPEG\" ;\n\tfps = 25 ;\n\tfilename = \"" + recorded + "\" ;\n\t}\n");
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local m = qvk.obj.find_first_by_class_name(\"bdd_img_cv_writer\")\n"
        "local now = qvk.time.get_time_now()\n"
        "if m and e2e.n == 30 then param.set(m, \"run\", true) e2e.on = now end\n"
        "if e2e.on and not e2e.switched and now - e2e.on >= 2 then\n"
        "  e2e.switched = true\n"
        "  if " + std::to_string(c.switch_to) + " > 0 then param.set(m, \"image_src\", " +
        std::to_string(c.switch_to) + ") end\n"
        "end\n"
        "if e2e.on and not e2e.off and now - e2e.on >= 4 then\n"
        "  param.set(m, \"run\", false) e2e.off = now e2e.off_n = e2e.n\n"
        "end\n"
        "if e2e.off_n and e2e.n == e2e.off_n + 30 then\n"
        "  qvk.print(string.format(\"recorded frame_count=%d frame_dropped=%d seconds=%.3f frames=%d\",\n"
        "    param.get(m, \"frame_count\"), param.get(m, \"frame_dropped\"), e2e.off - e2e.on, e2e.off_n - 30))\n"
        "  qvk.os.quit(false, false, false, false)\n"
        "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 240, [&] { return !quorvel.running(); })) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        text, m, std::regex("recorded frame_count=(\\d+) frame_dropped=(\\d+) seconds=([0-9.]+) frames=(\\d+)")))
        << tail_of(text);
    const int frame_count = std::stoi(m[1]);
    const int frame_dropped = std::stoi(m[2]);
    const double seconds = std::stod(m[3]);
    const int show_frames = std::stoi(m[4]);
    const std::string out = probe_file(recorded + ".avi");
    ASSERT_FALSE(out.empty()) << tail_of(text);
    EXPECT_EQ(number_after(out, "width="), 64) << out;
    EXPECT_EQ(number_after(out, "height="), 48) << out;
    // What the module counted is what the file holds.
    EXPECT_EQ(number_after(out, "nb_read_frames="), frame_count) << out << "frame_dropped " << frame_dropped;
    // 25 frames a second of show, at the show's own pace (about 60 frames a
    // second here, which the file is not a divisor of).
    EXPECT_NEAR(frame_count, 25.0 * seconds, 3.0)
        << seconds << " s of show in " << show_frames << " frames\n" << out;
}

}  // namespace

TEST(MovWriterEndToEnd, TheFileHoldsEveryCountedFrameAtFpsFramesASecondOfShow)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    if (access("/usr/bin/ffprobe", X_OK) != 0)
        QVK_TOOL_MISSING("ffprobe");
    for (const recording_case& c : recording_cases)
        record(c);
}

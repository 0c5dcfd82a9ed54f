// Faults a user's show or script makes at every frame, in the real
// program, for 10 s each: a field generator asked to compute without a
// source, a group camera whose focal gives no projection, a layer naming a
// class it cannot hold and a video texture asking for a camera kind with
// none plugged in. The log holds each fault's line once in full, its count
// lines (after 1 s, after 10 s, at the quit), and no line of the frames,
// numbers masked, more than a few times, however many frames went by.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

// The main script: `body` at every frame, the frames counted; after 10 s
// of program time the count is said and the program quits.
std::string every_frame_for_ten_seconds(const std::string& body)
{
    return "local now = qvk.time.get_time_now()\n"
           "e2e_t0 = e2e_t0 or now\n"
           "e2e_frames = (e2e_frames or 0) + 1\n" +
           body +
           "\nif not e2e_quitting and now - e2e_t0 >= 10 then\n"
           "  e2e_quitting = true qvk.print(\"E2E frames \" .. e2e_frames) qvk.os.exit(false, false)\n"
           "end\n";
}

struct fault_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // user folder files
    std::string script;                                      // what the main script does every frame
    std::string line;                                        // the fault's line (a part of it)
};

using file_list = std::vector<std::pair<std::string, std::string>>;

file_list with(file_list files, const file_list& more)
{
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

}  // namespace

TEST(RepeatSitesEndToEnd, AFaultOfEveryFrameIsSaidOnceThenCountedForTenSeconds)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // The V4L2 layer's test devices, from a file that is not there: no
    // camera is plugged in.
    env_hold no_camera("QVK_VIDEO_TEST", "@/nonexistent/qvk_cameras.txt");
    const fault_case cases[] = {
        {"a field generator computing without a source",
         show_files("", "", "\tuse_bdd = update_and_draw ;\n\tbdd = \"Field generator\" ;\n"),
         "local f = qvk.obj.find_first_by_class_name(\"bdd_field_gene\")\n"
         "if f then param.set(f, \"compute_trig\", 1) end\n",
         "c_bdd_field_gene::update() no source module to compute the field from (bdd_src \"\")"},
        {"a group camera whose focal gives no projection",
         with(show_files("", "", "\tuse_bdd = update_and_draw ;\n\tbdd = \"Null\" ;\n"),
              {{"shows/show1/grpA/fx.layers_param",
                "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tuse_camera = \"Once\" ;\n\t}\n"},
               {"shows/show1/grpA/fx.cam", "quorvelcam ( Version 0 )\n\t{\n\tfocal = 0 ;\n\t}\n"}}),
         "", "can't project with focal = 0,"},
        {"a layer naming a class it cannot hold",
         show_files("", "", "\tuse_bdd = update_and_draw ;\n\tbdd = \"No Such Class\" ;\n"), "",
         "c_bdd::update() call with bdd_empty (layer "},
        {"a video texture asking for a camera kind with none plugged in",
         with(show_files("", "", "\tuse_tex_video = ON ;\n"),
              {{"shows/show1/grpA/fx_a.tex_video",
                "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n\tbind_dst = 7 ;\n\tcapture_type = \"DirectShow\" ;\n"
                "\tcapture = ON ;\n\tcapture_open = ON ;\n\tcapture_run = ON ;\n\t}\n"},
               {"default.tex_video_master", "tex_video_master ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n"}}),
         "", "No DirectShow camera found, looking again every 2 s"},
    };
    constexpr size_t N = sizeof cases / sizeof cases[0];
    std::vector<std::string> logs(N);
    std::vector<int> codes(N, -3);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < N; i++)
        runs.emplace_back([&, i] {
            codes[i] = run_show_to_end(server.name(), cases[i].files, every_frame_for_ten_seconds(cases[i].script),
                                       120 * SANITIZER_SLOWER, &logs[i]);
        });
    for (std::thread& t : runs)
        t.join();
    for (size_t i = 0; i < N; i++) {
        const fault_case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string& log = logs[i];
        EXPECT_EQ(codes[i], 0) << tail_of(log);
        // Ten seconds of frames went by.
        const std::vector<std::string> frames = words_after_mark(log, "E2E frames ");
        ASSERT_FALSE(frames.empty()) << tail_of(log);
        EXPECT_GE(std::atoi(frames[0].c_str()), 50) << tail_of(log);
        // The line once in full, then its count lines, which name it.
        EXPECT_EQ(lines_said_in_full(log, c.line), 1) << tail_of(log);
        const int counts = lines_with(log, c.line) - lines_said_in_full(log, c.line);
        EXPECT_GE(counts, 2) << tail_of(log);
        EXPECT_LE(counts, 4) << tail_of(log);
        // No line of the start and the frames comes more than a few times
        // (the quit's teardown reports are lists of its own).
        for (const auto& [line, times] : masked_lines(log.substr(0, log.find("E2E frames "))))
            EXPECT_LE(times, 4) << line;
    }
}

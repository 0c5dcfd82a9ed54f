// A failed open, load, build or allocation in the real program is tried
// once, said once, and tried again only when what it depends on changes
// (the file's date, a trigger, a new size): the demo show with its scene
// layer on the module of each case and a bad file in the user folder runs
// some seconds; the log holds the failure's line the expected number of
// times before and after the change, no count of held-back repeats, and
// the frame rate stays near the demo's own; SIGTERM ends it with status 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "common/demo_class_run.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// What makes the failed operation due again.
enum class change_kind {
    none,         // nothing: said once per program
    file_date,    // the file's last write moves
    file_create,  // the missing file appears (garbage bytes)
    trigger,      // the script's `on_trigger` lines run once
};

struct retry_case {
    const char* name;
    const char* layer_class;      // the scene layer's class
    const char* module_ext;       // the module file's extension ("" none)
    const char* module_rows;      // its rows (@USER@ is the user folder)
    const char* more_layer_rows;  // rows added to the layer
    const char* extra_file;       // another file of the user folder ("" none) ...
    const char* extra_text;       // ... and its text
    const char* bad_file;         // the file in the user folder the module fails on
    bool bad_file_written;        // written with garbage bytes (else missing)
    const char* every_frame;      // script lines run each frame once the show is loaded
    const char* on_trigger;       // script lines run once after the test asks
    const char* line;             // the failure's line
    int before;                   // how many times the line comes before the change (a refusal said at
                                  // each enumeration: once by each texture, the second counted)
    change_kind change;
    const char* retried_line;     // the line of the try after the change ("" the same)
    int after;                    // how many times the retried line comes in the end
    bool two_textures;            // a second layer with the same video texture
};

std::string with_user(std::string text, const std::string& user)
{
    for (size_t at = text.find("@USER@"); at != std::string::npos; at = text.find("@USER@", at))
        text.replace(at, 6, user);
    return text;
}

const char* const video_list = "bind ( Version 0 )\n\t{\n\tBind_01 = \"@USER@/clip.mp4\" ;\n\t}\n";

const retry_case cases[] = {
    {"MocapUnreadableBvh", "bdd_mocap", "mocap", "\tmocap_filename = \"@USER@/walk.bvh\" ;\n", "", "", "",
     "walk.bvh", true, "", "", "scene failed to load", 1, change_kind::file_date, "", 2, false},
    {"MovieCorrupt", "Teapot", "tex_video", "\tvideo_src = 1 ;\n\tplay = ON ;\n", "\tuse_tex_video = ON ;\n", "default.video_bind", video_list, "clip.mp4", true,
     "", "", "clip.mp4", 1, change_kind::file_date, "", 2, false},
    {"MovieMissing", "Teapot", "tex_video", "\tvideo_src = 1 ;\n\tplay = ON ;\n", "\tuse_tex_video = ON ;\n", "default.video_bind", video_list, "clip.mp4", false,
     "", "", "don't exist", 1, change_kind::file_create, "clip.mp4", 2, false},
    {"OpenClKernelDoesNotBuildFileChanged", "bdd_img_opencl", "bdd_img_opencl",
     "\tfilename = \"@USER@/bad.cl\" ;\n\tkernel_01_active = ON ;\n\tkernel_01_name = \"invert\" ;\n", "",
     "default.pref_start", "pref_start ( Version 0 )\n\t{\n\topencl_allow = ON ;\n\t}\n", "bad.cl", true, "", "",
     "error: ", 1, change_kind::file_date, "", 2, false},
    {"OpenClKernelDoesNotBuildReloadAsked", "bdd_img_opencl", "bdd_img_opencl",
     "\tfilename = \"@USER@/bad.cl\" ;\n\tkernel_01_active = ON ;\n\tkernel_01_name = \"invert\" ;\n", "",
     "default.pref_start", "pref_start ( Version 0 )\n\t{\n\topencl_allow = ON ;\n\t}\n", "bad.cl", true, "",
     "param.set(qvk.obj.get_from_top_by_class(\"bdd_img_opencl\"), \"reload_trig\", 1)\n", "error: ", 1,
     change_kind::trigger, "", 2, false},
    {"ImageBankUnreadableFile", "Teapot", "", "", "", "default.image_bind",
     "bind ( Version 0 )\n\t{\n\tBind_01 = \"@USER@/broken.png\" ;\n\t}\n", "broken.png", true,
     "qvk.img.get_size(1)\n", "", "IMG : Failed to read", 1, change_kind::file_date, "", 2, false},
    // A script reading a bank picture that is not there 280 times a frame:
    // said once in all those reads, read when the file appears.
    {"ImageBankMissingFile", "Teapot", "", "", "", "default.image_bind",
     "bind ( Version 0 )\n\t{\n\tBind_01 = \"@USER@/later.png\" ;\n\t}\n", "later.png", false,
     "for i = 1, 280 do qvk.img.get_size(1) end\n", "", "IMG : Can't find image", 1, change_kind::file_create,
     "IMG : Failed to read", 1, false},
    {"GradientImageNotAllocated", "bdd_img_gradient", "image_gradient",
     "\tsize_asked_x = 131072 ;\n\tsize_asked_y = 131072 ;\n", "", "", "", "", false, "",
     "param.set(qvk.obj.get_from_top_by_class(\"bdd_img_gradient\"), \"size_asked_x\", 131000)\n",
     "c_bdd_img_gradient::update() img->get_data() failed", 1, change_kind::trigger, "", 2, false},
    {"BoidPoolNotAllocated", "bdd_boid", "boid", "\tnb_allocated = 2000000000 ;\n", "", "", "", "", false, "",
     "param.set(qvk.obj.get_from_top_by_class(\"bdd_boid\"), \"nb_allocated\", 1999999999)\n",
     "boids: the set stays empty", 1, change_kind::trigger, "", 2, false},
    {"ParticleEmptyPoolIsNoFailure", "bdd_particle", "part", "\tnb_max = 0 ;\n\tnb_allocated = 0 ;\n", "", "", "", "",
     false, "", "param.set(qvk.obj.get_from_top_by_class(\"bdd_particle\"), \"nb_max\", 100)\n",
     "can't allocate so many particle", 0, change_kind::trigger, "", 0, false},
    {"Text3dFontMissing", "bdd_text", "text", "\tfont = 1 ;\n\ttext = \"abc\" ;\n", "", "default.font_bind",
     "bind ( Version 0 )\n\t{\n\tBind_01 = \"@USER@/late.ttf\" ;\n\t}\n", "late.ttf", false, "", "",
     "FTGL : Failed to open font", 1, change_kind::file_create, "", 2, false},
    {"CaptureRealsenseAbsent", "Teapot", "tex_video", "\tcapture = ON ;\n\tcapture_type = \"Realsense\" ;\n",
     "\tuse_tex_video = ON ;\n", "", "", "", false, "", "", "Realsense SDK not", 2, change_kind::none, "", 2, true},
    {"CapturePs3EyeAbsent", "Teapot", "tex_video", "\tcapture = ON ;\n\tcapture_type = \"PSeye3\" ;\n",
     "\tuse_tex_video = ON ;\n", "", "", "", false, "", "", "Ps3Eye not allowed", 2, change_kind::none, "", 2, true},
    {"CaptureTriclopsAbsent", "Teapot", "tex_video", "\tcapture = ON ;\n\tcapture_type = \"Triclops\" ;\n",
     "\tuse_tex_video = ON ;\n", "", "", "", false, "", "", "LoadLibrary error : libtriclops", 1, change_kind::none, "", 1, true},
    {"CaptureCensysAbsent", "Teapot", "tex_video", "\tcapture = ON ;\n\tcapture_type = \"Censys 3d\" ;\n",
     "\tuse_tex_video = ON ;\n", "", "", "", false, "", "", "LoadLibrary error : libcensys", 1, change_kind::none, "", 1, true},
};

constexpr double RATE_SHARE_MIN = 0.4;

class RetryOnChangeEndToEnd : public ::testing::TestWithParam<retry_case> {};

// The lines of the main script a case adds: its lines of each frame once
// the show is loaded, and its trigger lines once the file "trigger" of the
// user folder exists (then "E2E trigger done").
std::string case_script(const retry_case& c, const std::string& user)
{
    std::string s = "if qvk.obj.get_from_top_by_class_no_error(\"layer\") then\n";
    s += with_user(c.every_frame, user);
    s += "  if not e2e_triggered then\n"
         "    local f = io.open(\"" + user + "/trigger\", \"r\")\n"
         "    if f then\n"
         "      f:close()\n"
         "      e2e_triggered = true\n";
    s += with_user(c.on_trigger, user);
    s += "      qvk.print(\"E2E trigger done\")\n"
         "    end\n"
         "  end\n"
         "end\n";
    return s;
}

void write_case(const retry_case& c, const start_copy& run)
{
    const std::string user = run.user();
    const std::string ext = c.module_ext;
    const bool texture = ext == "tex_video";
    demo_class_write(run, c.layer_class, texture ? "" : ext, with_user(c.module_rows, user), case_script(c, user),
                     c.more_layer_rows);
    const std::string scene = user + "/demo/scene";
    if (texture)
        write_text(scene + "/fx_a.tex_video",
                   "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n" + with_user(c.module_rows, user) + "\t}\n");
    if (c.two_textures) {
        write_text(scene + "/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n"
                                               "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
        write_text(scene + "/fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                          "\tbdd = \"Cube\" ;\n\tuse_tex_video = ON ;\n\t}\n");
        write_text(scene + "/fx_b.tex_video", read_text(scene + "/fx_a.tex_video"));
    }
    if (*c.extra_file)
        write_text(user + "/" + c.extra_file, with_user(c.extra_text, user));
    if (*c.bad_file && c.bad_file_written)
        write_text(user + "/" + c.bad_file, std::string(c.bad_file) == "bad.cl"
                                                ? "__kernel void invert(__global uchar4* in) { this is not C ; }\n"
                                                : garbage_bytes());
}

}  // namespace

TEST_P(RetryOnChangeEndToEnd, FailureSaidOnceAndTriedAgainOnlyOnChange)
{
    const retry_case& c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    const demo_baseline& demo = demo_baseline_once();
    if (!demo.ok)
        QVK_DISPLAY_MISSING("the demo could not be run for its frame rate");
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run(shipped_show::kept);
    ASSERT_TRUE(run.ok());
    write_case(c, run);
    const std::string log = run.log();
    child_process program({binary()}, run.start(), log, server.name());
    ASSERT_TRUE(program.started());
    // Five seconds of the show with its module.
    ASSERT_TRUE(log_shows(program, log, "E2E rate ", 120, 6)) << tail_of(read_text(log));
    std::string text = read_text(log);
    EXPECT_EQ(lines_with(text, c.line), c.before) << c.line << "\n" << tail_of(text);
    // No repeats of it held back either: the failure was not tried again
    // (the print layer's count line names the line it counts); a refusal
    // each texture's enumeration says is counted for the second texture.
    int counted = 0;
    {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            counted += line.find(c.line) != std::string::npos && line.find("(repeated ") != std::string::npos;
    }
    EXPECT_EQ(counted, c.before - 1 > 0 ? c.before - 1 : 0) << tail_of(text);
    const std::string retried = *c.retried_line ? c.retried_line : c.line;
    const int retried_before = lines_with(text, retried);
    const int rates_before = static_cast<int>(demo_rates(text).size());
    switch (c.change) {
    case change_kind::none: break;
    case change_kind::file_date: ASSERT_TRUE(file_date_move(run.user() + "/" + c.bad_file, 5)); break;
    // Renamed into place whole: a file the program finds created but not yet
    // written is a change of its own, and it would be tried at each.
    case change_kind::file_create: write_text_whole(run.user() + "/" + c.bad_file, garbage_bytes()); break;
    case change_kind::trigger:
        write_text(run.user() + "/trigger", "");
        EXPECT_TRUE(log_shows(program, log, "E2E trigger done", 60)) << tail_of(read_text(log));
        break;
    }
    if (c.change != change_kind::none && c.after > retried_before) {
        EXPECT_TRUE(wait_until(program, 60, [&] { return lines_with(read_text(log), retried) >= c.after; }))
            << retried << "\n" << tail_of(read_text(log));
    }
    // Four seconds more: no further try.
    EXPECT_TRUE(log_shows(program, log, "E2E rate ", 60, rates_before + 4)) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(lines_with(text, retried), c.after) << retried << "\n" << tail_of(text);
    if (*c.retried_line) {
        EXPECT_EQ(lines_with(text, c.line), c.before) << c.line << "\n" << tail_of(text);
    }
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(20)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    // The frame rate of the show is kept: at least 0.4 of the demo's own,
    // measured at the start and, when the case falls below that, again now
    // (the lesser of the two: the machine's load moves while a whole suite
    // runs, and the cases with two video textures draw more than the demo).
    // A failure tried again every frame costs far more: a kernel built each
    // frame took a show from 52 to 5 frames a second.
    const double rate = demo_rate_median(text);
    const double demo_rate = demo_rate_to_compare(demo, rate, RATE_SHARE_MIN);
    EXPECT_GE(rate, RATE_SHARE_MIN * demo_rate)
        << "the demo's own: " << demo.rate << ", then " << demo_rate << "\n" << tail_of(text);
}

INSTANTIATE_TEST_SUITE_P(Cases, RetryOnChangeEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<retry_case>& info) { return info.param.name; });

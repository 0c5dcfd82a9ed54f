// A show loading 20 scenes (10 FBX files of 102 nodes made by the assimp
// tool and 10 OBJ files of 200 to 209 quads) through its animated FBX
// module, one a frame, the program's own clock read around the loads: the
// program of this build (the scene decoder in its helper) beside the one
// given (another build, such as the one before the helper). Each is a
// process of its own on an Xvfb of the bench's own; runs go in pairs back
// to back, the order alternating; the table gives the medians of the pairs
// and the median of their ratios with its interquartile range. A program,
// not a test: nothing fails because the machine is busy.
//
// Run: build/scene_bench <the other program> [pairs, default 7]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bdd/gl/fbx_fixtures.h"
#include "bdd/gl/fbx_show.h"
#include "common/bench_pairs.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The scene files, made once in `folder`.
std::vector<std::string> make_scenes(const std::string& folder)
{
    std::vector<std::string> files;
    for (int i = 0; i < 10; i++) {
        const std::string n = std::to_string(i);
        files.push_back(fbx_fixtures::make(folder, "chain" + n + ".smd", fbx_fixtures::chain_smd(100),
                                           "chain" + n + ".fbx"));
        files.push_back(folder + "/quads" + n + ".obj");
        fbx_fixtures::write_file(files.back(), fbx_fixtures::quads_obj(200 + i, true));
    }
    return files;
}

// The script: the module gets file i at the frame after it took file i - 1;
// the seconds from the first file given to the last one loaded are printed.
std::string script(const std::vector<std::string>& files)
{
    std::string list = "local files = {";
    for (const std::string& f : files)
        list += "\"" + f + "\",";
    list += "}\n";
    return list + "e2e = e2e or { n = 0, i = 0 }\n"
                  "local m = qvk.obj.find_first_by_class_name(\"bdd_fbx\")\n"
                  "if m and e2e.i < #files then\n"
                  "  if e2e.i == 0 then e2e.t0 = qvk.time.get_time_now() end\n"
                  "  e2e.i = e2e.i + 1\n"
                  "  param.set(m, \"filename\", files[e2e.i])\n"
                  "  param.set(m, \"reload_trig\", true)\n"
                  "elseif m and e2e.i == #files and not e2e.done then\n"
                  "  e2e.done = true\n"
                  "  qvk.print(string.format(\"SCENE_BENCH %.6f nodes %d\", qvk.time.get_time_now() - e2e.t0,\n"
                  "                          param.get(m, \"node_nb\")))\n"
                  "  qvk.os.quit(false, false, false, false)\n"
                  "end\n";
}

// The seconds of one run of `program`, or a negative number.
double run(const std::string& program, const std::vector<std::string>& files, const std::string& display)
{
    start_copy folder;
    if (!folder.ok())
        return -1;
    fbx_show::write(folder.user());
    folder.set_script(script(files));
    child_process quorvel({program}, folder.start(), folder.log(), program_environment(display));
    if (!quorvel.started() || !log_shows(quorvel, folder.log(), "SCENE_BENCH ", 300))
        return -1;
    quorvel.wait(30);
    const std::string text = read_text(folder.log());
    return std::atof(text.c_str() + text.find("SCENE_BENCH ") + 12);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <the other program> [pairs]\n", argv[0]);
        return 2;
    }
    const std::string other = argv[1];
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 7;
    xvfb_server server({"1280x1024x24"}, false, true);
    temp_folder scenes;
    const std::vector<std::string> files = make_scenes(scenes.path());
    for (const std::string& f : files)
        if (f.empty()) {
            std::fprintf(stderr, "the assimp tool's export failed\n");
            return 1;
        }
    std::vector<double> ours, theirs, ratios;
    for (int p = 0; p < pairs; p++) {
        double a = 0, b = 0;
        if (p % 2 == 0) {
            a = run(binary(), files, server.name());
            b = run(other, files, server.name());
        } else {
            b = run(other, files, server.name());
            a = run(binary(), files, server.name());
        }
        if (a <= 0 || b <= 0) {
            std::fprintf(stderr, "pair %d: a run gave no result (%.3f, %.3f)\n", p, a, b);
            return 1;
        }
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(a / b);
    }
    std::printf("20 scene loads, %d pairs\n", pairs);
    std::printf("this build (helper)  %8.1f ms\n", 1000 * bench_pairs::spread_of(ours).median);
    std::printf("the other program    %8.1f ms\n", 1000 * bench_pairs::spread_of(theirs).median);
    std::printf("ratio                %s\n", bench_pairs::text(bench_pairs::spread_of(ratios), "%.3f").c_str());
    return 0;
}

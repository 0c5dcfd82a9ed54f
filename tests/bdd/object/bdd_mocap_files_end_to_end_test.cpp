// The real program with a show whose motion-capture module reads a BVH
// file: a skeleton nested deeper than the scene importer takes is one line
// naming the file (the scene decoder's end), and the program runs on and
// quits cleanly; a take that plays starts again from its first frame when a
// script restarts the module; native rows past a store are one allocation
// line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bdd/object/bvh_files.h"
#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/module_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// A two-joint take of `frames` frames, 25 a second.
std::string take_bvh(int frames)
{
    std::string text = "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n"
                       "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                       "\tJOINT Chest\n\t{\n\t\tOFFSET 0 1 0\n\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
                       "\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 1 0\n\t\t}\n\t}\n}\nMOTION\nFrames: " +
                       std::to_string(frames) + "\nFrame Time: 0.04\n";
    for (int f = 0; f < frames; f++)
        text += std::to_string(f % 10) + " 0 0 0 0 0 0 0 0\n";
    return text;
}

// The show: one layer whose motion-capture module reads `file` (with its
// further rows `rows`), and the group's script `script`.
void write_show(const std::string& user, const std::string& file, const std::string& script,
                const std::string& rows = "")
{
    module_show_write(user, "\tlua = ON ;\n", "\tuse_bdd = update ;\n\tbdd = \"bdd_mocap\" ;\n",
                      {{"fx_a.mocap", "bdd_mocap ( Version 0 )\n\t{\n\tmocap_filename = \"" + file +
                                          "\" ;\n\tplaying = ON ;\n" + rows + "\t}\n"}});
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/frames.lua\" ;\n\t}\n");
    write_text(user + "/frames.lua", script);
}

}  // namespace

TEST(MocapFilesEndToEnd, ASkeletonNestedDeeperThanTheImporterTakesIsRefusedWithOneLine)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string file = user + "/takes/deep.bvh";
    write_text(file, bvh_files::nested_bvh(50000));
    write_show(user, file,
               "frames = (frames or 0) + 1\n"
               "if frames == 60 then\n"
               "  local m = qvk.obj.get_from_top_by_class(\"bdd_mocap\")\n"
               "  qvk.print(\"E2E mocap nodes \" .. qvk.bdd.get_point_nb(m))\n"
               "  qvk.os.quit(false, false, false, false)\n"
               "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    EXPECT_EQ(count_of(text, "E2E mocap nodes "), 1) << tail_of(text);
    // The decoder's end, one line with its words.
    EXPECT_EQ(count_of(text, "scene failed to load with error : the scene decoder: "), 1)
        << tail_of(text);
}

TEST(MocapFilesEndToEnd, ARestartPlaysTheTakeAgainFromItsFirstFrame)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string file = user + "/takes/walk.bvh";
    write_text(file, take_bvh(2000));
    // Once the take has played some frames, the script restarts the module
    // and reads the frame two frames later.
    write_show(user, file,
               "frames = (frames or 0) + 1\n"
               "local m = qvk.obj.get_from_top_by_class(\"bdd_mocap\")\n"
               "local f = param.get(m, \"frame_cur\")\n"
               "if not at and f >= 20 then\n"
               "  at = frames\n"
               "  before = f\n"
               "  qvk.bdd.restart(m)\n"
               "end\n"
               "if at and frames == at + 2 then\n"
               "  qvk.print(string.format(\"E2E frames %d then %d\", before, f))\n"
               "  qvk.os.quit(false, false, false, false)\n"
               "end\n"
               "if frames == 3000 then qvk.os.quit(false, false, false, false) end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 180, text));
    const size_t at = text.find("E2E frames ");
    ASSERT_NE(at, std::string::npos) << tail_of(text);
    int before = -1, after = -1;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "E2E frames %d then %d", &before, &after), 2) << text.substr(at, 40);
    EXPECT_GE(before, 20);
    // Back at the first frames (a frame or two played since), not on past
    // the frame it was at.
    EXPECT_LT(after, 5) << text.substr(at, 40);
}

// The module's children as a user's script finds them in the object tree:
// whatever its data (none, a BVH take), the module holds its node bank, a
// bank of 32 entries labelled "Mocap node".
struct bank_case {
    const char* name;
    bool take;  // a BVH take, else no file (native data)
};

const bank_case bank_cases[] = {{"native", false}, {"bvh", true}};

TEST(MocapFilesEndToEnd, EveryModuleHoldsItsNodeBank)
{
    for (const bank_case& c : bank_cases) {
        SCOPED_TRACE(c.name);
        QVK_E2E_OPEN(server, folder);
        const std::string user = folder.user();
        const std::string file = c.take ? user + "/takes/walk.bvh" : "";
        if (c.take)
            write_text(file, take_bvh(50));
        write_show(user, file,
                   "frames = (frames or 0) + 1\n"
                   "if frames == 30 then\n"
                   "  local m = qvk.obj.get_from_top_by_class(\"bdd_mocap\")\n"
                   "  qvk.print(\"E2E mocap nodes \" .. qvk.bdd.get_point_nb(m))\n"
                   "  for _, b in ipairs(qvk.obj.get_branches(m)) do\n"
                   "    qvk.print(\"E2E branch \" .. qvk.obj.get_class(b) .. \" '\" .. tostring(qvk.obj.get_name_ui(b)) ..\n"
                   "      \"' \" .. param.get(b, \"Bind_31\") .. \"|\")\n"
                   "  end\n"
                   "  qvk.os.quit(false, false, false, false)\n"
                   "end\n");
        std::string text;
        ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
        EXPECT_EQ(count_of(text, "E2E mocap nodes "), 1) << tail_of(text);
        // The bank's last entry, Bind_31, is there (empty).
        EXPECT_EQ(count_of(text, "E2E branch bind 'Mocap node' |"), 1) << tail_of(text);
    }
}

// A show whose module, without a file (native data for live input), asks for
// more nodes and frames than a store holds: the load says the allocation
// line, with the frames and nodes asked and nothing more, once; the
// program runs on and quits cleanly.
TEST(MocapFilesEndToEnd, NativeRowsPastAStoreSayTheAllocationLineOnce)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_show(user, "",
               "frames = (frames or 0) + 1\n"
               "if frames == 30 then\n"
               "  qvk.print(\"E2E mocap nodes \" .. qvk.bdd.get_point_nb(qvk.obj.get_from_top_by_class(\"bdd_mocap\")))\n"
               "  qvk.os.quit(false, false, false, false)\n"
               "end\n",
               "\tnb_node = 2000000 ;\n\tnb_frame = 1000 ;\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    EXPECT_EQ(count_of(text, "E2E mocap nodes "), 1) << tail_of(text);
    const std::string line = "Can't Allocate 1000 frames for 2000000 nodes";
    EXPECT_EQ(lines_with(text, line), 1) << tail_of(text);
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << tail_of(text);
    EXPECT_EQ(text.substr(at, text.find('\n', at) - at), line) << "the line goes on";
}

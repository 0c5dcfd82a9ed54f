// The real program with a show whose layer's animated FBX module is verbose
// and given a skinned, animated file: the log holds the import's counts
// before the axis conversion's line, and the track and keyframe counts are
// those the file stores (two frames: two keys a curve), not the resampled
// ones of the tables (one second at 60 a second). The module's rows
// "track_nb" and "keyframe_nb" show the same counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bdd/gl/fbx_fixtures.h"
#include "bdd/gl/fbx_show.h"
#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The number after `head` on the log's first line holding it; -1 when none.
int number_after(const std::string& text, const std::string& head)
{
    const size_t at = text.find(head);
    if (at == std::string::npos)
        return -1;
    return std::atoi(text.c_str() + at + head.size());
}

}  // namespace

TEST(FbxVerboseEndToEnd, TheImportsCountsAreSaidBeforeTheConversion)
{
    QVK_E2E_OPEN(server, folder);
    const std::string fbx = fbx_fixtures::make(folder.path(), "skin.smd", fbx_fixtures::skinned_smd(), "skin.fbx");
    ASSERT_FALSE(fbx.empty()) << "assimp export";
    fbx_show::write(folder.user());
    // Verbose from the first frame; the rows read ten frames after the file.
    folder.set_script("local v = qvk.obj.find_first_by_class_name(\"bdd_fbx\")\n"
                      "if v and not e2e_verbose then e2e_verbose = true param.set(v, \"verbose\", true) end\n" +
                      fbx_show::script(fbx, 10,
                                       "  qvk.print(\"E2E ROWS \" .. param.get(m, \"track_nb\") .. \" \" .. "
                                       "param.get(m, \"keyframe_nb\") .. \" done\")\n"));
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    ASSERT_EQ(count_of(text, "FBX loaded \"" + fbx + "\"."), 1) << tail_of(text);
    const int tracks = number_after(text, "animation track count:    ");
    const int keys = number_after(text, "keyframe count:           ");
    EXPECT_GT(tracks, 1) << tail_of(text);
    EXPECT_EQ(keys, 2 * tracks) << tail_of(text);
    const size_t loaded = text.find("FBX loaded \"");
    const size_t counts = text.find("node count:");
    const size_t right = text.find("right vector:");
    const size_t turned = text.find("rotation order went from");
    ASSERT_NE(turned, std::string::npos) << tail_of(text);
    EXPECT_LT(loaded, counts) << tail_of(text);
    EXPECT_LT(counts, text.find("animation track count:")) << tail_of(text);
    EXPECT_LT(text.find("keyframe count:"), right) << tail_of(text);
    EXPECT_LT(right, turned) << tail_of(text);
    EXPECT_NE(text.find("E2E ROWS " + std::to_string(tracks) + " " + std::to_string(keys) + " done"),
              std::string::npos)
        << tail_of(text);
}

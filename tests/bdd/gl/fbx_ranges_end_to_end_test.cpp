// The real program with a stand-in NVIDIA Tools Extension library on its
// library path and the ranges switched on ("nsight_active"): the animated
// FBX module of the show loads a file of two meshes, and the checks of each
// mesh at the load are a range "fbx_validate_mesh" of their own, inside the
// load's range "fbx_load_scene_from_file".
#include <gtest/gtest.h>

#include <string>

#include "bdd/gl/fbx_fixtures.h"
#include "bdd/gl/fbx_show.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(FbxRangesEndToEnd, EachMeshsChecksAreARangeOfTheLoad)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string fbx =
        fbx_fixtures::make(folder.path(), "two.obj", fbx_fixtures::quads_obj(2, true), "two.fbx");
    ASSERT_FALSE(fbx.empty()) << "assimp export";
    fbx_show::write(user);
    write_text(user + "/default.time_buffer_master",
               "time_buffer_master ( Version 0 )\n\t{\n\tnsight_active = ON ;\n\t}\n");
    folder.set_script(fbx_show::script(fbx, 10, "  qvk.print(\"E2E done\")\n"));
    const std::string ranges = folder.path() + "/ranges.txt";
    const std::string log = folder.log();
    const std::vector<std::string> env =
        environment_edited(program_environment(server.name()), {"LD_LIBRARY_PATH", "QVK_FAKE_NVTX_LOG"},
                           {"LD_LIBRARY_PATH=" + std::string(QVK_BINARY_DIR) + "/fake_nvtools",
                            "QVK_FAKE_NVTX_LOG=" + ranges});
    child_process quorvel({binary()}, folder.start(), log, env);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 120, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
    ASSERT_EQ(count_of(text, "E2E done"), 1) << tail_of(text);
    ASSERT_GT(count_of(text, "Yes >> NSight Custom markers available !"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Mesh load failed."), 0) << tail_of(text);
    // One range name a line.
    const std::string seen = "\n" + read_text(ranges);
    EXPECT_EQ(count_of(seen, "\nfbx_load_scene_from_file\n"), 1) << seen.substr(0, 2000);
    EXPECT_EQ(count_of(seen, "\nfbx_validate_mesh\n"), 2) << seen.substr(0, 2000);
}

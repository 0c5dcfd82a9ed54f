// The real program with a show whose layer's animated FBX module loads a
// file whose normal element has a mapping mode the reader does not take: the
// log says so once, in the module's words, and the scene loads on without
// the file's normals; the program quits cleanly.
#include <gtest/gtest.h>

#include <string>

#include "bdd/gl/fbx_fixtures.h"
#include "bdd/gl/fbx_show.h"
#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(FbxElementModesEndToEnd, AnElementOfAnUnhandledModeIsSaidAndTheSceneLoads)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string made =
        fbx_fixtures::make(folder.path(), "skin.smd", fbx_fixtures::skinned_smd(), "skin.fbx");
    ASSERT_FALSE(made.empty()) << "assimp export";
    std::string text = read_text(made);
    const std::string normals = "MappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"Direct\"";
    const size_t at = text.find(normals);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, normals.size(), "MappingInformationType: \"ByEdge\"\n\t\t\tReferenceInformationType: \"Direct\"");
    const std::string fbx = folder.path() + "/edges.fbx";
    write_text(fbx, text);

    fbx_show::write(user);
    // The module gets its file and loads it; half a second later the script
    // says what the module holds and the program quits.
    folder.set_script(fbx_show::script(
        fbx, 30,
        "  qvk.print(string.format(\"E2E loaded %s meshes %d\", tostring(param.get(m, \"fbx_loaded\")),\n"
        "                          param.get(m, \"mesh_nb\")))\n"));
    std::string log;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, log));
    EXPECT_EQ(count_of(log, "FBX Error: Unhandled geometry element mapping mode."), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "FBX Error: Unhandled geometry element reference mode."), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "FBX loaded \"" + fbx + "\"."), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E loaded 1 meshes 1"), 1) << tail_of(log);
}

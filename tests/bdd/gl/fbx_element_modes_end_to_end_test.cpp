// The real program with a show whose layer's animated FBX module loads a
// file whose normal element has a mapping mode the reader does not take: the
// log says so once, in the module's words, and the scene loads on without
// the file's normals; the program quits cleanly.
#include <gtest/gtest.h>

#include <string>

#include "bdd/gl/fbx_fixtures.h"
#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(FbxElementModesEndToEnd, AnElementOfAnUnhandledModeIsSaidAndTheSceneLoads)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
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

    const std::string grp = user + "/shows/show1/grpA";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(grp + "/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(grp + "/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                    "\tbdd = \"bdd_fbx\" ;\n\t}\n");
    // The script gives the module its file and asks it to load it, says
    // whether it loaded a few frames later, then quits.
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local m = qvk.obj.find_first_by_class_name(\"bdd_fbx\")\n"
                      "if m and not e2e.given then\n"
                      "  e2e.given = e2e.n\n"
                      "  param.set(m, \"filename\", \"" + fbx + "\")\n"
                      "  param.set(m, \"reload_trig\", true)\n"
                      "end\n"
                      "if e2e.given and e2e.n == e2e.given + 30 then\n"
                      "  qvk.print(string.format(\"E2E loaded %s meshes %d\", tostring(param.get(m, \"fbx_loaded\")),\n"
                      "                          param.get(m, \"mesh_nb\")))\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "end\n");
    std::string log;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, log));
    EXPECT_EQ(count_of(log, "FBX Error: Unhandled geometry element mapping mode."), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "FBX Error: Unhandled geometry element reference mode."), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "FBX loaded \"" + fbx + "\"."), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E loaded 1 meshes 1"), 1) << tail_of(log);
}

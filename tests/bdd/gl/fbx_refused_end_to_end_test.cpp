// The real program with a show whose layer's animated FBX module names a
// file it can't take: one that is not a scene (the importer's reason is
// printed once, beside "Failed to load scene."), a scene of more nodes than
// the module takes (refused after the import), and any file while the scene
// library found is not Assimp ("Failed to create FBX manager.", the library's
// absence said once), and a skeleton nested deeper than the importer takes
// (the decoder's end or its bound, one line naming the file). "FBX loaded" is said only of the one whose
// import succeeded (the scene of too many nodes), before its refusal; the
// program runs on and quits cleanly.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bdd/gl/fbx_fixtures.h"
#include "bdd/gl/fbx_show.h"
#include "bdd/object/bvh_files.h"
#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct refused_case {
    const char* what;
    const char* file;    // the FBX's name in the case's folder
    const char* status;  // the line that follows "Failed to load FBX"; "" when the import itself succeeds
    const char* reason;  // a part of the reason line (after the file's name), "" when none
    const char* refusal; // the line of a scene refused after its import, "" when none
    bool library_hidden; // the program finds another library under Assimp's name
};

const refused_case refused_cases[] = {
    {"not a scene", "broken.fbx", "Failed to load scene.", "\": ", "", false},
    {"too many nodes", "chain.fbx", "", "", "Too many nodes, should not exceed 256. FBX has ", false},
    {"nested deeper than the importer takes", "deep.bvh", "Failed to load scene.", "the scene decoder: ", "",
     false},
    {"no scene file library", "broken.fbx", "Failed to create FBX manager.", "", "", true},
};

// A library the program loads anyway (it has none of Assimp's calls), as
// this process maps it; "" when none is mapped.
std::string stand_in_library()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t at = line.find('/');
        if (at != std::string::npos && line.size() >= 10 && line.compare(line.size() - 10, 10, "/libz.so.1") == 0)
            return line.substr(at);
        if (at != std::string::npos && line.find("/libz.so.1.") != std::string::npos)
            return line.substr(at);
    }
    return "";
}

void run_case(const refused_case& c)
{
    SCOPED_TRACE(c.what);
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string fbx = folder.path() + "/" + c.file;
    if (std::string(c.file) == "broken.fbx") {
        write_text(fbx, "; FBX 7.4.0 project file\nthis is not a scene {{{\n");
    } else if (std::string(c.file) == "chain.fbx") {
        ASSERT_EQ(fbx_fixtures::make(folder.path(), "chain.smd", fbx_fixtures::chain_smd(300), c.file), fbx)
            << "assimp export";
    } else if (std::string(c.file) == "deep.bvh") {
        write_text(fbx, bvh_files::nested_bvh(50000));
    }
    fbx_show::write(user);
    // The module gets its file and loads it; the program quits a second
    // later.
    folder.set_script(fbx_show::script(fbx, 60, "  qvk.print(\"E2E done\")\n"));
    std::string text;
    if (c.library_hidden) {
        // Found first on the library path, under the name the program opens.
        const std::string library = stand_in_library();
        ASSERT_FALSE(library.empty()) << "no zlib mapped";
        const std::string dir = folder.path() + "/lib";
        fs::create_directories(dir);
        fs::copy_file(library, dir + "/libassimp.so.5");
        child_process program({binary()}, folder.start(), folder.log(),
                              environment_edited(program_environment(server.name()), {"LD_LIBRARY_PATH"},
                                                 {"LD_LIBRARY_PATH=" + dir}));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.wait(120)) << tail_of(read_text(folder.log()));
        text = read_text(folder.log());
        EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
        // Said in full once, the reload's try counted by the print layer.
        EXPECT_EQ(lines_said_in_full(text, "No scene file library: "), 1) << tail_of(text);
    } else {
        ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    }
    ASSERT_EQ(count_of(text, "E2E done"), 1) << tail_of(text);
    // The import's success is said right after it, refused later or not.
    EXPECT_EQ(count_of(text, "FBX loaded"), c.status[0] == 0 ? 1 : 0) << tail_of(text);
    if (c.status[0] == 0) {
        EXPECT_EQ(count_of(text, "FBX loaded \"" + fbx + "\"."), 1) << tail_of(text);
        EXPECT_LT(text.find("FBX loaded \""), text.find(c.refusal)) << tail_of(text);
    }
    if (c.status[0] != 0) {
        EXPECT_EQ(count_of(text, "Failed to load FBX \"" + fbx + "\"."), 1) << tail_of(text);
        EXPECT_EQ(count_of(text, c.status), 1) << tail_of(text);
        // One line names the file and gives the importer's reason (none
        // without the library, said once for the process instead).
        const std::string head = "FBX \"" + fbx + "\": ";
        EXPECT_EQ(count_of(text, head), c.reason[0] != 0 ? 1 : 0) << tail_of(text);
        if (c.reason[0] == 0)
            return;
        const size_t at = text.find(head);
        ASSERT_NE(at, std::string::npos) << tail_of(text);
        const std::string line = text.substr(at, text.find('\n', at) - at);
        EXPECT_GT(line.size(), head.size() + 3) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
    if (c.refusal[0] != 0) {
        EXPECT_EQ(count_of(text, c.refusal), 1) << tail_of(text);
    }
}

}  // namespace

TEST(FbxRefusedEndToEnd, AFileTheModuleCantTakeSaysWhyAndIsSaidLoadedOnlyOnceImported)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    for (const refused_case& c : refused_cases)
        run_case(c);
}

// The real program shows a skinned, animated FBX file: under its own Xvfb,
// a show whose layer draws the animated FBX module, with no file yet, and a
// skinning program of the test on its shading node; the file, made at test time by the assimp command from
// a small skeleton scene, is opened through the main menu's "Open", "Bdd",
// "FBX..." and the file dialog (data type 102 without a current object):
// the layer's animated FBX module loads the file and draws it with the
// program; two frames at different times show different pixels, and no
// "not implemented" line is printed. A double Escape quits with status 0.
// The module's "texture_path" row names the selected texture of a textured
// file in the user folder relative to the file's folder, and after a reload
// with "use_absolute_path" on, absolute from that folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bdd/gl/fbx_fixtures.h"
#include "bdd/gl/fbx_show.h"
#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

class path_first {
public:
    explicit path_first(const std::string& folder)
    {
        const char* path = std::getenv("PATH");
        saved_ = path ? path : "";
        setenv("PATH", (folder + ":" + saved_).c_str(), 1);
    }
    ~path_first() { setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

}  // namespace

TEST(FbxEndToEnd, ASkinnedFileOpenedAsFbxDataIsDrawnAndMoves)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string fbx = fbx_fixtures::make(folder.path(), "skin.smd", fbx_fixtures::skinned_smd(), "skin.fbx");
    ASSERT_FALSE(fbx.empty()) << "assimp export";

    const std::string bin = folder.path() + "/bin";
    fs::create_directories(bin);
    const std::string calls = folder.path() + "/dialog_calls.txt";
    write_text(bin + "/zenity", "#!/bin/sh\necho \"$*\" >> '" + calls + "'\ncase \"$*\" in\n  *--title=Open*) echo '" +
                                    fbx + "' ;;\n  *) exit 1 ;;\nesac\n");
    chmod((bin + "/zenity").c_str(), 0755);

    fbx_show::write_skinned(user, folder.start());

    const path_first path(bin);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));
    // The main menu: "Open", "Bdd" (3rd), "FBX..." (18th).
    ASSERT_TRUE(main_menu_walk(quorvel, display, {1, 3, 18})) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "FBX loaded \"", 60)) << read_text(calls) << tail_of(read_text(log));
    EXPECT_NE(read_text(calls).find("*.fbx"), std::string::npos) << read_text(calls);

    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    std::vector<unsigned long> first;
    ASSERT_TRUE(wait_until(quorvel, 30, [&] {
        first = x.pixels(window, width, height);
        return fbx_show::white_pixels(first) > 200;
    })) << "the skinned quad is not drawn\n" << tail_of(read_text(log));
    // Time plays on: a later frame shows the arm elsewhere.
    std::vector<unsigned long> later;
    EXPECT_TRUE(wait_until(quorvel, 30, [&] {
        later = x.pixels(window, width, height);
        return fbx_show::white_pixels(later) > 200 && later != first;
    })) << tail_of(read_text(log));

    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "not implemented"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Mesh load failed."), 0) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

TEST(FbxEndToEnd, TheTexturePathIsRelativeToTheFilesFolderOrAbsoluteFromItAsTheModuleAsks)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    // An OBJ whose material maps "tex/wood.png", exported to FBX beside it
    // in a folder of the user folder.
    const std::string scenes = user + "/scenes";
    fs::create_directories(scenes);
    fbx_fixtures::write_file(scenes + "/wood.mtl", "newmtl m0\nKd 1 1 1\nmap_Kd tex/wood.png\n");
    const std::string fbx = fbx_fixtures::make(scenes, "textured.obj",
                                               "mtllib wood.mtl\n" + fbx_fixtures::quads_obj(1, true), "textured.fbx");
    ASSERT_FALSE(fbx.empty()) << "assimp export";
    fbx_show::write(user);
    // Ten frames after the file: the row as loaded with use_absolute_path
    // off, then the switch on and a reload; ten frames later the row again,
    // and the program quits.
    folder.set_script(fbx_show::script(fbx, 1 << 30, "") +
                      "if e2e.given and e2e.n == e2e.given + 10 then\n"
                      "  qvk.print(\"E2E relative \" .. param.get(m, \"texture_nb\") .. \" [\" ..\n"
                      "            param.get_str(m, \"texture_path\") .. \"]\")\n"
                      "  param.set(m, \"use_absolute_path\", true)\n"
                      "  param.set(m, \"reload_trig\", true)\n"
                      "end\n"
                      "if e2e.given and e2e.n == e2e.given + 20 then\n"
                      "  qvk.print(\"E2E absolute \" .. param.get(m, \"texture_nb\") .. \" [\" ..\n"
                      "            param.get_str(m, \"texture_path\") .. \"]\")\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    EXPECT_EQ(count_of(text, "FBX loaded \""), 2) << tail_of(text);
    const std::string absolute = (fs::path(scenes) / "tex/wood.png").lexically_normal().string();
    EXPECT_EQ(said_after(text, "E2E relative "), "1 [tex/wood.png]");
    EXPECT_EQ(said_after(text, "E2E absolute "), "1 [" + absolute + "]");
}

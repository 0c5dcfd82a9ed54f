// The real program with a show whose layer draws its animated FBX module,
// skinned by a program of the test: the main script gives the module a
// skinned FBX file, which is loaded and drawn. A user then opens a motion
// file through the main menu's "Open", "Bdd", "Motion Capture data.." and
// the file dialog (the dialog program is a script of the test, first on the
// program's PATH): the layer's module is an FBX module, which takes no
// motion file, so the scene it holds stays loaded and drawn, and no second
// FBX load is tried. The next open ("Light Group...", cancelled) can begin
// only once the motion file was handed over; then the script says what the
// module holds, and a double Escape quits with status 0.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bdd/gl/fbx_fixtures.h"
#include "bdd/gl/fbx_show.h"
#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The dialog program: its arguments, one call a line, into `calls`; the
// motion file's open dialog answers `motion`, any other dialog is
// cancelled.
void write_dialog_program(const std::string& folder, const std::string& calls, const std::string& motion)
{
    const std::string path = folder + "/zenity";
    write_text(path, "#!/bin/sh\n"
                     "echo \"$*\" >> '" + calls + "'\n"
                     "case \"$*\" in\n"
                     "  *'--title=Open Motion Capture Data'*) echo '" + motion + "' ;;\n"
                     "  *) exit 1 ;;\n"
                     "esac\n");
    chmod(path.c_str(), 0755);
}

// Once `marker` is there, the script waits two frames (so that a frame
// drawn after the marker was seen is shown) and says what the module holds.
std::string report_after(const std::string& marker)
{
    return "if e2e.given and not e2e.marked then\n"
           "  local f = io.open(\"" + marker + "\", \"r\")\n"
           "  if f then\n"
           "    f:close()\n"
           "    e2e.marked = e2e.n\n"
           "  end\n"
           "end\n"
           "if e2e.marked and e2e.n == e2e.marked + 2 then\n"
           "  qvk.print(string.format(\"E2E held: loaded %s nodes %d\", tostring(param.get(m, \"fbx_loaded\")),\n"
           "                          param.get(m, \"node_nb\")))\n"
           "end\n";
}

}  // namespace

TEST(FbxMotionEndToEnd, AMotionFileOpenedOntoAnFbxLayerLeavesItsSceneLoadedAndDrawn)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string display = server.name();
    const std::string user = folder.user();
    const std::string fbx = fbx_fixtures::make(folder.path(), "skin.smd", fbx_fixtures::skinned_smd(), "skin.fbx");
    ASSERT_FALSE(fbx.empty()) << "assimp export";
    // A motion file (no scene file of any kind the importer reads).
    const std::string motion = folder.path() + "/walk.trc";
    write_text(motion, "PathFileType\t4\t(X/Y/Z)\twalk.trc\nDataRate\tCameraRate\tNumFrames\tNumMarkers\n");
    const std::string bin = folder.path() + "/bin";
    fs::create_directories(bin);
    const std::string calls = folder.path() + "/dialog_calls.txt";
    write_dialog_program(bin, calls, motion);
    fbx_show::write_skinned(user, folder.start());
    const std::string marker = folder.path() + "/handed";
    // The script never quits by itself: the Escape keys end the program.
    folder.set_script(fbx_show::script(fbx, 1 << 30, "") + report_after(marker));

    const char* old_path = std::getenv("PATH");
    const env_hold path("PATH", bin + ":" + (old_path ? old_path : ""));
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "FBX loaded \"", 60)) << tail_of(read_text(log));
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    ASSERT_TRUE(wait_until(quorvel, 30, [&] { return fbx_show::white_pixels(x.pixels(window, width, height)) > 200; }))
        << "the skinned quad is not drawn\n" << tail_of(read_text(log));

    ASSERT_TRUE(edit_mode_on(quorvel, display, log));
    // The main menu: "Open", "Bdd" (3rd), "Motion Capture data.." (3rd).
    ASSERT_TRUE(main_menu_walk(quorvel, display, {1, 3, 3})) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(quorvel, 30, [&] {
        return count_of(read_text(calls), "--title=Open Motion Capture Data") > 0;
    })) << read_text(calls) << tail_of(read_text(log));
    // "Open", "Light Group..." (13th): refused while the motion file is not
    // yet handed over ("There is still a load going on"), so asked again
    // until its dialog runs.
    const std::string busy = "There is still a load going on";
    bool next_open = false;
    for (int attempt = 0; attempt < 10 && !next_open; attempt++) {
        const int refused = count_of(read_text(log), busy);
        ASSERT_TRUE(main_menu_walk(quorvel, display, {1, 13})) << tail_of(read_text(log));
        ASSERT_TRUE(wait_until(quorvel, 30, [&] {
            next_open = count_of(read_text(calls), "--title=Open Light Group") > 0;
            return next_open || count_of(read_text(log), busy) > refused;
        })) << read_text(calls) << tail_of(read_text(log));
    }
    ASSERT_TRUE(next_open) << read_text(calls) << tail_of(read_text(log));

    write_text(marker, "x\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E held: ", 30)) << tail_of(read_text(log));
    std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "E2E held: loaded 1 nodes "), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Loading FBX file"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Failed to load FBX"), 0) << tail_of(text);
    EXPECT_GT(fbx_show::white_pixels(x.pixels(window, width, height)), 200u)
        << "the skinned quad is no longer drawn\n" << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

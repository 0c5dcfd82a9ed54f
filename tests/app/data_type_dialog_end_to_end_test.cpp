// A light group loaded and saved by a user of the real program through the
// main menu's "Open" and "Save as" lists and the file dialog, then a
// snapshot saved: the dialog program is a script of the test (first on the
// program's PATH) that notes how it was asked and answers with a file of
// the test. The light group read from the hand-written file is the one
// written back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"
#include "common/env_hold.h"

using namespace qvk_e2e;

namespace {

// The dialog program: its arguments, one call a line, into `calls`; an open
// dialog answers `in`, the snapshot's save dialog `shot`, another save
// dialog `out`, anything else is cancelled.
void write_dialog_program(const std::string& folder, const std::string& calls, const std::string& in,
                          const std::string& out, const std::string& shot)
{
    const std::string path = folder + "/zenity";
    write_text(path, "#!/bin/sh\n"
                     "echo \"$*\" >> '" + calls + "'\n"
                     "case \"$*\" in\n"
                     "  *--title=Open*) echo '" + in + "' ;;\n"
                     "  *'--title=Save Snapshot'*) echo '" + shot + "' ;;\n"
                     "  *--title=Save*) echo '" + out + "' ;;\n"
                     "  *) exit 1 ;;\n"
                     "esac\n");
    chmod(path.c_str(), 0755);
}

// The program started under an Xvfb of its own with the test's dialog
// program first on its PATH, edit mode on, and the light group of the
// hand-written file read through the main menu's "Open" list.
class DataTypeDialogEndToEnd : public ::testing::Test {
protected:
    void start_and_open(const std::string& out_name)
    {
        ASSERT_TRUE(fs::exists(binary())) << binary();
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        display = server.name();
        ASSERT_TRUE(folder.ok());
        log = folder.log();
        const std::string bin = folder.path() + "/bin";
        fs::create_directories(bin);
        calls = folder.path() + "/dialog_calls.txt";
        in = folder.path() + "/stage.lightg";
        out = folder.path() + "/" + out_name;
        shot = folder.path() + "/shot.tga";
        write_text(in, "lights ( Version 0 )\n\t{\n\tintensity_factor = 0.25 ;\n\ttwo_side = ON ;\n\t}\n");
        write_dialog_program(bin, calls, in, out, shot);
        const char* old_path = std::getenv("PATH");
        path = std::make_unique<env_hold>("PATH", bin + ":" + (old_path ? old_path : ""));
        program = std::make_unique<child_process>(std::vector<std::string>{binary()}, folder.start(), log, display);
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(window_seen(*program, display, 60)) << tail_of(read_text(log));
        ASSERT_TRUE(edit_mode_on(*program, display, log));
        // Main menu "Open" (1st item), "Light Group..." (13th of its list).
        ASSERT_TRUE(main_menu_choose(*program, display, 1, 13)) << tail_of(read_text(log));
        ASSERT_TRUE(
            wait_until(*program, 20, [&] { return count_of(read_text(calls), "--title=Open Light Group") > 0; }))
            << read_text(calls) << tail_of(read_text(log));
        // The load is applied at a frame start; the next menu walk takes longer.
        sleep_ms(500);
    }
    // Main menu "Save as" (2nd item), "Light Group..." (10th of its list),
    // until `written` is there.
    void save_light_group(const std::string& written)
    {
        ASSERT_TRUE(main_menu_choose(*program, display, 2, 10)) << tail_of(read_text(log));
        ASSERT_TRUE(wait_until(*program, 20, [&] { return fs::exists(written); }))
            << read_text(calls) << tail_of(read_text(log));
        sleep_ms(300);
    }

    xvfb_server server{{"1280x1024x24"}, false, true};
    std::string display;
    start_copy folder;
    std::string log, calls, in, out, shot;
    std::unique_ptr<env_hold> path;
    std::unique_ptr<child_process> program;
};

}  // namespace

TEST_F(DataTypeDialogEndToEnd, LightGroupAndSnapshotThroughTheMenuAndTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(start_and_open("stage_saved.lightg"));
    ASSERT_NO_FATAL_FAILURE(save_light_group(out));
    child_process& quorvel = *program;

    const std::string dialogs = read_text(calls);
    EXPECT_EQ(count_of(dialogs, "--file-filter=Light Group | *.lightg"), 2) << dialogs;
    EXPECT_EQ(count_of(dialogs, "--title=Save Light Group"), 1) << dialogs;
    const std::string saved = read_text(out);
    EXPECT_EQ(saved.rfind("lights (", 0), 0u) << saved;
    EXPECT_NE(saved.find("intensity_factor = 0.25"), std::string::npos) << saved;
    EXPECT_NE(saved.find("two_side = ON"), std::string::npos) << saved;

    // "Save as", "Image" (1st), "Snapshot..." (1st): the frame on screen
    // when it was asked for, under the chosen name.
    ASSERT_TRUE(main_menu_walk(quorvel, display, {2, 1, 1})) << tail_of(read_text(log));
    const std::string folder_path = folder.path();
    auto shots = [&] {
        std::vector<fs::path> out_files;
        for (const auto& entry : fs::directory_iterator(folder_path))
            if (entry.path().filename().string().rfind("shot.", 0) == 0)
                out_files.push_back(entry.path());
        return out_files;
    };
    ASSERT_TRUE(wait_until(quorvel, 20, [&] { return !shots().empty() && fs::file_size(shots()[0]) > 0; }))
        << read_text(calls) << tail_of(read_text(log));
    sleep_ms(300);
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_EQ(shots()[0].stem().string(), "shot");
    EXPECT_GT(fs::file_size(shots()[0]), 100u * 100u) << "a picture of the render area";

    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "I don't deal with loading data type"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Quorvel don't deal yet with saving data type"), 0) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// A name typed without its type's extension in the save dialog: the light
// group is written under that name with ".lightg" appended.
TEST_F(DataTypeDialogEndToEnd, SaveAsAppendsTheTypesExtensionToANameWithoutIt)
{
    ASSERT_NO_FATAL_FAILURE(start_and_open("stage_saved"));
    ASSERT_NO_FATAL_FAILURE(save_light_group(out + ".lightg"));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(read_text(out + ".lightg").find("intensity_factor = 0.25"), std::string::npos);
    ASSERT_TRUE(double_escape_until_end(*program, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(program->exit_code(), 0) << tail_of(read_text(log));
}

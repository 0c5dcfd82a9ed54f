// A light group loaded and saved by a user of the real program through the
// main menu's "Open" and "Save as" lists and the file dialog, then a
// snapshot saved: the dialog program is a script of the test (first on the
// program's PATH) that notes how it was asked and answers with a file of
// the test. The light group read from the hand-written file is the one
// written back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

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

// PATH with the folder first, for the processes started after it; the old
// value back at the end.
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

TEST(DataTypeDialogEndToEnd, LightGroupAndSnapshotThroughTheMenuAndTheDialog)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string log = folder.log();
    const std::string bin = folder.path() + "/bin";
    fs::create_directories(bin);
    const std::string calls = folder.path() + "/dialog_calls.txt";
    const std::string in = folder.path() + "/stage.lightg";
    const std::string out = folder.path() + "/stage_saved.lightg";
    const std::string shot = folder.path() + "/shot.tga";
    write_text(in, "lights ( Version 0 )\n\t{\n\tintensity_factor = 0.25 ;\n\ttwo_side = ON ;\n\t}\n");
    write_dialog_program(bin, calls, in, out, shot);

    const path_first path(bin);
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));

    // Main menu "Open" (1st item), "Light Group..." (13th of its list).
    ASSERT_TRUE(main_menu_choose(quorvel, display, 1, 13)) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(quorvel, 20, [&] { return count_of(read_text(calls), "--title=Open Light Group") > 0; }))
        << read_text(calls) << tail_of(read_text(log));
    // The load is applied at a frame start; the next menu walk takes longer.
    sleep_ms(500);
    // Main menu "Save as" (2nd item), "Light Group..." (10th of its list).
    ASSERT_TRUE(main_menu_choose(quorvel, display, 2, 10)) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(quorvel, 20, [&] { return fs::exists(out); })) << read_text(calls) << tail_of(read_text(log));
    sleep_ms(300);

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
TEST(DataTypeDialogEndToEnd, SaveAsAppendsTheTypesExtensionToANameWithoutIt)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string log = folder.log();
    const std::string bin = folder.path() + "/bin";
    fs::create_directories(bin);
    const std::string calls = folder.path() + "/dialog_calls.txt";
    const std::string in = folder.path() + "/stage.lightg";
    const std::string out = folder.path() + "/stage_saved";
    write_text(in, "lights ( Version 0 )\n\t{\n\tintensity_factor = 0.25 ;\n\t}\n");
    write_dialog_program(bin, calls, in, out, folder.path() + "/shot.tga");

    const path_first path(bin);
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));
    // The light group read first: main menu "Open" (1st item), "Light
    // Group..." (13th of its list).
    ASSERT_TRUE(main_menu_choose(quorvel, display, 1, 13)) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(quorvel, 20, [&] { return count_of(read_text(calls), "--title=Open Light Group") > 0; }))
        << read_text(calls) << tail_of(read_text(log));
    sleep_ms(500);
    // Main menu "Save as" (2nd item), "Light Group..." (10th of its list).
    ASSERT_TRUE(main_menu_choose(quorvel, display, 2, 10)) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(quorvel, 20, [&] { return fs::exists(out + ".lightg"); }))
        << read_text(calls) << tail_of(read_text(log));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(read_text(out + ".lightg").find("intensity_factor = 0.25"), std::string::npos);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

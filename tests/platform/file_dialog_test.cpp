// The file dialog while boxes are scripted (as under every test): the
// default dialog program is not started and the dialog is cancelled at once;
// a program a caller names still runs and gives the choice.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/case_folder.h"
#include "common/env_hold.h"
#include "platform/box.h"
#include "platform/file_dialog.h"
#include "platform/process_spawn.h"

TEST(FileDialog, ScriptedBoxesCancelTheDefaultDialogAtOnce)
{
    const qvk_test::case_folder folder;
    const qvk_e2e::env_hold box("QVK_BOX", "auto");
    ASSERT_TRUE(system_box_scripted());
    // A program under the default name first on PATH: it notes that it ran.
    const std::string ran = folder.at("ran.txt");
    const std::string program = folder.at(started_program_name(started_program::dialog));
    {
        std::ofstream out(program);
        out << "#!/bin/sh\necho \"$*\" > '" << ran << "'\necho /tmp/chosen.png\n";
    }
    chmod(program.c_str(), 0755);
    const char* path = std::getenv("PATH");
    const qvk_e2e::env_hold path_first("PATH", folder.str() + ":" + (path ? path : ""));

    const std::string saved = system_file_dialog_get_program();
    system_file_dialog_set_program(nullptr);
    std::string chosen = "old";
    int start_error = -1;
    EXPECT_EQ(system_file_dialog(file_dialog_kind::open, "Open Texture", nullptr, nullptr, chosen, &start_error),
              FILE_DIALOG_CANCELLED);
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(start_error, 0);
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the dialog program was started";

    // Named by a caller, it runs.
    system_file_dialog_set_program(program.c_str());
    EXPECT_EQ(system_file_dialog(file_dialog_kind::open, "Open Texture", nullptr, nullptr, chosen, &start_error),
              FILE_DIALOG_CHOSEN);
    EXPECT_EQ(chosen, "/tmp/chosen.png");
    EXPECT_TRUE(std::filesystem::exists(ran));
    system_file_dialog_set_program(saved == started_program_name(started_program::dialog) ? nullptr : saved.c_str());
}

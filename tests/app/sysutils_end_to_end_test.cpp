// The program's save dialog as a user script of the real program asks for
// it: the dialog program is a script of the test (first on the program's
// PATH) that notes how it was started and answers with a name. The name
// typed without an extension comes back with the selected type's; a start
// name whose folder is a file says that the default folder can't be set; a
// dialog program that can't be started says so and the script goes on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The program run once with a user script, under an Xvfb of its own.
class SysutilsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(binary())) << binary();
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        ASSERT_TRUE(folder.ok());
    }
    // Runs the script body with PATH set to `path`; the log afterwards.
    std::string run(const std::string& path, const std::string& body)
    {
        const env_hold hold("PATH", path);
        const int code = run_script_once(folder, server.name(), body);
        const std::string text = read_text(folder.log());
        EXPECT_EQ(code, 0) << tail_of(text);
        return text;
    }

    xvfb_server server{{"1280x1024x24"}, false, true};
    start_copy folder;
};

}  // namespace

TEST_F(SysutilsEndToEnd, ASaveDialogGivesTheTypesExtensionAndSaysWhatItCannotDo)
{
    const std::string bin = folder.path() + "/bin";
    fs::create_directories(bin);
    const std::string calls = folder.path() + "/dialog_calls.txt";
    const std::string typed = folder.path() + "/picture";
    write_text(bin + "/zenity", "#!/bin/sh\n"
                                "echo \"$*\" >> '" + calls + "'\n"
                                "echo '" + typed + "'\n");
    chmod((bin + "/zenity").c_str(), 0755);
    // A file where the start name wants a folder.
    const std::string plain = folder.path() + "/plain_file";
    write_text(plain, "not a folder\n");

    const char* path = std::getenv("PATH");
    const std::string text =
        run(bin + ":" + (path ? path : ""),
            "local a = qvk.file.do_dialog_save('" + folder.path() + "/start_name', 'image')\n"
            "qvk.print('E2E SAVE A ' .. tostring(a))\n"
            "local b = qvk.file.do_dialog_save('" + plain + "/inside.tga', 'image')\n"
            "qvk.print('E2E SAVE B ' .. tostring(b))\n");
    EXPECT_EQ(count_of(text, "E2E SAVE A " + typed + ".tga"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E SAVE B " + typed + ".tga"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "sysutils::do_dialog_file_all() unable to set default folder."), 1) << tail_of(text);
    const std::string dialogs = read_text(calls);
    EXPECT_EQ(count_of(dialogs, "--save"), 2) << dialogs;
    EXPECT_EQ(count_of(dialogs, "--filename=" + folder.path() + "/start_name"), 1) << dialogs;
    EXPECT_EQ(count_of(dialogs, "--filename=inside.tga"), 1) << dialogs;
    EXPECT_EQ(count_of(dialogs, "--file-filter=Targa | *.tga"), 2) << dialogs;
}

TEST_F(SysutilsEndToEnd, ADialogProgramThatCannotStartIsSaidAndTheScriptGoesOn)
{
    // A PATH where no dialog program is.
    const std::string empty_bin = folder.path() + "/empty_bin";
    fs::create_directories(empty_bin);
    const std::string text = run(empty_bin, "local a = qvk.file.do_dialog_save('picture.tga', 'image')\n"
                                            "qvk.print('E2E AFTER ' .. tostring(a))\n");
    EXPECT_EQ(count_of(text, "sysutils::do_dialog_file_all() can't start the dialog program zenity : "
                             "No such file or directory"),
              1)
        << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E AFTER nil"), 1) << tail_of(text);
}

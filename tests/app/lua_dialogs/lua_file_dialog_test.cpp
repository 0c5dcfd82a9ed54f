// The file dialogs of the script table qvk.file, answered by a stand-in
// dialog program, with the application's owner check plugged as the
// program's start does.
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/print_probe.h"
#include "files/env/file_dialogs.h"
#include "lua/lua_dir_file_fixture.h"
#include "platform/file_dialog.h"

namespace {

// A stand-in dialog program: writes its arguments to a file, prints the
// answer file and ends with the code of the code file.
class DialogTest : public LuaDirFileTest {
protected:
    void SetUp() override
    {
        LuaDirFileTest::SetUp();
        // The script writes its arguments one per line, so a test can look for a single option. It
        // reads the answer and code files anew at each run, so a test changes the next dialog with
        // answer() alone.
        const std::string program = at("dialog.sh");
        write_file(program, "#!/bin/sh\n"
                            "printf '%s\\n' \"$@\" > '" + at("arguments") + "'\n"
                            "cat '" + at("answer") + "'\n"
                            "exit $(cat '" + at("code") + "')\n");
        // The script is started as a program of its own, so it needs the execute permission.
        fs::permissions(program, fs::perms::owner_all);
        system_file_dialog_set_program(program.c_str());
        // The last chosen folder is a global. Left over from another case it would become the
        // start folder of the next dialog, so it is emptied here and again in TearDown.
        dialog_last_folder.clear();
        lua_file_dialog_owner_plug();  // as the program's start does
        ASSERT_NE(core::app::create_instance(), nullptr);
    }
    void TearDown() override
    {
        core::app::release_instance();
        system_file_dialog_set_program(nullptr);
        dialog_last_folder.clear();
        LuaDirFileTest::TearDown();
    }
    // Sets what the next dialogs print and their exit code. The tests use 0 for a choice and 1 for
    // a cancel. It must be called before the first dialog, as SetUp makes neither file.
    void answer(const std::string& text, int code)
    {
        write_file(at("answer"), text);
        write_file(at("code"), std::to_string(code));
    }
    std::string arguments() { return read_file(at("arguments")); }
};

TEST_F(DialogTest, OpenGivesTheChosenName)
{
    answer("/some/where/picture.png\n", 0);
    EXPECT_EQ(lua_text(L, "return qvk.file.do_dialog_open('picture.png', 'IMAGE')"), "/some/where/picture.png");
    // The kind is matched whatever its case, and only the beginning of the pattern list is
    // compared.
    EXPECT_NE(arguments().find("--file-filter=Reconnus | *.bmp"), std::string::npos) << arguments();
    EXPECT_EQ(arguments().find("--multiple"), std::string::npos);

    EXPECT_EQ(lua_text(L, "return qvk.file.do_dialog_open('movie.avi', 'video')"), "/some/where/picture.png");
    EXPECT_NE(arguments().find("--file-filter=Avi | *"), std::string::npos) << arguments();

    // Another kind is a filter name of its own, over every file.
    EXPECT_EQ(lua_text(L, "return qvk.file.do_dialog_open('x', 'Mine')"), "/some/where/picture.png");
    EXPECT_NE(arguments().find("--file-filter=Mine | *"), std::string::npos) << arguments();

    // A dialog that ends with 0 but prints no name still gives nil.
    answer("", 0);
    EXPECT_EQ(lua_text(L, "return qvk.file.do_dialog_open('x')"), "<nil>");
}

TEST_F(DialogTest, OpenMultipleGivesATable)
{
    // The empty piece between the two semicolons and the final newline are both dropped, so three
    // pieces give a table of two names.
    answer("/a/one.png;;/a/two.png\n", 0);
    print_probe probe;
    EXPECT_EQ(lua_text(L, "return table.concat(qvk.file.do_dialog_open('x', 'image', true), ',')"),
              "/a/one.png,/a/two.png");
    EXPECT_TRUE(probe.has("count is 2"));
    EXPECT_NE(arguments().find("--multiple"), std::string::npos);

    // A separator alone holds no name, so the result is nil and not an empty table.
    answer(";\n", 0);
    EXPECT_EQ(lua_text(L, "return qvk.file.do_dialog_open('x', 'image', 1)"), "<nil>");
}

TEST_F(DialogTest, CancelledDialogsGiveNothingSilently)
{
    answer("", 1);
    struct row {
        const char* call;
        bool open;  // the open wrapper says its (empty) result at debug level
    };
    for (const row& r : {row{"qvk.file.do_dialog_open('x')", true}, row{"qvk.file.do_dialog_open('x', 'image', true)", true},
                         row{"qvk.file.do_dialog_save('x', 'image')", false}}) {
        print_probe probe;
        // A cancel returns no value at all.
        EXPECT_EQ(results(r.call), 0) << r.call;
        const std::vector<std::string> lines = probe.lines();
        if (r.open) {
            ASSERT_EQ(lines.size(), 1u) << r.call;
            EXPECT_NE(lines.front().find("Open dialog Filename is "), std::string::npos) << lines.front();
        } else {
            // The message is built only when the check fails, and then there is a first line to
            // show.
            EXPECT_TRUE(lines.empty()) << r.call << ": " << lines.front();
        }
    }
}

TEST_F(DialogTest, WithoutTheApplicationTheDialogHasNoOwner)
{
    core::app::release_instance();
    answer("/chosen.txt\n", 0);
    print_probe probe;
    EXPECT_EQ(lua_text(L, "return qvk.file.do_dialog_open('x')"), "/chosen.txt");
    EXPECT_TRUE(probe.has("core::app::get_instance() no instance"));
    // TearDown releases the instance, so one is made again.
    ASSERT_NE(core::app::create_instance(), nullptr);
}

TEST_F(DialogTest, SaveGivesTheChosenName)
{
    answer("/out/shot.tga\n", 0);
    EXPECT_EQ(lua_text(L, "return qvk.file.do_dialog_save('shot.tga', 'image')"), "/out/shot.tga");
    EXPECT_NE(arguments().find("--save"), std::string::npos);
    EXPECT_NE(arguments().find("--file-filter=Targa | *.tga"), std::string::npos) << arguments();
    answer("\n", 0);
    EXPECT_EQ(lua_text(L, "return qvk.file.do_dialog_save('shot.tga')"), "<nil>");
}

TEST_F(DialogTest, FolderDialog)
{
    answer("/chosen/folder\n", 0);
    EXPECT_EQ(lua_text(L, "return qvk.file.do_dialog_folder('Pick one')"), "/chosen/folder");
    EXPECT_NE(arguments().find("--directory"), std::string::npos);
    EXPECT_NE(arguments().find("--title=Pick one"), std::string::npos);

    // The next dialog starts in the folder chosen last.
    answer("", 1);
    // This dialog is cancelled, yet its start folder is the earlier choice with a slash added.
    print_probe probe;
    EXPECT_EQ(results("qvk.file.do_dialog_folder('Again')"), 0);
    EXPECT_NE(arguments().find("--filename=/chosen/folder/"), std::string::npos) << arguments();
    EXPECT_TRUE(probe.has("n_file::do_dialog_folder() : folder_dialog Canceled or can't get folder"));
}

TEST_F(DialogTest, FolderDialogWhileAnotherDialogRuns)
{
    answer("/chosen\n", 0);
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    // This thread plays the other dialog: it takes dialog_lock, reports it through held and keeps
    // it until release is set. The thread that locked it also unlocks it.
    std::thread other([&] {
        dialog_lock.lock();
        {
            std::lock_guard<std::mutex> hold(mutex);
            held = true;
        }
        changed.notify_all();
        std::unique_lock<std::mutex> wait(mutex);
        changed.wait(wait, [&] { return release; });
        dialog_lock.unlock();
    });
    {
        std::unique_lock<std::mutex> wait(mutex);
        // The condition covers a notification sent before this wait began.
        changed.wait(wait, [&] { return held; });
    }
    print_probe probe;
    EXPECT_EQ(results("qvk.file.do_dialog_folder('Busy')"), 0);
    EXPECT_TRUE(probe.has("there is already a file dialog running, can't open two at the same time"));
    EXPECT_TRUE(probe.has("folder_dialog Canceled or can't get folder"));
    EXPECT_FALSE(fs::exists(at("arguments")));
    {
        std::lock_guard<std::mutex> hold(mutex);
        release = true;
    }
    changed.notify_all();
    // The thread uses mutex, changed and release by reference, so it must end before they do. The
    // checks above are EXPECTs because an ASSERT would return with the thread unjoined, which ends
    // the whole program.
    other.join();
}

}  // namespace

// Folders and the default-directory stack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/print_probe.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/vfile.h"
#include "files/temp_folder.h"

namespace fs = std::filesystem;
using files_test::temp_folder_test;

namespace {

// Asks the system for the folder, so that the tests compare the real working folder with the text
// c_dir keeps.
std::string process_cwd()
{
    return fs::current_path().string();
}

class DirTest : public temp_folder_test {};

}  // namespace

TEST_F(DirTest, GetcwdGivesTheAbsoluteFolder)
{
    EXPECT_STREQ(c_dir::getcwd(), root_.c_str());
    EXPECT_EQ(std::string(c_dir::get_cur_dir().c_str()), root_);
    c_dir::clear_cur_dir();
    // Clearing empties the kept text and nothing else is asked of it here; the process stays in
    // its folder.
    EXPECT_EQ(c_dir::cur_dir.len, 0);
}

TEST_F(DirTest, ChangeToEmptyPathDoesNothing)
{
    print_probe probe;
    // An empty or null path counts as success, with a message, even when creation is asked for.
    EXPECT_EQ(c_dir::change("", false), QVK_OK);
    EXPECT_EQ(c_dir::change(nullptr, true), QVK_OK);
    EXPECT_EQ(probe.count("can't change to empty dir"), 2);
    EXPECT_EQ(process_cwd(), root_);
}

TEST_F(DirTest, ChangeToTheCurrentTextSkipsTheRunTime)
{
    fs::create_directory("sub");
    ASSERT_EQ(c_dir::change("sub", false), QVK_OK);
    EXPECT_EQ(process_cwd(), at("sub"));
    // The text is kept as it was given, relative, and not as the absolute folder.
    EXPECT_STREQ(c_dir::cur_dir.c_str(), "sub");
    // The process moves behind the layer's back; the same relative text is
    // taken as already current.
    ASSERT_EQ(chdir(root_.c_str()), 0);
    // The comparison is between texts, not folders: "sub" equals the kept "sub", so no change is
    // made and the process stays in the root. Code that calls chdir by itself must reckon with
    // this.
    EXPECT_EQ(c_dir::change("sub", false), QVK_OK);
    EXPECT_EQ(process_cwd(), root_);
}

TEST_F(DirTest, ChangeWithCreateMakesTheFolderAndKeepsTheRelativeName)
{
    // Both missing levels are made in one call before the process moves into the deeper one.
    EXPECT_EQ(c_dir::change("new/deeper", true), QVK_OK);
    EXPECT_EQ(process_cwd(), at("new/deeper"));
    EXPECT_STREQ(c_dir::cur_dir.c_str(), "new/deeper");
}

TEST_F(DirTest, ChangeFailures)
{
    {
        print_probe probe;
        // Without the create flag a missing folder is a failed change, ERR_ANY; a failed creation
        // has its own code, ERR_MKDIR, in the next block.
        EXPECT_EQ(c_dir::change("missing", false), ERR_ANY);
        EXPECT_TRUE(probe.has("can't change to dir missing"));
        EXPECT_EQ(process_cwd(), root_);
    }
    {
        files_test::write_bytes("plain", "x");
        print_probe probe;
        // "plain" is a regular file, so no folder can be made below it, and the change stops at
        // the creation step.
        EXPECT_EQ(c_dir::change("plain/inside", true), ERR_MKDIR);
        EXPECT_TRUE(probe.has("can't create dir plain/inside"));
    }
    {
        vfile_on = true;
        print_probe probe;
        // The root folder exists, so the refusal comes from the virtual file mode alone.
        EXPECT_EQ(c_dir::change("/", false), ERR_UNIMPLEMENTED_YET);
        EXPECT_TRUE(probe.has(
            "c_dir::change() no directory method yet when vfile is On (QVK Virtual file system)"));
        // The flag is global and is put back before the working folder is checked.
        vfile_on = false;
        EXPECT_EQ(process_cwd(), root_);
    }
}

TEST_F(DirTest, ChangeToParentRefreshesTheAbsoluteText)
{
    fs::create_directory("sub");
    ASSERT_EQ(c_dir::change("sub", false), QVK_OK);
    ASSERT_EQ(c_dir::change("..", false), QVK_OK);
    // After ".." the kept text is the absolute folder. Were it "..", a second change to ".." would
    // match the kept text and be skipped.
    EXPECT_EQ(std::string(c_dir::cur_dir.c_str()), root_);
}

TEST_F(DirTest, ChangeAcceptsBackslashSeparators)
{
    fs::create_directories("a/b");
    // The backslash is turned into a separator; on Linux it would otherwise be an ordinary
    // character of a single folder name.
    EXPECT_EQ(c_dir::change("a\\b", false), QVK_OK);
    EXPECT_EQ(process_cwd(), at("a/b"));
}

TEST_F(DirTest, EntryZeroIsWrittenOnceThenLocked)
{
    fs::create_directory("first");
    fs::create_directory("second");
    // The relative "first" is stored as an absolute path, so the entry still names the same folder
    // after the process has moved.
    ASSERT_EQ(c_dir::set_def("first", false), QVK_OK);
    EXPECT_EQ(std::string(c_dir::def_stack[0].c_str()), at("first"));
    // Storing entry 0 sets the lock, and later calls at index 0 leave the entry alone.
    EXPECT_EQ(c_dir::def_locked, 1);

    print_probe probe;
    // The result is still QVK_OK: the lock stops the storing but not the change of folder, and
    // only the message tells the caller so.
    EXPECT_EQ(c_dir::set_def(at("second").c_str(), false), QVK_OK);
    EXPECT_TRUE(probe.has("c_dir::set_def() default dir stack entry 0 is locked"));
    EXPECT_EQ(std::string(c_dir::def_stack[0].c_str()), at("first"));
    // The folder has changed all the same.
    EXPECT_EQ(process_cwd(), at("second"));
}

TEST_F(DirTest, SetDefThatCannotChangeLeavesTheStack)
{
    // An entry other than 0 is used because it has no lock; the text can then survive only because
    // the failed change ended the call before it stored.
    c_dir::def_index = 3;
    c_dir::def_stack[3].set("kept");
    print_probe probe;
    EXPECT_EQ(c_dir::set_def("missing", false), ERR_ANY);
    EXPECT_TRUE(probe.has("Can't set Current Directory to missing"));
    EXPECT_STREQ(c_dir::def_stack[3].c_str(), "kept");
}

TEST_F(DirTest, SetDefOutsideTheStackStoresNothing)
{
    // The values lie just below the 32 entries, just above them and further out.
    for (INT32 index : {-1, 32, 40}) {
        c_dir::def_index = index;
        print_probe probe;
        // As with the locked entry, the folder change succeeds and the call returns QVK_OK
        // although nothing is stored.
        EXPECT_EQ(c_dir::set_def(root_.c_str(), false), QVK_OK);
        EXPECT_TRUE(probe.has("c_dir::set_def() default dir stack index " + std::to_string(index) +
                              " is out of bounds 0-31"));
        // Reads stay inside the 32 entries.
        EXPECT_EQ(&c_dir::get_def(), &c_dir::def_stack[index < 0 ? 0 : 31]);
    }
    // No write may have landed in a clamped entry either, so the whole stack is checked after the
    // three calls.
    for (const o_str& entry : c_dir::def_stack)
        EXPECT_EQ(entry.len, 0);
}

TEST_F(DirTest, VerboseDefaultDirectoryPrintsTheEntry)
{
    verbose_directory_default = true;
    print_probe probe;
    ASSERT_EQ(c_dir::set_def(root_.c_str(), false), QVK_OK);
    EXPECT_TRUE(probe.has("Default directory is " + root_));
}

TEST_F(DirTest, PushAndPopWalkTheStack)
{
    fs::create_directories("one/two");
    // Entry 0 holds the root from here on, which gives the last pop a folder to return to.
    ASSERT_EQ(c_dir::set_def(root_.c_str(), false), QVK_OK);
    ASSERT_EQ(c_dir::push_def("one"), QVK_OK);
    EXPECT_EQ(c_dir::def_index, 1);
    EXPECT_EQ(std::string(c_dir::get_def().c_str()), at("one"));
    // "two" is relative to the folder entered by the first push, so entry 2 becomes one/two. This
    // form of push_def takes an o_str and a create flag.
    o_str two("two");
    ASSERT_EQ(c_dir::push_def(two, false), QVK_OK);
    EXPECT_EQ(std::string(c_dir::get_def().c_str()), at("one/two"));
    EXPECT_EQ(process_cwd(), at("one/two"));

    // A pop lowers the index first and then changes to the entry it now points at: from 2 to 1,
    // which is "one".
    EXPECT_EQ(c_dir::pop_def(), QVK_OK);
    EXPECT_EQ(c_dir::def_index, 1);
    EXPECT_EQ(process_cwd(), at("one"));
    EXPECT_EQ(c_dir::pop_def(), QVK_OK);
    EXPECT_EQ(c_dir::def_index, 0);
    EXPECT_EQ(process_cwd(), root_);
}

TEST_F(DirTest, PushWithCreateMakesTheFolder)
{
    o_str made("made/here");
    // No default folder was set before, so entry 0 stays empty; the push still moves to index 1
    // and stores there.
    ASSERT_EQ(c_dir::push_def(made, true), QVK_OK);
    EXPECT_EQ(process_cwd(), at("made/here"));
    EXPECT_EQ(std::string(c_dir::def_stack[1].c_str()), at("made/here"));
}

TEST_F(DirTest, PushOfEmptyPathMovesTheIndexOnly)
{
    fs::create_directory("sub");
    ASSERT_EQ(c_dir::set_def(root_.c_str(), false), QVK_OK);
    // Text left in entry 1 shows that a push of an empty path does not write its entry.
    c_dir::def_stack[1].set("old text");
    ASSERT_EQ(c_dir::push_def(""), QVK_OK);
    EXPECT_EQ(c_dir::def_index, 1);
    EXPECT_STREQ(c_dir::def_stack[1].c_str(), "old text");
    // The process is moved away so that the pop has a visible effect; it comes back to the root
    // through entry 0.
    ASSERT_EQ(c_dir::change("sub", false), QVK_OK);
    c_dir::pop_def();
    EXPECT_EQ(c_dir::def_index, 0);
    EXPECT_EQ(process_cwd(), root_);
}

TEST_F(DirTest, PopAtEntryZeroKeepsTheIndexAndReturnsToIt)
{
    fs::create_directory("sub");
    ASSERT_EQ(c_dir::set_def(root_.c_str(), false), QVK_OK);
    ASSERT_EQ(c_dir::change("sub", false), QVK_OK);
    print_probe probe;
    // Index 0 is not lowered, yet the pop still changes to entry 0, which takes the process out of
    // "sub".
    EXPECT_EQ(c_dir::pop_def(), QVK_OK);
    EXPECT_TRUE(probe.has("c_dir::pop_def() default dir stack entry can't be negative, skipping decrement"));
    EXPECT_EQ(c_dir::def_index, 0);
    EXPECT_EQ(process_cwd(), root_);
}

// A push past entry 31 advances the index and changes to its folder, so
// that its caller works where it asked; set_def says that the index is out
// of bounds and stores nothing, and the paired pop comes back to entry 31.
TEST_F(DirTest, PushBeyondTheLastEntryChangesToItsFolderAndItsPopComesBack)
{
    ASSERT_EQ(c_dir::set_def(root_.c_str(), false), QVK_OK);
    // Entry 0 is the root, and the 31 pushes fill entries 1 to 31 with f1 to f31, so the index
    // ends on the last entry.
    for (int i = 1; i < c_dir::DEF_STACK_SIZE; i++) {
        std::string name = "f" + std::to_string(i);
        fs::create_directory(at(name));
        ASSERT_EQ(c_dir::push_def(at(name).c_str()), QVK_OK) << i;
    }
    EXPECT_EQ(c_dir::def_index, 31);
    fs::create_directory(at("extra"));
    fs::create_directory(at("more"));
    struct push_case {
        const char* name;
        bool as_o_str;
    };
    // The two forms of push_def, with a C string and with an o_str, take one push each past the
    // end.
    const push_case cases[] = {{"extra", false}, {"more", true}};
    for (const push_case& c : cases) {
        print_probe probe;
        if (c.as_o_str) {
            o_str folder(at(c.name).c_str());
            EXPECT_EQ(c_dir::push_def(folder, false), QVK_OK) << c.name;
        } else {
            EXPECT_EQ(c_dir::push_def(at(c.name).c_str()), QVK_OK) << c.name;
        }
        EXPECT_EQ(process_cwd(), at(c.name));
        // The index goes on counting past the stack, 32 and then 33. Were it held at 31, the
        // paired pops would go back too far.
        EXPECT_EQ(c_dir::def_index, c.as_o_str ? 33 : 32);
        EXPECT_TRUE(probe.has("c_dir::set_def() default dir stack index " + std::to_string(c_dir::def_index) +
                              " is out of bounds 0-31"))
            << c.name;
        EXPECT_FALSE(probe.has("is full")) << c.name;
        // Nothing is stored past the stack, and entry 31 is kept.
        EXPECT_EQ(c_dir::get_def().c_str(), std::string(at("f31")));
    }
    // The pops paired with the pushes past the stack come back to entry 31.
    c_dir::pop_def();
    // From 33 the first pop reaches 32, still outside the stack; the second reaches 31 and its
    // stored folder.
    EXPECT_EQ(c_dir::def_index, 32);
    c_dir::pop_def();
    EXPECT_EQ(c_dir::def_index, 31);
    EXPECT_EQ(process_cwd(), at("f31"));
    // The next pop goes back one entry as usual.
    c_dir::pop_def();
    EXPECT_EQ(c_dir::def_index, 30);
    EXPECT_EQ(process_cwd(), at("f30"));
}

TEST_F(DirTest, EnvironmentFoldersCopyTheCurrentFolder)
{
    // Pairs each setter with the global it fills, so that a setter writing to the wrong one is
    // noticed.
    struct {
        void (*set)();
        o_str* target;
    } cases[] = {
        {c_dir::set_dir_user_from_cwd, &dir_user},
        {c_dir::set_dir_net_from_cwd, &dir_net},
        {c_dir::set_dir_kernel_from_cwd, &dir_kernel},
        {c_dir::set_dir_start_from_cwd, &dir_start},
    };
    for (auto& one : cases) {
        // The old text proves that the setter replaces the value and does not add to it.
        one.target->set("old");
        one.set();
        EXPECT_EQ(std::string(one.target->c_str()), root_);
        // These folders are globals and would otherwise keep the scratch path after the test.
        one.target->clear();
    }
}

TEST_F(DirTest, ChangeKeepsTheRelativeFolderWhileTheLogIsOn)
{
    fs::create_directories("a/b");
    ASSERT_EQ(c_dir::set_def(root_.c_str(), false), QVK_OK);
    // The log is closed here, so the same change that gives "a/b" further down leaves the relative
    // text empty.
    c_dir::change(at("a/b").c_str(), false);
    EXPECT_EQ(c_dir::cur_dir_relative.len, 0);
    // Going back to the root makes the second change to a/b a real one; the same text twice in a
    // row would be skipped.
    c_dir::change(root_.c_str(), false);
    c_file::log_open();
    c_dir::change(at("a/b").c_str(), false);
    EXPECT_STREQ(c_dir::cur_dir_relative.c_str(), "a/b");
}

// Folder creation, with the run-time calls and with std::filesystem.
class DirMakeTest : public temp_folder_test, public ::testing::WithParamInterface<bool> {
protected:
    // The flag is set after the base fixture's SetUp, so the test parameter has the last word on
    // which way folders are made.
    void SetUp() override
    {
        temp_folder_test::SetUp();
        use_filesystem = GetParam();
    }
};

TEST_P(DirMakeTest, CreatesMissingParents)
{
    // With "one" already there, the call has to pass over an existing parent and make the two
    // levels below it.
    fs::create_directory("one");
    EXPECT_EQ(c_dir::make(o_str("one/two/three")), QVK_OK);
    EXPECT_TRUE(fs::is_directory("one/two/three"));
    EXPECT_EQ(c_dir::make(o_str(at("abs/x").c_str())), QVK_OK);
    EXPECT_TRUE(fs::is_directory("abs/x"));
    EXPECT_EQ(c_dir::make(o_str("win\\style")), QVK_OK);
    EXPECT_TRUE(fs::is_directory("win/style"));
}

TEST_P(DirMakeTest, ExistingFolderIsFine)
{
    fs::create_directory("here");
    print_probe probe;
    // An existing folder is a success without a message, so callers need not check for it first.
    EXPECT_EQ(c_dir::make(o_str("here")), QVK_OK);
    EXPECT_TRUE(probe.quiet());
}

TEST_P(DirMakeTest, ExistingFileRefuses)
{
    files_test::write_bytes("data.txt", "x");
    print_probe probe;
    // The same name held by a regular file is an error, not the quiet success an existing folder
    // gives.
    EXPECT_EQ(c_dir::make(o_str("data.txt")), ERR_MKDIR);
    EXPECT_TRUE(probe.has(
        "c_dir::make() already a file with this name data.txt, can't create dir with the same name"));
}

TEST_P(DirMakeTest, FolderUnderAFileFails)
{
    files_test::write_bytes("data.txt", "x");
    // The obstacle is a parent here, not the last name, and neither of the two levels is made.
    EXPECT_EQ(c_dir::make(o_str("data.txt/sub/deeper")), ERR_MKDIR);
    EXPECT_FALSE(fs::exists("data.txt/sub"));
}

TEST_P(DirMakeTest, EmptyNameIsRefused)
{
    print_probe probe;
    EXPECT_EQ(c_dir::make(o_str("")), ERR_STR_EMPTY);
    EXPECT_TRUE(probe.has("c_dir::make() empty directory name"));
}

// Bool() gives false and true, so the DirMakeTest cases run twice, once for each value of
// use_filesystem.
INSTANTIATE_TEST_SUITE_P(RunTimeAndFilesystem, DirMakeTest, ::testing::Bool());

TEST_F(DirTest, MakeInVirtualFileModeRefusesANameOfTheBundle)
{
    // The bundle is a text file whose "//QVK::filename" line names an entry. "taken" exists only
    // in the bundle, not on the disk, so the refusal has to come from the loaded bundle.
    files_test::write_bytes("b.vfile", "//QVK::filename taken\ncontent\n");
    c_file::open_vfile_load(o_str("b.vfile"));
    ASSERT_TRUE(vfile_on);
    print_probe probe;
    EXPECT_EQ(c_dir::make(o_str("taken")), ERR_MKDIR);
    EXPECT_TRUE(probe.has("already a file with this name taken"));
    // Other folders are real folders.
    EXPECT_EQ(c_dir::make(o_str("real")), QVK_OK);
    EXPECT_TRUE(fs::is_directory("real"));
}

TEST_F(DirTest, IsExist)
{
    fs::create_directory("folder");
    fs::create_directory("scene.NIL");
    files_test::write_bytes("file.txt", "x");
    // A folder whose name ends in .nil, in either case, is reported as missing although scene.NIL
    // is on the disk; a trailing backslash does not hide a folder.
    struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"folder", true},  {"file.txt", false}, {"missing", false},
        {"scene.NIL", false}, {"scene.nil", false}, {"folder\\", true},
    };
    // Both ways of asking the system must give the same answers.
    for (bool filesystem : {false, true}) {
        use_filesystem = filesystem;
        for (auto& one : cases) {
            EXPECT_EQ(c_dir::is_exist(one.name), one.exists) << one.name << " " << filesystem;
            EXPECT_EQ(c_dir::is_exist(o_str(one.name)), one.exists) << one.name;
        }
        // The low call has no .nil rule and sees the folder the calls above deny.
        EXPECT_TRUE(c_dir::is_exist_low("scene.NIL"));
    }
    {
        print_probe probe;
        EXPECT_FALSE(c_dir::is_exist((const char*)nullptr));
        EXPECT_TRUE(probe.has("nullptr as directory"));
    }
    vfile_on = true;
    print_probe probe;
    // "folder" is still on the disk, so the false answer comes from the virtual file mode.
    EXPECT_FALSE(c_dir::is_exist("folder"));
    EXPECT_TRUE(probe.has(
        "c_dir::is_exist() no directory method yet when vfile is On (QVK Virtual file system)"));
}

TEST_F(DirTest, RemoveDeletesAWholeTree)
{
    // Files at two depths make sure that the removal empties folders before it deletes them.
    fs::create_directories("tree/a/b");
    files_test::write_bytes("tree/a/b/file.txt", "x");
    files_test::write_bytes("tree/top.txt", "y");
    EXPECT_EQ(c_dir::remove("tree"), QVK_OK);
    EXPECT_FALSE(fs::exists("tree"));
}

TEST_F(DirTest, RemoveWithoutAFolder)
{
    files_test::write_bytes("plain.txt", "x");
    fs::create_directory("kept.nil");
    // Only folders are removed: a regular file gives ERR_RMDIR and stays.
    EXPECT_EQ(c_dir::remove("plain.txt"), ERR_RMDIR);
    EXPECT_TRUE(fs::exists("plain.txt"));
    EXPECT_EQ(c_dir::remove("missing"), ERR_RMDIR);
    // The .nil rule of is_exist holds here too: the folder is there, but the removal fails and
    // leaves it alone.
    EXPECT_EQ(c_dir::remove("kept.nil"), ERR_RMDIR);
    EXPECT_TRUE(fs::exists("kept.nil"));
    {
        print_probe probe;
        EXPECT_EQ(c_dir::remove(nullptr), ERR_RMDIR);
        EXPECT_TRUE(probe.has("nullptr as directory"));
    }
    fs::create_directory("busy");
    vfile_on = true;
    print_probe probe;
    EXPECT_EQ(c_dir::remove("busy"), ERR_RMDIR);
    EXPECT_TRUE(probe.has(
        "c_dir::remove() no directory method yet when vfile is On (QVK Virtual file system)"));
    vfile_on = false;
    EXPECT_TRUE(fs::exists("busy"));
}

TEST_F(DirTest, RemoveRefusesDangerousNames)
{
    fs::create_directories("home/user/data");
    fs::create_directories("work/inner");
    fs::create_directories("other");
    std::string old_home = getenv("HOME") ? getenv("HOME") : "";
    // HOME points into the scratch folder, so the home checks run against a folder the test owns
    // and the real one is not at stake.
    setenv("HOME", at("home/user").c_str(), 1);
    // From work/inner, "../../other" leads to the existing folder "other" and "../inner" to the
    // current folder itself, so these names are refused for their form and not because they are
    // missing.
    ASSERT_EQ(chdir(at("work/inner").c_str()), 0);
    // Empty, the root in several spellings, names with "..", the home
    // folder and its parent.
    const std::string refused[] = {
        "", "/", "//", "/.", "../../other", "..", "../inner", at("home/user"), at("home/user/"), at("home"),
    };
    for (const std::string& name : refused) {
        print_probe probe;
        // A refusal gives ERR_ANY, which sets it apart from the ERR_RMDIR of a folder that can't
        // be removed.
        EXPECT_EQ(c_dir::remove(name.c_str()), ERR_ANY) << name;
        EXPECT_TRUE(probe.has("c_dir::remove() refused to remove the folder")) << name;
    }
    setenv("HOME", old_home.c_str(), 1);
    EXPECT_TRUE(fs::exists(at("home/user/data")));
    EXPECT_TRUE(fs::exists(at("other")));
    EXPECT_TRUE(fs::exists(at("work/inner")));
}

TEST_F(DirTest, NilNames)
{
    // The ending includes the dot and ignores case, so "nil" alone does not count but ".nil" does.
    // "scene.nil2" has the letters, but not at the end.
    struct {
        const char* name;
        bool nil;
    } cases[] = {
        {"scene.nil", true}, {"scene.NIL", true}, {"a/b.Nil", true}, {".nil", true},
        {"nil", false},      {"scene.nil2", false}, {"scene.ni", false}, {"", false},
    };
    for (auto& one : cases)
        EXPECT_EQ(c_dir::ends_with_nil(one.name), one.nil) << one.name;
    EXPECT_FALSE(c_dir::ends_with_nil(nullptr));
}

// The user folders: the who-file search, its three lines, the folders found
// from them, the network hub, the failures with their boxes and statuses,
// and the default-directory stack left as it was found. Every layout is
// built in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/fname_stack.h"
#include "files/dir.h"
#include "files/folders/folders.h"
#include "files/temp_folder.h"
#include "files/folders/user_folders.h"
#include "files/vfile.h"
#include "net/net.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "platform/box.h"

namespace {

// Texts of the boxes shown since the last clear, in order. box_hook appends to it, SetUp empties
// it, and the table cases empty it again for each row, so a count or an empty() check speaks for
// one run alone.
std::vector<std::string> boxes;

// Stands in for a person at the box: it records the text and answers with the default at once, so
// a run never waits. A null text is stored as an empty string, because building a std::string from
// null is undefined, and the box still counts.
int box_hook(const char*, const char* text, int default_answer)
{
    boxes.push_back(text ? text : "");
    return default_answer;
}

void clear_folder_texts()
{
    // These seven texts are globals that outlive a case, so a folder found by one run would look
    // like a result of the next. The loop goes over pointers so that the globals themselves are
    // cleared, not copies.
    for (o_str* text : {&dir_start, &dir_kernel, &dir_user, &dir_net, &dir_app, &user_name, &net_name})
        text->clear();
}

class UserFoldersTest : public files_test::temp_folder_test {
protected:
    void SetUp() override
    {
        files_test::temp_folder_test::SetUp();
        object_model_start();
        net_user_folders_plug();  // as the program's start does
        clear_folder_texts();
        // Deleting null does nothing, so no check is needed. Cases that later expect a null
        // instance rely on the hub's destructor resetting this pointer.
        delete c_net::instance;
        boxes.clear();
        system_box_set_script_hook(box_hook);
        start_ = root_ + "/show";
        // Only the kernel folder is made here. Each case adds its own who file and user folders,
        // and this one stays empty unless a case writes into it.
        make("show/QVKKernel");
    }
    void TearDown() override
    {
        system_box_set_script_hook(nullptr);
        // The hub sits under the root object, so it goes while the object model is still up.
        delete c_net::instance;
        clear_folder_texts();
        object_model_stop();
        files_test::temp_folder_test::TearDown();
    }

    void make(const std::string& relative) { std::filesystem::create_directories(at(relative)); }
    void write(const std::string& relative, const std::string& bytes)
    {
        // Parent folders come first, so a case can write a deep path such as
        // show/QVKKernel/Dev/QVKUser/QVKWho.txt in one call.
        std::filesystem::create_directories(std::filesystem::path(at(relative)).parent_path());
        files_test::write_bytes(at(relative), bytes);
    }
    // A complete user tree next to the start folder.
    void make_user_tree(const std::string& who = "alice\nstudio\napps\n")
    {
        // The folders below are always alice, studio and apps, whatever names this text holds. A
        // case that puts other names in the who file must make those folders itself.
        write("QVKUser/QVKWho.txt", who);
        make("QVKUser/alice");
        make("QVKUser/studio");
        make("QVKUser/apps");
        // Settings that the reader accepts without a box, so a complete tree gives a run with no
        // boxes at all.
        write("QVKUser/studio/pref.net", "net ( Version 0 )\n\t{\n\t}\n");
    }
    // Runs the search from the start folder.
    INT32 run()
    {
        // The search uses paths relative to the current directory, and a run leaves the process in
        // the kernel folder, so every run has to come back here first. EXPECT is used because
        // ASSERT can't return from a function that gives a value.
        EXPECT_EQ(chdir(start_.c_str()), 0);
        depth_before_ = fname_stack_depth();
        return qvk::read_user_pref();
    }
    // The system gives this path with symbolic links resolved, so it equals a folder text only
    // when the temporary root's path has none.
    std::string cwd() const { return std::filesystem::current_path().string(); }
    bool box_has(const std::string& text) const
    {
        for (const std::string& b : boxes)
            if (b.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The stack is back at its entry, which now holds the kernel folder.
    void expect_stack_restored()
    {
        // Index 0 is the base entry. Together with the unchanged depth it shows that each push of
        // the run was matched by a pop, on the failing paths too.
        EXPECT_EQ(c_dir::def_index, 0);
        EXPECT_EQ(fname_stack_depth(), depth_before_);
    }

    std::string start_;
    // Stack depth taken by run() just before the search; expect_stack_restored() means nothing
    // until run() has been called.
    INT32 depth_before_ = 0;
};

}  // namespace

TEST_F(UserFoldersTest, FindsEveryFolderFromTheWhoFileOneLevelUp)
{
    make_user_tree();
    ASSERT_EQ(run(), 0);
    EXPECT_STREQ(dir_start.c_str(), start_.c_str());
    EXPECT_STREQ(dir_kernel.c_str(), (start_ + "/QVKKernel").c_str());
    EXPECT_STREQ(dir_user.c_str(), at("QVKUser/alice").c_str());
    EXPECT_STREQ(dir_net.c_str(), at("QVKUser/studio").c_str());
    EXPECT_STREQ(dir_app.c_str(), at("QVKUser/apps").c_str());
    EXPECT_STREQ(user_name.c_str(), "alice");
    EXPECT_STREQ(net_name.c_str(), "studio");
    EXPECT_STREQ(pref_default_filename(), (at("QVKUser/alice") + "/default").c_str());
    EXPECT_TRUE(boxes.empty());

    // The kernel folder is the base default directory and the current one.
    expect_stack_restored();
    EXPECT_STREQ(c_dir::def_stack[0].c_str(), dir_kernel.c_str());
    EXPECT_EQ(cwd(), dir_kernel.c_str());
    // The root's files live in the kernel folder, top of the folder chain.
    ASSERT_NE(c_root::root, nullptr);
    ASSERT_NE(c_root::root->_file_location, nullptr);
    EXPECT_STREQ(c_root::root->_file_location->dir.c_str(), dir_kernel.c_str());
    EXPECT_EQ(c_root::root->_file_location->name.len, 0);
    EXPECT_TRUE(c_root::root->_file_location->dir_is_top);
    // The network hub exists, under the root, which holds it.
    ASSERT_NE(c_net::instance, nullptr);
    EXPECT_EQ(c_net::instance->_root, c_root::root);
    EXPECT_EQ(c_net::instance->get_holder(), c_root::root);
    EXPECT_NE(c_root::root->_current, c_root::root);
}

TEST_F(UserFoldersTest, WhoFileUnderTheKernelDevelopmentTree)
{
    // No QVKUser folder stands next to the start folder here, so the first candidate fails and the
    // search moves on to this one.
    write("show/QVKKernel/Dev/QVKUser/QVKWho.txt", "bob\nnet\n.\n");
    make("show/QVKKernel/Dev/QVKUser/bob");
    make("show/QVKKernel/Dev/QVKUser/net");
    ASSERT_EQ(run(), 0);
    EXPECT_STREQ(dir_user.c_str(), (start_ + "/QVKKernel/Dev/QVKUser/bob").c_str());
    // The applications folder "." is the QVKUser folder itself.
    EXPECT_STREQ(dir_app.c_str(), (start_ + "/QVKKernel/Dev/QVKUser").c_str());
    expect_stack_restored();
}

TEST_F(UserFoldersTest, OneLevelUpWinsOverTheDevelopmentTree)
{
    make_user_tree();
    // The two who files name different users, so the user name alone tells which file was read.
    write("show/QVKKernel/Dev/QVKUser/QVKWho.txt", "bob\nnet\n.\n");
    make("show/QVKKernel/Dev/QVKUser/bob");
    ASSERT_EQ(chdir(start_.c_str()), 0);
    o_str path;
    ASSERT_TRUE(qvk::find_who_file(path));
    // The path comes back relative to the start folder, so it is of use only while that folder is
    // current.
    EXPECT_STREQ(path.c_str(), "../QVKUser/QVKWho.txt");
    ASSERT_EQ(run(), 0);
    EXPECT_STREQ(user_name.c_str(), "alice");
}

TEST_F(UserFoldersTest, FindWhoFileGivesTheLastCandidateWhenNone)
{
    ASSERT_EQ(chdir(start_.c_str()), 0);
    o_str path;
    EXPECT_FALSE(qvk::find_who_file(path));
    // The path is filled in even when the answer is false, so callers must go by the return value,
    // not by whether the text is empty.
    EXPECT_STREQ(path.c_str(), "QVKKernel/Dev/QVKUser/QVKWho.txt");
}

// The who file's lines: blank lines don't count, carriage returns go,
// blanks stay part of the names, and anything but three lines is refused.
TEST_F(UserFoldersTest, WhoFileLines)
{
    // Only lines of no length are dropped. In "\nalice\n\n\nstudio\napps\n\n" one goes before
    // alice, two after it and one at the end, which leaves three. A line holding a single blank
    // has length one and counts as a name.
    struct {
        const char* label;
        std::string content;
        INT32 status;
        const char* user;
        const char* net;
    } cases[] = {
        {"plain", "alice\nstudio\napps\n", 0, "alice", "studio"},
        {"no final line feed", "alice\nstudio\napps", 0, "alice", "studio"},
        {"blank lines", "\nalice\n\n\nstudio\napps\n\n", 0, "alice", "studio"},
        {"CR LF", "alice\r\nstudio\r\napps\r\n", 0, "alice", "studio"},
        {"blank user name", " \nstudio\napps\n", 0, " ", "studio"},
        {"trailing blank kept", "alice \nstudio\napps\n", 0, "alice ", "studio"},
        {"fourth line", "alice\nstudio\napps\nextra\n", ERR_WHO_LINES, "", ""},
        {"two lines", "alice\nstudio\n", ERR_WHO_LINES, "", ""},
        {"empty file", "", ERR_WHO_LINES, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // SetUp runs once for the whole table, so each row undoes by hand what the row before left
        // in the globals, the hub and the boxes.
        files_test::reset_layer_state();
        clear_folder_texts();
        delete c_net::instance;
        boxes.clear();
        make_user_tree(c.content);
        // The rows whose user name is a blank, or ends in one, need folders of exactly those
        // names; otherwise they would end as a missing user folder.
        make("QVKUser/ ");
        make("QVKUser/alice ");
        EXPECT_EQ(run(), c.status);
        EXPECT_STREQ(user_name.c_str(), c.user);
        EXPECT_STREQ(net_name.c_str(), c.net);
        expect_stack_restored();
        if (c.status == 0) {
            EXPECT_STREQ(dir_user.c_str(), at(std::string("QVKUser/") + c.user).c_str());
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_TRUE(box_has("We expect 3 lines for this file \"../QVKUser/QVKWho.txt\":\n  user_name\n  "
                                "net_name\n  APP_dir_path_from_QVKUser"));
            // A refused who file stops the run before any user folder is set or a hub is made.
            EXPECT_EQ(dir_user.len, 0);
            EXPECT_EQ(c_net::instance, nullptr);
        }
    }
}

TEST_F(UserFoldersTest, MissingWhoFile)
{
    // The user's folder exists, so the missing who file is the only cause of the failure.
    make("QVKUser/alice");
    EXPECT_EQ(run(), ERR_RMDIR);
    EXPECT_TRUE(box_has("No \"QVKUser/QVKWho.txt\" file in the starting directory or up one level."));
    EXPECT_EQ(dir_user.len, 0);
    EXPECT_EQ(c_net::instance, nullptr);
    // The kernel folder was still set and every push popped.
    EXPECT_STREQ(dir_kernel.c_str(), (start_ + "/QVKKernel").c_str());
    expect_stack_restored();
    EXPECT_EQ(cwd(), dir_kernel.c_str());
}

TEST_F(UserFoldersTest, MissingKernelFolder)
{
    make_user_tree();
    // This call removes a folder only if it is empty, which holds here because nothing was written
    // into it.
    std::filesystem::remove(at("show/QVKKernel"));
    EXPECT_EQ(run(), -1);
    EXPECT_TRUE(box_has("Could not set kernel directory to \"" + start_ + "/QVKKernel\""));
    EXPECT_EQ(dir_kernel.len, 0);
    // The user tree is complete, yet nothing of it was taken: the kernel folder is set first, and
    // its failure ends the run before the who file's names are kept.
    EXPECT_EQ(dir_user.len, 0);
    EXPECT_EQ(user_name.len, 0);
    EXPECT_EQ(c_net::instance, nullptr);
    expect_stack_restored();
}

TEST_F(UserFoldersTest, MissingUserFolder)
{
    make_user_tree();
    std::filesystem::remove(at("QVKUser/alice"));
    EXPECT_EQ(run(), -1);
    EXPECT_TRUE(box_has("No \"alice\" folder in the QVKUser directory."));
    EXPECT_EQ(dir_user.len, 0);
    // The apps folder does exist. A missing user folder ends the run before it is reached, unlike
    // the net and applications folders, which may be missing.
    EXPECT_EQ(dir_app.len, 0);
    EXPECT_EQ(c_net::instance, nullptr);
    expect_stack_restored();
}

// Missing net and applications folders and an unreadable network settings
// file are reported, and the start goes on; a missing settings file is no
// error: the hub takes its name, to write it at its save.
TEST_F(UserFoldersTest, OptionalFolders)
{
    struct {
        const char* label;
        // Path to remove from the complete tree before the run; empty removes nothing.
        const char* remove;
        const char* net_file;  // pref.net's bytes, or null: as made
        const char* box;       // null: none
        // The exact number of boxes. Unreadable settings give two: the reader's own, then the one
        // that says the file can't be read.
        size_t boxes;          // the reader's own box comes first
        bool net_set;
        bool app_set;
    } cases[] = {
        {"no net folder", "QVKUser/studio", nullptr, "No \"studio\" folder in the QVKUser directory.", 1, false, true},
        {"no net settings", "QVKUser/studio/pref.net", nullptr, nullptr, 0, true, true},
        {"unreadable net settings", "", "host_id = 9 ;\n", "Can't read \"pref.net\"", 2, true, true},
        {"no applications folder", "QVKUser/apps", nullptr, "No \"apps\" folder in the QVKUser directory.", 1, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        files_test::reset_layer_state();
        clear_folder_texts();
        delete c_net::instance;
        boxes.clear();
        make_user_tree();
        // Skipping an empty entry keeps remove_all from being given whatever path at() makes of an
        // empty text.
        if (c.remove[0] != 0)
            std::filesystem::remove_all(at(c.remove));
        if (c.net_file)
            write("QVKUser/studio/pref.net", c.net_file);
        EXPECT_EQ(run(), 0);
        if (c.box) {
            EXPECT_TRUE(box_has(c.box));
        }
        EXPECT_EQ(boxes.size(), c.boxes);
        // The hub is made in every row, even with no net folder. Its file name is expected only in
        // the rows where the net folder is found and no bad settings were written: "no net
        // settings" and "no applications folder".
        ASSERT_NE(c_net::instance, nullptr);
        // The hub took the file's name when there was a file to read or none.
        EXPECT_EQ(c_net::instance->_filename.len > 0, c.net_set && c.net_file == nullptr);
        EXPECT_EQ(dir_net.len > 0, c.net_set);
        EXPECT_EQ(dir_app.len > 0, c.app_set);
        EXPECT_STREQ(dir_user.c_str(), at("QVKUser/alice").c_str());
        expect_stack_restored();
        make("QVKUser/studio");
        make("QVKUser/apps");
    }
}

TEST_F(UserFoldersTest, ExistingNetworkHubIsKept)
{
    make_user_tree();
    c_net* hub = new c_net();
    // The constructor enters the new hub as the instance, so run() finds one already there.
    // TearDown deletes it.
    ASSERT_EQ(c_net::instance, hub);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(c_net::instance, hub);
}

TEST_F(UserFoldersTest, DefaultFilenameIsPerThread)
{
    // This folder need not exist: the function only joins the text with "/default".
    dir_user.set("/home/show/QVKUser/alice");
    C_PCHAR here = pref_default_filename();
    EXPECT_STREQ(here, "/home/show/QVKUser/alice/default");
    std::string there_text;
    const void* there = nullptr;
    std::thread other([&] {
        C_PCHAR text = pref_default_filename();
        there = text;
        // The text is copied inside the thread because its buffer may be gone once the thread
        // ends. Afterwards the pointer is only compared, never read.
        there_text = text;
    });
    other.join();
    EXPECT_EQ(there_text, "/home/show/QVKUser/alice/default");
    EXPECT_NE(there, (const void*)here);
    dir_user.clear();
    EXPECT_STREQ(pref_default_filename(), "/default");
}

TEST_F(UserFoldersTest, ReadLines)
{
    write("lines.txt", "one\r\n\r\ntwo words\r\nthree\r\n");
    std::vector<o_str> lines;
    o_str name(at("lines.txt").c_str());
    ASSERT_EQ(file_read_lines(name, lines), 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_STREQ(lines[0].c_str(), "one");
    EXPECT_STREQ(lines[1].c_str(), "two words");
    EXPECT_STREQ(lines[2].c_str(), "three");

    o_str missing(at("missing.txt").c_str());
    EXPECT_EQ(file_read_lines(missing, lines), ERR_RMDIR);
    // The vector still held the three lines of the first call, so a failed read empties it rather
    // than leaving old lines.
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(box_has("No file \"" + at("missing.txt") + "\"."));

    o_str nil(at("lines.nil").c_str());
    write("lines.nil", "x\n");
    // The file exists and has a line, yet it is answered like a missing one: the name's ending
    // decides here, not the disk.
    EXPECT_EQ(file_read_lines(nil, lines), ERR_RMDIR);
}

TEST_F(UserFoldersTest, ReadLinesFromTheBundle)
{
    // The first line names the file that the rest stands for, by its full path. No who.txt is
    // written to disk, so its lines can only come from the bundle.
    write("bundle.txt", "//QVK::filename " + at("who.txt") + "\nann\nnet\napps\n");
    c_file::open_vfile_load(o_str(at("bundle.txt").c_str()));
    ASSERT_TRUE(vfile_on);
    std::vector<o_str> lines;
    ASSERT_EQ(file_read_lines(o_str(at("who.txt").c_str()), lines), 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_STREQ(lines[0].c_str(), "ann");
    EXPECT_STREQ(lines[2].c_str(), "apps");
    // This name is neither in the bundle nor on disk, so an open bundle does not answer for names
    // it lacks.
    EXPECT_EQ(file_read_lines(o_str(at("other.txt").c_str()), lines), ERR_RMDIR);
    // The open bundle is state shared by the whole process, so it is closed before another case
    // reads files.
    c_file::close_vfile();
}

// The real program saving its environment from a user script: a save asked
// on the script's first run, while the environment is still being loaded,
// keeps the user's files; a later save writes them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

namespace {

// The texture-stream master's file and the preferences' file as the user's
// last save wrote them.
const std::string flux_file =
    "texture_flux_master ( Version 0 )\n\t{\n\tpbo_use = ON ;\n\tpbo_requested_nb = 4 ;\n\t}\n";
const std::string pref_line = "cursor_hide_delay = 12 ;";

// The main script: a save (action 46, CTRL+S) on its first run, which the
// environment load runs before it reads the masters; on the next run it
// compares the master's file with the user's and removes it; a second save;
// then a quit without saving.
std::string script(const std::string& user)
{
    return "frames = (frames or 0) + 1\n"
           "local file = \"" + user + "/default.tex_flux_master\"\n"
           "if frames == 1 then qvk.do_action(46) end\n"
           "if frames == 2 then\n"
           "  local f = io.open(file, \"rb\")\n"
           "  local text = f and f:read(\"*a\") or \"<missing>\"\n"
           "  if f then f:close() end\n"
           "  if text == [==[" + flux_file + "]==] then qvk.print(\"early save: file unchanged\")\n"
           "  else qvk.print(\"early save: file changed\") end\n"
           "  os.remove(file)\n"
           "end\n"
           "if frames == 3 then qvk.do_action(46) end\n"
           "if frames == 4 then qvk.os.quit(false, false, false, false) end\n";
}

}  // namespace

TEST(EnvEndToEnd, AnEarlySaveKeepsTheUsersFilesAndALaterSaveWritesThem)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    set_main_script(user, "main.lua", script(user));
    write_text(user + "/default.tex_flux_master", flux_file);
    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\t" + pref_line + "\n\t}\n");

    const std::string log = folder.log();
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(60)) << read_text(log);
    const std::string text = read_text(log);
    ASSERT_EQ(program.exit_code(), 0) << text;

    // The first save waited for the load, then wrote what the files held.
    EXPECT_EQ(count_of(text, "qvk_env::save() the environment is being loaded: it is saved when the load is done"),
              1)
        << text;
    EXPECT_LT(text.find("LOAD Environment DONE"), text.find("Environment saved")) << text;
    EXPECT_EQ(count_of(text, "early save: file unchanged"), 1) << text;
    EXPECT_EQ(count_of(text, "early save: file changed"), 0) << text;
    // The second save wrote the removed file again, the same.
    EXPECT_EQ(count_of(text, "Environment saved"), 2) << text;
    EXPECT_EQ(read_text(user + "/default.tex_flux_master"), flux_file);
    EXPECT_NE(read_text(user + "/default.pref").find(pref_line), std::string::npos);
    EXPECT_EQ(count_of(text, "was never loaded"), 0) << text;
}

// A damaged preferences file in the user folder (a statement naming the
// file itself as a sub-object, read over as preferences hold none, then a
// value cut by the end of the file): the program names the file and the
// row in its log, starts, runs its script and quits with status 0.
TEST(EnvEndToEnd, ADamagedPreferencesFileIsReportedAndTheProgramStarts)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    set_main_script(user, "main.lua", "qvk.print(\"main script ran\")\nqvk.os.quit(false, false, false, false)\n");
    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\t" + pref_line +
                                           "\n\tAddFileRel \"default.pref\" cursor_hide_delay = 13 ;\n"
                                           "\tcursor_hide_delay = \"12");

    const std::string log = folder.log();
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(60)) << read_text(log);
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_GE(count_of(text, "/user/default.pref\nunexpected end of file."), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "row \"cursor_hide_delay\" of Dev/QVKUser/user/default.pref: read \"\"12\", used 0"), 1)
        << tail_of(text);
    EXPECT_EQ(count_of(text, "Can't find parameter"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "main script ran"), 1) << tail_of(text);
}

// A preferences file with a row the program does not know: the reader names
// it, and with the user's "Sound_alert" on it also sounds the alert (the
// start folder holds no alert sound: the alert's log line names the file it
// can't play); with it off, no alert. The program starts either way.
TEST(EnvEndToEnd, AnUnknownPreferenceRowSoundsTheAlertWhenTheUserAsks)
{
    for (const bool alert : {true, false}) {
        SCOPED_TRACE(alert ? "Sound_alert ON" : "Sound_alert OFF");
        xvfb_server server;
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        const std::string start = folder.start();
        const std::string user = folder.user();
        set_main_script(user, "main.lua", "qvk.print(\"main script ran\")\nqvk.os.quit(false, false, false, false)\n");
        write_text(user + "/default.pref", std::string("pref ( Version 0 )\n\t{\n\tSound_alert = ") +
                                               (alert ? "ON" : "OFF") + " ;\n\tno_such_row_here = 1 ;\n\t}\n");

        const std::string log = folder.log();
        child_process program({binary()}, start, log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.wait(60)) << read_text(log);
        const std::string text = read_text(log);
        EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
        EXPECT_GE(count_of(text, "Can't find parameter\tno_such_row_here"), 1) << tail_of(text);
        // With the line of the file it is on (the fourth).
        EXPECT_GE(count_of(text, "\nat line\t\t\t4\n"), 1) << tail_of(text);
        // The start folder has no alert sound: the player says it can't play it.
        EXPECT_EQ(count_of(text, "play_sound_alert() can't play " + start + "/SoundAlert/ParamDontIdentified.wav") >= 1,
                  alert)
            << tail_of(text);
        EXPECT_EQ(count_of(text, "main script ran"), 1) << tail_of(text);
    }
}

// The quit's save meets files it can not write: while the program runs, the
// user's preferences file and the show's files are replaced by folders (a
// folder in the place of a file stops the save whoever runs the program,
// root included). Every file not written is named, the closing line counts
// them all and names the first, a box says so, the folders are left as they
// are, the files it can write are written, and the program ends with status 1
// (its exit line says 1).
TEST(EnvEndToEnd, AQuitWhoseSaveFailsSaysSoInABoxAndEndsWithStatusOne)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\t" + pref_line + "\n\t}\n");
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tgroup_load_only_one_file = OFF ;\n"
                                          "\tgroup_save_only_one_file = OFF ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    const std::string trigger = start + "/quit_now";
    set_main_script(user, "main.lua",
                    "local f = io.open(\"" + trigger + "\", \"r\")\n"
                    "if f and not asked then f:close() asked = true qvk.os.quit(false, true, false, false) end\n");

    const std::string log = folder.log();
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "Loading Module : ", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << tail_of(read_text(log));
    // The files the save will want to replace become folders, each holding
    // a file so that nothing can remove them.
    const std::vector<std::string> blocked = {
        "default.pref", "default.bind", "shows/show1/default.layerss_param", "shows/show1/default.bind",
        "shows/show1/grpA/fx.layers_param", "shows/show1/grpA/fx_a.layer",
    };
    for (const std::string& name : blocked) {
        fs::remove(user + "/" + name);
        write_text(user + "/" + name + "/keep", "the user's\n");
    }
    write_text(trigger, "now\n");
    ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 1) << tail_of(text);
    // One line for each file the save could not write.
    EXPECT_EQ(lines_with(text, "c_file::replace_close() can't replace "), static_cast<int>(blocked.size()))
        << tail_of(text);
    for (const std::string& name : blocked) {
        EXPECT_EQ(lines_with(text, "can't replace " + user + "/" + name + " : Is a directory"), 1) << name << "\n"
                                                                                                 << tail_of(text);
        EXPECT_TRUE(fs::is_directory(user + "/" + name)) << name;
        EXPECT_EQ(read_text(user + "/" + name + "/keep"), "the user's\n") << name;
    }
    // The files it could write are written all the same.
    for (const char* name : {"default.pref_start", "default.dir_pool"})
        EXPECT_NE(read_text(user + "/" + name).find(" ( Version "), std::string::npos) << name;
    const std::string closing = "qvk_env::save() the environment is not saved whole: " +
                                std::to_string(blocked.size()) + " file(s) could not be written, the first \"";
    ASSERT_EQ(count_of(text, closing), 2) << tail_of(text);  // the line and its box
    // The first file the save met is the preferences' (saved before the show).
    const size_t at = text.find(closing) + closing.size();
    const std::string first = text.substr(at, text.find('"', at) - at);
    EXPECT_EQ(first, user + "/default.pref") << text.substr(at, 200);
    EXPECT_EQ(count_of(text, "[box] Environment not saved: !!! ERR-> " + closing), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Environment saved"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "stop::quit() the environment could not be saved whole: the program ends with status 1"),
              1)
        << tail_of(text);
    EXPECT_EQ(count_of(text, "CALLBACK Exit with code 1 in core::app::callback_event_app_exit()"), 1) << tail_of(text);
}

namespace {

// Every folder of a tree made read-only while it lives, for whoever runs the
// test: the write bits go (for a user), and for root, whom those bits don't
// stop, the folders are also made immutable (no file in them is made,
// renamed or removed). Both are undone at the end.
class read_only_tree {
public:
    explicit read_only_tree(const std::string& root)
    {
        std::error_code error;
        folders_.push_back(root);
        for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
            if (it->is_directory() && !it->is_symlink())
                folders_.push_back(it->path().string());
        for (const std::string& folder : folders_) {
            fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove, error);
            if (geteuid() == 0)
                set_immutable(folder, true);
        }
    }
    ~read_only_tree()
    {
        std::error_code error;
        for (const std::string& folder : folders_) {
            if (geteuid() == 0)
                set_immutable(folder, false);
            fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add, error);
        }
    }
    read_only_tree(const read_only_tree&) = delete;
    read_only_tree& operator=(const read_only_tree&) = delete;
    // A file could still be made in the root (the file system refused the flag).
    bool holds() const
    {
        const std::string probe = folders_.front() + "/probe_write";
        FILE* f = std::fopen(probe.c_str(), "w");
        if (!f)
            return true;
        std::fclose(f);
        std::remove(probe.c_str());
        return false;
    }

private:
    static void set_immutable(const std::string& folder, bool on)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    std::vector<std::string> folders_;
};

// Every regular file under a folder and what it holds.
std::map<std::string, std::string> files_under(const std::string& root)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file())
            files[it->path().string()] = read_text(it->path().string());
    return files;
}

}  // namespace

// The quit's save into a start folder that is read-only (no file in it can
// be made or replaced): the save puts up one box, which counts the files not
// written and says where their list is; each file not written has its line
// in the log; no "can't create dir" line lacks its folder; every old file is
// as it was; the program ends with status 1.
TEST(EnvEndToEnd, ASaveIntoAReadOnlyStartFolderShowsOneBoxAndKeepsEveryFile)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\t" + pref_line + "\n\t}\n");
    // The trigger lives outside the start folder, which the program can't write.
    const std::string trigger = folder.path() + "/quit_now";
    set_main_script(user, "main.lua",
                    "local f = io.open(\"" + trigger + "\", \"r\")\n"
                    "if f and not asked then f:close() asked = true qvk.os.quit(false, true, false, false) end\n");

    const std::map<std::string, std::string> before = files_under(start);
    ASSERT_GT(before.size(), 5u);
    {
        read_only_tree locked(start);
        ASSERT_TRUE(locked.holds());
        const std::string log = folder.log();
        child_process program({binary()}, start, log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << tail_of(read_text(log));
        write_text(trigger, "now\n");
        ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_EQ(program.exit_code(), 1) << tail_of(text);
        EXPECT_EQ(files_under(start), before);
        // One box, the save's.
        EXPECT_EQ(count_of(text, "[box]"), 1) << tail_of(text, 20000);
        const std::string closing = "qvk_env::save() the environment is not saved whole: ";
        ASSERT_EQ(count_of(text, "[box] Environment not saved: !!! ERR-> " + closing), 1)
            << tail_of(text, 20000);
        // It counts the files not written, each one named by a line of its own.
        const size_t at = text.find("[box] Environment not saved");
        const std::string box = text.substr(at, text.find('\n', at) - at);
        const size_t count_at = box.find(closing) + closing.size();
        const int failed = std::atoi(box.c_str() + count_at);
        EXPECT_GT(failed, 5) << box;
        EXPECT_EQ(lines_with(text, "qvk_env::save() not written: " + start + "/"), failed)
            << tail_of(text, 20000);
        EXPECT_NE(box.find("every one is named in the log by a line \"qvk_env::save() not written: \""),
                  std::string::npos)
            << box;
        // A folder that could not be made is named.
        EXPECT_EQ(count_of(text, "can't create dir \n"), 0) << tail_of(text, 20000);
        EXPECT_EQ(count_of(text, "can't create dir  "), 0) << tail_of(text, 20000);
        EXPECT_EQ(count_of(text, "Environment saved"), 0) << tail_of(text);
        EXPECT_EQ(
            count_of(text, "stop::quit() the environment could not be saved whole: the program ends with status 1"),
            1)
            << tail_of(text);
    }
}

// scripts/run.sh as a user runs it: a folder that is not a show is refused
// with one line naming it and what it lacks; an example's copy changed by a
// save is kept by the next run, which says so; and the program runs as a
// process of its own, so that its first-frame time counts from its own start
// and not from that of the shell that ran the script. The script runs the
// program the tests built (QVK_PROGRAM) from a copy of the tree's run/,
// scripts and one example in the case's folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

const std::string FIRST_FRAME = "() first frame swapped ";

// The lines of a text.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The environment of run.sh: the program's, with the built program named.
std::vector<std::string> script_environment(const std::string& display)
{
    return environment_edited(program_environment(display), {"QVK_PROGRAM"}, {"QVK_PROGRAM=" + binary()});
}

// A tree of the case's own for run.sh: its scripts, run/ with link 0 on a
// port of the test, and the example `example`.
::testing::AssertionResult make_tree(const std::string& tree, const std::string& example)
{
    std::error_code error;
    fs::create_directories(tree + "/scripts", error);
    fs::create_directories(tree + "/examples", error);
    for (const char* script : {"run.sh", "example_folder.sh"})
        fs::copy_file(std::string(QVK_SOURCE_DIR) + "/scripts/" + script, tree + "/scripts/" + script, error);
    fs::copy(run_folder(), tree + "/run", fs::copy_options::recursive, error);
    fs::copy(std::string(QVK_SOURCE_DIR) + "/examples/" + example, tree + "/examples/" + example,
             fs::copy_options::recursive, error);
    if (error)
        return ::testing::AssertionFailure() << "copy: " << error.message();
    const int port = free_udp_port();
    const std::string link = tree + "/run/QVKKernel/Dev/QVKUser/net/pref_0.net_link";
    std::string text = read_text(link);
    const size_t end = text.rfind("\t}");
    if (port <= 0 || end == std::string::npos)
        return ::testing::AssertionFailure() << "link 0: " << text;
    text.insert(end, "\tport_nb = " + std::to_string(port) + " ;\n");
    write_text(link, text);
    return ::testing::AssertionSuccess();
}

// run.sh running the program as its child: the child is ended with the
// case, whatever happens to the script.
struct script_run {
    script_run(const std::vector<std::string>& args, const std::string& cwd, const std::string& log,
               const std::string& display)
        : script(args, cwd, log, script_environment(display))
    {
    }
    ~script_run()
    {
        if (!script.running())
            return;
        const std::string pid = std::to_string(script.pid());
        std::istringstream children(read_text("/proc/" + pid + "/task/" + pid + "/children"));
        for (pid_t child = 0; children >> child;)
            kill(child, SIGKILL);
    }
    child_process script;
};

}  // namespace

TEST(RunScriptEndToEnd, AFolderThatIsNoShowIsRefusedWithOneLine)
{
    // Each folder: the words its one line must hold.
    const struct {
        const char* folder;
        std::vector<const char*> says;
    } cases[] = {
        {"examples/two_instances",
         {"examples/two_instances is not a show", "no user/ folder",
          "bash scripts/run.sh examples/two_instances/receiver, then bash scripts/run.sh "
          "examples/two_instances/sender"}},
        {"examples/osk", {"examples/osk is no folder", "no show to start", " osc "}},
        {"scripts", {"scripts is not a show", "no user/ folder"}},
    };
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string log = folder.path() + "/refused.txt";
        // No display: a show that started would be under xvfb-run, and is
        // ended by the time limit.
        child_process script({"/bin/bash", std::string(QVK_SOURCE_DIR) + "/scripts/run.sh", c.folder},
                             folder.path(), log, script_environment(""));
        ASSERT_TRUE(script.started());
        ASSERT_TRUE(script.wait(20)) << "not refused: it runs\n" << tail_of(read_text(log));
        EXPECT_EQ(script.exit_code(), 1);
        const std::vector<std::string> lines = lines_of(read_text(log));
        ASSERT_EQ(lines.size(), 1u) << read_text(log);
        for (const char* words : c.says)
            EXPECT_NE(lines[0].find(words), std::string::npos) << lines[0] << "\nlacks: " << words;
    }
}

TEST(RunScriptEndToEnd, AnExamplesSavedCopyIsKeptAndSaidSo)
{
    // The first run makes build/examples/obj_model and says nothing of it,
    // nor does the next after a quit without a save; a change in the copy
    // (as an edit-mode save makes) is kept by the run after it, whose
    // program runs the changed script, and that run says so with the way to
    // start afresh.
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string tree = folder.path() + "/tree";
    ASSERT_TRUE(make_tree(tree, "obj_model"));
    const std::string copy = tree + "/build/examples/obj_model";
    const std::string script = copy + "/QVKKernel/Dev/QVKUser/user/demo/main.lua";
    const std::string kept = "the copy's own script runs";
    const std::string told = "run.sh: build/examples/obj_model has changed since it was copied";
    const std::string afresh = "rm -rf build/examples/obj_model starts examples/obj_model afresh";

    for (int run = 0; run < 3; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log = folder.path() + "/run" + std::to_string(run) + ".txt";
        script_run r({"/bin/bash", "scripts/run.sh", "examples/obj_model"}, tree, log, server.name());
        ASSERT_TRUE(r.script.started());
        ASSERT_TRUE(log_shows(r.script, log, FIRST_FRAME, 90)) << tail_of(read_text(log));
        if (run < 2) {
            EXPECT_EQ(count_of(read_text(log), "run.sh:"), 0) << tail_of(read_text(log));
        } else {
            EXPECT_TRUE(log_shows(r.script, log, kept, 30)) << tail_of(read_text(log));
            EXPECT_EQ(count_of(read_text(log), told), 1) << tail_of(read_text(log));
            EXPECT_EQ(count_of(read_text(log), afresh), 1) << tail_of(read_text(log));
        }
        ASSERT_TRUE(window_seen(r.script, server.name(), 60)) << tail_of(read_text(log));
        ASSERT_TRUE(double_escape_until_end(r.script, server.name(), 40)) << tail_of(read_text(log));
        EXPECT_EQ(r.script.exit_code(), 0) << tail_of(read_text(log));
        if (run == 1) {
            // The change a save would make, in the copy.
            const std::string text = read_text(script);
            ASSERT_FALSE(text.empty()) << script;
            write_text(script, text + "qvk.print(\"" + kept + "\")\n");
        }
    }
    EXPECT_NE(read_text(script).find(kept), std::string::npos) << "the change is still in the copy";
}

TEST(RunScriptEndToEnd, AnEditModeSaveIntoAnExamplesCopyIsThereAtTheNextRun)
{
    // An edit-mode quit saves into build/examples/obj_model; the next run
    // says that it starts the saved copy, and its program starts from the
    // files as the save left them.
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string tree = folder.path() + "/tree";
    ASSERT_TRUE(make_tree(tree, "obj_model"));
    const std::string copy = tree + "/build/examples/obj_model";
    // Every file of the copy with its text.
    auto files_of_copy = [&] {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(copy))
            if (e.is_regular_file())
                files[e.path().string()] = read_text(e.path().string());
        return files;
    };

    const std::string saved_log = folder.path() + "/saved.txt";
    std::map<std::string, std::string> saved;
    {
        script_run r({"/bin/bash", "scripts/run.sh", "examples/obj_model"}, tree, saved_log, server.name());
        ASSERT_TRUE(r.script.started());
        ASSERT_TRUE(log_shows(r.script, saved_log, FIRST_FRAME, 90)) << tail_of(read_text(saved_log));
        ASSERT_TRUE(window_seen(r.script, server.name(), 60)) << tail_of(read_text(saved_log));
        const auto fresh = files_of_copy();
        ASSERT_TRUE(edit_mode_on(r.script, server.name(), saved_log)) << tail_of(read_text(saved_log));
        ASSERT_TRUE(double_escape_until_end(r.script, server.name(), 40)) << tail_of(read_text(saved_log));
        EXPECT_EQ(r.script.exit_code(), 0) << tail_of(read_text(saved_log));
        ASSERT_GT(count_of(read_text(saved_log), "Environment saved"), 0) << tail_of(read_text(saved_log));
        saved = files_of_copy();
        ASSERT_NE(saved, fresh) << "the save wrote nothing into the copy";
    }
    const std::string log = folder.path() + "/next.txt";
    script_run r({"/bin/bash", "scripts/run.sh", "examples/obj_model"}, tree, log, server.name());
    ASSERT_TRUE(r.script.started());
    ASSERT_TRUE(log_shows(r.script, log, FIRST_FRAME, 90)) << tail_of(read_text(log));
    EXPECT_EQ(files_of_copy(), saved) << "the copy is not as the save left it";
    EXPECT_EQ(count_of(read_text(log), "run.sh: build/examples/obj_model has changed since it was copied"), 1)
        << tail_of(read_text(log));
    ASSERT_TRUE(window_seen(r.script, server.name(), 60)) << tail_of(read_text(log));
    // SHIFT with the second Escape quits without saving, in edit mode too.
    for (int i = 0; i < 8 && r.script.running(); i++) {
        xdotool(server.name(), {"mousemove", "200", "200"});
        xdotool(server.name(), {"key", "Escape"});
        sleep_ms(200);
        xdotool(server.name(), {"key", "shift+Escape"});
        r.script.wait(5);
    }
    EXPECT_FALSE(r.script.running()) << tail_of(read_text(log));
    EXPECT_EQ(r.script.exit_code(), 0) << tail_of(read_text(log));
}

TEST(RunScriptEndToEnd, TheFirstFrameTimeCountsFromTheProgramsOwnStart)
{
    // The shell that runs run.sh has been up two seconds (the build's time,
    // in a user's run) when the script starts the program: the program's
    // first-frame time leaves them out.
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string tree = folder.path() + "/tree";
    ASSERT_TRUE(make_tree(tree, "obj_model"));
    const std::string log = folder.path() + "/log.txt";
    const auto t0 = clock_type::now();
    script_run r({"/bin/bash", "-c", "sleep 2; exec bash scripts/run.sh"}, tree, log, server.name());
    ASSERT_TRUE(r.script.started());
    ASSERT_TRUE(log_shows(r.script, log, FIRST_FRAME, 90)) << tail_of(read_text(log));
    const double seen = seconds_since(t0);
    const std::string text = read_text(log);
    const double printed = std::strtod(text.c_str() + text.find(FIRST_FRAME) + FIRST_FRAME.size(), nullptr);
    EXPECT_GT(printed, 0) << tail_of(text);
    EXPECT_LT(printed, seen - 1.5) << "the two seconds before the program are counted";
    ASSERT_TRUE(window_seen(r.script, server.name(), 60)) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(r.script, server.name(), 40)) << tail_of(read_text(log));
    EXPECT_EQ(r.script.exit_code(), 0) << tail_of(read_text(log));
}

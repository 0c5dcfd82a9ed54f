// The quit signals against the real program: whichever BLAS build the
// libraries load (OpenBLAS's pthread build starts a pool of threads as it
// loads, before main), every thread of the process holds SIGINT, SIGTERM and
// SIGHUP back or hands them to the program's handler, and each of them runs
// the quit path; a box that is up when one comes is closed by it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

#if defined(__x86_64__)
const std::string lib_dir = "/usr/lib/x86_64-linux-gnu";
#elif defined(__aarch64__)
const std::string lib_dir = "/usr/lib/aarch64-linux-gnu";
#else
#error "the folder of the system's libraries for this machine"
#endif

// A BLAS build the program is made to load (its folders first on the
// library path, whatever the machine's alternatives choose), and a text of
// the library that shows in the process's map once it is loaded.
struct blas_build {
    const char* name;
    std::string path;
    std::string mapped;
};
const std::vector<blas_build>& blas_builds()
{
    static const std::vector<blas_build> builds = {
        {"OpenBLAS pthread", lib_dir + "/openblas-pthread", lib_dir + "/openblas-pthread/libopenblas"},
        {"reference BLAS", lib_dir + "/blas:" + lib_dir + "/lapack", lib_dir + "/blas/libblas.so.3"},
    };
    return builds;
}

// The program's environment on `display` (empty: none) with the BLAS build
// first on the library path.
std::vector<std::string> environment_with(const blas_build& blas, const std::string& display)
{
    const char* before = std::getenv("LD_LIBRARY_PATH");
    std::string path = blas.path;
    if (before && *before)
        path += std::string(":") + before;
    return environment_edited(program_environment(display), {"LD_LIBRARY_PATH"}, {"LD_LIBRARY_PATH=" + path});
}

// The signal masks of one thread, as /proc shows them.
struct thread_signals {
    int tid = 0;
    std::string name;
    unsigned long long blocked = 0;  // SigBlk
    unsigned long long caught = 0;   // SigCgt (the process's handlers)
};

unsigned long long mask_field(const std::string& status, const std::string& field)
{
    const size_t at = status.find("\n" + field + ":");
    if (at == std::string::npos)
        return 0;
    return std::strtoull(status.c_str() + at + field.size() + 2, nullptr, 16);
}

std::vector<thread_signals> threads_of(pid_t pid)
{
    std::vector<thread_signals> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        thread_signals t;
        t.tid = std::atoi(entry.path().filename().c_str());
        t.name = read_text(entry.path().string() + "/comm");
        while (!t.name.empty() && t.name.back() == '\n')
            t.name.pop_back();
        const std::string status = read_text(entry.path().string() + "/status");
        if (status.empty())
            continue;  // the thread has ended meanwhile
        t.blocked = mask_field(status, "SigBlk");
        t.caught = mask_field(status, "SigCgt");
        out.push_back(t);
    }
    std::sort(out.begin(), out.end(), [](const thread_signals& a, const thread_signals& b) { return a.tid < b.tid; });
    return out;
}

// Every thread, one line each, for the failure messages.
std::string listing(const std::vector<thread_signals>& threads)
{
    std::ostringstream out;
    for (const thread_signals& t : threads)
        out << t.tid << " " << t.name << " SigBlk " << std::hex << t.blocked << " SigCgt " << t.caught << std::dec
            << "\n";
    return out.str();
}

// The threads that would take a quit signal with the default action (the
// end of the process, without its quit path): neither held back there nor
// caught by the process. The program's signal thread is where they are
// meant to go.
std::string threads_that_would_die(const std::vector<thread_signals>& threads)
{
    std::ostringstream out;
    for (const thread_signals& t : threads)
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
            if (t.name == "qvk_signals")
                continue;
            const unsigned long long bit = 1ULL << (number - 1);
            if (!(t.blocked & bit) && !(t.caught & bit))
                out << t.tid << " " << t.name << ": " << strsignal(number) << "\n";
        }
    return out.str();
}

const char* signal_text(int number)
{
    return number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// The libraries loaded by the process, as its map lists them.
std::string maps_of(pid_t pid)
{
    return read_text("/proc/" + std::to_string(pid) + "/maps");
}

}  // namespace

// The graphical run and the watchdog loop, on OpenBLAS's pthread build and
// on the reference BLAS, with each quit signal: every thread holds the signal
// back or has the program's handler, the signal's line comes once, the quit
// path runs without saving and the status is 0; the children of the
// scripts' os.execute and io.popen begin with nothing held back and the
// default handling. OpenBLAS's idle pool is
// gone: no more threads without a name of their own than on the reference
// BLAS.
TEST(SignalsEndToEnd, EveryQuitSignalRunsTheQuitPathWhateverTheBlasBuild)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    for (const bool watchdog : {false, true}) {
        int unnamed_on[2] = {0, 0};
        for (size_t b = 0; b < blas_builds().size(); b++) {
            const blas_build& blas = blas_builds()[b];
            ASSERT_TRUE(fs::exists(blas.path.substr(0, blas.path.find(':'))))
                << blas.path << ": scripts/deps.sh installs it";
            for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
                SCOPED_TRACE(std::string(watchdog ? "watchdog loop, " : "graphical run, ") + blas.name + ", " +
                             signal_text(number));
                temp_folder folder;
                const std::string start = folder.path() + "/start";
                ASSERT_TRUE(copy_start_folder(start));
                const std::string user = user_folder_of(start);
                // The children of the scripts' os.execute and io.popen
                // write their own masks, in the watchdog loop's script and
                // in the frame's. The shell execs grep as it is: an exec it
                // makes by itself for a last command would clear the mask
                // (dash does), and hide what a child inherits.
                const std::string child_masks = folder.path() + "/child_";
                const std::string masks_of_children =
                    "if not said then\n"
                    "  os.execute(\"exec grep -E '^Sig(Blk|Ign|Cgt)' /proc/self/status > " + child_masks + "execute\")\n"
                    "  local p = io.popen(\"exec grep -E '^Sig(Blk|Ign|Cgt)' /proc/self/status > " + child_masks +
                    "popen\")\n"
                    "  p:close()\n"
                    "  qvk.print(\"children pass\") said = true\n"
                    "end\n";
                write_text(user + "/qvk_watchdog.lua", masks_of_children);
                set_main_script(user, "main.lua", "frames = (frames or 0) + 1\n" + masks_of_children);
                const std::string log = folder.path() + "/log.txt";
                const std::vector<std::string> args =
                    watchdog ? std::vector<std::string>{binary(), "-w"} : std::vector<std::string>{binary()};
                child_process program(args, start, log, environment_with(blas, watchdog ? "" : server.name()));
                ASSERT_TRUE(program.started());
                ASSERT_TRUE(log_shows(program, log, "children pass", 60)) << tail_of(read_text(log));
                // The build asked for is the one loaded.
                ASSERT_NE(maps_of(program.pid()).find(blas.mapped), std::string::npos) << blas.mapped;
                const std::vector<thread_signals> threads = threads_of(program.pid());
                ASSERT_FALSE(threads.empty());
                std::string main_name;
                for (const thread_signals& t : threads)
                    if (t.tid == program.pid())
                        main_name = t.name;
                ASSERT_FALSE(main_name.empty()) << listing(threads);
                EXPECT_EQ(threads_that_would_die(threads), "") << listing(threads);
                // Threads that no one named carry the main thread's name:
                // OpenBLAS's pool, started before main, is such.
                if (number == SIGTERM)
                    for (const thread_signals& t : threads)
                        if (t.tid != program.pid() && t.name == main_name)
                            unnamed_on[b]++;

                ASSERT_TRUE(program.signal(number));
                ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
                const std::string text = read_text(log);
                EXPECT_EQ(program.exit_code(), 0) << listing(threads) << tail_of(text);
                EXPECT_EQ(count_of(text, std::string("quorvel_main() ") + signal_text(number) +
                                             " received: the program quits without saving"),
                          1)
                    << tail_of(text);
                EXPECT_EQ(count_of(text, "received again"), 0) << tail_of(text);
                EXPECT_EQ(count_of(text, "in qvk_exit()"), 1) << tail_of(text);
                EXPECT_EQ(count_of(text, "Environment saved"), 0) << tail_of(text);
                // The children begin with nothing held back and the default
                // handling of the quit signals and of a broken pipe.
                for (const char* how : {"execute", "popen"}) {
                    const std::string masks = read_text(child_masks + how);
                    ASSERT_NE(masks.find("SigBlk:"), std::string::npos) << how;
                    const unsigned long long ours = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1)) |
                                                    (1ULL << (SIGHUP - 1)) | (1ULL << (SIGPIPE - 1));
                    EXPECT_EQ(mask_field("\n" + masks, "SigBlk"), 0ULL) << how << "\n" << masks;
                    EXPECT_EQ(mask_field("\n" + masks, "SigCgt") & ours, 0ULL) << how << "\n" << masks;
                    EXPECT_EQ(mask_field("\n" + masks, "SigIgn") & ours, 0ULL) << how << "\n" << masks;
                }
                if (!watchdog) {
                    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1)
                        << tail_of(text);
                    EXPECT_EQ(count_of(text, "CALLBACK Exit with code 0 in core::app::callback_event_app_exit()"), 1)
                        << tail_of(text);
                }
            }
        }
        EXPECT_EQ(unnamed_on[0], unnamed_on[1])
            << "threads without a name of their own on OpenBLAS's pthread build and on the reference BLAS";
    }
}

// Ctrl+C on a program that runs well is an ordinary quit: the quit path runs,
// the status is 0 and no line of the run is an error line.
TEST(SignalsEndToEnd, ACtrlCQuitPrintsNoErrorLine)
{
    QVK_E2E_OPEN(server, folder);
    child_process program({binary()}, folder.start(), folder.log(), server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, folder.log(), "first frame swapped", 60)) << tail_of(read_text(folder.log()));
    ASSERT_TRUE(program.signal(SIGINT));
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(folder.log()));
    const std::string text = read_text(folder.log());
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "quorvel_main() SIGINT received: the program quits without saving"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1) << tail_of(text);
    EXPECT_EQ(unexpected_errors(text), 0) << tail_of(text);
}

namespace {

// A case of a box that is up when the quit signal comes: the window's
// title, the status and the line the quit then gives.
struct box_case {
    const char* name;
    const char* title;
    int status;
    const char* quit_line;
};

}  // namespace

// A box of the X11 back-end (what a user sees) is up when SIGTERM comes: a
// script's error box during the run, and the box of a quit whose save
// failed. The signal closes it, the quit path runs to its end and the
// process ends within the quit's bound, with 0, or with 1 when the save
// had failed.
TEST(SignalsEndToEnd, AQuitSignalClosesTheBoxThatIsUp)
{
    const box_case cases[] = {
        {"a script's box", "Error", 0, "in stop::quit() env_quit() is Done now calling exit."},
        {"a failed save's box", "Environment not saved", 1,
         "stop::quit() the environment could not be saved whole: the program ends with status 1"},
    };
    for (const box_case& c : cases) {
        SCOPED_TRACE(c.name);
        xvfb_server server;
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        temp_folder folder;
        const std::string start = folder.path() + "/start";
        ASSERT_TRUE(copy_start_folder(start));
        const std::string user = user_folder_of(start);
        const std::string trigger = start + "/now";
        const bool save = c.status != 0;
        write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tcursor_hide_delay = 12 ;\n\t}\n");
        set_main_script(user, "main.lua",
                        "local f = io.open(\"" + trigger + "\", \"r\")\n"
                        "if f and not asked then f:close() asked = true\n" +
                            (save ? std::string("  qvk.os.quit(false, true, false, false)\n")
                                  : std::string("  qvk.box_error(\"the show's own error\")\n"
                                                "  qvk.print(\"the box has returned\")\n")) +
                            "end\n");
        const std::string log = folder.path() + "/log.txt";
        // The boxes of the X11 back-end, on the test's display.
        child_process program({binary()}, start, log,
                              environment_edited(program_environment(server.name()), {"QVK_BOX"}, {}));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << tail_of(read_text(log));
        if (save) {
            // A folder in the place of the preferences' file stops the save,
            // whoever runs the program.
            fs::remove(user + "/default.pref");
            write_text(user + "/default.pref/keep", "the user's\n");
        }
        write_text(trigger, "now\n");
        const std::string title = std::string("\"") + c.title + "\"";
        ASSERT_TRUE(wait_until(program, 30, [&] { return window_tree(server.name()).find(title) != std::string::npos; }))
            << window_tree(server.name()) << tail_of(read_text(log));
        sleep_ms(200);
        ASSERT_TRUE(program.running());

        const auto t0 = clock_type::now();
        ASSERT_TRUE(program.signal(SIGTERM));
        // Within the bound of a quit, well before the signal thread's own
        // 10 s limit for a view loop that does not come back.
        ASSERT_TRUE(program.wait(8)) << "still running with the box up\n" << tail_of(read_text(log));
        EXPECT_LT(seconds_since(t0), 8.0);
        const std::string text = read_text(log);
        EXPECT_EQ(program.exit_code(), c.status) << tail_of(text);
        // The quit with a save under way goes on with it, and the line says so.
        EXPECT_EQ(count_of(text, save ? "quorvel_main() SIGTERM received: the quit under way goes on with its save"
                                      : "quorvel_main() SIGTERM received: the program quits without saving"),
                  1)
            << tail_of(text);
        EXPECT_EQ(count_of(text, "quits without saving"), save ? 0 : 1) << tail_of(text);
        EXPECT_EQ(count_of(text, c.quit_line), 1) << tail_of(text);
        EXPECT_EQ(count_of(text, "the program ends at once"), 0) << tail_of(text);
        EXPECT_EQ(count_of(text, "in qvk_exit()"), 1) << tail_of(text);
        if (!save)
            EXPECT_EQ(count_of(text, "the box has returned"), 1) << tail_of(text);
        else {
            // The save's one box was the box up: the signal closed it, and
            // the file it names is in the log.
            EXPECT_GE(count_of(text, "qvk_env::save() not written: "), 1) << tail_of(text);
            EXPECT_EQ(read_text(user + "/default.pref/keep"), "the user's\n");
        }
    }
}

namespace {

// A quit signal, then another of the same kind some time after the first
// was taken: the status and whether the second ended the program at once.
struct repeat_case {
    const char* name;
    const char* script;   // the main script
    int second_after_ms;  // from the first's line in the log
    int status;
    int ended_at_once;  // "received again" lines
};

}  // namespace

// GNU timeout signals the program and then its process group: the second
// TERM comes while the quit of the first runs. Within a second of the first
// it is the same ask and the quit runs to its end (0); a later one, to a
// program whose script holds the view thread, ends it at once (1).
TEST(SignalsEndToEnd, AQuitSignalRepeatedWithinASecondIsTheSameAsk)
{
    // The quit's own hook takes a while, so that the second signal comes
    // while the first's quit runs.
    const char* slow_quit = "qvk.hook_quit = function() local t = os.clock() while os.clock() - t < 0.8 do end end\n"
                            "qvk.print(\"E2E ready\")\n";
    const char* stuck = "qvk.print(\"E2E ready\")\nwhile true do end\n";
    const repeat_case cases[] = {
        {"at once after the first", slow_quit, 0, 0, 0},
        {"300 ms after the first", slow_quit, 300, 0, 0},
        {"1.5 s after the first, the view thread held", stuck, 1500, 1, 1},
    };
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    for (const repeat_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        folder.set_script(c.script);
        child_process program({binary()}, folder.start(), folder.log(), server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, folder.log(), "E2E ready", 60)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(program.signal(SIGTERM));
        ASSERT_TRUE(log_shows(program, folder.log(), "SIGTERM received: the program quits without saving", 30))
            << tail_of(read_text(folder.log()));
        if (c.second_after_ms > 0)
            sleep_ms(c.second_after_ms);
        if (program.running()) {
            ASSERT_TRUE(program.signal(SIGTERM));
        }
        ASSERT_TRUE(program.wait(30)) << tail_of(read_text(folder.log()));
        const std::string text = read_text(folder.log());
        EXPECT_EQ(program.exit_code(), c.status) << tail_of(text);
        EXPECT_EQ(count_of(text, "quorvel_main() SIGTERM received again: the program ends at once"), c.ended_at_once)
            << tail_of(text);
        if (c.status == 0) {
            EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1) << tail_of(text);
        }
    }
}

// A script's quit with a save runs (its hook takes a while) when SIGTERM
// comes: the quit goes on, the environment is saved, the program ends with
// 0, and the signal's line says that the quit goes on with its save, not
// that the program quits without saving.
TEST(SignalsEndToEnd, AQuitSignalDuringAQuitWithASaveSaysThatTheSaveGoesOn)
{
    QVK_E2E_OPEN(server, folder);
    const std::string flag = folder.path() + "/signalled";
    folder.set_script("if not asked then asked = true\n"
                      "  qvk.hook_quit = function()\n"
                      "    qvk.print(\"E2E in the quit hook\")\n"
                      "    local t = os.clock()\n"
                      "    while os.clock() - t < 20 and not io.open(\"" + flag + "\", \"r\") do end\n"
                      "    local w = os.clock() while os.clock() - w < 0.3 do end\n"
                      "  end\n"
                      "  qvk.os.quit(false, true, false, false)\n"
                      "end\n");
    child_process program({binary()}, folder.start(), folder.log(), server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, folder.log(), "E2E in the quit hook", 60)) << tail_of(read_text(folder.log()));
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(log_shows(program, folder.log(), "SIGTERM received:", 30)) << tail_of(read_text(folder.log()));
    write_text(flag, "now\n");
    ASSERT_TRUE(program.wait(60)) << tail_of(read_text(folder.log()));
    const std::string text = read_text(folder.log());
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "quorvel_main() SIGTERM received: the quit under way goes on with its save"), 1)
        << tail_of(text);
    EXPECT_EQ(count_of(text, "quits without saving"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Environment saved"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1) << tail_of(text);
}

// Quitting: confirmation, script hook, save, teardown, shutdown and exit.
#include <lua.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "app/input/global_events.h"
#include "app/pref_plug.h"
#include "net/net.h"
#include "base/box.h"
#include "base/print.h"
#include "base/print_probe.h"
#include "lua/env_fixture.h"
#include "lua/lua_quit.h"

using namespace env_test;

namespace {

// Runs the quit path with its two outside effects, ending the process and asking the system for
// power off, replaced by recorders, so that control comes back to the test. The fixture builds an
// environment, installs the recorders and listens for the exit event; the tests set the box
// answer, script hook or settings, ask for a quit, then look at what is left: box texts, printed
// lines, the preference file, the environment and the recorded end codes. The last tests cover
// quits that are only recorded and run later at a loop's top.
std::vector<int>& ends()
{
    static std::vector<int> codes;
    return codes;
}
// Unlike the real end, this returns, so the code after stop::quit() runs. Each call adds an entry:
// a list of exactly {0} therefore means one end, with code 0, and two ends would show as {0, 0}.
void record_end(int code)
{
    ends().push_back(code);
}

// Takes the place of the system's power command. The members are static because a plain function
// pointer carries no object, so SetUp has to reset them for each test.
struct power_record {
    static inline std::vector<std::string> argv;
    static inline int calls = 0;
    static inline int result = 0;
    static inline std::string error;
    static int run(const char* const* args, char* error_text, INT32 size)
    {
        calls++;
        // Only the last request is kept; calls tells how many there were.
        argv.clear();
        // The argument list ends with a null pointer, as argv does.
        for (const char* const* a = args; *a; a++)
            argv.push_back(*a);
        // A result other than 0 means refusal, and only then is the error text written, cut to the
        // caller's buffer size.
        if (result != 0)
            std::snprintf(error_text, static_cast<size_t>(size), "%s", error.c_str());
        return result;
    }
};

struct exit_probe : public c_obj {
    int count = 0;
    void on_exit(const void*) { count++; }
};

// Gives an empty text on success and the script's error message otherwise, so a test can compare
// with "" to ask for a clean run. The message is popped to keep the shared Lua stack level.
std::string run_lua(const std::string& code)
{
    lua_State* L = lua_state;
    if (luaL_dostring(L, code.c_str()) != 0) {
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    return "";
}

std::string lua_global_text(const char* name)
{
    lua_State* L = lua_state;
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    // The text is copied before the pop, as Lua guarantees the pointer only while the value is on
    // the stack. A global that is neither a string nor a number, a boolean included, reads as
    // "<nil>"; the scripts therefore use tostring().
    std::string value = text ? text : "<nil>";
    lua_pop(L, 1);
    return value;
}

}  // namespace

// Base of the quit tests. It keeps the program-wide hooks and settings it replaces and puts them
// back afterwards, since they outlive a single test.
class Quit : public env_fixture {
protected:
    void SetUp() override
    {
        pref_plug();  // as the program's start does, before the objects are made
        env_fixture::SetUp();
        net_env_plug();  // as the program's start does (after the fixture's service table)
        global_events_plug();
        // The old values must be read before the recorders are installed below; the death test
        // also needs the real process end kept here.
        saved_end_ = stop::process_end;
        saved_power_ = stop::power_command;
        saved_modifiers_ = key_modifiers;
        saved_shutdown_allow_ = shutdown_allow;
        stop::process_end = record_end;
        stop::power_command = power_record::run;
        ends().clear();
        power_record::argv.clear();
        power_record::calls = 0;
        power_record::result = 0;
        power_record::error.clear();
        evt::subscribe(evt::app_exit, &exit_, &exit_probe::on_exit);
        qvk_env::init();
    }

    void TearDown() override
    {
        // The probe is a member of the fixture and goes away with it, so the event must let go of
        // it first.
        evt::unsubscribe(evt::app_exit, &exit_, &exit_probe::on_exit);
        stop::process_end = saved_end_;
        stop::power_command = saved_power_;
        key_modifiers = saved_modifiers_;
        shutdown_allow = saved_shutdown_allow_;
        // Deleting null does nothing, so tests without a network object need no check.
        delete c_net::instance;
        env_fixture::TearDown();
    }

    // The file's existence is the sign of a save. It does not tell which quit wrote it, so a test
    // that quits several times has to remove it in between.
    bool saved() const { return exists(user_ + "/default.pref"); }

    exit_probe exit_;
    stop::process_end_fn saved_end_ = nullptr;

private:
    stop::power_command_fn saved_power_ = nullptr;
    UINT32 saved_modifiers_ = 0;
    bool saved_shutdown_allow_ = false;
};

// ---------------------------------------------------------------- confirmation

TEST_F(Quit, AnOpenBoxBlocksTheConfirmation)
{
    // Takes the one dialog slot as an open box would. The confirmation then cannot be shown, and
    // its answer 2 is not an acceptance, so the quit stops before any effect.
    ASSERT_TRUE(dialog_open_try_enter());
    print_probe probe;
    stop::quit(true, true, false, false);
    dialog_open_leave();
    EXPECT_TRUE(probe.has("dialog already used will return 2"));
    EXPECT_TRUE(box_texts().empty());
    EXPECT_TRUE(qvk_env::alive());
    EXPECT_FALSE(saved());
    EXPECT_TRUE(ends().empty());
    EXPECT_EQ(exit_.count, 0);
    // The slot was given back by the test itself; a quit that was turned away must not leave it
    // taken.
    EXPECT_FALSE(dialog_in_use.load());
}

// The save argument alone chooses the wording of the question, so both texts are run through
// Cancel and OK.
struct confirm_case {
    bool save;
    const char* box;
};

class QuitConfirm : public Quit, public ::testing::WithParamInterface<confirm_case> {};

TEST_P(QuitConfirm, CancelKeepsEverything)
{
    box_answer() = BOX_RESULT_CANCEL;
    stop::quit(true, GetParam().save, false, false);
    // Comparing the whole list also checks that exactly one box was shown.
    EXPECT_EQ(box_texts(), std::vector<std::string>{GetParam().box});
    EXPECT_TRUE(qvk_env::alive());
    EXPECT_NE(c_root::root, nullptr);
    EXPECT_FALSE(saved());
    EXPECT_TRUE(ends().empty());
    EXPECT_EQ(exit_.count, 0);
}

TEST_P(QuitConfirm, OkQuits)
{
    box_answer() = BOX_RESULT_OK;
    print_probe probe;
    stop::quit(true, GetParam().save, false, false);
    EXPECT_EQ(box_texts(), std::vector<std::string>{GetParam().box});
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_EQ(c_root::root, nullptr);
    // The confirmation does not change the save: the file exists for the row with save set and is
    // absent for the other.
    EXPECT_EQ(saved(), GetParam().save);
    EXPECT_TRUE(probe.has("in stop::quit() env_quit() is Done now calling exit."));
    EXPECT_EQ(exit_.count, 1);
    EXPECT_EQ(ends(), std::vector<int>{0});
}

INSTANTIATE_TEST_SUITE_P(Texts, QuitConfirm,
                         ::testing::Values(confirm_case{true, "Confirmation|Really quit ?"},
                                           confirm_case{false, "Confirmation|Really exit without save ?"}));

// ---------------------------------------------------------------- saving

struct save_case {
    const char* name;
    bool save;
    bool do_save;
    int net;  // 0 no network object, 1 master, 2 not master
    bool saved;
};

// A save needs all three conditions: the argument, the quit_do_save setting, and either no network
// object or one that is master. The rows switch off one condition at a time; the quit itself
// completes in each.
class QuitSave : public Quit, public ::testing::WithParamInterface<save_case> {};

TEST_P(QuitSave, SavesOnlyWhenAskedAndAllowed)
{
    const save_case& c = GetParam();
    quit_do_save = c.do_save;
    if (c.net) {
        c_net* net = new c_net();
        net->master = c.net == 1;
    }
    print_probe probe;
    stop::quit(false, c.save, false, false);
    EXPECT_EQ(saved(), c.saved);
    // The refusal is printed only for the instance that is not master. The rows that do not save
    // for another reason must not print it.
    EXPECT_EQ(probe.has("stop::quit() this instance is not the network master: the environment is not saved"),
              c.net == 2);
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_EQ(ends(), std::vector<int>{0});
    EXPECT_TRUE(box_texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitSave,
                         ::testing::Values(save_case{"asked", true, true, 0, true},
                                           save_case{"not_asked", false, true, 0, false},
                                           save_case{"quit_do_save_off", true, false, 0, false},
                                           save_case{"network_master", true, true, 1, true},
                                           save_case{"network_not_master", true, true, 2, false}),
                         [](const ::testing::TestParamInfo<save_case>& info) { return info.param.name; });

// ---------------------------------------------------------------- script hook

TEST_F(Quit, TheScriptHookGetsShutdownAndReboot)
{
    exit_quick_and_dirty = true;  // the script state outlives the quit
    shutdown_allow = true;
    ASSERT_EQ(run_lua("qvk.hook_quit = function(a, b) HOOK = tostring(a) .. ',' .. tostring(b) end"), "");
    // With reboot false and shutdown true, the text "true,false" also proves the order of the
    // hook's two arguments. The power request itself goes to the recorder.
    stop::quit(false, false, true, false);
    EXPECT_EQ(lua_global_text("HOOK"), "true,false");
    EXPECT_EQ(ends(), std::vector<int>{0});
}

TEST_F(Quit, AFailingScriptHookDoesNotStopTheQuit)
{
    // The error is raised inside the hook during the quit; the save and the teardown still have to
    // follow.
    ASSERT_EQ(run_lua("qvk.hook_quit = function(a, b) error('no way') end"), "");
    stop::quit(false, true, false, false);
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_TRUE(saved());
    EXPECT_EQ(ends(), std::vector<int>{0});
}

// ---------------------------------------------------------------- shutdown

struct shutdown_case {
    const char* name;
    bool allow;
    bool shift;
    bool reboot;
    int command_result;
    int calls;             // power requests made
    const char* verb;      // the systemctl verb asked for
    const char* expected;  // a line that must be printed
};

// Each row pairs the setting, the shift key and the command's result with the requests expected.
// Shift held or the setting off gives no request at all, while a refused command still counts as
// one.
class QuitShutdown : public Quit, public ::testing::WithParamInterface<shutdown_case> {};

TEST_P(QuitShutdown, ThroughQuit)
{
    const shutdown_case& c = GetParam();
    shutdown_allow = c.allow;
    key_modifiers = c.shift ? KEY_MODIFIER_SHIFT : 0;
    power_record::result = c.command_result;
    // Set for every row, but the recorder hands it out only when the result is not 0, so only the
    // refused row can print it.
    power_record::error = "refused by test";
    print_probe probe;
    stop::quit(false, false, true, c.reboot);
    EXPECT_EQ(power_record::calls, c.calls);
    // Without a request the recorded list is empty and there is no verb to compare.
    if (c.calls) {
        EXPECT_EQ(power_record::argv, (std::vector<std::string>{"systemctl", c.verb}));
    }
    EXPECT_TRUE(probe.has(c.expected)) << c.expected;
    // The quit happens whatever the shutdown request gave.
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_EQ(exit_.count, 1);
    EXPECT_EQ(ends(), std::vector<int>{0});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuitShutdown,
    ::testing::Values(
        shutdown_case{"poweroff", true, false, false, 0, 1, "poweroff", "Quorvel triggers a shutdown"},
        shutdown_case{"reboot", true, false, true, 0, 1, "reboot", "Quorvel triggers a reboot"},
        shutdown_case{"shift_cancels", true, true, true, 0, 0, "", "env_quit() is Done now calling exit."},
        shutdown_case{"not_allowed", false, false, false, 0, 0, "", "the setting shutdown_allow is off"},
        shutdown_case{"refused", true, false, false, 1, 1, "poweroff",
                      "in stop::shutdown(), problem calling InitiateSystemShutdownW() : refused by test"}),
    [](const ::testing::TestParamInfo<shutdown_case>& info) { return info.param.name; });

// Goes through the answers in order: setting off, accepted, command failed, and no command at all.
// The setting is checked first, since no request is recorded while it is off.
TEST_F(Quit, ShutdownAnswersWhetherTheSystemAccepted)
{
    EXPECT_FALSE(stop::shutdown(false));  // not allowed
    EXPECT_EQ(power_record::calls, 0);
    shutdown_allow = true;
    EXPECT_TRUE(stop::shutdown(true));
    EXPECT_EQ(power_record::argv, (std::vector<std::string>{"systemctl", "reboot"}));
    power_record::result = 2;
    EXPECT_FALSE(stop::shutdown(false));
    // With no power command installed the answer is false, the same as for a refusal.
    stop::power_command = nullptr;
    EXPECT_FALSE(stop::shutdown(false));
    // Neither quits anything.
    EXPECT_TRUE(qvk_env::alive());
    EXPECT_TRUE(ends().empty());
}

TEST_F(Quit, ExitFiresTheEventAndEndsWithoutTouchingTheEnvironment)
{
    stop::exit(false, false);
    EXPECT_EQ(exit_.count, 1);
    EXPECT_EQ(ends(), std::vector<int>{0});
    EXPECT_TRUE(qvk_env::alive());  // the exit handler quits it
}

TEST_F(Quit, ExitEndsTheProcessWithCodeZero)
{
    // In this style the child process runs the test binary again up to the statement under test,
    // rather than going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The recorder would return and the child would never exit, so the real end is put back before
    // the statement; TearDown restores it in any case.
    stop::process_end = saved_end_;
    EXPECT_EXIT(stop::exit(false, false), ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------- script functions

class QuitScript : public Quit {
protected:
    // Puts the script functions into a table of their own, os_test. The base SetUp comes first
    // because it provides the Lua state; the new table is on top of the stack when the functions
    // are registered, and lua_setglobal takes it off again.
    void SetUp() override
    {
        Quit::SetUp();
        lua_State* L = lua_state;
        lua_newtable(L);
        stop_lua_register(L);
        lua_setglobal(L, "os_test");
        // A quit from a script keeps the script state alive here.
        exit_quick_and_dirty = true;
    }
};

// The count must match exactly, too few and too many both being errors, and the check comes before
// any effect: afterwards the environment is alive and nothing was ended or requested.
TEST_F(QuitScript, WrongArgumentCountsAreScriptErrors)
{
    struct {
        const char* code;
        const char* error;
    } const cases[] = {
        {"os_test.quit(true, true, false)", "3 arguments instead of 4."},
        {"os_test.quit(true, true, false, false, 1)", "5 arguments instead of 4."},
        {"os_test.exit(true)", "1 arguments instead of 2."},
        {"os_test.shutdown()", "0 arguments instead of 1."},
    };
    for (const auto& c : cases) {
        const std::string error = run_lua(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " -> " << error;
    }
    EXPECT_TRUE(qvk_env::alive());
    EXPECT_TRUE(ends().empty());
    EXPECT_EQ(power_record::calls, 0);
}

// Lua itself treats 0 as true, so the functions must convert numbers on their own: 1 asks for a
// reboot here, and quit(0, 1, 0, 0) means no confirmation, save, no shutdown, no reboot.
TEST_F(QuitScript, NumbersAreBooleans)
{
    shutdown_allow = true;
    EXPECT_EQ(run_lua("R1 = tostring(os_test.shutdown(1))"), "");
    EXPECT_EQ(lua_global_text("R1"), "true");
    EXPECT_EQ(power_record::argv, (std::vector<std::string>{"systemctl", "reboot"}));
    EXPECT_EQ(run_lua("R2 = tostring(os_test.shutdown(false))"), "");
    EXPECT_EQ(power_record::argv, (std::vector<std::string>{"systemctl", "poweroff"}));
    // From here the command refuses, so the false read back below is the system's answer and not
    // the argument.
    power_record::result = 1;
    EXPECT_EQ(run_lua("R3 = tostring(os_test.shutdown(0))"), "");
    EXPECT_EQ(lua_global_text("R3"), "false");

    EXPECT_EQ(run_lua("os_test.quit(0, 1, 0, 0)"), "");
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_TRUE(saved());
    EXPECT_EQ(ends(), std::vector<int>{0});
}

TEST_F(QuitScript, ExitEndsWithoutSaving)
{
    EXPECT_EQ(run_lua("os_test.exit(0, 0)"), "");
    EXPECT_FALSE(saved());
    EXPECT_EQ(exit_.count, 1);
    EXPECT_EQ(ends(), std::vector<int>{0});
}

// ---------------------------------------------------------------- asked again from inside

// The quit's hook asking for a quit or an exit: that quit goes on, once, to
// its own end (its save included); the inner ask says so in one line.
TEST_F(QuitScript, AQuitOrAnExitAskedByTheQuitsHookIsThatQuit)
{
    struct {
        const char* inner;
        const char* line;
    } const rows[] = {
        {"os_test.quit(false, false, false, false)", "stop::quit() asked again while the quit runs"},
        {"os_test.exit(false, false)", "stop::exit() asked again while the quit runs"},
    };
    for (const auto& row : rows) {
        // The quit of the row before has ended the environment, so it is marked alive again, and
        // the recorded ends and events start from nothing.
        qvk_env::revive();
        ends().clear();
        exit_.count = 0;
        // The hook counts its own runs. An inner request that started a second quit would call it
        // again and give 2 or more.
        ASSERT_EQ(run_lua(std::string("HOOKS = 0\nqvk.hook_quit = function() HOOKS = HOOKS + 1 ") + row.inner + " end"),
                  "");
        // Removes what an earlier row saved. The inner quit asks for no save, so a file found
        // afterwards can only come from the outer quit's arguments.
        std::remove((user_ + "/default.pref").c_str());
        print_probe probe;
        stop::quit(false, true, false, false);
        EXPECT_EQ(lua_global_text("HOOKS"), "1") << row.inner;
        EXPECT_EQ(probe.count(row.line), 1) << row.inner;
        EXPECT_TRUE(saved()) << row.inner << ": the quit's own save is done";
        EXPECT_EQ(ends(), std::vector<int>{0}) << row.inner;
        EXPECT_EQ(exit_.count, 1) << row.inner;
        // The hook must go before the last quit below, or it would ask again from inside that one
        // too.
        ASSERT_EQ(run_lua("qvk.hook_quit = nil"), "");
    }
    // Once that quit has ended, the next one runs (a quit declined or whose
    // end returns frees the path).
    ends().clear();
    stop::quit(false, false, false, false);
    EXPECT_EQ(ends(), std::vector<int>{0});
}

// ---------------------------------------------------------------- quits at a loop's top

// While a loop carries out quits at its top, a quit asked from a script is
// only recorded: the script goes on to its end with the environment alive;
// the loop's top then runs the whole path once, with the first request's
// arguments.
TEST_F(QuitScript, AQuitFromAScriptRunsAfterTheScriptAtTheLoopTop)
{
    // This flag makes stop::quit() record instead of run. It is shared by the whole program, so
    // the test switches it off at its end.
    stop::quit_at_loop_top = true;
    EXPECT_EQ(run_lua("os_test.quit(false, true, false, false)\n"
                      "AFTER = tostring(qvk ~= nil)\n"
                      "os_test.quit(false, false, false, false)"),
              "");
    // AFTER is set between the two requests, so its value shows that the first one returned to the
    // script.
    EXPECT_EQ(lua_global_text("AFTER"), "true");
    EXPECT_TRUE(qvk_env::alive());
    EXPECT_TRUE(stop::quit_pending());
    EXPECT_TRUE(ends().empty());
    EXPECT_EQ(exit_.count, 0);

    // Answers true when a quit was carried out. The second request asked for no save, so the saved
    // file shows that it did not replace the first.
    EXPECT_TRUE(stop::quit_pending_run());
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_TRUE(saved()) << "the first request (save) stands";
    EXPECT_EQ(ends(), std::vector<int>{0});
    EXPECT_EQ(exit_.count, 1);
    EXPECT_FALSE(stop::quit_pending());
    EXPECT_FALSE(stop::quit_pending_run()) << "nothing left to run";
    stop::quit_at_loop_top = false;
}

// A recorded quit whose confirmation is declined changes nothing, and the
// loop goes on recording later requests.
TEST_F(Quit, ADeclinedRecordedQuitLeavesTheLoopRecording)
{
    stop::quit_at_loop_top = true;
    stop::quit(true, true, false, false);
    ASSERT_TRUE(stop::quit_pending());
    box_answer() = BOX_RESULT_CANCEL;
    // False means that no quit was carried out, the confirmation having been declined with no
    // other request behind it.
    EXPECT_FALSE(stop::quit_pending_run());
    box_answer() = 0;
    EXPECT_TRUE(qvk_env::alive());
    EXPECT_TRUE(ends().empty());
    EXPECT_TRUE(stop::quit_at_loop_top.load());
    // Still recorded rather than run, and without a confirmation, so the next loop top carries it
    // out with no box.
    stop::quit(false, false, false, false);
    EXPECT_TRUE(stop::quit_pending());
    EXPECT_TRUE(stop::quit_pending_run());
    EXPECT_EQ(ends(), std::vector<int>{0});
    stop::quit_at_loop_top = false;
}

// A request made while a recorded quit waits for its confirmation runs at
// the same loop top when that confirmation is declined, without the save
// it did not ask; an accepted confirmation leaves it nothing to do.
class QuitBehindAConfirmation : public Quit, public ::testing::WithParamInterface<int> {};

// Three requests are queued: confirm and save, plain, then save. On Cancel the second runs,
// without a save, and the third adds none to it; on OK the first runs and saves. Either way there
// is one box, one end and nothing left over.
TEST_P(QuitBehindAConfirmation, RunsAtTheSameTopOnlyWhenDeclined)
{
    const int answer = GetParam();
    stop::quit_at_loop_top = true;
    stop::quit(true, true, false, false);
    stop::quit(false, false, false, false);
    stop::quit(false, true, false, false);
    ASSERT_TRUE(stop::quit_pending());
    EXPECT_TRUE(box_texts().empty()) << "nothing is asked before the loop's top";
    box_answer() = answer;
    EXPECT_TRUE(stop::quit_pending_run());
    box_answer() = 0;
    ASSERT_EQ(box_texts().size(), 1u);
    EXPECT_NE(box_texts()[0].find("Really quit ?"), std::string::npos);
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_EQ(ends(), std::vector<int>{0}) << "one quit";
    EXPECT_EQ(saved(), answer == BOX_RESULT_OK);
    EXPECT_FALSE(stop::quit_pending());
    EXPECT_FALSE(stop::quit_pending_run()) << "nothing left to run";
    stop::quit_at_loop_top = false;
}

INSTANTIATE_TEST_SUITE_P(Answers, QuitBehindAConfirmation, ::testing::Values(BOX_RESULT_CANCEL, BOX_RESULT_OK),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The test framework accepts only letters, digits and underscores in
                             // these names.
                             return std::string(info.param == BOX_RESULT_OK ? "Ok" : "Cancel");
                         });

// A request made from any thread (a signal) waits for the loop whatever the
// loop's flag says.
TEST_F(Quit, ARequestWaitsForTheLoop)
{
    // The loop flag is not set in this test, where stop::quit() would run at once; quit_request()
    // records all the same, and the environment stays alive until the pending run.
    stop::quit_request(false, false, false, false);
    EXPECT_TRUE(stop::quit_pending());
    EXPECT_TRUE(qvk_env::alive());
    EXPECT_TRUE(stop::quit_pending_run());
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_FALSE(saved());
    EXPECT_EQ(ends(), std::vector<int>{0});
}

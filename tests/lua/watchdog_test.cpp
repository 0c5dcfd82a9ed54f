// Watchdog mode: the script table "watchdog" (its argument errors, the loop
// time, the texts sent on a link), the loop of watchdog_run with its passes,
// its start folder and a script that appears late, and the real executable
// started under a watchdog name.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/fname_stack.h"
#include "base/print_probe.h"
#include "files/dir.h"
#include "files/temp_folder.h"
#include "files/env/watchdog.h"
#include "lua/lua_fixture.h"
#include "lua/lua_register.h"
#include "lua/lua_watchdog.h"
#include "net/net.h"
#include "net/net_link.h"
#include "common/net_link_sender.h"

namespace {

namespace fs = std::filesystem;

// A UDP socket on 127.0.0.1 with a port of the system's choosing.
class udp_receiver {
public:
    // Leaves the test with a bound socket and its real port number. Nothing is sent before the
    // port is known, so a datagram that arrives early waits in the socket's buffer until next() is
    // called.
    udp_receiver()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        // Zeroing leaves sin_port at 0, which asks the system for a free port; getsockname below
        // then reads back the one it gave. A fixed number could collide with another process or a
        // parallel test run.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, (sockaddr*)&address, sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, (sockaddr*)&address, &length);
        port = ntohs(address.sin_port);
    }
    ~udp_receiver() { close(fd); }
    // The next datagram, empty when none comes within the wait.
    std::vector<unsigned char> next(int wait_ms)
    {
        // poll gives 0 on a timeout and a negative value on an error, and both end in the empty
        // vector. recv is reached only after an event was reported, so a test that expects silence
        // waits at most wait_ms instead of hanging.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0)
            return {};
        // Larger than the biggest UDP payload, so a datagram is not cut short and the resize below
        // yields its true length, which the tests compare exactly.
        std::vector<unsigned char> data(70000);
        ssize_t n = recv(fd, data.data(), data.size(), 0);
        data.resize(n > 0 ? (size_t)n : 0);
        return data;
    }
    int fd;
    uint16_t port;
};

// Puts four bytes together with the most significant first: 00 00 00 10 in hex gives 16. The
// caller must know that at + 3 lies inside the vector; the test asserts the block's size before it
// reads any field. The casts come before the shifts because a byte promoted to int and moved up by
// 24 could reach the sign bit.
uint32_t be32(const std::vector<unsigned char>& d, size_t at)
{
    return (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3];
}

// A file that is missing or cannot be opened reads as an empty string, so the caller's comparison
// fails with a readable difference instead of an exception.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& text)
{
    // The stream is closed when the function returns, so the text is complete on disk before the
    // loop under test opens the script.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A Lua state whose tables include "watchdog", a fresh watchdog state and,
// when a test wants one, a network hub.
class WatchdogTest : public lua_test {
protected:
    // The mode, the exit flag, the loop time and the network hook are globals of the process.
    // Without this reset an exit flag raised by one test would end the loop of the next one at
    // once.
    void SetUp() override
    {
        watchdog_lua_plug();
        watchdog_mode = false;
        watchdog_exit = false;
        watchdog_loop_time = 0.1f;
        watchdog_net_update = nullptr;
        net_env_plug();  // as the program's start does
        // The tests make their hub with new c_net() and do not delete it themselves; it is freed
        // through this pointer, here and in TearDown. Deleting a null pointer does nothing, so a
        // test without a hub needs no special case.
        delete c_net::instance;
        lua_test::SetUp();
    }
    void TearDown() override
    {
        delete c_net::instance;
        watchdog_net_update = nullptr;
        lua_test::TearDown();
    }
};

TEST_F(WatchdogTest, TableHasItsFunctions)
{
    // A missing name would make type() answer "nil", so the failure names the function instead of
    // raising an error.
    for (const char* name : {"trig_exit", "net_send", "set_loop_time", "get_time"})
        EXPECT_EQ(lua_text(L, std::string("return type(watchdog.") + name + ")"), "function") << name;
}

TEST_F(WatchdogTest, SetLoopTimeReadsItsFirstArgument)
{
    struct loop_case {
        const char* arguments;
        float expected;
    };
    // Numbers and numeric strings give their value, true gives 1, and nil, false, a table or other
    // text give 0. Arguments after the first are ignored, so "3, 7" gives 3.
    const loop_case cases[] = {
        {"nil", 0.0f},  {"true", 1.0f},    {"false", 0.0f}, {"'0.25'", 0.25f},
        {"2.5", 2.5f},  {"3, 7", 3.0f},    {"{}", 0.0f},    {"'abc'", 0.0f},
    };
    for (const loop_case& one : cases) {
        // 42 is not among the expected values, so a call that left the loop time alone would fail
        // in every row, the rows expecting 0 included.
        watchdog_loop_time = 42.0f;
        EXPECT_EQ(lua_run(L, std::string("watchdog.set_loop_time(") + one.arguments + ")"), "") << one.arguments;
        EXPECT_FLOAT_EQ(watchdog_loop_time, one.expected) << one.arguments;
    }
}

TEST_F(WatchdogTest, SetLoopTimeWithoutArgumentRaises)
{
    // The error must come before the assignment, so 0.5 has to survive. What counts is the number
    // of arguments and not their value: an explicit nil is one argument and sets 0, while an empty
    // call raises.
    watchdog_loop_time = 0.5f;
    const std::string error = lua_run(L, "watchdog.set_loop_time()");
    EXPECT_NE(error.find("not enough arguments : 0 instead of 1 at least."), std::string::npos) << error;
    EXPECT_FLOAT_EQ(watchdog_loop_time, 0.5f);
}

TEST_F(WatchdogTest, TrigExitEndsTheLoopAndIgnoresArguments)
{
    // The call only raises the flag and returns normally to the script; it is the loop that looks
    // at the flag later.
    EXPECT_EQ(lua_run(L, "watchdog.trig_exit(1, 'x', nil)"), "");
    EXPECT_TRUE(watchdog_exit);
}

TEST_F(WatchdogTest, GetTimeGivesTheProgramClock)
{
    clock_init();
    const double first = lua_number(L, "return watchdog.get_time()");
    // Every comparison with NaN is false, so a failed call is ruled out here, before the range
    // checks would report it in a misleading way.
    ASSERT_FALSE(std::isnan(first));
    EXPECT_GE(first, 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double second = lua_number(L, "return watchdog.get_time()");
    // The sleep lasts at least 20 ms, and 15 ms leaves some room for the resolution of the clock.
    // There is no upper limit because a busy machine may wake the thread much later.
    EXPECT_GE(second - first, 0.015);
}

TEST_F(WatchdogTest, NetSendArgumentErrorsRaise)
{
    struct error_case {
        const char* call;
        const char* message;
    };
    // Positions in the messages count from 1. The last row has a valid text at position 2 and
    // fails only at position 3, so the texts after the first are checked as well. SetUp removed
    // the hub, which shows that these errors do not depend on a network being there.
    const error_case cases[] = {
        {"watchdog.net_send(3)", "not enough arguments : 1 instead of 2 at least."},
        {"watchdog.net_send()", "not enough arguments : 0 instead of 2 at least."},
        {"watchdog.net_send('x', 'a')", "at position 1 no number but a String"},
        {"watchdog.net_send(nil, 'a')", "at position 1 no number but a Nil"},
        {"watchdog.net_send(0, nil)", "at position 2 nil where string needed"},
        {"watchdog.net_send(0, 'a', {})", "at position 3 no string but a Table"},
    };
    for (const error_case& one : cases) {
        const std::string error = lua_run(L, one.call);
        EXPECT_NE(error.find(one.message), std::string::npos) << one.call << " gave: " << error;
    }
}

TEST_F(WatchdogTest, NetSendOutOfRangePrintsAndGoesOn)
{
    c_net* net = new c_net();
    net->active = true;
    for (const char* index : {"17", "-1"}) {
        // A new probe for each index keeps the two counts apart; with a shared one the second
        // index would be checked against lines left by the first.
        print_probe probe;
        EXPECT_EQ(lua_run(L, std::string("watchdog.net_send(") + index + ", 'x', 'y')"), "") << index;
        const std::string expected =
            std::string("c_net::sendto() link_index ") + index + " is out of range or net_link is null";
        // Each text is tried on its own.
        EXPECT_EQ(probe.count(expected), 2) << index;
    }
    // A link that does not exist gives the same line.
    net->link_delete(4);
    // Index 4 is within the range, but its slot was just emptied, so this reaches the other half
    // of the condition named in the message. One text gives one line.
    print_probe probe;
    EXPECT_EQ(lua_run(L, "watchdog.net_send(4, 'x')"), "");
    EXPECT_TRUE(probe.has("c_net::sendto() link_index 4 is out of range or net_link is null"));
}

TEST_F(WatchdogTest, NetSendSendsEachTextUntilANil)
{
    udp_receiver receiver;
    c_net* net = new c_net();
    net->active = true;
    // An arbitrary value that must come back as the sender field at offset 4 of each block.
    net->host_id = 5;
    c_net_link* link = net->link_create(2);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(qvk_test::link_sends_to(link, receiver.port));

    // The texts go out one by one as the arguments are read, not after all of them were checked.
    // 'first' and 7, which is turned into the text "7", have left by the time the nil at position
    // 4 raises, and 'never' is not reached.
    const std::string error = lua_run(L, "watchdog.net_send(2, 'first', 7, nil, 'never')");
    EXPECT_NE(error.find("at position 4 nil where string needed"), std::string::npos) << error;

    const std::vector<std::string> expected = {"first", "7"};
    for (const std::string& text : expected) {
        std::vector<unsigned char> block = receiver.next(1000);
        // The payload includes the closing zero byte: 'first' makes the header plus 6 bytes and
        // "7" the header plus 2. The assertion also guards the fixed offsets read below, since a
        // timeout gives an empty block.
        ASSERT_EQ(block.size(), (size_t)NET_BLK_HEADER_SIZE + text.size() + 1) << text;
        EXPECT_EQ(be32(block, 0), 0u);    // channel
        EXPECT_EQ(be32(block, 4), 5u);    // sender
        EXPECT_EQ(be32(block, 20), 16u);  // LUA_WATCHDOG
        EXPECT_EQ(be32(block, 24), (uint32_t)text.size() + 1);
        EXPECT_EQ(std::string((const char*)block.data() + NET_BLK_HEADER_SIZE, text.size() + 1),
                  text + std::string(1, '\0'));
    }
    // Silence after the two expected blocks shows that neither the nil nor the text behind it was
    // sent.
    EXPECT_TRUE(receiver.next(100).empty());
}

TEST_F(WatchdogTest, NetSendIsSilentWithoutAnActiveNetwork)
{
    udp_receiver receiver;
    {
        print_probe probe;
        // With an active hub index 17 prints the out of range line, so the quiet probe shows that
        // the missing hub is noticed before the index is looked at.
        EXPECT_EQ(lua_run(L, "watchdog.net_send(17, 'x')"), "");  // no hub at all
        EXPECT_TRUE(probe.quiet());
    }
    c_net* net = new c_net();
    net->active = false;
    // Link 0 exists and points at the receiver, so the inactive flag is the only thing left that
    // can hold the text back.
    ASSERT_TRUE(qvk_test::link_sends_to(net->link_create(0), receiver.port));
    print_probe probe;
    EXPECT_EQ(lua_run(L, "watchdog.net_send(0, 'x')"), "");
    EXPECT_TRUE(receiver.next(100).empty());
    EXPECT_TRUE(probe.quiet());
}

TEST(Watchdog, SleepTimeTruncatesTowardZero)
{
    struct sleep_case {
        float seconds;
        INT32 ms;
    };
    // The fraction of a millisecond is dropped: 0.0015 s is 1.5 ms and gives 1, and 2.9999 s gives
    // 2999. Negative values and NaN give 0, so the loop does not wait. Infinity and 1e12 s are
    // held at INT32_MAX, because converting a float outside the range of the integer is undefined.
    const sleep_case cases[] = {
        {0.0015f, 1}, {0.0005f, 0}, {0.1f, 100}, {0.0f, 0},       {-1.0f, 0},
        {2.9999f, 2999}, {NAN, 0}, {INFINITY, INT32_MAX}, {1e12f, INT32_MAX},
    };
    for (const sleep_case& one : cases)
        EXPECT_EQ(watchdog_sleep_ms(one.seconds), one.ms) << one.seconds;
}

TEST(Watchdog, SwitchOnSetsTheModeAndPrintsTheSwitchLine)
{
    watchdog_mode = false;
    print_probe probe;
    watchdog_switch_on();
    EXPECT_TRUE(watchdog_mode);
    EXPECT_TRUE(probe.has("WatchDog mode to On."));
    // These tests use no fixture, so the global is put back by hand for whichever test runs next.
    watchdog_mode = false;
}

TEST(Watchdog, SettersOfTheLoop)
{
    watchdog_exit = false;
    // The setter returns the value it stored, so both the result and the global are compared.
    EXPECT_FLOAT_EQ(watchdog_set_loop_time(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(watchdog_loop_time, 0.3f);
    watchdog_trig_exit();
    EXPECT_TRUE(watchdog_exit);
    watchdog_exit = false;
    watchdog_loop_time = 0.1f;
}

// watchdog_run in this process: the user folder holds the script, the start
// folder is where its relative names go.
class WatchdogRunTest : public WatchdogTest {
protected:
    // Makes three sibling folders and leaves the process in "elsewhere", which is neither the
    // start nor the user folder. A relative file name then shows by where the file lands whether
    // the loop really moved to the start folder.
    void SetUp() override
    {
        WatchdogTest::SetUp();
        // Has to be read before the chdir below, since TearDown returns to it.
        old_cwd_ = fs::current_path();
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string, and afterwards it holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "qvk_watchdog_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Links in the temporary path are resolved, because current_path() reports the resolved
        // form and a test compares the two as text.
        root_ = fs::canonical(pattern).string();
        fs::create_directories(root_ + "/start");
        fs::create_directories(root_ + "/user");
        fs::create_directories(root_ + "/elsewhere");
        ASSERT_EQ(chdir((root_ + "/elsewhere").c_str()), 0);
        files_test::reset_layer_state();
        c_dir::set_def((root_ + "/elsewhere").c_str(), false);
        dir_start.set((root_ + "/start").c_str());
        dir_user.set((root_ + "/user").c_str());
        // With no sleep between the passes the tests run at full speed; the test of the sleep sets
        // its own value.
        watchdog_loop_time = 0.0f;
    }
    void TearDown() override
    {
        dir_start.clear();
        dir_user.clear();
        files_test::reset_layer_state();
        // The process leaves the test folder before it is deleted; otherwise it would stand in a
        // folder that no longer exists and later relative paths would fail.
        fs::current_path(old_cwd_);
        // With an error object remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code error;
        fs::remove_all(root_, error);
        WatchdogTest::TearDown();
    }
    std::string script_path() const { return root_ + "/user/qvk_watchdog.lua"; }

    std::string root_;
    fs::path old_cwd_;
};

// The network hook is given plain functions, which cannot carry state of their own, so the count
// is a global that each test sets to 0 before its run.
int net_updates = 0;
void count_net_update()
{
    net_updates++;
}

TEST_F(WatchdogRunTest, RunsTheScriptUntilItAsksToExit)
{
    // The count is a Lua global and survives from run to run because every run uses the same Lua
    // state. The script opens passes.txt by a relative name, which makes the current folder
    // visible to the test.
    write_file(script_path(),
               "passes = (passes or 0) + 1\n"
               "local f = io.open('passes.txt', 'w')\n"
               "f:write(tostring(passes))\n"
               "f:close()\n"
               "if passes >= 3 then watchdog.trig_exit() end\n");
    net_updates = 0;
    watchdog_net_update = count_net_update;
    const INT32 index_before = c_dir::def_index;
    const INT32 names_before = fname_stack_depth();

    watchdog_run();

    // One run before the loop, then one per pass; the pass that set the flag
    // completes (its network update included) and none follows.
    EXPECT_EQ(lua_number(L, "return passes"), 3.0);
    // Run 1 comes before the loop and has no network update; runs 2 and 3 are the loop's passes
    // and bring one each.
    EXPECT_EQ(net_updates, 2);
    EXPECT_EQ(read_file(root_ + "/start/passes.txt"), "3");
    EXPECT_FALSE(fs::exists(root_ + "/elsewhere/passes.txt"));
    // The default directory and the name stack are as they were.
    EXPECT_EQ(c_dir::def_index, index_before);
    EXPECT_EQ(fname_stack_depth(), names_before);
    EXPECT_EQ(fs::current_path().string(), root_ + "/elsewhere");
}

// The script is written by the network update after a few passes: the loop
// goes on while it is missing and picks it up once it exists.
std::string late_script_path;
// The third network update creates the script, so the passes before it find no file and the pass
// after it is the first that can run it.
void write_script_late()
{
    if (++net_updates == 3)
        write_file(late_script_path, "watchdog.trig_exit()\n");
}

TEST_F(WatchdogRunTest, AMissingScriptIsReportedAndPickedUpLater)
{
    late_script_path = script_path();
    net_updates = 0;
    watchdog_net_update = write_script_late;
    print_probe probe;

    watchdog_run();

    EXPECT_TRUE(watchdog_exit);
    // Updates 1 to 3 belong to passes without a script. The fourth pass runs it and raises the
    // exit flag, but still finishes with its own update, which makes 4.
    EXPECT_EQ(net_updates, 4);
    EXPECT_GE(probe.count("no script file " + script_path()), 3);
}

TEST_F(WatchdogRunTest, SleepsTheLoopTimeAfterEachPass)
{
    write_file(script_path(), "passes = (passes or 0) + 1\nif passes >= 4 then watchdog.trig_exit() end\n");
    // The script asks to exit on its fourth run, and the first run comes before the loop, so three
    // sleeps of 0.05 s add up to 0.15 s. The limit of 0.14 below leaves a little for rounding.
    watchdog_loop_time = 0.05f;
    const auto begin = std::chrono::steady_clock::now();
    watchdog_run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Three passes of the loop, each followed by its sleep.
    EXPECT_GE(seconds, 0.14);
    EXPECT_EQ(lua_number(L, "return passes"), 4.0);
}

// ---------------------------------------------------------------------------
// The real executable, started as "quorvel_watchdog".

class WatchdogExecutableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "qvk_watchdog_exe_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = fs::canonical(pattern).string();
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(root_, error);
    }

    // Runs the program in the folder with its output in a file; false when it
    // had to be stopped after the time allowed.
    bool run(const std::string& program, const std::string& folder, const std::string& output, int seconds,
             int& exit_status)
    {
        // The child changes its folder and output before it becomes the program, so the test
        // process keeps its own. The child leaves through _exit, which does not run the test
        // program's exit handlers or flush its copied buffers. Status 126 means the preparation
        // failed and 127 that the program could not be started.
        pid_t child = fork();
        if (child == 0) {
            if (chdir(folder.c_str()) != 0)
                _exit(126);
            FILE* out = freopen(output.c_str(), "w", stdout);
            if (out == nullptr)
                _exit(126);
            // Error output joins the same file, so the text printed in a failure message holds
            // both streams.
            dup2(fileno(stdout), 2);
            // The path is also passed as the first argument, so the program sees the name it was
            // started under.
            execl(program.c_str(), program.c_str(), (char*)nullptr);
            _exit(127);
        }
        if (child < 0)
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            // WNOHANG makes this a question and not a wait, so the deadline is looked at about
            // every 20 ms. A program that ends early is noticed soon after.
            if (waitpid(child, &status, WNOHANG) == child) {
                exit_status = status;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(child, SIGKILL);
        // After SIGKILL this wait collects the child so that no zombie stays behind. exit_status
        // keeps the caller's value in this case.
        waitpid(child, &status, 0);
        return false;
    }

    std::string root_;
};

TEST_F(WatchdogExecutableTest, RunsTheUserScriptAndEnds)
{
    const std::string binary = std::string(QVK_BINARY_DIR) + "/quorvel";
    ASSERT_TRUE(fs::exists(binary)) << binary;

    // start/QVKKernel, QVKUser/QVKWho.txt one level above the start folder,
    // the user and net folders, and the user's watchdog script.
    const std::string start = root_ + "/start";
    fs::create_directories(start + "/QVKKernel");
    fs::create_directories(root_ + "/QVKUser/user_wd");
    fs::create_directories(root_ + "/QVKUser/net_wd");
    fs::create_directories(root_ + "/QVKUser/apps");
    // The three lines match the three folders made above, in the order user, net, apps.
    write_file(root_ + "/QVKUser/QVKWho.txt", "user_wd\nnet_wd\napps\n");
    write_file(root_ + "/QVKUser/user_wd/qvk_watchdog.lua",
               "local f = io.open('watchdog_was_here.txt', 'w')\n"
               "f:write('done')\n"
               "f:close()\n"
               "watchdog.trig_exit()\n");
    const std::string program = start + "/quorvel_watchdog";
    // A link gives the same binary a second name, which is what the watchdog mode is chosen by
    // here.
    fs::create_symlink(binary, program);

    const std::string output = root_ + "/output.txt";
    int status = 0;
    const bool ended = run(program, start, output, 30, status);
    const std::string printed = read_file(output);
    // Checked before the end of the program, because one that started in its normal mode would
    // also run into the 30 seconds, and the report would then blame the wrong thing.
    ASSERT_NE(printed.find("Acting as watchdog"), std::string::npos)
        << "the executable did not select watchdog mode; it printed:\n" << printed;

    ASSERT_TRUE(ended) << "the watchdog did not end; it printed:\n" << printed;
    // True only for a program that ended by itself; a death by signal also counts as ended in
    // run() and is told apart here.
    EXPECT_TRUE(WIFEXITED(status)) << printed;
    EXPECT_EQ(read_file(start + "/watchdog_was_here.txt"), "done") << printed;
    EXPECT_NE(printed.find("WatchDog mode to On."), std::string::npos) << printed;
}

}  // namespace

// The running program receives blocks: quorvel is started under an Xvfb of
// its own on a copy of the shipped start folder; its network link 0 listens
// on the default port 1600. The test sends a HELLO block, an OSC message and
// a block with a bad checksum over loopback and reads the program's log: the
// HELLO is taken and logged, the bad block refused with its line. A user
// script then quits the program, whose teardown stops the link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/xvfb_server.h"
#include "net/net_link.h"
#include "net/osc.h"
#include "net/sock.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

const std::string BINARY = std::string(QVK_BINARY_DIR) + "/quorvel";
const std::string RUN_FOLDER = std::string(QVK_SOURCE_DIR) + "/run";
constexpr UINT16 DEFAULT_PORT = 1600;

double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class temp_folder {
public:
    temp_folder()
    {
        char pattern[] = "/tmp/qvk_net_e2e_XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~temp_folder()
    {
        std::error_code error;
        if (!path_.empty())
            fs::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The program, its output in a log file.
class program {
public:
    program(const std::string& cwd, const std::string& log, const std::string& display)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QVK_BOX=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("QVK_BOX=auto");
        env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
        env.push_back("DISPLAY=" + display);
        std::vector<char*> envp;
        for (std::string& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string binary = BINARY;
        char* argv[] = {binary.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~program()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    bool running()
    {
        if (ended_ || pid_ <= 0)
            return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_)
            ended_ = true;
        return !ended_;
    }
    bool wait(double seconds)
    {
        const auto t0 = clock_type::now();
        while (running() && seconds_since(t0) < seconds)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ended_;
    }
    int exit_code() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

private:
    pid_t pid_ = 0;
    bool ended_ = false;
    int status_ = 0;
};

void put32(std::vector<unsigned char>& b, size_t at, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(v >> (24 - 8 * i));
}

// A header block as another instance writes it, with its checksum.
std::vector<unsigned char> block(UINT32 type, const std::string& text)
{
    std::vector<unsigned char> b(32 + text.size() + 1, 0);
    put32(b, 4, 7);  // sender_id
    put32(b, 8, 1);  // blk_id
    put32(b, 20, type);
    put32(b, 24, (UINT32)text.size() + 1);
    memcpy(b.data() + 32, text.c_str(), text.size() + 1);
    UINT32 sum = net_blk_checksum(b.data(), (INT64)b.size());
    memcpy(b.data() + 28, &sum, 4);
    return b;
}

UINT32 loopback()
{
    const unsigned char lo[4] = {127, 0, 0, 1};
    UINT32 ip;
    memcpy(&ip, lo, 4);
    return ip;
}

} // namespace

TEST(NetEndToEnd, TheProgramTakesBlocksSentToItsLink)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    std::error_code error;
    fs::copy(RUN_FOLDER, start, fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    // The start-up script's hook waits for the test's word, then quits.
    const std::string user = start + "/QVKKernel/Dev/QVKUser/user";
    const std::string trigger = folder.path() + "/quit.now";
    {
        std::ofstream(user + "/quit.lua") << "qvk.hook_main_loop_begin = function(i)\n"
                                             "  while true do\n"
                                             "    local f = io.open(\"" + trigger + "\", \"r\")\n"
                                             "    if f then f:close() break end\n"
                                             "    socket.sleep(0.02)\n"
                                             "  end\n"
                                             "  qvk.os.exit(false, false)\n"
                                             "end\n";
        std::ofstream(user + "/default.lua_master.lua_wrap")
            << "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/quit.lua\" ;\n\t}\n";
    }
    const std::string log = folder.path() + "/log.txt";
    program quorvel(start, log, server.name());
    ASSERT_TRUE(quorvel.started());

    // The link is up once its socket is made.
    auto t0 = clock_type::now();
    std::string text;
    while (quorvel.running() && seconds_since(t0) < 60) {
        text = read_text(log);
        if (text.find("UDP socket created on port 1600") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(text.find("UDP socket created on port 1600"), std::string::npos) << text;
    EXPECT_NE(text.find("THREAD Net receive_broadcast started"), std::string::npos);

    // HELLO with a text of this run, an OSC message and a damaged block, sent
    // until the program has logged the HELLO (another program started later
    // on the same port may take packets while it runs).
    const std::string hello_text = "e2e " + std::to_string(getpid());
    const std::vector<unsigned char> hello = block(BLK_HELLO, hello_text);
    std::vector<unsigned char> damaged = block(BLK_DATA, "damaged");
    damaged[34] ^= 0x20;
    char osc[64];
    OutboundPacketStream message(osc, sizeof osc);
    message.BeginMessage("/qvk/e2e").AddInt32(1).EndMessage();
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, DEFAULT_PORT, 1), 0);
    const std::string seen = "BLK Hello from sender_id 7 : " + hello_text;
    t0 = clock_type::now();
    while (quorvel.running() && seconds_since(t0) < 60) {
        sender.sendto(loopback(), hello.data(), (INT32)hello.size());
        sender.sendto(loopback(), osc, (INT32)message.Size());
        sender.sendto(loopback(), damaged.data(), (INT32)damaged.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        text = read_text(log);
        if (text.find(seen) != std::string::npos &&
            text.find("NET(0) BLK IN Invalid because checksum is bad.") != std::string::npos)
            break;
    }
    EXPECT_NE(text.find(seen), std::string::npos) << text;
    EXPECT_NE(text.find("!!! ERR-> NET(0) BLK IN Invalid because checksum is bad."), std::string::npos);
    // The OSC message is kept for its receivers, without a refusal line.
    EXPECT_EQ(text.find("OSC received message"), std::string::npos);

    std::ofstream(trigger) << "quit\n";
    ASSERT_TRUE(quorvel.wait(20)) << "did not end after the quit\n" << read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0);
    text = read_text(log);
    // The teardown stopped the link's thread.
    EXPECT_NE(text.find("Exit on broadcast net reception."), std::string::npos) << text;
}

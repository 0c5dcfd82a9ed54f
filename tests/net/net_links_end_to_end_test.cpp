// The running program's links as peers and a second instance meet them:
// a burst of blocks on one TCP connection, whole and in 1-byte pieces; a
// listening link restarted with a peer connected, and the program started
// again at once on the same port; two instances on one UDP port; two
// instances with the same host id; a flood of malformed OSC packets; a
// received script that deletes the hub running it; a calling link whose
// peer hung up started again, and a calling link restarted by a script. Each
// program runs under an Xvfb of its own on a copy of the start folder whose
// network files the test writes, with ports the system chose.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "net/net_link.h"
#include "net/sock.h"

using namespace qvk_e2e;

namespace {

void put32(std::vector<unsigned char>& b, size_t at, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(v >> (24 - 8 * i));
}

// A LUA block as another instance writes it (sender id 7), with its checksum.
std::string lua_block(const std::string& script, UINT32 id)
{
    std::vector<unsigned char> b(32 + script.size() + 1, 0);
    put32(b, 4, 7);
    put32(b, 8, id);
    put32(b, 20, BLK_LUA);
    put32(b, 24, (UINT32)script.size() + 1);
    memcpy(b.data() + 32, script.c_str(), script.size() + 1);
    const UINT32 sum = net_blk_checksum(b.data(), (INT64)b.size());
    memcpy(b.data() + 28, &sum, 4);
    return std::string((const char*)b.data(), b.size());
}

UINT32 loopback()
{
    return htonl(INADDR_LOOPBACK);
}

std::string net_folder(const start_copy& folder)
{
    return folder.start() + "/QVKKernel/Dev/QVKUser/net";
}

// The hub's file and link 0's (UDP), with `more` rows for link 0.
void write_hub(const start_copy& folder, const std::string& hub_rows, const std::string& link0_rows)
{
    write_text(net_folder(folder) + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n" + hub_rows + "\t}\n");
    write_text(net_folder(folder) + "/pref_0.net_link",
               "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n" + link0_rows + "\t}\n");
}

// Link 1 listening on a TCP port.
void write_tcp_listener(const start_copy& folder, UINT32 port)
{
    write_text(net_folder(folder) + "/pref_1.net_link",
               "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\ttcp = ON ;\n\tdst_ip = "
               "\"localhost\" ;\n\tport_nb = " +
                   std::to_string(port) + " ;\n\t}\n");
}

// Link 1 calling a TCP port on loopback.
void write_tcp_caller(const start_copy& folder, UINT32 port)
{
    write_text(net_folder(folder) + "/pref_1.net_link",
               "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\ttcp = ON ;\n\tcall = ON ;\n"
               "\tdst_ip = \"localhost\" ;\n\tport_nb = " +
                   std::to_string(port) + " ;\n\t}\n");
}

// A TCP listener of the test on loopback, on a port the system chose.
struct loopback_listener {
    int fd = -1;
    UINT32 port = 0;
    loopback_listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd >= 0 && ::bind(fd, (sockaddr*)&address, sizeof address) == 0 && ::listen(fd, 4) == 0 &&
            ::getsockname(fd, (sockaddr*)&address, &size) == 0)
            port = ntohs(address.sin_port);
    }
    ~loopback_listener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    loopback_listener(const loopback_listener&) = delete;
    loopback_listener& operator=(const loopback_listener&) = delete;
    // The next connection that comes while the program runs, within
    // `seconds`; -1 when none came.
    int accept_from(child_process& program, double seconds)
    {
        int got = -1;
        wait_until(program, seconds, [&] {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                got = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            return got >= 0;
        }, 1);
        return got;
    }
};

// Whether the peer closed the connection within `seconds` while the
// program runs (what it sent before is read and dropped).
bool hung_up(child_process& program, int connection, double seconds)
{
    bool closed = false;
    wait_until(program, seconds, [&] {
        pollfd p{connection, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            return false;
        char buffer[4096];
        closed = ::recv(connection, buffer, sizeof buffer, 0) <= 0;
        return closed;
    }, 1);
    return closed;
}

// A main script that finds the calling link (the hub's link whose call row
// is on: "E2E link found"), then runs `call` on it (as `e2e_link`) once the
// file `go` exists ("E2E asked").
std::string calling_link_script(const std::string& go, const std::string& call)
{
    return "local hub = qvk.obj.find_first_by_class_name(\"net\")\n"
           "if hub and not e2e_link then\n"
           "  for _, l in ipairs(qvk.obj.get_branchs_by_class(hub, \"net_link\")) do\n"
           "    if param.get_bool(l, \"call\") then e2e_link = l end\n"
           "  end\n"
           "  if e2e_link then qvk.print(\"E2E link found\") end\n"
           "end\n"
           "if e2e_link and not e2e_asked then\n"
           "  local f = io.open(\"" + go + "\", \"r\")\n"
           "  if f then f:close() e2e_asked = true " + call + " qvk.print(\"E2E asked\") end\n"
           "end\n";
}

// Sends a script block on a connection of the test.
bool send_script(int connection, const std::string& script, UINT32 id)
{
    const std::string block = lua_block(script, id);
    return ::send(connection, block.data(), block.size(), MSG_NOSIGNAL) == (ssize_t)block.size();
}

// A main script run every frame: `body`, then the quit (without saving)
// once the file `trigger` exists.
std::string frame_script(const std::string& trigger, const std::string& body)
{
    return body + "\nlocal quit_file = io.open(\"" + trigger +
           "\", \"r\")\nif quit_file then quit_file:close() qvk.os.exit(false, false) end\n";
}

// Sends bytes on a connection, whole or one byte at a time.
bool send_all(c_sock& peer, const std::string& bytes, bool byte_by_byte)
{
    if (byte_by_byte) {
        for (char c : bytes)
            if (peer.sendto(0, &c, 1) != 0)
                return false;
        return true;
    }
    for (size_t at = 0; at < bytes.size(); at += SOCK_DATA_SIZE_MAX)
        if (peer.sendto(0, bytes.data() + at, (INT32)std::min(bytes.size() - at, (size_t)SOCK_DATA_SIZE_MAX)) != 0)
            return false;
    return true;
}

// One program on a folder of its own, under its own display.
struct program {
    xvfb_server server;
    start_copy folder;
    std::string trigger;
    std::unique_ptr<child_process> process;

    program() : trigger(folder.path() + "/quit.now") {}
    bool start(const std::string& script_body)
    {
        if (server.name().empty() || !folder.ok())
            return false;
        folder.set_script(frame_script(trigger, script_body));
        process = std::make_unique<child_process>(std::vector<std::string>{binary()}, folder.start(), folder.log(),
                                                  server.name());
        return process->started();
    }
    std::string log() const { return read_text(folder.log()); }
    bool shows(const std::string& what, double seconds, int times = 1)
    {
        return log_shows(*process, folder.log(), what, seconds, times);
    }
    // Quits through the script; the exit code, -1 when it did not end.
    int quit()
    {
        write_text(trigger, "quit\n");
        if (!process->wait(30))
            return -1;
        return process->exit_code();
    }
};

// A main script that switches the hub's link row `row` off once the file
// `off` exists ("E2E link off", then "E2E off settled" ten frames later)
// and on again once `on` exists ("E2E link on").
std::string link_switch_script(const std::string& row, const std::string& off, const std::string& on)
{
    return "local hub = qvk.obj.find_first_by_class_name(\"net\")\n"
           "local function seen(name) local f = io.open(name, \"r\") if f then f:close() return true end "
           "return false end\n"
           "if hub and not e2e_off and seen(\"" + off + "\") then e2e_off = true "
           "param.set(hub, \"" + row + "\", 0) qvk.print(\"E2E link off\") end\n"
           "if hub and e2e_off and not e2e_on and seen(\"" + on + "\") then e2e_on = true "
           "param.set(hub, \"" + row + "\", 1) qvk.print(\"E2E link on\") end\n"
           "if e2e_off and not e2e_on then e2e_n = (e2e_n or 0) + 1 "
           "if e2e_n == 10 then qvk.print(\"E2E off settled\") end end\n";
}

// With a program started on link_switch_script: switches the link off,
// sends what shows `line` once run (not run while the link is off), switches
// the link on (then it runs), and quits.
void switched_off_and_on(program& one, const std::string& off, const std::string& on,
                         const std::function<bool()>& send, const std::string& line)
{
    write_text(off, "off\n");
    ASSERT_TRUE(one.shows("E2E link off", 60)) << tail_of(one.log());
    // Ten frames for the link's update to pass the flag to its threads.
    ASSERT_TRUE(one.shows("E2E off settled", 60)) << tail_of(one.log());
    ASSERT_TRUE(send());
    EXPECT_FALSE(one.shows(line, 3)) << tail_of(one.log());
    write_text(on, "on\n");
    ASSERT_TRUE(one.shows("E2E link on", 60)) << tail_of(one.log());
    EXPECT_TRUE(one.shows(line, 30)) << tail_of(one.log());
    EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
}

} // namespace

// 1000 LUA blocks written on one TCP connection in one send, then 1000 more
// in 1-byte pieces: every one runs, in order.
TEST(NetLinksEndToEnd, ATcpBurstOfBlocksAllRunsInOrder)
{
    program one;
    const UINT32 port = (UINT32)qvk_test::free_port();
    ASSERT_GT(port, 0u);
    write_tcp_listener(one.folder, port);
    ASSERT_TRUE(one.start("")) << "could not start";
    ASSERT_TRUE(one.shows("TCP socket established on port " + std::to_string(port), 60)) << one.log();
    for (const bool byte_by_byte : {false, true}) {
        SCOPED_TRACE(byte_by_byte ? "1-byte pieces" : "one send");
        const int first = byte_by_byte ? 1000 : 0;
        std::string burst;
        for (int i = first; i < first + 1000; i++) {
            // Scripts of mixed sizes; each checks that it comes after the one before.
            const std::string script = "local i = " + std::to_string(i) +
                                       " if i ~= (burst_last or -1) + 1 then qvk.print('burst out of order at ' .. i) "
                                       "end burst_last = i if i % 1000 == 999 then qvk.print('burst reached ' .. i) "
                                       "end --" +
                                       std::string((size_t)(i * 31) % 1200, 'p');
            burst += lua_block(script, (UINT32)i + 1);
        }
        c_sock peer;
        ASSERT_EQ(peer.call("127.0.0.1", port), 0);
        ASSERT_TRUE(send_all(peer, burst, byte_by_byte));
        const std::string reached = "burst reached " + std::to_string(first + 999);
        EXPECT_TRUE(one.shows(reached, 120)) << tail_of(one.log());
    }
    const std::string text = one.log();
    EXPECT_EQ(text.find("burst out of order"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("checksum is bad"), std::string::npos) << tail_of(text);
    EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
}

// A running link whose active flag goes off (the hub's "link_1" row set
// from a script) reads nothing: a block sent to it meanwhile does not run;
// once the link is active again, it reads and runs it.
TEST(NetLinksEndToEnd, AnInactiveLinkDispatchesNothingUntilActiveAgain)
{
    program one;
    const UINT32 port = (UINT32)qvk_test::free_port();
    ASSERT_GT(port, 0u);
    write_tcp_listener(one.folder, port);
    const std::string off = one.folder.path() + "/off.now", on = one.folder.path() + "/on.now";
    ASSERT_TRUE(one.start(link_switch_script("link_1", off, on)))
        << "could not start";
    ASSERT_TRUE(one.shows("TCP socket established on port " + std::to_string(port), 60)) << one.log();
    {
        c_sock peer;
        ASSERT_EQ(peer.call("127.0.0.1", port), 0);
        ASSERT_TRUE(send_all(peer, lua_block("qvk.print('E2E block while active')", 1), false));
        ASSERT_TRUE(one.shows("E2E block while active", 60)) << tail_of(one.log());
    }
    c_sock peer;
    switched_off_and_on(one, off, on, [&] {
        return peer.call("127.0.0.1", port) == 0 &&
               send_all(peer, lua_block("qvk.print('E2E block while inactive')", 2), false);
    }, "E2E block while inactive");
}

// The same for link 0, a UDP link, switched off by the hub's "link_base_0"
// row: a PING sent to its port is not dispatched until it is active again.
TEST(NetLinksEndToEnd, AnInactiveUdpLinkDispatchesNothingUntilActiveAgain)
{
    program one;
    const UINT32 port = (UINT32)qvk_test::free_port();
    ASSERT_GT(port, 0u);
    write_hub(one.folder, "", "\tdst_ip = \"localhost\" ;\n\tport_nb = " + std::to_string(port) + " ;\n");
    const std::string off = one.folder.path() + "/off.now", on = one.folder.path() + "/on.now";
    ASSERT_TRUE(one.start(link_switch_script("link_base_0", off, on)))
        << "could not start";
    ASSERT_TRUE(one.shows("Looping on broadcast net reception.", 60)) << tail_of(one.log());
    c_sock peer;
    ASSERT_EQ(peer.open_broadcast(0, port, 1), 0);
    auto ping = [](UINT32 sender) {
        std::vector<unsigned char> b(32 + 3, 0);
        put32(b, 4, sender);
        put32(b, 8, 1);
        put32(b, 20, BLK_PING);
        put32(b, 24, 3);
        memcpy(b.data() + 32, "hi", 3);
        const UINT32 sum = net_blk_checksum(b.data(), (INT64)b.size());
        memcpy(b.data() + 28, &sum, 4);
        return b;
    };
    const std::vector<unsigned char> first = ping(8);
    ASSERT_EQ(peer.sendto(loopback(), first.data(), (INT32)first.size()), 0);
    ASSERT_TRUE(one.shows("BLK Ping from sender_id 8", 60)) << tail_of(one.log());
    const std::vector<unsigned char> second = ping(9);
    switched_off_and_on(one, off, on, [&] {
        return peer.sendto(loopback(), second.data(), (INT32)second.size()) == 0;
    }, "BLK Ping from sender_id 9");
}

// A listening link that reads back what it sends, with no peer connected:
// a script block sent on it from a script still runs here.
TEST(NetLinksEndToEnd, AListeningLinkWithoutPeersReadsBackWhatItSends)
{
    program one;
    const UINT32 port = (UINT32)qvk_test::free_port();
    ASSERT_GT(port, 0u);
    write_text(net_folder(one.folder) + "/pref_1.net_link",
               "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\ttcp = ON ;\n\tdst_ip = "
               "\"localhost\" ;\n\tdo_receive_directly_when_sent = ON ;\n\tport_nb = " +
                   std::to_string(port) + " ;\n\t}\n");
    const std::string go = one.folder.path() + "/send.now";
    ASSERT_TRUE(one.start("local f = io.open(\"" + go + "\", \"r\")\n"
                          "if f and not e2e_sent then f:close() e2e_sent = true "
                          "qvk.net.lua_send(1, 0, \"qvk.print('E2E read back ' .. 6 * 7)\") "
                          "qvk.print(\"E2E sent\") end\n"))
        << "could not start";
    ASSERT_TRUE(one.shows("TCP socket established on port " + std::to_string(port), 60)) << one.log();
    write_text(go, "go\n");
    ASSERT_TRUE(one.shows("E2E sent", 60)) << tail_of(one.log());
    EXPECT_TRUE(one.shows("E2E read back 42", 30)) << tail_of(one.log());
    EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
}

namespace {

// The nice value in a thread's stat file (field 19, counted after the
// name's closing parenthesis); 100 when it can't be read.
int stat_nice(const std::string& stat_path)
{
    const std::string stat = read_text(stat_path);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 > stat.size())
        return 100;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 19 && (fields >> field); i++)
        if (i == 19)
            return std::atoi(field.c_str());
    return 100;
}

// The nice value of the program's thread named `name` (as the system keeps
// it, 15 bytes at most); 100 when there is none.
int thread_nice(pid_t pid, const std::string& name)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return 100;
    int nice = 100;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string base = tasks + "/" + entry->d_name;
        std::string comm = read_text(base + "/comm");
        while (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        if (comm == name.substr(0, 15))
            nice = stat_nice(base + "/stat");
    }
    closedir(dir);
    return nice;
}

} // namespace

// The UDP receiving thread raises the process and itself to the most
// favoured priority the program may take, without an error line where the
// program may take no more.
TEST(NetLinksEndToEnd, TheUdpReceiveThreadRunsAtTheHighestPriorityAllowed)
{
    program one;
    write_hub(one.folder, "", "\tdst_ip = \"localhost\" ;\n\tport_nb = 0 ;\n");
    ASSERT_TRUE(one.start("")) << "could not start";
    ASSERT_TRUE(one.shows("Looping on broadcast net reception.", 60)) << tail_of(one.log());
    const bool privileged = geteuid() == 0;
    const int want = privileged ? -20 : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int nice = thread_nice(one.process->pid(), "Net receive_broadcast");
    while (nice != want && std::chrono::steady_clock::now() < deadline) {
        poll(nullptr, 0, 20);
        nice = thread_nice(one.process->pid(), "Net receive_broadcast");
    }
    EXPECT_EQ(nice, want);
    // The process's other threads too: the view thread is the main one.
    if (privileged) {
        const std::string pid = std::to_string(one.process->pid());
        EXPECT_EQ(stat_nice("/proc/" + pid + "/task/" + pid + "/stat"), -20);
    }
    EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
    const std::string text = one.log();
    EXPECT_EQ(text.find("Can't set Priority Class"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("Can't set Thread Priority"), std::string::npos) << tail_of(text);
}

// qvk.net.restart(1) with a peer connected opens the port again; so does the
// program started again at once after it quit with a peer connected.
TEST(NetLinksEndToEnd, AListeningLinkReopensItsPortAtOnce)
{
    program one;
    const UINT32 port = (UINT32)qvk_test::free_port();
    ASSERT_GT(port, 0u);
    write_tcp_listener(one.folder, port);
    const std::string restart_file = one.folder.path() + "/restart.now";
    ASSERT_TRUE(one.start("local r = io.open(\"" + restart_file +
                          "\", \"r\") if r then r:close() os.remove(\"" + restart_file +
                          "\") qvk.net.restart(1) end"));
    const std::string established = "TCP socket established on port " + std::to_string(port);
    ASSERT_TRUE(one.shows(established, 60)) << one.log();
    c_sock peer;
    ASSERT_EQ(peer.call("127.0.0.1", port), 0);
    ASSERT_TRUE(send_all(peer, lua_block("qvk.print('first connection in')", 1), false));
    ASSERT_TRUE(one.shows("first connection in", 60)) << tail_of(one.log());
    write_text(restart_file, "now\n");
    ASSERT_TRUE(one.shows(established, 60, 2)) << tail_of(one.log());
    c_sock after_restart;
    ASSERT_EQ(after_restart.call("127.0.0.1", port), 0);
    ASSERT_TRUE(send_all(after_restart, lua_block("qvk.print('after the restart in')", 2), false));
    EXPECT_TRUE(one.shows("after the restart in", 60)) << tail_of(one.log());
    EXPECT_EQ(one.log().find("can't bind stream socket"), std::string::npos) << tail_of(one.log());
    // The program quits with the peer connected: its side of the connection
    // lingers on the port.
    EXPECT_EQ(one.quit(), 0) << tail_of(one.log());

    program two;
    write_tcp_listener(two.folder, port);
    ASSERT_TRUE(two.start(""));
    ASSERT_TRUE(two.shows(established, 60)) << two.log();
    EXPECT_EQ(two.log().find("can't bind stream socket"), std::string::npos) << tail_of(two.log());
    c_sock again;
    ASSERT_EQ(again.call("127.0.0.1", port), 0);
    ASSERT_TRUE(send_all(again, lua_block("qvk.print('second program in')", 1), false));
    EXPECT_TRUE(two.shows("second program in", 60)) << tail_of(two.log());
    EXPECT_EQ(two.quit(), 0) << tail_of(two.log());
}

// A calling link whose peer hangs up stops ("This was a calling link so it
// will stop."); its start_trig, set by a script, then starts it again: it
// calls the peer anew, runs what comes on the new connection, and the
// program goes on and quits.
TEST(NetLinksEndToEnd, ACallingLinkStartsAgainAfterItsPeerHungUp)
{
    program one;
    loopback_listener listener;
    ASSERT_GT(listener.port, 0u);
    write_tcp_caller(one.folder, listener.port);
    const std::string go = one.folder.path() + "/start.now";
    ASSERT_TRUE(one.start(calling_link_script(go, "param.set(e2e_link, \"start_trig\", 1)"))) << "could not start";
    const int first = listener.accept_from(*one.process, 60);
    ASSERT_GE(first, 0) << tail_of(one.log());
    const std::string called = "TCP call succeeded on port " + std::to_string(listener.port);
    ASSERT_TRUE(one.shows(called, 60)) << tail_of(one.log());
    ::close(first);
    ASSERT_TRUE(one.shows("This was a calling link so it will stop.", 60)) << tail_of(one.log());
    ASSERT_TRUE(one.shows("E2E link found", 60)) << tail_of(one.log());
    write_text(go, "go\n");
    ASSERT_TRUE(one.shows("E2E asked", 60)) << tail_of(one.log());
    const int second = listener.accept_from(*one.process, 60);
    ASSERT_GE(second, 0) << tail_of(one.log());
    EXPECT_TRUE(one.shows(called, 60, 2)) << tail_of(one.log());
    ASSERT_TRUE(send_script(second, "qvk.print('E2E over the second call ' .. 6 * 7)", 1));
    EXPECT_TRUE(one.shows("E2E over the second call 42", 60)) << tail_of(one.log());
    EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
    ::close(second);
}

// A script restarts a calling link through the object's generic restart as
// through the network table's: the link hangs up, calls again, and runs
// what comes on the new connection.
TEST(NetLinksEndToEnd, AScriptRestartsACallingLink)
{
    const struct {
        const char* call;
    } rows[] = {
        {"qvk.bdd.restart(e2e_link)"},
        {"qvk.net.restart(1)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        program one;
        loopback_listener listener;
        ASSERT_GT(listener.port, 0u);
        write_tcp_caller(one.folder, listener.port);
        const std::string go = one.folder.path() + "/restart.now";
        ASSERT_TRUE(one.start(calling_link_script(go, row.call))) << "could not start";
        const int first = listener.accept_from(*one.process, 60);
        ASSERT_GE(first, 0) << tail_of(one.log());
        ASSERT_TRUE(one.shows("E2E link found", 60)) << tail_of(one.log());
        write_text(go, "go\n");
        ASSERT_TRUE(one.shows("E2E asked", 60)) << tail_of(one.log());
        EXPECT_TRUE(hung_up(*one.process, first, 30)) << tail_of(one.log());
        ::close(first);
        const int second = listener.accept_from(*one.process, 30);
        ASSERT_GE(second, 0) << tail_of(one.log());
        ASSERT_TRUE(send_script(second, "qvk.print('E2E after the restart ' .. 6 * 7)", 1));
        EXPECT_TRUE(one.shows("E2E after the restart 42", 60)) << tail_of(one.log());
        EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
        ::close(second);
    }
}

// The running program's listening link sends its blocks to every peer that
// connected: a test peer reads the program's LUA blocks, whole, and a second
// program calling in runs them.
TEST(NetLinksEndToEnd, AListeningLinkSendsToItsPeers)
{
    program one;
    const UINT32 port = (UINT32)qvk_test::free_port();
    ASSERT_GT(port, 0u);
    write_tcp_listener(one.folder, port);
    ASSERT_TRUE(one.start("listen_frames = (listen_frames or 0) + 1\n"
                          "if listen_frames % 20 == 0 then qvk.net.lua_send(1, 0, "
                          "\"qvk.print('sent by the listening link')\") end"));
    ASSERT_TRUE(one.shows("TCP socket established on port " + std::to_string(port), 60)) << one.log();
    const std::string text = "qvk.print('sent by the listening link')";
    for (int n = 0; n < 2; n++) {
        SCOPED_TRACE("peer " + std::to_string(n));
        c_sock peer;
        ASSERT_EQ(peer.call("127.0.0.1", port), 0);
        std::string got;
        std::vector<char> buffer(SOCK_RECV_BUFFER_SIZE);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{peer.descriptor, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            const long r = ::recv(peer.descriptor, buffer.data(), buffer.size(), 0);
            if (r <= 0)
                break;
            got.append(buffer.data(), (size_t)r);
        }
        const size_t at = got.find(text);
        ASSERT_NE(at, std::string::npos) << tail_of(one.log());
        // The stream starts with a whole block: the header, then the text.
        ASSERT_EQ(at % (32 + text.size() + 1), 32u);
        const unsigned char* h = (const unsigned char*)got.data() + at - 32;
        EXPECT_EQ((UINT32)h[23], (UINT32)BLK_LUA);
        EXPECT_EQ((size_t)h[27], text.size() + 1);
    }
    program two;
    write_text(net_folder(two.folder) + "/pref_1.net_link",
               "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\ttcp = ON ;\n\tcall = ON ;\n"
               "\tdst_ip = \"localhost\" ;\n\tport_nb = " +
                   std::to_string(port) + " ;\n\t}\n");
    ASSERT_TRUE(two.start(""));
    EXPECT_TRUE(two.shows("TCP call succeeded on port " + std::to_string(port), 60)) << tail_of(two.log());
    EXPECT_TRUE(two.shows("sent by the listening link", 60)) << tail_of(two.log());
    EXPECT_EQ(two.quit(), 0) << tail_of(two.log());
    EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
}

// A second instance on the UDP port of the first: its unicast link 0 does
// not start, with one line naming the port and the link; the first keeps
// every packet. Two instances whose links send to the broadcast address
// share the port.
TEST(NetLinksEndToEnd, TwoInstancesDoNotShareAUnicastPort)
{
    program first;
    write_hub(first.folder, "", "\tdst_ip = \"localhost\" ;\n\tport_nb = 0 ;\n");
    ASSERT_TRUE(first.start(""));
    ASSERT_TRUE(first.shows("UDP socket created on port", 60)) << first.log();
    const int port = udp_port_in_log(first.log());
    ASSERT_GT(port, 0);

    program second;
    write_hub(second.folder, "", "\tdst_ip = \"localhost\" ;\n\tport_nb = " + std::to_string(port) + " ;\n");
    ASSERT_TRUE(second.start(""));
    const std::string refused = "NET(0) UDP port " + std::to_string(port) +
                                " is already taken by another program: link 0 can't start";
    ASSERT_TRUE(second.shows(refused, 60)) << second.log();
    // The first still takes what is sent to the port.
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, (UINT32)port, 1), 0);
    const std::string hello = lua_block("qvk.print('to the first')", 1);
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < 60 && first.log().find("to the first") == std::string::npos) {
        sender.sendto(loopback(), hello.data(), (INT32)hello.size());
        sleep_ms(200);
    }
    EXPECT_NE(first.log().find("to the first"), std::string::npos) << tail_of(first.log());
    EXPECT_EQ(second.log().find("to the first"), std::string::npos);
    EXPECT_EQ(count_of(second.log(), refused), 1);
    // The refusal ends as every failed start does, on its one line: one
    // cause, one error line.
    const std::string log = second.log();
    const size_t refused_at = log.find(refused);
    ASSERT_NE(refused_at, std::string::npos);
    EXPECT_NE(said_after(log, refused).find("Can't start."), std::string::npos) << tail_of(log);
    EXPECT_EQ(count_of(log, "Can't start."), 1) << tail_of(log);
    EXPECT_EQ(lines_with(unexpected_error_lines(log), "NET(0)"), 1) << unexpected_error_lines(log);
    EXPECT_EQ(first.quit(), 0);
    EXPECT_EQ(second.quit(), 0);

    // Broadcast receivers share their port.
    program third;
    write_hub(third.folder, "", "\tdst_ip = \"broadcast\" ;\n\tport_nb = " + std::to_string(port) + " ;\n");
    ASSERT_TRUE(third.start(""));
    program fourth;
    write_hub(fourth.folder, "", "\tdst_ip = \"broadcast\" ;\n\tport_nb = " + std::to_string(port) + " ;\n");
    ASSERT_TRUE(fourth.start(""));
    const std::string up = "UDP socket created on port " + std::to_string(port);
    EXPECT_TRUE(third.shows(up, 60)) << third.log();
    EXPECT_TRUE(fourth.shows(up, 60)) << fourth.log();
    EXPECT_EQ(fourth.log().find("is already taken"), std::string::npos);
    EXPECT_EQ(third.quit(), 0);
    EXPECT_EQ(fourth.quit(), 0);
}

// Two instances on one host take the same host id from its address; each
// says once that the other uses it, and counts the rest.
TEST(NetLinksEndToEnd, TwoInstancesWithOneHostIdSaySo)
{
    program a;
    program b;
    // Each must know the other's port before it starts: ports no other test
    // hands out.
    const std::string pa = std::to_string(qvk_test::free_port());
    const std::string pb = std::to_string(qvk_test::free_port());
    ASSERT_NE(pa, "0");
    ASSERT_NE(pb, "0");
    write_hub(a.folder, "", "\tdst_ip = \"localhost\" ;\n\tport_nb = " + pa + " ;\n\tport_nb_udp_dst = " + pb + " ;\n");
    write_hub(b.folder, "", "\tdst_ip = \"localhost\" ;\n\tport_nb = " + pb + " ;\n\tport_nb_udp_dst = " + pa + " ;\n");
    // Each sends a block on channel 5 every few frames.
    const std::string ping = "net_frames = (net_frames or 0) + 1 if net_frames % 5 == 0 then "
                             "qvk.net.lua_send(0, 5, 'x = 1') end";
    ASSERT_TRUE(a.start(ping));
    ASSERT_TRUE(b.start(ping));
    ASSERT_TRUE(a.shows("UDP socket created on port " + pa, 60)) << a.log();
    ASSERT_TRUE(b.shows("UDP socket created on port " + pb, 60)) << b.log();
    const std::string said = ": set host_id or use_ip_as_host_id = OFF";
    EXPECT_TRUE(a.shows(said, 90)) << tail_of(a.log());
    EXPECT_TRUE(b.shows(said, 90)) << tail_of(b.log());
    // Counted after the first line, at most once a second.
    EXPECT_TRUE(a.shows("OFF (repeated ", 60)) << tail_of(a.log());
    const std::string text = a.log();
    EXPECT_EQ(lines_with(text, "is used by another instance at 127.0.0.1:"),
              1 + lines_with(text, "use_ip_as_host_id = OFF (repeated "));
    EXPECT_NE(text.find("host id "), std::string::npos);
    EXPECT_EQ(a.quit(), 0);
    EXPECT_EQ(b.quit(), 0);
}

// The next datagram on a socket of the test's own within `seconds` that
// holds `text`, with its source port; false when none came.
bool datagram_with(int fd, const std::string& text, double seconds, UINT16* from_port)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) != 1)
            continue;
        char buffer[2048];
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, (sockaddr*)&from, &from_len);
        if (n > 0 && std::string(buffer, (size_t)n).find(text) != std::string::npos) {
            *from_port = ntohs(from.sin_port);
            return true;
        }
    }
    return false;
}

// The blocks of link 0, and of link 2 on port 0 that shares its socket,
// leave from link 0's port: a peer answering to the source port reaches
// the program.
TEST(NetLinksEndToEnd, UdpBlocksLeaveFromTheLinkPort)
{
    program one;
    UINT16 peer_port = 0;
    const int peer = qvk_test::loopback_udp_socket(peer_port);
    ASSERT_GE(peer, 0);
    const UINT32 port = (UINT32)qvk_test::free_port();
    ASSERT_GT(port, 0u);
    write_hub(one.folder, "",
              "\tdst_ip = \"localhost\" ;\n\tport_nb = " + std::to_string(port) + " ;\n\tport_nb_udp_dst = " +
                  std::to_string(peer_port) + " ;\n");
    write_text(net_folder(one.folder) + "/pref_2.net_link",
               "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\tdst_ip = \"localhost\" ;\n"
               "\tport_nb = 0 ;\n\t}\n");
    ASSERT_TRUE(one.start("net_frames = (net_frames or 0) + 1 if net_frames % 5 == 0 then "
                          "qvk.net.lua_send(0, 0, 'e2e_from_link_0 = 1') "
                          "qvk.net.lua_send(2, 0, 'e2e_from_link_2 = 1') end"));
    ASSERT_TRUE(one.shows("UDP socket created on port " + std::to_string(port), 60)) << tail_of(one.log());
    EXPECT_TRUE(one.shows("# NET(2) Socket reused", 60)) << tail_of(one.log());
    for (const char* text : {"e2e_from_link_0", "e2e_from_link_2"}) {
        SCOPED_TRACE(text);
        UINT16 from_port = 0;
        ASSERT_TRUE(datagram_with(peer, text, 60, &from_port)) << tail_of(one.log());
        EXPECT_EQ(from_port, (UINT16)port);
    }
    // The answer to the source port runs.
    const std::string answer = lua_block("qvk.print('E2E answered ' .. 6 * 7)", 1);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons((UINT16)port);
    ASSERT_EQ(sendto(peer, answer.data(), answer.size(), 0, (sockaddr*)&to, sizeof to), (ssize_t)answer.size());
    EXPECT_TRUE(one.shows("E2E answered 42", 60)) << tail_of(one.log());
    EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
    close(peer);
}

// A link on port 0 while link 0 is disabled has no open socket to send
// through: each send fails, said in the log, and is read back all the same.
TEST(NetLinksEndToEnd, ASendWithoutAnOpenSocketFailsAndIsReadBack)
{
    program one;
    write_hub(one.folder, "", "\tenable = OFF ;\n\tdst_ip = \"localhost\" ;\n\tport_nb = 0 ;\n");
    write_text(net_folder(one.folder) + "/pref_2.net_link",
               "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\tdst_ip = \"localhost\" ;\n"
               "\tport_nb = 0 ;\n\tdo_receive_directly_when_sent = ON ;\n\t}\n");
    ASSERT_TRUE(one.start("net_frames = (net_frames or 0) + 1 if net_frames == 5 then "
                          "qvk.net.lua_send(2, 0, \"qvk.print('E2E read back ' .. 6 * 7)\") end"));
    EXPECT_TRUE(one.shows("NET(2) c_net_link::send_raw_no_check() block not send.", 60)) << tail_of(one.log());
    EXPECT_TRUE(one.shows("E2E read back 42", 60)) << tail_of(one.log());
    EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
}

// Thousands of malformed OSC packets from one sender give one line, then
// counts at most once a second.
TEST(NetLinksEndToEnd, AFloodOfBadOscPacketsIsCounted)
{
    program one;
    write_hub(one.folder, "", "\tdst_ip = \"localhost\" ;\n\tport_nb = 0 ;\n");
    ASSERT_TRUE(one.start(""));
    ASSERT_TRUE(one.shows("UDP socket created on port", 60)) << one.log();
    ASSERT_TRUE(window_seen(*one.process, one.server.name(), 60)) << one.log();
    const int port = udp_port_in_log(one.log());
    ASSERT_GT(port, 0);
    // "/qvk/lua" with a string argument that never ends.
    const std::string bad("/qvk/lua\0\0\0\0,s\0\0unterminated", 28);
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, (UINT32)port, 1), 0);
    const auto t0 = clock_type::now();
    int sent = 0;
    while (seconds_since(t0) < 4) {
        for (int i = 0; i < 50; i++, sent++)
            sender.sendto(loopback(), bad.data(), (INT32)bad.size());
        sleep_ms(5);
    }
    const double seconds = seconds_since(t0);
    const std::string kind = "OSC received message : unterminated string argument (from 127.0.0.1)";
    ASSERT_TRUE(one.shows(kind + " (repeated ", 60)) << tail_of(one.log());
    EXPECT_EQ(one.quit(), 0);
    const std::string text = one.log();
    EXPECT_EQ(count_of(text, kind + "\n"), 1) << tail_of(text);
    // One count line a second at most while the flood lasted, and the last
    // one after it.
    EXPECT_LE(lines_with(text, kind + " (repeated "), (int)seconds + 3) << tail_of(text);
    EXPECT_GT(sent, 1000);
}

namespace {

// A COMMAND_V0 block (a text command) as another instance writes it.
std::string command_block(const std::string& line, UINT32 id)
{
    std::string b = lua_block(line, id);
    b[23] = (char)BLK_COMMAND_V0;
    memset(&b[28], 0, 4);
    const UINT32 sum = net_blk_checksum(b.data(), (INT64)b.size());
    memcpy(&b[28], &sum, 4);
    return b;
}

} // namespace

// Bank item names sent by a peer that leave the user folders ("..", an
// absolute path) are refused with a line; a name inside is taken.
TEST(NetLinksEndToEnd, BankNamesFromAPeerStayInsideTheUserFolders)
{
    program one;
    // A bank of the user folder, which the script loads.
    const std::string file = one.folder.user() + "/peer.bind";
    write_text(file, "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\tBind_01 = \"shows/show1/default\" ;\n\t}\n");
    ASSERT_TRUE(one.start("if not bank then bank = qvk.obj.create_by_cid('bind', '" + file +
                          "') qvk.print('bank key [' .. qvk.obj.get_name(bank) .. ']') end"));
    ASSERT_TRUE(one.shows("bank key [", 60)) << one.log();
    ASSERT_TRUE(one.shows("UDP socket created on port", 60)) << one.log();
    const int port = udp_port_in_log(one.log());
    std::string text = one.log();
    const size_t at = text.find("bank key [") + 10;
    const std::string key = text.substr(at, text.find(']', at) - at);
    ASSERT_FALSE(key.empty()) << text;
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, (UINT32)port, 1), 0);
    const struct {
        std::string name;
        bool taken;
    } rows[] = {
        {"../../../../etc/passwd", false},
        {"/etc/passwd", false},
        {"shows\\\\..\\\\..\\\\x", false},
        {"shows/peer_show/default", true},
    };
    UINT32 id = 1;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string line = "obj_find( \"" + key + "\" )->set_param( \"Bind_01\", \"" + r.name + "\" );";
        const std::string block = command_block(line, id++);
        // A name taken is applied (the command's line), one refused is said.
        const std::string expected = r.taken ? "COMMAND : " + line : "names \"" + r.name + "\", outside the user folders";
        const auto t0 = clock_type::now();
        while (seconds_since(t0) < 60 && one.log().find(expected) == std::string::npos) {
            sender.sendto(loopback(), block.data(), (INT32)block.size());
            sleep_ms(300);
        }
        EXPECT_NE(one.log().find(expected), std::string::npos) << tail_of(one.log());
    }
    text = one.log();
    EXPECT_EQ(text.find("names \"shows/peer_show/default\""), std::string::npos);
    EXPECT_EQ(one.quit(), 0);
}

// The mail link's password, loaded from its file, is read back masked by a
// script; the log never holds it.
TEST(NetLinksEndToEnd, TheMailPasswordIsShownMasked)
{
    program one;
    const std::string file = one.folder.user() + "/mail.smtp";
    write_text(file, "bdd_smtp ( Version 0 )\n\t{\n\thost = \"mail.example\" ;\n\tpassword = \"hunter2-secret\" ;\n\t}\n");
    ASSERT_TRUE(one.start("if not mail then mail = qvk.obj.create_by_cid('bdd_smtp', '" + file +
                          "') qvk.print('mail host [' .. param.get(mail, 'host') .. '] password [' .. "
                          "param.get(mail, 'password') .. '] as text [' .. param.get_str(mail, 'password') .. ']') end"));
    ASSERT_TRUE(one.shows("mail host [mail.example]", 60)) << tail_of(one.log());
    EXPECT_EQ(one.quit(), 0);
    const std::string text = one.log();
    EXPECT_NE(text.find("password [********] as text [********]"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("hunter2-secret"), std::string::npos) << tail_of(text);
}

// An HTTP request to a server that never answers ends by its time-out, with
// a line.
TEST(NetLinksEndToEnd, AnHttpRequestEndsByItsTimeOut)
{
    c_sock silent;  // accepts connections (the system does) and never answers
    ASSERT_EQ(silent.listen(0), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port());
    program one;
    ASSERT_TRUE(one.start("if not asked then asked = true qvk.net.requests.set_timeout(2) "
                          "request_id = qvk.net.requests.get('" + url + "/slow?token=abc') "
                          "qvk.print('request id ' .. tostring(request_id)) end "
                          "if request_id and not told then local list = qvk.net.requests.get_request_list() "
                          "if list[request_id] == 1 then told = true qvk.print('request done: ' .. "
                          "tostring(qvk.net.requests.get_request_result_if_done(request_id))) end end"));
    ASSERT_TRUE(one.shows("request id 1", 60)) << tail_of(one.log());
    const std::string line = "request 1 to " + url + " ended by its time-out after 2 s";
    EXPECT_TRUE(one.shows(line, 60)) << tail_of(one.log());
    EXPECT_TRUE(one.shows("request done: false", 60)) << tail_of(one.log());
    EXPECT_EQ(one.quit(), 0);
    EXPECT_EQ(one.log().find("token=abc"), std::string::npos);
}

namespace {

// Link 1 listening on a TCP port, with `more` rows.
void write_tcp_listener_with(const start_copy& folder, UINT32 port, const std::string& more)
{
    write_text(net_folder(folder) + "/pref_1.net_link",
               "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\ttcp = ON ;\n\tdst_ip = "
               "\"localhost\" ;\n\tport_nb = " +
                   std::to_string(port) + " ;\n" + more + "\t}\n");
}

// `count` connections to the loopback port that send nothing, made at once
// (without waiting on each); their descriptors, closed by the owner.
struct idle_connections {
    std::vector<int> fds;
    ~idle_connections()
    {
        for (int fd : fds)
            ::close(fd);
    }
    // Opens them, `pace_ms` apart; the number whose connection was made
    // within the time.
    int open(UINT32 port, int count, double seconds, int pace_ms = 0)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons((uint16_t)port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; i++) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            fds.push_back(fd);
            ::connect(fd, (const sockaddr*)&to, sizeof to);
            if (pace_ms > 0)
                sleep_ms(pace_ms);
        }
        const auto t0 = clock_type::now();
        int made = 0;
        std::vector<bool> done(fds.size(), false);
        while (made < (int)fds.size() && seconds_since(t0) < seconds) {
            for (size_t i = 0; i < fds.size(); i++) {
                if (done[i])
                    continue;
                pollfd p{fds[i], POLLOUT, 0};
                if (::poll(&p, 1, 0) == 1) {
                    done[i] = true;
                    made++;
                }
            }
            sleep_ms(20);
        }
        return made;
    }
};

// Lines that hold both texts.
int lines_with_both(const std::string& text, const std::string& a, const std::string& b)
{
    int n = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.find(a) != std::string::npos && line.find(b) != std::string::npos)
            n++;
        at = end + 1;
    }
    return n;
}

// The first `n` bytes of a LUA block, as a peer that stops in the middle of
// one sends them.
std::string cut_block(size_t n)
{
    return lua_block("qvk.print('never whole')", 1).substr(0, n);
}

} // namespace

// 1000 connections to a listening link that send nothing: the first take the
// places and the others are closed, with bounded lines; once the silent
// ones reach the idle bound they are closed (one line for the sender, then
// counts), and a peer that then connects is served, within the bound.
TEST(NetLinksEndToEnd, AThousandIdleConnectionsLeaveAnAllowedPeerServedWithinTheIdleBound)
{
    program one;
    const UINT32 port = (UINT32)qvk_test::free_port();
    ASSERT_GT(port, 0u);
    write_tcp_listener(one.folder, port);
    ASSERT_TRUE(one.start(""));
    ASSERT_TRUE(one.shows("TCP socket established on port " + std::to_string(port), 60)) << one.log();
    idle_connections idle;
    const auto t0 = clock_type::now();
    // A few milliseconds apart: the link listens with a short queue, and the
    // system drops (without a word to either side) what arrives while the
    // queue is full, which a loaded machine would do to most of a burst.
    ASSERT_EQ(idle.open(port, 1000, 30, 3), 1000);
    const double bound = c_net_link::CONNECTION_IDLE_SECONDS;
    // The places are full once the link refuses one: on a loaded machine the
    // link takes its first connections some seconds after they were made, so
    // the peer below tries only then (and the bound runs from then).
    const std::string full = "TCP connection from 127.0.0.1 refused: 16 connections already open";
    ASSERT_TRUE(one.shows(full, 60)) << tail_of(one.log());
    const double full_at = seconds_since(t0);
    // A peer tries every two seconds; each try sends one script.
    int tries = 0;
    double served_at = -1;
    while (served_at < 0 && seconds_since(t0) < full_at + bound + 20) {
        c_sock peer;
        if (peer.call("127.0.0.1", port) == 0) {
            tries++;
            const std::string said = "served on try " + std::to_string(tries);
            send_all(peer, lua_block("qvk.print('" + said + "')", 1), false);
            if (one.shows(said, 2))
                served_at = seconds_since(t0);
        } else {
            sleep_ms(2000);
        }
    }
    ASSERT_GE(served_at, 0) << tail_of(one.log());
    // Within the idle bound of the silent connections (and the time their
    // 1000 connections took), not after it.
    EXPECT_LE(served_at, full_at + bound + 10) << tail_of(one.log());
    EXPECT_TRUE(one.shows("TCP connection from 127.0.0.1 sent nothing for 60 s: closed.", 10)) << tail_of(one.log());
    EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
    const std::string text = one.log();
    // Told once, then counted at most once a second.
    EXPECT_EQ(lines_with(text, full) - lines_with(text, full + " (a silent one is closed after 60 s). (repeated "), 1)
        << tail_of(text);
    EXPECT_LE(lines_with(text, full), (int)seconds_since(t0) + 3) << tail_of(text);
    EXPECT_EQ(lines_with(text, "sent nothing for 60 s: closed.") -
                  lines_with(text, "sent nothing for 60 s: closed. (repeated "),
              1)
        << tail_of(text);
}

// A connection that ends in the middle of a block is told once, on a raw
// link (a block header cut) as on a framed one (a message begun, never
// ended); three such connections from one peer give one line.
TEST(NetLinksEndToEnd, AConnectionEndingInsideABlockIsToldOnce)
{
    struct row {
        const char* what;
        const char* rows;
        std::string bytes;
        int dropped;
    };
    const row rows[] = {
        {"raw link", "", cut_block(20), 20},
        {"framed link", "\ttcp_no_marker = OFF ;\n", "<pub_begin0 size=100>abc", 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        program one;
        const UINT32 port = (UINT32)qvk_test::free_port();
        ASSERT_GT(port, 0u);
        write_tcp_listener_with(one.folder, port, r.rows);
        ASSERT_TRUE(one.start(""));
        ASSERT_TRUE(one.shows("TCP socket established on port " + std::to_string(port), 60)) << one.log();
        for (int i = 0; i < 3; i++) {
            c_sock peer;
            ASSERT_EQ(peer.call("127.0.0.1", port), 0);
            ASSERT_TRUE(send_all(peer, r.bytes, false));
            sleep_ms(200);
            peer.close();
        }
        const std::string line = "TCP connection from 127.0.0.1 ended inside a block: its " +
                                 std::to_string(r.dropped) + " bytes received are dropped.";
        ASSERT_TRUE(one.shows(line, 30)) << tail_of(one.log());
        // The last two are counted with the first.
        EXPECT_TRUE(one.shows(line + " (repeated 2 times)", 30)) << tail_of(one.log());
        EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
        const std::string text = one.log();
        EXPECT_EQ(count_of(text, line + "\n"), 1) << tail_of(text);
        EXPECT_EQ(count_of(text, "never whole"), 0) << tail_of(text);
    }
}

// 5,000 bad blocks of five kinds from one peer (a bad header length, a
// short MAX/MSP block, a TEXT_8 block without its end, a bad checksum, TRAX
// records for channels that don't exist), their sizes changing every time:
// each kind has one line, then counts at most once a second.
TEST(NetLinksEndToEnd, FiveThousandBadBlocksGiveABoundedLog)
{
    program one;
    write_hub(one.folder, "", "\tdst_ip = \"localhost\" ;\n\tport_nb = 0 ;\n");
    ASSERT_TRUE(one.start(""));
    ASSERT_TRUE(one.shows("UDP socket created on port", 60)) << one.log();
    ASSERT_TRUE(window_seen(*one.process, one.server.name(), 60)) << one.log();
    const int port = udp_port_in_log(one.log());
    ASSERT_GT(port, 0);
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, (UINT32)port, 1), 0);
    unsigned seed = 139;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    auto send = [&](const std::string& b) {
        sender.sendto(loopback(), b.data(), (INT32)b.size());
    };
    const auto t0 = clock_type::now();
    for (int i = 0; i < 1000; i++) {
        // A header whose length runs past the bytes.
        std::string header = lua_block(std::string((size_t)(i % 50) + 1, 'a'), (UINT32)i + 1);
        std::vector<unsigned char> len(4);
        put32(len, 0, (UINT32)(header.size() - 32 + 1 + i % 7));
        memcpy(&header[24], len.data(), 4);
        memset(&header[28], 0, 4);
        send(header);
        // A MAX/MSP bundle whose element runs past the bytes.
        std::string maxmsp((size_t)(28 + i % 40), '\0');
        memcpy(&maxmsp[0], "#bundle", 8);
        put32(len, 0, (UINT32)(maxmsp.size() - 19 + i % 5));
        memcpy(&maxmsp[16], len.data(), 4);
        send(maxmsp);
        // A TEXT_8 text that never ends.
        std::string text8((size_t)(2 + i % 60), 'x');
        text8[0] = 0x12;
        send(text8);
        // A checksum that doesn't match.
        std::string bad_sum = lua_block("x = " + std::to_string(i), (UINT32)i + 1);
        bad_sum[33] ^= 1;
        send(bad_sum);
        // TRAX records for random channels and controls (most outside 1..128).
        std::string trax = lua_block("", (UINT32)i + 1).substr(0, 32);
        std::string records;
        for (int k = 0; k < 1 + i % 8; k++) {
            const UINT32 ch = 129 + next() % 2000, control = next() % 3000;
            const FLOAT32 value = 0.5f;
            records.append((const char*)&ch, 4).append((const char*)&control, 4).append((const char*)&value, 4);
        }
        put32(len, 0, (UINT32)records.size());
        memcpy(&trax[24], len.data(), 4);
        put32(len, 0, BLK_TRAX);
        memcpy(&trax[20], len.data(), 4);
        memset(&trax[28], 0, 4);
        send(trax + records);
        if (i % 50 == 49)
            sleep_ms(10);
    }
    // The last block, sent again until it ran: on a loaded machine the
    // socket's buffer, full of the bad ones, may drop a datagram.
    bool after = false;
    for (UINT32 attempt = 0; attempt < 12 && !after; attempt++) {
        send(lua_block("qvk.print('after the bad blocks')", 2000 + attempt));
        after = one.shows("after the bad blocks", 5);
    }
    ASSERT_TRUE(after) << tail_of(one.log());
    const double seconds = seconds_since(t0);
    EXPECT_EQ(one.quit(), 0);
    const std::string text = one.log();
    const std::string kinds[] = {
        "NET(0) BLK IN data length ",
        "NET(0) BLK IN MAX/MSP size ",
        "NET(0) BLK IN TEXT_8 text not ended inside the ",
        "NET(0) BLK IN Invalid because checksum is bad.",
        "NET(0) Net_channel is ",
    };
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        const int lines = lines_with(text, kind);
        EXPECT_GE(lines, 1) << tail_of(text);
        EXPECT_EQ(lines - lines_with_both(text, kind, " (repeated "), 1) << tail_of(text);
        EXPECT_LE(lines, (int)seconds + 3) << tail_of(text);
    }
    EXPECT_LE(lines_with(text, "!!! ERR-> NET(0) BLK"), 5 * ((int)seconds + 3)) << tail_of(text);
}

namespace {

// What a peer on loopback sends to link 0 to run a script inside the hub's
// update: an OSC "/qvk/lua" text (liblo's oscsend), a LUA block, or a TEXT_8
// text that the script's hook takes.
enum class road { osc, lua_block, text8 };

struct hub_delete_case {
    const char* name;
    road by;
};

const hub_delete_case hub_delete_cases[] = {
    {"OSC /qvk/lua", road::osc},
    {"LUA block", road::lua_block},
    {"TEXT_8 text", road::text8},
};

// The script that deletes the hub, and a line once it ran.
const char* const DELETE_HUB = "qvk.obj.delete(qvk.obj.get_from_top_by_class('net')) qvk.print('E2E delete asked')";

} // namespace

// A script run by the hub's handling of what it received deletes the hub:
// the hub running it is no refusal any more, but the program holds the hub,
// so its hold refuses the delete with the holder's line; the hub goes on
// taking scripts, and the program quits with status 0.
TEST(NetLinksEndToEnd, AReceivedScriptDeletingTheHubIsRefusedByItsHolderOnly)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    for (const hub_delete_case& c : hub_delete_cases) {
        SCOPED_TRACE(c.name);
        program one;
        write_hub(one.folder, "", "\tdst_ip = \"localhost\" ;\n\tport_nb = 0 ;\n");
        // The TEXT_8 hook runs the script.
        ASSERT_TRUE(one.start(std::string("qvk.net.hook_receive_text8 = function(text) ") + DELETE_HUB + " end"));
        ASSERT_TRUE(one.shows("UDP socket created on port", 60)) << one.log();
        ASSERT_TRUE(window_seen(*one.process, one.server.name(), 60)) << one.log();
        const int port = udp_port_in_log(one.log());
        ASSERT_GT(port, 0);
        c_sock sender;
        ASSERT_EQ(sender.open_broadcast(0, (UINT32)port, 1), 0);
        // Sent until it ran (a datagram may come before the first frame).
        auto send = [&](const std::string& script, UINT32 id) {
            if (c.by == road::osc) {
                run_x_tool(one.server.name(),
                           {"/usr/bin/oscsend", "127.0.0.1", std::to_string(port), "/qvk/lua", "s", script});
            } else if (c.by == road::lua_block) {
                const std::string block = lua_block(script, id);
                sender.sendto(loopback(), block.data(), (INT32)block.size());
            } else {
                const std::string text = std::string(1, (char)BLK_TEXT_8) + "delete" + std::string(1, '\0');
                sender.sendto(loopback(), text.data(), (INT32)text.size());
            }
        };
        UINT32 id = 1;
        ASSERT_TRUE(wait_until(*one.process, 60, [&] {
            send(DELETE_HUB, id++);
            return one.log().find("E2E delete asked") != std::string::npos;
        }, 200)) << tail_of(one.log());
        const std::string text = one.log();
        EXPECT_NE(text.find("qvklua::n_obj::delete_obj() can't delete Net ("), std::string::npos) << tail_of(text);
        EXPECT_NE(text.find("holds it and deletes it"), std::string::npos) << tail_of(text);
        EXPECT_EQ(text.find("while it runs"), std::string::npos) << tail_of(text);
        // The hub still runs what it receives.
        EXPECT_TRUE(wait_until(*one.process, 60, [&] {
            const std::string alive = lua_block("qvk.print('E2E hub alive')", id++);
            sender.sendto(loopback(), alive.data(), (INT32)alive.size());
            return one.log().find("E2E hub alive") != std::string::npos;
        }, 200)) << tail_of(one.log());
        EXPECT_EQ(one.quit(), 0) << tail_of(one.log());
    }
}

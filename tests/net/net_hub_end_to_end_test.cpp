// The running hub: quorvel starts under an Xvfb of its own on a copy of the
// shipped start folder.
// - It takes a script sent as OSC: the network files give link 0 a UDP port
//   of this test; liblo's oscsend then sends "/qvk/lua" with a script that
//   calls qvk.os.exit, and the program must end by itself within seconds, its
//   hub having run the script at a frame start.
// - Its own lines at load (the host id taken from the address, the sleep
//   before the links, the master or slave choice) carry the "# NET " prefix.
// - Link 0's socket, opened for broadcasts on a port the system chose, says
//   its broadcast option and its time to live without the verbose switch.
// - A net folder without the hub's settings file starts without a word of
//   it; the hub, under the tree's root, writes the file at its save.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

namespace {

// The hub's settings file of a start folder.
std::string hub_file_of(const start_copy& folder)
{
    return folder.start() + "/QVKKernel/Dev/QVKUser/net/pref.net";
}

// Starts the program on `folder` under `server`, waits for its first frame,
// then ends it by SIGTERM; `text` is its log.
void run_to_first_frame(const xvfb_server& server, const start_copy& folder, std::string& text)
{
    child_process quorvel({binary()}, folder.start(), folder.log(), server.name());
    ASSERT_TRUE(quorvel.started());
    const bool framed = log_shows(quorvel, folder.log(), "first frame swapped", 60 * SANITIZER_SLOWER);
    ASSERT_TRUE(quorvel.signal(SIGTERM)) << tail_of(read_text(folder.log()));
    ASSERT_TRUE(quorvel.wait(30 * SANITIZER_SLOWER)) << tail_of(read_text(folder.log()));
    text = read_text(folder.log());
    ASSERT_TRUE(framed) << tail_of(text);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
}

// The lines of a log that hold `what`.
std::vector<std::string> lines_holding(const std::string& text, const std::string& what)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos)
            found.push_back(line);
    return found;
}

struct hub_line_case {
    const char* name;
    const char* hub_rows;           // the rows of pref.net; null: the shipped file
    std::vector<std::string> said;  // the texts of the hub's lines, each said at the start
};

const hub_line_case hub_line_cases[] = {
    {"shipped settings: the host id from the address", nullptr, {"host_id from ip : "}},
    {"a sleep before the links and a master chosen by host id",
     "\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\thost_id = 3 ;\n\tstart_sleep_time = 0.25 ;\n"
     "\thost_id_set_master = 3 ;\n",
     {"Net sleeping for 0.25 s", "host_id set_master -> Master"}},
};

}  // namespace

TEST(NetHubEndToEnd, AnOscScriptQuitsTheProgram)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    const std::string net = start + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\t"
                                  "host_id = 3 ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                             std::to_string(port) + " ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    const std::string up = "UDP socket created on port " + std::to_string(port);
    ASSERT_TRUE(log_shows(quorvel, log, up, 60)) << read_text(log);
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << read_text(log);
    // Nothing else ends it.
    sleep_ms(500);
    ASSERT_TRUE(quorvel.running()) << read_text(log);

    // Sent until the program ends (a datagram may come before the first frame).
    const auto t0 = clock_type::now();
    while (quorvel.running() && seconds_since(t0) < 20) {
        std::vector<std::string> args = {"/usr/bin/oscsend", "127.0.0.1", std::to_string(port), "/qvk/lua", "s",
                                         "print('bye from ' .. 'osc') qvk.os.quit(false, false, false, false)"};
        ASSERT_EQ(run_x_tool(server.name(), args), 0);
        quorvel.wait(1.0);
    }
    ASSERT_FALSE(quorvel.running()) << "did not end after the OSC script\n" << read_text(log);
    EXPECT_LT(seconds_since(t0), 15.0);
    EXPECT_EQ(quorvel.exit_code(), 0) << read_text(log);
    const std::string text = read_text(log);
    EXPECT_EQ(text.find("OSC received message : Wrong Argument"), std::string::npos);
    // The script ran (the text is only made by running it).
    EXPECT_NE(text.find("bye from osc"), std::string::npos) << text;
    // The teardown stopped the link's receive thread.
    EXPECT_NE(text.find("Exit on broadcast net reception."), std::string::npos) << text;
}

TEST(NetHubEndToEnd, TheHubsOwnLinesCarryItsPrefix)
{
    for (const hub_line_case& c : hub_line_cases) {
        SCOPED_TRACE(c.name);
        QVK_E2E_OPEN(server, folder);
        if (c.hub_rows)
            write_text(hub_file_of(folder), std::string("net ( Version 0 )\n\t{\n") + c.hub_rows + "\t}\n");
        std::string text;
        run_to_first_frame(server, folder, text);
        if (HasFatalFailure())
            return;
        for (const std::string& said : c.said) {
            const std::vector<std::string> lines = lines_holding(text, said);
            EXPECT_FALSE(lines.empty()) << "no line says \"" << said << "\"\n" << tail_of(text);
            for (const std::string& line : lines)
                EXPECT_TRUE(line.starts_with("# NET " + said)) << "said without the hub's prefix: " << line;
        }
    }
}

TEST(NetHubEndToEnd, TheBroadcastSocketSaysItsOptionsWithoutTheVerboseSwitch)
{
    QVK_E2E_OPEN(server, folder);
    // Link 0 on a port of the system's choice, sending to loopback, with a
    // time to live of its own.
    write_text(hub_file_of(folder), "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tverbose_socket = OFF ;\n\t}\n");
    write_text(folder.start() + "/QVKKernel/Dev/QVKUser/net/pref_0.net_link",
               "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\tdst_ip = \"localhost\" ;\n"
               "\tport_nb = 0 ;\n\tbroadcast_time_to_leave = 3 ;\n\t}\n");
    std::string text;
    run_to_first_frame(server, folder, text);
    if (HasFatalFailure())
        return;
    const int port = udp_port_in_log(text);
    ASSERT_GT(port, 0) << tail_of(text);
    // "# SOCKET <fd> for Broadcast on port <port> on <host>": the socket's
    // own lines carry its descriptor.
    const std::vector<std::string> opened =
        lines_holding(text, " for Broadcast on port " + std::to_string(port) + " on ");
    ASSERT_EQ(opened.size(), 1u) << tail_of(text);
    const std::string socket_prefix = "# SOCKET ";
    ASSERT_TRUE(opened[0].starts_with(socket_prefix)) << opened[0];
    const int fd = std::atoi(opened[0].c_str() + socket_prefix.size());
    ASSERT_GT(fd, 0) << opened[0];
    const std::string own = socket_prefix + std::to_string(fd) + " ";
    EXPECT_EQ(said_times(text, own + "Set option to broadcast.\n"), 1) << tail_of(text);
    EXPECT_EQ(said_times(text, own + "Set time_to_leave to 3.\n"), 1) << tail_of(text);
}

TEST(NetHubEndToEnd, WithoutItsSettingsFileTheHubStartsQuietlyAndItsSaveWritesIt)
{
    QVK_E2E_OPEN(server, folder);
    const std::string hub_file = hub_file_of(folder);
    ASSERT_TRUE(std::filesystem::remove(hub_file));
    // At its fifth frame the main script names the hub's parent and asks the
    // hub to save.
    folder.set_script("e2e_n = (e2e_n or 0) + 1\n"
                      "if e2e_n == 5 then\n"
                      "  local hub = qvk.obj.get_from_top_by_class('net')\n"
                      "  local parent = qvk.obj.get_root(hub)\n"
                      "  qvk.print('E2E hub under ' .. qvk.obj.get_class(parent) .. ' ' .. qvk.obj.get_name_ui(parent))\n"
                      "  param.set(hub, 'save_trig', 1)\n"
                      "end\n");
    child_process quorvel({binary()}, folder.start(), folder.log(), server.name());
    ASSERT_TRUE(quorvel.started());
    const bool saved = wait_until(quorvel, 60 * SANITIZER_SLOWER, [&] { return std::filesystem::exists(hub_file); });
    ASSERT_TRUE(quorvel.signal(SIGTERM)) << tail_of(read_text(folder.log()));
    ASSERT_TRUE(quorvel.wait(30 * SANITIZER_SLOWER)) << tail_of(read_text(folder.log()));
    const std::string text = read_text(folder.log());
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
    EXPECT_TRUE(saved) << tail_of(text);
    EXPECT_EQ(count_of(text, "Net file is \"pref.net\""), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "pref.net\"\n"), 1) << tail_of(text);  // that line alone names it
    EXPECT_EQ(count_of(text, "Can't read"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E hub under root Quorvel_ROOT"), 1) << tail_of(text);
    const std::string written = read_text(hub_file);
    EXPECT_EQ(written.rfind("net ( Version ", 0), 0u) << written;
}

// A "/qvk/lua" OSC text that sends itself on twice to the running program
// (through its own link, whose destination is its own port): each run asks
// for two more. The program runs the texts that came before the frame
// began, the later ones in later frames, and what its blocks cannot hold is
// dropped and counted: its frames go on, and it ends with status 0 on
// SIGTERM. The program must send to itself, so its port is chosen before it
// starts (a held free port), not bound as port 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/free_port.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "net/osc.h"
#include "net/sock.h"

namespace {

using namespace qvk_e2e;

UINT32 loopback()
{
    const unsigned char lo[4] = {127, 0, 0, 1};
    UINT32 ip;
    memcpy(&ip, lo, 4);
    return ip;
}

// The main script: relay() sends the OSC text "relay()" twice through link
// 0, to the program's own port; once it has run, every frame up to the 60th
// says how many runs there were so far, and every tenth frame how many
// frames have passed since.
const char* const RELAY_SCRIPT =
    "if relay_runs == nil then\n"
    "  relay_runs = 0\n"
    "  relay_frames = 0\n"
    "  function relay()\n"
    "    relay_runs = relay_runs + 1\n"
    "    qvk.net.osc_send_no_bundle(0, \"/qvk/lua\", \"relay()\")\n"
    "    qvk.net.osc_send_no_bundle(0, \"/qvk/lua\", \"relay()\")\n"
    "  end\n"
    "  qvk.print(\"E2E relay ready\")\n"
    "end\n"
    "if relay_runs > 0 then\n"
    "  relay_frames = relay_frames + 1\n"
    "  if relay_frames <= 60 then qvk.print(\"E2E runs at \" .. relay_frames .. \": \" .. relay_runs) end\n"
    "  if relay_frames % 10 == 0 then qvk.print(\"E2E frames since the relay \" .. relay_frames) end\n"
    "end\n";

// The run counts the script printed, frame by frame from the first.
std::vector<long> runs_by_frame(const std::string& log)
{
    std::vector<long> runs;
    const std::string key = "E2E runs at ";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        const size_t colon = log.find(": ", at);
        if (colon == std::string::npos)
            break;
        if (std::atol(log.c_str() + at + key.size()) != static_cast<long>(runs.size()) + 1)
            break;
        runs.push_back(std::atol(log.c_str() + colon + 2));
    }
    return runs;
}

}  // namespace

TEST(OscLuaBoundEndToEnd, ATextThatSendsItselfOnTwiceRunsABoundedNumberAFrame)
{
    QVK_E2E_OPEN(server, folder);
    const int port = qvk_test::free_port();
    ASSERT_GT(port, 0);
    const std::string net = folder.start() + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                             std::to_string(port) + " ;\n\t}\n");
    folder.set_script(RELAY_SCRIPT);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "UDP socket created on port " + std::to_string(port), 90))
        << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E relay ready", 60)) << tail_of(read_text(log));

    char buffer[256];
    OutboundPacketStream message(buffer, sizeof buffer);
    message.BeginMessage("/qvk/lua").AddString("relay()").EndMessage();
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, static_cast<UINT16>(port), 1), 0);
    // Sent until the relay has begun (the first processing of the hub
    // takes nothing).
    const auto t0 = clock_type::now();
    long sent = 0;
    while (quorvel.running() && seconds_since(t0) < 30 &&
           !wait_until(quorvel, 0.5, [&] { return read_text(log).find("E2E frames since the relay") != std::string::npos; })) {
        sender.sendto(loopback(), buffer, static_cast<INT32>(message.Size()));
        sent++;
    }
    sender.close();

    // The frames go on while the texts double.
    EXPECT_TRUE(log_shows(quorvel, log, "E2E frames since the relay 60", 90)) << tail_of(read_text(log));
    // Whatever the load: a text a run sends waits for a later frame, so the
    // runs up to a frame are at most twice those up to the frame before and
    // the texts the test sent; and a frame runs no more texts than the
    // program's received blocks (1000) hold.
    const std::vector<long> runs = runs_by_frame(read_text(log));
    ASSERT_EQ(runs.size(), 60u) << tail_of(read_text(log));
    for (size_t k = 1; k < runs.size(); k++) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        EXPECT_LE(runs[k], 2 * runs[k - 1] + sent);
        EXPECT_LE(runs[k] - runs[k - 1], 1000 + sent);
    }
    // The doubling went on until the blocks ran out: far past the texts sent.
    EXPECT_GT(runs.back(), 1000 + sent) << tail_of(read_text(log));
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    ASSERT_TRUE(quorvel.signal(SIGTERM));
    ASSERT_TRUE(quorvel.wait(30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// Numbers a peer sends, at and past the 32-bit edges, to the running
// program: a "DGRI" line of channel -2^31 (whose slot is reckoned past 32
// bits), "CTRL" and "DGRI" lines whose words are past 32 bits (refused with
// their line, not wrapped into another channel or row), "CTRL" lines of a
// MIDI channel or controller just past the store's (refused by the store's
// own line), and a TUIO cursor
// of session -2^31 to the TUIO module of the show's layer (taken as any
// other cursor, which its verbose line shows). The program binds port 0; the test reads the port from the log and
// sends on loopback, then a "/qvk/lua" text that says the program is still
// there. It ends with status 0 on SIGTERM, with no sanitizer report.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/display_required.h"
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

// A show of one layer whose module is the TUIO receiver, and the hub's
// files: link 0 on a port the system chooses.
void write_show(const std::string& start, const std::string& user)
{
    const std::string net = start + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = 0 ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/touch/default\" ;\n\t}\n");
    const std::string show = user + "/shows/touch";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_tuio\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_tuio", "bdd_tuio ( Version 0 )\n\t{\n\tactive = ON ;\n\ttuio_in = ON ;\n\t"
                                             "tuio_in_verbose = 2 ;\n\t}\n");
}

std::vector<unsigned char> text_packet(const std::string& text)
{
    std::vector<unsigned char> b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

std::vector<unsigned char> osc_packet(const std::function<void(OutboundPacketStream&)>& fill)
{
    char buffer[512];
    OutboundPacketStream message(buffer, sizeof buffer);
    fill(message);
    return std::vector<unsigned char>(buffer, buffer + message.Size());
}

}  // namespace

TEST(PeerNumbersEndToEnd, NumbersAtAndPastThe32BitEdgesAreCheckedBeforeUse)
{
    QVK_E2E_OPEN(server, folder);
    write_show(folder.start(), folder.user());
    folder.set_script("if not said then said = true qvk.print(\"E2E show up\") end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    const int port = udp_port_when_said(quorvel, log, 90);
    ASSERT_GT(port, 0) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E show up", 60)) << tail_of(read_text(log));

    const std::vector<std::vector<unsigned char>> packets = {
        text_packet("DGRI-2147483648 1 1 5"),
        text_packet("DGRI-2147483648 push"),
        text_packet("CTRL4294967297 1 0.5"),
        text_packet("CTRL17 1 0.5"),
        text_packet("CTRL3 513 0.5"),
        text_packet("DGRI1 -4294967295 2 7"),
        osc_packet([](OutboundPacketStream& m) {
            m.BeginMessage("/tuio/2Dcur").AddString("set").AddInt32(INT32_MIN).AddFloat(0.5f).AddFloat(0.5f);
            m.AddFloat(0).AddFloat(0).AddFloat(0).EndMessage();
        }),
        osc_packet([](OutboundPacketStream& m) {
            m.BeginMessage("/qvk/lua").AddString("qvk.print(\"E2E still there\")").EndMessage();
        }),
    };
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, static_cast<UINT16>(port), 1), 0);
    const char* const lines[] = {
        "BLK CTRL line with a channel or control past 32 bits, skipping",
        "!!! ERR-> MIDI CHANNEL 17 impossible, skipping",
        "!!! ERR-> MIDI ( CHANNEL 3 ) CONTROL 513 impossible, skipping",
        "BLK DGRI line with a channel, row or column past 32 bits -> skipping",
        "2Dcur set id -2147483648, x,y : 0.500000,0.500000",
        "E2E still there",
    };
    auto all_said = [&] {
        const std::string text = read_text(log);
        for (const char* line : lines)
            if (text.find(line) == std::string::npos)
                return false;
        return true;
    };
    const auto t0 = clock_type::now();
    while (quorvel.running() && !all_said() && seconds_since(t0) < 60) {
        for (const auto& p : packets)
            sender.sendto(loopback(), p.data(), static_cast<INT32>(p.size()));
        wait_until(quorvel, 0.5, all_said);
    }
    std::string text = read_text(log);
    ASSERT_TRUE(quorvel.running()) << tail_of(text);
    for (const char* line : lines)
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << tail_of(text);
    ASSERT_TRUE(quorvel.signal(SIGTERM));
    ASSERT_TRUE(quorvel.wait(30)) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "below 0, skipping"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "runtime error"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "AddressSanitizer"), 0) << tail_of(text);
}

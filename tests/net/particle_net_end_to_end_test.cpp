// A flood of particle records: a running program whose particle module
// receives (net_received, channel 1) is sent 100,000 random and broken DATA
// blocks on loopback by the test, to the port the program reports. It keeps
// stepping and drawing, holds no more living particles than its pool, its
// memory and its log stay bounded (each kind of line told a few times, its
// repeats counted), and it ends with status 0 on SIGTERM.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>

#include <cmath>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "net/net_data_block.h"  // before Xlib, whose macros clash with the block names
#include "common/display_required.h"
#include "net/net_peer_program.h"
#include "net/sock.h"

namespace {

using namespace qvk_e2e;

constexpr UINT32 STATE = 0x11111111u, KILL = 0x22222222u;
constexpr int POOL = 64;

// Particle records a peer could send, broken or odd: births of random slots
// (inside and outside the pool) with random values (NaN, infinities and
// huge numbers among them), kills, unknown markers, records cut short, their
// words changed (the checksum made again), and bytes at random.
class particle_blocks {
public:
    std::vector<unsigned char> next()
    {
        const int kind = pick(0, 5);
        if (kind == 0) {
            std::vector<unsigned char> b(static_cast<size_t>(pick(0, 1400)));
            for (unsigned char& c : b)
                c = static_cast<unsigned char>(pick(0, 255));
            return b;
        }
        std::vector<UINT32> w;
        for (int n = pick(0, 19); n > 0; n--) {
            const int record = pick(0, 9);
            if (record < 6) {
                w.push_back(STATE);
                w.push_back(slot());
                w.push_back(rng());
                w.push_back(static_cast<UINT32>(pick(0, 3)));
                for (int k = 0; k < 13; k++)
                    w.push_back(value());
            } else if (record < 9) {
                w.push_back(KILL);
                w.push_back(slot());
            } else {
                w.push_back(rng());
            }
        }
        if (kind == 1)
            for (int n = pick(1, 6); n > 0 && !w.empty(); n--)
                w[static_cast<size_t>(pick(0, (int)w.size() - 1))] = static_cast<UINT32>(rng());
        if (kind == 2 && !w.empty())
            w.resize(static_cast<size_t>(pick(0, (int)w.size() - 1)));
        return data_block(static_cast<UINT32>(pick(1000, 1999)), ++id, w);
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    UINT32 slot() { return pick(0, 3) == 0 ? static_cast<UINT32>(rng()) : static_cast<UINT32>(pick(-4, POOL + 4)); }
    UINT32 value()
    {
        static const float odd[] = {NAN, INFINITY, -INFINITY, 3.4e38f, -3.4e38f, 1e-45f, 0};
        float f = pick(0, 3) == 0 ? odd[pick(0, 6)] : std::uniform_real_distribution<float>(-3, 3)(rng);
        UINT32 u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    std::mt19937 rng{26106};
    UINT32 id = 0;
};

}  // namespace

TEST(ParticleNetEndToEnd, AFloodOfBrokenParticleRecordsLeavesTheProgramRunning)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    net_peer_program b;
    if (b.server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    c_sock port_sock, nowhere_sock;
    ASSERT_EQ(port_sock.open_broadcast(0, 0, 1), 0);
    ASSERT_EQ(nowhere_sock.open_broadcast(0, 0, 1), 0);
    const UINT32 port = port_sock.port();
    const std::string nowhere = std::to_string(nowhere_sock.port());
    port_sock.close();
    nowhere_sock.close();
    const std::string go = b.folder.path() + "/go.now";
    b.write_show(23, std::to_string(port), nowhere, {"\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_particle\" ;\n"},
                 std::string(net_peer_finder()) +
                     "if not parts then\n"
                     "  parts = find('bdd_particle')\n"
                     "  if parts then\n"
                     "    param.set(parts, 'nb_allocated', " + std::to_string(POOL) + ")\n"
                     "    param.set(parts, 'nb_max', " + std::to_string(POOL) + ")\n"
                     "    param.set(parts, 'net_channel', 1)\n"
                     "    param.set(parts, 'net_channel_sub', 1)\n"
                     "    param.set(parts, 'net_received', 1)\n"
                     "    qvk.print('PARTICLE flood ready')\n"
                     "  end\n"
                     "end\n"
                     "frames = (frames or 0) + 1\n"
                     "local g = io.open('" + go + "', 'r')\n"
                     "if g then\n"
                     "  g:close()\n"
                     "  go_at = go_at or frames\n"
                     "  if frames == go_at + 30 then\n"
                     "    qvk.print(string.format('PARTICLE frames after 30 living %d points %d',\n"
                     "      param.get(parts, 'nb_living_now'), qvk.bdd.get_point_nb(parts)))\n"
                     "  end\n"
                     "end\n");
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(b.shows("UDP socket created on port " + std::to_string(port), 60)) << tail_of(b.log());
    ASSERT_TRUE(b.shows("PARTICLE flood ready", 90)) << tail_of(b.log());
    const long rss_before = process_memory_kb(b.process->pid());
    const size_t log_before = b.log().size();
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, port, 1), 0);
    particle_blocks blocks;
    int sent = 0;
    for (int i = 0; i < 100000 && b.process->running(); i++) {
        const std::vector<unsigned char> p = blocks.next();
        if (sender.sendto(htonl(INADDR_LOOPBACK), p.data(), static_cast<INT32>(p.size())) >= 0)
            sent++;
        if (i % 100 == 99)
            sleep_ms(2);  // about what a busy peer sends, so that most blocks are read
    }
    EXPECT_EQ(sent, 100000);
    ASSERT_TRUE(b.process->running()) << tail_of(b.log());
    write_text(go, "go\n");
    ASSERT_TRUE(b.shows("PARTICLE frames after 30 living", 60)) << tail_of(b.log());
    const long rss_after = process_memory_kb(b.process->pid());
    EXPECT_LT(rss_after - rss_before, flood_memory_slack_kb())
        << rss_before << " kB before, " << rss_after << " kB after";
    const std::string text = b.log();
    const std::string added = text.substr(std::min(log_before, text.size()));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(added, m, std::regex("PARTICLE frames after 30 living (-?[0-9]+) points (-?[0-9]+)")))
        << tail_of(added);
    EXPECT_LE(std::stoi(m[1]), POOL) << "no more living particles than the pool holds";
    EXPECT_LE(std::stoi(m[2]), POOL);
    // The records reached the reader (unknown markers among them), each
    // kind of line told a few times, its repeats counted.
    EXPECT_GE(count_of(added, "bad net code"), 1) << tail_of(added);
    EXPECT_GE(std::stoi(m[1]), 1) << "received births live";
    EXPECT_LE(count_of(added, "bad net code"), 40) << tail_of(added);
    EXPECT_LE(count_of(added, "is not a finite number: the record is dropped"), 40) << tail_of(added);
    EXPECT_LT(added.size(), 200000u) << "the log grew by " << added.size() << " bytes\n" << tail_of(added);
    ASSERT_TRUE(b.process->signal(SIGTERM));
    ASSERT_TRUE(b.process->wait(30)) << tail_of(b.log());
    EXPECT_EQ(b.process->exit_code(), 0) << tail_of(b.log());
}

// Floods of records: a running program whose module receives (a particle
// module, net_received on channel 1; a motion-capture module of 4 nodes on
// net_channel 5; a blob module, net_received on channel 5; the image bank,
// through the hub) is sent 100,000 random and broken blocks on loopback by
// the test, to the port the program reports. It keeps stepping and drawing,
// holds no more than its table (the particle pool, the nodes, the items of
// a list), its memory and its log stay bounded (each kind of line told a
// few times, its repeats counted), and it ends with status 0 on SIGTERM.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "net/net_data_block.h"  // before Xlib, whose macros clash with the block names
#include "common/display_required.h"
#include "net/net_peer_program.h"
#include "image/img_net.h"
#include "net/sock.h"

namespace {

using namespace qvk_e2e;

constexpr UINT32 STATE = 0x11111111u, KILL = 0x22222222u;
constexpr int POOL = 64, NODES = 4, FRAME_FLOATS = 16;  // 4 nodes of 3 channels and the length

// Blocks a peer could send, broken or odd: random bytes, records whose words
// are changed (the checksum made again) or cut short, numbers among which
// NaN, infinities and huge ones.
class flood_source {
public:
    explicit flood_source(UINT32 seed) : rng(seed) {}
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    UINT32 word() { return static_cast<UINT32>(rng()); }
    UINT32 value()
    {
        static const float odd[] = {NAN, INFINITY, -INFINITY, 3.4e38f, -3.4e38f, 1e-45f, 0};
        float f = pick(0, 3) == 0 ? odd[pick(0, 6)] : std::uniform_real_distribution<float>(-3, 3)(rng);
        UINT32 u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    std::vector<unsigned char> bytes()
    {
        std::vector<unsigned char> b(static_cast<size_t>(pick(0, 1400)));
        for (unsigned char& c : b)
            c = static_cast<unsigned char>(pick(0, 255));
        return b;
    }
    // The words changed (kind 1) or cut short (kind 2), then the block.
    std::vector<unsigned char> block(int kind, std::vector<UINT32> w, UINT32 channel_word)
    {
        if (kind == 1)
            for (int n = pick(1, 6); n > 0 && !w.empty(); n--)
                w[static_cast<size_t>(pick(0, (int)w.size() - 1))] = word();
        if (kind == 2 && !w.empty())
            w.resize(static_cast<size_t>(pick(0, (int)w.size() - 1)));
        return data_block(static_cast<UINT32>(pick(1000, 1999)), ++id, w, BLK_DATA, channel_word);
    }
    std::vector<unsigned char> image_block(const std::vector<unsigned char>& payload)
    {
        return payload_block(static_cast<UINT32>(pick(1000, 1999)), ++id, payload, BLK_IMAGE, 0);
    }

private:
    std::mt19937 rng;
    UINT32 id = 0;
};

// Births of random slots (inside and outside the pool), kills, unknown
// markers.
std::vector<unsigned char> particle_block(flood_source& s)
{
    const int kind = s.pick(0, 5);
    if (kind == 0)
        return s.bytes();
    auto slot = [&s] { return s.pick(0, 3) == 0 ? s.word() : static_cast<UINT32>(s.pick(-4, POOL + 4)); };
    std::vector<UINT32> w;
    for (int n = s.pick(0, 19); n > 0; n--) {
        const int record = s.pick(0, 9);
        if (record < 6) {
            w.insert(w.end(), {STATE, slot(), s.word(), static_cast<UINT32>(s.pick(0, 3))});
            for (int k = 0; k < 13; k++)
                w.push_back(s.value());
        } else if (record < 9) {
            w.insert(w.end(), {KILL, slot()});
        } else {
            w.push_back(s.word());
        }
    }
    return s.block(kind, w, (1u << 16) | 1u);
}

// Blob source lists: begun, continued or empty, of random records (id,
// centre, size, extra value), ended or not, with odd version and size words.
std::vector<unsigned char> blob_block(flood_source& s)
{
    const int kind = s.pick(0, 5);
    if (kind == 0)
        return s.bytes();
    std::vector<UINT32> w;
    const int start = s.pick(0, 4);
    if (start <= 1)
        w = {0x42000001, start == 0 ? 0x42000000u : s.word(), s.pick(0, 3) ? 0x42000018u : s.word()};
    else if (start == 2)
        w = {0x42000004};
    else if (start == 3)
        w = {0x42000003};
    for (int n = s.pick(0, 50); n > 0; n--) {
        w.push_back(static_cast<UINT32>(s.pick(0, 100000)));
        for (int k = 0; k < 5; k++)
            w.push_back(s.value());
    }
    if (s.pick(0, 1))
        w.push_back(0x42000002);
    return s.block(kind, w, (1u << 16) | 5u);
}

// Live frames: mostly of the module's size, some one word short or long,
// some several frames long.
std::vector<unsigned char> mocap_block(flood_source& s)
{
    const int kind = s.pick(0, 5);
    if (kind == 0)
        return s.bytes();
    const int sizes[] = {FRAME_FLOATS, FRAME_FLOATS, FRAME_FLOATS, FRAME_FLOATS - 1, FRAME_FLOATS + 1,
                         FRAME_FLOATS * s.pick(0, 20)};
    std::vector<UINT32> w(static_cast<size_t>(sizes[s.pick(0, 5)]));
    for (UINT32& v : w)
        v = s.value();
    return s.block(kind, w, 5);
}

// Image sender payloads: definitions of random slots (inside and outside
// the bank) and sizes (up to what no image may be), selections, rows that
// do or do not fit, ends, unknown words; raw or compressed, cut short.
std::vector<unsigned char> image_payload(flood_source& s)
{
    std::vector<unsigned char> b;
    auto le = [&b](UINT32 v, int n) {
        for (int i = 0; i < n; i++)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto op = [&](INT32 opcode) { le(img_op_pack(opcode, s.pick(0, 1)), 4); };
    auto small = [&s] { return s.pick(0, 3) == 0 ? s.word() : static_cast<UINT32>(s.pick(0, 40)); };
    le(0, 4);
    for (int n = s.pick(1, 6); n > 0; n--) {
        switch (s.pick(0, 5)) {
        case 0: {
            // Sides of a few pixels, or both of 20,000 and more (past what
            // a definition may ask for).
            const bool past = s.pick(0, 3) == 0;
            op(IMG_OP_DEFINE);
            le(small(), 4);
            for (int k = 0; k < 2; k++)
                le(static_cast<UINT32>(past ? s.pick(20000, 32767) : s.pick(0, 64)), 2);
            le(s.pick(0, 1) ? 19 : small(), 4);
            break;
        }
        case 1:
            op(IMG_OP_SELECT);
            le(small(), 4);
            break;
        case 2: {
            op(IMG_OP_ROWS);
            const UINT32 w = small(), rows = small();
            le(small(), 2);
            le(small(), 2);
            le(w, 2);
            le(rows, 2);
            b.insert(b.end(), static_cast<size_t>(s.pick(0, 1)) ? (w & 63) * (rows & 15) * 4 : s.pick(0, 200), 0x5A);
            break;
        }
        case 3:
            op(s.pick(0, 1) ? IMG_OP_END_IMAGE : IMG_OP_END_BLOCK);
            break;
        default:
            le(s.word(), 4);
            break;
        }
    }
    if (s.pick(0, 3) == 0) {
        std::vector<UINT8> packed(b.size() + 32);
        const INT32 size = blk_img_compress(b.data() + 4, static_cast<INT32>(b.size() - 4), packed.data());
        if (size > 0) {
            std::vector<unsigned char> c;
            const UINT32 raw = s.pick(0, 3) == 0 ? s.word() : static_cast<UINT32>(b.size() - 4);
            for (int i = 0; i < 4; i++)
                c.push_back(static_cast<unsigned char>(raw >> (8 * i)));
            c.insert(c.end(), packed.begin(), packed.begin() + size);
            b.swap(c);
        }
    }
    if (s.pick(0, 4) == 0 && !b.empty())
        b.resize(static_cast<size_t>(s.pick(0, (int)b.size() - 1)));
    return b;
}

std::vector<unsigned char> image_block(flood_source& s)
{
    return s.pick(0, 5) == 0 ? s.bytes() : s.image_block(image_payload(s));
}

struct receiver_case {
    const char* name;
    const char* layer;   // the layer body
    std::string setup;   // Lua: finds the module as m, sets it up
    std::string report;  // Lua: the line printed 30 frames after the flood
    std::function<std::vector<unsigned char>(flood_source&)> next;
    const char* line;                // the report line, a number in its first group
    int least, most;                 // the numbers it may show
    std::vector<std::string> kinds;  // lines each said a few times at most
};

std::string set(const std::string& row, int v)
{
    return "    param.set(m, '" + row + "', " + std::to_string(v) + ")\n";
}

const receiver_case cases[] = {
    {"Particle", "\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_particle\" ;\n",
     "  m = find('bdd_particle')\n  if m then\n" + set("nb_allocated", POOL) + set("nb_max", POOL) +
         set("net_channel", 1) + set("net_channel_sub", 1) + set("net_received", 1),
     "qvk.print(string.format('FLOOD after 30 frames %d living', param.get(m, 'nb_living_now')))\n",
     particle_block, "FLOOD after 30 frames ([0-9]+) living", 1, POOL,
     {"bad net code", "is not a finite number: the record is dropped"}},
    {"Mocap", "\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_mocap\" ;\n",
     "  m = find('bdd_mocap')\n  if m then\n" + set("nb_node", NODES) + set("nb_frame", 200) + set("channel_id", 5) +
         set("net_channel", 5) + set("draw_path", 1) + set("draw_path_resolution", 1),
     "qvk.print(string.format('FLOOD after 30 frames %d nodes', qvk.bdd.get_point_nb(m)))\n", mocap_block,
     "FLOOD after 30 frames ([0-9]+) nodes", NODES, NODES, {"dropped: a frame of this module is 64 bytes"}},
    {"Blob", "\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_blob\" ;\n",
     "  m = find('bdd_blob')\n  if m then\n" + set("net_channel", 5) + set("net_received", 1),
     "qvk.print(string.format('FLOOD after 30 frames %d blobs', param.get(m, 'blob_nb')))\n", blob_block,
     "FLOOD after 30 frames ([0-9]+) blobs", 0, 65536,
     {"a received record holds a value that is not a finite number", "bad net code", "this is not a net code",
      "receive version", "receive item size"}},
    {"Image", "\tuse_bdd = update_and_draw ;\n\tbdd = \"Box\" ;\n",
     "  m = qvk.obj.get_from_top_by_class('net')\n  if m then\n",
     "qvk.print(string.format('FLOOD after 30 frames %d refused', param.get(m, 'img_err_nb')))\n", image_block,
     "FLOOD after 30 frames ([0-9]+) refused", 1, 100000,
     {"BLK_IMG image definition refused", "BLK_IMG rows record", "Unknown opcode for BLK_IMG", "BLK_IMG too short",
      "BLK_IMG with a too big len", "BLK_IMG compressed stream damaged", "BLK_IMG ends without an end record"}},
};

class RecordFloodEndToEnd : public ::testing::TestWithParam<receiver_case> {};

}  // namespace

TEST_P(RecordFloodEndToEnd, AFloodOfBrokenRecordsLeavesTheProgramRunning)
{
    const receiver_case& c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    net_peer_program b;
    if (b.server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // The program binds a port of the system's choice and says which; what
    // it sends goes to a socket the test holds.
    c_sock nowhere_sock;
    ASSERT_EQ(nowhere_sock.open_broadcast(0, 0, 1), 0);
    const std::string nowhere = std::to_string(nowhere_sock.port());
    const std::string go = b.folder.path() + "/go.now";
    b.write_show(23, "0", nowhere, {c.layer},
                 std::string(net_peer_finder()) + "if not m then\n" + c.setup +
                     "    qvk.print('FLOOD ready')\n"
                     "  end\n"
                     "end\n"
                     "frames = (frames or 0) + 1\n"
                     "local g = io.open('" + go + "', 'r')\n"
                     "if g then\n"
                     "  g:close()\n"
                     "  go_at = go_at or frames\n"
                     "  if frames == go_at + 30 then " + c.report + "  end\n"
                     "end\n");
    ASSERT_TRUE(b.start());
    const UINT32 port = (UINT32)b.udp_port(60);
    ASSERT_GT(port, 0u) << b.net_lines() << tail_of(b.log());
    ASSERT_TRUE(b.shows("FLOOD ready", 90)) << tail_of(b.log());
    const long rss_before = process_memory_kb(b.process->pid());
    const size_t log_before = b.log().size();
    flood_source source(26106);
    EXPECT_EQ(flood_loopback(port, 100000, [&] { return c.next(source); },
                             [&] { return b.process->running(); }),
              100000);
    ASSERT_TRUE(b.process->running()) << tail_of(b.log());
    write_text(go, "go\n");
    ASSERT_TRUE(b.shows("FLOOD after 30 frames", 60)) << tail_of(b.log());
    const long rss_after = process_memory_kb(b.process->pid());
    EXPECT_LT(rss_after - rss_before, flood_memory_slack_kb())
        << rss_before << " kB before, " << rss_after << " kB after";
    const std::string text = b.log();
    const std::string added = text.substr(std::min(log_before, text.size()));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(added, m, std::regex(c.line))) << tail_of(added);
    EXPECT_GE(std::stoi(m[1]), c.least) << "received records are kept";
    EXPECT_LE(std::stoi(m[1]), c.most) << "no more than the module's table holds";
    // The records reached the reader (a refused one among them), each kind
    // of line told a few times, its repeats counted.
    EXPECT_GE(count_of(added, c.kinds[0]), 1) << tail_of(added);
    for (const std::string& kind : c.kinds)
        EXPECT_LE(count_of(added, kind), 40) << kind << "\n" << tail_of(added);
    EXPECT_LT(added.size(), 200000u) << "the log grew by " << added.size() << " bytes\n" << tail_of(added);
    // Every count line begins with the line it counts.
    EXPECT_EQ(count_of(added, "-> (repeated "), 0) << tail_of(added);
    EXPECT_EQ(count_of(added, "\n(repeated "), 0) << tail_of(added);
    ASSERT_TRUE(b.process->signal(SIGTERM));
    ASSERT_TRUE(b.process->wait(30)) << tail_of(b.log());
    EXPECT_EQ(b.process->exit_code(), 0) << tail_of(b.log());
}

INSTANTIATE_TEST_SUITE_P(Receivers, RecordFloodEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<receiver_case>& info) {
                             return std::string(info.param.name);
                         });

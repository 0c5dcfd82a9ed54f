// Touches over the network in the blob tracking module: TUIO cursors and
// "/qvk/finger" frames received from hand-written OSC bytes through the
// hub's queue, and the three senders, read back from a socket of the test.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "base/repeat_rule_on.h"
#include "base/print_repeat.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_tuio.h"
#include "image/img_2d.h"
#include "net/net.h"
#include "net/net_link.h"
#include "net/net_peer_errors.h"
#include "net/net_settings.h"
#include "object/object_model_fixture.h"

namespace {

using bytes = std::vector<unsigned char>;

// Writes an OSC string: the text, one ending zero, then zeros up to a multiple of four. "set"
// takes 4 bytes, "alive" 8 and "/tuio/2Dcur" 12. The padding counts from the start of the buffer,
// so what is already in it must end on a multiple of four, which holds for whatever these helpers
// write.
void put_padded(bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    while (out.size() % 4)
        out.push_back(0);
}

// OSC numbers go out with the high byte first: 1 becomes 0, 0, 0, 1. The cast keeps the low byte
// of each shifted value.
void put_be32(bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// One argument of a hand-written message.
struct arg {
    // The tag decides which of the other two fields counts: 'i' and 'f' use the word, 's' the
    // text. 'T' and 'F' use neither, as the tag itself is the value.
    char tag;
    uint32_t word = 0;
    std::string text;
    static arg i(int32_t v) { return {'i', static_cast<uint32_t>(v), {}}; }
    static arg f(float v)
    {
        // The word takes the float's bit pattern, not its rounded value: 1.0f gives 0x3F800000.
        // Copying the bytes does this without breaking the aliasing rules.
        uint32_t w;
        std::memcpy(&w, &v, 4);
        return {'f', w, {}};
    }
    static arg s(const std::string& t) { return {'s', 0, t}; }
    static arg b(bool v) { return {v ? 'T' : 'F', 0, {}}; }
};

// Puts together the address, the tag string that starts with a comma, and the arguments in the
// same order. Example: "fseq" with one integer takes 12 bytes of address, 4 of tags (",si"), 8 of
// text and 4 of number, 28 in all. The size checks further down are built from such sums.
bytes message(const std::string& address, const std::vector<arg>& args)
{
    bytes out;
    put_padded(out, address);
    std::string tags = ",";
    for (const arg& a : args)
        tags += a.tag;
    put_padded(out, tags);
    // A true or false argument falls through both branches and adds no bytes, as OSC asks.
    for (const arg& a : args) {
        if (a.tag == 's')
            put_padded(out, a.text);
        else if (a.tag == 'i' || a.tag == 'f')
            put_be32(out, a.word);
    }
    return out;
}

// A bundle is the 8 bytes of "#bundle", an 8-byte time tag and then the elements, each led by its
// size in 4 bytes. The head is thus 16 bytes, and a message of 28 adds 32.
bytes bundle(const std::vector<bytes>& elements)
{
    bytes out;
    put_padded(out, "#bundle");
    // Seven zeros and a one make the time tag that OSC reserves for "at once".
    for (int i = 0; i < 8; i++)
        out.push_back(i == 7 ? 1 : 0);
    for (const bytes& e : elements) {
        put_be32(out, static_cast<uint32_t>(e.size()));
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

bytes cur(const std::vector<arg>& args) { return message("/tuio/2Dcur", args); }

// Builds the 18 arguments of one finger touch. The position goes in twice, and the box reaches
// 0.01 to each side of it, the same box that hold_tracks() gives its tracks. This lets the
// sender's packets be compared byte for byte. The default area and valid flag suit the receiving
// cases; the sending case passes 0 and false.
bytes finger_set(int32_t id, float x, float y, float area = 0.5f, bool valid = true)
{
    return message("/qvk/finger", {arg::s("set"), arg::i(id), arg::f(x), arg::f(y), arg::f(0), arg::f(0), arg::f(x),
                                   arg::f(y), arg::f(area), arg::f(0), arg::f(0), arg::i(0), arg::i(0),
                                   arg::f(x - 0.01f), arg::f(y - 0.01f), arg::f(x + 0.01f), arg::f(y + 0.01f),
                                   arg::b(valid)});
}

// A UDP socket of the test on loopback, port of the system's choice.
class udp_in {
public:
    udp_in()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the zeroed address is 0, so the system picks a free one. getsockname() then
        // tells which, and senders are given that number.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~udp_in() { close(fd); }
    // The next datagram; empty when none comes within 10 s.
    bytes next()
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            return {};
        // No UDP datagram is longer than this, so recv() can't cut one short.
        bytes out(65536);
        const ssize_t n = recv(fd, out.data(), out.size(), 0);
        // A failed receive also ends as an empty result, which no packet expected here equals.
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return out;
    }
    // True when a datagram waits (after what was sent has arrived).
    bool waiting()
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 200) > 0;
    }
    int fd = -1;
    UINT16 port = 0;
};

// Gives each case a hub of its own in place of the global one, and one module fed from it. Packets
// are handed straight to link 0, with no socket in between, and wait until net_pull() or update()
// reads them. Cases that check sending start the link with send_to().
class TouchOsc : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // The hub is a global that other tests share, so the old one is kept for TearDown() to put
        // back.
        saved_instance = c_net::instance;
        hub = new c_net();
        c_net::instance = hub;
        hub->active = true;
        hub->running = true;
        m = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
        ASSERT_NE(m, nullptr);
        m->_active = 1;
        m->read_bdd_img_contour_as_src = false;
        m->net_in = true;
        m->tuio_in = true;
        saved_dst = osc_net_dst[1];
        // These counters outlive a case. Without the reset, an error already told in an earlier
        // case would be counted in silence and a check for its line would fail.
        touch_peer_errors().reset();
        net_peer_errors_reset();
    }
    void TearDown() override
    {
        // The global destination table goes back first. The module is deleted while its hub and
        // the object tree still exist, and the pointer to the current module is cleared so that
        // none is left to freed memory.
        osc_net_dst[1] = saved_dst;
        delete m;
        c_bdd_blob_tracking::current = nullptr;
        c_net::instance = saved_instance;
        delete hub;
        object_model_test::TearDown();
    }
    // A packet arriving from 127.0.0.1 on link 0, then one update.
    void arrive(const bytes& packet)
    {
        // The sender's address is fixed, so all packets of a case count as coming from one peer.
        hub->links[0]->receive(packet.data(), static_cast<INT32>(packet.size()), "127.0.0.1");
    }
    void arrive_and_update(const std::vector<bytes>& packets)
    {
        for (const bytes& p : packets)
            arrive(p);
        // One update reads all the packets given, so the touch and untouch counts checked
        // afterwards cover them together.
        m->update();
    }
    std::vector<INT32> track_ids() const
    {
        std::vector<INT32> out;
        for (const c_blob_track& r : m->blobs)
            out.push_back(r.id_tracking);
        return out;
    }
    // OSC destination 1 goes to the test's socket through link 0.
    void send_to(udp_in& in)
    {
        // Link 0 is made a sender to the test's socket. Its own port is 0, for the system to
        // choose, and the destination is the port that udp_in was given. All this is set before
        // start().
        c_net_link* link = hub->links[0];
        ASSERT_NE(link, nullptr);
        link->active = true;
        link->enabled = true;
        link->dst_ip = "127.0.0.1";
        link->port_nb = 0;
        link->port_nb_udp_dst = in.port;
        link->udp_send_only = true;
        ASSERT_EQ(link->start(), 0);
        // Maps OSC destination 1 to link 0. The table is global, and TearDown() restores this
        // entry.
        osc_net_dst[1] = 0;
        m->osc_dst = 1;
    }
    // n tracks at (0.1 + 0.01 i, 0.5), box 0.02.
    void hold_tracks(INT32 n)
    {
        // Replaces the tracks without any packet. The ids run from 1, and the raw and filtered
        // positions are equal.
        m->blobs.clear();
        for (INT32 i = 0; i < n; i++) {
            c_blob_track r;
            r.id_tracking = i + 1;
            r.x = r.x_filtered = 0.1f + 0.01f * static_cast<FLOAT32>(i);
            r.y = r.y_filtered = 0.5f;
            r.x_min = r.x - 0.01f;
            r.x_max = r.x + 0.01f;
            r.y_min = r.y - 0.01f;
            r.y_max = r.y + 0.01f;
            m->blobs.push_back(r);
        }
        // The count is a field of its own and has to be kept in step with the list by hand.
        m->blob_nb = n;
    }
    c_net* hub = nullptr;
    c_net* saved_instance = nullptr;
    c_bdd_blob_tracking* m = nullptr;
    INT32 saved_dst = 0;
};

}  // namespace

// The number of arguments tells the layouts apart. With two coordinates the speeds follow y
// directly; with three, the third coordinate comes first and another speed follows them. The
// fillers 9 and 8 stand in those extra slots, so a speed read from the wrong place shows at once.
// One argument too many is still read as the short layout, with a message.
TEST_F(TouchOsc, SetLayoutsTakeSpeedsFromTheirOwnSlots)
{
    struct row {
        const char* what;
        std::vector<arg> args;
        float dx, dy;
        bool too_many;
    };
    const std::vector<row> rows = {
        {"2Dcur", {arg::s("set"), arg::i(3), arg::f(0.25f), arg::f(0.75f), arg::f(0.1f), arg::f(0.2f), arg::f(0.3f)},
         0.1f, 0.2f, false},
        {"25Dcur under 2Dcur",
         {arg::s("set"), arg::i(3), arg::f(0.25f), arg::f(0.75f), arg::f(9), arg::f(0.1f), arg::f(0.2f), arg::f(8),
          arg::f(0.3f)},
         0.1f, 0.2f, false},
        {"extra argument",
         {arg::s("set"), arg::i(3), arg::f(0.25f), arg::f(0.75f), arg::f(0.1f), arg::f(0.2f), arg::f(0.3f), arg::i(1)},
         0.1f, 0.2f, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The rows all use id 3, and without an "fseq" no frame takes the touches away, so the
        // list is emptied by hand.
        m->net_blobs_fill->clear();
        print_probe probe;
        arrive(cur(r.args));
        // net_pull() reads the waiting messages without the rest of an update, which leaves the
        // touches in the list being filled, where they can be looked at.
        m->net_pull();
        ASSERT_EQ(m->net_blobs_fill->size(), 1u);
        const c_blob_track& t = m->net_blobs_fill->front();
        EXPECT_EQ(t.id_tracking, 3);
        EXPECT_FLOAT_EQ(t.x, 0.25f);
        // The sender's 0.75 becomes 1 - 0.75 = 0.25.
        EXPECT_FLOAT_EQ(t.y, 0.25f);  // y grows upwards
        EXPECT_FLOAT_EQ(t.dx, r.dx);
        EXPECT_FLOAT_EQ(t.dy, r.dy);
        EXPECT_EQ(probe.has("OSC received message : too many arguments"), r.too_many);
    }
}

TEST_F(TouchOsc, TuioFramesCompleteAtFseqAndAliveCarriesTracksOver)
{
    // The sets come ahead of "alive" here, and nothing is final until "fseq" closes the frame.
    // Both ids are new, hence two touch events.
    arrive_and_update({bundle({cur({arg::s("set"), arg::i(7), arg::f(0.25f), arg::f(0.75f), arg::f(0), arg::f(0),
                                    arg::f(0)}),
                               cur({arg::s("set"), arg::i(8), arg::f(0.5f), arg::f(0.5f), arg::f(0), arg::f(0),
                                    arg::f(0)}),
                               cur({arg::s("alive"), arg::i(7), arg::i(8)}), cur({arg::s("fseq"), arg::i(1)})})});
    EXPECT_EQ(track_ids(), (std::vector<INT32>{7, 8}));
    EXPECT_EQ(m->touch_event_nb, 2);
    // fseq -1 completes nothing: the tracks stay and no event comes.
    arrive_and_update({cur({arg::s("alive"), arg::i(7)}), cur({arg::s("fseq"), arg::i(-1)})});
    EXPECT_EQ(track_ids(), (std::vector<INT32>{7, 8}));
    EXPECT_EQ(m->untouch_event_nb, 0);
    // The alive above carried 7 over; 8 ends.
    arrive_and_update({cur({arg::s("fseq"), arg::i(2)})});
    EXPECT_EQ(track_ids(), (std::vector<INT32>{7}));
    ASSERT_EQ(m->untouch_event_nb, 1);
    EXPECT_EQ(m->untouch_id[0], 8);
    // tuio_in off: nothing is read.
    m->tuio_in = false;
    m->net_in = false;
    arrive(cur({arg::s("fseq"), arg::i(3)}));
    // Input is off only while the packet arrives. It is on again for the update, so a packet that
    // had been kept would be read now.
    m->net_in = true;
    m->update();
    EXPECT_EQ(m->net_blobs_ready, nullptr);
}

TEST_F(TouchOsc, FingerFramesGiveTheSendersIds)
{
    // Finger frames need net_in alone; the TUIO switch has no part in them.
    m->tuio_in = false;
    // One frame spread over three bundles, as a sender with many touches splits it. The tracks
    // appear when "frame_end" is read. The last set repeats id 21 at another place to show that
    // the first one wins.
    arrive_and_update({bundle({message("/qvk/finger", {arg::s("frame"), arg::i(5)})}),
                       bundle({finger_set(21, 0.2f, 0.3f), finger_set(22, 0.4f, 0.5f), finger_set(21, 0.9f, 0.9f)}),
                       bundle({message("/qvk/finger", {arg::s("frame_end")})})});
    ASSERT_EQ(track_ids(), (std::vector<INT32>{21, 22}));
    EXPECT_EQ(m->frame_in, 5);
    EXPECT_FLOAT_EQ(m->blobs[0].x_filtered, 0.2f) << "a second set of an id is ignored";
    EXPECT_TRUE(m->blobs[0].valid);
    // The box comes from the message: 0.5 + 0.01.
    EXPECT_FLOAT_EQ(m->blobs[1].y_max, 0.51f);
    // An older frame drops the sets that follow.
    arrive_and_update({bundle({message("/qvk/finger", {arg::s("frame"), arg::i(4)}), finger_set(30, 0.1f, 0.1f),
                               message("/qvk/finger", {arg::s("frame_end")})})});
    EXPECT_EQ(track_ids(), (std::vector<INT32>{21, 22}));
    EXPECT_EQ(m->frame_in, 5);
    // A newer one replaces the tracks.
    arrive_and_update({bundle({message("/qvk/finger", {arg::s("frame"), arg::i(6)}), finger_set(22, 0.4f, 0.5f),
                               message("/qvk/finger", {arg::s("frame_end")})})});
    EXPECT_EQ(track_ids(), (std::vector<INT32>{22}));
    // Frame 6 holds 22 but not 21, so 21 alone ends.
    ASSERT_EQ(m->untouch_event_nb, 1);
    EXPECT_EQ(m->untouch_id[0], 21);
}

TEST_F(TouchOsc, UnknownCommandsAndAddressesAndBadArgumentsAreSaid)
{
    struct row {
        bytes packet;
        const char* line;
    };
    // The rows cover an unknown word, a missing number, no argument at all (the command is then
    // empty), and a float where an integer is due. For the unknown TUIO address the bundle opens
    // with a message the module knows, an "fseq" of -1 that completes no frame.
    const std::vector<row> rows = {
        {cur({arg::s("jump")}), "TUIO c_bdd_blob_tracking::osc_receive_tuio_2Dcur() unknown cmd : jump"},
        {cur({arg::s("fseq")}), "OSC received message : Missing Argument"},
        {cur({}), "TUIO c_bdd_blob_tracking::osc_receive_tuio_2Dcur() unknown cmd : "},
        {cur({arg::s("fseq"), arg::f(1)}), "OSC received message : Wrong Argument"},
        {message("/qvk/finger", {arg::s("hop")}), "c_bdd_blob_tracking::osc_receive_qvk_finger() unknown cmd : hop"},
        {bundle({cur({arg::s("fseq"), arg::i(-1)}), message("/tuio/3Dcur", {arg::s("set")})}),
         "c_bdd_blob_tracking::osc_process_message() TUIO address not implemented : 3Dcur"},
        {message("/qvk/finger/x", {arg::s("set")}),
         "c_bdd_blob_tracking::osc_process_message() OSC address not implemented : /qvk/finger/x"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        // Each row has to start with fresh counters, or a kind of error told for an earlier row
        // would not be printed again.
        touch_peer_errors().reset();
        net_peer_errors_reset();
        print_probe probe;
        arrive(r.packet);
        m->net_pull();
        EXPECT_TRUE(probe.has(r.line));
    }
}

// A touch whose position, size or speed is not a number is no touch: the
// sender is told once, the received list stays as it was.
TEST_F(TouchOsc, TouchesNotFiniteAreDropped)
{
    const float nan = std::nanf(""), inf = INFINITY;
    // The frame is left open in both helpers, so an accepted touch would stay in the list being
    // filled and be seen there.
    auto tuio = [](float x, float y, float xs, float ys) {
        return cur({arg::s("set"), arg::i(7), arg::f(x), arg::f(y), arg::f(xs), arg::f(ys), arg::f(0)});
    };
    // The frame numbers rise from 10 to 13 over the case. With a number lower than the last, the
    // set would be dropped for its age, and the check would pass for the wrong reason.
    auto finger = [](int32_t frame, bytes set) {
        return bundle({message("/qvk/finger", {arg::s("frame"), arg::i(frame)}), std::move(set)});
    };
    // Position and speeds are all finite in this one; the third coordinate alone is not, and that
    // is enough to refuse the touch.
    bytes z_layout = cur({arg::s("set"), arg::i(7), arg::f(0.5f), arg::f(0.5f), arg::f(nan), arg::f(0), arg::f(0),
                          arg::f(0), arg::f(0)});
    const std::vector<std::pair<const char*, bytes>> rows = {
        {"x nan", tuio(nan, 0.5f, 0, 0)},
        {"y -inf", tuio(0.5f, -inf, 0, 0)},
        {"speed inf", tuio(0.5f, 0.5f, inf, 0)},
        {"2.5D layout with z nan", z_layout},
        {"finger x nan", finger(10, finger_set(3, nan, 0.5f))},
        {"finger y inf", finger(11, finger_set(3, 0.5f, inf))},
        {"finger area nan", finger(12, finger_set(3, 0.5f, 0.5f, nan))},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.first);
        net_peer_errors_reset();
        print_probe probe;
        arrive(r.second);
        m->net_pull();
        EXPECT_TRUE(m->net_blobs_fill->empty());
        EXPECT_EQ(m->net_blobs_ready, nullptr);
        // finger_set() puts x into four arguments, so a bad x makes four bad numbers in one
        // message. Still one line is printed.
        EXPECT_EQ(probe.count("OSC received message : Not a finite number"), 1);
    }
    net_peer_errors_reset();
    // The same messages with numbers are taken.
    arrive(tuio(0.5f, 0.5f, 0, 0));
    m->net_pull();
    ASSERT_EQ(m->net_blobs_fill->size(), 1u);
    EXPECT_EQ(m->net_blobs_fill->front().id_tracking, 7);
    arrive(finger(13, finger_set(3, 0.5f, 0.5f)));
    m->net_pull();
    // One entry, not two: the new frame emptied the list, so id 7 from the message before is gone.
    ASSERT_EQ(m->net_blobs_fill->size(), 1u);
    EXPECT_EQ(m->net_blobs_fill->front().id_tracking, 3);
}

// A peer that sends a thousand different unknown commands or addresses is
// told each kind once, then counted: the log stays bounded.
TEST_F(TouchOsc, UnknownCommandsFromAFloodAreToldOncePerKind)
{
    // The print layer's repeat rule, as the program has it, on a clock of
    // the case's own: however slowly the flood runs, no count is due yet.
    repeat_rule_on rule;
    print_probe probe;
    for (int i = 0; i < 1000; i++) {
        // The number makes each name new, so a memory of exact texts would not stop the flood. The
        // errors have to be told by kind.
        const std::string n = std::to_string(i);
        arrive(cur({arg::s("cmd" + n)}));
        arrive(message("/qvk/finger", {arg::s("cmd" + n)}));
        // Inside bundles the module takes (their first message is its own).
        arrive(bundle({cur({arg::s("fseq"), arg::i(-1)}), message("/tuio/x" + n, {arg::s("set")}),
                       message("/other/" + n, {arg::s("set")})}));
        // Finger frames: each command's line at the usual verbosity too,
        // counted by the print layer.
        arrive(bundle({message("/qvk/finger", {arg::s("frame"), arg::i(i + 1)}), finger_set(1, 0.5f, 0.5f),
                       message("/qvk/finger", {arg::s("frame_end")})}));
        // Read in each pass, so no more than four packets wait at a time.
        m->net_pull();
    }
    // count() matches parts of lines. The text ends where the number would start, so it would find
    // cmd0 to cmd999 alike, and 1 means that a single one was printed.
    EXPECT_EQ(probe.count("c_bdd_blob_tracking::osc_receive_tuio_2Dcur() unknown cmd : cmd"), 1);
    EXPECT_EQ(probe.count("c_bdd_blob_tracking::osc_receive_qvk_finger() unknown cmd : cmd"), 1);
    EXPECT_EQ(probe.count("TUIO address not implemented : x"), 1);
    EXPECT_EQ(probe.count("OSC address not implemented : /other/"), 1);
    // The finger commands are said at verbosity 0: the known ones once,
    // then counted; of the peer's own names the first, the others counted.
    EXPECT_EQ(m->net_verbose_in, 0);
    EXPECT_EQ(probe.count("cmd = frame_end"), 1);
    EXPECT_EQ(probe.count("cmd = set"), 1);
    EXPECT_EQ(probe.count("touch set"), 1);
    EXPECT_EQ(probe.count("cmd = cmd0"), 1);
    // This also covers cmd10 to cmd19 and cmd100 to cmd199, which begin the same way.
    EXPECT_EQ(probe.count("cmd = cmd1"), 0);
    // A bound on the whole log: fewer than 40 lines for 4000 packets.
    EXPECT_LT(probe.lines().size(), 40u);
}

// The finger receiver says each command it receives and each touch set, at
// every verbosity; the touch's values only at the highest.
TEST_F(TouchOsc, FingerCommandsAreSaidAtEveryVerbosity)
{
    for (INT32 level : {0, 1, 2}) {
        m->net_verbose_in = level;
        // Lines said by an earlier case within the minute would be counted.
        print_repeats_reset();
        print_probe probe;
        // The frame number rises with the level, so no frame is dropped as old. The id carries the
        // level as well, so the line with the values can be tied to its round.
        arrive(bundle({message("/qvk/finger", {arg::s("frame"), arg::i(7000 + level)}),
                       finger_set(40 + level, 0.5f, 0.5f), message("/qvk/finger", {arg::s("frame_end")})}));
        m->net_pull();
        // "cmd = frame" is also the beginning of "cmd = frame_end", so one frame gives two
        // matches.
        EXPECT_EQ(probe.count("cmd = frame"), 2) << "level " << level;  // frame and frame_end
        EXPECT_EQ(probe.count("cmd = frame_end"), 1) << "level " << level;
        EXPECT_EQ(probe.count("cmd = set"), 1) << "level " << level;
        EXPECT_EQ(probe.count("touch set"), 1) << "level " << level;
        EXPECT_EQ(probe.count("id 4" + std::to_string(level) + ", x "), level >= 2 ? 1 : 0) << "level " << level;
    }
    // Leaves no remembered lines for the cases that follow.
    print_repeats_reset();
}

TEST_F(TouchOsc, ReceivedListsHoldAtMostTheirRoom)
{
    // In bundles of 20 sets, as a sender fills its packets.
    std::vector<bytes> sets;
    // Three sets more than fit, each with an id of its own so that none is dropped as a repeat.
    // The second half of the test sends the last bundle, which may hold fewer than 20.
    for (INT32 i = 0; i < TOUCH_RECEIVED_MAX + 3; i++) {
        sets.push_back(cur({arg::s("set"), arg::i(i), arg::f(0.5f), arg::f(0.5f), arg::f(0), arg::f(0), arg::f(0)}));
        if (sets.size() == 20 || i == TOUCH_RECEIVED_MAX + 2) {
            arrive(bundle(sets));
            sets.clear();
        }
    }
    print_probe probe;
    m->net_pull();
    // The first TOUCH_RECEIVED_MAX touches are kept and three are dropped, with one message for
    // all three.
    EXPECT_EQ(static_cast<INT32>(m->net_blobs_fill->size()), TOUCH_RECEIVED_MAX);
    EXPECT_EQ(probe.count("received touches in one frame"), 1);
}

TEST_F(TouchOsc, TuioBundleSizesAndTheRefusedPacket)
{
    m->tuio_out = true;
    struct row {
        INT32 blobs;
        INT32 size;
    };
    // The sums are the 16-byte head, then each message with its 4 bytes of size. A set takes 52 +
    // 4 = 56, "fseq" 32, and "alive" 28 without ids or 32 with one. For 22 tracks "alive" takes
    // 140, so 16 + 22 * 56 + 140 + 32 = 1420. For 23 it would be 16 + 1288 + 144 + 32 = 1480, and
    // that packet is refused.
    for (const row& r : std::vector<row>{{0, 16 + 28 + 32}, {1, 16 + 56 + 32 + 32}, {22, 1420}, {23, -1}}) {
        SCOPED_TRACE(r.blobs);
        hold_tracks(r.blobs);
        print_probe probe;
        m->osc_send_tuio_2Dcur();
        // The list holds the packets of the latest call, with -1 for one that was not built.
        EXPECT_EQ(m->net_sent_sizes, (std::vector<INT32>{r.size}));
        EXPECT_EQ(probe.has("OSC : Out of Memory"), r.size < 0);
    }
    {
        // The next frames too big are counted, not told again.
        print_probe probe;
        m->osc_send_tuio_2Dcur();
        EXPECT_EQ(m->net_sent_sizes, (std::vector<INT32>{-1}));
        EXPECT_FALSE(probe.has("OSC : Out of Memory"));
    }
    // 23 finger touches all go out: frame, 5, 5, 5, 5, 3, frame_end.
    hold_tracks(23);
    // Finger touches are split where the TUIO bundle is not. One set takes 100 + 4 bytes, so a
    // full bundle of five is 16 + 520 = 536, far below the size at which the 23 tracks failed
    // above.
    m->osc_send_qvk_finger();
    ASSERT_EQ(m->net_sent_sizes.size(), 7u);
    for (INT32 size : m->net_sent_sizes)
        EXPECT_GT(size, 0);
}

TEST_F(TouchOsc, SentPacketsAsThePeerReadsThem)
{
    udp_in in;
    send_to(in);
    hold_tracks(1);
    m->blobs[0].id_tracking = 7;
    m->blobs[0].x_filtered = 0.25f;
    m->blobs[0].y_filtered = 0.25f;
    m->blobs[0].x_min = 0.24f;
    m->blobs[0].x_max = 0.26f;
    m->blobs[0].y_min = 0.24f;
    m->blobs[0].y_max = 0.26f;
    // The number goes up by one before it is sent, and both senders share it: the TUIO frame is
    // 41, and the two finger frames after it are 42 and 43.
    m->frame_out = 40;
    m->osc_send_tuio_2Dcur();
    // Computed by the same subtraction as the box. 0.02f written out could differ in its last bit,
    // and the packets are compared byte by byte.
    const float w = 0.26f - 0.24f;
    EXPECT_EQ(in.next(), bundle({cur({arg::s("set"), arg::i(7), arg::f(0.25f), arg::f(0.25f), arg::f(w), arg::f(w),
                                      arg::f(0)}),
                                 cur({arg::s("alive"), arg::i(7)}), cur({arg::s("fseq"), arg::i(41)})}));

    // Twelve finger touches: frame; set x5; set x5; set x2; frame_end.
    hold_tracks(12);
    m->osc_send_qvk_finger();
    // The sets in each packet: twelve touches are 5 + 5 + 2, between a packet that opens the frame
    // and one that closes it.
    const std::vector<size_t> elements = {1, 5, 5, 2, 1};
    std::vector<bytes> got;
    for (size_t i = 0; i < elements.size(); i++)
        got.push_back(in.next());
    const bytes frame = message("/qvk/finger", {arg::s("frame"), arg::i(42)});
    EXPECT_EQ(got[0], bundle({frame}));
    EXPECT_EQ(got[4], bundle({message("/qvk/finger", {arg::s("frame_end")})}));
    // The track index runs on from packet to packet while k starts anew, so the second packet of
    // sets begins with id 6. The position is worked out as in hold_tracks(), for equal bits.
    for (size_t i = 1, track = 0; i < 4; i++) {
        std::vector<bytes> sets;
        for (size_t k = 0; k < elements[i]; k++, track++)
            sets.push_back(finger_set(static_cast<int32_t>(track + 1), 0.1f + 0.01f * static_cast<float>(track), 0.5f,
                                      0.0f, false));
        EXPECT_EQ(got[i], bundle(sets)) << i;
    }
    // No blob: frame and frame_end in one bundle.
    hold_tracks(0);
    m->osc_send_qvk_finger();
    EXPECT_EQ(in.next(), bundle({message("/qvk/finger", {arg::s("frame"), arg::i(43)}),
                                 message("/qvk/finger", {arg::s("frame_end")})}));
    // Proves that the empty frame was a single packet and that no earlier call left one over.
    EXPECT_FALSE(in.waiting());
}

TEST_F(TouchOsc, MultitouchTextGoesAsAnAsciiBlock)
{
    udp_in in;
    send_to(in);
    m->osc_dst = 0;  // the text goes on a link, not an OSC destination
    m->send_as_string = true;
    m->net_out = true;
    m->read_bdd_blob_as_src = true;
    // Network input is off, so the one blob made below is the source of the text.
    m->net_in = m->tuio_in = false;
    c_bdd_blob* source = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    source->add_blob(7, 0.25f, 0.25f, 0.02f, 0.02f);
    // The module finds its source through this static pointer. It is cleared again before the
    // source is deleted, or later code could follow it to freed memory.
    c_bdd_blob::last_updated = source;
    m->matrix_use = false;
    m->update();
    c_bdd_blob::last_updated = nullptr;
    const bytes got = in.next();
    const std::string text(got.begin(), got.end());
    const std::string want = "/qvk/multitouch frame 1 set 7 0.250000 0.250000 touch 7\n\n";
    // Stops the case on a short packet; the subtraction below would otherwise wrap round to a huge
    // position.
    ASSERT_GE(got.size(), want.size());
    // The end alone is compared, so bytes in front of the text do not matter here.
    EXPECT_EQ(text.substr(text.size() - want.size()), want);
    delete source;
}

// ---------------------------------------------------------------- the TUIO module

namespace {

// The same exchange of hubs as in the fixture above, for the module that keeps a plain list of
// cursors. No input switch is set here, because this module starts with its input on.
class TuioModule : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_instance = c_net::instance;
        hub = new c_net();
        c_net::instance = hub;
        hub->active = true;
        hub->running = true;
        t = c_obj_ui::obj_new<c_bdd_tuio>(c_root::root);
        ASSERT_NE(t, nullptr);
        touch_peer_errors().reset();
        net_peer_errors_reset();
    }
    void TearDown() override
    {
        // An image used by a case is a local of that case and is gone by now, also when the case
        // stopped early. The pointer is dropped before the module is deleted.
        t->image = nullptr;
        delete t;
        c_net::instance = saved_instance;
        delete hub;
        object_model_test::TearDown();
    }
    void arrive(const bytes& packet)
    {
        hub->links[0]->receive(packet.data(), static_cast<INT32>(packet.size()), "127.0.0.1");
    }
    static bytes set(int32_t id, float x, float y)
    {
        return cur({arg::s("set"), arg::i(id), arg::f(x), arg::f(y), arg::f(0.1f), arg::f(0.2f), arg::f(0.3f)});
    }
    std::vector<INT32> ids() const
    {
        std::vector<INT32> out;
        for (const st_tuio_cursor& c : t->cursors)
            out.push_back(c.id);
        return out;
    }
    c_net* hub = nullptr;
    c_net* saved_instance = nullptr;
    c_bdd_tuio* t = nullptr;
};

}  // namespace

TEST_F(TuioModule, StartsWithInputOnAndItsImageAsked)
{
    EXPECT_TRUE(t->tuio_in);
    EXPECT_TRUE(t->image_update);
    EXPECT_TRUE(t->image_clear);
    EXPECT_EQ(t->image_size_x, 512);
    EXPECT_EQ(t->image_channel_nb, 2);
    EXPECT_EQ(t->tuio_in_silent_frame_max_nb, 32);
    EXPECT_EQ(t->_params.nb, c_bdd_tuio::PARAM_NB);
}

TEST_F(TuioModule, CursorsFollowSetAndAlive)
{
    // Cursors count as soon as they are read, without an "fseq" to close a frame. A second set of
    // id 4 replaces the first, where the finger frames above ignore it.
    arrive(bundle({set(4, 0.25f, 0.75f), set(5, 0.5f, 0.5f), set(4, 0.3f, 0.75f)}));
    t->update();
    ASSERT_EQ(ids(), (std::vector<INT32>{4, 5}));
    EXPECT_FLOAT_EQ(t->cursors[0].x, 0.3f) << "a set of a known id overwrites it in place";
    EXPECT_FLOAT_EQ(t->cursors[0].y, 0.25f);
    EXPECT_FLOAT_EQ(t->cursors[0].accel, 0.3f);
    EXPECT_EQ(t->point_nb, 2);
    // Counts the messages and not the cursors, so the repeated set is in it.
    EXPECT_EQ(t->tuio_in_blk_received_nb, 3);
    arrive(cur({arg::s("alive"), arg::i(5)}));
    t->update();
    EXPECT_EQ(ids(), (std::vector<INT32>{5}));
    t->tuio_in_skip_alive = true;
    // "alive" without ids would end every cursor. With the skip on, 5 stays; the same message
    // empties the list once the skip is off.
    arrive(cur({arg::s("alive")}));
    t->update();
    EXPECT_EQ(ids(), (std::vector<INT32>{5}));
    t->tuio_in_skip_alive = false;
    arrive(cur({arg::s("alive")}));
    t->update();
    EXPECT_TRUE(t->cursors.empty()) << "alive without ids empties the list";
    {
        print_probe probe;
        arrive(cur({arg::s("wave")}));
        arrive(bundle({cur({arg::s("fseq"), arg::i(-1)}), message("/tuio/2Dobj", {arg::s("fseq"), arg::i(1)})}));
        t->update();
        EXPECT_TRUE(probe.has("TUIO c_bdd_tuio::osc_receive_tuio_2Dcur() unknown cmd : wave"));
        EXPECT_TRUE(probe.has("c_bdd_tuio::osc_process_message() TUIO address not implemented : 2Dobj"));
    }
}

TEST_F(TuioModule, CursorsNotFiniteAreDropped)
{
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        net_peer_errors_reset();
        print_probe probe;
        // Three sets, bad in x, in y and in the second speed. None is kept, and the three together
        // give one line.
        arrive(bundle({set(4, bad, 0.5f), set(5, 0.5f, bad),
                       cur({arg::s("set"), arg::i(6), arg::f(0.5f), arg::f(0.5f), arg::f(0), arg::f(bad), arg::f(0)})}));
        t->update();
        EXPECT_TRUE(t->cursors.empty()) << bad;
        EXPECT_EQ(t->point_nb, 0);
        EXPECT_EQ(probe.count("OSC received message : Not a finite number"), 1) << bad;
    }
    net_peer_errors_reset();
    arrive(set(4, 0.5f, 0.5f));
    t->update();
    // Id 4 was refused above for its value; with good numbers it is accepted.
    EXPECT_EQ(ids(), (std::vector<INT32>{4}));
}

TEST_F(TuioModule, SilentClientsAndClearEachFrame)
{
    arrive(set(1, 0.5f, 0.5f));
    t->update();
    // The update that read the set is not a silent one, so the count starts after it: 31 silent
    // updates keep the cursor and the next one reaches the limit of 32.
    for (int i = 0; i < 31; i++)
        t->update();
    EXPECT_EQ(t->point_nb, 1) << "still there after 31 silent updates";
    t->update();
    EXPECT_EQ(t->point_nb, 0) << "gone at the 32nd";

    t->tuio_in_clear_each_frame = true;
    std::vector<INT32> counts;
    for (int frame = 0; frame < 6; frame++) {
        // Packets come at every second update, so a list cleared each frame alternates between one
        // cursor and none.
        if (frame % 2 == 0)
            arrive(set(2, 0.5f, 0.5f));
        t->update();
        counts.push_back(t->point_nb);
    }
    EXPECT_EQ(counts, (std::vector<INT32>{1, 0, 1, 0, 1, 0}));

    t->tuio_in_clear_each_frame = false;
    t->tuio_in_silent_frame_max_nb = 0;
    arrive(set(3, 0.5f, 0.5f));
    t->update();
    // This holds even for the update that has just read the set of id 3.
    EXPECT_EQ(t->point_nb, 0) << "0 empties the list at every update";
}

TEST_F(TuioModule, ImageIsMadeAndPaintedAtTheCursors)
{
    c_img_2d img;
    t->image = &img;
    // A position becomes a pixel by multiplying with 512 and cutting the fraction. The first is at
    // column 256, row 128. The second gives column 512, one past the last, and is not painted. The
    // third gives -0.512, which cuts to 0 and not to -1, so it lands in the image.
    t->cursors = {{1, 0.5f, 0.25f, 0, 0, 0}, {2, 1.0f, 0.5f, 0, 0, 0}, {3, -0.001f, 0.0f, 0, 0, 0}};
    // The image starts empty; this call gives it its size and format before painting.
    t->update_image();
    EXPECT_EQ(img.width, 512);
    EXPECT_EQ(img.height, 512);
    EXPECT_EQ(img.format, qvk::c_pixel_format::make_format_from_channel_type(2, PIXEL_TYPE::UINT_8, 0));
    FLOAT32 c[4];
    img.get_color4r_from_xy_low(c, 256, 128);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    // Painting a cursor touches channel 0 and leaves the second one at zero.
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    img.get_color4r_from_xy_low(c, 511, 256);
    EXPECT_FLOAT_EQ(c[0], 0.0f) << "x = 1.0 is past the last column";
    img.get_color4r_from_xy_low(c, 0, 0);
    EXPECT_FLOAT_EQ(c[0], 1.0f) << "slightly below 0 truncates to column 0";
    // No cursor: channel 0 is cleared once.
    t->cursors.clear();
    t->update_image();
    img.get_color4r_from_xy_low(c, 256, 128);
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    EXPECT_TRUE(t->image_cleared);
    // The image dies at the end of this case, ahead of the module.
    t->image = nullptr;
}

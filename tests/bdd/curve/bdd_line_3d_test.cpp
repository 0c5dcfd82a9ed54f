// The networked 3D lines module: line numbers, restarts and trimming, the
// drawn range, the send queue and its blocks, and the received blocks with
// their refusals and counters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/curve/bdd_line_3d.h"
#include "bdd/curve/bdd_line_3d_master.h"
#include "base/print_probe.h"
#include "base/spy_fixture.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Every block the module sends, as its data bytes.
std::vector<std::vector<UINT8>> sent_blocks;
// Holds the word of the latest send only, and SetUp does not reset it, so it means something only
// after a send in the same test.
UINT32 sent_channel_word = 0;

// Stands in for the module's network send. The bytes are copied, so a block stays readable
// whatever the caller does with its buffer afterwards, and the 0 returned reports success.
INT32 capture_send(INT32, UINT32 channel_word, const void* data, INT32 len)
{
    const UINT8* bytes = static_cast<const UINT8*>(data);
    sent_blocks.emplace_back(bytes, bytes + len);
    sent_channel_word = channel_word;
    return 0;
}

// Runs each test with its own master and with the send function replaced. Both are reached through
// globals, so TearDown has to undo them or later tests would send into sent_blocks.
class Line3d : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        master = new c_bdd_line_3d_master();
        // Modules read their block size and sending switch from this instance and add to its
        // counters, so it is set before a test makes a module.
        c_bdd_line_3d_master::instance = master;
        saved_send = line_3d_net_sendto;
        line_3d_net_sendto = &capture_send;
        sent_blocks.clear();
    }
    void TearDown() override
    {
        line_3d_net_sendto = saved_send;
        delete master;  // clears the instance
        object_model_test::TearDown();
    }
    // The points lie on the x axis, so the distance between two of them is simply the difference
    // of their x values.
    static void push(c_bdd_line_3d& m, INT32 id, FLOAT32 x)
    {
        const FLOAT32 p[3] = {x, 0, 0};
        m.push_control_point_back(id, p);
    }
    // A block's data: header words then (x, line, count) records.
    struct record {
        FLOAT32 x;
        UINT16 line, count;
    };
    // The count n is written as given and is not taken from rs, so a test can build a header that
    // disagrees with its data. One record gives 16 + 16 = 32 bytes.
    static std::vector<UINT8> block(INT32 w0, INT32 channel, UINT32 opcode, INT32 n, const std::vector<record>& rs)
    {
        std::vector<UINT8> d(16 + 16 * rs.size());
        const INT32 words[4] = {w0, channel, (INT32)opcode, n};
        std::memcpy(d.data(), words, 16);
        for (size_t i = 0; i < rs.size(); ++i) {
            // The record is three floats and two 16-bit numbers, 12 + 4 = 16 bytes, which is the
            // stride used here and in the size above.
            const c_bdd_line_3d::send_record r = {rs[i].x, 0, 0, rs[i].line, rs[i].count};
            std::memcpy(d.data() + 16 + 16 * i, &r, 16);
        }
        return d;
    }
    c_bdd_line_3d_master* master = nullptr;
    INT32 (*saved_send)(INT32, UINT32, const void*, INT32) = nullptr;
};

}  // namespace

// A record whose point is no number changes no line; the records beside it
// are applied.
TEST_F(Line3d, ReceivedPointsThatAreNotNumbersAreDropped)
{
    c_bdd_line_3d m;
    m.channel_id = 5;
    // The first update enters the module in the channel table; before it, a block for channel 5
    // would be refused.
    m.update();
    for (const FLOAT32 bad : {std::nanf(""), INFINITY, -INFINITY}) {
        m.lines.realloc();
        const auto b = block(0, 5, 0x01014201u, 3, {{0.1f, 3, 1}, {bad, 3, 2}, {bad, 4, 1}});
        print_probe probe;
        EXPECT_EQ(c_bdd_line_3d::receive_block(b.data(), (INT32)b.size(), 0), 0);
        EXPECT_EQ(m.get_point_nb_of(3), 1) << bad;
        EXPECT_EQ(m.get_point_nb_of(4), 0) << bad;
        EXPECT_EQ(m.find_line(4), nullptr) << "no line made for it";
        const FLOAT32* p = m.find_line(3)->points;
        EXPECT_FLOAT_EQ(p[0], 0.1f);
    }
}

TEST_F(Line3d, LineNumbersWrapAndFarPointsRestart)
{
    c_bdd_line_3d m;
    push(m, 0, 0);
    push(m, 10000, 0);
    EXPECT_EQ(m.get_point_nb_of(9999), 1);
    EXPECT_EQ(m.get_point_nb_of(1), 1);
    push(m, 1, 0.5f);
    EXPECT_EQ(m.get_point_nb_of(1), 2);
    push(m, 1, 2.0f);  // 1.5 from the last point
    EXPECT_EQ(m.get_point_nb_of(1), 1);
    EXPECT_EQ(m.get_line_length(1), 0);
}

// The pushed point makes four, at 0, 0.5, 1 and 1.5. A bound of 0.5 leaves the last two, 0 leaves
// only the new point, 10 trims nothing and a negative bound empties the line. The call returns the
// length after trimming.
TEST_F(Line3d, LengthBoundTrimsFromTheStart)
{
    const struct {
        FLOAT32 len_max;
        INT32 points;
        FLOAT64 length;
    } rows[] = {{0, 1, 0}, {0.5f, 2, 0.5}, {10, 4, 1.5}, {-1, 0, 0}};
    for (const auto& r : rows) {
        c_bdd_line_3d m;
        for (FLOAT32 x : {0.f, 0.5f, 1.f})
            push(m, 3, x);
        const FLOAT32 p[3] = {1.5f, 0, 0};
        EXPECT_DOUBLE_EQ(m.push_control_point_back_len_max(3, p, r.len_max), r.length) << r.len_max;
        EXPECT_EQ(m.get_point_nb_of(3), r.points) << r.len_max;
    }
}

TEST_F(Line3d, DrawnRangeFollowsTheParameters)
{
    const struct {
        UINT32 begin, end;
        FLOAT32 s0, s1;
        bool all, selected;
        INT32 first, last;
        FLOAT32 first_s0, last_s1;
    } rows[] = {
        {20, 10, 0, 1, false, false, 10, 20, 0, 1},
        {4, 5, 1, 0.5f, false, false, 5, 5, 0, 0.5f},
        {4, 6, 0.25f, 0, false, false, 4, 5, 0.25f, 1},
        {7, 7, 0.2f, 0.8f, false, false, 7, 7, 0.2f, 0.8f},
        {7, 9, 0.2f, 0.8f, true, false, 1, 9999, 0, 1},
        {7, 9, 0, 1, false, true, 3, 3, 0, 1},
    };
    for (const auto& r : rows) {
        c_bdd_line_3d m;
        m.dataset_id = 3;
        m.update();  // the current line becomes 3
        m.draw_dataset_begin = r.begin;
        m.draw_dataset_end = r.end;
        m.draw_s_begin = r.s0;
        m.draw_s_end = r.s1;
        m.draw_all_curves = r.all;
        m.draw_selected = r.selected;
        m.update();
        EXPECT_EQ(m.range_first, r.first) << r.begin << " " << r.end;
        EXPECT_EQ(m.range_last, r.last) << r.begin << " " << r.end;
        EXPECT_FLOAT_EQ(m.first_s_begin, r.first_s0) << r.begin;
        EXPECT_FLOAT_EQ(m.last_s_end, r.last_s1) << r.begin;
    }
}

TEST_F(Line3d, EraseAllEmptiesAndSelectsAgainNextUpdate)
{
    c_bdd_line_3d m;
    m.draw_selected = true;
    m.update();
    push(m, 1, 0);
    push(m, 1, 0.5f);
    // The flag is a request for one erase: the update that carries it out clears it, so points
    // pushed later are not erased again.
    m.erase_all = true;
    m.update();
    EXPECT_FALSE(m.erase_all);
    EXPECT_EQ(m.get_point_nb_of(1), 0);
    EXPECT_EQ(m.range_first, -1);  // nothing drawn this frame
    // The erasing update leaves no line to draw; it takes this further one to choose the current
    // line again.
    m.update();
    EXPECT_EQ(m.cur_line, 1);
}

// The queue leaves by itself when it reaches the threshold, and an update sends what remains. Of
// 90 points, 84 go during the pushes and 6 at the update.
TEST_F(Line3d, EightyFourthPushSendsAFullBlock)
{
    c_bdd_line_3d m;
    m.net_out = true;
    // The two channels differ on purpose: 77 goes to the send function as its channel word, while
    // 5 travels in the block's header to name the receiving module's channel.
    m.net_channel_id = 77;
    m.channel_id = 5;
    m.update();
    EXPECT_EQ(m.send_threshold, 84);
    // Alternating between 0 and 0.5 keeps each point near the one before, so the line never
    // restarts.
    for (INT32 i = 0; i < 90; ++i)
        push(m, 2, (FLOAT32)(i % 2) * 0.5f);
    ASSERT_EQ(sent_blocks.size(), 1u);
    ASSERT_EQ(sent_blocks[0].size(), 16u + 1344u);
    EXPECT_EQ(sent_channel_word, 77u);
    INT32 words[4];
    std::memcpy(words, sent_blocks[0].data(), 16);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 5);  // "Same": the module's own channel
    EXPECT_EQ((UINT32)words[2], 0x01014201u);
    EXPECT_EQ(words[3], 84);
    // The header and the records together: 16 + 84 * 16 = 1360 bytes.
    EXPECT_EQ(m.memory_size, 1360);
    m.update();  // the other six leave
    ASSERT_EQ(sent_blocks.size(), 2u);
    EXPECT_EQ(sent_blocks[1].size(), 16u + 6 * 16u);
    EXPECT_EQ(m.blk_nb_out, 2);
    EXPECT_EQ(master->blk_nb_out, 2);
}

// Every send of the queue, at the threshold, at the update and with the
// sending switched off, is one profiling range, closed before the next.
TEST_F(Line3d, EverySendIsAProfilingRange)
{
    // The entry points are bound before the switches are updated, and the call list is cleared
    // after that, so only calls made from here on are counted.
    capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
    nsight_active = true;
    spy::update_switches();
    fake_calls.clear();
    c_bdd_line_3d m;
    m.net_out = true;
    m.update();  // nothing queued yet
    for (INT32 i = 0; i < 86; ++i)
        push(m, 1, 0);  // the 84th sends
    m.update();         // the last two
    master->net_out_active = false;
    push(m, 1, 0);
    m.update();  // dropped
    // The module's other ranges (its creation, its allocations) aside.
    INT32 sends = 0, depth = 0;
    // Depth follows pushes and pops of every range, not just the sends. It must be 0 when a send
    // opens, so a send may not sit inside an update's range, and 0 at the end, so no range stays
    // open.
    for (const fake_call& call : fake_calls) {
        if (call.kind == 'P') {
            if (call.message == "line_3d::send()") {
                EXPECT_EQ(depth, 0) << "a send inside another range";
                sends++;
            }
            depth++;
        } else if (call.kind == 'p') {
            depth--;
        }
    }
    // The profiling state is global, so it is put back here for the tests that follow.
    nsight_active = false;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
    EXPECT_EQ(depth, 0);
    // Two blocks but four ranges: the 84th push and the second update send a block each, while the
    // first update, with an empty queue, and the last, with sending off, open a range and send
    // nothing.
    EXPECT_EQ(sent_blocks.size(), 2u);
    EXPECT_EQ(sends, 4);
}

TEST_F(Line3d, BlockSizeSetsTheThreshold)
{
    // The wanted values fit (size - 144) / 16, rounded down and capped at 84. A size of 1024 gives
    // 880 / 16 = 55, 1488 gives exactly 84, and 1480 gives 83.5, so 83.
    const struct {
        INT32 size, want;
    } rows[] = {{32768, 84}, {1024, 55}, {1488, 84}, {1480, 83}};
    for (const auto& r : rows) {
        // The threshold is worked out in update(), so the size has to be set before it.
        master->net_out_blk_size_max = r.size;
        c_bdd_line_3d m;
        m.update();
        EXPECT_EQ(m.send_threshold, r.want) << r.size;
    }
}

TEST_F(Line3d, SendingOffDropsTheQueue)
{
    // The master's switch wins over the module's own net_out. The queue is still emptied, at the
    // 84th push and again at the update for the 85th point, so it cannot grow while sending is
    // off.
    master->net_out_active = false;
    c_bdd_line_3d m;
    m.net_out = true;
    m.update();
    for (INT32 i = 0; i < 85; ++i)
        push(m, 1, 0);
    m.update();
    EXPECT_TRUE(sent_blocks.empty());
    EXPECT_TRUE(m.send_queue.empty());
    EXPECT_EQ(m.blk_nb_out, 0);
}

TEST_F(Line3d, DeallocKeepsTheSendBuffer)
{
    c_bdd_line_3d m;
    m.net_out = true;
    m.update();
    push(m, 1, 0);
    // Neither alloc() nor update() follows, so the later pushes rely on the send buffer and
    // threshold that dealloc() leaves in place.
    m.dealloc();
    EXPECT_EQ(m.cur_line, -1);
    for (INT32 i = 0; i < 84; ++i)
        push(m, 1, 0);
    EXPECT_EQ(sent_blocks.size(), 1u);
}

TEST_F(Line3d, ReceivedBlocksReachTheirChannel)
{
    c_bdd_line_3d m;
    m.channel_id = 9;
    EXPECT_EQ(c_bdd_line_3d::receive_block(block(0, 9, 0x01014201u, 0, {}).data(), 16, 0),
              c_bdd_line_3d::ERR_DATA_SKIPPED);  // not registered before its first update
    m.update();
    const auto b = block(0, 9, 0x01014201u, 3, {{0, 0, 1}, {0.5f, 0, 2}, {0.75f, 7, 1}});
    EXPECT_EQ(c_bdd_line_3d::receive_block(b.data(), (INT32)b.size(), 0), 0);
    EXPECT_EQ(m.get_point_nb_of(9999), 2);  // line 0 is 9999
    EXPECT_EQ(m.get_point_nb_of(7), 1);
    EXPECT_DOUBLE_EQ(m.get_line_length(9999), 0.5);
    // The sender's count trims the receiver's line; a count 0 empties it.
    const auto trim = block(0, 9, 0x01014201u, 1, {{1.0f, 9999, 2}});
    EXPECT_EQ(c_bdd_line_3d::receive_block(trim.data(), (INT32)trim.size(), 0), 0);
    EXPECT_EQ(m.get_point_nb_of(9999), 2);
    EXPECT_DOUBLE_EQ(m.get_line_length(9999), 0.5);
    const auto empty = block(0, 9, 0x01014201u, 1, {{1.0f, 9999, 0}});
    EXPECT_EQ(c_bdd_line_3d::receive_block(empty.data(), (INT32)empty.size(), 0), 0);
    EXPECT_EQ(m.get_point_nb_of(9999), 0);
    const auto none = block(0, 9, 0x01014201u, 0, {});
    EXPECT_EQ(c_bdd_line_3d::receive_block(none.data(), (INT32)none.size(), 0), 0);
    // The four accepted blocks, the one without records included. The block refused before the
    // first update is not among them.
    EXPECT_EQ(m.blk_nb_in, 4);
    EXPECT_EQ(master->blk_nb_in_processed, 4);
    EXPECT_TRUE(m.send_queue.empty());  // received points are not relayed
}

TEST_F(Line3d, RefusedBlocksChangeNoLine)
{
    c_bdd_line_3d m;
    m.channel_id = 4;
    m.update();
    const std::vector<record> one = {{0.25f, 1, 1}};
    // A channel of 0, of 129 or without a module answers -8. A malformed block answers -7: a wrong
    // opcode, a first word other than 0, a record count that does not fit the data, or a length
    // below the 16-byte header.
    const struct {
        std::vector<UINT8> data;
        INT32 len;  // -1: the data's size
        INT32 want;
        const char* message;
    } rows[] = {
        {block(0, 0, 0x01014201u, 1, one), -1, -8, nullptr},
        {block(0, 129, 0x01014201u, 1, one), -1, -8, nullptr},
        {block(0, 12, 0x01014201u, 1, one), -1, -8, nullptr},
        {block(0, 4, 0x01024201u, 1, one), -1, -7, "Unknown opcode for BLK_LINE_3D : 2"},
        {block(0, 4, 0x01014301u, 1, one), -1, -7, "Unknown opcode for BLK_LINE_3D : 0"},
        {block(3, 4, 0x01014201u, 1, one), -1, -7, nullptr},
        {block(0, 4, 0x01014201u, 2, one), -1, -7, nullptr},
        {block(0, 4, 0x01014201u, -1, one), -1, -7, nullptr},
        {block(0, 4, 0x01014201u, 85, one), -1, -7, nullptr},
        {block(0, 4, 0x01014201u, 1, one), 12, -7, nullptr},
    };
    INT32 in = 0;
    for (const auto& r : rows) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const INT32 got =
            c_bdd_line_3d::receive_block(r.data.data(), r.len < 0 ? (INT32)r.data.size() : r.len, 0);
        const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        ++in;
        EXPECT_EQ(got, r.want) << in;
        if (r.message) {
            EXPECT_NE(out.find(r.message), std::string::npos) << out;
        }
    }
    EXPECT_EQ(m.get_point_nb_of(1), 0);
    // The module counts only blocks it accepts, while the master counts every arrival. With none
    // processed, the master's update reports all ten as errors.
    EXPECT_EQ(m.blk_nb_in, 0);
    EXPECT_EQ(master->blk_nb_in, in);
    EXPECT_EQ(master->blk_nb_in_processed, 0);
    master->update();
    EXPECT_EQ(master->blk_nb_in_error, in);
}

TEST_F(Line3d, DestroyedModuleLeavesTheChannelTable)
{
    {
        c_bdd_line_3d m;
        m.channel_id = 6;
        m.update();
        EXPECT_EQ(c_bdd_line_3d::channel_module(6), &m);
        // A changed channel takes effect at the next update, which frees the old entry as well as
        // filling the new one.
        m.channel_id = 8;
        m.update();
        EXPECT_EQ(c_bdd_line_3d::channel_module(6), nullptr);
        EXPECT_EQ(c_bdd_line_3d::channel_module(8), &m);
    }
    // The table holds plain pointers, so the destructor must clear the module's entry or a later
    // block for channel 8 would reach a dead object.
    EXPECT_EQ(c_bdd_line_3d::channel_module(8), nullptr);
}

TEST_F(Line3d, ModuleHasItsRows)
{
    c_bdd_line_3d m;
    // A row added to or removed from the module has to change PARAM_NB with it.
    ASSERT_EQ(m._params.nb, c_bdd_line_3d::PARAM_NB);
    const char* names[] = {"channel_id", "dataset_id", "net_send", "channel_id_dst", "blk_point_max_to_send",
                           "Master->"};
    for (const char* name : names) {
        bool found = false;
        for (INT32 i = 0; i < m._params.nb; ++i)
            found = found || std::string(m._params.get_param(i)->get_name()) == name;
        EXPECT_TRUE(found) << name;
    }
}

// The two titles "Draw..." and "Net..." are open groups (the dialog shows
// their rows at once).
TEST_F(Line3d, DrawAndNetTitlesAreOpenGroups)
{
    c_bdd_line_3d m;
    for (const char* name : {"Draw...", "Net..."}) {
        c_param* p = m._params.get_param_by_name(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->get_type(), param_type::Group) << name;
    }
}

// The class's line accessors: each wraps the line number, answers zeros or
// null for an absent line, and reads or writes through the line's own
// operations with their messages.
TEST_F(Line3d, LineAccessorsWrapAndAnswerNothingForAbsentLines)
{
    c_bdd_line_3d m;
    for (FLOAT32 x : {0.0f, 0.5f, 1.0f})
        push(m, 3, x);
    push(m, 9999, 0.25f);  // one point
    // Filled with 9 so that a call which wrote nothing would show.
    FLOAT32 p[3] = {9, 9, 9}, d[3] = {9, 9, 9};
    m.get_pos(3, 0.5, p);
    EXPECT_FLOAT_EQ(p[0], 0.5f);
    m.get_dir(3, 0.25, d);
    EXPECT_FLOAT_EQ(d[0], 1.0f);
    m.get_pos_dir(10002, 1.0, p, d);  // wraps to line 3
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(d[0], 1.0f);
    m.get_pos(0, 0.5, p);  // line 9999: one point, below two
    EXPECT_EQ(p[0], 0.0f);
    m.get_pos(7, 0.5, p);  // absent
    EXPECT_EQ(p[0], 0.0f);

    // get_control_point() and set_control_point() work on the current line, while the _of forms
    // take a line number. Both give the same address for the same point, so neither returns a
    // copy.
    m.set_cur_line(3);
    ASSERT_NE(m.get_control_point(2), nullptr);
    EXPECT_FLOAT_EQ(m.get_control_point(2)[0], 1.0f);
    EXPECT_EQ(m.get_control_point_of(10002, 1), m.get_control_point(1));
    const FLOAT32 q[3] = {0.5f, 0.25f, 0};
    m.set_control_point(0, q);
    EXPECT_FLOAT_EQ(m.get_control_point_of(3, 0)[1], 0.25f);
    m.set_control_point_of(3, 1, q);
    EXPECT_FLOAT_EQ(m.get_control_point_of(3, 1)[1], 0.25f);
    {
        print_probe probe;
        EXPECT_EQ(m.get_control_point(3), nullptr);
        EXPECT_TRUE(probe.has("c_line_3d::get_control_point() control points index 3 don't exist"));
        EXPECT_EQ(m.get_control_point_of(7, 0), nullptr) << "an absent line";
    }
    m.remove_first_point(3);
    EXPECT_EQ(m.get_point_nb_of(3), 2);
    // The lengths again from the segments left (a point set leaves them).
    EXPECT_NEAR(m.get_line_length(3), 0.5, 1e-6);
    m.clear_line(10002);
    EXPECT_EQ(m.get_point_nb_of(3), 0);
    {
        print_probe probe;
        EXPECT_EQ(m.get_control_point(0), nullptr);
        EXPECT_TRUE(probe.has("c_line_3d::get_control_point() no control points"));
    }
    m.clear_line(7);           // absent: nothing
    m.remove_first_point(7);

    // alloc: the send buffer ready again with its counters at 0.
    m.blk_nb_out = 4;
    m.blk_nb_in = 5;
    m.memory_size = 6;
    m.send_threshold = 2;
    m.dealloc();
    m.alloc();
    // Room for a full block is reserved at once, so pushes up to the largest threshold do not make
    // the queue allocate.
    EXPECT_GE(m.send_queue.capacity(), (size_t)c_bdd_line_3d::SEND_RECORD_MAX);
    EXPECT_TRUE(m.send_queue.empty());
    EXPECT_EQ(m.blk_nb_out, 0);
    EXPECT_EQ(m.blk_nb_in, 0);
    EXPECT_EQ(m.memory_size, 0);
    EXPECT_EQ(m.send_threshold, c_bdd_line_3d::SEND_RECORD_MAX);
}

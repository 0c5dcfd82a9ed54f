// The data-list framing of blob and boid lists: the words of hand-written blocks,
// the receiver's publication rules and bounds, and lists sent through a
// looped-back link and rebuilt on the other side.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/mem.h"
#include "base/print_probe.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/point/bdd_blob.h"
#include "bdd/simulation/simulation_modules.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_data.h"
#include "net/net_link.h"
#include "net/obj_command.h"
#include "object/command.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/object_model_fixture.h"

namespace {

std::vector<UINT32> words_of(std::initializer_list<UINT32> w)
{
    return std::vector<UINT32>(w);
}

UINT32 fw(FLOAT32 f)
{
    UINT32 w = 0;
    std::memcpy(&w, &f, 4);
    return w;
}

void feed(c_net_blob_receiver& r, const std::vector<UINT32>& words)
{
    r.do_receive(reinterpret_cast<const char*>(words.data()), static_cast<INT32>(words.size() * 4));
}

TEST(NetData, HandWrittenBlocks)
{
    c_net_blob_receiver r;
    // One blob: centre (0.5, 0.5), 0.2 x 0.1, extra value 7.
    feed(r, words_of({0x42000001, 0x42000000, 0x42000018, 5, fw(0.5f), fw(0.5f), fw(0.2f), fw(0.1f), fw(7.0f),
                      0x42000002}));
    ASSERT_TRUE(r.ready);
    ASSERT_EQ(1u, r.front->size());
    const c_blob& b = r.front->front();
    EXPECT_EQ(5, b.id);
    EXPECT_TRUE(b.valid);
    EXPECT_FLOAT_EQ(0.4f, b.x_min);
    EXPECT_FLOAT_EQ(0.45f, b.y_min);
    EXPECT_FLOAT_EQ(0.6f, b.x_max);
    EXPECT_FLOAT_EQ(0.55f, b.y_max);
    EXPECT_FLOAT_EQ(7.0f, b.extra_a);
    EXPECT_FLOAT_EQ(0.001f, b.contour.precision);
    EXPECT_FALSE(r.receiving);

    // A list in two blocks publishes once, at END.
    r.ready = 0;
    feed(r, words_of({0x42000001, 0x42000000, 0x42000018, 1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(r.ready);
    EXPECT_EQ(1u, r.front->size());  // the previous list stays until then
    feed(r, words_of({0x42000004, 2, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0x42000002}));
    EXPECT_TRUE(r.ready);
    ASSERT_EQ(3u, r.front->size());
    EXPECT_EQ(3, (*r.front)[2].id);

    // An empty list.
    feed(r, words_of({0x42000003}));
    EXPECT_TRUE(r.front->empty());
}

TEST(NetData, RefusedBlocks)
{
    struct refused_case {
        std::vector<UINT32> words;
        const char* line;  // null: silent
        bool publishes;
    };
    const refused_case cases[] = {
        {words_of({0x42000004, 9, 0, 0, 0, 0, 0, 0x42000002}), nullptr, false},  // CONTINUE before BEGIN
        {words_of({0x42000001, 0x42000001, 0x42000018, 0x42000002}), "receive version 1 when expecting version 0",
         true},
        {words_of({0x42000001, 0x42000000, 0x4200001C, 0x42000002}), "when expecting size 24", true},
        {words_of({0x42000009}), "bad net code 0x42000009", false},
        {words_of({0x12345678}), "this is not a net code 0x12345678", false},
    };
    for (const refused_case& c : cases) {
        c_net_blob_receiver r;
        feed(r, words_of({0x42000001, 0x42000000, 0x42000018, 4, 0, 0, 0, 0, 0, 0x42000002}));
        r.ready = 0;
        print_probe probe;
        feed(r, c.words);
        if (c.line) {
            EXPECT_TRUE(probe.has(c.line)) << c.line;
        }
        EXPECT_EQ(c.publishes, r.ready != 0);
        EXPECT_EQ(c.publishes ? 0u : 1u, r.front->size());
    }
}

TEST(NetData, ReceiversAreBounded)
{
    net_blob_receivers receivers;
    for (INT32 i = 0; i < NET_DATA_RECEIVERS_MAX; i++)
        ASSERT_NE(nullptr, receivers.find_or_create((1u << 16) + static_cast<UINT32>(i)));
    EXPECT_EQ(receivers.find_or_create(1u << 16), receivers.find_or_create(1u << 16));
    EXPECT_EQ(nullptr, receivers.find_or_create(99u << 16));

    // A list longer than the bound keeps its first items.
    c_net_blob_receiver r;
    std::vector<UINT32> words = {0x42000001, 0x42000000, 0x42000018};
    for (INT32 i = 0; i < NET_DATA_ITEMS_MAX + 10; i++)
        for (UINT32 w : {static_cast<UINT32>(i), 0u, 0u, 0u, 0u, 0u})
            words.push_back(w);
    words.push_back(0x42000002);
    feed(r, words);
    ASSERT_TRUE(r.ready);
    EXPECT_EQ(static_cast<size_t>(NET_DATA_ITEMS_MAX), r.front->size());
}

void feed_boids(c_net_boid_receiver& r, const std::vector<UINT32>& words)
{
    r.do_receive(reinterpret_cast<const char*>(words.data()), static_cast<INT32>(words.size() * 4));
}

// A blob or boid record holding a value that is no number is dropped, told
// once; the records beside it arrive.
TEST(NetData, RecordsNotFiniteAreDropped)
{
    const UINT32 nan = fw(std::nanf("")), inf = fw(INFINITY);
    print_probe probe;
    for (int k = 1; k < NET_DATA_BLOB_WORDS; k++) {
        c_net_blob_receiver r;
        std::vector<UINT32> bad = {9, fw(0.5f), fw(0.5f), fw(0.1f), fw(0.1f), 0};
        bad[static_cast<size_t>(k)] = k % 2 ? nan : inf;
        std::vector<UINT32> w = {0x42000001, 0x42000000, 0x42000018, 5, fw(0.5f), fw(0.5f), fw(0.2f), fw(0.1f), 0};
        w.insert(w.end(), bad.begin(), bad.end());
        w.push_back(0x42000002);
        feed(r, w);
        ASSERT_TRUE(r.ready) << k;
        ASSERT_EQ(1u, r.front->size()) << k;
        EXPECT_EQ(5, r.front->front().id);
    }
    {
        // Finite values whose box is not (found by the fuzz target).
        c_net_blob_receiver r;
        feed(r, words_of({0x42000001, 0x42000000, 0x42000018, 5, fw(0.5f), fw(0.5f), fw(0.2f), fw(0.1f), 0, 6,
                          fw(3e38f), fw(0.5f), fw(3e38f), fw(0.1f), 0, 7, fw(0.5f), fw(-3e38f), fw(0.1f), fw(-3e38f),
                          0, 0x42000002}));
        ASSERT_TRUE(r.ready);
        ASSERT_EQ(1u, r.front->size());
        EXPECT_EQ(5, r.front->front().id);
    }
    for (int k = 1; k < NET_DATA_BOID_WORDS; k++) {
        c_net_boid_receiver r;
        std::vector<UINT32> w = {0x42000001, 0x42000000, 0x4200001C, 3, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0};
        w[static_cast<size_t>(10 + k)] = k % 2 ? inf : nan;
        w.push_back(0x42000002);
        r.do_receive(reinterpret_cast<const char*>(w.data()), static_cast<INT32>(w.size() * 4));
        ASSERT_TRUE(r.ready) << k;
        ASSERT_EQ(1u, r.front->size()) << k;
        EXPECT_EQ(3u, r.front->front().id);
    }
    // Said in full once per kind; the count line of the first, told before
    // the second, begins with the line it counts.
    const int counts = probe.count("is not a finite number: the record is dropped (repeated ");
    EXPECT_EQ(probe.count("a received record holds a value that is not a finite number") - counts, 2)
        << "once per kind";
    EXPECT_EQ(counts, 1);
}

TEST(NetData, HandWrittenBoidBlocks)
{
    c_net_boid_receiver r;
    // Boid 0x01000005: velocity (1, -2, 0.5), position (10, 20, -30).
    feed_boids(r, words_of({0x42000001, 0x42000000, 0x4200001C, 0x01000005, fw(1.f), fw(-2.f), fw(0.5f), fw(10.f),
                            fw(20.f), fw(-30.f), 0x42000002}));
    ASSERT_TRUE(r.ready);
    ASSERT_EQ(1u, r.front->size());
    const c_boid& b = r.front->front();
    EXPECT_EQ(0x01000005u, b.id);
    EXPECT_FLOAT_EQ(-2.f, b.speed[1]);
    EXPECT_FLOAT_EQ(0.5f, b.speed[2]);
    EXPECT_FLOAT_EQ(10.f, b.pos[0]);
    EXPECT_FLOAT_EQ(-30.f, b.pos[2]);
    EXPECT_EQ(0u, b.flags);
    EXPECT_EQ(nullptr, b.boids);

    struct boid_case {
        std::vector<UINT32> words;
        const char* line;  // null: silent
        bool publishes;
        size_t size;  // of the front list afterwards
    };
    const boid_case cases[] = {
        // a blob-sized list is refused, published empty
        {words_of({0x42000001, 0x42000000, 0x42000018, 0x42000002}), "when expecting size 28", true, 0},
        {words_of({0x42000003}), nullptr, true, 0},
        // a trailing part shorter than a record is left out, END still read
        {words_of({0x42000001, 0x42000000, 0x4200001C, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0x42000002}), nullptr, false, 1},
        {words_of({0x42000001, 0x42000000, 0x4200001C, 1, 0, 0, 0, 0, 0, 0, 0x42000002}), nullptr, true, 1},
        {words_of({0x42000007}), "c_boid>::do_receive() bad net code 0x42000007", false, 1},
    };
    for (const boid_case& c : cases) {
        c_net_boid_receiver one;
        feed_boids(one, words_of({0x42000001, 0x42000000, 0x4200001C, 9, 0, 0, 0, 0, 0, 0, 0x42000002}));
        one.ready = 0;
        print_probe probe;
        feed_boids(one, c.words);
        if (c.line) {
            EXPECT_TRUE(probe.has(c.line)) << c.line;
        }
        EXPECT_EQ(c.publishes, one.ready != 0) << c.words.size();
        EXPECT_EQ(c.size, one.front->size()) << c.words.size();
    }
}

// Two hubs on loopback: the first sends on its link 0 to the second's
// receiving link 0.
class NetDataLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        net_blk_lost_table_reset();
        for (c_net** h : {&hub_b, &hub_a}) {
            *h = new c_net();
            (*h)->active = true;
            (*h)->running = true;
            (*h)->use_ip_as_host_id = false;
        }
        hub_a->host_id = 3;
        hub_b->host_id = 4;
        c_net_link* in = ready(hub_b);
        in->port_nb = 0;
        ASSERT_EQ(0, in->start());
        c_net_link* out = ready(hub_a);
        out->port_nb = 0;
        out->udp_send_only = true;
        out->port_nb_udp_dst = in->receive_port();
        ASSERT_EQ(0, out->start());
        sender.hub = hub_a;
        receiver.hub = hub_b;
        receiver.receive = 1;
        sender.channel = receiver.channel = 3;
        sender.channel_sub = 2;
    }
    void TearDown() override
    {
        for (c_net* h : {hub_a, hub_b}) {
            h->deactivate();
            delete h;
        }
        object_model_stop();
    }
    static c_net_link* ready(c_net* hub)
    {
        c_net_link* link = hub->links[0];
        link->active = true;
        link->enabled = true;
        link->dst_ip = "127.0.0.1";
        return link;
    }
    // Waits for `count` blocks to be stored by the second hub.
    bool arrived(INT32 count)
    {
        for (int i = 0; i < 300; i++) {
            if (hub_b->received_count() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    c_net* hub_a = nullptr;
    c_net* hub_b = nullptr;
    c_net_buf_obj sender;
    c_net_buf_obj receiver;
};

TEST_F(NetDataLoop, EmptyListIsOneWord)
{
    sender.send_items({});
    ASSERT_TRUE(arrived(1));
    c_net_blk* blk = hub_b->take_data_block(3);
    ASSERT_NE(nullptr, blk);
    ASSERT_EQ(4, blk->len);
    UINT32 word = 0;
    std::memcpy(&word, blk->data, 4);
    EXPECT_EQ(0x42000003u, word);
    EXPECT_EQ(2, blk->channel_high);
    EXPECT_EQ(3, blk->sender_id);
    hub_b->give_back_block(blk);
    EXPECT_EQ(nullptr, hub_b->take_data_block(3));
}

TEST_F(NetDataLoop, ListsTravelInSeveralBlocks)
{
    hub_a->blk_size_max = 256;
    std::vector<c_blob> sent(50);
    for (INT32 i = 0; i < 50; i++) {
        sent[static_cast<size_t>(i)].id = 100 + i;
        sent[static_cast<size_t>(i)].set_center_box(0.01f * static_cast<FLOAT32>(i), 0.5f, 0.1f, 0.05f);
        sent[static_cast<size_t>(i)].extra_a = static_cast<FLOAT32>(i);
    }
    sender.send_items(sent);
    // 50 records of 24 bytes, cut past 92 bytes: 13 blocks.
    ASSERT_TRUE(arrived(13));
    net_blob_receivers receivers;
    std::vector<c_blob> out;
    net_blobs_receive(receiver, receivers, out);
    ASSERT_EQ(50u, out.size());
    for (INT32 i = 0; i < 50; i++) {
        EXPECT_EQ(100 + i, out[static_cast<size_t>(i)].id);
        EXPECT_FLOAT_EQ(static_cast<FLOAT32>(i), out[static_cast<size_t>(i)].extra_a);
        EXPECT_NEAR(0.2f, out[static_cast<size_t>(i)].x_max - out[static_cast<size_t>(i)].x_min, 1e-6);
    }
    EXPECT_EQ(1u, receivers.by_key.size());
    // Nothing is taken while the receive flag is off.
    sender.send_items(sent);
    receiver.receive = 0;
    out.clear();
    net_blobs_receive(receiver, receivers, out);
    EXPECT_TRUE(out.empty());
}

// Boids travel in several blocks; the receive hands out the new list once,
// in order, with the ids, velocities and positions sent.
TEST_F(NetDataLoop, BoidListsTravelAndAreHandedOutOnce)
{
    hub_a->blk_size_max = 256;
    std::vector<c_boid> sent(30);
    std::vector<c_boid*> sent_ptr;
    for (INT32 i = 0; i < 30; i++) {
        c_boid& b = sent[static_cast<size_t>(i)];
        b.id = 0x02000000u + static_cast<UINT32>(i);
        b.speed[0] = static_cast<FLOAT32>(i);
        b.pos[2] = -static_cast<FLOAT32>(i);
        sent_ptr.push_back(&b);
    }
    sender.send_items(sent_ptr.data(), 30);
    // 30 records of 28 bytes, cut past 92 bytes: 3 records, then 4 per block: 8 blocks.
    ASSERT_TRUE(arrived(8));
    net_boid_receivers receivers;
    std::vector<c_boid> out;
    ASSERT_TRUE(net_boids_receive(receiver, receivers, out));
    ASSERT_EQ(out.size(), 30u);
    for (INT32 i = 0; i < 30; i++) {
        const c_boid& b = out[static_cast<size_t>(i)];
        EXPECT_EQ(0x02000000u + static_cast<UINT32>(i), b.id);
        EXPECT_FLOAT_EQ(static_cast<FLOAT32>(i), b.speed[0]);
        EXPECT_FLOAT_EQ(-static_cast<FLOAT32>(i), b.pos[2]);
    }
    // Nothing new since: no list handed out.
    out.clear();
    EXPECT_FALSE(net_boids_receive(receiver, receivers, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(NetDataLoop, EmptyBoidListIsOneWord)
{
    sender.send_items(static_cast<c_boid* const*>(nullptr), 0);
    ASSERT_TRUE(arrived(1));
    c_net_blk* blk = hub_b->take_data_block(3);
    ASSERT_NE(nullptr, blk);
    ASSERT_EQ(4, blk->len);
    UINT32 word = 0;
    std::memcpy(&word, blk->data, 4);
    EXPECT_EQ(0x42000003u, word);
    hub_b->give_back_block(blk);
}

// A block kept from a peer that is no longer allowed is dropped unread.
TEST_F(NetDataLoop, BlocksOfPeersNotAllowedAreDropped)
{
    std::vector<c_blob> one(1);
    one[0].id = 77;
    sender.send_items(one);
    ASSERT_TRUE(arrived(1));
    {
        c_net_blk* blk = hub_b->take_data_block(3);
        ASSERT_NE(nullptr, blk);
        blk->sender = "10.11.12.13";
        hub_b->store_block(blk);
    }
    net_blob_receivers receivers;
    std::vector<c_blob> out;
    net_blobs_receive(receiver, receivers, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(receivers.by_key.empty());
    EXPECT_EQ(nullptr, hub_b->take_data_block(3));  // handed back, not kept

    // The same block from loopback is read.
    sender.send_items(one);
    ASSERT_TRUE(arrived(1));
    net_blobs_receive(receiver, receivers, out);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(77, out[0].id);
}

// Two blob modules, one per hub: what the first holds and sends, the second
// takes at its update, and keeps while its sender says nothing new.
TEST_F(NetDataLoop, BlobModulesShareTheirBlobs)
{
    // The hubs plugged the modules' network side when they were made.
    c_bdd_blob* a = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    c_bdd_blob* b = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(nullptr, a->net);
    ASSERT_NE(nullptr, a->senders);
    ASSERT_NE(nullptr, b->net);
    a->net->hub = hub_a;
    b->net->hub = hub_b;
    a->net_send = true;
    a->net_channel = b->net_channel = 3;
    a->net_channel_sub = 2;
    b->net_received = true;

    a->add_blob(5, 0.5f, 0.5f, 0.2f, 0.1f);
    a->add_blob(6, 0.25f, 0.75f, 0.1f, 0.1f);
    a->update();
    EXPECT_EQ(2, a->blob_nb);
    ASSERT_TRUE(arrived(1));
    b->update();
    ASSERT_EQ(2, b->blob_nb);
    const c_blob* first = b->get_blob(0);
    EXPECT_EQ(5, first->id);
    EXPECT_FLOAT_EQ(0.4f, first->x_min);
    EXPECT_FLOAT_EQ(0.45f, first->y_min);
    EXPECT_FLOAT_EQ(0.6f, first->x_max);
    EXPECT_FLOAT_EQ(0.55f, first->y_max);
    EXPECT_EQ(6, b->get_blob(1)->id);
    EXPECT_EQ(1u, b->senders->by_key.size());

    // No new block: the sender's last list is appended again, once.
    b->update();
    EXPECT_EQ(2, b->blob_nb);
    // A blob the script adds to the receiver stays beside the received
    // ones, which are not doubled by the kept list.
    b->add_blob(9, 0, 0, 1, 1);
    b->update();
    EXPECT_EQ(3, b->blob_nb);
    EXPECT_EQ(9, b->get_blob(0)->id);

    // The sender's list empties: so does what the receiver gets.
    a->update();
    EXPECT_EQ(0, a->blob_nb);
    ASSERT_TRUE(arrived(1));
    b->update();
    EXPECT_EQ(0, b->blob_nb);

    // With the network stopped nothing is sent, nothing taken.
    hub_a->running = false;
    a->add_blob(7, 0, 0, 1, 1);
    a->update();
    EXPECT_EQ(0, a->net->send);
    EXPECT_EQ(a->net->data, a->net->write);  // no words kept between updates
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(0, hub_b->received_count());
    hub_a->running = true;
    a->net_send = false;
    a->add_blob(7, 0, 0, 1, 1);
    a->update();
    EXPECT_EQ(0, a->net->send);

    delete a;
    delete b;
}

// A module holds its network side from creation; destroying it frees the send
// buffer its first send made (the network stays quiet meanwhile).
// A buffer whose own hub was deleted takes its turns on the process-wide
// hub, as one that never named a hub.
TEST_F(NetDataLoop, ABufferWhoseHubWentTurnsToTheProcessHub)
{
    c_net* gone = new c_net();
    gone->running = true;
    sender.hub = gone;
    delete gone;
    c_net::instance = hub_a;
    sender.send_items({});
    c_net::instance = nullptr;
    ASSERT_TRUE(arrived(1));
    c_net_blk* blk = hub_b->take_data_block(3);
    ASSERT_NE(nullptr, blk);
    EXPECT_EQ(3, blk->sender_id) << "sent by the first hub";
    hub_b->give_back_block(blk);
}

TEST_F(NetDataLoop, BlobModuleReleasesItsNetworkSide)
{
    hub_a->running = false;
    // The first module alive makes the class branch, the last frees it.
    c_bdd_blob* first = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    const INT32 live = memblock_nb;
    c_bdd_blob* a = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(nullptr, a->net);
    a->net->hub = hub_a;
    const INT32 made = memblock_nb;
    a->net->send_items(a->blobs);
    EXPECT_NE(nullptr, a->net->data);
    EXPECT_EQ(made + 1, memblock_nb);
    delete a;
    EXPECT_EQ(live, memblock_nb);
    delete first;
}

}  // namespace

// The motion-capture modules' live frames between two hubs, through the
// services the network folder plugs at start.
class MocapNetLoop : public NetDataLoop {
protected:
    void SetUp() override
    {
        NetDataLoop::SetUp();
        saved_services = bdd_mocap_net_service;
        net_data_plug();
    }
    void TearDown() override
    {
        c_net::instance = nullptr;
        bdd_mocap_net_service = saved_services;
        NetDataLoop::TearDown();
    }
    // A native module of `nodes` nodes on network channel 5, one live frame
    // written (node n at (n, 2n, 3n)).
    static c_bdd_mocap* module(INT32 nodes, bool send, bool write)
    {
        c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
        m->channel = 0;
        m->nb_node = nodes;
        m->nb_frame = 8;
        m->net_channel = 5;
        m->net_send = send;
        m->update();
        for (INT32 n = 1; write && n <= nodes; n++) {
            const FLOAT32 p[3] = {static_cast<FLOAT32>(n), 2.f * n, 3.f * n};
            m->set_live_point(n, p);
        }
        return m;
    }
    bdd_mocap_net_services saved_services;
};

TEST_F(MocapNetLoop, FramesOfUpTo85NodesAreSentAndRecordedByTheReceiver)
{
    hub_b->blk_size_max = hub_a->blk_size_max = 1440;
    // Receiving with no block: nothing recorded, though set_point wrote.
    c_net::instance = hub_b;
    c_bdd_mocap* in = module(85, false, true);
    in->update();
    EXPECT_EQ(in->filled, 0);
    // 85 nodes: one block of 1360 bytes sent, and the frame kept.
    c_net::instance = hub_a;
    c_bdd_mocap* out = module(85, true, true);
    out->update();
    EXPECT_EQ(out->filled, 1);
    ASSERT_TRUE(arrived(1));
    // 86 nodes: recorded only.
    c_bdd_mocap* big = module(86, true, true);
    big->update();
    EXPECT_EQ(big->filled, 1);
    // No new point: nothing sent, nothing recorded.
    out->update();
    EXPECT_EQ(out->filled, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(hub_b->received_count(), 1);
    // The receiver records the frame as sent.
    c_net::instance = hub_b;
    in->update();
    ASSERT_EQ(in->filled, 1);
    FLOAT32 p[3] = {0, 0, 0};
    ASSERT_TRUE(in->get_node_point(85, p));
    EXPECT_FLOAT_EQ(p[0], 85.f);
    EXPECT_FLOAT_EQ(p[2], 255.f);
    delete big;
    delete out;
    delete in;
}

// A received block is read as one frame of the receiver's layout: a longer
// one gives its first frame, a shorter one is taken and dropped.
TEST_F(MocapNetLoop, ReceivedBlockIsReadAsOneFrameOfTheReceiver)
{
    struct row {
        INT32 sender_nodes, receiver_nodes;
        bool recorded;
    };
    const row rows[] = {{5, 4, true}, {4, 5, false}, {4, 4, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.sender_nodes << " nodes sent to " << r.receiver_nodes);
        c_net::instance = hub_a;
        const INT32 before = hub_b->received_count();
        c_bdd_mocap* out = module(r.sender_nodes, true, true);
        out->update();
        ASSERT_TRUE(arrived(before + 1));
        c_net::instance = hub_b;
        c_bdd_mocap* in = module(r.receiver_nodes, false, false);
        in->update();
        EXPECT_EQ(hub_b->received_count(), before);
        EXPECT_EQ(in->filled, r.recorded ? 1 : 0);
        FLOAT32 p[3] = {0, 0, 0};
        EXPECT_EQ(in->get_node_point(r.receiver_nodes, p), r.recorded);
        if (r.recorded) {
            EXPECT_FLOAT_EQ(p[0], static_cast<FLOAT32>(r.receiver_nodes));
            EXPECT_FLOAT_EQ(p[2], 3.f * r.receiver_nodes);
        }
        delete in;
        delete out;
    }
}

// A boid module's flock sent by one hub fills a receiving module's records.
TEST_F(MocapNetLoop, FlockTravelsToTheReceivingModule)
{
    const bdd_boid_net_services saved = bdd_boid_net_service;
    const FLOAT64 clock_saved = clock_time, last_saved = ::time_last;
    clock_time = 10;
    ::time_last = 9.98;
    c_net::instance = hub_a;
    c_bdd_boid* out = c_obj_ui::obj_new<c_bdd_boid>(c_root::root);
    c_bdd_boid* in = c_obj_ui::obj_new<c_bdd_boid>(c_root::root);
    ASSERT_NE(out->net, nullptr);
    out->nb_allocated = 16;
    out->boids.nb_alive_min = out->boids.nb_alive_max = 8;
    out->net_channel = 3;
    out->net_channel_sub = 2;
    out->net_send = true;
    out->update();
    ASSERT_EQ(out->nb_current, 8);
    ASSERT_TRUE(arrived(1));
    c_net::instance = hub_b;
    in->nb_allocated = 16;
    in->net_channel = 3;
    in->net_received = true;
    in->update();
    EXPECT_EQ(in->nb_current, 8);
    EXPECT_EQ(in->get_point_nb(), 8);
    EXPECT_EQ(in->boids.nb_draw, 8);
    for (INT32 i = 0; i < 8; i++) {
        EXPECT_EQ(in->boids.alive[(size_t)i]->id, out->boids.alive[(size_t)i]->id);
        EXPECT_FLOAT_EQ(in->boids.alive[(size_t)i]->pos[0], out->boids.alive[(size_t)i]->pos[0]);
    }
    delete in;
    delete out;
    clock_time = clock_saved;
    ::time_last = last_saved;
    bdd_boid_net_service = saved;
}

namespace {

const c_param_def sync_defs[] = {
    {param_type::Fp32, "gain", 0, 1, 0, 10},
    {param_type::Int32, "count", 0, 0, -100, 100},
    {param_type::Double, "phase", 0, 0, -10, 10},
};

// An object whose three parameter values travel between two hubs.
class c_sync_thing : public c_obj_ui {
public:
    c_sync_thing() : c_obj_ui(get_factory()) { param_init_with(sync_defs, 3); }
    static c_factory_base* get_factory()
    {
        static c_factory<c_sync_thing> factory("sync_thing", c_obj_ui::get_factory(), "Sync Thing", "sync_thing",
                                               nullptr);
        return &factory;
    }
    void param_bind() override
    {
        _params.get_param(0)->value = &gain;
        _params.get_param(1)->value = &count;
        _params.get_param(2)->value = &phase;
    }
    FLOAT32 gain = 0;
    INT32 count = 0;
    FLOAT64 phase = 0;
};

// The parameter values an object sends on a channel reach the object of
// the same class on the peer, which applies every block of its channel.
class ParamsNetLoop : public NetDataLoop {
protected:
    void SetUp() override
    {
        NetDataLoop::SetUp();
        saved_services = obj_net_service;
        net_object_links_plug();
    }
    void TearDown() override
    {
        c_net::instance = nullptr;
        obj_net_service = saved_services;
        NetDataLoop::TearDown();
    }
    obj_net_services saved_services;
};

TEST_F(ParamsNetLoop, ReceivedBlocksOfTheChannelSetTheParameters)
{
    c_sync_thing* from = c_obj_ui::obj_new<c_sync_thing>(c_root::root);
    c_sync_thing* to = c_obj_ui::obj_new<c_sync_thing>(c_root::root);
    c_sync_thing* other = c_obj_ui::obj_new<c_sync_thing>(c_root::root);
    // Two blocks on channel 6, then one on channel 7: the last of a channel wins.
    c_net::instance = hub_a;
    from->gain = 2.5f;
    from->count = -7;
    from->phase = 0.125;
    from->net_send_params(6);
    from->count = 42;
    from->net_send_params(6);
    from->gain = 9.f;
    from->net_send_params(7);
    ASSERT_TRUE(arrived(3));

    c_net::instance = hub_b;
    to->net_receive_params(6);
    EXPECT_FLOAT_EQ(2.5f, to->gain);
    EXPECT_EQ(42, to->count);
    EXPECT_DOUBLE_EQ(0.125, to->phase);
    // Channel 7's block stays for its own reader.
    c_net_blk* kept = hub_b->take_data_block(7);
    ASSERT_NE(nullptr, kept);
    hub_b->give_back_block(kept);
    EXPECT_EQ(nullptr, hub_b->take_data_block(6));
    // Nothing more on the channel: nothing changes.
    other->net_receive_params(6);
    EXPECT_FLOAT_EQ(1.f, other->gain);
    EXPECT_EQ(0, other->count);

    // Without a hub nothing is applied and nothing is printed.
    c_net::instance = nullptr;
    print_probe probe;
    other->net_receive_params(6);
    EXPECT_EQ(0, probe.count("net_receive"));
    delete from;
    delete to;
    delete other;
}

}  // namespace

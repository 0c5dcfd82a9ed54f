// Images through the hub: an image sent on one link crosses loopback in
// IMAGE blocks and lands in its bank slot byte for byte during the hub's
// update; the links' image counters; blocks from a peer that is not allowed
// and blocks while receiving is switched off change nothing; blocks whose
// size disagrees with their headers are refused with their lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "image/img_2d.h"
#include "image/img_master.h"
#include "image/img_net.h"
#include "net/net.h"
#include "net/net_link.h"
#include "object/object_model_fixture.h"

namespace {

using bytes = std::vector<unsigned char>;

c_img_2d* bank_slots = nullptr;

class NetImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        saved_hooks = img_net_hooks;
        saved_targets = g_net_targets;
        hub = new c_net();  // plugs the image hooks and the IMAGE target
        hub->active = true;
        hub->running = true;
        hub->use_ip_as_host_id = false;
        // Four slots stand for the application's 2D bank.
        bank_slots = slots;
        img_net_hooks.bank_image = [](UINT32 id) -> c_img_2d* { return id < 4 ? &bank_slots[id] : nullptr; };
        c_img_2d::c_init();
        img_net_refusals_reset();
    }
    void TearDown() override
    {
        delete hub;
        img_net_hooks = saved_hooks;
        g_net_targets = saved_targets;
        bank_slots = nullptr;
        c_img_master::instance = nullptr;
        object_model_stop();
    }
    c_net_link* ready_link(int i)
    {
        c_net_link* link = hub->links[i];
        link->active = true;
        link->enabled = true;
        link->dst_ip = "127.0.0.1";
        return link;
    }
    // Runs the hub's update until the slot's stamp changes (2 s at most).
    bool updated(const c_img_2d& slot, UINT32 before)
    {
        for (int i = 0; i < 200; i++) {
            hub->update();
            if (slot.unique_id != before)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    c_net* hub = nullptr;
    c_img_2d slots[4];
    img_net_services saved_hooks;
    net_targets saved_targets;
};

void fill(c_img_2d& image, UINT32 seed)
{
    for (UINT32 i = 0; i < image.data_size; i++) {
        seed = seed * 1664525u + 1013904223u;
        image.data[i] = static_cast<UINT8>((seed >> 24) & 0xF0);  // runs of equal nibbles compress
    }
}

void put32(bytes& b, size_t at, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A header block of type IMAGE around the payload, as a peer writes it
// (header_length: the data length the header gives, by default the
// payload's).
bytes image_block(const bytes& payload, UINT32 id, INT64 header_length = -1)
{
    bytes b(32 + payload.size(), 0);
    put32(b, 4, 9);  // sender_id
    put32(b, 8, id);
    put32(b, 20, BLK_IMAGE);
    put32(b, 24, static_cast<UINT32>(header_length < 0 ? static_cast<INT64>(payload.size()) : header_length));
    std::memcpy(b.data() + 32, payload.data(), payload.size());
    const UINT32 sum = net_blk_checksum(b.data(), static_cast<INT64>(b.size()));
    std::memcpy(b.data() + 28, &sum, 4);
    return b;
}

}  // namespace

TEST_F(NetImage, AnImageCrossesLoopbackIntoItsSlot)
{
    c_net_link* receiver = ready_link(0);
    receiver->port_nb = 0;  // a port of the system's choice
    ASSERT_EQ(receiver->start(), 0);
    c_net_link* sender = ready_link(1);
    sender->port_nb = 0;  // through link 0's socket
    sender->port_nb_udp_dst = receiver->receive_port();
    sender->udp_send_only = true;
    ASSERT_EQ(sender->start(), 0);

    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(100, 100, qvk::RGBA_INT8, "test"), 0);
    fill(image, 3);
    for (UINT8 compress = 0; compress < 2; compress++) {
        const UINT32 before = slots[2].unique_id;
        st_img_send options;
        options.link_index = 1;
        options.dst_id = 2;
        options.compress = compress;
        ASSERT_EQ(image.send(options), 0);
        EXPECT_EQ(options.blk_nb, 2);  // 32768-byte blocks of 400-byte rows
        ASSERT_TRUE(updated(slots[2], before)) << "compress " << int(compress);
        ASSERT_EQ(slots[2].width, 100);
        EXPECT_EQ(std::memcmp(slots[2].data, image.data, image.data_size), 0);
        fill(image, 11);
    }
    EXPECT_EQ(sender->img_sent_nb, 2);
    EXPECT_EQ(receiver->img_received_nb, 2);
    EXPECT_EQ(hub->img_received_nb, 2);
    EXPECT_EQ(hub->img_err_nb, 0);

    // Receiving switched off: the blocks arrive, the slot stays.
    c_img_master master;
    master.net_in_active = false;
    c_img_master::instance = &master;
    const UINT32 kept = slots[2].unique_id;
    st_img_send options;
    options.link_index = 1;
    options.dst_id = 2;
    ASSERT_EQ(image.send(options), 0);
    EXPECT_FALSE(updated(slots[2], kept));
    hub->deactivate();
}

TEST_F(NetImage, OnlyAllowedPeersReachTheBank)
{
    c_net_link* link = ready_link(0);
    // One whole image of 2 x 2 grey pixels in one block.
    bytes payload(4, 0);
    payload.insert(payload.end(), {1, 0x42, IMG_OP_DEFINE, 1, 1, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0});
    payload.insert(payload.end(), {1, 0x42, IMG_OP_ROWS, 1, 0, 0, 0, 0, 2, 0, 2, 0, 5, 6, 7, 8});
    payload.insert(payload.end(), {1, 0x42, IMG_OP_END_IMAGE, 1});
    const bytes block = image_block(payload, 1);

    const UINT32 before = slots[1].unique_id;
    link->receive(block.data(), static_cast<INT32>(block.size()), "192.0.2.7");
    EXPECT_FALSE(updated(slots[1], before));
    EXPECT_EQ(slots[1].data, nullptr);

    link->receive(block.data(), static_cast<INT32>(block.size()), "127.0.0.1");
    ASSERT_TRUE(updated(slots[1], before));
    ASSERT_EQ(slots[1].format, qvk::RED_INT8);
    EXPECT_EQ(slots[1].data[0], 5);
    EXPECT_EQ(slots[1].data[1], 6);
    EXPECT_EQ(slots[1].data[slots[1].stride], 7);
    EXPECT_EQ(link->img_received_nb, 1);
}

TEST_F(NetImage, BlocksWhoseSizeDisagreesWithTheirHeadersAreRefused)
{
    c_net_link* link = ready_link(0);
    // A 2 x 2 grey image: the definition, then one rows record of 2 rows
    // of 2 pixels (4 bytes), then the end.
    const bytes define = {1, 0x42, IMG_OP_DEFINE, 1, 1, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0};
    const bytes rows_head = {1, 0x42, IMG_OP_ROWS, 1, 0, 0, 0, 0, 2, 0, 2, 0};
    const bytes end_image = {1, 0x42, IMG_OP_END_IMAGE, 1};
    auto payload = [&](size_t pixels, bool end) {
        bytes p(4, 0);
        p.insert(p.end(), define.begin(), define.end());
        p.insert(p.end(), rows_head.begin(), rows_head.end());
        for (size_t i = 0; i < pixels; i++)
            p.push_back(static_cast<unsigned char>(5 + i));
        if (end)
            p.insert(p.end(), end_image.begin(), end_image.end());
        return p;
    };
    const bytes whole = payload(4, true);
    // A compressed stream (length word 40) whose form runs out first: the
    // bitmap flags nothing, 8 literal bytes follow.
    bytes packed(4 + 32 + 8, 0);
    packed[0] = 40;

    struct row {
        const char* what;
        bytes block;
        bool image_refused;  // refused by the image reader (else by the block reader)
        const char* line;
    };
    const row cases[] = {
        {"header longer than the datagram", image_block(whole, 1, static_cast<INT64>(whole.size()) + 10), false,
         "BLK IN data length 50 past the 72 bytes received"},
        {"header shorter than the rows record", image_block(whole, 1, 4 + 16 + 12 + 2), true,
         "BLK_IMG rows record of 2 rows of 2 pixels does not fit the block"},
        {"rows record cut", image_block(payload(3, false), 1), true,
         "BLK_IMG rows record of 2 rows of 2 pixels does not fit the block"},
        {"no room for the end record", image_block(payload(4, false), 1), true,
         "BLK_IMG ends without an end record"},
        {"stream length past the compressed form", image_block(packed, 1), true, "BLK_IMG compressed stream damaged"},
    };
    for (const row& c : cases) {
        img_net_refusals_reset();  // each case's line said in full
        print_probe probe;
        const INT32 refused = hub->img_err_nb;
        link->receive(c.block.data(), static_cast<INT32>(c.block.size()), "127.0.0.1");
        for (int i = 0; i < 3; i++)
            hub->update();
        EXPECT_TRUE(probe.has(c.line)) << c.what;
        EXPECT_EQ(hub->img_err_nb, refused + (c.image_refused ? 1 : 0)) << c.what;
        EXPECT_EQ(link->img_received_nb, 0) << c.what;
        EXPECT_EQ(hub->img_received_nb, 0) << c.what;
    }

    // The same image whole: received.
    const bytes block = image_block(whole, 1);
    const UINT32 before = slots[1].unique_id;
    link->receive(block.data(), static_cast<INT32>(block.size()), "127.0.0.1");
    ASSERT_TRUE(updated(slots[1], before));
    EXPECT_EQ(slots[1].data[slots[1].stride + 1], 8);
    EXPECT_EQ(link->img_received_nb, 1);
}

// The hub gives its link objects by index to the image senders' link rows;
// none out of range.
TEST_F(NetImage, TheHubGivesItsLinkObjectsByIndex)
{
    ASSERT_NE(img_net_hooks.link_object, nullptr);
    for (INT32 i : {0, 5, c_net::LINK_NB - 1})
        EXPECT_EQ(img_net_hooks.link_object(i), hub->links[i]) << i;
    for (INT32 i : {-1, c_net::LINK_NB})
        EXPECT_EQ(img_net_hooks.link_object(i), nullptr) << i;
}

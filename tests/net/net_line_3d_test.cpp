// Line blocks through the hub: a peer's BDD_LINE_3D block received on a link
// reaches the line module of its channel during the hub's update and counts
// on the link and the hub; an incoherent block counts as refused; a block
// for a channel no module holds counts on neither; nothing is applied while
// the line master's receiving is off.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/print_probe.h"
#include "bdd/curve/bdd_line_3d.h"
#include "bdd/curve/bdd_line_3d_master.h"
#include "net/net.h"
#include "net/net_link.h"
#include "object/object_model_fixture.h"

namespace {

using bytes = std::vector<unsigned char>;

void put32(bytes& b, size_t at, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A BDD_LINE_3D block from sender 9 whose data holds n_word and the records
// (x, line, count) for module channel `channel`.
bytes line_block(UINT32 id, INT32 channel, INT32 n_word, const std::vector<std::pair<FLOAT32, UINT16>>& records)
{
    bytes data(16 + 16 * records.size(), 0);
    const INT32 words[4] = {0, channel, (INT32)line_3d_blk::OPCODE_POINTS_WORD, n_word};
    std::memcpy(data.data(), words, 16);
    for (size_t i = 0; i < records.size(); ++i) {
        const c_bdd_line_3d::send_record r = {records[i].first, 0, 0, 2, records[i].second};
        std::memcpy(data.data() + 16 + 16 * i, &r, 16);
    }
    bytes b(32 + data.size(), 0);
    put32(b, 0, 1);  // channel word
    put32(b, 4, 9);  // sender_id
    put32(b, 8, id);
    put32(b, 20, BLK_BDD_LINE_3D);
    put32(b, 24, static_cast<UINT32>(data.size()));
    std::memcpy(b.data() + 32, data.data(), data.size());
    const UINT32 sum = net_blk_checksum(b.data(), static_cast<INT64>(b.size()));
    std::memcpy(b.data() + 28, &sum, 4);
    return b;
}

class NetLine3d : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        saved_targets = g_net_targets;
        saved_send = line_3d_net_sendto;
        hub = new c_net();  // plugs the line receiver
        hub->active = true;
        hub->running = true;
        hub->use_ip_as_host_id = false;
        master = new c_bdd_line_3d_master();
        c_bdd_line_3d_master::instance = master;
        link = hub->links[0];
        link->active = true;
        link->enabled = true;
        link->dst_ip = "127.0.0.1";
    }
    void TearDown() override
    {
        delete master;
        delete hub;
        g_net_targets = saved_targets;
        line_3d_net_sendto = saved_send;
        object_model_stop();
    }
    void receive(const bytes& b)
    {
        link->receive(b.data(), static_cast<INT32>(b.size()), "127.0.0.1");
        for (int i = 0; i < 3; i++)
            hub->update();
    }
    c_net* hub = nullptr;
    c_net_link* link = nullptr;
    c_bdd_line_3d_master* master = nullptr;
    net_targets saved_targets;
    INT32 (*saved_send)(INT32, UINT32, const void*, INT32) = nullptr;
};

}  // namespace

TEST_F(NetLine3d, BlocksReachTheirModuleAndCount)
{
    ASSERT_NE(g_net_targets.line_3d_receive, nullptr);
    ASSERT_NE(line_3d_net_sendto, nullptr);
    c_bdd_line_3d module;
    module.channel_id = 3;
    module.update();
    UINT32 id = 1;
    receive(line_block(id++, 3, 2, {{0.f, 1}, {0.5f, 2}}));
    EXPECT_EQ(module.get_point_nb_of(2), 2);
    EXPECT_EQ(link->img_received_nb, 1);
    EXPECT_EQ(hub->img_received_nb, 1);
    // n above what the block holds: refused, nothing read past it.
    receive(line_block(id++, 3, 5, {{0.75f, 3}}));
    EXPECT_EQ(module.get_point_nb_of(2), 2);
    EXPECT_EQ(link->img_err_nb, 1);
    EXPECT_EQ(hub->img_err_nb, 1);
    // No module at channel 40: counted as received by the master only.
    receive(line_block(id++, 40, 1, {{0.75f, 3}}));
    EXPECT_EQ(link->img_received_nb + link->img_err_nb, 2);
    EXPECT_EQ(master->blk_nb_in, 3);
    EXPECT_EQ(master->blk_nb_in_processed, 1);
    // Receiving switched off: nothing applied, nothing counted.
    master->net_in_active = false;
    receive(line_block(id++, 3, 1, {{0.75f, 3}}));
    EXPECT_EQ(module.get_point_nb_of(2), 2);
    EXPECT_EQ(master->blk_nb_in, 3);
}

TEST_F(NetLine3d, SendingToAMissingLinkSaysSoAndStillCounts)
{
    c_bdd_line_3d module;
    module.net_out = true;
    module.net_link_index = c_net::LINK_NB;  // past the last link
    module.update();
    const FLOAT32 p[3] = {0, 0, 0};
    module.push_control_point_back(1, p);
    print_probe probe;
    module.update();
    EXPECT_TRUE(probe.has("c_net::sendto() link_index 17 is out of range or net_link is null"));
    EXPECT_EQ(module.blk_nb_out, 1);
    EXPECT_EQ(master->blk_nb_out, 1);
    EXPECT_TRUE(module.send_queue.empty());  // those points are lost
}

// The program clock following the network's time master.
#include "base/clock_fixture.h"
#include "net/net.h"

TEST_F(Clock, FollowsTheNetworkTimeByTenths)
{
    c_net net;
    ASSERT_EQ(c_net::instance, &net);
    time_real_time = false;
    time_step = 0.0;  // b stays 0: the offset alone moves
    clock_reset();
    clock_tick();

    net.time_master_last = 100.0;
    net.time_master_new = true;
    clock_tick();
    EXPECT_EQ(clock_sync_offset, 0.0);  // not a time slave: ignored
    EXPECT_TRUE(net.time_master_new);

    net.time_slave = true;
    FLOAT64 expected = 0.0;
    for (int frame = 0; frame < 5; ++frame) {
        net.time_master_new = true;
        clock_tick();
        expected += 0.1 * (100.0 - expected);
        EXPECT_NEAR(clock_sync_offset, expected, 1e-9);
        EXPECT_NEAR(clock_time, expected, 1e-9);
        EXPECT_FALSE(net.time_master_new);
    }
    clock_tick();  // no new time: no change
    EXPECT_NEAR(clock_sync_offset, expected, 1e-9);
}

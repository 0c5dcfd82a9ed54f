#pragma once
// A hub link made a UDP sender to a peer of the test on loopback: started,
// sending only, from a port of its own (link 0: one the system picks;
// another link: a free one, as port 0 would share link 0's socket).
#include <gtest/gtest.h>

#include "common/free_port.h"
#include "net/net_link.h"

namespace qvk_test {

inline ::testing::AssertionResult link_sends_to(c_net_link* link, UINT16 peer_port)
{
    if (!link)
        return ::testing::AssertionFailure() << "no link";
    link->stop();
    link->active = link->enabled = true;
    link->tcp = false;
    link->udp_send_only = true;
    link->dst_ip = "127.0.0.1";
    link->port_nb = link->index == 0 ? 0u : (UINT32)free_port();
    link->port_nb_udp_dst = peer_port;
    if (link->index != 0 && link->port_nb == 0)
        return ::testing::AssertionFailure() << "no free port";
    const INT32 started = link->start();
    if (started != 0)
        return ::testing::AssertionFailure() << "link " << link->index << " did not start: " << started;
    return ::testing::AssertionSuccess();
}

}  // namespace qvk_test

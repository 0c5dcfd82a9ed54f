// The network side of the 3D line blocks: the hub's receive target for
// BDD_LINE_3D blocks (applied while the line master lets them in, counted
// on the receiving link and the hub) and the line modules' block sending.
// Plugged with the hub's lower services; both run on the view thread.
#include "base/print.h"
#include "bdd/curve/bdd_line_3d.h"
#include "bdd/curve/bdd_line_3d_master.h"
#include "net/net.h"
#include "net/net_link.h"

namespace {

void line_3d_receive(const void* data, INT32 len, INT32 link_index)
{
    const c_bdd_line_3d_master* master = c_bdd_line_3d_master::instance;
    if (master && !master->net_in_active)
        return;
    const INT32 result = c_bdd_line_3d::receive_block(data, len, link_index);
    if (result == c_bdd_line_3d::ERR_DATA_SKIPPED)
        return;
    c_net* hub = c_net::instance;
    c_net_link* link =
        hub && link_index >= 0 && link_index < c_net::LINK_NB ? hub->links[link_index] : nullptr;
    if (result == 0) {
        if (link)
            link->img_received_nb++;
        if (hub)
            hub->img_received_nb++;
    } else {
        if (link)
            link->img_err_nb++;
        if (hub)
            hub->img_err_nb++;
    }
}

INT32 line_3d_sendto(INT32 link_index, UINT32 channel_word, const void* data, INT32 len)
{
    c_net* hub = c_net::instance;
    if (hub == nullptr || !hub->running)
        return 1;
    if (link_index < 0 || link_index >= c_net::LINK_NB || !hub->links[link_index]) {
        print_error("%s() link_index %d is out of range or net_link is null", "c_net::sendto", link_index);
        return -1;
    }
    hub->sendto(link_index, channel_word, BLK_BDD_LINE_3D, data, len);
    return 0;
}

}  // namespace

void net_line_3d_plug()
{
    g_net_targets.line_3d_receive = &line_3d_receive;
    line_3d_net_sendto = &line_3d_sendto;
}

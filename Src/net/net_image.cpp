// The network side of image transfer: what the image layer's sender and
// receiver reach of the hub (link state, sending an IMAGE block, the links'
// image counters), and the hub's receive target for IMAGE blocks. Plugged by
// the hub's constructor; the hooks run on the view thread.
#include "image/img_net.h"
#include "net/net.h"
#include "net/net_link.h"

namespace {

c_net_link* link_at(INT32 index)
{
    c_net* hub = c_net::instance;
    if (hub == nullptr || index < 0 || index >= c_net::LINK_NB)
        return nullptr;
    return hub->links[index];
}

INT32 link_state(INT32 index)
{
    c_net* hub = c_net::instance;
    if (hub == nullptr || !hub->running)
        return -1;
    c_net_link* link = link_at(index);
    if (link == nullptr)
        return -2;
    return link->active && link->running ? 0 : -1;
}

void send(INT32 index, UINT32 channel, const void* data, INT32 length)
{
    if (c_net_link* link = link_at(index))
        link->sendto(channel, BLK_IMAGE, data, length);
}

void count(INT32 index, img_net_count what)
{
    c_net* hub = c_net::instance;
    c_net_link* link = link_at(index);
    switch (what) {
    case IMG_NET_SENT:
        if (link)
            link->img_sent_nb++;
        if (hub)
            hub->img_sent_nb++;
        break;
    case IMG_NET_RECEIVED:
        if (link)
            link->img_received_nb++;
        if (hub)
            hub->img_received_nb++;
        break;
    case IMG_NET_REFUSED:
        if (link)
            link->img_err_nb++;
        if (hub)
            hub->img_err_nb++;
        break;
    }
}

}  // namespace

void net_image_plug()
{
    img_net_hooks.link_state = &link_state;
    img_net_hooks.send = &send;
    img_net_hooks.count = &count;
    img_net_hooks.link_object = [](INT32 index) -> c_obj_ui* { return link_at(index); };
    g_net_targets.image_receive = &img_net_receive;
}

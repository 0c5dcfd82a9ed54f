#include "net/net.h"

#include "base/clock.h"
#include "base/print.h"
#include "net/net_link.h"

c_net* c_net::instance = nullptr;

double net_clock_seconds()
{
    return clock_time;
}

c_net::c_net()
{
    if (!instance)
        instance = this;
}

c_net::~c_net()
{
    if (instance == this)
        instance = nullptr;
    for (c_net_link*& link : links) {
        delete link;
        link = nullptr;
    }
}

c_net_link* c_net::link_create(int link_index)
{
    if (link_index < 0 || link_index >= LINK_NB) {
        print_error("%s() link_index %d is out of range", "c_net::link_create", link_index);
        return nullptr;
    }
    delete links[link_index];
    links[link_index] = new c_net_link(this, link_index);
    return links[link_index];
}

INT32 c_net::sendto(int link_index, UINT32 channel_word, UINT32 type, const void* data, INT32 len)
{
    if (link_index < 0 || link_index >= LINK_NB || !links[link_index]) {
        print_error("%s() link_index %d is out of range or net_link is null", "c_net::sendto", link_index);
        return ERR_OUT_OF_BOUND;
    }
    return links[link_index]->sendto(channel_word, type, data, len);
}

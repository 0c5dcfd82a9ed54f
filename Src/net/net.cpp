#include "net/net.h"

#include "base/clock.h"
#include "base/print.h"
#include "net/net_link.h"
#include "net/net_settings.h"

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

void c_net::midi_out_add(INT32 what, INT32 channel, INT32 number, FLOAT32 value, INT32 extra)
{
    if (!active)
        return;
    const UINT32 words[5] = {static_cast<UINT32>(what), static_cast<UINT32>(channel), static_cast<UINT32>(number),
                             static_cast<UINT32>(static_cast<INT32>(value * 65536.0f)), static_cast<UINT32>(extra)};
    std::vector<UINT8> full;
    {
        std::lock_guard<std::mutex> lock(midi_out_mutex);
        for (UINT32 word : words) {
            midi_out_buffer.push_back(static_cast<UINT8>(word >> 24));
            midi_out_buffer.push_back(static_cast<UINT8>(word >> 16));
            midi_out_buffer.push_back(static_cast<UINT8>(word >> 8));
            midi_out_buffer.push_back(static_cast<UINT8>(word));
        }
        if (static_cast<INT32>(midi_out_buffer.size()) <= blk_size_max - 64)
            return;
        full.swap(midi_out_buffer);
    }
    const UINT32 type = midi_hack_send_as_maxmsp ? BLK_MAXMSP : BLK_MIDI;
    sendto(midi_net_dst, 1, type, full.data(), static_cast<INT32>(full.size()));
}

// The hub's block store and its activation. The store is used by the links'
// receive threads (take_free_block, store_block) and the view thread; each
// list has its own mutex and no path holds two.
#include "net/net.h"
#include "net/serial.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print.h"
#include "net/net_blk.h"
#include "net/net_data.h"
#include "net/net_osc_out.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "net/net_link.h"
#include "net/net_peer_errors.h"
#include "net/net_settings.h"
#include "net/osc.h"
#include "net/sock.h"
#include "net/osc_print.h"
#include "object/command.h"

c_net* c_net::instance = nullptr;

namespace {

// The hub's side of the remote log and of the clock (plugged by the first hub).
bool hub_sender_id(UINT8* id)
{
    c_net* net = c_net::instance;
    if (!net || !net->running)
        return false;
    *id = net->sender_id();
    return true;
}

void hub_send_log(INT32 dst, const unsigned char* block, INT32 length)
{
    if (c_net* net = c_net::instance)
        net->sendto(dst, 0, BLK_PRINT, block, length);
}

bool hub_master_time(FLOAT64* master)
{
    c_net* net = c_net::instance;
    if (!net || !net->time_slave || !net->time_master_new)
        return false;
    *master = net->time_master_last;
    net->time_master_new = false;
    return true;
}

// The sender of the packet an object took last on this thread: its routing,
// which follows, reads the packet as that peer's.
std::string& taken_sender()
{
    thread_local std::string sender;
    return sender;
}

// The OSC packets that objects took from the hub this frame, each kept with
// the objects it was given to, so that every object taking its address gets
// it too. Emptied at each frame start (net_osc_frame_start). View thread only.
struct osc_frame_packet {
    std::string address;                 // its address (a bundle's first message's)
    std::string bytes;                   // the packet
    std::string sender;                  // the peer it came from
    std::vector<UINT32> takers;          // the ids of the objects it was given to
};
struct osc_frame_state {
    std::vector<osc_frame_packet> packets;  // in the order they were taken
};
osc_frame_state g_osc_frame;

bool address_begins(const std::string& address, C_PCHAR start)
{
    return strncasecmp(address.c_str(), start, strlen(start)) == 0;
}

// An object's id: unlike its address, never that of another object made
// after it was deleted.
UINT32 taker_id(const c_obj_ui* taker)
{
    return taker ? taker->_id : 0;
}

void give(osc_frame_packet& p, const c_obj_ui* taker, o_str& packet)
{
    p.takers.push_back(taker_id(taker));
    packet.clear();
    packet.add_n(p.bytes.data(), static_cast<INT32>(p.bytes.size()));
    taken_sender() = p.sender;
}

// An object's OSC receive: the frame's next packet for the address that the
// object did not get yet, first from those taken this frame, then from the
// hub's list (the block copied out and given back at once).
bool hub_osc_packet_take(const c_obj_ui* taker, C_PCHAR address, o_str& packet)
{
    c_net* net = c_net::instance;
    if (!net || address == nullptr)
        return false;
    for (osc_frame_packet& p : g_osc_frame.packets)
        if (address_begins(p.address, address) &&
            std::find(p.takers.begin(), p.takers.end(), taker_id(taker)) == p.takers.end()) {
            give(p, taker, packet);
            return true;
        }
    c_net_blk* blk = net->osc_take_by_start(address);
    if (!blk)
        return false;
    osc_frame_packet p;
    p.address = osc_block_address(blk);
    p.bytes.assign(blk->data ? blk->data : "", blk->data ? static_cast<size_t>(blk->len) : 0);
    p.sender = blk->sender;
    net->give_back_block(blk);
    g_osc_frame.packets.push_back(std::move(p));
    give(g_osc_frame.packets.back(), taker, packet);
    return true;
}

// The trace the objects' own processing of a message prints, as the hub's.
void trace_message(const osc_message_view& message)
{
    if (const c_net* hub = c_net::instance)
        hub->trace_processed(message);
}

void to_object(const osc_message_view& message, void* object)
{
    static_cast<c_obj_ui*>(object)->osc_process_message(&message);
}

// An object's OSC routing goes through the one OSC codec.
INT32 route_to_object(c_obj_ui* obj, const void* data, INT32 length)
{
    const std::string sender = std::move(taken_sender());
    taken_sender().clear();
    osc_peer_scope scope(sender.c_str());
    return osc_walk_packet(data, length, &to_object, obj);
}

}  // namespace

void net_osc_frame_start()
{
    g_osc_frame = {};
}

void net_plug_lower_services()
{
    print_remote.sender_id = &hub_sender_id;
    print_remote.send = &hub_send_log;
    clock_master_time = &hub_master_time;
    osc_packet_take = &hub_osc_packet_take;
    osc_packet_route = &route_to_object;
    osc_message_trace = &trace_message;
    net_image_plug();
    net_line_3d_plug();
    net_data_plug();
    net_touch_plug();
    serial_plug();
}

double net_clock_seconds()
{
    return clock_time;
}

void net_first_update()
{
    if (c_net::instance == nullptr)
        return;
    c_net::instance->update();
    // The start's focus history holds the network object after the root.
    param_focus_set(c_net::instance, nullptr);
}

c_net::~c_net()
{
    send_bye();
    if (instance == this) {
        instance = nullptr;
        net_osc_frame_start();
    }
    for (c_net_link*& link : links) {
        delete link;
        link = nullptr;
    }
    delete[] osc_dst_;
    osc_dst_ = nullptr;
    for (std::deque<c_net_blk*>* list : {&free_blocks_, &received_blocks_, &osc_blocks_}) {
        for (c_net_blk* blk : *list)
            delete blk;
        list->clear();
    }
    if (running)
        net_cleanup();
}

c_net_blk* c_net::take_free_block()
{
    {
        std::lock_guard<qvk::c_mutex> lock(free_mutex_);
        if (!free_blocks_.empty()) {
            c_net_blk* blk = free_blocks_.front();
            free_blocks_.pop_front();
            return blk;
        }
    }
    if (blk_nb_allocated < nb_blk_max) {
        blk_nb_allocated++;
        return new c_net_blk(this);
    }
    std::lock_guard<qvk::c_mutex> lock(received_mutex_);
    if (received_blocks_.empty())
        return nullptr;
    c_net_blk* blk = received_blocks_.front();
    received_blocks_.pop_front();
    blk_nb_recycled_by_forced++;
    return blk;
}

void c_net::give_back_block(c_net_blk* blk)
{
    if (!blk)
        return;
    std::lock_guard<qvk::c_mutex> lock(free_mutex_);
    free_blocks_.push_back(blk);
}

void c_net::store_block(c_net_blk* blk)
{
    if (!blk)
        return;
    if (blk->type == BLK_OSC || blk->type == BLK_BUNDLE_OSC) {
        std::lock_guard<qvk::c_mutex> lock(osc_mutex_);
        blk->arrival = ++osc_stored_;
        osc_blocks_.push_back(blk);
    } else {
        std::lock_guard<qvk::c_mutex> lock(received_mutex_);
        blk->arrival = ++received_stored_;
        received_blocks_.push_back(blk);
    }
}

c_net_blk* c_net::take_received_block()
{
    std::lock_guard<qvk::c_mutex> lock(received_mutex_);
    if (received_blocks_.empty())
        return nullptr;
    c_net_blk* blk = received_blocks_.front();
    received_blocks_.pop_front();
    return blk;
}

c_net_blk* c_net::take_osc_block()
{
    std::lock_guard<qvk::c_mutex> lock(osc_mutex_);
    if (osc_blocks_.empty())
        return nullptr;
    c_net_blk* blk = osc_blocks_.front();
    osc_blocks_.pop_front();
    return blk;
}

void c_net::activate()
{
    // The links' receive threads take blocks from now on.
    active = true;
    if (net_start() == 0) {
        for (int i = 0; i < LINK_NB; i++) {
            if (!links[i])
                continue;
            links[i]->start();
            if (i == 0 && links[0]->running)
                links[0]->sendto(0, BLK_HELLO, mess_hello.c_str(), (INT32)mess_hello.len + 1);
        }
    }
    running = true;
    if (!switch_print_silent)
        print_switch(get_label(), "On.");
}

void c_net::send_bye()
{
    if (running && links[0])
        links[0]->sendto(0, BLK_BYE, mess_bye.c_str(), (INT32)mess_bye.len + 1);
}

void c_net::deactivate()
{
    running = false;
    if (!switch_print_silent)
        print_switch(get_label(), "Off.");
    for (int i = LINK_NB - 1; i >= 0; i--)
        if (links[i])
            links[i]->stop();
}

c_net_link* c_net::link_create(int link_index)
{
    if (link_index < 0 || link_index >= LINK_NB) {
        ::print_error("%s() link_index %d is out of range", "c_net::link_create", link_index);
        return nullptr;
    }
    if (links[link_index] && _params.data && _params.nb >= PARAM_NB)
        _params.get_param(68 + link_index)->value = nullptr;
    delete links[link_index];
    c_net_link* link = new c_net_link(this, link_index);
    link->set_root(this);
    hold(link);
    link->active = true;
    link->enabled = true;
    links[link_index] = link;
    param_bind();
    return link;
}

void c_net::link_delete(int link_index)
{
    if (link_index < 0 || link_index >= LINK_NB)
        return;
    delete links[link_index];
    links[link_index] = nullptr;
    param_bind();
}

INT32 c_net::sendto(int link_index, UINT32 channel_word, UINT32 type, const void* data, INT32 len)
{
    if (link_index < 0 || link_index >= LINK_NB || !links[link_index]) {
        ::print_error("%s() link_index %d is out of range or net_link is null", "c_net::sendto", link_index);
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

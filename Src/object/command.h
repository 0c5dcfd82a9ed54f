#pragma once
// Messages to objects from the network: the setter the received text
// commands use (c_obj_ui::set_param_value, net/obj_command.h) and the OSC
// packets routed to objects. View thread only.
#include "base/types.h"

class c_obj_ui;
class o_str;

// The OSC codec's walk of one packet for c_obj_ui::osc_receive: every valid
// message of the packet (a message, or a bundle, nested bundles depth first)
// goes to the object's osc_process_message; the number of messages. Set by
// the network layer, which owns the OSC codec; while null nothing is routed.
extern INT32 (*osc_packet_route)(c_obj_ui* obj, const void* data, INT32 length);

// The trace of a message that reaches an object's osc_process_message: the
// network layer prints it after "OSC Process :" while the hub traces the OSC
// it processes. Set by the network layer at start; while null nothing is
// traced.
struct osc_message_view;
extern void (*osc_message_trace)(const osc_message_view& message);

// The network hub's OSC packets for c_obj_ui::osc_receive_all: the next
// packet of this frame whose address begins with the text (without regard
// to case) that `taker` was not given yet, its bytes copied into `packet`:
// first those that other objects took this frame, then those still waiting
// in the hub's list (taken out of it, the hub's block given back). So every
// object that takes an address gets each of its packets of the frame once.
// False when there is none. Set by the network hub when it keeps received
// OSC packets; while null no packet is routed.
extern bool (*osc_packet_take)(const c_obj_ui* taker, C_PCHAR address, o_str& packet);

// The network hub's side of c_obj_ui::net_send_params, plugged by the
// network folder at start (net/obj_command.h net_object_links_plug): whether
// a hub exists, and the sending of a block of parameter values on a channel
// (while the hub runs and the block is not empty). While null there is no hub.
struct obj_net_services {
    bool (*hub_exists)() = nullptr;
    void (*send_params)(UINT32 channel, const void* block, INT32 length) = nullptr;
    // A text command for the object sent to the peer
    // ("obj_find( ... )->call;"); nothing while networking is off.
    void (*command_send)(c_obj_ui* obj, C_PCHAR call) = nullptr;
    // Hands each stored parameter block of a channel to the object
    // (c_obj_ui::net_receive_params_from), taking it out of the hub's list
    // and giving it back; the number of blocks applied.
    INT32 (*receive_params)(c_obj_ui* obj, UINT32 channel) = nullptr;
};
extern obj_net_services obj_net_service;

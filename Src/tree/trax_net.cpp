// The MIDI and network side of the traxs: reads of the controller table, the
// trax an auto connect makes and its kind, the controller output, and the
// trax values and MAX/MSP controllers through the hub. View thread only.
#include "tree/trax_net.h"

#include "base/print.h"
#include "net/midi.h"
#include "net/midi_patch.h"
#include "net/midi_notes.h"
#include "net/midi_store.h"
#include "net/net.h"
#include "net/net_settings.h"
#include "object/connex.h"
#include "object/param.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/trax_sources.h"
#include "tree/traxs.h"

namespace {

// The traxs group an auto connect takes: the current layers group's while
// the traxs focus is on a layers group, else the current module's (the one
// being edited, or else the one drawn last); null when there is none.
c_traxs* auto_connect_group()
{
    if (traxs_focus_on_layers)
        return c_layers::cur && layers_get_traxs ? layers_get_traxs(c_layers::cur) : nullptr;
    c_obj_ui* module = module_current ? module_current.get() : c_module::cur;
    return module && module_get_traxs ? module_get_traxs(module) : nullptr;
}

// The trax side of an auto connect (midi_trax_connect).
void connect_to_free_trax(c_obj_ui* owner, c_param* param, INT32 channel, INT32 control)
{
    c_traxs* group = auto_connect_group();
    if (group == nullptr)
        return;
    INT32 slot = -1;
    for (INT32 i = 0; i < group->get_nb() && slot < 0; i++)
        if (group->find(i) == nullptr)
            slot = i;
    if (slot < 0) {
        group->print_error("can't find a free trax.");
        return;
    }
    const UINT32 type = param->data ? param->data->get_type() : static_cast<UINT32>(param_type::None);
    if (type == param_type::None || type == param_type::Group || type == param_type::Group_closed) {
        group->print_error("This is a place holder, not a real param.\nCan't plug in or out here, there is no data.");
        return;
    }
    if (param->is_locked()) {
        group->print_error("Param %.128s is locked so a trax can't change it, Quorvel will not plug Out a trax here.",
                           param->get_name());
        return;
    }
    c_trax* trax = group->get(slot);
    if (trax == nullptr)
        return;
    c_connex::connect(owner, param, trax, nullptr);
    // The trax reads the controller through its group's offsets, which it
    // adds back.
    if (midi_trax_kind_set)
        midi_trax_kind_set(trax, channel - group->midi_channel_offset, control - group->midi_control_offset);
    if (!trax->_active) {
        trax->_active = 1;
        if (!c_obj_ui::switch_print_silent)
            print_switch(trax->get_label(), "On.");
    }
}

void set_kind(c_obj_ui* obj, INT32 channel, INT32 control)
{
    if (is_trax(obj))
        static_cast<c_trax*>(obj)->make_midi_controller(channel, control);
}

void send(INT32 channel, INT32 control, FLOAT32 value)
{
    trax_midi_out(channel, control, value);
}

FLOAT32 neat_get_value(INT32 channel, INT32 number)
{
    if (neat_done_with_midi && !midi_done_with_neat)
        return midi_get_control(channel < 1 ? 1 : (channel > 16 ? 16 : channel),
                                number < 1 ? 1 : (number > 512 ? 512 : number));
    if ((channel != 1 && channel != 2) || midi_neat_value == nullptr)
        return 0;
    return midi_neat_value(channel - 1, number);
}

FLOAT32 velocity(INT32 channel, INT32 note)
{
    return midi_get_velocity(channel, note);
}

bool net_running()
{
    return c_net::instance && c_net::instance->running;
}

bool net_is_master()
{
    return c_net::instance && c_net::instance->master;
}

bool net_host_id(UINT32& out)
{
    if (c_net::instance == nullptr)
        return false;
    out = c_net::instance->host_id;
    return true;
}

C_PCHAR net_machine()
{
    return c_net::instance ? c_net::instance->machine.c_str() : nullptr;
}

C_PCHAR net_group()
{
    return c_net::instance ? c_net::instance->langroup.c_str() : nullptr;
}

bool net_exists()
{
    return c_net::instance != nullptr;
}

// A trax value into the frame's TRAX buffer, a MAX/MSP controller into the
// MIDI buffer (code 256, the value in 16.16 fixed point); the hub sends them.
void send_value(INT32 channel, INT32 id, FLOAT32 value)
{
    if (c_net::instance)
        c_net::instance->trax_out_add(channel, id, value);
}

void send_maxmsp(INT32 channel, INT32 controller, FLOAT32 value)
{
    if (c_net::instance)
        c_net::instance->midi_out_add(256, channel, controller, value, 0);
}

FLOAT32 received_value(INT32 channel, INT32 number)
{
    return net_get_trax_value(channel, number);
}

}  // namespace

FLOAT32 net_get_trax_value(INT32 channel, INT32 number)
{
    return c_net::instance ? c_net::instance->net_control_get(channel, number) : 0;
}

void net_set_trax_value(INT32 channel, INT32 number, FLOAT32 value)
{
    if (c_net::instance)
        c_net::instance->net_control_set(channel, number, value);
}

bool trax_midi_out(INT32 channel, INT32 control, FLOAT32 value, UINT8* bytes)
{
    const UINT8 b[3] = {static_cast<UINT8>(0xB0 | ((channel - 1) & 15)), static_cast<UINT8>(control - 1),
                        static_cast<UINT8>(static_cast<INT32>(value))};
    if (bytes)
        for (int k = 0; k < 3; k++)
            bytes[k] = b[k];
    c_midi* device = midi_objects[0];
    if (device == nullptr)
        return false;
    device->out_channel = static_cast<UINT8>(b[0] & 15);
    const bool open = device->out_open;
    device->send_short(b[0], b[1], b[2]);
    return open;
}

void trax_net_plug()
{
    trax_midi_control_read = midi_get_control_trax;
    trax_midi_send = send;
    midi_trax_kind_set = set_kind;
    midi_trax_connect = connect_to_free_trax;
    trax_net_running = net_running;
    trax_net_is_master = net_is_master;
    trax_net_exists = net_exists;
    trax_net_send_value = send_value;
    trax_max_send = send_maxmsp;
    trax_source_services& s = trax_source_service;
    s.midi_velocity = velocity;
    s.neat_get_value = neat_get_value;
    s.net_running = net_running;
    s.net_trax_value = received_value;
    s.net_host_id = net_host_id;
    s.net_machine = net_machine;
    s.net_group = net_group;
}

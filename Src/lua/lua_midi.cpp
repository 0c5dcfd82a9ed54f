// The `midi` script table: reads and writes of the controller store, note
// velocities, short messages out of a MIDI object, the global bank files and
// the global patch list. View thread.
#include <lua.hpp>

#include "lua/lua_check.h"
#include "lua/lua_net.h"
#include "lua/lua_register.h"
#include "net/midi.h"
#include "net/midi_files.h"
#include "net/midi_notes.h"
#include "net/midi_patch.h"
#include "net/midi_store.h"
#include "net/net_settings.h"

namespace {

constexpr INT32 NEAT_CONTROL_NB = 16;

// A data byte of a short message: 7 bits.
UINT32 data_byte(INT32 value)
{
    return value < 0 ? 0u : (value > 127 ? 127u : (UINT32)value);
}

int get_control(lua_State* L)
{
    const lua_context context{L, "qvklua::n_midi::get_control"};
    lua_check_count(context, 2);
    const INT32 channel = lua_check_int(context, 1);
    const INT32 control = lua_check_int(context, 2);
    FLOAT32 value = 0;
    if (midi_done_with_neat) {
        if ((channel == 1 || channel == 2) && control >= 1 && control <= NEAT_CONTROL_NB)
            value = midi_get_control_trax(channel, control);
    } else {
        value = midi_get_control(channel, control);
    }
    lua_pushnumber(L, value);
    return 1;
}

int set_control(lua_State* L)
{
    const lua_context context{L, "qvklua::n_midi::set_control"};
    lua_check_count(context, 3);
    const INT32 channel = lua_check_int(context, 1);
    const INT32 control = lua_check_int(context, 2);
    const FLOAT32 value = (FLOAT32)lua_read_real(L, 3);
    midi_set_control(channel, control, value, 0, true, true);
    return 0;
}

int get_velocity(lua_State* L)
{
    const lua_context context{L, "qvklua::n_midi::get_velocity"};
    lua_check_count(context, 2);
    const INT32 channel = lua_check_int(context, 1);
    const INT32 note = lua_check_int(context, 2);
    lua_pushnumber(L, midi_get_velocity(channel, note));
    return 1;
}

// Object, channel and the first data number of a send function.
c_midi* send_target(const lua_context& context, INT32& channel, INT32& number)
{
    c_midi* midi = static_cast<c_midi*>(lua_check_obj_class(context, 1, c_midi::get_factory()));
    channel = lua_check_int(context, 2);
    number = lua_check_int(context, 3);
    return midi;
}

void send(c_midi* midi, UINT32 kind, INT32 channel, INT32 data1, UINT32 data2)
{
    // Modulo 16 in unsigned arithmetic: any 32-bit channel is one of the 16.
    const UINT32 zero_based = ((UINT32)channel - 1u) & 0xF;
    midi->out_channel = (UINT8)zero_based;
    midi->send_short(kind + zero_based, data_byte(lua_index_from_1_unchecked(data1)), data2);
}

int send_four(lua_State* L, C_PCHAR name, UINT32 kind)
{
    const lua_context context{L, name};
    lua_check_count(context, 4);
    INT32 channel = 0, number = 0;
    c_midi* midi = send_target(context, channel, number);
    const INT32 value = lua_check_int(context, 4);
    send(midi, kind, channel, number, data_byte(value));
    return 0;
}

int send_note_on(lua_State* L)
{
    return send_four(L, "qvklua::n_midi::send_note_on", 0x90);
}

int send_note_off(lua_State* L)
{
    return send_four(L, "qvklua::n_midi::send_note_off", 0x80);
}

int send_control_change(lua_State* L)
{
    return send_four(L, "qvklua::n_midi::send_control_change", 0xB0);
}

int send_note_pressure(lua_State* L)
{
    const lua_context context{L, "qvklua::n_midi::send_note_pressure"};
    lua_check_count(context, 4);
    INT32 channel = 0, number = 0;
    c_midi* midi = send_target(context, channel, number);
    const double pressure = lua_read_real(L, 4) * 128.0;
    const UINT32 data2 = pressure < 1.0 ? 0u : (pressure >= 127.0 ? 127u : (UINT32)pressure);
    send(midi, 0xA0, channel, number, data2);
    return 0;
}

int send_program_change(lua_State* L)
{
    const lua_context context{L, "qvklua::n_midi::send_program_change"};
    lua_check_count(context, 3);
    INT32 channel = 0, program = 0;
    c_midi* midi = send_target(context, channel, program);
    send(midi, 0xC0, channel, program, 0);
    return 0;
}

int load_global(lua_State* L)
{
    const lua_context context{L, "qvklua::n_midi::load_global"};
    lua_check_count(context, 1);
    C_PCHAR base = lua_check_str(context, -1);
    if (base != nullptr)
        midi::load_global(base);
    return 0;
}

int save_global(lua_State* L)
{
    const lua_context context{L, "qvklua::n_midi::save_global"};
    static const int counts[] = {1};
    lua_check_count_choice(context, counts, 1);
    C_PCHAR base = lua_check_str(context, -1);
    if (base != nullptr)
        midi::save_global(base);
    return 0;
}

int add_patch_global(lua_State* L)
{
    const lua_context context{L, "qvklua::n_midi::add_patch_global"};
    static const int counts[] = {4};
    lua_check_count_choice(context, counts, 1);
    const INT32 d = lua_check_int(context, 4);
    const INT32 c = lua_check_int(context, 3);
    const INT32 b = lua_check_int(context, 2);
    const INT32 a = lua_check_int(context, 1);
    midi_patch_add(midi_patches_global, a, b, c, d);
    return 0;
}

const lua_binding bindings[] = {
    {"get_control", get_control, nullptr},
    {"set_control", set_control, nullptr},
    {"get_velocity", get_velocity, nullptr},
    {"send_note_on", send_note_on, nullptr},
    {"send_note_off", send_note_off, nullptr},
    {"send_note_pressure", send_note_pressure, nullptr},
    {"send_control_change", send_control_change, nullptr},
    {"send_program_change", send_program_change, nullptr},
    {"load_global", load_global, nullptr},
    {"save_global", save_global, nullptr},
    {"add_patch_global", add_patch_global, nullptr},
};
static_assert(std::size(bindings) == 11);

}  // namespace

namespace qvklua::n_midi {

void register_all(lua_State* L)
{
    lua_register_subtable(L, "midi", bindings, static_cast<INT32>(std::size(bindings)));
}

}  // namespace qvklua::n_midi

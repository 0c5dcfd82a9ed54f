// c_midi: its factory, its 395-row parameter table with the binding of each
// row, its per-frame update with the bank operations and the recorder, and
// the control surface's crossfade. View thread; the update holds the MIDI
// input lock past the opening and closing of the devices.
//
// Sections: rows; factory and binding; bank operations; recorder; update.
#include "net/midi.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "base/clock.h"
#include "base/print.h"
#include "net/midi_files.h"
#include "net/midi_notes.h"
#include "net/midi_patch.h"
#include "net/midi_store.h"
#include "net/net_settings.h"
#include "object/factory.h"
#include "object/param.h"

// midi_frame_update walks these slots from the first and stops at the first null, and ~c_midi
// empties the slot that holds the dying object.
c_midi* midi_objects[MIDI_OBJECT_NB] = {};

namespace {

constexpr FLOAT32 F_MAX = 3.4028235e38f;
// The largest float below 2^31: floats of that size are 128 apart, so 2147483647 itself would
// round up to 2^31 and no longer fit an INT32. I_MIN is exactly -2^31 and needs no such care.
constexpr FLOAT32 I_MAX = 2147483520.0f;
constexpr FLOAT32 I_MIN = -2147483648.0f;
constexpr INT32 LOCKED = PARAM_TYPE_LOCKED;
constexpr INT32 NO_RESET = PARAM_TYPE_NOT_SAVED;

const char* const device_names[] = {"No"};
// The order is a contract with recorder_status, which returns an index into this list: 2 shows
// "Pausing", 5 shows "Playing and recording".
const char* const status_names[] = {"Stopped", "Playing", "Pausing", "Playing and looping", "Recording",
                                    "Playing and recording"};
// Same order as c_mackie::kind, since the row stores the chosen index straight into
// mackie.controller.
const char* const controller_names[] = {"CS32_by_JLCooper", "Regular", "MCU_By_Mackie", "BCF2000_by_Behringer"};
const char* const channel_dst_names[] = {"Nominal"};

// The row sink: the static table is built with m null (no values), the
// binding with the object (values only).
struct row_sink {
    std::vector<c_param_def>* defs;
    std::vector<void*>* values;
    // Each call adds one element to whichever vector is given, so the n-th value belongs to the
    // n-th definition. param_bind pairs the two by index and relies on this.
    void add(INT32 type, C_PCHAR name, FLOAT32 def, FLOAT32 ina, FLOAT32 min, FLOAT32 max, void* value,
             const void* options = nullptr)
    {
        if (defs)
            defs->emplace_back(type, name, def, ina, min, max, nullptr, options);
        if (values)
            values->push_back(value);
    }
};

// Tests m first, so building the static table with a null object never forms an address from it.
// Both macros expect a variable m in scope, which is why they are undefined after midi_rows.
#define AT(field) (m ? static_cast<void*>(&(m->field)) : nullptr)
// For fields of shared state: the rows of each c_midi bind to the same memory, so an edit made
// through one port shows in the others. m is tested only to keep the static table free of values.
#define AT_G(field) (m ? static_cast<void*>(&(field)) : nullptr)

// Every row, in order, with what it binds.
void midi_rows(c_midi* m, row_sink& s)
{
    const INT32 B = param_type::Bool;
    const INT32 I = param_type::Int32;
    const INT32 F = param_type::Fp32;
    const INT32 G = param_type::Group | NO_RESET;
    const INT32 GC = param_type::Group_closed | NO_RESET;
    // Shared by all the numbered rows below and overwritten by each snprintf. The numbers in the
    // names start at 1 while the bound arrays start at 0.
    char name[64];

    // This is row 0, and the ROW_ constants below count from here. Inserting or removing a row
    // means adjusting those constants, PARAM_NB and the count in the enclosing group row, because
    // param_bind reads exactly PARAM_NB values.
    s.add(B, "active", 1, 0, 0, 1, AT(_active));
    // The first number of a group row equals the count of rows under it, here in_active to
    // in_open, which makes 6.
    s.add(G, "Active...", 6, 0, 0, 0, nullptr);
    s.add(B, "in_active", 1, 0, 0, 1, AT(in_active));
    s.add(B, "in_force", 1, 0, 0, 1, AT(in_force));
    // -1 stands for no device: port_side_step raises an open request only for an index of 0 or
    // more.
    s.add(param_type::Symbolic_negative, "in_device", 0, -1, -1, I_MAX, AT(in_device), device_names);
    s.add(B, "in_open_trig", 1, 0, 0, 1, AT(in_open_trig));
    s.add(B, "in_close_trig", 1, 0, 0, 1, AT(in_close_trig));
    s.add(B | LOCKED, "in_open", 0, 0, 0, 1, AT(in_open));
    s.add(G, "Active...", 6, 0, 0, 0, nullptr);
    s.add(B, "out_active", 1, 0, 0, 1, AT(out_active));
    s.add(B, "out_force", 1, 0, 0, 1, AT(out_force));
    s.add(param_type::Symbolic_negative, "out_device", 0, -1, -1, I_MAX, AT(out_device), device_names);
    s.add(B, "out_open_trig", 1, 0, 0, 1, AT(out_open_trig));
    s.add(B, "out_close_trig", 1, 0, 0, 1, AT(out_close_trig));
    s.add(B | LOCKED, "out_open", 0, 0, 0, 1, AT(out_open));
    s.add(GC, "TEK...", 2, 0, 0, 0, nullptr);
    s.add(B, "skip_close_on_exit", 1, 0, 0, 1, AT(skip_close_on_exit));
    s.add(B, "close_do_unprepare", 0, 1, 0, 1, AT(close_do_unprepare));

    // Nested groups count in full: 10 rows of its own, the recording header and its 9 rows make
    // 20.
    s.add(GC, "Bank...", 20, 0, 0, 0, nullptr);
    s.add(I, "bank_cur", 1, 0, 0, 999, AT_G(g_midi.bank_cur));
    // Bound to a placeholder here. rebind_views then points the row at the name of the selected
    // bank, which changes at run time and so cannot be a fixed field.
    s.add(param_type::String | NO_RESET, "bank_name", 0, 0, 0, 0, AT(bank_name_unbound));
    s.add(B, "bank_direct", 1, 0, 0, 1, AT_G(g_midi.bank_direct));
    s.add(I, "bank_direct_start", 2, 1, 1, 512, AT_G(g_midi.bank_direct_start));
    s.add(I, "bank_direct_stop", 64, 128, 1, 512, AT_G(g_midi.bank_direct_stop));
    s.add(B, "bank_load_trig", 1, 0, 0, 1, AT_G(g_midi.bank_load_trig));
    s.add(B, "bank_store_a_trig", 1, 0, 0, 1, AT_G(g_midi.bank_store_a_trig));
    s.add(B, "bank_store_b_trig", 1, 0, 0, 1, AT_G(g_midi.bank_store_b_trig));
    s.add(B, "bank_a_save_trig", 1, 0, 0, 1, AT_G(g_midi.bank_a_save_trig));
    s.add(B, "bank_b_save_trig", 1, 0, 0, 1, AT_G(g_midi.bank_b_save_trig));
    s.add(GC, "recording...", 9, 0, 0, 0, nullptr);
    s.add(I | NO_RESET, "number", 1, 0, 0, I_MAX, AT_G(g_midi.recording_rows.number));
    s.add(F, "duration", 1, 0, 0, F_MAX, AT_G(g_midi.recording_rows.duration));
    s.add(param_type::Symbolic | LOCKED, "status", 1, 0, 0, 1, AT_G(g_midi.recording_rows.status), status_names);
    s.add(F, "time", 1, 0, 0, F_MAX, AT_G(g_midi.recording_rows.time));
    s.add(B, "rec_trigger", 1, 0, 0, 1, AT_G(g_midi.recording_rows.rec_trigger));
    s.add(B, "play_trigger", 1, 0, 0, 1, AT_G(g_midi.recording_rows.play_trigger));
    s.add(B, "stop_trigger", 1, 0, 0, 1, AT_G(g_midi.recording_rows.stop_trigger));
    s.add(B, "clear_trigger", 1, 0, 0, 1, AT_G(g_midi.recording_rows.clear_trigger));
    s.add(B, "loop", 1, 0, 0, 1, AT_G(g_midi.recording_rows.loop));
    s.add(param_type::Symbolic, "Midi_controller", 0, 1, 0, 3, AT(mackie.controller), controller_names);

    s.add(GC, "Mackie Control Universal...", 11, 0, 0, 0, nullptr);
    s.add(B, "mackie_master", 1, 0, 0, 1, AT(mackie.master));
    s.add(B, "mackie_bank_interpolate_allow", 0, 1, 0, 1, AT(mackie.bank_interpolate_allow));
    s.add(param_type::String, "mackie_mess", 0, 0, 0, 0, AT(mackie.mess));
    s.add(I, "control_offset", 1, 0, 0, 504, AT(mackie.control_offset));
    s.add(B, "fader_shift", 1, 0, 0, 1, AT(mackie.fader_shift));
    s.add(B, "vpot_shift", 1, 0, 0, 1, AT(mackie.vpot_shift));
    s.add(B, "but_global_a", 1, 0, 0, 1, AT_G(g_midi.but_global[0]));
    s.add(B, "but_global_b", 1, 0, 0, 1, AT_G(g_midi.but_global[1]));
    s.add(B, "but_global_c", 1, 0, 0, 1, AT_G(g_midi.but_global[2]));
    s.add(B, "but_global_d", 1, 0, 0, 1, AT_G(g_midi.but_global[3]));
    s.add(B, "verbose", 1, 0, 0, 1, AT(mackie.verbose));
    s.add(GC, "Mackie fader...", 11, 0, 0, 0, nullptr);
    s.add(F, "fader_sensitivity", 0, 1, 0, 1, AT(mackie.fader_sensitivity));
    s.add(param_type::Double, "fader_change_interval", 1, 0.2f, 0, 1, AT(mackie.fader_change_interval));
    for (INT32 i = 0; i < 9; i++) {
        std::snprintf(name, sizeof name, "fader_contact_%d", i + 1);
        s.add(B, name, 1, 0, 0, 1, AT(mackie.fader_contact[i]));
    }

    s.add(GC, "Slices...", 65, 0, 0, 0, nullptr);
    s.add(I | LOCKED, "slice_index", 0, 0, I_MIN, I_MAX, AT(mackie.slice_index));
    for (INT32 i = 0; i < 64; i++) {
        std::snprintf(name, sizeof name, "Slice_%d->", i + 1);
        // A link row without a value of its own; param_attach ties it to the slice object of the
        // same index.
        s.add(param_type::None | NO_RESET, name, 0, 0, 0, 0, nullptr);
    }

    s.add(GC, "Sequencer...", 9, 0, 0, 0, nullptr);
    s.add(I, "seq_cur", 1, 0, 0, 999, AT(seq_cur));
    s.add(B, "trigger_start", 1, 0, 0, 1, AT(trigger_start));
    s.add(B, "trigger_stop", 1, 0, 0, 1, AT(trigger_stop));
    s.add(B, "trigger_save", 1, 0, 0, 1, AT(trigger_save));
    s.add(B, "trigger_load", 1, 0, 0, 1, AT(trigger_load));
    s.add(B, "record_allow", 1, 0, 0, 1, AT(record_allow));
    s.add(B, "record_on", 1, 0, 0, 1, AT(record_on));
    s.add(B, "play_allow", 1, 0, 0, 1, AT(play_allow));
    s.add(B, "play_on", 1, 0, 0, 1, AT(play_on));

    s.add(GC, "Filter...", 4, 0, 0, 0, nullptr);
    s.add(B, "filter_active", 1, 0, 0, 1, AT(filter_active));
    s.add(B, "filter_program_change", 0, 1, 0, 1, AT(filter_program_change));
    s.add(B, "filter_control_change", 0, 1, 0, 1, AT(filter_control_change));
    s.add(B, "route_note_as_control_change", 1, 0, 0, 1, AT_G(midi_route_note_as_control_change));
    s.add(GC, "Allow...", 1, 0, 0, 0, nullptr);
    s.add(B, "allow_Non_Registered_Parameter_Number", 1, 0, 0, 1, AT(allow_nrpn));
    s.add(GC, "Channel_in...", 17, 0, 0, 0, nullptr);
    s.add(B, "channel_all", 1, 0, 0, 1, AT(channel_all));
    for (INT32 i = 0; i < 16; i++) {
        std::snprintf(name, sizeof name, "channel_%02d", i + 1);
        s.add(B, name, 0, 1, 0, 1, AT(channel_on[i]));
    }
    s.add(B, "patch_control_csv", 1, 0, 0, 1, AT(patch_control_csv));
    s.add(GC, "Channel Change...", 48, 0, 0, 0, nullptr);
    for (INT32 i = 0; i < 16; i++) {
        std::snprintf(name, sizeof name, "channel_%02d_channel_dst", i + 1);
        s.add(param_type::Symbolic_zero, name, 1, 0, 0, 16, AT(channel_dst[i]), channel_dst_names);
        std::snprintf(name, sizeof name, "channel_%02d_control_id_offset", i + 1);
        s.add(I, name, 1, 0, I_MIN, I_MAX, AT(control_id_offset[i]));
        std::snprintf(name, sizeof name, "channel_%02d_control_factor", i + 1);
        s.add(F, name, 0, 1, -F_MAX, F_MAX, AT(control_factor[i]));
    }
    s.add(F, "timecode_offset", 1, 0, -F_MAX, F_MAX, AT_G(g_midi.timecode_offset));
    s.add(F | LOCKED, "timecode", 0, 0, -F_MAX, F_MAX, AT_G(g_midi.timecode));
    s.add(I | LOCKED, "date", 0, 0, I_MIN, I_MAX, AT(date));
    s.add(I | LOCKED, "control_change_last_channel", 0, 0, I_MIN, I_MAX, AT_G(g_midi.event_channel));
    s.add(I | LOCKED, "control_change_last_control", 0, 0, I_MIN, I_MAX, AT_G(g_midi.event_control));

    for (INT32 g = 0; g < 8; g++) {
        std::snprintf(name, sizeof name, "Out_%d...", g + 1);
        s.add(GC, name, 18, 0, 0, 0, nullptr);
        std::snprintf(name, sizeof name, "o%d_channel_ui", g + 1);
        s.add(I, name, 2, 1, 1, 16, AT(out_channel_ui[g]));
        std::snprintf(name, sizeof name, "o%d_control_ui", g + 1);
        s.add(I, name, 2, 1, 1, 496, AT(out_control_ui[g]));
        for (INT32 k = 0; k < 16; k++) {
            std::snprintf(name, sizeof name, "o%d_value_%02d", g + 1, k + 1);
            // The bound array is a placeholder, as for bank_name: rebind_views redirects these
            // rows into the live store, at the channel and control chosen by the two rows above.
            s.add(F | NO_RESET, name, 1, 0, -F_MAX, F_MAX, AT(out_values_unbound[g][k]));
        }
    }

    s.add(GC, "Verbose_stuff...", 22, 0, 0, 0, nullptr);
    s.add(B, "verbose_low_in", 1, 0, 0, 1, AT_G(g_midi.verbose.low_in));
    s.add(B, "verbose_low_out", 1, 0, 0, 1, AT_G(g_midi.verbose.low_out));
    s.add(B, "verbose_master", 1, 0, 0, 1, AT_G(g_midi.verbose.master));
    s.add(B, "verbose_display_date", 1, 0, 0, 1, AT_G(g_midi.verbose.display_date));
    s.add(B, "verbose_display_time", 1, 0, 0, 1, AT_G(g_midi.verbose.display_time));
    s.add(B, "verbose_display_count", 1, 0, 0, 1, AT_G(g_midi.verbose.display_count));
    s.add(B, "verbose_display_channel", 0, 1, 0, 1, AT_G(g_midi.verbose.display_channel));
    s.add(B, "verbose_velocity_master", 1, 0, 0, 1, AT_G(g_midi.verbose.velocity_master));
    s.add(B, "verbose_noteon", 1, 0, 0, 1, AT_G(g_midi.verbose.noteon));
    s.add(B, "verbose_velocity", 1, 0, 0, 1, AT_G(g_midi.verbose.velocity));
    s.add(B, "verbose_noteoff", 1, 0, 0, 1, AT_G(g_midi.verbose.noteoff));
    s.add(B, "verbose_program_change", 1, 0, 0, 1, AT_G(g_midi.verbose.program_change));
    s.add(B, "verbose_control_change", 1, 0, 0, 1, AT_G(g_midi.verbose.control_change));
    s.add(B, "verbose_aftertouch_poly", 1, 0, 0, 1, AT_G(g_midi.verbose.aftertouch_poly));
    s.add(B, "verbose_aftertouch_channel", 1, 0, 0, 1, AT_G(g_midi.verbose.aftertouch_channel));
    s.add(B, "verbose_pitchbend", 1, 0, 0, 1, AT_G(g_midi.verbose.pitchbend));
    s.add(B, "verbose_system", 1, 0, 0, 1, AT_G(g_midi.verbose.system));
    s.add(B, "verbose_midi_timecode", 1, 0, 0, 1, AT_G(g_midi.verbose.midi_timecode));
    s.add(B, "verbose_midi_clock", 1, 0, 0, 1, AT_G(g_midi.verbose.midi_clock));
    s.add(B, "verbose_out_callback", 1, 0, 0, 1, AT_G(g_midi.verbose.out_callback));
    s.add(B, "verbose_read_bank", 1, 0, 0, 1, AT_G(g_midi.verbose.read_bank));
    s.add(B, "verbose_event", 1, 0, 0, 1, AT_G(g_midi.verbose.event));
}

#undef AT
#undef AT_G

// Row indices the update rebinds.
constexpr INT32 ROW_BANK_NAME = 20;
// Row of the "Out_1..." header, counted from 0 at "active".
constexpr INT32 ROW_OUT_FIRST = 220;
// One header, the channel row, the control row and 16 values. Value 5 of Out_3 is therefore row
// 220 + 2 * 19 + 3 + 4 = 265.
constexpr INT32 ROWS_PER_OUT = 19;
// Row of "Slice_1->", right after slice_index; the 64 links are consecutive from here.
constexpr INT32 ROW_SLICE_FIRST = 66;

const std::vector<c_param_def>& table()
{
    // Built once, on the first call, and not changed afterwards, so the pointer that param_table
    // hands out stays valid until program exit.
    static const std::vector<c_param_def> defs = [] {
        std::vector<c_param_def> d;
        d.reserve(c_midi::PARAM_NB);
        row_sink sink{&d, nullptr};
        midi_rows(nullptr, sink);
        return d;
    }();
    return defs;
}

}  // namespace

// ---------------------------------------------------------------- factory and binding

const c_param_def* c_midi::param_table()
{
    return table().data();
}

c_factory_base* c_midi::get_factory()
{
    static c_factory<c_midi> factory("midi", c_obj_ui::get_factory(), "Midi", "midipref", nullptr);
    return &factory;
}

c_midi::c_midi(c_factory_base* factory) : c_obj_ui(factory)
{
    // 220 + 8 * 19 = 372, the row of "Verbose_stuff...". This checks that the constants agree with
    // each other; it does not count what midi_rows adds, so a row inserted before the Out groups
    // still compiles.
    static_assert(ROW_OUT_FIRST + 8 * ROWS_PER_OUT == 372, "the Out groups end before the verbose group");
    // Midi_a for the first live object, Midi_b for the second ...
    char label[] = "Midi_X";
    const INT32 live = _factory ? _factory->nb_obj : 1;
    // 96 + 1 is the code of 'a', so a count of 1 gives Midi_a and 2 gives Midi_b. Without a
    // factory the count is taken as 1.
    label[5] = static_cast<char>(96 + live);
    set_name_ui(label);
    mackie.attach(this);
    param_init_with(param_table(), PARAM_NB);
    // The eight Out groups watch channels 1 to 8 from control 1.
    for (INT32 g = 0; g < 8; g++) {
        // Comes after param_init_with so that these starting values replace whatever that call
        // stored for the two rows.
        out_channel_ui[g] = g + 1;
        out_control_ui[g] = 1;
    }
    reset_channel_filter();
    play_pos = 0;
    seq_cur = 0;
    date = 0;
    // These flags sit in the shared g_midi, not in the object: constructing another port also
    // drops pending requests and ends the playing and recording states for all ports.
    g_midi.request_rewind = g_midi.request_stop = g_midi.request_play = false;
    g_midi.request_record = g_midi.request_clear = g_midi.request_loop = false;
    g_midi.recording = false;
    g_midi.playing = false;
    // param_attach leaves the views alone while this is false. It is raised once the selectors
    // hold their starting values, just before the first rebind.
    views_bound = true;
    rebind_views();
}

c_midi::~c_midi()
{
    // Both ports are closed before the buffers go, because closing an input waits for its
    // callback; freeing first would pull the memory from under a callback still running.
    close_in();
    close_out();
    free_buffers();
    for (c_midi*& slot : midi_objects)
        if (slot == this)
            slot = nullptr;
}

// Ties the 64 slice links to the objects given by midi_slice_service. When the service has no get
// function, the links are attached to null.
void c_midi::param_attach()
{
    // The rows are reached by fixed index, so nothing is done until the whole table is present.
    // param_bind and rebind_views have the same guard.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    for (INT32 k = 0; k < 64; k++) {
        c_param* link = _params.get_param(ROW_SLICE_FIRST + k);
        c_obj_ui* slice = midi_slice_service.get ? midi_slice_service.get(k) : nullptr;
        if (link)
            link->attach_obj(slice);
    }
    if (views_bound)
        rebind_views();
}

// Runs midi_rows a second time, now with a real object and only the values vector, and copies the
// addresses by index. One function yields both definitions and bindings, so the two cannot drift
// apart. The view rows get their placeholders here and need rebind_views afterwards.
void c_midi::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    std::vector<void*> values;
    values.reserve(PARAM_NB);
    row_sink sink{nullptr, &values};
    midi_rows(this, sink);
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[static_cast<size_t>(i)];
}

// Points the bank name row and the 8 x 16 Out values at what the current selections designate.
// update calls it last in each active frame, since the bank, channel and control selectors can
// change at any time.
void c_midi::rebind_views()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // The bank is read from g_midi when the site is resolved, so the key is unused and stays 0.
    _params.get_param(ROW_BANK_NAME)->bind_site(this, &bank_name_site, 0);
    for (INT32 g = 0; g < 8; g++)
        for (INT32 k = 0; k < 16; k++)
            _params.get_param(ROW_OUT_FIRST + g * ROWS_PER_OUT + 3 + k)->bind_site(this, &out_value_site, g * 16 + k);
}

// Clamps the index instead of wrapping it: bank_cur is the requested number and may be out of
// range until set_bank folds it, yet the address must lie inside midi_banks.
const param_site_kind c_midi::bank_name_site = {"midi bank name", [](c_obj_ui*, intptr_t) -> void* {
                                                    const INT32 bank = g_midi.bank_cur < 0 ? 0
                                                                       : g_midi.bank_cur >= MIDI_BANK_NB
                                                                           ? MIDI_BANK_NB - 1
                                                                           : g_midi.bank_cur;
                                                    return &midi_banks[bank].name;
                                                }};

// Turns a key back into group and value, then into an address in the live store. Key 37 is group
// 2, value 5; with that group's starting channel 3 and control 1 it gives control 6 of channel 3.
const param_site_kind c_midi::out_value_site = {"midi out value", [](c_obj_ui* holder, intptr_t key) -> void* {
                                                    auto* midi = static_cast<c_midi*>(holder);
                                                    if (key < 0 || key >= 8 * 16)
                                                        return nullptr;
                                                    const INT32 g = static_cast<INT32>(key / 16);
                                                    const INT32 k = static_cast<INT32>(key % 16);
                                                    INT32 channel = midi->out_channel_ui[g];
                                                    channel = channel < 1 ? 1 : (channel > MIDI_CHANNEL_NB ? MIDI_CHANNEL_NB : channel);
                                                    INT32 control = midi->out_control_ui[g];
                                                    // The first control stops 15 short of the end so
                                                    // that control + k, with k up to 15, never passes
                                                    // MIDI_CONTROL_NB.
                                                    control = control < 1 ? 1
                                                              : (control > MIDI_CONTROL_NB - 15 ? MIDI_CONTROL_NB - 15 : control);
                                                    return midi_value_address(&midi_store_live, channel, control + k);
                                                }};

INT32 c_midi::load_from_existing_file(C_PCHAR fname)
{
    // Done before the load, so that what the file sets has the last word.
    param_set_to_ina();
    return c_obj_ui::load_from_existing_file(fname);
}

void c_midi::print(C_PCHAR format, ...)
{
    char prefix[160];
    // The label is cut at 128 characters, so prefix, text, space and terminator take at most 132
    // of the 160 bytes.
    std::snprintf(prefix, sizeof prefix, "# %.128s ", get_label());
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v(prefix, format, args);
    va_end(args);
}

// ---------------------------------------------------------------- bank operations

void c_midi::recording_end()
{
    g_midi.recording = false;
}

// bank_cur is the number asked for, by the parameter row or the ask_bank_ methods; bank_current is
// the bank in force. update passes the first here each active frame, and when both already agree
// nothing is reloaded.
void c_midi::set_bank(INT32 bank)
{
    if (g_midi.verbose.event)
        print_debug("%s( %d )", "c_midi::set_bank", bank);
    // The C++ remainder keeps the sign of the bank: -1 stays -1, and adding MIDI_BANK_NB makes it
    // the last bank.
    INT32 b = bank % MIDI_BANK_NB;
    if (b < 0)
        b += MIDI_BANK_NB;
    if (b == g_midi.bank_current)
        return;
    // The recorder writes to the record of bank_current, so recording ends before that index
    // moves; otherwise the take would go on in the new bank.
    recording_end();
    g_midi.bank_current = b;
    g_midi.bank_cur = b;
    // With bank_direct the selection loads at once. Without it the live values stay as they are
    // until bank_load_trig.
    if (g_midi.bank_direct)
        load_bank();
    if (mackie.controller == c_mackie::MCU_By_Mackie)
        mackie.set_right_text(midi_banks[b].name.c_str());
}

// Moves only the requested number; the next active update brings the bank into force through
// set_bank. The last bank is followed by bank 0.
void c_midi::ask_bank_next()
{
    if (g_midi.verbose.event)
        print_debug("%s()", "c_midi::ask_bank_next");
    g_midi.bank_cur = (g_midi.bank_cur + 1) % MIDI_BANK_NB;
    recording_end();
}

void c_midi::ask_bank_prev()
{
    if (g_midi.verbose.event)
        print_debug("%s()", "c_midi::ask_bank_prev");
    INT32 b = (g_midi.bank_cur - 1) % MIDI_BANK_NB;
    if (b < 0)
        b += MIDI_BANK_NB;
    g_midi.bank_cur = b;
    recording_end();
}

// Copies the controls from bank_direct_start to bank_direct_stop into the live store, the source
// being the first argument of midi_copy_range, and sends the bank out when midi_send_to_net is
// set. The time given to the surface is the starting point of its crossfade.
void c_midi::load_bank()
{
    c_midi_data* bank = midi_bank_record(g_midi.bank_current);
    midi_copy_range(bank, &midi_store_live, g_midi.bank_direct_start, g_midi.bank_direct_stop);
    if (midi_send_to_net)
        midi_send_bank(bank);
    mackie.set_loaded(program_seconds_since_start());
    print("bank %3d loaded", g_midi.bank_current);
}

// Takes the output store, not the live one: during a crossfade this captures the values reached at
// that moment rather than the ones being moved to.
void c_midi::store_a()
{
    midi_copy_range(&midi_store_out, &midi_store_a, g_midi.bank_direct_start, g_midi.bank_direct_stop);
    print("stored in A");
}

void c_midi::store_b()
{
    midi_copy_range(&midi_store_out, &midi_store_b, g_midi.bank_direct_start, g_midi.bank_direct_stop);
    print("stored in B");
}

void c_midi::save_a_to_bank()
{
    midi_copy_range(&midi_store_a, midi_bank_record(g_midi.bank_current), g_midi.bank_direct_start,
                    g_midi.bank_direct_stop);
    print("store A saved in bank %3d", g_midi.bank_current);
    // The saved bank is loaded straight away, so the live store matches what was just written and
    // the load time starts anew.
    load_bank();
}

void c_midi::save_b_to_bank()
{
    midi_copy_range(&midi_store_b, midi_bank_record(g_midi.bank_current), g_midi.bank_direct_start,
                    g_midi.bank_direct_stop);
    print("store B saved in bank %3d", g_midi.bank_current);
    load_bank();
}

// Copies the output values back over the live ones, so the point reached in the crossfade becomes
// its target. The new load time is passed on just as for a bank load.
void c_midi::freeze_interpolation()
{
    midi_copy_range(&midi_store_out, &midi_store_live, g_midi.bank_direct_start, g_midi.bank_direct_stop);
    mackie.set_loaded(program_seconds_since_start());
    print("Freeze Interpolation");
}

// ---------------------------------------------------------------- recorder

void c_midi::ask_record(INT32 at)
{
    // The same lock as in recorder_step, so the take's start and the request flag are seen
    // together.
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    c_midi_data* r = midi_bank_record(g_midi.bank_current);
    // Asking to record while already recording starts the take over; otherwise the records already
    // there are kept.
    if (g_midi.recording)
        r->clear_take();
    r->record_start = at;
    r->duration = 0;
    g_midi.request_record = true;
}

void c_midi::ask_stop(INT32 at)
{
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    // A record on channel -1 is the end mark of the take. It carries the stop time, and
    // recorder_step recognises it during playback.
    if (g_midi.recording)
        midi_bank_record(g_midi.bank_current)->record(-1, -1, 0.0f, at);
    g_midi.request_stop = true;
}

// Turns the requests gathered since the last frame into state changes, then plays what is due. The
// order decides when several arrive together: a clear with a play empties the take before playing
// it, and a stop with a play pauses and then resumes.
void c_midi::recorder_step()
{
    midi_recording_rows& rows = g_midi.recording_rows;
    if (rows.play_trigger) {
        rows.play_trigger = false;
        g_midi.request_play = true;
    }
    if (rows.stop_trigger) {
        rows.stop_trigger = false;
        g_midi.request_stop = true;
    }
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    c_midi_data* r = midi_bank_record(g_midi.bank_current);
    midi_context& g = g_midi;
    if (g.request_loop)
        g.looping = !g.looping;
    if (g.request_clear)
        r->clear_take();
    if (g.request_rewind) {
        r->recording = false;
        // The bank's record holds starting values as well as the take; putting them back into the
        // live store first makes the replay begin from the same state each time.
        midi_copy_range(r, &midi_store_live, g.bank_direct_start, g.bank_direct_stop);
        // From the first record again: cursor, played count, the ended and
        // started flags and the paused time.
        r->rewind();
        g.paused = false;
    }
    if (g.request_stop) {
        // The first stop during playback only pauses. A second one finds paused set and ends
        // playing and recording, but leaves paused on for a later play.
        if (g.playing && !g.paused) {
            r->pause();
            g.paused = true;
        } else {
            // A pause is kept: a play after it resumes where it stopped.
            g.playing = false;
            g.recording = false;
        }
    }
    if (g.request_play) {
        // Resumes a paused take where it stood. Otherwise recording ends, the starting values are
        // restored and the take runs from its first record.
        if (g.paused) {
            r->resume();
            g.paused = false;
        } else {
            g.recording = false;
            r->recording = false;
            midi_copy_range(r, &midi_store_live, g.bank_direct_start, g.bank_direct_stop);
            r->rewind();
        }
        g.playing = true;
    }
    if (g.request_record) {
        // Recording over a running playback opens a new take. The play request is handled above,
        // so play and record asked in the same frame also end up here.
        if (g.playing && !g.recording)
            r->new_take(true);
        r->recording = true;
        g.paused = false;
        g.recording = true;
    }
    // Cleared before the playback loop, not after it: the loop may raise request_rewind for the
    // next frame, and clearing later would wipe that out.
    g.request_loop = g.request_clear = g.request_rewind = g.request_stop = g.request_play = g.request_record = false;

    if (g.playing && !g.paused) {
        midi_take_rec rec;
        INT32 at = 0;
        while (r->next_due(rec, at)) {
            // The end of the take, marked by channel -1 or a negative time. When looping, the
            // rewind waits for the next frame's recorder_step; otherwise playing ends. The loop
            // itself runs until next_due returns false.
            if (rec.channel == -1 || at < 0) {
                if (g.looping)
                    g.request_rewind = true;
                else
                    g.playing = false;
                continue;
            }
            midi_set_control_logged(rec.channel, rec.control, rec.value, at, false, true);
        }
    }
    rows.number = static_cast<INT32>(r->record_nb);
    rows.duration = r->duration;
    rows.time = r->play_time;
    rows.status = recorder_status();
}

// The later tests win: looping replaces playing or paused, and recording replaces them all, with 5
// over a playback and 4 alone.
UINT32 c_midi::recorder_status() const
{
    UINT32 s = 0;
    if (g_midi.playing)
        s = g_midi.paused ? 2 : 1;
    if (g_midi.looping)
        s = 3;
    if (g_midi.recording)
        s = g_midi.playing ? 5 : 4;
    return s;
}

// ---------------------------------------------------------------- update

void c_midi::port_side_step(bool input)
{
    // References to one side's fields let the same steps serve input and output; the writes below
    // land in the object itself.
    bool& active = input ? in_active : out_active;
    bool& force = input ? in_force : out_force;
    bool& is_open = input ? in_open : out_open;
    bool& open_trig = input ? in_open_trig : out_open_trig;
    bool& close_trig = input ? in_close_trig : out_close_trig;
    const INT32 device = input ? in_device : out_device;
    const INT32 open_index = input ? in_open_index : out_open_index;
    // Triggers set on an inactive side are left standing and take effect once it becomes active.
    if (!active)
        return;
    // With force on, a closed port raises the request again each active frame, so a device that
    // failed to open is tried again.
    if (!is_open && force && device >= 0)
        open_trig = true;
    // The chosen device differs from the one the port was opened with. Going from 2 to 3 closes
    // and reopens within this call, since the close trigger is handled first; going from 2 to -1
    // only closes.
    if (is_open && device != open_index) {
        close_trig = true;
        if (device >= 0)
            open_trig = true;
    }
    if (close_trig) {
        if (input)
            close_in();
        else
            close_out();
        close_trig = false;
    }
    if (open_trig) {
        if (input)
            open_in_wanted();
        else
            open_out_wanted();
        open_trig = false;
    }
}

void c_midi::update()
{
    {
        // The input thread writes the pair too (under the data lock).
        std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
        g_midi.event_channel = 0;
        g_midi.event_control = 0;
    }
    if (!_active)
        return;
    if (midi_start_with_dmx && *midi_start_with_dmx) {
        ::print_error("because of a windows bug Quorvel can't deal with midi and serial's dmx.");
        ::print_error("disabling midi, change param start_with_dmx to use midi.");
        set_active(false);
        return;
    }
    // The devices open and close outside the input lock: closing an input
    // waits for its callback, which takes that lock.
    port_side_step(true);
    port_side_step(false);

    // Held to the end of the update, so input messages cannot interleave with the recorder, the
    // bank operations or the surface.
    std::lock_guard<qvk::c_mutex> input_lock(midi_input_mutex());
    g_midi.timecode = g_midi.timecode_offset + midi_timecode_received.load();
    // Raw recording and playing requests, then the sequencer files.
    if (stop_asked.exchange(false))
        stop_record();
    // exchange reads and clears the flag in one step, so a request raised by another thread in
    // between is not lost. The stop comes first: with both pending, the old recording is closed
    // before the new one starts.
    if (start_asked.exchange(false))
        time_reset(start_asked_date.load());
    if (trigger_stop) {
        stop_record();
        trigger_stop = false;
    }
    if (trigger_start) {
        time_reset(0);
        trigger_start = false;
    }
    if (trigger_save) {
        save_sequencer();
        trigger_save = false;
    }
    if (trigger_load) {
        load_sequencer();
        trigger_load = false;
    }
    // A digit typed on the surface extends the typed bank number.
    const INT32 digit = mackie.pending_digit.exchange(-1);
    if (digit >= 0) {
        // Keeps the last three digits typed: 12 followed by 3 gives 123, and a further 4 gives
        // 1234 % 1000 = 234. The added 1000 keeps the result from being negative.
        g_midi.typed_bank = ((digit + 10 * g_midi.typed_bank) % 1000 + 1000) % 1000;
        if (g_midi.verbose.event)
            print_debug("%s%s %d", sys_text, "Digit all now", g_midi.typed_bank);
    }
    // Runs before set_bank, so recorder requests still apply to the bank that was in force when
    // they were raised.
    recorder_step();
    set_bank(g_midi.bank_cur);
    // Tested after set_bank, so a bank number and a load trigger set in the same frame load the
    // new bank.
    if (g_midi.bank_load_trig) {
        g_midi.bank_load_trig = false;
        load_bank();
    }
    // The stores come before the saves below: with both triggers set, the bank receives the values
    // just captured.
    if (g_midi.bank_store_a_trig) {
        g_midi.bank_store_a_trig = false;
        store_a();
    }
    if (g_midi.bank_store_b_trig) {
        g_midi.bank_store_b_trig = false;
        store_b();
    }
    if (g_midi.bank_a_save_trig) {
        g_midi.bank_a_save_trig = false;
        save_a_to_bank();
    }
    if (g_midi.bank_b_save_trig) {
        g_midi.bank_b_save_trig = false;
        save_b_to_bank();
    }
    // Comes after the bank operations, so a load or freeze made in this frame already counts in
    // the surface's crossfade.
    mackie.update();
    play_due();
    // Last, because the steps above can change the bank whose name the row shows.
    rebind_views();
}

void midi_read_patch_csv_wrap(C_PCHAR fname)
{
    midi_control_patch_read(midi_patcher_in, fname);
}

void midi_frame_update()
{
    // Without an active MIDI object nothing crossfades: the output store
    // then follows the live store, as with no MIDI object at all.
    bool crossfaded = false;
    for (c_midi* midi : midi_objects) {
        if (midi == nullptr)
            break;
        midi->update();
        // Read after update(), which can switch the object off; an object that has just been
        // disabled then does not count as crossfading.
        crossfaded = crossfaded || midi->_active;
    }
    if (!crossfaded)
        midi_apply_interpolation(0.0f);
    midi_auto_connect_service();
}

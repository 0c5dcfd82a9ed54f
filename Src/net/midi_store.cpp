// The MIDI value store: the records, the process-wide state, the value road,
// the copies and the per-frame crossfade. Takes are in net/midi_take.cpp,
// patches in net/midi_patch.cpp. Any thread for the value road (under the
// MIDI data lock); the crossfade and the copies on the view thread.
#include "net/midi_store.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>

#include "base/clock.h"
#include "base/print.h"
#include "net/midi_notes.h"
#include "net/midi_patch.h"
#include "net/net.h"
#include "net/net_peer_errors.h"
#include "net/net_settings.h"
#include "platform/event.h"

// Built in this order, destroyed in the reverse.
c_midi_data midi_store_a;
c_midi_data midi_store_b;
// Result of the crossfade, and what midi_get_control reads for the channels below the last.
c_midi_data midi_store_out;
// Takes each accepted write at once; it is the starting side of the crossfade and the record that
// negative bank numbers select.
c_midi_data midi_store_live;
c_midi_data midi_banks[MIDI_BANK_NB];
// Patches that apply whatever the bank, followed after the live store's own list.
midi_patch_list midi_patches_global;
midi_context g_midi;
// Optional source for midi_get_control_trax; while it is null, that function answers 0 in neat
// mode.
FLOAT32 (*midi_neat_value)(INT32 device, INT32 n) = nullptr;

namespace {

// The four stores and the thousand banks are static: their storage is zero
// before any constructor runs (33 MB of values). Left untouched, their pages
// stay the system's shared zero page until used; a record elsewhere (a
// scratch record on the heap) is zeroed by its constructor.
bool in_static_storage(const c_midi_data* record)
{
    // std::less orders unrelated pointers reliably, which the built-in < does not promise for a
    // record outside the array.
    const std::less<const c_midi_data*> before;
    if (!before(record, std::begin(midi_banks)) && before(record, std::end(midi_banks)))
        return true;
    return record == &midi_store_a || record == &midi_store_b || record == &midi_store_out ||
           record == &midi_store_live;
}

}  // namespace

c_midi_data::c_midi_data()
{
    // Clearing a static record here would write to its pages and make them all real memory at
    // start-up.
    if (!in_static_storage(this))
        std::memset(values, 0, sizeof values);
}

c_midi_data::~c_midi_data()
{
    takes_free();
}

c_midi_data* midi_bank_record(INT32 bank)
{
    // Any negative number means the live store, so -1 gives midi_store_live and 0 gives
    // midi_banks[0]. A number past the last bank gives null, which callers have to test for.
    if (bank < 0)
        return &midi_store_live;
    if (bank >= MIDI_BANK_NB)
        return nullptr;
    return &midi_banks[bank];
}

std::recursive_mutex& midi_data_mutex()
{
    // Built on first use, so it is ready even for a caller running during static construction. It
    // is recursive because a thread already holding it may call midi_set_control or
    // midi_copy_range, which lock it again.
    static std::recursive_mutex mutex;
    return mutex;
}

INT32 midi_now_ms()
{
    return static_cast<INT32>(program_seconds_since_start() * 1000.0);
}

INT32 midi_system_tick_ms()
{
    // The UINT32 step keeps the low 32 bits of the millisecond count. The result therefore turns
    // negative after 2147483647 ms, about 24.8 days, and repeats every 49.7 days.
    return static_cast<INT32>(static_cast<UINT32>(system_monotonic_ns() / 1000000));
}

namespace {

void record_reset(c_midi_data& record)
{
    // The takes are released before the fields describing recording and playback go back to zero.
    record.takes_free();
    record.record_nb = 0;
    record.record_start = 0;
    record.play_start = 0;
    record.pause_time = 0;
    record.pause_offset = 0;
    record.played_nb = 0;
    record.end_reached = false;
    record.playback_started = false;
    record.recording = false;
    record.duration = 0;
    record.play_time = 0;
    record.name.set("");
    record.patch_list = {};
    std::memset(record.values, 0, sizeof record.values);
}

// A refused value: an error line, or inside a peer's scope (a received
// block being dispatched) that sender's peer error, once per kind and then
// counted.
void refuse(C_PCHAR format, ...)
{
    // A longer message is cut to 199 characters plus the terminator.
    char line[200];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The bare format goes along with the finished line: it is the same text whatever channel or
    // control number was refused, while the line differs.
    if (C_PCHAR sender = osc_peer_scope::current())
        net_peer_error(format, sender, line);
    else
        print_error("%s", line);
}

bool channel_ok(INT32 channel)
{
    // Channels and controls count from 1 throughout, and the value arrays from 0, hence the - 1 at
    // each index.
    return channel >= 1 && channel <= MIDI_CHANNEL_NB;
}

bool control_ok(INT32 control)
{
    return control >= 1 && control <= MIDI_CONTROL_NB;
}

INT32 clamp_channel(INT32 channel)
{
    // Reads clamp where writes refuse: channel 0 reads as channel 1, but a write to channel 0 is
    // turned away by channel_ok.
    return channel < 1 ? 1 : (channel > MIDI_CHANNEL_NB ? MIDI_CHANNEL_NB : channel);
}

INT32 clamp_control(INT32 control)
{
    return control < 1 ? 1 : (control > MIDI_CONTROL_NB ? MIDI_CONTROL_NB : control);
}

// The value road's patch stage over one list: each patch with an end at
// the written controller copies the value to its other end.
// Every patch of the list with an end at (channel, control), in list order,
// through the list's own scan: the other end's live value becomes value (an
// end out of the store's range is skipped).
void follow_patches(midi_patch_list& list, INT32 channel, INT32 control, FLOAT32 value)
{
    // The list remembers its scan position, so without the rewind a search could begin past some
    // patches.
    midi_patch_rewind(list);
    INT32 other_channel = 0;
    INT32 other_control = 0;
    while (midi_patch_find_partner(list, channel, control, other_channel, other_control)) {
        // Stored directly rather than through midi_set_control, so a partner's change is not
        // recorded, sent or followed further. With patches (1,5)-(2,7) and (2,7)-(3,1), writing
        // 0.5 to (1,5) sets (2,7) and leaves (3,1) alone.
        if (channel_ok(other_channel) && control_ok(other_control))
            *midi_value_address(&midi_store_live, other_channel, other_control) = value;
    }
}

}  // namespace

void midi_store_reset()
{
    // Held to the end, so a writer on another thread can't store a value between two of the
    // resets.
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    record_reset(midi_store_a);
    record_reset(midi_store_b);
    record_reset(midi_store_out);
    record_reset(midi_store_live);
    for (c_midi_data& bank : midi_banks)
        record_reset(bank);
    midi_patches_global = {};
    const midi_verbose_switches verbose;
    g_midi = {};
    g_midi.verbose = verbose;
    midi_notes_clear();
    midi_patcher_in.reset();
}

// ---------------------------------------------------------------- value road

bool midi_set_control(INT32 channel, INT32 control, FLOAT32 value, INT32 date, bool record, bool send)
{
    // Both numbers are checked before the lock and before any state changes, so a refused write
    // leaves no trace beyond its message.
    if (!channel_ok(channel)) {
        refuse("MIDI CHANNEL %d impossible, skipping", channel);
        return false;
    }
    if (!control_ok(control)) {
        refuse("MIDI ( CHANNEL %d ) CONTROL %d impossible, skipping", channel, control);
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    g_midi.event_channel = channel;
    g_midi.event_control = control;
    *midi_value_address(&midi_store_live, channel, control) = value;

    follow_patches(midi_store_live.patch_list, channel, control, value);
    follow_patches(midi_patches_global, channel, control, value);

    // The last channel is live only and is never recorded. Other channels go to the current bank's
    // record, or to the live one when bank_current is negative; a bank past the end records
    // nothing.
    if (channel != MIDI_CHANNEL_NB && record) {
        if (c_midi_data* current = midi_bank_record(g_midi.bank_current))
            current->record(channel, control, value, date);
    }
    if (send && midi_send_to_net)
        midi_net_send(MIDI_WHAT_CONTROL, channel, control, value, date);
    if (g_midi.auto_connect_armed)
        midi_auto_connect(channel, control);
    // The last channel can still trigger the auto connect above but never reaches the automatic
    // patching below. True means the write was accepted, not that the value changed.
    if (channel == MIDI_CHANNEL_NB)
        return true;
    midi_auto_patch_input(channel, control);
    return true;
}

bool midi_set_control_logged(INT32 channel, INT32 control, FLOAT32 value, INT32 date, bool record, bool send)
{
    // A refused write has already been reported, so it gets no log line here.
    if (!midi_set_control(channel, control, value, date, record, send))
        return false;
    if (g_midi.verbose.master && g_midi.verbose.control_change) {
        midi_log_event(channel, date, "CONTROL %2d --> %f", control, value);
    }
    return true;
}

FLOAT32 midi_get_control(INT32 channel, INT32 control)
{
    channel = clamp_channel(channel);
    control = clamp_control(control);
    // The crossfade leaves the last channel out, so that one is read live. On the others a new
    // value shows only once midi_apply_interpolation has run again.
    const c_midi_data* store = channel == MIDI_CHANNEL_NB ? &midi_store_live : &midi_store_out;
    return store->values[channel - 1][control - 1];
}

FLOAT32 midi_get_control_trax(INT32 channel, INT32 control)
{
    if (midi_done_with_neat) {
        // Channels 1 and 2 become devices 0 and 1. In this mode other channels read as 0 and never
        // fall back to the store.
        if ((channel == 1 || channel == 2) && midi_neat_value)
            return midi_neat_value(channel - 1, control);
        return 0.0f;
    }
    return midi_get_control(channel, control);
}

void midi_get_controls(INT32 channel, INT32 first, INT32 count, FLOAT32* out)
{
    if (out == nullptr)
        return;
    for (INT32 i = 0; i < count; i++)
        out[i] = midi_get_control(channel, first + i);
}

void midi_net_send(INT32 what, INT32 channel, INT32 number, FLOAT32 value, INT32 date)
{
    c_net* net = c_net::instance;
    // Without an active network the value is dropped, not queued for later.
    if (net && net->active)
        net->midi_out_add(what, channel, number, value, date);
}

// ---------------------------------------------------------------- records

void midi_copy_channel_range(const c_midi_data* src, c_midi_data* dst, INT32 channel, INT32 first, INT32 last)
{
    if (src == nullptr || dst == nullptr || src == dst || !channel_ok(channel))
        return;
    // The range is clamped but the channel is not: first 0 and last 3 copy controls 1 to 3, while
    // a bad channel copies nothing. No lock is taken here; midi_copy_range holds it around all its
    // channels.
    first = clamp_control(first);
    last = clamp_control(last);
    if (first > last)
        return;
    std::memmove(&dst->values[channel - 1][first - 1], &src->values[channel - 1][first - 1],
                 sizeof(FLOAT32) * static_cast<size_t>(last - first + 1));
}

void midi_copy_range(const c_midi_data* src, c_midi_data* dst, INT32 first, INT32 last)
{
    if (first > last)
        return;
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    for (INT32 channel = 1; channel <= MIDI_CHANNEL_NB; channel++)
        midi_copy_channel_range(src, dst, channel, first, last);
}

void lerp_floats(FLOAT32* out, const FLOAT32* a, const FLOAT32* b, FLOAT32 x, INT32 n)
{
    for (INT32 i = 0; i < n; i++)
        out[i] = std::fmaf(x, b[i] - a[i], a[i]);
}

void midi_interpolate_channel(c_midi_data* out, const c_midi_data* a, const c_midi_data* b, FLOAT32 factor,
                              INT32 channel)
{
    if (!channel_ok(channel))
        return;
    lerp_floats(out->values[channel - 1], a->values[channel - 1], b->values[channel - 1], factor,
                MIDI_CONTROL_NB);
}

void midi_data::bank_interpolate(c_midi_data* out, const c_midi_data* live, const c_midi_data* bank,
                                 FLOAT32 factor)
{
    if (out == nullptr || live == nullptr || bank == nullptr)
        return;
    // Treats the table as one run of floats, channel after channel, and stops one channel short:
    // the last channel of out keeps its old values.
    lerp_floats(&out->values[0][0], &live->values[0][0], &bank->values[0][0], factor,
                (MIDI_CHANNEL_NB - 1) * MIDI_CONTROL_NB);
    if (out != live)
        out->patch_list = live->patch_list;
}

void midi_apply_interpolation(FLOAT32 factor)
{
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    // A NaN factor would turn the blended values into NaN, so it is handled like 0: the live
    // values are copied as they are.
    if (factor != 0.0f && !std::isnan(factor)) {
        c_midi_data* bank = midi_bank_record(g_midi.bank_current);
        if (bank == nullptr)
            bank = &midi_store_live;
        midi_data::bank_interpolate(&midi_store_out, &midi_store_live, bank, factor);
        return;
    }
    std::memcpy(midi_store_out.values, midi_store_live.values, sizeof midi_store_out.values);
}

void midi_send_channel(const c_midi_data* record, INT32 channel)
{
    if (record == nullptr || !channel_ok(channel))
        return;
    // Sends the whole channel one control at a time with date 0, whether or not the values have
    // changed.
    for (INT32 control = 1; control <= MIDI_CONTROL_NB; control++)
        midi_net_send(MIDI_WHAT_CONTROL, channel, control, record->values[channel - 1][control - 1], 0);
}

void midi_send_bank(const c_midi_data* record)
{
    // A fixed choice: channels 7 and 8 are not sent. A null record is caught in midi_send_channel,
    // so it sends nothing.
    static const INT32 channels[] = {1, 2, 3, 4, 5, 6, 9, 10};
    for (INT32 channel : channels)
        midi_send_channel(record, channel);
}

// ---------------------------------------------------------------- triggers

void midi_toggle_bank_direct()
{
    g_midi.bank_direct = !g_midi.bank_direct;
    // Toggling twice restores the mode but still leaves a load requested.
    g_midi.bank_load_trig = true;
}

void midi_ask_bank_load()
{
    // Only raises a flag, so several requests made before it is taken up count as one.
    g_midi.bank_load_trig = true;
}

void midi_ask_save_a()
{
    g_midi.bank_a_save_trig = true;
}

void midi_ask_save_b()
{
    g_midi.bank_b_save_trig = true;
}

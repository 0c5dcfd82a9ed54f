// The MIDI note table, the note and program-change handlers of the MIDI
// input, and the MIDI log line printers. Any thread (the MIDI input or the
// view thread); the log lines share one text buffer under the print lock.
#include "net/midi_notes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/print.h"
#include "net/midi_store.h"
#include "net/net_settings.h"

// Stores the last velocity per channel and note and prints the MIDI log lines. Note-ons and
// note-offs both write through midi_set_velocity, which checks the ranges, scales the value into
// the table and sends it to the network when asked. Log lines go through midi_log_event, which
// formats into the shared text and hands it to midi_print_event under one lock. Readers clamp
// their channel and note, so they need no range check of their own.
char midi_text[MIDI_TEXT_SIZE];
bool midi_route_note_as_control_change = false;

namespace {

FLOAT32 note_table[MIDI_CHANNEL_NB][MIDI_CONTROL_NB];

}  // namespace

void midi_print(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v("# MIDI ", format, args);
    va_end(args);
}

void midi_print_event(INT32 channel, INT32 date)
{
    char prefix[128];
    int n = 0;
    const midi_verbose_switches& v = g_midi.verbose;
    if (v.display_time)
        n += std::snprintf(prefix + n, sizeof prefix - n, "%8d ", midi_system_tick_ms());
    if (v.display_count)
        n += std::snprintf(prefix + n, sizeof prefix - n, "%8d ", g_midi.log_count++);
    if (v.display_date)
        n += std::snprintf(prefix + n, sizeof prefix - n, "DATE %8d ", date - g_midi.log_date_origin);
    if (v.display_channel)
        std::snprintf(prefix + n, sizeof prefix - n, "CH %2d ", channel);
    print_prefixed_magenta("# MIDI ", "%s-> %s", prefix, midi_text);
}

void midi_log_event(INT32 channel, INT32 date, C_PCHAR format, ...)
{
    // The lock covers both the formatting and the printing, or another thread's line could replace
    // midi_text in between. The mutex is recursive, so a caller that already holds it may log.
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    va_list args;
    va_start(args, format);
    std::vsnprintf(midi_text, sizeof midi_text, format, args);
    va_end(args);
    midi_print_event(channel, date);
}

void midi_set_velocity(INT32 channel, INT32 note, INT32 velocity, INT32 date, bool send)
{
    if (channel < 1 || channel > MIDI_CHANNEL_NB) {
        print_error("MIDI CHANNEL %d impossible, skipping", channel);
        return;
    }
    if (note < 1 || note > MIDI_CONTROL_NB) {
        print_error("MIDI ( CHANNEL %d ) NOTE %d impossible, skipping", channel, note);
        return;
    }
    // Only the low byte counts: 127 is stored as 1.0, 64 as about 0.504 and 255 as about 2.008.
    // The network gets the unscaled byte, so 64 goes out as 64.0.
    const INT32 byte = velocity & 0xFF;
    note_table[channel - 1][note - 1] = static_cast<FLOAT32>(byte) * (1.0f / 127.0f);
    const midi_verbose_switches& v = g_midi.verbose;
    if (v.master && v.velocity_master && v.velocity) {
        midi_log_event(channel, date, "NOTE    %2d VELOCITY %3d", note, velocity);
    }
    if (send && midi_send_to_net)
        midi_net_send(MIDI_WHAT_NOTE, channel, note, static_cast<FLOAT32>(byte), date);
}

void midi_note_on(INT32 channel, INT32 note, INT32 velocity, INT32 date)
{
    const midi_verbose_switches& v = g_midi.verbose;
    if (midi_route_note_as_control_change) {
        if (channel != MIDI_CHANNEL_NB) {
            const FLOAT32 value = static_cast<FLOAT32>(velocity);
            // A routed note hands over its velocity unscaled, and velocity 0 is here a controller
            // value of 0, not a note-off.
            if (midi_set_control(channel, note, value, date, true, true) && v.master && v.control_change) {
                midi_log_event(channel, date, "CONTROL %2d --> %f", note, value);
            }
            return;
        }
        // The remainder keeps the bank in range: note 3 with velocity 2 gives 500 before it. The
        // message then goes on below as an ordinary note.
        g_midi.bank_cur = ((note + velocity) * 100) % MIDI_BANK_NB;
    }
    if (channel < 1 || channel > MIDI_CHANNEL_NB) {
        print_error("MIDI CHANNEL %d impossible, skipping", channel);
        return;
    }
    // In MIDI a note-on with velocity 0 ends the note, so it must not reach the NOTEON line.
    if (velocity == 0) {
        midi_note_off(channel, note, date);
        return;
    }
    midi_set_velocity(channel, note, velocity, date, true);
    if (v.master && v.velocity_master && v.noteon) {
        midi_log_event(channel, date, "NOTEON  %2d VELOCITY %3d", note, velocity);
    }
}

void midi_note_off(INT32 channel, INT32 note, INT32 date)
{
    if (channel < 1 || channel > MIDI_CHANNEL_NB) {
        print_error("MIDI CHANNEL %d impossible, skipping", channel);
        return;
    }
    // The note's range is checked in there, since only the channel was checked here.
    midi_set_velocity(channel, note, 0, date, true);
    const midi_verbose_switches& v = g_midi.verbose;
    if (v.master && v.velocity_master && v.noteoff) {
        midi_log_event(channel, date, "NOTEOFF %2d", note);
    }
}

void midi_print_program_change(INT32 channel, INT32 program, INT32 date)
{
    const midi_verbose_switches& v = g_midi.verbose;
    if (v.master && v.program_change) {
        midi_log_event(channel, date, "PROGRAM CHANGE %d", program);
    }
}

FLOAT32 midi_get_velocity(INT32 channel, INT32 note)
{
    channel = channel < 1 ? 1 : (channel > MIDI_CHANNEL_NB ? MIDI_CHANNEL_NB : channel);
    note = note < 1 ? 1 : (note > MIDI_CONTROL_NB ? MIDI_CONTROL_NB : note);
    return note_table[channel - 1][note - 1];
}

void midi_get_velocities(INT32 first, INT32 count, FLOAT32* out)
{
    if (out == nullptr)
        return;
    // With first 510 and count 5 the notes read are 510, 511, 512, 512 and 512; out must hold
    // count values.
    for (INT32 i = 0; i < count; i++)
        out[i] = midi_get_velocity(1, first + i);
}

void midi_notes_clear()
{
    std::memset(note_table, 0, sizeof note_table);
}

void midi_state_begin()
{
    midi_notes_clear();
}

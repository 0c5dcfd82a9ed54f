#pragma once
// MIDI notes and the MIDI log: the note table (16 channels x 512 notes of
// velocity / 127), the note-on, note-off and program-change handlers of the
// MIDI input, and the log lines with their optional time, count, date and
// channel prefixes. The handlers run on the MIDI input thread or the view
// thread; table entries are plain floats.
#include "base/types.h"

// The shared MIDI text buffer: a log line is formatted here, then printed.
constexpr INT32 MIDI_TEXT_SIZE = 1024;
extern char midi_text[MIDI_TEXT_SIZE];

// "# MIDI " + the formatted line.
void midi_print(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// Prints midi_text as "-> %s" with the prefixes the verbose switches ask.
void midi_print_event(INT32 channel, INT32 date);
// Formats a log line into midi_text and prints it with midi_print_event,
// under the MIDI data lock (the MIDI input and the view thread both log).
void midi_log_event(INT32 channel, INT32 date, C_PCHAR format, ...) QVK_PRINTF(3, 4);

// Table entry (channel, note) = (velocity & 0xFF) / 127, its log line, and
// the network echo when send. A channel outside 1..16 or a note outside
// 1..512 prints its line and changes nothing.
void midi_set_velocity(INT32 channel, INT32 note, INT32 velocity, INT32 date, bool send);
// Note-on (note = MIDI note + 1): routed as a controller, a bank request on
// channel 16, or the velocity; velocity 0 is a note-off.
void midi_note_on(INT32 channel, INT32 note, INT32 velocity, INT32 date);
void midi_note_off(INT32 channel, INT32 note, INT32 date);
void midi_print_program_change(INT32 channel, INT32 program, INT32 date);
// Channel clamped to 1..16, note to 1..512.
FLOAT32 midi_get_velocity(INT32 channel, INT32 note);
// Channel 1, notes first + i clamped to 1..512.
void midi_get_velocities(INT32 first, INT32 count, FLOAT32* out);
void midi_notes_clear();
// The MIDI object's route_note_as_control_change switch.
extern bool midi_route_note_as_control_change;

// The start of the MIDI state: the note table is cleared.
void midi_state_begin();

#pragma once
// MIDI files: the bank file (script text: one section per record holding a
// value, with its name, patches and 16 data lines), the take files
// "record_data.NNN.csv" / ".NNN.VVV" of each bank, the input patch table
// "midi_control_patch.csv", and the global load and save of the MIDI state.
// View thread; the readers and writers hold the MIDI data lock.
#include <cstdio>

#include "base/types.h"

class c_midi_data;
class c_midi_patcher_in;

// The colour of the MIDI file reads and writes in the profiler.
constexpr UINT32 MIDI_FILE_RANGE_COLOR = 0xFF00A0FFu;

// Writes the live store (as bank -1) and every bank holding a value; the
// number of values written (8192 per section). 0 for a null file.
UINT32 midi_save_all_banks(FILE* file);
// Reads a whole bank file; the sum of the section results.
UINT32 midi_control_file_read(FILE* file, bool load_takes);

namespace midi_data {
// One record's section (numbered bank) when it holds a value, then its takes
// for banks 0..999. 8192 when written, 0 when the record is all zeros.
UINT32 save_data(c_midi_data* record, FILE* file, INT32 bank);
// One section after its "bank_add" line: the count of values read, 0 when
// the section ends before its data. Then the takes when asked (banks 0..).
UINT32 load_data(c_midi_data* record, FILE* file, INT32 bank, bool load_takes);
}  // namespace midi_data

// The take files of one bank: older takes as versions 0.., then the current
// one when it has records; loading reads versions 0.. up to the first
// missing file. Names are relative to the take folder (below).
void midi_takes_save(c_midi_data* record, INT32 bank);
void midi_takes_load(c_midi_data* record, INT32 bank);
// The name of a take file: "record_data.NNN.csv", or ".NNN.VVV" for version
// v >= 1, in the take folder.
void midi_take_file_name(char* out, INT32 size, INT32 bank, INT32 version);
// Folder of the take files ("" = the default folder): the bank file's
// folder during the global load and save.
void midi_take_folder_set(C_PCHAR folder);

// Reads base + ".midi_control_patch.csv" into the table; a missing or short
// file (fewer than 128 lines) leaves it neutral, and an entry outside
// channels 1..16 or controllers 1..512 stays neutral.
void midi_control_patch_read(c_midi_patcher_in& table, C_PCHAR base);

namespace midi {
// Reads base + ".midi_bank" (not when base ends in ".nil"); takes are read
// only when the base's folder holds some "record_data.*.csv". Then the 64
// slices from the base less its last two characters ("show_a" gives
// show_01 .. show_64). Remembers the name for save_global.
void load_global(C_PCHAR base);
// Writes base + ".midi_bank" (the remembered name when base is null or
// empty; nothing when there is none), then saves the 64 slices the same way.
void save_global(C_PCHAR base);
}  // namespace midi

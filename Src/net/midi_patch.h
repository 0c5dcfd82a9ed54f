#pragma once
// MIDI patching: the patch list operations, auto patch, auto depatch and
// auto connect, and the input patch table that renames incoming controller
// messages. The lists are changed and scanned under the MIDI data lock
// (net/midi_store.h); auto connect only records its request there and the
// view thread makes the trax (midi_auto_connect_service).
#include <cstdio>

#include "base/types.h"
#include "net/midi_store.h"
#include "object/obj.h"

// Appends the patch unless an equal one is listed (then the debug line
// "Midi : already patched ..." instead).
void midi_patch_add(midi_patch_list& list, INT32 channel_a, INT32 control_a, INT32 channel_b, INT32 control_b);
// Reads "%d, %d, %d, %d" from the text; with four numbers appends the patch
// without a duplicate check. The number of fields read.
INT32 midi_patch_parse_add(midi_patch_list& list, C_PCHAR text);
// Removes every patch with an end equal to (channel, control); true when
// one was removed.
bool midi_patch_remove_all(midi_patch_list& list, INT32 channel, INT32 control);
void midi_patch_rewind(midi_patch_list& list);
// From the cursor, the first patch with an end at (channel, control): its
// other end; false at the list end. The cursor moves past every patch seen.
bool midi_patch_find_partner(midi_patch_list& list, INT32 channel, INT32 control, INT32& out_channel,
                             INT32& out_control);
// From the cursor, a patch equal in all four numbers; null when none.
midi_patch* midi_patch_find(midi_patch_list& list, INT32 channel_a, INT32 control_a, INT32 channel_b,
                            INT32 control_b);
// True when four numbers were read into the patch.
bool midi_patch_parse(midi_patch& patch, C_PCHAR text);
// "%d, %d, %d, %d" into the shared MIDI text buffer; gives its end.
char* midi_patch_format(const midi_patch& patch);
midi_patch& midi_patch_set(midi_patch& patch, INT32 channel_a, INT32 control_a, INT32 channel_b, INT32 control_b);
// One "add_patch( %s );" line per patch.
void midi_patches_write(const midi_patch_list& list, FILE* file);

// Auto operations.
void midi_trig_auto_patch();
void midi_trig_auto_depatch();
void midi_auto_connect_arm();
// The end of the value road: completes an armed auto patch or depatch
// and moves the last touched pair. Channels 1..15 only.
void midi_auto_patch_input(INT32 channel, INT32 control);
// Called by the value road when auto connect is armed: hands (channel,
// control) to the view thread and disarms.
void midi_auto_connect(INT32 channel, INT32 control);
// View thread: makes the trax of a pending auto connect (once).
void midi_auto_connect_service();
// Sets a new trax's function to the MIDI controller read (kind 92) at
// (channel, control); null while the traxs do not offer it.
class c_obj_ui;
class c_param;
extern void (*midi_trax_kind_set)(c_obj_ui* trax, INT32 channel, INT32 control);
// The trax side of an auto connect: links the focused parameter (of owner)
// to the first free trax of the current layers group's traxs while the
// traxs focus is on a layers group, else of the current module's; the trax
// reads (channel, control) through its group's MIDI offsets. Set by the
// traxs at start; null: nothing is made.
extern void (*midi_trax_connect)(c_obj_ui* owner, c_param* param, INT32 channel, INT32 control);

// ---------------------------------------------------------------- input table

// 128 rows (MIDI controller 0..127) by 16 columns (MIDI channel 1..16) of
// (store channel, store controller) entries.
class c_midi_patcher_in : public c_obj {
public:
    static constexpr INT32 ROWS = 128;
    static constexpr INT32 COLUMNS = 16;
    static constexpr INT32 INT_NB = ROWS * COLUMNS * 2;

    c_midi_patcher_in() { reset(); }
    ~c_midi_patcher_in() override = default;
    // Every entry neutral: row r, column c gives (c + 1, r + 1).
    void reset();
    // channel (1..16) and control (1..128) replaced by their entry; values
    // outside those ranges are left as they are.
    void map(INT32& channel, INT32& control) const;

    INT32 table[INT_NB];
};
extern c_midi_patcher_in midi_patcher_in;

#pragma once
// The life of the devices: made from the starting preferences at start-up
// (phase 3, before the environment load), stepped each frame, their settings
// loaded and saved with the environment under the base name
// "<user folder>/tracker/default", released at the teardown. For now the
// MIDI objects and the MIDI state are the devices handled here. View thread,
// except tracker_deinit (the thread that quits).
#include "base/types.h"

class c_node_ui;

// The "NODE_TRACKERS" node the devices hang under (null before start-up).
extern c_node_ui* trackers_node;

// Makes the trackers node, starts the MIDI state, makes the 64 MIDI slices
// and then midi_nb MIDI objects (entries midi_nb .. 25 cleared); the last
// one made takes the parameter focus.
void tracker_init();
// Each frame: the MIDI objects' update (or the crossfade alone without one).
void tracker_update();
// base: the base name B. The MIDI input patch table from B, MIDI object i
// from B + "_" + ('a' + i) + ".midipref", then the MIDI banks from
// B + "_a" + ".midi_bank".
void tracker_settings_load(C_PCHAR base);
// The same files written (not the input patch table), the MIDI banks under
// the name the load used.
void tracker_settings_save(C_PCHAR base);
// Deletes the MIDI objects, then the MIDI slices; prints "MIDI done" and
// "done" with the prefix "# tracker_deinit()".
void tracker_deinit();

// Plugs the five routines into the start-up, the frame and the environment.
void tracker_plug();

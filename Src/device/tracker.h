#pragma once
// The life of the devices: made from the starting preferences at start-up
// (phase 3, before the environment load), stepped each frame, their settings
// loaded and saved with the environment under the base name
// "<user folder>/tracker/default", released at the teardown. The devices
// handled so far: the headset, the DMX output, the sound master, the
// spaceball, the Magellan, the MIDI objects with the MIDI state, and the
// NVision, Analog Way and Doremi serial devices. View thread, except
// tracker_deinit (the thread that quits).
#include "base/types.h"

class c_node_ui;

// The "NODE_TRACKERS" node the devices hang under (null before start-up).
extern c_node_ui* trackers_node;

// Makes the trackers node, then in order the headset (after the runtime
// start), the sound master, the spaceball and the Magellan as their
// preferences say, starts the MIDI state, makes the 64 MIDI slices and then
// midi_nb MIDI objects (entries midi_nb .. 25 cleared); each device made
// takes the parameter focus in turn.
void tracker_init();
// Each frame: the sound master, the MIDI objects' update (or the crossfade
// alone without one), the spaceball and the Magellan (only while the
// network hub leads, or without a hub), the headset.
void tracker_update();
// base: the base name B. The headset, sound master, spaceball and Magellan
// from B with their class extensions, the MIDI input patch table from B, MIDI object i
// from B + "_" + ('a' + i) + ".midipref", then the MIDI banks from
// B + "_a" + ".midi_bank".
void tracker_settings_load(C_PCHAR base);
// The same files written (not the input patch table), the MIDI banks under
// the name the load used.
void tracker_settings_save(C_PCHAR base);
// Deletes the headset (and shuts the VR runtime down), the MIDI objects,
// the MIDI slices and the sound master, printing each step's line with the
// prefix "# tracker_deinit()", "done" last. The other devices go with the
// teardown's deletion of the remaining objects.
void tracker_deinit();

// Plugs the five routines into the start-up, the frame and the environment,
// and the headset's eye submission and frame-end wait into the frame.
void tracker_plug();

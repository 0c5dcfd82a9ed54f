#pragma once
// The life of the devices: made from the starting preferences at start-up
// (phase 3, before the environment load), stepped each frame, their settings
// loaded and saved with the environment under the base name
// "<user folder>/tracker/default", released at the teardown. The devices
// handled so far: the headset, the DMX output, the sound master, the
// spaceball, the Magellan, the MIDI objects with the MIDI state, the
// InterSense, Bird and Polhemus trackers, the NVision, Analog Way and Doremi
// serial devices, the data gloves, the FTDI and HID devices, the joysticks,
// the sensor box, the pen tablet, the Neat sensor interfaces and the
// MediaPipe tracker. View thread,
// except tracker_deinit (the thread that quits).
#include "base/types.h"
#include "object/obj_link.h"

class c_node_ui;

// The "NODE_TRACKERS" node the devices hang under (null before start-up and
// once the node is gone with its object model).
extern c_obj_link<c_node_ui> trackers_node;

// Makes the trackers node, then in order the headset (after the runtime
// start), the DMX output, the sound master, the spaceball and the Magellan
// as their preferences say, starts the MIDI state, makes the 64 MIDI slices
// and then midi_nb MIDI objects (entries midi_nb .. 25 cleared), the
// InterSense (its library loaded first), the Bird (likewise), the Polhemus,
// the NVision, Analog Way and Doremi devices, gloves A and B, loads the FTDI
// binding and makes ftdi_nb FTDI and hid_nb HID objects, then the sensor
// box, the tablet (its layer bound first), the two neats (each opened at
// once) and the MediaPipe tracker (its library bound first); the joysticks
// A and B come after the MIDI objects. Each device made takes the parameter
// focus in turn, except the joysticks.
void tracker_init();
// The deferred-request step at each frame start: the tracker update of the
// first neat, then of the second.
void tracker_neats_update();
// Each frame: the sound master, the MIDI objects' update (or the
// crossfade alone without one), the joysticks, the InterSense, Bird and Polhemus trackers, the DMX,
// NVision, Analog Way and Doremi devices, the spaceball and the Magellan
// (only while the network hub leads, or without a hub), the FTDI and HID
// devices, the gloves, the sensor box, the tablet, the MediaPipe tracker,
// the headset.
void tracker_update();
// base: the base name B. The headset, sound master, spaceball and Magellan
// from B with their class extensions, the MIDI input patch table from B, MIDI object i
// from B + "_" + ('a' + i) + ".midipref", then the MIDI banks from
// B + "_a" + ".midi_bank"; the InterSense, Bird, Polhemus, DMX, NVision,
// Analog Way and Doremi from B, FTDI and HID object i from B + "_" + ('a' +
// i), the joysticks A from B and B from B + "_b", the sensor box from B,
// the tablet and MediaPipe from B, glove A from B and glove B from B + "_b".
void tracker_settings_load(C_PCHAR base);
// The same files written (not the input patch table), the MIDI banks under
// the name the load used.
void tracker_settings_save(C_PCHAR base);
// Deletes the headset (and shuts the VR runtime down), the MIDI objects,
// the MIDI slices, the gloves, the sound master, the FTDI objects (then
// releases their binding) and the HID objects (then hidapi), releases the
// InterSense and Bird libraries, printing each step's line with the prefix
// "# tracker_deinit()", "done" last. The other devices go with the
// teardown's deletion of the remaining objects.
void tracker_deinit();

// Plugs the frame and environment routines, the headset's eye submission
// and frame-end wait and the XPS lights' step into the frame, and the XPS
// lights' restore into the quit (the start-up step is plugged by main).
void tracker_plug();

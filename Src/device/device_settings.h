#pragma once
// Settings of the device start (the starting preferences): which input and
// output devices the start-up creates. A port setting is a serial port
// number: 0 leaves the device off, n (1 .. 32) starts it on COMn. Each
// variable starts at the value of its preference row.
#include "base/types.h"

extern bool start_with_openvr;
// Number of MIDI, FTDI and HID device objects made (0 .. 26).
extern INT32 midi_nb;
extern INT32 ftdi_nb;
extern INT32 hid_nb;
// DMX output; also read by the MIDI object's update.
extern bool start_with_dmx;
extern bool start_with_joystick;
extern bool start_with_joystick_b;
// The two control surfaces: port and protocol (0 "TNG 2", 1 "TNG 3").
extern UINT32 neat_port_channel_one;
extern UINT32 neat_tng_version_one;
extern UINT32 neat_port_channel_two;
extern UINT32 neat_tng_version_two;
extern UINT32 glove_a_port_nb;
extern UINT32 glove_b_port_nb;
extern bool start_with_spaceball;
extern bool start_with_magellan;
extern UINT32 isense_port_nb;
extern bool start_with_polhemus;
extern bool start_with_pcbird;
extern UINT32 nvision_port_nb;
extern UINT32 analog_way_port_nb;
extern UINT32 doremi_port_nb;
extern bool start_with_toaster;
// Kept in the preferences file; nothing else reads it.
extern bool start_with_hydra;
extern bool start_with_wacom;
extern bool start_with_mediapipe;
// The devices' demo log switch ("Demo log"), off at start; the main menu
// turns it on.
extern bool demo_log;

#pragma once
// Settings of the network and MIDI forwarding that the user edits through
// the preferences: the network links (0 .. 16) that OSC output and MIDI are
// sent on, how MIDI goes to and comes from the network, and how the NEAT
// control surfaces and the MIDI controllers stand in for each other. Each
// variable starts at the start value of its preference row. The print
// layer's forwarding switches are kept with it (base/print.h).
#include "base/types.h"

constexpr INT32 OSC_NET_DST_NB = 4;
extern INT32 osc_net_dst[OSC_NET_DST_NB];  // link of each OSC destination
extern INT32 midi_net_dst;
extern bool midi_hack_send_as_maxmsp;
extern bool midi_send_to_net;
extern bool midi_receive_from_net;
extern bool neat_done_with_midi;
extern bool midi_done_with_neat;

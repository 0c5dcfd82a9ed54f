// The network and MIDI forwarding settings, each at the start value of its
// preference row. Written by the preferences on the view thread.
#include "net/net_settings.h"

INT32 osc_net_dst[OSC_NET_DST_NB] = {0, 0, 0, 0};
INT32 midi_net_dst = 0;
bool midi_hack_send_as_maxmsp = false;
bool midi_send_to_net = false;
bool midi_receive_from_net = false;
bool neat_done_with_midi = false;
bool midi_done_with_neat = false;

#pragma once
// The MIDI and network side of the traxs: the controller reads, the kind of
// an auto-connected trax, the controller output, and the trax values sent
// and received through the hub. View thread.
#include "base/types.h"

// Sets the traxs' MIDI and network hooks (tree/traxs.h), their sources of
// this side (tree/trax_sources.h) and midi_trax_kind_set.
void trax_net_plug();

// The trax values received from the network: the hub's control matrix, which
// its received TRAX blocks fill (channel and number 1 .. 128; 0 outside,
// before any is received or without a hub), and storing one as received.
FLOAT32 net_get_trax_value(INT32 channel, INT32 number);
void net_set_trax_value(INT32 channel, INT32 number, FLOAT32 value);

// Sends a trax value as a MIDI controller on the first MIDI object's output:
// bytes 0xB0 | ((channel - 1) & 15), control - 1, the value truncated; the
// object's channel becomes (channel - 1) & 15 and the message goes through
// its short-message output (the "OUT " line, or "OUT asked but inactive "
// while the output is closed, with the MIDI objects' verbose_low_out; a send
// error in its error texts). Gives the three bytes in `bytes` (when not
// null); false when no MIDI object exists or its output is not open.
bool trax_midi_out(INT32 channel, INT32 control, FLOAT32 value, UINT8* bytes = nullptr);

#pragma once
// One OSC output destination of the hub: the store of short text messages
// (512 packets of 1472 bytes, each closed once past 1216 bytes) that leave
// as one bundle per packet at the frame end. View thread.
#include "base/types.h"

constexpr INT32 OSC_OUT_PACKET_NB = 512;
constexpr INT32 OSC_OUT_PACKET_SIZE = 1472;
constexpr INT32 OSC_OUT_PACKET_CLOSE = 1216;

struct net_osc_destination {
    bool packet_switch = true;  // off: the flush neither sends nor clears the texts
    INT32 packet_count = 0;     // packet being filled, 0..512 (512: full)
    INT32 used[OSC_OUT_PACKET_NB] = {};
    UINT8 packets[OSC_OUT_PACKET_NB][OSC_OUT_PACKET_SIZE] = {};
};

// "%d is not a valid OSC destination should be between 0 and %d." and false
// outside 0..3.
bool osc_destination_check(INT32 destination);
// The text and its zero bytes up to the next multiple of four (at least
// one); the position after them.
UINT8* osc_copy_padded(UINT8* out, C_PCHAR text);
// The size of the "/" ",s" element of that text, its 4-byte size included.
INT32 osc_text_element_size(C_PCHAR text);

// The script streams: one OSC stream of 8192 bytes per destination, whose
// open bundle gathers consecutive messages to one address, and one stream
// per thread for messages sent at once. View thread, except the per-thread
// stream.
class OutboundPacketStream;
constexpr INT32 OSC_STREAM_SIZE = 8192;
void osc_streams_create();
void osc_streams_delete();
// Null outside 0..3 or before osc_streams_create.
OutboundPacketStream* osc_stream(INT32 destination);
// The address of the messages in the destination's open bundle.
char* osc_stream_bundle_address(INT32 destination);
constexpr INT32 OSC_STREAM_ADDRESS_SIZE = 256;
// Closes the open bundle and sends the stream through the hub when nothing
// remains open, then empties it; a stream without open bundle is left.
void osc_stream_close_and_send(INT32 destination);
// The calling thread's own stream.
OutboundPacketStream& osc_stream_of_thread();

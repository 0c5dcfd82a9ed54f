#pragma once
// The network hub: one process-wide instance holding up to 17 links.
// Only what the rest of the base services use is here for now.
#include <mutex>
#include <vector>

#include "base/types.h"
#include "net/net_peer.h"

class c_net_link;

// The program clock as the block header carries it, in seconds.
double net_clock_seconds();

class c_net {
public:
    static constexpr int LINK_NB = 17;

    // The process-wide hub, null when networking is not set up. A hub made
    // while none exists becomes the instance; its destruction clears it.
    static c_net* instance;

    c_net();
    ~c_net();
    c_net(const c_net&) = delete;
    c_net& operator=(const c_net&) = delete;

    bool running = false;   // true while the links are started
    bool active = false;
    UINT32 host_id = 0;     // this instance's id in the block protocol
    // The `master` parameter: this instance leads (cleared at construction).
    bool master = false;
    // Headerless MAX/MSP blocks carry a zero word before the data when on.
    bool MaxMsp_block_with_leading_zero = false;
    c_net_link* links[LINK_NB] = {};
    // Following the master instance's time: the `time_slave` parameter, the
    // last time received from the master (seconds) and the new-time flag,
    // set when such a time arrives and cleared by clock_tick once used.
    bool time_slave = false;
    double time_master_last = 0.0;
    bool time_master_new = false;
    // Parameters "remote" (send parameter changes and commands to the
    // peers), "remote_receive" (accept them) and "remote_link" (0..16: the
    // link that carries commands).
    bool remote = false;
    bool remote_receive = false;
    INT32 remote_link = 0;
    // Parameters "broadcast_keyboard" and "broadcast_mouse": the keyboard,
    // and the mouse and window events of this instance go to the peers on
    // link 0.
    bool broadcast_keyboard = false;
    bool broadcast_mouse = false;
    // The peers whose blocks and commands are taken besides loopback and the
    // links' destinations: the setting "allowed_peers" (net_peer.h).
    c_net_peers peers;

    // The low byte of host_id, as the remote log sends it.
    UINT8 sender_id() const { return (UINT8)(host_id & 0xFF); }

    // Makes the link of that index (0..16), replacing any link there.
    // Null for an index out of range.
    c_net_link* link_create(int link_index);

    // Data limit of buffered sends (the `blk_size_max` parameter).
    INT32 blk_size_max = 1440;
    // The MIDI output buffer: 20-byte records waiting for their block, and
    // the lock of the threads that append (MIDI input, view thread).
    std::vector<UINT8> midi_out_buffer;
    std::mutex midi_out_mutex;

    // Appends a MIDI record (what 256 controller, 260 note; channel, number,
    // value x 65536 truncated, a fifth word) as five big-endian words; once
    // the buffer passes blk_size_max - 64 bytes it goes as one MIDI block
    // (MAX/MSP with midi_hack_send_as_maxmsp) on the link midi_net_dst and is
    // emptied. Nothing while the hub is inactive. Any thread.
    void midi_out_add(INT32 what, INT32 channel, INT32 number, FLOAT32 value, INT32 extra);

    // Sends one block on the link of that index. Returns the bytes sent,
    // 0 when nothing was sent, a negative error code on failure.
    INT32 sendto(int link_index, UINT32 channel_word, UINT32 type, const void* data, INT32 len);
};

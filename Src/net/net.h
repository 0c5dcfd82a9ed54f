#pragma once
// The network hub: one process-wide instance holding up to 17 links.
// Only what the rest of the base services use is here for now.
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "base/mutex.h"
#include "base/types.h"
#include "net/net_peer.h"

class c_net_blk;
class c_net_link;

// The program clock as the block header carries it, in seconds.
double net_clock_seconds();
// The hub's first update at start (main thread): makes link 0 when the hub
// has none, then activates the hub, which starts its links. Nothing without
// a hub.
void net_first_update();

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
    std::atomic<bool> active{false};  // read by the links' receive threads
    UINT32 host_id = 0;     // this instance's id in the block protocol
    // The `master` parameter: this instance leads (cleared at construction).
    bool master = false;
    // Headerless MAX/MSP blocks carry a zero word before the data when on.
    bool MaxMsp_block_with_leading_zero = false;
    c_net_link* links[LINK_NB] = {};
    // Following the master instance's time: the `time_slave` parameter, the
    // time of the last header block received (seconds) and the new-time
    // flag, both set by the links' receive threads; the flag is cleared by
    // clock_tick once used.
    bool time_slave = false;
    std::atomic<double> time_master_last{0.0};
    std::atomic<bool> time_master_new{false};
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

    // Reception (the block reader's switches): logging of received blocks
    // and OSC packets; blocks on channels other than 0 from our own host_id
    // taken too; the accepted channel interval (either bound may be the
    // lower); the lost-block count and its lines; every header block refused.
    bool verbose_in = false;
    bool verbose_osc_received = false;
    bool loop_reception_channel_non_0 = false;
    INT32 channel_receive_begin = 1;
    INT32 channel_receive_end = 128;
    bool blk_test_lost = false;
    bool blk_test_lost_verbose = false;
    bool blk_received_always_invalid = false;
    // Most received blocks that exist at once.
    INT32 nb_blk_max = 1000;
    // Counters, raised by the links' receive threads.
    std::atomic<INT32> blk_nb_received{0};
    std::atomic<INT32> blk_nb_received_self{0};
    std::atomic<INT32> blk_test_lost_nb{0};
    std::atomic<INT32> blk_test_lost_received{0};
    std::atomic<INT32> blk_nb_allocated{0};
    std::atomic<INT32> blk_nb_recycled_by_forced{0};
    std::atomic<INT32> blk_nb_dropped{0};

    // Received blocks: taken free by a link's thread, filled by the reader,
    // then stored for the view thread (OSC kinds in the OSC list). Each list
    // has its own mutex; never two held at once.
    c_net_blk* take_free_block();
    void give_back_block(c_net_blk* blk);
    void store_block(c_net_blk* blk);
    // The oldest stored block (OSC list apart), removed; null when none.
    c_net_blk* take_received_block();
    // The oldest OSC block, removed; null when none.
    c_net_blk* take_osc_block();

    // Starts the socket layer and the links that exist and are enabled, then
    // sends HELLO on link 0; the hub is then active.
    void activate();
    // The text of the HELLO block.
    char mess_hello[256] = "";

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

private:
    qvk::c_mutex free_mutex_;
    qvk::c_mutex received_mutex_;
    qvk::c_mutex osc_mutex_;
    std::deque<c_net_blk*> free_blocks_;
    std::deque<c_net_blk*> received_blocks_;
    std::deque<c_net_blk*> osc_blocks_;
};

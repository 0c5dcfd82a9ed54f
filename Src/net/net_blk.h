#pragma once
// One received block: the reader that recognises and checks every packet a
// link receives (headerless forms first, then the 32-byte header), and the
// names of the 23 block types. Blocks belong to the hub (net.h), which hands
// them to the links' receive threads and recycles them; each block is used by
// one thread at a time.
#include <string>

#include "base/mutex.h"
#include "base/types.h"

class c_net;

constexpr INT32 NET_BLK_TYPE_NB = 23;
// The type's name as the logs print it ("?" out of range).
C_PCHAR net_blk_type_name(INT32 type);

class c_net_blk {
public:
    explicit c_net_blk(c_net* hub);
    ~c_net_blk();
    c_net_blk(const c_net_blk&) = delete;
    c_net_blk& operator=(const c_net_blk&) = delete;

    // Fills the block from one packet received on that link from that sender
    // (a numeric address, or NET_PEER_LOCAL for a local loop-back) and its
    // port (0 when unknown). A sender that is not allowed is refused first.
    // `valid` tells whether the block is to be kept.
    void read(INT32 link_index, const void* bytes, INT32 length, C_PCHAR sender, UINT16 sender_port = 0);
    // The two lines of a filled block (verbose_in).
    void print() const;
    // The dispatcher: what the block does by its type (PING, HELLO and BYE
    // on the receiving thread, the others on the view thread). True when the
    // type is handled here (or the block has no data), false for NONE, DATA,
    // ASCII, LUA_WATCHDOG, LINK, RAW and unknown types.
    bool do_process(bool verbose);
    // The 20-byte MIDI records (only with midi_receive_from_net).
    void process_midi(const char* bytes, INT32 length, bool verbose);

    c_net* hub;
    const char* payload = nullptr;  // OSC and MAX/MSP kinds: where the contents start
    INT32 link_index = -1;
    INT32 channel = -1;
    INT32 channel_high = -1;
    INT32 sender_id = -1;
    INT32 type = 0;
    UINT32 blk_id = (UINT32)-1;
    double time = 0.0;          // the header's time (the sender's clock)
    double receive_time = 0.0;  // program clock when an OSC or MAX/MSP block was read
    UINT64 arrival = 0;         // the hub's count of blocks stored in its queue, this one's (store_block)
    char* data = nullptr;       // contents, always followed by a zero byte
    INT32 len = 0;
    bool valid = false;
    bool from_header = false;   // a header block (not a headerless form)
    INT32 capacity = 0;
    std::string sender;         // the address the packet came from
    UINT16 sender_port = 0;     // and its port (0 when unknown)
    qvk::c_mutex lock;          // held while the block is dispatched

private:
    // Copies the contents and marks the block valid; false when memory fails.
    bool fill(const void* bytes, INT32 length);
    // The same for `length` bytes of which only `available` are in the
    // packet: the rest are zeros.
    bool fill(const void* bytes, INT32 available, INT32 length);
    void read_header(const unsigned char* bytes, INT32 length);
};

// The program's watchdog-mode flag, plugged at start (null: not in watchdog
// mode). In watchdog mode the reader takes only LUA_WATCHDOG blocks.
extern const bool* net_watchdog_mode;

// A fault of a packet received on that link from that sender (a numeric
// address; NET_PEER_LOCAL when empty), as the link's error line: each kind
// (the format) from each sender is printed once, then counted (a peer may
// send thousands a second). Any thread.
void net_blk_peer_fault(INT32 link_index, C_PCHAR sender, C_PCHAR format, ...) QVK_PRINTF(3, 4);

// Resets the process-wide lost-block table (tests, and a new session).
void net_blk_lost_table_reset();

// The OSC address of a block: its own, or its first element's for a bundle
// (where the reader set the payload); "" for a block without data.
const char* osc_block_address(const c_net_blk* blk);

#pragma once
// The data-list framing of the modules that share a working set over the
// network (blobs and boids): the sending side (c_net_buf_obj, one per
// module: a list cut into DATA blocks of 32-bit words) and the receiving
// side (c_net_data_receiver: the list rebuilt from those blocks, published
// only when complete), with the modules' receive turns over the hub's DATA
// blocks. View thread.
#include <list>
#include <unordered_map>
#include <vector>

#include "base/types.h"
#include "object/obj_link.h"
#include "bdd/point/blob.h"
#include "bdd/simulation/boid.h"

class c_net;

constexpr UINT32 NET_DATA_BEGIN = 0x42000001;
constexpr UINT32 NET_DATA_END = 0x42000002;
constexpr UINT32 NET_DATA_EMPTY = 0x42000003;
constexpr UINT32 NET_DATA_CONTINUE = 0x42000004;
constexpr INT32 NET_DATA_BLOB_WORDS = 6;  // id, x, y, width, height, extra value
constexpr INT32 NET_DATA_BOID_WORDS = 7;  // id, velocity x y z, position x y z

// Most items one received list may hold, and most senders one module keeps
// a receiver for: a peer can't make a module grow without end.
constexpr INT32 NET_DATA_ITEMS_MAX = 65536;
constexpr INT32 NET_DATA_RECEIVERS_MAX = 64;

class c_net_buf_obj {
public:
    c_net_buf_obj() = default;
    ~c_net_buf_obj();
    c_net_buf_obj(const c_net_buf_obj&) = delete;
    c_net_buf_obj& operator=(const c_net_buf_obj&) = delete;

    // Sends the whole list (an empty one as one NET_DATA_EMPTY block).
    void send_items(const std::vector<c_blob>& items);
    // The same for the living boids: `count` pointers (null ones skipped).
    void send_items(c_boid* const* boids, INT32 count);

    UINT8* data = nullptr;   // the send buffer, made by the first send
    UINT8* write = nullptr;  // end of the words written
    INT32 capacity = 0;
    INT32 link_index = 0;   // 0 .. 16
    INT32 channel = 1;      // 1 .. 128
    INT32 channel_sub = 1;  // 1 .. 128
    UINT8 send = 0;
    UINT8 receive = 0;
    INT32 version = 0;
    // The hub it sends on and takes from; null (or once that hub is gone):
    // the process-wide hub.
    c_obj_link<c_net> hub;

private:
    // Writes BEGIN, the version and size words, then `count` records of
    // `words` words each (put_record(i) writes record i), cut into blocks,
    // then END; an empty list is one EMPTY block.
    template <class F>
    void send_records(INT32 count, INT32 words, F put_record);
    bool ensure_buffer();
    void put(UINT32 word);
    void put_float(FLOAT32 value);
    INT32 length() const { return static_cast<INT32>(write - data); }
    void send_buffer();
};

template <class C, class T>
class c_net_data_receiver {
public:
    c_net_data_receiver() : front(&lists[0]), back(&lists[1]) {}
    c_net_data_receiver(const c_net_data_receiver&) = delete;
    c_net_data_receiver& operator=(const c_net_data_receiver&) = delete;

    // Consumes one received DATA block's contents.
    void do_receive(const char* bytes, INT32 length);

    C* front;  // the last complete list
    C* back;   // the list being received
    INT32 expected_version = 0;
    UINT8 receiving = 0;
    UINT8 ready = 0;

private:
    void publish();
    void read_records(const UINT32* words, INT32 count);
    C lists[2];
};

using c_net_blob_receiver = c_net_data_receiver<std::vector<c_blob>, c_blob>;
using c_net_boid_receiver = c_net_data_receiver<std::list<c_boid>, c_boid>;

// The receivers of one module, by (sub-channel << 16) + sender id.
template <class R>
struct net_data_receivers {
    std::unordered_map<UINT32, R*> by_key;

    net_data_receivers() = default;
    net_data_receivers(const net_data_receivers&) = delete;
    net_data_receivers& operator=(const net_data_receivers&) = delete;
    ~net_data_receivers()
    {
        for (auto& entry : by_key)
            delete entry.second;
    }
    // The receiver of a key, made on first use; null once
    // NET_DATA_RECEIVERS_MAX exist (the block is then dropped).
    R* find_or_create(UINT32 key)
    {
        auto it = by_key.find(key);
        if (it != by_key.end())
            return it->second;
        if (static_cast<INT32>(by_key.size()) >= NET_DATA_RECEIVERS_MAX)
            return nullptr;
        R* receiver = new R();
        by_key[key] = receiver;
        return receiver;
    }
};

using net_blob_receivers = net_data_receivers<c_net_blob_receiver>;
using net_boid_receivers = net_data_receivers<c_net_boid_receiver>;

// A blob module's receive turn: every DATA block of the buffer's channel is
// taken from the hub, fed to its sender's receiver and handed back (a block
// whose sender is not an allowed peer is dropped); then the published lists
// of all receivers are appended to `out`. Nothing when the receive flag is
// off or the hub is missing or not running.
void net_blobs_receive(c_net_buf_obj& buffer, net_blob_receivers& receivers, std::vector<c_blob>& out);

// A boid module's receive turn: the blocks are taken as for blobs; then
// the boids of every receiver holding a new complete list (by ascending
// key) are appended to `out` and its new-list mark cleared. False when no
// receiver had a new list (or nothing could be received).
bool net_boids_receive(c_net_buf_obj& buffer, net_boid_receivers& receivers, std::vector<c_boid>& out);

// Gives the blob and boid modules their network side (bdd_blob_net_service,
// bdd_boid_net_service): each new module holds a c_net_buf_obj and its
// receivers, and its update sends and receives through them. Called by net_plug_lower_services.
void net_data_plug();

// The data-list framing: blob and boid lists cut into DATA blocks of 32-bit
// words and rebuilt from them, and the modules' receive turns. View thread.
#include "net/net_data.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/mem.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/point/bdd_blob.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/simulation_modules.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_link.h"
#include "net/net_peer.h"

namespace {

constexpr INT32 BUFFER_BYTES = 65380;
constexpr UINT32 TAG = 0x42000000;

UINT32 float_word(FLOAT32 f)
{
    UINT32 w = 0;
    std::memcpy(&w, &f, 4);
    return w;
}

FLOAT32 word_float(UINT32 w)
{
    FLOAT32 f = 0;
    std::memcpy(&f, &w, 4);
    return f;
}

// What the receiver needs of each kind of item: its record size in words,
// the name its messages carry, and how a record becomes an item.
template <class T>
struct item_kind;

template <>
struct item_kind<c_blob> {
    static constexpr INT32 WORDS = NET_DATA_BLOB_WORDS;
    static C_PCHAR receiver_name()
    {
        return "c_net_data_receiver<class std::vector<class c_blob,class std::allocator<class c_blob> >,class "
               "c_blob>::do_receive";
    }
    static void read(const UINT32* w, c_blob& b)
    {
        b.id = static_cast<INT32>(w[0]);
        b.valid = 1;
        const FLOAT32 width = word_float(w[3]);
        const FLOAT32 height = word_float(w[4]);
        b.set_center_box(word_float(w[1]), word_float(w[2]), width / 2, height / 2);
        b.extra_a = word_float(w[5]);
    }
    // The values and the box they make (huge numbers overflow it).
    static bool finite(const UINT32* w)
    {
        for (INT32 k = 1; k < WORDS; k++)
            if (!std::isfinite(word_float(w[k])))
                return false;
        const FLOAT32 x = word_float(w[1]), y = word_float(w[2]);
        const FLOAT32 half_w = word_float(w[3]) / 2, half_h = word_float(w[4]) / 2;
        return std::isfinite(x - half_w) && std::isfinite(x + half_w) && std::isfinite(y - half_h) &&
               std::isfinite(y + half_h);
    }
};

template <>
struct item_kind<c_boid> {
    static constexpr INT32 WORDS = NET_DATA_BOID_WORDS;
    static C_PCHAR receiver_name()
    {
        return "c_net_data_receiver<class std::list<class c_boid,class std::allocator<class c_boid> >,class "
               "c_boid>::do_receive";
    }
    static void read(const UINT32* w, c_boid& b)
    {
        b.id = w[0];
        for (INT32 a = 0; a < 3; a++) {
            b.speed[a] = word_float(w[1 + a]);
            b.pos[a] = word_float(w[4 + a]);
        }
    }
    static bool finite(const UINT32* w)
    {
        for (INT32 k = 1; k < WORDS; k++)
            if (!std::isfinite(word_float(w[k])))
                return false;
        return true;
    }
};

// A receiver's count line begins with the line it counts.
void tell_receive_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// The receivers' lines about a peer's blocks: one per check and kind of
// item, then counted (a flood brings thousands).
void receive_line(C_PCHAR name, C_PCHAR check, C_PCHAR format, ...) QVK_PRINTF(3, 4);
void receive_line(C_PCHAR name, C_PCHAR check, C_PCHAR format, ...)
{
    static c_print_repeat rule;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (rule.admit(std::string(name) + " " + check, tell_receive_repeats, line))
        debug_break("%s", line);
}

// A record whose position, size or speed is no number: told once per kind
// of item, then counted.
void not_finite_record(C_PCHAR name)
{
    static c_print_repeat rule;
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s() a received record holds a value that is not a finite number: the record is dropped", name);
    if (rule.admit(name, tell_receive_repeats, line))
        print_error("%s", line);
}

c_net* hub_of(const c_net_buf_obj& buffer)
{
    return buffer.hub != nullptr ? buffer.hub.get() : c_net::instance;
}

// Takes every DATA block of the buffer's channel and feeds it to its
// sender's receiver; false when the turn does not run.
template <class R>
bool take_blocks(c_net_buf_obj& buffer, net_data_receivers<R>& receivers)
{
    c_net* net = hub_of(buffer);
    if (!buffer.receive || net == nullptr || !net->running)
        return false;
    while (c_net_blk* blk = net->take_data_block(buffer.channel)) {
        // The list of allowed peers may have changed since the block came in.
        if (net_peer_is_allowed(net, blk->sender.c_str())) {
            const UINT32 key =
                (static_cast<UINT32>(blk->channel_high) << 16) + static_cast<UINT32>(blk->sender_id);
            if (R* receiver = receivers.find_or_create(key))
                receiver->do_receive(blk->data, blk->len);
        }
        net->give_back_block(blk);
    }
    return true;
}

}  // namespace

c_net_buf_obj::~c_net_buf_obj()
{
    if (data)
        mem::free(data, "c_net_buf_obj::~c_net_buf_obj");
}

void c_net_buf_obj::put(UINT32 word)
{
    if (length() + 4 > capacity)
        return;
    std::memcpy(write, &word, 4);
    write += 4;
}

void c_net_buf_obj::put_float(FLOAT32 value)
{
    put(float_word(value));
}

void c_net_buf_obj::send_buffer()
{
    c_net* net = hub_of(*this);
    const INT32 len = length();
    if (net != nullptr && net->running && len > 0)
        net->sendto(link_index, (static_cast<UINT32>(channel_sub) << 16) + static_cast<UINT32>(channel), BLK_DATA,
                    data, len);
    write = data;
}

bool c_net_buf_obj::ensure_buffer()
{
    if (data == nullptr) {
        data = static_cast<UINT8*>(mem::malloc(BUFFER_BYTES, "MALLOC"));
        if (data == nullptr)
            return false;
        capacity = BUFFER_BYTES - 1;
        write = data;
    }
    return true;
}

template <class F>
void c_net_buf_obj::send_records(INT32 count, INT32 words, F put_record)
{
    if (!ensure_buffer())
        return;
    if (count <= 0) {
        put(NET_DATA_EMPTY);
        send_buffer();
        return;
    }
    c_net* net = hub_of(*this);
    const INT32 block_max = net ? net->blk_size_max : 1440;
    put(NET_DATA_BEGIN);
    put(TAG ^ static_cast<UINT32>(version));
    put(TAG + static_cast<UINT32>(words * 4));
    for (INT32 i = 0; i < count; i++) {
        if (length() > block_max - 164) {
            send_buffer();
            put(NET_DATA_CONTINUE);
        }
        put_record(i);
    }
    put(NET_DATA_END);
    send_buffer();
}

void c_net_buf_obj::send_items(const std::vector<c_blob>& items)
{
    send_records(static_cast<INT32>(items.size()), NET_DATA_BLOB_WORDS, [&](INT32 i) {
        const c_blob& b = items[static_cast<size_t>(i)];
        put(static_cast<UINT32>(b.id));
        put_float(b.x);
        put_float(b.y);
        put_float(b.x_max - b.x_min);
        put_float(b.y_max - b.y_min);
        put_float(b.extra_a);
    });
}

void c_net_buf_obj::send_items(c_boid* const* boids, INT32 count)
{
    // Only the boids that exist are counted and sent.
    std::vector<const c_boid*> living;
    for (INT32 i = 0; boids != nullptr && i < count; i++)
        if (boids[i] != nullptr)
            living.push_back(boids[i]);
    send_records(static_cast<INT32>(living.size()), NET_DATA_BOID_WORDS, [&](INT32 i) {
        const c_boid& b = *living[static_cast<size_t>(i)];
        put(b.id);
        for (FLOAT32 v : b.speed)
            put_float(v);
        for (FLOAT32 p : b.pos)
            put_float(p);
    });
}

template <class C, class T>
void c_net_data_receiver<C, T>::publish()
{
    std::swap(front, back);
    back->clear();
    receiving = 0;
    ready = 1;
}

template <class C, class T>
void c_net_data_receiver<C, T>::read_records(const UINT32* words, INT32 count)
{
    constexpr INT32 WORDS = item_kind<T>::WORDS;
    for (INT32 i = 0; i + WORDS <= count; i += WORDS) {
        if (static_cast<INT32>(back->size()) >= NET_DATA_ITEMS_MAX)
            break;
        if (!item_kind<T>::finite(words + i)) {
            not_finite_record(item_kind<T>::receiver_name());
            continue;
        }
        back->emplace_back();
        item_kind<T>::read(words + i, back->back());
    }
    // Past the records (or the bound): publish at a single END word.
    if (count % WORDS == 1 && words[count - 1] == NET_DATA_END)
        publish();
}

template <class C, class T>
void c_net_data_receiver<C, T>::do_receive(const char* bytes, INT32 length)
{
    if (bytes == nullptr || length < 4)
        return;
    C_PCHAR name = item_kind<T>::receiver_name();
    const INT32 count = length / 4;
    std::vector<UINT32> words(static_cast<size_t>(count));
    std::memcpy(words.data(), bytes, static_cast<size_t>(count) * 4);
    const UINT32 code = words[0];
    switch (code) {
    case NET_DATA_BEGIN: {
        back->clear();
        if (count < 3) {
            publish();
            return;
        }
        const INT32 received = static_cast<INT32>(words[1] ^ TAG);
        if (received != expected_version) {
            receive_line(name, "version", "%s() receive version %d when expecting version %d", name, received,
                         expected_version);
            publish();
            return;
        }
        const INT32 size = item_kind<T>::WORDS * 4;
        if (words[2] != TAG + static_cast<UINT32>(size)) {
            receive_line(name, "item size", "%s() receive item size %d when expecting size %d", name,
                         static_cast<INT32>(words[2] - TAG), size);
            publish();
            return;
        }
        receiving = 1;
        read_records(words.data() + 3, count - 3);
        return;
    }
    case NET_DATA_EMPTY:
        back->clear();
        publish();
        return;
    case NET_DATA_CONTINUE:
        if (receiving)
            read_records(words.data() + 1, count - 1);
        return;
    default:
        if ((code & 0xFFFFFF00u) == 0x42000000u) {
            receive_line(name, "bad net code", "%s() bad net code 0x%8x", name, code);
        } else {
            receive_line(name, "not a net code", "%s() this is not a net code 0x%8x", name, code);
        }
        return;
    }
}

template class c_net_data_receiver<std::vector<c_blob>, c_blob>;
template class c_net_data_receiver<std::list<c_boid>, c_boid>;

void net_blobs_receive(c_net_buf_obj& buffer, net_blob_receivers& receivers, std::vector<c_blob>& out)
{
    if (!take_blocks(buffer, receivers))
        return;
    for (auto& entry : receivers.by_key)
        for (const c_blob& b : *entry.second->front)
            out.push_back(b);
}

bool net_boids_receive(c_net_buf_obj& buffer, net_boid_receivers& receivers, std::vector<c_boid>& out)
{
    if (!take_blocks(buffer, receivers))
        return false;
    std::vector<UINT32> keys;
    for (const auto& entry : receivers.by_key)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    bool any = false;
    for (UINT32 key : keys) {
        c_net_boid_receiver* r = receivers.by_key[key];
        if (!r->ready)
            continue;
        r->ready = 0;
        any = true;
        out.insert(out.end(), r->front->begin(), r->front->end());
    }
    return any;
}

namespace {

// A module's network buffer and its set of receivers, made together (both
// null when memory runs out) and freed together.
template <class M, class R>
void module_net_attach(M& module)
{
    module.net = new (std::nothrow) c_net_buf_obj();
    module.senders = new (std::nothrow) R();
    if (module.net == nullptr || module.senders == nullptr) {
        delete module.net;
        delete module.senders;
        module.net = nullptr;
        module.senders = nullptr;
    }
}

template <class M>
void module_net_release(M& module)
{
    delete module.senders;
    delete module.net;
    module.senders = nullptr;
    module.net = nullptr;
}

void blob_net_attach(c_bdd_blob& module)
{
    module_net_attach<c_bdd_blob, net_blob_receivers>(module);
}

void blob_net_release(c_bdd_blob& module)
{
    module_net_release(module);
}

INT32 blob_net_turn(c_bdd_blob& module)
{
    if (module.net == nullptr || module.senders == nullptr)
        return 0;
    c_net_buf_obj& buffer = *module.net;
    c_net* net = hub_of(buffer);
    const bool on = net != nullptr && net->running;
    buffer.link_index = module.net_link;
    buffer.channel = module.net_channel;
    buffer.channel_sub = module.net_channel_sub;
    buffer.send = on && module.net_send;
    buffer.receive = on && module.net_received;
    if (buffer.send)
        buffer.send_items(module.blobs);
    const size_t before = module.blobs.size();
    if (buffer.receive)
        net_blobs_receive(buffer, *module.senders, module.blobs);
    return static_cast<INT32>(module.blobs.size() - before);
}

void boid_net_attach(c_bdd_boid& module)
{
    module_net_attach<c_bdd_boid, net_boid_receivers>(module);
}

void boid_net_release(c_bdd_boid& module)
{
    module_net_release(module);
}

bool boid_hub_running()
{
    return c_net::instance != nullptr && c_net::instance->running;
}

// The buffer takes the module's channel settings of this frame.
void boid_net_settings(c_bdd_boid& module)
{
    module.net->link_index = 0;
    module.net->channel = module.net_channel;
    module.net->channel_sub = module.net_channel_sub;
    module.net->version = 0;
}

void boid_net_send(c_bdd_boid& module, c_boid* const* boids, INT32 count)
{
    if (module.net == nullptr)
        return;
    boid_net_settings(module);
    module.net->send = 1;
    module.net->send_items(boids, count);
}

bool boid_net_receive(c_bdd_boid& module, std::vector<c_boid>& out)
{
    if (module.net == nullptr || module.senders == nullptr)
        return false;
    boid_net_settings(module);
    module.net->receive = 1;
    return net_boids_receive(*module.net, *module.senders, out);
}

// The particle modules' records and the points module's dot lines.
bool particle_hub_running()
{
    return c_net::instance != nullptr && c_net::instance->running;
}

INT32 particle_blk_size_max()
{
    return c_net::instance != nullptr ? c_net::instance->blk_size_max : 1440;
}

void particle_send(UINT32 channel_word, const void* data, INT32 length)
{
    if (c_net::instance != nullptr)
        c_net::instance->sendto(0, channel_word, BLK_DATA, data, length);
}

bool particle_take(INT32 channel, std::vector<UINT8>& bytes)
{
    c_net* net = c_net::instance;
    c_net_blk* blk = net != nullptr ? net->take_data_block(channel) : nullptr;
    if (blk == nullptr)
        return false;
    const UINT8* from = reinterpret_cast<const UINT8*>(blk->data);
    bytes.assign(from, from + (blk->data && blk->len > 0 ? blk->len : 0));
    net->give_back_block(blk);
    return true;
}

// The motion-capture modules' live frames.
bool mocap_hub_exists()
{
    return c_net::instance != nullptr;
}

bool mocap_hub_active()
{
    return c_net::instance != nullptr && c_net::instance->running;
}

bool mocap_send(INT32 channel, const void* data, INT32 length)
{
    c_net* net = c_net::instance;
    if (net == nullptr || net->links[0] == nullptr)
        return false;
    net->sendto(0, static_cast<UINT32>(channel), BLK_DATA, data, length);
    return true;
}

void point_osc_text(INT32 destination, C_PCHAR text)
{
    if (c_net::instance != nullptr)
        c_net::instance->osc_out_add_text(destination, text);
}

void point_osc_flush_own()
{
    if (c_net::instance != nullptr)
        c_net::instance->osc_destination_1_unbundle();
}

}  // namespace

void net_data_plug()
{
    bdd_particle_net_service.running = &particle_hub_running;
    bdd_particle_net_service.blk_size_max = &particle_blk_size_max;
    bdd_particle_net_service.send = &particle_send;
    bdd_particle_net_service.take = &particle_take;
    bdd_point_osc_service.add_text = &point_osc_text;
    bdd_point_osc_service.flush_own = &point_osc_flush_own;
    bdd_blob_net_service.attach = &blob_net_attach;
    bdd_blob_net_service.release = &blob_net_release;
    bdd_blob_net_service.turn = &blob_net_turn;
    bdd_mocap_net_service.exists = &mocap_hub_exists;
    bdd_mocap_net_service.active = &mocap_hub_active;
    bdd_mocap_net_service.blk_size_max = &particle_blk_size_max;
    bdd_mocap_net_service.send = &mocap_send;
    bdd_mocap_net_service.take = &particle_take;
    bdd_boid_net_service.attach = &boid_net_attach;
    bdd_boid_net_service.release = &boid_net_release;
    bdd_boid_net_service.running = &boid_hub_running;
    bdd_boid_net_service.send = &boid_net_send;
    bdd_boid_net_service.receive = &boid_net_receive;
}

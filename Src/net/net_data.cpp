// The data-list framing: blob lists cut into DATA blocks of 32-bit words and
// rebuilt from them. View thread.
#include "net/net_data.h"

#include <cstring>

#include "base/mem.h"
#include "base/print.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_link.h"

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

C_PCHAR receiver_name()
{
    return "c_net_data_receiver<class std::vector<class c_blob,class std::allocator<class c_blob> >,class "
           "c_blob>::do_receive";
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

void c_net_buf_obj::send_buffer()
{
    c_net* net = hub ? hub : c_net::instance;
    const INT32 len = length();
    if (net != nullptr && net->running && len > 0)
        net->sendto(link_index, (static_cast<UINT32>(channel_sub) << 16) + static_cast<UINT32>(channel), BLK_DATA,
                    data, len);
    write = data;
}

void c_net_buf_obj::send_items(const std::vector<c_blob>& items)
{
    if (data == nullptr) {
        data = static_cast<UINT8*>(mem::malloc(BUFFER_BYTES, "MALLOC"));
        if (data == nullptr)
            return;
        capacity = BUFFER_BYTES - 1;
        write = data;
    }
    if (items.empty()) {
        put(NET_DATA_EMPTY);
        send_buffer();
        return;
    }
    c_net* net = hub ? hub : c_net::instance;
    const INT32 block_max = net ? net->blk_size_max : 1440;
    put(NET_DATA_BEGIN);
    put(TAG ^ static_cast<UINT32>(version));
    put(TAG + NET_DATA_BLOB_WORDS * 4);
    for (const c_blob& b : items) {
        if (length() > block_max - 164) {
            send_buffer();
            put(NET_DATA_CONTINUE);
        }
        put(static_cast<UINT32>(b.id));
        put(float_word(b.x));
        put(float_word(b.y));
        put(float_word(b.x_max - b.x_min));
        put(float_word(b.y_max - b.y_min));
        put(float_word(b.value));
    }
    put(NET_DATA_END);
    send_buffer();
}

template <>
void c_net_data_receiver<std::vector<c_blob>, c_blob>::publish()
{
    std::swap(front, back);
    back->clear();
    receiving = 0;
    ready = 1;
}

template <>
void c_net_data_receiver<std::vector<c_blob>, c_blob>::read_records(const UINT32* words, INT32 count)
{
    INT32 i = 0;
    for (; i + NET_DATA_BLOB_WORDS <= count; i += NET_DATA_BLOB_WORDS) {
        if (static_cast<INT32>(back->size()) >= NET_DATA_ITEMS_MAX)
            break;
        c_blob b;
        b.id = static_cast<INT32>(words[i]);
        b.valid = 1;
        const FLOAT32 w = word_float(words[i + 3]);
        const FLOAT32 h = word_float(words[i + 4]);
        b.set_center_box(word_float(words[i + 1]), word_float(words[i + 2]), w / 2, h / 2);
        b.value = word_float(words[i + 5]);
        back->push_back(b);
    }
    // Past the records (or the bound): publish at a single END word.
    const INT32 rest = count % NET_DATA_BLOB_WORDS;
    if (rest == 1 && words[count - 1] == NET_DATA_END)
        publish();
}

template <>
void c_net_data_receiver<std::vector<c_blob>, c_blob>::do_receive(const char* bytes, INT32 length)
{
    if (bytes == nullptr || length < 4)
        return;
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
            debug_break("%s() receive version %d when expecting version %d", receiver_name(), received,
                        expected_version);
            publish();
            return;
        }
        if (words[2] != TAG + NET_DATA_BLOB_WORDS * 4) {
            debug_break("%s() receive item size %d when expecting size %d", receiver_name(),
                        static_cast<INT32>(words[2] - TAG), NET_DATA_BLOB_WORDS * 4);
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
        if ((code & 0xFFFFFF00u) == 0x42000000u)
            debug_break("%s() bad net code 0x%8x", receiver_name(), code);
        else
            debug_break("%s() this is not a net code 0x%8x", receiver_name(), code);
        return;
    }
}

net_blob_receivers::~net_blob_receivers()
{
    for (auto& entry : by_key)
        delete entry.second;
}

c_net_blob_receiver* net_blob_receivers::find_or_create(UINT32 key)
{
    auto it = by_key.find(key);
    if (it != by_key.end())
        return it->second;
    if (static_cast<INT32>(by_key.size()) >= NET_DATA_RECEIVERS_MAX)
        return nullptr;
    c_net_blob_receiver* receiver = new c_net_blob_receiver();
    by_key[key] = receiver;
    return receiver;
}

void net_blobs_receive(c_net_buf_obj& buffer, net_blob_receivers& receivers, std::vector<c_blob>& out)
{
    c_net* net = buffer.hub ? buffer.hub : c_net::instance;
    if (!buffer.receive || net == nullptr || !net->running)
        return;
    while (c_net_blk* blk = net->take_data_block(buffer.channel)) {
        const UINT32 key = (static_cast<UINT32>(blk->channel_high) << 16) + static_cast<UINT32>(blk->sender_id);
        if (c_net_blob_receiver* receiver = receivers.find_or_create(key))
            receiver->do_receive(blk->data, blk->len);
        net->give_back_block(blk);
    }
    for (auto& entry : receivers.by_key)
        for (const c_blob& b : *entry.second->front)
            out.push_back(b);
}

// libFuzzer target: the block reader on any bytes from an allowed peer. The
// first byte picks the hub's and the link's switches, the rest is the packet;
// the same bytes then come as a raw TCP stream holding any number of blocks,
// in pieces whose size the input's length chooses, each block read alone.
#include <cstddef>
#include <cstdint>

#include "base/print.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_framing.h"
#include "net/net_link.h"

namespace {

c_net_blk* stream_blk = nullptr;

void read_piece(void*, const char* bytes, int32_t length)
{
    // A piece is followed by a zero byte, and never longer than a datagram
    // plus one receive.
    if (bytes[length] != 0 || length > 2 * 65379)
        __builtin_trap();
    stream_blk->read(0, bytes, length, "127.0.0.1");
    if (stream_blk->valid) {
        volatile char last = stream_blk->data[stream_blk->len];
        (void)last;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static c_net* hub = [] {
        print_to_console = false;
        c_net* h = new c_net();
        h->active = true;
        h->host_id = 2;
        h->link_create(0);
        return h;
    }();
    static c_net_blk blk(hub);
    stream_blk = &blk;
    if (size < 1)
        return 0;
    const uint8_t switches = data[0];
    c_net_link* link = hub->links[0];
    hub->blk_test_lost = switches & 1;
    hub->blk_test_lost_verbose = switches & 2;
    hub->verbose_in = switches & 4;
    hub->loop_reception_channel_non_0 = switches & 8;
    link->blk_always_valid = switches & 16;
    link->discard_osc_blk = switches & 32;
    link->blk_checksum_skip = switches & 64;
    hub->channel_receive_end = (switches & 128) ? 1 : 128;
    // The loss table keeps one entry per sender: start each input afresh.
    net_blk_lost_table_reset();
    blk.read(0, data + 1, (int32_t)(size - 1), "127.0.0.1");
    if (blk.valid) {
        blk.print();
        // The contents and the zero after them are readable.
        volatile char last = blk.data[blk.len];
        (void)last;
    }
    c_net_blk_stream stream(read_piece, nullptr);
    stream.set_raw(link->blk_always_valid);
    const size_t piece = 1 + size % 61;
    for (size_t at = 1; at < size; at += piece)
        stream.feed(data + at, (int32_t)(size - at < piece ? size - at : piece));
    // What is left is an unfinished block: less than the largest one.
    if (stream.pending() > 65379)
        __builtin_trap();
    stream.drop();
    return 0;
}

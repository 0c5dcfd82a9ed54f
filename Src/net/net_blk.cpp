// The block reader: recognises the headerless forms (OSC, MAX/MSP bundles,
// "CTRL", "DGRI", TEXT_8, raw link packets), then checks the block header
// (sender, channel, loss count, type, length, checksum). Runs on the links'
// receive threads; the loss table is shared under one process-wide lock.
#include "net/net_blk.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "base/clock.h"
#include "base/line_reader.h"
#include "base/mem.h"
#include "base/print.h"
#include "net/net.h"
#include "net/net_link.h"
#include "net/net_peer.h"
#include "net/net_peer_errors.h"
#include "net/osc_print.h"

// Turns one received packet into a filled block or leaves it marked invalid. read() clears the
// state, drops packets it may not take, then tries the headerless forms in a fixed order; the
// first form that matches decides the outcome, even when its contents turn out malformed. What
// matches none goes to read_header(), a chain of gates where each failure returns early. Contents
// are copied by fill(), the one place that sets `valid`, so a return before it refuses the packet.
// Malformed packets are reported through net_blk_peer_fault(), while filtered ones are dropped
// without a fault.
const bool* net_watchdog_mode = nullptr;

namespace {

const C_PCHAR TYPE_NAMES[NET_BLK_TYPE_NB] = {
    "NONE", "PING", "HELLO", "BYE", "TRAX", "MIDI", "EVENT", "DATA",
    "ASCII", "MAX/MSP", "STR_MIDI", "STR_DATAGRID", "OSC", "BLK_BUNDLE_OSC", "COMMAND_V0", "LUA",
    "LUA_WATCHDOG", "LINK", "TEXT_8", "RAW", "PRINT", "IMAGE", "BDD_LINE_3D",
};
// The array's size is fixed by its declaration, so this ties NET_BLK_TYPE_NB to the last
// enumerator, not to the number of strings. A missing string would still compile and leave a null
// name at the end: a new type needs the enumerator, the constant and the name together.
static_assert(std::size(TYPE_NAMES) == BLK_BDD_LINE_3D + 1);

// The loss count's table: last block counter per link and sender.
struct lost_table {
    std::mutex mutex;
    std::unordered_map<UINT32, UINT32> last;
    bool reset_pending = true;  // the next count clears the table first
};

// Built on the first call, which C++ makes safe when several threads arrive at once, so no
// start-up order has to be kept.
lost_table& lost()
{
    static lost_table table;
    return table;
}

UINT32 be32(const unsigned char* p)
{
    return ((UINT32)p[0] << 24) | ((UINT32)p[1] << 16) | ((UINT32)p[2] << 8) | (UINT32)p[3];
}

double be_double(const unsigned char* p)
{
    // The bits are assembled as an integer first, which makes the result independent of the host's
    // byte order, and memcpy moves them into the double without breaking aliasing rules. Bytes 3F
    // F0 followed by six zeros give 1.0.
    UINT64 bits = ((UINT64)be32(p) << 32) | be32(p + 4);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// A received text made safe to print: control bytes become '.', at most
// `size` - 1 bytes.
void printable(const char* text, INT32 length, char* out, size_t size)
{
    size_t n = 0;
    // Stops at the first zero byte too, so binary contents show only up to there.
    for (INT32 i = 0; i < length && text[i] && n + 1 < size; i++) {
        // Where char is signed, bytes from 0x80 up would compare below 0x20 and all become dots;
        // the unsigned copy lets UTF-8 text through.
        unsigned char c = (unsigned char)text[i];
        out[n++] = (c < 0x20 || c == 0x7f) ? '.' : (char)c;
    }
    out[n] = 0;
}

// The OSC message test of the reader: the address ends with a zero byte
// inside the packet, and the next position that is a multiple of four from
// the start lies inside the packet and holds ','.
bool looks_like_osc_message(const unsigned char* p, INT32 length)
{
    const void* zero = memchr(p, 0, (size_t)length);
    if (!zero)
        return false;
    INT64 at = ((const unsigned char*)zero - p) + 1;
    // Rounds up to the next multiple of four. For "/ab" the zero is at 3, `at` is 4 and stays 4;
    // for "/abc" the zero is at 4, `at` is 5 and becomes 8. The bound is tested before p[at] is
    // read, since the rounding can land past the packet.
    at = (at + 3) & ~(INT64)3;
    return at < length && p[at] == ',';
}

// A zero-terminated text inside the packet: its length with the zero, or -1.
INT32 text_length(const unsigned char* p, INT32 length)
{
    if (length <= 0)
        return -1;
    const void* zero = memchr(p, 0, (size_t)length);
    return zero ? (INT32)((const unsigned char*)zero - p) + 1 : -1;
}

c_net_link* link_of(c_net* hub, INT32 index)
{
    // Gives null for a null hub, an index outside 0..LINK_NB-1 or an empty slot, so callers have
    // one test to make.
    return (hub && index >= 0 && index < c_net::LINK_NB) ? hub->links[index] : nullptr;
}

} // namespace

// A fault of a received packet: told once per kind (the message's format)
// and sender on the link, then counted (net_peer_errors.h).
void net_blk_peer_fault(INT32 link_index, C_PCHAR sender, C_PCHAR format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char line[600];
    snprintf(line, sizeof line, "NET(%d) %s", link_index, text);
    char kind[320];
    // The key is built from the raw format, not the finished text: "block of 30 bytes" and "block
    // of 31 bytes" share one kind and cannot flood the log. Callers must therefore pass a constant
    // format and put what varies in the arguments. The link number is part of the key, so the same
    // fault on two links counts as two kinds.
    snprintf(kind, sizeof kind, "NET(%d) %s", link_index, format);
    net_peer_error(kind, sender && *sender ? sender : NET_PEER_LOCAL, line);
}

namespace {

} // namespace

C_PCHAR net_blk_type_name(INT32 type)
{
    return (type >= 0 && type < NET_BLK_TYPE_NB) ? TYPE_NAMES[type] : "?";
}

void net_blk_lost_table_reset()
{
    lost_table& table = lost();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.last.clear();
    // Besides the emptied table, this makes the next counted block zero the hub's loss counters as
    // well.
    table.reset_pending = true;
}

c_net_blk::c_net_blk(c_net* hub_) : hub(hub_) {}

// The buffer comes from mem::realloc_aligned in fill(), so it has to go back through the matching
// aligned free.
c_net_blk::~c_net_blk()
{
    if (data)
        mem::free_aligned(data, "c_net_blk::dealloc");
}

bool c_net_blk::fill(const void* bytes, INT32 length)
{
    return fill(bytes, length, length);
}

bool c_net_blk::fill(const void* bytes, INT32 available, INT32 length)
{
    // `capacity` includes the extra zero byte. The buffer only ever grows, so a recycled block
    // soon stops allocating. When memory fails, `data` and `capacity` keep their values and
    // `valid` stays false.
    if (capacity < length + 1) {
        void* grown = mem::realloc_aligned(data, (UINT64)length + 1, 16, "REALLOC_ALIGNED");
        if (!grown)
            return false;
        data = (char*)grown;
        capacity = length + 1;
    }
    if (available > 0)
        memcpy(data, bytes, (size_t)available);
    // Clears the missing part and the terminator in one go: with 100 bytes available out of 101,
    // two zeros are written, at 100 and 101. `available` must not exceed `length`, or the count
    // would go wrong.
    memset(data + available, 0, (size_t)(length - available) + 1);
    len = length;
    valid = true;
    return true;
}

void c_net_blk::read(INT32 index, const void* bytes, INT32 length, C_PCHAR from, UINT16 from_port)
{
    // Cleared before any test, so that a recycled block never passes for a new one. `type`, `len`,
    // `data`, `blk_id` and the times are not reset here and may still describe an earlier packet:
    // look at `valid` before using them.
    valid = false;
    from_header = false;
    payload = nullptr;
    link_index = index;
    channel = 0;
    channel_high = 0;
    sender_id = 0;
    sender = from ? from : "";
    sender_port = from_port;
    c_net_link* link = link_of(hub, index);
    if (!link || !bytes || length <= 0)
        return;
    if (!net_peer_is_allowed(hub, sender.c_str()))
        return;
    const unsigned char* p = (const unsigned char*)bytes;
    // What the OSC printing finds wrong is the sender's.
    osc_peer_scope scope(sender.c_str());

    // MAX/MSP, or OSC inside a bundle.
    if (length >= 8 && memcmp(p, "#bundle", 8) == 0) {
        // The first element starts at byte 20, after the 8-byte tag, an 8-byte time and a 4-byte
        // element size. The length test comes first, so p[20] is inside the packet.
        if (length > 20 && p[20] == '/' && looks_like_osc_message(p + 20, length - 20)) {
            if (link->discard_osc_blk)
                return;
            if (hub->verbose_osc_received) {
                link->print("OSC IN bundle of %d bytes", length);
                osc_print_detailed = hub->verbose_osc_detailed;
                osc_print_received(p, length);
            }
            type = BLK_BUNDLE_OSC;
            if (fill(p, length)) {
                // The whole bundle is kept and the payload points at its first element. It is set
                // only after fill(), which may move the buffer.
                payload = data + 20;
                receive_time = clock_time_any_thread();
            }
            return;
        }
        // From here a "#bundle" packet is handled as MAX/MSP whatever it holds, and
        // discard_osc_blk does not apply. Twenty bytes are needed to read the size at 16, and they
        // keep `length - 20` from going negative in the unsigned comparison below.
        if (length < 20) {
            net_blk_peer_fault(index, sender.c_str(), "BLK IN MAX/MSP block of %d bytes too short", length);
            return;
        }
        const UINT32 size = be32(p + 16);
        if ((UINT64)size > (UINT64)(length - 20)) {
            net_blk_peer_fault(index, sender.c_str(),
                "BLK IN MAX/MSP size %u past the %d bytes received", size, length);
            return;
        }
        // The element and the byte after it (a zero when the packet ends).
        const INT32 available = std::min(length - 20, (INT32)size + 1);
        if (hub->verbose_osc_received) {
            link->print("OSC IN MAX/MSP block of %u bytes", size);
            osc_print_detailed = hub->verbose_osc_detailed;
            osc_print_received(p + 20, (INT32)size);
        }
        type = BLK_MAXMSP;
        if (fill(p + 20, available, (INT32)size + 1)) {
            payload = data;
            receive_time = clock_time_any_thread();
        }
        return;
    }

    // A plain OSC message.
    if (p[0] == '/' && looks_like_osc_message(p, length)) {
        if (link->discard_osc_blk)
            return;
        if (hub->verbose_osc_received) {
            link->print("OSC IN message of %d bytes", length);
            osc_print_detailed = hub->verbose_osc_detailed;
            osc_print_received(p, length);
        }
        type = BLK_OSC;
        if (fill(p, length)) {
            payload = data;
            receive_time = clock_time_any_thread();
        }
        return;
    }

    // Texts: "CTRL", "DGRI", TEXT_8.
    if (length >= 4 && memcmp(p, "CTRL", 4) == 0) {
        if (length < 10) {
            net_blk_peer_fault(index, sender.c_str(), "BLK IN CTRL (MIDI controller) too short");
            return;
        }
        INT32 n = text_length(p + 4, length - 4);
        if (n < 0) {
            net_blk_peer_fault(index, sender.c_str(),
                "BLK IN CTRL (MIDI controller) text not ended inside the %d bytes received", length);
            return;
        }
        type = BLK_STR_MIDI;
        // `len` counts the text's own zero, and bytes after that zero are dropped. `payload` stays
        // null for the text kinds: their contents are read from `data`.
        fill(p + 4, n);
        return;
    }
    if (length >= 4 && memcmp(p, "DGRI", 4) == 0) {
        INT32 n = text_length(p + 4, length - 4);
        if (n < 0) {
            net_blk_peer_fault(index, sender.c_str(),
                "BLK IN DGRI (Datagrid) text not ended inside the %d bytes received", length);
            return;
        }
        type = BLK_STR_DATAGRID;
        fill(p + 4, n);
        return;
    }
    if (p[0] == BLK_TEXT_8) {
        INT32 n = text_length(p + 1, length - 1);
        if (n < 0) {
            net_blk_peer_fault(index, sender.c_str(),
                "BLK IN TEXT_8 text not ended inside the %d bytes received", length);
            return;
        }
        type = BLK_TEXT_8;
        fill(p + 1, n);
        return;
    }

    // Raw link: every packet as it came.
    if (link->blk_always_valid) {
        type = BLK_LINK;
        fill(p, length);
        return;
    }

    // read_header() reads up to byte 23 before it compares the length with the full header size;
    // this bound keeps those early reads inside the packet.
    if (length < 25)
        return;
    read_header(p, length);
}

void c_net_blk::read_header(const unsigned char* p, INT32 length)
{
    c_net_link* link = hub->links[link_index];
    // One word carries two numbers: 0x00020005 gives channel 5 and channel_high 2.
    const UINT32 channel_word = be32(p);
    channel = (INT32)(channel_word & 0xFFFF);
    channel_high = (INT32)(channel_word >> 16);
    sender_id = (INT32)be32(p + 4);

    // Our host id from a port that is none of ours: another instance took
    // the same id (two on one host both use its address).
    if ((UINT32)sender_id == hub->host_id && sender_port != 0 && !hub->is_own_sender(sender.c_str(), sender_port))
        hub->host_id_clash(link_index, sender.c_str(), sender_port);

    // Channel 0 is exempt, so our own blocks on it still come back to us. The others are moved
    // from the received totals to the self totals, and leave before the loss count sees them.
    if (channel != 0 && (UINT32)sender_id == hub->host_id && !hub->loop_reception_channel_non_0) {
        hub->blk_nb_received--;
        link->blk_received_nb--;
        hub->blk_nb_received_self++;
        link->blk_received_self_nb++;
        if (hub->verbose_in)
            link->print("BLK IN discarded because self emitted");
        return;
    }

    blk_id = be32(p + 8);

    lost_table& table = lost();
    // Counted before the channel and type filters on purpose of correctness: the numbering is
    // followed per sender, not per channel, so skipping filtered blocks here would make them look
    // lost.
    if (hub->blk_test_lost) {
        std::lock_guard<std::mutex> lock(table.mutex);
        // Set while the test is off. Without this clearing, blocks that went by uncounted would
        // show up as one large loss when the test is switched on again.
        if (table.reset_pending) {
            table.reset_pending = false;
            hub->blk_test_lost_nb = 0;
            hub->blk_test_lost_received = 0;
            table.last.clear();
        }
        hub->blk_test_lost_received++;
        link->blk_test_lost_received++;
        // The link goes in the upper half so that one sender heard on two links has two counters:
        // sender 5 on link 2 gives 0x20005.
        const UINT32 key = (UINT32)sender_id + ((UINT32)link_index << 16);
        auto found = table.last.find(key);
        // A sender's first block has nothing to be compared with, and blk_id 1 is taken as a fresh
        // start of its numbering; neither gives a gap.
        if (found != table.last.end() && blk_id != 1) {
            // After 10, block 11 gives 0, block 14 gives 3 lost, and a repeated 10 gives -1. The
            // unsigned subtraction also carries over the wrap: 0 after 0xFFFFFFFF gives 0.
            const INT32 gap = (INT32)(blk_id - found->second - 1);
            if (gap > 0) {
                hub->blk_test_lost_nb += gap;
                link->blk_test_lost_err_nb += gap;
                if (hub->blk_test_lost_verbose)
                    link->print_error("BLK IN lost %d -> blk_id %d sender %d, channel %d", gap, (INT32)blk_id,
                                      sender_id, channel);
            } else if (gap < 0) {
                net_blk_peer_fault(link_index, sender.c_str(),
                    "BLK IN negative lost %d blk -> blk_id %d sender %d, channel %d", gap, (INT32)blk_id,
                    sender_id, channel);
                net_blk_peer_fault(link_index, sender.c_str(), "BLK ON probably another machine restarted");
            }
        }
        // Stored after a backward jump too, so a restarted sender is followed from its new number
        // and reported once instead of at every block.
        table.last[key] = blk_id;
    } else {
        std::lock_guard<std::mutex> lock(table.mutex);
        table.reset_pending = true;
    }

    if (channel != 0) {
        // The interval may be given in either order and includes both ends: begin 8 and end 3
        // accept channels 3 to 8. Channel 0 is never filtered.
        const INT32 low = std::min(hub->channel_receive_begin, hub->channel_receive_end);
        const INT32 high = std::max(hub->channel_receive_begin, hub->channel_receive_end);
        if (channel < low || channel > high) {
            if (hub->verbose_in)
                link->print("BLK IN discarded on channel %d because outside of [%d,%d] general interval", channel,
                            hub->channel_receive_begin, hub->channel_receive_end);
            return;
        }
    }

    time = be_double(p + 12);
    const UINT32 wire_type = be32(p + 20);
    // Capped so that a wire value of 0x80000000 or more does not turn negative. The tests below
    // use `wire_type`, which keeps the value as sent.
    type = (INT32)std::min<UINT32>(wire_type, 0x7fffffff);
    if (net_watchdog_mode && *net_watchdog_mode) {
        if (wire_type != BLK_LUA_WATCHDOG)
            return;
        // Relabelled so that the block is handled as an ordinary LUA block from here on; outside
        // watchdog mode the same wire type is dropped.
        type = BLK_LUA;
    } else if (wire_type == BLK_LUA_WATCHDOG || (wire_type == BLK_COMMAND_V0 && !hub->remote_receive)) {
        return;
    }

    if (length < NET_BLK_HEADER_SIZE) {
        net_blk_peer_fault(link_index, sender.c_str(),
            "BLK IN block of %d bytes shorter than its %d-byte header", length, NET_BLK_HEADER_SIZE);
        return;
    }
    const UINT32 data_length = be32(p + 24);
    UINT32 checksum;
    memcpy(&checksum, p + 28, 4);  // the sender's own (little-endian) order

    // Compared as unsigned, so a length with its top bit set is refused as too large rather than
    // read as negative. After this the type is a valid index for the names.
    if (data_length < 1 || data_length > (UINT32)NET_BLK_DATA_SIZE_MAX || wire_type >= (UINT32)NET_BLK_TYPE_NB) {
        net_blk_peer_fault(link_index, sender.c_str(), "BLK IN invalid or old format");
        return;
    }
    // Bytes beyond the announced data are accepted: 100 data bytes need at least 132 received. The
    // sum is made in 64 bits so it cannot wrap.
    if ((UINT64)NET_BLK_HEADER_SIZE + data_length > (UINT64)length) {
        net_blk_peer_fault(link_index, sender.c_str(),
            "BLK IN data length %u past the %d bytes received", data_length, length);
        return;
    }
    // A zero checksum means the sender gave none, and the block is taken unchecked.
    if (checksum != 0 && !link->blk_checksum_skip) {
        // Every received byte, the checksum field counting as zero.
        static const unsigned char zero[4] = {};
        checksum_xor_shift state;
        checksum_xor_shift_add(state, p, 28);
        checksum_xor_shift_add(state, zero, 4);
        // Runs to the end of the packet, not of the data, so trailing bytes count as well. The
        // three calls continue one state and must stay in packet order.
        checksum_xor_shift_add(state, p + 32, length - 32);
        if (state.value != checksum) {
            net_blk_peer_fault(link_index, sender.c_str(), "BLK IN Invalid because checksum is bad.");
            return;
        }
    }
    // Placed last, so with this switch on the counters and fault reports still work while no
    // header block becomes valid.
    if (hub->blk_received_always_invalid)
        return;
    // `from_header` becomes true only if the copy succeeded. `payload` stays null for header
    // blocks.
    from_header = fill(p + NET_BLK_HEADER_SIZE, (INT32)data_length);
}

void c_net_blk::print() const
{
    c_net_link* link = link_of(hub, link_index);
    char text[256];
    // At most 255 characters are shown, and a block that never had a buffer prints as empty text.
    printable(data ? data : "", len, text, sizeof text);
    if (link) {
        link->print("BLK channel %d, from %d, id %d, type %s, len %d", channel, sender_id, (INT32)blk_id,
                    net_blk_type_name(type), len);
        link->print("BLK\tContent : \"%s\"", text);
    } else {
        print_prefixed_magenta("", "BLK channel %d, from %d, id %d, type %s, len %d", channel, sender_id,
                               (INT32)blk_id, net_blk_type_name(type), len);
        print_prefixed_magenta("", "BLK\tContent : \"%s\"", text);
    }
}


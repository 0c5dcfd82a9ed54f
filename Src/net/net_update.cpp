// The hub's view-thread side: its per-frame update, the hand-out of stored
// blocks to their takers and to the dispatcher, the "/qvk/lua" OSC road, the
// network control matrix, the frame's TRAX and MIDI output and the OSC
// output destinations. View thread, except where a function says otherwise.
#include <strings.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "base/clock.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "files/dir.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_link.h"
#include "net/net_peer_errors.h"
#include "net/net_osc_out.h"
#include "net/net_settings.h"
#include "net/osc.h"
#include "net/osc_print.h"

net_targets g_net_targets;

// Runs whether or not the hub is running, because update() itself starts and stops it.
void net_frame_update()
{
    if (c_net::instance)
        c_net::instance->update();
}

// Sends what the frame has gathered, so it belongs after the code that adds TRAX, MIDI or OSC
// output; anything added later waits for the next call.
void net_frame_end()
{
    c_net* hub = c_net::instance;
    if (!hub)
        return;
    hub->flush_buffers();
    hub->osc_flush_all();
}

// ------------------------------------------------------------------ update

void c_net::update()
{
    // What it received runs scripts (OSC "/qvk/lua", LUA blocks, TEXT_8
    // hooks, events): none may delete the hub from under this call.
    const c_obj_busy busy(this);
    {
        // The frame's takers see what has come so far, no later block: what
        // a script run from one sends to the program itself waits for the
        // next frame, and past the free blocks the links drop and count.
        std::lock_guard<qvk::c_mutex> lock(received_mutex_);
        // Blocks carry an arrival number, and the take functions stop at the first one above this
        // limit. With 40 stored now, a block numbered 41 waits until the next update raises the
        // limit.
        received_frame_limit_ = received_stored_;
    }
    {
        std::lock_guard<qvk::c_mutex> lock(osc_mutex_);
        osc_frame_limit_ = osc_stored_;
    }
    net_osc_frame_start();
    if (save_trig) {
        save_trig = false;
        // Saved from the net folder, the default folder restored after.
        const bool moved = net_folder.len > 0;
        if (moved)
            c_dir::push_def(net_folder.c_str());
        // A copy: the save sets the object's file name again.
        const std::string name = _filename.c_str();
        if (!name.empty())
            save(name.c_str());
        if (moved)
            c_dir::pop_def();
    }
    // active is the wanted state and running the actual one. They are brought together only here,
    // so a change of active takes effect at the next update.
    if (active && !running)
        activate();
    else if (!active && running)
        deactivate();
    if (!running)
        return;
    // Reading and zeroing in one atomic step keeps a drop counted meanwhile by another thread: it
    // falls either in this value or in the next frame's.
    const INT32 dropped = blk_nb_dropped.exchange(0);
    if (dropped != 0) {
        // Under a flood this comes every frame: told once, then counted,
        // its count line saying the blocks of the frames it counts.
        static c_print_repeat rule;
        // Static because the callback below captures nothing and can only reach it that way. If
        // two frames drop 3 and 4 blocks before a count line is told, that line says 7 blocks.
        static std::atomic<INT64> counted_blocks{0};
        counted_blocks.fetch_add(dropped);
        if (rule.admit("c_net::update dropped", [](C_PCHAR, C_PCHAR, INT32 repeats) {
                ::print_error("in reception could not get %lld block, allocate more block, the received blocks where "
                              "simply dropped (repeated %d times)",
                              static_cast<long long>(counted_blocks.exchange(0)), repeats);
            })) {
            // The full line reports this frame's drops itself, so they are taken out of the sum
            // and not told a second time.
            counted_blocks.store(0);
            ::print_error(
                "in reception could not get %d block, allocate more block, the received blocks where simply dropped",
                dropped);
        }
    }
    for (c_net_link* link : links)
        if (link)
            link->update();
    process_received();
    net_peer_errors_flush();
    // Taken after the processing, so these two figures show what still waits for a taker, not what
    // arrived.
    blk_nb = received_count();
    osc_blk_nb = osc_count();
}

INT32 c_net::received_count()
{
    std::lock_guard<qvk::c_mutex> lock(received_mutex_);
    return (INT32)received_blocks_.size();
}

INT32 c_net::osc_count()
{
    std::lock_guard<qvk::c_mutex> lock(osc_mutex_);
    return (INT32)osc_blocks_.size();
}

namespace {

bool kept_for_takers(INT32 type)
{
    // These types stay in received_blocks_ until a take function removes them; every other type is
    // dispatched by process_received.
    return type == BLK_DATA || type == BLK_ASCII || type == BLK_LINK;
}

// A plain function, as osc_walk_packet takes a callback with a context pointer; process_received
// passes the hub itself as that context.
void osc_to_hub(const osc_message_view& message, void* context)
{
    static_cast<c_net*>(context)->osc_process_message(&message);
}

}  // namespace

void c_net::process_received()
{
    // The first call only sets the flag. Blocks stored by then remain queued and are handled by
    // the next update.
    if (!processed_once_) {
        processed_once_ = true;
        return;
    }
    // The blocks are sorted under the lock but processed after it is released: a script run by
    // do_process may call take_data_block, which needs the same mutex. Both queues keep the order
    // of arrival, which the early stop in the take functions relies on.
    std::deque<c_net_blk*> to_dispatch;
    {
        std::lock_guard<qvk::c_mutex> lock(received_mutex_);
        std::deque<c_net_blk*> kept;
        // The frame limit isn't tested here, so blocks of the dispatched types that came in after
        // the update began are processed as well.
        for (c_net_blk* blk : received_blocks_)
            (kept_for_takers(blk->type) ? kept : to_dispatch).push_back(blk);
        received_blocks_.swap(kept);
    }
    blk_nb_processed = (INT32)to_dispatch.size();
    for (c_net_blk* blk : to_dispatch) {
        blk->do_process(verbose_in);
        give_back_block(blk);
    }
    // The loop ends even if a script sends "/qvk/lua" to this program again, because
    // osc_take_by_start passes over nothing newer than osc_frame_limit_ and returns null there.
    while (c_net_blk* blk = osc_take_by_start("/qvk/lua")) {
        // osc_process_message reads this to tell the script who sent it. It is cleared after the
        // walk, or a message handled later outside this loop would be put down to the wrong peer.
        osc_sender_ = blk->sender;
        // A bundle is walked whole, every message reaching the hook; its
        // faults are the sender's.
        osc_peer_scope scope(blk->sender.c_str());
        osc_walk_packet(blk->data, blk->len, osc_to_hub, this);
        osc_sender_.clear();
        give_back_block(blk);
    }
    std::deque<c_net_blk*> old;
    {
        const double now = clock_time;
        std::lock_guard<qvk::c_mutex> lock(osc_mutex_);
        // The oldest block is at the front, so the scan stops at the first one young enough. A
        // block aged exactly osc_blk_unused_keep_time stays.
        while (!osc_blocks_.empty() && now - osc_blocks_.front()->receive_time > osc_blk_unused_keep_time) {
            old.push_back(osc_blocks_.front());
            osc_blocks_.pop_front();
        }
    }
    // Given back once osc_mutex_ is released, so the two are not held up by each other.
    for (c_net_blk* blk : old)
        give_back_block(blk);
}

// The block found leaves the queue and belongs to the caller, who has to return it with
// give_back_block as process_received does. Null means that nothing of this frame matches.
c_net_blk* c_net::take_data_block(INT32 channel)
{
    std::lock_guard<qvk::c_mutex> lock(received_mutex_);
    for (auto it = received_blocks_.begin(); it != received_blocks_.end(); ++it) {
        if ((*it)->arrival > received_frame_limit_)
            break;  // stored in order: the rest came later too
        if ((*it)->type == BLK_DATA && (*it)->channel == channel) {
            c_net_blk* blk = *it;
            received_blocks_.erase(it);
            return blk;
        }
    }
    return nullptr;
}

// Unlike take_data_block this doesn't look at the type: the oldest block of the link is taken,
// whether data, ASCII or another kind still queued.
c_net_blk* c_net::take_link_block(INT32 link_index)
{
    std::lock_guard<qvk::c_mutex> lock(received_mutex_);
    for (auto it = received_blocks_.begin(); it != received_blocks_.end(); ++it) {
        if ((*it)->arrival > received_frame_limit_)
            break;  // stored in order: the rest came later too
        if ((*it)->link_index == link_index) {
            c_net_blk* blk = *it;
            received_blocks_.erase(it);
            return blk;
        }
    }
    return nullptr;
}

c_net_blk* c_net::osc_take_by_start(C_PCHAR start)
{
    if (!start)
        return nullptr;
    const size_t n = strlen(start);
    std::lock_guard<qvk::c_mutex> lock(osc_mutex_);
    for (auto it = osc_blocks_.begin(); it != osc_blocks_.end(); ++it) {
        if ((*it)->arrival > osc_frame_limit_)
            break;  // stored in order: the rest came later too
        const char* address = osc_block_address(*it);
        // A prefix test that ignores case: "/QVK/Lua" and "/qvk/lua/x" both match "/qvk/lua". An
        // empty start matches the first block.
        if (strncasecmp(address, start, n) == 0) {
            c_net_blk* blk = *it;
            osc_blocks_.erase(it);
            return blk;
        }
    }
    return nullptr;
}

void c_net::trace_processed(const osc_message_view& message) const
{
    if (!verbose_osc_processed)
        return;
    osc_print_detailed = verbose_osc_detailed;
    osc_print_arguments("OSC Process :", message);
}

void c_net::osc_process_message(const osc_message_view* message)
{
    if (!message || !message->valid)
        return;
    trace_processed(*message);
    // Hands one text to the script hook with its origin. Without a sender, the message was made in
    // this process and is marked NET_PEER_LOCAL.
    auto run = [this](C_PCHAR text) {
        if (g_net_targets.lua_set_script_from)
            g_net_targets.lua_set_script_from(text, "osc", osc_sender_.empty() ? NET_PEER_LOCAL : osc_sender_.c_str());
        else
            ::print_error("%s() no network script to take \"%s\"", "c_net::osc_process_message", "osc");
    };
    osc_arg_iterator it = osc_arg_begin(*message);
    if (osc_arg_at_end(it, *message)) {
        // A message without its text: said, and an empty text runs.
        osc_received_error("Missing Argument");
        run("");
        return;
    }
    // Each argument runs as a script of its own. One that isn't a string is reported and still
    // runs as an empty text, so "a", 5, "b" gives the runs "a", "" and "b".
    for (; !osc_arg_at_end(it, *message); osc_arg_iterator_next(it)) {
        C_PCHAR text = "";
        if (*it.type_tag == 's')
            text = osc_arg_as_string_unchecked(it);
        else
            osc_received_error("Wrong Argument");
        run(text);
    }
}

// ------------------------------------------------------------------ matrix and TRAX

void c_net::net_control_set(INT32 channel, INT32 control, FLOAT32 value)
{
    // Channels and controls count from 1, the matrix from 0: channel 1, control 1 is cell [0][0].
    // Numbers outside 1 to CONTROL_NB are dropped with a debug line.
    if (channel < 1 || channel > CONTROL_NB) {
        ::print_debug("Net_channel is %d and should be between 1 and %d", channel, CONTROL_NB);
        return;
    }
    if (control < 1 || control > CONTROL_NB) {
        ::print_debug("Net_control is %d and should be between 1 and %d", control, CONTROL_NB);
        return;
    }
    control_matrix_[channel - 1][control - 1] = value;
}

// An invalid channel or control gives 0, which the caller can't tell from a stored 0.
FLOAT32 c_net::net_control_get(INT32 channel, INT32 control)
{
    if (channel < 1 || channel > CONTROL_NB) {
        ::print_debug("Net_channel is %d and should be between 1 and %d", channel, CONTROL_NB);
        return 0;
    }
    if (control < 1 || control > CONTROL_NB) {
        ::print_debug("Net_control is %d and should be between 1 and %d", control, CONTROL_NB);
        return 0;
    }
    return control_matrix_[channel - 1][control - 1];
}

void c_net::trax_out_add(INT32 channel, INT32 control, FLOAT32 value)
{
    if (!running)
        return;
    // A record is 12 bytes: channel, control and value, 4 bytes each in the machine's own byte
    // order.
    UINT8 record[12];
    memcpy(record, &channel, 4);
    memcpy(record + 4, &control, 4);
    memcpy(record + 8, &value, 4);
    trax_out_buffer.insert(trax_out_buffer.end(), record, record + 12);
    // Sending 64 bytes before the limit leaves room for the record that crosses the mark. With a
    // blk_size_max of 1472 the mark is 1408: 117 records (1404 bytes) wait, and the 118th (1416
    // bytes) sends them all.
    if ((INT32)trax_out_buffer.size() > blk_size_max - 64) {
        sendto(0, 1, BLK_TRAX, trax_out_buffer.data(), (INT32)trax_out_buffer.size());
        trax_out_buffer.clear();
    }
}

void c_net::flush_buffers()
{
    if (!trax_out_buffer.empty()) {
        if (running)
            sendto(0, 1, BLK_TRAX, trax_out_buffer.data(), (INT32)trax_out_buffer.size());
        // Cleared even when the hub isn't running, so that old records don't go out after a
        // restart.
        trax_out_buffer.clear();
    }
    std::vector<UINT8> midi;
    {
        std::lock_guard<std::mutex> lock(midi_out_mutex);
        // The swap keeps the lock short: threads adding MIDI never wait for the send. What was
        // swapped out is discarded if the hub isn't running.
        midi.swap(midi_out_buffer);
    }
    if (!midi.empty() && running)
        sendto(midi_net_dst, 1, midi_hack_send_as_maxmsp ? BLK_MAXMSP : BLK_MIDI, midi.data(), (INT32)midi.size());
}

INT32 c_net::sendto_raw(int link_index, const void* data, INT32 len)
{
    // Nothing to do counts as success, and so does an inactive, disabled or socketless link
    // further down. Only a bad link index or a negative length gives an error code.
    if (!running || !data || len == 0)
        return 0;
    if (link_index < 0 || link_index >= LINK_NB || !links[link_index]) {
        ::print_error("%s() link_index %d is out of range or net_link is null", "c_net::sendto", link_index);
        return ERR_OUT_OF_BOUND;
    }
    if (len < 0) {
        ::print_error("%s() Huh?  Problem on len of block to send.", "c_net::sendto_raw");
        return ERR_ANY;
    }
    c_net_link* link = links[link_index];
    if (!link->active || !link->enabled || !link->has_socket())
        return 0;
    return link->send_raw_no_check(data, len);
}

INT32 c_net::send_text8(int link_index, C_PCHAR text)
{
    if (!text)
        return 0;
    // The terminating zero is sent too: "abc" goes out as 4 bytes.
    return sendto(link_index, 0, BLK_TEXT_8, text, (INT32)strlen(text) + 1);
}

// ------------------------------------------------------------------ OSC output

bool osc_destination_check(INT32 destination)
{
    if (destination >= 0 && destination < c_net::OSC_DST_NB)
        return true;
    ::print_error("%d is not a valid OSC destination should be between 0 and %d.", destination, c_net::OSC_DST_NB - 1);
    return false;
}

UINT8* osc_copy_padded(UINT8* out, C_PCHAR text)
{
    const size_t n = strlen(text);
    memcpy(out, text, n);
    // OSC strings end in at least one zero and fill whole groups of 4 bytes: "abc" takes 4, "abcd"
    // takes 8 and an empty text 4. The caller must have that much room at out.
    const size_t padded = (n / 4 + 1) * 4;
    memset(out + n, 0, padded - n);
    return out + padded;
}

// Size prefix, "/" and ",s" take 4 bytes each, then comes the padded text: "hello" needs 12 + 8 =
// 20. This must agree with what osc_out_add_text writes, as its overflow test rests on it.
INT32 osc_text_element_size(C_PCHAR text)
{
    return 4 + 4 + 4 + (INT32)(strlen(text) / 4 + 1) * 4;
}

net_osc_destination* c_net::osc_destination(INT32 destination)
{
    return destination >= 0 && destination < OSC_DST_NB ? &osc_dst_[destination] : nullptr;
}

void c_net::osc_out_add_text(INT32 destination, C_PCHAR text)
{
    if (!running)
        return;
    if (!osc_destination_check(destination))
        return;
    if (!text)
        text = "";
    net_osc_destination& d = osc_dst_[destination];
    c_net_link* link = links[destination];
    // packet_count is the index of the packet being filled. It equals OSC_OUT_PACKET_NB when all
    // are full, and texts are then refused until osc_flush resets it.
    if (d.packet_count >= OSC_OUT_PACKET_NB) {
        if (link)
            link->print_error("OSC_OUT(%d) buffer overload", destination);
        return;
    }
    const INT32 size = osc_text_element_size(text);
    // Tested before moving to another packet, so a text that fits nowhere doesn't close the
    // current one.
    if (size > OSC_OUT_PACKET_SIZE) {
        ::print_error("%s() text of %d bytes can't fit an OSC packet of %d bytes", "c_net::osc_out_add_text",
                    (INT32)strlen(text), OSC_OUT_PACKET_SIZE);
        return;
    }
    if (d.used[d.packet_count] + size > OSC_OUT_PACKET_SIZE) {
        // The text starts the next packet rather than run past this one.
        d.packet_count++;
        if (d.packet_count >= OSC_OUT_PACKET_NB) {
            if (link)
                link->print_error("OSC_OUT(%d) buffer overload", destination);
            return;
        }
        // A packet's fill is zeroed when it is opened, because osc_flush resets only the first
        // one.
        d.used[d.packet_count] = 0;
    }
    UINT8* start = d.packets[d.packet_count] + d.used[d.packet_count];
    UINT8* p = start + 4;
    p = osc_copy_padded(p, "/");
    p = osc_copy_padded(p, ",s");
    p = osc_copy_padded(p, text);
    // The prefix counts the bytes after itself, high byte first as OSC requires. For "hello" p is
    // 20 past start, so the size is 16 and the bytes are 0, 0, 0, 16.
    const UINT32 message_size = (UINT32)(p - start - 4);
    start[0] = (UINT8)(message_size >> 24);
    start[1] = (UINT8)(message_size >> 16);
    start[2] = (UINT8)(message_size >> 8);
    start[3] = (UINT8)message_size;
    if (verbose_osc_out && link)
        link->print("BLK_OSC OUT STORED: %s %s %s", "/", ",s", text);
    d.used[d.packet_count] = (INT32)(p - d.packets[d.packet_count]);
    // A nearly full packet is closed at once. The index may then reach OSC_OUT_PACKET_NB, which
    // has no fill to reset.
    if (d.used[d.packet_count] > OSC_OUT_PACKET_CLOSE) {
        d.packet_count++;
        if (d.packet_count < OSC_OUT_PACKET_NB)
            d.used[d.packet_count] = 0;
    }
}

void c_net::osc_flush(INT32 destination)
{
    if (!osc_destination_check(destination))
        return;
    // What the destination's stream holds goes out first, then the stored text packets in the
    // order they were filled.
    osc_stream_close_and_send(destination);
    net_osc_destination& d = osc_dst_[destination];
    const INT32 link_index = osc_net_dst[destination];
    // With every packet full, packet_count is one past the end, so the last index is held to
    // OSC_OUT_PACKET_NB - 1.
    const INT32 last = d.packet_count < OSC_OUT_PACKET_NB ? d.packet_count : OSC_OUT_PACKET_NB - 1;
    UINT8 datagram[16 + OSC_OUT_PACKET_SIZE];
    // "#bundle" with its zero fills 8 bytes and the time tag the next 8. This header serves each
    // packet in turn; only the elements from byte 16 on are replaced.
    memcpy(datagram, "#bundle", 8);
    memset(datagram + 8, 0, 8);
    for (INT32 i = 0; i <= last; i++) {
        // The last packet is empty when the one before it was just closed, and a bundle without
        // elements isn't sent.
        if (d.used[i] <= 0 || !running)
            continue;
        if (link_index < 0 || link_index >= LINK_NB || !links[link_index]) {
            ::print_error("%s() link_index %d is out of range or net_link is null", "c_net::sendto", link_index);
            break;
        }
        c_net_link* link = links[link_index];
        if (!link->active || !link->has_socket() || !link->enabled)
            break;
        memcpy(datagram + 16, d.packets[i], (size_t)d.used[i]);
        link->send_raw_no_check(datagram, 16 + d.used[i]);
    }
    // Reset even when the link could not send, so unsent texts are dropped instead of piling up
    // over the frames.
    d.packet_count = 0;
    d.used[0] = 0;
}

void c_net::osc_flush_all()
{
    for (INT32 i = 0; i < OSC_DST_NB; i++)
        if (osc_dst_[i].packet_switch)
            osc_flush(i);
        else
            osc_stream_close_and_send(i);
}

void c_net::send_osc(INT32 destination, const char* data, INT32 size)
{
    if (!running || !osc_destination_check(destination))
        return;
    const INT32 link_index = osc_net_dst[destination];
    if (link_index < 0 || link_index >= LINK_NB || !links[link_index]) {
        ::print_error("%s() link_index %d is out of range or net_link is null", "c_net::send_osc", link_index);
        return;
    }
    c_net_link* link = links[link_index];
    if (verbose_osc_out && link->active && link->running && link->enabled)
        link->print("OSC Packet OUT of size %d :", size);
    if (!link->active || !link->has_socket() || !link->enabled || !data || size <= 0)
        return;
    // A packet over the limit is refused whole, since part of an OSC packet could not be read.
    if (size > blk_size_max) {
        link->print_error("%s() Block to send with data len %d bigger than max %d : Skipping.", "c_net_link::send_raw",
                          size, blk_size_max);
        return;
    }
    link->send_raw_no_check(data, size);
}

void c_net::osc_send_film_on(C_PCHAR name, FLOAT32 value)
{
    // The value is written with six decimals: "intro" and 0.5 give "FILM_ON intro 0.500000". The
    // text is queued on destination 0 and leaves with its next flush.
    char text[600];
    snprintf(text, sizeof text, "FILM_ON %s %f", name ? name : "", value);
    osc_out_add_text(0, text);
}

void c_net::osc_destination_1_unbundle()
{
    // Once the switch is off, osc_flush_all no longer sends this destination's stored packets, so
    // those still waiting are flushed here.
    osc_dst_[1].packet_switch = false;
    osc_flush(1);
}

const char* osc_block_address(const c_net_blk* blk)
{
    // The payload is preferred, with the raw data as fallback. With neither, an empty text is
    // returned, so osc_take_by_start can compare without a null test.
    const char* p = blk->payload ? blk->payload : blk->data;
    return p ? p : "";
}

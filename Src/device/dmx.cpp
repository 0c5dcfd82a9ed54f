// c_dmx: its factory and 81-row parameter table, the port's opening and
// closing, the send pass with its channel commands and the receive pass into
// the MIDI control table. View thread only.
#include "device/dmx.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/mem.h"
#include "base/print.h"
#include "base/strnum.h"
#include "net/midi.h"
#include "net/midi_store.h"
#include "net/serial.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// Drives a DMX interface over a serial port with short text commands and passes the channel
// records it sends back to the MIDI control table. One row list, DMX_ROWS, yields both the
// parameter table and the addresses its rows are bound to, so the two stay in step. While the
// object is active, update opens the port on request, then writes pending triggers, sends and
// receives, in that order. Sending compares current with last_sent and builds its commands in
// send_buffer, which flush empties after each channel.
constexpr INT32 B = param_type::Bool;
constexpr INT32 I = param_type::Int32;
constexpr INT32 F = param_type::Fp32;
constexpr INT32 G = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr INT32 GC = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;
constexpr INT32 LINK = param_type::None | PARAM_TYPE_NOT_SAVED;
constexpr INT32 SEND_BUFFER_SIZE = 512;
// Position of the "Midi->" row in DMX_ROWS, counted from 0 with seven rows before it. param_attach
// finds the row by this number, so adding or removing a row above it means changing it too.
constexpr INT32 MIDI_LINK_ROW = 7;

// Makes the two destination rows for one block of 32 channels. k selects the array element, while
// first and last only shape the names: 1, 33, 64 binds dst_channel[1] to
// "dmx_33_64_dst_midi_channel".
#define DMX_DST(ROW, k, first, last) \
    ROW(&dst_channel[k], I, "dmx_" #first "_" #last "_dst_midi_channel", 2, 1, 1, 16) \
    ROW(&dst_control[k], I, "dmx_" #first "_" #last "_dst_midi_control", 2, 1, 1, 512)
#define DMX_OUT(ROW, n) ROW(&current[n - 1], F, "out_" #n, 1, 0, 0, 1)

// Each row starts with the member its value is bound to.
#define DMX_ROWS(ROW) \
    ROW(&_active, B, "active", 1, 0, 0, 1) \
    ROW(&com_port, param_type::Symbolic, "com_port", 1, 0, 0, 32, nullptr, serial_port_names) \
    ROW(&open_wanted, B, "open", 1, 0, 0, 1) \
    ROW(&receive_on, B, "receive", 1, 0, 0, 1) \
    ROW(&send_on, B, "send", 1, 0, 0, 1) \
    ROW(&trig_loop, B, "trig_loop", 1, 0, 0, 1) \
    ROW(&trig_sync_ext, B, "trig_sync_ext", 1, 0, 0, 1) \
    ROW(nullptr, LINK, "Midi->", 0, 0, 0, 0) \
    ROW(nullptr, G, "midi_dst...", 32, 0, 0, 0) \
    DMX_DST(ROW, 0, 1, 32) DMX_DST(ROW, 1, 33, 64) DMX_DST(ROW, 2, 65, 96) DMX_DST(ROW, 3, 97, 128) \
    DMX_DST(ROW, 4, 129, 160) DMX_DST(ROW, 5, 161, 192) DMX_DST(ROW, 6, 193, 224) DMX_DST(ROW, 7, 225, 256) \
    DMX_DST(ROW, 8, 257, 288) DMX_DST(ROW, 9, 289, 320) DMX_DST(ROW, 10, 321, 352) DMX_DST(ROW, 11, 353, 384) \
    DMX_DST(ROW, 12, 385, 416) DMX_DST(ROW, 13, 417, 448) DMX_DST(ROW, 14, 449, 480) DMX_DST(ROW, 15, 481, 512) \
    ROW(nullptr, GC, "Send loop...", 34, 0, 0, 0) \
    ROW(&control_begin, I, "control_begin", 1, 1, 1, 512) \
    ROW(&control_end, I, "control_end", 1, 0, 0, 512) \
    DMX_OUT(ROW, 1) DMX_OUT(ROW, 2) DMX_OUT(ROW, 3) DMX_OUT(ROW, 4) DMX_OUT(ROW, 5) DMX_OUT(ROW, 6) \
    DMX_OUT(ROW, 7) DMX_OUT(ROW, 8) DMX_OUT(ROW, 9) DMX_OUT(ROW, 10) DMX_OUT(ROW, 11) DMX_OUT(ROW, 12) \
    DMX_OUT(ROW, 13) DMX_OUT(ROW, 14) DMX_OUT(ROW, 15) DMX_OUT(ROW, 16) DMX_OUT(ROW, 17) DMX_OUT(ROW, 18) \
    DMX_OUT(ROW, 19) DMX_OUT(ROW, 20) DMX_OUT(ROW, 21) DMX_OUT(ROW, 22) DMX_OUT(ROW, 23) DMX_OUT(ROW, 24) \
    DMX_OUT(ROW, 25) DMX_OUT(ROW, 26) DMX_OUT(ROW, 27) DMX_OUT(ROW, 28) DMX_OUT(ROW, 29) DMX_OUT(ROW, 30) \
    DMX_OUT(ROW, 31) DMX_OUT(ROW, 32) \
    ROW(nullptr, G, "Verbose...", 4, 0, 0, 0) \
    ROW(&send_always, B, "send_always", 1, 0, 0, 1) \
    ROW(&verbose_in_low, B, "verbose_in_low", 1, 0, 0, 1) \
    ROW(&verbose_in, B, "verbose_in", 1, 0, 0, 1) \
    ROW(&verbose_out, B, "verbose_out", 1, 0, 0, 1)

const c_param_def dmx_params[] = {
#define DMX_DEF(storage, ...) {__VA_ARGS__},
    DMX_ROWS(DMX_DEF)
#undef DMX_DEF
};
// The 81 rows are 9 up to the "midi_dst..." group, 32 destinations, 3 that head the send loop, 32
// outputs and 5 for the verbose group.
static_assert(sizeof(dmx_params) / sizeof(dmx_params[0]) == c_dmx::PARAM_NB, "the DMX output has 81 rows");

// The set-up lines written after the port opens, each with its own write.
const char* const setup_lines[] = {"|\n", "&\n", "\\\n", "S501N1\n", "S502N1\n", "S503N1\n", "S504N1\n"};

// Takes 64 bits so that the limits are applied before the value is narrowed.
INT32 clamp_int(INT64 v, INT32 lo, INT32 hi)
{
    return v < lo ? lo : (v > hi ? hi : static_cast<INT32>(v));
}

}  // namespace

void dmx_print(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v("# DMX ", format, args);
    va_end(args);
}

c_factory_base* c_dmx::get_factory()
{
    static c_factory<c_dmx> factory("dmx", c_obj_ui::get_factory(), "DMX", "dmx", nullptr);
    return &factory;
}

c_dmx::c_dmx(c_factory_base* factory) : c_obj_ui(factory)
{
    send_buffer = static_cast<char*>(mem::malloc(SEND_BUFFER_SIZE, "MALLOC"));
    // No level in 0..1 equals -1, so the first send pass treats each channel in its range as
    // changed, even one at 0.
    for (FLOAT32& v : last_sent)
        v = -1.0f;
    param_init_with(dmx_params, PARAM_NB);
}

c_dmx::~c_dmx()
{
    if (port_open)
        close();
    delete serial;
    serial = nullptr;
    if (send_buffer)
        mem::free(send_buffer, "c_dmx::dealloc");
    send_buffer = nullptr;
}

// The array is expanded from the same list as dmx_params, so index i means the same row in both.
// Group and link rows get a null value.
void c_dmx::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define DMX_VALUE(storage, ...) storage,
        DMX_ROWS(DMX_VALUE)
#undef DMX_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_dmx::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    _params.get_param(MIDI_LINK_ROW)->attach_obj(midi_objects[0]);
}

// Returns 0 whether or not the port opened, so callers have to look at port_open. The serial
// object is made on first use and kept across close() for the next opening.
INT32 c_dmx::open()
{
    if (port_open || com_port == 0)
        return 0;
    if (serial == nullptr)
        serial = new c_serial();
    if (serial->open(static_cast<INT32>(com_port), 0) == 0) {
        port_open = true;
        for (C_PCHAR line : setup_lines)
            serial->write_low(line, static_cast<UINT32>(std::strlen(line)));
    }
    // Dropping the request keeps update from trying a failed port again on each frame.
    if (!port_open)
        open_wanted = false;
    return 0;
}

void c_dmx::close()
{
    if (serial)
        serial->close();
    port_open = false;
}

void c_dmx::update()
{
    if (!_active)
        return;
    if (open_wanted) {
        if (!port_open) {
            // With com_port at 0 no opening is tried; port_open stays false and the request is
            // cleared just below.
            if (com_port != 0)
                open();
            if (!port_open) {
                open_wanted = false;
                return;
            }
        }
        // Each trigger writes its single character once and resets its own switch, so it acts like
        // a push button.
        if (trig_loop) {
            serial->write_low("\\", 1);
            trig_loop = false;
        }
        if (trig_sync_ext) {
            serial->write_low("]", 1);
            trig_sync_ext = false;
        }
        if (send_on)
            send();
        if (receive_on)
            receive();
    } else if (port_open) {
        close();
    }
}

void c_dmx::add_slot_command(INT32 slot, INT32 value)
{
    // A command takes 6 bytes, so 85 fit in the 512; one that no longer fits is dropped whole.
    if (send_buffer == nullptr || send_pos + 6 > SEND_BUFFER_SIZE)
        return;
    char* at = send_buffer + send_pos;
    at[0] = 's';
    // One digit wide: the interface's own field (slot 12 goes out as "2").
    strnum::make(at + 1, 1, slot);
    at[2] = 'v';
    strnum::make(at + 3, 3, value);
    send_pos += 6;
    if (verbose_out)
        print_debug("Diduvor send : slot %d -> %d", slot, value);
}

// The position is reset even without a serial object, so unsent commands don't pile up.
void c_dmx::flush()
{
    if (send_pos > 0 && serial)
        serial->write_low(send_buffer, static_cast<UINT32>(send_pos));
    send_pos = 0;
}

void c_dmx::send()
{
    // With the starting values, begin 1 and end 0, the range is empty and nothing goes out until
    // control_end is raised.
    if (control_end < control_begin)
        return;
    const INT32 first = control_begin > 1 ? control_begin : 1;
    const INT32 last = control_end < CHANNEL_NB ? control_end : CHANNEL_NB;
    for (INT32 i = first; i <= last; i++) {
        const INT32 k = i - 1;
        // The comparison is exact, so the smallest change counts. A NaN never equals itself and is
        // therefore sent on each pass.
        if (!send_always && current[k] == last_sent[k])
            continue;
        last_sent[k] = current[k];
        if (i == 2 || i == 4)
            continue;  // the fine byte of the pair one channel below
        const FLOAT32 x = current[k];
        if (i == 1 || i == 3) {
            // The product is limited to a range that fits 64 bits before the cast, as converting
            // an infinite or huge value would be undefined. 0.3 gives 19660, sent as 76 and 204;
            // 1.0 gives 65536, cut to 65535 and sent as 255 and 255.
            const INT32 v = std::isnan(x) ? 0 : clamp_int(static_cast<INT64>(std::fmax(std::fmin(x * 65536.0, 1e9), -1e9)), 0, 65535);
            add_slot_command(i, v >> 8);
            add_slot_command(i + 1, v & 0xFF);
        } else {
            // One byte is enough here: 0.5 gives 128, and 1.0 gives 256, which is cut to 255.
            const INT32 v = std::isnan(x) ? 0 : clamp_int(static_cast<INT64>(std::fmax(std::fmin(x * 256.0, 1e9), -1e9)), 0, 255);
            add_slot_command(i, v);
        }
        flush();
    }
}

void c_dmx::receive()
{
    if (serial == nullptr)
        return;
    INT32 n = serial->read_get_nb_ready();
    if (n <= 0)
        return;
    // text has room for 512 bytes plus the closing zero, so a longer backlog is read in part.
    if (n > CHANNEL_NB)
        n = CHANNEL_NB;
    char text[CHANNEL_NB + 1];
    if (serial->read(text, static_cast<UINT32>(n)) != 0)
        return;
    // The read may deliver fewer bytes than asked for; the closing zero goes after those that
    // arrived, since the parsing below relies on it.
    const INT32 got = static_cast<INT32>(serial->bytes_read) < n ? static_cast<INT32>(serial->bytes_read) : n;
    text[got] = 0;
    if (verbose_in_low) {
        dmx_print("RECEIVE");
        dmx_print("%s", text);
    }
    const char* at = text;
    // Each round takes one record: "N12:255*" gives slot 12 and value 255. The pass ends as soon
    // as an N, a colon or a star can't be found.
    for (;;) {
        const char* mark = std::strchr(at, 'N');
        if (mark == nullptr)
            return;
        const char* start = mark + 1;
        const char* colon = std::strchr(start, ':');
        if (colon == nullptr)
            return;
        const char* star = std::strchr(colon + 1, '*');
        if (star == nullptr)
            return;
        // Moving past the star before parsing lets the continue statements below go on to the next
        // record instead of meeting the same one again.
        at = star + 1;
        int slot = 0;
        int value = 0;
        if (std::sscanf(start, "%d:%d", &slot, &value) != 2)
            continue;
        value = value < 0 ? 0 : (value > 255 ? 255 : value);
        const FLOAT32 x = static_cast<FLOAT32>(value) * 0.003921569f;
        if (verbose_in)
            dmx_print("IN CONTROL %3d changed : %f", slot, static_cast<double>(x));
        if (slot < 1 || slot > CHANNEL_NB) {
            dmx_print("received slot %d outside 1..512, skipped", slot);
            continue;
        }
        const INT32 k = slot - 1;
        // Slot 40 gives k = 39, so block 1 and offset 7: the value lands on dst_channel[1] at
        // control dst_control[1] + 7.
        const INT32 block = k / 32;
        midi_set_control_logged(dst_channel[block], dst_control[block] + k % 32, x, 0, true, true);
    }
}

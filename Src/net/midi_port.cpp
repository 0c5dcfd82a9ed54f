// c_midi's device pair: device lists, opening and closing each side, the
// input callback and the decoder of every input message, short and
// system-exclusive output, the log lines and error texts.
// View thread, except in_proc and on_message: the input's thread, under the
// MIDI input lock (also the view thread for the replay, under the same lock).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/mem.h"
#include "base/print.h"
#include "files/files_async.h"
#include "net/midi.h"
#include "net/midi_notes.h"
#include "net/midi_patch.h"
#include "net/midi_store.h"
#include "object/param.h"
#include "platform/midi_device.h"

// Opens and closes one input and one output device per c_midi object, sends short and long
// messages, and decodes what arrives. Input enters through in_proc, which takes the input lock and
// passes data words to on_message. There system messages are handled first, then a control surface
// may take the message, then notes and controllers go through the channel filter and remapping to
// the note table or the control store. The open flags change only after the device calls succeed,
// and sending relies on them. Other threads read the received time code through an atomic.
std::atomic<FLOAT32> midi_timecode_received{0.0f};
midi_slice_service_rec midi_slice_service;
INT32 (*midi_app_test_value)(INT32 n) = nullptr;
const bool* midi_start_with_dmx = nullptr;

namespace {

constexpr INT32 OUT_BUFFER_SIZE = 1024;
constexpr C_PCHAR MIDI_PREFIX = "# MIDI ";

struct error_text_rec {
    INT32 number;
    C_PCHAR text;
};
// Numbers not listed here are printed as plain numbers by print_mmsys_error.
const error_text_rec error_texts[] = {
    {2, "The specified device identifier is out of range."},
    {4, "The specified resource is already allocated."},
    {5, "The specified device handle is invalid."},
    {7, "The system is unable to allocate or lock memory."},
    {8, "function isn't supported."},
    {10, "The flags specified by dwFlags are invalid."},
    {11, "The specified pointer or structure is invalid."},
};

// The input's callback kinds other than data, and their lines.
struct callback_text_rec {
    UINT32 kind;
    C_PCHAR text;
};
const callback_text_rec callback_texts[] = {
    {midi_device::IN_OPEN, "IN open Message"},
    {midi_device::IN_CLOSE, "IN close Message"},
    {midi_device::IN_LONGDATA, "IN long data Message"},
    {midi_device::IN_ERROR, "IN error Message"},
    {midi_device::IN_LONGERROR, "IN long error Message"},
    {midi_device::IN_MOREDATA, "IN more data Message"},
};

void callback_kind_text(UINT32 kind, char* out, size_t size)
{
    for (const callback_text_rec& c : callback_texts) {
        if (c.kind == kind) {
            std::snprintf(out, size, "%s", c.text);
            return;
        }
    }
    std::snprintf(out, size, "IN mess %u : unknown callback Message", kind);
}

}  // namespace

qvk::c_mutex& midi_input_mutex()
{
    // Being local to the function, the mutex is built on first use, whatever the order in which
    // other statics start. The decoder takes the data lock while holding this one, so code needing
    // both must take this one first.
    static qvk::c_mutex mutex;
    return mutex;
}

// ---------------------------------------------------------------- messages

void c_midi::print_mmsys_error(INT32 error)
{
    const char* label = get_label();
    for (const error_text_rec& e : error_texts) {
        if (e.number == error) {
            print("%s : %s", label, e.text);
            return;
        }
    }
    print("%s : Error number %d", label, error);
}

void c_midi::print_event(INT32 channel, INT32 date)
{
    // The lock keeps the log counter and the printed line together when several threads log. It is
    // recursive, so a caller already holding it may come here.
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    char line[512];
    size_t n = 0;
    const midi_verbose_switches& v = g_midi.verbose;
    auto add = [&](const char* format, INT32 value) {
        // snprintf returns the length it wanted, so n can pass the end of the buffer; the test
        // then stops further writes and keeps the remaining size from wrapping. With small numbers
        // the four prefixes take 9 + 9 + 14 + 6 = 38 characters.
        if (n < sizeof line)
            n += static_cast<size_t>(std::snprintf(line + n, sizeof line - n, format, value));
    };
    if (v.display_time)
        add("%8d ", midi_system_tick_ms());
    if (v.display_count)
        add("%8d ", g_midi.log_count++);
    if (v.display_date)
        add("DATE %8d ", date - g_midi.log_date_origin);
    if (v.display_channel)
        add("CH %2d ", channel);
    if (n < sizeof line)
        std::snprintf(line + n, sizeof line - n, "-> %s", sys_text);
    print("%s", line);
}

// ---------------------------------------------------------------- device lists

INT32 c_midi::list_in_devices()
{
    // One listing: its equal lines are said as they come.
    print_report report;
    const INT32 count = midi_device::in_count();
    print("IN There is %d device", count);
    char name[256];
    for (INT32 i = 0; i < count; i++) {
        const INT32 error = midi_device::in_name(i, name, sizeof name);
        if (error == 0) {
            print("IN %d : %s Manufacturer %d Product %d", i, name, 0, 0);
        } else {
            print_mmsys_error(error);
            print("can't read Caps for MidiIn %d.", i);
        }
    }
    // Devices whose name cannot be read still count, so the result is the limit for a device
    // index, not the number of lines with a name.
    return count;
}

INT32 c_midi::list_out_devices()
{
    // One listing: its equal lines are said as they come.
    print_report report;
    const INT32 count = midi_device::out_count();
    print("OUT There is %d device", count);
    char name[256];
    for (INT32 i = 0; i < count; i++) {
        const INT32 error = midi_device::out_name(i, name, sizeof name);
        if (error == 0) {
            print("OUT %d : %s Manufacturer %d Product %d", i, name, 0, 0);
        } else {
            print_mmsys_error(error);
            print("can't read Caps for MidiOut %d.", i);
        }
    }
    return count;
}

// ---------------------------------------------------------------- open and close

void c_midi::open_in(INT32 index)
{
    if (in_open)
        return;
    {
        std::lock_guard<qvk::c_mutex> lock(midi_input_mutex());
        // A half-received NRPN sequence from an earlier opening would otherwise swallow the first
        // controllers of this one. The block ends before in_proc is called below, because in_proc
        // takes the same lock.
        nrpn_state = 0;
    }
    midi_device::input* handle = nullptr;
    // The device keeps this object as the callback's instance, so the object must stay alive and
    // in place until the input is closed.
    INT32 error = midi_device::in_open(index, &c_midi::in_proc, this, &handle);
    if (error != 0) {
        print_mmsys_error(error);
        return;
    }
    // The device tells of its opening before the open returns.
    in_proc(this, midi_device::IN_OPEN, 0, 0);
    print("IN %d Opened", index);
    error = midi_device::in_start(handle);
    if (error != 0) {
        // The device is given back, so that a later open can take it again.
        midi_device::in_close(handle);
        in_proc(this, midi_device::IN_CLOSE, 0, 0);
        return;
    }
    print("IN %d Started", index);
    // The handle and flag are set only once the device is both open and started, so in_open means
    // that close_in has something to stop and close.
    hmidiin = handle;
    in_open = true;
    in_open_index = index;
}

void c_midi::open_out(INT32 index)
{
    if (out_open)
        return;
    midi_device::output* handle = nullptr;
    INT32 error = midi_device::out_open(index, &handle);
    if (error != 0) {
        print_mmsys_error(error);
        return;
    }
    // The device tells of its opening before the open returns.
    out_proc(this, midi_device::OUT_OPEN);
    print("OUT %d Opened", index);
    if (out_buffer == nullptr)
        out_buffer = static_cast<UINT8*>(mem::malloc(OUT_BUFFER_SIZE, "MALLOC"));
    // Each failure from here on gives the device back, and a failed reset also frees the buffer,
    // so out_open stays false with nothing held.
    if (out_buffer == nullptr) {
        midi_device::out_close(handle);
        return;
    }
    print("OUT %d Ready", index);
    error = midi_device::out_reset(handle);
    if (error != 0) {
        midi_device::out_close(handle);
        mem::free(out_buffer, "c_midi::close_out");
        out_buffer = nullptr;
        return;
    }
    hmidiout = handle;
    out_open = true;
    out_open_index = index;
}

void c_midi::open_in_wanted()
{
    // A negative index means that no input is wanted, and the devices are not even listed.
    if (in_device < 0)
        return;
    const INT32 count = list_in_devices();
    // Indexes start at 0: with two devices, 0 and 1 can be opened and 2 is refused. A refusal
    // clears in_active, unless in_force keeps the wish alive.
    if (in_device < count) {
        open_in(in_device);
        return;
    }
    print("There is %d MIDI IN device, and you asked from the %d index.", count, in_device);
    if (!in_force)
        in_active = false;
}

void c_midi::open_out_wanted()
{
    if (out_device < 0)
        return;
    const INT32 count = list_out_devices();
    if (out_device < count) {
        open_out(out_device);
        return;
    }
    print("There is %d MIDI OUT device, and you asked from the %d index.", count, out_device);
    if (!out_force)
        out_active = false;
}

void c_midi::close_in()
{
    if (!in_open)
        return;
    // When quitting with this option the device stays open and the state is left as it is.
    if (app_quitting.load() && skip_close_on_exit) {
        ::print_debug("%s IN skipping close as asked", MIDI_PREFIX);
        return;
    }
    // The input is stopped before it is closed. If either step fails, the function leaves with
    // in_open still true, so a later call can try again.
    INT32 error = midi_device::in_stop(hmidiin);
    if (error != 0) {
        ::print_error("%s IN troubles Stopping : error %d", MIDI_PREFIX, error);
        return;
    }
    print("IN Stopped");
    error = midi_device::in_close(hmidiin);
    if (error != 0) {
        ::print_error("%s IN troubles Closing : error %d", MIDI_PREFIX, error);
        return;
    }
    hmidiin = nullptr;
    // And of its closing, before the close returns.
    in_proc(this, midi_device::IN_CLOSE, 0, 0);
    print("IN Closed");
    in_open = false;
}

void c_midi::close_out()
{
    if (!out_open)
        return;
    if (app_quitting.load() && skip_close_on_exit) {
        ::print_debug("%s OUT skipping close as asked", MIDI_PREFIX);
        return;
    }
    if (close_do_unprepare)
        print("OUT Header Unprepared");
    else
        ::print_debug("%s OUT skipping Unprepare as asked", MIDI_PREFIX);
    const INT32 error = midi_device::out_close(hmidiout);
    if (error != 0) {
        ::print_error("%s OUT troubles closing : error %d", MIDI_PREFIX, error);
    } else {
        hmidiout = nullptr;
        out_open = false;
        out_proc(this, midi_device::OUT_CLOSE);
        print("OUT Closed");
    }
    if (out_buffer) {
        mem::free(out_buffer, "c_midi::close_out");
        out_buffer = nullptr;
    }
}

// ---------------------------------------------------------------- output

void c_midi::send_short(UINT32 status, UINT32 data1, UINT32 data2)
{
    // Each part is cut to one byte, or stray high bits would spill into its neighbours when the
    // word is packed below.
    status &= 0xFF;
    data1 &= 0xFF;
    data2 &= 0xFF;
    // A program change carries a single data byte, so its log line shows two numbers instead of
    // three.
    const bool two_bytes = (status & 0xF0) == 0xC0;
    if (!out_open) {
        if (g_midi.verbose.low_out) {
            if (two_bytes)
                print("%s%x %x", "OUT asked but inactive ", status, data1);
            else
                print("%s%x %x %x", "OUT asked but inactive ", status, data1, data2);
        }
        return;
    }
    if (g_midi.verbose.low_out) {
        if (two_bytes)
            print("%s%x %x", "OUT ", status, data1);
        else
            print("%s%x %x %x", "OUT ", status, data1, data2);
    }
    // The status sits in the lowest byte, the layout on_message unpacks: 0x93, 0x3C and 0x64
    // become 0x643C93.
    const INT32 error = midi_device::out_short(hmidiout, status | data1 << 8 | data2 << 16);
    if (error != 0)
        print_mmsys_error(error);
}

INT32 c_midi::send_sysex(const UINT8* buffer, INT32 length)
{
    // A closed output gives 0, the same as a successful send, and this check comes before the one
    // on the buffer.
    if (!out_open)
        return 0;
    if (buffer == nullptr || length <= 0) {
        print_mmsys_error(midi_device::ERR_INVALID_PARAM);
        return midi_device::ERR_INVALID_PARAM;
    }
    const INT32 error = midi_device::out_long(hmidiout, buffer, length);
    if (error != 0)
        print_mmsys_error(error);
    else
        out_proc(this, midi_device::OUT_DONE);
    return error;
}

void c_midi::send_test_note()
{
    out_channel = 3;
    const INT32 note = midi_app_test_value ? midi_app_test_value(0) : 0;
    const INT32 velocity = midi_app_test_value ? midi_app_test_value(1) : 0;
    // The application counts notes from 1, so 61 goes out as 60. Status 0x93 is a note-on with 3
    // in its channel bits.
    send_short(0x93, static_cast<UINT32>(note - 1) & 0xFF, static_cast<UINT32>(velocity) & 0xFF);
}

// ---------------------------------------------------------------- input

void c_midi::in_proc(void* instance, UINT32 kind, UINT32 word, UINT32 stamp)
{
    // The device thread and a replay both arrive here; the lock lets one message finish before the
    // next, which the time code and NRPN states depend on.
    std::lock_guard<qvk::c_mutex> lock(midi_input_mutex());
    c_midi* midi = static_cast<c_midi*>(instance);
    if (midi == nullptr)
        return;
    // The stamp is kept for every kind of callback, not just for data.
    midi->date = static_cast<INT32>(stamp);
    if (kind == midi_device::IN_DATA) {
        midi->on_message(word, static_cast<INT32>(stamp));
        return;
    }
    if (g_midi.verbose.master) {
        char text[64];
        callback_kind_text(kind, text, sizeof text);
        midi->print("%s", text);
    }
}

void c_midi::out_proc(void* instance, UINT32 kind)
{
    c_midi* midi = static_cast<c_midi*>(instance);
    // This only logs, so nothing may depend on it having run; with the switch off it does nothing.
    if (midi == nullptr || !g_midi.verbose.out_callback)
        return;
    switch (kind) {
    case midi_device::OUT_OPEN: midi->print("OUT open Message"); break;
    case midi_device::OUT_CLOSE: midi->print("OUT close Message"); break;
    case midi_device::OUT_DONE: midi->print("OUT done Message"); break;
    default: midi->print_error("OUT mess %u : unknown callback Message", kind); break;
    }
}

void c_midi::on_message(UINT32 m, INT32 d)
{
    const UINT32 status = m & 0xFF;
    const UINT32 data1 = (m >> 8) & 0xFF;
    const UINT32 data2 = (m >> 16) & 0xFF;
    const UINT32 fourth = (m >> 24) & 0xFF;
    if (g_midi.verbose.low_in) {
        if (fourth)
            print("%s%x %x %x %x", "IN  ", status, data1, data2, fourth);
        else
            print("%s%x %x %x", "IN  ", status, data1, data2);
    }
    // Recording comes before any filter or remapping, so it gets the message as it arrived.
    if (record_on)
        record_message(m, d);
    const midi_verbose_switches& v = g_midi.verbose;

    // ---- system messages
    if ((status >> 4) == 0xF) {
        const UINT32 z = status & 0xF;
        bool timecode_line = false;
        if (z == 1) {
            // A quarter frame carries four bits of the time code: the high half of the byte names
            // the piece, the low half is its value. Seconds 37 (0x25) arrive as piece 2 with value
            // 5 and piece 3 with value 2, each replacing only its own half.
            const INT32 piece = static_cast<INT32>(data1 >> 4);
            const INT32 value = static_cast<INT32>(data1 & 0xF);
            switch (piece) {
            case 0: mtc.frames = (mtc.frames & 0xF0) | value; break;
            case 1: mtc.frames = (mtc.frames & 0x0F) | (value << 4); break;
            case 2: mtc.seconds = (mtc.seconds & 0xF0) | value; break;
            case 3: mtc.seconds = (mtc.seconds & 0x0F) | (value << 4); break;
            case 4: mtc.minutes = (mtc.minutes & 0xF0) | value; break;
            case 5: mtc.minutes = (mtc.minutes & 0x0F) | (value << 4); break;
            case 6: mtc.hours = (mtc.hours & 0xF0) | value; break;
            case 7:
                // The last piece holds one bit of the hours and two of the rate: value 3 adds 16
                // hours and gives rate 1. It also ends the set, so a time is published once per
                // eight pieces.
                mtc.hours = (mtc.hours & 0x0F) | ((value & 1) << 4);
                mtc.rate = (value >> 1) & 3;
                mtc.complete = true;
                break;
            default: break;
            }
            if (mtc.complete) {
                mtc.complete = false;
                const double whole = static_cast<double>(mtc.hours) * 3600.0 + mtc.minutes * 60.0 + mtc.seconds;
                // Rates 2 and 3 both count 30 frames. At rate 1, 1:02:03 and frame 10 gives 3723 +
                // 10 / 25 = 3723.4 seconds.
                const FLOAT32 fps = mtc.rate == 0 ? 24.0f : (mtc.rate == 1 ? 25.0f : 30.0f);
                midi_timecode_received.store(static_cast<FLOAT32>(whole) + static_cast<FLOAT32>(mtc.frames) / fps);
                if (g_midi.verbose.midi_timecode) {
                    std::snprintf(sys_text, sizeof sys_text, "TIMECODE %2d:%2d:%2d:%2d", mtc.hours, mtc.minutes,
                                  mtc.seconds, mtc.frames);
                    timecode_line = true;
                }
            }
        }
        if (!(v.master && g_midi.verbose.system))
            return;
        switch (z) {
        case 1:
            // A quarter frame logs only the time code it completes.
            if (!timecode_line)
                sys_text[0] = 0;
            break;
        case 8:
            if (g_midi.verbose.midi_clock)
                std::snprintf(sys_text, sizeof sys_text, "SYSTEM CLOCK");
            else
                sys_text[0] = 0;
            break;
        case 10:
            // The view thread restarts the clocks (the program clock is its own).
            start_asked_date.store(d);
            start_asked.store(true);
            std::snprintf(sys_text, sizeof sys_text, "SYSTEM START");
            break;
        case 11:
        case 12:
            // The view thread stops (its question must not hold the input).
            stop_asked.store(true);
            std::snprintf(sys_text, sizeof sys_text, z == 11 ? "SYSTEM RESUME" : "SYSTEM STOP");
            break;
        default: std::snprintf(sys_text, sizeof sys_text, "SYSTEM data %8x", m); break;
        }
        // An empty text means there is nothing to log. The number shown in the channel's place is
        // the system message's low four bits plus one, so a clock (8) shows as 9.
        if (sys_text[0])
            print_event(static_cast<INT32>(z) + 1, d);
        return;
    }

    // ---- channel messages
    if (mackie.controller == c_mackie::MCU_By_Mackie) {
        mackie.input_mcu(status, data1, data2, d);
        return;
    }
    const INT32 c = static_cast<INT32>(status & 0xF);
    if (!channel_all && !channel_on[c])
        return;
    // A destination of 0 means no remapping. Status 0x92 gives c = 2, which becomes channel 3
    // unless channel_dst[2] names another.
    const INT32 k = channel_dst[c] ? static_cast<INT32>(channel_dst[c]) : c + 1;
    switch (status >> 4) {
    case 0x8:
        // Notes are counted from 1 in the table, so MIDI note 60 is entry 61. The release velocity
        // is not used.
        midi_note_off(k, static_cast<INT32>(data1) + 1, d);
        return;
    case 0x9:
        midi_note_on(k, static_cast<INT32>(data1 & 0x7F) + 1, static_cast<INT32>(data2), d);
        return;
    case 0xA:
        if (v.master && g_midi.verbose.aftertouch_poly) {
            std::snprintf(sys_text, sizeof sys_text, "AFTERTOUCH POLY: data %8x", m);
            print_event(k, d);
        }
        return;
    case 0xB:
        // Controllers are the one kind that goes on below the switch; the other kinds return from
        // their case.
        break;
    case 0xC:
        if (!(filter_active && filter_program_change))
            midi_print_program_change(k, static_cast<INT32>(data1) + 1, d);
        return;
    case 0xD:
        if (v.master && g_midi.verbose.aftertouch_channel) {
            std::snprintf(sys_text, sizeof sys_text, "AFTERTOUCH CHANNEL : data %8x", m);
            print_event(k, d);
        }
        return;
    case 0xE:
        if (v.master && g_midi.verbose.pitchbend) {
            std::snprintf(sys_text, sizeof sys_text, "PITCH BEND : data %8x", m);
            print_event(k, d);
        }
        return;
    // Reached by a first byte below 0x80, which is not a MIDI status.
    default:
        if (v.master) {
            std::snprintf(sys_text, sizeof sys_text, "STATUS %1x : data %8x", status >> 4, m);
            print_event(k, d);
        }
        return;
    }

    // ---- control change
    if (filter_active && filter_control_change)
        return;
    const INT32 q = static_cast<INT32>(data1 & 0x7F);
    const INT32 w = static_cast<INT32>(data2);
    // An NRPN arrives as controllers 99, 98, 6 and 38 in that order, and nrpn_state counts the
    // steps taken. The state belongs to the whole object, not to a channel. Outside a sequence
    // other controllers pass through as plain ones; inside it, one out of order resets the state
    // and is itself dropped.
    if (allow_nrpn && !(mackie.controller == c_mackie::BCF2000_by_Behringer && c == 5)) {
        switch (nrpn_state) {
        case 0:
            if (q == 99) {
                // The number is built from two seven-bit halves: 1 and then 5 give 128 + 5 = 133.
                // The data value is put together the same way.
                nrpn_number = w << 7;
                nrpn_state = 1;
                return;
            }
            break;
        case 1:
            if (q == 98) {
                nrpn_number += w;
                nrpn_state = 2;
                return;
            }
            nrpn_state = 0;
            return;
        case 2:
            if (q == 6) {
                nrpn_data = w << 7;
                nrpn_state = 3;
                return;
            }
            nrpn_state = 0;
            return;
        default: {
            nrpn_state = 0;
            if (q != 38)
                return;
            nrpn_data += w;
            const INT32 n = nrpn_number;
            const INT32 data = nrpn_data;
            const INT32 control = mackie.strip_offset() + n;
            if (k == 2) {
                // Bit 13 is the sign and the lower 13 bits are the size, not two's complement:
                // 0x2080 is -128 and moves the value by -1.0, while 0x0040 moves it by +0.5. The
                // step is added to the stored value, since these messages are relative.
                const INT32 step = (data & 0x2000) ? -(data & 0x1FFF) : (data & 0x1FFF);
                const INT32 channel = mackie.vpot_channel(n);
                const FLOAT32 value = midi_get_control(channel, control) + static_cast<FLOAT32>(step) / 128.0f;
                midi_set_control_logged(channel, control, value, d, true, true);
                // Only numbers 1 to 8 have a resend flag, kept at index 0 to 7; others must not
                // reach the array.
                if (n >= 1 && n <= 8)
                    mackie.vpot_resend[n - 1] = true;
            } else {
                // The channel may come from channel_dst, so it is checked before it serves as an
                // index. The scale below is 1/16383: full data 16383 gives 1.0 and 8192 about 0.5,
                // before the factor.
                const FLOAT32 factor = (k >= 1 && k <= 16) ? control_factor[k - 1] : 1.0f;
                midi_set_control_logged(mackie.fader_channel(n), control,
                                        static_cast<FLOAT32>(data) * factor * 6.103888e-05f, d, true, true);
            }
            return;
        }
        }
    }
    // A true result means the surface has dealt with the controller, and it must not be stored a
    // second time.
    if (mackie.controller == c_mackie::BCF2000_by_Behringer && mackie.input_bcf(k, q, w, d))
        return;
    // The numbers start again from the incoming channel, not from k, because the patch table is
    // looked up by what arrived. The destination is applied after it, to the mapped channel, so
    // using k here would remap twice.
    INT32 p = c + 1;
    INT32 r = q + 1;
    if (patch_control_csv)
        midi_patcher_in.map(p, r);
    // The table may have replaced the channel, and p indexes three arrays below, so it is checked
    // again here.
    if (p < 1 || p > MIDI_CHANNEL_NB) {
        ::print_error("MIDI CHANNEL %d impossible, skipping", p);
        return;
    }
    const INT32 channel = channel_dst[p - 1] ? static_cast<INT32>(channel_dst[p - 1]) : p;
    // The sum is made in 64 bits so that a large offset cannot overflow, then held to plus or
    // minus 2147483647. Controller 7 is r = 8, and with an offset of 128 it becomes 136.
    const INT64 control = static_cast<INT64>(r) + control_id_offset[p - 1];
    const INT32 target = control < -2147483647LL ? -2147483647 : (control > 2147483647LL ? 2147483647 : static_cast<INT32>(control));
    // The scale is 1/127: with a factor of 1, data 127 gives 1.0 and 64 about 0.504.
    const FLOAT32 value = static_cast<FLOAT32>(w) * control_factor[p - 1] * 0.007874016f;
    midi_set_control_logged(channel, target, value, d, true, true);
}

void c_midi::reset_channel_filter()
{
    // While channel_all is set the single switches are ignored. Clearing it with every switch on
    // lets the same messages through, and turning one channel off then takes effect.
    channel_all = false;
    for (bool& on : channel_on)
        on = true;
}

// ---------------------------------------------------------------- switches

void midi_verbose_set(bool on)
{
    // Only the master switch changes; the single log switches keep their settings and apply again
    // when it is turned back on.
    g_midi.verbose.master = on;
    print_switch("Midi Verbose", "%s", on ? "On." : "Off.");
}

void midi_verbose_flip()
{
    midi_verbose_set(!g_midi.verbose.master);
}

void midi_focus_all()
{
    for (c_midi* midi : midi_objects) {
        // The objects fill the array from the front, so the first null ends the list.
        if (midi == nullptr)
            break;
        c_obj_ui::set_focus(midi);
    }
}

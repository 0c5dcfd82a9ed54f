// c_mackie, the control surface of a MIDI object. Sections: slices and
// layers; construction; per-frame update; output (sync, displays); input
// mapping (buttons, touch, MCU, BCF2000).
// View thread, except the input mapping: the MIDI input thread under the
// MIDI input lock (the view thread for a replay).
#include "net/mackie.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/clock.h"
#include "base/print.h"
#include "base/strnum.h"
#include "net/midi.h"
#include "net/midi_patch.h"
#include "net/midi_store.h"
#include "net/net_settings.h"
#include "object/param.h"

// Carries values both ways between a control surface and the program's MIDI controls. Messages
// from the surface enter through input_mcu or input_bcf, which write values with set_control and
// leave shift, slice and touch changes as requests in atomics. update() applies those requests,
// moves to another slice when control_offset points to one, then calls sync_with_data, which reads
// the values back and sends those that differ from the *_sent caches. A slice is eight consecutive
// strips: strip n (1 to 8) of slice k is control 8 * k + n. last_change_time holds the faders
// still for a moment after a jump.
static_assert(sizeof(std::atomic<INT32>) == sizeof(INT32) && std::atomic<INT32>::is_always_lock_free,
              "control_offset is bound as a plain 32-bit parameter");
static_assert(sizeof(std::atomic<bool>) == sizeof(bool) && std::atomic<bool>::is_always_lock_free,
              "the shift requests are bound as plain Bool parameters");

// Longest gap in seconds between two V-Pot pushes that still counts as a double push; input_mcu
// falls back to 0.5 while this is null.
const FLOAT32* mackie_double_interval = nullptr;

namespace {

// Seven cells of 7 characters plus a last one of 6, the layout draw_strip_line builds.
constexpr INT32 LINE_WIDTH = 55;
// Bounds the stack buffer in send_lcd_line; longer text is cut to this length.
constexpr INT32 LCD_TEXT_MAX = 1008;
constexpr UINT8 LCD_HEADER[6] = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12};

// The last light-chase phase sent to a CS32 (shared by all ports).
INT32 chase_phase_sent = -1;

FLOAT64 now()
{
    return program_seconds_since_start();
}

// Returns null when the service, the slice, the parameter or its storage is absent, so the typed
// readers below can fall back to 0, false or an empty string. Those readers cast the storage
// without checking its type, so the name given must belong to a parameter of the matching type.
c_param* slice_param(INT32 k, C_PCHAR name)
{
    if (midi_slice_service.get == nullptr)
        return nullptr;
    c_obj_ui* slice = midi_slice_service.get(k);
    if (slice == nullptr)
        return nullptr;
    c_param* p = slice->_params.get_param_by_name(name);
    return (p && p->storage()) ? p : nullptr;
}

INT32 slice_int(INT32 k, C_PCHAR name)
{
    c_param* p = slice_param(k, name);
    return p ? *static_cast<INT32*>(p->storage()) : 0;
}

bool slice_flag(INT32 k, C_PCHAR name)
{
    c_param* p = slice_param(k, name);
    return p ? *static_cast<bool*>(p->storage()) : false;
}

std::string slice_text(INT32 k, C_PCHAR name)
{
    c_param* p = slice_param(k, name);
    return p ? std::string(static_cast<o_str*>(p->storage())->c_str()) : std::string();
}

const char* const exclusive_names[4] = {"but_exclusive_a", "but_exclusive_b", "but_exclusive_c", "but_exclusive_d"};

// The input mapping writes its control values through this one call, so a change to the two
// trailing flags affects every button, pot and fader.
void set_control(INT32 channel, INT32 control, FLOAT32 value, INT32 date)
{
    midi_set_control_logged(channel, control, value, date, true, true);
}

}  // namespace

// ---------------------------------------------------------------- slices and layers

INT32 c_mackie::fader_channel(INT32 n) const
{
    // The shift reaches just the first fader_bis_nb strips of the slice. With fader_bis_nb = 4,
    // strips 1 to 4 move to channel 9 while 5 to 8 stay on channel 1. A missing slice gives 0, so
    // no strip shifts. Output and input both ask here, which keeps a fader's motor and its moves
    // on the same control.
    return (fader_shift_on.load() && n <= slice_int(strip_offset() / 8, "fader_bis_nb")) ? 9 : 1;
}

INT32 c_mackie::vpot_channel(INT32 n) const
{
    return (vpot_shift_on.load() && n <= slice_int(strip_offset() / 8, "vpot_bis_nb")) ? 10 : 2;
}

FLOAT32 c_mackie::value_of(INT32 channel, INT32 control)
{
    return midi_get_control_trax(channel, control);
}

// ---------------------------------------------------------------- construction

c_mackie::c_mackie()
{
    reset_state();
}

c_mackie::~c_mackie() = default;

// Fills the send caches with -1, a value no computed state can equal, so the first sync after a
// reset sends every light and ring again. The controller goes back to Regular, for which
// sync_with_data sends nothing until another type is set.
void c_mackie::reset_state()
{
    interpolation_light = -1;
    for (INT32& v : fader_sent)
        v = -1;
    for (INT32& v : vpot_sent)
        v = -1;
    for (auto& row : button_sent)
        for (INT32& v : row)
            v = -1;
    for (INT32& v : single_sent)
        v = -1;
    for (INT32& v : segment_sent)
        v = -1;
    for (INT32& v : assign_sent)
        v = -1;
    for (INT32 i = 0; i < 9; i++) {
        touch_raw[i] = false;
        fader_contact[i] = false;
    }
    for (auto& pushed : vpot_pushed)
        pushed = false;
    // Far enough in the past for the first fader pass to run without waiting out
    // fader_change_interval.
    last_change_time = -1.0;
    fader_change_interval = 0.2;
    slice_offset = 0;
    controller = Regular;
}

// Starts on slice 0 without drawing anything. control_offset is left alone, so if it points
// elsewhere the next update() changes slice and draws then.
void c_mackie::attach(c_midi* owner)
{
    port = owner;
    if (g_midi.verbose.event)
        print_debug("change slice to : %d", 0);
    slice_index = 0;
    strip_offset_ = 0;
    last_change_time = now();
}

// Loading counts as a change, so the faders wait fader_change_interval before they move to the
// loaded values.
void c_mackie::set_loaded(FLOAT64 seconds)
{
    loaded = true;
    load_time = seconds;
    last_change_time = seconds;
}

void c_mackie::send_short(UINT32 status, UINT32 data1, UINT32 data2)
{
    if (port)
        port->send_short(status, data1, data2);
}

// slice_index and strip_offset_ must change together and before the drawing calls, which read them
// for the slice name, the labels and the strip numbers. Slice 3, for instance, gives offset 24 and
// controls 25 to 32.
void c_mackie::change_slice(INT32 k)
{
    if (g_midi.verbose.event)
        print_debug("change slice to : %d", k);
    slice_index = k;
    strip_offset_ = 8 * k;
    draw_top_line();
    if (controller == MCU_By_Mackie)
        draw_strip_line();
    last_change_time = now();
}

// ---------------------------------------------------------------- per-frame update

void c_mackie::update()
{
    // 1. Bank crossfade and its light.
    FLOAT32 b = 0.0f;
    // The master fader drives the crossfade, stretched so that both ends have a dead zone: b stays
    // 0 up to about p = 0.045 and stays 1 from about 0.955, while p = 0.5 gives 0.5. Small errors
    // at the end stops therefore still reach a full 0 or 1.
    if (controller == MCU_By_Mackie && bank_interpolate_allow) {
        bool on = false;
        if (!midi_done_with_neat) {
            const FLOAT32 p = midi_get_control(MIDI_CHANNEL_NB, 63);
            b = 1.1f * p - 0.05f;
            if (b > 0.0f) {
                b = std::fmin(b, 1.0f);
                on = true;
            } else {
                b = 0.0f;
            }
        }
        // Sends on a change of state only; a light still at -1 is not switched off, since nothing
        // has switched it on.
        if (on && interpolation_light != 1) {
            send_short(0x90, 0x33, 0x01);
            interpolation_light = 1;
        } else if (!on && interpolation_light == 1) {
            send_short(0x90, 0x33, 0x00);
            interpolation_light = 0;
        }
    }
    midi_apply_interpolation(b);

    // 2. Displays.
    if (controller == MCU_By_Mackie) {
        // Ten characters in fixed fields: 0 to 2 the current bank, 3 to 6 the sequence state, 7 to
        // 9 the typed bank.
        char segments[10];
        const INT32 bank = g_midi.bank_current < 0 ? 0 : g_midi.bank_current;
        strnum::make(segments, 3, bank);
        const FLOAT64 d = midi_bank_sequence_duration();
        const INT32 t = static_cast<INT32>(5.0 * now());
        // playing_seen is the state sync_with_data stored at the end of an earlier pass. While
        // playing, positions 3 and 4 show a moving dash and 5 and 6 the percentage.
        if (d > 0 && playing_seen) {
            segments[3] = segments[4] = '_';
            if (t % 3 == 0)
                segments[3] = '-';
            else if (t % 3 == 1)
                segments[4] = '-';
            strnum::make(segments + 5, 2, midi_bank_sequence_percent());
        } else if (d > 0) {
            // Minutes then seconds: d = 125 shows 02 and 05. The fmin calls keep a huge duration
            // inside the integer range before the cast, which would otherwise be undefined.
            strnum::make(segments + 3, 2, static_cast<INT32>(std::fmin(d / 60.0, 2147483647.0)));
            strnum::make(segments + 5, 2, static_cast<INT32>(static_cast<INT64>(std::fmin(d, 9e18)) % 60));
        } else {
            segments[3] = segments[4] = segments[5] = segments[6] = '_';
            // The dash steps through positions 3 to 6 five times a second, and the fifth step
            // shows none.
            if (t % 5 != 4)
                segments[3 + t % 5] = '-';
        }
        INT32 typed = g_midi.typed_bank;
        strnum::make(segments + 7, 3, typed < 0 ? 0 : typed);
        send_segments(segments);
    } else if (controller == CS32_by_JLCooper) {
        // Two neighbouring bits rotating through six positions. The two messages read the table in
        // opposite directions: phase 0 sends 33 and 3, phase 1 sends 48 and 6. The phase advances
        // three times a second and is sent once per step.
        static const UINT32 chase[6] = {3, 6, 12, 24, 48, 33};
        const INT32 f = static_cast<INT32>(3.0 * now()) % 6;
        if (f != chase_phase_sent) {
            chase_phase_sent = f;
            send_short(0xBE, 0x5D, chase[5 - f]);
            send_short(0xBE, 0x5E, chase[f]);
        }
    }

    // 3. Shift states.
    if (fader_shift.load() != fader_shift_on.load()) {
        fader_shift_on = fader_shift.load();
        print_switch("MIDI Fader Shift", "%s", fader_shift_on ? "On." : "Off.");
        if (controller == BCF2000_by_Behringer)
            send_short(0xBF, 0x02, fader_shift_on ? 127 : 0);
        last_change_time = now();
    }
    if (vpot_shift.load() != vpot_shift_on.load()) {
        vpot_shift_on = vpot_shift.load();
        print_switch("MIDI VPot Shift", "%s", vpot_shift_on ? "On." : "Off.");
        if (controller == BCF2000_by_Behringer)
            send_short(0xBF, 0x01, vpot_shift_on ? 127 : 0);
        // The strip labels depend on the V-Pot shift, so they are redrawn; fader labels appear
        // just for touched strips.
        if (controller == MCU_By_Mackie)
            draw_strip_line();
        last_change_time = now();
    }
    if (but_shift_request.load() != but_shift_on.load()) {
        but_shift_on = but_shift_request.load();
        print_switch("MIDI Button Shift", "%s", but_shift_on ? "On." : "Off.");
        if (controller == BCF2000_by_Behringer)
            send_short(0xBF, 0x03, but_shift_on ? 127 : 0);
        last_change_time = now();
    }

    // 4. Slice follow.
    INT32 offset = control_offset.load();
    offset = offset < 0 ? 0 : (offset > 504 ? 504 : offset);
    control_offset = offset;
    const INT32 k = (offset / 8) % 64;
    if (k != slice_index)
        change_slice(k);

    // 5. Output.
    sync_with_data();
}

// ---------------------------------------------------------------- output

void c_mackie::sync_with_data()
{
    const bool mcu = controller == MCU_By_Mackie;
    if (!mcu && controller != BCF2000_by_Behringer)
        return;
    const FLOAT64 t = now();
    const INT32 base = strip_offset();
    const INT32 k = base / 8;

    // Faders, held back a while after a change.
    if (t - last_change_time.load() > fader_change_interval) {
        for (INT32 n = 1; n <= 8; n++) {
            const FLOAT32 v = value_of(fader_channel(n), base + n);
            // Scaled to 14 bits and sent as two 7-bit halves. v = 0.5 gives 8191, which is 127 in
            // the low half and 63 in the high one.
            const INT32 w = static_cast<INT32>(v * 16383.0f);
            if (w == fader_sent[n - 1])
                continue;
            if (mcu) {
                // The motor must not pull against a finger, nor jump right at release, when the
                // last moves may still be arriving. fader_sent keeps its old value, so the fader
                // catches up once the interval has passed.
                if (fader_contact[n - 1] || t - fader_release_time[n - 1].load() <= fader_change_interval)
                    continue;
                send_short(0xE0 + static_cast<UINT32>(n - 1), w & 0x7F, (w >> 7) & 0x7F);
            } else {
                // An NRPN sequence: controllers 99 and 98 select the parameter, then 6 and 38
                // carry the high and low halves of its value. The selection must come first, or
                // the data would land on whichever parameter was selected before.
                send_short(0xB0, 99, 0);
                send_short(0xB0, 98, static_cast<UINT32>(n));
                send_short(0xB0, 6, (w >> 7) & 0x7F);
                send_short(0xB0, 38, w & 0x7F);
            }
            fader_sent[n - 1] = w;
        }
        if (mcu) {
            // The ninth fader follows the crossfade control and rests at 0 when
            // midi_done_with_neat is set.
            const INT32 w = midi_done_with_neat ? 0 : static_cast<INT32>(midi_get_control(MIDI_CHANNEL_NB, 63) * 16383.0f);
            if (w != fader_sent[8] && !fader_contact[8] && t - fader_release_time[8].load() > fader_change_interval) {
                send_short(0xE8, w & 0x7F, (w >> 7) & 0x7F);
                fader_sent[8] = w;
            }
        }
    }

    // V-Pot rings.
    for (INT32 n = 1; n <= 8; n++) {
        const FLOAT32 v = value_of(vpot_channel(n), base + n);
        if (mcu) {
            // Ring positions run from 1 to 11: 0.5 gives 6 and 1.0 gives 11. Limiting the value
            // before the cast keeps it in integer range, and NaN takes position 1.
            INT32 r = std::isnan(v) ? 1 : 1 + static_cast<INT32>(std::fmax(std::fmin(10.0f * v, 100.0f), -100.0f));
            r = r < 1 ? 1 : (r > 11 ? 11 : r);
            // Bit 0x40 marks a value outside 0 to 1, which the clamp alone would hide: 1.2 sends
            // 11 with the bit set, or 0x4B.
            if (v > 1.0f || v < 0.0f || std::isnan(v))
                r |= 0x40;
            if (r != vpot_sent[n - 1]) {
                vpot_sent[n - 1] = r;
                send_short(0xB0, 0x30 + static_cast<UINT32>(n - 1), static_cast<UINT32>(r));
            }
        } else {
            INT32 b = v > 1.0f ? 16383 : (v < 0.0f || std::isnan(v) ? 0 : static_cast<INT32>(v * 16383.0f));
            // vpot_resend forces a send even when the value matches the cache. It is cleared
            // before the messages go out, so a request raised during the sending is kept for the
            // next pass.
            if (b != vpot_sent[n - 1] || vpot_resend[n - 1].load()) {
                vpot_sent[n - 1] = b;
                vpot_resend[n - 1] = false;
                send_short(0xB1, 99, 0);
                send_short(0xB1, 98, static_cast<UINT32>(n));
                send_short(0xB1, 6, (b >> 7) & 0x7F);
                send_short(0xB1, 38, b & 0x7F);
            }
        }
    }

    // Button lights: four rows on the MCU, two on the BCF2000.
    const INT32 rows = mcu ? 4 : 2;
    // With two physical rows, the shift decides whether they show rows 0 and 1 or 2 and 3. The
    // cache is indexed by physical row, so a shift resends just the lights that differ.
    const INT32 first_row = (!mcu && but_shift_on.load()) ? 2 : 0;
    for (INT32 i = 0; i < rows; i++) {
        const INT32 row = first_row + i;
        const INT32 c = 3 + row;
        // An exclusive row keeps one number in its first control, the selected button from 1 to 8,
        // rather than a state per button. A global row ignores both the slice and the exclusive
        // flag and uses controls 1 to 8. button_input must follow the same rules, or the lights
        // and the presses would disagree.
        const bool exclusive = !g_midi.but_global[row] && slice_flag(k, exclusive_names[row]);
        const INT32 selected = exclusive ? static_cast<INT32>(value_of(c, 8 * k + 1)) : 0;
        for (INT32 n = 1; n <= 8; n++) {
            bool on;
            if (g_midi.but_global[row])
                on = value_of(c, n) != 0.0f;
            else if (exclusive)
                on = selected == n;
            else
                on = value_of(c, 8 * k + n) != 0.0f;
            const INT32 state = on ? 127 : 0;
            if (state == button_sent[i][n - 1])
                continue;
            button_sent[i][n - 1] = state;
            if (mcu)
                send_short(0x90, static_cast<UINT32>(8 * i + n - 1), static_cast<UINT32>(state));
            else
                send_short(0xB2 + static_cast<UINT32>(i), static_cast<UINT32>(n - 1), static_cast<UINT32>(state));
        }
    }

    if (!mcu)
        return;
    // Single lights.
    const INT32 offset = slice_offset.load();
    // The notes are those input_mcu reads for the same buttons, written in hexadecimal: 0x28 is
    // note 40, the V-Pot shift. The order fixes each light's index in single_sent.
    const struct {
        UINT32 note;
        INT32 velocity;
    } singles[10] = {
        {0x28, vpot_shift_on ? 1 : 0},
        {0x32, fader_shift_on ? 1 : 0},
        {0x2D, g_midi.bank_direct ? 1 : 0},
        {0x4A, offset == 0 ? 127 : 0},
        {0x4B, offset == 128 ? 127 : 0},
        {0x4C, offset == 256 ? 127 : 0},
        {0x56, g_midi.looping ? 127 : 0},
        {0x5D, g_midi.paused ? 1 : 0},
        {0x5E, g_midi.playing ? (g_midi.looping ? 1 : 127) : 0},
        {0x5F, g_midi.recording ? 1 : 0},
    };
    for (INT32 i = 0; i < 10; i++) {
        if (singles[i].velocity == single_sent[i])
            continue;
        single_sent[i] = singles[i].velocity;
        send_short(0x90, singles[i].note, static_cast<UINT32>(singles[i].velocity));
    }
    // Kept for the sequence display in the next update().
    playing_seen = g_midi.playing;

    // Touch.
    if (touch_changed.load()) {
        // The flag is cleared before the copy, so a touch arriving meanwhile raises it again and
        // is taken in the next pass. Clearing it afterwards could lose that touch.
        touch_changed = false;
        for (INT32 i = 0; i < 9; i++)
            fader_contact[i] = touch_raw[i].load();
        draw_strip_line();
    }
}

// Frames the text as one SysEx message: header, start position, text, end byte. A 55-character
// line makes 63 bytes. Empty text sends nothing, so a line is erased by sending blanks.
void c_mackie::send_lcd_line(bool bottom, C_PCHAR text)
{
    if (controller != MCU_By_Mackie || port == nullptr || text == nullptr)
        return;
    INT32 length = static_cast<INT32>(std::strlen(text));
    if (length <= 0)
        return;
    if (length > LCD_TEXT_MAX)
        length = LCD_TEXT_MAX;
    UINT8 buffer[7 + LCD_TEXT_MAX + 1];
    std::memcpy(buffer, LCD_HEADER, sizeof LCD_HEADER);
    buffer[6] = bottom ? 0x38 : 0x00;
    std::memcpy(buffer + 7, text, static_cast<size_t>(length));
    buffer[7 + length] = 0xF7;
    port->send_sysex(buffer, length + 8);
}

// Lays the message and the slice name on the left, padded to the full width so that older
// characters are overwritten, then places right_text over the end. A 5-character right text takes
// columns 50 to 54, covering whatever was there; one longer than the line keeps its last 55
// characters.
void c_mackie::draw_top_line()
{
    if (controller != MCU_By_Mackie)
        return;
    std::string line = std::string(mess.c_str()) + "  " + slice_text(slice_index, "name");
    if (static_cast<INT32>(line.size()) < LINE_WIDTH)
        line.resize(LINE_WIDTH, ' ');
    std::string right = right_text.c_str();
    if (static_cast<INT32>(right.size()) > LINE_WIDTH)
        right = right.substr(right.size() - LINE_WIDTH);
    line.replace(static_cast<size_t>(LINE_WIDTH) - right.size(), right.size(), right);
    line.resize(LINE_WIDTH);
    send_lcd_line(false, line.c_str());
}

void c_mackie::draw_strip_line()
{
    const INT32 k = slice_index;
    std::string line;
    // A slice's label is one text for the whole line, and strip n takes the cell starting at 7 *
    // (n - 1). The source is chosen per strip, so touching a fader swaps its own cell to the fader
    // text while its neighbours keep the V-Pot text.
    for (INT32 n = 1; n <= 8; n++) {
        const INT32 width = n < 8 ? 7 : 6;
        const size_t start = static_cast<size_t>(7 * (n - 1));
        C_PCHAR which;
        if (fader_contact[n - 1])
            which = fader_shift_on ? "fader_info_bis" : "fader_info";
        else
            which = vpot_shift_on ? "vpot_info_bis" : "vpot_info";
        const std::string label = slice_text(k, which);
        // With no label text, the cell shows the strip's absolute number, such as 19 for strip 3
        // of slice 2, with a b when the V-Pot shift is on.
        if (label.empty()) {
            char column[8];
            strnum::make_with_blank(column, strip_offset() + n);
            column[3] = ' ';
            column[4] = vpot_shift_on ? 'b' : ' ';
            column[5] = ' ';
            column[6] = ' ';
            line.append(column, static_cast<size_t>(width));
            continue;
        }
        if (label.size() < start + static_cast<size_t>(width)) {
            if (label.size() > start)
                line += label.substr(start);
            break;
        }
        line += label.substr(start, static_cast<size_t>(width));
    }
    if (controller == MCU_By_Mackie)
        send_lcd_line(true, line.c_str());
}

void c_mackie::send_segments(const char chars[10])
{
    if (controller != MCU_By_Mackie)
        return;
    for (INT32 i = 1; i <= 10; i++) {
        // The display codes are the low six bits of the ASCII character: digits keep their value
        // and '_' becomes 0x1F. The result is never negative, so it can't match the -1 of a reset
        // cache.
        const INT32 c = chars[i - 1] & 0x3F;
        if (c == segment_sent[i - 1])
            continue;
        segment_sent[i - 1] = c;
        // Controllers run from right to left, so the first character goes to 0x49 and the tenth to
        // 0x40.
        send_short(0xB0, static_cast<UINT32>(0x4A - i), static_cast<UINT32>(c));
    }
    // The two digits beside them are blanked once after a reset.
    for (INT32 i = 0; i < 2; i++) {
        if (assign_sent[i] == 0x20)
            continue;
        assign_sent[i] = 0x20;
        send_short(0xB0, 0x4A + static_cast<UINT32>(i), 0x20);
    }
}

void c_mackie::set_right_text(C_PCHAR text)
{
    right_text.set(text ? text : "");
    draw_top_line();
}

// ---------------------------------------------------------------- input mapping

void c_mackie::flip_fader_shift()
{
    fader_shift = !fader_shift.load();
    if (g_midi.verbose.event)
        print_debug("%s() -> %s", "c_mackie::flip_fader_shift", fader_shift ? "ON" : "Off");
}

void c_mackie::flip_vpot_shift()
{
    vpot_shift = !vpot_shift.load();
    if (g_midi.verbose.event)
        print_debug("%s()-> %s", "c_mackie::flip_vpot_shift", vpot_shift ? "ON" : "Off");
}

void c_mackie::flip_but_shift()
{
    but_shift_request = !but_shift_request.load();
    if (g_midi.verbose.event)
        print_debug("%s()-> %s", "c_mackie::flip_but_shift", but_shift_request ? "ON" : "Off");
}

// Sets the base that ask_slice adds to. The slice shown stays as it is until the next ask_slice.
void c_mackie::set_slice_offset(INT32 n)
{
    slice_offset = n;
    if (g_midi.verbose.event)
        print_debug("%s( %d )", "c_mackie::set_slice_offset", n);
}

void c_mackie::ask_slice(INT32 n)
{
    // With slice_offset = 128, n = 3 asks for offset 152, which is slice 19.
    control_offset = slice_offset.load() + 8 * n;
    if (g_midi.verbose.event)
        print_debug("%s( %d )", "c_mackie::ask_slice", n);
}

// A row is 64 strips, or eight slices, and the place within it is kept: offset 24 goes to 88, and
// ask_slice_prev_row brings it back. From 64 up this does nothing, so the key can't run past the
// second row.
void c_mackie::ask_slice_next_row()
{
    if (control_offset.load() < 64)
        control_offset += 64;
    if (g_midi.verbose.event)
        print_debug("%s()", "c_mackie::ask_slice_next_row");
}

void c_mackie::ask_slice_prev_row()
{
    if (control_offset.load() >= 64)
        control_offset -= 64;
    if (g_midi.verbose.event)
        print_debug("%s()", "c_mackie::ask_slice_prev_row");
}

void c_mackie::slice_right()
{
    control_offset += 8;
}

void c_mackie::slice_left()
{
    control_offset -= 8;
}

// Channels 3 to 6 are the four button rows and 17 stands for a V-Pot push. The BCF2000 acts on
// both values a button sends, while other controllers act on the press alone, since a release
// would undo the toggle.
void c_mackie::button_input(INT32 channel, INT32 n, bool pressed, INT32 date)
{
    if (controller != BCF2000_by_Behringer && !pressed)
        return;
    INT32 ch = channel;
    // Matches the row choice in sync_with_data: under the shift, channel 3 becomes 5 and 4 becomes
    // 6.
    if (controller == BCF2000_by_Behringer && ch != 17 && but_shift_on.load())
        ch += 2;
    if (ch == 17) {
        set_control(2, strip_offset() + n, 0.0f, date);
        return;
    }
    const INT32 row = ch - 3;
    if (row < 0 || row > 3)
        return;
    const bool global = g_midi.but_global[row];
    const INT32 base = global ? 0 : strip_offset();
    if (!global && slice_flag(strip_offset() / 8, exclusive_names[row])) {
        // Stores the button's number instead of toggling, so pressing the selected button again
        // leaves it selected.
        set_control(ch, base + 1, static_cast<FLOAT32>(n), date);
        return;
    }
    set_control(ch, base + n, value_of(ch, base + n) == 0.0f ? 1.0f : 0.0f, date);
}

void c_mackie::set_fader_touch(INT32 n, bool touched)
{
    if (n < 1 || n > 9 || touch_raw[n - 1].load() == touched)
        return;
    // The release time is written before the touch state, so once the view thread sees the finger
    // gone it also finds the fresh time and keeps the motor waiting.
    if (!touched)
        fader_release_time[n - 1] = now();
    touch_raw[n - 1] = touched;
    touch_changed = true;
}

// Runs the functions reserved for the master unit. Many of them just raise a flag in g_midi, and
// those that need the port do nothing without one.
void c_mackie::master_action(INT32 note, INT32 date)
{
    switch (note) {
    case 45:
        midi_toggle_bank_direct();
        g_midi.bank_load_trig = true;
        break;
    case 46:
        if (port)
            port->ask_bank_prev();
        break;
    case 47:
        if (port)
            port->ask_bank_next();
        break;
    case 49: g_midi.bank_load_trig = true; break;
    case 51:
        if (port)
            port->freeze_interpolation();
        // The faders are held first, because the next call puts the crossfade control back to 0
        // and the ninth fader would otherwise follow at once.
        last_change_time = now();
        set_control(16, 63, 0.0f, date);
        break;
    case 80:
        if (port)
            port->store_a();
        break;
    case 81:
        if (port)
            port->store_b();
        break;
    case 82: g_midi.bank_a_save_trig = true; break;
    case 83: g_midi.bank_b_save_trig = true; break;
    case 84: midi_trig_auto_patch(); break;
    case 85: midi_trig_auto_depatch(); break;
    case 86: g_midi.request_loop = true; break;
    case 87: g_midi.request_clear = true; break;
    // Wraps any typed number into 0 to 999, negatives included: 1234 gives 234 and -1 gives 999.
    case 90: g_midi.bank_cur = ((g_midi.typed_bank % 1000) + 1000) % 1000; break;
    case 91: g_midi.request_rewind = true; break;
    case 93:
        if (port)
            port->ask_stop(date);
        break;
    case 94: g_midi.request_play = true; break;
    case 95:
        if (port)
            port->ask_record(date);
        break;
    default: break;
    }
}

// Handles three kinds of message: 0x9 for buttons and touch, with velocity 0 as the release, 0xB
// for the pots and the jog wheel, and 0xE for the faders. Other kinds are ignored.
void c_mackie::input_mcu(UINT32 status, UINT32 data1, UINT32 data2, INT32 date)
{
    const UINT32 kind = (status >> 4) & 0xF;
    const INT32 c = static_cast<INT32>(status & 0xF);
    const INT32 d1 = static_cast<INT32>(data1 & 0x7F);
    const INT32 d2 = static_cast<INT32>(data2 & 0x7F);
    if (kind == 0x9) {
        const INT32 note = d1;
        const bool pressed = d2 != 0;
        if (note <= 31) {
            // Four rows of eight notes: note 10 becomes channel 4, button 3.
            button_input(3 + note / 8, note % 8 + 1, pressed, date);
        } else if (note <= 39) {
            const INT32 n = note - 31;
            if (pressed) {
                const FLOAT64 t = now();
                const FLOAT64 since = t - vpot_push_time[n - 1].load();
                // A second push soon after the first sets the pot to 0. The test for a negative
                // gap guards against a stored time later than the current one.
                if (since >= 0.0 && since <= (mackie_double_interval ? *mackie_double_interval : 0.5f))
                    set_control(vpot_channel(n), strip_offset() + n, 0.0f, date);
                vpot_pushed[n - 1] = true;
                vpot_push_time[n - 1] = t;
            } else {
                vpot_pushed[n - 1] = false;
            }
        } else if (note <= 103) {
            if (pressed) {
                // took: a master action (digit entry included) took the note;
                // action: one of the master functions proper, which skips
                // the slice selection.
                bool took = false;
                bool action = false;
                if (master) {
                    print_debug("Mackie Master event control is %d", note - 40);
                    static const INT32 digits[10] = {-1, 1, 2, 6, 7, 3, 4, 5, 8, 9};
                    if (note >= 70 && note <= 79) {
                        took = true;
                        // An entry of -1 leaves pending_digit as it was.
                        if (digits[note - 70] >= 0)
                            pending_digit = digits[note - 70];
                        if (g_midi.verbose.event)
                            print_debug("%s%s %d", port ? port->sys_text : "", "MACKIE DIGIT", pending_digit.load());
                    } else if ((note >= 45 && note <= 47) || note == 49 || note == 51 || (note >= 80 && note <= 87) ||
                               (note >= 90 && note <= 91) || (note >= 93 && note <= 95)) {
                        took = true;
                        action = true;
                        master_action(note, date);
                    } else {
                        print_debug("%sUnused Mackie control %d (master)", port ? port->sys_text : "", note - 40);
                    }
                }
                // Digit notes set took but not action, so on a master note 74 enters a digit and
                // also runs set_slice_offset(0).
                if (!action && note >= 54 && note <= 69) {
                    ask_slice(note - 54);
                } else {
                    switch (note) {
                    case 40: flip_vpot_shift(); break;
                    case 50: flip_fader_shift(); break;
                    case 74: set_slice_offset(0); break;
                    case 75: set_slice_offset(128); break;
                    case 76: set_slice_offset(256); break;
                    case 96: ask_slice_prev_row(); break;
                    case 97: ask_slice_next_row(); break;
                    case 98: slice_left(); break;
                    case 99: slice_right(); break;
                    default:
                        if (!took)
                            print_debug("%sUnused Mackie control %d", port ? port->sys_text : "", note - 40);
                        break;
                    }
                }
            }
            // Press and release are both recorded as a plain control, whatever else the note did:
            // note 40 is control 1.
            set_control(16, note - 39, pressed ? 1.0f : 0.0f, date);
        } else if (note <= 112) {
            // Notes 104 to 112 are the touch sensors of faders 1 to 9.
            set_fader_touch(note - 103, pressed);
        }
        return;
    }
    if (kind == 0xB) {
        if (c != 0)
            return;
        if (d1 == 60) {
            // The jog wheel moves the requested bank only.
            const INT32 step = (d2 & 0x40) ? -1 : 1;
            // Wraps at both ends: one step down from 0 gives 999, one step up from 999 gives 0.
            g_midi.bank_cur = ((g_midi.bank_cur + step) % 1000 + 1000) % 1000;
            return;
        }
        const INT32 n = d1 % 8 + 1;
        // The low four bits hold the number of steps and bit 0x40 the direction. 0x43 is three
        // steps down, a change of -3/128; with the pot held in, it is an eighth of that for fine
        // setting.
        FLOAT32 step = static_cast<FLOAT32>(d2 & 0x0F);
        if (d2 & 0x40)
            step = -step;
        if (vpot_pushed[n - 1].load())
            step *= 0.125f;
        const INT32 channel = vpot_channel(n);
        const INT32 control = strip_offset() + n;
        // From the value the traxs read (the neats, when the MIDI goes
        // through them).
        set_control(channel, control, value_of(channel, control) + step / 128.0f, date);
        return;
    }
    if (kind == 0xE) {
        // The low half comes first in the message. Data bytes 0 and 64 give p = 8192, or about
        // 0.5.
        const INT32 p = (d2 << 7) | d1;
        const FLOAT32 v = static_cast<FLOAT32>(p) * 6.109482e-5f;
        if (c == 8) {
            set_control(16, 63, v, date);
        } else {
            const INT32 n = c + 1;
            set_control(fader_channel(n), strip_offset() + n, v, date);
        }
    }
}

// Returns true when the message was mapped here and false for any other channel, so the caller can
// tell which ones remain.
bool c_mackie::input_bcf(INT32 k, INT32 q, INT32 w, INT32 date)
{
    // The actions run for any w, so each message from such a button counts. The value is also
    // recorded as a control, scaled so that 127 becomes 1.0.
    if (k == 16) {
        switch (q) {
        case 1: flip_vpot_shift(); break;
        case 2: flip_fader_shift(); break;
        case 3: flip_but_shift(); break;
        case 9:
            if (port)
                port->ask_bank_prev();
            break;
        case 10:
            if (port)
                port->ask_bank_next();
            break;
        case 13: slice_left(); break;
        case 14: slice_right(); break;
        default: break;
        }
        set_control(16, q, static_cast<FLOAT32>(w) * 0.007874016f, date);
        return true;
    }
    if (k == 3 || k == 4) {
        button_input(k, q, w == 127, date);
        return true;
    }
    if (k == 5) {
        // Channel 5 carries the V-Pot pushes, passed on as 17 so that button_input keeps them
        // apart from its rows and leaves them out of the button shift.
        button_input(17, q, w == 127, date);
        return true;
    }
    return false;
}

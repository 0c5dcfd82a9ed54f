#pragma once
// c_mackie: the control surface each MIDI object owns. Eight channel strips
// (fader, V-Pot, four buttons) show and edit eight controls of the current
// MIDI slice on a Mackie Control (MCU) or a Behringer BCF2000: motor faders,
// V-Pot rings, button lights, the MCU's displays, and the input mapping of
// what the surface sends. The per-frame update and the output run on the view
// thread; the input mapping runs on the MIDI input thread under the MIDI
// input lock (or the view thread for a replay): the fields it writes that the
// update reads are atomics.
#include <atomic>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"

class c_midi;

class c_mackie : public c_obj {
public:
    // Controller kinds (the `Midi_controller` parameter).
    enum kind : UINT32 { CS32_by_JLCooper = 0, Regular = 1, MCU_By_Mackie = 2, BCF2000_by_Behringer = 3 };

    c_mackie();
    ~c_mackie() override;
    // The owning port: caches reset, slice 0 current, the change time now.
    void attach(c_midi* owner);
    // All sent caches unknown, touches and pushes cleared, interval 0.2,
    // slice offset 0, controller Regular.
    void reset_state();

    // ---------------------------------------------------------------- view thread
    // Each frame: bank crossfade (with the interpolation light), displays,
    // shift states, slice follow, then sync_with_data.
    void update();
    // Sends every output whose value changed (MCU and BCF2000 only).
    void sync_with_data();
    // Makes slice k (0..63) current and redraws the display lines.
    void change_slice(INT32 k);
    // Sets right_text and redraws the top line.
    void set_right_text(C_PCHAR text);
    // A text to the MCU's main display at the top (0x00) or bottom (0x38)
    // row, cut at 1008 characters; nothing for an empty text.
    void send_lcd_line(bool bottom, C_PCHAR text);
    // Ten characters to the MCU's 7-segment display, each changed position.
    void send_segments(const char chars[10]);
    void draw_top_line();
    void draw_strip_line();
    // A bank load or freeze happened at that program time.
    void set_loaded(FLOAT64 seconds);

    // ---------------------------------------------------------------- input thread
    void flip_fader_shift();
    void flip_vpot_shift();
    void flip_but_shift();
    void set_slice_offset(INT32 n);
    void ask_slice(INT32 n);
    void ask_slice_next_row();
    void ask_slice_prev_row();
    void slice_right();
    void slice_left();
    // One button of rows a..d (channel 3..6), or an encoder push (17).
    void button_input(INT32 channel, INT32 n, bool pressed, INT32 date);
    // Fader n (1..9) touched or released.
    void set_fader_touch(INT32 n, bool touched);
    // One channel message from an MCU (status with its channel, data bytes).
    void input_mcu(UINT32 status, UINT32 data1, UINT32 data2, INT32 date);
    // One control change from a BCF2000 on target channel k; true when taken.
    bool input_bcf(INT32 k, INT32 q, INT32 w, INT32 date);

    // ---------------------------------------------------------------- layers
    // Strip n (1..8) drives control strip_offset() + n: 8 x the current slice.
    INT32 strip_offset() const { return strip_offset_.load(); }
    // Fader n on channel 9 with fader shift on and n <= the slice's
    // fader_bis_nb, else 1; V-Pot n on 10 with V-Pot shift on and n <=
    // vpot_bis_nb, else 2.
    INT32 fader_channel(INT32 n) const;
    INT32 vpot_channel(INT32 n) const;
    // The surface's read of a control: the MIDI getter, or with
    // midi_done_with_neat the neat devices on channels 1 and 2 (0 elsewhere).
    static FLOAT32 value_of(INT32 channel, INT32 control);

    // ---------------------------------------------------------------- parameters
    UINT32 controller = Regular;
    bool bank_interpolate_allow = true;
    bool master = false;
    o_str mess;
    std::atomic<INT32> control_offset{0};
    std::atomic<bool> fader_shift{false};
    std::atomic<bool> vpot_shift{false};
    // The button rows' but_global_a..d are every port's: g_midi.but_global.
    bool verbose = false;
    FLOAT32 fader_sensitivity = 1.0f;
    FLOAT64 fader_change_interval = 0.2;
    bool fader_contact[9] = {};
    INT32 slice_index = 0;

    // ---------------------------------------------------------------- state
    c_midi* port = nullptr;
    std::atomic<INT32> strip_offset_{0};
    std::atomic<INT32> slice_offset{0};
    std::atomic<bool> but_shift_request{false};
    // Shift states in force (view thread; the input reads them).
    std::atomic<bool> fader_shift_on{false};
    std::atomic<bool> vpot_shift_on{false};
    std::atomic<bool> but_shift_on{false};
    o_str right_text;
    std::atomic<bool> touch_raw[9] = {};
    std::atomic<bool> touch_changed{false};
    std::atomic<FLOAT64> fader_release_time[9] = {};
    std::atomic<FLOAT64> last_change_time{-1.0};
    std::atomic<bool> vpot_pushed[8] = {};
    std::atomic<FLOAT64> vpot_push_time[8] = {};
    // A V-Pot of strip n (1..8) was moved by the input and is to be sent
    // back to a BCF2000.
    std::atomic<bool> vpot_resend[8] = {};
    // The digit typed on the surface and not yet taken by the port (-1: none).
    std::atomic<INT32> pending_digit{-1};
    // A bank load or freeze happened, and when (program seconds).
    bool loaded = false;
    FLOAT64 load_time = 0;

    // Sent caches; -1 is unknown.
    INT32 interpolation_light = -1;
    INT32 fader_sent[9] = {};
    INT32 vpot_sent[8] = {};
    INT32 button_sent[4][8] = {};
    INT32 single_sent[10] = {};
    INT32 segment_sent[10] = {};
    INT32 assign_sent[2] = {};
    bool playing_seen = false;  // the playing state of the last sync, for the segments

private:
    void send_short(UINT32 status, UINT32 data1, UINT32 data2);
    void master_action(INT32 note, INT32 date);
};

// The preference mouse_click_double_interval (seconds), the V-Pot's double
// press window; plugged by the devices at start, 0.5 while null.
extern const FLOAT32* mackie_double_interval;

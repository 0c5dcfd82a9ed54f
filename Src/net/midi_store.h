#pragma once
// The MIDI value store: every controller value of the process as 16 channels
// of 512 floats. The live store receives every write, the output store is
// the live one crossfaded with the current bank each frame, stores A and B
// are snapshots, and 1000 numbered banks hold saved values, names, patches
// and recorded takes. Also the process-wide selection state that the MIDI
// object binds to its parameters, and the value road (set, get, crossfade,
// copies).
//
// Threads: the MIDI input callback and the view thread both write values.
// The value road, the patch scans and changes and the take inserts and reads
// run under one recursive MIDI data lock (midi_data_mutex); the crossfade,
// the bank operations and the files take it too. Reads of single values are
// plain float loads without the lock.
#include <map>
#include <mutex>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"

constexpr INT32 MIDI_CHANNEL_NB = 16;
constexpr INT32 MIDI_CONTROL_NB = 512;
constexpr INT32 MIDI_VALUE_NB = MIDI_CHANNEL_NB * MIDI_CONTROL_NB;
constexpr INT32 MIDI_BANK_NB = 1000;
// Codes of the network MIDI records.
constexpr INT32 MIDI_WHAT_CONTROL = 256;
constexpr INT32 MIDI_WHAT_NOTE = 260;

// ---------------------------------------------------------------- patches

// A two-way link between two controllers (channels 1..16, controls 1..512).
struct midi_patch {
    INT32 channel_a = 0;
    INT32 control_a = 0;
    INT32 channel_b = 0;
    INT32 control_b = 0;
    bool operator==(const midi_patch& o) const = default;
};

// An ordered list of patches with its scan cursor (the index of the next
// patch a scan examines).
struct midi_patch_list {
    std::vector<midi_patch> patches;
    size_t cursor = 0;
};

// ---------------------------------------------------------------- takes

// One recorded controller movement; channel -1 and controller -1 mark the end.
struct midi_take_rec {
    INT32 channel = 0;
    INT32 control = 0;
    FLOAT32 value = 0;
};
// Records keyed by their time in milliseconds since the start of recording.
typedef std::multimap<INT32, midi_take_rec> midi_take;

// ---------------------------------------------------------------- records

// One MIDI state record: values, name, patches and takes.
class c_midi_data : public c_obj {
public:
    c_midi_data();
    ~c_midi_data() override;
    c_midi_data(const c_midi_data&) = delete;
    c_midi_data& operator=(const c_midi_data&) = delete;

    midi_take* take = nullptr;           // the current take, null until needed
    midi_take::iterator play_cursor;     // next record to play
    midi_take::iterator insert_hint;     // where the last record went
    std::vector<midi_take*> takes_older; // takes pushed aside, oldest first
    UINT32 record_nb = 0;                // records in the current take
    INT32 record_start = 0;              // ms, date at which recording began
    INT32 play_start = 0;                // ms, program time playback began
    INT32 pause_time = 0;                // ms, program time of the pause
    INT32 pause_offset = 0;              // ms, total paused time
    INT32 played_nb = 0;                 // records played since playback began
    bool end_reached = false;
    bool playback_started = false;
    bool recording = false;              // the take accepts offered values
    FLOAT32 duration = 0;                // s, time of the last record
    FLOAT32 play_time = 0;               // s, play clock at the last record played
    o_str name;                          // the bank's name
    midi_patch_list patch_list;
    FLOAT32 values[MIDI_CHANNEL_NB][MIDI_CONTROL_NB];

    // Takes (net/midi_take.cpp). Callers hold the MIDI data lock.
    // Pushes the current take to the older ones and starts an empty one,
    // copying the previous take's records when copy is true.
    void new_take(bool copy);
    void set_recording(bool flag) { recording = flag; }
    // Keeps the value only while recording (time = date - record start).
    void record(INT32 channel, INT32 control, FLOAT32 value, INT32 date);
    // Empties the current take; counts, duration and play time to 0.
    void clear_take();
    // The next record due on the program clock; false when none is due
    // (or the take ended, which end_reached tells).
    bool next_due(midi_take_rec& out, INT32& out_time);
    // Pause time = now (ms), returned; resume adds the paused time.
    INT32 pause();
    void resume();
    // Back to the take's first record: cursor, played count, ended and
    // started flags and the paused time.
    void rewind();
    // Every record of every take (older and current) is freed.
    void takes_free();
};

// The address of value (channel, control), both 1-based, unchecked.
inline FLOAT32* midi_value_address(c_midi_data* record, INT32 channel, INT32 control)
{
    return &record->values[channel - 1][control - 1];
}

// The four stores and the banks (built at start in this order, destroyed in
// the reverse order).
extern c_midi_data midi_store_a;
extern c_midi_data midi_store_b;
extern c_midi_data midi_store_out;
extern c_midi_data midi_store_live;
extern c_midi_data midi_banks[MIDI_BANK_NB];
// The global patch list, applied after the live store's; scripts add to it.
extern midi_patch_list midi_patches_global;

// The record of a bank number: the live store for a negative one, null above
// 999.
c_midi_data* midi_bank_record(INT32 bank);

// The current bank's take (g_midi.bank_current): its duration in seconds,
// and the part played in percent, truncated, at most 99 (0 when the
// duration is not positive). Any thread; a torn read shows a figure of the
// frame before.
FLOAT32 midi_bank_sequence_duration();
INT32 midi_bank_sequence_percent();

// The MIDI data lock (recursive: the value road runs inside bank operations
// and take playback that hold it already).
std::recursive_mutex& midi_data_mutex();

// ---------------------------------------------------------------- state

// The MIDI log switches (the MIDI object's verbose parameters).
struct midi_verbose_switches {
    bool master = false;
    bool display_date = false;
    bool display_time = false;
    bool display_count = false;
    bool display_channel = true;
    bool velocity_master = false;
    bool noteon = false;
    bool velocity = false;
    bool noteoff = false;
    bool program_change = false;
    bool control_change = false;
    bool read_bank = false;
    bool event = false;
    bool low_in = false;            // every input message in hexadecimal
    bool low_out = false;           // every short output message in hexadecimal
    bool aftertouch_poly = false;
    bool aftertouch_channel = false;
    bool pitchbend = false;
    bool system = false;            // the system messages (clock, start, stop ...)
    bool midi_timecode = false;     // a completed time code sets the system text
    bool midi_clock = false;
    bool out_callback = false;      // the output's open, close and done events
};

// The rows of the MIDI objects' "recording..." group: the current bank's
// sequence as the update shows it, and the requests (play and stop are
// served by the update; record, clear and loop are stored and shown).
struct midi_recording_rows {
    INT32 number = 0;        // events in the current bank's sequence
    FLOAT32 duration = 0;    // its duration, seconds
    UINT32 status = 0;       // 0..5, "Stopped" .. "Playing and recording"
    FLOAT32 time = 0;        // its play time, seconds
    bool rec_trigger = false;
    bool play_trigger = false;
    bool stop_trigger = false;
    bool clear_trigger = false;
    bool loop = false;
};

// Process-wide selection, recorder and auto state. Written by the view
// thread (parameters, update) and by the value road under the data lock.
struct midi_context {
    INT32 bank_current = -1;       // the bank loads, saves and the crossfade use
    INT32 bank_cur = 0;            // requested bank (parameter), 0..999
    INT32 bank_direct_start = 1;   // first controller of every copy
    INT32 bank_direct_stop = 128;  // last controller of every copy
    bool bank_direct = false;      // selecting a bank loads it
    bool bank_load_trig = false;
    bool bank_store_a_trig = false;
    bool bank_store_b_trig = false;
    bool bank_a_save_trig = false;
    bool bank_b_save_trig = false;
    INT32 typed_bank = 0;          // the bank number typed on a surface (0..999)
    INT32 event_channel = 0;       // last event pair
    INT32 event_control = 0;
    INT32 touched_channel = 0;     // last touched pair (channels 1..15)
    INT32 touched_control = 0;
    // Recorder (the MIDI object's flags and requests).
    bool recording = false;
    bool playing = false;
    bool paused = false;
    bool looping = false;
    bool request_record = false;
    INT32 request_record_date = 0;
    bool request_stop = false;
    bool request_play = false;
    bool request_rewind = false;
    bool request_loop = false;
    bool request_clear = false;
    // Auto patch, depatch and connect.
    bool auto_patch_armed = false;
    INT32 auto_patch_channel = 0;
    INT32 auto_patch_control = 0;
    bool auto_depatch_armed = false;
    bool auto_connect_armed = false;
    // A completed auto connect waiting for the view thread.
    bool auto_connect_pending = false;
    INT32 auto_connect_channel = 0;
    INT32 auto_connect_control = 0;
    midi_verbose_switches verbose;
    // The control surfaces' button rows a..d that work on controls 1..8
    // whatever the slice (the surface's but_global_a..d, every port's).
    bool but_global[4] = {};
    midi_recording_rows recording_rows;
    FLOAT32 timecode_offset = 0;   // added to the received time code
    FLOAT32 timecode = 0;          // offset + received time code, seconds (update)
    INT32 log_count = 0;           // running count of MIDI log lines
    INT32 log_date_origin = 0;     // ms, the MIDI start
};
extern midi_context g_midi;

// Brings the whole store back to its start state: values 0, names and
// patch lists empty, takes freed, selection and auto state reset, notes and
// the input patch table cleared. For a new run and the tests.
void midi_store_reset();

// Now on the program clock, in milliseconds (truncated).
INT32 midi_now_ms();
// The system's millisecond tick count: milliseconds since the system
// started (the steady clock), a 32-bit count that wraps. Any thread.
INT32 midi_system_tick_ms();

// ---------------------------------------------------------------- value road

// Writes the live store and everything that follows (patches, take, network
// echo, auto connect, auto patch and depatch). False, with an error line,
// for a channel outside 1..16 or a control outside 1..512 (inside an
// osc_peer_scope, a peer error of its sender).
bool midi_set_control(INT32 channel, INT32 control, FLOAT32 value, INT32 date, bool record, bool send);
// The same, then the "CONTROL" log line when the switches ask.
bool midi_set_control_logged(INT32 channel, INT32 control, FLOAT32 value, INT32 date, bool record, bool send);
// Channel clamped to 1..16, control to 1..512; channel 16 reads the live
// store, 1..15 the output store.
FLOAT32 midi_get_control(INT32 channel, INT32 control);
// The traxs' read: with midi_done_with_neat, channels 1 and 2 read the neat
// devices (0 when missing) and others 0; otherwise midi_get_control.
FLOAT32 midi_get_control_trax(INT32 channel, INT32 control);
// count values from (channel, first) on, each read as midi_get_control.
void midi_get_controls(INT32 channel, INT32 first, INT32 count, FLOAT32* out);
// Value n (1-based) of neat device 0 or 1; null while the devices are not
// plugged (reads then give 0). Set by the devices.
extern FLOAT32 (*midi_neat_value)(INT32 device, INT32 n);

// ---------------------------------------------------------------- records

// dst controllers first..last of all 16 channels take src's; nothing when
// first > last (the range is clamped to 1..512).
void midi_copy_range(const c_midi_data* src, c_midi_data* dst, INT32 first, INT32 last);
void midi_copy_channel_range(const c_midi_data* src, c_midi_data* dst, INT32 channel, INT32 first, INT32 last);
// out = a + x * (b - a) per value, one fused multiply-add each.
void lerp_floats(FLOAT32* out, const FLOAT32* a, const FLOAT32* b, FLOAT32 x, INT32 n);
void midi_interpolate_channel(c_midi_data* out, const c_midi_data* a, const c_midi_data* b, FLOAT32 factor,
                              INT32 channel);
namespace midi_data {
// Channels 1..15 of out = live + factor * (bank - live); out's patch list
// becomes the live one's when out is not live.
void bank_interpolate(c_midi_data* out, const c_midi_data* live, const c_midi_data* bank, FLOAT32 factor);
}  // namespace midi_data
// The per-frame output store: the crossfade with the current bank, or an
// exact copy of the live store for a factor of 0 (or not a number).
void midi_apply_interpolation(FLOAT32 factor);

// Hands channels 1-6, 9 and 10 of a record (512 values each) to the network
// hub's MIDI output (date 0); midi_send_channel one channel.
void midi_send_bank(const c_midi_data* record);
void midi_send_channel(const c_midi_data* record, INT32 channel);
// The network echo of one value: to the hub's MIDI output when the hub
// exists and is active.
void midi_net_send(INT32 what, INT32 channel, INT32 number, FLOAT32 value, INT32 date);

// Trigger helpers of keys and buttons.
void midi_toggle_bank_direct();
void midi_ask_bank_load();
void midi_ask_save_a();
void midi_ask_save_b();

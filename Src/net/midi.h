#pragma once
// c_midi: the MIDI object of the tree ("midi", label "Midi", extension
// "midipref"), made by the device start-up. Its 395 parameters bind the
// process-wide bank selection, the recorder, the log switches and its
// control surface; its per-frame update selects the requested bank, runs the
// bank triggers and the recorder, and crossfades the output store through
// the surface. Each object is one pair of MIDI devices (input and output)
// opened by index, with the decoding of the input into the MIDI store, the
// output of short and system-exclusive messages, and the raw recording and
// replay of the input with its files (net/midi_port.cpp, net/midi_raw.cpp).
// View thread, except the input callback and on_message, which run on the
// input's thread under the MIDI input lock (midi_input_mutex).
#include <atomic>
#include <cstdio>

#include "base/mutex.h"
#include "base/o_str.h"
#include "base/types.h"
#include "net/mackie.h"
#include "object/obj_ui.h"
#include "object/param.h"

class c_midi_data;
namespace midi_device {
struct input;
struct output;
}  // namespace midi_device

// One raw record: the time in milliseconds and the short message as
// received (status in the low byte, then data 1, data 2, a fourth byte).
struct midi_raw_record {
    INT32 time;
    UINT32 message;
};
// A raw buffer holds this many records; a recording at most one less.
constexpr INT32 MIDI_RAW_BUFFER_NB = 262144;
constexpr INT32 MIDI_RAW_RECORD_MAX = MIDI_RAW_BUFFER_NB - 1;

// Raw record files: "%d; %8x" lines (sequencer.data) and "Date %d Hex %8x"
// lines (an object's .data file). The readers stop at the first line that
// does not match or when room records are read (the rest refused with an
// error line); each gives the count read or written.
INT32 midi_write_records(FILE* file, const midi_raw_record* records, INT32 count);
INT32 midi_read_records(FILE* file, midi_raw_record* records, INT32 room);
INT32 midi_write_dated_records(FILE* file, const midi_raw_record* records, INT32 count);
INT32 midi_read_dated_records(FILE* file, midi_raw_record* records, INT32 room);

// The lock every input callback holds while it decodes (all MIDI objects).
qvk::c_mutex& midi_input_mutex();
// The received time code in seconds (written by the input thread).
extern std::atomic<FLOAT32> midi_timecode_received;

class c_midi : public c_obj_ui {
public:
    explicit c_midi(c_factory_base* factory = get_factory());
    ~c_midi() override;
    // Registry name "midi", label "Midi", extension "midipref"; its super
    // factory is the abstract factory of c_obj_ui.
    static c_factory_base* get_factory();
    // The 395 rows of the parameter table, in order.
    static const c_param_def* param_table();
    static constexpr INT32 PARAM_NB = 395;

    void param_bind() override;
    void param_attach() override;
    void update() override;
    // Every parameter that is neither locked nor kept out of the reset goes
    // back to its initial value before an existing file is read.
    INT32 load_from_existing_file(C_PCHAR fname) override;
    // "# " + the object's name + " " + the line.
    void print(C_PCHAR format, ...) override QVK_PRINTF(2, 3);

    // Bank operations on the process-wide records.
    void set_bank(INT32 bank);
    void ask_bank_next();
    void ask_bank_prev();
    void load_bank();
    void store_a();
    void store_b();
    void save_a_to_bank();
    void save_b_to_bank();
    void freeze_interpolation();
    // Ends recording: the recorder's recording flag goes off.
    void recording_end();

    // Recorder requests of the control surface's buttons: record (a record
    // while recording empties the take first; recording starts at date),
    // and stop (while recording the end marker is recorded at date first).
    void ask_record(INT32 date);
    void ask_stop(INT32 date);

    // The recorder's step of the update (requests, then playback of the
    // due records of the current bank) and the status it shows.
    void recorder_step();
    UINT32 recorder_status() const;

    // ------------------------------------------------ ports (net/midi_port.cpp)
    // Print the device list; the device count.
    INT32 list_in_devices();
    INT32 list_out_devices();
    // Open one side on a device index; nothing when it is open already.
    void open_in(INT32 index);
    void open_out(INT32 index);
    // The wanted device when its index is below the count; else the count
    // message and, unless forced, the side is no longer wanted.
    void open_in_wanted();
    void open_out_wanted();
    // Close one side; nothing when it is closed. Not under the input lock.
    void close_in();
    void close_out();
    // status | data1 << 8 | data2 << 16 to the output; nothing sent while
    // it is closed. View thread.
    void send_short(UINT32 status, UINT32 data1, UINT32 data2);
    // A system-exclusive message; 0 when sent or when the output is closed,
    // else the error number.
    INT32 send_sysex(const UINT8* buffer, INT32 length);
    // A note-on on channel 4 from the application's two test values.
    void send_test_note();
    // Decodes one input message with its date (ms). The input thread (under
    // the input lock) or the view thread (replay).
    void on_message(UINT32 message, INT32 date);
    // The device layer's callback (instance = the object).
    static void in_proc(void* instance, UINT32 kind, UINT32 word, UINT32 date);
    // An event of the output (midi_device::OUT_OPEN ..): its line under
    // verbose_out_callback. Called where the output opens, closes and sends
    // a system-exclusive message.
    static void out_proc(void* instance, UINT32 kind);
    void print_mmsys_error(INT32 error);
    // The log line of the system-message text buffer after the prefix.
    void print_event(INT32 channel, INT32 date);
    void reset_channel_filter();
    // bank_name and the Out values follow the bank and the monitored windows.
    void rebind_views();
    // The sites of the bank name row (the name of the bank asked now) and
    // of the 8 x 16 value rows of the out groups (the live value of the
    // group's channel and control as they are now; the key is group times
    // 16 plus k): found at each use, so that a bank or group changed by any
    // route is what the rows show.
    static const param_site_kind bank_name_site;
    static const param_site_kind out_value_site;
    // The system-message text (the time code and system log lines).
    char sys_text[256] = {};

    // ------------------------------------------------ raw recording (net/midi_raw.cpp)
    // Appends (date - origin, message); "MIDI recording buffer overflow"
    // when the recording is full. Input thread under the input lock.
    void record_message(UINT32 message, INT32 date);
    // Log counter, date origin and the program clock restart; recording and
    // playing start as allowed.
    void time_reset(INT32 origin);
    // Stops recording (asking "Keep recording ?") and playing. View thread.
    void stop_record();
    void start_record();
    void start_play();
    void stop_play();
    void swap_buffers();
    void alloc_buffers();
    void free_buffers();
    // Replays the due records through on_message. View thread.
    void play_due();
    // "sequencer.data": the record buffer written or read.
    void save_sequencer();
    void load_sequencer();
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;

    midi_raw_record* record_buf = nullptr;
    midi_raw_record* play_buf = nullptr;
    INT32 record_nb = 0;
    INT32 play_nb = 0;
    INT32 play_pos = 0;
    // A MIDI stop or continue (stop_asked) or start (start_asked with its
    // date) received by the input thread, served by the view thread.
    std::atomic<bool> stop_asked{false};
    std::atomic<bool> start_asked{false};
    std::atomic<INT32> start_asked_date{0};

    // ------------------------------------------------ parameters
    bool in_active = false, in_force = false, in_open_trig = false, in_close_trig = false, in_open = false;
    INT32 in_device = -1;
    bool out_active = false, out_force = false, out_open_trig = false, out_close_trig = false, out_open = false;
    INT32 out_device = -1;
    bool skip_close_on_exit = false, close_do_unprepare = true;
    c_mackie mackie;
    INT32 seq_cur = 0;
    bool trigger_start = false, trigger_stop = false, trigger_save = false, trigger_load = false;
    bool record_allow = false, record_on = false, play_allow = false, play_on = false;
    bool filter_active = false, filter_program_change = true, filter_control_change = true;
    bool allow_nrpn = false;
    bool channel_all = false;
    bool channel_on[16] = {};
    bool patch_control_csv = false;
    UINT32 channel_dst[16] = {};
    INT32 control_id_offset[16] = {};
    FLOAT32 control_factor[16] = {};
    INT32 date = 0;
    INT32 out_channel_ui[8] = {};
    INT32 out_control_ui[8] = {};

    // The values of the Out groups (16 per group) and `bank_name` are bound
    // to the live store and the requested bank once the parameters are made,
    // at each attach and at each update; until then to these, so that making
    // an object (which sets every row to its initial value) never writes the
    // process-wide store.
    FLOAT32 out_values_unbound[8][16] = {};
    o_str bank_name_unbound;
    bool views_bound = false;

    // ------------------------------------------------ port state
    INT32 in_open_index = -1;
    INT32 out_open_index = -1;
    midi_device::input* hmidiin = nullptr;
    midi_device::output* hmidiout = nullptr;
    UINT8* out_buffer = nullptr;        // 1024 bytes while the output is open
    UINT8 out_channel = 0;              // zero-based channel of the last composed message
    INT32 nrpn_state = 0, nrpn_number = 0, nrpn_data = 0;
    // Time-code assembly (input thread).
    struct mtc_assembly {
        bool complete = false;
        INT32 rate = 0, frames = 0, seconds = 0, minutes = 0, hours = 0;
    } mtc;

private:
    void port_side_step(bool input);
};

// The process-wide MIDI objects made by the device start-up (at most 26).
constexpr INT32 MIDI_OBJECT_NB = 26;
extern c_midi* midi_objects[MIDI_OBJECT_NB];
// The per-frame step of the MIDI state: the update of every MIDI object
// from entry 0 to the first empty one, the crossfade with factor 0 when
// none of them is active (or there is none), then a pending auto connect.
// View thread.
void midi_frame_update();

// The 64 MIDI slices the objects link to, served by the devices once they
// made the set: slice k (0..63, null while there is none), and the set's
// load and save under a base name (nothing while unset).
struct midi_slice_service_rec {
    c_obj_ui* (*get)(INT32 k) = nullptr;
    void (*load)(C_PCHAR base) = nullptr;
    void (*save)(C_PCHAR base) = nullptr;
};
extern midi_slice_service_rec midi_slice_service;

// The application's test values Dummy_INT32_1 (n = 0) and _2 (n = 1) read
// by the test note; 0 while unplugged. Set by the devices at start.
extern INT32 (*midi_app_test_value)(INT32 n);
// The starting preference start_with_dmx (MIDI is refused with the DMX);
// null (off) until the devices plug it.
extern const bool* midi_start_with_dmx;

// The "Midi Verbose" switch (verbose_master).
void midi_verbose_flip();
void midi_verbose_set(bool on);
// Gives the parameter focus to each MIDI object of the table.
void midi_focus_all();
// Reads the input patch table from fname + ".midi_control_patch.csv".
void midi_read_patch_csv_wrap(C_PCHAR fname);

#pragma once
// c_midi: the MIDI object of the tree ("midi", label "Midi", extension
// "midipref"), made by the device start-up. Its 395 parameters bind the
// process-wide bank selection, the recorder, the log switches and its
// control surface; its per-frame update selects the requested bank, runs the
// bank triggers and the recorder, and crossfades the output store through
// the surface. Its MIDI ports (devices, input decoding, output) come with
// the port code. View thread only, except where a member says otherwise.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_midi_data;

// The control surface driven over a MIDI object: the settings the MIDI
// object's parameters show and the bank crossfade it computes each frame.
class c_mackie {
public:
    // Controller kinds (the `Midi_controller` parameter).
    enum kind : UINT32 { CS32_by_JLCooper = 0, Regular = 1, MCU_By_Mackie = 2, BCF2000_by_Behringer = 3 };

    UINT32 controller = Regular;
    bool bank_interpolate_allow = true;
    bool master = false;
    o_str mess;
    INT32 control_offset = 0;
    bool fader_shift = false;
    bool vpot_shift = false;
    bool but_global[4] = {};
    bool verbose = false;
    FLOAT32 fader_sensitivity = 1.0f;
    FLOAT64 fader_change_interval = 0.2;
    bool fader_contact[9] = {};
    // The display text (the current bank's name with the MCU), the load
    // flag and the load time (program seconds of the last load or freeze).
    o_str display_text;
    bool loaded = false;
    FLOAT64 load_time = 0;
    // The crossfade was non-zero at the last update.
    bool factor_on = false;

    // The crossfade factor of the surface: with the MCU, interpolation
    // allowed and midi_done_with_neat off, min(1, 1.1 v - 0.05) for the live
    // channel 16 controller 63 value v (0 when that is not above 0); else 0.
    FLOAT32 bank_factor() const;
    // Each frame: the factor goes to midi_apply_interpolation.
    void update();
    // A bank load or freeze happened at that program time.
    void set_loaded(FLOAT64 seconds);
};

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

    // ------------------------------------------------ parameters
    bool in_active = false, in_force = false, in_open_trig = false, in_close_trig = false, in_open = false;
    INT32 in_device = -1;
    bool out_active = false, out_force = false, out_open_trig = false, out_close_trig = false, out_open = false;
    INT32 out_device = -1;
    bool skip_close_on_exit = false, close_do_unprepare = true;
    INT32 number = 0;
    FLOAT32 duration = 0;
    UINT32 status = 0;
    FLOAT32 time = 0;
    bool rec_trigger = false, play_trigger = false, stop_trigger = false, clear_trigger = false, loop = false;
    c_mackie mackie;
    INT32 slice_index = 0;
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
    FLOAT32 timecode_offset = 0, timecode = 0;
    INT32 date = 0;
    INT32 out_channel_ui[8] = {};
    INT32 out_control_ui[8] = {};
    bool verbose_low_in = false, verbose_low_out = false, verbose_out_callback = false;
    bool verbose_aftertouch_poly = false, verbose_aftertouch_channel = false, verbose_pitchbend = false;
    bool verbose_system = false, verbose_midi_timecode = false, verbose_midi_clock = false;

    // The values of the Out groups (16 per group) and `bank_name` are bound
    // to the live store and the requested bank at each update; until then to
    // these, so that making an object never writes the process-wide store.
    FLOAT32 out_values_unbound[8][16] = {};
    o_str bank_name_unbound;

private:
    void out_groups_bind();
};

// The process-wide MIDI objects made by the device start-up (at most 26).
constexpr INT32 MIDI_OBJECT_NB = 26;
extern c_midi* midi_objects[MIDI_OBJECT_NB];
// The per-frame step of the MIDI state: the update of every MIDI object
// from entry 0 to the first empty one, the crossfade with factor 0 when
// none of them is active (or there is none), then a pending auto connect.
// View thread.
void midi_frame_update();

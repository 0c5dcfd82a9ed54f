#pragma once
// Traxs as the object model sees them: a trax (c_trax) is an object that
// produces a value over time and takes one in; a traxs group (c_traxs)
// holds a fixed number of traxs, made on first use and numbered from 01.
// Connections (object/connex.h) join a trax and a parameter.
//
// Trax naming: a trax's header parameter is named with the first three
// characters of its group's name, "T", its number (index + 1) as two digits,
// two spaces, "None" and two spaces ("GloT03  None  " for the third trax of
// "Global Traxs"); the parameter file writes its references from that name.
//
// Also the process-wide pointers through which the parameter-file reader
// resolves trax references: the application object and its global traxs
// group ("G"), the layers group being loaded ("L") and the module being
// loaded ("M"), and the current module. View thread only.
#include <vector>

#include "base/o_str.h"

#include "object/obj_link.h"
#include "object/obj_ui.h"

class c_averager;
class c_connex;
class c_traxs;

// The low-pass filter of a three-component trax: out = k x previous out +
// (1 - k) x value, per component; a change of k keeps the outputs.
struct trax_flux {
    double state[3] = {0, 0, 0};
    double out[3] = {0, 0, 0};
    double k = 0;
    void set_factor(double f);
    void put(const FLOAT32 v[3]);
};
class c_param;

// One recorded pair of the event buffer: trax clock, raw value.
struct trax_event {
    FLOAT32 time;
    FLOAT32 value;
};

class c_trax : public c_obj_ui {
public:
    explicit c_trax(c_factory_base* factory = get_factory());
    ~c_trax() override;
    // Registry name "trax", label "Trax", file extension "trax".
    static c_factory_base* get_factory();
    void update() override;
    void draw() override;
    // The trax's symbol in the cell drawing: a flat box of side size and
    // height size / 10 around the origin. GL context current.
    void draw_cell(FLOAT32 size) override;
    void param_init_done() override;
    void param_bind() override;
    void param_attach() override;
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;
    // Opening the `Fn` row shows the type menu for this trax.
    bool param_action(c_param* param, INT32 code) override;
    C_PCHAR get_comment() const { return Comment.c_str(); }

    static constexpr INT32 EVENTS_NB = 21000;
    static constexpr INT32 DIM3_FIRST = 185;

    // The per-frame computation (run by update while active).
    void compute_fn_1d();
    // Writes text_result to the text targets (0 to the others).
    void write_text_result(c_param* header);
    // The three-component computation (types 185 to 229).
    void compute_fn_3d(c_param* header);
    // Slot index and the two digits of the header name.
    void set_slot(INT32 slot, C_PCHAR prefix);
    // Rebuilds the header name: kind, number, the counts of inputs ("i")
    // and driven parameters ("o"), and the description.
    void update_param_header();
    void param_update_flags() override;
    // The trax description: network and output labels, the type and its
    // arguments.
    void make_description(o_str& out) const;

    // Event buffer and recording; the data file is the parameter file's
    // name + ".data". 0, or -1 on failure.
    bool events_alloc();
    INT32 load_data(C_PCHAR fname);
    INT32 save_data(C_PCHAR fname);
    void record_start();
    void record_stop();
    void record_end();
    void rewind(bool start);

    // The k-th input that takes part (0-based), null when none.
    c_param* get_input(INT32 k) const;
    INT32 get_input_nb() const;
    void make_midi_controller(INT32 channel, INT32 control);
    void make_net_receiver();

    // ---- fields (a field holding a parameter's value carries its name)
    INT32 type_cached = -1;
    INT32 Fn = 2;
    INT32 Output = 5;
    FLOAT32 Threshold = 0.5f;
    double Freq = 1;
    double Phase = 0;
    double phase_acc = 0;
    double phase_internal = 0;
    double random_phase_next = -1.0;
    FLOAT32 Ease_before = 0;
    double clock_last = 3.4028234663852886e38;
    double clock_step = 0;
    FLOAT32 Ease_after = 0;
    bool trig_state[3] = {false, false, false};
    bool Restart_trig = false;
    bool recording = false;
    bool in_active[8] = {true, true, true, true, true, true, true, true};
    INT32 Channel = 1, Control_id = 1, Channel_bis = 1, Control_id_bis = 1;
    FLOAT32 Min = 0, Max = 1, Offset = 0, Gain = 0.5f, Bias = 0.5f, Round = 0;
    INT32 index = 0;
    INT32 Limit = 0;
    FLOAT32 Limit_min = 0, Limit_max = 1;
    FLOAT32 out_fn_value = 0, out_0 = 0, out_1 = 0, out_2 = 0;
    FLOAT32 raw_last[3] = {0, 0, 0};
    INT32 out_selector[3] = {1, 2, 3};
    FLOAT32 Filter = 0;
    const char* text_result = nullptr;
    o_str Format, Comment, Name;
    INT32 net_out = 0, net_channel_id = 0, max_out = 0, max_channel_id = 1, max_control_id = 1;
    INT32 draw_mode = 0;
    FLOAT32 draw_red = 1, draw_green = 1, draw_blue = 1, draw_alpha = 1, draw_line_size = 1;
    bool draw_fixed = false;
    FLOAT32 draw_factor = 1;
    INT32 dimension = 1;
    c_averager* history = nullptr;
    trax_flux* flux = nullptr;
    trax_event* events = nullptr;
    INT32 events_cursor = 0;  // play and record position
    INT32 events_nb = 0;
    c_connex* first_driven = nullptr;
    double change[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    char letter[2] = {0, 0};
    c_traxs* group = nullptr;  // the group holding the trax (set by the group)
};

class c_traxs : public c_obj_ui {
public:
    // A group named "Global Traxs", "Local Traxs" or "Module Traxs" of
    // `count` traxs.
    explicit c_traxs(C_PCHAR name = "Global Traxs", INT32 count = TRAXS_COUNT_DEFAULT,
                     c_factory_base* factory = get_factory());
    ~c_traxs() override;
    // Registry name "traxs", label "Traxs", file extension "traxs".
    static c_factory_base* get_factory();

    static constexpr INT32 TRAXS_COUNT_DEFAULT = 32;

    // The trax at index i, made (and named) on first use; i < 0 or not below
    // the count: box_error "Index out of range, can't get trax %d" and null.
    c_trax* get(INT32 i);
    INT32 get_nb() const { return static_cast<INT32>(_trax_ids.size()); }
    // Sizes the group once: its n empty slots and its n rows "T01" ... from
    // the table shared by every group. The same count again does nothing; a
    // group already sized says so and keeps its slots.
    virtual void set_nb(INT32 n);
    // The trax at index i when it was made, else null; outside the range:
    // "Index out of range, can't get trax %d" as an error line.
    c_trax* find(INT32 i) const;
    // Unplugs every connection the group's traxs drive (their out lists);
    // what feeds them stays.
    void unplug_all();
    // Plugging: the first empty slot's trax drives the parameter / the trax
    // of slot i drives it / the parameter feeds the trax of slot i. A place
    // holder (None, Group) and, for driving, a locked parameter are refused
    // with a message in the group's error box; null then, or when no slot
    // is free ("can't find a free trax.").
    c_trax* plug_out_free(c_obj_ui* owner, c_param* p);
    c_trax* plug_out(INT32 i, c_obj_ui* owner, c_param* p);
    c_trax* plug_in(INT32 i, c_obj_ui* owner, c_param* p);
    // Exchanges the traxs of the 1-based slots a and b and renumbers them;
    // false when either is outside 1 .. count.
    bool swap(INT32 a, INT32 b);
    // Unplugs and deletes every trax; gives count + 1.
    INT32 delete_all();
    // Once a frame: nothing while traxs_update_allowed is off; otherwise
    // stores the MIDI offsets and updates every trax.
    void update(INT32 channel_offset, INT32 control_offset);
    void update() override { update(0, 0); }
    void draw() override;
    // Its symbol in the cell drawing: a cube of the given size.
    void draw_cell(FLOAT32 size) override;
    // Before the parameter list shows the group: each trax refreshes its
    // header, and the row of its slot takes the header's name and type, shows
    // its connection lists and its value, and opens the trax (an empty slot's
    // row is "T" and its number again, of no type, value or connection,
    // opening nothing).
    void param_update_flags() override;
    INT32 load_do_before(C_PCHAR fname) override;
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_before(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;
    // The file of slot s: the group's file name without extension + ".NN.trax".
    void make_slot_fname(o_str& out, C_PCHAR group_fname, INT32 s) const;

    INT32 midi_channel_offset = 0;
    INT32 midi_control_offset = 0;

    // Writes the name of trax i into out: group prefix, "T", number, "  None  ".
    void make_trax_name(o_str& out, INT32 i) const;

private:
    std::vector<UINT32> _trax_ids;  // object ids; 0 until made
};

// The application object (null until it exists) and its global traxs group
// (null until made). Set by the application object.
extern c_obj_ui* traxs_app_object;
extern c_traxs* traxs_global;

// The layers group and the module being loaded (null outside their loads,
// and once deleted: a load may delete them),
// and how their traxs groups are reached (null while the module tree has not
// set them: the groups are then absent).
extern c_obj_link<c_obj_ui> layers_being_loaded;
extern c_obj_link<c_obj_ui> module_being_loaded;
extern c_traxs* (*layers_get_traxs)(c_obj_ui* layers);
extern c_traxs* (*module_get_traxs)(c_obj_ui* module);

// The module being loaded, saved or edited (null when none); set_fname only
// tests whether it is set.
extern c_obj_link<c_obj_ui> module_current;

// Whether the traxs last given the focus are a layers group's (the Local
// Traxs) rather than a module's or the module list's; off at start.
extern bool traxs_focus_on_layers;

// True for a live object whose factory is the trax factory.
bool is_trax(const c_obj_ui* obj);

// The MIDI offsets of the group being updated (the MIDI types add them).
extern INT32 traxs_midi_channel_offset;
extern INT32 traxs_midi_control_offset;

// The shaping steps of the trax pipeline (tree/trax_compute.cpp): the Limit
// modes (0 No ... 7 absolute then bounce) between a and b, and the gain then
// bias curves (0.5 = no change).
FLOAT32 trax_limit(INT32 mode, FLOAT32 v, FLOAT32 a, FLOAT32 b);
FLOAT32 trax_gain_bias(FLOAT32 v, FLOAT32 g, FLOAT32 b);

// The frame's switches as the render pass keeps them, set by tree_plug
// (null: the traxs update and their clock reads 0): traxs_update_allowed
// and trax_time of render/frame_pass.h.
extern const bool* traxs_update_allowed_ref;
extern const FLOAT32* trax_time_ref;

// Sources and outputs of other subsystems, set at start by the subsystems
// that own them (null while they are absent: the MIDI types then read 0 and
// nothing is sent).
// The MIDI controller value of (channel, control) as the traxs read it.
extern FLOAT32 (*trax_midi_control_read)(INT32 channel, INT32 control);
// Sends a trax's value as a MIDI controller (channel and control 1-based).
extern void (*trax_midi_send)(INT32 channel, INT32 control, FLOAT32 value);
// The network's side (set by the network when it exists): whether it runs
// and this machine is the master, queueing a trax value (channel, id) and a
// MAX/MSP controller (channel, controller). Null: nothing is sent.
extern bool (*trax_net_running)();
extern bool (*trax_net_is_master)();
// Whether the network object exists (running or not); null: it does not.
extern bool (*trax_net_exists)();
extern void (*trax_net_send_value)(INT32 channel, INT32 id, FLOAT32 value);
extern void (*trax_max_send)(INT32 channel, INT32 controller, FLOAT32 value);

// Shows a context menu (by its id) as the popup at the cursor; set by the
// application core at start (null: the type menu is built but not shown).
extern void (*trax_menu_popup)(INT32 menu_id);

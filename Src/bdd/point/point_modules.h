#pragma once
// The point, particle and voxel module classes whose work comes with their
// own code (strokes, voxels, particles, points, point networks, arrays,
// boxes): what a new object holds and what destroy releases; until their
// code lands each keeps the module base's update and draw. Also the list of
// every class of this folder, building it registers them. View thread only.
#include <cstdio>
#include <deque>
#include <map>
#include <vector>

#include "base/mutex.h"
#include "base/o_str.h"
#include "bdd/bdd_multiple.h"
#include "bdd/point/bdd_voxel.h"
#include "bdd/point/particle.h"
#include "bdd/point/placer.h"
#include "image/img_hold.h"
#include "object/obj_link.h"
#include "bdd/map_server.h"
#include "draw/stroke.h"
#include "math/rand.h"

#define BDD_POINT_CATALOGUE_MEMBERS(cls)                    \
    explicit cls(c_factory_base* factory = get_factory()); \
    ~cls() override;                                       \
    static c_factory_base* get_factory();                  \
    void param_bind() override;

// What the stroke module reads of the tablet, the keyboard and the render
// node above it; set by the program at start. A null entry reads as "no
// tablet", "CTRL up" or "nothing to switch".
struct bdd_stroke_services {
    // The pen samples the tablet handed over this frame (null, nb 0, when
    // there is no tablet).
    const st_tablet_point* (*samples)(INT32* nb) = nullptr;
    // The latest pen position, and the tablet area's width (its aspect
    // ratio) and height (1); false without a tablet.
    bool (*pen)(FLOAT32 xy[2]) = nullptr;
    bool (*area)(FLOAT64* width, FLOAT64* height) = nullptr;
    // CTRL is held now.
    bool (*ctrl_down)() = nullptr;
    // The current render node's overlay ("Top") state, and its restore.
    void (*top_push)() = nullptr;
    void (*top_pop)() = nullptr;
};
extern bdd_stroke_services bdd_stroke_service;

// Pen strokes from a tablet in 256 numbered datasets, each saved and loaded
// as a folder of stroke files beside the module's file (or in
// "dataset_dir"); edited by triggers and keys, drawn as lines or points
// whose width follows the pressure. View thread only.
class c_bdd_stroke : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_stroke)
    static constexpr INT32 PARAM_NB = 48;
    static constexpr INT32 DATASET_NB = 256;
    static constexpr INT32 ERR_NO_DATASET = 1029;

    void update() override;
    // Clears restart_trig, nothing else (the script function restart
    // reaches it as the object's reset).
    void restart() { restart_trig = false; }
    void reset() override { restart(); }
    void param_init_done() override {}
    INT32 load_do_after(C_PCHAR fname) override;
    void dealloc() override {}
    bool can_ui_intercept() override { return true; }
    bool set_ui_intercept(bool on) override
    {
        ui_intercept = on;
        return on;
    }
    bool is_ui_intercept(INT32, INT32, INT32) override { return ui_intercept; }
    bool do_key(INT32 key, UINT8 special, INT32 modifiers, INT32 x, INT32 y) override;
    bool ui_is_over() override { return false; }
    bool ui_mouse_down(FLOAT64&, FLOAT64&) override { return false; }
    void ui_mouse_move() override {}
    void ui_mouse_up(FLOAT64, FLOAT64) override {}
    void draw_multiple() override {}
    void draw_single() override;

    // n wrapped into 1 .. 256; a change selects that dataset (current null
    // while it has no strokes) and lifts the pen.
    void select_dataset(INT32 n);
    // The strokes of dataset n, or null; and made when missing.
    c_strokes_tablet* find_dataset(INT32 n);
    c_strokes_tablet* make_dataset(INT32 n);
    // The path of stroke 0 of dataset n with a run of `digits` (4 or 6)
    // stroke digits before ".csv"; false (out emptied) when "dataset_dir"
    // leads outside the user folders.
    bool make_dataset_path(o_str& out, const o_str& fname, INT32 n, INT32 digits);
    // 0 when loaded (the dataset's strokes replaced), ERR_NO_DATASET when its
    // first stroke file is missing or names ".nil".
    INT32 load_dataset(const o_str& fname, INT32 n, INT32 digits);
    // Writes dataset n as six-digit stroke files and removes the stale ones
    // and every four-digit one; nothing for a dataset without strokes.
    INT32 save_dataset(const o_str& fname, INT32 n);
    // stroke_nb, the drawn range, point_nb and duration from current.
    void refresh_info();

    bool pen_down = false;
    bool draw_move = false, draw_crosshair = false, draw_rectangle = false, stroking = false;
    INT32 stroke_nb = 0, point_nb = 0;
    FLOAT64 duration = 0;
    FLOAT32 size_base = 0, size_span = 0;
    FLOAT32 primitive_size_min = 0.5f, primitive_size_max = 10, primitive_size_factor = 1;
    bool erase_last_trig = false, erase_drawn_last_trig = false, erase_move_all_trig = false, erase_all_trig = false;
    bool erase_before = false, erase_drawn = false, erase_after = false, restart_trig = false;
    bool record = false, record_asked = false;
    FLOAT32 origin[3] = {0, 0, 0};
    FLOAT32 drag_origin[3] = {0, 0, 0};
    bool center_strokes_trig = false;
    c_strokes_tablet* current = nullptr;
    FLOAT32 move_color[4] = {1, 1, 1, 1};
    FLOAT32 move_color_grey = 1;
    bool verbose = false, ui_intercept = false;
    INT32 dataset_id = 1;
    INT32 current_id = -42;
    bool dataset_save_trig = false;
    o_str dataset_dir;
    // The strokes of every dataset by number, deleted with the module.
    c_map_server<INT32, c_strokes_tablet> datasets;
    o_str file_path;
    bool dragging = false;
    FLOAT32 drag_pen[2] = {0, 0};
    INT32 draw_method = 0;
    FLOAT32 draw_phase_begin = 0, draw_phase_end = 1;
    INT32 draw_stroke_begin = 0, draw_stroke_end = 0;

private:
    void record_samples();
    void run_erase_triggers();
};

class c_img_2d;

// The network side of the particle modules, set by the network folder at
// start; while null nothing is sent or received.
struct bdd_particle_net_services {
    // The hub exists and runs.
    bool (*running)() = nullptr;
    // The hub's largest block (blk_size_max).
    INT32 (*blk_size_max)() = nullptr;
    // One DATA block on link 0 with the channel word.
    void (*send)(UINT32 channel_word, const void* data, INT32 length) = nullptr;
    // The first received DATA block of the channel, copied into bytes and
    // given back; false when there is none.
    bool (*take)(INT32 channel, std::vector<UINT8>& bytes) = nullptr;
};
extern bdd_particle_net_services bdd_particle_net_service;

// The particle module: a fixed pool of particles emitted in a box from the
// point placer (or from another module's points), ageing, moving under
// forces inside a living box and dying; drawn as lines, points or quads or
// through the multiple node; sent and received as network records; mirrored
// into the current points module on request.
class c_bdd_particle : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_particle)
    static constexpr INT32 PARAM_NB = 186;
    static constexpr INT32 JITTER_TABLE_NB = 32768;
    static constexpr UINT32 NET_STATE = 0x11111111u;
    static constexpr UINT32 NET_KILL = 0x22222222u;
    static constexpr INT32 NET_STATE_BYTES = 68;
    static constexpr INT32 NET_KILL_BYTES = 8;
    static constexpr INT32 NET_BUFFER_BYTES = 65380;

    // The module that updated last; cleared when it goes.
    static c_bdd_particle* current;
    // Draws of get_random_point_and_speed (state 8 at start).
    static c_rand_lin pick_rand;

    // One more particle at the next update (nb_to_create_trig + 1), its
    // offset queued; the last queued is used first.
    void add_particle_at(const FLOAT32* offset);
    // The step: clock, pool, creation pass, motion, deformers, sort, feed.
    void update() override;
    // Outside the update pass: the current particle module only.
    void record_current() override;
    // The next step kills every particle and restarts the id counter (the
    // script function restart reaches it as the object's reset).
    void restart() { restart_trig = true; }
    void reset() override { restart(); }
    void param_attach() override;
    // The emission_bdd row shows the module emission_source holds.
    void attach_emission_row();
    void alloc() override;
    void dealloc() override;
    INT32 load_do_before(C_PCHAR fname) override;
    void draw_single() override;
    void draw_multiple() override;

    // The drawing list: sorted when sort_render is not "No" (and the sorted
    // list was made for that order), else living.
    const std::vector<c_particle*>& draw_list() const
    {
        return sort_render != 0 && sorted_for == sort_render ? sorted : living;
    }
    // The sorted list rebuilt from the living list for sort_render (the
    // draws call it when the order changed since the last update).
    void sort_living();
    // The instance size of entry draw_at of the drawing list at draw time t1:
    // from birth to death size with "render_size_life", plus the field term
    // of the particle's own field vector.
    void instance_size(size_t draw_at, FLOAT32 t1, FLOAT32* size) const;
    INT32 get_point_nb() override { return (INT32)living.size(); }
    // pos_draw of an entry of the drawing list; null outside it.
    FLOAT32* get_point_pt(INT32 index) override;
    // pos_draw of an entry of the drawing list; zeros and false outside it.
    bool get_point(FLOAT32* xyz, INT32 index) override;
    // As get_point; the id, 0 outside the list.
    INT32 get_point_and_id(FLOAT32* xyz, INT32 index) override;
    bool get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 time) override;

    // The pool for count slots when none exists; false when it can't be had.
    bool alloc_pool(INT32 count);
    // Kills the living, frees the pool and its buffers.
    void free_pool();
    // The feed and network notices of a death, then the alive bit cleared.
    void kill(c_particle& p);
    // Only in the id mode "from_index": slot id - 1 killed; false otherwise.
    bool kill_by_id(INT32 id);
    // The living list rebuilt: ageing, deaths, reuse and births.
    void creation_pass(INT32 count);
    // A particle born in the slot at birth time b; false when refused.
    bool born(INT32 slot, FLOAT32 birth, FLOAT32 end, bool reuse);
    void move();
    void wrap_randomize(c_particle& p, INT32 axis);
    void sort_and_feed();
    void build_jitter_table(INT32 count);
    void ensure_jitter_table();
    void net_write_kill(INT32 slot);
    void net_write_state(INT32 slot);
    void net_send_buffer();
    // One received block's records into the pool.
    void net_read_block(const UINT8* data, INT32 length, FLOAT32 end);

    c_particle_pool pool;
    std::vector<c_particle*> living;
    std::vector<c_particle*> sorted;
    INT32 sorted_for = 0;               // the order sorted was made for
    std::vector<INT32> sorted_at;       // the living index of each sorted entry
    std::vector<FLOAT32> queue;         // queued emission offsets, xyz each
    std::vector<FLOAT32> pos_buffer;    // 3 floats a slot: handed to the deformers
    std::vector<FLOAT32> field_buffer;  // 3 floats a living particle
    std::vector<FLOAT32> jitter;        // JITTER_TABLE_NB x 3 when made
    std::vector<UINT8> net_buffer;      // the records waiting to go
    INT32 net_used = 0;
    c_placer placer;
    // Found by name at each update; a link, since a script may delete it
    // before the draw.
    c_obj_link<c_obj_ui> emission_source;

    // clock
    FLOAT64 time_last = 3.4028234663852886e+38;
    FLOAT64 step_dt = 0;
    FLOAT32 step_dt_f = 0;
    // counts
    INT32 nb_allocated_real = 0, nb_active = 0, nb_alive = 0, id_counter = 0;
    FLOAT32 emit_fraction = 0;
    INT32 axis_u = 2, axis_v = 0;
    // what the jitter table was built from
    FLOAT32 jitter_built[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    INT32 jitter_built_axe = -42;
    // derived of the step
    FLOAT32 box_min[3] = {0, 0, 0}, box_max[3] = {0, 0, 0}, box_size[3] = {0, 0, 0};
    FLOAT32 emission_box[3] = {0, 0, 0};
    FLOAT32 emission_speed[3] = {0, 0, 0};
    FLOAT32 jitter_length = 0;
    FLOAT32 origin_prev[3] = {0, 0, 0}, origin_speed[3] = {0, 0, 0}, origin_speed_prev[3] = {0, 0, 0};
    FLOAT32 turb_offset[3] = {0, 0, 0}, turb_speed_coef[3] = {0, 0, 0}, turb_accel_coef[3] = {0, 0, 0};
    bool turb_axis[3] = {false, false, false};
    bool turb_on = false, accel_on = false, wind_on = false, offset_on = false;
    bool net_send_on = false, net_receive_on = false, feed_point_on = false;
    bool field_vectors_on = false, field_speed_on = false, field_acc_on = false, moved_by_deformer = false;
    // Held from the update to the draws and steps that follow it.
    c_img_hold<c_img_2d> emission_img;
    c_img_hold<c_img_2d> life_img;
    c_img_hold<c_img_2d> visibility_img;
    bool emission_img_ready = false, life_image_ready = false, visibility_ready = false;
    // drawing values
    FLOAT32 render_scale[3] = {1, 1, 1};
    bool render_scale_on = false;
    FLOAT32 size_start[3] = {1, 1, 1}, size_end[3] = {1, 1, 1};
    FLOAT32 cull_radius = 0.5f, size_life_bias = 0;
    bool model_list_on = false;
    FLOAT32 field_size[3] = {0, 0, 0};
    bool field_size_on = false;
    FLOAT32 sort_alpha_scale = 0;

    // --- parameters (table order)
    INT32 render_type = 0;
    FLOAT32 render_min_size = 0;
    bool restart_trig = false;
    INT32 nb_allocated = 512, nb_max = 128, nb_min = 0;
    FLOAT32 nb_by_sec = 128, nb_to_create_trig = 0;
    INT32 nb_living_now = 0;
    bool flow_continuous = false, regular = false;
    FLOAT32 life_time = 1, life_time_jitter = 0, life_time_jitter_gain = 0.5f, life_time_jitter_bias = 0.5f;
    INT32 id_generation = 0;
    o_str emission_bdd;
    bool emission_use_previous = false;
    FLOAT32 emission_origin[3] = {0, 0, 0};
    INT32 emission_axe = 1;
    FLOAT32 emission_box_size_u = 1, emission_box_size_v = 1, emission_box_size_axe = 1, emission_box_size_factor = 0;
    bool emission_image_use = false;
    INT32 emission_image_bind = 0;
    FLOAT32 emission_image_u_offset = 0, emission_image_v_offset = 0, emission_image_u_factor = 1,
            emission_image_v_factor = 1;
    bool emission_image_uv_clamped = false;
    FLOAT32 emission_speed_u = 0, emission_speed_v = 0, emission_speed_axe = 1, emission_speed_factor = 0;
    FLOAT32 emission_object_speed_factor = 1;
    bool emission_object_speed_interval = false;
    FLOAT32 emission_object_speed_interval_min = 0, emission_object_speed_interval_max = 1;
    FLOAT32 jitter_cone_angle = 0, jitter_speed_abs = 1, jitter_jitter = 0, jitter_jitter_gain = 0.5f,
            jitter_jitter_bias = 0.5f;
    INT32 jitter_vec_nb = 16384, jitter_seed = 8888;
    FLOAT32 jitter_factor_u = 1, jitter_factor_v = 1, jitter_factor_axe = 1;
    INT32 living_box_type = 0;
    FLOAT32 living_box_bounce_factor = 1;
    FLOAT32 living_box_center[3] = {0, 0, 0};
    FLOAT32 living_box_size[3] = {1, 1, 1};
    FLOAT32 living_box_size_factor = 1;
    bool move_on = true;
    FLOAT32 accel[3] = {0, 0, 0}, wind[3] = {0, 0, 0}, offset[3] = {0, 0, 0};
    bool field_speed = false, field_acc = false;
    FLOAT32 viscosity = 0, speed_max = 0;
    FLOAT32 turb_accel = 0, turb_speed = 0;
    bool turb_fractal_sum = true;
    FLOAT32 turb_freq = 1;
    INT32 turb_harm_nb = 1;
    FLOAT32 turb_gain = 0.5f, turb_bias = 0.5f;
    FLOAT32 turb_offset_xyz[3] = {0, 0, 0}, turb_factor[3] = {1, 1, 1};
    bool render_life_color = false;
    FLOAT32 render_life_color_ease_in = 0, render_life_color_ease_out = 0;
    INT32 render_life_image_bind = 0;
    bool render_life_color_map = false;
    FLOAT32 color_map_v = 0.5f, color_map_dv = 0.5f, color_map_alpha_gain = 0.5f, color_map_alpha_bias = 0.5f;
    bool render_map_interp = false;
    bool visibility_image = false;
    INT32 visibility_image_bind = 0;
    FLOAT32 visibility_image_u = 0.5f, visibility_image_v = 0.5f, visibility_image_u_factor = 1,
            visibility_image_v_factor = 1;
    bool visibility_uv_clamped = false;
    INT32 sort_render = 0;
    FLOAT32 sort_min = 0, sort_max = 0;
    bool sort_ease_color = false;
    FLOAT32 sort_color_begin = 0, sort_color_end = 0, sort_color_ease_in = 0, sort_color_ease_out = 0;
    bool clipping = true, render_line_smooth = false;
    FLOAT32 render_aperture = 1;
    bool render_size_life = false;
    FLOAT32 render_size_life_bias = 0.5f;
    FLOAT32 render_size_end_u = 1, render_size_end_v = 1, render_size_end_axe = 1, render_size_end_factor = 1;
    bool internal_def = true;
    FLOAT32 rotate_freq = 0, rotate_space_freq = 0;
    INT32 rotate_space_axe = 1;
    FLOAT32 rotate_id_factor = 0;
    FLOAT32 rotate_direction[3] = {1, 1, 1};
    FLOAT32 render_scale_u = 1, render_scale_v = 1, render_scale_axe = 1, render_scale_factor = 1;
    FLOAT32 render_field_size_u = 1, render_field_size_v = 1, render_field_size_axe = 1, render_field_size_facto = 0;
    bool close_active = false;
    FLOAT32 close_dist = 1;
    INT32 close_nb = 0;
    bool net_received = false, net_send = false;
    INT32 net_channel = 1, net_channel_sub = 1;
    INT32 special = 0;
    bool feed_bdd_point = false;
};

// gain(t, g) and bias(t, b): the two shaping curves of 0 .. 1.
FLOAT32 particle_gain(FLOAT32 t, FLOAT32 g);
FLOAT32 particle_bias(FLOAT32 t, FLOAT32 b);

// One sample of a dot: the position given, the filtered position and
// velocity (units per second), the speed and the value, the counter time.
struct st_dot_sample {
    FLOAT32 raw[3] = {0, 0, 0};
    FLOAT32 filtered[3] = {0, 0, 0};
    FLOAT32 velocity[3] = {0, 0, 0};
    FLOAT32 speed = 0;  // |velocity|, written by c_dot::update
    FLOAT32 value = 0;
    INT64 time = 0;     // program clock counter when added
    UINT8 moving = 0;   // the dot's moving state after this sample
};

class c_bdd_point;

// A tracked point: its samples (newest first) and its moving state.
struct c_dot {
    std::deque<st_dot_sample> samples;
    INT64 last_time = 0;   // counter of the last set_dot
    UINT8 moving = 0;
    INT32 start_count = 0;  // samples above speed_start_threshold while still

    // A sample at p with value: the filter of the module's settings, then
    // update.
    void add_sample(const c_bdd_point& module, const FLOAT32* p, FLOAT32 value);
    // Keeps sample_nb_max samples, the newest speed and the moving state.
    void update(const c_bdd_point& module);
    // Newest filtered position and speed, newest raw position and value;
    // zeros without a sample.
    void get_last_filtered(FLOAT32* pos, FLOAT32* speed) const;
    void get_last_raw(FLOAT32* pos, FLOAT32* value) const;
};

// The points module: dots given by id by other modules, scripts and the
// tracking file, filtered, analysed, drawn, sent as OSC text, read by traxs
// through sixteen slots. Its lock is held by update and the draws.
class c_bdd_point : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_point)
    static constexpr INT32 PARAM_NB = 62;
    static constexpr INT32 TRAX_SLOT_NB = 16;

    // The module that updated last; cleared when that module goes.
    static c_bdd_point* current;

    // --- dots (no lock)
    // A record (recycled or new) under id, replacing an entry there; id
    // takes the first empty trax slot.
    void new_dot(INT32 id);
    // A sample for dot id, made when missing; the DOT_ON or DOT line when
    // net_send is on.
    void set_dot(INT32 id, const FLOAT32* pos, FLOAT32 value);
    // The record to the free list, its trax slot cleared; "DOT_OFF" when
    // net_send is on, also for a missing id.
    void delete_dot(INT32 id);
    // Every record to the free list, the trax slots cleared; sends nothing.
    void reset_dots();
    // Position of the dot of trax slot (slot modulo 16): (FLT_MAX x 3)
    // without a current module, (k x 0.5 - 4, trax_default_y, 0) for an
    // empty slot, unchanged (after its line) for a missing dot.
    static void get_dot_pos(FLOAT32* out, INT32 slot, bool filtered);
    // Index of the first trax slot holding an id, -1 when none.
    INT32 find_trax_slot() const;
    // The time-to-live check of update: a stale dot resets all.
    void check_time_to_live();
    void analyse_dots();
    // origin + q x model scale.
    void shown(FLOAT32* out, const FLOAT32* q) const;

    // --- module operations
    void update() override;
    // Outside the update pass: the current points module only.
    void record_current() override;
    void param_attach() override;
    INT32 get_point_nb() override { return drawn_nb; }
    bool get_point(FLOAT32* xyz, INT32 index) override;
    bool set_point(INT32 index, const FLOAT32* xyz) override;
    bool get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 time) override;
    void draw_multiple() override;
    void draw_single() override;
    void dealloc() override;

    // Closes the tracking file when one is open, then opens `name` for
    // reading in text mode and reads it from its first block; false, after
    // "bdd_point, error opening tracking file", when it can't be opened (no
    // file is then open). "tracking_file" is left as it is either way.
    bool tracking_open(C_PCHAR name);
    void tracking_close();
    // After the parameters were loaded: opens "tracking_file" when it names
    // one (a file that can't be opened keeps its name); gives 0.
    INT32 load_do_after(C_PCHAR fname) override;
    using c_bdd_multiple::load_data_from_filename;
    // Kind 92 opens the file as the tracking file (the name is kept also
    // when it fails) and gives 0; any other kind gives ERR_TYPE_UNUSED.
    INT32 load_data_from_filename(C_PCHAR name, INT32 kind) override;

    // --- playback of the tracking file, at play times in seconds
    // One command line under the module lock.
    void do_dot_command(C_PCHAR line);
    // The update's turn of the player at counter time `now` (seconds): the
    // rewind trigger, a step while playing, a pause while not.
    void playback_turn(FLOAT64 now);
    // Plays every line up to the first time stamp after the play time.
    void play_step(FLOAT64 now);
    void play_stop();
    void play_rewind();
    void play_reset();
    void play_pause(FLOAT64 now);
    bool play_started = false, play_paused = false, play_ended = false;
    FLOAT32 next_stamp = 0;
    FLOAT64 play_start = 0, pause_start = 0;
    FLOAT32 pause_offset = 0;

    FILE* tracking_file = nullptr;
    o_str tracking_name;  // the "tracking_file" parameter

    qvk::c_mutex lock;
    std::map<INT32, c_dot*> dots;
    std::vector<c_dot*> free_dots;
    INT32 trax_slots[TRAX_SLOT_NB] = {};
    INT32 analyse_count = 0;
    INT32 drawn_nb = 0;
    FLOAT32 model_scale[3] = {1, 1, 1};
    static c_rand_lin rand;  // shared by all points modules

    // --- parameters
    FLOAT32 origin[3] = {0, 0, 0};
    FLOAT32 offset_x = 0, offset_y = 0, sca_x = 1, sca_y = 1, tra_x = 0, tra_y = 0;
    bool restart_trig = false;
    FLOAT32 time_to_live = 2;
    INT32 sample_nb_max = 64;
    bool net_receive = true, net_send = false, net_send_filtered = false;
    bool filter_active = false;
    FLOAT32 inter = 0.5f, limit_dist = 1, limit_speed = 1, limit_acceleration = 1;
    bool analyse_active = false;
    FLOAT32 speed_stop_threshold = 1, speed_start_threshold = 2;
    INT32 speed_start_count = 2;
    INT32 points_nb = 0, points_nb_moving = 0;
    FLOAT32 speed_min = 0, speed_max = 0, speed_sigma_moving = 0, speed_sigma = 0;
    bool net_send_analyse = false;
    INT32 net_send_analyse_skip_nb = 0;
    FLOAT32 time_interval = 1, max_time_interval = 1;
    INT32 max_sample = 1024;
    bool draw_line = true, draw_point = false, draw_raw = true, draw_filtered = false, draw_link = false,
         draw_multiple_raw = false;
    FLOAT32 play_time = 0, timestamp = 0;
    bool play = true, loop = true, play_trig = false, verbose = false, verbose_time = true, verbose_dot = true;
    FLOAT32 trax_default_y = 0;
    bool debug = false;
    INT32 points_nb_free = 0, points_frame_nb_max = 0;

private:
    c_dot* take_record();
    void dot_command(C_PCHAR line);  // the module lock held
    void clock_reset();
    void rewind();
};

// The OSC side of the points module, set by the network folder at start;
// while null nothing is sent.
struct bdd_point_osc_services {
    // The text as one "/" message to the OSC destination (0..3).
    void (*add_text)(INT32 destination, C_PCHAR text) = nullptr;
    // Destination 1 leaves the frame's flush and is flushed now.
    void (*flush_own)() = nullptr;
};
extern bdd_point_osc_services bdd_point_osc_service;

// The width shaping of the network modules: a draw w in 0 .. 1 bent by the
// gain constant (gain 0.5: none) and then by the bias constant (bias 0.5:
// none).
FLOAT32 network_shape(FLOAT32 w, FLOAT32 gain, FLOAT32 gain_constant, FLOAT32 bias, FLOAT32 bias_constant);
// One ribbon from a to b in the x-z plane as four vertices in the mode,
// each after its texture coordinates: a's pair spread by ratio x the half
// width, b's by the half width; none for coincident points. With flat, every
// y is 0 and b's pair comes in the order (+, -).
void network_ribbon(UINT32 mode, const FLOAT32* a, const FLOAT32* b, FLOAT32 width, FLOAT32 ratio, FLOAT32 u0,
                    FLOAT32 u1, bool flat);

// Textured ribbons between the points of the module of the layer processed
// before its own: nb strands, each from point i modulo the point count to a
// random point or to a persistent link in a distance range. The two 2003
// network modules hold the same table of 131,072 bytes filled with 0xFF at
// creation, so that every link reads -1 (none).
class c_bdd_point_network : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_point_network)
    static constexpr INT32 TABLE_BYTES = 131072;
    static constexpr INT32 PARAM_NB = 18;
    void update() override;
    // The module base's yes/no query: yes, as the point modules answer.
    bool get_class_flag() override { return true; }
    void draw_single() override;
    // The target of strand i from source point v among d points (x, y, z
    // each), searching and keeping its link; -1 when the strand is not drawn.
    INT32 strand_target(INT32 i, INT32 v, const FLOAT32* points, INT32 d, c_rand_lin& rand);
    std::vector<INT32> table;
    INT32 seed = 8888, nb = 1;
    FLOAT32 refresh_speed = 0, connect_dist_min = 0, connect_dist_max = 1;
    INT32 connect_try_max = 1;
    FLOAT32 size_min = 0.01f, size_max = 0.01f, size_gain = 0.5f, size_bias = 0.5f, size_ratio = 1;
    FLOAT32 map_min = 1, map_max = 1, map_speed_min = 0, map_speed_max = 1;
    FLOAT32 gain_constant = 0, bias_constant = 0;
    // The clock the strands follow (seconds), read at each draw; a test may
    // set it.
    static FLOAT64 (*time_source)();
    // The object id of the last source that had points (0: none); a module
    // gone since is no source.
    static UINT32 last_source_id;
};

// What the names module asks of its data grid child (made by the factory
// name "bdd_datagrid", a class of the hardware folder above); set by that
// folder at start. While null the names are empty.
struct bdd_names_grid_services {
    void (*set_file)(c_obj_ui* grid, C_PCHAR name) = nullptr;
    // 0, or -1 (reported) when the file is missing or unreadable.
    INT32 (*read)(c_obj_ui* grid, C_PCHAR caller) = nullptr;
    // The text of a cell; empty when it does not exist.
    C_PCHAR (*cell)(c_obj_ui* grid, INT32 column, INT32 row) = nullptr;
};
extern bdd_names_grid_services bdd_names_grid_service;

class c_bdd_tex2d;

// The names ring: up to 4096 points turning on a ring at their own speeds,
// each drawn through the multiple node with a name from the data grid
// "nom1.csv" (two columns it flips between). Registers under
// "bdd_dravik_2003tm". The network module below reads the current one.
class c_bdd_dravik_2003tm : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_dravik_2003tm)
    static constexpr INT32 CAPACITY = 4096;
    static constexpr INT32 PARAM_NB = 21;
    void update() override;
    void record_current() override;
    void alloc() override;
    void dealloc() override;
    bool get_class_flag() override { return true; }
    void draw_multiple() override;
    void draw_single() override {}
    INT32 get_point_nb() override { return point_nb; }
    FLOAT32* get_points() override { return current; }
    // The phase and base position of point i at time t (the generator's
    // state left as it is).
    void place_point(INT32 i, FLOAT32 t);
    // The name of a cell of the data grid ("" without one).
    C_PCHAR name_at(INT32 column, INT32 row) const;

    INT32 point_nb = 1;
    FLOAT32 center[3] = {0, 0, 0};
    FLOAT32 radius_int = 1, radius_ext = 1;
    FLOAT32 gain = 0.5f, bias = 0.5f;
    FLOAT32 speed_min = 0, speed_max = 1, speed_gain = 0.5f, speed_bias = 0.5f;
    INT32 font_type = 2, font = 1;
    FLOAT32 text_size = 1, text_offset_vert = 1, text_rot_speed_y = 1, text_rot_speed_z = 1;

    FLOAT32* base = nullptr;      // CAPACITY x 3
    FLOAT32* deformed = nullptr;  // CAPACITY x 3
    FLOAT32* phases = nullptr;    // CAPACITY
    FLOAT32* current = nullptr;   // base or deformed
    FLOAT32 gain_constant = 0, bias_constant = 0, speed_gain_constant = 0, speed_bias_constant = 0;
    INT32 capacity = 0;
    c_obj_ui* grid = nullptr;     // the data grid child
    c_bdd_tex2d* text = nullptr;  // the text child

    // The names module updated last; null once it is destroyed.
    static c_bdd_dravik_2003tm* cur;
};

// Ribbons between the current names module's points whose ring phases are
// close, flattened onto y 0. Registers under "bdd_point_network_2003tm".
class c_bdd_point_network_2003tm : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_point_network_2003tm)
    static constexpr INT32 PARAM_NB = 19;
    void update() override;
    bool get_class_flag() override { return true; }
    void draw_multiple() override {}
    void draw_single() override;
    // The target of strand i from point e among b points of the names
    // module; -1 when the strand is not drawn.
    INT32 strand_target(INT32 i, INT32 e, FLOAT32* points, const FLOAT32* phase, INT32 b, c_rand_lin& rand);
    std::vector<INT32> table;
    INT32 seed = 8888, nb = 1;
    FLOAT32 refresh_speed = 0, connect_angle_max = 1, connect_dist_max = 0;
    INT32 connect_try_max = 1;
    bool connect_use_y = false;
    FLOAT32 size_min = 0.01f, size_max = 0.01f, size_gain = 0.5f, size_bias = 0.5f, size_ratio = 1;
    FLOAT32 map_min = 1, map_max = 1, map_speed_min = 0, map_speed_max = 1;
    FLOAT32 gain_constant = 0, bias_constant = 0;
};

// The pitch of the current view camera in degrees (0 without one), as the
// array module's torus reads it; set by the program at start.
struct bdd_array_services {
    FLOAT32 (*view_pitch)() = nullptr;
};
extern bdd_array_services bdd_array_service;

// Copies of the layer's multiple node: a ring turned about y ("Elements")
// or a seeded scattering about the model axis whose members are drawn only
// when they face the view camera within clip_angle ("Torus"). No geometry
// of its own. View thread only.
class c_bdd_array : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_array)
    static constexpr INT32 PARAM_NB = 40;
    void update() override;
    void draw_multiple() override;
    void draw_single() override;
    void alloc() override {}
    void dealloc() override {}

    INT32 draw_mode = 1;
    INT32 seed = 1;
    INT32 axe = 1;
    FLOAT32 tra_factor = 0;
    FLOAT32 tra_min[3] = {0, 0, 0}, tra_max[3] = {0, 0, 0};
    FLOAT32 scale_factor = 0;
    FLOAT32 scale_min[3] = {0, 0, 0}, scale_max[3] = {0, 0, 0};
    FLOAT32 clip_angle = 0;
    INT32 nb_to_draw = 1, nb_elt = 1;
    FLOAT32 proba_x = 0, proba_z = 0;
    FLOAT32 proba[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

private:
    void draw_one(void* node);
};

// The "draw_selected_with_line" of the boxes module updated last: the
// crosses of the selected free boxes and fingers are drawn while it is on.
extern bool boxes_draw_selected_with_line;

// Up to 16 boxes that the mouse presses and drags: buttons, toggles, free
// handles, faders, fingers and potentiometers; every field of every box is a
// parameter. The boxes that are on are the module's points and the blobs it
// hands its blob receiver. View thread only.
class c_bdd_boxes : public c_bdd_multiple {
public:
    explicit c_bdd_boxes(c_factory_base* factory = get_factory());
    ~c_bdd_boxes() override;
    // Registry name "bdd_boxes", label "Boxes", extension "bdd_boxes", sub
    // menu "UI".
    static c_factory_base* get_factory();
    void param_bind() override;

    static constexpr INT32 BOX_NB = 16;
    static constexpr INT32 BOX_ROW_NB = 28;    // one box's group, its title first
    static constexpr INT32 MODULE_ROW_NB = 36;  // after the three standard rows
    static constexpr INT32 FIRST_BOX_ROW = 3 + MODULE_ROW_NB;  // the title of box 1's group
    static constexpr INT32 PARAM_NB = FIRST_BOX_ROW + BOX_NB * BOX_ROW_NB;

    enum kind : INT32 {
        FIXE = 0,
        FREE,
        VERTICAL,
        VERTICAL_FRAMED,
        HORIZONTAL,
        HORIZONTAL_FRAMED,
        FINGER,
        POTENTIOMETER,
    };
    struct st_box {
        bool active = false, enabled = false, manual = false;
        FLOAT32 world_position[3] = {0, 0, 0};  // position x the model scale
        FLOAT32 world_size[3] = {0, 0, 0};
        FLOAT32 position[3] = {0, 0, 0};  // layout units
        FLOAT32 size[3] = {1, 1, 1};
        FLOAT32 size_factor = 1;
        FLOAT32 frame_position[3] = {0, 0, 0};  // stored, not read
        FLOAT32 frame_size[3] = {1, 1, 1};
        FLOAT32 frame_size_factor = 1;
        bool sphere = false;
        bool inside = false;  // the button is down on it (read only)
        bool selected = false;
        INT32 channel_id = 1, control_id = 1;
        INT32 type = FIXE;
        o_str name;
        FLOAT32 out[3] = {0, 0, 0};  // u: a potentiometer's needle, in turns (read only)
    };

    void update() override;
    // The boxes listed as points at the last update: active, enabled and on.
    INT32 get_point_nb() override { return selected_count; }
    // Null outside 0 .. get_point_nb - 1.
    FLOAT32* get_point_pt(INT32 index) override;
    // One valid blob per active box that is on (enabled or not), id the box
    // index, in the receiver's coordinates.
    void transfer_blobs_to(c_bdd* destination, C_PCHAR class_text) override;
    bool do_key(INT32, UINT8, INT32, INT32, INT32) override { return false; }
    // The interception switch is the "ui_intercept" row, answered back; the
    // queries keep the base answers.
    bool set_ui_intercept(bool on) override { return ui_intercept = on; }
    // Editing with the mouse (registered while "ui_intercept" is on): over
    // a box that reacts; the press (false when it hits no box; gives the
    // module-space mouse position), the drag and the release, each at the
    // module-space mouse position.
    bool ui_is_over() override;
    bool ui_mouse_down(FLOAT64& x, FLOAT64& y) override;
    void ui_mouse_move() override;
    void ui_mouse_up(FLOAT64 x, FLOAT64 y) override;
    // Every active box from start to stop, then their numbers and names
    // ("number_draw" not "No"); one box in a drawing style (2 flat, 3
    // solid, any other nothing) at its place plus `at`.
    void draw_single() override;
    // The layer's content once per active box from start to stop, at the
    // box's place and size, the multiple node's instance chosen by the
    // box's control id (and the texture animation's frame with it).
    void draw_multiple() override;
    static void draw_one_box(const st_box& b, const FLOAT32* at, const FLOAT32* scale, INT32 dim);
    // The x shift of a box number by its digits: -0.5, -1.1 or -1.7.
    static FLOAT32 number_shift(INT32 control_id);
    // The last mouse position of the window in module space, through the
    // viewport and the user-interface camera taken at the last update.
    void mouse_to_module(FLOAT64& x, FLOAT64& y) const;

    // Index of the first active and enabled box from start to stop that
    // holds the point (edges included); -1 when none.
    INT32 find_box_at(FLOAT32 x, FLOAT32 y, FLOAT32 z) const;
    // The control id of that box; 0 when none.
    INT32 get_control_id_from_xy(FLOAT32 x, FLOAT32 y, FLOAT32 z) const;
    // The press, drag and release at module-space positions; press_at gives
    // false when no box is hit.
    bool press_at(FLOAT64 x, FLOAT64 y);
    void drag_to(FLOAT64 x, FLOAT64 y);
    void release_at(FLOAT64 x, FLOAT64 y);
    // The receiver the boxes are handed to, found again by its object id at
    // every update; null when none.
    c_bdd* get_blob_target() const;

    st_box boxes[BOX_NB];
    // --- parameters
    FLOAT32 origin[3] = {0, 0, 0};
    INT32 dimension = 2;   // 2 or 3
    INT32 start = 1, stop = 1;  // 1-based, inclusive
    bool ui_intercept = false, ui_crop_to_viewport = false, verbose = false;
    INT32 number_draw = 0;
    bool draw_selected_with_line = true;
    FLOAT32 build_right = -0.5f, build_left = -0.5f, build_bottom = -0.5f, build_top = -0.5f;
    bool build_horizontal = false, build_vertical = false, build_finger = false, frame_trig = false;
    FLOAT32 box_size[3] = {1, 1, 1};
    FLOAT32 box_size_factor = 1;
    FLOAT32 number_size = 1, text_size = 1;
    o_str transfer_bdd_target;
    FLOAT32 transfer_radius_factor = 1;
    FLOAT32 transfer_center[3] = {0, 0, 0};
    FLOAT32 transfer_size[3] = {1, 1, 1};
    FLOAT32 transfer_size_factor = 1;

    // --- state
    INT32 build_count = 0;
    INT32 selected_count = 0;
    st_box* selected_boxes[BOX_NB] = {};
    FLOAT32 model_scale[3] = {1, 1, 1};
    FLOAT32 box_size_vector[3] = {1, 1, 1};
    FLOAT64 press_x = 0, press_y = 0;
    FLOAT32 press_position[3] = {0, 0, 0};
    INT32 pressed_index = -1;
    INT32 ui_viewport[4] = {0, 0, 0, 0};  // x, y, width, height (pixels from the bottom left)
    bdd_ui_view ui_camera;

private:
    void run_builds();
    void find_blob_target();
    void draw_labels(const st_box& b);
    void orient_label(const st_box& b) const;
    INT32 first_box() const { return std::max(start, 1) - 1; }
    INT32 last_box() const { return std::min(stop, BOX_NB) - 1; }
    UINT32 blob_target_id = 0;  // object id of the receiver; 0 when none
    // The "transfer_bdd_target" row linked to the live receiver's header
    // (param_bind), and the receiver it names; 0 when detached.
    void link_blob_target();
    UINT32 linked_target_id = 0;
};

// The factories of every module class of this folder (each built on first
// use), and their count.
c_factory_base* const* point_module_factories(INT32* count);

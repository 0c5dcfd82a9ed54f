#pragma once
// The simulation module classes whose simulations come with their own code
// (stable fluids, the GPU particle solver, boids, the 3D cellular automaton
// and the modular-multiplication figure): what a new object holds and what
// destroy releases; until their code lands each keeps its base's update and
// draw. Also the list of every class of this folder, building it registers
// them. View thread only.
#include <cfloat>
#include <deque>
#include <vector>

#include "base/o_str.h"
#include "bdd/bdd_multiple.h"
#include "bdd/bdd_uv.h"
#include "bdd/simulation/bdd_flex.h"
#include "bdd/simulation/boids.h"

#define BDD_SIM_CATALOGUE_MEMBERS(cls)                      \
    explicit cls(c_factory_base* factory = get_factory()); \
    ~cls() override;                                       \
    static c_factory_base* get_factory();                  \
    void param_bind() override;

// Modules that integrate over time start with this last-update time, so
// that their first step falls back to the frame's own time step.
constexpr FLOAT64 SIM_TIME_NONE = FLT_MAX;

class c_bdd_fluid : public c_bdd_multiple {
public:
    BDD_SIM_CATALOGUE_MEMBERS(c_bdd_fluid)
    FLOAT64 last_time = SIM_TIME_NONE;
    void* drawer = nullptr;  // made by the first update with the solver
    void* solver = nullptr;
};

// The birth placer's 22 rows of the boid module. The placer itself lives
// above this folder; the module keeps the rows' values so that files and
// scripts read and write them.
struct c_boid_placer_rows {
    INT32 type = 1;
    bool sphere = false;
    INT32 bind = 0;
    FLOAT32 min = 0, max = 1;
    bool use_min_max = false, outside = false;
    INT32 try_max = 100;
    bool try_always = false;
    FLOAT32 offset_u = 0, offset_v = 0, offset_axe = 0;
    FLOAT32 scale_u = 1, scale_v = 1, scale_axe = 1, scale_factor = 1;
    bool uv_clamped = false;
    INT32 harmonique_nb = 1;
    FLOAT32 phase_speed = 0;
    o_str lua_fn;
};

// The boid module: one boid set with its 263 parameters, the time step of
// each frame, the restart and the one-shot birth and death triggers, the
// draw positions (scaled), the drawing of the flock, and the point access.
class c_bdd_boid : public c_bdd_multiple {
public:
    BDD_SIM_CATALOGUE_MEMBERS(c_bdd_boid)
    static constexpr INT32 PARAM_NB = 264;

    void param_attach() override;
    void update() override;
    void reset() override { restart_trig = true; }
    void alloc() override;
    void dealloc() override;
    void draw_single() override;
    void draw_multiple() override;
    // One line per drawn boid along its speed, length times the speed.
    void draw_normal_point(FLOAT32 length) override;
    INT32 get_point_nb() override { return (INT32)boids.living.size(); }
    FLOAT32* get_point_pt(INT32 index) override;
    bool set_point(INT32 index, const FLOAT32* xyz) override;
    INT32 get_point_and_id(FLOAT32* xyz, INT32 index) override;
    // One blob per living boid, in the receiver's coordinates.
    void transfer_blobs_to(c_bdd* destination, C_PCHAR class_text) override;
    // The blob module named by transfer_bdd_target (kept while it keeps its
    // name and its place), told that this module is one of its sources.
    void find_blob_target();
    c_bdd* get_blob_target() const;
    // The step of the frame: the clock's step by the time settings.
    FLOAT32 step_of(FLOAT64 frame_step) const;
    // Writes the comments beside the group titles.
    void write_group_comments();

    c_boids boids;  // the flock; the module owns the set
    c_boid_placer_rows placer;

    // --- module parameters
    bool restart_trig = false;
    INT32 nb_allocated = 1;
    INT32 nb_current = 0;
    FLOAT32 birth_nb_trig = 0, death_nb_trig = 0;
    bool real_time = true;
    FLOAT32 time_interval = 0.02f, time_interval_max = 0.04f, time_factor = 1;
    INT32 interaction_method = 0;
    bool draw_circle = false;
    FLOAT32 diameter = 0;
    bool draw_speed_min_active = true;
    FLOAT32 draw_speed_min = 0;
    bool draw_point = false, draw_line = true, draw_force = false, draw_force_after = false;
    bool deform_active = false;
    bool field_active = false, field_on_predicted_position = false;
    FLOAT32 field_influence = 1, field_threshold = 1;
    bool box_draw = false;
    bool repulse_do_lua = false, contact_do_lua = false;
    FLOAT32 repulse_distance_special = 0;
    bool repulse_distance_field = false;
    INT32 repulse_distance_field_deformer = 1, repulse_distance_field_src_axe = 2;
    bool repulse_distance_field_max = false;
    FLOAT32 repulse_field_power = 1, repulse_distance_field_zero = 0, repulse_distance_field_one = 1;
    bool repulse_distance_field_inverse = false;
    bool repulse_draw = false;
    FLOAT32 repulse_color[4] = {1, 0, 0, 1};
    FLOAT32 repulse_draw_factor = 1;
    bool repulse_draw_box = false, repulse_circle_draw = false;
    bool repulse_net_draw = false, repulse_net_ease = true;
    FLOAT32 repulse_net_ease_in = 0, repulse_net_ease_out = 1;
    bool repulse_net_color_define = false;
    FLOAT32 repulse_net_color[4] = {1, 1, 1, 1};
    bool repulse_net_image = false;
    INT32 repulse_net_image_bind = -1;
    FLOAT32 repulse_net_image_u_begin = 1, repulse_net_image_u_factor = 1, repulse_net_image_v_begin = 0;
    bool flocking_draw = false;
    FLOAT32 flocking_color[4] = {0, 1, 0, 1};
    FLOAT32 flocking_draw_factor = 1;
    bool steering_draw = false;
    FLOAT32 steering_color[4] = {0, 0, 1, 1};
    FLOAT32 steering_draw_factor = 1;
    FLOAT32 scale[3] = {1, 1, 1};
    FLOAT32 scale_factor = 1;
    bool mocap_feed = false;
    INT32 mocap_feed_channel = 1;
    bool feed_bdd_point = false;
    bool net_received = false, net_send = false;
    INT32 net_channel = 1, net_channel_sub = 1;
    INT32 test_sucess = 0, test_failed = 0;
    FLOAT32 test_score = 0;
    o_str transfer_bdd_target;
    FLOAT32 transfer_blob_radius = 1;
    FLOAT32 transfer_center[3] = {0, 0, 0};
    FLOAT32 transfer_size[3] = {1, 1, 1};
    FLOAT32 transfer_size_factor = 1;

    // --- state of the updates
    FLOAT64 time_last = SIM_TIME_NONE;
    FLOAT64 time_step = 0;
    FLOAT32 step = 0;             // the step given to the set by the last update
    FLOAT32 scale_out[3] = {1, 1, 1};
    bool net_draw = false;        // the contact net is drawn this frame
    UINT32 blob_target_id = 0;    // object id of the blob module; 0 when none
};

class c_bdd_cell_automata : public c_bdd_uvw {
public:
    BDD_SIM_CATALOGUE_MEMBERS(c_bdd_cell_automata)
    // The cells' points come with the module's own code; until then the
    // grid keeps the points it was allocated with.
    void compute_grid() override {}
    FLOAT64 last_time = SIM_TIME_NONE;
    std::deque<INT32> queue;
    INT32 counters[2] = {0, 0};
};

class c_bdd_velunar : public c_bdd {
public:
    BDD_SIM_CATALOGUE_MEMBERS(c_bdd_velunar)
};

// The factories of every module class of this folder (each built on first
// use), and their count.
c_factory_base* const* simulation_module_factories(INT32* count);

#pragma once
// The simulation module classes whose simulations come with their own code
// (stable fluids, the GPU particle solver, boids, the 3D cellular automaton
// and the modular-multiplication figure): what a new object holds and what
// destroy releases; until their code lands each keeps its base's update and
// draw. Also the list of every class of this folder, building it registers
// them. View thread only.
#include <cfloat>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "base/o_str.h"
#include "bdd/bdd_multiple.h"
#include "bdd/bdd_uv.h"
#include "bdd/simulation/bdd_flex.h"
#include "bdd/simulation/data_2d.h"
#include "bdd/simulation/boids.h"

class c_img_2d;

#define BDD_SIM_CATALOGUE_MEMBERS(cls)                      \
    explicit cls(c_factory_base* factory = get_factory()); \
    ~cls() override;                                       \
    static c_factory_base* get_factory();                  \
    void param_bind() override;

// Modules that integrate over time start with this last-update time, so
// that their first step falls back to the frame's own time step.
constexpr FLOAT64 SIM_TIME_NONE = FLT_MAX;

class ofxMSAFluidDrawer;
class ofxMSAFluidSolver;

// Stable fluids: dye and force from the mouse, the blobs of the blob-tracking
// module, the smoke cell, a source image and a gradient image, drawn into a
// 2D bank image (or as vectors).
class c_bdd_fluid : public c_bdd_multiple {
public:
    BDD_SIM_CATALOGUE_MEMBERS(c_bdd_fluid)
    static constexpr INT32 PARAM_NB = 47;

    void update() override;
    void reset() override { restart_trig = true; }
    void draw_multiple() override {}
    void draw_single() override;

    // The mouse over the render view, normalised to 0 .. 1 (y upwards);
    // false when there is no view. Set at start by the module tree.
    static bool (*mouse_in_view)(FLOAT32* u, FLOAT32* v);

    // The brush at (x, y) moving by (dx, dy), sized as fractions of the grid.
    void inject(FLOAT32 x, FLOAT32 y, FLOAT32 dx, FLOAT32 dy, FLOAT32 width, FLOAT32 height);
    // The image and gradient sources.
    void add_image(c_img_2d* image);
    void add_gradient(c_img_2d* image);
    // The fully saturated colour of hue h, in turns.
    static void hue(FLOAT32 h, FLOAT32 out[3]);

    // --- rows
    INT32 image_dst_bind = 0, size_x = 128, size_y = 128;
    bool restart_trig = false, randomize_trig = false;
    INT32 render = 0;
    bool use_rgb = true, use_alpha = true, alpha_flip = true, wrap_x = false, wrap_y = false;
    FLOAT32 time_factor = 1, fade_speed = 1, color_diffusion = 0, viscosity = 0.001f;
    bool vorticity_confinement = false;
    INT32 solver_iteration_nb = 10;
    bool inject_mouse = true, inject_blob = false;
    FLOAT32 inject_size_x = 1, inject_size_y = 1, inject_size_mouse = 0.05f, inject_size_blob = 1;
    bool inject_color = true;
    FLOAT32 inject_color_factor = 1, inject_mouse_color_freq = 0.1f, inject_blob_color_freq = 0.1f;
    bool inject_velocity = true;
    FLOAT32 inject_velocity_factor = 1;
    bool smoke_src = true, image_src = true;
    INT32 image_src_bind = 0;
    FLOAT32 image_threshold = 0;
    bool image_use_mouse_color = false;
    FLOAT32 image_color_factor = 1;
    bool gradient_src = true;
    INT32 gradient_src_bind = 0;
    bool gradient_linear = false;
    FLOAT32 gradient_factor = 0, scale_u = 1, scale_v = 1, scale_factor = 1, justify_u = 0, justify_v = 0;
    bool clamped = false;

    // --- state
    FLOAT64 last_time = SIM_TIME_NONE;
    FLOAT64 elapsed = 0;
    ofxMSAFluidDrawer* drawer = nullptr;  // made by the first update with the solver
    ofxMSAFluidSolver* solver = nullptr;
    FLOAT32 mouse_prev_u = 0, mouse_prev_v = 0;
    bool mouse_seen = false;  // the first mouse brush starts from where the mouse is
    FLOAT32 inject_rgb[3] = {0, 0, 0};
    std::vector<tracked_blob> tracked;  // the tracker's blobs of the update
};

class c_bdd_boid;
class c_net_buf_obj;
template <class C, class T>
class c_net_data_receiver;
template <class R>
struct net_data_receivers;
// A boid module's receivers, one per sender (made by the network folder).
using bdd_boid_senders = net_data_receivers<c_net_data_receiver<std::list<c_boid>, c_boid>>;

// The network side of the boid modules, set by the network folder when it
// plugs its services at start. While `attach` is null a new module holds no
// network buffer and no receivers, and its updates neither send nor receive.
struct bdd_boid_net_services {
    // Makes the module's network buffer and its (empty) set of receivers;
    // leaves both null when memory runs out.
    void (*attach)(c_bdd_boid& module) = nullptr;
    // Frees what attach made; both pointers become null.
    void (*release)(c_bdd_boid& module) = nullptr;
    // Whether the network hub exists and runs.
    bool (*running)() = nullptr;
    // Sends count boids (null entries skipped) as the module's boid list on
    // link 0, channel word net_channel_sub x 65536 + net_channel.
    void (*send)(c_bdd_boid& module, c_boid* const* boids, INT32 count) = nullptr;
    // Takes the DATA blocks of net_channel from allowed peers into the
    // module's receivers; appends to out the boids of each receiver holding
    // a new complete list (by ascending key; the new-list mark cleared).
    // False when no receiver had a new list.
    bool (*receive)(c_bdd_boid& module, std::vector<c_boid>& out) = nullptr;
};
extern bdd_boid_net_services bdd_boid_net_service;

// The deformer folder's side of the boid modules (it sits above this one
// and sets this at start): the tree object of a deformer node as the
// moving objects' deformation hooks hand it out (meca_deform_service), which
// the links deformer-> and repulse_distance_field_deformer show. While it
// is null the links stay empty.
struct bdd_boid_deform_services {
    c_obj_ui* (*node_object)(void* node) = nullptr;
};
extern bdd_boid_deform_services bdd_boid_deform_service;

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
    // Forces (before or after), circles, points and trails of the drawn
    // boids; nothing at all while none is drawn.
    void draw_single() override;
    // One copy of the layer's multiple node per drawn boid passing the
    // speed filter: its instance and texture frame chosen by the boid's id,
    // oriented along its last move when the node aligns on a normal.
    void draw_multiple() override;
    // One line per drawn boid along its speed, length times the speed.
    void draw_normal_point(FLOAT32 length) override;
    // The simulation's shapes as wire frames: target, living box, the
    // boids' boxes, repulsion lines and circles, the contact net, flocking
    // and steering lines.
    void draw_forces();
    // An ellipse of diameter x output scale around every drawn boid, in the
    // drawing plane.
    void draw_circles();
    // The contact pairs of the last update, faded by their ratio.
    void draw_net();
    // A drawn boid's frame for an aligned copy: the unit direction of its
    // last move (zero when it did not move) and two unit vectors a, b
    // perpendicular to it, by the multiple node's alignment (1 "Normal":
    // b in the xz plane; else b in the xy plane).
    static void move_frame(const c_boid* boid, INT32 alignment, FLOAT32 direction[3], FLOAT32 a[3], FLOAT32 b[3]);
    // The link rows deformer->, repulse_distance_field_deformer and
    // transfer_bdd_target attached to what they show (or cleared).
    void attach_links();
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
    // The received flock: the set's records from the first on take the
    // received ids, positions and speeds and become the living (and drawn)
    // boids; the others are spare. Gives the number filled.
    INT32 fill_received(const std::vector<c_boid>& received);
    // The simulated part of the update (the set's step and its triggers),
    // and the part every update ends with (scale, draw positions, send,
    // motion-capture feed, blob registration).
    void simulate();
    void finish_update();
    // Writes the draw position of every living boid into the motion-capture
    // module of mocap_feed_channel: boid number id (low 24 bits) feeds live
    // node id - 1.
    void feed_mocap();

    c_boids boids;  // the flock; the module owns the set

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
    bool box_draw = false;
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
    bool net_received = false, net_send = false;
    INT32 net_channel = 1, net_channel_sub = 1;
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
    // Object ids of the deformer node of the last update and of the one the
    // set's repulsion field used; 0 when none.
    UINT32 deformer_id = 0, field_deformer_id = 0;
    bool net_send_on = false, net_receive_on = false;  // this frame's activity
    c_net_buf_obj* net = nullptr;
    bdd_boid_senders* senders = nullptr;
    void (*net_release)(c_bdd_boid& module) = nullptr;  // what frees net and senders
    std::vector<c_boid> received;  // scratch of the receive
};

// A stack of cell layers over a u x v grid; the shown layer's live cells
// become instances of the layer's multiple node. Random cells or a sine
// pattern fill the layers; the stack rotates on demand or on every update;
// a phase that runs with time picks the shown layer.
class c_bdd_cell_automata : public c_bdd_uvw {
public:
    BDD_SIM_CATALOGUE_MEMBERS(c_bdd_cell_automata)
    static constexpr INT32 PARAM_NB = 18;

    void update() override;
    void compute_grid() override;
    void draw_multiple() override;
    // Layers up to nb_axe in use, each nb_u x nb_v.
    void alloc_layers();
    void dealloc_layers();
    // The automaton's step of an update (triggers, phase, rotation).
    void step();
    void fill_random();
    void sine_pattern();

    // The random state shared by every automaton.
    static UINT32 random_state;

    bool start_trig = false, stop_trig = false, play = false;
    bool fill_random_trig = false, shift_trig = false, gene_trig = false;
    FLOAT32 shift_freq = 1, phase_offset = 0, phase_out = 0;

    std::deque<std::unique_ptr<c_data_2d<FLOAT32>>> layers;  // front first
    INT32 layer_count = 0;
    FLOAT32 phase = 0;
    INT32 current_layer = 0;
    FLOAT64 last_time = SIM_TIME_NONE;
    FLOAT64 elapsed = 0;
};

// Modular-multiplication chords: N points on an ellipse (or a Lissajous-like
// curve), point i joined to point seed x i mod N; iter figures of growing N
// stacked along z.
class c_bdd_velunar : public c_bdd {
public:
    BDD_SIM_CATALOGUE_MEMBERS(c_bdd_velunar)
    static constexpr INT32 PARAM_NB = 11;
    void update() override;
    void draw() override;
    // The chords of every figure, six floats each (start xyz, end xyz);
    // none, with an error line, when they pass the vertex limit of a draw.
    void chords(std::vector<FLOAT32>& out) const;
    INT32 next_count(INT32 n) const;

    FLOAT32 center[3] = {0, 0, 0};
    INT32 seed = 3, modulo = 7, modulo_inc = 0, iter = 1;
    FLOAT32 factor = 1;
    FLOAT32 model_width = 1, model_height = 1, model_depth = 1, z_step = 1;
};

// The factories of every module class of this folder (each built on first
// use), and their count.
c_factory_base* const* simulation_module_factories(INT32* count);

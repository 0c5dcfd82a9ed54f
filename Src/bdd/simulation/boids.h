#pragma once
// c_boids: the boid set behind the boid module: a pool of boids allocated
// once per count, of which some are living. Each update registers the set
// in its universe, lets boids be born and die by rates and limits, applies
// the queued create requests and kills, moves every living boid under its
// influence, forces and living box, and builds the list to draw, the centre
// and the contact count. The module binds its parameters to the settings
// fields below. View thread only; the movement rows may run on the
// parallel-for pool, each on its own boid.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "bdd/simulation/boid.h"
#include "bdd/simulation/boid_universe.h"
#include "base/o_str.h"
#include "bdd/simulation/meca.h"
#include "math/rand.h"

class c_obj_ui;
class c_print_repeat;

// The repeat rule of the boid sets' error lines: a line that comes again
// from the same call site is printed once, then counted.
c_print_repeat& boid_error_repeat();

// The script side of the boid sets: told after each birth and before each
// kill (the boid is alive during the call), asked about the interactions.
// Set by the script folder at start; while an entry is null the sets go on
// as if the script said yes.
struct boid_script_services {
    void (*created)(c_boids* set, c_boid* boid) = nullptr;
    void (*killed)(c_boids* set, c_boid* boid) = nullptr;
    // A reference to the script's contact function, or -2 when there is none.
    INT32 (*contact_ref)() = nullptr;
    // Releases a reference of contact_ref at the end of the step.
    void (*contact_release)(INT32 ref) = nullptr;
    // Calls the contact function by reference with the ids of a (of set_a)
    // and b (of set_b), made the script's pair for the call (the pair found
    // before is put back after). On the view thread only, never from a row
    // on the parallel-for pool: a parallel pass gathers its pairs first and
    // asks them between its phases. The answer (1 when the call fails).
    FLOAT32 (*contact)(INT32 ref, c_boids* set_a, c_boid* a, c_boids* set_b, c_boid* b) = nullptr;
    // Tells the script the universe of the set's interaction step.
    void (*set_universe)(c_boids* set, INT32 universe) = nullptr;
    // Whether set i repulses set j (0: no), the set's owner current.
    FLOAT32 (*is_repulse)(c_boids* set, INT32 i, INT32 j) = nullptr;
};
extern boid_script_services boid_script_service;

// The birth placer's settings (the boid module's birth_mask_ rows).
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

// The point folder's side of the boid sets (it sits above this one and
// sets these at start): the birth placer each set embeds, and the dots
// module fed with a dot per living boid. A null entry: births at the birth
// origin, no dots.
struct boid_point_services {
    // A new placer, and its end.
    void* (*placer_make)() = nullptr;
    void (*placer_free)(void* placer) = nullptr;
    // The placer takes the settings and refreshes its ranges and images.
    void (*placer_update)(void* placer, const c_boid_placer_rows& rows) = nullptr;
    // The placement (x, y, z, w; each coordinate -0.5 .. 0.5) of a new
    // point numbered number; false when the kind gave none.
    bool (*placer_place)(void* placer, INT32 number, FLOAT32 out[4]) = nullptr;
    // The dots module of the process, or null; its dots by id.
    void* (*dots)() = nullptr;
    void (*dot_new)(void* dots, INT32 id) = nullptr;
    void (*dot_set)(void* dots, INT32 id, const FLOAT32* pos, FLOAT32 value) = nullptr;
    void (*dot_delete)(void* dots, INT32 id) = nullptr;
};
extern boid_point_services boid_point_service;

// The boids the script functions act on: the one last born or killed and
// its set, and the two boids of a contact with their sets. A set that frees
// its pool clears every entry of its own.
struct boid_script_context {
    c_boid* cur = nullptr;
    c_boids* cur_set = nullptr;
    c_boid* a = nullptr;
    c_boids* set_a = nullptr;
    c_boid* b = nullptr;
    c_boids* set_b = nullptr;
};
extern boid_script_context boid_script_now;
// Copies of the script context kept to be put back (a script that waits for
// a pass it started gets its own pair again): a set that frees its pool
// clears its entries in them too. View thread.
void boid_script_keep(boid_script_context* kept);
void boid_script_unkeep(boid_script_context* kept);

// The id types: where the boid number (the low 24 bits of the id) comes from.
enum boid_id_type : INT32 {
    ID_RANDOM = 0,      // the boid-number generator's next draw >> 12, plus 1
    ID_INCREMENT = 1,   // the set's counter plus 1
    ID_FROM_INDEX = 2,  // the boid's index in the pool plus 1
};

// The living box's types per axis.
enum living_box_type : INT32 {
    LIVING_BOX_NO = 0,
    LIVING_BOX_DIE = 1,
    LIVING_BOX_WRAP_AND_RANDOM = 2,
    LIVING_BOX_WRAP = 3,
    LIVING_BOX_BOUNCE = 4,
    LIVING_BOX_REPULSE = 5,
};

struct c_boid_create_request {
    bool has_pos = false;
    FLOAT32 pos[3] = {0, 0, 0};
    FLOAT32 speed[3] = {0, 0, 0};
};

// One contact pair of an update.
struct c_boid_contact {
    c_boid* a = nullptr;
    c_boid* b = nullptr;
    FLOAT32 ratio = 0;  // contact distance / repulse distance in use
    UINT8 flag_a = 1;
    UINT8 flag_b = 1;
};

// A pair of a parallel pass within reach, waiting for the script's answer:
// what the pair's first steps gave (the delta made the surface's, its
// square and length, who sees whom, both counts just after this pair's) and
// the answer (go: the pair interacts).
struct c_boid_candidate {
    c_boid* a = nullptr;
    c_boid* b = nullptr;
    FLOAT32 d[3] = {0, 0, 0};
    FLOAT32 q = 0, s = 0;
    INT32 seen_a = 0, seen_b = 0;
    bool a_sees = true, b_sees = true;
    bool go = true;
};

// The living box of an update, prepared from the settings.
struct c_living_box {
    INT32 type[3] = {0, 0, 0};
    FLOAT64 force_factor = 0;  // of the Repulse walls and sphere
    FLOAT32 border_inv = 0;
    FLOAT32 size[3] = {0, 0, 0};
    FLOAT32 half[3] = {0, 0, 0};
    FLOAT32 min[3] = {0, 0, 0};
    FLOAT32 max[3] = {0, 0, 0};
    FLOAT32 sphere_radius = 0;
    FLOAT32 sphere_radius_sq = 0;
};

// The generators of the boid code (each starting from the state 8): the
// boid numbers, the motion step, the living box's random placement and the
// interaction kernels. Rows running on the parallel-for pool draw from a
// generator of their worker instead (boid_rand_of_worker).
extern c_rand_lin boid_rand_id;
extern c_rand_lin boid_rand_step;
extern c_rand_lin boid_rand_box;
extern c_rand_lin boid_rand_kernel;

// A boid's counts and sums of the pass within its set, kept beside its
// neighbours' in the grid during the pass and added to the record after it.
struct c_boid_sums {
    INT32 seen_nb = 0;
    INT32 repulse_nb = 0;
    INT32 flocking_nb = 0;
    INT32 steering_nb = 0;
    FLOAT32 repulse_force[3] = {0, 0, 0};
    FLOAT32 flocking_sum[3] = {0, 0, 0};
    FLOAT32 steering_sum[3] = {0, 0, 0};
};

// The neighbour grid of the pass within a set: the living boids bucketed in
// cubes (squares, segments) as wide as the pass's total reach on the
// dimension's axes, so that a boid's partners are looked for in its own
// cell and the cells around it only. Dense (a cell index per cube of the
// flock's bounds) while the cells are not many more than the boids, else
// sparse (the occupied cells' keys, sorted). Scratch of the boid set, kept
// between updates; view thread (rows read it from the pool's workers).
struct c_boid_grid {
    std::vector<c_boid*> order;    // the boids, cell after cell
    std::vector<FLOAT32> at;       // per entry, its coordinates on the axes (3 a boid)
    std::vector<FLOAT32> body;     // per entry, its position and speed (6 a boid)
    std::vector<c_boid_sums> sums; // per entry, its counts and sums of the pass
    std::vector<INT32> coord;      // per entry, its cell (3 a boid)
    std::vector<INT32> start;      // dense: each cell's first entry, then the end
    std::vector<UINT64> keys;      // sparse: the occupied cells, ascending
    std::vector<INT32> key_start;  // sparse: each occupied cell's first entry, then the end
    std::vector<std::pair<UINT64, INT32>> keyed;  // per boid, its cell's key; then per entry, its row in alive
    std::vector<FLOAT32> staging;  // per row of alive, its position and speed (6 a boid)
    INT32 axes[3] = {0, 1, 2};     // the axes the cells are cut on
    INT32 nb_axes = 0;
    INT32 size[3] = {1, 1, 1};     // dense: cells on each axis
    FLOAT64 lo[3] = {0, 0, 0};     // the first cell's start on each axis
    FLOAT64 inv = 1;               // cells a unit
    bool dense = true;

    // Fills the grid with the first n boids of alive, cells of width cell
    // (finite, above 0) on the dimension's axes.
    void build(c_boid* const* alive, INT32 n, INT32 dimension, INT32 axis_1d, const INT32 axes_2d[2],
               FLOAT64 cell);
    // Entries [first, end) of the cells x_lo to x_hi of the row (y, z) (any
    // coordinates): consecutive cells of a row are consecutive entries.
    void span(INT32 x_lo, INT32 x_hi, INT32 y, INT32 z, INT32& first, INT32& end) const
    {
        first = end = 0;
        x_lo = x_lo > 0 ? x_lo : 0;
        x_hi = x_hi < size[0] - 1 ? x_hi : size[0] - 1;
        if (x_lo > x_hi || y < 0 || y >= size[1] || z < 0 || z >= size[2])
            return;
        if (dense) {
            const size_t row = (size_t)size[0] * ((size_t)y + (size_t)size[1] * (size_t)z);
            first = start[row + (size_t)x_lo];
            end = start[row + (size_t)x_hi + 1];
            return;
        }
        const UINT64 row = ((UINT64)y << 21) | ((UINT64)z << 42);
        const size_t a = (size_t)(std::lower_bound(keys.begin(), keys.end(), row | (UINT64)x_lo) - keys.begin());
        const size_t b = (size_t)(std::upper_bound(keys.begin() + (std::ptrdiff_t)a, keys.end(), row | (UINT64)x_hi) -
                                  keys.begin());
        first = key_start[a];
        end = key_start[b];
    }
};

class c_boids : public c_meca_world {
public:
    c_boids();
    ~c_boids() override;
    c_boids(const c_boids&) = delete;
    c_boids& operator=(const c_boids&) = delete;

    // Reallocates the pool when n differs from the count (living boids
    // vanish without kill calls); the counts (nb_draw, alive_nb, contact_nb)
    // start again from 0. False, with the set left empty and a line, when
    // the pool cannot be allocated. Asked while a step runs on the set, it
    // is done when that step ends (true meanwhile).
    bool alloc(INT32 n);
    // Frees the pool and every per-boid array; the counts go to 0. Asked
    // while a step runs on the set, done when that step ends.
    void dealloc();
    // Takes the dot of every living boid out of the dots module (when the
    // feed is on), running no hook; the boids stay as they are.
    void delete_dots();
    // One frame of the simulation.
    void update(FLOAT32 dt, bool record);
    // Kills every living boid now, each with its hook; asked again by one
    // of those hooks, it prints a line and leaves the walk to the first ask.
    // Asked while another step runs on the set (its update, a kill's hook,
    // another set's pass over it), it is done when that step ends.
    void kill_all();
    void kill_one(c_boid* b);
    // kill_all, then the accumulated births and deaths, the id counter and
    // the contact count to 0.
    void restart();
    // Under ID_FROM_INDEX, the boid numbered id & 0xFFFFFF is killed at the
    // next update; false (with a line) under other id types or a number
    // outside the pool.
    bool kill_by_id(UINT32 boid_id);
    void kill_next_update(c_boid* b);
    void push_create_request(const FLOAT32* pos, const FLOAT32* speed);
    // Removes repeated entries of living and spare, with a line naming label.
    void clean_dup(C_PCHAR label);

    // The cluster step: predicted positions, cleared accumulators, cells and
    // the first alive_nb entries of alive (in cell order when an interaction
    // distance is active, else in list order).
    void update_clusters(FLOAT32 step_dt, bool parallel);
    void move_one(c_boid& b, FLOAT32 step_dt);
    // The interaction step: the pass within the set, then one against every
    // other set of the universe's previous frame (by repulse_by_other).
    void update_interactions();
    // The pair law within the set and against another set.
    void run_self_pass();
    // The pass within the set as rows over the boids in key order, each
    // against the boids before it from the nearest in key order down (what a
    // bound on the partners seen and the script's contact function see): on
    // the grid, or walking every earlier boid when there is no grid.
    void run_self_ordered();
    void run_self_walk();
    void run_other_pass(c_boids& other);

    // The movement of the first n rows of alive.
    void update_movement(INT32 n);
    // The motion step of one boid under an influence and a living box (each
    // may be null); rand is the generator of the calling row.
    void step(c_boid& b, const c_influence* influence, const c_living_box* box, c_rand_lin& rand);

    // The record at index i of the pool, or null outside it.
    c_boid* get(INT32 i) { return i >= 0 && i < allocated_nb ? &server[(size_t)i] : nullptr; }
    INT32 count() const { return allocated_nb; }

    // --- the pool and its lists
    std::vector<c_boid> server;
    std::deque<c_boid*> living;
    std::deque<c_boid*> spare;
    std::vector<c_boid*> alive;
    INT32 alive_nb = 0;
    std::vector<c_boid*> drawn;
    std::set<c_boid*> to_kill;
    std::deque<c_boid_create_request> create_requests;
    std::vector<c_boid_contact> contacts;
    std::atomic<INT32> contact_last{-1};
    INT32 contact_fn_ref = -2;
    // Set while kill_all walks the living boids: a kill hook asking for it
    // again does not start the walk over.
    std::atomic<bool> killing_all{false};
    std::vector<FLOAT32> positions, field_shift, repulse_field;
    c_influence target;
    c_influence death;
    c_obj_ui* owner = nullptr;  // the boid module: target of the error lines
    // Steps running on the set now: its update, its kill walks and the kill
    // hooks, another set's pass over its boids. A pool made again or freed
    // and a kill of every boid asked while one runs wait in `after_steps`,
    // done in the order asked when the outermost step ends (at once when
    // none runs). View thread.
    INT32 step_depth = 0;
    std::vector<std::function<void()>> after_steps;
    // fn now, or when the outermost step running on the set ends.
    void after_step(std::function<void()> fn);
    // The count whose pool could not be had (-1: none): not tried again
    // until the count asked changes.
    INT32 alloc_refused_nb = -1;

    // --- settings (bound to the module's parameters of the same names)
    INT32 id = 0;
    INT32 universe = 0;
    INT32 nb_alive_min = 0;
    INT32 nb_alive_max = 0;
    INT32 nb_draw = 0;
    FLOAT32 birth_rate = 0;
    FLOAT32 birth_nb = 0;
    FLOAT32 birth_origin[3] = {0, 0, 0};
    FLOAT32 birth_size[3] = {0, 0, 0};
    FLOAT32 birth_size_factor = 0;
    INT32 birth_id = ID_RANDOM;
    FLOAT32 death_rate = 0;
    FLOAT32 death_nb = 0;
    FLOAT32 death_target_radius = 0;
    bool death_box = false;
    FLOAT32 death_box_origin[3] = {0, 0, 0};
    FLOAT32 death_box_size[3] = {0, 0, 0};
    FLOAT32 death_box_size_factor = 0;
    bool death_kill_isolated = false;
    FLOAT32 death_time_isolated = 0;
    INT32 dimension = 0;
    FLOAT32 cluster_by_unit = 0;
    bool move = false;
    bool curvature_limit = false;
    FLOAT32 curvature_turn_by_sec = 0;
    bool parallel_asked = false;
    INT32 parallel_min_nb_alive = 0;
    INT32 parallel_lock_method = 0;
    bool parallel_used = false;
    bool target_active = false;
    bool box_active = false;
    INT32 box_type = 0;
    INT32 box_type_axis[3] = {0, 0, 0};  // box_type_x .. z
    FLOAT32 box_influence = 0;
    FLOAT32 box_exponent = 0;
    FLOAT32 box_center[3] = {0, 0, 0};  // box_x .. z
    FLOAT32 box_size[3] = {0, 0, 0};
    FLOAT32 box_size_factor = 0;
    FLOAT32 box_border_size = 0;
    bool box_sphere = false;
    FLOAT32 flocking_influence = 0;
    FLOAT32 steering_influence = 0;
    FLOAT32 speed_noise = 0;
    bool visibility_with_box = false;
    bool visibility_use = false;
    FLOAT32 visibility_angle = 0;  // in turns
    INT32 visibility_max_seen = 0;
    FLOAT32 internal_radius = 0;
    bool repulse_active = false;
    FLOAT32 repulse_influence = 0;
    bool repulse_visibility_use = false;
    FLOAT32 repulse_distance = 0;
    FLOAT32 repulse_exponent = 0;
    FLOAT32 repulse_distance_old = 0;
    FLOAT32 repulse_force_separation_distance = 0;
    FLOAT32 repulse_force_separation_factor = 0;
    INT32 repulse_by_other = 0;  // 0 OFF, 1 like_self, 2 explicit, 3 like_other
    FLOAT32 repulse_by_other_influence = 0;
    FLOAT32 repulse_by_other_distance = 0;
    bool flocking_active = false;
    bool flocking_visibility_use = false;
    FLOAT32 flocking_distance = 0;
    FLOAT32 flocking_distance_interior = 0;
    bool steering_active = false;
    bool steering_visibility_use = false;
    FLOAT32 steering_distance = 0;
    bool death_by_choking = false;
    INT32 death_by_choking_nb = 0;
    INT32 contact_nb = 0;
    FLOAT32 center[3] = {0, 0, 0};
    INT32 check_duplicate = 0;
    bool verbose_multiple_kill = false;
    // The deformation field's push and the repulse distances read from a
    // deformer node's field.
    bool field_active = false;
    bool field_on_predicted_position = false;
    FLOAT32 field_influence = 1;
    FLOAT32 field_threshold = 1;
    bool repulse_distance_field = false;
    INT32 repulse_distance_field_deformer = 1;  // 0 No, 1 Current, 2 Previous
    INT32 repulse_distance_field_src_axe = 2;
    bool repulse_distance_field_max = false;
    FLOAT32 repulse_field_power = 1;
    FLOAT32 repulse_distance_field_zero = 0;
    FLOAT32 repulse_distance_field_one = 1;
    bool repulse_distance_field_inverse = false;
    FLOAT32 repulse_distance_special = 0;
    // The script's say on the interactions.
    bool repulse_do_lua = false;
    bool contact_do_lua = false;
    // A dot of the dots module per living boid.
    bool feed_bdd_point = false;
    // The counters of the test mode and their score in percent.
    INT32 test_sucess = 0;
    INT32 test_failed = 0;
    FLOAT32 test_score = 0;
    c_boid_placer_rows placer;

    // --- derived in each update
    FLOAT64 dt = 0, dt_inv = 0, dt_inv_sq = 0;
    FLOAT64 turn_sin = 0, turn_cos = 1;
    FLOAT32 birth_size_scaled[3] = {0, 0, 0};
    FLOAT32 death_box_min[3] = {0, 0, 0};
    FLOAT32 death_box_max[3] = {0, 0, 0};
    c_living_box box;
    bool noise_on = false;
    // The interaction distances of this update (0 when off) and the
    // quantities of the pass running now.
    FLOAT32 repulse_eff = 0, flocking_eff = 0, steering_eff = 0, distance_max = 0;
    FLOAT32 visibility_cos = 1;
    bool visibility_on = false, visibility_repulse = false, visibility_flocking = false, visibility_steering = false;
    FLOAT32 inter_r = 0, inter_r_sq = 0, inter_r_inv = 0, inter_strength = 0;
    FLOAT32 inter_radius_sum = 0, inter_reach = 0, inter_reach_sq = 0;
    INT32 inter_window = 0;
    FLOAT32 inter_separation_sq = 0, inter_separation_jitter = 0;
    FLOAT32 flocking_sq = 0, flocking_interior_sq = 0, steering_sq = 0;
    std::vector<c_boid*> sort_buffer;
    std::vector<std::pair<UINT64, c_boid*>> sort_keys;  // scratch of the cluster sort: the cells as one key
    c_boid_grid grid;
    std::vector<INT32> grid_place_of;  // per row of alive, its entry in the grid
    // Per row of alive, the pairs a parallel pass with the script's contact
    // function gathered (the rows fill their own, the view thread answers
    // them in row order); scratch kept between updates.
    std::vector<std::vector<c_boid_candidate>> candidates;
    bool target_on = false;
    FLOAT32 field_factor = 0;
    // The repulse distances of this update come from the field node: each
    // boid's repulse_radius is base + span x (field value ^ power).
    bool repulse_field_on = false;
    void* repulse_field_node = nullptr;
    FLOAT32 repulse_field_base = 0, repulse_field_span = 0;
    void* placer_impl = nullptr;  // the point folder's placer, made at the first update
    void* point_feed = nullptr;   // the dots module fed this update, or null
    INT32 axis_1d = 2;
    INT32 axes_2d[2] = {0, 1};
    INT32 lock_mode = 1;

    // --- other state
    INT32 allocated_nb = 0;
    INT32 id_counter = 0;
    bool record_contacts = false;
    INT32 contact_capacity = 0;

private:
    // An error line through the owner's report, under the repeat rule of
    // the call site (the format).
    void error(C_PCHAR format, ...) QVK_PRINTF(2, 3);
    void prepare_box();
    void create_one(c_boid* b);
    // In the update: the field's push per row and the repulse distances.
    void update_fields();
    // test_score from the two test counters.
    void score_tests();
    // The dots module when the feed is on, else null.
    void* feed() const;
    void move_row(INT32 row, const c_influence* influence, c_rand_lin& step_rand, c_rand_lin& box_rand);
};

// A step on a set for a scope (c_boids::step_depth): the outermost one's end
// does what was put off while it ran.
class c_boids_step {
public:
    explicit c_boids_step(c_boids& set);
    ~c_boids_step();
    c_boids_step(const c_boids_step&) = delete;
    c_boids_step& operator=(const c_boids_step&) = delete;

private:
    c_boids& _set;
};

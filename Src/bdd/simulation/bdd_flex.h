#pragma once
// c_bdd_flex: the particle-solver module ("bdd_flex", "Flex Simulation", sub
// menu "Simulation"): particles, cloth with springs and dynamic triangles,
// rigid shapes, fluid, image-driven emission, colliders and planes. Its 428
// parameters become the solver's parameter record, planes and shapes every
// frame; a rebuild fills the solver with the scene of its init mode (a rain
// of particles, a cloth, rigid shapes, or what a script built in the hosts).
// Without the solver library the module keeps its parameters and hosts,
// steps nothing, and draws the host particles so that a scripted scene
// stays visible. View thread only.
#include "base/clock.h"
#include "bdd/bdd.h"
#include "bdd/simulation/emitter_img.h"
#include "bdd/simulation/flex_hosts.h"
#include "bdd/simulation/flex_solver.h"

// The cloth rows that a change of rebuilds the solver.
struct flex_cloth_values {
    FLOAT32 center_x = 0, center_y = 0, center_z = 0, size_u = 1, size_v = 1;
    INT32 nb_u = 32, nb_v = 32, grid_uv_modulo = 1;
    flex_spring_kind stretch, bend, shear, tether;
    INT32 pin = 0, pin_border_size = 1, mass_mode = 0;
    FLOAT32 mass_density = 5;
    bool triangle_use = true;
    bool operator==(const flex_cloth_values& o) const;
};

struct flex_collider_values {
    bool on = false;
    INT32 type = 0;  // 0 box, 1 sphere, 2 capsule
    FLOAT32 pos[3] = {0, 0, 0};
    FLOAT32 rot[3] = {0, 0, 0};  // turns
    FLOAT32 size[3] = {1, 1, 1};
    FLOAT32 size_factor = 1;
};

struct flex_plane_values {
    bool on = false;
    FLOAT32 plane[4] = {0, 0, 0, 0};
};

// Every parameter value the module holds itself (the emitter's are bound
// onto its parameter block).
struct flex_values {
    INT32 particle_nb_max = 65536, spring_nb_max = 524288, triangle_nb_max = 131072;
    INT32 rigid_nb_max = 1024, rigid_index_nb_max = 131072, particle_nb_used = -1;
    INT32 particle_contact_nb_max = 6, particle_neighbour_nb_max = 96, collision_shape_nb_max = 4;
    INT32 interaction_mode = 2;
    bool smooth_position_allow = true, density_allow = true, anisotropy_allow = false;
    INT32 init_mode = 0;
    FLOAT32 mass = 1;
    flex_cloth_values cloth;
    bool restart_trig = false, emit_reset_trig = false, force_field_compute = true, draw = true;
    INT32 draw_mode = 0;
    bool solver_run = true;
    INT32 time_mode = 0;
    FLOAT32 time_delta = 0.03333f, time_delta_max = 0.1f;
    INT32 substep_nb = 3, substep_iteration = 3;
    bool phase_gl_use = true, enable_timers = false;
    FLOAT32 sim_time = 0;
    bool free_indices_counter_read = false;
    INT32 free_indices_counter_out = 0;
    bool position_readback_to_cpu = false, rigid_readback_to_cpu = false;
    INT32 relaxation_mode = 0;
    FLOAT32 relaxation_factor = 1, gravity[3] = {0, 0, 0}, radius = 0.15f;
    FLOAT32 rest_factor_solid = 0.7f, rest_factor_fluid = 0.7f, speed_max = 100000, acceleration_max = 100;
    FLOAT32 sleep_threshold = 0;
    FLOAT32 friction_dynamic = 0, friction_static = 0, friction_particle = 0, restitution = 0.2f, adhesion = 0;
    FLOAT32 collision_distance = 0, collision_margin_particle = 0, collision_margin_shape = 0;
    bool emitter_image = false;
    INT32 emitter_image_size_x = 128, emitter_image_size_y = 128;
    bool emitter_image_coverage_enabled = false;
    bool emit = false, emitter_emit_per_second = false;
    INT32 emitter_emit_nb = 32, emitter_buffer_start_slot = 6;
    bool emitter_counter_read = false;
    INT32 emitter_counter_out = 0, emitter_offset_out = 0;
    FLOAT32 dissipation = 0, damping = 0, cohesion = 1, surface_tension = 0, viscosity = 0;
    FLOAT32 vorticity_confinement = 0, shock_propagation = 0, solid_pressure = 0, free_surface_drag = 0;
    FLOAT32 buoyancy = 1;
    bool smoothed_position = false;
    FLOAT32 smoothing = 0;
    bool density = false;
    FLOAT32 anisotropy_scale = 0, anisotropy_min = 0.1f, anisotropy_max = 2;
    FLOAT32 wind[3] = {0, 0, 0}, drag = 0, lift = 0;
    bool floor = true;
    FLOAT32 floor_y = 0;
    bool colliders = false;
    flex_collider_values collider[16];
    flex_plane_values plane[7];
};

// The creation defaults shared by every Flex module and the scripts.
struct flex_creation_defaults {
    bool self_collide = true;
    bool fluid = false;
    INT32 group = 0;
    INT32 rigid_user = 0;
    // 0x7f000000 | self-collision | fluid | group.
    INT32 phase() const;
};
extern flex_creation_defaults flex_defaults;
// The phase bits of the two switches: 0x500000, 0x100000, 0x400000 or 0.
INT32 flex_phase_flags(bool self_collide, bool fluid);

class c_bdd_flex : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 428;
    enum { INIT_RANDOM_BOX, INIT_CLOTH, INIT_RIGID_SHAPES, INIT_LUA };
    enum { TIME_FIXED, TIME_REALTIME, TIME_REALTIME_LOOPED };

    explicit c_bdd_flex(c_factory_base* factory = get_factory());
    ~c_bdd_flex() override;
    c_bdd_flex(const c_bdd_flex&) = delete;
    c_bdd_flex& operator=(const c_bdd_flex&) = delete;
    static c_factory_base* get_factory();
    // The static table of 428 rows.
    static const c_param_def* get_param_defs();
    void param_bind() override;
    void param_attach() override;

    void update() override;
    void draw() override;
    // Rebuild at the next update.
    void reset() override { p.restart_trig = true; }
    INT32 get_point_nb() override;
    FLOAT32* get_point_pt(INT32 index) override;

    void init_flex();
    void realloc_hosts();
    void build_params();
    void reset_solver();
    // The rebuild test of the frame update (also samples the clock when it
    // reaches it).
    bool needs_rebuild();
    void solver_update(FLOAT32 dt, INT32 substeps);
    void compute_force_field(FLOAT32 dt);
    void filter_and_emit(FLOAT32 dt);
    // Particles the emit pass asks for at a time step dt.
    UINT32 emit_count(FLOAT32 dt) const;
    // The time stepping of the frame update for a frame delta; gives the
    // time value handed to the emitter.
    FLOAT32 step_time(FLOAT32 frame_delta);

    // Script operations.
    void create_begin();
    void create_end();
    bool get_rigid_transform(INT32 i, FLOAT32* translation, FLOAT32* rotation) const;
    INT32 get_rigid_nb() const;

    flex_values p;
    c_flex_solver* flex = nullptr;
    c_particle_host* particle_host = nullptr;
    c_spring_host* spring_host = nullptr;
    c_triangle_host* triangle_host = nullptr;
    c_rigid_host* rigid_host = nullptr;
    c_emitter_img emitter;
    flex_params flex_params_record{};
    flex_shape_record shape_records[16];
    UINT32 shape_count = 0;
    // Values at the last reset.
    INT32 previous_init_mode = -1, previous_rigid_nb_max = -1, previous_rigid_index_nb_max = -1;
    FLOAT32 previous_mass = -1;
    flex_cloth_values previous_cloth;
    timer_stamp clock{};
    FLOAT32 time_accumulator = 0;
    bool stepped = false;
    bool script_scene_pending = false;
};

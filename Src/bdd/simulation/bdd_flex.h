#pragma once
// c_bdd_flex: the particle-solver module ("bdd_flex", "Flex Simulation", sub
// menu "Simulation"), its host buffers (particles, springs, triangles, rigid
// bodies) that scenes are built into, the shape builders that fill them, and
// the solver wrapper. The GPU solver library does not exist on this system:
// a build checks the scene, then reports the missing solver; the hosts keep
// the scene, which the module draws. View thread only.
#include <vector>

#include "bdd/bdd.h"

struct c_particle_host {
    INT32 capacity = 0, count = 0, requested = 0;
    INT32 shapes_refused = 0;  // shapes of the builders refused for want of room
    std::vector<FLOAT32> pos;  // x, y, z, inverse mass
    std::vector<FLOAT32> vel;  // x, y, z
    std::vector<FLOAT32> uv;   // u, v
    std::vector<INT32> active, phase, rigid;
    void alloc(INT32 n);
    // Counts the request; stores when there is room. Index or -1.
    INT32 append(const FLOAT32* xyz, FLOAT32 inv_mass, const FLOAT32* velocity, const FLOAT32* uv_pair,
                 INT32 particle_phase);
    INT32 room() const { return capacity - count; }
};

struct c_spring_host {
    INT32 capacity = 0, count = 0, requested = 0;
    std::vector<INT32> indices;  // two per spring
    std::vector<FLOAT32> stiffness, factor, rest;
    void alloc(INT32 n);
    void append(INT32 a, INT32 b, FLOAT32 spring_stiffness, FLOAT32 rest_factor);
};

struct c_triangle_host {
    INT32 capacity = 0, count = 0, requested = 0;
    std::vector<INT32> indices;  // three per triangle
    std::vector<FLOAT32> normals;
    void alloc(INT32 n);
    // Stored while there is room; the requested count is left alone.
    void append(INT32 a, INT32 b, INT32 c, const FLOAT32* normal);
};

// A rigid body to append.
struct flex_rigid_request {
    FLOAT32 rest_translation[3] = {0, 0, 0};
    FLOAT32 rest_rotation[4] = {0, 0, 0, 1};
    FLOAT32 stiffness = 1;
    std::vector<INT32> indices;
    INT32 tag = 0;
};

struct c_rigid_host {
    INT32 capacity = 0, index_capacity = 0;
    INT32 count = 0, index_count = 0, requested = 0, index_requested = 0;
    std::vector<INT32> offsets;  // count + 1 offsets into indices
    std::vector<INT32> indices;
    std::vector<FLOAT32> stiffness, rest_translation, rest_rotation, centers;
    std::vector<INT32> tags;
    void alloc(INT32 bodies, INT32 index_nb);
    void append(const flex_rigid_request& r);
};

// The solver wrapper: what a built scene leaves to read back.
struct c_flex_solver {
    bool built = false;
    INT32 rigid_nb = 0;
    std::vector<FLOAT32> rigid_translations;  // 3 per body, when it has rigid buffers
    std::vector<FLOAT32> rigid_rotations;     // 4 per body
};

// A lattice shape: box (nx, ny, nz), ball (n) or cylinder (n, height nb).
struct flex_shape_request {
    FLOAT32 pos[3] = {0, 0, 0};
    FLOAT32 vel[3] = {0, 0, 0};
    INT32 nx = 0, ny = 0, nz = 0;
    FLOAT32 spacing = 1, inv_mass = 1;
    bool rigid = false;
    FLOAT32 rigid_stiffness = 1;
    INT32 phase = 0, rigid_tag = 0;
};

struct flex_cloth_request {
    FLOAT32 center[3] = {0, 0, 0};
    FLOAT32 size_u = 1, size_v = 1;
    INT32 nb_u = 0, nb_v = 0;
    FLOAT32 inv_mass = 1;
    INT32 pin = 0;
    bool spring_use[3] = {false, false, false};  // stretch, bend, shear
    FLOAT32 spring_stiffness[3] = {1, 1, 1};
    FLOAT32 spring_factor[3] = {1, 1, 1};
    INT32 stride = 0;  // springs every stride rows and columns; 0 everywhere
    INT32 phase = 0;
};

// The shape builders are bound by the particle buffer: a shape is appended
// whole or not at all. One that does not fit the room left (counted in 64
// bits before anything is placed, so a huge lattice is refused at once) is
// refused with an error line naming what it needs and what is left; the
// buffer stays as it was, shapes_refused counts it (the scene check then
// refuses the scene) and the builder gives false. Every particle index a
// builder hands on (rigid bodies, springs, triangles) is inside the buffer.

// Box lattice, x outer, z inner; a non-empty mask fills column k = i * ny + j
// only where its value k is 1 (or not a number); columns beyond the mask are
// filled.
bool flex_create_grid(c_particle_host& particles, c_rigid_host& rigids, const flex_shape_request& r,
                      const FLOAT32* mask, INT64 mask_nb);
bool flex_create_sphere(c_particle_host& particles, c_rigid_host& rigids, const flex_shape_request& r);
bool flex_create_cylinder(c_particle_host& particles, c_rigid_host& rigids, const flex_shape_request& r);
// Axis 0 to 2 is the grid's normal; false, with nothing appended, otherwise
// (and when its particles do not fit, as above).
bool flex_create_cloth_grid(INT32 axis, c_particle_host& particles, c_spring_host& springs,
                            c_triangle_host& triangles, const flex_cloth_request& r);

class c_bdd_flex : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 10;
    enum { INIT_RANDOM_BOX, INIT_CLOTH, INIT_RIGID_SHAPES, INIT_LUA };

    explicit c_bdd_flex(c_factory_base* factory = get_factory());
    ~c_bdd_flex() override;
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;

    // A rebuild request reallocates the hosts whose capacity changed and
    // builds the scene.
    void update() override;
    void draw() override;
    void reset() override { rebuild_request = true; }
    INT32 get_point_nb() override { return particles.count; }
    FLOAT32* get_point_pt(INT32 index) override
    {
        return index >= 0 && index < particles.count ? &particles.pos[(size_t)index * 4] : nullptr;
    }
    // Tests the scripted scene against the capacities (printing the
    // overflows); true when it fits.
    bool scene_fits();

    c_flex_solver* solver = nullptr;  // none on this system
    c_particle_host particles;
    c_spring_host springs;
    c_triangle_host triangles;
    c_rigid_host rigids;
    bool script_scene = false;
    bool rebuild_request = true;
    bool solver_reported = false;

    INT32 init_mode = INIT_RANDOM_BOX;
    INT32 particle_nb_max = 10000, spring_nb_max = 40000, triangle_nb_max = 20000;
    INT32 rigid_nb_max = 64, rigid_index_nb_max = 10000;
    INT32 grid_uv_modulo = 0;
    bool rigid_readback_to_cpu = false;
    FLOAT32 point_size = 4;
};

#pragma once
// The scene hosts of the particle solver: particles, springs, dynamic
// triangles and rigid bodies, each held as host copies and (with a library)
// library buffers, counted against a fixed capacity; and the builders that
// lay lattice shapes and cloth sheets into them. Built on the CPU before the
// solver is rebuilt; without a library the hosts still hold the scene.
// View thread only.
#include "base/obj_base.h"
#include "base/types.h"
#include "bdd/simulation/flex_buffers.h"

// Phase word bits: group (0-19), self-collision, fluid, the shape channels.
constexpr INT32 FLEX_PHASE_GROUP_MASK = 0xfffff;
constexpr INT32 FLEX_PHASE_SELF_COLLIDE = 0x100000;
constexpr INT32 FLEX_PHASE_FLUID = 0x400000;
constexpr INT32 FLEX_PHASE_SHAPE_CHANNELS = 0x7f000000;

class c_particle_host : public c_obj {
public:
    c_particle_host() = default;
    ~c_particle_host() override;
    c_particle_host(const c_particle_host&) = delete;
    c_particle_host& operator=(const c_particle_host&) = delete;

    // Nothing when the capacity is the current one; else every buffer at
    // the new capacity (content lost), counters kept.
    void alloc(NvFlexLibrary* library, UINT32 new_capacity);
    void release();
    void clear() { count = requested = 0; }
    // requested + 1; stored in slot count while there is room (the uv pair
    // only when given). Gives the index the particle has, or would have had.
    UINT32 append(const FLOAT32 xyz[3], FLOAT32 inverse_mass, const FLOAT32 velocity[3], INT32 phase,
                  const FLOAT32* uv = nullptr);
    // The host copies and the library's set operations (with a solver).
    void upload(NvFlexSolver* solver);

    // Host copies (null while not allocated).
    FLOAT32* position(UINT32 i) const;  // x, y, z, inverse mass
    FLOAT32* velocity(UINT32 i) const;
    FLOAT32* uv(UINT32 i) const;
    INT32* phase(UINT32 i) const;
    UINT32* active(UINT32 i) const;

    UINT32 capacity = 0, count = 0, requested = 0;
    c_flex_buffer_cuda_host positions, velocities, uvs, active_list, phases;
    INT32* rigid_of = nullptr;  // capacity entries, -1 for none
};

class c_spring_host : public c_obj {
public:
    c_spring_host() = default;
    ~c_spring_host() override;
    c_spring_host(const c_spring_host&) = delete;
    c_spring_host& operator=(const c_spring_host&) = delete;

    void alloc(NvFlexLibrary* library, UINT32 new_capacity);
    void release();
    void clear() { count = requested = 0; }
    // Stored while there is room; requested + 1 in every case. factor: the
    // rest length as a multiple of the particles' distance at the rebuild.
    void append(INT32 a, INT32 b, FLOAT32 stiffness_value, FLOAT32 factor);
    // Compacts the springs, dropping those naming a particle beyond the
    // particle capacity, and turns each factor into a rest length.
    void compute_rest_lengths(const c_particle_host& particles);
    // Prints every index >= limit; true when there is none.
    bool check_indices(UINT32 limit) const;
    void upload(NvFlexSolver* solver);
    INT32* index_data() const { return reinterpret_cast<INT32*>(indices.host); }
    FLOAT32* stiffness_data() const { return reinterpret_cast<FLOAT32*>(stiffness.host); }
    FLOAT32* rest_data() const { return reinterpret_cast<FLOAT32*>(rest_lengths.host); }

    UINT32 capacity = 0, count = 0, requested = 0;
    c_flex_buffer_cuda_host indices, stiffness, rest_lengths;
};

class c_triangle_host : public c_obj {
public:
    c_triangle_host() = default;
    ~c_triangle_host() override;
    c_triangle_host(const c_triangle_host&) = delete;
    c_triangle_host& operator=(const c_triangle_host&) = delete;

    void alloc(NvFlexLibrary* library, UINT32 new_capacity);
    void release();
    void clear() { count = requested = 0; }
    // Stored while there is room; a full host drops it without a message.
    void append(INT32 a, INT32 b, INT32 c, const FLOAT32 normal[3]);
    bool check_indices(UINT32 limit) const;
    void upload(NvFlexSolver* solver);
    INT32* index_data() const { return reinterpret_cast<INT32*>(indices.host); }

    UINT32 capacity = 0, count = 0, requested = 0;
    c_flex_buffer_cuda_host indices, normals;
};

// One particle of a rigid body to append.
struct flex_rigid_entry {
    UINT32 index = 0;
    FLOAT32 local[3] = {0, 0, 0};
};
struct flex_rigid_desc {
    FLOAT32 translation[3] = {0, 0, 0};
    FLOAT32 rotation[4] = {0, 0, 0, 1};
    FLOAT32 stiffness = 1;
    INT32 unused = 1;
    UINT32 n = 0;
    const flex_rigid_entry* entries = nullptr;
    INT32 user = 0;
};

class c_rigid_host : public c_obj {
public:
    static constexpr UINT32 RECORD_SIZE = 64;

    c_rigid_host() = default;
    ~c_rigid_host() override;
    c_rigid_host(const c_rigid_host&) = delete;
    c_rigid_host& operator=(const c_rigid_host&) = delete;

    void alloc(NvFlexLibrary* library, UINT32 new_capacity, UINT32 new_index_capacity);
    void release();
    void clear() { count = index_count = requested = index_requested = 0; }
    // Appends a body; a full host prints its "Skipping" line. A body without
    // particles is not appended. True when appended.
    bool append(const flex_rigid_desc& desc);
    // Extents, centres, rest positions of every body; the particles' owner.
    void compute_rest_poses(c_particle_host& particles);
    bool check_indices(UINT32 limit) const;
    void upload(NvFlexSolver* solver);

    UINT32* offset_data() const { return reinterpret_cast<UINT32*>(offsets.host); }
    UINT32* index_data() const { return reinterpret_cast<UINT32*>(indices.host); }
    FLOAT32* rest_data() const { return reinterpret_cast<FLOAT32*>(rest_positions.host); }
    FLOAT32* translation(UINT32 i) const;
    FLOAT32* rotation(UINT32 i) const;
    FLOAT32* extent(UINT32 i) const;
    INT32 user_of(UINT32 i) const;
    UINT32 first_of(UINT32 i) const;

    UINT32 capacity = 0, index_capacity = 0;
    UINT32 count = 0, index_count = 0, requested = 0, index_requested = 0;
    c_flex_buffer_cuda_host offsets, indices, rest_positions, stiffness, translations, rotations;
    UINT8* records = nullptr;  // capacity x 64 bytes
};

// ------------------------------------------------------------ builders

struct flex_cylinder_desc {
    FLOAT32 origin[3] = {0, 0, 0};
    UINT32 diameter = 0, height = 0;
    FLOAT32 spacing = 1;
    FLOAT32 velocity[3] = {0, 0, 0};
    FLOAT32 inverse_mass = 1;
    bool rigid = false;
    FLOAT32 stiffness = 1;
    INT32 phase = 0;
    INT32 user = 0;
};
struct flex_sphere_desc {
    FLOAT32 origin[3] = {0, 0, 0};
    UINT32 diameter = 0;
    FLOAT32 spacing = 1;
    FLOAT32 velocity[3] = {0, 0, 0};
    FLOAT32 inverse_mass = 1;
    bool rigid = false;
    FLOAT32 stiffness = 1;
    INT32 phase = 0;
    INT32 user = 0;
};
struct flex_box_desc {
    FLOAT32 origin[3] = {0, 0, 0};
    UINT32 nx = 0, ny = 0, nz = 0;
    FLOAT32 spacing = 1;
    FLOAT32 velocity[3] = {0, 0, 0};
    FLOAT32 inverse_mass = 1;
    bool rigid = false;
    FLOAT32 stiffness = 1;
    INT32 phase = 0;
    INT32 user = 0;
};
struct flex_spring_kind {
    bool use = false;
    FLOAT32 stiffness = 1;
    bool length_use = false;
    FLOAT32 length_factor = 1;
};
struct flex_cloth_desc {
    FLOAT32 centre[3] = {0, 0, 0};
    FLOAT32 size_u = 1, size_v = 1;
    UINT32 count_u = 0, count_v = 0;
    UINT32 grid_uv_modulo = 1;
    INT32 phase = 0;
    FLOAT32 velocity[3] = {0, 0, 0};
    UINT32 mass_mode = 0;  // 0 constant, 1 density
    FLOAT32 inverse_mass = 1;
    FLOAT32 mass_density = 1;
    UINT32 pin = 0;  // 0 none, 1 all borders, 2 all corners, 3 top border
    UINT32 pin_border_size = 1;
    flex_spring_kind stretch, bend, shear, tether;
    bool triangle_use = false;
};

// The most lattice points one shape may ask for: a larger one is refused
// with a line (its loops and entry array would not end in reasonable time
// or memory; no particle capacity reaches it anyway).
constexpr UINT64 FLEX_SHAPE_POINT_MAX = 1u << 24;

// Lattice shapes; rigids may be null. A shape over FLEX_SHAPE_POINT_MAX
// points appends nothing and gives false.
bool flex_create_cylinder(c_particle_host& particles, c_rigid_host* rigids, const flex_cylinder_desc& d);
bool flex_create_sphere(c_particle_host& particles, c_rigid_host* rigids, const flex_sphere_desc& d);
// mask: nx x ny values, column (x, y) at x * ny + y, a column made only
// where its value is 1.
bool flex_create_grid(c_particle_host& particles, c_rigid_host* rigids, const flex_box_desc& d,
                      const FLOAT32* mask);
// axis 0, 1 or 2: the sheet's normal. Another axis is refused with a line
// (false, nothing appended).
bool flex_create_cloth_grid(INT32 axis, c_particle_host& particles, c_spring_host* springs,
                            c_triangle_host* triangles, const flex_cloth_desc& d);

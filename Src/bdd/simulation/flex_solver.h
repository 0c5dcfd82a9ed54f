#pragma once
// c_flex_solver: the particle solver on the system's GL buffers. The
// library writes its results straight into GL shader storage buffers
// registered with it; GL-side changes go back to its device buffers by a
// device-to-device CUDA copy. The wrapper creates the library and a solver,
// allocates the per-particle, spring, triangle and rigid buffers, resets the
// solver from arrays or from the scene hosts, steps it in a fixed order of
// library calls, binds its buffers to fixed points for the compute and draw
// passes and holds the collision shapes. View thread with the GL context
// current.
#include "base/obj_base.h"
#include "base/types.h"
#include "bdd/simulation/flex_buffers.h"
#include "bdd/simulation/flex_hosts.h"

namespace gl {
class ssbo;
class ubo;
}  // namespace gl

struct flex_solver_description {
    UINT32 particle_max = 0;
    UINT32 contact_max = 0;
    UINT32 neighbour_max = 0;
    UINT32 phase_mode = 0;  // 0 none, 1 solid, 2 fluid
    bool smooth = false;
    bool density = false;
    bool anisotropy = false;
    bool set_phases = false;
    bool set_active = false;
    UINT32 shape_max = 0;
    UINT32 active = 0;
    const FLOAT32* positions = nullptr;   // float4 per particle
    const FLOAT32* velocities = nullptr;  // float3 per particle
};

struct flex_step_request {
    INT32 substeps = 1;
    bool timers = false;
    bool refresh_device_positions = false;
    bool refresh_device_velocities = false;
    bool smooth = false;
    bool density = false;
    bool anisotropy = false;
};

// Words of the compute passes' uniform block.
enum : INT32 {
    FLEX_BLOCK_ACTIVE = 0,
    FLEX_BLOCK_OFFSET = 1,
    FLEX_BLOCK_CAPACITY = 2,
    FLEX_BLOCK_DT = 3,
    FLEX_BLOCK_STEP = 4,
};

class c_flex_solver : public c_obj {
public:
    // The library started (null when it is absent or does not start).
    static c_flex_solver* create_library();
    ~c_flex_solver() override;
    c_flex_solver(const c_flex_solver&) = delete;
    c_flex_solver& operator=(const c_flex_solver&) = delete;

    void create(const flex_solver_description& d);
    void reset(const flex_solver_description& d);
    // The scene checks; every failure is printed.
    static bool validate_hosts(const c_particle_host* particles, const c_spring_host* springs,
                               const c_triangle_host* triangles, const c_rigid_host* rigids);
    void reset_from_hosts(const flex_solver_description& d, c_particle_host* particles, c_spring_host* springs,
                          c_triangle_host* triangles, c_rigid_host* rigids);
    void step(const flex_step_request& request);
    void copy_gl_to_flex(bool with_phases);
    void bind_compute_buffers(bool with_density);
    void unbind_compute_buffers(bool with_density);
    void bind_draw_buffers(bool smoothed);
    void unbind_draw_buffers();
    void emit_advance(UINT32 n);
    void set_active_count(UINT32 n);
    void set_params(const flex_params& record) { params = record; }
    void set_shapes(const flex_shape_record* records, UINT32 n) { shapes.set_shapes(records, n); }
    void read_positions_to_host();
    void read_rigids_to_host();
    UINT32 read_counter();
    void reset_counter();
    void dispatch_particles();
    void bind_uniform_block();
    const FLOAT32* host_positions_data() const;
    const FLOAT32* host_rigid_translations_data() const;
    const FLOAT32* host_rigid_rotations_data() const;
    void release();

    UINT32 active_count() const { return block[FLEX_BLOCK_ACTIVE]; }
    UINT32 emit_offset() const { return block[FLEX_BLOCK_OFFSET]; }
    UINT32 capacity() const { return block[FLEX_BLOCK_CAPACITY]; }
    void set_time_step(FLOAT32 dt);
    FLOAT32 time_step() const;

    flex_solver_description description;
    NvFlexLibrary* library = nullptr;
    NvFlexSolver* solver = nullptr;
    flex_params params{};
    c_flex_buffer_gl* positions = nullptr;
    c_flex_buffer_gl* rest_positions = nullptr;
    c_flex_buffer_cuda_host* host_positions = nullptr;
    c_flex_buffer_gl* velocities = nullptr;
    gl::ssbo* work_b = nullptr;
    gl::ssbo* work_a = nullptr;
    gl::ubo* ubo = nullptr;
    gl::ubo* ubo_spare = nullptr;
    gl::ssbo* work_c = nullptr;
    gl::ssbo* counter = nullptr;
    c_flex_buffer_gl* phases = nullptr;
    c_flex_buffer_cuda_host* active_list = nullptr;
    c_flex_buffer_gl* smooth_positions = nullptr;
    c_flex_buffer_gl* densities = nullptr;
    c_flex_buffer_gl* anisotropy[3] = {nullptr, nullptr, nullptr};
    gl::ssbo* uvs = nullptr;
    gl::ssbo* springs = nullptr;
    gl::ssbo* triangles = nullptr;
    c_flex_buffer_gl* normals = nullptr;
    c_flex_buffer_gl* rigid_translations = nullptr;
    c_flex_buffer_gl* rigid_rotations = nullptr;
    c_flex_buffer_cuda_host* host_rigid_translations = nullptr;
    c_flex_buffer_cuda_host* host_rigid_rotations = nullptr;
    gl::ssbo* rigid_records = nullptr;
    gl::ssbo* particle_rigid = nullptr;
    c_flex_collision_shapes shapes;
    flex_timers timers{};
    UINT32 block[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    bool ready = false;
    UINT32 spring_nb = 0, triangle_nb = 0, rigid_nb = 0;

private:
    explicit c_flex_solver(NvFlexLibrary* lib) : library(lib) {}
    flex_copy_desc active_copy() const;
    // The storage bindings bound by the last bind (bit per binding).
    UINT32 compute_bound = 0, draw_bound = 0;
};

#pragma once
// c_bdd_gl_part ("bdd_gl_part", "GL Part", sub menu "Point"): particles run
// on the GPU by the user's compute programs. The module owns the particle
// records in shader storage buffers, fills them on the CPU at each
// (re)start, dispatches the compute program of compute slot 0 every update,
// can emit from an image with the programs of slots 2 and 3, and draws with
// the layer's render program, which reads the storage buffers. View thread
// only, with the GL context current.
#include <memory>

#include "base/o_str.h"
#include "bdd/bdd.h"
#include "bdd/gl/particle_record.h"
#include "bdd/point/placer.h"
#include "math/rand.h"

namespace gl {
class ssbo;
class ubo;
}  // namespace gl
class c_emitter_img;

class c_bdd_gl_part : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 167;  // the header row and 166 rows
    static constexpr INT32 RW_BUFFER_NB = 4;
    // Storage bindings of the compute step.
    static constexpr UINT32 BIND_PARTICLE = 0, BIND_FREE = 1, BIND_ACTIVE = 2, BIND_ACCUMULATOR = 3, BIND_RW = 4;

    explicit c_bdd_gl_part(c_factory_base* factory = get_factory());
    // Deletes the shared "particle_nb" buffer with the last instance.
    ~c_bdd_gl_part() override;
    static c_factory_base* get_factory();

    void param_bind() override;
    void param_update_flags() override;
    // alloc_particle, then (compute on) fill when restarting, compute, the
    // counter read-back; primitive_used.
    void update() override;
    void draw() override;
    // Sets restart_trig.
    void reset() override { restart_trig = true; }

    // The buffers follow point_nb, point_full_version and lifetime_compute.
    // A failed allocation reports "can't alloc buffer" and leaves none.
    void alloc_particle();
    // Every storage buffer deleted; the counts 0.
    void release_buffers();
    // Fills the CPU array (every allocated record); clears restart_trig.
    void init_particle();
    // The particle step (slot 0) and the emitter step (slots 2, 3).
    void compute();
    // 112 with the allocated full version, else 64.
    UINT32 get_particle_size() const { return alloc_full ? PARTICLE_SIZE_FULL : PARTICLE_SIZE_SHORT; }
    bool has_buffers() const { return particle != nullptr; }

    // The class's generator (state 8 at start), shared by every instance.
    static c_rand_lin rand;
    // The shared "particle_nb" uniform buffer (4 bytes, no copy).
    static gl::ubo* particle_nb_ubo;
    // The seven group rows looked up at start (-1 when absent): "init",
    // "init_full", "placer", "placer_b", "placer_velocity", "placer_c",
    // "placer_accel".
    enum : INT32 { ROW_INIT, ROW_INIT_FULL, ROW_PLACER, ROW_PLACER_B, ROW_PLACER_VEL, ROW_PLACER_C, ROW_PLACER_ACCEL, ROW_NB };
    static const INT32* group_rows();

    // --- parameters
    bool do_compute = true;
    bool do_draw = true;
    bool point_full_version = true;
    INT32 point_nb = 32768;
    bool point_nb_alloc_when_changed = false;
    INT32 point_nb_used = 32768;
    INT32 point_instance_nb = 1;
    bool restart_trig = false;
    bool lifetime_compute = false;
    particle_init_values init;
    INT32 group_nb[3] = {1, 1, 1};
    bool dispatch_indirect = false;
    bool emitter_image = false;
    INT32 emitter_image_size[2] = {128, 128};
    FLOAT32 emitter_image_color_min[3] = {0, 0, 0};
    FLOAT32 emitter_image_coverage = 0.1f;
    INT32 emitter_emit_nb = 32;
    bool emitter_counter_read = false;
    INT32 emitter_counter_out = 0;
    bool free_indices_counter_read = false;
    INT32 free_indices_counter_out = 0;
    bool draw_indices_indirect = false;
    bool verbose = false;
    o_str primitive_used;

    // --- state
    void* particles = nullptr;  // CPU array, alloc_count x record size
    bool alloc_full = false;
    bool alloc_lifetime = false;
    UINT32 alloc_count = 0;
    UINT32 active_count = 0;
    UINT32 used_count = 0;
    gl::ssbo* particle = nullptr;
    gl::ssbo* rw[RW_BUFFER_NB] = {};
    gl::ssbo* free_indices = nullptr;
    gl::ssbo* active_indices = nullptr;
    gl::ssbo* accumulator = nullptr;
    UINT32 dispatch_buffer = 0;
    UINT32 dispatch_command[3] = {0, 0, 0};
    std::unique_ptr<c_emitter_img> emitter;
    c_placer placers[PARTICLE_PLACER_NB];

private:
    void bind_compute_buffers();
    void unbind_compute_buffers();
    bool make_buffers(UINT32 n);
};

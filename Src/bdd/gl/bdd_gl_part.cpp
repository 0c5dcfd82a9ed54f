// The GPU particle module (bdd_gl_part.h): its parameter table, the buffers,
// the fill, the compute and emitter steps and the draw. View thread only,
// with the GL context current.
#include "bdd/gl/bdd_gl_part.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "base/spy.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/simulation/emitter_img.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_start.h"
#include "gol/shader/glsl.h"
#include "gol/shader/shading.h"
#include "object/factory.h"

// Keeps particles in a CPU block with matching GL storage buffers, steps them with the compute
// programs in compute_slots, and draws them as points or instanced shapes. Each update sizes the
// buffers, refills and uploads the particles if a restart is pending, then dispatches; draw relies
// on the used_count and buffers that update left behind. A change of size or layout raises
// restart_trig, which ties allocation to the fill. One row macro, expanded twice, yields both the
// parameter definitions and the addresses of the fields behind them, so the two lists cannot drift
// apart.
BDD_CATALOGUE_FACTORY(c_bdd_gl_part, c_bdd, "bdd_gl_part", "GL Part", "bdd_gl_part", "sub_menu=\"Point\";")

c_rand_lin c_bdd_gl_part::rand(8);
// Shared by all instances: the first particle step creates it and the last destructor deletes it.
// Since another instance may have written its own count, compute rewrites it before every particle
// dispatch.
gl::ubo* c_bdd_gl_part::particle_nb_ubo = nullptr;

namespace {

using namespace bdd_rows;

// 2 to the power 28, which a FLOAT32 holds exactly; the row limits are floats even for Int32
// parameters.
constexpr FLOAT32 N_MAX = 268435456.f;
constexpr UINT32 RANGE_COLOR = 0xFF00FF80u;
// Instances alive: the last one deletes the shared buffer.
INT32 live_nb = 0;

// A placer group: its title and its 22 rows (bound by the placer).
#define GL_PART_PLACER(ROW, title, prefix) \
    ROW(nullptr, Group_closed, title, 22, 0, 0, 0, nullptr, KEPT) PLACER_ROWS(ROW, prefix)

// Two rows for each k. The row count of an enclosing group includes nested titles, so "Init..." is
// 3 placers of 1 + 22 rows, 1 centering row and 4 x 2 rows from here: 69 + 1 + 8 = 78. Adding a
// row means raising that count and PARAM_NB.
#define GL_PART_DUM(ROW, k, n)                                                       \
    ROW(&o->init.dum_forced[k], Bool, "dum" n "_forced", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->init.dum_value[k], Fp32, "dum" n "_value", 0, 0, -F_MAX, F_MAX, nullptr, 0)

// Each row: storage, type, name, default, initial, min, max, labels, flags.
#define GL_PART_ROWS(ROW)                                                                                      \
    BDD_HEAD_ROWS(ROW)                                                                                         \
    ROW(&o->do_compute, Bool, "compute", 1, 1, 0, 1, nullptr, 0)                                              \
    ROW(&o->do_draw, Bool, "draw", 1, 1, 0, 1, nullptr, 0)                                                    \
    ROW(&o->point_full_version, Bool, "point_full_version", 1, 1, 0, 1, nullptr, 0)                           \
    ROW(&o->point_nb, Int32, "point_nb", 32768, 32768, 1, N_MAX, nullptr, 0)                                  \
    ROW(&o->point_nb_alloc_when_changed, Bool, "point_nb_alloc_when_changed", 0, 0, 0, 1, nullptr, 0)         \
    ROW(&o->point_nb_used, Int32, "point_nb_used", 32768, 32768, 1, N_MAX, nullptr, 0)                        \
    ROW(&o->point_instance_nb, Int32, "point_instance_nb", 1, 1, 1, 256, nullptr, 0)                          \
    ROW(&o->init.grid_2d, Bool, "grid_2d", 0, 0, 0, 1, nullptr, 0)                                            \
    ROW(&o->init.nb_u, Int32, "nb_u", 256, 256, 2, N_MAX, nullptr, 0)                                         \
    ROW(&o->restart_trig, Bool, "restart_trig", 0, 0, 0, 1, nullptr, 0)                                       \
    ROW(&o->lifetime_compute, Bool, "lifetime_compute", 0, 0, 0, 1, nullptr, 0)                               \
    ROW(nullptr, Group_closed, "Init...", 78, 0, 0, 0, nullptr, KEPT)                                          \
    GL_PART_PLACER(ROW, "placer...", "placer_")                                                                \
    GL_PART_PLACER(ROW, "placer_b...", "placer_b_")                                                            \
    GL_PART_PLACER(ROW, "placer_velocity...", "placer_velocity_")                                              \
    ROW(&o->init.dum_circle_centered, Bool, "dum_circle_centered", 0, 0, 0, 1, nullptr, 0)                    \
    GL_PART_DUM(ROW, 0, "1") GL_PART_DUM(ROW, 1, "2") GL_PART_DUM(ROW, 2, "3") GL_PART_DUM(ROW, 3, "4")        \
    ROW(nullptr, Group_closed, "Init Full...", 52, 0, 0, 0, nullptr, KEPT)                                     \
    GL_PART_PLACER(ROW, "placer_c...", "placer_c_")                                                            \
    GL_PART_PLACER(ROW, "placer_accel...", "placer_accel_")                                                    \
    ROW(&o->init.mass_forced, Bool, "mass_forced", 0, 0, 0, 1, nullptr, 0)                                    \
    ROW(&o->init.mass_value, Fp32, "mass_value", 1, 1, -F_MAX, F_MAX, nullptr, 0)                             \
    ROW(&o->init.radius_forced, Bool, "radius_forced", 0, 0, 0, 1, nullptr, 0)                                \
    ROW(&o->init.radius_value, Fp32, "radius_value", 1, 1, -F_MAX, F_MAX, nullptr, 0)                         \
    ROW(&o->init.life_span, Fp32, "life_span", 1, 1, 0, F_MAX, nullptr, 0)                                    \
    ROW(&o->init.life_span_offset, Fp32, "life_span_offset", 0, 0, -F_MAX, F_MAX, nullptr, 0)                 \
    ROW(nullptr, Group_closed, "group_nb...", 4, 0, 0, 0, nullptr, KEPT)                                       \
    ROW(&o->group_nb[0], Int32, "group_nb_x", 1, 1, 1, 1048576, nullptr, 0)                                   \
    ROW(&o->group_nb[1], Int32, "group_nb_y", 1, 1, 1, 1048576, nullptr, 0)                                   \
    ROW(&o->group_nb[2], Int32, "group_nb_z", 1, 1, 1, 1048576, nullptr, 0)                                   \
    ROW(&o->dispatch_indirect, Bool, "dispatch_indirect", 0, 0, 0, 1, nullptr, 0)                             \
    ROW(nullptr, Group_closed, "Filter...", 13, 0, 0, 0, nullptr, KEPT)                                        \
    ROW(&o->emitter_image, Bool, "emitter_image", 0, 0, 0, 1, nullptr, 0)                                     \
    ROW(&o->emitter_image_size[0], Int32, "emitter_image_size_x", 128, 128, 1, 8192, nullptr, 0)              \
    ROW(&o->emitter_image_size[1], Int32, "emitter_image_size_y", 128, 128, 1, 8192, nullptr, 0)              \
    ROW(&o->emitter_image_color_min[0], Fp32, "emitter_image_color_min_x", 0, 0, -F_MAX, F_MAX, nullptr, 0)   \
    ROW(&o->emitter_image_color_min[1], Fp32, "emitter_image_color_min_y", 0, 0, -F_MAX, F_MAX, nullptr, 0)   \
    ROW(&o->emitter_image_color_min[2], Fp32, "emitter_image_color_min_z", 0, 0, -F_MAX, F_MAX, nullptr, 0)   \
    ROW(&o->emitter_image_coverage, Fp32, "emitter_image_coverage", 0.1f, 0.1f, 0, 1, nullptr, 0)             \
    ROW(&o->emitter_emit_nb, Int32, "emitter_emit_nb", 32, 32, 1, 65536, nullptr, 0)                          \
    ROW(&o->emitter_counter_read, Bool, "emitter_counter_read", 0, 0, 0, 1, nullptr, 0)                       \
    ROW(&o->emitter_counter_out, Int32, "emitter_counter_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED)           \
    ROW(&o->free_indices_counter_read, Bool, "free_indices_counter_read", 0, 0, 0, 1, nullptr, 0)             \
    ROW(&o->free_indices_counter_out, Int32, "free_indices_counter_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&o->draw_indices_indirect, Bool, "draw_indices_indirect", 0, 0, 0, 1, nullptr, 0)                     \
    ROW(&o->verbose, Bool, "verbose", 0, 0, 0, 1, nullptr, 0)                                                 \
    ROW(&o->primitive_used, String, "primitive_used", 0, 0, 0, 0, nullptr, LOCKED)

// The storage column names an object o, which does not exist for a static table, so a null pointer
// of the right type stands in while the definitions expand. param_bind expands the same rows with
// o set to the instance.
const c_param_def gl_part_rows[] = {
#define o static_cast<c_bdd_gl_part*>(nullptr)
    GL_PART_ROWS(BDD_ROW_DEF)
#undef o
};
// Stops the build when a row is added or removed without changing PARAM_NB, which also sizes the
// bind in param_bind.
static_assert(std::size(gl_part_rows) == c_bdd_gl_part::PARAM_NB, "the GL particle module has 166 rows");

// Indexed by the GL primitive value itself, from GL_POINTS = 0 to GL_POLYGON = 9, so the order
// must not change.
const char* const primitive_names[] = {"POINTS",         "LINES",        "LINE_LOOP", "LINE_STRIP",
                                       "TRIANGLES",      "TRIANGLE_STRIP", "TRIANGLE_FAN", "QUADS",
                                       "QUAD_STRIP",     "POLYGON"};

UINT32 current_primitive()
{
    // The layer service may have no primitive callback installed; points are then the default.
    const UINT32 p = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_POINTS;
    // Values above 9 have no entry in primitive_names, so they fall back to points. update can
    // then index the table without a check of its own.
    return p <= 9 ? p : GL_POINTS;
}

// Takes the pointer by reference and leaves it null, so a second release does nothing.
void drop(gl::ssbo*& b)
{
    if (b != nullptr) {
        // A buffer whose creation failed may have no GL name; only the C++ object is deleted then.
        if (b->obj_id != 0)
            b->delete_ogl();
        delete b;
    }
    b = nullptr;
}

bool made(const gl::ssbo* b)
{
    // A non-null object alone does not prove success: its data and GL name must exist too.
    // make_buffers applies this test to each buffer it creates.
    return b != nullptr && b->data != nullptr && b->obj_id != 0;
}

// Makes a compute slot's program current, then uploads its node's compute
// uniforms.
void use_slot(const shading_compute_slot& slot)
{
    // The program is dereferenced without a test, so callers check slot.program first. It goes
    // current before the upload because plain uniform calls write to the current program.
    slot.program->use();
    if (slot.shading != nullptr)
        slot.shading->update_uniform_compute();
}

bool compute_valid(const c_shading* s)
{
    // Gates both compute and draw: without a linked compute program the module neither steps nor
    // shows its particles.
    return s != nullptr && s->compute_program != nullptr && s->compute_program->linked;
}

}  // namespace

const INT32* c_bdd_gl_part::group_rows()
{
    // Looked up once and shared by all instances, since the table is constant. The entries must
    // follow the order of the ROW_ indices that callers use to read them.
    static const INT32 rows[ROW_NB] = {
        particle_row_by_name(gl_part_rows, PARAM_NB, "init"),
        particle_row_by_name(gl_part_rows, PARAM_NB, "init_full"),
        particle_row_by_name(gl_part_rows, PARAM_NB, "placer"),
        particle_row_by_name(gl_part_rows, PARAM_NB, "placer_b"),
        particle_row_by_name(gl_part_rows, PARAM_NB, "placer_velocity"),
        particle_row_by_name(gl_part_rows, PARAM_NB, "placer_c"),
        particle_row_by_name(gl_part_rows, PARAM_NB, "placer_accel"),
    };
    return rows;
}

c_bdd_gl_part::c_bdd_gl_part(c_factory_base* factory) : c_bdd(factory)
{
    ++live_nb;
    param_init_with(gl_part_rows, PARAM_NB);
}

c_bdd_gl_part::~c_bdd_gl_part()
{
    // The count drops even when the buffer was never created; deletion needs both the last
    // instance and an existing buffer.
    if (--live_nb == 0 && particle_nb_ubo != nullptr) {
        if (particle_nb_ubo->obj_id != 0)
            particle_nb_ubo->delete_ogl();
        delete particle_nb_ubo;
        particle_nb_ubo = nullptr;
    }
    release_buffers();
    if (dispatch_buffer != 0)
        GOL::delete_buffer(&dispatch_buffer);
    emitter.reset();
    mem::free(particles, "c_bdd_gl_part::~c_bdd_gl_part");
    particles = nullptr;
}

void c_bdd_gl_part::param_bind()
{
    // The bind below covers PARAM_NB rows, so a missing or shorter parameter array is left
    // unbound.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_layer_params();
    c_bdd_gl_part* o = this;
    // Expanded from the same macro as gl_part_rows, so entry k is the address for row k. Title
    // rows carry null, and the placers supply their own rows afterwards.
    void* const values[] = {GL_PART_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // The placers bind their own groups.
    const INT32* g = group_rows();
    // Same placer order as the list init_particle builds: position, second position, velocity,
    // third position, acceleration.
    const INT32 rows[PARTICLE_PLACER_NB] = {g[ROW_PLACER], g[ROW_PLACER_B], g[ROW_PLACER_VEL], g[ROW_PLACER_C],
                                            g[ROW_PLACER_ACCEL]};
    particle_placers_attach(this, placers, rows);
}

void c_bdd_gl_part::param_update_flags()
{
    if (_params.data == nullptr)
        return;
    const INT32* rows = group_rows();
    // Skips a row index outside the parameter array, so a name that was not found costs only its
    // comment.
    auto comment = [&](INT32 row, const o_str& text) {
        if (row >= 0 && row < _params.nb)
            _params.get_param(row)->set_comment(text.c_str());
    };
    // A placer left at the origin adds nothing to the summary. With only position and velocity set
    // to another type, the "init" comment reads "pos vel ".
    auto tag = [&](o_str& text, particle_placer p, C_PCHAR word) {
        if (placers[p].type != PLACER_ORIGIN)
            text.add(word);
    };
    o_str init_text, full_text;
    tag(init_text, PLACER_POS, "pos ");
    tag(init_text, PLACER_POS_B, "pos_b ");
    tag(init_text, PLACER_VEL, "vel ");
    tag(full_text, PLACER_POS_C, "pos_c ");
    tag(full_text, PLACER_ACCEL, "accel ");
    comment(rows[ROW_INIT], init_text);
    comment(rows[ROW_INIT_FULL], full_text);
    static const INT32 groups[][2] = {{ROW_PLACER, PLACER_POS},
                                      {ROW_PLACER_B, PLACER_POS_B},
                                      {ROW_PLACER_VEL, PLACER_VEL},
                                      {ROW_PLACER_C, PLACER_POS_C},
                                      {ROW_PLACER_ACCEL, PLACER_ACCEL}};
    for (const auto& g : groups) {
        o_str name;
        placers[g[1]].get_name(name);
        comment(rows[g[0]], name);
    }
}

// ------------------------------------------------------------ buffers

void c_bdd_gl_part::release_buffers()
{
    // Leaves the CPU block alone. Zeroing alloc_count at the end makes the next alloc_particle
    // rebuild, because the wanted count is at least 1 and can never equal 0.
    drop(particle);
    for (gl::ssbo*& b : rw)
        drop(b);
    drop(free_indices);
    drop(active_indices);
    drop(accumulator);
    alloc_count = 0;
    active_count = 0;
}

// Returns false at the first buffer that fails and leaves the earlier ones in place; the caller
// must then call release_buffers.
bool c_bdd_gl_part::make_buffers(UINT32 n)
{
    const UINT32 size = get_particle_size();
    // The product fits 32 bits because alloc_particle has already tested it in 64 bits.
    particle = gl::ssbo::init(n * size, false, nullptr, "particle");
    if (!made(particle))
        return false;
    char name[] = "buffer_rw__";
    for (INT32 k = 0; k < RW_BUFFER_NB; ++k) {
        // Overwrites the last underscore: the array has 12 bytes with its terminator, so index 10
        // turns "buffer_rw__" into "buffer_rw_0" for k = 0. One character is replaced, so the
        // scheme holds for at most ten buffers.
        name[sizeof name - 2] = static_cast<char>('0' + k);
        rw[k] = gl::ssbo::init(n * 16, false, nullptr, name);
        if (!made(rw[k]))
            return false;
    }
    // Uses the recorded alloc_lifetime, not the live parameter, so the set of buffers matches the
    // layout they were made for.
    if (alloc_lifetime) {
        free_indices = gl::ssbo::init(n * 4, false, nullptr, "free indices");
        active_indices = gl::ssbo::init(n * 4, false, nullptr, "active indices");
        // The first four words form a GL indirect draw command: 0 vertices, 1 instance, first
        // vertex 0, base instance 0. draw can therefore use this buffer directly as its command
        // source.
        const UINT32 start[5] = {0, 1, 0, 0, n};
        accumulator = gl::ssbo::init(sizeof start, false, start, "accumulator");
        if (!made(free_indices) || !made(active_indices) || !made(accumulator))
            return false;
    }
    return true;
}

void c_bdd_gl_part::alloc_particle()
{
    // Both flags affect what is allocated, so a change drops everything even when point_nb is the
    // same. The flags are recorded before the sizes below are computed.
    if (point_full_version != alloc_full || lifetime_compute != alloc_lifetime) {
        release_buffers();
        alloc_full = point_full_version;
        alloc_lifetime = lifetime_compute;
    }
    const UINT32 want = point_nb < 1 ? 1u : static_cast<UINT32>(point_nb);
    if (want == alloc_count)
        return;
    // Without the flag, buffers only grow: going from 32768 points to 1000 keeps the larger
    // allocation. With it, any new count reallocates.
    if (point_nb_alloc_when_changed || alloc_count < want) {
        // Widened before multiplying so a large request cannot wrap. At 64 bytes a particle,
        // 268435456 particles would take 17179869184 bytes, which is refused below like a failed
        // allocation.
        const UINT64 bytes = static_cast<UINT64>(want) * get_particle_size();
        // The storage buffers take 32-bit sizes.
        void* grown = bytes <= 0xFFFFFFFFull ? mem::realloc(particles, bytes, "c_bdd_gl_part::alloc_particle") : nullptr;
        // The result sits in its own pointer, so a failure does not overwrite particles, which the
        // destructor still has to free. The counts return to 0 and the next update tries again.
        if (grown == nullptr) {
            release_buffers();
            print_error("can't alloc buffer");
            return;
        }
        particles = grown;
        release_buffers();
        if (!make_buffers(want)) {
            // Nothing is dispatched or drawn without every buffer.
            release_buffers();
            print_error("can't alloc buffer");
            return;
        }
        alloc_count = want;
        // The new GL buffers were created without contents, so update must fill and upload before
        // the first dispatch.
        restart_trig = true;
    }
    active_count = want;
}

void c_bdd_gl_part::init_particle()
{
    PUSH_RANGE_DIRECT("bdd_gl_part::init_particle()", RANGE_COLOR);
    if (verbose)
        ::print_debug("%s()", "c_bdd_gl_part::init_particle");
    FLOAT32 size[3];
    particle_model_sizes(size);
    c_placer* const list[PARTICLE_PLACER_NB] = {&placers[PLACER_POS], &placers[PLACER_POS_B], &placers[PLACER_VEL],
                                                &placers[PLACER_POS_C], &placers[PLACER_ACCEL]};
    // Writes only the CPU block; update uploads it right after. The whole allocation and the used
    // count are both passed, along with the shared random generator.
    particle_fill(particles, alloc_count, get_particle_size(), used_count, init, list, rand, particle_fill_order{},
                  size);
    // Cleared once the fill is done, so one trigger gives one restart.
    restart_trig = false;
    POP_RANGE_DIRECT();
}

// ------------------------------------------------------------ update

void c_bdd_gl_part::update()
{
    // Must come first: it sets active_count, which bounds the used count, and may raise
    // restart_trig, which is tested below.
    alloc_particle();
    if (do_compute) {
        const UINT32 asked = point_nb_used < 1 ? 1u : static_cast<UINT32>(point_nb_used);
        // Never more than the buffers offer: 50000 asked with 32768 active gives 32768. While
        // computing is off this is not refreshed, and draw keeps the previous count.
        used_count = asked < active_count ? asked : active_count;
        // If the buffers are not there yet, the trigger stays set and the fill happens in a later
        // update.
        if (restart_trig && has_buffers()) {
            init_particle();
            // Uploads the full allocation, not just the used part, and does so before compute so
            // the first step works on the new particles.
            particle->write(particles, alloc_count * get_particle_size());
        }
        compute();
        if (free_indices_counter_read && made(accumulator)) {
            UINT32 v = 0;
            accumulator->read(&v);
            free_indices_counter_out = static_cast<INT32>(v);
        }
    }
    const UINT32 p = current_primitive();
    // Line primitives are reported as points because draw sends them through its points branch: 1
    // (GL_LINES) gives "POINTS", 4 gives "TRIANGLES".
    primitive_used.set(p <= GL_LINE_STRIP ? "POINTS" : primitive_names[p]);
}

void c_bdd_gl_part::bind_compute_buffers()
{
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, BIND_PARTICLE, particle->obj_id);
    // One test covers all three lifetime buffers: they are made together, and a partial set is
    // released at once.
    if (accumulator != nullptr) {
        qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, BIND_FREE, free_indices->obj_id);
        qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, BIND_ACTIVE, active_indices->obj_id);
        qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, BIND_ACCUMULATOR, accumulator->obj_id);
    }
    for (UINT32 k = 0; k < RW_BUFFER_NB; ++k)
        qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, BIND_RW + k, rw[k]->obj_id);
}

void c_bdd_gl_part::unbind_compute_buffers()
{
    // Counts down with a signed index, since an unsigned one would never fall below 0 and end the
    // loop.
    for (INT32 k = RW_BUFFER_NB - 1; k >= 0; --k)
        qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, BIND_RW + static_cast<UINT32>(k), 0);
    // Walks the range between the two constants, so the free, active and accumulator binding
    // points must stay consecutive.
    if (accumulator != nullptr)
        for (UINT32 k = BIND_FREE; k <= BIND_ACCUMULATOR; ++k)
            qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, k, 0);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, BIND_PARTICLE, 0);
}

void c_bdd_gl_part::compute()
{
    c_shading* node = shading_current;
    if (!has_buffers() || !compute_valid(node))
        return;
    PUSH_RANGE_DIRECT("bdd_gl_part::compute()", RANGE_COLOR);
    // Records whether a compute program was made current, which decides if the render program has
    // to be restored at the end.
    bool ran = false;
    const shading_compute_slot& particle_slot = compute_slots[0];
    if (particle_slot.program != nullptr) {
        use_slot(particle_slot);
        bind_compute_buffers();
        if (accumulator != nullptr) {
            // Puts the draw command back to 0 vertices and 1 instance before each particle step,
            // so counts from the previous step do not carry over.
            const UINT32 reset[5] = {0, 1, 0, 0, 0};
            accumulator->write(reset, sizeof reset);
        }
        if (particle_nb_ubo == nullptr)
            particle_nb_ubo = gl::ubo::create(4, true, nullptr, "particle_nb");
        if (particle_nb_ubo != nullptr)
            particle_nb_ubo->bind_and_write(0, &used_count, 4);
        // Each factor is at least 1, so the division below is never by zero. At the row limit of
        // 1048576 per axis the product is 2 to the power 60, which still fits 64 bits.
        const UINT64 per_group = static_cast<UINT64>(group_nb[0] < 1 ? 1 : group_nb[0]) *
                                 static_cast<UINT64>(group_nb[1] < 1 ? 1 : group_nb[1]) *
                                 static_cast<UINT64>(group_nb[2] < 1 ? 1 : group_nb[2]);
        // Particles divided by those one group handles: 32768 used with 64 x 1 x 1 gives 512
        // groups, all laid along the first axis.
        const UINT32 groups = static_cast<UINT32>(used_count / per_group);
        if (dispatch_indirect) {
            if (dispatch_buffer == 0) {
                GOL::gen_buffer(&dispatch_buffer);
                if (dispatch_buffer == 0)
                    ::print_error("GOL did not generates a buffer, Should not happen: GOL not reliable from here");
            }
            qgl::glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, dispatch_buffer);
            // The second and third axes have one work group each.
            const UINT32 command[3] = {groups, 1, 1};
            // Uploads the command only when it changed. Every stored command has 1 in its second
            // word, so a 0 there means nothing was uploaded yet and forces the first upload.
            if (command[0] != dispatch_command[0] || command[1] != dispatch_command[1] ||
                command[2] != dispatch_command[2] || dispatch_command[1] == 0) {
                dispatch_command[0] = command[0];
                dispatch_command[1] = command[1];
                dispatch_command[2] = command[2];
                qgl::glBufferData(GL_DISPATCH_INDIRECT_BUFFER, sizeof command, command, GL_STATIC_DRAW);
            }
            // The argument is an offset into the bound indirect buffer, not a pointer, so the
            // buffer must stay bound until this call.
            qgl::glDispatchComputeIndirect(0);
            qgl::glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
        } else {
            qgl::glDispatchCompute(groups, 1, 1);
        }
        // Makes the shader's writes visible to what follows: storage reads in later shaders, the
        // indirect draw command taken from the accumulator, and vertex attributes fetched from
        // these buffers.
        qgl::glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT |
                             GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT);
        unbind_compute_buffers();
        ran = true;
    }
    const shading_compute_slot& filter_slot = compute_slots[2];
    // Independent of the particle slot: the emitter can run even when slot 0 has no program.
    if (emitter_image && filter_slot.program != nullptr) {
        use_slot(filter_slot);
        ran = true;
        // Created on first use and then kept. The non-throwing new returns null on failure, which
        // the next test turns into an error message.
        if (emitter == nullptr)
            emitter.reset(new (std::nothrow) c_emitter_img());
        if (emitter == nullptr) {
            print_error("%s() Can't alloc emitter_image : ", "c_bdd_gl_part::compute");
        } else {
            emitter->init_buffers(emitter_image_size[0], emitter_image_size[1]);
            // The thresholds are copied on every step, before filter runs, so parameter edits take
            // effect at once.
            for (INT32 k = 0; k < 3; ++k)
                emitter->params.color_min[k] = emitter_image_color_min[k];
            emitter->params.coverage = emitter_image_coverage;
            emitter->filter();
            const shading_compute_slot& emit_slot = compute_slots[3];
            if (emit_slot.program != nullptr) {
                use_slot(emit_slot);
                // The particle step has unbound its buffers and the emit program needs them, so
                // they are bound again around this dispatch.
                bind_compute_buffers();
                emitter->emit(static_cast<UINT32>(emitter_emit_nb), 8);
                unbind_compute_buffers();
                if (emitter_counter_read)
                    emitter_counter_out = static_cast<INT32>(emitter->read_counter());
            }
        }
    }
    // use_slot left a compute program current and draw selects no program itself, so the layer's
    // render program is put back here.
    if (ran && node->valid && node->render_program != nullptr)
        node->render_program->use();
    POP_RANGE_DIRECT();
}

// ------------------------------------------------------------ draw

void c_bdd_gl_part::draw()
{
    if (!do_draw || !has_buffers() || !compute_valid(shading_current))
        return;
    PUSH_RANGE_DIRECT("bdd_gl_part::draw()", RANGE_COLOR);
    // Rendering sees the rw buffers from binding point 0 upwards, whereas the compute programs
    // find them from BIND_RW.
    for (UINT32 k = 0; k < RW_BUFFER_NB; ++k)
        qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, k, rw[k]->obj_id);
    const bool indices = lifetime_compute && active_indices != nullptr;
    if (indices)
        qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, active_indices->obj_id);
    const UINT32 mode = current_primitive();
    const GLsizei used = static_cast<GLsizei>(used_count);
    const GLsizei instances = point_instance_nb < 1 ? 1 : point_instance_nb;
    switch (mode) {
    case GL_TRIANGLES:
        // Six vertices, or two triangles, per particle in one run: 100 particles make 600
        // vertices, repeated for each instance.
        qgl::glDrawArraysInstanced(GL_TRIANGLES, 0, used * 6, instances);
        break;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_QUADS:
    case GL_QUAD_STRIP:
    case GL_POLYGON:
        // These shapes would join up if particles shared one vertex run, so each particle is its
        // own instance of 4 vertices. 100 particles with 2 instances give 200 instances.
        qgl::glDrawArraysInstanced(mode, 0, 4, instances * used);
        break;
    default:
        // The vertex count comes from the accumulator on the GPU, so used_count and
        // point_instance_nb play no part in this branch.
        if (draw_indices_indirect && lifetime_compute && accumulator != nullptr) {
            qgl::glBindBuffer(GL_DRAW_INDIRECT_BUFFER, accumulator->obj_id);
            // With a buffer bound to the indirect target, the null pointer means offset 0, where
            // the four command words begin.
            qgl::glDrawArraysIndirect(GL_POINTS, nullptr);
            qgl::glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        } else {
            qgl::glDrawArraysInstanced(GL_POINTS, 0, used, instances);
        }
        break;
    }
    if (indices)
        qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, 0);
    // Clears the binding points so that later draws do not see this module's buffers.
    for (INT32 k = RW_BUFFER_NB - 1; k >= 0; --k)
        qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<UINT32>(k), 0);
    POP_RANGE_DIRECT();
}

// The particle record's fill, the GL compute particle module (buffers,
// restarts, dispatch, draw calls, a real compute program on the test
// display) and the instanced drawing module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "common/case_folder.h"
#include "gol/core/gl_counting.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

#include "base/print_probe.h"
#include "bdd/gl/bdd_gl_part.h"
#include "bdd/gl/gl_modules.h"
#include "bdd/gl/particle_record.h"
#include "bdd/point/placer.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/shader/glsl.h"
#include "gol/shader/shading.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

// The largest finite 32-bit float. The fill stores it as life_over_one when the life is 0, where a
// plain division would give infinity.
constexpr FLOAT32 FLOAT_BIG = 3.4028234663852886e+38f;

// ------------------------------------------------------------ the fill

struct fill_fixture {
    // list holds pointers into this same object's placers, so changing placers[k].type in a test
    // changes what the next fill uses. A copied fixture would still point at the placers of the
    // one it was copied from.
    c_placer placers[PARTICLE_PLACER_NB];
    c_placer* list[PARTICLE_PLACER_NB];
    particle_init_values values;
    // The fixed seed makes the draws repeatable, which the tests comparing exact mass and radius
    // values rely on. The generator is kept between calls of fill, so a second fill carries on
    // from where the first stopped.
    c_rand_lin rand{8};
    FLOAT32 size[3] = {1, 1, 1};
    fill_fixture()
    {
        for (INT32 k = 0; k < PARTICLE_PLACER_NB; ++k) {
            placers[k].type = PLACER_ORIGIN;
            list[k] = &placers[k];
        }
    }
    // count and used are numbers of records, stride is a record's length in bytes. The opencl
    // argument switches both order flags together, since the order in which columns are filled
    // decides which random number each one receives.
    void fill(void* records, UINT32 count, UINT32 stride, UINT32 used, bool opencl = false)
    {
        particle_fill_order order;
        order.pos_b_before_vel = opencl;
        order.life_last = opencl;
        particle_fill(records, count, stride, used, values, list, rand, order, size);
    }
};

// An origin column is (0, 0, 0, 1): the fourth component is 1 and not 0. The comparison is exact
// because these values are stored as they are, with no arithmetic that could round them.
void expect_origin(const FLOAT32* v, UINT32 i, const char* what)
{
    EXPECT_EQ(v[0], 0.f) << what << " of " << i;
    EXPECT_EQ(v[1], 0.f) << what << " of " << i;
    EXPECT_EQ(v[2], 0.f) << what << " of " << i;
    EXPECT_EQ(v[3], 1.f) << what << " of " << i;
}

TEST(ParticleFill, OriginPlacersGiveOriginColumnsAndUnitDums)
{
    for (UINT32 stride : {PARTICLE_SIZE_SHORT, PARTICLE_SIZE_FULL}) {
        fill_fixture f;
        // The buffer starts at -7, which is neither an origin component nor within 0 to 1, so a
        // column the fill skipped fails the checks below.
        std::vector<FLOAT32> buf(100 * stride / 4, -7.f);
        f.fill(buf.data(), 100, stride, 100);
        for (UINT32 i = 0; i < 100; ++i) {
            // The stride is in bytes and the pointer steps in floats, hence the division by 4. For
            // 64-byte records, record 2 starts at float 2 * 64 / 4 = 32.
            const FLOAT32* r = buf.data() + i * stride / 4;
            expect_origin(r + COL_POS, i, "pos");
            expect_origin(r + COL_VEL, i, "vel");
            expect_origin(r + COL_POS_B, i, "pos_b");
            for (INT32 k = 0; k < 4; ++k) {
                EXPECT_GE(r[COL_DUM + k], 0.f) << "stride " << stride;
                EXPECT_LE(r[COL_DUM + k], 1.f) << "stride " << stride;
            }
        }
    }
}

TEST(ParticleFill, GridFillsWholeRowsOfTheUsedCount)
{
    fill_fixture f;
    f.values.grid_2d = true;
    // With 256 records to a row, the 1000 used records hold 1000 / 256 = 3 whole rows, or 768
    // records. The 232 left over do not make a row and get no grid position.
    f.values.nb_u = 256;
    f.size[0] = 2;  // U scales the rows (y), V the columns (x)
    f.size[1] = 4;
    std::vector<particle_full> buf(2000);
    f.fill(buf.data(), 2000, PARTICLE_SIZE_FULL, 1000);
    // 3 rows of 256: record 0 at column 0 row 0, record 767 at column 255 row 2.
    EXPECT_FLOAT_EQ(buf[0].pos[0], static_cast<FLOAT32>((0.5 * static_cast<FLOAT32>(1.0 / 256) - 0.5) * 4));
    EXPECT_FLOAT_EQ(buf[0].pos[1], static_cast<FLOAT32>((0.5 * static_cast<FLOAT32>(1.0 / 3) - 0.5) * 2));
    // Record 767 is 2 * 256 + 255. Positions are taken at cell centres, so x is (255.5 / 256 -
    // 0.5) * 4 = 1.9921875, the mirror of record 0's -1.9921875, and y is (2.5 / 3 - 0.5) * 2,
    // about 0.667.
    EXPECT_FLOAT_EQ(buf[767].pos[0], static_cast<FLOAT32>((255.5 * static_cast<FLOAT32>(1.0 / 256) - 0.5) * 4));
    EXPECT_FLOAT_EQ(buf[767].pos[1], static_cast<FLOAT32>((2.5 * static_cast<FLOAT32>(1.0 / 3) - 0.5) * 2));
    EXPECT_EQ(buf[767].pos[3], 1.f);
    // Two groups must keep the placer's origin here: records 768 to 999, which are used but fall
    // short of a row, and records 1000 to 1999, which lie beyond the used count.
    for (UINT32 i = 768; i < 2000; ++i)
        expect_origin(buf[i].pos, i, "pos after the grid");
}

TEST(ParticleFill, LifeAndForcedValues)
{
    fill_fixture f;
    f.values.life_span = 0;
    f.values.life_span_offset = 0;
    f.values.mass_forced = true;
    f.values.mass_value = 3;
    // The forced dum values are indexed from 0 and the record's fields are numbered from 1, so
    // index 2 is read back as dum3. The value -5 lies outside the 0 to 1 of a drawn one, so it
    // can't have come from the generator.
    f.values.dum_forced[2] = true;
    f.values.dum_value[2] = -5;
    particle_full r[4];
    f.fill(r, 4, PARTICLE_SIZE_FULL, 4);
    for (const particle_full& p : r) {
        EXPECT_EQ(p.life, 0.f);
        EXPECT_EQ(p.life_over_one, FLOAT_BIG);
        EXPECT_EQ(p.mass, 3.f);
        EXPECT_EQ(p.dum3, -5.f);
    }
    // With the offset still 0, the life is exactly the span, so its inverse is exactly 1 / 2.
    f.values.life_span = 2;
    f.fill(r, 4, PARTICLE_SIZE_FULL, 4);
    EXPECT_EQ(r[0].life_over_one, 0.5f);
}

TEST(ParticleFill, FirstDrawsFromEightAreMassThenRadius)
{
    fill_fixture f;
    particle_full r[1];
    f.fill(r, 1, PARTICLE_SIZE_FULL, 1);
    EXPECT_FLOAT_EQ(r[0].mass, 0.00014473242f);
    EXPECT_FLOAT_EQ(r[0].radius, 0.99653941f);
    // mass, radius, life, four dum values: seven draws, odd, none thrown away.
    EXPECT_EQ(f.rand.count, 7);
    // Forced mass: six draws, so one more is thrown away.
    f.values.mass_forced = true;
    f.fill(r, 1, PARTICLE_SIZE_FULL, 1);
    // The count runs on over both fills: 7 from the first, then 6 drawn and 1 thrown away, 14 in
    // all. Each record thus uses up an odd number of draws whether or not its mass is forced.
    EXPECT_EQ(f.rand.count, 14);
}

TEST(ParticleFill, DiscDumsStayInsideTheCentredDisc)
{
    fill_fixture f;
    f.values.dum_circle_centered = true;
    std::vector<particle_short> r(500);
    f.fill(r.data(), 500, PARTICLE_SIZE_SHORT, 500);
    // The four dum values are two separate points, (0, 1) and (2, 3), each in a disc of radius
    // 0.5, whose square is 0.25. A point such as (0.4, 0.4) fits the unit square around the centre
    // but gives 0.32 and would fail.
    for (const particle_short& p : r) {
        EXPECT_LE(p.dum[0] * p.dum[0] + p.dum[1] * p.dum[1], 0.25f);
        EXPECT_LE(p.dum[2] * p.dum[2] + p.dum[3] * p.dum[3], 0.25f);
    }
}

TEST(ParticleFill, ShortRecordsAreNeverWrittenPast64Bytes)
{
    fill_fixture f;
    // pos_c and accel are columns of the full record alone. They are given random placers so that
    // a fill that ignored the short stride would have something to write there.
    f.placers[PLACER_POS_C].type = PLACER_RANDOM;
    f.placers[PLACER_ACCEL].type = PLACER_RANDOM;
    // Ten short records take 160 floats, and the 16 after them are a guard. Record 9 starts at
    // float 144, so an accel written behind its 16 floats would land on float 160, the first one
    // checked.
    std::vector<FLOAT32> buf(10 * 16 + 16, -7.f);
    f.fill(buf.data(), 10, PARTICLE_SIZE_SHORT, 10);
    for (size_t i = 160; i < buf.size(); ++i)
        EXPECT_EQ(buf[i], -7.f) << i;
}

TEST(ParticleFill, ScalesByTheModelSizesExceptFieldKinds)
{
    fill_fixture f;
    f.placers[PLACER_VEL].type = PLACER_RANDOM;
    f.size[0] = 10, f.size[1] = 20, f.size[2] = 30;
    std::vector<particle_short> r(200);
    f.fill(r.data(), 200, PARTICLE_SIZE_SHORT, 200);
    FLOAT32 top[3] = {0, 0, 0};
    for (const particle_short& p : r)
        for (int k = 0; k < 3; ++k)
            top[k] = std::max(top[k], std::fabs(p.vel[k]));
    // Random velocities reach half the model size either way: 5 for a size of 10, 15 for a size of
    // 30. Without scaling the largest would be 0.5, so passing 1 shows that a size was applied,
    // and passing 5 on z shows that it was z's own and not x's.
    EXPECT_GT(top[0], 1.f);
    EXPECT_LE(top[0], 5.f);
    EXPECT_GT(top[2], 5.f);
    EXPECT_LE(top[2], 15.f);
}

TEST(ParticleRows, NamesMatchTitlesAsTheModulesLookThemUp)
{
    const INT32* rows = c_bdd_gl_part::group_rows();
    // These are positions in the module's parameter list, in the order of the ROW_ constants.
    // Adding or removing a parameter ahead of a group shifts its number. The loop runs to ROW_NB,
    // so this table needs one entry for each of those constants.
    const INT32 want[] = {14, 93, 15, 38, 61, 94, 117};
    for (INT32 k = 0; k < c_bdd_gl_part::ROW_NB; ++k)
        EXPECT_EQ(rows[k], want[k]) << k;
}

// ------------------------------------------------------------ the GL module

const char* const MOVE_COMPUTE =
    "#version 430\n"
    "layout(local_size_x = 1) in;\n"
    "struct Particle { vec4 pos; vec4 vel; vec4 pos_b; float d1, d2, d3, d4; vec4 accel; vec4 pos_c;\n"
    "  float mass, radius, life, life_over_one; };\n"
    "layout(std430, binding = 0) buffer particle_block { Particle p[]; };\n"
    "layout(std140, binding = 0) uniform nb_block { uint particle_nb; };\n"
    "void main() { uint i = gl_GlobalInvocationID.x; if (i < particle_nb) p[i].pos += p[i].vel; }\n";

// Arguments of the draw and dispatch calls that reach GL.
struct call_log {
    struct draw {
        GLenum mode;
        GLsizei count, instances;
    };
    std::vector<draw> draws;
    // One snapshot for each direct dispatch, five 32-bit values long, taken before the compute
    // program runs. Nothing is recorded while the accumulator name below is 0.
    std::vector<std::vector<UINT32>> accumulator_at_dispatch;
    GLuint accumulator = 0;
};
// GL entry points are plain functions with no argument for user data, so the replacements find the
// running test's log through this global. It is set by log_calls and cleared in TearDown.
call_log* g_log = nullptr;
// The table as it was before the replacements went in. They must forward through this copy: going
// through qgl::table would bring them back to themselves without end.
qgl::dispatch_table g_saved;

void APIENTRY log_instanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    g_log->draws.push_back({mode, count, instances});
    g_saved.glDrawArraysInstanced(mode, first, count, instances);
}
void APIENTRY log_arrays(GLenum mode, GLint first, GLsizei count)
{
    // A plain draw is logged as one instance, so tests can read both kinds of draw from the same
    // list. To tell the two apart they count the entry points instead.
    g_log->draws.push_back({mode, count, 1});
    g_saved.glDrawArrays(mode, first, count);
}
void APIENTRY log_dispatch(GLuint x, GLuint y, GLuint z)
{
    // The read has to come before the dispatch is forwarded, so that it shows what the module
    // prepared and not what the program left behind. Its 20 bytes are the five 32-bit values.
    // Unbinding touches the general storage binding and leaves the numbered ones, which the
    // program reads through, as the module set them.
    if (g_log->accumulator != 0) {
        std::vector<UINT32> v(5);
        g_saved.glBindBuffer(GL_SHADER_STORAGE_BUFFER, g_log->accumulator);
        g_saved.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 20, v.data());
        g_saved.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        g_log->accumulator_at_dispatch.push_back(v);
    }
    g_saved.glDispatchCompute(x, y, z);
}

class GlPart : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // The module's generator is static and shared by its instances, so it is seeded again for
        // each test. Otherwise the expected first mass and radius would depend on which tests ran
        // before.
        c_bdd_gl_part::rand = c_rand_lin(8);
        saved_compute_use = GOL::compute_use;
        saved_shader_use = GOL::shader_use;
        saved_include_use = GOL::b_shaders_include_use;
        GOL::shader_use = true;
        GOL::b_shaders_include_use = false;
        saved_program = GOL::program_cur;
        saved_bound = GOL::program_bound;
        GOL::program_cur = nullptr;
        GOL::program_bound = 0;
        shading_current = nullptr;
        for (shading_compute_slot& s : compute_slots)
            s = shading_compute_slot();
        bdd_layer_service.primitive = [] { return primitive; };
        primitive = GL_POINTS;
    }
    void TearDown() override
    {
        // The real entries go back first, so the deletions below no longer pass through the log.
        // The flag matters for tests that never called log_calls: g_saved then holds an empty
        // table or an earlier test's, which must not be copied back.
        if (logging)
            qgl::table = g_saved;
        g_log = nullptr;
        // The modules and the node own GL objects, so they are deleted while the context still
        // exists. It is released further down, after them.
        for (c_bdd* m : modules)
            delete m;
        modules.clear();
        if (node != nullptr)
            delete node;
        node = nullptr;
        shader_binds_release();
        shading_current = nullptr;
        for (shading_compute_slot& s : compute_slots)
            s = shading_compute_slot();
        bdd_layer_service.primitive = nullptr;
        GOL::compute_use = saved_compute_use;
        GOL::shader_use = saved_shader_use;
        GOL::b_shaders_include_use = saved_include_use;
        GOL::program_cur = saved_program;
        GOL::program_bound = saved_bound;
        ctx.reset();
        object_model_test::TearDown();
    }
    void open_gl()
    {
        ctx = std::make_unique<gl_test_context>(64, 64);
        if (!ctx->display_opened())
            QVK_DISPLAY_MISSING(ctx->reason());
        ASSERT_TRUE(ctx->ok()) << ctx->reason();
        GLint major = 0, minor = 0;
        qgl::glGetIntegerv(GL_MAJOR_VERSION, &major);
        qgl::glGetIntegerv(GL_MINOR_VERSION, &minor);
        // The version is compared as one number: 4.3 becomes 43 and 4.6 becomes 46, which pass,
        // while 3.3 becomes 33 and is refused.
        ASSERT_GE(major * 10 + minor, 43) << "compute programs need GL 4.3";
    }
    // A shading node whose compute program (the move shader) is valid and
    // published in slot 0; made the layer's current node.
    void compute_node(const char* source = MOVE_COMPUTE)
    {
        GOL::compute_use = true;
        shader_binds_create();
        {
            // The stream is a temporary, so the file is flushed and closed by the end of this
            // statement, before update comes to read it.
            std::ofstream(folder.at("c.glsl"), std::ios::binary) << source;
        }
        node = new c_shading();
        // No file is written under this path. It gives the node a folder, in which the local name
        // c.glsl is then found.
        node->_filename.set(folder.at("node.shading").c_str());
        node->compute_active = true;
        node->compute.location = c_shading::LOCATION_LOCAL;
        node->compute.fname_asked.set("c.glsl");
        node->compute_slot = 0;
        node->update();
        ASSERT_NE(node->compute_program, nullptr);
        ASSERT_TRUE(node->compute_program->linked);
        ASSERT_EQ(compute_slots[0].program, node->compute_program);
        shading_current = node;
    }
    c_bdd_gl_part* make()
    {
        // The fixture owns the module and deletes it in TearDown, so tests use the pointer freely
        // but must not delete it.
        auto* m = new c_bdd_gl_part();
        modules.push_back(m);
        return m;
    }
    void log_calls()
    {
        // Call this once in a test. A second call would save the replacements themselves as the
        // real entries, and they would then call each other without end.
        g_saved = qgl::table;
        g_log = &log;
        qgl::table.glDrawArraysInstanced = &log_instanced;
        qgl::table.glDrawArrays = &log_arrays;
        qgl::table.glDispatchCompute = &log_dispatch;
        logging = true;
    }
    std::vector<particle_full> read_back(const c_bdd_gl_part* m, UINT32 n)
    {
        // Reads from the start of the buffer in steps of the full record, so it suits modules left
        // at the full version, with n no larger than the allocated count.
        std::vector<particle_full> out(n);
        qgl::glBindBuffer(GL_SHADER_STORAGE_BUFFER, m->particle->obj_id);
        qgl::glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, n * sizeof(particle_full), out.data());
        qgl::glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return out;
    }

    // Static because the hook installed in SetUp is a lambda without captures. Tests change it to
    // alter the primitive the module is told to draw.
    static inline UINT32 primitive = GL_POINTS;
    qvk_test::case_folder folder;
    std::unique_ptr<gl_test_context> ctx;
    std::vector<c_bdd*> modules;
    c_shading* node = nullptr;
    call_log log;
    bool logging = false;
    bool saved_compute_use = false;
    bool saved_shader_use = false;
    bool saved_include_use = false;
    GOL::program_state* saved_program = nullptr;
    UINT32 saved_bound = 0;
};

TEST_F(GlPart, DefaultsAndTheFirstFill)
{
    open_gl();
    c_bdd_gl_part* m = make();
    EXPECT_STREQ(m->get_class_label(), "GL Part");
    EXPECT_STREQ(c_bdd_gl_part::get_factory()->get_property("sub_menu"), "Point");
    EXPECT_EQ(m->point_nb, 32768);
    EXPECT_EQ(m->placers[PLACER_POS].type, PLACER_RANDOM);
    // Origin placers take nothing from the generator, so record 0 begins with the same two draws
    // as in the CPU fill test, and the same constants apply.
    for (c_placer& p : m->placers)
        p.type = PLACER_ORIGIN;
    m->update();
    ASSERT_TRUE(m->has_buffers());
    EXPECT_EQ(m->alloc_count, 32768u);
    EXPECT_FALSE(m->restart_trig);
    const particle_full* r = static_cast<const particle_full*>(m->particles);
    EXPECT_FLOAT_EQ(r[0].mass, 0.00014473242f);
    EXPECT_FLOAT_EQ(r[0].radius, 0.99653941f);
    EXPECT_NE(std::string(m->particle->get_name()).find(" particle"), std::string::npos);
    EXPECT_NE(std::string(m->rw[3]->get_name()).find("buffer_rw_3"), std::string::npos);
    // The upload: record 0 on the GPU is the CPU's.
    const std::vector<particle_full> gpu = read_back(m, 1);
    EXPECT_EQ(gpu[0].mass, r[0].mass);
    // A second instance draws on from the shared generator.
    c_bdd_gl_part* other = make();
    for (c_placer& p : other->placers)
        p.type = PLACER_ORIGIN;
    other->point_nb = other->point_nb_used = 1;
    other->update();
    EXPECT_NE(static_cast<const particle_full*>(other->particles)[0].mass, r[0].mass);
}

TEST_F(GlPart, LoweredCountKeepsTheBuffersRaisedCountRefills)
{
    open_gl();
    c_bdd_gl_part* m = make();
    m->update();
    const gl::ssbo* first = m->particle;
    m->point_nb = m->point_nb_used = 1000;
    m->update();
    EXPECT_EQ(m->particle, first);
    EXPECT_EQ(m->alloc_count, 32768u);
    EXPECT_EQ(m->active_count, 1000u);
    EXPECT_EQ(m->used_count, 1000u);
    EXPECT_FALSE(m->restart_trig);
    // The used count is limited by the active one: 5000 asked with 1000 active gives 1000.
    m->point_nb_used = 5000;  // above point_nb: the active count
    m->update();
    EXPECT_EQ(m->used_count, 1000u);
    m->point_nb = 40000;
    // A copy, not a reference, so its count stays put while the refill draws from the shared
    // generator.
    c_rand_lin before = c_bdd_gl_part::rand;
    m->update();
    EXPECT_EQ(m->alloc_count, 40000u);
    EXPECT_NE(m->particle, nullptr);
    EXPECT_FALSE(m->restart_trig);  // refilled at the same update
    EXPECT_GT(c_bdd_gl_part::rand.count, before.count);
    // Lowered with reallocation asked: made again at the smaller size.
    m->point_nb_alloc_when_changed = true;
    m->point_nb = 100;
    m->update();
    EXPECT_EQ(m->alloc_count, 100u);
    EXPECT_EQ(m->particle->size, 100u * PARTICLE_SIZE_FULL);
    // The short version drops and remakes everything.
    m->point_full_version = false;
    m->update();
    EXPECT_EQ(m->particle->size, 100u * PARTICLE_SIZE_SHORT);
    EXPECT_EQ(m->get_particle_size(), PARTICLE_SIZE_SHORT);
}

TEST_F(GlPart, DrawCallsByPrimitive)
{
    open_gl();
    compute_node();
    log_calls();
    c_bdd_gl_part* m = make();
    m->do_compute = false;  // draws only
    m->point_nb = m->point_nb_used = 1000;
    m->point_instance_nb = 2;
    m->update();
    m->used_count = 1000;
    struct draw_case {
        UINT32 primitive;
        GLenum mode;
        GLsizei count, instances;
    };
    // For 1000 particles and 2 instances, quads and strips draw 4 corners once per particle and
    // instance, 1000 * 2 = 2000 instances. Triangles put the particles in the vertex count
    // instead, 1000 * 6 = 6000, and keep 2 instances. Lines have no form of their own and fall
    // back to points.
    const draw_case cases[] = {
        {GL_QUADS, GL_QUADS, 4, 2000},       {GL_TRIANGLE_STRIP, GL_TRIANGLE_STRIP, 4, 2000},
        {GL_TRIANGLES, GL_TRIANGLES, 6000, 2}, {GL_POINTS, GL_POINTS, 1000, 2},
        {GL_LINES, GL_POINTS, 1000, 2},
    };
    for (const draw_case& c : cases) {
        // draw asks for the primitive on each call, so no update is needed between cases. The
        // primitive_used text, checked further down, is refreshed by update.
        primitive = c.primitive;
        log.draws.clear();
        gl_counting_scope count;
        m->draw();
        ASSERT_EQ(log.draws.size(), 1u) << c.primitive;
        EXPECT_EQ(count(qgl::entry::glDrawArraysInstanced), 1u) << c.primitive;
        EXPECT_EQ(log.draws[0].mode, c.mode) << c.primitive;
        EXPECT_EQ(log.draws[0].count, c.count) << c.primitive;
        EXPECT_EQ(log.draws[0].instances, c.instances) << c.primitive;
    }
    primitive = GL_QUADS;
    m->update();
    EXPECT_STREQ(m->primitive_used.c_str(), "QUADS");
    primitive = GL_LINE_LOOP;
    m->update();
    EXPECT_STREQ(m->primitive_used.c_str(), "POINTS");
    // Indirect points without lifetime buffers: ordinary instanced points.
    m->draw_indices_indirect = true;
    log.draws.clear();
    m->draw();
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_EQ(log.draws[0].count, 1000);
    // Nothing without a valid compute program on the current node.
    shading_current = nullptr;
    log.draws.clear();
    m->draw();
    EXPECT_TRUE(log.draws.empty());
}

TEST_F(GlPart, ComputeProgramMovesTheParticlesAndTheAccumulatorIsReset)
{
    open_gl();
    compute_node();
    log_calls();
    c_bdd_gl_part* m = make();
    m->point_nb = m->point_nb_used = 1000;
    m->placers[PLACER_POS].type = PLACER_RANDOM;
    m->placers[PLACER_VEL].type = PLACER_RANDOM;
    m->lifetime_compute = true;
    m->update();
    ASSERT_NE(m->accumulator, nullptr);
    // The CPU copy keeps the values of the fill, since the compute program moves the particles on
    // the GPU alone. That makes it the starting point for all the position checks here.
    const particle_full start = static_cast<const particle_full*>(m->particles)[0];
    log.accumulator = m->accumulator->obj_id;
    m->update();
    m->update();
    const std::vector<particle_full> now = read_back(m, 1000);
    // The first update already dispatches after its fill, so three updates make three steps. A
    // particle at 0.2 with velocity 0.1 ends at 0.5.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(now[0].pos[k], start.pos[k] + 3 * start.vel[k]) << k;
    // The last particle moved too: all 1000 ran.
    const particle_full last = static_cast<const particle_full*>(m->particles)[999];
    EXPECT_FLOAT_EQ(now[999].pos[0], last.pos[0] + 3 * last.vel[0]);
    // Two snapshots for three dispatches, because the log learned the accumulator's name after the
    // first update.
    ASSERT_EQ(log.accumulator_at_dispatch.size(), 2u);
    for (const std::vector<UINT32>& v : log.accumulator_at_dispatch)
        EXPECT_EQ(v, (std::vector<UINT32>{0, 1, 0, 0, 0}));
    // The counter read-back.
    m->free_indices_counter_read = true;
    m->update();
    EXPECT_EQ(m->free_indices_counter_out, 0);
    // Through the indirect command, the same step.
    m->dispatch_indirect = true;
    m->update();
    const std::vector<particle_full> after = read_back(m, 1);
    // Five steps by now: the three above, the one that read the counter, and this indirect one.
    EXPECT_FLOAT_EQ(after[0].pos[0], start.pos[0] + 5 * start.vel[0]);
    // The program's local size is 1, so 1000 particles need 1000 groups in x and one each in y and
    // z.
    EXPECT_EQ(m->dispatch_command[0], 1000u);
    EXPECT_EQ(m->dispatch_command[1], 1u);
    EXPECT_EQ(m->dispatch_command[2], 1u);
}

TEST_F(GlPart, NothingRunsWithoutTheCurrentComputeNode)
{
    open_gl();
    compute_node();
    shading_current = nullptr;
    log_calls();
    c_bdd_gl_part* m = make();
    m->point_nb = m->point_nb_used = 10;
    m->update();
    EXPECT_TRUE(m->has_buffers());
    // Counting starts after the first update, which is there to create the buffers. The zero
    // therefore speaks for an update that has its particles and lacks just the node.
    gl_counting_scope count;
    m->update();
    EXPECT_EQ(count(qgl::entry::glDispatchCompute), 0u);
}

TEST_F(GlPart, CommentsNameThePlacers)
{
    c_bdd_gl_part* m = make();
    for (c_placer& p : m->placers)
        p.type = PLACER_ORIGIN;
    m->placers[PLACER_VEL].type = PLACER_RANDOM;
    m->placers[PLACER_ACCEL].type = PLACER_RED;
    m->placers[PLACER_ACCEL].bind = 3;
    m->param_update_flags();
    auto comment = [&](INT32 row) {
        const char* c = m->_params.get_param(row)->get_comment();
        return std::string(c ? c : "");
    };
    const INT32* rows = c_bdd_gl_part::group_rows();
    EXPECT_EQ(comment(rows[c_bdd_gl_part::ROW_INIT]), "vel ");
    EXPECT_EQ(comment(rows[c_bdd_gl_part::ROW_INIT_FULL]), "accel ");
    EXPECT_EQ(comment(rows[c_bdd_gl_part::ROW_PLACER_VEL]), "Random");
    EXPECT_EQ(comment(rows[c_bdd_gl_part::ROW_PLACER_ACCEL]), "RED 3");
    EXPECT_EQ(comment(rows[c_bdd_gl_part::ROW_PLACER]), "");
    // The placers are bound to their own rows.
    m->_params.get_param_by_name("placer_velocity_type")->set_value_num_from_double(0);
    // No update is called in between: setting the parameter writes straight into the placer.
    EXPECT_EQ(m->placers[PLACER_VEL].type, PLACER_ORIGIN);
    m->_params.get_param_by_name("placer_accel_bind")->set_value_num_from_double(7);
    EXPECT_EQ(m->placers[PLACER_ACCEL].bind, 7);
}

// ------------------------------------------------------------ instanced drawing

TEST_F(GlPart, InstancedDrawing)
{
    open_gl();
    log_calls();
    auto* d = new c_bdd_draw_instance();
    modules.push_back(d);
    EXPECT_TRUE(d->draw_mesh);
    EXPECT_EQ(d->vertex_nb, 1);
    struct inst_case {
        bool draw_mesh;
        INT32 vertices, instances;
        bool program;
        size_t calls;
    };
    // With a program: 36 vertices a million times is one draw, whatever
    // their product (the counts drive no buffer). Without one and without an
    // array to read, there is nothing to draw (the triangle below has one).
    const inst_case cases[] = {
        {true, 0, 1, false, 0}, {true, 3, 0, false, 0}, {true, 3, 1, false, 0}, {true, 2000000000, 1, false, 0},
        {true, 3, 2, false, 0}, {false, 3, 1, false, 0}, {true, 3, 2, true, 1},
        {true, 36, 1000000, true, 1}, {true, 36, 1000000, false, 0}, {true, 20000000, 1, true, 1},
    };
    // A stand-alone state whose program number serves to make the module see a current program. It
    // lives on this function's stack, so program_cur must not keep pointing at it once the test
    // ends.
    GOL::program_state program;
    program.gl_program = 1;
    primitive = GL_TRIANGLES;
    for (const inst_case& c : cases) {
        d->draw_mesh = c.draw_mesh;
        d->vertex_nb = c.vertices;
        d->instance_nb = c.instances;
        GOL::program_cur = c.program ? &program : nullptr;
        log.draws.clear();
        // Rasterization is off because the larger cases run to 36 million vertices, and the check
        // is on the call and not on pixels.
        qgl::glEnable(GL_RASTERIZER_DISCARD);
        d->draw();
        qgl::glDisable(GL_RASTERIZER_DISCARD);
        // Cleared before the assertion, which leaves the test on failure and would otherwise leave
        // the global pointing at a local that is gone.
        GOL::program_cur = nullptr;
        ASSERT_EQ(log.draws.size(), c.calls) << c.vertices << " x " << c.instances;
        if (c.calls == 1) {
            EXPECT_EQ(log.draws[0].instances, c.instances) << c.vertices << " x " << c.instances;
        }
    }
    // One triangle without a program: pixels inside it are drawn.
    qgl::glViewport(0, 0, 64, 64);
    qgl::glClearColor(0, 0, 0, 1);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    qgl::glColor4f(1, 1, 1, 1);
    GLuint vbo = 0;
    // The triangle covers the lower left half of the viewport, where x + y is below 0. Pixel (8,
    // 8) has its centre at about -0.73 on both axes and is inside; pixel (56, 56) is at about 0.77
    // and stays black.
    const float tri[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
    qgl::glGenBuffers(1, &vbo);
    qgl::glBindBuffer(GL_ARRAY_BUFFER, vbo);
    qgl::glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    qgl::glVertexPointer(3, GL_FLOAT, 0, nullptr);
    d->draw_mesh = true;
    d->vertex_nb = 3;
    d->instance_nb = 1;
    log.draws.clear();
    d->draw();
    qgl::glFinish();
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_EQ(log.draws[0].mode, static_cast<GLenum>(GL_TRIANGLES));
    GLubyte in[4] = {}, out[4] = {};
    qgl::glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, in);
    qgl::glReadPixels(56, 56, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
    EXPECT_EQ(in[0], 255);
    EXPECT_EQ(out[0], 0);

    // The arrays read bound the count they are read by: four vertices from
    // a buffer of three are refused, and so are four instances from an
    // array of three read one an instance; three are drawn.
    GOL::program_cur = &program;
    qgl::glEnableVertexAttribArray(1);
    qgl::glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    // A divisor of 1 moves this attribute on once per instance, so the buffer's three entries now
    // limit the instances, while the vertex array reading the same buffer limits the vertices.
    qgl::glVertexAttribDivisor(1, 1);
    const struct {
        INT32 vertices, instances;
        const char* refusal;
    } bounds[] = {
        {4, 1, "c_bdd_draw_instance::draw() 4 vertices are more than the 3 its arrays hold: nothing drawn"},
        {3, 4, "c_bdd_draw_instance::draw() 4 instances are more than the 3 its arrays hold: nothing drawn"},
        {3, 3, nullptr},
        {3, 1, nullptr},
    };
    qgl::glEnable(GL_RASTERIZER_DISCARD);
    for (const auto& b : bounds) {
        d->vertex_nb = b.vertices;
        d->instance_nb = b.instances;
        log.draws.clear();
        // Made anew for each case, so a message from an earlier refusal can't satisfy a later one.
        print_probe said;
        d->draw();
        EXPECT_EQ(log.draws.size(), b.refusal ? 0u : 1u) << b.vertices << " x " << b.instances;
        if (b.refusal) {
            EXPECT_TRUE(said.has(b.refusal)) << b.vertices << " x " << b.instances;
        }
    }
    qgl::glVertexAttribDivisor(1, 0);
    qgl::glDisableVertexAttribArray(1);
    // An array in client memory (no length kept) is not read by the draw:
    // switched off for it, whatever the count, and on again after.
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    // With no buffer bound, the last argument is a real address. Had the buffer stayed bound, GL
    // would have taken it as an offset into that buffer.
    qgl::glVertexPointer(3, GL_FLOAT, 0, tri);
    d->vertex_nb = 30000000;
    d->instance_nb = 2;
    log.draws.clear();
    d->draw();
    EXPECT_EQ(log.draws.size(), 1u);
    EXPECT_TRUE(qgl::glIsEnabled(GL_VERTEX_ARRAY));
    qgl::glDisable(GL_RASTERIZER_DISCARD);
    GOL::program_cur = nullptr;
    // GL keeps an error until it is asked for, so this one check also covers the calls made
    // earlier in the test.
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    qgl::glDisableClientState(GL_VERTEX_ARRAY);
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    qgl::glDeleteBuffers(1, &vbo);
}

}  // namespace

// Uniform sets on Mesa: locations of the fixed names, uploads read back
// from the program, integer and texture-info arrays sent only when they
// change (counted through the GL layer's dispatch), the uniform cache rule
// and the compute uploads to an unbound program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gol/shader/uniforms_fixture.h"

namespace {

using UniformsTest = uniforms_gl_test;

}  // namespace

// --- the lights word and the cache rule

TEST(UniformCache, CopiesFromTheFirstDifference)
{
    // One call to uniform_cache_update(): the cached array before it, the new values, and the
    // result expected. The cache must equal the values afterwards in both outcomes.
    struct step {
        std::vector<INT32> cache, values;
        bool changed;
    };
    // In the second row elements 1 and 3 differ while element 2 matches, so a copy that stopped
    // after the first differing element would leave 4 where 5 is expected. The -42 rows use the
    // value of a reset cache.
    const step cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}, false},
        {{1, 2, 3, 4}, {1, 9, 3, 5}, true},
        {{-42, -42, -42, -42}, {-42, -42, -42, -42}, false},
        {{-42, -42, -42, -42}, {0, 0, 0, 0}, true},
        {{0, 0, 0, 0}, {0, 0, 0, 7}, true},
    };
    for (const step& s : cases) {
        // The rows are const and the function writes into the cache, so it works on a copy.
        std::vector<INT32> cache = s.cache;
        EXPECT_EQ(uniform_cache_update(cache.data(), s.values.data(), 4), s.changed);
        EXPECT_EQ(cache, s.values);
    }
    FLOAT32 sizes[4] = {0, 0, 0, 0};
    const FLOAT32 next[4] = {0, 0, 64, 32};
    // The first call finds a difference at index 2 (0 against 64) and stores the values, which is
    // why the same call right after reports no change. A count of 0 also reports no change.
    EXPECT_TRUE(uniform_cache_update(sizes, next, 4));
    EXPECT_FALSE(uniform_cache_update(sizes, next, 4));
    EXPECT_FALSE(uniform_cache_update(sizes, next, 0));
}

// --- render set

TEST_F(UniformsTest, ProgramWithoutTheNamesGetsNoUniformCall)
{
    GL_FIXTURE_CONTEXT();
    c_program_render_glsl* program = render_program(VERTEX_NONE, FRAGMENT_NONE);
    c_uniforms_render_glsl* u = program->get_uniforms();
    EXPECT_FALSE(u->tex_info_used);
    EXPECT_EQ(u->loc_lights, -1);
    EXPECT_EQ(u->loc_mouse, -1);
    // Units in use and a value away from the reset one give the upload something to send, so a
    // count of 0 comes from the missing names. GL silently ignores a glUniform call on location
    // -1, so the read-back could not show such a call; the counter does.
    GOL::texture_unit_nb_used = 4;
    shading_uniform_values values;
    values.vu_int[0] = 5;
    count_on();
    u->upload_render(values, true, false);
    EXPECT_EQ(uniform_calls(), 0u);
}

TEST_F(UniformsTest, LocateFindsEveryDeclaredName)
{
    GL_FIXTURE_CONTEXT();
    c_program_render_glsl* program = render_program(VERTEX_ALL, FRAGMENT_ALL);
    c_uniforms_render_glsl* u = program->get_uniforms();
    const INT32 locations[] = {u->loc_tex2d,   u->loc_lights,   u->loc_vu_float,  u->loc_vu_int,
                               u->loc_vu_vec4, u->loc_fu_src,   u->loc_fu_out,    u->loc_fu_float,
                               u->loc_fu_int,  u->loc_fu_vec4,  u->loc_tex_gen,   u->loc_tex_dim,
                               u->loc_tex_size, u->loc_tex_env_mode, u->loc_mouse, u->loc_global_time};
    // The index is printed on failure because a bare -1 would not tell which location is missing.
    for (size_t i = 0; i < sizeof locations / sizeof locations[0]; ++i)
        EXPECT_NE(locations[i], -1) << i;
    // Neither of the two stages declares the geometry name, so its location stays at -1.
    EXPECT_EQ(u->loc_gu_float, -1);
    EXPECT_TRUE(u->tex_info_used);
    // After linking, the cache holds a marker instead of zeros. A first value of 0 therefore
    // counts as a change and is sent.
    for (INT32 v : u->cache_vu_int)
        EXPECT_EQ(v, UNIFORM_NOT_SET);
}

TEST_F(UniformsTest, IntegerArraysAreSentOnlyWhenTheyChange)
{
    GL_FIXTURE_CONTEXT();
    c_program_render_glsl* program = render_program(VERTEX_ALL, FRAGMENT_ALL);
    c_uniforms_render_glsl* u = program->get_uniforms();
    shading_uniform_values values;

    // Values still at -42 equal the reset cache: nothing is sent.
    for (INT32& v : values.vu_int)
        v = UNIFORM_NOT_SET;
    // Counting restarts here and again before each later expectation, so a figure covers just the
    // uploads since the last count_on().
    count_on();
    u->upload_vertex_int(values);
    EXPECT_EQ(qgl::call_count(entry::glUniform1iv), 0u);

    // One upload after changing one element: how many glUniform1iv calls it makes, and what the
    // program then holds.
    struct change {
        INT32 index, value;
        std::uint64_t sent;
        std::vector<GLint> read;
    };
    // The steps share one values array and one cache, so their order matters. In the first, 0
    // against the cached -42 sends all four elements, which replaces the program's initial zeros
    // with -42 in the other three. In the last, element 3 is set to the -42 it already has, so
    // nothing goes.
    const change steps[] = {
        {0, 0, 1, {0, -42, -42, -42}},  // the first element differs: the whole array goes
        {1, 0, 1, {0, 0, -42, -42}},
        {2, 7, 1, {0, 0, 7, -42}},      // vu_int_03 alone
        {2, 7, 0, {0, 0, 7, -42}},      // next frame: nothing
        {3, -42, 0, {0, 0, 7, -42}},
    };
    for (const change& c : steps) {
        values.vu_int[c.index] = c.value;
        count_on();
        u->upload_vertex_int(values);
        EXPECT_EQ(qgl::call_count(entry::glUniform1iv), c.sent) << c.index;
        qgl::set_counting(false);
        EXPECT_EQ(ints(program->program, "qvk_vu_int", 4), c.read);
    }

    // Floats and vectors go every time.
    count_on();
    // The floats are uploaded twice with equal values and two calls are expected: no cache stands
    // before them.
    u->upload_vertex_float(values);
    u->upload_vertex_float(values);
    u->upload_vertex_vec4(values);
    EXPECT_EQ(qgl::call_count(entry::glUniform1fv), 2u);
    EXPECT_EQ(qgl::call_count(entry::glUniform4fv), 1u);

    // A relink resets the caches: the same values are sent again once.
    ASSERT_TRUE(program->relink(shaders[0].get(), shaders[1].get(), nullptr));
    count_on();
    // The values are now 0, 0, 7, -42 against a cache full of -42, so the first call sends and the
    // second finds them equal.
    u->upload_vertex_int(values);
    u->upload_vertex_int(values);
    EXPECT_EQ(qgl::call_count(entry::glUniform1iv), 1u);
}

TEST_F(UniformsTest, GeometryValuesOnlyWithAValidGeometryStage)
{
    GL_FIXTURE_CONTEXT();
    c_program_render_glsl* program = render_program(VERTEX_150, FRAGMENT_150, GEOMETRY_GU);
    c_uniforms_render_glsl* u = program->get_uniforms();
    ASSERT_NE(u->loc_gu_float, -1);
    // With no texture unit in use, texture info adds nothing to the count of uniform calls below.
    GOL::texture_unit_nb_used = 0;
    shading_uniform_values values;
    values.gu_float[0] = 5.0f;
    values.gu_int[1] = 6;
    values.gu_vec4[2][1] = 7.0f;
    count_on();
    // The second argument tells whether the geometry stage is valid. When it is false the geometry
    // values stay unsent although their locations exist, and the program keeps the 0 it got at
    // linking.
    u->upload_render(values, false, false);
    EXPECT_EQ(uniform_calls(), 0u);
    qgl::set_counting(false);
    EXPECT_EQ(floats(program->program, "qvk_gu_float[0]", 1)[0], 0.0f);

    u->upload_render(values, true, false);
    EXPECT_EQ(floats(program->program, "qvk_gu_float[0]", 1)[0], 5.0f);
    EXPECT_EQ(ints(program->program, "qvk_gu_int", 2)[1], 6);
    // Element 2 of the vector array is read as four floats, and component 1 of it holds the 7 set
    // above.
    EXPECT_EQ(floats(program->program, "qvk_gu_vec4[2]", 4)[1], 7.0f);
}

TEST_F(UniformsTest, TextureInfoSentWhenItChanges)
{
    GL_FIXTURE_CONTEXT();
    c_program_render_glsl* program = render_program(VERTEX_ALL, FRAGMENT_ALL);
    c_uniforms_render_glsl* u = program->get_uniforms();
    // Four slots are numbered 0 to 3, and one spare record follows at index 4. The last part of
    // this test relies on that spare.
    c_tex2d_base::alloc(4);
    ASSERT_NE(c_tex2d_base::table, nullptr);
    c_tex2d_base::get(1)->width = 64;
    c_tex2d_base::get(1)->height = 32;

    // Unit 0 samples slot 1, whose size was just set to 64 by 32. Unit 1 is one-dimensional, so it
    // has no 2D size to report.
    GOL::texture_unit_nb_used = 2;
    GOL::texture_unit_states[0].enabled = GOL::TEXTURE_TARGET_2D;
    GOL::texture_unit_states[0].bind_2d = 1;
    GOL::texture_unit_states[1].enabled = GOL::TEXTURE_TARGET_1D;
    tex_gen_modes[0] = 3;
    tex_gen_modes[1] = 1;
    tex_env_modes[0] = 2;
    tex_env_modes[1] = 0;

    count_on();
    u->upload_tex_info();
    u->upload_tex_env_mode();
    // Sizes go as one array of float pairs, while dimensions, generation modes and environment
    // modes are three separate integer arrays.
    EXPECT_EQ(qgl::call_count(entry::glUniform2fv), 1u);
    EXPECT_EQ(qgl::call_count(entry::glUniform1iv), 3u);  // dim, gen, env mode
    qgl::set_counting(false);
    const UINT32 p = program->program;
    // The dimension sent is 2 for the unit with the 2D target and 1 for the unit with the 1D
    // target.
    EXPECT_EQ(ints(p, "qvk_tex_dim", 2), (std::vector<GLint>{2, 1}));
    EXPECT_EQ(ints(p, "qvk_tex_gen", 2), (std::vector<GLint>{3, 1}));
    EXPECT_EQ(ints(p, "qvk_tex_env_mode", 2), (std::vector<GLint>{2, 0}));
    EXPECT_EQ(floats(p, "qvk_tex_size[0]", 2), (std::vector<GLfloat>{64.0f, 32.0f}));

    count_on();
    u->upload_tex_info();
    u->upload_tex_env_mode();
    EXPECT_EQ(uniform_calls(), 0u);

    // One generation mode changes: only that array goes.
    tex_gen_modes[1] = 4;
    count_on();
    u->upload_tex_info();
    EXPECT_EQ(uniform_calls(), 1u);
    qgl::set_counting(false);
    EXPECT_EQ(ints(p, "qvk_tex_gen", 2), (std::vector<GLint>{3, 4}));

    // A slot out of the table takes the spare record; a unit of another
    // dimension keeps its size.
    GOL::texture_unit_states[0].bind_2d = 99;
    // Index 99 lies beyond the four slots, so get() returns record 4. The size is written through
    // the same lookup that the upload uses, and 8 by 8 arrives.
    c_tex2d_base::get(99)->width = 8;
    c_tex2d_base::get(99)->height = 8;
    u->upload_tex_info();
    EXPECT_EQ(floats(p, "qvk_tex_size[0]", 2), (std::vector<GLfloat>{8.0f, 8.0f}));
    EXPECT_EQ(floats(p, "qvk_tex_size[1]", 2), (std::vector<GLfloat>{0.0f, 0.0f}));
    // The table is static and would outlive the test, so it is released before the context goes.
    c_tex2d_base::release();
}

// --- compute set

TEST_F(UniformsTest, ComputeUploadsGoToAnUnboundProgram)
{
    GL_FIXTURE_CONTEXT();
    GLint major = 0, minor = 0;
    qgl::glGetIntegerv(GL_MAJOR_VERSION, &major);
    qgl::glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Compute shaders are core from GL 4.3 on, so an older context fails here instead of at the
    // link.
    ASSERT_TRUE(major > 4 || (major == 4 && minor >= 3));
    auto program = std::make_unique<c_program_compute_glsl>();
    c_shader_glsl* compute = shader(SHADER_TYPE_COMPUTE, "s.comp", COMPUTE_CU);
    ASSERT_TRUE(program->relink(compute));
    c_uniforms_compute_glsl* u = program->get_uniforms();
    ASSERT_NE(u->loc_cu_int, -1);
    // With no program in use a plain glUniform call would have no target. The uploads must name
    // the program themselves.
    GOL::use_program(0);

    shading_uniform_values values;
    // Indices away from 0 show that the uploads reach far enough: reading 1.25 at [23] needs at
    // least 24 floats sent.
    values.cu_float[23] = 1.25f;
    values.cu_int[3] = 11;
    values.cu_vec4[7][3] = 2.0f;
    count_on();
    u->upload_compute(program->program, values);
    u->upload_compute(program->program, values);
    // Two equal uploads give two float calls and two vector calls, but one integer call, since the
    // integers go through a cache here too. No glUseProgram call may appear, as it would disturb
    // the caller's current program.
    EXPECT_EQ(qgl::call_count(entry::glProgramUniform1fv), 2u);
    EXPECT_EQ(qgl::call_count(entry::glProgramUniform1iv), 1u);
    EXPECT_EQ(qgl::call_count(entry::glProgramUniform4fv), 2u);
    EXPECT_EQ(qgl::call_count(entry::glUseProgram), 0u);
    qgl::set_counting(false);
    const UINT32 p = program->program;
    EXPECT_EQ(floats(p, "qvk_cu_float[23]", 1)[0], 1.25f);
    EXPECT_EQ(ints(p, "qvk_cu_int", 4)[3], 11);
    EXPECT_EQ(floats(p, "qvk_cu_vec4[7]", 4)[3], 2.0f);

    // After a relink values at -42 are not sent.
    for (INT32& v : values.cu_int)
        v = UNIFORM_NOT_SET;
    // The relink resets the integer cache to -42. Without that, the cached 11 at index 3 would
    // differ from the new values and cause a call.
    ASSERT_TRUE(program->relink(compute));
    count_on();
    u->upload_compute_int(program->program, values);
    EXPECT_EQ(qgl::call_count(entry::glProgramUniform1iv), 0u);
    qgl::set_counting(false);
    program.reset();
}

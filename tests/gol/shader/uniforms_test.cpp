// Uniform sets on Mesa: locations of the fixed names, uploads read back
// from the program, integer and texture-info arrays sent only when they
// change (counted through the GL layer's dispatch), the lights word, the
// mouse values and the compute uploads to an unbound program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/event.h"
#include "app/mouse.h"
#include "gol/gl_test_context.h"
#include "gol/core/gl_dispatch.h"
#include "gol/shader/glsl.h"
#include "gol/core/gol_settings.h"
#include "gol/shader/gol_shader.h"
#include "gol/core/gol_start.h"
#include "gol/tex/gol_texture.h"
#include "gol/tex/tex_names.h"
#include "gol/shader/uniforms.h"
#include "render/lights_state.h"

namespace {

using qgl::entry;

const char* const VERTEX_ALL =
    "#version 130\n"
    "in vec4 pos;\n"
    "uniform float qvk_vu_float[8];\n"
    "uniform int qvk_vu_int[4];\n"
    "uniform vec4 qvk_vu_vec4[12];\n"
    "out vec4 v_color;\n"
    "void main() {\n"
    "  float s = 0.0;\n"
    "  for (int i = 0; i < 8; ++i) s += qvk_vu_float[i];\n"
    "  for (int i = 0; i < 4; ++i) s += float(qvk_vu_int[i]);\n"
    "  vec4 v = vec4(0.0);\n"
    "  for (int i = 0; i < 12; ++i) v += qvk_vu_vec4[i];\n"
    "  v_color = v + vec4(s);\n"
    "  gl_Position = pos;\n"
    "}\n";
const char* const FRAGMENT_ALL =
    "#version 130\n"
    "in vec4 v_color;\n"
    "out vec4 color;\n"
    "uniform sampler2D qvk_tex2d[16];\n"
    "uniform uint qvk_lights;\n"
    "uniform float qvk_fu_src;\n"
    "uniform float qvk_fu_out;\n"
    "uniform float qvk_fu_float[24];\n"
    "uniform int qvk_fu_int[4];\n"
    "uniform vec4 qvk_fu_vec4[8];\n"
    "uniform vec2 qvk_tex_size[4];\n"
    "uniform int qvk_tex_dim[4];\n"
    "uniform int qvk_tex_gen[4];\n"
    "uniform int qvk_tex_env_mode[4];\n"
    "uniform vec3 iMouse;\n"
    "uniform float iGlobalTime;\n"
    "void main() {\n"
    "  float s = float(qvk_lights) + qvk_fu_src + qvk_fu_out + iMouse.x + iMouse.y + iMouse.z + iGlobalTime;\n"
    "  for (int i = 0; i < 24; ++i) s += qvk_fu_float[i];\n"
    "  vec4 v = v_color + texture(qvk_tex2d[0], vec2(0.5)) + texture(qvk_tex2d[15], vec2(0.5));\n"
    "  for (int i = 0; i < 8; ++i) v += qvk_fu_vec4[i];\n"
    "  for (int i = 0; i < 4; ++i) {\n"
    "    s += float(qvk_fu_int[i] + qvk_tex_dim[i] + qvk_tex_gen[i] + qvk_tex_env_mode[i]);\n"
    "    s += qvk_tex_size[i].x + qvk_tex_size[i].y;\n"
    "  }\n"
    "  color = v + vec4(s);\n"
    "}\n";
const char* const VERTEX_NONE =
    "#version 130\n"
    "in vec4 pos;\n"
    "void main() { gl_Position = pos; }\n";
const char* const FRAGMENT_NONE =
    "#version 130\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0); }\n";
const char* const VERTEX_150 =
    "#version 150\n"
    "in vec4 pos;\n"
    "void main() { gl_Position = pos; }\n";
const char* const GEOMETRY_GU =
    "#version 150\n"
    "layout(points) in;\n"
    "layout(points, max_vertices = 1) out;\n"
    "uniform float qvk_gu_float[4];\n"
    "uniform int qvk_gu_int[4];\n"
    "uniform vec4 qvk_gu_vec4[4];\n"
    "void main() {\n"
    "  gl_Position = gl_in[0].gl_Position + vec4(qvk_gu_float[0] + float(qvk_gu_int[1])) + qvk_gu_vec4[2];\n"
    "  EmitVertex();\n"
    "  EndPrimitive();\n"
    "}\n";
const char* const FRAGMENT_150 =
    "#version 150\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0); }\n";
const char* const COMPUTE_CU =
    "#version 430\n"
    "layout(local_size_x = 1) in;\n"
    "layout(std430, binding = 0) buffer data_block { float values[]; };\n"
    "uniform float qvk_cu_float[24];\n"
    "uniform int qvk_cu_int[4];\n"
    "uniform vec4 qvk_cu_vec4[8];\n"
    "void main() {\n"
    "  values[0] = qvk_cu_float[23] + float(qvk_cu_int[3]) + qvk_cu_vec4[7].w;\n"
    "}\n";

// Calls of every uniform upload entry (glUniform*, glProgramUniform*).
std::uint64_t uniform_calls()
{
    std::uint64_t n = 0;
    for (int i = 0; i < qgl::entry_count; ++i) {
        const char* name = qgl::entry_name(static_cast<entry>(i));
        if (std::strncmp(name, "glUniform", 9) == 0 || std::strncmp(name, "glProgramUniform", 16) == 0)
            n += qgl::call_count(static_cast<entry>(i));
    }
    return n;
}

void count_on()
{
    qgl::reset_counts();
    qgl::set_counting(true);
}

// A context owned by the fixture, so that the fixture's GL objects are
// deleted before it goes.
#define GL_FIXTURE_CONTEXT()                               \
    context = std::make_unique<gl_test_context>();         \
    GL_TEST_CONTEXT_OR_SKIP(*context)

class UniformsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_cache = GOL::state_cache;
        std::memcpy(saved_types, lights_current_type, sizeof saved_types);
        std::memcpy(saved_units, GOL::texture_unit_states, sizeof saved_units);
        saved_unit_nb = GOL::texture_unit_nb_used;
        saved_samplers = GOL::texture_sampler_nb_max;
        saved_bound = GOL::program_bound;
        saved_cur = GOL::program_cur;
        saved_error_check = GOL::error_check;
        std::memcpy(saved_gen, tex_gen_modes, sizeof saved_gen);
        std::memcpy(saved_env, tex_env_modes, sizeof saved_env);
        saved_area = render_area;
        saved_mouse = mouse_state;
        GOL::error_check = false;
        GOL::texture_sampler_nb_max = 16;
        GOL::program_bound = 0;
        char pattern[] = "/tmp/qvk_uniforms_XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "";
    }
    void TearDown() override
    {
        qgl::set_counting(false);
        qgl::reset_counts();
        // GL objects go while their context is current.
        programs.clear();
        shaders.clear();
        context.reset();
        GOL::state_cache = saved_cache;
        std::memcpy(lights_current_type, saved_types, sizeof saved_types);
        std::memcpy(GOL::texture_unit_states, saved_units, sizeof saved_units);
        GOL::texture_unit_nb_used = saved_unit_nb;
        GOL::texture_sampler_nb_max = saved_samplers;
        GOL::program_bound = saved_bound;
        GOL::program_cur = saved_cur;
        GOL::error_check = saved_error_check;
        std::memcpy(tex_gen_modes, saved_gen, sizeof saved_gen);
        std::memcpy(tex_env_modes, saved_env, sizeof saved_env);
        render_area = saved_area;
        mouse_state = saved_mouse;
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }

    c_shader_glsl* shader(INT32 type, const std::string& name, const char* text)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        auto s = std::make_unique<c_shader_glsl>(type);
        s->set_fname(path.c_str());
        s->load();
        EXPECT_TRUE(s->compiled) << name;
        shaders.push_back(std::move(s));
        return shaders.back().get();
    }
    // A linked, located, bound render program.
    c_program_render_glsl* render_program(const char* vertex, const char* fragment, const char* geometry = nullptr)
    {
        auto p = std::make_unique<c_program_render_glsl>();
        c_shader_glsl* v = shader(SHADER_TYPE_VERTEX, "s.vert", vertex);
        c_shader_glsl* f = shader(SHADER_TYPE_FRAGMENT, "s.frag", fragment);
        c_shader_glsl* g = geometry ? shader(SHADER_TYPE_GEOMETRY, "s.geom", geometry) : nullptr;
        if (g)
            p->set_geometry_layout(0, 0, 1);
        EXPECT_TRUE(p->relink(v, f, g));
        p->use();
        c_program_render_glsl* out = p.get();
        programs.push_back(std::move(p));
        return out;
    }
    static std::vector<GLint> ints(UINT32 program, C_PCHAR name, int n)
    {
        std::vector<GLint> out;
        for (int i = 0; i < n; ++i) {
            const std::string element = std::string(name) + "[" + std::to_string(i) + "]";
            GLint value = -1;
            qgl::glGetUniformiv(program, qgl::glGetUniformLocation(program, element.c_str()), &value);
            out.push_back(value);
        }
        return out;
    }
    static std::vector<GLfloat> floats(UINT32 program, C_PCHAR name, int n)
    {
        std::vector<GLfloat> out(n, -1.0f);
        qgl::glGetUniformfv(program, qgl::glGetUniformLocation(program, name), out.data());
        return out;
    }

    std::unique_ptr<gl_test_context> context;
    std::string dir;
    std::vector<std::unique_ptr<c_shader_glsl>> shaders;
    std::vector<std::unique_ptr<c_program_glsl>> programs;
    GOL::state_cache_rec saved_cache;
    INT32 saved_types[LIGHTS_GROUP_NB] = {};
    GOL::texture_unit_state saved_units[GOL::TEXTURE_UNIT_RECORD_NB] = {};
    INT32 saved_unit_nb = 0, saved_samplers = 0;
    UINT32 saved_bound = 0;
    GOL::program_state* saved_cur = nullptr;
    bool saved_error_check = false;
    INT32 saved_gen[4] = {}, saved_env[4] = {};
    render_area_rec* saved_area = nullptr;
    mouse_record saved_mouse;
};

}  // namespace

// --- the lights word and the cache rule

TEST_F(UniformsTest, LightsWordFromLitLightsAndTheirTypes)
{
    struct lights {
        bool lighting;
        std::vector<std::pair<int, INT32>> lit;  // light, type
        UINT32 word;
    };
    const lights cases[] = {
        {true, {{0, LIGHT_TYPE_SUN}, {2, LIGHT_TYPE_SPOT}}, 0x301},
        {false, {{0, LIGHT_TYPE_SUN}, {2, LIGHT_TYPE_SPOT}}, 0},
        {true, {}, 0},
        {true, {{7, LIGHT_TYPE_BULB}}, 0x20000000},
        {true, {{1, LIGHT_TYPE_BULB}, {3, LIGHT_TYPE_SUN}, {5, LIGHT_TYPE_SPOT}}, 0x301020},
    };
    for (const lights& c : cases) {
        GOL::state_cache.lighting = c.lighting;
        for (UINT8& on : GOL::state_cache.lights)
            on = 0;
        for (INT32 k = 0; k < LIGHTS_GROUP_NB; ++k)
            lights_type_set(k, LIGHT_TYPE_SPOT);  // lights that are off don't count
        for (const auto& l : c.lit) {
            GOL::state_cache.lights[l.first] = 1;
            lights_type_set(l.first, l.second);
        }
        EXPECT_EQ(c_uniforms_render_glsl::lights_word(), c.word);
    }
}

TEST(UniformCache, CopiesFromTheFirstDifference)
{
    struct step {
        std::vector<INT32> cache, values;
        bool changed;
    };
    const step cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}, false},
        {{1, 2, 3, 4}, {1, 9, 3, 5}, true},
        {{-42, -42, -42, -42}, {-42, -42, -42, -42}, false},
        {{-42, -42, -42, -42}, {0, 0, 0, 0}, true},
        {{0, 0, 0, 0}, {0, 0, 0, 7}, true},
    };
    for (const step& s : cases) {
        std::vector<INT32> cache = s.cache;
        EXPECT_EQ(uniform_cache_update(cache.data(), s.values.data(), 4), s.changed);
        EXPECT_EQ(cache, s.values);
    }
    FLOAT32 sizes[4] = {0, 0, 0, 0};
    const FLOAT32 next[4] = {0, 0, 64, 32};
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
    for (size_t i = 0; i < sizeof locations / sizeof locations[0]; ++i)
        EXPECT_NE(locations[i], -1) << i;
    EXPECT_EQ(u->loc_gu_float, -1);
    EXPECT_TRUE(u->tex_info_used);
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
    count_on();
    u->upload_vertex_int(values);
    EXPECT_EQ(qgl::call_count(entry::glUniform1iv), 0u);

    struct change {
        INT32 index, value;
        std::uint64_t sent;
        std::vector<GLint> read;
    };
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
    u->upload_vertex_float(values);
    u->upload_vertex_float(values);
    u->upload_vertex_vec4(values);
    EXPECT_EQ(qgl::call_count(entry::glUniform1fv), 2u);
    EXPECT_EQ(qgl::call_count(entry::glUniform4fv), 1u);

    // A relink resets the caches: the same values are sent again once.
    ASSERT_TRUE(program->relink(shaders[0].get(), shaders[1].get(), nullptr));
    count_on();
    u->upload_vertex_int(values);
    u->upload_vertex_int(values);
    EXPECT_EQ(qgl::call_count(entry::glUniform1iv), 1u);
}

TEST_F(UniformsTest, WholeRenderUploadReadsBack)
{
    GL_FIXTURE_CONTEXT();
    c_program_render_glsl* program = render_program(VERTEX_ALL, FRAGMENT_ALL);
    c_uniforms_render_glsl* u = program->get_uniforms();
    GOL::state_cache.lighting = true;
    for (UINT8& on : GOL::state_cache.lights)
        on = 0;
    GOL::state_cache.lights[0] = 1;
    GOL::state_cache.lights[2] = 1;
    lights_type_set(0, LIGHT_TYPE_SUN);
    lights_type_set(2, LIGHT_TYPE_SPOT);
    GOL::texture_unit_nb_used = 0;

    shading_uniform_values values;
    values.vu_float[7] = 2.5f;
    values.vu_vec4[11][3] = 4.0f;
    values.fu_src = 0.25f;
    values.fu_out = 0.75f;
    values.fu_float[23] = 9.0f;
    values.fu_int[0] = 3;
    values.fu_vec4[7][0] = 1.5f;
    values.fu_mouse_x = 0.1f;
    values.fu_mouse_y = 0.2f;
    values.fu_mouse_z = 1.0f;
    values.fu_time = 12.5f;
    count_on();
    u->upload_render(values, false, false);
    qgl::set_counting(false);

    const UINT32 p = program->program;
    GLint lights = 0;
    qgl::glGetUniformiv(p, u->loc_lights, &lights);
    EXPECT_EQ(lights, 0x301);
    EXPECT_EQ(floats(p, "qvk_vu_float[7]", 1)[0], 2.5f);
    EXPECT_EQ(floats(p, "qvk_vu_vec4[11]", 4)[3], 4.0f);
    EXPECT_EQ(floats(p, "qvk_fu_src", 1)[0], 0.25f);
    EXPECT_EQ(floats(p, "qvk_fu_out", 1)[0], 0.75f);
    EXPECT_EQ(floats(p, "qvk_fu_float[23]", 1)[0], 9.0f);
    EXPECT_EQ(ints(p, "qvk_fu_int", 1)[0], 3);
    EXPECT_EQ(floats(p, "qvk_fu_vec4[7]", 4)[0], 1.5f);
    EXPECT_EQ(floats(p, "iMouse", 3), (std::vector<GLfloat>{0.1f, 0.2f, 1.0f}));
    EXPECT_EQ(floats(p, "iGlobalTime", 1)[0], 12.5f);
}

TEST_F(UniformsTest, MouseValuesFromTheCurrentMouseAndRenderArea)
{
    render_area_rec area;
    area.width = 200;
    area.height = 100;
    render_area = &area;
    struct mouse {
        INT32 x, y;
        bool down;
        FLOAT32 mx, my, mz;
    };
    const mouse cases[] = {
        {50, 25, true, 0.25f, 0.75f, 1.0f},
        {200, 100, false, 1.0f, 0.0f, 0.0f},
        {0, 0, false, 0.0f, 1.0f, 0.0f},
    };
    for (const mouse& m : cases) {
        mouse_state.x = m.x;
        mouse_state.y = m.y;
        for (UINT8& d : mouse_state.down)
            d = 0;
        mouse_state.down[2] = m.down ? 1 : 0;
        shading_uniform_values values;
        values.fu_time = 3.0f;
        c_uniforms_render_glsl::mouse_from_current(values);
        EXPECT_FLOAT_EQ(values.fu_mouse_x, m.mx);
        EXPECT_FLOAT_EQ(values.fu_mouse_y, m.my);
        EXPECT_FLOAT_EQ(values.fu_mouse_z, m.mz);
        EXPECT_FLOAT_EQ(values.fu_time, 3.0f);
    }
    // No size: 0.
    area.width = 0;
    area.height = 0;
    shading_uniform_values values;
    c_uniforms_render_glsl::mouse_from_current(values);
    EXPECT_EQ(values.fu_mouse_x, 0.0f);
    EXPECT_EQ(values.fu_mouse_y, 0.0f);
}

TEST_F(UniformsTest, GeometryValuesOnlyWithAValidGeometryStage)
{
    GL_FIXTURE_CONTEXT();
    c_program_render_glsl* program = render_program(VERTEX_150, FRAGMENT_150, GEOMETRY_GU);
    c_uniforms_render_glsl* u = program->get_uniforms();
    ASSERT_NE(u->loc_gu_float, -1);
    GOL::texture_unit_nb_used = 0;
    shading_uniform_values values;
    values.gu_float[0] = 5.0f;
    values.gu_int[1] = 6;
    values.gu_vec4[2][1] = 7.0f;
    count_on();
    u->upload_render(values, false, false);
    EXPECT_EQ(uniform_calls(), 0u);
    qgl::set_counting(false);
    EXPECT_EQ(floats(program->program, "qvk_gu_float[0]", 1)[0], 0.0f);

    u->upload_render(values, true, false);
    EXPECT_EQ(floats(program->program, "qvk_gu_float[0]", 1)[0], 5.0f);
    EXPECT_EQ(ints(program->program, "qvk_gu_int", 2)[1], 6);
    EXPECT_EQ(floats(program->program, "qvk_gu_vec4[2]", 4)[1], 7.0f);
}

TEST_F(UniformsTest, TextureInfoSentWhenItChanges)
{
    GL_FIXTURE_CONTEXT();
    c_program_render_glsl* program = render_program(VERTEX_ALL, FRAGMENT_ALL);
    c_uniforms_render_glsl* u = program->get_uniforms();
    c_tex2d_base::alloc(4);
    ASSERT_NE(c_tex2d_base::table, nullptr);
    c_tex2d_base::get(1)->width = 64;
    c_tex2d_base::get(1)->height = 32;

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
    EXPECT_EQ(qgl::call_count(entry::glUniform2fv), 1u);
    EXPECT_EQ(qgl::call_count(entry::glUniform1iv), 3u);  // dim, gen, env mode
    qgl::set_counting(false);
    const UINT32 p = program->program;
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
    c_tex2d_base::get(99)->width = 8;
    c_tex2d_base::get(99)->height = 8;
    u->upload_tex_info();
    EXPECT_EQ(floats(p, "qvk_tex_size[0]", 2), (std::vector<GLfloat>{8.0f, 8.0f}));
    EXPECT_EQ(floats(p, "qvk_tex_size[1]", 2), (std::vector<GLfloat>{0.0f, 0.0f}));
    c_tex2d_base::release();
}

// --- compute set

TEST_F(UniformsTest, ComputeUploadsGoToAnUnboundProgram)
{
    GL_FIXTURE_CONTEXT();
    GLint major = 0, minor = 0;
    qgl::glGetIntegerv(GL_MAJOR_VERSION, &major);
    qgl::glGetIntegerv(GL_MINOR_VERSION, &minor);
    ASSERT_TRUE(major > 4 || (major == 4 && minor >= 3));
    auto program = std::make_unique<c_program_compute_glsl>();
    c_shader_glsl* compute = shader(SHADER_TYPE_COMPUTE, "s.comp", COMPUTE_CU);
    ASSERT_TRUE(program->relink(compute));
    c_uniforms_compute_glsl* u = program->get_uniforms();
    ASSERT_NE(u->loc_cu_int, -1);
    GOL::use_program(0);

    shading_uniform_values values;
    values.cu_float[23] = 1.25f;
    values.cu_int[3] = 11;
    values.cu_vec4[7][3] = 2.0f;
    count_on();
    u->upload_compute(program->program, values);
    u->upload_compute(program->program, values);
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
    ASSERT_TRUE(program->relink(compute));
    count_on();
    u->upload_compute_int(program->program, values);
    EXPECT_EQ(qgl::call_count(entry::glProgramUniform1iv), 0u);
    qgl::set_counting(false);
    program.reset();
}

TEST(LightsState, TypesOfTheEightLights)
{
    INT32 saved[LIGHTS_GROUP_NB];
    std::memcpy(saved, lights_current_type, sizeof saved);
    lights_type_set(4, LIGHT_TYPE_BULB);
    EXPECT_EQ(lights_type_get(4), LIGHT_TYPE_BULB);
    // Lights outside 0..7 are refused and read as SUN.
    lights_type_set(8, LIGHT_TYPE_SPOT);
    lights_type_set(-1, LIGHT_TYPE_SPOT);
    EXPECT_EQ(lights_type_get(8), LIGHT_TYPE_SUN);
    EXPECT_EQ(lights_type_get(-1), LIGHT_TYPE_SUN);
    for (INT32 k = 0; k < LIGHTS_GROUP_NB; ++k)
        EXPECT_EQ(lights_type_get(k), k == 4 ? LIGHT_TYPE_BULB : saved[k]) << k;
    std::memcpy(lights_current_type, saved, sizeof saved);
}

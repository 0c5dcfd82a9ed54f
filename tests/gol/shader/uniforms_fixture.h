/*
 * Compiles small GLSL programs in a real GL context and reads their uniforms back, so that a test
 * can compare what was uploaded with what the driver holds. SetUp copies the global GL state
 * before changing it, the test body then creates the context, and render_program writes, loads,
 * links and binds the shaders. A test calls count_on after that setup and reads uniform_calls
 * after the uploads it measures. TearDown deletes the GL objects, then the context, and puts the
 * copies back last.
 */
#pragma once
// The fixture of the uniform tests on Mesa: a GL context owned by the test
// (GL_FIXTURE_CONTEXT), shaders written to a temporary folder, programs
// linked from them, and the GL layer's state put back at the end; the test
// shaders and the count of uniform calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "gol/core/gl_test_context.h"
#include "gol/core/gl_dispatch.h"
#include "gol/shader/glsl.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/tex_names.h"
#include "gol/shader/uniforms.h"

namespace {

using qgl::entry;

// The loops read every element, since the linker may drop a uniform that does not reach an output,
// and its location would then be -1.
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
// Only samplers 0 and 15 are read; the use of the highest index keeps the active array at its full
// 16 elements.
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
// Geometry stages came into core GLSL with version 150, so the three shaders of that pipeline all
// declare it.
const char* const VERTEX_150 =
    "#version 150\n"
    "in vec4 pos;\n"
    "void main() { gl_Position = pos; }\n";
// The highest indices read are 0, 1 and 2, so a linker may report active sizes of 1, 2 and 3
// although each array is declared with 4.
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
// Reading the last elements, 23, 3 and 7, keeps each array at its declared size, and the write to
// the buffer keeps the uniforms active.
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
[[maybe_unused]] std::uint64_t uniform_calls()
{
    std::uint64_t n = 0;
    for (int i = 0; i < qgl::entry_count; ++i) {
        // Entries are matched by name prefix, so readbacks such as glGetUniformiv in ints() do not
        // add to the sum.
        const char* name = qgl::entry_name(static_cast<entry>(i));
        if (std::strncmp(name, "glUniform", 9) == 0 || std::strncmp(name, "glProgramUniform", 16) == 0)
            n += qgl::call_count(static_cast<entry>(i));
    }
    return n;
}

[[maybe_unused]] void count_on()
{
    // Zeroing comes first, so calls made while a program was being set up are left out of the sum.
    qgl::reset_counts();
    qgl::set_counting(true);
}

// A context owned by the fixture, so that the fixture's GL objects are
// deleted before it goes.
#define GL_FIXTURE_CONTEXT()                               \
    context = std::make_unique<gl_test_context>();         \
    GL_TEST_CONTEXT_OR_SKIP(*context)

// Shaders need a current context, so a test runs GL_FIXTURE_CONTEXT before it calls shader() or
// render_program().
class uniforms_gl_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_cache = GOL::state_cache;
        std::memcpy(saved_units, GOL::texture_unit_states, sizeof saved_units);
        saved_unit_nb = GOL::texture_unit_nb_used;
        saved_samplers = GOL::texture_sampler_nb_max;
        saved_bound = GOL::program_bound;
        saved_cur = GOL::program_cur;
        saved_error_check = GOL::error_check;
        std::memcpy(saved_gen, tex_gen_modes, sizeof saved_gen);
        std::memcpy(saved_env, tex_env_modes, sizeof saved_env);
        GOL::error_check = false;
        // Matches the 16 elements of qvk_tex2d in FRAGMENT_ALL.
        GOL::texture_sampler_nb_max = 16;
        // A new context has no program in use, and 0 makes the record agree with that.
        GOL::program_bound = 0;
        char pattern[] = "/tmp/qvk_uniforms_XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern must be a writable array; on
        // failure it returns null and dir stays empty.
        const char* made = mkdtemp(pattern);
        dir = made ? made : "";
    }
    void TearDown() override
    {
        // Counting stops before the deletions below, so the next test starts from zero.
        qgl::set_counting(false);
        qgl::reset_counts();
        // GL objects go while their context is current.
        programs.clear();
        // Programs were linked from raw pointers to these shaders, so they are cleared before
        // them.
        shaders.clear();
        context.reset();
        // Restored after the deletions, so that anything the destructors write to this state is
        // overwritten too.
        GOL::state_cache = saved_cache;
        std::memcpy(GOL::texture_unit_states, saved_units, sizeof saved_units);
        GOL::texture_unit_nb_used = saved_unit_nb;
        GOL::texture_sampler_nb_max = saved_samplers;
        GOL::program_bound = saved_bound;
        GOL::program_cur = saved_cur;
        GOL::error_check = saved_error_check;
        std::memcpy(tex_gen_modes, saved_gen, sizeof saved_gen);
        std::memcpy(tex_env_modes, saved_env, sizeof saved_env);
        // An empty dir means that no folder was made, so there is nothing to remove.
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }

    c_shader_glsl* shader(INT32 type, const std::string& name, const char* text)
    {
        const std::string path = dir + "/" + name;
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before load() reads it.
        std::ofstream(path, std::ios::binary) << text;
        auto s = std::make_unique<c_shader_glsl>(type);
        s->set_fname(path.c_str());
        s->load();
        // EXPECT records a failure and carries on; ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(s->compiled) << name;
        shaders.push_back(std::move(s));
        // The fixture keeps ownership. The pointer stays valid when the vector grows, because only
        // the unique_ptr moves, and it ends with TearDown.
        return shaders.back().get();
    }
    // A linked, located, bound render program.
    c_program_render_glsl* render_program(const char* vertex, const char* fragment, const char* geometry = nullptr)
    {
        auto p = std::make_unique<c_program_render_glsl>();
        // The file names are fixed, so a second call in the same test overwrites the earlier
        // sources.
        c_shader_glsl* v = shader(SHADER_TYPE_VERTEX, "s.vert", vertex);
        c_shader_glsl* f = shader(SHADER_TYPE_FRAGMENT, "s.frag", fragment);
        c_shader_glsl* g = geometry ? shader(SHADER_TYPE_GEOMETRY, "s.geom", geometry) : nullptr;
        // The values agree with GEOMETRY_GU: GL_POINTS is 0 for input and output, and one vertex
        // is emitted at most.
        if (g)
            p->set_geometry_layout(0, 0, 1);
        EXPECT_TRUE(p->relink(v, f, g));
        p->use();
        c_program_render_glsl* out = p.get();
        programs.push_back(std::move(p));
        return out;
    }
    // Queries one element at a time, as glGetUniformiv returns a single array element per
    // location: n = 4 asks for name[0] to name[3]. An element without a location keeps -1, so a
    // test should not upload -1 as its expected value.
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
    // Makes one query, so n counts the components of one uniform, such as 4 for a vec4, and not
    // array elements. It must not be less than the component count, or GL writes past the vector;
    // entries that GL does not fill stay -1.
    static std::vector<GLfloat> floats(UINT32 program, C_PCHAR name, int n)
    {
        std::vector<GLfloat> out(n, -1.0f);
        qgl::glGetUniformfv(program, qgl::glGetUniformLocation(program, name), out.data());
        return out;
    }

    // Declared before shaders and programs, so that it is also destroyed after them.
    std::unique_ptr<gl_test_context> context;
    std::string dir;
    std::vector<std::unique_ptr<c_shader_glsl>> shaders;
    std::vector<std::unique_ptr<c_program_glsl>> programs;
    GOL::state_cache_rec saved_cache;
    GOL::texture_unit_state saved_units[GOL::TEXTURE_UNIT_RECORD_NB] = {};
    INT32 saved_unit_nb = 0, saved_samplers = 0;
    UINT32 saved_bound = 0;
    // Only the pointer is kept, so the program state it points to must outlive the test.
    GOL::program_state* saved_cur = nullptr;
    bool saved_error_check = false;
    INT32 saved_gen[4] = {}, saved_env[4] = {};
};

}  // namespace

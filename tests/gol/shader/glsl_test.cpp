// GLSL shaders, programs and banks on Mesa: real vertex, fragment, geometry
// and compute shaders compiled and linked, the include texts prepended with
// their line offset, compile and link failures with their logs, geometry
// layouts, program binding and sampler set-up, file reloads and the release
// of GL objects, all counted through the GL layer's dispatch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <sys/time.h>
#include <unistd.h>

#include "base/print_probe.h"
#include "files/file.h"
#include "gol/core/gl_fake.h"
#include "gol/core/gl_dispatch.h"
#include "gol/shader/glsl.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_stack.h"
#include "gol/shader/shader_master.h"
#include "gol/shader/uniforms.h"
#include "object/bind.h"
#include "object/object_model_fixture.h"
// Last: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"

namespace {

using qgl::entry;

// The shader text reads pos, so the linker keeps it as an active attribute and a lookup of "pos"
// after a link can succeed.
const char* const VERTEX_130 =
    "#version 130\n"
    "in vec4 pos;\n"
    "void main() { gl_Position = pos; }\n";
// Each uniform feeds color, because a linker may drop an unused one and its location would then
// read -1. The gap between qvk_samp0 and qvk_samp3 lets a test tell a texture unit taken from the
// number in the name (3) from one taken from the order of declaration (1).
const char* const FRAGMENT_130 =
    "#version 130\n"
    "out vec4 color;\n"
    "uniform float qvk_a;\n"
    "uniform sampler2D qvk_samp0;\n"
    "uniform sampler2D qvk_samp3;\n"
    "void main() { color = vec4(qvk_a) + texture(qvk_samp0, vec2(0.5)) + texture(qvk_samp3, vec2(0.5)); }\n";
const char* const VERTEX_150 =
    "#version 150\n"
    "in vec4 pos;\n"
    "void main() { gl_Position = pos; }\n";
// Two EmitVertex calls fill exactly the declared max_vertices = 2. The stage interface is
// gl_Position only, so it links with VERTEX_150 and FRAGMENT_150 as they stand.
const char* const GEOMETRY_150 =
    "#version 150\n"
    "layout(points) in;\n"
    "layout(line_strip, max_vertices = 2) out;\n"
    "void main() {\n"
    "  gl_Position = gl_in[0].gl_Position; EmitVertex();\n"
    "  gl_Position = gl_in[0].gl_Position + vec4(0.1); EmitVertex();\n"
    "  EndPrimitive();\n"
    "}\n";
const char* const FRAGMENT_150 =
    "#version 150\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0); }\n";
// The result goes to a storage buffer so that the read of qvk_cu_float[0] has an effect and the
// uniform array stays active after the link.
const char* const COMPUTE_430 =
    "#version 430\n"
    "layout(local_size_x = 1) in;\n"
    "layout(std430, binding = 0) buffer data_block { float values[]; };\n"
    "uniform float qvk_cu_float[24];\n"
    "void main() { values[gl_GlobalInvocationID.x] = qvk_cu_float[0]; }\n";

// A context owned by the fixture, so that the fixture's GL objects are
// deleted before it goes.
#define GL_FIXTURE_CONTEXT()                               \
    context = std::make_unique<gl_test_context>();         \
    GL_TEST_CONTEXT_OR_SKIP(*context)

// Each test starts from neutral GOL globals and gets the earlier values back afterwards. The
// context is not made in SetUp: tests that need GL open it with GL_FIXTURE_CONTEXT, which can skip
// the test, and the others run without one. Files written by a test live in its own temporary
// folder, and shaders from compiled() stay owned by the fixture until TearDown. A new GOL global
// changed by a test here needs a saved_ field, a line in SetUp and a line in TearDown.
class GlslTest : public object_model_test {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the object model exists for as
        // long as shaders, banks and the master do.
        object_model_test::SetUp();
        saved_master = c_shader_master::instance;
        saved_program = GOL::program_cur;
        saved_bound = GOL::program_bound;
        saved_include_use = GOL::b_shaders_include_use;
        saved_vertices_max = GOL::geometry_output_vertices_max;
        saved_samplers = GOL::texture_sampler_nb_max;
        saved_vendor[0] = GOL::opengl_is_nvidia;
        saved_vendor[1] = GOL::opengl_is_amd;
        saved_vendor[2] = GOL::opengl_is_intel;
        saved_error_check = GOL::error_check;
        GOL::error_check = false;
        GOL::b_shaders_include_use = false;
        // With no vendor flag set, the name of the first include comes from the general entry
        // include[0], whatever driver runs the test.
        GOL::opengl_is_nvidia = GOL::opengl_is_amd = GOL::opengl_is_intel = false;
        GOL::texture_sampler_nb_max = 16;
        GOL::program_cur = nullptr;
        GOL::program_bound = 0;
        // Tests start with no master installed. Those that depend on includes or on validation
        // call use_master().
        c_shader_master::instance = nullptr;
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qvk_glsl_XXXXXX";
        const char* made = mkdtemp(pattern);
        // If mkdtemp fails, dir stays empty, and TearDown tests for that before it removes
        // anything.
        dir = made ? made : "";
    }
    void TearDown() override
    {
        // Counting stops before the clean-up, so the deletions below do not reach the counters and
        // the next test starts from zero.
        qgl::set_counting(false);
        qgl::reset_counts();
        // GL objects go while their context is current.
        shaders.clear();
        // This also runs for tests that made no banks or released them already, so it has to
        // accept banks that are not there. It stands before context.reset() because slot shaders
        // can own GL shaders.
        shader_binds_release();
        context.reset();
        delete master;
        master = nullptr;
        // Restored after the master is deleted, so that the saved pointer is the last value
        // written, whatever the constructor, use_master() or the destructor did to it.
        c_shader_master::instance = saved_master;
        GOL::program_cur = saved_program;
        GOL::program_bound = saved_bound;
        GOL::b_shaders_include_use = saved_include_use;
        GOL::geometry_output_vertices_max = saved_vertices_max;
        GOL::texture_sampler_nb_max = saved_samplers;
        GOL::opengl_is_nvidia = saved_vendor[0];
        GOL::opengl_is_amd = saved_vendor[1];
        GOL::opengl_is_intel = saved_vendor[2];
        GOL::error_check = saved_error_check;
        // The single quotes keep the path one shell word. The call removes the folder together
        // with all files that write() put there.
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
        object_model_test::TearDown();
    }

    // A master that the loader and the linker read.
    c_shader_master* use_master()
    {
        // One master per test: a second call returns the same object, so names already set in it
        // are kept. TearDown owns and deletes it.
        if (master == nullptr)
            master = new c_shader_master();
        c_shader_master::instance = master;
        return master;
    }
    // Writing a name again replaces the file, which the reload test uses to change a shader on
    // disk.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = dir + "/" + name;
        // Binary mode keeps the line breaks exactly as given, which matters where lines are
        // counted. The stream closes on return, so the caller can load the path at once.
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }
    // A compiled shader of that kind from the text.
    c_shader_glsl* compiled(INT32 type, const std::string& name, const std::string& text)
    {
        // The result is not checked here: a failed compile still returns a shader, and callers
        // assert compiled where they depend on it.
        c_shader_glsl* shader = new c_shader_glsl(type);
        shader->set_fname(write(name, text).c_str());
        shader->load();
        // The vector takes ownership, so the returned pointer is a borrowed one that stays valid
        // until TearDown clears the list.
        shaders.emplace_back(shader);
        return shader;
    }
    // Clears before it enables, so each call starts a new measuring span. Tests call it again in
    // mid-test to leave out the set-up calls made before.
    static void count_on()
    {
        qgl::reset_counts();
        qgl::set_counting(true);
    }
    static std::uint64_t calls(entry e) { return qgl::call_count(e); }
    static bool version_at_least(int major, int minor)
    {
        // Both start at 0, so a query that writes nothing reads as version 0.0 and the answer is
        // false for any real version.
        GLint a = 0, b = 0;
        qgl::glGetIntegerv(GL_MAJOR_VERSION, &a);
        qgl::glGetIntegerv(GL_MINOR_VERSION, &b);
        // The minor number counts only when the major ones are equal: 4.1 satisfies (3, 2) because
        // 4 > 3, but not (4, 3) because 1 < 3.
        return a > major || (a == major && b >= minor);
    }
    static GLint attached_count(UINT32 program)
    {
        // Starts at -1 because callers expect 0, and a query that failed without writing must not
        // look like a fully detached program.
        GLint n = -1;
        qgl::glGetProgramiv(program, GL_ATTACHED_SHADERS, &n);
        return n;
    }

    std::unique_ptr<gl_test_context> context;
    std::string dir;
    c_shader_master* master = nullptr;
    // Heap objects behind unique_ptr keep their address when the vector grows, so pointers handed
    // out earlier by compiled() remain good.
    std::vector<std::unique_ptr<c_shader_glsl>> shaders;
    c_shader_master* saved_master = nullptr;
    GOL::program_state* saved_program = nullptr;
    UINT32 saved_bound = 0;
    bool saved_include_use = false;
    INT32 saved_vertices_max = 0;
    INT32 saved_samplers = 0;
    // Order of the entries: NVIDIA, AMD, Intel, the same in SetUp and TearDown.
    bool saved_vendor[3] = {};
    bool saved_error_check = false;
};

}  // namespace

TEST(GlslStageKinds, MapToGlEnums)
{
    struct kind {
        INT32 type;
        UINT32 gl;
    };
    // 4 and -1 name no stage. They must give GL_INVALID_ENUM and not some neighbouring stage,
    // which is how a bad kind can be recognised.
    const kind cases[] = {
        {SHADER_TYPE_FRAGMENT, GL_FRAGMENT_SHADER}, {SHADER_TYPE_VERTEX, GL_VERTEX_SHADER},
        {SHADER_TYPE_GEOMETRY, GL_GEOMETRY_SHADER}, {SHADER_TYPE_COMPUTE, GL_COMPUTE_SHADER},
        {4, GL_INVALID_ENUM},                       {-1, GL_INVALID_ENUM},
    };
    for (const kind& k : cases)
        EXPECT_EQ(shader_type_gl_enum(k.type), k.gl) << k.type;
}

// --- loading

TEST_F(GlslTest, LoadFailuresPrintAndLeaveNoGlShader)
{
    GL_FIXTURE_CONTEXT();
    // Called once for the three blocks together, so the totals at the end cover every load and
    // every destructor in between.
    count_on();
    {
        c_shader_glsl shader(SHADER_TYPE_VERTEX);
        print_probe probe;
        shader.load();
        EXPECT_TRUE(probe.has("GLSL_shader, filename is empty"));
        EXPECT_FALSE(shader.loaded);
    }
    {
        c_shader_glsl shader(7);
        // The text is a valid vertex shader, which leaves the kind 7 as the sole reason for the
        // failure.
        shader.set_fname(write("seven.glsl", VERTEX_130).c_str());
        print_probe probe;
        shader.load();
        EXPECT_TRUE(probe.has("GLSL : unknown shader type 7"));
        EXPECT_EQ(shader.gl_shader, 0u);
    }
    {
        c_shader_glsl shader(SHADER_TYPE_VERTEX);
        // The folder was freshly made for this test, so the name can't exist in it.
        const std::string missing = dir + "/missing.vert";
        shader.set_fname(missing.c_str());
        print_probe probe;
        shader.load();
        EXPECT_TRUE(probe.has("GLSL_shader::load, could not read \"" + missing + "\""));
        EXPECT_FALSE(shader.loaded);
        EXPECT_FALSE(shader.compiled);
        EXPECT_EQ(shader.gl_shader, 0u);
    }
    // Over the three failed loads one GL shader was created and one deleted. The totals are read
    // after the destructors ran, so equal numbers mean that nothing leaked and nothing was deleted
    // twice.
    EXPECT_EQ(calls(entry::glCreateShader), 1u);
    EXPECT_EQ(calls(entry::glDeleteShader), 1u);
}

TEST_F(GlslTest, RealStagesCompileAndLink)
{
    GL_FIXTURE_CONTEXT();
    use_master();
    // Well above the 2 vertices asked for below, so the limit that link() applies to the vertex
    // count does not come into play.
    GOL::geometry_output_vertices_max = 256;

    // Opened before the first compile, because the checks below look for compile messages as well
    // as link messages.
    print_probe probe;
    c_shader_glsl* vertex = compiled(SHADER_TYPE_VERTEX, "a.vert", VERTEX_130);
    c_shader_glsl* fragment = compiled(SHADER_TYPE_FRAGMENT, "a.frag", FRAGMENT_130);
    ASSERT_TRUE(vertex->compiled);
    ASSERT_TRUE(fragment->compiled);
    // The offset is 0 although a master is installed, since its include names are all empty and
    // nothing is prepended.
    EXPECT_TRUE(probe.has("Shader Line offset 0: \"" + dir + "/a.vert\" compiled"));
    c_program_render_glsl render;
    EXPECT_TRUE(render.link(vertex, fragment, nullptr));
    EXPECT_TRUE(render.linked);
    EXPECT_TRUE(render.state.active);
    // link() detaches the stages once it is done and forgets its pointers to them. The shaders can
    // then be reloaded or deleted without the program holding on to them.
    EXPECT_EQ(attached_count(render.program), 0);
    EXPECT_EQ(render.first_shader, nullptr);
    EXPECT_EQ(render.fragment_shader, nullptr);
    EXPECT_TRUE(probe.has("program linked"));
    EXPECT_TRUE(probe.has("program validated"));
    EXPECT_NE(render.attrib_location("pos"), -1);

    // An assertion and not a skip: a context below 3.2 fails the test instead of silently leaving
    // out the geometry part.
    ASSERT_TRUE(version_at_least(3, 2)) << "Mesa offers geometry shaders";
    c_shader_glsl* v150 = compiled(SHADER_TYPE_VERTEX, "b.vert", VERTEX_150);
    c_shader_glsl* geometry = compiled(SHADER_TYPE_GEOMETRY, "b.geom", GEOMETRY_150);
    c_shader_glsl* f150 = compiled(SHADER_TYPE_FRAGMENT, "b.frag", FRAGMENT_150);
    ASSERT_TRUE(geometry->compiled);
    c_program_render_glsl with_geometry;
    // The layout has to be set before link(), which reads it. The last argument is the vertex
    // count and agrees with max_vertices = 2 in GEOMETRY_150.
    with_geometry.set_geometry_layout(0, 1, 2);
    EXPECT_TRUE(with_geometry.link(v150, f150, geometry));
    EXPECT_EQ(attached_count(with_geometry.program), 0);

    ASSERT_TRUE(version_at_least(4, 3)) << "Mesa offers compute shaders";
    c_shader_glsl* compute = compiled(SHADER_TYPE_COMPUTE, "c.comp", COMPUTE_430);
    ASSERT_TRUE(compute->compiled);
    c_program_compute_glsl compute_program;
    EXPECT_TRUE(compute_program.relink(compute));
    // The location is there only if relink() looked the uniforms up after linking, and if the
    // shader really uses the array.
    EXPECT_NE(compute_program.get_uniforms()->loc_cu_float, -1);
    EXPECT_EQ(attached_count(compute_program.program), 0);
}

// Includes of 3 and 10 line breaks put the file's first line at line 14 of
// the combined source: the compile line gives the offset 13 and the
// compiler's line numbers minus 13 are lines of the file.
TEST_F(GlslTest, IncludesGiveTheLineOffset)
{
    GL_FIXTURE_CONTEXT();
    c_shader_master* m = use_master();
    // #version has to precede the rest of the GLSL source, so it stands in the first include, and
    // the shader files of this test carry none. This text has 3 line breaks.
    const std::string first = write("first.glsl", "#version 130\n// one\n// two\n");
    std::string ten;
    // Ten more line breaks, which makes 3 + 10 = 13 lines in front of the shader file.
    for (int i = 0; i < 10; ++i)
        ten += "// line\n";
    const std::string second = write("second.glsl", ten);
    m->include[0].set(first.c_str());
    m->include[1].set(second.c_str());
    // A name that is set but can't be read. It adds no line, so the offset must still be 13 and
    // not 14.
    m->include[2].set((dir + "/absent.glsl").c_str());

    {
        const std::string good = write("good.vert", "in vec4 pos;\nvoid main() { gl_Position = pos; }\n");
        c_shader_glsl shader(SHADER_TYPE_VERTEX);
        shader.set_fname(good.c_str());
        print_probe probe;
        shader.load();
        EXPECT_TRUE(shader.compiled);
        EXPECT_EQ(shader.line_offset, 13);
        EXPECT_TRUE(probe.has("Shader Line offset 13: \"" + good + "\" compiled"));
        // A missing include is dropped with its line; the others stay.
        EXPECT_TRUE(probe.has("c_shader_glsl::load() could not read and so prepend \"" + dir + "/absent.glsl\""));
    }
    {
        // The fault is on line 3 of the file.
        const std::string bad =
            write("bad.vert", "in vec4 pos;\nvoid main() {\n  gl_Position = undeclared_qvk_name;\n}\n");
        c_shader_glsl shader(SHADER_TYPE_VERTEX);
        shader.set_fname(bad.c_str());
        count_on();
        print_probe probe;
        shader.load();
        // loaded and compiled are separate results: the file was read, and the failure came
        // afterwards from the compiler.
        EXPECT_TRUE(shader.loaded);
        EXPECT_FALSE(shader.compiled);
        // The rejected GL shader is deleted within load() and its name set to 0. The count below
        // is taken while the object still lives, so the deletion can't be the destructor's.
        EXPECT_EQ(shader.gl_shader, 0u);
        EXPECT_EQ(calls(entry::glDeleteShader), 1u);
        EXPECT_TRUE(probe.has("!!! ERR-> # OpenGL : Shader Line offset 13: \"" + bad + "\" could not Compile :"));
        // The compiler's log follows at error level.
        int reported = -1;
        // Mesa writes a message as "0:line(column): error: text". The first group catches the
        // line, counted in the combined source.
        const std::regex line_number("ERR-> # OpenGL : \t0:([0-9]+)\\([0-9]+\\): error: .*undeclared_qvk_name");
        for (const std::string& line : probe.lines()) {
            std::smatch match;
            if (std::regex_search(line, match, line_number))
                reported = std::stoi(match[1]);
        }
        // Stops here if no log line matched, since the subtraction below would otherwise give a
        // meaningless -1 - 13.
        ASSERT_NE(reported, -1);
        EXPECT_EQ(reported - shader.line_offset, 3);
    }
}

TEST_F(GlslTest, IncludeListStopsAtTheFirstEmptyName)
{
    GL_FIXTURE_CONTEXT();
    c_shader_master* m = use_master();
    // NVIDIA context with include_1_nvidia empty: nothing is prepended.
    GOL::opengl_is_nvidia = true;
    // Either #error would break the compile if its file were prepended, so a shader that compiles
    // with offset 0 proves that neither text was used. The second name is set on purpose: the
    // empty first name ends the list before it is reached.
    m->include[0].set(write("general.glsl", "#error general must not be read\n").c_str());
    m->include[1].set(write("two.glsl", "#error two must not be read\n").c_str());
    c_shader_glsl* shader = compiled(SHADER_TYPE_VERTEX, "plain.vert", VERTEX_130);
    EXPECT_TRUE(shader->compiled);
    EXPECT_EQ(shader->line_offset, 0);
}

// --- reloads release what they replace

TEST_F(GlslTest, ReloadDeletesThePreviousGlShader)
{
    GL_FIXTURE_CONTEXT();
    count_on();
    {
        c_shader_glsl shader(SHADER_TYPE_FRAGMENT);
        shader.set_fname(write("r.frag", FRAGMENT_130).c_str());
        // Before load i there are i - 1 shaders made, and load i replaces the last of them. After
        // the third load, for example, 3 were created and 2 deleted, so one is alive.
        for (int i = 1; i <= 4; ++i) {
            shader.load();
            ASSERT_TRUE(shader.compiled);
            EXPECT_EQ(calls(entry::glCreateShader), static_cast<std::uint64_t>(i));
            EXPECT_EQ(calls(entry::glDeleteShader), static_cast<std::uint64_t>(i - 1));
        }
        // release() deletes the fourth shader and clears the name. The equal totals after the
        // block show that the destructor then has nothing left to delete.
        shader.release();
        EXPECT_EQ(shader.gl_shader, 0u);
        EXPECT_FALSE(shader.compiled);
    }
    EXPECT_EQ(calls(entry::glCreateShader), calls(entry::glDeleteShader));
}

// A shader whose file changed on disk is seen as changed by its time and
// compiles the new text when loaded again; relinking the same program
// makes no new GL program.
TEST_F(GlslTest, ChangedFileIsReloaded)
{
    GL_FIXTURE_CONTEXT();
    c_shader_glsl* vertex = compiled(SHADER_TYPE_VERTEX, "v.vert", VERTEX_130);
    const std::string path = write("f.frag", "#version 130\nout vec4 c;\nuniform float qvk_old;\n"
                                             "void main() { c = vec4(qvk_old); }\n");
    c_shader_glsl fragment(SHADER_TYPE_FRAGMENT);
    fragment.set_fname(path.c_str());
    fragment.load();
    // The time of the first version, kept as the reference for the change check below.
    INT64 file_time = c_file::get_mdate(path.c_str());
    c_program_render_glsl program;
    ASSERT_TRUE(program.relink(vertex, &fragment, nullptr));
    EXPECT_NE(qgl::glGetUniformLocation(program.program, "qvk_old"), -1);

    write("f.frag", "#version 130\nout vec4 c;\nuniform float qvk_new;\nvoid main() { c = vec4(qvk_new); }\n");
    // The time is moved 10 seconds ahead by hand, because two writes in quick succession could
    // carry the same file time and the change would go unseen.
    struct timeval times[2] = {{static_cast<time_t>(file_time + 10), 0}, {static_cast<time_t>(file_time + 10), 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    // The call takes file_time as a reference value and updates it when it reports a change. That
    // is why the same question gives false directly afterwards: one change is reported once.
    EXPECT_TRUE(c_file::is_time_changed(fragment.fname, file_time));
    EXPECT_FALSE(c_file::is_time_changed(fragment.fname, file_time));

    // Counting starts after the first link, so a glCreateProgram seen from here on would mean that
    // relink() replaced the program.
    count_on();
    fragment.load();
    ASSERT_TRUE(fragment.compiled);
    ASSERT_TRUE(program.relink(vertex, &fragment, nullptr));
    EXPECT_EQ(calls(entry::glCreateProgram), 0u);
    // The one deletion is the old fragment shader, replaced by load(). The vertex shader is linked
    // again without being loaded again.
    EXPECT_EQ(calls(entry::glDeleteShader), 1u);
    // The old uniform is gone and the new one present, so the program was linked from the new text
    // and its old link result is no longer used.
    EXPECT_EQ(qgl::glGetUniformLocation(program.program, "qvk_old"), -1);
    EXPECT_NE(qgl::glGetUniformLocation(program.program, "qvk_new"), -1);
}

TEST_F(GlslTest, ProgramDestructionDeletesAndUnbinds)
{
    GL_FIXTURE_CONTEXT();
    c_shader_glsl* vertex = compiled(SHADER_TYPE_VERTEX, "d.vert", VERTEX_130);
    c_shader_glsl* fragment = compiled(SHADER_TYPE_FRAGMENT, "d.frag", FRAGMENT_130);
    count_on();
    UINT32 name = 0;
    {
        c_program_render_glsl program;
        ASSERT_TRUE(program.relink(vertex, fragment, nullptr));
        program.use();
        // Copied out because the program object is destroyed at the end of the block, while its GL
        // name is still needed for the checks.
        name = program.program;
        EXPECT_EQ(GOL::program_bound, name);
        // program_cur points into the program object itself, so the destructor has to clear it, or
        // the pointer would outlive its target.
        EXPECT_EQ(GOL::program_cur, &program.state);
    }
    EXPECT_EQ(calls(entry::glCreateProgram), 1u);
    EXPECT_EQ(calls(entry::glDeleteProgram), 1u);
    EXPECT_EQ(GOL::program_bound, 0u);
    EXPECT_EQ(GOL::program_cur, nullptr);
    // GL keeps a deleted program alive while it is current, and glIsProgram would still say true.
    // False here shows that the program was unbound as well as deleted.
    EXPECT_FALSE(qgl::glIsProgram(name));

    // A program that never linked made no GL program and deletes none.
    count_on();
    { c_program_compute_glsl unused; }
    EXPECT_EQ(calls(entry::glDeleteProgram), 0u);
}

// --- link paths

TEST_F(GlslTest, UnknownGeometryLayoutsLeaveTheProgramUnlinked)
{
    GL_FIXTURE_CONTEXT();
    ASSERT_TRUE(version_at_least(3, 2));
    c_shader_glsl* vertex = compiled(SHADER_TYPE_VERTEX, "g.vert", VERTEX_150);
    c_shader_glsl* geometry = compiled(SHADER_TYPE_GEOMETRY, "g.geom", GEOMETRY_150);
    c_shader_glsl* fragment = compiled(SHADER_TYPE_FRAGMENT, "g.frag", FRAGMENT_150);
    struct layout {
        INT32 input, output;
        const char* message;
    };
    // The first two rows have an input kind out of range on either side with a valid output. The
    // third has a valid input and an unknown output, so each message has a single cause.
    const layout cases[] = {
        {5, 1, "GLSL program : unknown geometry input type"},
        {-1, 1, "GLSL program : unknown geometry input type"},
        {1, 3, "GLSL program : unknown geometry output type"},
    };
    // The three shaders serve every case. That works because a refused link leaves them compiled
    // and detached, ready for the next program.
    for (const layout& l : cases) {
        SCOPED_TRACE(l.message);
        c_program_render_glsl program;
        program.set_geometry_layout(l.input, l.output, 4);
        count_on();
        print_probe probe;
        EXPECT_FALSE(program.link(vertex, fragment, geometry));
        EXPECT_TRUE(probe.has(std::string("!!! ERR-> ") + l.message));
        // The layout is checked before glLinkProgram, but after the stages were attached. The
        // refusal therefore has to undo the attachment: 3 detach calls for 3 stages.
        EXPECT_EQ(calls(entry::glLinkProgram), 0u);
        EXPECT_EQ(calls(entry::glDetachShader), 3u);
        EXPECT_EQ(attached_count(program.program), 0);
        EXPECT_EQ(program.geometry_shader, nullptr);
    }
}

TEST_F(GlslTest, GeometryVertexCountLimitedToTheContext)
{
    GL_FIXTURE_CONTEXT();
    ASSERT_TRUE(version_at_least(3, 2));
    c_shader_glsl* vertex = compiled(SHADER_TYPE_VERTEX, "h.vert", VERTEX_150);
    c_shader_glsl* geometry = compiled(SHADER_TYPE_GEOMETRY, "h.geom", GEOMETRY_150);
    c_shader_glsl* fragment = compiled(SHADER_TYPE_FRAGMENT, "h.frag", FRAGMENT_150);
    // Static because the lambda below is stored as a plain function pointer and so can't capture a
    // local variable.
    static std::vector<std::pair<GLenum, GLint>> parameters;
    // A static keeps its content when the test is repeated in one process, so old entries must go
    // first.
    parameters.clear();
    gl_fake gl;
    // Records what link() passes for the geometry layout in place of handing it to the driver.
    qgl::table.glProgramParameteri = [](GLuint, GLenum name, GLint value) { parameters.push_back({name, value}); };
    GOL::geometry_output_vertices_max = 8;
    c_program_render_glsl program;
    // Input 3 and output 2 come out as triangles and triangle strip. The 100 vertices exceed the
    // limit of 8 set above, so link() sends min(100, 8) = 8.
    program.set_geometry_layout(3, 2, 100);
    EXPECT_TRUE(program.link(vertex, fragment, geometry));
    const std::vector<std::pair<GLenum, GLint>> expected = {
        {GL_GEOMETRY_INPUT_TYPE_EXT, GL_TRIANGLES},
        {GL_GEOMETRY_OUTPUT_TYPE_EXT, GL_TRIANGLE_STRIP},
        {GL_GEOMETRY_VERTICES_OUT_EXT, 8},
    };
    // The comparison covers the order and the number of the calls too, not just their values.
    EXPECT_EQ(parameters, expected);
}

TEST_F(GlslTest, LinkFailurePrintsTheFilesAndTheLog)
{
    GL_FIXTURE_CONTEXT();
    c_shader_glsl* vertex = compiled(SHADER_TYPE_VERTEX, "l.vert", VERTEX_130);
    // No main in the fragment stage: compiles, can't link.
    c_shader_glsl* fragment =
        compiled(SHADER_TYPE_FRAGMENT, "l.frag", "#version 130\nout vec4 c;\nvoid other() { c = vec4(1.0); }\n");
    // Makes sure that the failure below belongs to the link step and not to the compile.
    ASSERT_TRUE(fragment->compiled);
    c_program_render_glsl program;
    print_probe probe;
    count_on();
    EXPECT_FALSE(program.link(vertex, fragment, nullptr));
    EXPECT_FALSE(program.state.active);
    // The message joins the file names of the stages with " / ", so the reader can tell which pair
    // did not fit together.
    EXPECT_TRUE(probe.has("!!! ERR-> GLSL link problem. in " + dir + "/l.vert / " + dir + "/l.frag"));
    EXPECT_TRUE(probe.has("shader program could not link program :"));
    EXPECT_EQ(calls(entry::glValidateProgram), 0u);
    // The stages are detached after a failed link as well, so the shaders can be corrected,
    // reloaded and linked again.
    EXPECT_EQ(attached_count(program.program), 0);
}

TEST_F(GlslTest, ValidationFollowsTheMaster)
{
    GL_FIXTURE_CONTEXT();
    c_shader_glsl* vertex = compiled(SHADER_TYPE_VERTEX, "w.vert", VERTEX_130);
    c_shader_glsl* fragment = compiled(SHADER_TYPE_FRAGMENT, "w.frag", FRAGMENT_130);
    c_shader_master* m = use_master();
    c_program_render_glsl program;
    struct validate {
        bool on;
        std::uint64_t calls;
    };
    // The same program is linked in both rounds, which shows that do_validate is read at each link
    // and not stored in the program. count_on() inside the loop gives each round its own count.
    for (const validate v : {validate{true, 1}, validate{false, 0}}) {
        m->do_validate = v.on;
        count_on();
        EXPECT_TRUE(program.link(vertex, fragment, nullptr));
        EXPECT_EQ(calls(entry::glValidateProgram), v.calls);
    }
}

// --- use

TEST_F(GlslTest, UseBindsOnceAndSetsSamplersOncePerLink)
{
    GL_FIXTURE_CONTEXT();
    c_shader_glsl* vertex = compiled(SHADER_TYPE_VERTEX, "u.vert", VERTEX_130);
    c_shader_glsl* fragment = compiled(SHADER_TYPE_FRAGMENT, "u.frag", FRAGMENT_130);
    c_program_render_glsl program;
    ASSERT_TRUE(program.relink(vertex, fragment, nullptr));
    // relink() marks the samplers as unset, and the next use() sends their units and clears the
    // mark.
    EXPECT_TRUE(program.samplers_dirty);
    EXPECT_NE(program.uniforms->loc_samplers[0], -1);
    EXPECT_NE(program.uniforms->loc_samplers[3], -1);
    // FRAGMENT_130 declares no qvk_samp1. Its entry stays -1, and use() makes no glUniform1i call
    // for it.
    EXPECT_EQ(program.uniforms->loc_samplers[1], -1);

    count_on();
    program.use();
    EXPECT_EQ(calls(entry::glUseProgram), 1u);
    EXPECT_EQ(calls(entry::glUniform1iv), 1u);  // qvk_tex2d
    EXPECT_EQ(calls(entry::glUniform1i), 2u);   // qvk_samp0, qvk_samp3
    EXPECT_FALSE(program.samplers_dirty);
    GLint unit = -1;
    qgl::glGetUniformiv(program.program, program.uniforms->loc_samplers[3], &unit);
    // Sampler 3 reads unit 3: the unit follows the index in loc_samplers, not the position among
    // the samplers found.
    EXPECT_EQ(unit, 3);

    count_on();
    program.use();
    // The total over all entries is 0, so using the program that is already bound costs no GL call
    // of any kind.
    EXPECT_EQ(qgl::total_calls(), 0u);

    // Linking resets uniform values in GL, so the sampler units have to be sent again although the
    // program stays bound.
    ASSERT_TRUE(program.relink(vertex, fragment, nullptr));
    count_on();
    program.use();
    program.use();
    EXPECT_EQ(calls(entry::glUseProgram), 0u);
    // Two uniform calls for two use() calls: the first sent both samplers and the second found
    // them set. glUseProgram is not needed, because relinking kept the same GL program bound.
    EXPECT_EQ(calls(entry::glUniform1i), 2u);
}

// Runs without a context: with no GL program made yet, the lookup answers -1 and does not create
// one.
TEST_F(GlslTest, AttribLocationWithoutProgram)
{
    c_program_render_glsl program;
    EXPECT_EQ(program.attrib_location("pos"), -1);
    EXPECT_EQ(program.program, 0u);
}

// --- banks

TEST_F(GlslTest, BanksMakeSlotShadersFromTheirEntries)
{
    // No context is opened in this test, since banks and their slot shaders can exist before
    // anything is loaded into GL.
    shader_binds_create();
    struct bank {
        c_shaders* bank;
        INT32 type;
        const char* name;
    };
    const bank banks[] = {
        {shader_bank_vertex, SHADER_TYPE_VERTEX, "shader_vertex_bind"},
        {shader_bank_geometry, SHADER_TYPE_GEOMETRY, "shader_geometry_bind"},
        {shader_bank_fragment, SHADER_TYPE_FRAGMENT, "shader_fragment_bind"},
        {shader_bank_compute, SHADER_TYPE_COMPUTE, "shader_compute_bind"},
    };
    for (const bank& b : banks) {
        ASSERT_NE(b.bank, nullptr) << b.name;
        EXPECT_EQ(b.bank->type, b.type);
        EXPECT_EQ(shader_bank_of_type(b.type), b.bank);
        ASSERT_NE(b.bank->bind, nullptr);
        EXPECT_EQ(b.bank->bind->nb, c_shaders::SLOT_NB);
        EXPECT_STREQ(b.bank->bind->get_file_ext(), b.name);
    }
    c_bind* bind = shader_bank_fragment->bind;
    o_str first("first.frag"), fifth("fifth.frag"), last("last.frag");
    bind->set_item_name(0, &first);
    bind->set_item_name(5, &fifth);
    // Slot 511 is the last entry, so its name shows where indices beyond the end are taken from.
    bind->set_item_name(511, &last);

    // The slot shader is made at the first request, with the kind of the bank and the name its
    // entry has at that moment. Later requests return the same object.
    c_shader_glsl* five = shader_bank_fragment->get_shader(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->type, SHADER_TYPE_FRAGMENT);
    EXPECT_STREQ(five->fname.c_str(), "fifth.frag");
    EXPECT_EQ(shader_bank_fragment->get_shader(5), five);
    // Made once: a later name change does not rename it.
    bind->set_item_name(5, &first);
    EXPECT_STREQ(shader_bank_fragment->get_shader(5)->fname.c_str(), "fifth.frag");
    // Beyond the entry list: the last entry's name.
    EXPECT_STREQ(shader_bank_fragment->get_shader(600)->fname.c_str(), "last.frag");
    // Indices are limited at both ends: -4 takes the name of entry 0, as 600 takes that of entry
    // 511.
    EXPECT_STREQ(shader_bank_fragment->get_shader(-4)->fname.c_str(), "first.frag");

    shader_bind_select_fragment(7);
    EXPECT_EQ(bind->cur, 7);

    // From here bind and five point to released objects and must not be used. The bank pointers
    // are set to null, so a lookup by kind also gives null.
    shader_binds_release();
    EXPECT_EQ(shader_bank_vertex, nullptr);
    EXPECT_EQ(shader_bank_compute, nullptr);
    EXPECT_EQ(shader_bank_of_type(SHADER_TYPE_FRAGMENT), nullptr);
}

TEST_F(GlslTest, BankReleaseDeletesTheSlotShadersGlObjects)
{
    GL_FIXTURE_CONTEXT();
    shader_binds_create();
    const std::string path = write("slot.vert", VERTEX_130);
    o_str name(path.c_str());
    shader_bank_vertex->bind->set_item_name(2, &name);
    count_on();
    c_shader_glsl* shader = shader_bank_vertex->get_shader(2);
    shader->load();
    ASSERT_TRUE(shader->compiled);
    // Called while the context is still current, because the bank deletes its slot shaders, and
    // with them the GL shader that load() made.
    shader_binds_release();
    EXPECT_EQ(calls(entry::glCreateShader), 1u);
    EXPECT_EQ(calls(entry::glDeleteShader), 1u);
}

// A bank whose c_bind went with the environment teardown does not delete
// it a second time.
TEST_F(GlslTest, BankSurvivesItsBindGoingFirst)
{
    c_shaders bank(SHADER_TYPE_VERTEX);
    ASSERT_EQ(bank.create_bank("shader_test_bind", "Test Shader Bind"), 0);
    EXPECT_NE(bank.get_bind(), nullptr);
    // Deleted directly, without telling the bank. get_bind() must notice this and give null
    // instead of the stale address.
    delete bank.bind;
    EXPECT_EQ(bank.get_bind(), nullptr);
    // With no entries to take a name from, the bank still makes the slot shader, but with an empty
    // file name.
    c_shader_glsl* shader = bank.get_shader(3);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->fname.len, 0);
    bank.release_bank();
    EXPECT_EQ(bank.bind, nullptr);
}

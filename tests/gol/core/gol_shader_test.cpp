// Shader-object helpers: info logs split into lines, the shader feature
// checks on scripted and real contexts, the compile path with include files
// and the instanced draw, counted through the dispatch table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/print.h"
#include "base/print_probe.h"
#include "gol/core/gl_fake.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"

namespace {

using qgl::entry;

// Every message of the layer starts with one of these three prefixes. Tests that compare whole
// lines therefore also check the level a message was printed at, not only its text.
const std::string PLAIN = "# OpenGL : ";
const std::string BAD = "# Bad NewS ---> # OpenGL : ";
const std::string ERR = "!!! ERR-> # OpenGL : ";

// The log that the scripted glGetShaderInfoLog / glGetProgramInfoLog give.
std::string scripted_log;
GLsizei scripted_length = 0;
int log_reads = 0;

// Follows the GL rule for log reads: at most size - 1 bytes are copied, a zero byte closes them,
// and the length given back leaves that byte out. With the 6 bytes of "a\nb\n\nc" and a size of 4,
// it copies "a\nb" and reports 3. Each call adds to log_reads, so a test can tell how often the
// log was fetched.
void APIENTRY fake_info_log(GLuint, GLsizei size, GLsizei* length, GLchar* out)
{
    log_reads++;
    GLsizei n = std::min<GLsizei>(scripted_length, size - 1);
    std::memcpy(out, scripted_log.data(), n);
    out[n] = 0;
    if (length)
        *length = n;
}

// This and lookup_misses() take the place of GOL::named_string_lookup, so a test decides whether
// glNamedStringARB counts as found without asking a driver.
bool lookup_finds()
{
    return true;
}
bool lookup_misses()
{
    return false;
}

// The layer keeps its version, feature flags and current program in globals, which the tests
// overwrite freely. Each test gets them saved before it and put back after it, so no test depends
// on what ran earlier.
class GolShaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GOL::error_check = false;
        saved_major = GOL::opengl_version_major;
        saved_minor = GOL::opengl_version_minor;
        saved_3_0 = GOL::OS::gl_version_3_0;
        saved_include_use = GOL::b_shaders_include_use;
        // The index ties each flag to its slot: 0 shader, 1 geometry, 2 include, 3 compute.
        // TearDown() reads the same slots, so a new flag needs a larger array and a line in both
        // methods.
        saved_flags[0] = GOL::shader_can;
        saved_flags[1] = GOL::geometry_can;
        saved_flags[2] = GOL::include_can;
        saved_flags[3] = GOL::compute_can;
        saved_lookup = GOL::named_string_lookup;
        saved_program = GOL::program_cur;
        saved_bound = GOL::program_bound;
    }
    void TearDown() override
    {
        GOL::opengl_version_major = saved_major;
        GOL::opengl_version_minor = saved_minor;
        GOL::OS::gl_version_3_0 = saved_3_0;
        GOL::b_shaders_include_use = saved_include_use;
        GOL::shader_can = saved_flags[0];
        GOL::geometry_can = saved_flags[1];
        GOL::include_can = saved_flags[2];
        GOL::compute_can = saved_flags[3];
        GOL::named_string_lookup = saved_lookup;
        // Must be put back, because InstancedDrawNeedsACurrentProgram points program_cur at a
        // local object that no longer exists once the test body has returned.
        GOL::program_cur = saved_program;
        GOL::program_bound = saved_bound;
    }
    // Installs the same reader for shader and program logs, so one script serves both values of
    // print_info_log()'s first argument. It also sets log_reads to 0, so reads are counted from
    // the latest script on.
    static void script_log(gl_fake& gl, const std::string& text)
    {
        if (gl.error_queue.empty())
            gl.errors({});
        scripted_log = text;
        scripted_length = (GLsizei)text.size();
        log_reads = 0;
        qgl::table.glGetShaderInfoLog = &fake_info_log;
        qgl::table.glGetProgramInfoLog = &fake_info_log;
    }
    // A scripted context: version and a single extension string.
    static void context(gl_fake& gl, INT32 major, INT32 minor, const char* extensions)
    {
        // Stays false even for the 3.3 and 4.3 contexts below, because the extensions are scripted
        // as one GL_EXTENSIONS string and not as an indexed list.
        GOL::OS::gl_version_3_0 = false;
        GOL::opengl_version_major = major;
        GOL::opengl_version_minor = minor;
        gl.string(GL_EXTENSIONS, extensions);
    }

    INT32 saved_major = 0, saved_minor = 0;
    bool saved_3_0 = false, saved_include_use = false;
    bool saved_flags[4] = {};
    bool (*saved_lookup)() = nullptr;
    GOL::program_state* saved_program = nullptr;
    UINT32 saved_bound = 0;
};

}  // namespace

// --- info logs

TEST_F(GolShaderTest, LogLinesSplitAtControlBytes)
{
    gl_fake gl;
    script_log(gl, "a\nb\n\nc");
    print_probe probe;
    GOL::print_info_log(false, 5, false, nullptr);
    const std::vector<std::string> lines = probe.lines();
    // The two newlines in a row enclose an empty piece, which prints no line, so "a\nb\n\nc" gives
    // three lines and not four. Each piece is printed with a tab before it and a space after it.
    const std::vector<std::string> expected = {PLAIN + "\ta ", PLAIN + "\tb ", PLAIN + "\tc "};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(log_reads, 1);
}

TEST_F(GolShaderTest, LogSplitCases)
{
    gl_fake gl;
    // Bytes outside printable ASCII split the log as well: the two UTF-8 bytes of the accented
    // letter separate "caf" from " ok". A "\r\n" pair leaves no empty line between its pieces, and
    // a space after a separator is kept, as in " four". A log made only of newlines prints
    // nothing.
    const struct {
        std::string log;
        std::vector<std::string> pieces;
    } cases[] = {
        {"0:1(2): error: syntax error", {"0:1(2): error: syntax error"}},
        {"one two\r\nthree\t four", {"one two", "three", " four"}},
        {std::string("caf\xc3\xa9 ok"), {"caf", " ok"}},
        {"\n\n\n", {}},
        {"tail\n", {"tail"}},
    };
    for (const auto& c : cases) {
        script_log(gl, c.log);
        print_probe probe;
        GOL::print_info_log(true, 9, false, nullptr);
        std::vector<std::string> expected;
        for (const auto& p : c.pieces)
            expected.push_back(PLAIN + "\t" + p + " ");
        EXPECT_EQ(probe.lines(), expected) << c.log;
    }
}

TEST_F(GolShaderTest, LogWithLabelAndLevel)
{
    gl_fake gl;
    script_log(gl, "bad\nworse");
    {
        print_probe probe;
        // The first argument selects a program (true) or a shader (false), which decides the word
        // in the label line. With the third argument true and a log that has text, the label and
        // each piece are printed at error level; the calls above, with false, print the pieces
        // plainly and without a label.
        GOL::print_info_log(true, 3, true, "my_prog");
        const std::vector<std::string> expected = {ERR + "shader program my_prog : ", ERR + "\tbad ",
                                                   ERR + "\tworse "};
        EXPECT_EQ(probe.lines(), expected);
    }
    // An empty log: one plain line with the label, none without it.
    script_log(gl, "");
    {
        print_probe probe;
        GOL::print_info_log(false, 3, true, "frag.glsl");
        EXPECT_EQ(probe.lines(), std::vector<std::string>{PLAIN + "shader frag.glsl"});
    }
    {
        print_probe probe;
        GOL::print_info_log(false, 3, false, nullptr);
        EXPECT_TRUE(probe.quiet());
    }
}

TEST_F(GolShaderTest, LogFetchErrorIsReported)
{
    gl_fake gl;
    script_log(gl, "x");
    // The fetch error is reported although SetUp() turned GOL::error_check off, and it does not
    // stop the print: the text that was delivered still comes out as a line.
    gl.errors({GL_INVALID_VALUE});
    print_probe probe;
    GOL::print_info_log(false, 77, false, nullptr);
    EXPECT_TRUE(probe.has(": Info log : GL_INVALID_VALUE"));
    EXPECT_TRUE(probe.has(PLAIN + "\tx "));
}

TEST_F(GolShaderTest, CompileLogOnRealContext)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // With include use off, compile_shader() takes the plain glCompileShader path, so this test
    // does not need the include extension.
    GOL::b_shaders_include_use = false;
    GLuint shader = GOL::create_shader(GL_FRAGMENT_SHADER);
    ASSERT_NE(shader, 0u);
    // shader_source() takes only a count; the pieces and their lengths are read from these shared
    // arrays, which must be filled from index 0 first. A length of -1 tells GL that the piece ends
    // at its zero byte.
    GOL::shader_source_pieces[0] = "#version 120\n";
    GOL::shader_source_lengths[0] = -1;
    GOL::shader_source_pieces[1] = "void main() { gl_FragColor = vec4(1.0) + undefined_thing; }\n";
    GOL::shader_source_lengths[1] = -1;
    GOL::shader_source(shader, 2);
    GOL::compile_shader(shader);
    // Starts at a value that is neither GL_FALSE nor GL_TRUE, so the check below fails if the
    // status is never written.
    GLint status = -1;
    GOL::get_compile_status(shader, &status);
    EXPECT_EQ(status, GL_FALSE);
    print_probe probe;
    GOL::print_info_log(false, shader, true, "broken.glsl");
    // The label is the word "shader", then the kind of object, then the name. For a shader object
    // this doubles the word, where a program reads "shader program".
    EXPECT_TRUE(probe.has(ERR + "shader shader broken.glsl : "));
    // Only the undeclared name is looked for, since the wording around it belongs to the driver
    // and differs between them.
    EXPECT_TRUE(probe.has("undefined_thing"));
    GOL::delete_shader(shader);

    // Too many pieces are refused before GL sees them.
    qgl::reset_counts();
    qgl::set_counting(true);
    print_probe refused;
    // One piece over the limit: 33 against 32. Shader 1 need not exist, because the call is
    // refused before any GL function is reached.
    GOL::shader_source(1, GOL::SHADER_SOURCE_PIECE_NB + 1);
    EXPECT_EQ(qgl::call_count(entry::glShaderSource), 0u);
    EXPECT_TRUE(refused.has("GOL::shader_source() 33 source pieces, the layer holds at most 32"));
    qgl::set_counting(false);
}

// --- shader features

TEST_F(GolShaderTest, OldContextWithEveryExtension)
{
    gl_fake gl;
    // Version 1.5 is below the 2.0 that shaders need, so the five ARB extensions have to make up
    // for it. The version complaint is still printed, followed by "Shader allowed".
    context(gl, 1, 5,
            "GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader GL_ARB_vertex_program "
            "GL_ARB_fragment_program");
    GOL::named_string_lookup = &lookup_misses;
    print_probe probe;
    GOL::check_shaders();
    EXPECT_TRUE(GOL::shader_can);
    EXPECT_TRUE(probe.has(BAD + "Need version 2.0 at minimum"));
    EXPECT_TRUE(probe.has(PLAIN + "Shader allowed"));
    EXPECT_FALSE(GOL::geometry_can);
    EXPECT_TRUE(probe.has(BAD + "Need version 3.2 at minimum or extension GL_ARB_geometry_shader4 or "
                                "GL_EXT_geometry_shader4"));
    EXPECT_TRUE(probe.has(BAD + "No Geometry Shader"));
    // The include check has no core version that would satisfy it, which the message shows as 0.0.
    // Context 1.5 is refused all the same, so only the extension counts here.
    EXPECT_TRUE(probe.has(BAD + "Need version 0.0 at minimum or extension GL_ARB_shading_language_include"));
    EXPECT_TRUE(probe.has(BAD + "No shader Include"));
    EXPECT_TRUE(probe.has(BAD + "Need version 4.3 at minimum or extension GL_ARB_compute_shader"));
    EXPECT_TRUE(probe.has(BAD + "No Compute Shader"));
    EXPECT_FALSE(GOL::compute_can);
    EXPECT_FALSE(GOL::include_can);
}

TEST_F(GolShaderTest, OldContextMissingAnExtension)
{
    gl_fake gl;
    context(gl, 1, 5, "GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader GL_ARB_vertex_program");
    // Set to true first, so that the false values checked at the end can only come from
    // check_shaders() itself.
    GOL::geometry_can = GOL::include_can = GOL::compute_can = true;
    print_probe probe;
    GOL::check_shaders();
    EXPECT_FALSE(GOL::shader_can);
    EXPECT_EQ(probe.count(BAD + "can't use shader because a missing OpenGL extension"), 1);
    // Under the single heading line, the extension that the string above leaves out is named on a
    // line of its own.
    EXPECT_TRUE(probe.has(BAD + "\tGL_ARB_fragment_program"));
    EXPECT_FALSE(probe.has("Shader allowed"));
    // The three feature flags are cleared first.
    EXPECT_FALSE(GOL::geometry_can);
    EXPECT_FALSE(GOL::include_can);
    EXPECT_FALSE(GOL::compute_can);
}

TEST_F(GolShaderTest, IncludeExtensionWithoutEntryPoint)
{
    gl_fake gl;
    // Version 3.3 covers shaders (2.0) and geometry (3.2) without an extension. Include needs both
    // the extension and its entry point, so with lookup_misses it stays off although the extension
    // is listed.
    context(gl, 3, 3, "GL_ARB_shading_language_include");
    GOL::named_string_lookup = &lookup_misses;
    print_probe probe;
    GOL::check_shaders();
    EXPECT_TRUE(GOL::shader_can);
    EXPECT_TRUE(GOL::geometry_can);
    EXPECT_TRUE(probe.has(PLAIN + "Geometry Shader allowed"));
    EXPECT_FALSE(GOL::include_can);
    EXPECT_TRUE(probe.has(ERR + "wglGetProcAddress() : Couldn't find glNamedStringARB."));
    EXPECT_TRUE(probe.has(ERR + "Can't find glNamedStringARB(), so can't use Shader include"));
    EXPECT_FALSE(GOL::named_string_ready);
    // Named strings are refused while the entry point is missing.
    print_probe refused;
    GOL::named_string(2, "/a", 1, "x");
    EXPECT_EQ(qgl::call_count(entry::glNamedStringARB), 0u);
    EXPECT_TRUE(refused.has("GOL::named_string() glNamedStringARB is not available"));

    // Nothing but the lookup changes, and a second check_shaders() turns include on: an earlier
    // miss is not remembered.
    GOL::named_string_lookup = &lookup_finds;
    print_probe found;
    GOL::check_shaders();
    EXPECT_TRUE(GOL::include_can);
    EXPECT_TRUE(found.has(PLAIN + "glNamedStringARB() ready to use."));
    EXPECT_TRUE(found.has(PLAIN + "Shader include allowed"));
}

TEST_F(GolShaderTest, ComputeLimitsFromScriptedContext)
{
    gl_fake gl;
    // The extension string is empty, so each feature found here comes from the version number
    // alone.
    context(gl, 4, 3, "");
    gl.integer(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, {1024});
    gl.integer(GL_MAX_COMPUTE_UNIFORM_BLOCKS, {14});
    gl.integer(GL_MAX_COMPUTE_SHARED_MEMORY_SIZE, {32768});
    gl.integer(GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS, {32});
    gl.integer(GL_MAX_COMPUTE_UNIFORM_COMPONENTS, {4096});
    gl.integer(GL_MAX_COMPUTE_ATOMIC_COUNTERS, {8});
    gl.integer(GL_MAX_COMPUTE_ATOMIC_COUNTER_BUFFERS, {1});
    gl.integer(GL_MAX_GEOMETRY_OUTPUT_VERTICES, {256});
    gl.integer(GL_MAX_GEOMETRY_TOTAL_OUTPUT_COMPONENTS, {1024});
    // The three axes hold different numbers, so a swapped or repeated index shows up in the
    // printed lines. The arrays are static because the lambda has to become a plain function
    // pointer and so cannot capture anything.
    static const GLint counts[3] = {65535, 65534, 65533};
    static const GLint sizes[3] = {1024, 512, 64};
    qgl::table.glGetIntegeri_v = [](GLenum name, GLuint i, GLint* out) {
        *out = name == GL_MAX_COMPUTE_WORK_GROUP_COUNT ? counts[i] : sizes[i];
    };
    GOL::named_string_lookup = &lookup_misses;
    print_probe probe;
    GOL::check_shaders();
    EXPECT_TRUE(GOL::compute_can);
    EXPECT_EQ(GOL::geometry_output_vertices_max, 256);
    EXPECT_EQ(GOL::geometry_output_components_max, 1024);
    // The one glEnable goes with geometry support; FeaturesOfTheSoftwareRenderer checks on a real
    // context that GL_VERTEX_PROGRAM_POINT_SIZE is on.
    EXPECT_EQ(qgl::call_count(entry::glEnable), 1u);
    // Version 4.3 is enough for the storage buffers: no need line.
    EXPECT_FALSE(probe.has("GL_ARB_shader_storage_buffer_object"));
    // The order is part of the check: the work group count is printed before the "Compute :"
    // heading, and the other limits follow it.
    const std::vector<std::string> expected = {
        PLAIN + "  WorkGroup Count         65535 x 65534 x 65533",
        PLAIN + "Compute :",
        PLAIN + "  WorkGroup Size          1024 x 512 x 64",
        PLAIN + "  WorkGroup Invocations   1024",
        PLAIN + "  uniform block           14",
        PLAIN + "  Share Memory size       32768",
        PLAIN + "  texture Unit            32",
        PLAIN + "  uniform componemt       4096",
        PLAIN + "  atomic counters         8",
        PLAIN + "  atomic counters buffers 1",
    };
    std::vector<std::string> lines = probe.lines();
    // Has to be an ASSERT: with fewer than ten lines, the iterator arithmetic below would reach
    // before the start of the vector. Only the last ten lines are compared, as the earlier ones
    // belong to the other feature checks.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
}

TEST_F(GolShaderTest, FeaturesOfTheSoftwareRenderer)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // On a real context the version and extensions have to be read before check_shaders() can
    // judge them; the scripted tests set them through context() instead.
    GOL::read_context_strings();
    print_probe probe;
    GOL::check_shaders();
    EXPECT_TRUE(GOL::shader_can);
    EXPECT_TRUE(probe.has(PLAIN + "Shader allowed"));
    // The limits are checked only where the feature exists, so the test also passes on a renderer
    // with an older GL version.
    if (GOL::is_version_reached(3, 2)) {
        EXPECT_TRUE(GOL::geometry_can);
        EXPECT_GT(GOL::geometry_output_vertices_max, 0);
        EXPECT_TRUE(qgl::glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE));
    }
    if (GOL::compute_can) {
        for (int i = 0; i < 3; i++) {
            EXPECT_GT(GOL::compute_work_group_count[i], 0);
            EXPECT_GT(GOL::compute_work_group_size[i], 0);
        }
    }
    EXPECT_EQ(qgl::glGetError(), (GLenum)GL_NO_ERROR);
}

// --- calls

TEST_F(GolShaderTest, CompilePathFollowsIncludeUse)
{
    gl_fake gl;
    GOL::b_shaders_include_use = true;
    // Static so that the lambda can use it without a capture, and cleared because a static vector
    // keeps its content if the test is repeated in the same process.
    static std::vector<std::string> paths;
    paths.clear();
    qgl::table.glCompileShaderIncludeARB = [](GLuint, GLsizei count, const GLchar* const* path, const GLint* length) {
        for (GLsizei i = 0; i < count; i++)
            paths.push_back(path[i]);
        EXPECT_EQ(length, nullptr);
    };
    GOL::compile_shader(4);
    // The root of the named-string tree is the only search path given. The null length array
    // checked above means that the path ends at its zero byte.
    EXPECT_EQ(paths, std::vector<std::string>{"/"});
    EXPECT_EQ(qgl::call_count(entry::glCompileShader), 0u);
    GOL::b_shaders_include_use = false;
    GOL::compile_shader(4);
    // Counts add up over both compiles: the include call still stands at 1, so the second compile
    // went only through glCompileShader.
    EXPECT_EQ(qgl::call_count(entry::glCompileShaderIncludeARB), 1u);
    EXPECT_EQ(qgl::call_count(entry::glCompileShader), 1u);
}

TEST_F(GolShaderTest, InstancedDrawNeedsACurrentProgram)
{
    gl_fake gl;
    GOL::program_cur = nullptr;
    GOL::draw_arrays_instanced(GL_TRIANGLES, 3, 10);
    EXPECT_EQ(qgl::call_count(entry::glDrawArraysInstanced), 0u);
    GOL::program_state program;
    program.gl_program = 1;
    GOL::program_cur = &program;
    GOL::draw_arrays_instanced(GL_TRIANGLES, 3, 10);
    EXPECT_EQ(qgl::call_count(entry::glDrawArraysInstanced), 1u);
}

TEST_F(GolShaderTest, UseProgramSkipsTheBoundOne)
{
    gl_fake gl;
    // The starting value decides the count: program 0 is already bound and is skipped, the first 7
    // is sent, and the second 7 is skipped, which leaves one glUseProgram.
    GOL::program_bound = 0;
    GOL::use_program(0);
    GOL::use_program(7);
    GOL::use_program(7);
    EXPECT_EQ(qgl::call_count(entry::glUseProgram), 1u);
    EXPECT_EQ(GOL::program_bound, 7u);
    // A clean sampler table sends nothing.
    GOL::program_state program;
    GOL::program_send_samplers(&program);
    GOL::program_send_samplers(nullptr);
    EXPECT_EQ(qgl::call_count(entry::glUniform1iv), 0u);
    // Once marked dirty, the table sends one glUniform1iv, plus one glUniform1i for each of the
    // two locations set here, 2 and 9. Entries left at their default send nothing. Sending clears
    // the mark, so the next call has nothing to do.
    program.samplers_dirty = true;
    program.sampler_locations[2] = 11;
    program.sampler_locations[9] = 12;
    GOL::program_send_samplers(&program);
    EXPECT_EQ(qgl::call_count(entry::glUniform1iv), 1u);
    EXPECT_EQ(qgl::call_count(entry::glUniform1i), 2u);
    EXPECT_FALSE(program.samplers_dirty);
}

TEST_F(GolShaderTest, ProgramLifeOnRealContext)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::b_shaders_include_use = false;
    GLuint program = GOL::create_program();
    GLuint vs = GOL::create_shader(GL_VERTEX_SHADER);
    GOL::shader_source_pieces[0] = "#version 120\nvoid main() { gl_Position = ftransform(); }\n";
    GOL::shader_source_lengths[0] = -1;
    GOL::shader_source(vs, 1);
    GOL::compile_shader(vs);
    GLint status = 0;
    GOL::get_compile_status(vs, &status);
    ASSERT_EQ(status, GL_TRUE);
    qgl::glAttachShader(program, vs);
    GOL::link_program(program);
    GOL::get_program_iv(program, GL_LINK_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    GOL::validate_program(program);
    GOL::get_program_iv(program, GL_VALIDATE_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    // The shader is still attached, so GL only marks it for deletion and frees it along with the
    // program.
    GOL::delete_shader(vs);
    GOL::delete_program(program);
    // Holds at once because the program was never made current; GL keeps a deleted program alive
    // for as long as it is in use.
    EXPECT_FALSE(qgl::glIsProgram(program));
    EXPECT_EQ(qgl::glGetError(), (GLenum)GL_NO_ERROR);
}

// The image particle emitter on a real GL 4.3 context (Mesa's compute
// shaders under Xvfb): buffers, readiness, the filter pass over a known
// image with a test shader counting its bright texels, and the work groups
// of the emit pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdd/simulation/emitter_img.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gl_test_context.h"

namespace {

// Runs the emitter's GL passes with small test shaders in place of real ones and checks the
// results through the counter buffer. The fixture supplies a context, compute_program builds each
// shader, and a test binds the program itself before calling filter() or emit(), since the emitter
// is handed none. The buffers must be sized with init_buffers before a pass. Binding numbers and
// the uniform block layout in the sources have to match what the emitter binds and uploads.
const char* const filter_source = R"(#version 430
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, binding = 0) buffer counter_block { uint count; };
layout(std430, binding = 1) buffer texels_a_block { vec4 a[]; };
layout(std430, binding = 2) buffer texels_b_block { vec4 b[]; };
layout(std140, binding = 1) uniform emitter_block {
    int width; int height; int coverage_enabled; float coverage;
    vec3 color_min; vec3 color_max; vec3 color_selector;
};
uniform sampler2D image;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= width || p.y >= height) return;
    vec4 c = texelFetch(image, p, 0);
    a[p.y * width + p.x] = c;
    if (dot(c.rgb, color_selector) > color_min.x) atomicAdd(count, 1u);
}
)";

// Counts every invocation in the counter at binding 6.
const char* const emit_source = R"(#version 430
layout(local_size_x = 32) in;
layout(std430, binding = 6) buffer counter_block { uint count; };
void main() { atomicAdd(count, 1u); }
)";

// Returns a linked program that the caller deletes, or 0 on failure; log receives the driver's
// text when compilation fails.
GLuint compute_program(const char* source, std::string& log)
{
    const GLuint shader = qgl::glCreateShader(GL_COMPUTE_SHADER);
    qgl::glShaderSource(shader, 1, &source, nullptr);
    qgl::glCompileShader(shader);
    GLint ok = 0;
    qgl::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        qgl::glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        log = text;
        return 0;
    }
    const GLuint program = qgl::glCreateProgram();
    qgl::glAttachShader(program, shader);
    qgl::glLinkProgram(program);
    // An attached shader is only flagged for deletion here and goes away with its program.
    qgl::glDeleteShader(shader);
    qgl::glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok ? program : 0;
}

class EmitterImg : public ::testing::Test {
protected:
    void SetUp() override
    {
        GL_TEST_CONTEXT_OR_SKIP(ctx);
        GLint major = 0, minor = 0;
        qgl::glGetIntegerv(GL_MAJOR_VERSION, &major);
        qgl::glGetIntegerv(GL_MINOR_VERSION, &minor);
        // The version folds into one number, so 4.3 gives 43; a fatal failure in SetUp keeps the
        // test body from running.
        ASSERT_GE(major * 10 + minor, 43) << "compute shaders need GL 4.3";
    }
    void TearDown() override
    {
        qgl::glUseProgram(0);
        // Tests bind programs through raw GL calls, so this record is set to match the unbound
        // state.
        GOL::program_bound = 0;
    }
    // As a fixture member it outlives the emitters local to the test bodies, which are thus
    // destroyed while the context still exists.
    gl_test_context ctx;
};

TEST_F(EmitterImg, BuffersAndReadiness)
{
    c_emitter_img e;
    EXPECT_EQ(e.read_counter(), 0u) << "not ready: nothing read";
    e.init_buffers(0, 0);
    EXPECT_NE(e.counter, nullptr);
    EXPECT_NE(e.ubo, nullptr);
    EXPECT_EQ(e.texels_a, nullptr);
    EXPECT_FALSE(e.ready);
    e.init_buffers(4, 3);
    ASSERT_TRUE(e.ready);
    EXPECT_EQ(e.texels_a->size, 4u * 3 * 16);
    // A nonzero pattern in the first texel shows whether a later init_buffers kept or cleared the
    // contents.
    const UINT32 marker = 0x1234567u;
    e.texels_a->write(&marker, 4);
    gl::ssbo* before = e.texels_a;
    e.init_buffers(4, 3);
    EXPECT_EQ(e.texels_a, before) << "the same size keeps the texels";
    UINT32 read = 0;
    e.texels_a->read(&read);
    EXPECT_EQ(read, marker);
    e.init_buffers(5, 3);
    EXPECT_EQ(e.texels_a->size, 5u * 3 * 16);
    e.texels_a->read(&read);
    EXPECT_EQ(read, 0u) << "a new size starts from zeroed texels";
}

TEST_F(EmitterImg, FilterCountsTheBrightTexelsOfAKnownImage)
{
    std::string log;
    const GLuint filter = compute_program(filter_source, log);
    ASSERT_NE(filter, 0u) << log;
    const INT32 w = 20, h = 19;  // not multiples of 16: the groups round up
    std::vector<UINT8> pixels(static_cast<size_t>(w) * h * 4, 0);
    UINT32 bright = 0;
    // Since 7x mod 5 takes each remainder equally often, every row of 20 has 4 bright texels: 76
    // over 19 rows.
    for (INT32 y = 0; y < h; ++y)
        for (INT32 x = 0; x < w; ++x)
            if ((x * 7 + y * 3) % 5 == 0) {
                UINT8* p = &pixels[static_cast<size_t>(y * w + x) * 4];
                p[0] = p[1] = p[2] = 230;
                p[3] = 255;
                bright++;
            }
    GLuint texture = 0;
    qgl::glGenTextures(1, &texture);
    qgl::glActiveTexture(GL_TEXTURE0);
    qgl::glBindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 is uploaded; the default mipmapped minification filter would leave the texture
    // incomplete.
    qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    qgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    c_emitter_img e;
    qgl::glUseProgram(filter);
    e.init_buffers(w, h);
    for (INT32 a = 0; a < 3; ++a)
        e.params.color_selector[a] = 1.f / 3;
    // With weights of 1/3 the dot product is the mean channel: 230/255, about 0.90, passes 0.5 and
    // black gives 0.
    e.params.color_min[0] = 0.5f;
    e.filter();
    EXPECT_EQ(e.read_counter(), bright);
    // Each pass starts from a zero counter.
    e.filter();
    EXPECT_EQ(e.read_counter(), bright);

    const GLuint emit = compute_program(emit_source, log);
    ASSERT_NE(emit, 0u) << log;
    qgl::glUseProgram(emit);
    const UINT32 zero = 0;
    // The filter pass left its count here and the emit shader only adds, so the counter is cleared
    // first.
    e.counter->write(&zero, 4);
    e.emit(0, 6);
    EXPECT_EQ(e.read_counter(), 0u) << "emit(0, first) dispatches no group";
    // The 6 matches the counter's binding in emit_source. The shader counts whole groups, hence 64
    // rather than 40.
    e.emit(40, 6);
    EXPECT_EQ(e.read_counter(), 64u) << "40 particles take two groups of 32";
    qgl::glDeleteTextures(1, &texture);
    qgl::glDeleteProgram(filter);
    qgl::glDeleteProgram(emit);
}

}  // namespace

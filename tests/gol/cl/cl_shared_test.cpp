// GL buffers shared with OpenCL: sizing, GL storage (real GL under Xvfb),
// and the OpenCL side on PoCL, which has no GL sharing: wrapping fails with
// its message, while the argument binding is checked with a memory object
// made by OpenCL itself.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gol/core/gl_counting.h"
#include "base/print_probe.h"
#include "gol/cl/cl_test_support.h"
#include "gol/core/gl_test_context.h"
#include "gol/cl/cl_program.h"
#include "gol/cl/cl_shared.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"

using QVK_OPENCL::c_opencl;

namespace {

// Asks GL itself for the size instead of trusting the fields of the buffer object. It leaves
// GL_ARRAY_BUFFER bound to 0, whatever was bound before, and gives -1 if the query writes nothing.
GLint gl_buffer_size(GLuint name)
{
    GLint size = -1;
    qgl::glBindBuffer(GL_ARRAY_BUFFER, name);
    qgl::glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

// The buffer is argument 1 and not 0, because opencl_buffer does not bind an index of 0. Each
// point records its own index and the tag, so the content tells which run wrote it.
const char* const WRITE_KERNEL =
    "__kernel void fill(int tag, __global float4* points)\n"
    "{\n"
    "    int i = get_global_id(0);\n"
    "    points[i] = (float4)((float)i, (float)tag, 0.0f, 1.0f);\n"
    "}\n";

}  // namespace

TEST(GolBuffer, CountsAndSizes)
{
    struct row {
        INT32 count;
        INT32 bytes;
    };
    // An element takes 16 bytes. A count of zero or less gives 1024 bytes, but that is no minimum,
    // as a count of 1 gives 16.
    const row rows[] = {{0, 1024}, {-5, 1024}, {1, 16}, {64, 1024}, {100, 1600}};
    for (const row& r : rows) {
        gol_buffer buffer("sized");
        EXPECT_EQ(buffer.set_count(r.count), 0) << r.count;
        EXPECT_EQ(buffer.size, r.bytes) << r.count;
        EXPECT_EQ(buffer.capacity, r.bytes) << r.count;
        // Setting a count only records sizes; GL storage waits for define, which is why this test
        // needs no GL context.
        EXPECT_EQ(buffer.gl_size, 0) << r.count;
        // GPU only: no CPU copy.
        EXPECT_EQ(buffer.data, nullptr) << r.count;
    }
    gol_buffer bytes("bytes");
    // set_size counts in bytes, so 480 is taken as it is, and 0 falls back to 1024 as a count of 0
    // does.
    EXPECT_EQ(bytes.set_size(480), 0);
    EXPECT_EQ(bytes.size, 480);
    EXPECT_EQ(bytes.set_size(0), 0);
    EXPECT_EQ(bytes.size, 1024);
}

TEST(GolBuffer, CpuCopyNeverShrinks)
{
    gol_buffer buffer("copy");
    // Cleared before the first set_count, which is the call that allocates the CPU copy.
    buffer.gpu_only = false;
    ASSERT_EQ(buffer.set_count(100), 0);
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data) % 64, 0u);
    // Fills all 100 * 16 bytes, so that the last one can be looked for after the growth.
    std::memset(buffer.data, 0x5A, 1600);
    void* kept = buffer.data;
    ASSERT_EQ(buffer.set_count(10), 0);
    // The size follows the count down to 10 * 16, while the capacity and the pointer stay.
    EXPECT_EQ(buffer.size, 160);
    EXPECT_EQ(buffer.capacity, 1600);
    EXPECT_EQ(buffer.data, kept);
    // Growing keeps what the copy held.
    ASSERT_EQ(buffer.set_count(400), 0);
    EXPECT_EQ(buffer.capacity, 6400);
    // Read through buffer.data and not through kept, since growing may move the copy. Byte 1599 is
    // the last one of the old 1600.
    EXPECT_EQ(static_cast<unsigned char*>(buffer.data)[1599], 0x5A);
}

TEST(GolBuffer, TooManyElementsAreRefused)
{
    gol_buffer buffer("huge");
    ASSERT_EQ(buffer.set_count(10), 0);
    print_probe probe;
    // 2147483647 * 16 = 34359738352 does not fit in an INT32. The call is refused with a nonzero
    // result, and the sizes from the count of 10 stay.
    EXPECT_EQ(buffer.set_count(INT_MAX), 256);
    EXPECT_TRUE(probe.has("gol_buffer::set_count() 34359738352 bytes is too much for buffer huge"));
    EXPECT_EQ(buffer.size, 160);
    EXPECT_EQ(buffer.capacity, 160);
}

TEST(GolBuffer, DefineGivesStorageOnlyWhenTheSizeChanged)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // The counters are shared by all buffers of the process, so the checks compare with the values
    // at the start and not with fixed numbers.
    const INT32 names_before = GOL::buffer_nb_current;
    const INT32 generated_before = GOL::buffer_nb_generated;
    {
        gol_buffer buffer("storage");
        {
            // Nothing to give before a size.
            gl_counting_scope count;
            buffer.define();
            EXPECT_EQ(qgl::total_calls(), 0u);
        }
        ASSERT_EQ(buffer.set_count(100), 0);
        {
            gl_counting_scope count;
            buffer.define();
            EXPECT_EQ(count(qgl::entry::glGenBuffers), 1u);
            EXPECT_EQ(count(qgl::entry::glBufferData), 1u);
        }
        ASSERT_NE(buffer.gl_name, 0u);
        // One counter follows the live names and the other the names ever made. Both rise here,
        // and only the first falls back when the buffer is destroyed at the end of the block.
        EXPECT_EQ(GOL::buffer_nb_current, names_before + 1);
        EXPECT_EQ(GOL::buffer_nb_generated, generated_before + 1);
        EXPECT_EQ(buffer.gl_size, 1600);
        EXPECT_EQ(gl_buffer_size(buffer.gl_name), 1600);
        EXPECT_EQ(buffer.data, nullptr);

        // The same count again changes nothing.
        EXPECT_EQ(buffer.set_count(100), 0);
        EXPECT_EQ(buffer.gl_size, 1600);
        {
            gl_counting_scope count;
            buffer.define();
            EXPECT_EQ(qgl::total_calls(), 0u);
        }
        // A smaller count gives the storage again, with the same name.
        const GLuint name = buffer.gl_name;
        ASSERT_EQ(buffer.set_count(50), 0);
        // A gl_size of 0 marks the storage as out of date while the name is kept; the next define
        // acts on it.
        EXPECT_EQ(buffer.gl_size, 0);
        {
            gl_counting_scope count;
            buffer.define();
            EXPECT_EQ(count(qgl::entry::glGenBuffers), 0u);
            EXPECT_EQ(count(qgl::entry::glBufferData), 1u);
        }
        EXPECT_EQ(buffer.gl_name, name);
        EXPECT_EQ(gl_buffer_size(name), 800);
        // cl_create of the GL buffer alone is define.
        buffer.invalidate();
        EXPECT_EQ(buffer.cl_create(), 0);
        EXPECT_EQ(buffer.gl_size, 800);
    }
    // The buffer is gone, so the live count is back. The generated count rose by one only, since
    // the second storage reused the name.
    EXPECT_EQ(GOL::buffer_nb_current, names_before);
    EXPECT_EQ(GOL::buffer_nb_generated, generated_before + 1);
}

TEST(GolBuffer, CpuCopyGoesToTheGlStorage)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    gol_buffer buffer("content");
    buffer.gpu_only = false;
    ASSERT_EQ(buffer.set_count(8), 0);
    float* values = static_cast<float*>(buffer.data);
    // 8 elements of 16 bytes are 128 bytes, or 32 floats. They run from -3.0 to 12.5 in steps of
    // 0.5, which a float holds exactly, so the comparison below can be exact.
    for (int i = 0; i < 32; i++)
        values[i] = 0.5f * (float)i - 3.0f;
    buffer.define();
    std::vector<float> back(32, -1.0f);
    qgl::glBindBuffer(GL_ARRAY_BUFFER, buffer.gl_name);
    qgl::glGetBufferSubData(GL_ARRAY_BUFFER, 0, 128, back.data());
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(back[i], values[i]) << i;
}

TEST(GolBuffer, BindMakesTheNameOnce)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    gol_buffer buffer("bound");
    // No count was set: bind makes the name by itself, without needing a size first.
    buffer.bind();
    ASSERT_NE(buffer.gl_name, 0u);
    GLint bound = 0;
    qgl::glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, buffer.gl_name);
    const GLuint name = buffer.gl_name;
    buffer.bind();
    EXPECT_EQ(buffer.gl_name, name);
    // Takes the buffer off the target so that later GL calls in this context don't act on it.
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST(OpenclBuffer, NoGlSharingNoWrap)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    opencl_buffer buffer("particles");
    EXPECT_EQ(buffer.arg_index, -1);
    EXPECT_EQ(buffer.arg_bound, -1);
    ASSERT_EQ(buffer.set_count(100), 0);
    char expected[160];

    // Without an OpenCL handle.
    {
        print_probe probe;
        // cl_create gives the GL storage first and turns to OpenCL after, so it returns -1 here
        // and yet leaves a GL name and 1600 bytes.
        EXPECT_EQ(buffer.cl_create(), -1);
        ASSERT_NE(buffer.gl_name, 0u);
        // The message contains the GL name, which exists only after the first cl_create. The name
        // does not change, so the same text serves the calls below.
        std::snprintf(expected, sizeof expected, "can't create a particles openCL buffer from the openGL ref %d",
                      (int)buffer.gl_name);
        EXPECT_TRUE(probe.has(expected));
        // The GL side was given its storage and stays usable.
        EXPECT_EQ(buffer.gl_size, 1600);
        EXPECT_EQ(gl_buffer_size(buffer.gl_name), 1600);
    }
    // With an instance whose context does not share with GL.
    c_opencl ocl;
    buffer.set_opencl(&ocl);
    // No skip here: the instance does not share with GL whether it was set up or not, and the
    // outcome has to be the same.
    if (cl_test::platform_found())
        cl_test::setup_cpu(ocl);
    EXPECT_FALSE(ocl.context_shares_gl);
    // The second call shows that a failure is not remembered: the wrap is refused and reported
    // again.
    for (int call = 0; call < 2; call++) {
        print_probe probe;
        EXPECT_EQ(buffer.cl_create(), -1);
        EXPECT_TRUE(probe.has(expected));
        // The refusal comes without a message from buffer_gl_create, so the buffer's own line is
        // the one to look for.
        EXPECT_FALSE(probe.has("buffer_gl_create"));
        EXPECT_EQ(buffer.cl_memory(), nullptr);
    }
}

TEST(OpenclBuffer, GlSharingSetupOnTheGlThread)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    CL_PLATFORM_OR_SKIP();
    c_opencl ocl;
    print_probe probe;
    // The last argument asks for sharing with the GL context current on this thread, so the test
    // context has to exist first.
    ocl.setup(0, 0, 0, true);
    // The current GL context goes into the properties.
    bool context_given = false;
    for (const std::string& line : probe.lines()) {
        // rfind at position 0 is a test for the start of the line. A value that ends in 0x0 is a
        // null context and does not count.
        if (line.rfind("# OPENCL :\t prop :\t0x2008\t:\t0x", 0) == 0 && line.substr(line.size() - 3) != "0x0")
            context_given = true;
    }
    EXPECT_TRUE(context_given);
    if (ocl.context_shares_gl) {
        GTEST_SKIP() << "this platform shares with GL";
    }
    // Sharing was asked for and not obtained, so the instance does not count as ready.
    EXPECT_FALSE(ocl.ready);
    opencl_buffer buffer("shared");
    buffer.set_opencl(&ocl);
    // A bindable index, so the arg_bound of -1 below comes from the failed wrap and not from a
    // missing index.
    buffer.arg_index = 1;
    ASSERT_EQ(buffer.set_count(16), 0);
    print_probe create;
    EXPECT_EQ(buffer.cl_create(), -1);
    EXPECT_TRUE(create.has("can't create a shared openCL buffer from the openGL ref "));
    EXPECT_EQ(buffer.arg_bound, -1);
}

TEST(OpenclBuffer, ArgumentBinding)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    ASSERT_TRUE(ocl.program_build_from_source({o_str(WRITE_KERNEL)}));
    o_str fill("fill");
    ASSERT_TRUE(ocl.kernel_load(fill));
    ASSERT_TRUE(ocl.kernel_set_arg(0, (cl_int)0));

    const int n = 16;
    const size_t bytes = sizeof(cl_float4) * n;
    // OpenCL memory standing for the wrapped GL buffer (PoCL has no GL sharing).
    cl::Buffer mine = ocl.buffer_create(CL_MEM_READ_WRITE, bytes, nullptr);
    cl::Buffer other = ocl.buffer_create(CL_MEM_READ_WRITE, bytes, nullptr);
    ASSERT_NE(mine(), nullptr);
    ASSERT_NE(other(), nullptr);
    // The true takes a reference of its own on the memory. Without it, the wrapper's release would
    // drop the one that mine holds, and mine is still used after the buffer lets go.
    auto wrap = [&](opencl_buffer& buffer) { buffer.cl_memory = cl::BufferGL(mine(), true); };
    // Runs the kernel with a tag and tells which buffer it wrote.
    auto written_with = [&](const cl::Buffer& target, cl_int tag) {
        // The callers pass a different tag each time, so points left by an earlier run can't pass
        // for the new ones. Argument 1 is left alone: which buffer it holds is what is being
        // tested.
        EXPECT_TRUE(ocl.kernel_set_arg(0, tag));
        EXPECT_TRUE(ocl.kernel_run(cl::NullRange, cl::NDRange(n), cl::NullRange, nullptr));
        std::vector<cl_float4> out(n);
        EXPECT_TRUE(ocl.buffer_read(target, bytes, out.data(), nullptr));
        bool all = true;
        for (int i = 0; i < n; i++)
            all = all && out[i].s[0] == (float)i && out[i].s[1] == (float)tag;
        return all;
    };

    opencl_buffer buffer("particles");
    buffer.set_opencl(&ocl);
    ASSERT_EQ(buffer.set_count(n), 0);
    buffer.arg_index = 1;
    wrap(buffer);
    // cl_memory is already filled, so there is nothing to wrap, and cl_create goes on to bind
    // argument 1.
    EXPECT_EQ(buffer.cl_create(), 0);
    EXPECT_EQ(buffer.arg_bound, 1);
    EXPECT_TRUE(written_with(mine, 3));

    // Bound already: another cl_create leaves the argument alone.
    ASSERT_TRUE(ocl.kernel_set_arg(1, other));
    EXPECT_EQ(buffer.cl_create(), 0);
    EXPECT_TRUE(written_with(other, 4));
    // After arg_reset it is set again.
    buffer.arg_reset();
    EXPECT_EQ(buffer.arg_bound, -1);
    EXPECT_EQ(buffer.cl_create(), 0);
    EXPECT_EQ(buffer.arg_bound, 1);
    EXPECT_TRUE(written_with(mine, 5));

    // The same count again keeps the memory and the binding.
    ASSERT_EQ(buffer.set_count(n), 0);
    EXPECT_NE(buffer.cl_memory(), nullptr);
    EXPECT_EQ(buffer.arg_bound, 1);
    // Growing releases the memory and forgets the binding; without GL
    // sharing it can't be wrapped again.
    ASSERT_EQ(buffer.set_count(2 * n), 0);
    EXPECT_EQ(buffer.cl_memory(), nullptr);
    EXPECT_EQ(buffer.arg_bound, -1);
    EXPECT_EQ(buffer.gl_size, 0);
    print_probe probe;
    EXPECT_EQ(buffer.cl_create(), -1);
    EXPECT_TRUE(probe.has("can't create a particles openCL buffer from the openGL ref "));
    // The wrap failed, but the GL storage was given before it: 2 * 16 * 16 = 512 bytes.
    EXPECT_EQ(buffer.gl_size, 2 * n * 16);

    // Wrapped again, the argument is bound again although the index is the same.
    wrap(buffer);
    // The growth put arg_bound back to -1, so cl_create replaces other with mine although
    // arg_index was 1 all along.
    ASSERT_TRUE(ocl.kernel_set_arg(1, other));
    EXPECT_EQ(buffer.cl_create(), 0);
    EXPECT_TRUE(written_with(mine, 6));

    // set_opencl releases the memory.
    buffer.set_opencl(&ocl);
    EXPECT_EQ(buffer.cl_memory(), nullptr);
    EXPECT_EQ(buffer.arg_bound, -1);
}

TEST(OpenclBuffer, ArgumentIndexZeroNoKernelBadIndex)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    // 256 bytes match the 16 elements of 16 bytes set below.
    cl::Buffer memory = ocl.buffer_create(CL_MEM_READ_WRITE, 256, nullptr);
    ASSERT_NE(memory(), nullptr);

    opencl_buffer buffer("particles");
    buffer.set_opencl(&ocl);
    ASSERT_EQ(buffer.set_count(16), 0);
    buffer.cl_memory = cl::BufferGL(memory(), true);

    // Index 0 (and the default -1) is wrapped but never bound.
    for (INT32 index : {-1, 0}) {
        buffer.arg_index = index;
        print_probe probe;
        EXPECT_EQ(buffer.cl_create(), 0) << index;
        EXPECT_EQ(buffer.arg_bound, -1) << index;
        EXPECT_TRUE(probe.quiet()) << index;
    }
    // No current kernel.
    buffer.arg_index = 1;
    {
        print_probe probe;
        // The memory is there and the index can be bound, but no kernel is loaded to take it, so
        // cl_create fails and arg_bound stays -1.
        EXPECT_EQ(buffer.cl_create(), -1);
        EXPECT_EQ(buffer.arg_bound, -1);
    }
    // An argument the kernel does not have.
    ASSERT_TRUE(ocl.program_build_from_source({o_str(WRITE_KERNEL)}));
    o_str fill("fill");
    ASSERT_TRUE(ocl.kernel_load(fill));
    // The kernel has arguments 0 and 1 only. Both lines of kernel_set_arg appear, and the second
    // carries the buffer's own name.
    buffer.arg_index = 5;
    print_probe probe;
    EXPECT_EQ(buffer.cl_create(), -1);
    EXPECT_TRUE(probe.has("QVK_OPENCL::c_opencl::kernel_set_arg() failed : CL_INVALID_ARG_INDEX"));
    EXPECT_TRUE(probe.has("\tQVK_OPENCL::c_opencl::kernel_set_arg() on arg 5 named particles"));
    EXPECT_EQ(buffer.arg_bound, -1);
    // The GL side is untouched by the failure.
    EXPECT_EQ(gl_buffer_size(buffer.gl_name), 256);
}

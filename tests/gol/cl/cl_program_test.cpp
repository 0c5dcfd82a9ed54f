// OpenCL programs, kernels and memory, run on PoCL's CPU device: programs
// built from a prefix, the shared include files and the main file, kernels
// cached by name object, runs that give the right numbers, buffers, the GL
// object calls without GL sharing, and the failure messages.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "gol/cl/cl_test_support.h"
#include "files/dir.h"
#include "gol/cl/cl_program.h"

using QVK_OPENCL::c_opencl;

namespace {

// A fresh kernel folder with its OpenCl sub-folder, made the process's
// kernel folder for the test.
class ClProgramTest : public ::testing::Test {
protected:
    // googletest still calls TearDown after a fatal failure here, so the steps are ordered for
    // that: the old folder is kept first, and dir_kernel is changed last, once the new folder
    // exists.
    void SetUp() override
    {
        kept_kernel_ = dir_kernel;
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string, and
        // folder_ is copied from it only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "qvk_cl_program_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // An ofstream does not create missing folders, so OpenCl has to be there before a test
        // writes its first include.
        std::filesystem::create_directories(folder_ + "/OpenCl");
        dir_kernel.set(folder_.c_str());
    }
    void TearDown() override
    {
        dir_kernel = kept_kernel_;
        // With an error_code, remove_all reports a failed removal there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Writes a file under the kernel folder and gives its path.
    std::string write(const std::string& relative, const std::string& text)
    {
        std::string path = folder_ + "/" + relative;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file, so a program_load right after it reads the whole text.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The zero is fixed text, so i has to be one digit: 1 gives include_01.cl and 9 gives
    // include_09.cl.
    std::string include_name(int i) { return "OpenCl/include_0" + std::to_string(i) + ".cl"; }

    // The program's source as OpenCL holds it (the texts joined).
    static std::string program_source(const c_opencl& ocl)
    {
        std::string source;
        ocl.program.getInfo(CL_PROGRAM_SOURCE, &source);
        // OpenCL counts the closing null in the length of the source, and the string may keep it;
        // without this loop the comparisons with plain strings could fail on that last character.
        while (!source.empty() && source.back() == 0)
            source.pop_back();
        return source;
    }

    // Held without a trailing slash; the users of this path add their own.
    std::string folder_;
    o_str kept_kernel_;
};

// SCALE and OFFSET are not defined here, so this text builds only when the prefix or an include
// defines both. Argument 0 is the buffer and argument 1 the int added, which makes any index from
// 2 up out of range.
const char* const SCALE_KERNEL =
    "__kernel void scale(__global int* values, int add)\n"
    "{\n"
    "    int i = get_global_id(0);\n"
    "    values[i] = values[i] * SCALE + OFFSET + add;\n"
    "}\n";

}  // namespace

// Follows one program from its files to its numbers, then runs the kernel both ways: through the
// run object that kernel_get returns, and through the instance's own current kernel. Both work in
// place on one buffer, so the second run starts from the results of the first.
TEST_F(ClProgramTest, IncludesAndPrefixBuildAKernelThatRuns)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    write(include_name(1), "#define SCALE 3\n");
    write(include_name(2), "#define OFFSET (BIAS * 2)\n");
    std::string main_path = write("scale.cl", SCALE_KERNEL);
    print_probe probe;
    ASSERT_TRUE(ocl.program_load(o_str(main_path.c_str()), o_str("#define BIAS 5\n")));
    EXPECT_TRUE(ocl.built);
    EXPECT_TRUE(probe.has("# OPENCL : loading " + main_path));
    EXPECT_TRUE(probe.has("# OPENCL : creating program"));
    EXPECT_TRUE(probe.has("# OPENCL : Program built"));
    // This comparison is what fixes the order: prefix, include_01, include_02, main file. The
    // numbers below could not show a swap among the defines, since a macro is expanded where the
    // kernel uses it. It also shows that the absent include_03 to include_09 add no text.
    EXPECT_EQ(program_source(ocl), "#define BIAS 5\n#define SCALE 3\n#define OFFSET (BIAS * 2)\n" +
                                       std::string(SCALE_KERNEL));

    const int n = 64;
    std::vector<cl_int> values(n);
    // The values run from -20 to 43, so negative numbers go through the kernel too.
    for (int i = 0; i < n; i++)
        values[i] = i - 20;
    cl::Buffer buffer = ocl.buffer_create(CL_MEM_READ_WRITE, sizeof(cl_int) * n, nullptr);
    ASSERT_NE(buffer(), nullptr);
    ASSERT_TRUE(ocl.buffer_write(buffer, sizeof(cl_int) * n, values.data(), nullptr));

    o_str kernel_name("scale");
    // The null local range leaves the work-group size to OpenCL. The kernel behind the run also
    // becomes the instance's current kernel, as the handle comparison below checks.
    std::unique_ptr<QVK_OPENCL::cl_run> run = ocl.kernel_get(kernel_name, cl::NDRange(n), cl::NullRange);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(probe.has("# OPENCL : Kernel scale created"));
    EXPECT_EQ(run->kernel(), ocl.kernel_current());
    EXPECT_EQ(run->queue(), ocl.queue());
    // An offset of no dimensions is the null range: the global ids start at 0.
    EXPECT_EQ(run->offset.dimensions(), 0u);
    // The argument is cast to cl_int because OpenCL checks its size against the kernel's 4-byte
    // int. A refusal is kept in run->error, which is looked at before the event is waited on.
    cl::Event event = (*run)(buffer, (cl_int)7);
    ASSERT_EQ(run->error, CL_SUCCESS) << cl_error_name(run->error);
    event.wait();

    std::vector<cl_int> out(n, 0);
    ASSERT_TRUE(ocl.buffer_read(buffer, sizeof(cl_int) * n, out.data(), nullptr));
    // OFFSET expands to (5 * 2), so the first element gives -20 * 3 + 10 + 7 = -43 and the last 43
    // * 3 + 17 = 146.
    for (int i = 0; i < n; i++)
        EXPECT_EQ(out[i], values[i] * 3 + 5 * 2 + 7) << i;

    // The same kernel again through the instance: arguments, run, finish.
    ASSERT_TRUE(ocl.kernel_select(kernel_name));
    // The name is optional and serves the failure message, so one argument is set with it and one
    // without.
    EXPECT_TRUE(ocl.kernel_set_arg(0, buffer, "values"));
    EXPECT_TRUE(ocl.kernel_set_arg(1, (cl_int)-1));
    // An explicit local size must divide the range: 64 items in groups of 8 make 8 groups.
    ASSERT_TRUE(ocl.kernel_run(cl::NullRange, cl::NDRange(n), cl::NDRange(8), nullptr));
    ocl.finish();
    std::vector<cl_int> again(n, 0);
    ASSERT_TRUE(ocl.buffer_read(buffer, sizeof(cl_int) * n, again.data(), nullptr));
    // The buffer still held the first results, so element 0 goes from -43 to -43 * 3 + 10 - 1 =
    // -120.
    for (int i = 0; i < n; i++)
        EXPECT_EQ(again[i], out[i] * 3 + 10 - 1) << i;
}

// An empty prefix and the missing include_02 to include_09 neither fail the load nor leave a stray
// character in the joined source.
TEST_F(ClProgramTest, OnlyTheFirstIncludeGivesThreeTexts)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    write(include_name(1), "#define SCALE 2\n#define OFFSET 0\n");
    std::string main_path = write("scale.cl", SCALE_KERNEL);
    ASSERT_TRUE(ocl.program_load(o_str(main_path.c_str()), o_str("")));
    EXPECT_EQ(program_source(ocl), "#define SCALE 2\n#define OFFSET 0\n" + std::string(SCALE_KERNEL));
}

TEST_F(ClProgramTest, MainFileCompiledAfterAllNineIncludes)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    // Each include adds its digit to a sum that the main file's kernel uses.
    write(include_name(1), "#define SUM_1 1\n");
    // Each macro names the one before it, so SUM_9 expands down to SUM_1 and needs all nine files:
    // were one left out, its SUM name would stay undeclared and the build would fail.
    for (int i = 2; i <= 9; i++)
        write(include_name(i), "#define SUM_" + std::to_string(i) + " (SUM_" + std::to_string(i - 1) + " + " +
                                   std::to_string(i) + ")\n");
    std::string main_path = write("sum.cl",
                                  "__kernel void sum(__global int* out) { out[get_global_id(0)] = SUM_9 + PREFIX; }\n");
    ASSERT_TRUE(ocl.program_load(o_str(main_path.c_str()), o_str("#define PREFIX 100\n")));
    o_str name("sum");
    // kernel_load makes the kernel current, which kernel_set_arg and kernel_run below depend on.
    ASSERT_TRUE(ocl.kernel_load(name));
    // Write-only describes the kernel's access; the host may still read the buffer back.
    cl::Buffer buffer = ocl.buffer_create(CL_MEM_WRITE_ONLY, sizeof(cl_int) * 4, nullptr);
    ASSERT_TRUE(ocl.kernel_set_arg(0, buffer));
    ASSERT_TRUE(ocl.kernel_run(cl::NullRange, cl::NDRange(4), cl::NullRange, nullptr));
    cl_int out[4] = {};
    ASSERT_TRUE(ocl.buffer_read(buffer, sizeof out, out, nullptr));
    // 1 to 9 add up to 45, so every element should be 145.
    int expected = 100;
    for (int i = 1; i <= 9; i++)
        expected += i;
    for (cl_int v : out)
        EXPECT_EQ(v, expected);
}

TEST_F(ClProgramTest, UnreadableMainFileKeepsThePreviousProgram)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    write(include_name(1), "#define SCALE 1\n#define OFFSET 0\n");
    std::string main_path = write("scale.cl", SCALE_KERNEL);
    ASSERT_TRUE(ocl.program_load(o_str(main_path.c_str()), o_str("")));
    // A raw handle that takes no reference; it serves only for the comparison after the failed
    // load.
    cl_program before = ocl.program();
    std::string missing = folder_ + "/missing.cl";
    print_probe probe;
    EXPECT_FALSE(ocl.program_load(o_str(missing.c_str()), o_str("")));
    EXPECT_TRUE(probe.has("OpenCL : could not read \"" + missing + "\""));
    // The loading line is absent, so the failed read is noticed before that line would be printed,
    // and the program and its built flag stay as they were.
    EXPECT_FALSE(probe.has("loading "));
    EXPECT_EQ(ocl.program(), before);
    EXPECT_TRUE(ocl.built);
}

TEST_F(ClProgramTest, BuildErrorPrintsTheLog)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    // The source is well formed but for one undeclared name. Creating the program therefore
    // succeeds and only the build fails, and finding that name in the output shows that the
    // compiler's log was printed.
    std::string main_path = write("broken.cl", "__kernel void broken(__global int* a) { a[0] = not_declared; }\n");
    print_probe probe;
    EXPECT_FALSE(ocl.program_load(o_str(main_path.c_str()), o_str("")));
    EXPECT_FALSE(ocl.built);
    EXPECT_TRUE(probe.has("# OPENCL : creating program"));
    EXPECT_TRUE(probe.has("OpenCL : Error building program  "));
    EXPECT_TRUE(probe.has("not_declared"));
    EXPECT_FALSE(probe.has("Program built"));
}

TEST_F(ClProgramTest, NothingWithoutAContextOrProgram)
{
    // Never set up, so this test needs no platform and has no skip. The main file does exist, so
    // the refusal comes from the instance and not from a failed read.
    c_opencl ocl;
    std::string main_path = write("scale.cl", SCALE_KERNEL);
    o_str name("scale");
    print_probe probe;
    EXPECT_FALSE(ocl.program_load(o_str(main_path.c_str()), o_str("")));
    EXPECT_FALSE(ocl.kernel_load(name));
    EXPECT_FALSE(ocl.kernel_select(name));
    EXPECT_EQ(ocl.kernel_get(name, cl::NDRange(4), cl::NullRange), nullptr);
    EXPECT_TRUE(probe.quiet());
}

TEST_F(ClProgramTest, KernelsAreKeptByNameObject)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    write(include_name(1), "#define SCALE 1\n#define OFFSET 0\n");
    std::string main_path = write("scale.cl", SCALE_KERNEL);
    ASSERT_TRUE(ocl.program_load(o_str(main_path.c_str()), o_str("")));

    o_str name("scale");
    ASSERT_TRUE(ocl.kernel_load(name));
    // Copying a cl::Kernel takes a reference, which keeps the first kernel alive after its map
    // entry is replaced. Without the copy, its handle could be reused for the next kernel and the
    // comparison below would mean nothing.
    cl::Kernel first = ocl.kernel_current;
    // Loading the same name object again makes a new kernel and puts it in the old entry, so the
    // map stays at one.
    ASSERT_TRUE(ocl.kernel_load(name));
    EXPECT_EQ(ocl.kernels.size(), 1u);
    EXPECT_NE(ocl.kernel_current(), first());
    // The key is the address of the o_str, not its text, so a name object has to stay alive and in
    // place for as long as its entry is to be found.
    EXPECT_EQ(ocl.kernels[&name](), ocl.kernel_current());

    // Same text, another name object: a second entry and a second kernel.
    o_str same("scale");
    ASSERT_TRUE(ocl.kernel_load(same));
    EXPECT_EQ(ocl.kernels.size(), 2u);
    EXPECT_NE(ocl.kernels[&same](), ocl.kernels[&name]());
    EXPECT_NE(ocl.kernels[&name](), nullptr);

    // Selecting an entry makes it current without creating a kernel.
    print_probe probe;
    ASSERT_TRUE(ocl.kernel_select(name));
    EXPECT_EQ(ocl.kernel_current(), ocl.kernels[&name]());
    EXPECT_FALSE(probe.has("created"));

    // The map's entries outlive a new program until they are reloaded.
    ASSERT_TRUE(ocl.program_load(o_str(main_path.c_str()), o_str("")));
    EXPECT_EQ(ocl.kernels.size(), 2u);

    // The work group size is that of the kernel last loaded on the first device.
    size_t size = 0;
    ocl.kernel_current.getWorkGroupInfo(ocl.devices[0], CL_KERNEL_WORK_GROUP_SIZE, &size);
    EXPECT_EQ(ocl.work_group_size, (INT32)size);
}

TEST_F(ClProgramTest, MissingKernelPrintsBothMessages)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    write(include_name(1), "#define SCALE 1\n#define OFFSET 0\n");
    std::string main_path = write("scale.cl", SCALE_KERNEL);
    ASSERT_TRUE(ocl.program_load(o_str(main_path.c_str()), o_str("")));
    // The program holds only scale, so creation fails. The first message carries the OpenCL error,
    // the second the kernel's name, and no current kernel is left.
    o_str name("not_there");
    print_probe probe;
    EXPECT_EQ(ocl.kernel_get(name, cl::NDRange(4), cl::NullRange), nullptr);
    EXPECT_TRUE(probe.has("QVK_OPENCL::c_opencl::kernel_load() OpenCL : error creating kernel : CL_"));
    EXPECT_TRUE(probe.has("OpenCL : error creating kernel not_there"));
    EXPECT_EQ(ocl.kernel_current(), nullptr);
}

TEST_F(ClProgramTest, QueueOperationsRefuseQuietlyWithoutAQueue)
{
    c_opencl ocl;
    cl::Buffer none;
    char bytes[16] = {};
    print_probe probe;
    EXPECT_FALSE(ocl.kernel_run(cl::NullRange, cl::NDRange(4), cl::NullRange, nullptr));
    EXPECT_FALSE(ocl.buffer_read(none, sizeof bytes, bytes, nullptr));
    EXPECT_FALSE(ocl.buffer_write(none, sizeof bytes, bytes, nullptr));
    EXPECT_FALSE(ocl.gl_objects_acquire(nullptr, nullptr));
    EXPECT_FALSE(ocl.gl_objects_release(nullptr, nullptr));
    // finish returns nothing, so the quiet probe below is the check on it.
    ocl.finish();
    EXPECT_TRUE(probe.quiet());
}

TEST_F(ClProgramTest, FailuresPrintTheirMessages)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    write(include_name(1), "#define SCALE 1\n#define OFFSET 0\n");
    std::string main_path = write("scale.cl", SCALE_KERNEL);
    ASSERT_TRUE(ocl.program_load(o_str(main_path.c_str()), o_str("")));
    o_str name("scale");
    ASSERT_TRUE(ocl.kernel_load(name));
    // 16 bytes against the 64 of the host array, so the read and the write below both run past its
    // end.
    cl::Buffer small = ocl.buffer_create(CL_MEM_READ_WRITE, 16, nullptr);
    ASSERT_NE(small(), nullptr);
    char bytes[64] = {};

    // Each call gives true on success, so every row has to give false, and the message is matched
    // as a part of the output. The lambdas capture the locals by reference, so the table must not
    // outlive them.
    struct row {
        const char* what;
        std::function<bool()> call;
        const char* message;
    };
    // The messages end in a full error name where one code is expected. The run row stops at CL_
    // because two things are wrong at once, no dimensions and no arguments set, and the test
    // leaves open which is reported.
    const row rows[] = {
        {"buffer of 0 bytes", [&] { return ocl.buffer_create(CL_MEM_READ_WRITE, 0, nullptr)() != nullptr; },
         "QVK_OPENCL::c_opencl::buffer_create() cl::Buffer failed : CL_INVALID_BUFFER_SIZE"},
        {"read past the end", [&] { return ocl.buffer_read(small, sizeof bytes, bytes, nullptr); },
         "QVK_OPENCL::c_opencl::buffer_read() cl::Buffer read enqueue : CL_INVALID_VALUE"},
        {"write past the end", [&] { return ocl.buffer_write(small, sizeof bytes, bytes, nullptr); },
         "QVK_OPENCL::c_opencl::buffer_write() cl::Buffer write enqueue : CL_INVALID_VALUE"},
        {"run without dimensions", [&] { return ocl.kernel_run(cl::NullRange, cl::NullRange, cl::NullRange, nullptr); },
         "QVK_OPENCL::c_opencl::kernel_run() cl::Kernel run : CL_"},
        {"named argument out of range", [&] { return ocl.kernel_set_arg(7, small, "out"); },
         "\tQVK_OPENCL::c_opencl::kernel_set_arg() on arg 7 named out"},
        {"argument out of range", [&] { return ocl.kernel_set_arg(9, (cl_int)1); },
         "\tQVK_OPENCL::c_opencl::kernel_set_arg() on arg 9"},
    };
    for (const row& r : rows) {
        // A new probe for each row, so that a message printed by an earlier row can't satisfy a
        // later one.
        print_probe probe;
        EXPECT_FALSE(r.call()) << r.what;
        EXPECT_TRUE(probe.has(r.message)) << r.what;
    }
    print_probe probe;
    // The rows above check the line that gives the index and name; this checks the line that gives
    // the OpenCL error.
    EXPECT_FALSE(ocl.kernel_set_arg(8, (cl_int)1, "x"));
    EXPECT_TRUE(probe.has("QVK_OPENCL::c_opencl::kernel_set_arg() failed : CL_INVALID_ARG_INDEX"));
    // The instance stays usable.
    EXPECT_TRUE(ocl.kernel_set_arg(0, small));
}

// No kernel loaded, set up or not: an argument is not set, and that is no
// failure to report.
TEST_F(ClProgramTest, AnArgumentWithNoKernelIsRefusedWithoutALine)
{
    for (bool set_up : {false, true}) {
        SCOPED_TRACE(set_up);
        c_opencl ocl;
        // A continue and not the skip macro, so the test still stands on the round without setup.
        // platform_found comes first, so setup_cpu is not tried when there is no platform.
        if (set_up && (!cl_test::platform_found() || !cl_test::setup_cpu(ocl)))
            continue;
        print_probe probe;
        EXPECT_FALSE(ocl.kernel_set_arg(0, (cl_int)1));
        EXPECT_FALSE(ocl.kernel_set_arg(3, (cl_int)1, "values"));
        EXPECT_TRUE(probe.quiet()) << ::testing::PrintToString(probe.lines());
    }
}

TEST_F(ClProgramTest, GlObjectsWithoutGlSharing)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    // setup_cpu asks for no sharing; the checks below rest on that.
    ASSERT_FALSE(ocl.context_shares_gl);
    print_probe probe;
    // The name 1 belongs to no GL object made in this test. With sharing off, both calls give an
    // empty object and print nothing.
    EXPECT_EQ(ocl.buffer_gl_create(1)(), nullptr);
    EXPECT_EQ(ocl.image_2d_gl_create(CL_MEM_READ_ONLY, 1)(), nullptr);
    EXPECT_TRUE(probe.quiet());

    // No memory list: an acquisition and a release of zero objects. A
    // context that does not share with GL may refuse them, with the message.
    for (bool acquire : {true, false}) {
        print_probe lines;
        bool done = acquire ? ocl.gl_objects_acquire(nullptr, nullptr) : ocl.gl_objects_release(nullptr, nullptr);
        const char* message = acquire ? "QVK_OPENCL::c_opencl::gl_objects_acquire() enqueueAcquireGLObjects : "
                                      : "QVK_OPENCL::c_opencl::gl_objects_release() enqueueReleaseGLObjects : ";
        // Either outcome passes, but the message has to appear exactly when the call fails.
        EXPECT_EQ(lines.has(message), !done) << acquire;
    }
}

// Ping-pong: a run takes two buffers and one 32-bit value; the side chooses
// which buffer is read and which written. Four runs alternate the sides and
// the numbers follow; a run the queue refuses keeps the refusal in the run.
TEST_F(ClProgramTest, TwoBuffersAndAValueAlternateSides)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    std::string main_path = write("ping_pong.cl",
                                  "__kernel void ping_pong(__global const int* from, __global int* to, int add)\n"
                                  "{\n"
                                  "    int i = get_global_id(0);\n"
                                  "    to[i] = from[i] * 2 + add;\n"
                                  "}\n");
    ASSERT_TRUE(ocl.program_load(o_str(main_path.c_str()), o_str("")));
    const int n = 64;
    cl::Buffer sides[2] = {ocl.buffer_create(CL_MEM_READ_WRITE, sizeof(cl_int) * n, nullptr),
                           ocl.buffer_create(CL_MEM_READ_WRITE, sizeof(cl_int) * n, nullptr)};
    std::vector<cl_int> values(n);
    for (int i = 0; i < n; i++)
        values[i] = i;
    ASSERT_TRUE(ocl.buffer_write(sides[0], sizeof(cl_int) * n, values.data(), nullptr));
    const o_str name("ping_pong");
    // The local sizes 8 and 16 both divide 64, and the null ranges leave the choice to OpenCL, so
    // all four runs are accepted.
    const struct {
        cl::NDRange local;
        cl_int add;
    } runs[] = {{cl::NullRange, 1}, {cl::NDRange(8), -3}, {cl::NullRange, 5}, {cl::NDRange(16), 0}};
    int side = 0;
    for (const auto& r : runs) {
        std::unique_ptr<QVK_OPENCL::cl_run> run = ocl.kernel_get(name, cl::NDRange(n), r.local);
        ASSERT_NE(run, nullptr);
        // The arguments go in the kernel's order: the side to read, the side to write, the value.
        // With two sides, 1 - side is the other one.
        cl::Event event = (*run)(sides[side], sides[1 - side], r.add);
        ASSERT_EQ(run->error, CL_SUCCESS) << cl_error_name(run->error);
        event.wait();
        // The same step on the host, which gives the expected numbers. Element 0 goes 0, 1, -1, 3,
        // 6, and element i ends at 16 * i + 6.
        for (cl_int& v : values)
            v = v * 2 + r.add;
        // After this flip, side names the buffer just written: the input of the next run and,
        // after the loop, the one to read back.
        side = 1 - side;
    }
    // Four runs end on the first side.
    std::vector<cl_int> out(n, 0);
    ASSERT_TRUE(ocl.buffer_read(sides[side], sizeof(cl_int) * n, out.data(), nullptr));
    EXPECT_EQ(out, values);

    // A work-group size that does not divide the range is refused.
    std::unique_ptr<QVK_OPENCL::cl_run> bad = ocl.kernel_get(name, cl::NDRange(n), cl::NDRange(7));
    ASSERT_NE(bad, nullptr);
    (*bad)(sides[0], sides[1], (cl_int)0);
    EXPECT_NE(bad->error, CL_SUCCESS);
}

// OpenCL platforms, devices and context: error and type names, the platform
// preference indices and choice, the platform listing and report, setup on
// PoCL's CPU devices and its failure paths.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "gol/cl/cl_test_support.h"
#include "gol/cl/cl_platform.h"
#include "gol/core/gol_settings.h"

using QVK_OPENCL::c_opencl;

namespace {

// Keeps the process-wide preference indices and restores them.
struct prefs_scope {
    // The member initialisers run before the constructor body, so the old values are saved before
    // the body overwrites them.
    INT32 nvidia = QVK_OPENCL::platform_nvidia_first;
    INT32 gpu_first = QVK_OPENCL::platform_gpu_first;
    INT32 gpu_second = QVK_OPENCL::platform_gpu_second;
    prefs_scope()
    {
        // -1 stands for no platform noted yet. Starting each test from it keeps the result
        // independent of the platforms that an earlier listing found on this machine.
        QVK_OPENCL::platform_nvidia_first = -1;
        QVK_OPENCL::platform_gpu_first = -1;
        QVK_OPENCL::platform_gpu_second = -1;
    }
    // Restoring in the destructor also covers a test that returns early through a failed ASSERT or
    // a skip.
    ~prefs_scope()
    {
        QVK_OPENCL::platform_nvidia_first = nvidia;
        QVK_OPENCL::platform_gpu_first = gpu_first;
        QVK_OPENCL::platform_gpu_second = gpu_second;
    }
};

// The number of devices of a type on platform 0.
size_t device_count(cl_device_type type)
{
    std::vector<cl::Device> devices;
    // The empty check has to come first, because indexing an empty vector is undefined. OpenCL
    // reports a type without devices as an error, so that case and a failed query both count as 0.
    if (QVK_OPENCL::platform_list.empty() || QVK_OPENCL::platform_list[0].getDevices(type, &devices) != CL_SUCCESS)
        return 0;
    return devices.size();
}

}  // namespace

TEST(ClErrorName, KnownAndUnknownCodes)
{
    struct row {
        cl_int code;
        const char* name;
    };
    // The rows sit on the edges of the named ranges: -12 is named and -13 is not, -29 is not and
    // -30 is, -64 is named and -65 is not. Zero and positive codes take the unknown text too.
    const row rows[] = {
        {0, "unknown error code : 0"},
        {-30, "CL_INVALID_VALUE"},
        {-1, "CL_DEVICE_NOT_FOUND"},
        {-12, "CL_MAP_FAILURE"},
        {-11, "CL_BUILD_PROGRAM_FAILURE"},
        {-13, "unknown error code : -13"},
        {-29, "unknown error code : -29"},
        {-46, "CL_INVALID_KERNEL_NAME"},
        {-60, "CL_INVALID_GL_OBJECT"},
        {-64, "CL_INVALID_PROPERTY"},
        {-65, "unknown error code : -65"},
        {-1001, "unknown error code : -1001"},
        {5, "unknown error code : 5"},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(cl_error_name(r.code), r.name) << r.code;
    }
}

TEST(ClErrorName, UnknownCodesShareOneBuffer)
{
    const char* first = cl_error_name(7);
    EXPECT_STREQ(first, "unknown error code : 7");
    const char* second = cl_error_name(8);
    // This compares the pointers, not the text. A caller that needs the text of an unknown code
    // must copy it before asking for another one, as the next check shows: first now reads as code
    // 8.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "unknown error code : 8");
    // A known name does not touch the buffer.
    cl_error_name(-30);
    EXPECT_STREQ(first, "unknown error code : 8");
}

TEST(ClDeviceTypeName, SingleBitsAllAndMixed)
{
    struct row {
        cl_device_type type;
        const char* name;
    };
    // The type is a bit field, but a name is given only for an exact match. GPU with the DEFAULT
    // bit added is therefore mixed, and so is 0, which has no bit set.
    const row rows[] = {
        {CL_DEVICE_TYPE_DEFAULT, "CL_DEVICE_TYPE_DEFAULT"},
        {CL_DEVICE_TYPE_CPU, "CL_DEVICE_TYPE_CPU"},
        {CL_DEVICE_TYPE_GPU, "CL_DEVICE_TYPE_GPU"},
        {CL_DEVICE_TYPE_ACCELERATOR, "CL_DEVICE_TYPE_ACCELERATOR"},
        {CL_DEVICE_TYPE_ALL, "CL_DEVICE_TYPE_ALL"},
        {CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_DEFAULT, "TYPE_MIXED"},
        {CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_GPU, "TYPE_MIXED"},
        {0, "TYPE_MIXED"},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(cl_device_type_name(r.type), r.name) << r.type;
    }
}

TEST(ClPlatformPrefs, NvidiaGpuOnSecondPlatformIsChosen)
{
    prefs_scope scope;
    // Each note describes one device: its platform index, its type and its vendor. The notes only
    // fill the shared indices, and platform_choose() reads them later.
    QVK_OPENCL::platform_prefs_note(0, CL_DEVICE_TYPE_CPU, "Intel(R) Corporation");
    QVK_OPENCL::platform_prefs_note(1, CL_DEVICE_TYPE_GPU, "NVIDIA Corporation");
    EXPECT_EQ(QVK_OPENCL::platform_nvidia_first, 1);
    EXPECT_EQ(QVK_OPENCL::platform_gpu_first, 1);
    EXPECT_EQ(QVK_OPENCL::platform_gpu_second, -1);
    print_probe probe;
    // An index of -1 names no platform, so the noted preferences decide. Of the two platforms,
    // number 1 wins as the NVIDIA one.
    EXPECT_EQ(QVK_OPENCL::platform_choose(-1, 2), 1);
    EXPECT_TRUE(probe.has("# OPENCL : forcing to first nvida platform 1"));
}

TEST(ClPlatformPrefs, TwoGpusOnOnePlatform)
{
    prefs_scope scope;
    QVK_OPENCL::platform_prefs_note(0, CL_DEVICE_TYPE_GPU, "Advanced Micro Devices, Inc.");
    QVK_OPENCL::platform_prefs_note(0, CL_DEVICE_TYPE_GPU, "Advanced Micro Devices, Inc.");
    EXPECT_EQ(QVK_OPENCL::platform_gpu_first, 0);
    // The second index belongs to the second GPU device, not to a second platform. Two GPUs on
    // platform 0 therefore set both indices to 0.
    EXPECT_EQ(QVK_OPENCL::platform_gpu_second, 0);
    EXPECT_EQ(QVK_OPENCL::platform_nvidia_first, -1);
}

TEST(ClPlatformPrefs, MixedTypeIsNoGpuAndVendorIsCaseBlind)
{
    prefs_scope scope;
    // The GPU test compares the whole type, so an extra DEFAULT bit is enough to fail it. The
    // vendor is judged apart from the type, which is why platform 0 still becomes the NVIDIA one.
    QVK_OPENCL::platform_prefs_note(0, CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_DEFAULT, "nViDiA");
    EXPECT_EQ(QVK_OPENCL::platform_gpu_first, -1);
    EXPECT_EQ(QVK_OPENCL::platform_nvidia_first, 0);
    // The first NVIDIA platform stays the first.
    QVK_OPENCL::platform_prefs_note(2, CL_DEVICE_TYPE_GPU, "NVIDIA");
    EXPECT_EQ(QVK_OPENCL::platform_nvidia_first, 0);
    EXPECT_EQ(QVK_OPENCL::platform_gpu_first, 2);
    // A null vendor must be accepted. The device is a CPU, so it does not fill the free second GPU
    // index either.
    QVK_OPENCL::platform_prefs_note(3, CL_DEVICE_TYPE_CPU, nullptr);
    EXPECT_EQ(QVK_OPENCL::platform_gpu_second, -1);
}

TEST(ClPlatformPrefs, ChoiceOrder)
{
    struct row {
        INT32 nvidia, gpu_first, gpu_second;
        INT32 index, count;
        INT32 chosen;
        const char* line;  // null: no forcing line
    };
    // An index from 0 to count - 1 is taken as it is, even against the preferences: index 1 of 3
    // stays 1 although NVIDIA is at 2. Otherwise the order is NVIDIA, second GPU, first GPU,
    // platform 0. Index 3 of 3 is just out of range, so with GPUs at 1 and 2 the choice is 2.
    const row rows[] = {
        {-1, -1, -1, 0, 3, 0, nullptr},
        {-1, -1, -1, 2, 3, 2, nullptr},
        {2, 1, 0, 1, 3, 1, nullptr},
        {2, 1, 0, -1, 3, 2, "forcing to first nvida platform 2"},
        {-1, 1, 2, 3, 3, 2, "forcing to second platform with a GPU device 2"},
        {-1, 1, -1, -5, 3, 1, "forcing to first platform with a GPU device 1"},
        {-1, -1, -1, 7, 3, 0, "forcing to first platform"},
    };
    for (const row& r : rows) {
        // A new scope for each row undoes the assignments below before the next row starts.
        prefs_scope scope;
        QVK_OPENCL::platform_nvidia_first = r.nvidia;
        QVK_OPENCL::platform_gpu_first = r.gpu_first;
        QVK_OPENCL::platform_gpu_second = r.gpu_second;
        print_probe probe;
        EXPECT_EQ(QVK_OPENCL::platform_choose(r.index, r.count), r.chosen) << r.index;
        if (r.line) {
            EXPECT_TRUE(probe.has(std::string("# OPENCL : ") + r.line)) << r.line;
        } else {
            EXPECT_FALSE(probe.has("forcing to")) << r.index;
        }
    }
}

TEST(ClPrints, FourLevels)
{
    print_probe probe;
    QVK_OPENCL::print_0("a %d", 0);
    QVK_OPENCL::print_1("b %d", 1);
    QVK_OPENCL::print_2("c %d", 2);
    QVK_OPENCL::print_3("d %d", 3);
    // A null format is not formatted but answered with a line of its own, so five lines are
    // expected from the five calls.
    QVK_OPENCL::print_0(nullptr);
    std::vector<std::string> lines = probe.lines();
    // This has to be an ASSERT, since the checks below index the vector up to 4.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "# OPENCL : a 0");
    // The levels differ only in the indent after the colon. The later tests search for text with
    // these prefixes, so a change of indent breaks them as well.
    EXPECT_EQ(lines[1], "# OPENCL :    b 1");
    EXPECT_EQ(lines[2], "# OPENCL :\tc 2");
    EXPECT_EQ(lines[3], "# OPENCL :\t    d 3");
    EXPECT_EQ(lines[4], "# OPENCL : HUH !!!! got a null string");
}

TEST(ClInit, ListsPlatformsAndDevicesOnce)
{
    CL_PLATFORM_OR_SKIP();
    EXPECT_TRUE(QVK_OPENCL::initialised);
    EXPECT_GE(QVK_OPENCL::platform_list.size(), 1u);
    // The listing is capped at CL_LIST_NB_MAX, which is why the device counts in other tests are
    // cut to the same limit.
    EXPECT_LE(QVK_OPENCL::platform_list.size(), (size_t)QVK_OPENCL::CL_LIST_NB_MAX);
    // The probe starts after the first listing, so it sees only what the repeated init() prints.
    // With initialised set, that call must not list again.
    print_probe probe;
    c_opencl::init();
    EXPECT_FALSE(probe.has("Use STATIC LINKED lib"));
    EXPECT_FALSE(probe.has("Number of platforms"));
}

TEST(ClInit, ReportNamesPlatformsDevicesAndLimits)
{
    CL_PLATFORM_OR_SKIP();
    // List again, as at the start of a run.
    std::vector<cl::Platform> kept = QVK_OPENCL::platform_list;
    // Whatever the new listing writes to the preference indices is undone at the end of the test.
    prefs_scope scope;
    // Clearing the flag is what makes init() list again. The list is emptied with it, so the size
    // read below comes from this listing alone.
    QVK_OPENCL::initialised = false;
    QVK_OPENCL::platform_list.clear();
    print_probe probe;
    c_opencl::init();
    ASSERT_TRUE(QVK_OPENCL::initialised);
    EXPECT_TRUE(probe.has("# Good NewS ---> Use STATIC LINKED lib : OpenCL"));
    const size_t platforms = QVK_OPENCL::platform_list.size();
    EXPECT_TRUE(probe.has("# OPENCL : Number of platforms : " + std::to_string(platforms)));
    const cl::Platform& first = QVK_OPENCL::platform_list[0];
    EXPECT_TRUE(probe.has("# OPENCL : Platform index 0 : ____"));
    EXPECT_TRUE(probe.has("# OPENCL : Platform Name : " + first.getInfo<CL_PLATFORM_NAME>()));
    EXPECT_TRUE(probe.has("# OPENCL : Platform Version : " + first.getInfo<CL_PLATFORM_VERSION>()));
    EXPECT_TRUE(probe.has("# OPENCL :    Extensions : "));
    // The report stops at the cap, so the expected number is the smaller of the real count and
    // CL_LIST_NB_MAX.
    size_t devices = std::min(device_count(CL_DEVICE_TYPE_ALL), (size_t)QVK_OPENCL::CL_LIST_NB_MAX);
    EXPECT_TRUE(probe.has("# OPENCL :    Number of devices : " + std::to_string(devices)));
    for (size_t d = 0; d < devices; d++) {
        EXPECT_TRUE(probe.has("# OPENCL :\tDevice index : " + std::to_string(d) + " ____"));
    }
    if (devices > 0) {
        std::vector<cl::Device> list;
        first.getDevices(CL_DEVICE_TYPE_ALL, &list);
        const cl::Device& device = list[0];
        EXPECT_TRUE(probe.has("# OPENCL :\t    Name : " + device.getInfo<CL_DEVICE_NAME>()));
        EXPECT_TRUE(probe.has(std::string("# OPENCL :\t    Type : ") +
                              cl_device_type_name(device.getInfo<CL_DEVICE_TYPE>())));
        EXPECT_TRUE(probe.has("# OPENCL :\tMax compute units : " +
                              std::to_string(device.getInfo<CL_DEVICE_MAX_COMPUTE_UNITS>())));
        EXPECT_TRUE(probe.has("# OPENCL :\tMax work group size : ll" +
                              std::to_string(device.getInfo<CL_DEVICE_MAX_WORK_GROUP_SIZE>())));
        // For these entries only the label is checked, because the value depends on the device.
        EXPECT_TRUE(probe.has("# OPENCL :\t    double : "));
        EXPECT_TRUE(probe.has("# OPENCL :\tImage support : "));
        EXPECT_TRUE(probe.has("# OPENCL :\t    IEEE754-2008 fused multiply-add : "));
    }
    // Later tests go on with the handles they would have had without this one.
    QVK_OPENCL::platform_list = kept;
}

TEST(ClInit, ForgottenListingIsTriedAgain)
{
    // A run whose listing failed lists again at the next call.
    CL_PLATFORM_OR_SKIP();
    std::vector<cl::Platform> kept = QVK_OPENCL::platform_list;
    prefs_scope scope;
    QVK_OPENCL::initialised = false;
    QVK_OPENCL::platform_list.clear();
    c_opencl::init();
    EXPECT_TRUE(QVK_OPENCL::initialised);
    // Equal sizes show that the second listing found the same number of platforms and added none
    // twice.
    EXPECT_EQ(QVK_OPENCL::platform_list.size(), kept.size());
}

TEST(ClSetup, NoPlatform)
{
    std::vector<cl::Platform> kept = QVK_OPENCL::platform_list;
    // Only the list is emptied. Clearing initialised as well would let a later init() fill the
    // list again and hide the path under test.
    QVK_OPENCL::platform_list.clear();
    cl_test::expect_no_platform_path();
    QVK_OPENCL::platform_list = kept;
}

TEST(ClSetup, CpuDevicesGiveAReadyInstance)
{
    c_opencl ocl;
    CL_PLATFORM_OR_SKIP();
    print_probe probe;
    // The checks below read devices[0] and the chosen device, so a failed setup has to end the
    // test here.
    ASSERT_TRUE(cl_test::setup_cpu(ocl)) << "no CPU device on platform 0";
    EXPECT_TRUE(probe.has("# OPENCL : ------------------------- setting up c_opencl"));
    EXPECT_TRUE(probe.has("# OPENCL :    selecting platform 0 (" +
                          QVK_OPENCL::platform_list[0].getInfo<CL_PLATFORM_NAME>() + ")"));
    EXPECT_TRUE(probe.has("# OPENCL :    trying to create OpenCl context of type CL_DEVICE_TYPE_CPU"));
    EXPECT_TRUE(probe.has("# OPENCL :\t prop :\t0x1084\t:\t0x"));
    EXPECT_TRUE(probe.has("# OPENCL :    created OpenCL context"));
    EXPECT_TRUE(probe.has("# OPENCL :    Device type CPU index 0"));
    EXPECT_TRUE(probe.has("# OPENCL : ------------------------- queue created"));
    EXPECT_FALSE(probe.has("using GL context"));
    EXPECT_EQ(ocl.devices.size(), std::min(device_count(CL_DEVICE_TYPE_CPU), (size_t)QVK_OPENCL::CL_LIST_NB_MAX));
    EXPECT_NE(ocl.queue(), nullptr);
    EXPECT_NE(ocl.context(), nullptr);
    // The call operator of the cl wrappers gives the raw handle, so this checks that the chosen
    // device is the very one at index 0 and not merely one with an equal name.
    EXPECT_EQ(ocl.device(), ocl.devices[0]());
    EXPECT_FALSE(ocl.context_shares_gl);
    // Comparing as C strings ignores anything after the first null character, which a string
    // returned by getInfo may carry.
    EXPECT_STREQ(ocl.device_name.c_str(), ocl.device.getInfo<CL_DEVICE_NAME>().c_str());
    EXPECT_STREQ(ocl.device_version.c_str(), ocl.device.getInfo<CL_DEVICE_VERSION>().c_str());
    EXPECT_STREQ(ocl.platform_name.c_str(), QVK_OPENCL::platform_list[0].getInfo<CL_PLATFORM_NAME>().c_str());
    EXPECT_TRUE(probe.has("# OPENCL :\tName : " + std::string(ocl.device_name.c_str())));
    // device_shares_gl tells what the device offers, while context_shares_gl tells what this
    // context uses. The first follows the extension list and may be true here, the second stays
    // false.
    bool sharing = std::string(ocl.device_extensions.c_str()).find("cl_khr_gl_sharing") != std::string::npos;
    EXPECT_EQ(ocl.device_shares_gl, sharing);
    if (!sharing) {
        EXPECT_TRUE(probe.has("# Bad NewS ---> OpenCL Extension not found cl_khr_gl_sharing"));
    }
}

TEST(ClSetup, DeviceIndexOutsideTheContext)
{
    CL_PLATFORM_OR_SKIP();
    const size_t count = std::min(device_count(CL_DEVICE_TYPE_CPU), (size_t)QVK_OPENCL::CL_LIST_NB_MAX);
    if (count == 0)
        GTEST_SKIP() << "no CPU device";
    // The values are the first index past the end, one further out and a negative one. With one
    // CPU device these are 1, 4 and -1.
    for (INT32 index : {(INT32)count, (INT32)count + 3, -1}) {
        c_opencl ocl;
        print_probe probe;
        // The arguments are platform index, device type code, device index and GL sharing. Code 1
        // asks for CPU devices.
        ocl.setup(0, 1, index, false);
        char line[128];
        std::snprintf(line, sizeof line, "OpenCL : asking for device %d but only %d device(s) exist", index,
                      (int)count);
        EXPECT_TRUE(probe.has(line)) << line;
        EXPECT_FALSE(ocl.ready);
        // The device is picked after the context is built and before the queue is created, so a
        // bad index leaves a context but no queue.
        EXPECT_EQ(ocl.queue(), nullptr);
        // What was built up to the failing step stays.
        EXPECT_NE(ocl.context(), nullptr);
    }
}

TEST(ClSetup, FailedSetupAfterAGoodOneIsNotReady)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    ASSERT_TRUE(ocl.ready);
    // Without this the flag could already be false, and the check below would pass even if setup()
    // never cleared it.
    ocl.device_shares_gl = true;  // as a device with GL sharing would leave it
    // The index 99 has to lie beyond the devices of the context for this setup to fail.
    ocl.setup(0, 1, 99, false);
    EXPECT_FALSE(ocl.ready);
    EXPECT_FALSE(ocl.device_shares_gl);
    EXPECT_FALSE(ocl.context_shares_gl);
    // The queue of the good setup must be dropped, or a caller could go on using it after the
    // failure.
    EXPECT_EQ(ocl.queue(), nullptr);
    // And a good one after it is ready again.
    EXPECT_TRUE(cl_test::setup_cpu(ocl));
}

TEST(ClSetup, DestroyedInstanceLeavesThePlatformsToOthers)
{
    CL_PLATFORM_OR_SKIP();
    const size_t platforms = QVK_OPENCL::platform_list.size();
    {
        // The inner block ends the life of the first instance. The platform list is shared by all
        // instances, so its destructor must not empty it.
        c_opencl first;
        cl_test::setup_cpu(first);
    }
    EXPECT_EQ(QVK_OPENCL::platform_list.size(), platforms);
    c_opencl second;
    print_probe probe;
    EXPECT_TRUE(cl_test::setup_cpu(second));
    EXPECT_FALSE(probe.has("No platform."));
}

TEST(ClSetup, PlatformIndexOutOfRangeIsChosen)
{
    CL_PLATFORM_OR_SKIP();
    prefs_scope scope;  // no NVIDIA or GPU platform known
    // These are the nearest bad indices on both sides. With one platform they are -1 and 1.
    for (INT32 index : {-1, (INT32)QVK_OPENCL::platform_list.size()}) {
        c_opencl ocl;
        print_probe probe;
        ocl.setup(index, 1, 0, false);
        EXPECT_TRUE(probe.has("# OPENCL : forcing to first platform")) << index;
        EXPECT_TRUE(probe.has("selecting platform 0 (")) << index;
    }
}

TEST(ClSetup, DeviceTypeCodes)
{
    CL_PLATFORM_OR_SKIP();
    struct row {
        INT32 code;
        const char* type_name;
        const char* word;
    };
    // The code selects the type passed to the context and the word used in the report separately:
    // code 4 requests the default type but is reported as All. Codes without a meaning of their
    // own, such as 9 and -2, act like 0.
    const row rows[] = {
        {0, "CL_DEVICE_TYPE_DEFAULT", "Default"},
        {1, "CL_DEVICE_TYPE_CPU", "CPU"},
        {4, "CL_DEVICE_TYPE_DEFAULT", "All"},
        {9, "CL_DEVICE_TYPE_DEFAULT", "Default"},
        {-2, "CL_DEVICE_TYPE_DEFAULT", "Default"},
    };
    for (const row& r : rows) {
        c_opencl ocl;
        print_probe probe;
        ocl.setup(0, r.code, 0, false);
        EXPECT_TRUE(probe.has(std::string("trying to create OpenCl context of type ") + r.type_name)) << r.code;
        // The device line is only expected once setup has succeeded, since a machine may have no
        // device for a code.
        if (ocl.ready) {
            EXPECT_TRUE(probe.has(std::string("# OPENCL :    Device type ") + r.word + " index 0")) << r.code;
        }
    }
}

TEST(ClSetup, GlSharingAsksForAGpu)
{
    CL_PLATFORM_OR_SKIP();
    c_opencl ocl;
    print_probe probe;
    // Code 1 would ask for a CPU, but GL sharing overrides it and the context is requested for a
    // GPU.
    ocl.setup(0, 1, 0, true);
    EXPECT_TRUE(probe.has("# OPENCL :    trying to create OpenCl context with OpenGl Interop of type CL_DEVICE_TYPE_GPU"));
    // CL_GL_CONTEXT_KHR and CL_GLX_DISPLAY_KHR follow the platform.
    EXPECT_TRUE(probe.has("# OPENCL :\t prop :\t0x2008\t:\t0x"));
    EXPECT_TRUE(probe.has("# OPENCL :\t prop :\t0x200a\t:\t0x"));
    // Only the case without a GPU has a sure outcome: the context cannot be created. With a GPU,
    // success also depends on a current GL context, so nothing more is checked.
    if (device_count(CL_DEVICE_TYPE_GPU) == 0) {
        EXPECT_TRUE(probe.has("QVK_OPENCL::c_opencl::setup() OpenCL : error getting context : "));
        EXPECT_FALSE(ocl.ready);
        EXPECT_FALSE(ocl.context_shares_gl);
    }
}

TEST(ClSetup, ImageFormatsWhenAsked)
{
    c_opencl ocl;
    CL_PLATFORM_OR_SKIP();
    bool kept = GOL::opencl_image_format_verbose;
    GOL::opencl_image_format_verbose = true;
    print_probe probe;
    bool ready = cl_test::setup_cpu(ocl);
    // The flag is shared by the whole process, so it is put back before the skip below can leave
    // the test.
    GOL::opencl_image_format_verbose = kept;
    if (!ready)
        GTEST_SKIP() << "no CPU device";
    bool images = ocl.device.getInfo<CL_DEVICE_IMAGE_SUPPORT>() != CL_FALSE;
    std::vector<cl::ImageFormat> formats;
    // The count below only matches if this query uses the same access flag and image type as the
    // one made during setup.
    ocl.context.getSupportedImageFormats(CL_MEM_READ_ONLY, CL_MEM_OBJECT_IMAGE2D, &formats);
    EXPECT_TRUE(probe.has("# OPENCL : supported image format are ") ||
                probe.has("could not read texture supported formats"));
    if (images && !formats.empty()) {
        EXPECT_EQ(probe.count("# OPENCL :    CL_"), (int)formats.size());
        bool rgba8 = false;
        for (const cl::ImageFormat& f : formats)
            rgba8 = rgba8 || (f.image_channel_order == CL_RGBA && f.image_channel_data_type == CL_UNORM_INT8);
        // The format is looked for in the report only if the device offers it, so a device without
        // it does not fail the test.
        if (rgba8) {
            EXPECT_TRUE(probe.has("# OPENCL :    CL_RGBA\tCL_UNORM_INT8"));
        }
    }
}

TEST(ClSetup, ReleaseAllEmptiesTheInstance)
{
    c_opencl ocl;
    CL_READY_OR_SKIP(ocl);
    ocl.release_all();
    EXPECT_EQ(ocl.queue(), nullptr);
    EXPECT_EQ(ocl.context(), nullptr);
    EXPECT_EQ(ocl.device(), nullptr);
    EXPECT_TRUE(ocl.devices.empty());
    EXPECT_TRUE(ocl.kernels.empty());
    EXPECT_EQ(ocl.kernel_current(), nullptr);
    // Releasing again does nothing.
    print_probe probe;
    // The probe was created after the first release, so it records this call alone, which must
    // print nothing and cope with handles that are already null.
    ocl.release_all();
    EXPECT_TRUE(probe.quiet());
}

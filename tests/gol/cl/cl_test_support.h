#pragma once
// OpenCL in tests: PoCL is the CPU platform. Two CPU devices are asked of it
// (unless the environment already chooses), so that device lists and device
// indices can be tested. Without any platform, or without a CPU device,
// the tests check the failure path that setup takes and skip the rest.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "gol/cl/cl_platform.h"

namespace cl_test {

// Before the first OpenCL call of the process.
inline bool pocl_devices_env = [] {
    setenv("POCL_DEVICES", "pthread pthread", 0);
    return true;
}();

// Lists the platforms (once per process, as the program does).
inline bool platform_found()
{
    QVK_OPENCL::c_opencl::init();
    return QVK_OPENCL::opencl_available && !QVK_OPENCL::platform_list.empty();
}

// The failure path of setup without a platform.
inline void expect_no_platform_path()
{
    print_probe probe;
    QVK_OPENCL::c_opencl ocl;
    ocl.setup(-1, 1, 0, false);
    EXPECT_TRUE(probe.has("QVK_OPENCL::c_opencl::setup() : No platform."));
    EXPECT_FALSE(ocl.ready);
}

// Sets `ocl` up on platform 0 for CPU devices; true when ready. When it is not,
// the failure was reported with its message.
inline bool setup_cpu(QVK_OPENCL::c_opencl& ocl, INT32 device_index = 0)
{
    print_probe probe;
    ocl.setup(0, 1, device_index, false);
    if (!ocl.ready) {
        EXPECT_TRUE(probe.has("OpenCL : error getting context") || probe.has("OpenCL : no device available") ||
                    probe.has("OpenCL : asking for device"));
    }
    return ocl.ready;
}

}  // namespace cl_test

// Skips the test after checking the no-platform path when OpenCL has no
// platform on this machine.
#define CL_PLATFORM_OR_SKIP()                                                        \
    if (!cl_test::platform_found()) {                                                \
        cl_test::expect_no_platform_path();                                          \
        GTEST_SKIP() << "no OpenCL platform: the no-platform failure path was checked"; \
    }

// Sets `ocl` up on a CPU device, or skips after checking the failure path.
#define CL_READY_OR_SKIP(ocl)                                                          \
    CL_PLATFORM_OR_SKIP();                                                            \
    if (!cl_test::setup_cpu(ocl)) {                                                    \
        GTEST_SKIP() << "no OpenCL CPU device: the setup failure path was checked";  \
    }

// The image library's start and per-frame settings within one process
// (OpenCL stays disallowed here: the device choice is made once a process,
// the end-to-end cases try it): the optimised-code switch, the print
// request, the CUDA section, and the error lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>
#include <opencv2/core.hpp>

#include "base/print_probe.h"
#include "bdd/image/opencv_settings.h"

namespace {

// The settings as the image master starts them, put back after each case.
class OpenCvSettings : public ::testing::Test {
protected:
    void TearDown() override
    {
        opencv_opencl_device_wanted.clear();
        opencv_start_with_cuda = false;
        opencv_print_info_trig = false;
        opencv_use_ipp = true;
        opencv_opencl_allow = false;
        opencv_cuda_device_nb = 0;
        opencv_cuda_device_asked = 0;
        opencv_cuda_device_used = 0;
        opencv_cuda_allow = true;
        opencv_cuda_use = false;
        cv::redirectError(nullptr);
        cv::setUseOptimized(true);
    }
};

}  // namespace

TEST_F(OpenCvSettings, StartThenFrames)
{
    opencv_opencl_device_wanted.clear();
    setenv("OPENCV_OPENCL_DEVICE", "stale", 1);
    print_probe probe;
    opencv_init();
    EXPECT_EQ(1, probe.count("Loading and plugging Intel Integrated Performance Primitives DLL"));
    EXPECT_EQ(nullptr, std::getenv("OPENCV_OPENCL_DEVICE")) << "an empty preference removes the variable";
    EXPECT_EQ(CV_VERSION_MAJOR, opencv_version_major);
    EXPECT_EQ(CV_VERSION_MINOR, opencv_version_minor);
    EXPECT_EQ(1, probe.count("OpenCV dynamic libraries loaded for Quorvel are version"));
    EXPECT_EQ(1, probe.count("OpenCV : opencv_start_with_cuda set to OFF forcing 0 CUDA device"));
    EXPECT_EQ(1, probe.count("OpenCV version wanted at Quorvel build is 4100 / 4.10.0 with CUDA"));
    EXPECT_EQ(1, probe.count("OpenCV includes used for Quorvel build are      version 4.10 rev 0 "));
    EXPECT_FALSE(opencv_opencl_use);
    EXPECT_FALSE(opencv_cuda_use) << "no device, whatever opencv_cuda_allow says";
    EXPECT_EQ(0, opencv_cuda_device_nb);

    // Frames without a change call nothing and print nothing.
    print_probe quiet;
    opencv_update();
    opencv_update();
    EXPECT_TRUE(quiet.quiet());
    // The optimised code off, then on again: one line each.
    opencv_use_ipp = false;
    opencv_update();
    EXPECT_EQ(1, quiet.count("Unplugging Intel Integrated Performance Primitives DLL"));
    EXPECT_FALSE(cv::useOptimized());
    opencv_update();
    EXPECT_EQ(1, quiet.count("Unplugging"));
    opencv_use_ipp = true;
    opencv_update();
    EXPECT_TRUE(cv::useOptimized());

    // The print request: once, then off.
    print_probe request;
    opencv_print_info_trig = true;
    opencv_update();
    opencv_update();
    EXPECT_FALSE(opencv_print_info_trig);
    EXPECT_EQ(1, request.count("OpenCV dynamic libraries loaded for Quorvel are version"));
    EXPECT_EQ(1, request.count("OpenCV and CUDA : Begin --------------------"));
    EXPECT_EQ(1, request.count("OpenCV and CUDA : End ----------------------"));
}

TEST_F(OpenCvSettings, CudaAskedOfALibraryWithout)
{
    opencv_start_with_cuda = true;
    opencv_cuda_allow = true;
    opencv_cuda_device_asked = 5;
    print_probe probe;
    opencv_cuda_start();
    EXPECT_TRUE(probe.has("OpenCV : was compiled without CUDA support"));
    EXPECT_FALSE(probe.has("forcing 0 CUDA device"));
    EXPECT_EQ(0, opencv_cuda_device_nb);
    opencv_update();
    EXPECT_FALSE(opencv_cuda_use);
}

TEST_F(OpenCvSettings, ErrorLines)
{
    opencv_init();
    print_probe probe;
    bool thrown = false;
    try {
        cv::Mat a(2, 2, CV_8UC1), b(3, 3, CV_8UC1), c;
        cv::add(a, b, c);
    } catch (const cv::Exception&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown) << "the callback only logs";
    EXPECT_TRUE(probe.has("OPENCV : in fn ")) << "the function, file and line";
    EXPECT_TRUE(probe.has(" at line "));
    EXPECT_EQ(0, opencv_error_callback(0, "f", "text", "file.cpp", 7, nullptr));
    EXPECT_TRUE(probe.has("OPENCV : in fn f in file file.cpp at line 7"));
    EXPECT_TRUE(probe.has("\ttext"));
}

// The OpenCL warm-up begun and ended, a child made by fork gets through the
// library's start. The child has no warm-up thread: the stack its copied
// record points to is free memory there, taken by the next thread the child
// makes. The child ends with _exit: the other libraries' own exit handlers
// would meet the same kind of copied threads (the parent's pools).
void child_makes_threads_then_starts()
{
    std::vector<std::thread> pool;
    for (int i = 0; i < 8; ++i)
        pool.emplace_back([] {});
    for (std::thread& t : pool)
        t.join();
    opencv_init();
    _exit(0);
}

TEST_F(OpenCvSettings, AWarmUpBegunLeavesAForkedChildFreeToExit)
{
    opencv_opencl_warm_up_begin();
    opencv_opencl_warm_up_begin();  // a second call does nothing
    // Forked once the warm-up is over (its thread ended, not yet joined):
    // a child copied in the middle of it would hold the runtime's half-made
    // state.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (opencv_opencl_warm_up_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(opencv_opencl_warm_up_running());
    EXPECT_EXIT(child_makes_threads_then_starts(), ::testing::ExitedWithCode(0), "");
    opencv_init();
}

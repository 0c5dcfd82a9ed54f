// The image library's start and its per-frame follow-up of the image
// master's "OpenCV..." settings. View thread only (the error callback
// excepted: it only prints, from any thread).
#include "bdd/image/opencv_settings.h"

// The warm-up calls OpenCL 1.0 only; the version is named so that the
// headers do not say at every build which one they default to.
#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>
#include <opencv2/core/cuda.hpp>
#include <opencv2/core/ocl.hpp>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/print.h"

namespace {

// The version this program is written for, and its headers' version.
constexpr INT32 BUILD_VERSION = 4100;
constexpr const char* BUILD_VERSION_TEXT = "4.10.0 with CUDA";
constexpr INT32 HEADER_MAJOR = 4, HEADER_MINOR = 10, HEADER_REVISION = 0;

// The optimised-code state last applied (view thread).
bool ipp_applied = false;

const char* true_false(bool b)
{
    return b ? "True" : "False";
}

// The device variable for the library's OpenCL start: set to the wanted
// device, removed when none is wanted (an empty value would read as "any").
void set_opencl_device_variable()
{
    if (opencv_opencl_device_wanted.len > 0)
        setenv("OPENCV_OPENCL_DEVICE", opencv_opencl_device_wanted.c_str(), 1);
    else
        unsetenv("OPENCV_OPENCL_DEVICE");
}

// The smaller of the asked device and the last one, compared unsigned.
INT32 cuda_device_chosen()
{
    const UINT32 asked = static_cast<UINT32>(opencv_cuda_device_asked);
    const UINT32 last = static_cast<UINT32>(opencv_cuda_device_nb - 1);
    return static_cast<INT32>(asked < last ? asked : last);
}

// The OpenCL runtime's first start (the installable client driver loader
// reading its vendor list, each vendor's library opened, its devices
// listed), on a thread of its own while the start goes on. Joined before
// the library's own OpenCL start, and at exit when the start never got
// there, by the process that began it only: a child made by fork has no
// such thread, and the copy of its record can be neither joined nor let
// go there, so the child leaves it be.
struct opencl_warm_up_thread {
    std::thread* thread = nullptr;
    pid_t owner = 0;  // the process that began it
    std::atomic<bool> running{false};

    ~opencl_warm_up_thread() { join(); }
    void join()
    {
        if (thread == nullptr || owner != getpid())
            return;
        thread->join();
        delete thread;
        thread = nullptr;
    }
};

opencl_warm_up_thread opencl_warm_up;

void opencl_runtime_list()
{
    cl_uint count = 0;
    if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0)
        return;
    std::vector<cl_platform_id> platforms(count);
    if (clGetPlatformIDs(count, platforms.data(), nullptr) != CL_SUCCESS)
        return;
    for (cl_platform_id platform : platforms) {
        cl_uint devices = 0;
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &devices);
    }
}

void opencl_runtime_start()
{
    opencl_runtime_list();
    opencl_warm_up.running = false;
}

}  // namespace

void opencv_opencl_warm_up_begin()
{
    static bool begun = false;
    if (begun)
        return;
    begun = true;
    try {
        opencl_warm_up.running = true;
        opencl_warm_up.thread = new (std::nothrow) std::thread(opencl_runtime_start);
        opencl_warm_up.owner = getpid();
        if (opencl_warm_up.thread == nullptr)
            opencl_warm_up.running = false;
    } catch (const std::system_error&) {
        // No thread: the runtime starts in opencv_init as it would anyway.
        opencl_warm_up.running = false;
    }
}

bool opencv_opencl_warm_up_running()
{
    return opencl_warm_up.running;
}

int opencv_error_callback(int status, const char* function, const char* message, const char* file, int line,
                          void* user_data)
{
    (void)status;
    (void)user_data;
    print_error("OPENCV : in fn %.256s in file %.256s at line %d", function ? function : "",
                file ? file : "", line);
    print_error("\t%.4000s", message ? message : "");
    return 0;
}

const char* opencv_build_version_text()
{
    return BUILD_VERSION_TEXT;
}

const char* opencv_build_info_text()
{
    static std::string text;
    text = cv::getBuildInformation();
    return text.c_str();
}

void opencv_init()
{
    // The warm-up reads the environment: done before the device variable
    // is written.
    opencl_warm_up.join();
    cvSetErrMode(1);
    cvRedirectError(&opencv_error_callback, nullptr, nullptr);
    ipp_applied = !opencv_use_ipp;
    set_opencl_device_variable();
    opencv_version_major = cv::getVersionMajor();
    opencv_version_minor = cv::getVersionMinor();
    opencv_version_revision = cv::getVersionRevision();
    opencv_update();
    opencv_opencl_can = cv::ocl::haveOpenCL();
    opencv_print_info();
}

void opencv_update()
{
    if (opencv_use_ipp != ipp_applied) {
        ipp_applied = opencv_use_ipp;
        print_good_news(opencv_use_ipp ? "Loading and plugging Intel Integrated Performance Primitives DLL"
                                       : "Unplugging Intel Integrated Performance Primitives DLL");
        cvUseOptimized(opencv_use_ipp ? 1 : 0);
    }
    const bool wanted = opencv_opencl_can && opencv_opencl_allow;
    if (wanted != opencv_opencl_use) {
        cv::ocl::setUseOpenCL(wanted);
        opencv_opencl_use = cv::ocl::useOpenCL();
        if (opencv_opencl_use != wanted) {
            print_error("OPENCV Error OpenCL can is : %s, and use is : %s.", true_false(opencv_opencl_can),
                        true_false(opencv_opencl_use));
            if (wanted) {
                print_error("OPENCV forcing OpenCL can to false");
                opencv_opencl_can = false;
            }
        }
    }
    if (opencv_cuda_device_nb > 0 && cuda_device_chosen() != opencv_cuda_device_used)
        opencv_cuda_start();
    opencv_cuda_use = opencv_cuda_allow && opencv_cuda_device_nb > 0;
    if (opencv_print_info_trig) {
        opencv_print_info_trig = false;
        opencv_print_info();
    }
}

void opencv_print_info()
{
    print_good_news("OpenCV version wanted at Quorvel build is %d / %s", BUILD_VERSION, BUILD_VERSION_TEXT);
    print_good_news("OpenCV includes used for Quorvel build are      version %d.%d rev %d %s", HEADER_MAJOR,
                    HEADER_MINOR, HEADER_REVISION, "");
    print_good_news("OpenCV dynamic libraries loaded for Quorvel are version %d.%d rev %d", opencv_version_major,
                    opencv_version_minor, opencv_version_revision);
    print_good_news("OpenCV used library version : %s", opencv_build_info_text());
    opencv_cuda_start();
    opencv_opencl_info();
}

void opencv_cuda_start()
{
    opencv_cuda_device_nb = 0;
    print_newline();
    print_good_news("OpenCV and CUDA : Begin --------------------");
    if (opencv_start_with_cuda) {
        // The library is built without CUDA here: the count is 0.
        const INT32 count = cv::cuda::getCudaEnabledDeviceCount();
        opencv_cuda_device_nb = count < 1 ? 0 : count;
        if (count == -1) {
            print_good_news("OpenCV : CUDA driver is not installed or is incompatible.");
        } else if (count == 0) {
            print_good_news("OpenCV : was compiled without CUDA support");
        } else {
            print_good_news("OpenCV : %d CUDA devices :", opencv_cuda_device_nb);
            for (INT32 i = 0; i < opencv_cuda_device_nb; i++)
                cv::cuda::printShortCudaDeviceInfo(i);
        }
    } else {
        print_debug("OpenCV : opencv_start_with_cuda set to OFF forcing 0 CUDA device");
    }
    if (opencv_cuda_device_nb > 0) {
        opencv_cuda_device_used = cuda_device_chosen();
        cv::cuda::setDevice(opencv_cuda_device_used);
        print_good_news("OpenCV : use CUDA device %d", opencv_cuda_device_used);
        cv::cuda::printCudaDeviceInfo(opencv_cuda_device_used);
    }
    print_good_news("OpenCV and CUDA : End ----------------------");
    print_newline();
}

void opencv_opencl_info()
{
    if (!cv::ocl::haveOpenCL()) {
        print_error("OpenCV : No OpenCL");
        return;
    }
    print_newline();
    print_good_news("OpenCV and OpenCL : Begin --------------------");
    print_good_news("OpenCV : Have OpenCL");
    const cv::ocl::Device& device = cv::ocl::Device::getDefault();
    if (device.ptr() == nullptr) {
        print_good_news("cv::ocl no default device for now.");
    } else {
        print_good_news("cv::ocl used device is : %s", device.name().c_str());
        print_good_news("\tversion\t: %s", device.version().c_str());
        print_good_news("\tvendor\t: %s", device.vendorName().c_str());
        print_good_news("\tOpenCL_C_Version\t: %s", device.OpenCL_C_Version().c_str());
        print_good_news("\tOpenCLVersion\t: %s", device.OpenCLVersion().c_str());
        print_good_news("\tdevice version major\t: %d", device.deviceVersionMajor());
        print_good_news("\tdevice version minor\t: %d", device.deviceVersionMinor());
        print_good_news("\tdriver version\t: %s", device.driverVersion().c_str());
    }
    print_good_news("OpenCV and OpenCL : End ----------------------");
    print_newline();
}

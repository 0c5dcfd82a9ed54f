// OpenCL: the platform list and the c_opencl handle (context, devices, the
// chosen device and its queue, program and kernels). The list is made once
// by init; each handle is set up and used on the view thread only.
#include "gol/cl/cl_platform.h"

#include <CL/cl_gl.h>

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/dll_linker.h"
#include "base/print.h"
#include "gol/core/gol_settings.h"
#include "platform/gl_proc.h"

namespace {

// The # operator turns the argument into text before macro expansion, while the plain use expands
// to the number, so CL_INVALID_VALUE yields the pair -30 and "CL_INVALID_VALUE".
#define QVK_CL_NAME(code) {code, #code}

// One row of a lookup table. The names are string literals, so a pointer taken from a row stays
// valid for the whole run.
struct code_name {
    cl_int code;
    const char* name;
};

// CL_SUCCESS has no row here, so cl_error_name turns code 0 into "unknown error code : 0". Rows
// can be added in any order, because the search takes its length from the array type.
const code_name error_names[] = {
    QVK_CL_NAME(CL_DEVICE_NOT_FOUND),
    QVK_CL_NAME(CL_DEVICE_NOT_AVAILABLE),
    QVK_CL_NAME(CL_COMPILER_NOT_AVAILABLE),
    QVK_CL_NAME(CL_MEM_OBJECT_ALLOCATION_FAILURE),
    QVK_CL_NAME(CL_OUT_OF_RESOURCES),
    QVK_CL_NAME(CL_OUT_OF_HOST_MEMORY),
    QVK_CL_NAME(CL_PROFILING_INFO_NOT_AVAILABLE),
    QVK_CL_NAME(CL_MEM_COPY_OVERLAP),
    QVK_CL_NAME(CL_IMAGE_FORMAT_MISMATCH),
    QVK_CL_NAME(CL_IMAGE_FORMAT_NOT_SUPPORTED),
    QVK_CL_NAME(CL_BUILD_PROGRAM_FAILURE),
    QVK_CL_NAME(CL_MAP_FAILURE),
    QVK_CL_NAME(CL_INVALID_VALUE),
    QVK_CL_NAME(CL_INVALID_DEVICE_TYPE),
    QVK_CL_NAME(CL_INVALID_PLATFORM),
    QVK_CL_NAME(CL_INVALID_DEVICE),
    QVK_CL_NAME(CL_INVALID_CONTEXT),
    QVK_CL_NAME(CL_INVALID_QUEUE_PROPERTIES),
    QVK_CL_NAME(CL_INVALID_COMMAND_QUEUE),
    QVK_CL_NAME(CL_INVALID_HOST_PTR),
    QVK_CL_NAME(CL_INVALID_MEM_OBJECT),
    QVK_CL_NAME(CL_INVALID_IMAGE_FORMAT_DESCRIPTOR),
    QVK_CL_NAME(CL_INVALID_IMAGE_SIZE),
    QVK_CL_NAME(CL_INVALID_SAMPLER),
    QVK_CL_NAME(CL_INVALID_BINARY),
    QVK_CL_NAME(CL_INVALID_BUILD_OPTIONS),
    QVK_CL_NAME(CL_INVALID_PROGRAM),
    QVK_CL_NAME(CL_INVALID_PROGRAM_EXECUTABLE),
    QVK_CL_NAME(CL_INVALID_KERNEL_NAME),
    QVK_CL_NAME(CL_INVALID_KERNEL_DEFINITION),
    QVK_CL_NAME(CL_INVALID_KERNEL),
    QVK_CL_NAME(CL_INVALID_ARG_INDEX),
    QVK_CL_NAME(CL_INVALID_ARG_VALUE),
    QVK_CL_NAME(CL_INVALID_ARG_SIZE),
    QVK_CL_NAME(CL_INVALID_KERNEL_ARGS),
    QVK_CL_NAME(CL_INVALID_WORK_DIMENSION),
    QVK_CL_NAME(CL_INVALID_WORK_GROUP_SIZE),
    QVK_CL_NAME(CL_INVALID_WORK_ITEM_SIZE),
    QVK_CL_NAME(CL_INVALID_GLOBAL_OFFSET),
    QVK_CL_NAME(CL_INVALID_EVENT_WAIT_LIST),
    QVK_CL_NAME(CL_INVALID_EVENT),
    QVK_CL_NAME(CL_INVALID_OPERATION),
    QVK_CL_NAME(CL_INVALID_GL_OBJECT),
    QVK_CL_NAME(CL_INVALID_BUFFER_SIZE),
    QVK_CL_NAME(CL_INVALID_MIP_LEVEL),
    QVK_CL_NAME(CL_INVALID_GLOBAL_WORK_SIZE),
    QVK_CL_NAME(CL_INVALID_PROPERTY),
};

// The channel orders and types in this table and the next are used only for the verbose format
// list in setup. A missing row costs a readable name there and nothing else.
const code_name channel_order_names[] = {
    QVK_CL_NAME(CL_R),         QVK_CL_NAME(CL_A),         QVK_CL_NAME(CL_RG),
    QVK_CL_NAME(CL_RA),        QVK_CL_NAME(CL_RGB),       QVK_CL_NAME(CL_RGBA),
    QVK_CL_NAME(CL_BGRA),      QVK_CL_NAME(CL_ARGB),      QVK_CL_NAME(CL_INTENSITY),
    QVK_CL_NAME(CL_LUMINANCE), QVK_CL_NAME(CL_Rx),        QVK_CL_NAME(CL_RGx),
    QVK_CL_NAME(CL_RGBx),
};

const code_name channel_type_names[] = {
    QVK_CL_NAME(CL_SNORM_INT8),      QVK_CL_NAME(CL_SNORM_INT16),     QVK_CL_NAME(CL_UNORM_INT8),
    QVK_CL_NAME(CL_UNORM_INT16),     QVK_CL_NAME(CL_UNORM_SHORT_565), QVK_CL_NAME(CL_UNORM_SHORT_555),
    QVK_CL_NAME(CL_UNORM_INT_101010), QVK_CL_NAME(CL_SIGNED_INT8),    QVK_CL_NAME(CL_SIGNED_INT16),
    QVK_CL_NAME(CL_SIGNED_INT32),    QVK_CL_NAME(CL_UNSIGNED_INT8),   QVK_CL_NAME(CL_UNSIGNED_INT16),
    QVK_CL_NAME(CL_UNSIGNED_INT32),  QVK_CL_NAME(CL_HALF_FLOAT),      QVK_CL_NAME(CL_FLOAT),
};

#undef QVK_CL_NAME

// N is deduced from the array argument, so the table must be passed as a real array; a pointer to
// its first row would not compile.
template <size_t N>
const char* find_name(const code_name (&table)[N], cl_int code)
{
    // A linear scan in which the first row with the code wins. The tables are short and are
    // searched only for messages, so they need no sorting.
    for (const code_name& entry : table)
        if (entry.code == code)
            return entry.name;
    // Null means that the code is not in the table. Each caller must replace it with a text of its
    // own before printing.
    return nullptr;
}

// The text of unknown error codes (process-wide, overwritten by the next).
char unknown_error_text[64];

const char* const SETUP_NAME = "QVK_OPENCL::c_opencl::setup";
const char* const GL_SHARING_EXTENSION = "cl_khr_gl_sharing";

// The caller owns the va_list: it calls va_start before and va_end after, and must not read
// further arguments from the list once it was passed here.
void print_prefixed_v(const char* prefix, const char* format, va_list args)
{
    print_leveled_v(0, nullptr, prefix, format, args);
}

// A number of the device's information, whatever its width (cl_uint,
// cl_ulong, size_t, cl_bool or a bit field); 0 when it can't be read.
long long device_number(const cl::Device& device, cl_device_info what)
{
    // Eight bytes hold the widest number handled. A longer answer, such as the array of work item
    // sizes, makes the query fail and gives 0.
    unsigned char bytes[8] = {};
    size_t size = 0;
    if (clGetDeviceInfo(device(), what, sizeof bytes, bytes, &size) != CL_SUCCESS)
        return 0;
    // The size the driver reports picks the type to read, so a caller need not know the width of
    // each item: a cl_bool comes back as 4 bytes, a cl_device_type as 8.
    switch (size) {
    case 1: {
        cl_uchar v;
        // Copying into a variable of the exact width, here and in the cases below, avoids
        // alignment and aliasing trouble and gives the right value in either byte order.
        std::memcpy(&v, bytes, 1);
        return v;
    }
    case 2: {
        cl_ushort v;
        std::memcpy(&v, bytes, 2);
        return v;
    }
    case 4: {
        // Being unsigned, a 32-bit value with its top bit set stays positive in the wider result:
        // 0xFFFFFFFF becomes 4294967295, not -1.
        cl_uint v;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    case 8: {
        cl_ulong v;
        std::memcpy(&v, bytes, 8);
        return (long long)v;
    }
    default:
        return 0;
    }
}

const char* yes_no(bool flag)
{
    return flag ? "Yes" : "No";
}

// Only the text is lowered, so the word must be given in lower case: "NVIDIA Corporation" contains
// "nvidia", but a search for "NVIDIA" would never match.
bool contains_no_case(const std::string& text, const char* word)
{
    std::string low = text;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char& c : low)
        c = (char)std::tolower((unsigned char)c);
    return low.find(word) != std::string::npos;
}

// Prints the numeric limits of one device. A number that can't be read arrives as 0 from
// device_number, so in these lines a failed query looks the same as a true 0.
void print_device_limits(const cl::Device& device)
{
    using QVK_OPENCL::print_2;
    using QVK_OPENCL::print_3;
    print_2("Max compute units : %lld", device_number(device, CL_DEVICE_MAX_COMPUTE_UNITS));
    long long dims = device_number(device, CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS);
    print_2("Max work items dimensions : %lld", dims);
    // The sizes form an array with one size_t per dimension, too wide for device_number, so the
    // wrapper reads them into a vector.
    std::vector<size_t> items;
    // Both bounds are checked, the length of the vector and the reported dimensions. If the
    // dimensions could not be read, dims is 0 and no size is printed.
    if (device.getInfo(CL_DEVICE_MAX_WORK_ITEM_SIZES, &items) == CL_SUCCESS)
        for (size_t i = 0; i < items.size() && (long long)i < dims; i++)
            print_3("Max work items[%d] : %lld", (int)i, (long long)items[i]);
    print_2("Max work group size : ll%d", (int)device_number(device, CL_DEVICE_MAX_WORK_GROUP_SIZE));
    print_2("Preferred vector width :");
    print_3("char   : %lld", device_number(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_CHAR));
    print_3("short  : %lld", device_number(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_SHORT));
    print_3("int    : %lld", device_number(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT));
    print_3("long   : %lld", device_number(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_LONG));
    print_3("float  : %lld", device_number(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_FLOAT));
    print_3("double : %lld", device_number(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE));
    print_2("Max clock frequency : %lld Mhz", device_number(device, CL_DEVICE_MAX_CLOCK_FREQUENCY));
    print_2("Address bits : %lld", device_number(device, CL_DEVICE_ADDRESS_BITS));
    print_2("Max memory allocation : %lld", device_number(device, CL_DEVICE_MAX_MEM_ALLOC_SIZE));
    // The image limits are printed only for a device with image support; an unreadable answer
    // counts as no support.
    bool images = device_number(device, CL_DEVICE_IMAGE_SUPPORT) != 0;
    print_2("Image support : %s", yes_no(images));
    if (images) {
        print_3("Max number of images read arguments : %lld", device_number(device, CL_DEVICE_MAX_READ_IMAGE_ARGS));
        print_3("                     write arguments : %lld",
                device_number(device, CL_DEVICE_MAX_WRITE_IMAGE_ARGS));
        print_3("Max 2D width  : %lld", device_number(device, CL_DEVICE_IMAGE2D_MAX_WIDTH));
        print_3("       height : %lld", device_number(device, CL_DEVICE_IMAGE2D_MAX_HEIGHT));
        print_3("Max 3D width  : %lld", device_number(device, CL_DEVICE_IMAGE3D_MAX_WIDTH));
        print_3("       height : %lld", device_number(device, CL_DEVICE_IMAGE3D_MAX_HEIGHT));
        print_3("       depth  : %lld", device_number(device, CL_DEVICE_IMAGE3D_MAX_DEPTH));
        print_3("Max samplers within kernel :  %lld", device_number(device, CL_DEVICE_MAX_SAMPLERS));
    }
    print_2("Max size of kernel argument : %lld", device_number(device, CL_DEVICE_MAX_PARAMETER_SIZE));
    print_2("Alignment (bits) of base address : %lld", device_number(device, CL_DEVICE_MEM_BASE_ADDR_ALIGN));
    print_2("Minimum alignment (bytes) for any data type : %lld",
            device_number(device, CL_DEVICE_MIN_DATA_TYPE_ALIGN_SIZE));
    print_2("Global memory size : %lld", device_number(device, CL_DEVICE_GLOBAL_MEM_SIZE));
    long long cache = device_number(device, CL_DEVICE_GLOBAL_MEM_CACHE_TYPE);
    // CL_NONE is 0, so an unreadable cache type prints as "None". The local memory type below
    // differs: neither of its known values is 0, and a failed query prints "Unknown".
    print_3("Cache type : %s", cache == CL_NONE                ? "None"
                               : cache == CL_READ_ONLY_CACHE  ? "Read only"
                               : cache == CL_READ_WRITE_CACHE ? "Read/Write"
                                                              : "Unknown");
    print_3("Cache line size : %lld", device_number(device, CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE));
    print_3("Cache size : %lld", device_number(device, CL_DEVICE_GLOBAL_MEM_CACHE_SIZE));
    print_2("Constant buffer size : %lld", device_number(device, CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE));
    print_3("Max number of constant args : %lld", device_number(device, CL_DEVICE_MAX_CONSTANT_ARGS));
    print_2("Local memory size : %lld", device_number(device, CL_DEVICE_LOCAL_MEM_SIZE));
    long long local = device_number(device, CL_DEVICE_LOCAL_MEM_TYPE);
    print_3("Local memory type : %s", local == CL_LOCAL ? "Scratchpad" : local == CL_GLOBAL ? "Global" : "Unknown");
    print_2("Profiling timer resolution : %lld", device_number(device, CL_DEVICE_PROFILING_TIMER_RESOLUTION));
    print_2("Device endianness : %lld", device_number(device, CL_DEVICE_ENDIAN_LITTLE));
    print_2("Available : %lld", device_number(device, CL_DEVICE_AVAILABLE));
    print_2("Compiler available : %lld", device_number(device, CL_DEVICE_COMPILER_AVAILABLE));
    long long exec = device_number(device, CL_DEVICE_EXECUTION_CAPABILITIES);
    print_2("Execution capabilities :");
    // The capabilities, queue properties and floating point configuration are bit fields. Masking
    // one bit gives zero or nonzero, which becomes the bool that yes_no takes.
    print_3("Execute OpenCL kernels : %s", yes_no(exec & CL_EXEC_KERNEL));
    print_3("Execute native function : %s", yes_no(exec & CL_EXEC_NATIVE_KERNEL));
    long long queue = device_number(device, CL_DEVICE_QUEUE_PROPERTIES);
    print_2("Queue properties :");
    print_3("Out-of-Order : %s", yes_no(queue & CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE));
    print_3("Profiling : %s", yes_no(queue & CL_QUEUE_PROFILING_ENABLE));
    long long fp = device_number(device, CL_DEVICE_SINGLE_FP_CONFIG);
    print_2("Single precision floating point capability :");
    print_3("Denorms : %s", yes_no(fp & CL_FP_DENORM));
    print_3("Quiet NaNs : %s", yes_no(fp & CL_FP_INF_NAN));
    print_3("Round to nearest even : %s", yes_no(fp & CL_FP_ROUND_TO_NEAREST));
    print_3("Round to zero : %s", yes_no(fp & CL_FP_ROUND_TO_ZERO));
    print_3("IEEE754-2008 fused multiply-add : %s", yes_no(fp & CL_FP_FMA));
}

// The platform report of init; notes the preference indices.
void platform_report()
{
    // One report: two devices saying the same line say it each.
    print_report report;
    using namespace QVK_OPENCL;
    // The count comes from platform_list, so init must store the list before it calls this report.
    const INT32 count = (INT32)platform_list.size();
    print_0("Number of platforms : %d", count);
    for (INT32 p = 0; p < count; p++) {
        const cl::Platform& platform = platform_list[(size_t)p];
        print_newline();
        print_newline();
        print_0("Platform index %d : ____________________________________________________________", p);
        print_0("Platform Name : %s", platform.getInfo<CL_PLATFORM_NAME>().c_str());
        print_0("Platform Vendor : %s", platform.getInfo<CL_PLATFORM_VENDOR>().c_str());
        print_0("Platform Version : %s", platform.getInfo<CL_PLATFORM_VERSION>().c_str());
        print_0("Platform Profile : %s", platform.getInfo<CL_PLATFORM_PROFILE>().c_str());
        print_1("Extensions : ");
        print_word_list(platform.getInfo<CL_PLATFORM_EXTENSIONS>().c_str());
        std::vector<cl::Device> devices;
        // A platform whose devices can't be listed is still reported, with 0 devices, and the loop
        // goes on to the next one.
        if (platform.getDevices(CL_DEVICE_TYPE_ALL, &devices) != CL_SUCCESS)
            devices.clear();
        // Devices past the tenth are dropped before the loop, so they are neither printed nor
        // noted for the platform preference.
        if (devices.size() > (size_t)CL_LIST_NB_MAX)
            devices.resize((size_t)CL_LIST_NB_MAX);
        print_1("Number of devices : %d", (int)devices.size());
        for (size_t d = 0; d < devices.size(); d++) {
            const cl::Device& device = devices[d];
            // An unreadable type becomes 0, which prints as "TYPE_MIXED" and does not count as a
            // GPU in platform_prefs_note.
            cl_device_type type = (cl_device_type)device_number(device, CL_DEVICE_TYPE);
            std::string vendor = device.getInfo<CL_DEVICE_VENDOR>();
            print_newline();
            print_2("Device index : %d ____________________________________________________________", (int)d);
            print_3("Name : %s", device.getInfo<CL_DEVICE_NAME>().c_str());
            print_3("Vendor : %s", vendor.c_str());
            print_3("Driver version : %s", device.getInfo<CL_DRIVER_VERSION>().c_str());
            print_3("Profile : %s", device.getInfo<CL_DEVICE_PROFILE>().c_str());
            print_3("Type : %s", cl_device_type_name(type));
            print_3("Platform ID : %d", p);
            print_3("ID : \t%d", (int)device_number(device, CL_DEVICE_VENDOR_ID));
            // The report does more than print: this call is what fills the preference indices.
            // Without it they stay -1 and platform_choose falls back to platform 0 for an index
            // out of range.
            platform_prefs_note(p, type, vendor.c_str());
            print_2("Extensions : ");
            print_word_list(device.getInfo<CL_DEVICE_EXTENSIONS>().c_str());
            print_device_limits(device);
        }
    }
}

}  // namespace

C_PCHAR cl_error_name(cl_int code)
{
    if (const char* name = find_name(error_names, code))
        return name;
    // The longest text is 21 characters plus 11 for the lowest 32-bit number, so it fits in the 64
    // bytes. Copy the result if it must survive a second unknown code.
    std::snprintf(unknown_error_text, sizeof unknown_error_text, "unknown error code : %d", (int)code);
    return unknown_error_text;
}

C_PCHAR cl_device_type_name(cl_device_type type)
{
    // The whole mask is compared, not single bits: GPU (4) together with DEFAULT (1) is 5, matches
    // no case and gives "TYPE_MIXED".
    switch (type) {
    case CL_DEVICE_TYPE_DEFAULT:
        return "CL_DEVICE_TYPE_DEFAULT";
    case CL_DEVICE_TYPE_CPU:
        return "CL_DEVICE_TYPE_CPU";
    case CL_DEVICE_TYPE_GPU:
        return "CL_DEVICE_TYPE_GPU";
    case CL_DEVICE_TYPE_ACCELERATOR:
        return "CL_DEVICE_TYPE_ACCELERATOR";
    case CL_DEVICE_TYPE_ALL:
        return "CL_DEVICE_TYPE_ALL";
    default:
        return "TYPE_MIXED";
    }
}

namespace QVK_OPENCL {

std::vector<cl::Platform> platform_list;
// Set as the last step of init, so it stays false after a failed or empty listing and the next
// call tries again.
bool initialised = false;
bool opencl_available = false;
// In these three indices -1 stands for not found, because 0 is a valid platform index. Once set,
// they are not changed by later devices.
INT32 platform_nvidia_first = -1;
INT32 platform_gpu_first = -1;
INT32 platform_gpu_second = -1;

// The four print functions differ only in their prefix, which gives the indentation. Each opens
// and closes its own va_list around the shared helper.
void print_0(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_v("# OPENCL : ", format, args);
    va_end(args);
}

void print_1(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_v("# OPENCL :    ", format, args);
    va_end(args);
}

void print_2(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_v("# OPENCL :\t", format, args);
    va_end(args);
}

void print_3(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_v("# OPENCL :\t    ", format, args);
    va_end(args);
}

void print_cl_error(C_PCHAR function_name, C_PCHAR text, cl_int code)
{
    print_error("%s() %s : %s", function_name, text, cl_error_name(code));
}

// Called once per device in report order, so first and second follow the order of the platform
// list and of the devices within each platform.
void platform_prefs_note(INT32 platform_index, cl_device_type type, C_PCHAR vendor)
{
    // A device that reports GPU together with another type is no GPU here.
    if (type == CL_DEVICE_TYPE_GPU) {
        // Devices are counted here, not platforms. If platform 0 has two GPUs, both indices become
        // 0, and a GPU on platform 1 is no longer noted.
        if (platform_gpu_first == -1)
            platform_gpu_first = platform_index;
        else if (platform_gpu_second == -1)
            platform_gpu_second = platform_index;
    }
    // Independent of the device type, so a CPU or mixed device of that vendor counts too. A null
    // vendor is tested before the text is searched.
    if (platform_nvidia_first == -1 && vendor && contains_no_case(vendor, "nvidia"))
        platform_nvidia_first = platform_index;
}

// With 3 platforms, index 5, no NVIDIA platform, first GPU platform 0 and second 2, the result is
// 2: the second GPU platform goes before the first.
INT32 platform_choose(INT32 index, INT32 count)
{
    if (index >= 0 && index < count)
        return index;
    if (platform_nvidia_first != -1) {
        print_0("forcing to first nvida platform %d", platform_nvidia_first);
        return platform_nvidia_first;
    }
    if (platform_gpu_second != -1) {
        print_0("forcing to second platform with a GPU device %d", platform_gpu_second);
        return platform_gpu_second;
    }
    if (platform_gpu_first != -1) {
        print_0("forcing to first platform with a GPU device %d", platform_gpu_first);
        return platform_gpu_first;
    }
    // This 0 is returned even for a count of 0, so the caller must make sure that the list is not
    // empty before using the result.
    print_0("forcing to first platform");
    return 0;
}

// Must have run before setup, which needs both the platform list and the preference indices that
// the report fills in.
void c_opencl::init()
{
    if (initialised)
        return;
    report_static_lib_used("OpenCL");
    std::vector<cl::Platform> found;
    cl_int error = cl::Platform::get(&found);
    if (error != CL_SUCCESS) {
        print_cl_error("QVK_OPENCL::c_opencl::init", "OpenCL : error getting Platform", error);
        return;
    }
    // The cap keeps the first ten platforms in the order the OpenCL loader gave them; later ones
    // can't be selected by index.
    if (found.size() > (size_t)CL_LIST_NB_MAX)
        found.resize((size_t)CL_LIST_NB_MAX);
    // The list is stored before the check for emptiness and before the report, because both read
    // the process-wide copy.
    platform_list = found;
    if (platform_list.empty()) {
        print_error("OpenCL : error no Platform detected");
        return;
    }
    opencl_available = true;
    platform_report();
    initialised = true;
}

c_opencl::c_opencl() = default;

c_opencl::~c_opencl()
{
    // The platform list is process-wide and outlives every instance.
    release_all();
}

// Assigning an empty wrapper drops the reference this handle held. OpenCL counts references, so an
// object also held by a wrapper elsewhere lives on until that one is gone too.
void c_opencl::release_all()
{
    // Waiting comes first, so that queued work is complete before the objects it uses are let go.
    finish();
    // The current kernel and its entry in the map each hold a reference, so both must be cleared
    // for the kernel to go away.
    kernel_current = cl::Kernel();
    kernels.clear();
    program = cl::Program();
    built = false;
    queue = cl::CommandQueue();
    context = cl::Context();
    devices.clear();
    device = cl::Device();
}

// Works in stages: platform, context, device, queue. A failure prints a line and returns, possibly
// with the context and device list already filled, so callers must go by ready and not by a
// non-null context.
void c_opencl::setup(INT32 platform_index, INT32 device_type_code, INT32 device_index, bool gl_sharing)
{
    // Until this setup succeeds, nothing of a previous one stands for it.
    ready = false;
    device_shares_gl = false;
    context_shares_gl = false;

    print_0("------------------------- setting up c_opencl");
    // Must come before platform_choose, which would answer 0 for an empty list and lead to an
    // access past its end.
    if (platform_list.empty()) {
        print_error("%s() : No platform.", SETUP_NAME);
        return;
    }
    const INT32 chosen = platform_choose(platform_index, (INT32)platform_list.size());
    const cl::Platform& platform = platform_list[(size_t)chosen];
    platform_name.set(platform.getInfo<CL_PLATFORM_NAME>().c_str());
    print_1("selecting platform %d (%s)", chosen, platform_name.c_str());

    // Kernels, program and queue belong to the old context and can't be used with the new one, so
    // everything goes before a new context is made. It also leaves context null, which the test
    // before the second creation attempt relies on.
    release_all();

    // Codes other than 1, 2 and 3, negative ones included, keep the default type and are not an
    // error.
    cl_device_type type = CL_DEVICE_TYPE_DEFAULT;
    switch (device_type_code) {
    case 1:
        type = CL_DEVICE_TYPE_CPU;
        break;
    case 2:
        type = CL_DEVICE_TYPE_GPU;
        break;
    case 3:
        type = CL_DEVICE_TYPE_ACCELERATOR;
        break;
    default:
        break;
    }
    // OpenCL reads this as name and value pairs closed by a single 0. The platform is named
    // explicitly so that the context is made on the chosen one.
    std::vector<cl_context_properties> properties = {CL_CONTEXT_PLATFORM, (cl_context_properties)platform()};
    if (gl_sharing) {
        // The calling thread's current GLX context and its display.
        using current_fn = void* (*)();
        // Both functions are looked up at run time. If one is not found, its property is passed as
        // null and the outcome is left to the context creation. The GL context must be current on
        // this thread during the call.
        auto current_context = reinterpret_cast<current_fn>(system_gl_proc("glXGetCurrentContext"));
        auto current_display = reinterpret_cast<current_fn>(system_gl_proc("glXGetCurrentDisplay"));
        properties.push_back(CL_GL_CONTEXT_KHR);
        properties.push_back((cl_context_properties)(current_context ? current_context() : nullptr));
        properties.push_back(CL_GLX_DISPLAY_KHR);
        properties.push_back((cl_context_properties)(current_display ? current_display() : nullptr));
        // Replaces the requested type: device code 1 (CPU) with GL sharing still asks for a GPU.
        type = CL_DEVICE_TYPE_GPU;
    }
    // The terminator must follow the last pair, so any new property has to be pushed before this
    // line.
    properties.push_back(0);

    print_1("trying to create OpenCl context%s of type %s", gl_sharing ? " with OpenGl Interop" : "",
            cl_device_type_name(type));
    // Steps over pairs and stops before the terminator: 3 entries without GL sharing print one
    // pair, 7 entries with it print three.
    for (size_t i = 0; i + 1 < properties.size(); i += 2)
        print_2(" prop :\t0x%x\t:\t0x%x", (unsigned)properties[i], (unsigned)properties[i + 1]);

    cl_int error = CL_SUCCESS;
    typedef cl_int(CL_API_CALL * gl_context_info_fn)(const cl_context_properties*, cl_gl_context_info, size_t,
                                                     void*, size_t*);
    // The device that drives the GL context is asked for only when the
    // context is to share with GL.
    void* entry = gl_sharing ? clGetExtensionFunctionAddressForPlatform(platform(), "clGetGLContextInfoKHR") : nullptr;
    // Besides null, an address with all bits set also counts as no entry point, and the query is
    // skipped.
    if (entry != nullptr && entry != (void*)~(uintptr_t)0) {
        print_1("try with clGetGLContextInfoKHR");
        auto get_gl_context_info = reinterpret_cast<gl_context_info_fn>(entry);
        cl_device_id answer[256 / sizeof(cl_device_id)] = {};
        size_t answer_size = 0;
        cl_int asked = get_gl_context_info(properties.data(), CL_CURRENT_DEVICE_FOR_GL_CONTEXT_KHR, sizeof answer,
                                           answer, &answer_size);
        // A failed call, an answer shorter than one handle and a null handle are treated alike.
        // None of them ends setup; the context is then made from the type and properties below.
        if (asked != CL_SUCCESS || answer_size < sizeof(cl_device_id) || answer[0] == nullptr) {
            print_error("_clGetGLContextInfoKHR() did not return a device");
        } else {
            // The query hands out a handle without a reference for the caller, so the wrapper is
            // told to retain it; its destructor would otherwise release a reference it never took.
            cl::Device gl_device(answer[0], true);
            // This context holds a single device, so with it only device_index 0 passes the range
            // check further down.
            context = cl::Context(gl_device, properties.data(), nullptr, nullptr, &error);
        }
    }
    // Reached with a null context when no GL sharing was asked for, when no device was returned,
    // or when the creation above failed. The new attempt overwrites error, so an earlier failure
    // does not count if this one succeeds.
    if (context() == nullptr) {
        print_1("try with just with the properties");
        context = cl::Context(type, properties.data(), nullptr, nullptr, &error);
    }
    if (error != CL_SUCCESS || context() == nullptr) {
        print_cl_error(SETUP_NAME, "OpenCL : error getting context", error);
        // Leaves an empty context behind. The device list was already emptied by release_all, so
        // nothing of the failed attempt remains in either.
        context = cl::Context();
        return;
    }
    print_1("created OpenCL context");
    // Records that the sharing properties were accepted at creation. Whether the chosen device
    // lists the extension is kept apart, in device_shares_gl.
    context_shares_gl = gl_sharing;
    if (gl_sharing)
        print_2("using GL context");

    // Asked of the context and not of the platform, so device_index counts only the devices that
    // this context was made for. It need not match the device index printed by the platform
    // report.
    error = context.getInfo(CL_CONTEXT_DEVICES, &devices);
    if (error != CL_SUCCESS) {
        devices.clear();
        print_cl_error(SETUP_NAME, "OpenCL : error getting device", error);
        return;
    }
    // Cut before the range check, so in a context of 12 devices the indices 10 and 11 are refused.
    if (devices.size() > (size_t)CL_LIST_NB_MAX)
        devices.resize((size_t)CL_LIST_NB_MAX);
    const INT32 count = (INT32)devices.size();
    if (count == 0) {
        print_error("OpenCL : no device available");
        return;
    }
    // Unlike the platform index, a device index out of range is not replaced by another choice;
    // setup fails and ready stays false.
    if (device_index < 0 || device_index >= count) {
        print_error("OpenCL : asking for device %d but only %d device(s) exist", device_index, count);
        return;
    }

    static const char* const type_words[] = {"Default", "CPU", "GPU", "Accelerator", "All"};
    // With GL sharing the type was forced to GPU, so the word must follow that and not the
    // caller's code.
    INT32 word = gl_sharing ? 2 : device_type_code;
    if (word < 0 || word > 4)
        word = 0;  // the default type is what such a code asks for
    print_1("Device type %s index %d", type_words[word], device_index);

    device = devices[(size_t)device_index];
    device_name.set(device.getInfo<CL_DEVICE_NAME>().c_str());
    device_vendor.set(device.getInfo<CL_DEVICE_VENDOR>().c_str());
    device_version.set(device.getInfo<CL_DEVICE_VERSION>().c_str());
    driver_version.set(device.getInfo<CL_DRIVER_VERSION>().c_str());
    std::string extensions = device.getInfo<CL_DEVICE_EXTENSIONS>();
    device_extensions.set(extensions.c_str());
    print_2("Name : %s", device_name.c_str());
    print_2("Vendor : %s", device_vendor.c_str());
    print_2("Version : %s", device_version.c_str());
    print_2("Driver Version : %s", driver_version.c_str());
    print_2("Extensions : ");
    print_word_list(device_extensions.c_str());

    // A missing extension is reported but does not stop setup; the queue is still made and
    // device_shares_gl stays false.
    if (extensions.find(GL_SHARING_EXTENSION) != std::string::npos) {
        print_0("Extension found %s", GL_SHARING_EXTENSION);
        device_shares_gl = true;
        print_2("supports GL Interop.");
    } else {
        print_bad_news("OpenCL Extension not found %s", GL_SHARING_EXTENSION);
    }

    // For diagnosis only: the formats are printed and not stored, and a failed query does not
    // affect the result of setup.
    if (GOL::opencl_image_format_verbose) {
        std::vector<cl::ImageFormat> formats;
        if (context.getSupportedImageFormats(CL_MEM_READ_ONLY, CL_MEM_OBJECT_IMAGE2D, &formats) != CL_SUCCESS) {
            print_error("could not read texture supported formats");
        } else {
            print_0("supported image format are ");
            for (const cl::ImageFormat& format : formats) {
                const char* order = find_name(channel_order_names, (cl_int)format.image_channel_order);
                const char* kind = find_name(channel_type_names, (cl_int)format.image_channel_data_type);
                // find_name gives null for a value not in its table, and null must not reach %s,
                // so a substitute text is printed.
                print_1("%s\t%s", order ? order : "unknown order", kind ? kind : "unknown type");
            }
        }
    }

    // The property value 0 asks for an in-order queue without profiling: commands run in the order
    // they are enqueued, and their events carry no timing information.
    queue = cl::CommandQueue(context, device, 0, &error);
    if (error != CL_SUCCESS) {
        queue = cl::CommandQueue();
        print_cl_error(SETUP_NAME, "OpenCL : error getting device", error);
        return;
    }
    print_0("------------------------- queue created");
    print_newline();
    // Set only here, after every stage has passed, so a true value means that the context, the
    // device and the queue were all obtained by this call.
    ready = true;
}

}  // namespace QVK_OPENCL

#pragma once
// The JAI SDK binding: the factory library "libJai_Factory.so" in the folder
// that the environment variable "JAI_SDK_BIN_64" names, bound at run time
// with all its entry points required (OpenJaiSdk, CloseJaiSdk). Calls go
// through JAI(...), which answers -1003 ("ERR_NOT_IMPLEMENTED") for an entry
// that is not bound. Also the status and node-type names and the three
// print helpers of the JAI kind.
// View thread; the stream thread only calls through bound entries.
#include <utility>

#include "base/types.h"
#include "base/vendor_library.h"

// The SDK's image record as this system uses it.
struct jai_image {
    UINT64 pixel_format = 0;  // the SDK pixel format
    UINT32 size_x = 0;
    UINT32 size_y = 0;
    UINT32 image_size = 0;        // bytes in image_buffer
    UINT8* image_buffer = nullptr;
    UINT32 padding_x = 0;
    UINT32 missing_packets = 0;
};
struct jai_point {
    INT32 x, y;
};
struct jai_size {
    INT32 width, height;
};
// The frame callback: the context given at the stream's opening and the
// frame's raw image record; on the SDK's stream thread.
using jai_stream_fn = void (*)(void* context, jai_image* image);

constexpr INT32 JAI_SUCCESS = 0;
constexpr INT32 JAI_ERR_NOT_INITIALIZED = -1002;
constexpr INT32 JAI_ERR_NOT_IMPLEMENTED = -1003;
constexpr INT32 JAI_INVALID_PARAMETER = -1009;
constexpr INT32 JAI_FILE_IO = -1010;
constexpr INT32 JAI_INVALID_ADDRESS = -1015;

enum jai_entry_index : INT32 {
#define JAI_CALL(name, params) JAI_E_##name,
#define JAI_BIND(name) JAI_E_##name,
#include "capture/jai_entries.h"
#undef JAI_CALL
#undef JAI_BIND
    JAI_ENTRY_NB
};

namespace jai_fn {
#define JAI_CALL(name, params) using name = INT32(*) params;
#define JAI_BIND(name)
#include "capture/jai_entries.h"
#undef JAI_CALL
#undef JAI_BIND
}  // namespace jai_fn

// The process-wide binding (built on first use, nothing loaded).
c_dll_vendor& jai_library();

// The folder variable, the library file name in it and the longest path
// accepted.
constexpr C_PCHAR JAI_SDK_ENV = "JAI_SDK_BIN_64";
constexpr C_PCHAR JAI_SDK_FILE = "libJai_Factory.so";
constexpr INT32 JAI_SDK_PATH_MAX = 260;

// Loads the library from the folder of JAI_SDK_BIN_64 and binds every
// entry: 0; -1009 without the variable; -1010 when it names no folder, the
// path is too long (refused, never cut) or the file can not be loaded;
// -1015 when an entry is missing (the library is closed again).
INT32 OpenJaiSdk();
// Releases the library (nothing when not loaded).
void CloseJaiSdk();

template <class F, class... A>
INT32 jai_call_entry(INT32 index, A&&... args)
{
    void* p = jai_library().entry(index);
    if (p == nullptr)
        return JAI_ERR_NOT_IMPLEMENTED;
    return reinterpret_cast<F>(p)(std::forward<A>(args)...);
}
#define JAI(name, ...) jai_call_entry<jai_fn::name>(JAI_E_##name __VA_OPT__(, ) __VA_ARGS__)
// True when the entry is bound.
#define JAI_BOUND(name) (jai_library().entry(JAI_E_##name) != nullptr)

// The name of a status ("unknown error code" for any other).
C_PCHAR jai_error_name(INT32 status);
// The name of a GenICam node type ("Undefined" for any other).
C_PCHAR jai_node_type_name(INT32 type);

// "### JAI -> " and the message, a plain console line.
void jai_print_info(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// An error line with the prefix "### JAI -> ".
void jai_print_error(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// The error line, then "\terror code is %d : %s" with the status's name.
void jai_print_error_code(INT32 status, C_PCHAR format, ...) QVK_PRINTF(2, 3);

#pragma once
// The run-time binding of librealsense2 (its C interface, version 2.54), by
// its Linux name "librealsense2.so.2.54" on the system's library path only.
// The binding is all or nothing: the RealSense kind is set up only when
// every entry point of realsense_entries.h was found. The handles are the
// library's own opaque objects; the enumerations hold the values of its
// public interface that the kind uses. One thread at a time for load and
// unload (the start-up pass); the entry points are the library's own.
#include "base/dll_linker.h"
#include "base/types.h"

struct rs2_context;
struct rs2_device_list;
struct rs2_device;
struct rs2_sensor_list;
struct rs2_sensor;
struct rs2_options;
struct rs2_stream_profile_list;
struct rs2_stream_profile;
struct rs2_pipeline;
struct rs2_pipeline_profile;
struct rs2_config;
struct rs2_frame;
struct rs2_error;
// Camera model of a video stream as the library reports it (48 bytes).
struct rs2_intrinsics {
    int width, height;
    float ppx, ppy, fx, fy;
    int model;
    float coeffs[5];
};
typedef void (*rs2_frame_callback_ptr)(rs2_frame* frame, void* user);

namespace rs2 {
// The interface version asked of rs2_create_context: 2.54.2.
constexpr int API_VERSION = 2 * 10000 + 54 * 100 + 2;
enum stream : int { STREAM_ANY = 0, STREAM_DEPTH = 1, STREAM_COLOR = 2, STREAM_INFRARED = 3, STREAM_GYRO = 5 };
enum format : int { FORMAT_ANY = 0, FORMAT_Z16 = 1, FORMAT_RGB8 = 5, FORMAT_RGBA8 = 7, FORMAT_Y8 = 9 };
enum camera_info : int {
    INFO_NAME = 0,
    INFO_SERIAL_NUMBER = 1,
    INFO_FIRMWARE_VERSION = 2,
    INFO_RECOMMENDED_FIRMWARE_VERSION = 3,
    INFO_PHYSICAL_PORT = 4,
    INFO_USB_TYPE_DESCRIPTOR = 9,
    INFO_PRODUCT_LINE = 10,
    INFO_COUNT = 14,
};
enum extension : int {
    EXTENSION_DEPTH_SENSOR = 7,
    EXTENSION_COMPOSITE_FRAME = 10,
    EXTENSION_VIDEO_PROFILE = 15,
};
constexpr int LOG_SEVERITY_WARN = 2;
}  // namespace rs2

class c_dll_realsense : public c_dll_loader {
public:
    enum entry_index : INT32 {
#define REALSENSE_ENTRY(result, name, args) E_##name,
#include "capture/realsense_entries.h"
#undef REALSENSE_ENTRY
        ENTRY_NB
    };
    // The entry names, in table order.
    static const C_PCHAR entry_names[ENTRY_NB];

    // file: the library file ("librealsense2.so.2.54" unless a test names
    // another).
    explicit c_dll_realsense(C_PCHAR file = "librealsense2.so.2.54") : c_dll_loader(file) {}
    // Binds (load) or clears every entry ("DLL librealsense2 Found %d
    // link(s) of %d"); true only when all were found.
    bool resolve(bool load) override;

    void* entries[ENTRY_NB] = {};
#define REALSENSE_ENTRY(result, name, args) result(*name) args = nullptr;
#include "capture/realsense_entries.h"
#undef REALSENSE_ENTRY
};

// The process-wide binding, loaded by the start-up pass when
// "realsense_allow" is on.
extern c_dll_realsense dll_realsense;

#include <memory>
#include <type_traits>

// A library call that raised an error; its record is freed by whoever
// catches it (realsense_failure_report). Thrown and caught only inside the
// RealSense files.
struct rs2_failure {
    rs2_error* error;
};
// Calls f(args..., &error) and throws the raised error as rs2_failure.
template <typename F, typename... A>
auto rs2_call(F f, A... args)
{
    rs2_error* e = nullptr;
    if constexpr (std::is_void_v<decltype(f(args..., &e))>) {
        f(args..., &e);
        if (e)
            throw rs2_failure{e};
    } else {
        auto r = f(args..., &e);
        if (e)
            throw rs2_failure{e};
        return r;
    }
}
// A library object released by its own delete entry when the holder goes.
template <typename T>
using rs2_ptr = std::unique_ptr<T, void (*)(T*)>;

#pragma once
// The RealSense kind's process-wide state, its print helpers, its option and
// camera-information names, the depth-scale reader and the device listing
// that its enumeration prints for the user who sets a camera up.
// View thread (the listing); the prints from any thread.
#include <utility>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"

struct rs2_error;
struct rs2_sensor;
struct rs2_device;

// Devices found by the last enumeration or counted by the last open.
extern INT32 realsense_device_nb;
// Set by the start-up pass once librealsense2 is bound; off without it.
extern bool realsense_set_up;
// "2.54.2" after the first enumeration that passes the set-up check.
extern o_str realsense_dll_version;
// The SDK's bind, tried once per program. Each enumeration (each texture
// that chooses the kind asks again) says its refusal, the missing SDK or no
// device; the print layer counts the repeats.
struct realsense_load_state {
    bool load_tried = false;
};
extern realsense_load_state realsense_load;

// "### REALSENSE -> " and the message, a plain line.
void print_realsense(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// The same prefix on an error line.
void realsense_error(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// realsense_error, then "\terror code is %s : %s" with the error's failed
// function and arguments; frees the error record.
void realsense_error_code(rs2_error* error, C_PCHAR format, ...) QVK_PRINTF(2, 3);

// The program's names of the library's option numbers ("Undefined" outside
// 0..95 and for 73..94, "COUNT" for 95) and camera-information numbers
// ("Undefined" outside 0..13).
C_PCHAR realsense_option_name(INT32 option);
C_PCHAR realsense_info_name(INT32 info);

// A depth sensor's metres per depth unit, printed, then an empty line; 0
// (and only the empty line) for any other sensor. May raise a library error
// (rs2_failure).
FLOAT32 realsense_depth_scale(rs2_sensor* sensor);

// The listing parts: a device's information lines, a sensor's options, a
// sensor's streams and stream profiles. May raise a library error.
void realsense_list_device_info(const rs2_device* device);
void realsense_list_options(rs2_sensor* sensor, C_PCHAR sensor_name);
void realsense_list_streams(rs2_sensor* sensor);
// The distinct (stream, stream index) pairs of a sensor's profiles, in
// ascending order, printed as "Sensor consists of %d streams:" and one
// "- %s # %d" line each. May raise a library error.
std::vector<std::pair<int, int>> realsense_stream_pairs(rs2_sensor* sensor);

// The start-up pass's RealSense step: binds librealsense2 once while
// "realsense_allow" is on (the set-up mark takes the answer), then runs the
// enumeration; 0 and nothing printed while not allowed.
INT32 capture_enum_realsense();

#pragma once
// The types of the Azure Kinect library's C interface (k4a, version 1.4)
// that its entry points pass, declared for the run-time binding of the
// Kinect capture: opaque handles, the result codes, the enumerations as
// numbered by the library, and the plain records (device configuration,
// calibration, points) in the library's own field order. Types only.
#include <cstddef>
#include <cstdint>

struct _k4a_device_t;
struct _k4a_capture_t;
struct _k4a_image_t;
struct _k4a_transformation_t;
typedef _k4a_device_t* k4a_device_t;
typedef _k4a_capture_t* k4a_capture_t;
typedef _k4a_image_t* k4a_image_t;
typedef _k4a_transformation_t* k4a_transformation_t;

typedef int k4a_result_t;         // 0 succeeded, 1 failed
typedef int k4a_buffer_result_t;  // 0 succeeded, 1 failed, 2 buffer too small
typedef int k4a_wait_result_t;    // 0 succeeded, 1 failed, 2 timed out
typedef int k4a_image_format_t;   // 3 BGRA 32-bit, 4 depth 16-bit, 8 custom
typedef int k4a_depth_mode_t;     // 0 off .. 5 passive infrared
typedef int k4a_color_resolution_t;  // 0 off .. 6 4096 x 3072
typedef int k4a_fps_t;               // 0: 5, 1: 15, 2: 30 frames per second
typedef int k4a_wired_sync_mode_t;
typedef int k4a_calibration_type_t;  // 0 depth camera, 1 colour camera
typedef int k4a_color_control_command_t;
typedef int k4a_color_control_mode_t;  // 0 automatic, 1 manual
typedef int k4a_log_level_t;
typedef int k4a_transformation_interpolation_type_t;

namespace k4a {
constexpr k4a_result_t RESULT_SUCCEEDED = 0;
constexpr k4a_buffer_result_t BUFFER_RESULT_SUCCEEDED = 0;
constexpr k4a_buffer_result_t BUFFER_RESULT_TOO_SMALL = 2;
constexpr k4a_wait_result_t WAIT_RESULT_FAILED = 1;
constexpr k4a_wait_result_t WAIT_RESULT_TIMEOUT = 2;
constexpr k4a_image_format_t IMAGE_FORMAT_COLOR_BGRA32 = 3;
constexpr k4a_image_format_t IMAGE_FORMAT_CUSTOM = 8;
constexpr k4a_depth_mode_t DEPTH_MODE_WFOV_UNBINNED = 4;
constexpr k4a_color_resolution_t COLOR_RESOLUTION_3072P = 6;
constexpr k4a_fps_t FRAMES_PER_SECOND_15 = 1;
constexpr k4a_fps_t FRAMES_PER_SECOND_30 = 2;
constexpr k4a_calibration_type_t CALIBRATION_TYPE_DEPTH = 0;
constexpr k4a_color_control_mode_t COLOR_CONTROL_MODE_AUTO = 0;
constexpr k4a_color_control_mode_t COLOR_CONTROL_MODE_MANUAL = 1;
}  // namespace k4a

// The configuration passed to the start of the cameras.
struct k4a_device_configuration_t {
    k4a_image_format_t color_format;
    k4a_color_resolution_t color_resolution;
    k4a_depth_mode_t depth_mode;
    k4a_fps_t camera_fps;
    bool synchronized_images_only;
    int32_t depth_delay_off_color_usec;
    k4a_wired_sync_mode_t wired_sync_mode;
    uint32_t subordinate_delay_off_master_usec;
    bool disable_streaming_indicator;
};

union k4a_float2_t {
    struct {
        float x, y;
    } xy;
    float v[2];
};

union k4a_float3_t {
    struct {
        float x, y, z;
    } xyz;
    float v[3];
};

struct k4a_calibration_extrinsics_t {
    float rotation[9];
    float translation[3];
};

// Parameters 0..3: principal point x, y, focal length x, y; then the
// distortion terms.
struct k4a_calibration_intrinsics_t {
    int type;
    unsigned int parameter_count;
    float parameters[15];
};

struct k4a_calibration_camera_t {
    k4a_calibration_extrinsics_t extrinsics;
    k4a_calibration_intrinsics_t intrinsics;
    int resolution_width;
    int resolution_height;
    float metric_radius;
};

struct k4a_calibration_t {
    k4a_calibration_camera_t depth_camera_calibration;
    k4a_calibration_camera_t color_camera_calibration;
    k4a_calibration_extrinsics_t extrinsics[4][4];
    k4a_depth_mode_t depth_mode;
    k4a_color_resolution_t color_resolution;
};

struct k4a_version_t {
    uint32_t major, minor, iteration;
};

struct k4a_hardware_version_t {
    k4a_version_t rgb, depth, audio, depth_sensor;
    int firmware_build;
    int firmware_signature;
};

struct k4a_imu_sample_t {
    float temperature;
    k4a_float3_t acc_sample;
    uint64_t acc_timestamp_usec;
    k4a_float3_t gyro_sample;
    uint64_t gyro_timestamp_usec;
};

typedef void(k4a_logging_message_cb_t)(void* context, k4a_log_level_t level, const char* file, const int line,
                                       const char* message);
typedef uint8_t*(k4a_memory_allocate_cb_t)(int size, void** context);
typedef void(k4a_memory_destroy_cb_t)(void* buffer, void* context);

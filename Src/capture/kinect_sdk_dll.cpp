// The Kinect library bindings' name tables and process-wide objects. One
// thread at a time (the enumeration and release passes).
#include "capture/kinect_sdk_dll.h"

#include <iterator>

namespace {

const C_PCHAR kinect10_names[] = {"NuiGetSensorCount", "NuiCreateSensorByIndex", "NuiCreateSensorById",
                                  "NuiGetAudioSource", "NuiSetDeviceStatusCallback"};
static_assert(std::size(kinect10_names) == KINECT10_ENTRY_NB);

const C_PCHAR kinect20_names[] = {"GetDefaultKinectSensor"};
static_assert(std::size(kinect20_names) == KINECT20_ENTRY_NB);

const C_PCHAR k4a_names[] = {
    "k4a_set_debug_message_handler",
    "k4a_set_allocator",
    "k4a_device_get_installed_count",
    "k4a_device_open",
    "k4a_device_close",
    "k4a_device_get_serialnum",
    "k4a_device_get_version",
    "k4a_device_start_cameras",
    "k4a_device_stop_cameras",
    "k4a_device_start_imu",
    "k4a_device_stop_imu",
    "k4a_device_get_imu_sample",
    "k4a_device_get_sync_jack",
    "k4a_capture_create",
    "k4a_device_get_capture",
    "k4a_capture_reference",
    "k4a_capture_release",
    "k4a_capture_get_depth_image",
    "k4a_capture_get_color_image",
    "k4a_capture_get_ir_image",
    "k4a_capture_get_temperature_c",
    "k4a_capture_set_color_image",
    "k4a_capture_set_depth_image",
    "k4a_capture_set_ir_image",
    "k4a_capture_set_temperature_c",
    "k4a_image_get_buffer",
    "k4a_image_reference",
    "k4a_image_release",
    "k4a_image_create",
    "k4a_image_create_from_buffer",
    "k4a_image_get_size",
    "k4a_image_get_format",
    "k4a_image_get_width_pixels",
    "k4a_image_get_height_pixels",
    "k4a_image_get_stride_bytes",
    "k4a_transformation_create",
    "k4a_transformation_destroy",
    "k4a_transformation_depth_image_to_color_camera",
    "k4a_transformation_depth_image_to_color_camera_custom",
    "k4a_transformation_color_image_to_depth_camera",
    "k4a_transformation_depth_image_to_point_cloud",
    "k4a_device_get_calibration",
    "k4a_calibration_get_from_raw",
    "k4a_calibration_3d_to_3d",
    "k4a_calibration_2d_to_3d",
    "k4a_calibration_3d_to_2d",
    "k4a_calibration_2d_to_2d",
    "k4a_calibration_color_2d_to_depth_2d",
    "k4a_device_get_color_control_capabilities",
    "k4a_device_get_color_control",
    "k4a_device_set_color_control",
};
static_assert(std::size(k4a_names) == K4A_ENTRY_NB);

}  // namespace

// No Linux build of either SDK exists: the Windows names, never found here.
c_dll_kinect::c_dll_kinect() : c_dll_vendor("kinect10", "libKinect10.so", kinect10_names, KINECT10_ENTRY_NB) {}
c_dll_kinect2::c_dll_kinect2() : c_dll_vendor("kinect20", "libKinect20.so", kinect20_names, KINECT20_ENTRY_NB) {}
c_dll_kinect4::c_dll_kinect4() : c_dll_vendor("k4a", "libk4a.so.1.4", k4a_names, K4A_ENTRY_NB) {}

c_dll_kinect& kinect10_binding() {
    static c_dll_kinect b;
    return b;
}

c_dll_kinect2& kinect20_binding() {
    static c_dll_kinect2 b;
    return b;
}

c_dll_kinect4& k4a_binding() {
    static c_dll_kinect4 b;
    return b;
}

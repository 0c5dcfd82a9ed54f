#pragma once
// The interfaces of the first-generation Kinect SDK (kinect10) that the
// Kinect capture calls: the sensor, its coordinate mapper, frame textures
// and the frame and skeleton records. The SDK has no Linux build, so no
// library supplies these here; they are declared so that the capture's
// SDK family is complete and can be driven by an implementation in the
// same process. Results are 32-bit codes, negative for a failure. Types only.
#include <cstdint>

// A frame event: the sensor sets it when a new frame of its stream is ready.
class nui_frame_event {
public:
    virtual ~nui_frame_event() = default;
    virtual void set() = 0;
};

struct nui_vector4 {
    float x, y, z, w;
};

struct nui_locked_rect {
    int32_t pitch;
    int32_t size;
    uint8_t* bits;
};

class INuiFrameTexture {
public:
    virtual int32_t LockRect(uint32_t level, nui_locked_rect* rect) = 0;
    virtual int32_t UnlockRect(uint32_t level) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~INuiFrameTexture() = default;
};

struct NUI_IMAGE_FRAME {
    int64_t time_stamp;
    uint32_t frame_number;
    int32_t image_type;
    int32_t resolution;
    INuiFrameTexture* frame_texture;
    uint32_t frame_flags;
};

constexpr int32_t NUI_SKELETON_COUNT = 6;
constexpr int32_t NUI_SKELETON_POSITION_COUNT = 20;

// Tracking states: skeleton 0 not tracked, 1 position only, 2 tracked;
// joint 0 not tracked, 1 inferred, 2 tracked.
struct NUI_SKELETON_DATA {
    int32_t tracking_state;
    uint32_t tracking_id;
    uint32_t enrollment_index;
    uint32_t user_index;
    nui_vector4 position;
    nui_vector4 skeleton_positions[NUI_SKELETON_POSITION_COUNT];
    int32_t skeleton_position_tracking_state[NUI_SKELETON_POSITION_COUNT];
    uint32_t quality_flags;
};

struct NUI_SKELETON_FRAME {
    int64_t time_stamp;
    uint32_t frame_number;
    uint32_t flags;
    nui_vector4 floor_clip_plane;
    nui_vector4 normal_to_gravity;
    NUI_SKELETON_DATA skeleton_data[NUI_SKELETON_COUNT];
};

class INuiCoordinateMapper {
public:
    // One colour-frame position (x, y) per depth pixel; depth_pixels as
    // the extended depth texture holds them (player, depth in mm).
    virtual int32_t MapDepthFrameToColorFrame(int32_t depth_resolution, uint32_t depth_point_nb,
                                              const uint32_t* depth_pixels, int32_t color_type,
                                              int32_t color_resolution, uint32_t color_point_nb,
                                              int32_t* color_points) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~INuiCoordinateMapper() = default;
};

// The sensor. Stream handles are the SDK's own opaque values.
class INuiSensor {
public:
    virtual int32_t NuiInitialize(uint32_t flags) = 0;
    virtual void NuiShutdown() = 0;
    virtual uint32_t NuiInitializationFlags() = 0;
    virtual int32_t NuiStatus() = 0;
    // The device's connection id, a wide text that the sensor keeps.
    virtual const wchar_t* NuiDeviceConnectionId() = 0;
    virtual int32_t NuiGetCoordinateMapper(INuiCoordinateMapper** mapper) = 0;
    virtual int32_t NuiImageStreamOpen(int32_t image_type, int32_t resolution, uint32_t flags, uint32_t frame_limit,
                                       nui_frame_event* next_frame_event, void** stream) = 0;
    virtual int32_t NuiImageStreamGetNextFrame(void* stream, uint32_t wait_ms, NUI_IMAGE_FRAME* frame) = 0;
    virtual int32_t NuiImageStreamReleaseFrame(void* stream, NUI_IMAGE_FRAME* frame) = 0;
    // The frame's depth at full range: one (player, depth in mm) pair of
    // 16-bit values a pixel.
    virtual int32_t NuiImageFrameGetDepthImagePixelFrameTexture(void* stream, NUI_IMAGE_FRAME* frame,
                                                                bool* near_mode, INuiFrameTexture** texture) = 0;
    virtual int32_t NuiImageGetColorPixelCoordinatesFromDepthPixel(int32_t color_resolution, const void* view_area,
                                                                   int32_t depth_x, int32_t depth_y,
                                                                   uint16_t depth_value, int32_t* color_x,
                                                                   int32_t* color_y) = 0;
    virtual int32_t NuiCameraElevationSetAngle(int32_t degrees) = 0;
    virtual int32_t NuiSetForceInfraredEmitterOff(bool off) = 0;
    virtual int32_t NuiSkeletonTrackingEnable(nui_frame_event* next_frame_event, uint32_t flags) = 0;
    virtual int32_t NuiSkeletonTrackingDisable() = 0;
    virtual int32_t NuiSkeletonSetTrackedSkeletons(const uint32_t tracking_ids[2]) = 0;
    virtual int32_t NuiSkeletonGetNextFrame(uint32_t wait_ms, NUI_SKELETON_FRAME* frame) = 0;
    // Smoothing with the SDK's default parameters (null).
    virtual int32_t NuiTransformSmooth(NUI_SKELETON_FRAME* frame, const void* parameters) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~INuiSensor() = default;
};

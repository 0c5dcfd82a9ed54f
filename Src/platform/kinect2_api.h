#pragma once
// The interfaces of the Kinect v2 SDK (kinect20) that the Kinect capture
// calls: the sensor, its frame sources, readers and frames for depth,
// colour and bodies, frame descriptions, bodies and the coordinate mapper.
// The SDK has no Linux build, so no library supplies these here; they are
// declared so that the capture's Kinect v2 family is complete and can be
// driven by an implementation in the same process. Results are 32-bit
// codes, negative for a failure (0x8000000A: no new frame yet). Types only.
#include <cstdint>

namespace k2 {
constexpr int32_t E_PENDING = static_cast<int32_t>(0x8000000Au);
constexpr int32_t COLOR_FORMAT_RGBA = 1;
constexpr uint32_t BODY_COUNT = 6;
constexpr uint32_t JOINT_COUNT = 25;
}  // namespace k2

struct k2_camera_space_point {
    float x, y, z;
};
struct k2_color_space_point {
    float x, y;
};
struct k2_point_f {
    float x, y;
};
struct k2_joint {
    int32_t joint_type;
    k2_camera_space_point position;
    int32_t tracking_state;
};

class IFrameDescription {
public:
    virtual int32_t get_Width(int32_t* width) = 0;
    virtual int32_t get_Height(int32_t* height) = 0;
    virtual int32_t get_HorizontalFieldOfView(float* degrees) = 0;
    virtual int32_t get_VerticalFieldOfView(float* degrees) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IFrameDescription() = default;
};

class IDepthFrame {
public:
    virtual int32_t get_RelativeTime(int64_t* time) = 0;
    virtual int32_t get_FrameDescription(IFrameDescription** description) = 0;
    virtual int32_t AccessUnderlyingBuffer(uint32_t* capacity, uint16_t** buffer) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IDepthFrame() = default;
};

class IColorFrame {
public:
    virtual int32_t get_RelativeTime(int64_t* time) = 0;
    virtual int32_t get_FrameDescription(IFrameDescription** description) = 0;
    virtual int32_t CopyConvertedFrameDataToArray(uint32_t capacity, uint8_t* buffer, int32_t color_format) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IColorFrame() = default;
};

class IBody {
public:
    virtual int32_t get_IsTracked(bool* tracked) = 0;
    virtual int32_t get_TrackingId(uint64_t* id) = 0;
    virtual int32_t get_HandLeftState(int32_t* state) = 0;
    virtual int32_t get_HandLeftConfidence(int32_t* confidence) = 0;
    virtual int32_t get_HandRightState(int32_t* state) = 0;
    virtual int32_t get_HandRightConfidence(int32_t* confidence) = 0;
    virtual int32_t get_IsRestricted(bool* restricted) = 0;
    virtual int32_t GetJoints(uint32_t capacity, k2_joint* joints) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IBody() = default;
};

class IBodyFrame {
public:
    virtual int32_t get_RelativeTime(int64_t* time) = 0;
    // Fills capacity body interfaces (replacing the ones given).
    virtual int32_t GetAndRefreshBodyData(uint32_t capacity, IBody** bodies) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IBodyFrame() = default;
};

// A reader of one kind of frame (F: IDepthFrame, IColorFrame, IBodyFrame).
template <class F>
class IKinectFrameReader {
public:
    virtual int32_t AcquireLatestFrame(F** frame) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IKinectFrameReader() = default;
};
typedef IKinectFrameReader<IDepthFrame> IDepthFrameReader;
typedef IKinectFrameReader<IColorFrame> IColorFrameReader;
typedef IKinectFrameReader<IBodyFrame> IBodyFrameReader;

template <class F>
class IKinectFrameSource {
public:
    virtual int32_t OpenReader(IKinectFrameReader<F>** reader) = 0;
    virtual int32_t get_IsActive(bool* active) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IKinectFrameSource() = default;
};
typedef IKinectFrameSource<IDepthFrame> IDepthFrameSource;
typedef IKinectFrameSource<IColorFrame> IColorFrameSource;
typedef IKinectFrameSource<IBodyFrame> IBodyFrameSource;

class ICoordinateMapper {
public:
    // A table of count points that the caller frees with std::free.
    virtual int32_t GetDepthFrameToCameraSpaceTable(uint32_t* count, k2_point_f** table) = 0;
    virtual int32_t MapDepthFrameToColorSpace(uint32_t depth_count, const uint16_t* depth, uint32_t color_count,
                                              k2_color_space_point* color) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~ICoordinateMapper() = default;
};

class IKinectSensor {
public:
    virtual int32_t Open() = 0;
    virtual int32_t Close() = 0;
    virtual int32_t get_CoordinateMapper(ICoordinateMapper** mapper) = 0;
    virtual int32_t get_DepthFrameSource(IDepthFrameSource** source) = 0;
    virtual int32_t get_ColorFrameSource(IColorFrameSource** source) = 0;
    virtual int32_t get_BodyFrameSource(IBodyFrameSource** source) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IKinectSensor() = default;
};

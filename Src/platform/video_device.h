#pragma once
// Cameras, capture cards and analogue inputs over V4L2, through libv4l2 (so
// that a camera that only delivers compressed frames also offers RGB and
// YUV), and an in-process test device standing in for every node when the
// environment variable QVK_VIDEO_TEST describes one (see video_test_rec).
// Failures answer false (or a count of 0) and leave their reason in
// platform_last_error() and their errno in last_errno(). A device is used by
// one thread; its stream thread only calls the frame callback.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/types.h"

constexpr UINT32 video_fourcc(char a, char b, char c, char d)
{
    return static_cast<UINT32>(static_cast<UINT8>(a)) | (static_cast<UINT32>(static_cast<UINT8>(b)) << 8) |
           (static_cast<UINT32>(static_cast<UINT8>(c)) << 16) | (static_cast<UINT32>(static_cast<UINT8>(d)) << 24);
}

// The V4L2 pixel formats the system names.
namespace video_fmt {
constexpr UINT32 YUYV = video_fourcc('Y', 'U', 'Y', 'V');
constexpr UINT32 UYVY = video_fourcc('U', 'Y', 'V', 'Y');
constexpr UINT32 YVYU = video_fourcc('Y', 'V', 'Y', 'U');
constexpr UINT32 Y41P = video_fourcc('Y', '4', '1', 'P');
constexpr UINT32 BGR24 = video_fourcc('B', 'G', 'R', '3');
constexpr UINT32 RGB24 = video_fourcc('R', 'G', 'B', '3');
constexpr UINT32 BGR32 = video_fourcc('B', 'G', 'R', '4');
constexpr UINT32 XBGR32 = video_fourcc('X', 'R', '2', '4');
constexpr UINT32 ABGR32 = video_fourcc('A', 'R', '2', '4');
constexpr UINT32 RGBA32 = video_fourcc('A', 'B', '2', '4');
constexpr UINT32 RGB565 = video_fourcc('R', 'G', 'B', 'P');
constexpr UINT32 RGB555 = video_fourcc('R', 'G', 'B', 'O');
constexpr UINT32 GREY = video_fourcc('G', 'R', 'E', 'Y');
constexpr UINT32 YU12 = video_fourcc('Y', 'U', '1', '2');
constexpr UINT32 YV12 = video_fourcc('Y', 'V', '1', '2');
constexpr UINT32 NV12 = video_fourcc('N', 'V', '1', '2');
constexpr UINT32 MJPG = video_fourcc('M', 'J', 'P', 'G');
}  // namespace video_fmt

// V4L2 user controls the system names.
namespace video_ctrl {
constexpr UINT32 BRIGHTNESS = 0x00980900;
constexpr UINT32 CONTRAST = 0x00980901;
constexpr UINT32 SATURATION = 0x00980902;
constexpr UINT32 HUE = 0x00980903;
constexpr UINT32 AUTO_WHITE_BALANCE = 0x0098090C;
constexpr UINT32 GAMMA = 0x00980910;
constexpr UINT32 AUTOGAIN = 0x00980912;
constexpr UINT32 GAIN = 0x00980913;
constexpr UINT32 HUE_AUTO = 0x00980919;
constexpr UINT32 WHITE_BALANCE_TEMPERATURE = 0x0098091A;
constexpr UINT32 SHARPNESS = 0x0098091B;
constexpr UINT32 BACKLIGHT_COMPENSATION = 0x0098091C;
constexpr UINT32 COLOR_KILLER = 0x0098091E;
constexpr UINT32 AUTOBRIGHTNESS = 0x00980920;
}  // namespace video_ctrl

// V4L2 input types.
constexpr UINT32 VIDEO_INPUT_TUNER = 1;
constexpr UINT32 VIDEO_INPUT_CAMERA = 2;

// One node of the system, as listed.
struct video_node {
    std::string path;      // "/dev/video0", or "test:0" for a test device
    std::string card;      // the card name, possibly empty
    std::string bus_info;  // the bus information, possibly empty
    std::string driver;    // the driver's name
    UINT32 version = 0;    // the driver's version, (major << 16) | (minor << 8) | patch
    bool capture = false;  // a video capture node
};

// Every node present now, in node order: the test devices when
// QVK_VIDEO_TEST is set, else /dev/video0, /dev/video1, ... (nodes that
// can not be opened are left out). Any thread.
std::vector<video_node> video_node_list();

struct video_format {
    UINT32 fourcc = 0;
    INT32 width = 0, height = 0;
    INT32 bytes_per_line = 0;  // of the first plane
    INT32 size_image = 0;      // bytes of a whole frame
    UINT32 interval_num = 0, interval_den = 0;  // seconds per frame; 0/0 when unknown
    bool emulated = false;     // made by libv4l2's conversion (format lists only)
};

struct video_control_info {
    INT32 min = 0, max = 0, step = 1, def = 0;
};

struct video_input_info {
    std::string name;
    UINT32 type = 0;  // VIDEO_INPUT_TUNER, VIDEO_INPUT_CAMERA, or another V4L2 type
};

struct video_frame {
    const UINT8* data = nullptr;
    UINT32 bytes = 0;     // bytes used
    UINT32 sequence = 0;  // the driver's frame counter (a gap is a dropped frame)
};

// Called with each frame, on the stream thread or inside grab_frame; the
// data is valid for the call only.
typedef void (*video_frame_fn)(void* context, const video_frame& frame);

class video_source;  // a node's back-end (libv4l2 or test)

class video_device {
public:
    video_device();
    ~video_device();  // stops and closes
    video_device(const video_device&) = delete;
    video_device& operator=(const video_device&) = delete;

    // Opens a node of video_node_list; false when it can not.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return source_ != nullptr; }

    // The current format; false when it can not be read.
    bool get_format(video_format& out);
    // Every format, size and frame interval the device offers, in its order.
    bool list_formats(std::vector<video_format>& out);
    // Asks a format (fourcc, width, height, size_image); `asked` becomes what
    // the device took. False when it refused, or took another fourcc or size.
    bool set_format(video_format& asked);
    // Asks a frame interval (seconds num / den); false when refused.
    bool set_interval(UINT32 num, UINT32 den);

    // User controls (V4L2 control ids); false when the device lacks one.
    bool control_info(UINT32 id, video_control_info& out);
    bool control_get(UINT32 id, INT32& value);
    bool control_set(UINT32 id, INT32 value);

    // Inputs: their count (0 when it can not be read), each one, the
    // current one and the routing to one.
    INT32 input_nb();
    bool input_info(INT32 index, video_input_info& out);
    bool input_get(INT32& index);
    bool input_set(INT32 index);

    // The callback frames go to; false while streaming.
    bool set_frame_callback(video_frame_fn fn, void* context);
    // Starts the device's stream and a thread that hands every frame to the
    // callback; false when the stream can not start.
    bool stream_start();
    // Ends the thread (it is joined) and the stream; harmless when stopped.
    void stream_stop();
    bool streaming() const { return thread_.joinable(); }
    // One frame, handed to the callback on the calling thread, waiting at
    // most timeout_ms; the device's stream is started on the first grab and
    // kept until stream_stop or close. False on a time-out or a failure.
    bool grab_frame(INT32 timeout_ms);

    // errno of the last failure (0 before any).
    INT32 last_errno() const { return last_errno_; }

private:
    bool fail(INT32 err, C_PCHAR what);
    void thread_loop();
    video_source* source_ = nullptr;
    video_frame_fn callback_ = nullptr;
    void* context_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool buffers_on_ = false;
    INT32 last_errno_ = 0;
};

// What a test device received, for the tests (any thread; a copy).
struct video_test_rec {
    bool found = false;
    video_format asked;           // the last format asked
    INT32 format_sets = 0;        // formats asked
    INT32 interval_sets = 0;      // frame intervals asked
    INT32 input = 0;              // the current input
    INT32 input_sets = 0;         // routings asked
    INT32 control_sets = 0;       // control values written, all controls
    INT32 stream_starts = 0;      // streams started
    INT32 frames = 0;             // frames delivered
    INT32 open_nb = 0;            // devices open on it now
};
// The state of test device `path` ("test:N"); found false when none.
video_test_rec video_test_state(const std::string& path);
// A control's value and write count on test device `path`; false without.
bool video_test_control(const std::string& path, UINT32 id, INT32& value, INT32& sets);
// Forgets every test device's state (the next list reads QVK_VIDEO_TEST
// again, controls back to their defaults).
void video_test_reset();

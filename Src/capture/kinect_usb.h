#pragma once
// The first-generation Kinect's own USB driver: the scan for camera and
// motor devices, the camera command protocol over control transfers, the
// isochronous depth and colour streams assembled into frames on one thread
// each, the unpacking of the 11-bit depth and the Bayer colour frame, and
// the LED and tilt motor. The USB calls go through a usb_port (the libusb
// binding in the program, scripted ones in tests).
// Threads: the capture's caller creates, opens, starts and stops; each
// running stream has its own thread; listeners are told on those threads.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "base/types.h"

namespace Kinect {

// The nice value the stream threads ask for: the most favoured, as a time
// critical thread.
constexpr INT32 KINECT_STREAM_NICE = -20;

constexpr UINT16 vendor_id = 0x045E;
constexpr UINT16 product_camera = 0x02AE;
constexpr UINT16 product_motor = 0x02B0;
constexpr UINT16 product_audio = 0x02AD;  // collected by the scan, never used
constexpr UINT8 endpoint_rgb = 0x81;
constexpr UINT8 endpoint_depth = 0x82;
constexpr INT32 frame_width = 640;
constexpr INT32 frame_height = 480;
constexpr INT32 depth_frame_size = 422400;  // 38,400 groups of 11 bytes
constexpr INT32 rgb_frame_size = 307200;    // one byte of Bayer mosaic per pixel
constexpr INT32 packet_stride = 1920;
constexpr INT32 transfer_packets = 32;
constexpr INT32 transfer_length = packet_stride * transfer_packets;  // 61,440
constexpr INT32 reap_timeout = -116;         // a reap that saw nothing in its wait
constexpr INT32 reap_wait_ms = 10000;
constexpr INT32 empty_reply_limit = 200;     // empty command replies before SendCommand gives up

// One USB device seen by the scan.
struct usb_device_entry {
    void* device = nullptr;
    UINT16 vendor = 0, product = 0;
};

// The USB calls the driver makes. Handles and contexts are the port's own.
class usb_port {
public:
    virtual ~usb_port() = default;
    virtual std::vector<usb_device_entry> list_devices() = 0;
    virtual void* open(void* device) = 0;  // null on failure
    virtual void close(void* handle) = 0;
    virtual INT32 set_configuration(void* handle, INT32 configuration) = 0;
    virtual INT32 claim_interface(void* handle, INT32 interface_number) = 0;
    virtual void clear_halt(void* handle, UINT8 endpoint) = 0;
    virtual void reset(void* handle) = 0;
    virtual C_PCHAR last_error() = 0;
    // Bytes transferred, negative on failure.
    virtual INT32 control(void* handle, UINT8 request_type, UINT8 request, UINT16 value, UINT16 index, UINT8* data,
                          UINT16 size, UINT32 timeout_ms) = 0;
    // An isochronous request of transfer_packets packets of packet_stride
    // bytes on endpoint; null on failure.
    virtual void* iso_setup(void* handle, UINT8 endpoint) = 0;
    virtual INT32 submit(void* context, UINT8* buffer, INT32 length) = 0;
    // Waits for the submitted request: bytes received (the end of the last
    // packet with data), 0, a negative error, or reap_timeout.
    virtual INT32 reap(void* context, INT32 timeout_ms) = 0;
    // Ends a submitted request now; its reap answers negative at once.
    virtual void cancel(void* context) = 0;
    virtual void free_context(void* context) = 0;
};

class Kinect;
class KinectFrameInput;

class KinectListener {
public:
    virtual ~KinectListener() = default;
    virtual void KinectDisconnected(Kinect*) {}
    virtual void DepthReceived(Kinect*) {}
    virtual void ColorReceived(Kinect*) {}
    virtual void KinectReserved(Kinect*) {}
};

class KinectFrameInputCallbacks {
public:
    virtual ~KinectFrameInputCallbacks() = default;
    virtual void FrameReceived(KinectFrameInput* input) = 0;
};

// One isochronous input stream and its frame assembly.
class KinectFrameInput {
public:
    // Sets up and submits transfer_count requests (none with a null port:
    // packets are then fed by hand to parse_transfer).
    KinectFrameInput(KinectFrameInputCallbacks* callbacks, usb_port* port, void* device, UINT8 endpoint,
                     INT32 packet_size, INT32 transfer_count, INT32 frame_size);
    virtual ~KinectFrameInput();
    KinectFrameInput(const KinectFrameInput&) = delete;
    KinectFrameInput& operator=(const KinectFrameInput&) = delete;

    virtual bool IsPacketHeader(const UINT8* data);
    virtual void ProcessPacket(const UINT8* header, const UINT8* data, INT32 length);
    virtual bool CheckSequence(const UINT8* header);

    // Reaps the next transfer in ring order and parses the bytes received.
    bool Poll();
    // Parses n bytes of one transfer buffer (from its first 960-byte block
    // that begins with a header, stepping by packets).
    void parse_transfer(const UINT8* buffer, INT32 n);
    // Cancels every submitted request (from the stopping thread).
    void cancel_pending();

    // The last reap's result (a negative error other than the timeout
    // comes at once, so the stream thread waits a little after one).
    INT32 last_reap() const { return last_reap_; }
    const std::vector<UINT8>& frame() const { return frame_; }
    INT32 frame_size() const { return frame_size_; }

private:
    KinectFrameInputCallbacks* callbacks_;
    usb_port* port_;
    UINT8 endpoint_;
    INT32 packet_size_;
    INT32 transfer_count_;
    INT32 frame_size_;
    INT32 current_ = 0;
    INT32 last_reap_ = 0;
    std::vector<UINT8> frame_;
    INT32 write_pos_ = 0;
    bool frame_broken_ = true;  // nothing is delivered before a frame start
    UINT8 last_seq_ = 0;
    std::vector<void*> contexts_;
    std::vector<std::vector<UINT8>> buffers_;
};

class KinectInternalData : public KinectFrameInputCallbacks {
public:
    KinectInternalData(Kinect* owner, usb_port* port);
    ~KinectInternalData() override;
    KinectInternalData(const KinectInternalData&) = delete;
    KinectInternalData& operator=(const KinectInternalData&) = delete;

    void Open(void* camera_device, void* motor_device);
    void Close();
    void StartCameras();
    void StartDepth();
    // 4 data bytes out, up to 4 reply bytes back: the reply's data length,
    // a short reply's length as is, -1 for a mismatched or absent reply.
    INT32 SendCommand(UINT16 command, const UINT8* data, UINT8* reply);
    INT32 WriteRegister(UINT16 reg, UINT16 value);
    void FrameReceived(KinectFrameInput* input) override;

    void RunThread_depth();
    void RunThread_rgb();
    void StopThread_depth();
    void StopThread_rgb();
    bool depth_thread_running() const { return depth_running.load(); }
    bool rgb_thread_running() const { return rgb_running.load(); }

    std::mutex rgb_buffer_lock, depth_buffer_lock;
    void* camera = nullptr;
    void* motor = nullptr;
    Kinect* owner;
    usb_port* port;
    std::vector<UINT8> depth_raw, rgb_raw;
    UINT16 command_tag = 0;

private:
    struct stream {
        std::atomic<bool> running{false};
        std::thread thread;
        std::mutex input_lock;  // guards input against the stopping thread
        KinectFrameInput* input = nullptr;
    };
    void run_thread(stream& s, C_PCHAR name, UINT8 endpoint, INT32 packet_size, INT32 transfers, INT32 frame_size,
                    INT32 sleep_ms, C_PCHAR sleep_name);
    void stop_thread(stream& s);
    stream depth_stream_, rgb_stream_;
    std::atomic<bool>& depth_running = depth_stream_.running;
    std::atomic<bool>& rgb_running = rgb_stream_.running;
};

class Kinect {
public:
    Kinect(usb_port* port, void* camera_device, void* motor_device);
    virtual ~Kinect();
    Kinect(const Kinect&) = delete;
    Kinect& operator=(const Kinect&) = delete;

    bool Opened() const { return data->camera != nullptr; }
    void AddListener(KinectListener* listener);
    void RemoveListener(KinectListener* listener);
    void SetLedMode(UINT16 mode);
    void SetMotorPosition(FLOAT64 position);
    void ParseDepthBuffer();
    void ParseColorBuffer();
    // Every listener's call, in list order, under listener_lock.
    template <class F>
    void tell_listeners(F call) {
        std::lock_guard<std::recursive_mutex> g(listener_lock);
        for (KinectListener* l : listeners)
            call(l);
    }

    std::vector<UINT16> depth;  // 640 x 480 unpacked values
    std::vector<UINT8> color;   // 640 x 480 RGBA
    std::vector<KinectListener*> listeners;
    std::recursive_mutex listener_lock;
    KinectInternalData* data;
};

// The value the tilt request sends for a position (clamped to 0..1).
INT16 motor_value_of(FLOAT64 position);
// Unpacks groups of 11 bytes into eight 11-bit values each.
void unpack_depth(const UINT8* packed, INT32 groups, UINT16* out);
// A width x height Bayer mosaic (even sizes) into RGBA.
void bayer_to_rgba(const UINT8* mosaic, INT32 width, INT32 height, UINT8* rgba);

// Forgets the counted driver errors (a new state, tests).
void reset_driver_errors();

class KinectFinder {
public:
    // Scans the port's devices and opens every camera, pairing the i-th
    // camera with the i-th motor.
    explicit KinectFinder(usb_port* port);
    virtual ~KinectFinder();
    KinectFinder(const KinectFinder&) = delete;
    KinectFinder& operator=(const KinectFinder&) = delete;
    INT32 GetKinectCount() const { return static_cast<INT32>(kinects.size()); }
    // Null for a negative index or one past the end.
    Kinect* GetKinect(INT32 index) const;
    std::vector<Kinect*> kinects;
};

}  // namespace Kinect

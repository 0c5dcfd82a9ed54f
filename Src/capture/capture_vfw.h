#pragma once
// c_capture_vfw: the "Video for Window" camera kind. Driver k is the k-th
// V4L2 node (platform/video_device.h), answering when it is a capture node.
// Its capture window is a record of this kind that holds the driver
// connection; the callbacks find their capture by that window. Frame mode
// grabs one frame per update on the view thread; stream mode delivers on the
// device's stream thread. View thread, but for the stream callback.
#include <atomic>
#include <list>
#include <mutex>
#include <string>

#include "capture/capture.h"
#include "platform/video_device.h"

class c_capture_vfw;

// The capture window: the driver connection and the callback it calls.
struct vfw_window {
    video_device device;
    bool visible = false;     // a window of its own (preview), else a hidden child
    std::string title;
    INT32 callback_mode = 0;  // 0 none, 1 stream, 2 frame
};

// What the callbacks receive of a frame.
struct vfw_video_hdr {
    const UINT8* data = nullptr;
    UINT32 bytes = 0;
};

// The open captures, appended at open and removed at close; the passes of
// the enumeration and of the release only forget them (vfw_captures_forget).
// Changed on the view thread under vfw_captures_mutex, which the callbacks'
// lookup takes too: another capture's stream may be looking while one opens.
extern std::list<c_capture_vfw*> vfw_captures;
extern std::mutex vfw_captures_mutex;
void vfw_captures_forget();
// Drivers found by the last enumeration.
extern INT32 vfw_device_nb;
// Capture windows alive.
extern INT32 vfw_window_nb;

// The first listed capture of that window; null after "%s() : capture
// window unknown".
c_capture_vfw* capture_find_by_window_hd(void* window);
// The callbacks: 1 when the frame was handed over, 0 otherwise.
INT32 vfw_stream_callback(void* window, const vfw_video_hdr* header);
INT32 vfw_frame_callback(void* window, const vfw_video_hdr* header);

class c_capture_vfw : public c_capture {
public:
    c_capture_vfw();
    // Closes first.
    ~c_capture_vfw() override;

    // Drivers 0 to 9 that answer, printed; stores the count.
    static INT32 do_enum();
    INT32 open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* id) override;
    void close_specific() override;
    bool run(bool streamed) override;
    void stop() override;
    // Frame mode: one grab while running.
    void update() override;
    void ask_frame() override;
    void set_preview(bool preview) override;
    INT32 get_device_nb() override;

    // 0, or -1 after its line.
    INT32 connect_driver(INT32 device_index);
    // Size and pixel format of the driver's format, announced to the stream.
    void adjust_size();
    // Takes one frame for the stream: false (after a line) when it is too
    // short for the format. Any thread.
    bool take_frame(const vfw_video_hdr* header, C_PCHAR name);

    bool b_callback_on = false;
    bool b_driver_connected = false;
    INT32 usec_per_frame = 0;
    // The owner's "capture_force_rgb_on_vfw", set before each open.
    bool force_rgb = false;
    INT32 frame_stride = 0;
    UINT32 frame_bytes_min = 0;
    std::atomic<INT32> frames_taken{0};  // frames handed to the stream

private:
    void undo_open();
    void remove_callback();
    void disconnect_driver();
    vfw_window* window() const { return static_cast<vfw_window*>(handle); }
};

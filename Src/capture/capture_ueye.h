#pragma once
// c_capture_ueye: the capture kind of IDS uEye cameras, driven through the
// uEye API binding (capture/ueye_dll.h). It opens the first free camera in
// the colour mode, size and area of its settings object c_ueye_ui, gives
// the camera one image memory and receives frames on a thread of its own,
// which waits for the SDK's frame event with a time-out and hands the
// memory to the frame stream. While running, the settings layer
// (capture_ueye_settings.cpp) sends changed settings every frame.
// View thread, but for the capture thread (capture_thread).
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/types.h"
#include "capture/capture.h"

class c_ueye_ui;

// The SDK colour mode and the frame's pixel format of a "pixel_format"
// option (0 .. 5); "Unknown" (50) and mode 11 for any other.
struct ueye_color_mode {
    INT32 sdk_mode;
    INT32 pixel_format;
};
ueye_color_mode ueye_color_mode_of(INT32 option);
// The option index of an SDK colour-model value: the first of the bits 1,
// 2, 4, 8, 16 set gives 1 .. 5, none 6 ("Unknown").
INT32 ueye_color_model_index(INT32 value);
// The SDK value of an option index: 1 .. 5 give 1, 2, 4, 8, 16; 0
// ("default"), 6 ("Unknown") and any other give 1.
INT32 ueye_color_model_value(INT32 index);
// Closes the camera of every live uEye capture (the library's release).
void ueye_close_all_captures();
// The name the capture thread traces for an SDK event id.
C_PCHAR ueye_event_name(INT32 id);

class c_capture_ueye : public c_capture {
public:
    // The SDK's frame event and the capture thread's wait time-out.
    static constexpr INT32 EVENT_FRAME = 2;
    static constexpr INT32 EVENT_WAIT_MS = 100;
    // A join longer than this is reported.
    static constexpr INT32 JOIN_REPORT_MS = 1000;

    c_capture_ueye();
    ~c_capture_ueye() override;

    // Opens the first free camera: 0, or -1 when open already or no camera
    // could be opened (after its message).
    INT32 open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* device_id) override;
    void close_specific() override;
    bool run(bool streamed) override;
    void stop() override;
    void update() override;
    void ask_frame() override {}
    void dlg_source() override {}
    void dlg_display() override {}
    INT32 get_device_nb() override;
    bool avi_start() override;
    void avi_stop() override;
    // False and no call without the tools library.
    bool avi_open(const o_str& file_name, FLOAT32 quality) override;
    void avi_close() override;
    FLOAT32 get_avi_size_kib() override { return avi_kib.load(); }
    INT32 get_avi_frame_nb() override { return avi_frames.load(); }

    // Cameras the SDK lists now (0 while the API is not bound); traces each.
    static INT32 do_enum(INT32 unused);

    // Open steps: the display and colour mode, frame rate, area and image
    // memory; 0 or the first SDK status that failed.
    INT32 set_video_mode(FLOAT32 frame_rate);
    // Enables the frame event and starts the capture thread; false after
    // its message.
    bool init_events_and_thread();
    // Ends the capture thread: clears its switch, waits for it (the SDK
    // wait has a time-out, so it always ends; a join past one second is
    // reported) and joins it. Nothing without a thread.
    void stop_thread();
    // The capture thread's loop.
    void capture_thread();

    // Settings layer (capture_ueye_settings.cpp).
    void read_camera_settings();
    void apply_settings();
    void read_pixel_clock();
    void read_exposure();
    void read_frame_rate();
    void read_saturation();
    void set_pixel_clock(INT32 value);
    void set_black_level_offset(INT32 value);
    void set_openmp(bool on);

    c_ueye_ui* ui = nullptr;
    UINT32 camera = 0;
    INT32 width = 0, height = 0, offset_x = 0, offset_y = 0;
    INT32 mem_id = 0;
    char* image_mem = nullptr;
    INT32 max_width = 0, max_height = 0;
    INT32 color_mode = 0;  // the SDK colour mode chosen at open

    INT32 sent_pixel_clock = 0, pixel_clock = 0;
    double sent_frame_rate = 0;
    FLOAT32 sent_exposure = 0, exposure = 0;
    bool black_level_auto_supported = false, black_level_offset_supported = false;
    INT32 sent_black_level = 0, black_level = 0, black_level_default = 0, black_level_min = 0,
          black_level_max = 0, black_level_interval = 0;
    INT32 sent_color_temperature = 0, color_temperature = 0, color_temperature_default = 0,
          color_temperature_min = 0, color_temperature_max = 0, color_temperature_interval = 0;
    FLOAT32 sent_gamma = 0;
    INT32 gamma = 0, gamma_min = 0, gamma_max = 0, gamma_default = 0;
    bool sent_open_mp = false, sent_gain_boost = false, sent_hardware_gamma = false;
    INT32 color_model_index = 0;
    INT32 color_model_default = 0;
    INT32 sent_saturation_u = 0, saturation_u = 0, saturation_u_default = 0, saturation_u_min = 0,
          saturation_u_max = 0;
    INT32 sent_saturation_v = 0, saturation_v = 0, saturation_v_default = 0, saturation_v_min = 0,
          saturation_v_max = 0;
    bool source_gain_supported = false;
    INT32 sent_source_gain = 0, source_gain = 0, source_gain_min = 0, source_gain_max = 0,
          source_gain_interval = 0, source_gain_default = 0;
    bool sent_auto_shutter = false;
    INT32 sent_auto_ref = 0, sent_auto_max = 0, sent_auto_speed = 0, sent_auto_hysteresis = 0,
          sent_auto_decimation = 0;

    INT32 avi_id = 0;
    std::atomic<bool> b_avi_recording{false};
    bool b_avi_open = false;
    std::atomic<FLOAT32> avi_kib{0};   // written by the capture thread while recording
    std::atomic<INT32> avi_frames{0};

    INT32 event_ids[32] = {};
    INT32 event_nb = 0;
    std::thread* thread = nullptr;
    std::atomic<bool> _b_run_thread{false};
    std::atomic<UINT32> thread_id{0};
    // Frames the capture thread handed to the stream.
    std::atomic<INT32> frames_delivered{0};

private:
    std::mutex ended_mutex_;
    std::condition_variable ended_cv_;
    bool thread_ended_ = true;  // under ended_mutex_
};

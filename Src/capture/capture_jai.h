#pragma once
// c_capture_jai: the capture kind of GenICam cameras driven through the JAI
// SDK (capture/jai_dll.h). The process-wide factory is opened once by the
// enumeration pass when "start_with_jai" is on and closed by the release
// pass; a capture opens one camera of the factory's list by index, starts
// acquisition with the settings of its c_jai_ui, and receives frames on the
// SDK's stream thread, where the SDK converts each raw frame to 32-bit BGRA.
// View thread, but for jai_stream_callback (the SDK's stream thread).
#include <atomic>

#include "base/o_str.h"
#include "base/types.h"
#include "capture/capture.h"
#include "capture/jai_dll.h"

class c_jai_ui;

// Process-wide JAI state; view thread.
extern void* jai_factory;        // null until jai_factory_open succeeds, null again after the close
extern bool jai_sdk_ready;       // the factory is open (cleared by the close)
extern INT32 jai_camera_nb;      // count of the last do_enum
extern o_str jai_manufacturer;   // factory information 3
extern o_str jai_dll_version;    // factory information 0

// The demosaicing values passed to the SDK's raw-to-DIB conversion, by
// "bayer" option plus 4 with "bayer_multicore".
extern const INT32 jai_bayer_algorithm[8];
// The value for an option (clamped to 0 .. 3) and the multicore switch.
INT32 jai_bayer_value(INT32 bayer, bool multicore);

// The enumeration pass (start_with_jai on): opens the factory once, then
// counts the cameras.
void jai_factory_open();
// The release pass: closes the factory and releases the library; nothing
// reaches the library afterwards.
void jai_factory_close();

class c_capture_jai : public c_capture {
public:
    static constexpr INT32 ID_SIZE = 512;
    c_capture_jai();
    // Stops and closes an open camera.
    ~c_capture_jai() override;

    // 0 on success or when open already, -1 after its message.
    INT32 open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* device_id) override;
    void close_specific() override;
    // True when acquisition runs. A start that fails after opening the view
    // window or the stream closes them again.
    bool run(bool streamed) override;
    void stop() override;
    void update() override;
    void ask_frame() override {}
    void set_preview(bool preview) override;
    INT32 get_device_nb() override;

    // The cameras of the factory (each printed, opened and closed once); 0
    // while the factory is not open.
    static INT32 do_enum(bool unused);

    // Gains from the settings object, then the black level and the
    // exposure when they changed.
    void apply_realtime();
    // Closes the stream and the view window, frees the converted image.
    void close_stream_and_window();

    void* camera = nullptr;
    char camera_id[ID_SIZE] = {};
    void* view_window = nullptr;
    void* stream = nullptr;
    bool b_view_window = false;
    jai_image converted;
    std::atomic<INT32> gain_r{4096}, gain_g{4096}, gain_b{4096};
    c_jai_ui* ui = nullptr;
    bool b_stream_enabled = false;
    double last_black_level = -42.0;
    double last_exposure_us = -42.0;
    // Frames handed to the stream by the callback.
    std::atomic<INT32> frames_delivered{0};
};

// Helpers of the kind (each prints its own failures).
INT32 jai_camera_open(C_PCHAR camera_id, void** camera, bool* b_stream_enabled);
INT32 jai_camera_close(void** camera);
INT32 jai_get_pixel_format(void* camera, INT64* genicam_format, UINT64* sdk_format, o_str* text);
void jai_grabber_set_int(void* camera, C_PCHAR name, INT64 value, C_PCHAR camera_id);
void jai_grabber_set_pixel_format(void* camera, UINT64 sdk_format, C_PCHAR camera_id);
void jai_print_nodes(void* camera);
void jai_stream_callback(void* context, jai_image* image);

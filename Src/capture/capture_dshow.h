#pragma once
// c_capture_dshow: the "DirectShow" camera kind, every video capture node of
// the system (webcams, capture cards, analogue inputs behind several
// inputs), over the V4L2 layer of platform/video_device.h. Its "graph" is
// the opened node: the capture filter and the sample grabber whose callback
// (this object, on the device's stream thread) hands every frame to the
// capture's own stream. The node's user controls stand for VideoProcAmp,
// its inputs for the crossbar. View thread, but for sample_cb.
#include <atomic>
#include <vector>

#include "capture/capture.h"
#include "platform/video_device.h"
#include "video/stream/ds_helper.h"

class c_ds_cap_ui;

// The ten VideoProcAmp properties, in their order.
enum vpa_property : INT32 {
    VPA_BRIGHTNESS = 0,
    VPA_CONTRAST,
    VPA_HUE,
    VPA_SATURATION,
    VPA_SHARPNESS,
    VPA_GAMMA,
    VPA_COLOR_ENABLE,
    VPA_WHITE_BALANCE,
    VPA_BACKLIGHT_COMPENSATION,
    VPA_GAIN,
    VPA_NB
};

// The device enumerator the captures share: the nodes of the last search,
// held until the next search or the release pass. View thread.
struct dshow_input_enum_rec {
    bool held = false;
    std::vector<video_node> nodes;
};
extern dshow_input_enum_rec video_input_enum;
// Devices counted by the last enumeration.
extern INT32 dshow_device_nb;

// The name of a crossbar connector type ("Video Tuner" .. "Audio Decoder"),
// "Unknown Type" for another.
C_PCHAR dshow_connector_name(INT32 connector_type);
// The connector type of a V4L2 input type: a tuner 1, a camera 2, else 0.
INT32 dshow_connector_of_input(UINT32 input_type);
// The device value of a VideoProcAmp fraction: min + step x trunc((max -
// min) x value / step).
INT32 dshow_vpa_device_value(FLOAT32 value, INT32 min, INT32 max, INT32 step);

class c_capture_dshow : public c_capture, public ds_sample_callback {
public:
    c_capture_dshow();
    // Closes, then releases whatever is still held.
    ~c_capture_dshow() override;

    // Counts and prints the named capture nodes; stores the count.
    static INT32 do_enum();
    // The index of the device asked (by index, or by device path when an
    // identifier is given), -1 when none; holds the found node.
    INT32 find_device(INT32 device_index, const o_str* id);

    INT32 open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* id) override;
    void close_specific() override;
    bool run(bool streamed) override;
    void stop() override;
    // Takes the dropped-frame count of the stream thread.
    void update() override;
    void ask_frame() override {}
    INT32 get_device_nb() override;
    bool set_crossbar(INT32 input) override;

    // The ten VideoProcAmp operations (value 0..1, auto flag).
    HRESULT_QVK set_vpa_brightness(FLOAT32 value, bool on_auto) { return set_vpa(VPA_BRIGHTNESS, value, on_auto); }
    HRESULT_QVK set_vpa_contrast(FLOAT32 value, bool on_auto) { return set_vpa(VPA_CONTRAST, value, on_auto); }
    HRESULT_QVK set_vpa_hue(FLOAT32 value, bool on_auto) { return set_vpa(VPA_HUE, value, on_auto); }
    HRESULT_QVK set_vpa_saturation(FLOAT32 value, bool on_auto) { return set_vpa(VPA_SATURATION, value, on_auto); }
    HRESULT_QVK set_vpa_sharpness(FLOAT32 value, bool on_auto) { return set_vpa(VPA_SHARPNESS, value, on_auto); }
    HRESULT_QVK set_vpa_gamma(FLOAT32 value, bool on_auto) { return set_vpa(VPA_GAMMA, value, on_auto); }
    HRESULT_QVK set_vpa_color_enable(FLOAT32 value, bool on_auto) { return set_vpa(VPA_COLOR_ENABLE, value, on_auto); }
    HRESULT_QVK set_vpa_white_balance(FLOAT32 value, bool on_auto) { return set_vpa(VPA_WHITE_BALANCE, value, on_auto); }
    HRESULT_QVK set_vpa_blacklight_compensation(FLOAT32 value, bool on_auto)
    {
        return set_vpa(VPA_BACKLIGHT_COMPENSATION, value, on_auto);
    }
    HRESULT_QVK set_vpa_gain(FLOAT32 value, bool on_auto) { return set_vpa(VPA_GAIN, value, on_auto); }
    // Sends one property when it differs from the last sent and from the
    // device's current state; records it on success. 0, or the failure's
    // code (the record unchanged).
    HRESULT_QVK set_vpa(INT32 property, FLOAT32 value, bool on_auto);
    // True when a value or auto flag differs from the last sent.
    bool vpa_differs(INT32 property, FLOAT32 value, bool on_auto) const;

    // The frame callback (the device's stream thread).
    HRESULT_QVK sample_cb(double sample_time, const UINT8* data, UINT32 bytes, UINT32 sequence) override;

    // The two halves of the graph build: 0 or -1 after its line.
    INT32 build_capture(FLOAT32 frame_rate, bool use_format_index, INT32 format_index);
    INT32 build_grabber();
    // Releases everything the graph holds ("DirectShow capture shutdown").
    void shutdown();
    void release_graph();
    void print_crossbar();

    // --- device
    video_node moniker;           // the node found by the last search
    bool has_moniker = false;
    INT32 device_found = -1;      // index of the last search
    INT32 built_index = -1;       // index the graph was last built for
    // --- graph
    video_device* device = nullptr;  // the opened node: capture filter and sample grabber
    bool graph_built = false;
    bool graph_running = false;
    bool has_last_pin = false;    // the chain's last output is connected
    bool crossbar_present = false;  // more than one input
    INT32 crossbar_output = -1;   // the output feeding the decoder (0), -1 without crossbar
    bool vpa_present = false;
    // --- format choice
    bool use_format_asked = false, use_format_used = false;
    INT32 format_index_asked = -1, format_index_used = -1;
    std::vector<ds_media_type> formats;  // the listed stream formats
    ds_media_type forced_type;           // the last format imposed by force default
    // --- frames
    INT32 frame_width = 0, frame_height = 0;
    INT32 frame_stride = 0;    // bytes of a row as the device gives them
    UINT32 frame_bytes_min = 0;  // a frame shorter than this is dropped
    std::atomic<INT32> dropped_count{0};
    std::atomic<INT32> frames_taken{0};
    UINT32 last_sequence = 0;  // stream thread
    bool has_sequence = false;  // stream thread
    // --- VideoProcAmp: last sent
    FLOAT32 vpa_value_sent[VPA_NB];
    bool vpa_auto_sent[VPA_NB];
    // --- uEye vendor interfaces: a V4L2 device never has them
    bool ueye_present = false;
    bool ueye_ex_present = false;

    c_ds_cap_ui* ui = nullptr;  // set by the owner; not owned
};

#pragma once
// c_neat: a TNG 2 or TNG 3 serial sensor interface on a COM port. The poll
// reads the waiting bytes without blocking and decodes them into up to eight
// channels of a sixteen-channel sensor, each smoothed by its averager. Two
// process-wide instances are kept by the device start-up. View thread only.
#include "base/types.h"
#include "device/tracker_base.h"

class c_neat : public c_tracker {
public:
    explicit c_neat(c_factory_base* factory = get_factory());
    ~c_neat() override;
    // Registry name "neat", label "Neat", extension "neat", under the trackers.
    static c_factory_base* get_factory();
    void param_bind() override;

    // 0 = TNG 2 (sync 0xFF, 4 bytes), 1 = TNG 3 (sync 0x55 / 0xAA, 9 bytes);
    // other values change only the stored version.
    void set_tng_version(INT32 v);
    // Every channel averager's low-pass factor to 0.5.
    void reset_filters();
    // Opens the mapped COM path at the version's baud; 0, or -1 with a
    // warning box.
    INT32 open() override;
    void close() override;
    // Reads and decodes every waiting byte.
    void poll() override;
    // One received byte through the frame decoder.
    void byte_put(UINT8 c);

    static constexpr INT32 PARAM_NB = 20;
    static constexpr INT32 CHANNEL_NB = 16;
    INT32 port_number = 0;
    // How the channels are shown: 0 none, 1 curves, 2 sliders, 3 full.
    INT32 visualisation_mode = 0;
    UINT32 frame[10] = {};
    INT32 byte_count = 0;
    UINT32 tng_version = 1;
    INT32 sync = 0x55;
    INT32 frame_length = 9;
    INT32 fd = -1;
    // Set by a successful open; cleared when a read fails twice running.
    bool reading = false;
    INT32 last_error = 0;
    bool verbose = false;
    c_sensor* sensor = nullptr;
};

// The two instances the device start-up keeps (null when absent).
extern c_neat* neat_one;
extern c_neat* neat_two;
// Value n (1..16) of neat_one (channel 1) or neat_two (channel 2); 0 for any
// other channel or index, or a missing instance.
FLOAT32 neat_value_get(INT32 channel, INT32 n);

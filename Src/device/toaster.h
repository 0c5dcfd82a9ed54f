#pragma once
// c_toaster: the sixteen-channel sensor interface box. Its raw inputs arrive
// through its parameters (network, Lua, dialog, settings file); each frame
// the poll conditions every enabled channel into its output: calibration,
// window, gain and bias curves, inversion and a low-pass filter. View thread
// only.
#include "base/types.h"
#include "device/tracker_base.h"

class c_toaster : public c_tracker {
public:
    explicit c_toaster(c_factory_base* factory = get_factory());
    ~c_toaster() override;
    // Registry name "toaster", label "toaster from Zu Vudurez", extension
    // "toaster", under the trackers.
    static c_factory_base* get_factory();
    void param_bind() override;
    INT32 open() override { return 0; }
    void close() override {}
    // The conditioning pass over channels start..stop.
    void poll() override;

    static constexpr INT32 CHANNEL_NB = 16;
    static constexpr INT32 PARAM_NB = 4 + 13 * CHANNEL_NB;

    struct channel_rec {
        FLOAT32 in = 0;
        bool enable = false;
        bool calibrate = false;
        bool calibrate_before = false;
        FLOAT32 min = 0, max = 0;
        FLOAT32 zero = 0, one = 1;
        bool invert = false;
        FLOAT32 gain = 0.5f, bias = 0.5f;
        FLOAT32 filter = 0;
        FLOAT32 out = 0;
        // Three accumulators, three outputs and the coefficient in use; the
        // first channel alone is used here.
        FLOAT64 acc[3] = {};
        FLOAT64 filtered[3] = {};
        FLOAT64 factor = 0;
    };
    // One channel's pass.
    static void condition(channel_rec& c);

    INT32 start_channel = 1;
    INT32 stop_channel = CHANNEL_NB;
    channel_rec channels[CHANNEL_NB];
};

// The process-wide box made by the device start-up (null without one).
extern c_toaster* toaster_current;
// Output n (1..16) of the box into out; false without a box or outside 1..16.
bool toaster_value_get(INT32 n, FLOAT32& out);

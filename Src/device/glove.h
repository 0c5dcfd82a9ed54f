#pragma once
// c_glove: a 5DT data glove on a serial port, kept for its parameters and
// settings file: finger flexion response, rotation scaling and the outputs,
// with an eight-channel sensor. It reads no device: open fails, close and
// poll do nothing. View thread only.
#include "base/types.h"
#include "device/tracker_base.h"

class c_glove : public c_tracker {
public:
    c_glove();
    ~c_glove() override;
    // Registry name "glove_5DT", label "Glove 5DT", extension "glove5dt".
    static c_factory_base* get_factory();
    void param_bind() override;
    INT32 open() override { return -1; }
    void close() override {}
    void poll() override {}
    // The glove's own step after the tracker's: nothing.
    virtual void process() {}

    // The port number (1..32) from the device start-up.
    void set_port(INT32 port) { port_number = port; }
    // rotation_order 5, then each channel's filter fed one 0 and its value
    // taken from it.
    void reset_channels();

    static constexpr INT32 PARAM_NB = 34;
    INT32 port_number = 0;
    c_sensor* sensor = nullptr;
    bool verbose = false;
    UINT32 rotation_order = 5;
    FLOAT32 bias[5] = {};
    FLOAT32 filter_finger = 0;
    FLOAT32 rotation_factor[4] = {};  // pitch, yaw, roll, global
    FLOAT32 rotation_filter = 0;
    FLOAT32 flexion[5] = {};
    FLOAT32 flexion_speed[5] = {};
    FLOAT32 rotation[3] = {};
    FLOAT32 rotation_speed[3] = {};
};

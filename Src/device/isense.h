#pragma once
// c_isense: an InterSense tracker on a serial port with one sensor, and the
// run-time binding of the InterSense library. It reads no device: open
// fails, close and poll do nothing. View thread only.
#include "base/types.h"
#include "device/tracker_base.h"

class c_sensor_6dof;
class c_dll_vendor;

class c_isense : public c_tracker {
public:
    c_isense();
    ~c_isense() override;
    // Registry name "isense", label "InterSense", extension "isense".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;
    INT32 open() override { return -1; }
    void close() override {}
    void poll() override {}

    static constexpr INT32 PARAM_NB = 3;
    INT32 port_index = 0;  // 0 for "Com1"; set by the device start-up
    c_sensor_6dof* sensor = nullptr;
    FLOAT32 controller_1 = 0;

private:
    UINT32 sensor_id_ = 0;
};

// The process-wide binding of the InterSense library ("isense", 11 entry
// points).
c_dll_vendor& isense_library();

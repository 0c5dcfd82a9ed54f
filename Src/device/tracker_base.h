#pragma once
// c_tracker: the base of the devices that must be opened before they give
// data and are then read once a frame. The wanted-open flag (bound by each
// class to its "open" parameter) is turned into calls of open, close and poll
// by update. c_sensor: a device-owned set of smoothing filters, one per
// channel, with each channel's current value. View thread only.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"
#include "object/obj_ui.h"

class c_averager;

class c_tracker : public c_obj_ui {
public:
    explicit c_tracker(c_factory_base* factory);
    ~c_tracker() override;
    // The abstract factory "tracker", super factory of every tracker class.
    static c_factory_base* get_factory();

    // Opens or closes once per change of the wanted-open flag (a failed
    // open clears it), then polls while open and active.
    void update() override;

    virtual void prepare();
    // set_active(true); 0.
    virtual INT32 start();
    virtual void stop();
    // 0 when the device is open; any other value when it is not.
    virtual INT32 open() = 0;
    virtual void close() = 0;
    virtual void poll() = 0;

    bool is_open = false;
    bool want_open = false;
};

class c_sensor : public c_obj {
public:
    explicit c_sensor(INT32 count);
    ~c_sensor() override;
    c_sensor(const c_sensor&) = delete;
    c_sensor& operator=(const c_sensor&) = delete;

    // Makes count filters and values (values 0) and colours the channels;
    // -1 with an empty sensor when the filters can't be made.
    INT32 init(INT32 count);

    INT32 count = 0;
    c_averager* filters = nullptr;
    FLOAT32* values = nullptr;
};

// result = source (empty when null) + "." + ('a' + n).
void tracker_sub_file_name(o_str& result, C_PCHAR source, INT32 n);

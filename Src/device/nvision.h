#pragma once
// c_nvision: a two-button device on a serial port (1200 baud). Each button
// becomes held, short and long flags with one-frame push and release
// triggers; the pair also gives six values of -1 (button A), +1 (button B)
// or 0. View thread only.
#include "base/types.h"
#include "device/serial_device.h"

class c_nvision : public c_serial_device {
public:
    explicit c_nvision(c_factory_base* factory = get_factory());
    // Registry name "nvision", label "NVision", extension "nvision".
    static c_factory_base* get_factory();
    void param_bind() override;
    // The poll.
    void work() override;
    void set_port_from_pref() override;
    // Clears the triggers, decodes at most 128 waiting bytes, runs the long
    // press check and computes the global values.
    void poll();

    // One button's flags in parameter order.
    struct button_rec {
        bool held = false;
        bool short_on = false;
        bool short_trig_push = false;
        bool short_trig_release = false;
        bool long_on = false;
        bool long_trig_push = false;
        bool long_trig_release = false;
        FLOAT32 press_time = 0;  // program clock at the last push
    };
    // One byte's bit for a button.
    void button_step(button_rec& b, C_PCHAR name, bool bit);
    void long_check(button_rec& b, C_PCHAR name);

    static constexpr INT32 PARAM_NB = 28;
    bool verbose_low_level = false;
    FLOAT32 time_long = 0;
    button_rec left;   // button A, bit 0x20
    button_rec right;  // button B, bit 0x10
    FLOAT32 global_short = 0, global_short_trig_push = 0, global_short_trig_release = 0;
    FLOAT32 global_long = 0, global_long_trig_push = 0, global_long_trig_release = 0;
};

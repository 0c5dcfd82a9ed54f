#pragma once
// snd::c_snd_master: the sound master object the device start-up makes. Its
// update, while active, steps the current sound driver: the driver first
// enumerates its output and input devices again when that was asked. The
// driver plugs its two operations here when it starts. View thread only.
#include "object/obj_ui.h"

namespace snd {

// The current driver's operations (null: no driver).
struct driver_service {
    void (*enumerate_devices)() = nullptr;
    void (*update)() = nullptr;
};
extern driver_service driver;

class c_snd_master : public c_obj_ui {
public:
    c_snd_master();
    ~c_snd_master() override;
    // Registry name "snd_master", label "Sound Master", extension
    // "snd_master".
    static c_factory_base* get_factory();

    void param_bind() override;
    void update() override;

    static constexpr INT32 PARAM_NB = 1;

    // Set to have the driver enumerate its devices again at the next update.
    bool enumerate_request = false;
};

}  // namespace snd

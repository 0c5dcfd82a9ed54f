#pragma once
// The PS3 Eye kind: the run-time binding of the PS3EyeMulticam SDK (by its
// Linux name "libPS3EyeMulticam.so" on the system's library path only; it
// has no Linux build, so the load fails), its settings object and a
// capture that never opens: the kind never finds a camera. View thread.
#include <string>

#include "base/dll_linker.h"
#include "base/types.h"
#include "capture/capture.h"
#include "object/obj_ui.h"

class c_dll_ps3eyemulticam : public c_dll_loader {
public:
    enum entry_index : INT32 {
        PS3EyeMulticamGetCameraCount, PS3EyeMulticamOpen, PS3EyeMulticamClose, PS3EyeMulticamStart,
        PS3EyeMulticamStop, PS3EyeMulticamLoadSettings, PS3EyeMulticamSaveSettings, PS3EyeMulticamShowSettings,
        PS3EyeMulticamGetFrameDimensions, PS3EyeMulticamGetFrame, ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];
    explicit c_dll_ps3eyemulticam(C_PCHAR file = "libPS3EyeMulticam.so") : c_dll_loader(file) {}
    // "DLL PS3EyeMulticam Found %d link(s) of 10".
    bool resolve(bool load) override;
    void* entries[ENTRY_NB] = {};
};
extern c_dll_ps3eyemulticam dll_ps3eyemulticam;

// The kind's process-wide state (view thread).
struct ps3_eye_state {
    INT32 camera_nb = 0;  // always 0
    bool loaded = false;  // the SDK binding loaded
    // The library file that could not be bound (not tried again under that
    // name).
    std::string absent;
};
extern ps3_eye_state g_ps3_eye;

class c_ps3_eye_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 11;
    explicit c_ps3_eye_ui(c_factory_base* factory = get_factory());
    ~c_ps3_eye_ui() override;
    // Registry name and extension "ps3_eye_ui", label "PS3 USB Cam".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;

    INT32 format = 0, framerate = 0;
    bool color = false, use_driver_multiple = false, led = false, wait = false, setting_trig = false,
         allow_stop_close = false;
    INT32 camera_nb_present = 0, camera_nb_asked = 0, camera_nb_used = 0;
};

class c_capture_ps3_eye : public c_capture {
public:
    // Image locking off, closed, crossbar "None".
    c_capture_ps3_eye();
    ~c_capture_ps3_eye() override;

    // Not allowed: the preference's error and 0. Otherwise binds the SDK
    // (tried again while it fails) and finds no camera: 0.
    static INT32 do_enum();

    INT32 open_specific(INT32, FLOAT32, const o_str*) override { return -1; }
    void close_specific() override {}
    bool run(bool) override { return false; }
    void stop() override {}
    void update() override {}
    void ask_frame() override {}
    INT32 get_device_nb() override { return g_ps3_eye.camera_nb; }

    c_ps3_eye_ui* ui = nullptr;  // the owner's settings object
};

#pragma once
// The Triclops stereo kind: the run-time bindings of the libraries
// "triclops" and "digiclops" (by their Linux names "libtriclops.so" and
// "libdigiclops.so" on the system's library path only; they have no Linux
// build, so the loads fail), its settings object and a capture that never
// counts a camera and never opens. View thread.
#include <list>
#include <string>

#include "base/dll_linker.h"
#include "base/types.h"
#include "capture/capture.h"
#include "object/obj_ui.h"

class c_dll_triclops : public c_dll_loader {
public:
    enum entry_index : INT32 {
#define TRICLOPS_ENTRY(name) E_##name,
#include "capture/triclops_entries.h"
#undef TRICLOPS_ENTRY
        ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];
    explicit c_dll_triclops(C_PCHAR file = "libtriclops.so") : c_dll_loader(file) {}
    // "DLL triclops Found %d link(s) of 39".
    bool resolve(bool load) override;
    void* entries[ENTRY_NB] = {};
};

class c_dll_digiclops : public c_dll_loader {
public:
    enum entry_index : INT32 {
#define DIGICLOPS_ENTRY(name) E_##name,
#include "capture/triclops_entries.h"
#undef DIGICLOPS_ENTRY
        ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];
    explicit c_dll_digiclops(C_PCHAR file = "libdigiclops.so") : c_dll_loader(file) {}
    // "DLL digiclops Found %d link(s) of 18".
    bool resolve(bool load) override;
    void* entries[ENTRY_NB] = {};
};
extern c_dll_triclops dll_triclops;
extern c_dll_digiclops dll_digiclops;

class c_capture_triclops;
// The kind's process-wide state (view thread).
struct triclops_state {
    bool triclops_bound = false, digiclops_bound = false;
    // The library file that could not be bound: said once, not tried again
    // under that name.
    std::string triclops_absent, digiclops_absent;
    INT32 camera_nb = 0;                       // always 0
    std::list<c_capture_triclops*> captures;  // nothing puts one here; the release deletes what it holds
};
extern triclops_state g_triclops;

class c_triclops_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 32;
    explicit c_triclops_ui(c_factory_base* factory = get_factory());
    ~c_triclops_ui() override;
    // Registry name "triclops_ui", label "Capture Triclops", extension
    // "cap_triclops".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;

    INT32 serial_number = 0, bandwidth_use = 0, image_type = 0, image_2_type = 0, image_2_bind = 0,
          image_3_type = 0, image_3_bind = 0, disparity_min = 0, disparity_max = 0;
    FLOAT32 disp_min = 0, disp_max = 0;
    INT32 stereo_resolution_x = 0, stereo_resolution_y = 0, stereo_quality = 0, stereo_mask = 0;
    bool edge_correlation = false;
    INT32 edge_mask = 0;
    bool sub_pixel_interpolation = false, sub_pixel_interpolation_strict = false;
    INT32 sub_pixel_interpolation_mapping = 0;
    bool surface_validation = false;
    INT32 surface_validation_size = 0;
    FLOAT32 surface_validation_difference = 0;
    INT32 surface_validation_mapping = 0;
    bool texture_validation = false;
    FLOAT32 texture_validation_threshold = 0;
    INT32 texture_validation_mapping = 0;
    bool uniqueness_validation = false;
    FLOAT32 uniqueness_validation_threshold = 0;
    INT32 uniqueness_validation_mapping = 0;
    bool backforth_validation = false;
    INT32 backforth_validation_mapping = 0;
};

class c_capture_triclops : public c_capture {
public:
    // Three streams: its own and two extra ones of 4 images each.
    c_capture_triclops();
    ~c_capture_triclops() override;

    // Binds triclops, then digiclops (only when triclops bound); always 0.
    static INT32 do_enum();

    INT32 open_specific(INT32, FLOAT32, const o_str*) override { return -1; }
    void close_specific() override {}
    bool run(bool) override { return false; }
    void stop() override {}
    void update() override {}
    void ask_frame() override {}
    void set_preview(bool) override {}
    void dlg_source() override {}
    void dlg_format() override {}
    void dlg_display() override {}
    INT32 get_device_nb() override { return g_triclops.camera_nb; }
    // 0 without ui; stream 1 "image_2_bind", stream 2 "image_3_bind".
    INT32 get_flux_bind(INT32 stream) override;
    c_image_flux* get_flux(INT32) override { return nullptr; }

    c_triclops_ui* ui = nullptr;
    INT32 serial_number = 0;
    c_image_flux* extra_stream_2 = nullptr;
    c_image_flux* extra_stream_3 = nullptr;
};

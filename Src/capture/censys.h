#pragma once
// The Censys 3D kind: the run-time binding of the people-tracking library
// "censys" (by its Linux name "libcensys.so" on the system's library path
// only; it has no Linux build, so the load fails), and the capture class,
// which opens nothing and delivers no frame: a bound library only announces
// one device. View thread.
#include <cstdio>
#include <string>

#include "base/dll_linker.h"
#include "base/types.h"
#include "capture/capture.h"

class c_censys_ui;

class c_dll_censys : public c_dll_loader {
public:
    enum entry_index : INT32 {
#define CENSYS_ENTRY(name) E_##name,
#include "capture/censys_entries.h"
#undef CENSYS_ENTRY
        ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];
    explicit c_dll_censys(C_PCHAR file = "libcensys.so") : c_dll_loader(file) {}
    // "DLL censys Found %d link(s) of 49" / "Removed 49 link(s) of 49".
    bool resolve(bool load) override;
    void* entries[ENTRY_NB] = {};
};
extern c_dll_censys dll_censys;

// The kind's process-wide state (view thread).
struct censys_state {
    bool bound = false;   // the library loaded and resolved
    // The library file that could not be bound: said once, not tried again
    // under that name.
    std::string absent;
    INT32 device_nb = 0;  // 1 from the first bind on
};
extern censys_state g_censys;

// Where tracked points would be written; nothing fills it.
struct censys_dot_output {
    FLOAT32 offset[3] = {0, 0, 0};
    FLOAT32 scale[3] = {1, 1, 1};
    FILE* file = nullptr;
};

class c_capture_censys : public c_capture {
public:
    c_capture_censys() = default;
    // Closes the dot file when one is open.
    ~c_capture_censys() override;

    // Binds the library once; 1 when bound, else 0. Prints nothing itself.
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
    INT32 get_device_nb() override { return g_censys.device_nb; }
    INT32 get_flux_bind(INT32) override { return 0; }
    c_image_flux* get_flux(INT32) override { return nullptr; }
    virtual censys_dot_output* get_dot_output() { return &dot_output; }

    c_censys_ui* ui = nullptr;
    censys_dot_output dot_output;
};

#pragma once
// The NVIDIA display objects: c_nvidia_cpl loads the control-panel library
// NVCPL.dll at run time, reports the board in read-only rows and log lines,
// switches vertical synchronisation and owns two c_nvidia_cpl_screen
// children, one per connected display, which apply brightness, contrast,
// gamma and sharpening through the library's text commands. Without the
// library (as on this system) the board and its displays are read through
// NV-CONTROL, which sets image sharpening and sync to vertical blank; with
// no NVIDIA X screen either, the object says so once and stays inert.
// View thread only.
#include "base/o_str.h"
#include "object/obj_ui.h"

struct nvcpl_entries;
struct nv_control_board;

class c_nvidia_cpl_screen : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 21;
    static constexpr INT32 VALUE_NB = 10;  // brightness, contrast, gamma x rgb, sharpening

    explicit c_nvidia_cpl_screen(c_factory_base* factory = get_factory());
    // Sends the set-up values back when the screen number is set.
    ~c_nvidia_cpl_screen() override;
    static c_factory_base* get_factory();
    void param_bind() override;
    // Sends each value whose row differs from what was last sent (once the
    // display's information was read).
    void update() override;
    virtual void restore_values();

    void set_screen(INT32 n);
    bool get_display_info();
    void read_values();
    // One get command's answer; 0 when it can't be sent.
    FLOAT32 get_value(C_PCHAR command, C_PCHAR channel);
    void set_value(C_PCHAR command, C_PCHAR channel, FLOAT32 value);

    // The library's entry points (those of the board object that made it).
    const nvcpl_entries* entries = nullptr;
    // Without the library: the NV-CONTROL display target shown (-1 none)
    // and its image sharpening range (max < min when it can't be read).
    INT32 nv_display = -1;
    INT32 nv_sharpening_min = 0, nv_sharpening_max = -1;

    o_str display_name, display_vendor, display_model, resolution;
    INT32 display_nb = 0;
    INT32 display_type = 0;
    FLOAT32 frequency = 0;
    FLOAT32 values[VALUE_NB] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1, 1, 0};
    FLOAT32 sent[VALUE_NB] = {};
    FLOAT32 setup[VALUE_NB] = {};
    bool info = false;
    char moniker[7] = {};
    INT32 screen = 0;
    o_str tv_format;

private:
    // The rows NV-CONTROL has of the display target (nv_display).
    bool get_nv_display_info();
    bool nv_sharpening_known() const { return nv_sharpening_max > nv_sharpening_min; }
    void send(INT32 i, FLOAT32 value);
};

class c_nvidia_cpl : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 18;

    // Runs init: the library, the board, the two screens.
    explicit c_nvidia_cpl(c_factory_base* factory = get_factory());
    ~c_nvidia_cpl() override;
    static c_factory_base* get_factory();
    void param_bind() override;
    // When ready: the screens' updates while active, then, active or not,
    // the VSync switch when it differs from what was sent.
    void update() override;
    virtual void init();
    virtual void release();

    // The library's file (the Windows name, as the messages give it).
    static C_PCHAR library_file;

    void* library = nullptr;
    nvcpl_entries* entries = nullptr;
    bool ready = false;
    bool vsync_sent = false;
    c_nvidia_cpl_screen* screens[2] = {nullptr, nullptr};

    // Rows, in table order.
    o_str processor, bus, memory;
    INT32 connector = 0;
    o_str forceware;
    bool vsync = false;
    INT32 display_mode = 0;
    INT32 gpu_nb = 0, gpu_sli_nb = 0;
    bool sli_enabled = false;
    INT32 sli_mode = 1;
    INT32 antialiasing = 9;
    INT32 frames_buffered_nb = 0;

    // The board is read through NV-CONTROL (Linux) rather than the library.
    bool nv_control_used = false;

private:
    bool init_info();
    void init_data();
    // Without the library: the rows NV-CONTROL has (board, driver, bus,
    // memory, antialiasing, sync to vertical blank, the SLI group) and a
    // screen object for each of the first two displays enabled on the NVIDIA
    // X screen; one line when there is no NVIDIA X screen.
    void init_nv_control();
    // The SLI group's rows from what NV-CONTROL told of the board.
    void init_nv_control_sli(const nv_control_board& b);
    void delete_screens();
};

// The log line of these objects: magenta, prefixed "# NVIDIA CPL ".
void print_nvidia(C_PCHAR format, ...) QVK_PRINTF(1, 2);

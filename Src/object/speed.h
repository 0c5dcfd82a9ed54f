#pragma once
// Frame-time meters: c_speed measures how long a piece of work takes in
// microseconds and keeps running statistics over 100 samples; it prints
// timing lines and frame-rate reports on request. c_speed_ui shows a meter in
// the user interface; the one c_speed_master holds the switches that decide
// which meters run and print. A meter belongs to the thread that runs its
// object; nothing here is locked.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"
#include "object/obj_ui.h"

// Samples per statistics run.
constexpr UINT32 SPEED_SAMPLE_NB = 100;

class c_speed_master;

class c_speed : public c_obj {
public:
    // enable: a master switch that must be on for the meter to print (may be
    // null); owner: the object measured (may be null).
    explicit c_speed(bool print_on = false, INT32 indent = 0, bool* enable = nullptr, C_PCHAR name = "",
                     c_obj_ui* owner = nullptr);
    ~c_speed() override;
    c_speed(const c_speed&) = delete;
    c_speed& operator=(const c_speed&) = delete;

    // Opens a measurement (unless the meter takes part in timing prints and
    // the master does not run).
    void start();
    // Ends it; the duration in microseconds, 0 when none was open.
    UINT32 stop();
    // Accumulates an outside duration; the new count, or 0 when the
    // statistics were reset.
    UINT32 add_sample(UINT32 microseconds);
    // Recomputes the derived values when stale.
    void compute();
    // "%.2f %.1f" (last ms, average rate) while the master runs, "ON" when it
    // does not and `on` is set; empty otherwise or when not shown.
    void get_ui_text(o_str& target, bool show, bool on);
    void print_timing();
    void print_frame_rate();
    void print_rate_line(C_PCHAR label, UINT32 microseconds);
    void reset();
    void reset_refresh();

    INT64 start_stamp = 0;  // counter at start
    INT64 stop_stamp = 0;   // counter at stop
    bool* enable = nullptr;
    // A switch of the speed master that must be on too for the meter to
    // print (null: none): read through the process-wide master at each stop,
    // so the meter keeps no pointer into the master.
    bool c_speed_master::*master_switch = nullptr;
    UINT32 last = 0;
    UINT32 min = 0xFFFFFFFFu;
    UINT32 max = 0;
    UINT32 total = 0;
    UINT32 count = 0;
    UINT32 refresh_a = 76;
    UINT32 refresh_b = 50;
    FLOAT32 fps_average = 0.0f;  // count x 1e6 / total (0 without samples)
    FLOAT32 fps_last = 0.0f;     // 1e6 / last, or 0
    FLOAT64 last_seconds = 0.0;
    FLOAT64 last_ms = 0.0;
    FLOAT64 average_ms = 0.0;    // 0 without samples
    bool report_on = false;
    bool print_on = false;
    bool dirty = false;
    bool running = false;
    o_str name;
    o_str prefix;
    INT32 indent = 0;
    c_obj_ui* owner = nullptr;

private:
    // Steps shared by stop and add_sample; true when the statistics restarted.
    bool accumulate(UINT32 microseconds);
};

// `level` tabs (at most 31; empty for 0 or less).
C_PCHAR speed_indent_tabs(INT32 level);

// The render meter of the frame pass.
c_speed* render_meter();
// Frees the render meter (the global render nodes' release); the next
// render_meter() makes a new one.
void render_meter_release();
void render_meter_print();
bool render_meter_report_on();
bool render_meter_toggle_report();

class c_speed_ui : public c_obj_ui {
public:
    explicit c_speed_ui(c_factory_base* factory = get_factory());
    ~c_speed_ui() override;
    static c_factory_base* get_factory();

    // Copies the attached meter's values.
    void update() override;
    void param_bind() override;

    FLOAT32 fps = 0.0f;
    FLOAT32 fps_avg = 0.0f;
    FLOAT32 interval = 0.0f;
    FLOAT32 interval_avg = 0.0f;
    c_speed* speed = nullptr;  // the meter shown (not owned)
};

class c_speed_master : public c_obj_ui {
public:
    explicit c_speed_master(c_factory_base* factory = get_factory());
    ~c_speed_master() override;
    static c_factory_base* get_factory();

    // Derives run_effective and print_effective (once a frame).
    void update() override;
    void param_bind() override;

    bool run = false;
    bool run_trig = false;
    bool print_trig = false;
    bool print_run = false;
    bool print_module = false;
    bool print_group = false;
    bool print_layer = false;
    bool print_bdd = false;
    FLOAT32 print_limit = 0.0f;  // ms
    bool run_effective = false;
    bool print_effective = false;
};

// The process-wide speed master: the first one built, until it goes.
extern c_speed_master* g_speed_master;

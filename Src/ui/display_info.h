#pragma once
// c_display_info: the display information: the single object that knows the
// desktop, the program window's place on it and up to six screens (position,
// size, scale, flags, names), published as locked parameters, with one-shot
// triggers that switch one monitor or all of them off, to standby or on. It
// lives under the preference node. View thread only.
#include <vector>

#include "base/o_str.h"
#include "object/obj_ui.h"

// One record of the screen list: record 0 the whole desktop, 1 .. 6 screens.
// Edges in desktop pixels, y growing downwards (bottom > top).
struct display_screen {
    INT32 os_id = 0;          // enumeration number (1, 2, ...), 0 for the desktop
    bool duplicate = false;   // a further monitor showing the same picture
    bool primary = false;
    void* monitor = nullptr;  // the monitor it came from (null: none)
    void* physical = nullptr; // the monitor's DDC/CI handle (null: none), open while held
    std::vector<UINT8> edid;  // the monitor's EDID, which finds its DDC/CI handle
    INT32 left = 0, bottom = 0, right = 0, top = 0, sx = 0, sy = 0;
    o_str device_name;
    o_str monitor_name;
    INT32 scale = 100;  // percent
    INT32 dpi_x = 0, dpi_y = 0;
    bool off_trig = false, standby_trig = false, on_trig = false;

    // Numbers, flags and rectangle 0, no handles (an open one is released),
    // names and EDID empty, scale 100, triggers off.
    void reset();
};

// The process-wide records (always 7 once the object exists).
extern std::vector<display_screen> screen_info;

class c_display_info : public c_obj_ui {
public:
    explicit c_display_info(c_factory_base* factory = get_factory());
    ~c_display_info() override;
    // Registry name "display_info", label "Display infos", extension "display_info".
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 128;
    static constexpr INT32 SCREEN_MAX = 6;

    // Refreshes when asked, then acts on the power triggers; each frame.
    void update() override;
    void param_bind() override;

    // The monitor count and the records from the display.
    void refresh_screens();
    void request_refresh() { update_trig = true; }
    void window_moved(INT32 x, INT32 y);
    void window_resized(INT32 width, INT32 height);
    // The rectangle of a record (all zero outside 0 .. 6).
    void get_screen_rect(INT32 index, INT32* left, INT32* bottom, INT32* right, INT32* top, INT32* sx,
                         INT32* sy) const;

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_display_info* instance;

    bool update_trig = true;
    INT32 sort = 0;  // 0 "NO", 1 "BY_X", 2 "BY_Y"
    bool just_updated = false;
    INT32 screen_nb = 0;
    INT32 window_left = 0, window_bottom = 0, window_right = 0, window_top = 0, window_sx = 0, window_sy = 0;
};

struct monitor_list;

// Fills the screen records from 1 on with the monitors of a list, one record
// per physical monitor: a monitor's further outputs (a clone) follow it with
// its rectangle and duplicate set. Stops at the sixth record. Gives the
// number of the first record left unfilled (the running count).
INT32 display_screens_fill(const monitor_list& list);

// Orders two screen records for a sort mode (1 by x, 2 by y): true when a
// comes first.
bool display_screen_before(const display_screen& a, const display_screen& b, INT32 sort);
// The scale in percent of an effective DPI, rounded (96 gives 100, 120 gives
// 125); 100 when the DPI is unknown (0 or less): the system has no other
// scale factor to give.
INT32 display_scale_of_dpi(INT32 dpi);

// Plugs the window rectangle of the display information into the main
// window's geometry steps (window_geometry_listen). Called by the program's
// start. (Defined in display_info_plug.cpp.)
void display_info_window_plug();

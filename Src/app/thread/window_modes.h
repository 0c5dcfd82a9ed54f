#pragma once
// Window-size modes, full screen and monitor choice. The window is always
// in one of 25 modes: 0..22 fixed windowed sizes, 23 the custom size, 24
// full screen over the rectangle of the monitor choice (0 the whole
// desktop, 1..n one monitor, n+1..2n a monitor and its neighbour when there
// are 3 monitors or more). The current mode is the starting preference
// camera_format, the previous one camera_format_last; -1 changes nothing.
// View thread only.
#include "base/types.h"

struct monitor_list;

constexpr INT32 WINDOW_MODE_NB = 25;
constexpr INT32 WINDOW_MODE_CUSTOM = 23;
constexpr INT32 WINDOW_MODE_FULLSCREEN = 24;

struct window_size_entry {
    INT32 mode;
    C_PCHAR name;
    INT32 width;
    INT32 height;
};
// The table of the 25 modes (the size of 23 is read from the preferences).
extern const window_size_entry window_size_table[WINDOW_MODE_NB];

// The window scale factor the format menu multiplies sizes by (1 here).
extern FLOAT32 window_scale_factor;

// Applies a mode (-1: nothing).
void fullscreen_mode_apply(INT32 mode);
// Applies the mode when it differs from the current one; 24 while in 24
// applies the previous mode.
void window_mode_set(INT32 mode);
// Applies the current mode again, keeping the previous mode.
void window_mode_reapply();
// Keep / next / previous monitor choice, validated, then mode 24; each
// gives the validated choice.
INT32 fullscreen_mode_set();
INT32 fullscreen_mode_next();
INT32 fullscreen_mode_previous();
// Puts the window over the rectangle of the current choice, modes unchanged.
void fullscreen_rect_apply();

// Scaled sizes (modes 0..23; 0 for others) and names ("" out of range).
INT32 window_mode_width(INT32 mode);
INT32 window_mode_height(INT32 mode);
INT32 window_mode_width();
INT32 window_mode_height();
C_PCHAR window_mode_name(INT32 mode);
INT32 window_mode_get();
INT32 window_mode_last_windowed();
UINT32* fullscreen_mode_address();

// Stores the primary screen's size again.
void screen_size_refresh();
INT32 screen_size_width();
INT32 screen_size_height();

// Rectangle of a monitor choice in a list: false with "rect for full
// screen is invalid" when empty.
bool fullscreen_rect_of(const monitor_list& list, INT32 choice, INT32& x, INT32& y, INT32& width, INT32& height);
// The validated choice for a count of monitors (prints its debug lines).
INT32 fullscreen_choice_validate(INT32 choice, INT32 monitor_count);

// The first-apply flag: the first windowed apply restores the saved window
// placement. Set at start.
void window_mode_first_apply_set(bool on);

// With clean_render on, a windowed mode adds the vertical pair of the
// overlay's panel margins (app/render_plug.h: overlay_panel_margins, read
// when the mode is applied) to the height and, with clean_focus on too, the
// horizontal pair to the width.

// The modes act on the main window (system_window::get_main_window) and read
// the display master's monitor list (monitors_current); a test may give
// another list (null: back to the display master's).
void window_modes_set_monitors(const monitor_list* list);

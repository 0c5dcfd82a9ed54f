#pragma once
// Settings of the application core that must be known before the window and
// its GL context exist (the starting preferences): the pixel format and the
// context asked for, the start-up's screen-mode change, the system's sleep
// and display requests, the text bank's size, the window-format indexes and
// the file dialogs' folder. Each variable starts at the value of its
// preference row; the starting preferences file overrides them before they
// are read. Read once by start-up unless noted.
#include "base/o_str.h"
#include "base/types.h"
#include "files/ui_settings.h"
#include "gol/core/gol_error.h"

// The pixel format and the GL context asked for.
extern bool start_with_depth;
extern bool start_with_double;
extern bool start_with_alpha;
extern bool start_with_stereo;
extern bool start_with_stencil;
extern bool start_with_multisample;
// start_with_debug, a debug context (also read by the GL debug-output
// set-up): gol/core/gol_error.h.
// Kept in the preferences file; nothing else reads them.
extern INT32 start_window_x;
extern INT32 start_window_y;
extern INT32 start_window_size_x;
extern INT32 start_window_size_y;
// Context version asked for (0: none) and profile: 0 "No", 1 "Core",
// 2 "Compatibility".
extern INT32 start_opengl_major;
extern INT32 start_opengl_minor;
extern UINT32 start_opengl_profile;

// bank_text_nb and bank_text_size, the text bank's size: files/ui_settings.h.
// Installation variant (one of seven names); kept in the file only.
extern UINT32 special_type;
// Kept in the file only.
extern FLOAT32 font_precision;

// The display-mode change at start: nothing changes unless
// screen_change_force is on; then each part changes only when its own
// force switch is on.
extern bool screen_change_force;
extern bool screen_size_force;
extern INT32 screen_width;
extern INT32 screen_height;
extern bool screen_bits_per_pixel_force;
extern INT32 screen_bits_per_pixel_nb;
extern bool screen_frequency_force;
extern INT32 screen_frequency;

// Keep the system from sleeping, keep the display on.
extern bool keep_system_awake;
extern bool keep_display_on;

// Kept in the file only.
extern bool dll_wrap_verbose;
// Start the lenticular interlacer.
extern bool start_with_lenticular;

// Window-format indexes (-1 .. 24): the current one and the previous one.
extern INT32 camera_format;
extern INT32 camera_format_last;
// The folder that the file and folder dialogs open in.
extern o_str file_dialog_path;

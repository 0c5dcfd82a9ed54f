// The application core's start settings, at their preference rows' start
// values.
#include "app/start_settings.h"

bool start_with_depth = true;
bool start_with_double = true;
bool start_with_alpha = false;
bool start_with_stereo = false;
bool start_with_stencil = false;
bool start_with_multisample = false;
INT32 start_window_x = 1200;
INT32 start_window_y = 1200;
INT32 start_window_size_x = 320;
INT32 start_window_size_y = 240;
INT32 start_opengl_major = 0;
INT32 start_opengl_minor = 0;
UINT32 start_opengl_profile = 2;

UINT32 special_type = 0;
FLOAT32 font_precision = 1;

bool screen_change_force = false;
bool screen_size_force = false;
INT32 screen_width = 640;
INT32 screen_height = 480;
bool screen_bits_per_pixel_force = false;
INT32 screen_bits_per_pixel_nb = 32;
bool screen_frequency_force = false;
INT32 screen_frequency = 75;

bool keep_system_awake = true;
bool keep_display_on = true;

bool dll_wrap_verbose = true;
bool start_with_lenticular = false;

INT32 camera_format = 24;
INT32 camera_format_last = 11;
o_str file_dialog_path;

// The user-interface state and settings that others read (files/ui_settings.h).
// Each value says its thread in the header.
#include "files/ui_settings.h"

UINT32 key_modifiers = 0;
bool verbose_dialog = false;
bool edit = false;
bool Draw_Focus = false;
bool typing = false;
o_str typed_text;
INT32 window_border_x = 0;
INT32 window_border_y = 25;
bool window_force = false;
INT32 window_force_x = 0;
INT32 window_force_y = 0;
INT32 window_force_size_x = 320;
INT32 window_force_size_y = 240;
bool window_force_trig = false;
app_window_rect_t app_window_rect = {0, 0, 0, 0};
INT32 bank_text_nb = 8;
INT32 bank_text_size = 32;

bool mouse_button_left = false;
bool mouse_button_middle = false;
bool mouse_button_right = false;
INT32 mouse_x = 0;
INT32 mouse_y = 0;
INT32 keyboard_alphabet_out = 0;
INT32 keyboard_ascii_out = 0;
INT32 keyboard_special_out = 0;
INT32 keyboard_double_alt = 0;
INT32 slide_index = 0;
bool clean_focus = true;
bool clean_render = false;
bool clean_render_from_right = true;
INT32 clean_render_x_offset = 0;
bool clean_render_from_top = true;
INT32 clean_render_y_offset = 0;
bool app_window_fullscreen = false;
bool fullscreen = false;

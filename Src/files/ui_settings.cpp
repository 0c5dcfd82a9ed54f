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

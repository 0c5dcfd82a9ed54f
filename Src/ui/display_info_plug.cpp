// The display information told of the main window's moves and resizes,
// plugged at start. View thread.
#include "files/env/app_helpers.h"
#include "ui/display_info.h"

void display_info_window_plug()
{
    window_geometry_listen.moved = [](INT32 x, INT32 y) {
        if (c_display_info* info = c_display_info::instance)
            info->window_moved(x, y);
    };
    window_geometry_listen.resized = [](INT32 width, INT32 height) {
        if (c_display_info* info = c_display_info::instance)
            info->window_resized(width, height);
    };
}

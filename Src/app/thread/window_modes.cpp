// The window-size modes (fixed sizes, custom size, full screen), full screen
// and the monitor choice. View thread only.
#include "app/thread/window_modes.h"

#include "app/app_settings.h"
#include "app/render_plug.h"
#include "app/start_settings.h"
#include "base/print.h"
#include "files/env/app_helpers.h"
#include "platform/monitors.h"
#include "platform/system_window.h"

// Keeps the window in a numbered mode and moves it between fixed sizes, a custom size and full
// screen. Every mode change ends in fullscreen_mode_apply, which resizes or restores the window
// and then updates camera_format and camera_format_last. The monitor steps validate the choice,
// store it in fullscreen_mode, then apply mode 24, which turns the choice into a rectangle. Modes
// index this table directly, so each row must stay at the position equal to its number.
const window_size_entry window_size_table[WINDOW_MODE_NB] = {
    {0, "Vga low", 320, 240},
    {1, "Vga high", 640, 480},
    {2, "SVGA", 800, 600},
    {3, "XGA", 1024, 768},
    {4, "SXGA", 1280, 1024},
    {5, "SXGA+", 1400, 1050},
    {6, "WSXGA+", 1680, 1050},
    {7, "UXGA", 1600, 1200},
    {8, "WUXGA", 1920, 1200},
    {9, "WQHD", 2560, 1440},
    {10, "WQXGA", 2560, 1600},
    {11, "Pal", 768, 576},
    {12, "Pal Impact Video", 720, 578},
    {13, "Pal Standard", 720, 576},
    {14, "NTSC", 646, 486},
    {15, "HD Full", 1920, 1080},
    {16, "HD 1600", 1600, 900},
    {17, "HD 1280", 1280, 720},
    {18, "Square", 256, 256},
    {19, "Square", 512, 512},
    {20, "Square", 1024, 1024},
    {21, "Computer", 1152, 864},
    {22, "Computer", 1280, 960},
    {23, "Custom", 300, 400},
    {24, "Full Screen", 0, 0},
};

FLOAT32 window_scale_factor = 1;

namespace {

// Written by a windowed apply and by window_mode_reapply; going full screen through
// fullscreen_mode_apply leaves it alone.
INT32 last_windowed_mode = 0;
// Stays set through full-screen applies, so a start in mode 24 still restores the saved placement
// at the first windowed mode.
bool first_apply = true;
// Both sizes read 0 until screen_size_refresh has run.
INT32 screen_width_stored = 0;
INT32 screen_height_stored = 0;
// Kept as a pointer, not copied: a list given here must outlive its use.
const monitor_list* monitors_override = nullptr;

const monitor_list& monitors()
{
    return monitors_override ? *monitors_override : monitors_current();
}

// The main window, or null after the application's missing-instance line.
system_window* window_get()
{
    system_window* window = system_window::get_main_window();
    if (!window)
        print_error("%s() no instance", "core::app::get_instance");
    return window;
}

bool mode_in_range(INT32 mode)
{
    return mode >= 0 && mode < WINDOW_MODE_NB;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sizes and names

INT32 window_mode_width(INT32 mode)
{
    // Mode 24 gives 0 as well, since its size comes from the monitor rectangle.
    if (mode < 0 || mode > WINDOW_MODE_CUSTOM)
        return 0;
    // The custom size has its own factor and ignores the 300 x 400 in the table. The cast drops
    // the fraction, so 100.9 becomes 100.
    if (mode == WINDOW_MODE_CUSTOM)
        return static_cast<INT32>(static_cast<FLOAT32>(camera_format_custom_x) * camera_format_custom_factor);
    return static_cast<INT32>(static_cast<FLOAT32>(window_size_table[mode].width) * camera_format_factor);
}

INT32 window_mode_height(INT32 mode)
{
    if (mode < 0 || mode > WINDOW_MODE_CUSTOM)
        return 0;
    if (mode == WINDOW_MODE_CUSTOM)
        return static_cast<INT32>(static_cast<FLOAT32>(camera_format_custom_y) * camera_format_custom_factor);
    return static_cast<INT32>(static_cast<FLOAT32>(window_size_table[mode].height) * camera_format_factor);
}

INT32 window_mode_width()
{
    return window_mode_width(camera_format);
}

INT32 window_mode_height()
{
    return window_mode_height(camera_format);
}

// Covers all 25 modes, 23 and 24 included, and never gives null.
C_PCHAR window_mode_name(INT32 mode)
{
    return mode_in_range(mode) ? window_size_table[mode].name : "";
}

INT32 window_mode_get()
{
    return camera_format;
}

INT32 window_mode_last_windowed()
{
    return last_windowed_mode;
}

// Writing through this pointer skips the validation and does not move the window until full screen
// is next applied.
UINT32* fullscreen_mode_address()
{
    return &fullscreen_mode;
}

void window_mode_first_apply_set(bool on)
{
    first_apply = on;
}

void window_modes_set_monitors(const monitor_list* list)
{
    monitors_override = list;
}

// ---------------------------------------------------------------------------
// Screen

void screen_size_refresh()
{
    screen_width_stored = screen_primary_width();
    screen_height_stored = screen_primary_height();
}

INT32 screen_size_width()
{
    return screen_width_stored;
}

INT32 screen_size_height()
{
    return screen_height_stored;
}

// ---------------------------------------------------------------------------
// Monitor choice

INT32 fullscreen_choice_validate(INT32 choice, INT32 monitor_count)
{
    if (monitor_count == 1) {
        print_debug("ask fullscreen_mode when only one monitor : will be full screen");
        return 0;
    }
    print_debug("ask fullscreen_mode index %d / %d", choice, monitor_count);
    // The choices run from 0 to this number inclusive: 2 monitors give 0..2, 3 monitors give 0..6,
    // the last three being pairs.
    INT32 modes = monitor_count >= 3 ? monitor_count * 2 : monitor_count;
    print_debug("nb mode used %d", modes);
    if (choice < 0 || choice > modes) {
        // One more than the highest choice, because 0 counts too. With 3 monitors, 7 % 7 wraps to
        // 0; -1 % 7 stays -1 in C++, so adding 7 gives 6.
        INT32 wrap = modes + 1;
        choice %= wrap;
        if (choice < 0)
            choice += wrap;
    }
    print_debug("s_fullscreen_mode used is %d", choice);
    return choice;
}

// On false the four output values are left untouched.
bool fullscreen_rect_of(const monitor_list& list, INT32 choice, INT32& x, INT32& y, INT32& width, INT32& height)
{
    INT32 n = list.count;
    monitor_record r;
    // With one monitor or none, entry 0 is used whatever the choice.
    if (n <= 1) {
        r = list.at(0);
    } else if (choice >= 0 && choice <= n) {
        r = list.at(choice);
    } else if (n >= 3 && choice > n && choice <= 2 * n) {
        // Pairs each monitor with the next, the last with the first: for n = 3, choice 5 joins
        // monitors 2 and 3, choice 6 joins 3 and 1.
        INT32 k = choice - n;
        monitor_record a = list.at(k);
        monitor_record b = list.at(k == n ? 1 : k + 1);
        // The smallest rectangle holding both monitors, which may include area neither one shows
        // when their edges differ.
        r.left = a.left < b.left ? a.left : b.left;
        r.top = a.top < b.top ? a.top : b.top;
        r.right = a.right > b.right ? a.right : b.right;
        r.bottom = a.bottom > b.bottom ? a.bottom : b.bottom;
        r.width = r.right - r.left;
        r.height = r.bottom - r.top;
    }
    if (r.left == r.right || r.top == r.bottom) {
        print_error("rect for full screen is invalid");
        return false;
    }
    x = r.left;
    y = r.top;
    width = r.right - r.left;
    height = r.bottom - r.top;
    return true;
}

void fullscreen_rect_apply()
{
    INT32 x = 0, y = 0, width = 0, height = 0;
    // The stored choice is used as it stands; choice_step validates it beforehand. An empty
    // rectangle leaves the window where it is.
    if (!fullscreen_rect_of(monitors(), static_cast<INT32>(fullscreen_mode), x, y, width, height))
        return;
    if (system_window* window = window_get())
        window->set_fullscreen(x, y, width, height);
}

// ---------------------------------------------------------------------------
// Modes

void fullscreen_mode_apply(INT32 mode)
{
    if (mode == -1)
        return;
    if (!mode_in_range(mode)) {
        print_error("%s() window mode %d is not between -1 and %d", "fullscreen_mode_apply", mode,
                    WINDOW_MODE_NB - 1);
        return;
    }
    if (mode == WINDOW_MODE_FULLSCREEN) {
        fullscreen_rect_apply();
    } else {
        last_windowed_mode = mode;
        // The first windowed apply loads the saved placement instead of computing a size from the
        // mode.
        if (first_apply) {
            first_apply = false;
            if (system_window* window = window_get())
                window->winpos_load();
        } else {
            INT32 width = window_mode_width(mode);
            INT32 height = window_mode_height(mode);
            // The margins enlarge the window so that the panels do not take space from the mode's
            // size.
            if (clean_render) {
                INT32 vertical[2] = {0, 0};
                INT32 horizontal[2] = {0, 0};
                overlay_panel_margins(vertical, horizontal);
                height += vertical[0] + vertical[1];
                if (clean_focus)
                    width += horizontal[0] + horizontal[1];
            }
            // The call takes edges rather than a size, so the origin is added: 640 wide at x = 100
            // gives a right edge of 740.
            if (window_get())
                main_window_set_windowed_rect(window_cam_format_x, window_cam_format_y, window_cam_format_x + width,
                                              window_cam_format_y + height);
        }
    }
    // Applying the current mode again must not overwrite camera_format_last, or the way back from
    // full screen would be lost.
    if (mode != camera_format) {
        camera_format_last = camera_format;
        camera_format = mode;
    }
}

// Asking for 24 twice toggles: from mode 2, the first call stores 2 as the previous mode, the
// second applies 2 again. Repeating a windowed mode does nothing.
void window_mode_set(INT32 mode)
{
    if (mode != camera_format)
        fullscreen_mode_apply(mode);
    else if (mode == WINDOW_MODE_FULLSCREEN)
        fullscreen_mode_apply(camera_format_last);
}

void window_mode_reapply()
{
    INT32 previous = camera_format_last;
    // Set here because a full-screen apply does not set it.
    last_windowed_mode = camera_format == WINDOW_MODE_FULLSCREEN ? camera_format_last : camera_format;
    fullscreen_mode_apply(camera_format);
    camera_format_last = previous;
}

namespace {

INT32 choice_step(INT32 step)
{
    INT32 choice = static_cast<INT32>(fullscreen_mode) + step;
    // The step may leave the range at either end, so the choice is wrapped before it is stored
    // unsigned and used for the rectangle.
    choice = fullscreen_choice_validate(choice, monitors().count);
    fullscreen_mode = static_cast<UINT32>(choice);
    fullscreen_mode_apply(WINDOW_MODE_FULLSCREEN);
    return choice;
}

}  // namespace

INT32 fullscreen_mode_set()
{
    return choice_step(0);
}

INT32 fullscreen_mode_next()
{
    return choice_step(1);
}

// From choice 0 this wraps to the highest choice, such as 6 with 3 monitors.
INT32 fullscreen_mode_previous()
{
    return choice_step(-1);
}

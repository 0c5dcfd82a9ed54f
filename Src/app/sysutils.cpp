// System utilities for the window thread, the view thread, the menus and the
// input: error texts, modifier keys, screen metrics, folders, dialogs, cursors.
// Shared cursor values are atomics; the cursor cache is under its lock.
#include "app/sysutils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "app/app_settings.h"
#include "base/box.h"
#include "base/clock.h"
#include "base/o_str.h"
#include "base/print.h"
#include "platform/event.h"
#include "platform/file_dialog.h"
#include "platform/monitors.h"
#include "platform/system_window.h"

o_str dialog_result;

INT32 cursor_type_last = 7;
INT32 cursor_type_requested = 7;
std::atomic<UINT64> cursor_pending{0};
std::atomic<UINT64> cursor_applied{0};
std::atomic<system_window*> cursor_applied_window{nullptr};
std::atomic<INT32> cursor_screen_x{0};
std::atomic<INT32> cursor_screen_y{0};
std::atomic<INT32> cursor_client_x{0};
std::atomic<INT32> cursor_client_y{0};
FLOAT64 mouse_last_motion_time = 0.0;
std::atomic<INT32> cursor_post_nb{0};

namespace {

std::atomic<bool> com_on{false};
cursor_probe_fn probe_over_overlay = nullptr;
cursor_probe_fn probe_in_render = nullptr;

// The system cursor of each type 0..19.
const INT32 cursor_shapes[CURSOR_TYPE_NB] = {
    SYSTEM_CURSOR_ARROW,     SYSTEM_CURSOR_ARROW,     SYSTEM_CURSOR_HELP,      SYSTEM_CURSOR_CROSS,
    SYSTEM_CURSOR_HELP,      SYSTEM_CURSOR_SIZE_ALL,  SYSTEM_CURSOR_CROSS,     SYSTEM_CURSOR_WAIT,
    SYSTEM_CURSOR_TEXT,      SYSTEM_CURSOR_CROSS,     SYSTEM_CURSOR_SIZE_NS,   SYSTEM_CURSOR_SIZE_WE,
    SYSTEM_CURSOR_ARROW,     SYSTEM_CURSOR_ARROW,     SYSTEM_CURSOR_ARROW,     SYSTEM_CURSOR_ARROW,
    SYSTEM_CURSOR_SIZE_NWSE, SYSTEM_CURSOR_SIZE_NESW, SYSTEM_CURSOR_SIZE_NWSE, SYSTEM_CURSOR_SIZE_NESW,
};
// One shared handle per system cursor, loaded on first use.
constexpr INT32 SYSTEM_CURSOR_NB = SYSTEM_CURSOR_SIZE_NESW + 1;
std::mutex cursor_cache_lock;
UINT64 cursor_cache[SYSTEM_CURSOR_NB] = {};

// The GNU strerror_r gives a pointer; the XSI one fills the buffer.
[[maybe_unused]] const char* error_text(int result, char* buffer)
{
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* error_text(const char* result, char*)
{
    return result;
}

// A path of the environment, or the home folder joined with a name.
std::string env_or_home(const char* variable, const char* below_home)
{
    const char* value = getenv(variable);
    if (value && *value)
        return value;
    const char* home = getenv("HOME");
    if (!home || !*home)
        return std::string();
    std::string path = home;
    path += "/";
    path += below_home;
    return path;
}

std::string known_folder_path(INT32 index)
{
    switch (index) {
    case 0: return env_or_home("XDG_DOCUMENTS_DIR", "Documents");
    case 1: return "/usr/local";
    case 2: return "/usr/local";
    case 3: return "/usr/local/share";
    case 4: return env_or_home("XDG_DATA_HOME", ".local/share");
    case 5: return env_or_home("XDG_CONFIG_HOME", ".config");
    case 6: return env_or_home("XDG_DESKTOP_DIR", "Desktop");
    default: return std::string();
    }
}

// The handle of a type and whether the type is applied at all.
bool cursor_handle_of(INT32 type, UINT64& handle)
{
    if (type >= 0 && type < CURSOR_TYPE_NB) {
        handle = cursor_load(type);
        return true;
    }
    if (type == CURSOR_TYPE_HIDDEN) {
        handle = 0;
        return true;
    }
    if (type == CURSOR_TYPE_REFUSED_A || type == CURSOR_TYPE_REFUSED_B) {
        print_error("we don't deal now with this cursor type %d", type);
        handle = 0;
        return true;
    }
    return false;
}

// Stores the handle as pending and asks the window to apply it.
void cursor_post(UINT64 handle, system_window* window)
{
    cursor_pending.store(handle, std::memory_order_release);
    if (!window)
        return;
    if (window->post(WINDOW_POST_SETCURSOR, static_cast<INT64>(window->native_window()), 1))
        cursor_post_nb.fetch_add(1, std::memory_order_acq_rel);
}

system_window* window_under_cursor()
{
    INT32 x = 0, y = 0;
    if (!system_pointer_position(x, y))
        return nullptr;
    return system_window::at_point(x, y);
}

}  // namespace

// ---------------------------------------------------------------------------
// Error texts

const char* format_message_string(INT32 code)
{
    thread_local char text[512];
    char buffer[400];
    buffer[0] = 0;
    const char* message = error_text(strerror_r(code, buffer, sizeof buffer), buffer);
    if (!message || !*message)
        snprintf(text, sizeof text, "FormatMessage failed with error code: %d", errno);
    else
        snprintf(text, sizeof text, "%s", message);
    return text;
}

INT32 last_error_get()
{
    return errno;
}

void last_error_clear()
{
    errno = 0;
}

// ---------------------------------------------------------------------------
// Strings

wchar_t* utf8_to_wide(C_PCHAR text)
{
    if (!text)
        return nullptr;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t n = strlen(text);
    wchar_t* out = new wchar_t[n + 1];
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        unsigned c = p[i];
        unsigned code = 0;
        size_t extra = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07;
            extra = 3;
        } else {
            delete[] out;
            return nullptr;
        }
        for (size_t k = 1; k <= extra; k++) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80) {
                delete[] out;
                return nullptr;
            }
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values above the code space.
        static const unsigned minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (code < minimum[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            delete[] out;
            return nullptr;
        }
        out[o++] = static_cast<wchar_t>(code);
        i += extra + 1;
    }
    out[o] = 0;
    return out;
}

// ---------------------------------------------------------------------------
// COM

void com_start()
{
    com_on.store(true, std::memory_order_release);
}

void com_stop()
{
    com_on.store(false, std::memory_order_release);
}

bool com_started()
{
    return com_on.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------------------
// Keyboard and screen

bool is_alt_down()
{
    return (system_modifier_keys() & 4) != 0;
}

bool is_shift_down()
{
    return (system_modifier_keys() & 1) != 0;
}

bool is_ctrl_down()
{
    return (system_modifier_keys() & 2) != 0;
}

bool is_alt_down_async()
{
    return is_alt_down();
}

bool is_shift_down_async()
{
    return is_shift_down();
}

bool is_ctrl_down_async()
{
    return is_ctrl_down();
}

UINT32 get_modifiers()
{
    return system_modifier_keys() & 7;
}

INT32 get_screen_width()
{
    return screen_virtual_width();
}

INT32 get_screen_height()
{
    return screen_virtual_height();
}

INT32 get_screen_left()
{
    return screen_virtual_left();
}

INT32 get_screen_top()
{
    return screen_virtual_top();
}

INT32 get_monitor_nb()
{
    return screen_monitor_count();
}

INT32 get_primary_screen_width()
{
    return screen_primary_width();
}

INT32 get_primary_screen_height()
{
    return screen_primary_height();
}

// ---------------------------------------------------------------------------
// Known folders

wchar_t* get_known_folder(INT32 index)
{
    std::string path = known_folder_path(index);
    if (path.empty())
        return nullptr;
    return utf8_to_wide(path.c_str());
}

bool get_known_folder_utf8(o_str& target, INT32 index)
{
    std::string path = known_folder_path(index);
    if (path.empty())
        return false;
    target.set(path.c_str());
    return true;
}

// ---------------------------------------------------------------------------
// Dialogs

namespace sysutils {

INT32 filter_count(C_PCHAR filters)
{
    if (!filters)
        return 0;
    INT32 n = 0;
    const char* p = filters;
    while (*p && n < FILE_DIALOG_FILTER_PAIRS_MAX) {
        const char* pattern = p + strlen(p) + 1;
        if (!*pattern)
            break;
        n++;
        p = pattern + strlen(pattern) + 1;
    }
    return n;
}

C_PCHAR filter_pattern(C_PCHAR filters, INT32 index)
{
    if (!filters || index < 0 || index >= filter_count(filters))
        return nullptr;
    const char* p = filters;
    for (INT32 i = 0;; i++) {
        const char* pattern = p + strlen(p) + 1;
        if (i == index)
            return pattern;
        p = pattern + strlen(pattern) + 1;
    }
}

namespace {

// The extension a pattern gives a name ("*.png" gives ".png"); empty for a
// pattern that is no plain "*" and extension ("*.*", "name?.txt").
std::string pattern_extension(const std::string& pattern)
{
    if (pattern.size() < 2 || pattern[0] != '*' || pattern.find_first_of("*?", 1) != std::string::npos)
        return std::string();
    return pattern.substr(1);
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The chosen name of a save with `pairs` filter pairs: the selected type's
// pattern minus its "*" appended unless the name ends with it. The dialog
// program does not say which type was selected: the first one is, unless
// the name ends with the pattern of another offered type (the one the user
// chose by typing it).
void append_type_pattern(std::string& chosen, C_PCHAR filters, INT32 pairs)
{
    for (INT32 i = 0; i < pairs; i++) {
        const std::string list = filter_pattern(filters, i);
        for (size_t begin = 0; begin <= list.size();) {
            size_t end = list.find(';', begin);
            if (end == std::string::npos)
                end = list.size();
            const std::string extension = pattern_extension(list.substr(begin, end - begin));
            if (!extension.empty() && ends_with(chosen, extension))
                return;
            begin = end + 1;
        }
    }
    const std::string first = filter_pattern(filters, 0);
    chosen += pattern_extension(first.substr(0, first.find(';')));
}

}  // namespace

bool do_dialog_file_all(C_PCHAR folder, C_PCHAR title, C_PCHAR filters, system_window* owner, bool save,
                        bool pick_folders, bool multiple, C_PCHAR name)
{
    (void)owner;  // the dialog program makes its own top-level window
    // The default folder: a path that does not exist makes no item; one that
    // is no folder can't be the dialog's folder.
    std::string start;
    if (folder && *folder) {
        struct stat info {};
        if (stat(folder, &info) != 0) {
            print_debug("%s() unable to create IShellItem from path.", "sysutils::do_dialog_file_all");
        } else if (!S_ISDIR(info.st_mode)) {
            print_error("%s() unable to set default folder.", "sysutils::do_dialog_file_all");
        } else {
            start = folder;
            if (start.back() != '/')
                start += "/";
        }
    }
    if (name && *name && !pick_folders)
        start += name;
    file_dialog_kind kind = file_dialog_kind::open;
    if (save)
        kind = file_dialog_kind::save;
    else if (pick_folders)
        kind = file_dialog_kind::folder;
    else if (multiple)
        kind = file_dialog_kind::open_multiple;

    // The filter pairs taken (at most 32), in the dialog program's form.
    std::string filter_text;
    INT32 pairs = pick_folders ? 0 : filter_count(filters);
    const char* p = filters;
    for (INT32 i = 0; i < pairs; i++) {
        const char* pattern = p + strlen(p) + 1;
        filter_text.append(p, strlen(p) + 1);
        filter_text.append(pattern, strlen(pattern) + 1);
        p = pattern + strlen(pattern) + 1;
    }
    filter_text.push_back(0);

    std::string chosen;
    int start_error = 0;
    int result = system_file_dialog(kind, title && *title ? title : nullptr, start.empty() ? nullptr : start.c_str(),
                                    pairs > 0 ? filter_text.data() : nullptr, chosen, &start_error);
    if (start_error != 0) {
        print_error("%s() can't start the dialog program %s : %s", "sysutils::do_dialog_file_all",
                    system_file_dialog_get_program().c_str(), std::strerror(start_error));
        return false;
    }
    if (result == FILE_DIALOG_CANCELLED)
        return false;
    if (result != FILE_DIALOG_CHOSEN || chosen.empty()) {
        debug_break("%s() didn't get the result of file dialog.", "sysutils::do_dialog_file_all");
        return false;
    }
    if (save && pairs > 0)
        append_type_pattern(chosen, filters, pairs);
    dialog_result.set(chosen.c_str());
    return true;
}

bool do_dialog_file_open(C_PCHAR folder, C_PCHAR title, C_PCHAR filters, system_window* owner, bool multiple)
{
    return do_dialog_file_all(folder, title, filters, owner, false, false, multiple);
}

bool do_dialog_file_save(C_PCHAR folder, C_PCHAR title, C_PCHAR filters, system_window* owner)
{
    return do_dialog_file_all(folder, title, filters, owner, true, false, false);
}

bool do_dialog_folder(C_PCHAR folder, C_PCHAR title, system_window* owner)
{
    return do_dialog_file_all(folder, title, nullptr, owner, false, true, false);
}

}  // namespace sysutils

// ---------------------------------------------------------------------------
// Mouse-button names

C_PCHAR mouse_button_name(INT32 code)
{
    static const char* const names[] = {"None",      "UNKNOWN",    "Left",         "Middle",
                                        "Right",     "Wheel Up",   "Wheel Down",   "Scroll Left",
                                        "Scroll Right", "Button X", "Button Y"};
    if (code < 0 || code >= static_cast<INT32>(sizeof names / sizeof names[0]))
        return "UNKNOWN";
    return names[code];
}

C_PCHAR mouse_button_state_name(INT32 state)
{
    static const char* const names[] = {"None", "UNKNOWN", "Down", "Up", "Double click"};
    if (state < 0 || state >= static_cast<INT32>(sizeof names / sizeof names[0]))
        return "UNKNOWN";
    return names[state];
}

// ---------------------------------------------------------------------------
// Cursor

void cursor_set_probes(cursor_probe_fn over_overlay, cursor_probe_fn in_render)
{
    probe_over_overlay = over_overlay;
    probe_in_render = in_render;
}

UINT64 cursor_load(INT32 type)
{
    if (type < 0 || type >= CURSOR_TYPE_NB) {
        if (type != CURSOR_TYPE_HIDDEN)
            print_error("we don't deal now with this cursor type %d", type);
        return 0;
    }
    INT32 shape = cursor_shapes[type];
    std::lock_guard<std::mutex> hold(cursor_cache_lock);
    if (!cursor_cache[shape]) {
        cursor_cache[shape] = system_cursor_load(shape);
        if (!cursor_cache[shape])
            print_error("can't load cursor with LoadImage");
    }
    return cursor_cache[shape];
}

INT32 cursor_choose_type()
{
    if (dialog_in_use.load(std::memory_order_acquire))
        return 7;
    if (cursor_hide_when_static && program_seconds_since_start() - mouse_last_motion_time > cursor_hide_delay)
        return CURSOR_TYPE_HIDDEN;
    if (cursor_hide_in_render) {
        const INT32 x = cursor_client_x.load(), y = cursor_client_y.load();
        bool over = probe_over_overlay ? probe_over_overlay(x, y) : false;
        bool inside = probe_in_render ? probe_in_render(x, y) : true;
        if (!over && inside)
            return CURSOR_TYPE_HIDDEN;
    }
    if (edit)
        return cursor_type_requested;
    if (cursor_locked)
        return 1;
    return mouse_button_left ? 3 : 7;
}

void cursor_set()
{
    INT32 type = cursor_choose_type();
    if (type == cursor_type_last && !cursur_force_update_always)
        return;
    cursor_type_last = type;
    system_window* window = window_under_cursor();
    UINT64 handle = 0;
    if (!cursor_handle_of(type, handle))
        return;
    cursor_post(handle, window);
}

void cursor_set_type(INT32 type)
{
    cursor_set_type(type, window_under_cursor());
}

void cursor_set_type(INT32 type, system_window* window)
{
    UINT64 handle = 0;
    if (!cursor_handle_of(type, handle))
        return;
    cursor_post(handle, window);
}

void cursor_apply(system_window* window)
{
    UINT64 pending = cursor_pending.load(std::memory_order_acquire);
    if (pending == cursor_applied.load(std::memory_order_acquire) &&
        window == cursor_applied_window.load(std::memory_order_acquire))
        return;
    if (window) {
        system_cursor_define(window, pending);
        cursor_applied.store(pending, std::memory_order_release);
        cursor_visible = pending != 0;
    }
    cursor_applied_window.store(window, std::memory_order_release);
}

void cursor_request(INT32 type)
{
    cursor_type_requested = type;
}

void cursor_request_clear()
{
    cursor_type_requested = 0;
}

void cursor_show()
{
    // A hidden cursor becomes the arrow again.
    if (cursor_applied.load(std::memory_order_acquire) != 0)
        return;
    system_window* window = cursor_applied_window.load(std::memory_order_acquire);
    if (!window)
        window = system_window::get_main_window();
    cursor_set_type(0, window);
}

void cursor_show_and_clear()
{
    cursor_show();
    cursor_request_clear();
}

namespace {

std::atomic<bool> cursor_read_in_frame{false};

// The screen position, and the client one when the pointer is over the
// main window's screen.
void cursor_positions_set(INT32 x, INT32 y, INT32 client_x, INT32 client_y, bool in_window)
{
    cursor_screen_x = x;
    cursor_screen_y = y;
    if (in_window) {
        cursor_client_x = client_x;
        cursor_client_y = client_y;
    }
}

}  // namespace

void cursor_position_update()
{
    // One request gives both positions (a frame reads them with the
    // modifiers, through cursor_and_modifiers_update).
    INT32 x = 0, y = 0, cx = 0, cy = 0;
    bool in_window = false;
    system_window* window = system_window::get_main_window();
    if (!(window && system_pointer_position_in(window, x, y, cx, cy, in_window)) && !system_pointer_position(x, y))
        return;
    cursor_positions_set(x, y, cx, cy, in_window);
}

bool cursor_and_modifiers_update(UINT32& modifiers)
{
    INT32 x = 0, y = 0, cx = 0, cy = 0;
    bool in_window = false;
    system_window* window = system_window::get_main_window();
    if (!(window && system_pointer_state_in(window, x, y, cx, cy, in_window, modifiers)))
        return false;
    cursor_positions_set(x, y, cx, cy, in_window);
    cursor_read_in_frame.store(true, std::memory_order_release);
    return true;
}

bool cursor_position_taken()
{
    return cursor_read_in_frame.exchange(false, std::memory_order_acq_rel);
}

void cursor_hide_in_render_flip()
{
    cursor_hide_in_render = !cursor_hide_in_render;
    print_switch("cursor hide in render", "%s", cursor_hide_in_render ? "On." : "Off.");
    cursor_set();
}

void cursor_hide_when_static_flip()
{
    cursor_hide_when_static = !cursor_hide_when_static;
    print_switch("Cursor hide when static", "%s", cursor_hide_when_static ? "On." : "Off.");
}

// ---------------------------------------------------------------------------
// Monitor power

bool monitor_power_send(INT32 level)
{
    bool ok = system_monitor_power(level);
    if (level == -1) {
        system_pointer_move_relative(0, 1);
        system_sleep_until_ns(system_monotonic_ns() + 40000000);
        system_pointer_move_relative(0, -1);
    }
    return ok;
}

// Application helpers: file-location records, the main window's title and
// placement, console and monitors, the text bank and a few odds. View thread
// unless a function says otherwise.
#include "files/env/app_helpers.h"
#include "files/ui_settings.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <new>
#include <thread>
#include <string>

#include "base/o_str.h"
#include "base/print.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param_focus.h"
#include "object/root.h"
#include "platform/console.h"
#include "platform/display_power.h"
#include "platform/system_error.h"
#include "platform/system_window.h"

window_geometry_rec* window_geometry = nullptr;
bool keep_awake_set = false;
window_geometry_hooks window_geometry_listen;
c_bind* text_bank = nullptr;
INT32 menu_item_index = 0;

namespace {

UINT32 text_bank_id = 0;

// The title: prefix and main part.
o_str title_prefix;
o_str title_main;
o_str title_text;

// The main window, or null after "core::app::get_instance() no instance".
system_window* main_window()
{
    system_window* window = system_window::get_main_window();
    if (window == nullptr)
        debug_break("%s() no instance", "core::app::get_instance");
    return window;
}

bool is_sep(char c)
{
    return c == '/' || c == '\\';
}

bool is_empty(const o_str* text)
{
    return text == nullptr || text->len == 0;
}

}  // namespace

// ------------------------------------------------------------------ file-location records

void obj_set_file(c_obj_ui* obj, const o_str* dir, const o_str* name)
{
    c_file_location* location = c_obj_ui::get_file_location(obj);
    if (location == nullptr)
        return;
    if (is_empty(dir))
        location->dir.clear();
    else
        location->dir.set_str(dir);
    if (is_empty(name))
        location->name.clear();
    else
        location->name.set_str(name);
    location->name_has_ext = false;
}

void obj_set_file_dir(c_obj_ui* obj, const o_str* dir)
{
    c_file_location* location = c_obj_ui::get_file_location(obj);
    if (location == nullptr)
        return;
    if (is_empty(dir))
        location->dir.clear();
    else
        location->dir.set_str(dir);
    location->name.clear();
    location->name_has_ext = false;
}

void obj_set_file_path(c_obj_ui* obj, const o_str* path)
{
    if (obj == nullptr || is_empty(path))
        return;
    c_file_location* location = c_obj_ui::get_file_location(obj);
    if (location == nullptr)
        return;
    location->dir.clear();
    location->name.set_fname_pure(path);
    location->name_has_ext = false;
}

void obj_set_file_name_only(c_obj_ui* obj, const o_str* path)
{
    if (obj == nullptr || is_empty(path))
        return;
    c_file_location* location = c_obj_ui::get_file_location(obj);
    if (location == nullptr)
        return;
    location->dir.clear();
    C_PCHAR text = path->c_str();
    C_PCHAR name = text;
    for (C_PCHAR c = text; *c; c++)
        if (is_sep(*c))
            name = c + 1;
    location->name.set(name);
    location->name_has_ext = false;
}

void obj_set_file_split(c_obj_ui* obj, const o_str* path)
{
    if (obj == nullptr || is_empty(path)) {
        debug_break("%s", "");
        return;
    }
    o_str dir;
    o_str name;
    dir.set_dir_of(path);
    name.set_fname_pure(path);
    obj_set_file(obj, &dir, &name);
}

void obj_set_file_pref_default(c_obj_ui* obj)
{
    c_file_location* location = c_obj_ui::get_file_location(obj);
    if (location == nullptr)
        return;
    location->dir.set("pref");
    location->name.set("default");
    location->name_has_ext = false;
}

void obj_set_file_top(c_obj_ui* obj)
{
    if (c_file_location* location = c_obj_ui::get_file_location(obj))
        location->dir_is_top = true;
}

c_file_location* str_add_obj_dir(o_str& out, c_obj_ui* obj)
{
    c_obj_ui* holder = obj;
    while (holder && holder->_file_location == nullptr)
        holder = holder->_root;
    if (holder == nullptr)
        return nullptr;
    c_file_location* location = holder->_file_location;
    if (!location->dir_is_top && holder->_root)
        str_add_obj_dir(out, holder->_root);
    if (location->dir.len > 0) {
        out.add(location->dir.c_str());
        out.add("/");
    }
    return location;
}

void str_add_obj_file(o_str& out, c_obj_ui* obj)
{
    if (obj == nullptr || obj == c_root::root)
        return;
    c_file_location* location = str_add_obj_dir(out, obj);
    if (location == nullptr)
        return;
    out.add(location->name.c_str());
    if (!location->name_has_ext)
        out.add_ext(obj->get_file_ext());
}

// ------------------------------------------------------------------ window geometry

window_geometry_rec* window_geometry_create()
{
    if (window_geometry == nullptr) {
        window_geometry = new (std::nothrow) window_geometry_rec;
        if (window_geometry) {
            window_geometry->x = app_window_rect.x;
            window_geometry->y = app_window_rect.y;
            window_geometry->width = app_window_rect.width;
            window_geometry->height = app_window_rect.height;
            window_geometry->size_set = 1;
        }
    }
    return window_geometry;
}

void window_geometry_release()
{
    delete window_geometry;
    window_geometry = nullptr;
}

// ------------------------------------------------------------------ main window

void main_window_set_title(C_PCHAR text)
{
    if (text == nullptr || text[0] == 0)
        title_main.clear();
    else
        title_main.set(text);
    main_window_title_apply();
}

void main_window_set_title_prefix(C_PCHAR text)
{
    if (text == nullptr || text[0] == 0)
        title_prefix.clear();
    else
        title_prefix.set(text);
    main_window_title_apply();
}

bool main_window_title_apply()
{
    title_text.set(title_prefix.c_str());
    title_text.add(title_main.c_str());
    system_window* window = main_window();
    if (window == nullptr)
        return false;
    // The window stores the text and sets its caption; a refusal by the
    // server is said here.
    if (!window->set_title(title_text.c_str()))
        print_debug("Can't set window title to %s: error was %s", title_text.c_str(), platform_last_error());
    return true;
}

C_PCHAR main_window_title_text()
{
    return title_text.c_str();
}

system_window* main_window_get_hwnd()
{
    return main_window();
}

bool main_window_is_fullscreen()
{
    system_window* window = main_window();
    return window ? window->is_fullscreen() : false;
}

void main_window_winpos_save()
{
    if (system_window* window = main_window())
        window->winpos_save();
}

void main_window_winpos_load()
{
    if (system_window* window = main_window())
        window->winpos_load();
}

void main_window_set_windowed_rect(INT32 left, INT32 top, INT32 right, INT32 bottom)
{
    if (system_window* window = main_window())
        window->set_windowed(left + window_border_x, top + window_border_y, right + window_border_x,
                             bottom + window_border_y);
}

void main_window_set_fullscreen_rect(INT32 left, INT32 top, INT32 right, INT32 bottom)
{
    // The window layer takes the rectangle as position and size.
    if (system_window* window = main_window())
        window->set_fullscreen(left, top, right - left, bottom - top);
}

void main_window_apply_forced_geometry()
{
    if (!window_force && !window_force_trig)
        return;
    window_force_trig = false;
    // The sizes are the right and bottom edges, as the preferences give them;
    // each edge with its border stays in the 32-bit range.
    const auto edge = [](INT32 at, INT32 border) {
        const INT64 sum = INT64(at) + border;
        return static_cast<INT32>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
    };
    if (system_window* window = main_window())
        window->set_windowed(edge(window_force_x, window_border_x), edge(window_force_y, window_border_y),
                             edge(window_force_size_x, window_border_x), edge(window_force_size_y, window_border_y));
}

void window_set_position(INT32 x, INT32 y)
{
    if (window_geometry) {
        window_geometry->x = x;
        window_geometry->y = y;
    }
    if (window_geometry_listen.moved)
        window_geometry_listen.moved(x, y);
}

void window_set_size(INT32 width, INT32 height)
{
    if (window_geometry) {
        window_geometry->width = width;
        window_geometry->height = height;
        window_geometry->size_set = (width != 0 || height != 0) ? 1 : 0;
    }
    if (window_geometry_listen.resized)
        window_geometry_listen.resized(width, height);
}

void main_window_not_topmost()
{
    if (system_window* window = main_window())
        window->set_not_topmost();
}

void main_window_topmost()
{
    if (system_window* window = main_window())
        window->set_topmost();
}

void main_window_to_top()
{
    if (system_window* window = main_window())
        window->to_top();
}

void main_window_to_bottom()
{
    if (system_window* window = main_window())
        window->to_bottom();
}

// ------------------------------------------------------------------ console, monitors, keep-awake

namespace {

// Terminal window operations (xterm's CSI n t): 1 de-iconify, 2 iconify,
// 5 raise, 6 lower. Only when the console is a terminal; terminals that
// don't know them ignore them.
void console_window_op(C_PCHAR caller, INT32 op)
{
    if (!platform_console_is_terminal()) {
        print_debug("%s() the console is not a terminal: nothing to do", caller);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "\x1b[%dt", op);
    platform_console_write(text);
}

// DPMS level -1 on, 1 low power, 2 off; a debug line at each ask when the
// display has no DPMS (the print layer counts the repeats).
void monitor_power(C_PCHAR caller, INT32 level)
{
    if (!system_monitor_power(level))
        print_debug("%s() the display has no DPMS: no monitor power control", caller);
}

}  // namespace

void console_restore()
{
    console_window_op("console_restore", 1);
}

void console_minimize()
{
    console_window_op("console_minimize", 2);
}

void console_to_front()
{
    console_window_op("console_to_front", 5);
}

void console_to_bottom()
{
    console_window_op("console_to_bottom", 6);
}

void monitor_power_on()
{
    monitor_power("monitor_power_on", -1);
    // A small pointer move wakes the monitors as a user would.
    if (system_pointer_move_relative(0, 1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        system_pointer_move_relative(0, -1);
    }
}

void monitor_power_low()
{
    monitor_power("monitor_power_low", 1);
}

void monitor_power_off()
{
    monitor_power("monitor_power_off", 2);
}

bool keep_awake_request(bool system, bool display)
{
    if (!system && !display)
        return false;
    if (!system_keep_awake_begin(display)) {
        print_error("%s() can't keep the display awake: no display", "keep_awake_request");
        return false;
    }
    keep_awake_set = true;
    return true;
}

void keep_awake_clear()
{
    if (!keep_awake_set)
        return;
    if (!system_keep_awake_end())
        print_error("%s() can't give back the screen saver settings: no display", "keep_awake_clear");
    print_debug("%s() back to the plain state", "keep_awake_clear");
    keep_awake_set = false;
}

// ------------------------------------------------------------------ text bank

c_bind* text_bank_live()
{
    // The bank may have gone with the object table (a model torn down):
    // only the table, never the remembered pointer, is read.
    c_obj_ui* in_table = text_bank ? obj_table_get(text_bank_id & OBJ_INDEX_MASK) : nullptr;
    if (in_table == nullptr || in_table != static_cast<c_obj_ui*>(text_bank) || in_table->_id != text_bank_id) {
        text_bank = nullptr;
        text_bank_id = 0;
    }
    return text_bank;
}

INT32 text_bind_menu_build()
{
    c_bind* bank = text_bank_live();
    return bank ? bank->menu_build(0, &text_bind_menu_select) : 0;
}

void text_bind_menu_select(int id)
{
    if (c_bind* bank = text_bank_live())
        bank->set_cur(id);
}

c_bind* text_bank_create()
{
    if (text_bank_live())
        return text_bank;
    text_bank = c_bind_abstract::new_bank("text_bind");
    text_bank_id = text_bank ? text_bank->_id : 0;
    if (text_bank)
        text_bank->set(bank_text_size * bank_text_nb, "Text Binds", "text_bind", bank_text_nb, true, false);
    return text_bank;
}

void text_bank_release()
{
    // The bank takes "NODE_BIND" with it when it is the last bank.
    if (c_bind* bank = text_bank_live())
        delete bank;
    text_bank = nullptr;
    text_bank_id = 0;
}

void text_bank_focus()
{
    c_obj_ui::set_focus(text_bank_live());
}

// ------------------------------------------------------------------ odds

bool profiling_ranges_on()
{
    return profiling_is_on();
}

void menu_index_reset()
{
    menu_item_index = 0;
}

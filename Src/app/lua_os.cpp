// The script tables qvk.os and qvk.video. They run on the thread that runs
// the script; the window calls go through the platform window.
#include "app/lua_os.h"

#include <lua.hpp>

#include <cstring>

#include "app/main_start.h"
#include "app/program_info.h"
#include "base/print.h"
#include "files/env/app_helpers.h"
#include "files/process.h"
#include "files/env/quit.h"
#include "lua/lua_quit.h"
#include "lua/lua_check.h"
#include "lua/lua_master.h"
#include "lua/lua_register.h"
#include "object/bind.h"
#include "object/param.h"
#include "platform/system_window.h"

namespace {

int os_open_editor(lua_State* L)
{
    const lua_context context{L, "qvklua::n_os::open_editor"};
    const int count = lua_check_count_range(context, 1, 2);
    C_PCHAR file = lua_check_str(context, 1);
    const INT32 line = count == 2 ? lua_check_int(context, 2) : 0;
    const bool done = g_lua_master != nullptr && file != nullptr && g_lua_master->trig_edit_file(file, line);
    lua_pushboolean(L, done);
    return 1;
}

// Reads the optional argument, then the command; 0 on success.
template <INT32 (*RUN)(C_PCHAR, C_PCHAR)>
int os_run(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    const int count = lua_check_count_range(context, 1, 2);
    C_PCHAR argument = count == 2 ? lua_check_str(context, 2) : nullptr;
    C_PCHAR command = lua_check_str(context, 1);
    if (command == nullptr || RUN(command, argument ? argument : "") != 0) {
        lua_pushstring(L, "Error any");
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int os_execute_shell(lua_State* L)
{
    return os_run<process_system>(L, "qvklua::n_os::execute_shell");
}

int os_execute_process(lua_State* L)
{
    return os_run<process_launch>(L, "qvklua::n_os::execute_process");
}

int os_get_exe_start_time(lua_State* L)
{
    o_str text;
    if (g_info != nullptr) {
        const INT32 n = g_info->_params.nb_used;
        for (INT32 i = 0; i < n; i++) {
            c_param* param = g_info->_params.get_param(i);
            if (param != nullptr && param_text_equal_no_case(param->get_name(), "exe_start_time")) {
                param->get_value_as_str(text);
                break;
            }
        }
    }
    lua_pushstring(L, text.c_str());
    return 1;
}

// The main window, or null after the application core's line.
system_window* main_window()
{
    system_window* window = system_window::get_main_window();
    if (window == nullptr)
        debug_break("%s() no instance", "core::app::get_instance");
    return window;
}

int os_push_console(lua_State*)
{
    console_to_bottom();
    return 0;
}

int os_pop_console(lua_State*)
{
    console_to_front();
    return 0;
}

int os_push_window(lua_State*)
{
    if (system_window* window = main_window())
        window->to_bottom();
    return 0;
}

int os_pop_window(lua_State*)
{
    if (system_window* window = main_window())
        window->to_top();
    return 0;
}

int os_set_window_topmost(lua_State*)
{
    if (system_window* window = main_window())
        window->set_topmost();
    return 0;
}

int os_set_window_notopmost(lua_State*)
{
    if (system_window* window = main_window())
        window->set_not_topmost();
    return 0;
}

const lua_binding os_bindings[] = {
    {"open_editor", os_open_editor, nullptr},
    {"execute_shell", os_execute_shell, nullptr},
    {"execute_process", os_execute_process, nullptr},
    {"get_exe_start_time", os_get_exe_start_time, nullptr},
    {"push_console", os_push_console, nullptr},
    {"pop_console", os_pop_console, nullptr},
    {"push_window", os_push_window, nullptr},
    {"pop_window", os_pop_window, nullptr},
    {"set_window_topmost", os_set_window_topmost, nullptr},
    {"set_window_notopmost", os_set_window_notopmost, nullptr},
};

// The table os: the quit path's three functions, then the others.
void register_os(lua_State* L)
{
    lua_newtable(L);
    lua_setfield(L, -2, "os");
    lua_getfield(L, -1, "os");
    stop_lua_register(L);
    lua_register_list(lua_context{L, "qvklua::n_os"}, os_bindings,
                      static_cast<INT32>(sizeof os_bindings / sizeof os_bindings[0]));
    lua_pop(L, 1);
}

int video_set_bind_filename(lua_State* L)
{
    const lua_context context{L, "qvklua::n_video::set_bind_filename"};
    lua_check_count(context, 2);
    INT32 index = lua_check_int(context, -2);
    C_PCHAR name = lua_check_str(context, -1);
    if (name == nullptr || g_video_bind == nullptr)
        return 0;
    const INT32 nb = static_cast<INT32>(g_video_bind->items.size());
    index = nb > 0 ? ((index % nb) + nb) % nb : 0;
    if (nb == 0)
        return 0;
    const o_str text(name);
    g_video_bind->set_item_name(index, &text);
    return 0;
}

int video_get_bind_filename(lua_State* L)
{
    const lua_context context{L, "qvklua::n_video::get_bind_filename"};
    lua_check_count(context, 1);
    INT32 index = lua_check_int(context, 1);
    C_PCHAR name = "";
    if (g_video_bind != nullptr && !g_video_bind->items.empty()) {
        const INT32 last = static_cast<INT32>(g_video_bind->items.size()) - 1;
        index = index < 0 ? 0 : (index > last ? last : index);
        name = g_video_bind->items[static_cast<size_t>(index)].c_str();
    }
    lua_pushstring(L, name);
    return 1;
}

void register_video(lua_State* L)
{
    const lua_binding list[] = {
        {"set_bind_filename", video_set_bind_filename, nullptr},
        {"get_bind_filename", video_get_bind_filename, nullptr},
    };
    lua_register_subtable(L, "video", list, 2);
}

}  // namespace

void lua_os_plug()
{
    lua_registrar_set("os", register_os);
    lua_registrar_set("video", register_video);
}

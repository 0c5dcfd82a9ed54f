// The print and message-box functions of `qvk` (print, print_error, box_good,
// box_ask, ...) and edit_dialog. View thread only (the thread that runs Lua).
#include "lua/lua_print.h"

#include <lua.hpp>

#include <string>

#include "base/box.h"
#include "base/print.h"
#include "lua/lua_check.h"
#include "lua/lua_master.h"
#include "lua/lua_register.h"
#include "platform/box.h"

void (*lua_edit_dialog_open)(c_obj_ui* owner, c_param* param, bool small, C_PCHAR title, INT32 lua_id,
                             bool integer) = nullptr;

namespace {

typedef void (*print_fn)(C_PCHAR format, ...);

// Prints every argument as its own line, from the first; a nil raises when
// it is reached, after the lines before it. "print Nil ?" without argument.
void print_values(const lua_context& context, void (*out)(C_PCHAR text))
{
    lua_State* L = context.L;
    const int count = lua_gettop(L);
    if (count == 0) {
        out("print Nil ?");
        return;
    }
    for (int i = 1; i <= count; i++) {
        switch (lua_type(L, i)) {
        case LUA_TNIL:
            lua_raise_error(context, "at position %d nil where string needed", i);
        case LUA_TSTRING:
        case LUA_TNUMBER:
            out(lua_tostring(L, i));
            break;
        case LUA_TBOOLEAN:
            out(lua_toboolean(L, i) ? "true" : "false");
            break;
        default:
            lua_print_error(context, "qvk.print() don't know how to print %s type", lua_type_name(lua_type(L, i)));
            break;
        }
    }
}

// A script's own prints are never held back as repeats: the script decides
// what it prints.
void out_lua(C_PCHAR text)
{
    print_unheld unheld;
    print_lua("%s", text);
}
void out_lua_inverse(C_PCHAR text)
{
    print_unheld unheld;
    print_lua_inverse("%s", text);
}
void out_lua_error(C_PCHAR text)
{
    print_unheld unheld;
    print_lua_error("%s", text);
}
void out_lua_debug(C_PCHAR text)
{
    print_unheld unheld;
    print_lua_debug("%s", text);
}

int qvk_print(lua_State* L)
{
    const lua_context context{L, "qvklua::print"};
    print_values(context, out_lua);
    if (lua_opt_print_trig_dialog())
        lua_raise_error(context, "qvk.print() do error for debug");
    return 0;
}

int qvk_print_inverse(lua_State* L)
{
    const lua_context context{L, "qvklua::print_inverse"};
    print_values(context, out_lua_inverse);
    if (lua_opt_print_trig_dialog())
        lua_raise_error(context, "qvk.print_inverse() do error for debug");
    return 0;
}

int qvk_print_error(lua_State* L)
{
    print_values(lua_context{L, "qvklua::print_error"}, out_lua_error);
    return 0;
}

int qvk_print_debug(lua_State* L)
{
    // Without verbose_debug the call does nothing, its arguments unread.
    if (!lua_opt_verbose_debug())
        return 0;
    print_values(lua_context{L, "qvklua::print_debug"}, out_lua_debug);
    return 0;
}

// The text of a box: every argument a string, each printed with the box's
// level, joined by line feeds.
std::string box_text(const lua_context& context, print_fn level)
{
    lua_State* L = context.L;
    const int count = lua_gettop(L);
    if (count == 0) {
        std::string text = context.name;
        text += " called with no argument.";
        level("%s", text.c_str());
        return text;
    }
    for (int i = 1; i <= count; i++)
        lua_check_str(context, i);
    std::string text;
    for (int i = 1; i <= count; i++) {
        C_PCHAR line = lua_check_str(context, i);
        if (line == nullptr)
            continue;
        level("%s", line);
        if (!text.empty())
            text += '\n';
        text += line;
    }
    lua_settop(L, 0);
    return text;
}

void print_good_level(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_good_level(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    char line[PRINT_HISTORY_LINE_SIZE];
    print_format_into_v(line, sizeof line, format, args);
    va_end(args);
    print_good_news("%s", line);
}
void print_bad_level(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_bad_level(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    char line[PRINT_HISTORY_LINE_SIZE];
    print_format_into_v(line, sizeof line, format, args);
    va_end(args);
    print_bad_news("%s", line);
}
void print_error_level(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_error_level(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    char line[PRINT_HISTORY_LINE_SIZE];
    print_format_into_v(line, sizeof line, format, args);
    va_end(args);
    print_error("%s", line);
}

int qvk_box_good(lua_State* L)
{
    const std::string text = box_text(lua_context{L, "qvklua::box_good"}, print_good_level);
    box_with_flags(nullptr, text.c_str(), "Good News", BOX_ICON_INFORMATION | BOX_OK | BOX_TOPMOST, 0);
    return 0;
}

int qvk_box_warning(lua_State* L)
{
    const std::string text = box_text(lua_context{L, "qvklua::box_warning"}, print_bad_level);
    box_with_flags(nullptr, text.c_str(), "Warning", BOX_ICON_WARNING | BOX_OK, 0);
    return 0;
}

int qvk_box_error(lua_State* L)
{
    const std::string text = box_text(lua_context{L, "qvklua::box_error"}, print_error_level);
    box_with_flags(nullptr, text.c_str(), "Error", BOX_ICON_ERROR | BOX_OK | BOX_TOPMOST, 0);
    return 0;
}

int qvk_box_error_lua(lua_State* L)
{
    const int count = lua_gettop(L);
    std::string text;
    if (lua_type(L, 1) == LUA_TSTRING) {
        text = lua_tostring(L, 1);
    } else {
        text = "expected err_str is of type ";
        text += lua_type_name(lua_type(L, 1));
    }
    text += '\n';
    for (int i = 2; i <= count; i++) {
        if (lua_isnil(L, i))
            continue;
        C_PCHAR line = lua_tostring(L, i);
        if (line == nullptr)
            line = lua_type_name(lua_type(L, i));
        print_error("%s", line);
        text += line;
        text += '\n';
    }
    lua_settop(L, 0);
    box_error_no_more("Lua error", "%s", text.c_str());
    return 0;
}

int qvk_box_ask(lua_State* L)
{
    const lua_context context{L, "qvklua::box_ask"};
    lua_check_count(context, 2);
    C_PCHAR title = lua_check_str(context, -2);
    C_PCHAR question = lua_check_str(context, -1);
    if (title == nullptr || question == nullptr)
        return 0;
    const std::string title_text = title;
    const std::string question_text = question;
    if (!box_warning_ok_cancel(title_text.c_str(), "%s", question_text.c_str()))
        return 0;
    lua_pushnumber(L, 1);
    return 1;
}

int qvk_box_dev(lua_State* L)
{
    const lua_context context{L, "qvklua::box_dev"};
    const int count = lua_check_count_range(context, 1, -1);
    for (int i = 1; i <= count; i++)
        lua_check_str(context, i);
    C_PCHAR title_arg = lua_check_str(context, 1);
    const std::string title = title_arg ? title_arg : "";
    std::string text;
    for (int i = 2; i <= count; i++) {
        C_PCHAR line = lua_check_str(context, i);
        if (line == nullptr)
            continue;
        print_error("%s", line);
        text += line;
        text += '\n';
    }
    lua_settop(L, 0);
    const int answer = box_message_other(title.c_str(), "%s", text.c_str());
    if (answer <= 0)
        return 0;
    lua_pushnumber(L, answer);
    return 1;
}

// edit_dialog(mode, param ref [, object [, small [, title [, integer]]]]):
// the dialog lives on its own thread; returns at once.
int qvk_edit_dialog(lua_State* L)
{
    const lua_context context{L, "qvklua::edit_dialog"};
    const int n = lua_check_count_range(context, 2, 6);
    const INT32 mode = lua_check_int(context, 1);
    c_param* param = lua_check_param_ref(context, 2);
    c_obj_ui* owner = n >= 3 ? lua_check_obj_optional(context, 3) : nullptr;
    // The flags by the boolean rule: a number counts when it is not zero.
    const bool small = n >= 4 && lua_read_bool(L, 4);
    const C_PCHAR title = n >= 5 && lua_type(L, 5) == LUA_TSTRING ? lua_tostring(L, 5) : nullptr;
    const bool integer = n >= 6 && lua_read_bool(L, 6);
    if (lua_edit_dialog_open)
        lua_edit_dialog_open(owner, param, small, title, mode, integer);
    return 0;
}

const lua_binding print_bindings[] = {
    {"edit_dialog", qvk_edit_dialog, nullptr},
    {"print", qvk_print, nullptr},
    {"print_inverse", qvk_print_inverse, nullptr},
    {"print_error", qvk_print_error, nullptr},
    {"print_debug", qvk_print_debug, nullptr},
    {"box_error", qvk_box_error, nullptr},
    {"box_error_lua", qvk_box_error_lua, nullptr},
    {"box_warning", qvk_box_warning, nullptr},
    {"box_good", qvk_box_good, nullptr},
    {"box_ask", qvk_box_ask, nullptr},
    {"box_dev", qvk_box_dev, nullptr},
};

}  // namespace

void lua_register_print(lua_State* L)
{
    lua_register_list(lua_context{L, "qvk"}, print_bindings,
                      static_cast<INT32>(sizeof print_bindings / sizeof print_bindings[0]));
}

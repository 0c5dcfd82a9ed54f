// The colour-object and text helpers of lua_draw.h: a colour node's colour
// made the GL colour, strings in the Roman (1) or wux (0) font in text units
// of the current frame, and the text measure. View thread, inside a frame.
#include <lua.hpp>

#include "draw/text_stroke.h"
#include "gol/core/gol_stack.h"
#include "lua/lua_check.h"
#include "lua/lua_draw.h"
#include "lua/lua_draw_shared.h"
#include "object/obj_ui.h"

namespace {

using qvklua::n_draw::shared::plain;

constexpr INT32 FONT_WUX = 0;
constexpr INT32 FONT_ROMAN = 1;

// (obj): the colour node's colour through the GL layer's colour cache, its
// alpha or 1.
int color_object(lua_State* L, C_PCHAR name, bool with_alpha)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    c_factory_base* factory = draw_color_class.factory != nullptr ? draw_color_class.factory() : nullptr;
    if (factory == nullptr || obj->_factory != factory || draw_color_class.rgba == nullptr)
        lua_raise_error(context, "at position %d object is not from class %.64s but of class %.64s", 1, "color",
                        obj->get_class_name());
    FLOAT32 c[4];
    draw_color_class.rgba(obj, c);
    GOL::set_color(c[0], c[1], c[2], with_alpha ? c[3] : 1.0f);
    return 0;
}

// A string argument: nil raises, a number gives its text, any other type
// raises "not a string, try to draw %s".
C_PCHAR text_argument(const lua_context& context, int position, size_t* length)
{
    C_PCHAR text = lua_check_str(context, position, length);
    if (text == nullptr)
        lua_raise_error(context, "not a string, try to draw %s", lua_type_name(lua_type(context.L, position)));
    return text;
}

// (str, ...): each non-empty string from the current origin; a bad argument
// raises after the strings before it are drawn.
int strings(lua_State* L, C_PCHAR name, INT32 font)
{
    const lua_context context{L, name};
    const int n = lua_check_count_range(context, 1, -1);
    for (int i = 1; i <= n; i++) {
        size_t length = 0;
        C_PCHAR text = text_argument(context, i, &length);
        if (length > 0)
            text_draw_block(text, font);
    }
    return 0;
}

// (str [, x [, y [, sx [, sy]]]]): placed at (x, y, 0), scaled.
int string_xy(lua_State* L, C_PCHAR name, INT32 font)
{
    const lua_context context{L, name};
    const int n = lua_check_count_range(context, 1, 5);
    C_PCHAR text = text_argument(context, 1, nullptr);
    const FLOAT32 sx = n >= 4 ? plain(L, 4) : 1.0f, sy = n >= 5 ? plain(L, 5) : 1.0f;
    text_draw_at(text, plain(L, 2), plain(L, 3), sx, sy, font);
    return 0;
}

// (str, x, y, z [, sx [, sy]]): placed at the point, scaled.
int string_xyz(lua_State* L, C_PCHAR name, INT32 font)
{
    const lua_context context{L, name};
    const int n = lua_check_count_range(context, 4, 6);
    C_PCHAR text = text_argument(context, 1, nullptr);
    const FLOAT32 point[3] = {plain(L, 2), plain(L, 3), plain(L, 4)};
    const FLOAT32 sx = n >= 5 ? plain(L, 5) : 1.0f, sy = n >= 6 ? plain(L, 6) : 1.0f;
    text_draw_at_point(text, point, sx, sy, font);
    return 0;
}

}  // namespace

namespace qvklua::n_draw {

int draw_rgb(lua_State* L)
{
    return color_object(L, "qvklua::n_draw::draw_rgb", false);
}

int draw_rgba(lua_State* L)
{
    return color_object(L, "qvklua::n_draw::draw_rgba", true);
}

int draw_str(lua_State* L)
{
    return strings(L, "qvklua::n_draw::draw_str", FONT_ROMAN);
}

int draw_str_wux(lua_State* L)
{
    return strings(L, "qvklua::n_draw::draw_str_wux", FONT_WUX);
}

int draw_str_xy(lua_State* L)
{
    return string_xy(L, "qvklua::n_draw::draw_str_xy", FONT_ROMAN);
}

int draw_str_wux_xy(lua_State* L)
{
    return string_xy(L, "qvklua::n_draw::draw_str_wux_xy", FONT_WUX);
}

int draw_str_xyz(lua_State* L)
{
    return string_xyz(L, "qvklua::n_draw::draw_str_xyz", FONT_ROMAN);
}

int draw_str_wux_xyz(lua_State* L)
{
    return string_xyz(L, "qvklua::n_draw::draw_str_wux_xyz", FONT_WUX);
}

int get_str_translate(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::get_str_translate"};
    if (lua_type(L, 1) == LUA_TNIL)
        lua_raise_error(context, "at position %d nil where string needed", 1);
    // No argument, or one that is neither a string nor a number, measures 0.
    const bool text_like = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER;
    FLOAT32 measure[2];
    text_measure(measure, text_like ? lua_tostring(L, 1) : nullptr);
    lua_pushnumber(L, measure[0]);
    lua_pushnumber(L, measure[1]);
    return 2;
}

}  // namespace qvklua::n_draw

// The script table qvk.color: rgb_to_hsv, hsv_to_rgb and rgb_to_grey over the
// colour conversions of the image code. Runs on the script interpreter's
// thread; plugged into the script-table builder at start.
#include <lua.hpp>

#include "image/convert/color.h"
#include "lua/lua_check.h"
#include "lua/lua_color.h"
#include "lua/lua_register.h"

namespace qvklua::n_color {

namespace {

void three_numbers(const lua_context& context, FLOAT32 out[3])
{
    lua_check_count(context, 3);
    for (int i = 0; i < 3; i++)
        out[i] = static_cast<FLOAT32>(lua_tonumber(context.L, i + 1));
}

}  // namespace

int rgb_to_hsv(lua_State* L)
{
    const lua_context context{L, "qvklua::n_color::rgb_to_hsv"};
    FLOAT32 in[3], h, s, v;
    three_numbers(context, in);
    qvk::color::rgb_to_hsv(in[0], in[1], in[2], h, s, v);
    lua_pushnumber(L, h);
    lua_pushnumber(L, s);
    lua_pushnumber(L, v);
    return 3;
}

int hsv_to_rgb(lua_State* L)
{
    const lua_context context{L, "qvklua::n_color::hsv_to_rgb"};
    FLOAT32 in[3], r, g, b;
    three_numbers(context, in);
    qvk::color::hsv_to_rgb(in[0], in[1], in[2], r, g, b);
    lua_pushnumber(L, r);
    lua_pushnumber(L, g);
    lua_pushnumber(L, b);
    return 3;
}

int rgb_to_grey(lua_State* L)
{
    const lua_context context{L, "qvklua::n_color::rgb_to_grey"};
    FLOAT32 in[3];
    three_numbers(context, in);
    lua_pushnumber(L, qvk::color::rgb_to_grey(in[0], in[1], in[2]));
    return 1;
}

void register_all(lua_State* L)
{
    static const lua_binding bindings[] = {
        {"rgb_to_hsv", rgb_to_hsv, nullptr},
        {"hsv_to_rgb", hsv_to_rgb, nullptr},
        {"rgb_to_grey", rgb_to_grey, nullptr},
    };
    lua_register_subtable(L, "color", bindings, static_cast<INT32>(sizeof bindings / sizeof bindings[0]));
}

}  // namespace qvklua::n_color

void color_lua_plug()
{
    lua_registrar_set("color", qvklua::n_color::register_all);
}

// The script table qvk.deformer: the current, previous and user-interface
// deformer nodes, and one point moved through a deformer. View thread (the
// thread that runs Lua).
#include "lua/lua_deformer.h"

#include <lua.hpp>

#include "bdd/deformer/def_node.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"

namespace qvklua::n_deformer {

namespace {

int push_node(lua_State* L, c_def_node* node)
{
    if (node == nullptr)
        lua_pushnil(L);
    else
        lua_push_obj_ref(L, node);
    return 1;
}

}  // namespace

int get_cur(lua_State* L)
{
    return push_node(L, c_def_node::cur);
}

int get_prev(lua_State* L)
{
    return push_node(L, c_def_node::prev);
}

int get_ui(lua_State* L)
{
    return push_node(L, c_def_node::ui);
}

int apply_xyz(lua_State* L)
{
    const lua_context context{L, "qvklua::n_deformer::apply_xyz"};
    lua_check_count(context, 4);
    c_obj_ui* obj = lua_check_obj(context, 1);
    if (!lua_obj_is_derived_from(obj, "deformer"))
        return 0;
    c_deformer* deformer = dynamic_cast<c_deformer*>(obj);
    // A value that is neither a number nor a numeric string reads 0.
    FLOAT32 point[3];
    for (int k = 0; k < 3; ++k)
        point[k] = static_cast<FLOAT32>(lua_isnumber(L, 2 + k) ? lua_tonumber(L, 2 + k) : 0.0);
    // A class under the deformer factory that does not move points yet
    // gives the point back as it came.
    if (deformer)
        deformer->apply(point, point, 1);
    for (int k = 0; k < 3; ++k)
        lua_pushnumber(L, point[k]);
    return 3;
}

void register_all(lua_State* L)
{
    static const lua_binding bindings[] = {
        {"get_cur", get_cur, nullptr},
        {"get_prev", get_prev, nullptr},
        {"get_ui", get_ui, nullptr},
        {"apply_xyz", apply_xyz, nullptr},
    };
    lua_register_subtable(L, "deformer", bindings, static_cast<INT32>(sizeof bindings / sizeof bindings[0]));
}

}  // namespace qvklua::n_deformer

void lua_deformer_plug()
{
    lua_registrar_set("deformer", qvklua::n_deformer::register_all);
}

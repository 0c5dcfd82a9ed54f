// Traxs computed by Lua functions: the table qvk.tin and lua::do_trax.
// View thread; the Lua lock is taken for the fill and the call together.
#include "lua/lua_trax.h"

#include <lua.hpp>

#include <vector>

#include "base/o_str.h"
#include "base/print.h"
#include "lua/lua_call.h"
#include "lua/lua_check.h"
#include "lua/lua_master.h"
#include "lua/lua_state.h"
#include "object/connex.h"
#include "object/obj_ui.h"
#include "object/param.h"

bool (*lua_trax_input_on)(c_obj_ui* trax, INT32 position) = nullptr;

namespace {

constexpr INT32 INPUT_SWITCH_NB = 8;

// The connections that leave the trax (its header's `ins` list), in order.
const std::vector<c_connex*>* trax_connections(c_obj_ui* trax)
{
    c_param* header = trax ? trax->get_param_header() : nullptr;
    return header && header->more ? header->more->ins : nullptr;
}

}  // namespace

INT32 lua_trax_fill_tin(lua_State* L, c_obj_ui* trax)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "qvk");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_getfield(L, -1, "tin");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return 0;
    }
    bool passed = false;       // a connection passed the tests
    bool first_empty = false;  // the first that passed had no parameter
    INT32 stopped_at = -1;     // the position where the walk stopped
    const std::vector<c_connex*>* list = trax_connections(trax);
    const INT32 count = list ? static_cast<INT32>(list->size()) : 0;
    for (INT32 p = 0; p < count; p++) {
        c_connex* connex = (*list)[static_cast<size_t>(p)];
        if (p < INPUT_SWITCH_NB && lua_trax_input_on && !lua_trax_input_on(trax, p))
            continue;
        if (connex == nullptr || connex->get_src_obj() != trax)
            continue;
        if (connex->param == nullptr) {
            first_empty = !passed;
            passed = true;
            stopped_at = p;
            break;
        }
        passed = true;
        lua_pushnumber(L, connex->param->get_value_as_double());
        lua_rawseti(L, -2, p + 1);
    }
    INT32 nb = count;
    if (!passed || first_empty)
        nb = 0;
    else if (stopped_at >= 0)
        nb = stopped_at + 1;
    lua_pushinteger(L, nb);
    lua_setfield(L, -2, "nb");
    lua_pop(L, 2);
    return nb;
}

namespace {

// (trax, function name) -> the function's first result. Every lookup of a
// trax call runs here, inside its protected call: a global table or a
// qvk or qvk.tin whose metamethods raise fails the call like any error of
// the function itself.
int trax_call(lua_State* L)
{
    c_obj_ui* trax = static_cast<c_obj_ui*>(lua_touserdata(L, 1));
    C_PCHAR name = lua_tostring(L, 2);
    lua_settop(L, 2);
    lua_trax_fill_tin(L, trax);
    lua_settop(L, 2);
    // The global is called as it is: a missing function is a failed call.
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    lua_call(L, 0, 1);
    return 1;
}

}  // namespace

FLOAT64 lua::do_trax(c_obj_ui* trax, C_PCHAR trax_name)
{
    if (trax == nullptr || trax_name == nullptr)
        return 0.0;
    // The trax's own text: its function may rename it, so the call names it
    // through a copy of its own.
    const o_str name_copy(trax_name);
    C_PCHAR name = name_copy.c_str();
    lua_lock hold;
    lua_State* L = hold.state();
    if (L == nullptr)
        return 0.0;
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 4))
        return 0.0;
    lua_pushcclosure(L, trax_call, 0);
    lua_pushlightuserdata(L, trax);
    lua_pushstring(L, name);
    const lua_context context{L, "lua::do_trax"};
    lua_wrap_stack_entry entry(trax);
    if (lua_pcall_report(context, 2, 1) != 0) {
        print_error("trying %s", name);
        lua_report_call_error(context, "PCALL", "lua::do_trax", nullptr, nullptr);
        lua_settop(L, top);
        return 0.0;
    }
    if (lua_isnoneornil(L, top + 1)) {
        print_error("%strax %.6s fn %s() : no return value", lua_print_prefix_next(), trax->get_label(), name);
        lua_settop(L, top);
        return 0.0;
    }
    const FLOAT64 value = lua_tonumber(L, top + 1);
    if (lua_opt_verbose_return())
        lua_report_returned(context, name);
    lua_settop(L, top);
    return value;
}

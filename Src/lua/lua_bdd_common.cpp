// The module table's functions served by every module (user-interface
// interception, random emission point, colour slots), by the blob module
// and by the field generator. View thread (the script thread).
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/clock.h"
#include "bdd/bdd.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "bdd/point/bdd_blob.h"
#include "bdd/point/bdd_voxel.h"
#include "lua/lua_bdd.h"
#include "lua/lua_bdd_shared.h"

namespace {

using namespace qvklua::n_bdd;


// Lua entry points that check their arguments, find the target module and pass the call on to its
// C++ methods, pushing any results back. Most take the module from argument 1; set_color works on
// the script's current module, and clear_ui_intercept_all takes no module but walks the shared
// list of edited ones. The functions are reached by name: common_binding searches the table at the
// end and hands out the function pointer.
#define CONTEXT(name) const lua_context c{L, "qvklua::n_bdd::" name}

int get_random_point_and_speed(lua_State* L)
{
    CONTEXT("get_random_point_and_speed");
    static const int counts[] = {1, 2};
    // The accepted count is returned, so n tells whether the optional time was given.
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd* m = module_derived(c, 1);
    // The application's time by default, in single precision.
    const FLOAT32 time = n == 2 ? arg_float_or_bool(L, 2) : (FLOAT32)clock_time;
    // Both vectors start at zero, so a component the module leaves unwritten reaches the script as
    // 0.
    FLOAT32 p[3] = {0, 0, 0}, s[3] = {0, 0, 0};
    m->get_random_point_and_speed(p, s, time);
    for (const FLOAT32 v : {p[0], p[1], p[2], s[0], s[1], s[2]})
        lua_pushnumber(L, v);
    // The return value must equal the number of values pushed, since Lua takes that many from the
    // top of the stack: x, y, z of the point, then of the speed.
    return 6;
}

int clear_ui_intercept_all(lua_State* L)
{
    (void)L;
    // Walks a copy, from last to first, so the iterators stay valid even if switching a module off
    // changes edited_list.
    const std::vector<c_bdd*> list = c_bdd::g.edited_list;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)->set_ui_intercept(false);
    return 0;
}

int can_ui_intercept(lua_State* L)
{
    CONTEXT("can_ui_intercept");
    lua_check_count(c, 1);
    lua_pushboolean(L, module_derived(c, 1)->can_ui_intercept());
    return 1;
}

// Returns the module's own answer to the request, which is not necessarily the flag passed in.
int set_ui_intercept(lua_State* L)
{
    CONTEXT("set_ui_intercept");
    lua_check_count(c, 2);
    c_bdd* m = module_derived(c, 1);
    // The flag as a 32-bit float: a number too small for one is off.
    lua_pushboolean(L, m->set_ui_intercept(lua_read_bool(L, 2)));
    return 1;
}

int is_ui_intercept(lua_State* L)
{
    CONTEXT("is_ui_intercept");
    lua_check_count(c, 1);
    lua_pushboolean(L, module_derived(c, 1)->is_ui_intercept(0, 0, 0));
    return 1;
}

int set_color(lua_State* L)
{
    CONTEXT("set_color");
    static const int counts[] = {4, 5};
    const int n = lua_check_count_choice(c, counts, 2);
    // No module is passed here, so argument 1 is already the slot and 2 to 5 are red, green, blue
    // and an optional alpha that defaults to 1.
    c_bdd* m = lua_cur_or_raise(c);
    const INT32 slot = arg_int(c, 1);
    const FLOAT32 rgba[4] = {(FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4),
                             n == 5 ? (FLOAT32)arg_number(L, 5) : 1.f};
    // The module decides what a number outside its colours gives (the voxel
    // module takes the nearest of its colours).
    m->set_color(lua_index_from_1_unchecked(slot), rgba);
    return 0;
}

int add_blob(lua_State* L)
{
    CONTEXT("add_blob");
    lua_check_count(c, 6);
    // The class check has to come before the cast, because static_cast itself tests nothing at run
    // time.
    auto* m = static_cast<c_bdd_blob*>(lua_check_obj_class(c, 1, c_bdd_blob::get_factory()));
    m->add_blob(arg_int(c, 2), arg_float_or_bool(L, 3), arg_float_or_bool(L, 4), arg_float_or_bool(L, 5),
                arg_float_or_bool(L, 6));
    return 0;
}

int clear_blob(lua_State* L)
{
    CONTEXT("clear_blob");
    lua_check_count(c, 1);
    static_cast<c_bdd_blob*>(lua_check_obj_class(c, 1, c_bdd_blob::get_factory()))->clear_blobs();
    return 0;
}

int add_sphere(lua_State* L)
{
    CONTEXT("add_sphere");
    static const int counts[] = {5};
    lua_check_count_choice(c, counts, 1);
    auto* m = static_cast<c_bdd_field_gene*>(lua_check_obj_class(c, 1, c_bdd_field_gene::get_factory()));
    const FLOAT32 center[3] = {(FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4)};
    m->add_sphere(center, arg_float_or_bool(L, 5));
    return 0;
}

#undef CONTEXT

const lua_binding served_now[] = {
    {"get_random_point_and_speed", get_random_point_and_speed, nullptr},
    {"clear_ui_intercept_all", clear_ui_intercept_all, nullptr},
    {"can_ui_intercept", can_ui_intercept, nullptr},
    {"set_ui_intercept", set_ui_intercept, nullptr},
    {"is_ui_intercept", is_ui_intercept, nullptr},
    {"set_color", set_color, nullptr},
    {"add_blob", add_blob, nullptr},
    {"clear_blob", clear_blob, nullptr},
    {"add_sphere", add_sphere, nullptr},
};

}  // namespace

namespace qvklua::n_bdd {

// Exact, case-sensitive lookup; a name that is not in the table gives nullptr, which the caller
// must test for.
lua_binding_fn common_binding(C_PCHAR name)
{
    for (const lua_binding& b : served_now)
        if (std::strcmp(b.name, name) == 0)
            return b.fn;
    return nullptr;
}

}  // namespace qvklua::n_bdd

// The script table qvk.shading, and the script master's editor behind the
// shading node's stage files. View thread (the thread that runs Lua).
#include "lua/lua_shading.h"

#include <lua.hpp>

#include "gol/shader/shading.h"
#include "lua/lua_array.h"
#include "lua/lua_check.h"
#include "lua/lua_master.h"
#include "lua/lua_register.h"

namespace {

constexpr INT32 VERTEX_VALUE_NB = 18;

}  // namespace

namespace qvklua::n_shading {

int get_cur(lua_State* L)
{
    const lua_context context{L, "qvklua::n_shading::get_cur"};
    lua_check_count(context, 0);
    if (shading_current == nullptr) {
        lua_print_error(context, "no current shading");
        return 0;
    }
    lua_push_obj_ref(L, shading_current);
    return 1;
}

int set_vert_vec4_spe(lua_State* L)
{
    const lua_context context{L, "qvklua::n_shading::set_vert_vec4_spe"};
    static const int counts[2] = {2, 1 + VERTEX_VALUE_NB};
    const int count = lua_check_count_choice(context, counts, 2);
    c_shading* node = static_cast<c_shading*>(lua_check_obj_class(context, 1, c_shading::get_factory()));

    FLOAT32 values[VERTEX_VALUE_NB];
    INT32 n = 0;
    if (count == 1 + VERTEX_VALUE_NB) {
        for (INT32 i = 0; i < VERTEX_VALUE_NB; ++i)
            values[i] = static_cast<FLOAT32>(lua_read_real(L, 2 + i));
        n = VERTEX_VALUE_NB;
    } else if (const lua_array* array = lua_array_fp32_at(L, 2)) {
        // Never past the array's own elements.
        n = array->data == nullptr ? 0 : (array->count < VERTEX_VALUE_NB ? array->count : VERTEX_VALUE_NB);
        if (n < 0)
            n = 0;
        for (INT32 i = 0; i < n; ++i)
            values[i] = static_cast<const FLOAT32*>(array->data)[i];
    } else if (lua_istable(L, 2)) {
        // The table readers read the table at position 1.
        lua_remove(L, 1);
        lua_table_to_floats(context, values, VERTEX_VALUE_NB);
        n = VERTEX_VALUE_NB;
    }
    // x, y, z of vu_vec4 1 to 6; w untouched.
    for (INT32 i = 0; i < n; ++i)
        node->uniform.vu_vec4[i / 3][i % 3] = values[i];
    return 0;
}

void register_all(lua_State* L)
{
    static const lua_binding bindings[] = {
        {"get_cur", get_cur, nullptr},
        {"set_vert_vec4_spe", set_vert_vec4_spe, nullptr},
    };
    lua_register_subtable(L, "shading", bindings, (INT32)(sizeof bindings / sizeof bindings[0]));
}

}  // namespace qvklua::n_shading

namespace {

// A stage file opened in the script master's editor (shading_file_edit).
bool edit_in_script_editor(C_PCHAR path)
{
    if (g_lua_master == nullptr)
        return false;
    g_lua_master->trig_edit_file(path, 0);
    return true;
}

}  // namespace

void lua_shading_plug()
{
    shading_file_edit = &edit_in_script_editor;
    lua_registrar_set("shading", qvklua::n_shading::register_all);
}

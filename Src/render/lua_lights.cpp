// The script tables qvk.lights (the current and user-interface lights nodes
// and the current node's eight lights) and qvk.material (the materials the
// current and user-interface tables applied last). Nothing here changes
// anything. View thread only.
#include "render/lua_lights.h"

#include <lua.hpp>

#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "lua/lua_top.h"
#include "render/lights.h"
#include "render/materials.h"

namespace {

// Pushes the single result of every getter in both tables: a reference to the object, or nil when
// there is none. Passing null is a normal case here, and the callers use it to answer nil.
int push_ref_or_nil(lua_State* L, c_obj_ui* obj)
{
    if (obj == nullptr)
        lua_pushnil(L);
    else
        lua_push_obj_ref(L, obj);
    return 1;
}

// Looks up the material that the table applied last on one side: back picks applied_back,
// otherwise applied_front. A null table gives nil before either index is read, and a null material
// gives nil too.
int push_applied(lua_State* L, c_materials* table, bool back)
{
    if (table == nullptr)
        return push_ref_or_nil(L, nullptr);
    return push_ref_or_nil(L, table->get_material(back ? table->applied_back : table->applied_front));
}

}  // namespace

namespace qvklua::n_lights {

int get_cur(lua_State* L)
{
    return push_ref_or_nil(L, c_lights::cur());
}

int get_ui(lua_State* L)
{
    return push_ref_or_nil(L, c_lights::ui());
}

// Returns one light of the current lights node. The argument is checked before the node is looked
// up, so a wrong count is reported even while no node is current.
int get_light(lua_State* L)
{
    const lua_context context{L, "qvklua::n_lights::get_light"};
    lua_check_count(context, 1);
    const INT32 at = lua_arg_index(context, 1, c_lights::LIGHT_NB);
    c_lights* lights = c_lights::cur();
    // A negative index means no usable light, and it must be caught before it reaches the array.
    // It answers nil, as does the lack of a current node.
    if (lights == nullptr || at < 0)
        return push_ref_or_nil(L, nullptr);
    return push_ref_or_nil(L, lights->lights[at]);
}

// Builds the lights subtable, with the row count taken from the array.
void register_all(lua_State* L)
{
    static const lua_binding bindings[] = {
        {"get_cur", get_cur, nullptr},
        {"get_ui", get_ui, nullptr},
        {"get_light", get_light, nullptr},
    };
    lua_register_subtable(L, "lights", bindings, static_cast<INT32>(std::size(bindings)));
}

}  // namespace qvklua::n_lights

namespace qvklua::n_material {

// The four getters differ only in the table they read, cur or ui, and in the side flag: false for
// front, true for back.
int get_front_cur(lua_State* L)
{
    return push_applied(L, c_materials::cur, false);
}
int get_back_cur(lua_State* L)
{
    return push_applied(L, c_materials::cur, true);
}
int get_front_ui(lua_State* L)
{
    return push_applied(L, c_materials::ui, false);
}
int get_back_ui(lua_State* L)
{
    return push_applied(L, c_materials::ui, true);
}

void register_all(lua_State* L)
{
    static const lua_binding bindings[] = {
        {"get_front_cur", get_front_cur, nullptr},
        {"get_back_cur", get_back_cur, nullptr},
        {"get_front_ui", get_front_ui, nullptr},
        {"get_back_ui", get_back_ui, nullptr},
    };
    lua_register_subtable(L, "material", bindings, static_cast<INT32>(std::size(bindings)));
}

}  // namespace qvklua::n_material

void lua_lights_plug()
{
    // The hook reads c_materials::cur at each call, not when it is plugged, so it follows changes
    // of the current table and does nothing while there is none.
    lua_material_front_set_alpha = [](FLOAT32 alpha) {
        if (c_materials::cur != nullptr)
            c_materials::cur->material_front_set_alpha(alpha);
    };
    // Only the builders are handed over here; the subtables come into being when register_all runs
    // with a Lua state.
    lua_registrar_set("lights", qvklua::n_lights::register_all);
    lua_registrar_set("material", qvklua::n_material::register_all);
}

// The script tables layer, layers, modules and module, and the top-level
// functions of qvk that reach the module tree. They run on the view thread,
// inside script runs.
#include "tree/tree_lua.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/print.h"
#include "bdd/bdd.h"
#include "files/env/env.h"
#include "lua/lua_call.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "object/bind.h"
#include "object/obj_value.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "render/node_model.h"
#include "tree/app_object.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/traxs.h"
#include "tree/tree_state.h"

namespace {

// A module handed to scripts: nothing for the empty module.
c_obj_ui* real_module(c_obj_ui* module)
{
    return module == c_bdd::empty ? nullptr : module;
}

// Pushes the reference, or nothing (0 results) for a null object.
int push_or_nothing(lua_State* L, c_obj_ui* obj)
{
    if (obj == nullptr)
        return 0;
    lua_push_obj_ref(L, obj);
    return 1;
}

// ---------------------------------------------------------------- top level

int qvk_find_in_bind(lua_State* L)
{
    const lua_context context{L, "qvklua::find_in_bind"};
    lua_check_count(context, 2);
    auto* bank = static_cast<c_bind*>(lua_check_obj_class(context, -2, c_bind::get_factory()));
    C_PCHAR name = lua_check_str(context, -1);
    const INT32 found = name ? bank->find_item(name) : -1;
    if (found < 0)
        return 0;
    lua_pushinteger(L, found);
    return 1;
}

int qvk_wipe_focus(lua_State*)
{
    if (c_fifo* fifo = c_fifo::get_instance())
        fifo->clear();
    c_obj_ui::set_focus(c_app::cur);
    c_obj_ui::set_focus(c_modules::ui);
    return 0;
}

int qvk_get_multiple_cur(lua_State* L)
{
    lua_push_obj_ref(L, c_multiple::cur());
    return 1;
}

int qvk_get_caller(lua_State* L)
{
    lua_push_obj_ref(L, lua_wrap_stack_top());
    return 1;
}

int qvk_save(lua_State* L)
{
    const lua_context context{L, "qvklua::save"};
    const int count = lua_gettop(L);
    if (count != 0)
        lua_print_error(context, "not the right arguments number : %d instead of %d.", count, 0);
    qvk_env::save(nullptr);
    return 0;
}

void register_top_bind(lua_State* L)
{
    const lua_binding list[] = {
        {"find_in_bind", qvk_find_in_bind, nullptr},
        {"wipe_focus", qvk_wipe_focus, nullptr},
        {"get_multiple_cur", qvk_get_multiple_cur, nullptr},
        {"get_caller", qvk_get_caller, nullptr},
        {"save", qvk_save, nullptr},
    };
    lua_register_list(lua_context{L, "qvk"}, list, static_cast<INT32>(sizeof list / sizeof list[0]));
}

int qvk_get_multiple_id_xyz(lua_State* L)
{
    const lua_context context{L, "qvklua::get_multiple_id_xyz"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    if (obj->_factory != c_multiple::get_factory())
        return 0;
    const auto* node = static_cast<const c_multiple*>(obj);
    lua_pushinteger(L, node->index);
    lua_pushnumber(L, node->position[0]);
    lua_pushnumber(L, node->position[1]);
    lua_pushnumber(L, node->position[2]);
    return 4;
}

void register_top_multiple(lua_State* L)
{
    lua_register_fn(lua_context{L, "qvk"}, "get_multiple_id_xyz", qvk_get_multiple_id_xyz);
}

// ---------------------------------------------------------------- layer

c_layer* check_layer(const lua_context& context, int position)
{
    return static_cast<c_layer*>(lua_check_obj_class(context, position, c_layer::get_factory()));
}

int layer_get_cur(lua_State* L)
{
    lua_push_obj_ref(L, c_layer::cur());
    return 1;
}

int layer_get_ui(lua_State* L)
{
    lua_push_obj_ref(L, c_layer::ui());
    return 1;
}

int layer_get_bdd(lua_State* L)
{
    const lua_context context{L, "qvklua::n_layer::get_bdd"};
    lua_check_count(context, 1);
    c_layer* layer = check_layer(context, 1);
    return push_or_nothing(L, real_module(layer->bdd_sel));
}

int layer_get_bdd_prev(lua_State* L)
{
    const lua_context context{L, "qvklua::n_layer::get_bdd_prev"};
    lua_check_count(context, 1);
    c_layer* layer = check_layer(context, 1);
    return push_or_nothing(L, real_module(layer->bdd_prev));
}

int layer_push_attrib(lua_State* L)
{
    lua_check_count(lua_context{L, "qvklua::n_layer::push_attrib"}, 0);
    layer_attrib_push();
    return 0;
}

int layer_pop_attrib(lua_State* L)
{
    lua_check_count(lua_context{L, "qvklua::n_layer::pop_attrib"}, 0);
    layer_attrib_pop();
    return 0;
}

int layer_set_bdd_external(lua_State* L)
{
    const lua_context context{L, "qvklua::n_layer::set_bdd_external"};
    lua_check_count(context, 2);
    c_layer* layer = check_layer(context, 1);
    c_obj_ui* module = lua_check_obj_derived(context, 2, "bdd");
    // The layer draws the module without owning it (a link: once the
    // module is destroyed the layer selects its own by class again); its
    // previous module stays as it was.
    layer->list_in_use = false;
    layer->delete_list();
    layer->bdd_sel = module;
    return 0;
}

int layer_update_draw_shader_bdd(lua_State* L)
{
    const lua_context context{L, "qvklua::n_layer::update_draw_shader_bdd"};
    lua_check_count(context, 1);
    check_layer(context, 1)->update_draw_shader_bdd();
    return 0;
}

void register_layer(lua_State* L)
{
    const lua_binding list[] = {
        {"get_cur", layer_get_cur, nullptr},
        {"get_ui", layer_get_ui, nullptr},
        {"get_bdd", layer_get_bdd, nullptr},
        {"get_bdd_prev", layer_get_bdd_prev, nullptr},
        {"push_attrib", layer_push_attrib, nullptr},
        {"pop_attrib", layer_pop_attrib, nullptr},
        {"set_bdd_external", layer_set_bdd_external, nullptr},
        {"update_draw_shader_bdd", layer_update_draw_shader_bdd, nullptr},
    };
    lua_register_subtable(L, "layer", list, static_cast<INT32>(sizeof list / sizeof list[0]));
}

// ---------------------------------------------------------------- modules, module

c_modules* check_modules(const lua_context& context, int position)
{
    return static_cast<c_modules*>(lua_check_obj_class(context, position, c_modules::get_factory()));
}

int modules_get_cur(lua_State* L)
{
    lua_push_obj_ref(L, c_modules::cur);
    return 1;
}

int modules_get_ui(lua_State* L)
{
    lua_push_obj_ref(L, c_modules::ui);
    return 1;
}

int modules_get_module_nb_max(lua_State* L)
{
    const lua_context context{L, "qvklua::n_modules::get_module_nb_max"};
    lua_check_count(context, 1);
    check_modules(context, 1);
    lua_pushinteger(L, c_modules::SLOT_NB);
    return 1;
}

int modules_set_module_ui(lua_State* L)
{
    const lua_context context{L, "qvklua::n_modules::set_module_ui"};
    lua_check_count(context, 2);
    c_modules* list = check_modules(context, 1);
    const INT32 slot = lua_check_int(context, 2);
    lua_settop(L, 0);
    constexpr INT32 n = c_modules::SLOT_NB;
    // Slot 2 is the first slot, slot 1 the last.
    const INT32 index = lua_index_from_1_wrap(static_cast<INT64>(slot) - 1, n);
    if (index != list->module_index_cur) {
        list->module_index_cur = index;
        if (tree_menus_attach)
            tree_menus_attach();
    }
    c_module* module = list->module_get_from_index(index);
    c_module::ui = module;
    c_module::layers_ui_refresh(module);
    return 0;
}

int modules_get_module(lua_State* L)
{
    const lua_context context{L, "qvklua::n_modules::get_module"};
    const int counts[] = {1, 2};
    const int count = lua_check_count_choice(context, counts, 2);
    c_modules* list = check_modules(context, 1);
    INT32 index = list->module_index_cur;
    if (count == 2)
        index = lua_arg_index(context, 2, c_modules::SLOT_NB);
    lua_settop(L, 0);
    if (index < 0 || index >= c_modules::SLOT_NB)
        return 0;
    return push_or_nothing(L, list->slots[index]);
}

int modules_new_module(lua_State* L)
{
    const lua_context context{L, "qvklua::n_modules::new_module"};
    lua_check_count(context, 3);
    c_modules* list = check_modules(context, 1);
    C_PCHAR path_arg = lua_check_str(context, 3);
    const std::string path = path_arg ? path_arg : "";
    constexpr INT32 n = c_modules::SLOT_NB;
    // Without a slot the user-interface slot is replaced.
    const bool ui_slot = lua_isnil(L, 2);
    const INT32 slot = ui_slot ? list->module_index_cur + 1 : lua_check_int(context, 2);
    const INT32 index = ui_slot ? list->module_index_cur : lua_index_from_1(slot, n);
    lua_settop(L, 0);
    if (index < 0 || index >= n) {
        lua_print_error(context, "slot %d outside 1 .. %d", slot, n);
        return 0;
    }
    // The module in the slot goes: from under its own script too, whose
    // step keeps it till it ends (c_obj_step).
    if (list->bank != nullptr)
        list->bank->clear_item_name(index);
    if (list->slots[index] != nullptr)
        list->module_forget(index);
    list->module_param_update(index);
    c_module* module = list->module_set_name(path.c_str(), index);
    if (module == nullptr)
        return 0;
    if (!path.empty())
        module = list->module_load(index, path.c_str());
    return push_or_nothing(L, module);
}

int module_get_cur(lua_State* L)
{
    lua_push_obj_ref(L, c_module::cur);
    return 1;
}

int module_get_ui(lua_State* L)
{
    lua_push_obj_ref(L, c_module::ui);
    return 1;
}

void register_modules(lua_State* L)
{
    const lua_binding list[] = {
        {"get_cur", modules_get_cur, nullptr},
        {"get_ui", modules_get_ui, nullptr},
        {"get_module_nb_max", modules_get_module_nb_max, nullptr},
        {"set_module_ui", modules_set_module_ui, nullptr},
        {"get_module", modules_get_module, nullptr},
        {"new_module", modules_new_module, nullptr},
    };
    lua_register_subtable(L, "modules", list, static_cast<INT32>(sizeof list / sizeof list[0]));
}

void register_module(lua_State* L)
{
    const lua_binding list[] = {
        {"get_cur", module_get_cur, nullptr},
        {"get_ui", module_get_ui, nullptr},
    };
    lua_register_subtable(L, "module", list, 2);
}

// ---------------------------------------------------------------- layers

c_layers* check_group(const lua_context& context, int position)
{
    return static_cast<c_layers*>(lua_check_obj_class(context, position, c_layers::get_factory()));
}

// The optional group: the argument's, else the current one (null: none).
c_layers* optional_group(const lua_context& context)
{
    const int counts[] = {0, 1};
    const int count = lua_check_count_choice(context, counts, 2);
    return count == 1 ? check_group(context, 1) : c_layers::cur.get();
}

int layers_get_cur(lua_State* L)
{
    return push_or_nothing(L, c_layers::cur);
}

int layers_get_ui(lua_State* L)
{
    lua_push_obj_ref(L, c_layers::ui);
    return 1;
}

int layers_draw_fbo_and_cam(lua_State* L)
{
    if (c_layers* group = optional_group(lua_context{L, "qvklua::n_layers::draw_fbo_and_cam"}))
        group->draw_step_alone(c_layers::draw_step::fbo_and_cam);
    return 0;
}

int layers_draw_begin(lua_State* L)
{
    if (c_layers* group = optional_group(lua_context{L, "qvklua::n_layers::draw_begin"}))
        group->draw_step_alone(c_layers::draw_step::prepare);
    return 0;
}

int layers_draw_layer_all(lua_State* L)
{
    if (c_layers* group = optional_group(lua_context{L, "qvklua::n_layers::draw_layer_all"}))
        group->draw_step_alone(c_layers::draw_step::layers);
    return 0;
}

int layers_draw_end(lua_State* L)
{
    if (c_layers* group = optional_group(lua_context{L, "qvklua::n_layers::draw_end"}))
        group->draw_step_alone(c_layers::draw_step::end);
    return 0;
}

int layers_skip_rest(lua_State* L)
{
    if (c_layers* group = optional_group(lua_context{L, "qvklua::n_layers::skip_rest"}))
        group->skip_draw = true;
    return 0;
}

int layers_push_attrib(lua_State* L)
{
    lua_check_count(lua_context{L, "qvklua::n_layers::push_attrib"}, 0);
    c_layers::context_push();
    return 0;
}

int layers_pop_attrib(lua_State* L)
{
    lua_check_count(lua_context{L, "qvklua::n_layers::pop_attrib"}, 0);
    c_layers::context_pop();
    return 0;
}

int layers_get_layer(lua_State* L)
{
    const lua_context context{L, "qvklua::n_layers::get_layer"};
    lua_check_count(context, 2);
    c_layers* group = check_group(context, 1);
    const INT32 at = lua_arg_index(context, 2, c_layers::LAYER_NB);
    if (at < 0)
        return 0;
    return push_or_nothing(L, group->layer_get_from_index(at));
}

int layers_get_camera(lua_State* L)
{
    const lua_context context{L, "qvklua::n_layers::get_camera"};
    const int counts[] = {1, 2};
    const int count = lua_check_count_choice(context, counts, 2);
    c_layers* group = check_group(context, 1);
    if (count == 1) {
        lua_push_obj_ref(L, group->camera_last);
        return 1;
    }
    const INT32 at = lua_arg_index(context, 2, c_layers::CAMERA_NB);
    if (at < 0)
        return 0;
    lua_push_obj_ref(L, group->cameras ? group->cameras->get(at) : nullptr);
    return 1;
}

int layers_get_traxs(lua_State* L)
{
    c_layers* group = optional_group(lua_context{L, "qvklua::n_layers::get_traxs"});
    if (group == nullptr)
        return 0;
    lua_push_obj_ref(L, group->traxs);
    return 1;
}

int layers_get_trax(lua_State* L)
{
    const lua_context context{L, "qvklua::n_layers::get_trax"};
    lua_check_count(context, 2);
    c_layers* group = check_group(context, 1);
    const INT32 index = lua_check_int(context, 2);
    if (group->traxs == nullptr)
        return 0;
    // The traxs refuse an index outside theirs with their own line.
    lua_push_obj_ref(L, group->traxs->find(lua_index_from_1_unchecked(index)));
    return 1;
}

int layers_get_values(lua_State* L)
{
    c_layers* group = optional_group(lua_context{L, "qvklua::n_layers::get_values"});
    if (group == nullptr)
        return 0;
    lua_push_obj_ref(L, group->values);
    return 1;
}

// The values parameter of a 1-based index: value_(index - 1 modulo 128).
c_param* value_param(c_layers* group, INT32 index)
{
    const INT32 v = lua_index_from_1_wrap(index, 128);
    char name[16];
    std::snprintf(name, sizeof name, "value_%02d", static_cast<int>(v));
    return group->values->_params.get_param_by_name(name);
}

int layers_get_value(lua_State* L)
{
    const lua_context context{L, "qvklua::n_layers::get_value"};
    lua_check_count(context, 2);
    c_layers* group = check_group(context, 1);
    const INT32 index = lua_check_int(context, 2);
    if (group->values == nullptr)
        return 0;
    c_param* param = value_param(group, index);
    if (param == nullptr)
        return 0;
    lua_pushnumber(L, param->get_value_as_double());
    return 1;
}

int layers_get_value_ref(lua_State* L)
{
    const lua_context context{L, "qvklua::n_layers::get_value_ref"};
    lua_check_count(context, 2);
    c_layers* group = check_group(context, 1);
    const INT32 index = lua_check_int(context, 2);
    if (group->values == nullptr)
        return 0;
    c_param* param = value_param(group, index);
    if (param == nullptr)
        return 0;
    lua_pushnumber(L, static_cast<lua_Number>(c_param::get_ref(param)));
    return 1;
}

void register_layers(lua_State* L)
{
    const lua_binding list[] = {
        {"get_cur", layers_get_cur, nullptr},
        {"get_ui", layers_get_ui, nullptr},
        {"draw_fbo_and_cam", layers_draw_fbo_and_cam, nullptr},
        {"draw_begin", layers_draw_begin, nullptr},
        {"draw_layer_all", layers_draw_layer_all, nullptr},
        {"draw_end", layers_draw_end, nullptr},
        {"skip_rest", layers_skip_rest, nullptr},
        {"push_attrib", layers_push_attrib, nullptr},
        {"pop_attrib", layers_pop_attrib, nullptr},
        {"get_layer", layers_get_layer, nullptr},
        {"get_camera", layers_get_camera, nullptr},
        {"get_traxs", layers_get_traxs, nullptr},
        {"get_trax", layers_get_trax, nullptr},
        {"get_values", layers_get_values, nullptr},
        {"get_value", layers_get_value, nullptr},
        {"get_value_ref", layers_get_value_ref, nullptr},
    };
    lua_register_subtable(L, "layers", list, static_cast<INT32>(sizeof list / sizeof list[0]));
}

}  // namespace

void tree_lua_plug()
{
    lua_registrar_set("top_bind", register_top_bind);
    lua_registrar_set("top_multiple", register_top_multiple);
    lua_registrar_set("layer", register_layer);
    lua_registrar_set("modules", register_modules);
    lua_registrar_set("module", register_module);
    lua_registrar_set("layers", register_layers);
}

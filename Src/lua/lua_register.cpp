// The script tables' registration rule, the registry's per-name tables, the
// builder of the table qvk and the top-level functions it holds. Script
// thread (the builder runs before the state is handed out).
#include "lua/lua_register.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "base/spy.h"
#include "lua/lua_print.h"

bool (*lua_action_run)(INT32 action) = nullptr;

namespace {

enum class slot_kind { global, subtable, top };

struct registrar_slot {
    C_PCHAR name;
    slot_kind kind;
    lua_registrar_fn registrar;
};

// Every pluggable step of the builder, by name.
registrar_slot slots[] = {
    {"param", slot_kind::global, nullptr},      {"gol", slot_kind::global, nullptr},
    {"draw", slot_kind::top, nullptr},          {"color", slot_kind::subtable, nullptr},
    {"top_bind", slot_kind::top, nullptr},      {"obj", slot_kind::subtable, nullptr},
    {"file", slot_kind::subtable, nullptr},     {"dir", slot_kind::subtable, nullptr},
    {"top_print", slot_kind::top, nullptr},     {"modules", slot_kind::subtable, nullptr},
    {"module", slot_kind::subtable, nullptr},   {"layers", slot_kind::subtable, nullptr},
    {"layer", slot_kind::subtable, nullptr},    {"camera", slot_kind::subtable, nullptr},
    {"fbo", slot_kind::subtable, nullptr},      {"lights", slot_kind::subtable, nullptr},
    {"material", slot_kind::subtable, nullptr}, {"bdd", slot_kind::subtable, nullptr},
    {"deformer", slot_kind::subtable, nullptr}, {"shading", slot_kind::subtable, nullptr},
    {"array", slot_kind::subtable, nullptr},    {"video", slot_kind::subtable, nullptr},
    {"time", slot_kind::subtable, nullptr},     {"top_multiple", slot_kind::top, nullptr},
    {"os", slot_kind::subtable, nullptr},       {"top_xml", slot_kind::top, nullptr},
    {"script", slot_kind::subtable, nullptr},   {"lua", slot_kind::subtable, nullptr},
    {"window", slot_kind::subtable, nullptr},   {"midi", slot_kind::subtable, nullptr},
    {"menu", slot_kind::subtable, nullptr},     {"net", slot_kind::subtable, nullptr},
    {"img", slot_kind::subtable, nullptr},      {"mouse", slot_kind::subtable, nullptr},
    {"clipboard", slot_kind::subtable, nullptr}, {"math", slot_kind::subtable, nullptr},
    {"dadozidi", slot_kind::subtable, nullptr}, {"watchdog", slot_kind::global, nullptr},
    {"poid", slot_kind::global, nullptr},       {"process", slot_kind::global, nullptr},
};

registrar_slot* find_slot(C_PCHAR name)
{
    if (name == nullptr)
        return nullptr;
    for (registrar_slot& slot : slots)
        if (std::strcmp(slot.name, name) == 0)
            return &slot;
    return nullptr;
}

// An empty table stored in the table on top under the name.
void empty_subtable(lua_State* L, C_PCHAR name)
{
    lua_newtable(L);
    lua_setfield(L, -2, name);
}

// Runs one slot: its registrar, or the default for its kind.
void run_slot(lua_State* L, C_PCHAR name)
{
    registrar_slot* slot = find_slot(name);
    if (slot == nullptr)
        return;
    const int top = lua_gettop(L);
    if (slot->registrar) {
        slot->registrar(L);
    } else if (slot->kind == slot_kind::subtable) {
        empty_subtable(L, name);
    } else if (slot->kind == slot_kind::global) {
        lua_newtable(L);
        lua_setglobal(L, name);
    }
    // A registrar must leave the stack as it found it.
    if (lua_gettop(L) != top) {
        print_error("%s() registrar of \"%s\" left %d values instead of %d, stack restored", "lua_register_all",
                    name, lua_gettop(L), top);
        lua_settop(L, top);
    }
}

// ---------------------------------------------------------------------------
// table.create

int qvklua_create(lua_State* L)
{
    const lua_context context{L, "qvklua::create"};
    const int count = lua_check_count_range(context, 1, 2);
    const INT32 narr = lua_check_int(context, 1);
    const INT32 nrec = count == 2 ? lua_check_int(context, 2) : 0;
    lua_createtable(L, narr > 0 ? narr : 0, nrec > 0 ? nrec : 0);
    return 1;
}

// ---------------------------------------------------------------------------
// qvk.do_action

int qvk_do_action(lua_State* L)
{
    const lua_context context{L, "qvklua::do_action"};
    lua_check_count(context, 1);
    const INT32 action = lua_check_int(context, 1);
    if (lua_action_run)
        lua_action_run(action);
    return 0;
}

// ---------------------------------------------------------------------------
// The top-level functions of the messages, boxes, parameters and objects

// The order they are stored in qvk; their registrars are several.
const C_PCHAR top_function_order[] = {
    "print",        "print_inverse", "print_error",  "print_debug",  "bell",         "box_error",
    "box_error_lua", "box_warning",  "box_good",     "box_ask",      "box_dev",      "set",
    "get",          "edit_dialog",   "obj_set_real", "obj_set_str",  "obj_get_real", "obj_get_str",
    "obj_get_data", "do_action",     "material_front_set_alpha",
};

// With qvk on top: the registrars fill a table of their own, whose fields
// then go to qvk in the order above (any other field of theirs after).
void register_top_functions(lua_State* L)
{
    lua_newtable(L);
    lua_register_print(L);
    lua_register_fn(lua_context{L, "qvk"}, "do_action", qvk_do_action);
    run_slot(L, "top_print");
    for (C_PCHAR name : top_function_order) {
        lua_getfield(L, -1, name);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_setfield(L, -3, name);
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_settable(L, -5);
    }
    lua_pop(L, 1);
}

// ---------------------------------------------------------------------------
// qvk.spy

int spy_add_mark(lua_State* L)
{
    const lua_context context{L, "qvklua::n_spy::add_mark"};
    lua_check_count(context, 1);
    C_PCHAR text = lua_check_str(context, 1);
    if (text)
        spy_lua_add_mark(text);
    return 0;
}

int spy_push_range(lua_State* L)
{
    const lua_context context{L, "qvklua::n_spy::push_range"};
    lua_check_count(context, 2);
    C_PCHAR name = lua_check_str(context, 1);
    const INT32 color = lua_check_int(context, 2);
    if (name)
        spy_lua_push_range(name, color);
    return 0;
}

int spy_pop_range(lua_State*)
{
    spy_lua_pop_range();
    return 0;
}

const lua_binding spy_bindings[] = {
    {"add_mark", spy_add_mark, nullptr},
    {"push_range", spy_push_range, nullptr},
    {"pop_range", spy_pop_range, nullptr},
};

}  // namespace

void lua_register_fn(const lua_context& context, C_PCHAR name, lua_binding_fn fn, C_PCHAR help)
{
    lua_State* L = context.L;
    if (L == nullptr || name == nullptr)
        return;
    lua_pushstring(L, name);
    lua_pushcclosure(L, fn, 0);
    lua_settable(L, -3);
    if (help) {
        char key[LUA_HELP_KEY_SIZE];
        std::snprintf(key, sizeof key, "%.240s_help", name);
        lua_pushstring(L, key);
        lua_pushstring(L, help);
        lua_settable(L, -3);
    }
}

void lua_register_list(const lua_context& context, const lua_binding* list, INT32 n)
{
    for (INT32 i = 0; i < n; i++)
        lua_register_fn(context, list[i].name, list[i].fn, list[i].help);
}

void lua_register_subtable(lua_State* L, C_PCHAR name, const lua_binding* list, INT32 n)
{
    lua_newtable(L);
    lua_setfield(L, -2, name);
    lua_getfield(L, -1, name);
    lua_register_list(lua_context{L, name}, list, n);
    lua_pop(L, 1);
}

void lua_register_global_table(lua_State* L, C_PCHAR name, const lua_binding* list, INT32 n)
{
    lua_newtable(L);
    lua_setglobal(L, name);
    lua_getglobal(L, name);
    lua_register_list(lua_context{L, name}, list, n);
    lua_pop(L, 1);
}

INT32 lua_registry_table(const lua_context& context, C_PCHAR name)
{
    lua_State* L = context.L;
    lua_getfield(L, LUA_REGISTRYINDEX, name);
    if (!lua_isnil(L, -1))
        return 0;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, name);
    return 1;
}

bool lua_registrar_set(C_PCHAR slot_name, lua_registrar_fn registrar)
{
    registrar_slot* slot = find_slot(slot_name);
    if (slot == nullptr) {
        print_error("%s() no slot \"%s\"", "lua_registrar_set", slot_name ? slot_name : "");
        return false;
    }
    slot->registrar = registrar;
    return true;
}

void lua_register_all(lua_State* L)
{
    if (L == nullptr)
        return;
    // 1 .. 3: the error text and the global tables built first.
    lua_pushstring(L, "");
    lua_setglobal(L, "qvk_error");
    run_slot(L, "param");
    run_slot(L, "gol");
    // 4: table.create
    lua_getglobal(L, "table");
    if (lua_istable(L, -1))
        lua_register_fn(lua_context{L, "qvklua::create"}, "create", qvklua_create);
    lua_pop(L, 1);
    // 5: qvk, on top until the last table below.
    lua_newtable(L);
    lua_setglobal(L, "qvk");
    lua_getglobal(L, "qvk");
    run_slot(L, "draw");
    run_slot(L, "color");
    run_slot(L, "top_bind");
    run_slot(L, "obj");
    run_slot(L, "file");
    run_slot(L, "dir");
    register_top_functions(L);
    run_slot(L, "modules");
    run_slot(L, "module");
    run_slot(L, "layers");
    run_slot(L, "layer");
    run_slot(L, "camera");
    run_slot(L, "fbo");
    run_slot(L, "lights");
    run_slot(L, "material");
    run_slot(L, "bdd");
    run_slot(L, "deformer");
    run_slot(L, "shading");
    empty_subtable(L, "exp");
    run_slot(L, "array");
    run_slot(L, "video");
    run_slot(L, "time");
    lua_register_subtable(L, "spy", spy_bindings, static_cast<INT32>(sizeof spy_bindings / sizeof spy_bindings[0]));
    run_slot(L, "top_multiple");
    run_slot(L, "os");
    run_slot(L, "top_xml");
    run_slot(L, "script");
    empty_subtable(L, "debug");
    run_slot(L, "lua");
    run_slot(L, "window");
    run_slot(L, "midi");
    run_slot(L, "menu");
    run_slot(L, "net");
    run_slot(L, "img");
    run_slot(L, "mouse");
    run_slot(L, "clipboard");
    run_slot(L, "math");
    run_slot(L, "dadozidi");
    // 29: the trax input table, then qvk leaves the stack.
    empty_subtable(L, "tin");
    lua_pop(L, 1);
    // 30 .. 32: the other global tables.
    run_slot(L, "watchdog");
    run_slot(L, "poid");
    run_slot(L, "process");
}

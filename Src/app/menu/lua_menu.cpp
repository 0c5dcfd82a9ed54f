// The script table "menu" inside "qvk": scripts create and fill context
// menus, choose the active one and read or set the ids of the standard menus;
// a menu made from a script reports its chosen item to qvk.menu.hook. Runs
// on the thread that runs Lua (the view thread).
#include "app/menu/lua_menu.h"

#include <lua.hpp>

#include "app/menu/context_menu_fn.h"
#include "app/menu/menu_main.h"
#include "base/print.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "lua/lua_wrap.h"

namespace qvklua::n_menu {

namespace {

// The check state read at the top when the count is the larger choice.
int optional_check(const lua_context& c, int count, int with_check)
{
    // The check is the last argument, so index -1 finds it once the count is known. For
    // insert_item, 4 arguments read the fourth, while 3 give 0 without touching the stack.
    return count == with_check ? lua_check_int(c, -1) : 0;
}

// The result is used as the argument count, which optional_check compares with the larger choice.
int choice(const lua_context& c, int a, int b)
{
    const int counts[] = {a, b};
    return lua_check_count_choice(c, counts, 2);
}

int get_main(lua_State* L)
{
    // The getters push their value and return 1, the number of results Lua takes from the top of
    // the stack; the setters return 0.
    lua_pushinteger(L, menu_main_id);
    return 1;
}

int set_main(lua_State* L)
{
    const lua_context c{L, "qvklua::n_menu::set_main"};
    lua_check_count(c, 1);
    // The id is stored as given, with no lookup of the menu it names.
    menu_main_id = lua_check_int(c, 1);
    return 0;
}

int get_tree_param(lua_State* L)
{
    lua_pushinteger(L, menu_tree_param_id);
    return 1;
}

int set_tree_param(lua_State* L)
{
    const lua_context c{L, "qvklua::n_menu::set_tree_param"};
    lua_check_count(c, 1);
    menu_tree_param_id = lua_check_int(c, 1);
    return 0;
}

// Unlike the other two standard ids, this one has no setter in the table.
int get_param_list(lua_State* L)
{
    lua_pushinteger(L, menu_param_list_id);
    return 1;
}

int create(lua_State* L)
{
    // Every menu made here shares one callback that receives only the item number, so scripts need
    // distinct item ids across their menus if the hook must tell them apart. The new menu is also
    // the active one, ready for add_item.
    lua_pushinteger(L, menu::create(&menu_callback));
    return 1;
}

int set_cur(lua_State* L)
{
    const lua_context c{L, "qvklua::n_menu::set_cur"};
    lua_check_count(c, 1);
    menu::set_cur(lua_check_int(c, 1));
    return 0;
}

int get_item_nb(lua_State* L)
{
    lua_pushinteger(L, menu::get_item_nb());
    return 1;
}

int insert_item(lua_State* L)
{
    const lua_context c{L, "qvklua::n_menu::insert_item"};
    const int count = choice(c, 3, 4);
    // The position is passed on counted from 1, as in Lua; menu::insert_item does the conversion.
    const int position = lua_check_int(c, 1);
    C_PCHAR text = lua_check_str(c, 2);
    const int id = lua_check_int(c, 3);
    const int check = optional_check(c, count, 4);
    menu::insert_item(position, text, id, check);
    return 0;
}

int add_item(lua_State* L)
{
    const lua_context c{L, "qvklua::n_menu::add_item"};
    const int count = choice(c, 2, 3);
    C_PCHAR text = lua_check_str(c, 1);
    const int id = lua_check_int(c, 2);
    const int check = optional_check(c, count, 3);
    menu::add_item(text, id, check);
    return 0;
}

int insert_separator(lua_State* L)
{
    const lua_context c{L, "qvklua::n_menu::insert_separator"};
    lua_check_count(c, 1);
    menu::insert_separator(lua_check_int(c, 1));
    return 0;
}

// The argument count is not checked; whatever a script passes is ignored.
int add_separator(lua_State*)
{
    menu::add_separator();
    return 0;
}

int insert_menu_sub(lua_State* L)
{
    const lua_context c{L, "qvklua::n_menu::insert_menu_sub"};
    lua_check_count(c, 3);
    const int position = lua_check_int(c, 1);
    C_PCHAR text = lua_check_str(c, 2);
    const int id = lua_check_int(c, 3);
    menu::insert_sub_menu(position, text, id);
    return 0;
}

int add_menu_sub(lua_State* L)
{
    const lua_context c{L, "qvklua::n_menu::add_menu_sub"};
    lua_check_count(c, 2);
    // With the count fixed at 2, index -2 is the first argument and -1 the second.
    C_PCHAR text = lua_check_str(c, -2);
    const int id = lua_check_int(c, -1);
    menu_add_sub_menu(text, id);
    return 0;
}

int change_item(lua_State* L)
{
    const lua_context c{L, "qvklua::n_menu::change_item"};
    const int count = choice(c, 3, 4);
    const int position = lua_check_int(c, 1);
    C_PCHAR text = lua_check_str(c, 2);
    const int id = lua_check_int(c, 3);
    const int check = optional_check(c, count, 4);
    menu::change_item(position, text, id, check);
    return 0;
}

int remove_item(lua_State* L)
{
    const lua_context c{L, "qvklua::n_menu::remove_item"};
    lua_check_count(c, 1);
    menu::remove_item(lua_check_int(c, 1));
    return 0;
}

const luaL_Reg functions[] = {
    {"get_main", get_main},
    {"set_main", set_main},
    {"get_tree_param", get_tree_param},
    {"set_tree_param", set_tree_param},
    {"get_param_list", get_param_list},
    {"create", create},
    {"set_cur", set_cur},
    {"get_item_nb", get_item_nb},
    {"insert_item", insert_item},
    {"add_item", add_item},
    {"insert_separator", insert_separator},
    {"add_separator", add_separator},
    {"insert_menu_sub", insert_menu_sub},
    {"add_menu_sub", add_menu_sub},
    {"change_item", change_item},
    {"remove_item", remove_item},
};
// Adding or removing an entry stops the build until this number is changed too.
static_assert(std::size(functions) == 16);

}  // namespace

void menu_callback(int item)
{
    print_good_news("lua glue menu_callback with %d", item);
    // The call goes through the main Lua wrapper, since a menu callback is given no lua_State.
    c_lua_wrap::do_fn_pass_i(g_lua_wrap_main, nullptr, "qvk.menu.hook", item);
}

void register_all(lua_State* L)
{
    lua_newtable(L);
    // lua_setfield pops the value it stores, so a copy is stored and the original stays on top to
    // be filled. With the copy at -1 and the table at -2, the "qvk" table is at -3.
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "menu");
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        // The function is at -1 and the table at -2. Storing pops the function, so each turn
        // starts with the table on top again.
        lua_setfield(L, -2, f.name);
    }
    // Drops the stack's reference only; the table lives on as a field of "qvk".
    lua_pop(L, 1);
}

}  // namespace qvklua::n_menu

void lua_menu_plug()
{
    lua_registrar_set("menu", &qvklua::n_menu::register_all);
}

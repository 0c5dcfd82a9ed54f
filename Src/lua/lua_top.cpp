// Top-level qvk functions of the script layer (named values, bell, data-grid
// cells, material alpha, XML loader, empty, sleep) and the tables
// script, time, lua and window. Everything runs on the thread that runs the
// script; the named values take no lock.
#include "lua/lua_top.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "base/clock.h"
#include "base/print.h"
#include "base/spy.h"
#include "base/xml_decode.h"
#include "bdd/hardware/bdd_datagrid.h"
#include "files/env/app_helpers.h"
#include "files/file.h"
#include "lua/lua_call.h"
#include "lua/lua_check.h"
#include "lua/lua_master.h"
#include "lua/lua_register.h"
#include "lua/lua_wrap.h"
#include "object/file_io.h"
#include "object/obj_ref.h"
#include "object/obj_ui.h"
#include "object/param.h"

// Binds C functions into Lua tables: each register_ function fills one table from a list of names
// and functions, and lua_top_plug hands those register_ functions to the registrar, which calls
// them with a state. A bound function checks its arguments through a lua_context that carries its
// name for messages, does its work in C++, and returns how many results it left on the stack.
// Scripts and C++ callers share one map of named values. Grid cells count from 1 on the script
// side and from 0 in the grid.
void (*lua_material_front_set_alpha)(FLOAT32) = nullptr;

namespace {

// The map is built on the first call, so a value can be set even while other globals are still
// being initialised. Being a std::map, it is also what gives named_real_names its name order.
std::map<std::string, double>& named_reals()
{
    static std::map<std::string, double> table;
    return table;
}

// ---------------------------------------------------------------- top_print

int qvk_bell(lua_State*)
{
    std::fputs("\a\a\a", stdout);
    // The text has no line end, so a buffered stdout would hold the bells back without the flush.
    std::fflush(stdout);
    return 0;
}

int qvk_set(lua_State* L)
{
    const lua_context context{L, "qvklua::set"};
    // The name and the value are the last two arguments, whatever comes
    // before them; with fewer than two the name is missing and raises.
    C_PCHAR name = lua_check_str(context, -2);
    // The value is narrowed to single precision before it is stored as a double: a script that
    // sets 0.1 leaves about 0.10000000149 in the map. A C++ caller of named_real_set keeps its
    // full double.
    const FLOAT32 value = static_cast<FLOAT32>(lua_read_real(L, -1));
    if (name != nullptr)
        named_real_set(name, value);
    return 0;
}

int qvk_get(lua_State* L)
{
    const lua_context context{L, "qvklua::get"};
    lua_check_count(context, 1);
    C_PCHAR name = lua_check_str(context, -1);
    double value = 0;
    // An unknown name returns no result, which a script sees as nil in an assignment. It can so
    // tell a name that was never set from one set to 0.
    if (name == nullptr || !named_real_get(name, value))
        return 0;
    // Narrowed here too, so a double stored from C++ reaches the script in single precision.
    lua_pushnumber(L, static_cast<FLOAT32>(value));
    return 1;
}

int qvk_material_front_set_alpha(lua_State* L)
{
    const lua_context context{L, "qvklua::material_front_set_alpha"};
    lua_check_count(context, 1);
    const FLOAT32 alpha = static_cast<FLOAT32>(lua_read_real(L, 1));
    if (lua_material_front_set_alpha != nullptr)
        lua_material_front_set_alpha(alpha);
    return 0;
}

// ---------------------------------------------------------------- data-grid cells

c_bdd_datagrid* check_grid(const lua_context& context, int position)
{
    // The cast relies on the class check made with the grid's own factory. A position may be
    // negative, counting from the top of the stack.
    return static_cast<c_bdd_datagrid*>(lua_check_obj_class(context, position, c_bdd_datagrid::get_factory()));
}

int qvk_obj_set_real(lua_State* L)
{
    const lua_context context{L, "qvklua::obj_set_real"};
    lua_check_count(context, 4);
    // With the count checked as four, -4 to -1 are the grid, column, row and value, in that order.
    c_bdd_datagrid* grid = check_grid(context, -4);
    const INT32 column = lua_check_int(context, -3);
    const INT32 row = lua_check_int(context, -2);
    const double value = lua_read_real(L, -1);
    // A column or row below 1 is ignored without a message. Column 1, row 3 writes the grid's cell
    // (0, 2).
    if (column >= 1 && row >= 1)
        grid->set_number(column - 1, row - 1, value);
    return 0;
}

int qvk_obj_set_str(lua_State* L)
{
    const lua_context context{L, "qvklua::obj_set_str"};
    lua_check_count(context, 4);
    c_bdd_datagrid* grid = check_grid(context, -4);
    const INT32 column = lua_check_int(context, -3);
    const INT32 row = lua_check_int(context, -2);
    C_PCHAR text = lua_check_str(context, -1);
    // row_set_cell takes the row first, the reverse of set_number and get_cell, so the two indexes
    // must not be swapped to match them. A null text writes an empty cell.
    if (column >= 1 && row >= 1)
        grid->row_set_cell(row - 1, column - 1, text ? text : "");
    return 0;
}

int qvk_obj_get_real(lua_State* L)
{
    const lua_context context{L, "qvklua::obj_get_real"};
    lua_check_count(context, 3);
    c_bdd_datagrid* grid = check_grid(context, 1);
    const INT32 column = lua_check_int(context, 2);
    const INT32 row = lua_check_int(context, 3);
    // Only the lower bound is tested here; an index past the end goes on to the grid's get_number.
    if (column < 1 || row < 1)
        return 0;
    lua_pushnumber(L, grid->get_number(column - 1, row - 1));
    return 1;
}

int qvk_obj_get_str(lua_State* L)
{
    const lua_context context{L, "qvklua::obj_get_str"};
    lua_check_count(context, 3);
    c_bdd_datagrid* grid = check_grid(context, 1);
    const INT32 column = lua_check_int(context, 2);
    const INT32 row = lua_check_int(context, 3);
    if (column < 1 || row < 1)
        return 0;
    // lua_pushstring copies the text, so the cell's string need not outlive this statement.
    lua_pushstring(L, grid->get_cell(column - 1, row - 1).c_str());
    return 1;
}

// Gives a cell in its own type, number or string, where obj_get_real and obj_get_str force one. An
// index outside the grid or an empty cell gives no result.
int qvk_obj_get_data(lua_State* L)
{
    const lua_context context{L, "qvklua::obj_get_data"};
    c_bdd_datagrid* grid = check_grid(context, 1);
    const INT32 column_1 = lua_check_int(context, 2);
    // The row is resolved first because the column's bound is the length of that very row; rows
    // may differ in length.
    const INT32 row = lua_index_from_1(lua_check_int(context, 3), static_cast<INT64>(grid->rows.size()));
    // A negative row must skip the lookup in rows; it becomes column -1, so the single test on
    // column below covers both indexes.
    const INT32 column =
        row < 0 ? -1 : lua_index_from_1(column_1, static_cast<INT64>(grid->rows[static_cast<size_t>(row)].size()));
    if (column < 0 || grid->get_cell(column, row).empty())
        return 0;
    if (grid->is_numeric(column, row))
        lua_pushnumber(L, grid->get_number(column, row));
    else
        lua_pushstring(L, grid->get_cell(column, row).c_str());
    return 1;
}

const lua_binding top_print_bindings[] = {
    {"bell", qvk_bell, nullptr},
    {"set", qvk_set, nullptr},
    {"get", qvk_get, nullptr},
    {"obj_set_real", qvk_obj_set_real, nullptr},
    {"obj_set_str", qvk_obj_set_str, nullptr},
    {"obj_get_real", qvk_obj_get_real, nullptr},
    {"obj_get_str", qvk_obj_get_str, nullptr},
    {"obj_get_data", qvk_obj_get_data, nullptr},
    {"material_front_set_alpha", qvk_material_front_set_alpha, nullptr},
};

void register_top_print(lua_State* L)
{
    // The count comes from the array's size, so a new binding needs only its row in the list.
    lua_register_list(lua_context{L, "qvk"}, top_print_bindings,
                      static_cast<INT32>(sizeof top_print_bindings / sizeof top_print_bindings[0]));
}

// ---------------------------------------------------------------- top_xml

// Fills the table on top of the stack from the node: name and attributes
// of an element, then its element and text children at 1, 2, ..., and n.
void xml_fill(lua_State* L, const TiXmlNode* node)
{
    // Each level holds its table and one value on the stack.
    luaL_checkstack(L, 4, "xml_load_file nesting");
    // The document node is no element, so the outermost table gets neither name nor attr, just its
    // children and n.
    if (const TiXmlElement* element = node->ToElement()) {
        lua_pushstring(L, element->Value());
        lua_setfield(L, -2, "name");
        // An element without attributes has no attr table at all: a script must test attr for nil
        // before it indexes it.
        if (const TiXmlAttribute* attribute = element->FirstAttribute()) {
            lua_newtable(L);
            for (; attribute != nullptr; attribute = attribute->Next()) {
                lua_pushstring(L, attribute->Value());
                lua_setfield(L, -2, attribute->Name());
            }
            lua_setfield(L, -2, "attr");
        }
    }
    // Counts the children kept, not those met: comments and declarations are skipped and leave no
    // gap. For <a>hi<!--x--><b/></a> the table of a has "hi" at 1, the table of b at 2, and n = 2.
    int n = 0;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->ToElement() != nullptr) {
            lua_newtable(L);
            // The call fills the child's table and leaves the stack as it found it; lua_rawseti
            // then finds the parent at -2 and pops the child.
            xml_fill(L, child);
            lua_rawseti(L, -2, ++n);
        } else if (const TiXmlText* text = child->ToText()) {
            lua_pushstring(L, text->Value());
            lua_rawseti(L, -2, ++n);
        }
    }
    // Written for a childless node too, as 0, so a script can loop to n without a test.
    lua_pushinteger(L, n);
    lua_setfield(L, -2, "n");
}

int qvk_xml_load_file(lua_State* L)
{
    const lua_context context{L, "qvklua::xml_load_file"};
    lua_check_count(context, 1);
    C_PCHAR name = lua_check_str(context, -1);
    // A null name becomes an empty path, for which no file is read and the table holds only n = 0.
    lua_push_xml_file(L, name ? name : "");
    return 1;
}

int qvk_empty(lua_State*)
{
    return 0;
}

// Blocks the calling thread for the given milliseconds, and with it whatever else runs there. Zero
// or a negative number does not wait.
int qvk_sleep(lua_State* L)
{
    const lua_context context{L, "qvklua::sleep"};
    lua_check_count(context, 1);
    const INT32 ms = lua_check_int(context, 1);
    // Opened after the argument checks, so an error raised by them cannot leave the range without
    // its pop.
    PUSH_RANGE_DIRECT("sleep_lua", 0xFF808080u);
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    POP_RANGE_DIRECT();
    return 0;
}

void register_top_xml(lua_State* L)
{
    const lua_context context{L, "qvk"};
    lua_register_fn(context, "xml_load_file", qvk_xml_load_file);
    lua_register_fn(context, "empty", qvk_empty);
    lua_register_fn(context, "sleep", qvk_sleep);
}

// ---------------------------------------------------------------- script

// The running script wrapper, or null when the innermost entry is none.
c_lua_wrap* running_wrap()
{
    c_obj_ui* top = lua_wrap_stack_top();
    // The exact class is compared first; the search by name is needed only for a derived class.
    // One of the two must hold for the cast below.
    if (top == nullptr || (top->_factory != c_lua_wrap::get_factory() && !lua_obj_is_derived_from(top, "lua_wrap")))
        return nullptr;
    return static_cast<c_lua_wrap*>(top);
}

int script_get_dir_name(lua_State* L)
{
    c_lua_wrap* wrap = running_wrap();
    if (wrap == nullptr)
        return 0;
    const std::string path = wrap->script_path.c_str();
    // Only '/' separates folders: "a/b/c.lua" gives "a/b", while "c.lua" and "/c.lua" both give an
    // empty string.
    const size_t slash = path.find_last_of('/');
    lua_pushstring(L, slash == std::string::npos ? "" : path.substr(0, slash).c_str());
    return 1;
}

int script_get_name(lua_State* L)
{
    c_lua_wrap* wrap = running_wrap();
    if (wrap == nullptr) {
        // Pushes a real nil, where the other two functions of this table return no result. The
        // difference shows when the call is the last argument of another one: here that call still
        // receives an argument.
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, wrap->name_relative.c_str());
    return 1;
}

int script_get_name_full(lua_State* L)
{
    c_lua_wrap* wrap = running_wrap();
    if (wrap == nullptr)
        return 0;
    lua_pushstring(L, wrap->script_path.c_str());
    return 1;
}

const lua_binding script_bindings[] = {
    {"get_dir_name", script_get_dir_name, nullptr},
    {"get_name", script_get_name, nullptr},
    {"get_name_full", script_get_name_full, nullptr},
};

void register_script(lua_State* L)
{
    lua_register_subtable(L, "script", script_bindings,
                          static_cast<INT32>(sizeof script_bindings / sizeof script_bindings[0]));
}

// ---------------------------------------------------------------- time, lua, window

int time_get_time_now(lua_State* L)
{
    const lua_context context{L, "qvklua::get_time_now"};
    const int count = lua_gettop(L);
    if (count != 0)
        lua_print_error(context, "not the right arguments number : %d instead of %d.", count, 0);
    lua_pushnumber(L, program_seconds_since_start());
    return 1;
}

void register_time(lua_State* L)
{
    const lua_binding list[] = {{"get_time_now", time_get_time_now, nullptr}};
    // The count is written by hand here, as in register_lua and register_window; it must follow
    // the length of the list.
    lua_register_subtable(L, "time", list, 1);
}

int lua_set_file_force_recheck(lua_State* L)
{
    const lua_context context{L, "qvklua::n_lua::set_file_force_recheck"};
    lua_check_count(context, 1);
    const bool flag = lua_read_bool(L, 1);
    // Without a Lua master the flag is dropped, not kept for a later one.
    if (g_lua_master != nullptr)
        g_lua_master->force_recheck = flag;
    return 0;
}

void register_lua(lua_State* L)
{
    const lua_binding list[] = {{"set_file_force_recheck", lua_set_file_force_recheck, nullptr}};
    lua_register_subtable(L, "lua", list, 1);
}

int window_set_main_title(lua_State* L)
{
    const lua_context context{L, "qvklua::n_window::set_main_title"};
    lua_check_count(context, 1);
    C_PCHAR title = lua_check_str(context, -1);
    // A null title is passed on as an empty one.
    main_window_set_title(title ? title : "");
    return 0;
}

int window_set_main_title_prefix(lua_State* L)
{
    const lua_context context{L, "qvklua::n_window::set_main_title_prefix"};
    lua_check_count(context, 1);
    C_PCHAR prefix = lua_check_str(context, -1);
    main_window_set_title_prefix(prefix ? prefix : "");
    return 0;
}

void register_window(lua_State* L)
{
    const lua_binding list[] = {
        {"set_main_title", window_set_main_title, nullptr},
        {"set_main_title_prefix", window_set_main_title_prefix, nullptr},
    };
    lua_register_subtable(L, "window", list, 2);
}

}  // namespace

void named_real_set(const std::string& name, double value)
{
    // Creates the name or overwrites its value.
    named_reals()[name] = value;
}

bool named_real_get(const std::string& name, double& value)
{
    const auto found = named_reals().find(name);
    // On a miss the caller's value is left untouched.
    if (found == named_reals().end())
        return false;
    value = found->second;
    return true;
}

void named_real_names(void (*visit)(C_PCHAR name, double value, void* user), void* user)
{
    // The name pointer belongs to the map's key, so it stays valid as long as the entry does.
    // visit is called without a test and must not be null; user is handed through unchanged.
    for (const auto& [name, value] : named_reals())
        visit(name.c_str(), value, user);
}

// Pushes exactly one table whatever happens to the file: a failed read still gives a table with n
// = 0, so a script cannot tell it from an empty document by the table alone.
void lua_push_xml_file(lua_State* L, C_PCHAR path)
{
    // The file layer reads the bytes (the bundle's copy in virtual-file mode;
    // a folder is refused there, with its line); the parser only parses. A
    // file that is missing or cannot be read leaves the document empty.
    TiXmlDocument document;
    c_file_io io;
    // The tests run from left to right, so the path is known to be neither null nor empty before
    // the file layer sees it. read_file reports success as 0.
    if (path != nullptr && path[0] != 0 && c_file::is_exist(path) && io.read_file(o_str(path)) == 0) {
        // Line ends become "\n", as the parser's own file loading makes them.
        std::string text;
        // The conversion below can only shorten the text, so the file's length is enough room.
        text.reserve(static_cast<size_t>(io.length));
        for (INT64 i = 0; i < io.length; i++) {
            const char ch = io.data[i];
            // Both "\r\n" and a lone "\r" give one "\n": "a\r\nb\rc" becomes "a\nb\nc". The bound
            // check keeps a "\r" in the last byte from looking past the data.
            if (ch == '\r') {
                text.push_back('\n');
                if (i + 1 < io.length && io.data[i + 1] == '\n')
                    i++;
            } else {
                text.push_back(ch);
            }
        }
        // The parse runs in the decoder helper, on these bytes; the
        // document comes back rebuilt, its depth bounded (xml_fill goes
        // down one call per level). A parse that ended on an error gives
        // what was read before it, as the parser left it.
        xml_parse_error parsed;
        std::string why;
        if (!xml_decode(text.data(), text.size(), xml_encoding::unknown, document, parsed, why))
            print_error("%s() %s not read: %s", "qvklua::xml_load_file", path, why.c_str());
    }
    lua_newtable(L);
    // The root element is thus a child of the returned table, not the table itself: for a file
    // holding a declaration and <scene/>, t[1].name is "scene" and t.n is 1.
    xml_fill(L, &document);
}

void lua_top_plug()
{
    // Only the slots are set here; no Lua state is touched until the registrar calls these
    // functions with one.
    lua_registrar_set("top_print", register_top_print);
    lua_registrar_set("top_xml", register_top_xml);
    lua_registrar_set("script", register_script);
    lua_registrar_set("time", register_time);
    lua_registrar_set("lua", register_lua);
    lua_registrar_set("window", register_window);
}

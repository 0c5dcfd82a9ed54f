// The script table qvk.dir. Runs on the thread that runs the Lua state.
#include <lua.hpp>

#include "base/o_str.h"
#include "files/dir.h"
#include "files/folders/dir_parser.h"
#include "lua/lua_dir_file.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"

namespace {

constexpr C_PCHAR NOT_A_DIR_NAME = "directory name not a string";

// The one argument of a folder function: the folder's name, or null after
// the message when it is no text.
C_PCHAR dir_argument(const lua_context& context)
{
    lua_check_count(context, 1);
    C_PCHAR name = lua_check_str(context, -1);
    if (name == nullptr)
        lua_print_error(context, "%s", NOT_A_DIR_NAME);
    return name;
}

// get_files and get_dirs: the names of the folder's entries that match the
// pattern, as a table 1, 2, 3 ..., or nothing when there is none.
int list_entries(lua_State* L, C_PCHAR function_name, bool folders)
{
    const lua_context context{L, function_name};
    static const int counts[] = {1, 2};
    const int count = lua_check_count_choice(context, counts, 2);
    C_PCHAR folder = lua_check_str(context, 1);
    if (folder == nullptr) {
        lua_print_error(context, "%s", NOT_A_DIR_NAME);
        return 0;
    }
    C_PCHAR pattern = "*.*";
    if (count == 2 && !lua_isnil(L, 2)) {
        pattern = lua_check_str(context, 2);
        if (pattern == nullptr) {
            lua_print_error(context, "%s", "pattern not a string");
            return 0;
        }
    }
    std::vector<o_str> names;
    {
        c_dir_parser parser(folder, pattern);
        if (parser.ok)
            while (folders ? parser.next_dir() : parser.next_file())
                names.emplace_back(parser.get_name());
    }
    if (names.empty())
        return 0;
    lua_createtable(L, (int)names.size(), 0);
    for (size_t i = 0; i < names.size(); i++) {
        lua_pushlstring(L, names[i].c_str(), (size_t)names[i].len);
        lua_rawseti(L, -2, (int)i + 1);
    }
    return 1;
}

int push_text(lua_State* L, const o_str& text)
{
    lua_pushlstring(L, text.c_str(), (size_t)text.len);
    return 1;
}

}  // namespace

namespace qvklua::n_dir {

int is_exist(lua_State* L)
{
    const lua_context context{L, "qvklua::n_dir::is_exist"};
    C_PCHAR name = dir_argument(context);
    if (name == nullptr)
        return 0;
    // Refuses .nil names, and prints its refusal in virtual-file mode.
    lua_pushboolean(L, c_dir::is_exist(name));
    return 1;
}

int create(lua_State* L)
{
    const lua_context context{L, "qvklua::n_dir::create"};
    C_PCHAR name = dir_argument(context);
    if (name == nullptr)
        return 0;
    const o_str folder(name);
    lua_pushboolean(L, c_dir::make(folder) == QVK_OK);
    return 1;
}

int remove(lua_State* L)
{
    const lua_context context{L, "qvklua::n_dir::remove"};
    C_PCHAR name = dir_argument(context);
    if (name == nullptr)
        return 0;
    // c_dir::remove refuses the root, the home folder, an empty name and
    // names with a ".." element.
    lua_pushboolean(L, c_dir::remove(name) == QVK_OK);
    return 1;
}

int get_def(lua_State* L)
{
    return push_text(L, c_dir::get_def());
}

int set_def(lua_State* L)
{
    const lua_context context{L, "qvklua::n_dir::set_def"};
    C_PCHAR path = dir_argument(context);
    if (path != nullptr)
        c_dir::set_def(path, false);
    return 0;
}

int push_def(lua_State* L)
{
    const lua_context context{L, "qvklua::n_dir::push_def"};
    C_PCHAR path = dir_argument(context);
    if (path != nullptr)
        c_dir::push_def(path);
    return 0;
}

int pop_def(lua_State* L)
{
    const lua_context context{L, "qvklua::n_dir::pop_def"};
    lua_check_count(context, 0);
    c_dir::pop_def();
    return push_text(L, c_dir::get_def());
}

int get_dir_start(lua_State* L)
{
    return push_text(L, dir_start);
}

int get_dir_kernel(lua_State* L)
{
    return push_text(L, dir_kernel);
}

int get_dir_user(lua_State* L)
{
    return push_text(L, dir_user);
}

int get_dir_net(lua_State* L)
{
    return push_text(L, dir_net);
}

int get_files(lua_State* L)
{
    return list_entries(L, "qvklua::n_dir::get_files", false);
}

int get_dirs(lua_State* L)
{
    return list_entries(L, "qvklua::n_dir::get_dirs", true);
}

}  // namespace qvklua::n_dir

namespace {

const lua_binding dir_bindings[] = {
    {"is_exist", qvklua::n_dir::is_exist, nullptr},
    {"create", qvklua::n_dir::create, nullptr},
    {"remove", qvklua::n_dir::remove, nullptr},
    {"rename", qvklua::n_file::rename, nullptr},
    {"move", qvklua::n_file::move, nullptr},
    {"get_def", qvklua::n_dir::get_def, nullptr},
    {"set_def", qvklua::n_dir::set_def, nullptr},
    {"push_def", qvklua::n_dir::push_def, nullptr},
    {"pop_def", qvklua::n_dir::pop_def, nullptr},
    {"get_dir_start", qvklua::n_dir::get_dir_start, nullptr},
    {"get_dir_kernel", qvklua::n_dir::get_dir_kernel, nullptr},
    {"get_dir_user", qvklua::n_dir::get_dir_user, nullptr},
    {"get_dir_net", qvklua::n_dir::get_dir_net, nullptr},
    {"get_files", qvklua::n_dir::get_files, nullptr},
    {"get_dirs", qvklua::n_dir::get_dirs, nullptr},
};

}  // namespace

void lua_register_n_dir(lua_State* L)
{
    lua_register_subtable(L, "dir", dir_bindings, (INT32)(sizeof dir_bindings / sizeof dir_bindings[0]));
}

void lua_dir_file_plug()
{
    lua_registrar_set("dir", lua_register_n_dir);
    lua_registrar_set("file", lua_register_n_file);
}

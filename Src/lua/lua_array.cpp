// Typed arrays of qvk.array: the eight element types, their metatables and
// functions, the constructors and the readers that other bindings use.
// View thread (the thread that runs Lua).
#include "lua/lua_array.h"

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <iterator>

#include "base/mem.h"
#include "base/mem_pages.h"
#include "base/print.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"

namespace {

struct element_kind {
    C_PCHAR metatable;    // registry name
    C_PCHAR constructor;  // name in qvk.array
    UINT32 gl_type;
    UINT32 size;  // bytes per element
};

const element_kind element_kinds[] = {
    {"array_int8", "new_int8", LUA_ARRAY_GL_BYTE, 1},
    {"array_uint8", "new_uint8", LUA_ARRAY_GL_UNSIGNED_BYTE, 1},
    {"array_int16", "new_int16", LUA_ARRAY_GL_SHORT, 2},
    {"array_uint16", "new_uint16", LUA_ARRAY_GL_UNSIGNED_SHORT, 2},
    {"array_int32", "new_int32", LUA_ARRAY_GL_INT, 4},
    {"array_uint32", "new_uint32", LUA_ARRAY_GL_UNSIGNED_INT, 4},
    {"array_fp32", "new_fp32", LUA_ARRAY_GL_FLOAT, 4},
    {"array_fp64", "new_fp64", LUA_ARRAY_GL_DOUBLE, 8},
};
constexpr int ELEMENT_KIND_NB = 8;
static_assert(sizeof element_kinds / sizeof element_kinds[0] == ELEMENT_KIND_NB);

const element_kind* kind_of(UINT32 gl_type)
{
    for (const element_kind& kind : element_kinds)
        if (kind.gl_type == gl_type)
            return &kind;
    return nullptr;
}

// Truncations toward zero that never leave their range (NaN gives 0).
INT32 trunc_to_i32(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return 2147483647;
    if (x <= -2147483648.0)
        return static_cast<INT32>(-2147483647 - 1);
    return static_cast<INT32>(x);
}

INT64 trunc_to_i64(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 9.2233720368547758e18)
        return INT64_MAX;
    if (x <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<INT64>(x);
}

// Stores a number at element i by the conversion of set and fill.
void store(lua_array* a, INT32 i, double x)
{
    switch (a->element_type) {
    case LUA_ARRAY_GL_BYTE: static_cast<INT8*>(a->data)[i] = static_cast<INT8>(trunc_to_i32(x)); break;
    case LUA_ARRAY_GL_UNSIGNED_BYTE: static_cast<UINT8*>(a->data)[i] = static_cast<UINT8>(trunc_to_i32(x)); break;
    case LUA_ARRAY_GL_SHORT: static_cast<INT16*>(a->data)[i] = static_cast<INT16>(trunc_to_i32(x)); break;
    case LUA_ARRAY_GL_UNSIGNED_SHORT:
        static_cast<UINT16*>(a->data)[i] = static_cast<UINT16>(trunc_to_i32(x));
        break;
    case LUA_ARRAY_GL_INT: static_cast<INT32*>(a->data)[i] = trunc_to_i32(x); break;
    case LUA_ARRAY_GL_UNSIGNED_INT: static_cast<UINT32*>(a->data)[i] = static_cast<UINT32>(trunc_to_i64(x)); break;
    case LUA_ARRAY_GL_FLOAT: static_cast<FLOAT32*>(a->data)[i] = static_cast<FLOAT32>(x); break;
    case LUA_ARRAY_GL_DOUBLE: static_cast<double*>(a->data)[i] = x; break;
    default: break;
    }
}

double load(const lua_array* a, INT32 i)
{
    switch (a->element_type) {
    case LUA_ARRAY_GL_BYTE: return static_cast<const INT8*>(a->data)[i];
    case LUA_ARRAY_GL_UNSIGNED_BYTE: return static_cast<const UINT8*>(a->data)[i];
    case LUA_ARRAY_GL_SHORT: return static_cast<const INT16*>(a->data)[i];
    case LUA_ARRAY_GL_UNSIGNED_SHORT: return static_cast<const UINT16*>(a->data)[i];
    case LUA_ARRAY_GL_INT: return static_cast<const INT32*>(a->data)[i];
    case LUA_ARRAY_GL_UNSIGNED_INT: return static_cast<const UINT32*>(a->data)[i];
    case LUA_ARRAY_GL_FLOAT: return static_cast<const FLOAT32*>(a->data)[i];
    case LUA_ARRAY_GL_DOUBLE: return static_cast<const double*>(a->data)[i];
    default: return 0;
    }
}

// True when the value at the position is a userdata whose metatable is one
// of the eight array metatables.
bool is_array(lua_State* L, int position)
{
    if (lua_type(L, position) != LUA_TUSERDATA || !lua_getmetatable(L, position))
        return false;
    bool found = false;
    for (const element_kind& kind : element_kinds) {
        lua_getfield(L, LUA_REGISTRYINDEX, kind.metatable);
        found = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 1);
        if (found)
            break;
    }
    lua_pop(L, 1);
    return found && lua_objlen(L, position) >= sizeof(lua_array);
}

// Argument 1 as an array: a non-userdata raises the standard type error; a
// userdata of another kind is refused as well, so no function reads past
// the storage it is given.
lua_array* check_array(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TUSERDATA);
    if (!is_array(L, 1))
        luaL_argerror(L, 1, "array: got a userdata that is not an array");
    lua_array* a = static_cast<lua_array*>(lua_touserdata(L, 1));
    if (kind_of(a->element_type) == nullptr || (a->data == nullptr && a->count != 0))
        luaL_argerror(L, 1, "array: got array with the wrong kind of data");
    return a;
}

// The bytes an array's storage holds (its capacity in elements).
UINT64 stored_bytes(const lua_array* a)
{
    const element_kind* kind = kind_of(a->element_type);
    return a->data && kind && a->capacity > 0 ? static_cast<UINT64>(a->capacity) * kind->size : 0;
}

// The collector knows an array only by its small userdata, not by the
// storage it holds: before a block the script blocks' budget refuses, the
// arrays no script reaches any more are collected, which gives theirs back.
void collect_for(lua_State* L, UINT64 bytes, UINT64 old_bytes)
{
    if (!mem::script_budget_holds(bytes, old_bytes))
        lua_gc(L, LUA_GCCOLLECT, 0);
}

// Allocates n elements (zeroed); count 0 after a failed allocation (one the
// machine can not hold among them: the script blocks' budget). The byte
// size is computed in 64 bits. The zeros of a large array cost nothing: its
// pages are only given (zeroed) when the script first writes or reads them,
// so an array of gigabytes takes no time to make and holds only what the
// script uses.
void array_alloc(lua_State* L, lua_array* a, INT32 n)
{
    const element_kind* kind = kind_of(a->element_type);
    a->data = nullptr;
    a->capacity = 0;
    a->count = 0;
    if (n < 0) {
        print_error("%s() size %d is negative, the array is empty", "qvklua::n_array::new", n);
        return;
    }
    const UINT64 bytes = static_cast<UINT64>(n) * kind->size;
    collect_for(L, bytes, 0);
    void* data = mem::malloc_aligned_script(bytes, 0, "MALLOC_ALIGNED");
    if (data == nullptr)
        return;
    mem_zero_block(data, bytes);
    a->data = data;
    a->capacity = n;
    a->count = n;
}

// The element count of a constructor or of resize, read in full (never cut
// to 32 bits first): a count above what an array holds raises the argument
// error with the count. Negative counts are left to the caller.
INT32 count_at(lua_State* L, int position, C_PCHAR function)
{
    const lua_Number value = luaL_checknumber(L, position);
    if (std::isnan(value) || value >= 2147483648.0)
        luaL_argerror(L, position,
                      lua_pushfstring(L, "%s: count %s is more than an array holds (2147483647 elements)", function,
                                      lua_tostring(L, position)));
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<INT32>(value);
}

// ---------------------------------------------------------------- functions

int array_index(lua_State* L)
{
    lua_array* a = check_array(L);
    const lua_Integer key = lua_tointeger(L, 2);
    if (key != 0) {
        if (key >= 1 && key <= a->count)
            lua_pushnumber(L, load(a, static_cast<INT32>(key - 1)));
        else
            lua_pushnil(L);
        return 1;
    }
    if (lua_type(L, 2) != LUA_TSTRING)
        luaL_typerror(L, 2, "number");
    C_PCHAR name = lua_tostring(L, 2);
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1))
        luaL_argerror(L, 2, lua_pushfstring(L, "array: got index \"%s\" can't find this", name));
    return 1;
}

int array_newindex(lua_State* L)
{
    lua_array* a = check_array(L);
    const lua_Integer key = lua_tointeger(L, 2);
    const double x = lua_tonumber(L, 3);
    if (key < 1)
        luaL_argerror(L, 2, lua_pushfstring(L, "array: got index %d ", static_cast<int>(key)));
    if (key > a->count)
        luaL_argerror(L, 2,
                      lua_pushfstring(L, "array: got index %d with an array of size %d", static_cast<int>(key),
                                      static_cast<int>(a->count)));
    // Indexing passes every value through a 32-bit float.
    const FLOAT32 f = static_cast<FLOAT32>(x);
    store(a, static_cast<INT32>(key - 1), static_cast<double>(f));
    return 0;
}

int array_len(lua_State* L)
{
    lua_array* a = check_array(L);
    lua_pushinteger(L, a->count);
    return 1;
}

int array_free(lua_State* L)
{
    lua_array* a = check_array(L);
    if (a->data)
        mem::free_aligned_script(a->data, stored_bytes(a), "qvklua::n_array::___gc");
    a->data = nullptr;
    a->capacity = 0;
    a->count = 0;
    return 0;
}

int array_set(lua_State* L)
{
    const lua_context context{L, "qvklua::n_array::set"};
    const int count = lua_check_count_range(context, 3, -1);
    lua_array* a = check_array(L);
    const lua_Integer first = lua_tointeger(L, 2);
    // Nothing is written before the first element: values aimed there are
    // skipped.
    for (int k = 0; k < count - 2; k++) {
        const lua_Integer position = first + k;
        if (position > a->count)
            break;
        if (position >= 1)
            store(a, static_cast<INT32>(position - 1), lua_tonumber(L, 3 + k));
    }
    return 0;
}

int array_resize(lua_State* L)
{
    const lua_context context{L, "qvklua::n_array::resize"};
    lua_check_count_range(context, 2, -1);
    lua_array* a = check_array(L);
    (void)lua_check_int64(context, 2);
    const INT32 n = count_at(L, 2, "qvklua::n_array::resize");
    const element_kind* kind = kind_of(a->element_type);
    if (n <= 0) {
        if (n < 0)
            lua_print_error(context, "size %d is negative, the array is emptied", n);
        if (a->data)
            mem::free_aligned_script(a->data, stored_bytes(a), "REALLOC_ALIGNED");
        a->data = nullptr;
        a->capacity = 0;
        a->count = 0;
        return 0;
    }
    if (n == a->count && n == a->capacity)
        return 0;  // already that size: nothing to move
    const UINT64 bytes = static_cast<UINT64>(n) * kind->size;
    collect_for(L, bytes, stored_bytes(a));
    void* data = mem::realloc_aligned_script(a->data, stored_bytes(a), bytes, 0, "REALLOC_ALIGNED");
    if (data == nullptr)
        return 0;  // the old storage and its count stay
    // The new elements are zeros, as those of a new array (and as cheap).
    if (n > a->count) {
        const UINT64 old_bytes = static_cast<UINT64>(a->count) * kind->size;
        mem_zero_block(static_cast<UINT8*>(data) + old_bytes, bytes - old_bytes);
    }
    a->data = data;
    a->capacity = n;
    a->count = n;
    return 0;
}

int array_clear(lua_State* L)
{
    lua_array* a = check_array(L);
    const element_kind* kind = kind_of(a->element_type);
    if (a->data && a->count > 0)
        mem_zero_block(a->data, static_cast<UINT64>(a->count) * kind->size);
    return 0;
}

int array_fill(lua_State* L)
{
    const lua_context context{L, "qvklua::n_array::fill"};
    const int count = lua_check_count_range(context, 2, 4);
    lua_array* a = check_array(L);
    const double x = lua_tonumber(L, 2);
    lua_Integer first = count >= 3 ? lua_tointeger(L, 3) : 1;
    lua_Integer last = count >= 4 ? lua_tointeger(L, 4) : a->count;
    if (first < 2)
        first = 1;
    if (last > a->count)
        last = a->count;
    for (lua_Integer i = first; i <= last; i++)
        store(a, static_cast<INT32>(i - 1), x);
    return 0;
}

template <int KIND>
int array_new(lua_State* L)
{
    const INT32 n = count_at(L, 1, "qvklua::n_array::new");
    lua_array* a = static_cast<lua_array*>(lua_newuserdata(L, sizeof(lua_array)));
    a->element_type = element_kinds[KIND].gl_type;
    array_alloc(L, a, n);
    lua_getfield(L, LUA_REGISTRYINDEX, element_kinds[KIND].metatable);
    lua_setmetatable(L, -2);
    return 1;
}

const lua_binding array_functions[] = {
    {"__index", array_index, nullptr}, {"__newindex", array_newindex, nullptr},
    {"__len", array_len, nullptr},     {"__gc", array_free, nullptr},
    {"free", array_free, nullptr},     {"set", array_set, nullptr},
    {"resize", array_resize, nullptr}, {"clear", array_clear, nullptr},
    {"fill", array_fill, nullptr},
};

const lua_binding_fn constructors[] = {array_new<0>, array_new<1>, array_new<2>, array_new<3>,
                                       array_new<4>, array_new<5>, array_new<6>, array_new<7>};
static_assert(sizeof constructors / sizeof constructors[0] == ELEMENT_KIND_NB);

}  // namespace

const lua_array* lua_array_fp32_at(lua_State* L, int position)
{
    if (!is_array(L, position))
        return nullptr;
    const lua_array* a = static_cast<const lua_array*>(lua_touserdata(L, position));
    if (a->element_type != LUA_ARRAY_GL_FLOAT || (a->data == nullptr && a->count != 0))
        return nullptr;
    return a;
}

FLOAT32* lua_array_check_fp32(lua_State* L, int position, INT32* count)
{
    luaL_checktype(L, position, LUA_TUSERDATA);
    const lua_array* a = lua_array_fp32_at(L, position);
    if (a == nullptr)
        luaL_argerror(L, position, "array: got array with the wrong kind of data");
    if (count)
        *count = a->count;
    return static_cast<FLOAT32*>(a->data);
}

void* lua_array_data(lua_State* L, int position)
{
    luaL_checktype(L, position, LUA_TUSERDATA);
    if (!is_array(L, position))
        luaL_argerror(L, position, "array: got a userdata that is not an array");
    return static_cast<lua_array*>(lua_touserdata(L, position))->data;
}

void lua_register_n_array(lua_State* L)
{
    for (const element_kind& kind : element_kinds) {
        const lua_context context{L, kind.metatable};
        lua_registry_table(context, kind.metatable);
        lua_register_list(context, array_functions, static_cast<INT32>(std::size(array_functions)));
        lua_pop(L, 1);
    }
    lua_newtable(L);
    lua_setfield(L, -2, "array");
    lua_getfield(L, -1, "array");
    for (int i = 0; i < ELEMENT_KIND_NB; i++)
        lua_register_fn(lua_context{L, "qvklua::n_array"}, element_kinds[i].constructor, constructors[i]);
    lua_pop(L, 1);
}

void lua_array_plug()
{
    lua_registrar_set("array", lua_register_n_array);
}

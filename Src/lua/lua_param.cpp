// The global script table `param`: addressing (by reference, or by object
// and name), references, type queries, value reads and writes, limits,
// default, initial value, save flag and comment.
// View thread (the thread that runs Lua).
// Sections: addressing, references, types, objects, values, description,
// registration.
#include "lua/lua_param.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "base/o_str.h"
#include "base/print.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "object/obj_ref.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/params.h"

namespace {

// An object as the script's lines name it: its name, else its symbolic
// name, else its class label and number (and the file it was loaded from). The text lives until
// the next call: nothing to free when the error raised with it unwinds.
C_PCHAR object_words(const c_obj_ui* obj)
{
    static std::string words;
    if (obj == nullptr)
        return "(none)";
    if (obj->_name.len > 0)
        return obj->_name.c_str();
    if (obj->_name_symbo.len > 0)
        return obj->_name_symbo.c_str();
    words = obj->get_label();
    words += ' ';
    words += obj->make_info_str();
    return words.c_str();
}

constexpr INT32 TYPE_LAST = param_type::Group_closed;

// ---------------------------------------------------------------- addressing

// Form P at a position: the parameter of a reference, or a raised error.
c_param* resolve_ref(const lua_context& context, int position, bool nil_check)
{
    lua_State* L = context.L;
    if (nil_check && lua_isnil(L, position))
        lua_raise_error(context, "param ref is nil");
    return lua_check_param_ref(context, position);
}

// A parameter name at a position: nil raises, a number gives its text, any
// other value is refused.
C_PCHAR check_name(const lua_context& context, int position, size_t* length)
{
    const int type = lua_type(context.L, position);
    C_PCHAR name = lua_check_str(context, position, length);
    if (name == nullptr)
        lua_raise_error(context, "at position %d a param name can't be a %s", lua_arg_number(context.L, position),
                        lua_type_name(type));
    return name;
}

// The position of the object's parameter of that name, -1 when none has
// it. A name holding a NUL byte is no parameter's: its first part is not
// the whole name.
INT32 index_of_name(const c_obj_ui* obj, C_PCHAR name, size_t length)
{
    return std::strlen(name) == length ? obj->_params.get_index_by_name(name) : -1;
}

// The last lookups by object and name, direct-mapped on the object and the
// address of the script's string (a script passing the same name passes
// the same interned string, so a hit costs no hashing of the text).
struct name_hit {
    const c_obj_ui* obj = nullptr;
    C_PCHAR text = nullptr;
    size_t length = 0;
    c_param* param = nullptr;
};
constexpr size_t NAME_HITS = 64;
name_hit name_hits[NAME_HITS];

inline name_hit& hit_slot(const c_obj_ui* obj, C_PCHAR text)
{
    const size_t key = reinterpret_cast<size_t>(text) ^ (reinterpret_cast<size_t>(obj) >> 6);
    return name_hits[(key >> 4) % NAME_HITS];
}

// Two runs of n bytes are equal: short runs by two overlapping loads a
// side, never past either run's end.
inline bool same_bytes(const char* a, const char* b, size_t n)
{
    const auto word = [](const char* p, auto zero) {
        decltype(zero) v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    if (n >= 8 && n <= 16)
        return word(a, UINT64{}) == word(b, UINT64{}) && word(a + n - 8, UINT64{}) == word(b + n - 8, UINT64{});
    if (n >= 4 && n < 8)
        return word(a, UINT32{}) == word(b, UINT32{}) && word(a + n - 4, UINT32{}) == word(b + n - 4, UINT32{});
    return std::memcmp(a, b, n) == 0;
}

// The remembered parameter, or null when the entry is another lookup's or
// no longer true: it is used only while it is still one of that object's
// parameters under that name (the array may have been rebuilt or
// reordered, the string freed and its address taken by another text, the
// object deleted and another made in its place).
inline c_param* remembered(const name_hit& hit, const c_obj_ui* obj, C_PCHAR text, size_t length)
{
    if (hit.obj != obj || hit.text != text || hit.length != length)
        return nullptr;
    const c_params& params = obj->_params;
    c_param* p = hit.param;
    if (params.data == nullptr)
        return nullptr;
    // The remembered address must be one of the array's parameters, not
    // only inside it: an array rebuilt elsewhere (another object made where
    // a deleted one was) can hold the old address between two of its own.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(params.data);
    if (offset < sizeof(c_param) || offset > sizeof(c_param) * static_cast<size_t>(params.nb) ||
        offset % sizeof(c_param) != 0 || p->data == nullptr)
        return nullptr;
    const o_str& name = p->data->name;
    if (name.len < 0 || static_cast<size_t>(name.len) != length)
        return nullptr;
    // The same bytes (the usual case), else the same letters in another case.
    if (same_bytes(name.c_str(), text, length) || params.holds_named(p, text, length))
        return p;
    return nullptr;
}

// Form N: the object at 1, the name at 2.
c_param* resolve_name(const lua_context& context)
{
    c_obj_ui* obj = lua_check_obj(context, 1);
    size_t length = 0;
    C_PCHAR name = check_name(context, 2, &length);
    const INT32 index = index_of_name(obj, name, length);
    if (index < 0)
        lua_raise_error(context, "at position %d can't find param %.64s in object %.128s", 1, name,
                        object_words(obj));
    c_param* p = obj->_params.get_param(index);
    if (lua_type(context.L, 2) == LUA_TSTRING) {
        size_t length = 0;
        C_PCHAR text = lua_tolstring(context.L, 2, &length);
        hit_slot(obj, text) = {obj, text, length, p};
    }
    return p;
}

// The usual calls without a word of report: a live parameter's reference,
// or a live object's reference with a name string remembered for it. Null
// sends the caller to the checked forms, which find or report.
[[gnu::always_inline]] inline c_param* address_quick(lua_State* L, int p_count)
{
    const int count = lua_gettop(L);
    if ((count != p_count && count != p_count + 1) || lua_type(L, 1) != LUA_TNUMBER)
        return nullptr;
    const UINT64 ref = lua_ref_at(L, 1);
    if (count == p_count) {
        const UINT32 slot = param_ref_index(ref);
        return (ref >> REF_KIND_SHIFT) == REF_KIND_PARAM && slot < param_ref_table.size() ? param_ref_table[slot]
                                                                                           : nullptr;
    }
    // The object of that whole id only: the checked form reports the rest.
    if (!is_obj_ref_valid(ref))
        return nullptr;
    const c_obj_ui* obj = obj_from_ref(ref);
    if (obj == nullptr)
        return nullptr;
    // A number is turned into its text here as the checked form would.
    size_t length = 0;
    C_PCHAR text = lua_tolstring(L, 2, &length);
    return text ? remembered(hit_slot(obj, text), obj, text, length) : nullptr;
}

// The address forms: P (1 argument, 2 with a value) or N (2, 3 with a value).
[[gnu::always_inline]] inline c_param* address(const lua_context& context, bool with_value)
{
    const int p_count = with_value ? 2 : 1;
    if (c_param* p = address_quick(context.L, p_count))
        return p;
    const int count = lua_gettop(context.L);
    if (count == p_count)
        return resolve_ref(context, 1, true);
    if (count == p_count + 1)
        return resolve_name(context);
    lua_raise_error(context, "%d arguments instead of %d or %d.", count, p_count, p_count + 1);
}

// The parameters from p to the end of its object's array (at least 1).
INT32 params_from(const c_param* p, INT32 wanted)
{
    // One is always there (the most frequent call: no array walk).
    if (wanted <= 1)
        return 1;
    const c_param* header = p->get_header();
    const INT32 id = p->get_id();
    if (header == nullptr || id <= 0 || header->more == nullptr)
        return 1;
    const INT32 nb = static_cast<INT32>(header->more->get_link_count());
    const INT32 left = nb - id + 1;
    if (left < 1)
        return 1;
    return left < wanted ? left : wanted;
}

// The value as a double; the plain number types are read in place.
inline double value_of(const c_param* p)
{
    if (p->storage() && p->data) {
        switch (p->data->type & PARAM_TYPE_MASK) {
        case param_type::Fp32: return *static_cast<const FLOAT32*>(p->storage());
        case param_type::Double: return *static_cast<const double*>(p->storage());
        case param_type::Int32: return *static_cast<const INT32*>(p->storage());
        case param_type::UInt32: return *static_cast<const UINT32*>(p->storage());
        case param_type::Bool: return *static_cast<const UINT8*>(p->storage()) ? 1.0 : 0.0;
        default: break;
        }
    }
    return p->get_value_as_double();
}

bool type_is_number(UINT32 type)
{
    return (type >= param_type::Int8 && type <= param_type::Symbolic) ||
           (type >= param_type::Class_branch && type <= param_type::TimeCode);
}

bool type_is_text(UINT32 type)
{
    return type >= param_type::String && type <= param_type::Reference;
}

// A value as a 32-bit float: nil 0, boolean 1 or 0, else the Lua number.
FLOAT32 read_float(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_read_real(L, position));
}

// The text of a number or string value; "" for anything else.
C_PCHAR text_or_empty(lua_State* L, int position)
{
    const int type = lua_type(L, position);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return lua_tostring(L, position);
    return "";
}

o_str& scratch_text()
{
    thread_local o_str text;
    return text;
}

// ---------------------------------------------------------------- references

int is_ref_common(lua_State* L, const lua_context& context, bool report)
{
    lua_check_count(context, 1);
    bool valid = false;
    if (lua_type(L, 1) == LUA_TNUMBER) {
        const UINT64 ref = lua_ref_at(L, 1);
        valid = is_param_ref_valid(ref);
        if (!valid && report)
            lua_print_error(context, "%s is not a param ref", lua_number_as_given(L, 1, "").c_str());
    } else if (report) {
        lua_print_error(context, "param ref should be a number");
    }
    lua_pushboolean(L, valid);
    return 1;
}

int is_ref(lua_State* L)
{
    return is_ref_common(L, lua_context{L, "qvklua::n_param::is_ref"}, true);
}

int is_ref_no_error(lua_State* L)
{
    return is_ref_common(L, lua_context{L, "qvklua::n_param::is_ref_no_error"}, false);
}

// get_ref, get_index and their twins: object at -2, name at -1.
int lookup_common(lua_State* L, const lua_context& context, bool want_ref, bool raise)
{
    lua_check_count(context, 2);
    c_obj_ui* obj = lua_check_obj(context, -2);
    size_t length = 0;
    C_PCHAR name = check_name(context, -1, &length);
    const INT32 index = index_of_name(obj, name, length);
    if (index < 0) {
        if (raise)
            lua_raise_error(context, "can't find param %.64s in object %.128s", name, object_words(obj));
        return 0;
    }
    if (want_ref)
        lua_pushnumber(L, static_cast<lua_Number>(c_param::get_ref(obj->_params.get_param(index))));
    else
        lua_pushinteger(L, index);
    return 1;
}

int get_ref(lua_State* L)
{
    return lookup_common(L, lua_context{L, "qvklua::n_param::get_ref"}, true, true);
}
int get_ref_no_error(lua_State* L)
{
    return lookup_common(L, lua_context{L, "qvklua::n_param::get_ref_no_error"}, true, false);
}
int get_index(lua_State* L)
{
    return lookup_common(L, lua_context{L, "qvklua::n_param::get_index"}, false, true);
}
int get_index_no_error(lua_State* L)
{
    return lookup_common(L, lua_context{L, "qvklua::n_param::get_index_no_error"}, false, false);
}

int get_nb(lua_State* L)
{
    const lua_context context{L, "qvklua::n_param::get_nb"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    lua_pushinteger(L, obj->_params.nb);
    return 1;
}

// The names of the object's parameters in row order, a table from 1.
int get_names(lua_State* L)
{
    const lua_context context{L, "qvklua::n_param::get_names"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    lua_newtable(L);
    for (INT32 i = 0; i < obj->_params.nb; i++) {
        const c_param* p = obj->_params.get_param(i);
        lua_pushstring(L, p != nullptr && p->data != nullptr ? p->data->name.c_str() : "");
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// ---------------------------------------------------------------- types

int get_type(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::get_type"}, false);
    const UINT32 type = p->get_type();
    lua_pushstring(L, type > static_cast<UINT32>(TYPE_LAST) ? "unknown" : param_type_table[type].name_lower);
    return 1;
}

int is_type_real(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::is_type_real"}, false);
    lua_pushboolean(L, p->get_type() == param_type::Fp32 || p->get_type() == param_type::Double);
    return 1;
}

int is_type_bool(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::is_type_bool"}, false);
    lua_pushboolean(L, p->get_type() == param_type::Bool);
    return 1;
}

int is_type_number(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::is_type_number"}, false);
    lua_pushboolean(L, type_is_number(p->get_type()));
    return 1;
}

int is_type_text(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::is_type_text"}, false);
    lua_pushboolean(L, type_is_text(p->get_type()));
    return 1;
}

int get_name(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::get_name"}, false);
    lua_pushstring(L, p->get_name());
    return 1;
}

// ---------------------------------------------------------------- objects

int get_obj(lua_State* L)
{
    const lua_context context{L, "qvklua::n_param::get_obj"};
    c_param* p = address(context, false);
    c_obj_ui* obj = p->get_obj();
    if (obj == nullptr)
        lua_raise_error(context, "param %.128s don't belong to an object", p->get_name());
    lua_push_obj_ref(L, obj);
    return 1;
}

int get_obj_attached(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::get_obj_attached"}, false);
    c_obj_ui* obj = p->more ? p->more->get_attached_obj() : nullptr;
    if (obj == nullptr)
        return 0;
    lua_push_obj_ref(L, obj);
    return 1;
}

int do_action_open(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::do_action_open"}, false);
    lua_pushboolean(L, param_activate_service != nullptr && param_activate_service(p, param_action::Open));
    return 1;
}

// ---------------------------------------------------------------- values

void push_value(lua_State* L, const c_param* p)
{
    switch (p->get_type()) {
    case param_type::Int32:
    case param_type::Symbolic_negative:
    case param_type::Symbolic_zero:
    case param_type::Symbolic:
    case param_type::Class_branch: lua_pushnumber(L, p->get_value_as_int32()); break;
    case param_type::UInt32:
    case param_type::Bit32: lua_pushnumber(L, p->get_value_as_uint32()); break;
    case param_type::String:
    case param_type::File_name:
    case param_type::Dir_name:
    case param_type::Reference: {
        // A secret is read back masked, as everywhere outside its owner.
        const o_str* text = p->get_value_o_str();
        lua_pushstring(L, text && p->is_secret() && text->len > 0 ? PARAM_SECRET_MASK : text ? text->c_str() : "");
        break;
    }
    default: lua_pushnumber(L, p->get_value_as_double()); break;
    }
}

int get(lua_State* L)
{
    push_value(L, address(lua_context{L, "qvklua::n_param::get"}, false));
    return 1;
}

template <int N>
int get_real_n(lua_State* L)
{
    static const char* const names[8] = {
        "qvklua::n_param::get_real",   "qvklua::n_param::get_real_2", "qvklua::n_param::get_real_3",
        "qvklua::n_param::get_real_4", "qvklua::n_param::get_real_5", "qvklua::n_param::get_real_6",
        "qvklua::n_param::get_real_7", "qvklua::n_param::get_real_8"};
    c_param* p = address(lua_context{L, names[N - 1]}, false);
    if constexpr (N == 1) {
        lua_pushnumber(L, value_of(p));
        return 1;
    }
    // Never past the object's last parameter.
    const INT32 n = params_from(p, N);
    for (INT32 i = 0; i < n; i++)
        lua_pushnumber(L, value_of(p + i));
    return n;
}

int get_bool(lua_State* L)
{
    lua_pushboolean(L, address(lua_context{L, "qvklua::n_param::get_bool"}, false)->get_value_as_bool());
    return 1;
}

int get_int32(lua_State* L)
{
    lua_pushnumber(L, address(lua_context{L, "qvklua::n_param::get_int32"}, false)->get_value_as_int32());
    return 1;
}

int get_uint32(lua_State* L)
{
    lua_pushnumber(L, address(lua_context{L, "qvklua::n_param::get_uint32"}, false)->get_value_as_uint32());
    return 1;
}

// case_mode: 0 as is, 1 lower, 2 upper (ASCII letters only).
int get_str_common(lua_State* L, C_PCHAR name, int case_mode)
{
    c_param* p = address(lua_context{L, name}, false);
    o_str& text = scratch_text();
    p->get_value_as_str(text);
    char* c = text.len > 0 ? const_cast<char*>(text.c_str()) : nullptr;
    for (INT32 i = 0; c && i < text.len; i++) {
        if (case_mode == 1 && c[i] >= 'A' && c[i] <= 'Z')
            c[i] = static_cast<char>(c[i] - 'A' + 'a');
        else if (case_mode == 2 && c[i] >= 'a' && c[i] <= 'z')
            c[i] = static_cast<char>(c[i] - 'a' + 'A');
    }
    lua_pushlstring(L, text.len > 0 ? text.c_str() : "", text.len > 0 ? static_cast<size_t>(text.len) : 0);
    return 1;
}

int get_str(lua_State* L)
{
    return get_str_common(L, "qvklua::n_param::get_str", 0);
}
int get_str_lower(lua_State* L)
{
    return get_str_common(L, "qvklua::n_param::get_str_lower", 1);
}
int get_str_upper(lua_State* L)
{
    return get_str_common(L, "qvklua::n_param::get_str_upper", 2);
}

// The value at the top as the number a number row takes: a number, or a
// text that reads as one as Lua reads it ("1.5", " 2 "). Any other text or
// value raises, naming the row, which keeps its value.
double number_for_row(const lua_context& context, const c_param* p)
{
    lua_State* L = context.L;
    const int type = lua_type(L, -1);
    if (type == LUA_TNUMBER || (type == LUA_TSTRING && lua_isnumber(L, -1)))
        return lua_tonumber(L, -1);
    C_PCHAR object = object_words(p->get_obj());
    if (type == LUA_TSTRING)
        lua_raise_error(context, "the text \"%.64s\" is no number for param %.64s of object %.128s",
                        lua_tostring(L, -1), p->get_name(), object);
    lua_raise_error(context, "a %s is no number for param %.64s of object %.128s", lua_type_name(type),
                    p->get_name(), object);
}

// A text given to a symbolic or class row: one of its value names, else a
// number-text, which the row's own text reading takes (a symbolic or class
// row reports the unknown name, then reads the text as a decimal integer).
// Any other text raises, naming the row, the object and the text; the row
// keeps its value.
void set_named_value(const lua_context& context, c_param* p)
{
    C_PCHAR text = lua_tostring(context.L, -1);
    INT32 value = 0;
    if ((p->data && p->data->value_of_name(text, value)) || lua_isnumber(context.L, -1)) {
        c_param::set_value_from_str(p, text);
        return;
    }
    lua_raise_error(context, "the text \"%.64s\" names no value of param %.64s of object %.128s", text,
                    p->get_name(), object_words(p->get_obj()));
}

int set(lua_State* L)
{
    const lua_context context{L, "qvklua::n_param::set"};
    c_param* p = address(context, true);
    const int type = lua_type(L, -1);
    switch (p->get_type()) {
    case param_type::Int32:
    case param_type::UInt32:
    case param_type::Bool:
    case param_type::Fp32:
    case param_type::Double:
    case param_type::Bit32:
    case param_type::TimeCode:
        if (type == LUA_TNIL)
            break;
        if (type == LUA_TBOOLEAN)
            p->set_value_num_from_bool(lua_toboolean(L, -1) != 0);
        else
            p->set_value_num_from_double(number_for_row(context, p));
        break;
    case param_type::Symbolic_negative:
    case param_type::Symbolic_zero:
    case param_type::Symbolic:
    case param_type::Class_branch:
        if (type == LUA_TNIL)
            break;
        if (type == LUA_TBOOLEAN)
            p->set_value_num_from_bool(lua_toboolean(L, -1) != 0);
        else if (type == LUA_TSTRING)
            set_named_value(context, p);
        else
            p->set_value_num_from_double(number_for_row(context, p));
        break;
    case param_type::String:
    case param_type::File_name:
    case param_type::Dir_name:
    case param_type::Reference:
        if (type == LUA_TNIL || type == LUA_TNONE)
            lua_raise_error(context, "at position %d nil where string needed", lua_arg_number(L, -1));
        p->set_value_str(text_or_empty(L, -1));
        break;
    default:
        // No text may go into the storage of another kind.
        p->report("qvklua::n_param::set", "unimplemented param type");
        break;
    }
    return 0;
}

template <int N>
int set_real_n(lua_State* L)
{
    static const char* const names[8] = {
        "qvklua::n_param::set_real",   "qvklua::n_param::set_real_2", "qvklua::n_param::set_real_3",
        "qvklua::n_param::set_real_4", "qvklua::n_param::set_real_5", "qvklua::n_param::set_real_6",
        "qvklua::n_param::set_real_7", "qvklua::n_param::set_real_8"};
    const lua_context context{L, names[N - 1]};
    c_param* p = resolve_ref(context, 1, false);
    // Never past the object's last parameter.
    const INT32 n = params_from(p, N);
    for (INT32 k = 0; k < n; k++) {
        const int position = k + 2;
        const int type = lua_type(L, position);
        const double x = lua_tonumber(L, position);
        if (type == LUA_TNUMBER || x != 0)
            p[k].set_value_num_from_double(x);
        else if (type != LUA_TNIL)
            lua_raise_error(context, "no number at position %d but a %s", position, lua_type_name(type));
    }
    return 0;
}

int flip(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::flip"}, false);
    const bool value = !p->get_value_as_bool();
    p->set_value_num_from_bool(value);
    lua_pushboolean(L, value);
    return 1;
}

// ---------------------------------------------------------------- description

enum class field_e { min, max, def, ina };

FLOAT32 field_of(const c_param* p, field_e field)
{
    if (p->data == nullptr)
        return 0;
    switch (field) {
    case field_e::min: return p->data->min;
    case field_e::max: return p->data->max;
    case field_e::def: return p->data->def;
    default: return p->data->ina;
    }
}

int get_field(lua_State* L, C_PCHAR name, field_e field)
{
    lua_pushnumber(L, field_of(address(lua_context{L, name}, false), field));
    return 1;
}

int set_field(lua_State* L, C_PCHAR name, field_e field)
{
    c_param* p = address(lua_context{L, name}, true);
    const FLOAT32 v = read_float(L, -1);
    if (std::isnan(v) || (p->data && field_of(p, field) == v))
        return 0;
    switch (field) {
    case field_e::min: p->set_min(v); break;
    case field_e::max: p->set_max(v); break;
    case field_e::def: p->set_def(v); break;
    default: p->set_ina(v); break;
    }
    return 0;
}

int get_min(lua_State* L)
{
    return get_field(L, "qvklua::n_param::get_min", field_e::min);
}
int get_max(lua_State* L)
{
    return get_field(L, "qvklua::n_param::get_max", field_e::max);
}
int get_def(lua_State* L)
{
    return get_field(L, "qvklua::n_param::get_def", field_e::def);
}
int get_ina(lua_State* L)
{
    return get_field(L, "qvklua::n_param::get_ina", field_e::ina);
}
int set_min(lua_State* L)
{
    return set_field(L, "qvklua::n_param::set_min", field_e::min);
}
int set_max(lua_State* L)
{
    return set_field(L, "qvklua::n_param::set_max", field_e::max);
}
int set_def(lua_State* L)
{
    return set_field(L, "qvklua::n_param::set_def", field_e::def);
}
int set_ina(lua_State* L)
{
    return set_field(L, "qvklua::n_param::set_ina", field_e::ina);
}

int is_save(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::is_save"}, false);
    lua_pushboolean(L, p->data && !(p->data->type & PARAM_TYPE_NOT_SAVED));
    return 1;
}

int set_save(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::set_save"}, true);
    bool saved = false;
    if (lua_type(L, -1) == LUA_TBOOLEAN) {
        saved = lua_toboolean(L, -1) != 0;
    } else {
        const FLOAT32 v = static_cast<FLOAT32>(lua_tonumber(L, -1));
        saved = !std::isnan(v) && v != 0.0f;
    }
    p->set_saved(saved);
    return 0;
}

int get_comment(lua_State* L)
{
    c_param* p = address(lua_context{L, "qvklua::n_param::get_comment"}, false);
    C_PCHAR comment = p->get_comment();
    lua_pushstring(L, comment ? comment : "");
    return 1;
}

int set_comment(lua_State* L)
{
    const lua_context context{L, "qvklua::n_param::set_comment"};
    static const int counts[3] = {1, 2, 3};
    const int count = lua_check_count_choice(context, counts, 3);
    if (lua_isnil(L, 1))
        lua_raise_error(context, "param ref is nil");
    c_param* p = nullptr;
    int comment_position = 2;
    if (lua_type(L, 1) == LUA_TNUMBER && is_param_ref_valid(lua_ref_at(L, 1))) {
        p = param_from_ref(lua_ref_at(L, 1));
    } else {
        // Only recorded: the arguments are read as object and name instead.
        param_from_ref(lua_ref_at(L, 1));
        p = resolve_name(context);
        comment_position = 3;
    }
    const int type = comment_position <= count ? lua_type(L, comment_position) : LUA_TNONE;
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        p->set_comment(lua_tostring(L, comment_position));
    else
        p->set_comment(nullptr);
    return 0;
}

const lua_binding bindings[] = {
    {"is_ref", is_ref, nullptr},
    {"is_ref_no_error", is_ref_no_error, nullptr},
    {"get_ref", get_ref, nullptr},
    {"get_ref_no_error", get_ref_no_error, nullptr},
    {"get_index", get_index, nullptr},
    {"get_index_no_error", get_index_no_error, nullptr},
    {"get_nb", get_nb, nullptr},
    {"get_names", get_names, nullptr},
    {"get_type", get_type, nullptr},
    {"is_type_real", is_type_real, nullptr},
    {"is_type_bool", is_type_bool, nullptr},
    {"is_type_number", is_type_number, nullptr},
    {"is_type_text", is_type_text, nullptr},
    {"get_comment", get_comment, nullptr},
    {"set_comment", set_comment, nullptr},
    {"set", set, nullptr},
    {"set_real", set_real_n<1>, nullptr},
    {"set_real_2", set_real_n<2>, nullptr},
    {"set_real_3", set_real_n<3>, nullptr},
    {"set_real_4", set_real_n<4>, nullptr},
    {"set_real_5", set_real_n<5>, nullptr},
    {"set_real_6", set_real_n<6>, nullptr},
    {"set_real_7", set_real_n<7>, nullptr},
    {"set_real_8", set_real_n<8>, nullptr},
    {"get", get, nullptr},
    {"get_real", get_real_n<1>, nullptr},
    {"get_real_2", get_real_n<2>, nullptr},
    {"get_real_3", get_real_n<3>, nullptr},
    {"get_real_4", get_real_n<4>, nullptr},
    {"get_real_5", get_real_n<5>, nullptr},
    {"get_real_6", get_real_n<6>, nullptr},
    {"get_real_7", get_real_n<7>, nullptr},
    {"get_real_8", get_real_n<8>, nullptr},
    {"flip", flip, nullptr},
    {"get_bool", get_bool, nullptr},
    {"get_int32", get_int32, nullptr},
    {"get_uint32", get_uint32, nullptr},
    {"get_str", get_str, nullptr},
    {"get_str_lower", get_str_lower, nullptr},
    {"get_str_upper", get_str_upper, nullptr},
    {"get_min", get_min, nullptr},
    {"get_max", get_max, nullptr},
    {"get_def", get_def, nullptr},
    {"get_ina", get_ina, nullptr},
    {"get_name", get_name, nullptr},
    {"set_min", set_min, nullptr},
    {"set_max", set_max, nullptr},
    {"set_def", set_def, nullptr},
    {"set_ina", set_ina, nullptr},
    {"is_save", is_save, nullptr},
    {"set_save", set_save, nullptr},
    {"get_obj", get_obj, nullptr},
    {"get_obj_attached", get_obj_attached, nullptr},
    {"do_action_open", do_action_open, nullptr},
};
static_assert(std::size(bindings) == 54);

}  // namespace

namespace qvklua::n_param {

void register_all(lua_State* L)
{
    lua_register_global_table(L, "param", bindings, static_cast<INT32>(std::size(bindings)));
}

}  // namespace qvklua::n_param

void lua_param_plug()
{
    lua_registrar_set("param", qvklua::n_param::register_all);
}

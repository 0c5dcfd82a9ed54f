// The binding protocol: the binding context, the argument checks and their
// messages, the reading of script values and objects, the binding errors and
// the table readers. View thread only (the thread that runs Lua).
#include "lua/lua_check.h"

#include <lua.hpp>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/print.h"
#include "base/print_repeat.h"
#include "object/factory.h"
#include "object/obj_ref.h"
#include "object/obj_ui.h"

UINT32 ref_obj_nb = 0;

namespace {

// The rotating script prefix, shared with the error report.
const char* const lua_prefixes[3] = {"# LUA   ", "# LUA - ", "# LUA | "};
int lua_prefix_position = 0;

// Stack room used by the table readers before they pop.
constexpr int TABLE_READ_BATCH = 4096;

void format_message(char* buffer, C_PCHAR format, va_list args)
{
    std::vsnprintf(buffer, LUA_MESSAGE_SIZE, format ? format : "", args);
    buffer[LUA_MESSAGE_SIZE - 1] = 0;
}

// nil 0, boolean 1 or 0, else the number conversion.
double read_loose_number(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNIL:
    case LUA_TNONE:
        return 0.0;
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? 1.0 : 0.0;
    default:
        return lua_tonumber(L, index);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Messages

void lua_raise_error(const lua_context& context, C_PCHAR format, ...)
{
    char buffer[LUA_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    format_message(buffer, format, args);
    va_end(args);
    lua_State* L = context.L;
    luaL_where(L, 1);
    lua_pushstring(L, buffer);
    lua_concat(L, 2);
    lua_error(L);
    __builtin_unreachable();
}

c_print_repeat& lua_error_repeat()
{
    static c_print_repeat rule;
    return rule;
}

std::string lua_script_site(lua_State* L)
{
    if (L == nullptr)
        return std::string();
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); level++) {
        if (lua_getinfo(L, "Sl", &ar) == 0 || ar.currentline < 1)
            continue;
        return std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
    }
    return std::string();
}

namespace {

void tell_print_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

void lua_print_error(const lua_context& context, C_PCHAR format, ...)
{
    char buffer[LUA_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    format_message(buffer, format, args);
    va_end(args);
    // A repeat is the same message (its numbers aside) of the same function
    // from the same script line: two calls of one line saying two things
    // say both.
    std::string site = context.name ? context.name : "";
    site += '|';
    site += lua_script_site(context.L);
    site += '|';
    site += c_print_repeat::form_of(buffer);
    char line[LUA_MESSAGE_SIZE * 2 + 16];
    const bool named = context.name && context.name[0];
    if (named) {
        const size_t length = std::strlen(context.name);
        C_PCHAR shown = length > 3 ? context.name + 3 : "";
        std::snprintf(line, sizeof line, "%.200s() : %.200s", shown, buffer);
    }
    // The count line names the line it counts (its start, as the print
    // layer's own count lines do), not the site.
    if (!named)
        std::snprintf(line, sizeof line, "%s: %.200s", lua_print_prefix_following(), buffer);
    if (!lua_error_repeat().admit(site, tell_print_repeats, line))
        return;
    if (!named)
        lua_print_prefix_next();
    ::print_error("%s", line);
}

C_PCHAR lua_type_name(int type)
{
    switch (type) {
    case LUA_TNIL:
        return "Nil";
    case LUA_TBOOLEAN:
        return "Boolean";
    case LUA_TLIGHTUSERDATA:
        return "LightUserData";
    case LUA_TNUMBER:
        return "Number";
    case LUA_TSTRING:
        return "String";
    case LUA_TTABLE:
        return "Table";
    case LUA_TFUNCTION:
        return "Function";
    case LUA_TUSERDATA:
        return "UserData";
    case LUA_TTHREAD:
        return "Thread";
    default:
        return "None";
    }
}

C_PCHAR lua_print_prefix_following()
{
    return lua_prefixes[(lua_prefix_position + 1) % 3];
}

C_PCHAR lua_print_prefix_next()
{
    lua_prefix_position = (lua_prefix_position + 1) % 3;
    return lua_prefixes[lua_prefix_position];
}

// ---------------------------------------------------------------------------
// Argument count

int lua_check_count(const lua_context& context, int expected)
{
    const int count = lua_gettop(context.L);
    if (count != expected)
        lua_raise_error(context, "not the right arguments number : %d instead of %d.", count, expected);
    return count;
}

int lua_check_count_range(const lua_context& context, int min, int max)
{
    const int count = lua_gettop(context.L);
    if (count < min)
        lua_raise_error(context, "not enough arguments : %d instead of %d at least.", count, min);
    if (max >= 0 && count > max)
        lua_raise_error(context, "too many arguments : %d instead of %d.", count, max);
    return count;
}

int lua_check_count_choice(const lua_context& context, const int* counts, int n)
{
    const int count = lua_gettop(context.L);
    int used = 0;
    while (used < n && used < 4 && counts[used] >= 0) {
        if (counts[used] == count)
            return count;
        used++;
    }
    switch (used) {
    case 0:
        return count;
    case 1:
        lua_raise_error(context, "%d arguments instead of %d.", count, counts[0]);
    case 2:
        lua_raise_error(context, "%d arguments instead of %d or %d.", count, counts[0], counts[1]);
    case 3:
        lua_raise_error(context, "%d arguments instead of %d or %d or %d.", count, counts[0], counts[1], counts[2]);
    default:
        lua_raise_error(context, "%d arguments instead of %d or %d or %d or %d.", count, counts[0], counts[1],
                        counts[2], counts[3]);
    }
}

int lua_check_count_multiple(const lua_context& context, int multiple)
{
    const int count = lua_gettop(context.L);
    if (multiple > 0 && count % multiple != 0)
        lua_raise_error(context, "%d arguments instead of a multiple of %d.", count, multiple);
    return count;
}

// ---------------------------------------------------------------------------
// Values

namespace {

// What a number that has no integer value is called in the readers' error
// lines; null for a finite number or a value that is not a number.
C_PCHAR non_finite_name(lua_State* L, int position)
{
    if (!lua_isnumber(L, position))
        return nullptr;
    const lua_Number number = lua_tonumber(L, position);
    if (std::isnan(number))
        return "NaN";
    if (std::isinf(number))
        return "Infinity";
    return nullptr;
}

// How an integer reader words its refusals: the scripts' own ("at position
// %d no number but a %s") or the parameter table's ("no number at position
// %d but a %s").
enum class int_words { script, param };

[[noreturn]] void refuse_type(const lua_context& context, int_words words, int position, C_PCHAR name)
{
    if (words == int_words::param)
        lua_raise_error(context, "no number at position %d but a %s", position, name);
    lua_raise_error(context, "at position %d no number but a %s", position, name);
}

// A number that has an integer value but does not fit the argument: it is
// never cut to its low bits.
[[noreturn]] void refuse_range(const lua_context& context, int_words words, int position, double value, C_PCHAR range)
{
    if (words == int_words::param)
        lua_raise_error(context, "the number %.14g at position %d does not fit in %s", value, position, range);
    lua_raise_error(context, "at position %d the number %.14g does not fit in %s", position, value, range);
}

// The integer at the position, truncated toward zero, within [low, high]
// (bounds that doubles hold exactly): a value that is not a
// number (0 from a type other than number), a NaN and an infinity raise the
// type refusal, a number outside the range the range refusal.
INT64 check_int(const lua_context& context, int position, int_words words, double low, double high, C_PCHAR range)
{
    lua_State* L = context.L;
    position = lua_arg_number(L, position);
    // A NaN or an infinity has no integer value: it would read as 0 or as
    // the lowest integer.
    if (C_PCHAR name = non_finite_name(L, position))
        refuse_type(context, words, position, name);
    const int type = lua_type(L, position);
    if (!lua_isnumber(L, position))
        refuse_type(context, words, position, lua_type_name(type));
    // The library's conversion truncates too, but past 64 bits its result
    // is undefined and past 32 bits the casts below would keep the low bits.
    const double value = std::trunc(static_cast<double>(lua_tonumber(L, position)));
    if (value == 0 && type != LUA_TNUMBER)
        refuse_type(context, words, position, lua_type_name(type));
    if (!(value >= low && value <= high))
        refuse_range(context, words, position, value, range);
    return static_cast<INT64>(value);
}

// The 64-bit range as doubles: -2^63 and the largest double below 2^63.
constexpr double INT64_LOW = -9223372036854775808.0;
constexpr double INT64_HIGH = 9223372036854774784.0;

}  // namespace

INT32 lua_check_int(const lua_context& context, int position)
{
    return static_cast<INT32>(check_int(context, position, int_words::script, INT32_MIN, INT32_MAX, "32 bits"));
}

INT32 lua_check_int_param(const lua_context& context, int position)
{
    return static_cast<INT32>(check_int(context, position, int_words::param, INT32_MIN, INT32_MAX, "32 bits"));
}

UINT32 lua_check_uint32(const lua_context& context, int position)
{
    // A negative number stands for its two's complement (-1 for all bits).
    const INT64 value = check_int(context, position, int_words::script, INT32_MIN, UINT32_MAX, "32 bits");
    return static_cast<UINT32>(value);
}

INT64 lua_check_int64(const lua_context& context, int position)
{
    return check_int(context, position, int_words::script, INT64_LOW, INT64_HIGH, "64 bits");
}

INT32 lua_index_from_1(INT64 index_1, INT64 count)
{
    // A 0-based index fits 32 bits: at most 2^31 elements are indexed.
    const INT64 last = count < (INT64{1} << 31) ? count : (INT64{1} << 31);
    if (index_1 < 1 || index_1 > last)
        return -1;
    return static_cast<INT32>(index_1 - 1);
}

INT32 lua_index_from_1_wrap(INT64 index_1, INT64 count)
{
    if (count <= 0)
        return 0;
    const INT64 n = count < (INT64{1} << 31) ? count : (INT64{1} << 31);
    // index_1 % n first: index_1 - 1 cannot overflow then.
    const INT64 wrapped = (index_1 % n - 1 + n) % n;
    return static_cast<INT32>(wrapped);
}

INT32 lua_index_from_1_unchecked(INT32 index_1)
{
    return index_1 == INT32_MIN ? index_1 : index_1 - 1;
}

INT32 lua_arg_index(const lua_context& context, int position, INT64 count)
{
    return lua_index_from_1(lua_check_int(context, position), count);
}

double lua_read_real(lua_State* L, int position)
{
    return read_loose_number(L, position);
}

bool lua_read_bool(lua_State* L, int position)
{
    if (lua_type(L, position) == LUA_TBOOLEAN)
        return lua_toboolean(L, position) != 0;
    return static_cast<FLOAT32>(lua_tonumber(L, position)) != 0.0f;
}

int lua_arg_number(lua_State* L, int position)
{
    if (position >= 0 || position <= LUA_REGISTRYINDEX)
        return position;
    const int number = lua_gettop(L) + position + 1;
    return number >= 1 ? number : position;
}

C_PCHAR lua_check_str(const lua_context& context, int position, size_t* len)
{
    lua_State* L = context.L;
    position = lua_arg_number(L, position);
    // A position from the top past the first argument holds no value (the
    // library would read below the arguments).
    const bool below_first = position < 0 && position > LUA_REGISTRYINDEX;
    const int type = below_first ? LUA_TNONE : lua_type(L, position);
    if (type == LUA_TNIL || type == LUA_TNONE)
        lua_raise_error(context, "at position %d nil where string needed", position);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        if (len)
            *len = 0;
        return nullptr;
    }
    return lua_tolstring(L, position, len);
}

// ---------------------------------------------------------------------------
// Objects

UINT64 lua_ref_at(lua_State* L, int position)
{
    const double value = std::trunc(static_cast<double>(lua_tonumber(L, position)));
    if (!(value >= 0 && value <= 9007199254740992.0))
        return ~0ull;
    return static_cast<UINT64>(value);
}

std::string lua_number_as_given(lua_State* L, int position, C_PCHAR hex_prefix)
{
    const double value = static_cast<double>(lua_tonumber(L, position));
    char text[64];
    // An integer below 2^64 in full (its magnitude fits the cast).
    if (value == std::trunc(value) && std::fabs(value) < 18446744073709551616.0) {
        const bool negative = value < 0;
        const unsigned long long magnitude = static_cast<unsigned long long>(std::fabs(value));
        if (hex_prefix)
            std::snprintf(text, sizeof text, "%s%s%llx", negative ? "-" : "", hex_prefix, magnitude);
        else
            std::snprintf(text, sizeof text, "%s%llu", negative ? "-" : "", magnitude);
    } else {
        // A NaN without its sign bit (0/0 makes a negative one).
        std::snprintf(text, sizeof text, "%.17g", std::isnan(value) ? std::fabs(value) : value);
    }
    return text;
}

c_obj_ui* lua_check_obj(const lua_context& context, int position)
{
    lua_State* L = context.L;
    position = lua_arg_number(L, position);
    const int type = lua_type(L, position);
    if (type == LUA_TNUMBER) {
        const UINT64 ref = lua_ref_at(L, position);
        c_obj_ui* obj = obj_from_ref(ref);
        if (obj == nullptr)
            lua_raise_error(context, "ref %s -> %.128s", lua_number_as_given(L, position, "0x").c_str(),
                            lua_ref_error_get());
        return obj;
    }
    if (type == LUA_TNIL || type == LUA_TNONE)
        lua_raise_error(context, "at position %d got a NIL: not a reference number or a name of object", position);
    if (type != LUA_TSTRING)
        lua_raise_error(context, "at position %d this is a lua_%.32s, not a reference number or a name of object",
                        position, lua_type_name(type));
    size_t length = 0;
    C_PCHAR name = lua_tolstring(L, position, &length);
    if (length == 0)
        lua_raise_error(context, "at position %d can't find object with an empty string.", position);
    // A name holding a NUL byte is no object's: its first part is not the
    // whole name.
    c_obj_ui* obj = std::strlen(name) == length ? obj_find_by_name(name) : nullptr;
    if (obj == nullptr)
        lua_raise_error(context, "at position %d can't find object with ref or name \"%.128s\".", position, name);
    return obj;
}

c_obj_ui* lua_check_obj_optional(const lua_context& context, int position)
{
    lua_State* L = context.L;
    position = lua_arg_number(L, position);
    const int type = lua_type(L, position);
    if (type == LUA_TNUMBER)
        return lua_check_obj(context, position);
    if (type != LUA_TSTRING)
        return nullptr;
    size_t length = 0;
    C_PCHAR name = lua_tolstring(L, position, &length);
    // An empty name would pick whichever object has no symbolic name; one
    // holding a NUL byte is no object's.
    c_obj_ui* obj = name[0] && std::strlen(name) == length ? obj_find_by_name(name) : nullptr;
    if (obj == nullptr)
        lua_raise_error(context, "at position %d can't find object with ref or name \"%.128s\" .", position, name);
    return obj;
}

c_param* lua_check_param_ref(const lua_context& context, int position)
{
    lua_State* L = context.L;
    position = lua_arg_number(L, position);
    c_param* p = param_from_ref(lua_ref_at(L, position));
    if (p == nullptr)
        lua_raise_error(context, "ref %s -> %.128s", lua_number_as_given(L, position, "0x").c_str(),
                        lua_ref_error_get());
    return p;
}

c_obj_ui* lua_check_obj_class(const lua_context& context, int position, c_factory_base* factory)
{
    position = lua_arg_number(context.L, position);
    c_obj_ui* obj = lua_check_obj(context, position);
    if (obj->_factory != factory)
        lua_raise_error(context, "at position %d object is not from class %.64s but of class %.64s", position,
                        factory ? factory->class_name.c_str() : "", obj->get_class_name());
    return obj;
}

bool lua_obj_is_derived_from(const c_obj_ui* obj, C_PCHAR base_name)
{
    if (obj == nullptr || obj->_factory == nullptr || base_name == nullptr)
        return false;
    for (const c_factory_base* f = obj->_factory->super; f; f = f->super)
        if (strcasecmp(f->class_name.c_str(), base_name) == 0)
            return true;
    return false;
}

c_obj_ui* lua_check_obj_derived(const lua_context& context, int position, C_PCHAR base_name)
{
    position = lua_arg_number(context.L, position);
    c_obj_ui* obj = lua_check_obj(context, position);
    if (!lua_obj_is_derived_from(obj, base_name))
        lua_raise_error(context, "at position %d object of class %.64s is not derived from class %.64s.", position,
                        obj->get_class_name(), base_name ? base_name : "");
    return obj;
}

void lua_push_obj_ref(lua_State* L, c_obj_ui* obj)
{
    if (obj == nullptr) {
        lua_pushnil(L);
        return;
    }
    const INT32 marked_before = c_obj_ui::nb_ref_marked;
    bool retired = false;
    const UINT64 ref = c_obj_ui::get_obj_ref(obj, &retired);
    // A retired object (deleted inside a step still running) is gone for
    // scripts.
    if (retired) {
        lua_pushnil(L);
        return;
    }
    if (c_obj_ui::nb_ref_marked > marked_before)
        ref_obj_nb++;
    lua_pushnumber(L, static_cast<lua_Number>(ref));
}

// ---------------------------------------------------------------------------
// Table readers

void lua_table_to_floats_from(const lua_context& context, FLOAT32* out, INT32 n, INT32 start)
{
    lua_State* L = context.L;
    int pushed = 0;
    for (INT32 i = 0; i < n; i++) {
        lua_rawgeti(L, 1, start + i + 1);
        out[i] = static_cast<FLOAT32>(lua_tonumber(L, -1));
        if (++pushed == TABLE_READ_BATCH) {
            lua_pop(L, pushed);
            pushed = 0;
        }
    }
    if (pushed)
        lua_pop(L, pushed);
}

void lua_table_to_floats(const lua_context& context, FLOAT32* out, INT32 n)
{
    lua_table_to_floats_from(context, out, n, 0);
}

void lua_table_to_xyz(const lua_context& context, FLOAT32* point)
{
    lua_State* L = context.L;
    for (int i = 0; i < 3; i++) {
        lua_rawgeti(L, 1, i + 1);
        point[i] = static_cast<FLOAT32>(read_loose_number(L, -1));
    }
    lua_pop(L, 3);
}

void lua_table_to_rgba(const lua_context& context, FLOAT32* color, int position)
{
    lua_State* L = context.L;
    for (int i = 0; i < 4; i++) {
        // Each value pushed moves a negative position one further down.
        const int table = position < 0 ? position - i : position;
        lua_rawgeti(L, table, i + 1);
        color[i] = static_cast<FLOAT32>(read_loose_number(L, -1));
    }
    lua_pop(L, 4);
}

void lua_table_to_normals_x3(const lua_context& context, FLOAT32* out, INT32 n)
{
    lua_State* L = context.L;
    int pushed = 0;
    for (INT32 k = 0; k < n; k++) {
        FLOAT32 normal[3];
        for (int c = 0; c < 3; c++) {
            lua_rawgeti(L, 1, 3 * k + c + 1);
            normal[c] = static_cast<FLOAT32>(lua_tonumber(L, -1));
            if (++pushed == TABLE_READ_BATCH) {
                lua_pop(L, pushed);
                pushed = 0;
            }
        }
        for (int v = 0; v < 3; v++)
            for (int c = 0; c < 3; c++)
                out[9 * k + 3 * v + c] = normal[c];
    }
    if (pushed)
        lua_pop(L, pushed);
}

#pragma once
// The protocol that every binding function follows: the binding context, the
// argument checks in their fixed order with their exact messages, the reading
// of script values as numbers, texts, booleans and objects, the object
// references handed back to scripts, the binding errors (raised or printed)
// and the readers of numbers out of Lua tables.
//
// Errors raised here unwind into the protected call that ran the script; a
// binding checks all its arguments before it changes anything.
#include <string>

#include "base/types.h"

struct lua_State;
class c_obj_ui;
class c_param;
class c_factory_base;

// A binding's state and its qualified name ("qvklua::n_os::quit",
// "qvklua::create", ...). The name may be null.
struct lua_context {
    lua_State* L;
    C_PCHAR name;
};

// ---------------------------------------------------------------------------
// Messages

// Room of a binding message: 254 characters and the NUL.
constexpr int LUA_MESSAGE_SIZE = 255;

// Formats the message (at most 254 characters) and raises it as a Lua error;
// Lua puts the calling script's chunk name and line in front. Never returns.
[[noreturn]] void lua_raise_error(const lua_context& context, C_PCHAR format, ...) QVK_PRINTF(2, 3);
// Formats the same way and prints one error line: "%.200s() : %.200s" with
// the qualified name less its first three characters, or "%s: %.200s" with
// the next script prefix when the context has no name. Returns. The lines
// follow the repeat rule (base/print_repeat.h) keyed by the function, the
// script line that called it and the message (its numbers aside): a
// per-frame call that fails every frame prints once, then "<line> (repeated
// %d times)" 1 s, 10 s, 60 s later, then every 10 minutes.
void lua_print_error(const lua_context& context, C_PCHAR format, ...) QVK_PRINTF(2, 3);
// The repeat rule of the script errors: the printed errors above and the
// error reports (lua_call.h) share it.
class c_print_repeat;
c_print_repeat& lua_error_repeat();
// "file:line" of the innermost script line running on the state ("" when
// no script runs).
std::string lua_script_site(lua_State* L);

// Name of a Lua type number: "Nil", "Boolean", ..., "None" for any other.
C_PCHAR lua_type_name(int type);

// The rotating script prefix ("# LUA   ", "# LUA - ", "# LUA | "): advances
// the shared position by one, then gives the text there.
C_PCHAR lua_print_prefix_next();
// The text the next lua_print_prefix_next gives, the position left as it is.
C_PCHAR lua_print_prefix_following();

// The last reference error (lua_ref_error_set, lua_ref_error_get) is kept by
// the reference layer: object/obj_ref.h.

// ---------------------------------------------------------------------------
// Argument count (each raises with the count first)

// "not the right arguments number : %d instead of %d."
int lua_check_count(const lua_context& context, int expected);
// "not enough arguments : %d instead of %d at least." /
// "too many arguments : %d instead of %d." (max < 0: no maximum)
int lua_check_count_range(const lua_context& context, int min, int max);
// "%d arguments instead of %d or %d." (and the forms with 3 and 4 choices);
// counts ends at the first negative entry, at most 4 entries.
int lua_check_count_choice(const lua_context& context, const int* counts, int n);
// "%d arguments instead of a multiple of %d." (2 or 3)
int lua_check_count_multiple(const lua_context& context, int multiple);

// ---------------------------------------------------------------------------
// Values at a stack position (negative positions allowed; an error line
// names the argument as the script counts it, from 1)

// The argument number of a stack position: a position from the top
// (negative) as its number from the bottom, 1 for the first argument. A
// pseudo-index, or a position below the first argument, is given back as
// it is.
int lua_arg_number(lua_State* L, int position);

// Integer: truncated toward zero; 0 from a value that is not of type number
// raises "at position %d no number but a %s", and so does a NaN ("NaN") or an
// infinity ("Infinity"), which have no integer value. A number past 32 bits
// raises "at position %d the number %.14g does not fit in 32 bits": it is
// never cut to its low bits.
INT32 lua_check_int(const lua_context& context, int position);
// The same for the parameter table's wording "no number at position %d but a
// %s" ("the number %.14g at position %d does not fit in 32 bits").
INT32 lua_check_int_param(const lua_context& context, int position);
// An unsigned 32-bit argument (ids whose top byte is a kind, GL bit masks and
// names): as lua_check_int, from -2^31 to 2^32 - 1, a negative number as its
// two's complement.
UINT32 lua_check_uint32(const lua_context& context, int position);
// A 64-bit argument (counts checked against their own limit afterwards): as
// lua_check_int with the 64-bit range ("does not fit in 64 bits").
INT64 lua_check_int64(const lua_context& context, int position);
// 1-based indices. Scripts count from 1; these turn a script's index into a
// 0-based one without overflow (the lowest 32-bit integer has no index
// before it) and against what it indexes.
// The 0-based index of `index_1` among `count` elements, -1 when it is
// outside 1 .. count (always -1 for a count of 0 or less).
INT32 lua_index_from_1(INT64 index_1, INT64 count);
// The 0-based index of `index_1` wrapped into 0 .. count - 1 (0 is the last
// element, -1 the one before); 0 for a count of 0 or less.
INT32 lua_index_from_1_wrap(INT64 index_1, INT64 count);
// index_1 - 1, for a callee that checks the 0-based index itself and names
// it in its refusal: the lowest integer, which has no number before it,
// stays as it is (and is refused as every negative index).
INT32 lua_index_from_1_unchecked(INT32 index_1);
// The integer argument at the position (read as lua_check_int: a value that
// is no integer of 32 bits raises) as a 0-based index among `count`
// elements; -1 when it is outside 1 .. count, for the binding's own answer
// (nothing, nil or its line).
INT32 lua_arg_index(const lua_context& context, int position, INT64 count);
// Real: nil 0, boolean 1 or 0, else the number conversion (0 when none).
double lua_read_real(lua_State* L, int position);
// Boolean: a boolean's value, else the number (single precision) is not 0.
bool lua_read_bool(lua_State* L, int position);
// String: nil (or no value, a position from the top past the first argument
// included) raises "at position %d nil where string needed"; a number gives
// its text; any other type gives null. len (optional) receives the length.
C_PCHAR lua_check_str(const lua_context& context, int position, size_t* len = nullptr);

// ---------------------------------------------------------------------------
// Objects

// Reference kinds (bits 24 to 31).
constexpr UINT32 LUA_REF_KIND_OBJ = 1;
constexpr UINT32 LUA_REF_KIND_PARAM = 2;
constexpr UINT32 LUA_REF_OBJ_BASE = 0x1000000;

// The reference a number at the position holds: its integer part when it
// lies in 0 .. 2^53 (every reference is below it, and a number there is
// exact), else all ones (no reference's kind), so that a number past that
// never stands for the reference in its low bits.
UINT64 lua_ref_at(lua_State* L, int position);
// The number at the position as the script gave it, for an error line that
// names it: an integer in full, in decimal or, with a `hex_prefix`, in
// hexadecimal after that prefix ("0x", or "" for none); any other number in
// decimal with all its digits. Never its low 32 bits only.
std::string lua_number_as_given(lua_State* L, int position, C_PCHAR hex_prefix = nullptr);

// An object argument: a reference number or a name (registry key, then the
// first object of that symbolic name). Raises on failure with the texts of
// the protocol; never gives null.
c_obj_ui* lua_check_obj(const lua_context& context, int position);
// An optional object argument given as a reference number (by the rule
// above) or as a name (registry key, then symbolic name; an empty name is
// none), raising "at position %d can't find object with ref or name
// \"%.128s\" ." when no object has it; null for any other value (nil, a
// boolean), which names no object.
c_obj_ui* lua_check_obj_optional(const lua_context& context, int position);
// A parameter reference at the position: a number whose kind is 2 and whose
// slot holds a parameter, else the reason is stored (lua_ref_error_set) and
// "ref 0x%x -> %.128s" is raised with the number as the script gave it.
c_param* lua_check_param_ref(const lua_context& context, int position);
// The same, then the object's class must be exactly that class.
c_obj_ui* lua_check_obj_class(const lua_context& context, int position, c_factory_base* factory);
// The same, then a super class of the object's class (its own class not
// compared) must have that registry name (no case).
c_obj_ui* lua_check_obj_derived(const lua_context& context, int position, C_PCHAR base_name);
// The derivation rule alone.
bool lua_obj_is_derived_from(const c_obj_ui* obj, C_PCHAR base_name);

// Pushes the object's reference for a script (nil for a null object); the
// first reference handed out for an object marks its header and counts it in
// ref_obj_nb. A bad pointer pushes 0 after its error lines.
void lua_push_obj_ref(lua_State* L, c_obj_ui* obj);
// Objects whose reference was handed to scripts.
extern UINT32 ref_obj_nb;

// ---------------------------------------------------------------------------
// Table readers: the table at stack position 1 unless given; each pops what
// it pushes and never holds more than 4096 values on the stack.

void lua_table_to_floats(const lua_context& context, FLOAT32* out, INT32 n);
void lua_table_to_floats_from(const lua_context& context, FLOAT32* out, INT32 n, INT32 start);
void lua_table_to_xyz(const lua_context& context, FLOAT32* point);
void lua_table_to_rgba(const lua_context& context, FLOAT32* color, int position);
// n normals from entries 1 .. 3n, each written three times (9 values each).
void lua_table_to_normals_x3(const lua_context& context, FLOAT32* out, INT32 n);

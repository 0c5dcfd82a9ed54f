// Calls into Lua by name: the hooks that scripts may define and the functions
// that scripts hand to objects. View thread only (lua_lock refuses any other).
#include <lua.hpp>

#include <cstring>

#include "base/o_str.h"
#include "base/print.h"
#include "lua/lua_call.h"
#include "lua/lua_check.h"
#include "lua/lua_master.h"
#include "lua/lua_state.h"
#include "lua/lua_wrap.h"

namespace {

// Longest segment of a dotted path.
constexpr size_t PATH_SEGMENT_MAX = 255;
// The reference that means "no function".
constexpr INT32 NO_REF = -2;

// path walks a dotted name from the globals, member looks in one global table, and global takes
// the name whole, dots included.
enum class find_kind { path, member, global };

// How one call function finds its function and names it in messages.
struct call_plan {
    C_PCHAR fn_name;   // the call function, in messages
    find_kind find;
    C_PCHAR where;     // path, table name or global name
    C_PCHAR member;    // member of the table (find_kind::member)
    c_obj_ui* obj;     // entry pushed on the wrapper stack
    // Results asked of the call; with 0 the return checks and the read step are skipped.
    int nresults;
};

// Resolvers, run protected so that a failing metamethod on the way only
// abandons the call.
int resolve_path(lua_State* L)
{
    // Points into the string at stack index 1, which stays there for the whole walk and so keeps
    // the pointer valid.
    const char* segment = lua_tostring(L, 1);
    bool first = true;
    for (;;) {
        const char* dot = std::strchr(segment, '.');
        const size_t n = dot ? static_cast<size_t>(dot - segment) : std::strlen(segment);
        // An overlong segment makes the path count as not found, without an error.
        if (n > PATH_SEGMENT_MAX) {
            lua_pushnil(L);
            return 1;
        }
        if (first) {
            lua_pushlstring(L, segment, n);
            // Not a raw access: a metamethod on the globals may run and raise, which the protected
            // call around the resolver catches.
            lua_gettable(L, LUA_GLOBALSINDEX);
            first = false;
        } else {
            // Only real tables are walked; a number or a userdata in the middle of the path ends
            // it as nil.
            if (!lua_istable(L, -1)) {
                lua_pushnil(L);
                return 1;
            }
            lua_pushlstring(L, segment, n);
            lua_gettable(L, -2);
            // Drops the parent table, leaving the value just found on top for the next turn or as
            // the result.
            lua_remove(L, -2);
        }
        // For "qvk.dialog_hook" the first turn finds qvk in the globals and the second dialog_hook
        // in it, where dot is null and the walk ends. A nil ends it earlier.
        if (lua_isnil(L, -1) || dot == nullptr)
            return 1;
        segment = dot + 1;
    }
}

// (table name, member) -> (table found, member value)
int resolve_member(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, lua_tostring(L, 1));
    // The flag lets put_fn tell a missing table, which it prints, from a missing member, which it
    // passes over. Both ways return two values, as run_resolver is asked for.
    if (!lua_istable(L, -1)) {
        lua_pushboolean(L, 0);
        lua_pushnil(L);
        return 2;
    }
    lua_getfield(L, -1, lua_tostring(L, 2));
    lua_pushboolean(L, 1);
    // Slides the flag under the value, giving the order (flag, value).
    lua_insert(L, -2);
    return 2;
}

int resolve_global(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, lua_tostring(L, 1));
    return 1;
}

// Runs a resolver; true with its nres results pushed, false with nothing
// (a lookup that raised says so in one line, naming the call function).
bool run_resolver(lua_State* L, C_PCHAR fn_name, lua_CFunction resolver, C_PCHAR a, C_PCHAR b, int nres)
{
    // Function first, then its arguments: lua_pcall takes them all off and leaves either nres
    // results or one error value.
    lua_pushcclosure(L, resolver, 0);
    lua_pushstring(L, a ? a : "");
    int nargs = 1;
    if (b) {
        lua_pushstring(L, b);
        nargs = 2;
    }
    if (lua_pcall(L, nargs, nres, 0) != 0) {
        // Null when the error value is neither a string nor a number, hence the substitute text
        // below.
        const char* message = lua_tostring(L, -1);
        print_error("%s() can't look up %s%s%s: %s", fn_name, a ? a : "", b ? "." : "", b ? b : "",
                    message ? message : "(an error without text)");
        // Only after the print, since message points into the value being removed.
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Puts the function on the stack; false (stack unchanged) when the call is
// abandoned.
bool put_fn(lua_State* L, const call_plan& plan, C_PCHAR table_message_name)
{
    switch (plan.find) {
    case find_kind::path:
        if (!run_resolver(L, plan.fn_name, resolve_path, plan.where, nullptr, 1))
            return false;
        // A name that is not defined abandons the call silently. Any other value passes, even one
        // that is no function: calling it then fails and is reported.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        return true;
    case find_kind::member:
        if (!run_resolver(L, plan.fn_name, resolve_member, plan.where, plan.member, 2))
            return false;
        // The flag is at -2 and the member at -1.
        if (!lua_toboolean(L, -2)) {
            print_error("%s() can't find table %s so neither member %s", table_message_name, plan.where,
                        plan.member);
            lua_pop(L, 2);
            return false;
        }
        // Removes the flag, so that only the function is added to the stack.
        lua_remove(L, -2);
        // A table without this member is the normal case of a hook the script did not define, so
        // nothing is printed.
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        return true;
    case find_kind::global:
        if (!run_resolver(L, plan.fn_name, resolve_global, plan.where, nullptr, 1))
            return false;
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        return true;
    }
    // Reached only with a find value outside the enumeration.
    return false;
}

// Called when a result was wanted and the first one is nil. Member calls are named as table and
// function, the others by where alone.
void print_no_return(const call_plan& plan)
{
    C_PCHAR prefix = lua_print_prefix_next();
    if (plan.find == find_kind::member) {
        if (plan.obj && plan.nresults == 1 && std::strcmp(plan.fn_name, "c_lua_wrap::do_fn_r_pass_ii") == 0)
            print_error("%s %s() %.s fn %s.%s() : no return value", prefix, plan.fn_name, plan.obj->get_label(),
                        plan.where, plan.member);
        else
            print_error("%s %s() fn %s.%s() : no return value", prefix, plan.fn_name, plan.where, plan.member);
    } else {
        print_error("%s %s() fn %s() : no return value", prefix, plan.fn_name, plan.where);
    }
}

// One call; true when it succeeded and (for calls with results) gave a
// first result that read() has taken.
// The caller's names are its own text (a module's row, a trax's name): the
// function called may free it (a ring marker that gives its ring another
// marker), so the call reports through copies it owns.
template <class Push, class Read>
bool call_lua(const call_plan& caller_plan, Push push_args, Read read)
{
    const o_str where(caller_plan.where);
    const o_str member(caller_plan.member);
    call_plan plan = caller_plan;
    // From here on only the copies are used, so the report after the call can still print the
    // names.
    plan.where = where.c_str();
    // A null member stays null rather than becoming an empty string.
    plan.member = caller_plan.member ? member.c_str() : nullptr;
    // Declared before the wrapper entry and the busy mark, so it is released after them: both end
    // while the state is still held.
    lua_lock hold;
    lua_State* L = hold.state();
    if (L == nullptr)
        return false;
    // Taken before the function is pushed: the call replaces function and arguments, so the first
    // result lands at top + 1.
    const int top = lua_gettop(L);
    // No cleanup is needed, as a false put_fn leaves the stack as it was.
    if (!put_fn(L, plan, "c_lua_wrap::put_table_fn_on_stack"))
        return false;
    // push_args must return exactly the number it pushed, since Lua finds the function below that
    // many arguments.
    const int nargs = push_args(L);
    const lua_context context{L, plan.fn_name};
    // The entry stays through the report, which names the running script.
    lua_wrap_stack_entry entry(plan.obj);
    // The hook may not delete the object it runs for from under this call.
    const c_obj_busy busy(plan.obj);
    const int status = lua_pcall_report(context, nargs, plan.nresults);
    if (status != 0) {
        // A global call is reported by the call function's name alone; the others also pass where
        // and member.
        if (plan.find == find_kind::global)
            lua_report_call_error(context, "PCALL", plan.fn_name, nullptr, nullptr);
        else
            lua_report_call_error(context, "PCALL", plan.fn_name, plan.where, plan.member);
        // Drops whatever the failed call left, so the caller's stack keeps its height.
        lua_settop(L, top);
        return false;
    }
    if (plan.nresults > 0) {
        // Lua pads the results up to nresults with nil, so a function that returns nothing shows
        // up as nil here. Only the first result is tested.
        if (lua_isnoneornil(L, top + 1)) {
            print_no_return(plan);
            lua_settop(L, top);
            return false;
        }
        // Has to come before the stack is cut back; the reader may go on to the later results, as
        // do_fn_fn_pass_i does.
        read(L, top + 1);
        if (lua_opt_verbose_return()) {
            if (plan.find == find_kind::member)
                lua_report_returned_arg(context, plan.where, plan.member);
            else
                lua_report_returned(context, plan.where);
        }
    }
    lua_settop(L, top);
    return true;
}

// Not Lua's own truth: the number 0 is false here, the string "1" is true, and a table or a text
// without a number is false.
bool read_bool(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TBOOLEAN)
        return lua_toboolean(L, index) != 0;
    return lua_tonumber(L, index) != 0.0;
}

// Fills the read parameter for calls with 0 results, for which call_lua never uses it.
void read_nothing(lua_State*, int) {}

}  // namespace

void c_lua_wrap::do_fn_pass_i(c_lua_wrap*, c_obj_ui* obj, C_PCHAR path, INT32 i)
{
    const call_plan plan{"c_lua_wrap::do_fn_pass_i", find_kind::path, path, nullptr, obj, 0};
    call_lua(
        plan,
        [i](lua_State* L) {
            lua_pushinteger(L, i);
            return 1;
        },
        read_nothing);
}

void c_lua_wrap::do_fn_pass_ii(C_PCHAR path, INT32 i, INT32 j)
{
    const call_plan plan{"c_lua_wrap::do_fn_pass_ii", find_kind::path, path, nullptr, nullptr, 0};
    call_lua(
        plan,
        [i, j](lua_State* L) {
            lua_pushinteger(L, i);
            lua_pushinteger(L, j);
            return 2;
        },
        read_nothing);
}

void c_lua_wrap::do_fn_pass_ii_in_table(c_obj_ui* obj, C_PCHAR member, INT32 i, INT32 j)
{
    // Messages name this call do_fn_pass_ii, the same as for the path version.
    const call_plan plan{"c_lua_wrap::do_fn_pass_ii", find_kind::member, "poid", member, obj, 0};
    call_lua(
        plan,
        [i, j](lua_State* L) {
            lua_pushinteger(L, i);
            lua_pushinteger(L, j);
            return 2;
        },
        read_nothing);
}

void c_lua_wrap::do_fn_pass_iirrr(c_obj_ui* obj, C_PCHAR member, INT32 i, INT32 j, const FLOAT32* point)
{
    const call_plan plan{"c_lua_wrap::do_fn_pass_iirrr", find_kind::member, "qvk", member, obj, 0};
    call_lua(
        plan,
        [i, j, point](lua_State* L) {
            lua_pushinteger(L, i);
            lua_pushinteger(L, j);
            // A null point sends three zeros, so the function gets five arguments in either case.
            for (int c = 0; c < 3; c++)
                lua_pushnumber(L, point ? point[c] : 0.0f);
            return 5;
        },
        read_nothing);
}

// Lua copies the text as it is pushed, before the function runs, so the function may free the
// caller's text without harm to its argument.
void c_lua_wrap::do_fn_pass_s(C_PCHAR path, C_PCHAR text)
{
    const call_plan plan{"c_lua_wrap::do_fn_pass_s", find_kind::path, path, nullptr, nullptr, 0};
    call_lua(
        plan,
        [text](lua_State* L) {
            lua_pushstring(L, text ? text : "");
            return 1;
        },
        read_nothing);
}

void c_lua_wrap::do_fn_pass_bb(bool b1, bool b2)
{
    // The target is fixed: qvk.hook_quit gets the two flags, and what it returns is discarded.
    const call_plan plan{"c_lua_wrap::do_fn_pass_bb", find_kind::member, "qvk", "hook_quit", nullptr, 0};
    call_lua(
        plan,
        [b1, b2](lua_State* L) {
            lua_pushboolean(L, b1);
            lua_pushboolean(L, b2);
            return 2;
        },
        read_nothing);
}

bool c_lua_wrap::do_fn_b_pass_iss(INT32 id, C_PCHAR s1, C_PCHAR s2)
{
    // Shares qvk.dialog_hook with the two functions below, which send "change_value" as the second
    // argument where this one sends s1.
    const call_plan plan{"c_lua_wrap::do_fn_b_pass_iss", find_kind::path, "qvk.dialog_hook", nullptr, nullptr, 1};
    // Stays false when the hook is missing, fails or returns nil, so the caller can't tell these
    // from a false answer.
    bool answer = false;
    call_lua(
        plan,
        [id, s1, s2](lua_State* L) {
            lua_pushinteger(L, id);
            lua_pushstring(L, s1 ? s1 : "");
            lua_pushstring(L, s2 ? s2 : "");
            return 3;
        },
        [&answer](lua_State* L, int index) { answer = read_bool(L, index); });
    return answer;
}

// Reports a changed value as a number with its fraction; do_fn_b_pass_isi does the same for an
// integer.
bool c_lua_wrap::do_fn_b_pass_isd(INT32 id, double d)
{
    const call_plan plan{"c_lua_wrap::do_fn_b_pass_isd", find_kind::path, "qvk.dialog_hook", nullptr, nullptr, 1};
    bool answer = false;
    call_lua(
        plan,
        [id, d](lua_State* L) {
            lua_pushinteger(L, id);
            lua_pushstring(L, "change_value");
            lua_pushnumber(L, d);
            return 3;
        },
        [&answer](lua_State* L, int index) { answer = read_bool(L, index); });
    return answer;
}

bool c_lua_wrap::do_fn_b_pass_isi(INT32 id, INT32 k)
{
    const call_plan plan{"c_lua_wrap::do_fn_b_pass_isi", find_kind::path, "qvk.dialog_hook", nullptr, nullptr, 1};
    bool answer = false;
    call_lua(
        plan,
        [id, k](lua_State* L) {
            lua_pushinteger(L, id);
            lua_pushstring(L, "change_value");
            lua_pushinteger(L, k);
            return 3;
        },
        [&answer](lua_State* L, int index) { answer = read_bool(L, index); });
    return answer;
}

bool c_lua_wrap::do_fn_b_pass_ssiiiii(C_PCHAR type_name, C_PCHAR sub_type_name, const INT32* values)
{
    const call_plan plan{"c_lua_wrap::do_fn_b_pass_ssiiiii", find_kind::member, "EVENT", "hook", nullptr, 1};
    bool answer = false;
    call_lua(
        plan,
        [type_name, sub_type_name, values](lua_State* L) {
            lua_pushstring(L, type_name ? type_name : "");
            lua_pushstring(L, sub_type_name ? sub_type_name : "");
            // values must hold five integers or be null, which sends five zeros; with the two
            // names that makes the seven arguments returned below.
            for (int v = 0; v < 5; v++)
                lua_pushinteger(L, values ? values[v] : 0);
            return 7;
        },
        [&answer](lua_State* L, int index) { answer = read_bool(L, index); });
    return answer;
}

FLOAT32 c_lua_wrap::do_fn_r_pass_ii(c_obj_ui* obj, INT32 i, INT32 j)
{
    const call_plan plan{"c_lua_wrap::do_fn_r_pass_ii", find_kind::member, "poid", "hook_is_repulse", obj, 1};
    // The answer without a hook, after an error or for a nil. A returned value that is no number
    // gives 0 instead.
    FLOAT32 answer = 1.0f;
    call_lua(
        plan,
        [i, j](lua_State* L) {
            lua_pushinteger(L, i);
            lua_pushinteger(L, j);
            return 2;
        },
        [&answer](lua_State* L, int index) { answer = static_cast<FLOAT32>(lua_tonumber(L, index)); });
    return answer;
}

bool c_lua_wrap::do_fn_fn_pass_i(C_PCHAR name, INT32 i, FLOAT32* out)
{
    const call_plan plan{"c_lua_wrap::do_fn_fn_pass_i", find_kind::global, name, nullptr, nullptr, 4};
    // Four results are requested, and any missing after the first read as 0: a function returning
    // 1, 2 gives (1, 2, 0, 0).
    FLOAT32 values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const bool done = call_lua(
        plan,
        [i](lua_State* L) {
            lua_pushinteger(L, i);
            return 1;
        },
        [&values](lua_State* L, int index) {
            for (int v = 0; v < 4; v++)
                values[v] = static_cast<FLOAT32>(lua_tonumber(L, index + v));
        });
    // out may be null when only success matters. On failure it is filled with zeros, so it never
    // keeps its old contents.
    if (out)
        for (int v = 0; v < 4; v++)
            out[v] = done ? values[v] : 0.0f;
    return done;
}

// Calls a function by registry reference, so no name is looked up per call. It does the steps of
// call_lua itself, without an object on the wrapper stack.
FLOAT32 c_lua_wrap::do_table_fn_central(INT32 reference, INT32 i, INT32 j)
{
    // Checked before the lock, so having no function costs next to nothing and gives the neutral
    // 1.
    if (reference == NO_REF)
        return 1.0f;
    lua_lock hold;
    lua_State* L = hold.state();
    if (L == nullptr)
        return 1.0f;
    const int top = lua_gettop(L);
    const lua_context context{L, "c_lua_wrap::do_table_fn_central"};
    // Pushes the function the reference holds; it comes from get_table_fn_as_ref and must not have
    // been released yet.
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    lua_pushinteger(L, i);
    lua_pushinteger(L, j);
    const int status = lua_pcall_report(context, 2, 1);
    // Kept when the call fails or returns nil, the same answer as with no function.
    FLOAT32 answer = 1.0f;
    if (status != 0) {
        lua_report_call_error(context, "PCALL", "c_lua_wrap::do_table_fn_central", nullptr, nullptr);
    } else if (lua_isnoneornil(L, top + 1)) {
        ::print_error("%s : no return value", lua_print_prefix_next());
    } else {
        answer = static_cast<FLOAT32>(lua_tonumber(L, top + 1));
        if (lua_opt_verbose_return())
            lua_report_returned(context, "c_lua_wrap::do_table_fn_central");
    }
    // One place clears the stack for all three outcomes.
    lua_settop(L, top);
    return answer;
}

// Looks up poid.hook_do_contact once and hands back a reference, which the caller owns and gives
// back through release_table_fn_ref.
INT32 c_lua_wrap::get_table_fn_as_ref()
{
    lua_lock hold;
    lua_State* L = hold.state();
    if (L == nullptr)
        return NO_REF;
    const int top = lua_gettop(L);
    const call_plan plan{"c_lua_wrap::get_table_fn_as_ref", find_kind::member, "poid", "hook_do_contact", nullptr,
                         0};
    if (!put_fn(L, plan, "c_lua_wrap::get_table_fn_as_ref"))
        return NO_REF;
    // Takes the function off the stack and stores it in the registry, which keeps it from being
    // collected. The reference stays with this function even if the script later assigns another
    // to the same name.
    const INT32 reference = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);
    return reference;
}

void c_lua_wrap::release_table_fn_ref(INT32 reference)
{
    // NO_REF has the value of Lua's LUA_NOREF, which stands for no stored value, so there is
    // nothing to free.
    if (reference == NO_REF)
        return;
    lua_lock hold;
    lua_State* L = hold.state();
    if (L != nullptr)
        luaL_unref(L, LUA_REGISTRYINDEX, reference);
}

bool lua_fn_exists(C_PCHAR path)
{
    lua_lock hold;
    lua_State* L = hold.state();
    if (L == nullptr || path == nullptr)
        return false;
    const int top = lua_gettop(L);
    const call_plan plan{"lua_fn_exists", find_kind::path, path, nullptr, nullptr, 0};
    // put_fn accepts any value that isn't nil for a path, so the type is tested here too. A table
    // callable through __call counts as no function.
    const bool found = put_fn(L, plan, "lua_fn_exists") && lua_isfunction(L, -1);
    // Clears the stack whether the lookup found something or not.
    lua_settop(L, top);
    return found;
}

// Nothing to forget: the functions here look names up anew on each call and keep no Lua value of
// their own, and references are held by those who asked for them.
void lua_hooks_forget_state() {}

bool lua_event_hook_enabled()
{
    // False as well while there is no master object.
    return g_lua_master && g_lua_master->hook_event;
}

// The module table's functions whose module classes are not in the program
// yet (tubes, curves and lines, grids): each checks its
// arguments and its module as its own rules say, and a module that lacks
// the operation gets the table's answer for it. Also the functions served
// by every module (user-interface interception, random emission point) and
// by the blob module. View thread (the script thread).
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/clock.h"
#include "bdd/bdd.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "bdd/point/bdd_blob.h"
#include "lua/lua_bdd.h"
#include "lua/lua_bdd_shared.h"

namespace {

using namespace qvklua::n_bdd;

// Answers script calls in two ways. Names listed in later_rows have no operation behind them:
// run_later checks the argument count and the module as the row says, then returns nothing,
// returns zeros or prints a message. The functions after that are written out by hand, and most of
// them forward to a module method. later_binding joins both sets, turning a short name into a
// function pointer; for a row, that pointer is a template instance carrying the row's index.
enum count_kind { EXACT, CHOICE, RANGE };
// Selects both where run_later finds the module and how the call ends. M_ZEROS, M_NOTHING and
// M_ANY_SILENT return from inside the switch; the other kinds fall through to print_no_operation
// and give the script no value.
enum module_kind {
    M_EXACT,          // module at 1 of exactly `cls`
    M_CUR,            // the Lua current module of exactly `cls`
    M_CUR_FIRST,      // the same, taken before the count is checked
    M_OPTIONAL,       // module at 1 with the larger count, else the Lua current module; exactly `cls`
    M_PRINT,          // module at 1 derived from "bdd"; the class message is printed
    M_ZEROS,          // module at 1 derived from "bdd"; `zeros` zeros are returned
    M_NOTHING,        // module at 1 derived from "bdd"; nothing is returned
    M_ANY_SILENT,     // module at 1 of any class; nothing is returned
};

// One row describes one function completely, so adding a name takes only a new row: the function
// array and the lookup follow the table's size. cls matters only for the kinds that require an
// exact class, and zeros only for M_ZEROS.
struct later_row {
    C_PCHAR name;  // the qualified name
    count_kind counts;
    int c[4];  // EXACT: c[0]; CHOICE: up to 4 (-1 ends); RANGE: min, max
    module_kind module;
    C_PCHAR cls;
    int zeros;
};

// Adjacent string literals are joined, so every row stores its full name. run_later uses that name
// for the error context, and later_binding tests the same 15-character prefix before comparing the
// rest.
#define B "qvklua::n_bdd::"
constexpr later_row later_rows[] = {
    {B "get_control_point", RANGE, {0, -1}, M_ANY_SILENT, nullptr, 0},
    {B "set_control_point", RANGE, {4, 6}, M_ANY_SILENT, nullptr, 0},
    {B "get_point_s", EXACT, {3}, M_ZEROS, nullptr, 3},
    {B "get_points_s", RANGE, {3, 5}, M_NOTHING, nullptr, 0},
    {B "get_tangent_s", EXACT, {3}, M_ZEROS, nullptr, 3},
    {B "get_point_tangent_s", EXACT, {3}, M_ZEROS, nullptr, 6},
    {B "coor_to_world", EXACT, {5}, M_ZEROS, nullptr, 3},
    {B "get_control_point_nb", EXACT, {2}, M_PRINT, nullptr, 0},
    {B "push_control_point_back", EXACT, {5}, M_PRINT, nullptr, 0},
    {B "push_control_point_back_len_max", EXACT, {6}, M_PRINT, nullptr, 0},
    {B "pop_control_point_front", EXACT, {2}, M_PRINT, nullptr, 0},
    {B "clear_control_points", EXACT, {2}, M_PRINT, nullptr, 0},
    {B "clear_datasets", EXACT, {1}, M_PRINT, nullptr, 0},
    {B "init_ring", CHOICE, {1, 2, -1, -1}, M_EXACT, "bdd_tube_path", 0},
    {B "get_ring_nb", EXACT, {1}, M_EXACT, "bdd_tube_path", 0},
    {B "get_ring_from_s", EXACT, {2}, M_EXACT, "bdd_tube_path", 0},
    {B "set_ring_center_offset", EXACT, {4}, M_EXACT, "bdd_tube_path", 0},
    {B "get_ring_center_offset", EXACT, {2}, M_EXACT, "bdd_tube_path", 0},
    {B "set_ring_radius", EXACT, {4}, M_EXACT, "bdd_tube_path", 0},
    {B "get_ring_radius", EXACT, {2}, M_EXACT, "bdd_tube_path", 0},
    {B "set_ring_angle_offset", EXACT, {3}, M_EXACT, "bdd_tube_path", 0},
    {B "set_ring_angle_range", EXACT, {3}, M_EXACT, "bdd_tube_path", 0},
    {B "set_ring_enabled", EXACT, {3}, M_EXACT, "bdd_tube_path", 0},
    {B "set_ring_marker", CHOICE, {2, 4, -1, -1}, M_EXACT, "bdd_tube_path", 0},
    {B "set_ring_texture", CHOICE, {2, 3, -1, -1}, M_EXACT, "bdd_tube_path", 0},
    {B "set_ring_uv", CHOICE, {4, 6, 8, -1}, M_EXACT, "bdd_tube_path", 0},
    {B "get_ring_center", EXACT, {2}, M_EXACT, "bdd_tube_path", 0},
    {B "get_ring_normal", EXACT, {2}, M_EXACT, "bdd_tube_path", 0},
};
#undef B
// Taken from the table itself, so later_fns and the search loop stay the same length as
// later_rows.
constexpr INT32 LATER_NB = (INT32)std::size(later_rows);

// Returns what the helper returns; M_OPTIONAL relies on this being the actual number of arguments.
int check_count(const lua_context& c, const later_row& r)
{
    switch (r.counts) {
    case EXACT:
        return lua_check_count(c, r.c[0]);
    case CHOICE:
        // All four entries are handed over, so shorter lists must be padded with -1, as in {1, 2,
        // -1, -1}.
        return lua_check_count_choice(c, r.c, 4);
    default:
        return lua_check_count_range(c, r.c[0], r.c[1]);
    }
}

// The module at 1 must be exactly of class cls.
c_obj_ui* exact_module(const lua_context& c, C_PCHAR cls)
{
    c_obj_ui* obj = lua_check_obj(c, 1);
    // Compares class names for equality, so an object of a derived class with another name is
    // refused too, unlike with module_derived.
    if (std::strcmp(obj->get_class_name(), cls) != 0)
        lua_raise_error(c, "at position %d object is not from class %.64s but of class %.64s", 1, cls,
                        obj->get_class_name());
    return obj;
}

// The order of the checks decides which error a script sees when several things are wrong: apart
// from M_CUR_FIRST, the count is tested before the module.
int run_later(lua_State* L, const later_row& r)
{
    const lua_context c{L, r.name};
    c_obj_ui* obj = nullptr;
    switch (r.module) {
    case M_CUR_FIRST:
        obj = lua_cur_of_class(c, r.cls);
        check_count(c, r);
        break;
    case M_CUR:
        check_count(c, r);
        obj = lua_cur_of_class(c, r.cls);
        break;
    case M_OPTIONAL:
        // The larger count means that a module was passed first. With counts {1, 2}, two arguments
        // take the module from position 1 and one argument takes the current module.
        obj = check_count(c, r) == r.c[1] ? exact_module(c, r.cls) : lua_cur_of_class(c, r.cls);
        break;
    case M_EXACT:
        check_count(c, r);
        obj = exact_module(c, r.cls);
        break;
    case M_ANY_SILENT:
        check_count(c, r);
        // Called only for its check that position 1 holds an object; the result is not needed.
        lua_check_obj(c, 1);
        return 0;
    case M_NOTHING:
        check_count(c, r);
        module_derived(c, 1);
        return 0;
    case M_ZEROS:
        check_count(c, r);
        module_derived(c, 1);
        // The number pushed and the number returned both come from the row: get_point_tangent_s
        // has 6, so a script can unpack a point and a tangent and finds zeros in both.
        for (int k = 0; k < r.zeros; ++k)
            lua_pushnumber(L, 0);
        return r.zeros;
    case M_PRINT:
        check_count(c, r);
        obj = module_derived(c, 1);
        break;
    }
    print_no_operation(c, obj);
    return 0;
}

// A binding is a plain function pointer with no room for a row number, so the index is a template
// argument and each row gets a function of its own.
template <INT32 I>
int later_fn(lua_State* L)
{
    return run_later(L, later_rows[I]);
}

template <INT32... I>
constexpr auto make_fns(std::integer_sequence<INT32, I...>)
{
    // The pack expands in index order, so element i runs row i: later_fns[13] is later_fn<13>,
    // which serves init_ring. later_binding depends on this match.
    return std::array<lua_binding_fn, sizeof...(I)>{later_fn<I>...};
}
// Built at compile time, which is possible because later_rows and LATER_NB are constexpr.
constexpr auto later_fns = make_fns(std::make_integer_sequence<INT32, LATER_NB>{});

// ------------------------------------------------------------ functions served now

#define CONTEXT(name) const lua_context c{L, "qvklua::n_bdd::" name}

int get_random_point_and_speed(lua_State* L)
{
    CONTEXT("get_random_point_and_speed");
    static const int counts[] = {1, 2};
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd* m = module_derived(c, 1);
    // The application's time by default, in single precision.
    const FLOAT32 time = n == 2 ? arg_float_or_bool(L, 2) : (FLOAT32)clock_time;
    FLOAT32 p[3] = {0, 0, 0}, s[3] = {0, 0, 0};
    m->get_random_point_and_speed(p, s, time);
    for (const FLOAT32 v : {p[0], p[1], p[2], s[0], s[1], s[2]})
        lua_pushnumber(L, v);
    return 6;
}

int clear_ui_intercept_all(lua_State* L)
{
    (void)L;
    // The copy keeps this reverse walk valid if set_ui_intercept alters the shared list.
    const std::vector<c_bdd*> list = c_bdd::g.edited_list;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)->set_ui_intercept(false);
    return 0;
}

int can_ui_intercept(lua_State* L)
{
    CONTEXT("can_ui_intercept");
    lua_check_count(c, 1);
    lua_pushboolean(L, module_derived(c, 1)->can_ui_intercept());
    return 1;
}

int set_ui_intercept(lua_State* L)
{
    CONTEXT("set_ui_intercept");
    lua_check_count(c, 2);
    c_bdd* m = module_derived(c, 1);
    // The pushed boolean is the module's reply, not an echo of argument 2.
    lua_pushboolean(L, m->set_ui_intercept(arg_flag(L, 2)));
    return 1;
}

int is_ui_intercept(lua_State* L)
{
    CONTEXT("is_ui_intercept");
    lua_check_count(c, 1);
    lua_pushboolean(L, module_derived(c, 1)->is_ui_intercept(0, 0, 0));
    return 1;
}

int set_color(lua_State* L)
{
    CONTEXT("set_color");
    static const int counts[] = {4, 5};
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd* m = lua_cur_or_raise(c);
    const INT32 slot = arg_int(c, 1);
    const FLOAT32 rgba[4] = {(FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4),
                             n == 5 ? (FLOAT32)arg_number(L, 5) : 1.f};
    // Scripts number the slots from 1 and the module from 0, so slot 3 arrives as index 2.
    m->set_color(slot - 1, rgba);
    return 0;
}

int add_blob(lua_State* L)
{
    CONTEXT("add_blob");
    lua_check_count(c, 6);
    // add_blob exists on this class only, so the object's class is verified before the downcast.
    auto* m = static_cast<c_bdd_blob*>(lua_check_obj_class(c, 1, c_bdd_blob::get_factory()));
    m->add_blob(arg_int(c, 2), arg_float_or_bool(L, 3), arg_float_or_bool(L, 4), arg_float_or_bool(L, 5),
                arg_float_or_bool(L, 6));
    return 0;
}

int clear_blob(lua_State* L)
{
    CONTEXT("clear_blob");
    lua_check_count(c, 1);
    static_cast<c_bdd_blob*>(lua_check_obj_class(c, 1, c_bdd_blob::get_factory()))->clear_blob();
    return 0;
}

int add_sphere(lua_State* L)
{
    CONTEXT("add_sphere");
    static const int counts[] = {5};
    lua_check_count_choice(c, counts, 1);
    auto* m = static_cast<c_bdd_field_gene*>(lua_check_obj_class(c, 1, c_bdd_field_gene::get_factory()));
    const FLOAT32 center[3] = {(FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4)};
    m->add_sphere(center, arg_float_or_bool(L, 5));
    return 0;
}

// Validates its arguments and gives the script no value. A call with the module alone passes the
// count check on purpose, so that it ends in the specific message about the node_id instead of a
// general count error.
int get_len(lua_State* L)
{
    CONTEXT("get_len");
    static const int counts[] = {1, 2};
    const int n = lua_check_count_choice(c, counts, 2);
    module_derived(c, 1);
    if (n == 1)
        lua_raise_error(c, "not enough arguments : need a node_id as second arg.");
    // Read for the check alone; the number is dropped.
    arg_int(c, 2);
    return 0;
}

// Three arguments mean that an object comes first, two mean that the current module is used.
// Either way the module is only checked for, and the script receives three zeros.
int get_point_s_curve_fast(lua_State* L)
{
    CONTEXT("get_point_s_curve_fast");
    const int n = lua_check_count_range(c, 2, 3);
    if (n == 3)
        lua_check_obj(c, 1);
    else
        lua_cur_or_raise(c);
    for (int k = 0; k < 3; ++k)
        lua_pushnumber(L, 0);
    return 3;
}

#undef CONTEXT

// Searched before later_rows, so a name present in both would get the function from here.
const lua_binding served_now[] = {
    {"get_random_point_and_speed", get_random_point_and_speed, nullptr},
    {"clear_ui_intercept_all", clear_ui_intercept_all, nullptr},
    {"can_ui_intercept", can_ui_intercept, nullptr},
    {"set_ui_intercept", set_ui_intercept, nullptr},
    {"is_ui_intercept", is_ui_intercept, nullptr},
    {"set_color", set_color, nullptr},
    {"add_blob", add_blob, nullptr},
    {"clear_blob", clear_blob, nullptr},
    {"add_sphere", add_sphere, nullptr},
    {"get_len", get_len, nullptr},
    {"get_point_s_curve_fast", get_point_s_curve_fast, nullptr},
};

// Returns a pointer into the given string, not a copy: "qvklua::n_bdd::init_ring" gives its tail
// "init_ring". A name without a colon comes back unchanged.
C_PCHAR short_name(C_PCHAR qualified)
{
    const char* p = std::strrchr(qualified, ':');
    return p ? p + 1 : qualified;
}

}  // namespace

namespace qvklua::n_bdd {

// Takes the short name without the namespace. Both searches are linear and compare the whole name,
// and the first match wins.
lua_binding_fn later_binding(C_PCHAR name)
{
    for (const lua_binding& b : served_now)
        if (std::strcmp(b.name, name) == 0)
            return b.fn;
    for (INT32 i = 0; i < LATER_NB; ++i)
        if (std::strncmp(later_rows[i].name, "qvklua::n_bdd::", 15) == 0 &&
            std::strcmp(short_name(later_rows[i].name), name) == 0)
            return later_fns[(size_t)i];
    // Neither set knows the name; the caller has to handle the null pointer.
    return nullptr;
}

}  // namespace qvklua::n_bdd

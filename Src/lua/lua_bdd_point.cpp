// The module table's point methods (count, read, write, list and erase
// points, datasets, segments, surface samples) and its developer table
// test, and the blob queries (the contour module read directly, the blob
// receivers through their operations). View thread (the script thread).
#include <cmath>
#include <iterator>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/bdd_uv.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "bdd/point/bdd_blob.h"
#include "lua/lua_bdd.h"
#include "lua/lua_bdd_shared.h"

namespace {

using namespace qvklua::n_bdd;

constexpr FLOAT32 ABSENT_Z = 3.4028235e38f;

// The points one get_points_to_table call may read when the module holds
// fewer (three table entries each).
constexpr INT64 POINTS_TO_TABLE_MAX = INT64{1} << 20;

// The module of a function with an optional module argument: at position 1
// when the count is the larger one (derived from "bdd"), else the Lua
// current module. first receives the position of the next argument.
c_bdd* optional_module(const lua_context& c, int small, int large, int* first)
{
    const int counts[] = {small, large};
    const int n = lua_check_count_choice(c, counts, 2);
    if (n == large) {
        *first = 2;
        return module_derived(c, 1);
    }
    *first = 1;
    return lua_cur_or_raise(c);
}

// Whether a script point number (from 1) names a point of the module.
bool point_in_range(c_bdd* m, INT32 index)
{
    return index >= 0 && index < m->get_point_nb();
}

void push_xyz(lua_State* L, const FLOAT32* p)
{
    for (int k = 0; k < 3; ++k)
        lua_pushnumber(L, p[k]);
}

int get_point_dataset_nb(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_point_dataset_nb"};
    int first = 0;
    c_bdd* m = optional_module(c, 0, 1, &first);
    lua_pushinteger(L, m->get_point_dataset_nb());
    return 1;
}

int set_point_dataset(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::set_point_dataset"};
    int first = 0;
    c_bdd* m = optional_module(c, 1, 2, &first);
    const INT32 dataset = arg_int(c, first);
    lua_pushboolean(L, m->set_point_dataset(dataset));
    return 1;
}

int get_point_nb(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_point_nb"};
    int first = 0;
    c_bdd* m = optional_module(c, 0, 1, &first);
    lua_pushinteger(L, m->get_point_nb());
    return 1;
}

int get_point(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_point"};
    int first = 0;
    c_bdd* m = optional_module(c, 1, 2, &first);
    const INT32 n = arg_int(c, first);
    if (n < 1)
        lua_raise_error(c, "get_point(id) require id >= 0 here id is %d", n);
    FLOAT32 p[3] = {0, 0, 0};
    // No range here: the module's operation decides what a number outside
    // its points gives.
    if (!m->get_point(p, lua_index_from_1_unchecked(n)))
        return 0;
    push_xyz(L, p);
    return 3;
}

int get_points(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_points"};
    int first = 0;
    c_bdd* m = optional_module(c, 0, 1, &first);
    const INT32 count = m->get_point_nb();
    if (count <= 0)
        return 0;
    lua_newtable(L);
    INT32 key = 1;
    for (INT32 i = 0; i < count; ++i) {
        FLOAT32 p[3];
        if (!m->get_point(p, i) || p[2] == ABSENT_Z || std::isnan(p[2]))
            continue;
        lua_newtable(L);
        for (int k = 0; k < 3; ++k) {
            lua_pushnumber(L, p[k]);
            lua_rawseti(L, -2, k + 1);
        }
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int get_points_with_id(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_points_with_id"};
    int first = 0;
    c_bdd* m = optional_module(c, 0, 1, &first);
    const INT32 count = m->get_point_nb();
    if (count <= 0)
        return 0;
    lua_newtable(L);
    INT32 key = 1;
    for (INT32 i = 0; i < count; ++i) {
        FLOAT32 p[3] = {0, 0, 0};
        const INT32 id = m->get_point_and_id(p, i);
        if (p[2] == ABSENT_Z || std::isnan(p[2]))
            continue;
        lua_newtable(L);
        for (int k = 0; k < 3; ++k) {
            lua_pushnumber(L, p[k]);
            lua_rawseti(L, -2, k + 1);
        }
        lua_pushinteger(L, id);
        lua_rawseti(L, -2, 4);
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int get_points_to_table(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_points_to_table"};
    static const int counts[] = {6, 8};
    const int n = lua_check_count_choice(c, counts, 2);
    if (!lua_istable(L, 1))
        lua_raise_error(c, "get_points_to_table() require a table as first argumet : we got %s",
                        lua_type_name(lua_type(L, 1)));
    const INT32 key = arg_int(c, 2);
    c_bdd* m = module_derived(c, 3);
    const INT32 first = arg_int(c, 4);
    const INT32 count = arg_int(c, 5);
    const INT32 step = arg_int(c, 6);
    INT32 rows = 1, row_step = 0;
    if (n == 8) {
        rows = arg_int(c, 7);
        row_step = arg_int(c, 8);
    }
    const INT32 point_nb = m->get_point_nb();
    if (point_nb <= 0) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // A read may repeat points (a step of 0, rows that overlap) or run past
    // the last one (zeros there), so it may ask more points than the module
    // holds; a count of billions is refused.
    const INT64 limit = point_nb > POINTS_TO_TABLE_MAX ? point_nb : POINTS_TO_TABLE_MAX;
    if (count > 0 && rows > 0 && static_cast<INT64>(count) * rows > limit) {
        lua_print_error(c, "%d points in %d rows are more than the %lld points one call may read: refused", count,
                        rows, static_cast<long long>(limit));
        lua_pushboolean(L, 0);
        return 1;
    }
    // Keys and point numbers are numbers as the script counts them: near
    // the 32-bit limit they go on past it instead of wrapping.
    bool ok = true;
    double at = key;
    for (INT64 r = 0; r < rows; ++r) {
        INT64 index = first + r * row_step;
        for (INT32 i = 0; i < count; ++i) {
            const bool inside = index >= INT32_MIN && index <= INT32_MAX && point_in_range(m, static_cast<INT32>(index));
            const FLOAT32* p = inside ? m->get_point_pt(static_cast<INT32>(index)) : nullptr;
            if (p == nullptr)
                ok = false;
            for (int k = 0; k < 3; ++k) {
                lua_pushnumber(L, at + k);
                lua_pushnumber(L, p ? p[k] : 0.f);
                lua_rawset(L, 1);
            }
            at += 3;
            index += step;
        }
    }
    lua_pushboolean(L, ok);
    return 1;
}

// The element id and point of a script point number; zeros outside.
INT32 point_and_id(lua_State* L, C_PCHAR name, FLOAT32* p)
{
    const lua_context c{L, name};
    int first = 0;
    c_bdd* m = optional_module(c, 1, 2, &first);
    // No range here: the module's operation decides what a number outside
    // its points gives (a blob tracker says it can't find the blob).
    const INT32 index = lua_index_from_1_unchecked(lua_check_int(c, first));
    p[0] = p[1] = p[2] = 0;
    return m->get_point_and_id(p, index);
}

int get_id_and_point(lua_State* L)
{
    FLOAT32 p[3];
    const INT32 id = point_and_id(L, "qvklua::n_bdd::get_id_and_point", p);
    lua_pushinteger(L, id);
    push_xyz(L, p);
    return 4;
}

int get_point_and_id(lua_State* L)
{
    FLOAT32 p[3];
    const INT32 id = point_and_id(L, "qvklua::n_bdd::get_point_and_id", p);
    push_xyz(L, p);
    lua_pushinteger(L, id);
    return 4;
}

int get_point_and_id_local(lua_State* L)
{
    FLOAT32 p[3];
    const INT32 id = point_and_id(L, "qvklua::n_bdd::get_point_and_id_local", p);
    push_xyz(L, p);
    lua_pushinteger(L, id & 0xFFFFFF);
    return 4;
}

int get_point_from_uv(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_point_from_uv"};
    static const int counts[] = {3};
    lua_check_count_choice(c, counts, 1);
    auto* m = static_cast<c_bdd_uv*>(lua_check_obj_derived(c, 1, "bdd_uv"));
    FLOAT32 p[3] = {0, 0, 0};
    m->get_point_from_uv(p, (FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3));
    push_xyz(L, p);
    return 3;
}

int set_point(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::set_point"};
    int first = 0;
    c_bdd* m = optional_module(c, 4, 5, &first);
    // No range here: the module's operation decides what a number outside
    // its points gives (a points module makes the dot).
    const INT32 index = lua_index_from_1_unchecked(lua_check_int(c, first));
    const FLOAT32 p[3] = {arg_float_or_bool(L, first + 1), arg_float_or_bool(L, first + 2),
                          arg_float_or_bool(L, first + 3)};
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
        lua_print_error(c, "the point (%f, %f, %f) should be finite: refused", (double)p[0], (double)p[1],
                        (double)p[2]);
        return 0;
    }
    if (!m->set_point(index, p))
        return 0;
    lua_pushboolean(L, 1);
    return 1;
}

int erase_points(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::erase_points"};
    int first = 0;
    optional_module(c, 0, 1, &first)->erase_points();
    return 0;
}

int get_segment_nb(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_segment_nb"};
    int first = 0;
    lua_pushinteger(L, optional_module(c, 0, 1, &first)->get_segment_nb());
    return 1;
}

int get_segment(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_segment"};
    int first = 0;
    c_bdd* m = optional_module(c, 1, 2, &first);
    const INT32 id = arg_int(c, first);
    if (id < 1)
        lua_raise_error(c, "get_segment(id) require id >= 0 here id is %d", id);
    FLOAT32 a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    m->get_segment(a, b, id);
    push_xyz(L, b);
    push_xyz(L, a);
    return 6;
}

const lua_binding point_methods[] = {
    {"get_point_dataset_nb", get_point_dataset_nb, nullptr},
    {"set_point_dataset", set_point_dataset, nullptr},
    {"get_point_nb", get_point_nb, nullptr},
    {"get_point", get_point, nullptr},
    {"get_points", get_points, nullptr},
    {"get_points_to_table", get_points_to_table, nullptr},
    {"get_points_with_id", get_points_with_id, nullptr},
    {"get_id_and_point", get_id_and_point, nullptr},
    {"get_point_and_id", get_point_and_id, nullptr},
    {"get_point_and_id_local", get_point_and_id_local, nullptr},
    {"get_point_from_uv", get_point_from_uv, nullptr},
    {"set_point", set_point, nullptr},
    {"erase_points", erase_points, nullptr},
    {"get_segment_nb", get_segment_nb, nullptr},
    {"get_segment", get_segment, nullptr},
};
static_assert(std::size(point_methods) == 15);

// ------------------------------------------------------------ blobs

// The blob of a query: the module at `position` (any object), the 1-based
// index at index_position (0: none); null when the module has no blobs of
// that number. *served is false for a module that has no blobs at all.
c_blob* blob_of(const lua_context& c, int position, int index_position, bool* served, INT32* count)
{
    c_obj_ui* obj = lua_check_obj(c, position);
    const INT32 index = index_position ? arg_int(c, index_position) : 0;
    *served = true;
    if (obj->_factory == c_bdd_img_contour::get_factory()) {
        // The contour module's own list, read directly.
        std::vector<c_blob>& blobs = static_cast<c_bdd_img_contour*>(obj)->blobs_kept;
        *count = (INT32)blobs.size();
        const INT32 at = lua_index_from_1(index, *count);
        return at >= 0 ? &blobs[(size_t)at] : nullptr;
    }
    if (!lua_obj_is_derived_from(obj, "bdd_blob_base")) {
        *served = false;
        return nullptr;
    }
    auto* base = static_cast<c_bdd_blob_base*>(obj);
    *count = base->get_blob_nb();
    const INT32 at = lua_index_from_1(index, *count);
    return at >= 0 ? base->get_blob(at) : nullptr;
}

// The blob of one of the first five queries (module at 1, index at 2);
// prints the class message for a module without blobs.
c_blob* blob_query(lua_State* L, C_PCHAR name)
{
    const lua_context c{L, name};
    lua_check_count(c, 2);
    bool served = false;
    INT32 count = 0;
    c_blob* b = blob_of(c, 1, 2, &served, &count);
    if (!served)
        print_no_operation(c, lua_check_obj(c, 1));
    return b;
}

}  // namespace

namespace qvklua::n_bdd {

void register_point_methods(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::register_point_methods"};
    lua_register_list(c, point_methods, (INT32)std::size(point_methods));
}

int do_dev_test(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::__do_dev_test"};
    static const int counts[] = {2};
    lua_check_count_choice(c, counts, 1);
    const INT32 offset = arg_int(c, -1);
    if (!lua_istable(L, 1))
        lua_raise_error(c, "__do_dev_test() require a table as first argument : we got %s",
                        lua_type_name(lua_type(L, 1)));
    lua_pop(L, 1);
    // The keys are numbers as the script counts them: an offset near the
    // 32-bit limit goes on past it instead of wrapping.
    for (INT32 i = 0; i < 12; ++i) {
        const double values[3] = {(double)i, 21, 42};
        for (int k = 0; k < 3; ++k) {
            lua_pushnumber(L, static_cast<double>(offset) + 3.0 * i + k);
            lua_pushnumber(L, values[k]);
            lua_rawset(L, 1);
        }
    }
    return 0;
}

int get_blob_nb(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_blob_nb"};
    lua_check_count(c, 1);
    bool served = false;
    INT32 count = 0;
    blob_of(c, 1, 0, &served, &count);
    if (!served) {
        print_no_operation(c, lua_check_obj(c, 1));
        return 0;
    }
    lua_pushinteger(L, count);
    return 1;
}

int get_blob_xy(lua_State* L)
{
    const c_blob* b = blob_query(L, "qvklua::n_bdd::get_blob_xy");
    if (b == nullptr)
        return 0;
    lua_pushnumber(L, b->x);
    lua_pushnumber(L, b->y);
    return 2;
}

int get_blob_xy_sxy(lua_State* L)
{
    const c_blob* b = blob_query(L, "qvklua::n_bdd::get_blob_xy_sxy");
    if (b == nullptr)
        return 0;
    lua_pushnumber(L, b->x);
    lua_pushnumber(L, b->y);
    lua_pushnumber(L, b->x_max - b->x_min);
    lua_pushnumber(L, b->y_max - b->y_min);
    return 4;
}

int get_blob_id_xy(lua_State* L)
{
    const c_blob* b = blob_query(L, "qvklua::n_bdd::get_blob_id_xy");
    if (b == nullptr)
        return 0;
    lua_pushinteger(L, b->id);
    lua_pushnumber(L, b->x);
    lua_pushnumber(L, b->y);
    return 3;
}

int get_blob_id_xy_sxy(lua_State* L)
{
    const c_blob* b = blob_query(L, "qvklua::n_bdd::get_blob_id_xy_sxy");
    if (b == nullptr)
        return 0;
    lua_pushinteger(L, b->id);
    lua_pushnumber(L, b->x);
    lua_pushnumber(L, b->y);
    lua_pushnumber(L, b->x_max - b->x_min);
    lua_pushnumber(L, b->y_max - b->y_min);
    return 5;
}

int get_blob_polyline_to_table(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_blob_polyline_to_table"};
    lua_check_count(c, 3);
    bool served = false;
    INT32 count = 0;
    const c_blob* b = blob_of(c, 2, 3, &served, &count);
    if (!served) {
        c_obj_ui* obj = lua_check_obj(c, 2);
        lua_raise_error(c, "object of class %.64s don't have a %s().", obj->get_class_name(), c.name);
    }
    lua_settop(L, 1);
    const INT32 nb = b ? (INT32)b->contour.points.size() : 0;
    for (INT32 i = 0; i < nb; ++i) {
        lua_pushinteger(L, i + 1);
        lua_newtable(L);
        lua_pushnumber(L, b->contour.points[(size_t)i].x);
        lua_rawseti(L, -2, 1);
        lua_pushnumber(L, b->contour.points[(size_t)i].y);
        lua_rawseti(L, -2, 2);
        lua_settable(L, 1);
    }
    lua_pop(L, 1);
    lua_pushinteger(L, nb);
    return 1;
}

}  // namespace qvklua::n_bdd

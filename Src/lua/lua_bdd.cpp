// The module table `qvk.bdd`: its ordered registration, the module
// resolution shared by its functions, the six generic functions, the blob
// queries, the particle dataset, curve-editor and animation-time functions,
// and the plug of the "bdd" registrar. View thread (the script thread).
#include "lua/lua_bdd.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "bdd/bdd.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/gl/bdd_fbx.h"
#include "bdd/gl/bdd_opencl_part.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "bdd/point/bdd_blob.h"
#include "bdd/point/placer.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/bdd_bullet.h"
#include "lua/lua_bdd_shared.h"
#include "lua/lua_obj.h"
#include "lua/lua_wrap.h"
#include "object/factory.h"

namespace qvklua::n_bdd {

// The cast checks nothing at run time. It relies on the call to lua_check_obj_derived, which looks
// for "bdd" as a class the object derives from, so modules of derived classes pass too.
c_bdd* module_derived(const lua_context& c, int position)
{
    return static_cast<c_bdd*>(lua_check_obj_derived(c, position, "bdd"));
}

c_bdd* lua_cur_or_raise(const lua_context& c)
{
    // The return below uses lua_cur without another test, so this depends on lua_raise_error not
    // coming back. The same holds for both raises in lua_cur_of_class.
    if (c_bdd::lua_cur == nullptr)
        lua_raise_error(c, "No cur bdd.");
    return static_cast<c_bdd*>(c_bdd::lua_cur.get());
}

// The class name is compared as exact text, so an object of a derived class is refused here even
// though it is also of class_name. Callers may cast the result straight to the named class, as
// update_time does with "bdd_fbx".
c_obj_ui* lua_cur_of_class(const lua_context& c, C_PCHAR class_name)
{
    c_obj_ui* obj = c_bdd::lua_cur;
    if (obj == nullptr)
        lua_raise_error(c, "No cur bdd, so can return bdd of class");
    if (std::strcmp(obj->get_class_name(), class_name) != 0)
        lua_raise_error(c, "object is not from class %.64s but of class %.64s", class_name, obj->get_class_name());
    return obj;
}

// A NaN is shown without its sign bit (0/0 makes a negative one).
static double shown(FLOAT32 v)
{
    return std::isnan(v) ? std::fabs((double)v) : (double)v;
}

// Prints and returns false instead of raising, so the script goes on after a refused value. The
// caller must test the result and leave its own operation undone.
bool finite3(const lua_context& c, C_PCHAR what, const FLOAT32* v)
{
    // Infinities are refused as well as NaN, and one bad component refuses the whole vector: (1,
    // inf, 0) fails though two of its numbers are good.
    if (std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]))
        return true;
    lua_print_error(c, "%s (%f, %f, %f) should be finite: refused", what, shown(v[0]), shown(v[1]), shown(v[2]));
    return false;
}

bool finite1(const lua_context& c, C_PCHAR what, FLOAT32 v)
{
    if (std::isfinite(v))
        return true;
    lua_print_error(c, "%s %f should be finite: refused", what, shown(v));
    return false;
}

void print_no_operation(const lua_context& c, c_obj_ui* obj)
{
    lua_print_error(c, "object of class %.64s don't have a %s().", obj->get_class_name(), c.name);
}

}  // namespace qvklua::n_bdd

namespace {

using namespace qvklua::n_bdd;

// ------------------------------------------------------------ generic

int get_cur(lua_State* L)
{
    // With no current module the script gets a printed message and no result, which reads as nil
    // in an assignment. This differs from lua_cur_or_raise, which ends the calling function with
    // an error.
    const lua_context c{L, "qvklua::n_bdd_generic::get_cur"};
    lua_check_count(c, 0);
    if (c_bdd::cur == nullptr) {
        lua_print_error(c, "no current bdd");
        return 0;
    }
    lua_push_obj_ref(L, c_bdd::cur);
    return 1;
}

int get_ui(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd_generic::get_ui"};
    lua_check_count(c, 0);
    if (c_bdd::ui == nullptr) {
        lua_print_error(c, "no ui bdd");
        return 0;
    }
    lua_push_obj_ref(L, c_bdd::ui);
    return 1;
}

int set_ui(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd_generic::set_ui"};
    lua_check_count(c, 1);
    c_bdd::ui = module_derived(c, 1);
    return 0;
}

int update(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd_generic::update"};
    lua_check_count(c, 1);
    c_obj_ui* obj = lua_check_obj(c, 1);
    // The object pointer is taken out before the stack is emptied, since index 1 is gone
    // afterwards. The update then starts with none of this call's arguments on the stack.
    lua_settop(L, 0);
    lua_obj_update_by_script(c, obj);
    return 0;
}

int restart(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd_generic::restart"};
    lua_check_count(c, 1);
    c_obj_ui* obj = lua_check_obj(c, 1);
    lua_settop(L, 0);
    obj->reset();
    return 0;
}

int set_lua_cur(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd_generic::set_lua_cur"};
    // Cleared before the arguments are looked at, so a call that fails in the checks below leaves
    // no current module rather than the former one. Functions that use lua_cur then report its
    // absence instead of working on a stale object.
    c_bdd::lua_cur = nullptr;
    static const int counts[] = {0, 1};
    const int n = lua_check_count_choice(c, counts, 2);
    // The count is tested first because lua_isnil is false for an index past the top of the stack.
    // No argument and an explicit nil both mean "clear only" and return nothing, while a module
    // that was set returns true.
    if (n == 0 || lua_isnil(L, 1))
        return 0;
    c_bdd::lua_cur = module_derived(c, 1);
    lua_pushboolean(L, 1);
    return 1;
}

// ------------------------------------------------------------ datasets, curve keys, time

int set_dataset_float(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::set_dataset_float"};
    // There is no upper limit to the count: each argument from 3 on is one value, and the loop
    // below runs to the last.
    const int n = lua_check_count_range(c, 3, -1);
    auto* m = static_cast<c_bdd_opencl_part*>(lua_check_obj_class(c, 1, c_bdd_opencl_part::get_factory()));
    const INT64 start = arg_int(c, 2);
    for (int i = 3; i <= n && m->dataset != nullptr; ++i) {
        // Script positions start at 1, so argument 3 lands at start - 1: with start 1 the first
        // value goes to index 0 and the next to index 1. The sum is made in 64 bits, so a start
        // near the INT32 limit doesn't overflow before the wrap. More than DATASET_NB values wrap
        // round and overwrite the first ones.
        INT64 at = (start + i - 4) % c_bdd_opencl_part::DATASET_NB;
        // The C++ remainder keeps the sign of the dividend. A start of 0 gives -1 for the first
        // value, which becomes DATASET_NB - 1, the last element.
        if (at < 0)
            at += c_bdd_opencl_part::DATASET_NB;
        m->dataset[at] = arg_float_or_bool(L, i);
    }
    return 0;
}

int update_dataset(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::update_dataset"};
    static const int counts[] = {1, 2};
    const int n = lua_check_count_choice(c, counts, 2);
    auto* m = static_cast<c_bdd_opencl_part*>(lua_check_obj_class(c, 1, c_bdd_opencl_part::get_factory()));
    const INT32 batch = n == 2 ? arg_int(c, 2) : 0;
    // Tested after the arguments, so a wrong call is reported even where OpenCL is not ready. In
    // that case a correct call does nothing and prints nothing here.
    if (!c_bdd_opencl_part::opencl_ready())
        return 0;
    // ready_to_run is read only after this call, so the kernels are updated on the state as it
    // stands after preparation, not on an older flag.
    m->prepare_to_run();
    if (m->ready_to_run)
        m->update_kernels(batch);
    return 0;
}

int draw_dataset(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::draw_dataset"};
    static const int counts[] = {1, 2};
    const int n = lua_check_count_choice(c, counts, 2);
    auto* m = static_cast<c_bdd_opencl_part*>(lua_check_obj_class(c, 1, c_bdd_opencl_part::get_factory()));
    m->draw_dataset(n == 2 ? arg_int(c, 2) : 0);
    return 0;
}

int get_curve_val(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::get_curve_val"};
    lua_check_count(c, 3);
    auto* m = static_cast<c_bdd_curve_edit*>(lua_check_obj_class(c, 1, c_bdd_curve_edit::get_factory()));
    INT32 key = arg_int(c, 2);
    const FLOAT32 x = arg_float_or_bool(L, 3);
    // Makes sure there is a first key, because the clamp below needs nb to be at least 1; with nb
    // 0 it would lead to an index outside the vector. A read by a script can therefore change the
    // module.
    if (m->sets.empty())
        m->new_control_key();
    const INT32 nb = (INT32)m->sets.size();
    // Keys count from 1 and are clamped, not refused: with three keys, 0 reads key 1 and 7 reads
    // key 3. An empty slot in the vector gives 0.0 below.
    key = key < 1 ? 1 : key > nb ? nb : key;
    c_control_key* k = m->sets[(size_t)key - 1].get();
    lua_pushnumber(L, k ? k->get_value(x, 0) : 0.0);
    return 1;
}

int update_time(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::update_time"};
    static const int counts[] = {1, 2};
    const int n = lua_check_count_choice(c, counts, 2);
    // With one argument the module is lua_cur, which must be exactly of class "bdd_fbx". With two
    // it is argument 1, checked against the factory. Either check must come before the cast on the
    // next line.
    c_obj_ui* obj = n == 2 ? lua_check_obj_class(c, 1, c_bdd_fbx::get_factory()) : lua_cur_of_class(c, "bdd_fbx");
    // The time is the last argument in both forms, so n is also its stack position: 1 without a
    // module, 2 with one.
    static_cast<c_bdd_fbx*>(obj)->update_time(arg_float_or_bool(L, n));
    return 0;
}

// ------------------------------------------------------------ registration

struct bdd_row {
    // Serves both as the key in the Lua table and as the text by which the family lookups find a
    // function when fn is null, so the spelling must be the same in both places.
    C_PCHAR name;
    lua_binding_fn fn;  // null: served by a family file (physics, paths, voxels, particles, common)
};

// A null function keeps the name's place in the order; register_bdd resolves it when the table is
// built.
#define BDD_LATER(name) {name, nullptr}
// The row order is the registration order and is what name_at reports. Two rows also act as
// markers in register_bdd: the point methods are registered right after
// get_blob_polyline_to_table, and flex right after set_dataset_float. Moving the first of them
// also changes point_first in name_at.
const bdd_row rows[] = {
    {"get_cur", get_cur}, {"get_ui", get_ui}, {"set_ui", set_ui}, {"update", update}, {"restart", restart},
    {"set_lua_cur", set_lua_cur}, {"__do_dev_test", do_dev_test},
    {"get_blob_nb", get_blob_nb}, {"get_blob_xy", get_blob_xy}, {"get_blob_xy_sxy", get_blob_xy_sxy},
    {"get_blob_id_xy", get_blob_id_xy}, {"get_blob_id_xy_sxy", get_blob_id_xy_sxy},
    {"get_blob_polyline_to_table", get_blob_polyline_to_table},
    // (the 15 point methods follow here)
    BDD_LATER("set_point_by_id"), BDD_LATER("get_point_by_id"), BDD_LATER("set_box_by_id"),
    BDD_LATER("set_color"), BDD_LATER("set_color_map"), BDD_LATER("add_point_line_y"), BDD_LATER("set_line_y"),
    BDD_LATER("begin_render"), BDD_LATER("render_plane_axe"), BDD_LATER("render_sphere"), BDD_LATER("render_boule"),
    BDD_LATER("render_cube"), BDD_LATER("render_segment"), BDD_LATER("render_cylinder_y"), BDD_LATER("end_render"),
    BDD_LATER("render_op0"), BDD_LATER("render_op1"), BDD_LATER("render_op2"), BDD_LATER("render_op3"),
    BDD_LATER("get_random_point_and_speed"), BDD_LATER("add_sphere"), BDD_LATER("update_fish_length"),
    BDD_LATER("reset_walls"), BDD_LATER("add_human"), BDD_LATER("end_humans"), BDD_LATER("add_particle_at"),
    BDD_LATER("clear_ui_intercept_all"), BDD_LATER("can_ui_intercept"), BDD_LATER("set_ui_intercept"),
    BDD_LATER("is_ui_intercept"), BDD_LATER("get_control_point"), BDD_LATER("set_control_point"),
    BDD_LATER("get_uv_from_xy"), BDD_LATER("get_control_id_from_xy"), BDD_LATER("clear_blob"),
    BDD_LATER("add_blob"), BDD_LATER("get_ghost"), BDD_LATER("get_len"), BDD_LATER("get_point_s"),
    BDD_LATER("get_points_s"), BDD_LATER("get_point_s_curve_fast"), BDD_LATER("get_tangent_s"),
    BDD_LATER("get_point_tangent_s"), BDD_LATER("coor_to_world"), BDD_LATER("get_control_point_nb"),
    BDD_LATER("push_control_point_back"), BDD_LATER("push_control_point_back_len_max"),
    BDD_LATER("pop_control_point_front"), BDD_LATER("clear_control_points"), BDD_LATER("clear_datasets"),
    BDD_LATER("init_ring"), BDD_LATER("get_ring_nb"), BDD_LATER("get_ring_from_s"),
    BDD_LATER("set_ring_center_offset"), BDD_LATER("get_ring_center_offset"), BDD_LATER("set_ring_radius"),
    BDD_LATER("get_ring_radius"), BDD_LATER("set_ring_angle_offset"), BDD_LATER("set_ring_angle_range"),
    BDD_LATER("set_ring_enabled"), BDD_LATER("set_ring_marker"), BDD_LATER("set_ring_texture"),
    BDD_LATER("set_ring_uv"), BDD_LATER("get_ring_center"), BDD_LATER("get_ring_normal"),
    {"get_curve_val", get_curve_val}, {"update_dataset", update_dataset}, {"draw_dataset", draw_dataset},
    {"set_dataset_float", set_dataset_float},
    // (the `flex` subtable follows here)
    BDD_LATER("set_gravity"), BDD_LATER("create_box_shape"), BDD_LATER("create_cylinder_shape"),
    BDD_LATER("create_sphere_shape"), BDD_LATER("create_transform"), BDD_LATER("create_rigid_body"),
    BDD_LATER("add_object_bid"), BDD_LATER("delete_obj_bid"), BDD_LATER("lock_move_rotate_bid"),
    BDD_LATER("lock_move_rotate_all_bid"), BDD_LATER("set_mass_bid"), BDD_LATER("set_pos_bid"),
    BDD_LATER("get_pos_bid"), BDD_LATER("set_size_bid"), BDD_LATER("get_size_bid"), BDD_LATER("set_rot_z_bid"),
    BDD_LATER("get_rot_z_bid"), BDD_LATER("set_damping"), BDD_LATER("set_dynamic"), BDD_LATER("set_restitution"),
    {"update_time", update_time},
};
#undef BDD_LATER
// 118 names with the 15 point methods registered apart.
static_assert(std::size(rows) == 118 - 15, "the module table has 118 functions");

// Read only by name_count and name_at. The functions themselves come from register_point_methods,
// so a change in its names or order has to be repeated here.
constexpr C_PCHAR point_names[] = {"get_point_dataset_nb", "set_point_dataset", "get_point_nb", "get_point",
                                   "get_points", "get_points_to_table", "get_points_with_id", "get_id_and_point",
                                   "get_point_and_id", "get_point_and_id_local", "get_point_from_uv", "set_point",
                                   "erase_points", "get_segment_nb", "get_segment"};
static_assert(std::size(point_names) == 15);

void register_bdd(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd::register_all"};
    lua_newtable(L);
    lua_setfield(L, -2, "bdd");
    // lua_setfield took the new table off the stack, so it is fetched again to stay on top during
    // the loop, where the point and flex registrars expect it. The lua_pop at the end leaves `qvk`
    // on top as before.
    lua_getfield(L, -1, "bdd");
    for (const bdd_row& r : rows) {
        lua_binding_fn fn = r.fn;
        // The families are asked in a fixed order and the first that knows the name wins.
        // "set_gravity", for example, is found by physics_binding and the later ones are not
        // asked.
        if (fn == nullptr)
            fn = physics_binding(r.name);
        if (fn == nullptr)
            fn = path_binding(r.name);
        if (fn == nullptr)
            fn = voxel_binding(r.name);
        if (fn == nullptr)
            fn = particle_binding(r.name);
        if (fn == nullptr)
            fn = common_binding(r.name);
        // A name that no family knows is left out of the table without a message, yet name_at
        // still lists it.
        if (fn)
            lua_register_fn(c, r.name, fn);
        // Compares the row's own function, not the resolved fn, so only the two rows that name
        // these functions directly can match.
        if (r.fn == get_blob_polyline_to_table)
            register_point_methods(L);
        else if (r.fn == set_dataset_float)
            qvklua::n_bdd_flex::register_all(L);
    }
    lua_pop(L, 1);
}

}  // namespace

namespace qvklua::n_bdd {

void register_all(lua_State* L)
{
    register_bdd(L);
}

// Counts the 103 rows and the 15 point methods, 118 in all; the `flex` subtable is not a function
// and isn't counted.
INT32 name_count()
{
    return (INT32)(std::size(rows) + std::size(point_names));
}

C_PCHAR name_at(INT32 i)
{
    // The number of rows up to and including get_blob_polyline_to_table. Indexes 0 to 12 are read
    // from rows, 13 to 27 from point_names, and 28 is rows[13], "set_point_by_id".
    constexpr INT32 point_first = 13;
    if (i < 0 || i >= name_count())
        return nullptr;
    if (i < point_first)
        return rows[i].name;
    if (i < point_first + (INT32)std::size(point_names))
        return point_names[i - point_first];
    return rows[i - std::size(point_names)].name;
}

}  // namespace qvklua::n_bdd

void lua_bdd_plug()
{
    // Passes its three arguments on unchanged and returns the wrapper's result, so placer code
    // reaches script functions through this pointer alone.
    placer_lua_fn_call = [](C_PCHAR name, INT32 index, FLOAT32* out) {
        return c_lua_wrap::do_fn_fn_pass_i(name, index, out);
    };
    // The returned factories are dropped; these calls are made for the registration they cause,
    // which has to happen before scripts look for objects of these classes.
    c_bdd_bullet::get_factory();
    c_bdd_blob::get_factory();
    c_bdd_img_contour::get_factory();
    c_bdd_blob_tracking::get_factory();
    c_bdd_opencl_part::get_factory();
    c_bdd_fbx::get_factory();
    c_bdd_curve_edit::get_factory();
    // Only stores the function under its slot name. The table is made later, when the builder
    // calls it with `qvk` on top.
    lua_registrar_set("bdd", qvklua::n_bdd::register_all);
}

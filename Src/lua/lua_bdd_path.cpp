// The module table's path functions: sampling the curves of a curve set,
// the lines of a lines module and the elements of a motion-capture module
// (points, tables of points, tangents, lengths, frames along a path), the
// control points of curves, lines and the adjustable grid, and the ring
// settings of a tube. View thread (the script thread).
#include <cmath>
#include <cstring>
#include <iterator>

#include "bdd/bdd.h"
#include "bdd/curve/bdd_line_3d.h"
#include "bdd/curve/curve_modules.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/bdd_tube_path.h"
#include "lua/lua_bdd.h"
#include "lua/lua_bdd_shared.h"

namespace {

using namespace qvklua::n_bdd;

// The literal is not checked against the function it stands in, so a copied function needs its
// name changed by hand.
#define CONTEXT(name) const lua_context c{L, "qvklua::n_bdd::" name}

// A module's exact class.
template <class T>
T* as(c_obj_ui* obj)
{
    // Factories are compared by address, so an object of a derived class gives null, as does a
    // null object. At most one class can match, so the order of tests in an as<> chain does not
    // change which branch is taken.
    return obj && obj->_factory == T::get_factory() ? static_cast<T*>(obj) : nullptr;
}

// An index read by truncation with no type test (0 when it does not
// convert); out-of-range values saturate.
INT32 index_loose(lua_State* L, int position)
{
    // Casting NaN or a value outside 32 bits to an integer is undefined in C++, so the three tests
    // must come before the cast. Examples: 2.9 gives 2, -2.9 gives -2, 1e12 gives 2147483647, and
    // NaN gives 0.
    const double v = lua_tonumber(L, position);
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return (-2147483647 - 1);
    return static_cast<INT32>(v);
}

// Narrows to 32 bits without testing for NaN or infinity; callers that need a finite value test it
// themselves.
FLOAT32 number_f(lua_State* L, int position)
{
    return static_cast<FLOAT32>(arg_number(L, position));
}

// Returns the number of values pushed, so a binding can return the call directly as its result
// count.
int push3(lua_State* L, const FLOAT32* v)
{
    for (int k = 0; k < 3; ++k)
        lua_pushnumber(L, v[k]);
    return 3;
}

// ------------------------------------------------------------ sampling

enum sample_kind { SAMPLE_POINT, SAMPLE_TANGENT, SAMPLE_BOTH };

// Samples path index of the module at s; false when the module is of no
// served class (the outputs are then zero). Lines and curves of the fast
// form only when mocap is false.
bool sample(c_obj_ui* obj, INT32 index, FLOAT32 s, sample_kind kind, FLOAT32* point, FLOAT32* tangent,
            bool mocap_served = true)
{
    // Both outputs are cleared whatever the kind, so both pointers must be valid even when one
    // result is wanted. These zeros are also what a caller pushes for an unserved class or a
    // missing line.
    for (int k = 0; k < 3; ++k)
        point[k] = tangent[k] = 0;
    if (auto* m = mocap_served ? as<c_bdd_mocap>(obj) : nullptr) {
        if (kind == SAMPLE_POINT)
            m->get_point_s(point, index, s);
        else
            m->get_point_tangent_s(point, tangent, index, s);
        return true;
    }
    // True means the class is served, not that the line exists: an unusable index still returns
    // true, with zeros in the outputs.
    if (auto* m = as<c_bdd_line_3d>(obj)) {
        // The line as given (an index outside 1..9999 reads none).
        if (m->usable_line(index)) {
            if (kind != SAMPLE_TANGENT)
                m->get_pos(index, s, point);
            if (kind != SAMPLE_POINT)
                m->get_dir(index, s, tangent);
        }
        return true;
    }
    // A curve fills point and tangent in one call whatever the kind; the caller picks what it
    // pushes.
    if (auto* m = as<c_bdd_curve_3d>(obj)) {
        m->get_point_and_tangent(point, tangent, index, s);
        return true;
    }
    return false;
}

// Shared body of the three bindings below. SAMPLE_BOTH pushes six numbers, the point first and the
// tangent after it. The result of sample() is not tested, so a module of another class yields
// zeros, not an error.
int point_family(lua_State* L, const lua_context& c, sample_kind kind)
{
    lua_check_count(c, 3);
    c_bdd* m = module_derived(c, 1);
    FLOAT32 p[3], t[3];
    sample(m, index_loose(L, 2), number_f(L, 3), kind, p, t);
    if (kind != SAMPLE_TANGENT)
        push3(L, p);
    if (kind != SAMPLE_POINT)
        push3(L, t);
    return kind == SAMPLE_BOTH ? 6 : 3;
}

int get_point_s(lua_State* L)
{
    CONTEXT("get_point_s");
    return point_family(L, c, SAMPLE_POINT);
}

int get_tangent_s(lua_State* L)
{
    CONTEXT("get_tangent_s");
    return point_family(L, c, SAMPLE_TANGENT);
}

int get_point_tangent_s(lua_State* L)
{
    CONTEXT("get_point_tangent_s");
    return point_family(L, c, SAMPLE_BOTH);
}

// A bound on the samples of one get_points_s call, so that a step too small
// to move s still ends.
constexpr INT32 POINTS_S_MAX = 1000000;

// Fills one flat table, not a table per point: sample j, counted from 0, lies at keys 3j + 1 to 3j
// + 3. A step of 0.25 from 0 to 1 gives five samples and fifteen entries.
int get_points_s(lua_State* L)
{
    CONTEXT("get_points_s");
    const int n = lua_check_count_range(c, 3, 5);
    c_bdd* m = module_derived(c, 1);
    // Tested up front because sample() would fill the table with zeros for any other class; here
    // the script gets nothing instead.
    if (!as<c_bdd_curve_3d>(m) && !as<c_bdd_line_3d>(m) && !as<c_bdd_mocap>(m))
        return 0;
    const INT32 index = index_loose(L, 2);
    const FLOAT32 ds = number_f(L, 3);
    FLOAT32 s_begin = 0, s_end = 1;
    // The end is 1 with three arguments but 0 with four. A call with a begin of -1, a step of 0.5
    // and no end therefore samples -1, -0.5 and 0.
    if (n > 3) {
        s_begin = number_f(L, 4);
        s_end = n == 5 ? number_f(L, 5) : 0.f;
    }
    // Written as a negation so that NaN, which fails every comparison, is refused together with
    // zero and negative steps.
    if (!(ds > 0)) {
        lua_print_error(c, "ds (argument 3) should be > 0 and is %f: returning nothing", (double)ds);
        return 0;
    }
    // With a NaN bound the loop's s > s_end would never hold, and an infinite end is never passed,
    // so both would run up to the sample limit.
    if (!std::isfinite(s_begin) || !std::isfinite(s_end)) {
        lua_print_error(c, "s_begin %f and s_end %f should be finite: returning nothing", (double)s_begin,
                        (double)s_end);
        return 0;
    }
    lua_newtable(L);
    INT32 key = 1, samples = 0;
    // The end itself is sampled when s lands on it. s is built by repeated addition, so rounding
    // decides that: steps of 0.25 reach 1 exactly, while a step with no exact binary form can land
    // just above the end and leave out the last sample.
    for (FLOAT32 s = s_begin; !(s > s_end); s += ds) {
        // Tested before sampling, so at most POINTS_S_MAX points are stored and the table filled
        // so far is still returned. Near s = 1, for example, a step of 1e-9 is below the 32-bit
        // resolution and leaves s unchanged.
        if (samples == POINTS_S_MAX) {
            lua_print_error(c, "stopped after %d samples (ds %g too small for s %g to %g)", POINTS_S_MAX,
                            (double)ds, (double)s_begin, (double)s_end);
            break;
        }
        FLOAT32 p[3], t[3];
        sample(m, index, s, SAMPLE_POINT, p, t);
        for (int k = 0; k < 3; ++k) {
            lua_pushnumber(L, p[k]);
            // lua_rawseti pops the number just pushed, which leaves the table on top again for the
            // next one.
            lua_rawseti(L, -2, key++);
        }
        ++samples;
    }
    return 1;
}

// With three arguments the object comes first; with two the current module is used and the index
// moves to position 1. Passing false for mocap_served makes a motion-capture module give zeros
// here, unlike in get_point_s.
int get_point_s_curve_fast(lua_State* L)
{
    CONTEXT("get_point_s_curve_fast");
    const int n = lua_check_count_range(c, 2, 3);
    c_obj_ui* obj = n == 3 ? lua_check_obj(c, 1) : lua_cur_or_raise(c);
    const int first = n == 3 ? 2 : 1;
    FLOAT32 p[3], t[3];
    sample(obj, index_loose(L, first), number_f(L, first + 1), SAMPLE_POINT, p, t, false);
    return push3(L, p);
}

int get_len(lua_State* L)
{
    CONTEXT("get_len");
    static const int counts[] = {1, 2};
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd* m = module_derived(c, 1);
    // The tube comes first because its length needs no node: it answers with one argument, and a
    // second one is accepted but not read.
    if (auto* tube = as<c_bdd_tube_path>(m)) {
        lua_pushnumber(L, tube->length);
        return 1;
    }
    // Past the tube, each class needs a node number, so the missing argument is reported before
    // arg_int reads position 2.
    if (n == 1)
        lua_raise_error(c, "not enough arguments : need a node_id as second arg.");
    const INT32 node = arg_int(c, 2);
    if (auto* mocap = as<c_bdd_mocap>(m)) {
        // The node is clamped, not refused: with five nodes, 0 reads node 1 and 9 reads node 5.
        // Taking nb as at least 1 keeps the clamp from producing 0 when the module has no nodes.
        const INT32 nb = mocap->node_nb > 0 ? mocap->node_nb : 1;
        lua_pushnumber(L, mocap->get_node_path_length(node < 1 ? 1 : node > nb ? nb : node));
        return 1;
    }
    if (auto* lines = as<c_bdd_line_3d>(m)) {
        // A line that cannot be used has length 0, so the script still gets a number.
        const c_line_3d* line = lines->usable_line(node);
        lua_pushnumber(L, line ? static_cast<FLOAT32>(line->total_len) : 0.f);
        return 1;
    }
    if (auto* curves = as<c_bdd_curve_3d>(m)) {
        lua_pushnumber(L, curves->get_len(node));
        return 1;
    }
    return 0;
}

int coor_to_world(lua_State* L)
{
    CONTEXT("coor_to_world");
    lua_check_count(c, 5);
    c_bdd* m = module_derived(c, 1);
    const INT32 index = index_loose(L, 2);
    const FLOAT32 in[3] = {number_f(L, 3), number_f(L, 4), number_f(L, 5)};
    // Stays zero for any class other than a curve set or a motion-capture module, a lines module
    // included, so the script gets three numbers in each case.
    FLOAT32 out[3] = {0, 0, 0};
    if (auto* curves = as<c_bdd_curve_3d>(m))
        curves->coor_to_world(out, index, in);
    else if (auto* mocap = as<c_bdd_mocap>(m))
        mocap->coor_to_world(out, index, in);
    return push3(L, out);
}

// ------------------------------------------------------------ control points

// The path editors take their object by its exact class: an object of any
// other class, a module or not, is said and left alone (the script goes on).

void class_message(const lua_context& c, c_obj_ui* obj, bool lines_only = false)
{
    // lines_only is set by push_control_point_back_len_max, which does not take curves. The %.64s
    // caps the class name at 64 characters.
    if (lines_only)
        lua_print_error(c, "object is not from class bdd_line_3d but of class %.64s", obj->get_class_name());
    else
        lua_print_error(c, "object is not from class bdd_curve_3d or bdd_line_3d but of class %.64s",
                        obj->get_class_name());
}

int clear_datasets(lua_State* L)
{
    CONTEXT("clear_datasets");
    lua_check_count(c, 1);
    c_obj_ui* m = lua_check_obj(c, 1);
    if (auto* lines = as<c_bdd_line_3d>(m))
        lines->clear_datasets();
    else if (auto* curves = as<c_bdd_curve_3d>(m))
        curves->clear_datasets();
    else
        class_message(c, m);
    return 0;
}

// OP_COUNT changes nothing and is the only operation that returns a value to the script.
enum path_op { OP_CLEAR, OP_POP, OP_COUNT };

// Shared body of clear_control_points, pop_control_point_front and get_control_point_nb: it finds
// the path by class and number, applies the operation, then reads the count.
int path_by_index(lua_State* L, const lua_context& c, path_op op)
{
    lua_check_count(c, 2);
    c_obj_ui* m = lua_check_obj(c, 1);
    // The number goes through curve_id_wrap before either class uses it; the push functions below
    // hand theirs to the module as given.
    const INT32 id = curve_id_wrap(arg_int(c, 2));
    INT32 count = 0;
    if (auto* lines = as<c_bdd_line_3d>(m)) {
        // A line that is not found leaves count at 0: OP_COUNT then answers 0, and the other two
        // operations do nothing.
        if (c_line_3d* line = lines->lines.find(id)) {
            if (op == OP_CLEAR)
                line->clear();
            else if (op == OP_POP)
                line->remove_first(1);
            count = line->count;
        }
    } else if (auto* curves = as<c_bdd_curve_3d>(m)) {
        if (op == OP_CLEAR)
            curves->clear_control_points(id);
        else if (op == OP_POP)
            curves->pop_control_point_front(id);
        count = curves->get_control_point_nb(id);
    } else {
        class_message(c, m);
        return 0;
    }
    // The count is read for each operation but pushed for OP_COUNT alone.
    if (op != OP_COUNT)
        return 0;
    lua_pushinteger(L, count);
    return 1;
}

int clear_control_points(lua_State* L)
{
    CONTEXT("clear_control_points");
    return path_by_index(L, c, OP_CLEAR);
}

int pop_control_point_front(lua_State* L)
{
    CONTEXT("pop_control_point_front");
    return path_by_index(L, c, OP_POP);
}

int get_control_point_nb(lua_State* L)
{
    CONTEXT("get_control_point_nb");
    return path_by_index(L, c, OP_COUNT);
}

// The point is finite; else the function's error line and false.
bool finite_point(const lua_context& c, const FLOAT32* p)
{
    // One NaN or infinite coordinate refuses the whole point, so no part of it gets stored.
    if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
        return true;
    lua_print_error(c, "the point (%f, %f, %f) should be finite: refused", (double)p[0], (double)p[1], (double)p[2]);
    return false;
}

int push_control_point_back(lua_State* L)
{
    CONTEXT("push_control_point_back");
    lua_check_count(c, 5);
    c_obj_ui* m = lua_check_obj(c, 1);
    const INT32 id = arg_int(c, 2);
    const FLOAT32 p[3] = {number_f(L, 3), number_f(L, 4), number_f(L, 5)};
    auto* lines = as<c_bdd_line_3d>(m);
    auto* curves = lines ? nullptr : as<c_bdd_curve_3d>(m);
    // Past this test exactly one of lines and curves is set, which the choice below relies on. The
    // class is tested before the point, so an object of the wrong class gets the class message
    // even if its point is not finite either.
    if (lines == nullptr && curves == nullptr) {
        class_message(c, m);
        return 0;
    }
    if (!finite_point(c, p))
        return 0;
    if (lines)
        lines->push_control_point_back(id, p);
    else
        curves->push_control_point_back(id, p);
    return 0;
}

int push_control_point_back_len_max(lua_State* L)
{
    CONTEXT("push_control_point_back_len_max");
    lua_check_count(c, 6);
    c_obj_ui* m = lua_check_obj(c, 1);
    const INT32 id = arg_int(c, 2);
    const FLOAT32 p[3] = {number_f(L, 3), number_f(L, 4), number_f(L, 5)};
    const FLOAT32 len_max = arg_float_or_bool(L, 6);
    auto* lines = as<c_bdd_line_3d>(m);
    if (lines == nullptr) {
        class_message(c, m, true);
        return 0;
    }
    if (!finite_point(c, p))
        return 0;
    // The module's result goes back to the script narrowed to 32 bits. A refused object or point
    // returns nothing, so a script can tell that from a number.
    lua_pushnumber(L, static_cast<FLOAT32>(lines->push_control_point_back_len_max(id, p, len_max)));
    return 1;
}

// The current line's point index, with the line's messages; null when none.
FLOAT32* line_point(c_bdd_line_3d* lines, INT32 index)
{
    // No line number is taken: the module uses its current line. The pointer is writable, and
    // set_control_point stores through it.
    return lines->get_control_point(index);
}

// The class is found first because it decides how the arguments are read: a grid takes iu and iv
// within its current dataset, while lines and curves take one index on their current path. A null
// point returns nothing.
int get_control_point(lua_State* L)
{
    CONTEXT("get_control_point");
    c_obj_ui* obj = lua_check_obj(c, 1);
    const FLOAT32* p = nullptr;
    if (auto* grid = as<c_bdd_grid_adjustable>(obj)) {
        lua_check_count(c, 3);
        const INT32 iu = arg_int(c, 2), iv = arg_int(c, 3);
        p = grid->get_control_point(grid->current_dataset, iu, iv);
    } else {
        const INT32 index = arg_int(c, 2);
        if (auto* lines = as<c_bdd_line_3d>(obj))
            p = line_point(lines, index);
        else if (auto* curves = as<c_bdd_curve_3d>(obj))
            p = curves->get_control_point(curves->cur_id, index);
    }
    return p ? push3(L, p) : 0;
}

int set_control_point(lua_State* L)
{
    CONTEXT("set_control_point");
    // The range spans both layouts: a grid has its z at argument 6, lines and curves at argument
    // 5. An omitted z is 0, so an object, an index, x and y set a point in the plane z = 0.
    const int n = lua_check_count_range(c, 4, 6);
    c_obj_ui* obj = lua_check_obj(c, 1);
    if (auto* grid = as<c_bdd_grid_adjustable>(obj)) {
        const INT32 iu = arg_int(c, 2), iv = arg_int(c, 3);
        const FLOAT32 p[3] = {arg_float_or_bool(L, 4), arg_float_or_bool(L, 5), n == 6 ? arg_float_or_bool(L, 6) : 0.f};
        grid->set_control_point(grid->current_dataset, iu, iv, p);
        return 0;
    }
    const INT32 index = arg_int(c, 2);
    const FLOAT32 p[3] = {arg_float_or_bool(L, 3), arg_float_or_bool(L, 4), n == 5 ? arg_float_or_bool(L, 5) : 0.f};
    if (auto* lines = as<c_bdd_line_3d>(obj)) {
        // The point is looked up before its new value is tested, so an index that names no point
        // stops there without the finite_point message. The three coordinates are then written in
        // place, with no further call to the module.
        FLOAT32* at = line_point(lines, index);
        if (at != nullptr && finite_point(c, p))
            at[0] = p[0], at[1] = p[1], at[2] = p[2];
    } else if (auto* curves = as<c_bdd_curve_3d>(obj)) {
        // Curves are written through the module, on the curve that cur_id selects.
        curves->set_control_point(curves->cur_id, index, p);
    }
    return 0;
}

// ------------------------------------------------------------ tube rings

c_bdd_tube_path* tube(const lua_context& c)
{
    // Each ring function gets its tube here, by exact class. get_len uses as<> instead, because a
    // tube is only one of the classes it serves.
    return static_cast<c_bdd_tube_path*>(lua_check_obj_class(c, 1, c_bdd_tube_path::get_factory()));
}

int init_ring(lua_State* L)
{
    CONTEXT("init_ring");
    static const int counts[] = {1, 2};
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd_tube_path* t = tube(c);
    // With a ring number only that ring is reset; without one, all of them are.
    if (n == 2)
        t->reset_ring(arg_int(c, 2));
    else
        t->reset_rings();
    return 0;
}

int get_ring_nb(lua_State* L)
{
    CONTEXT("get_ring_nb");
    lua_check_count(c, 1);
    lua_pushinteger(L, tube(c)->ring_count);
    return 1;
}

int get_ring_from_s(lua_State* L)
{
    CONTEXT("get_ring_from_s");
    lua_check_count(c, 2);
    c_bdd_tube_path* t = tube(c);
    // Starting at zero keeps the three pushed results defined whatever ring_from_s leaves
    // unwritten.
    INT32 ring = 0, next = 0;
    FLOAT32 fraction = 0;
    t->ring_from_s(arg_float_or_bool(L, 2), &ring, &next, &fraction);
    lua_pushinteger(L, ring);
    lua_pushinteger(L, next);
    lua_pushnumber(L, fraction);
    return 3;
}

// Shared body of the two getters below. A number that names no ring gives 0, 0, 0; a zero normal
// has no direction, so a script can tell that case there, while a zero centre may be real.
int ring_vector(lua_State* L, const lua_context& c, bool normal)
{
    lua_check_count(c, 2);
    c_bdd_tube_path* t = tube(c);
    const c_circle* ring = t->ring_circle(arg_int(c, 2));
    const FLOAT32 zero[3] = {0, 0, 0};
    return push3(L, ring ? (normal ? ring->normal : ring->centre) : zero);
}

int get_ring_center(lua_State* L)
{
    CONTEXT("get_ring_center");
    return ring_vector(L, c, false);
}

int get_ring_normal(lua_State* L)
{
    CONTEXT("get_ring_normal");
    return ring_vector(L, c, true);
}

int set_ring_center_offset(lua_State* L)
{
    CONTEXT("set_ring_center_offset");
    lua_check_count(c, 4);
    c_bdd_tube_path* t = tube(c);
    // Read in its own statement because C++ does not fix the order in which a call's arguments are
    // evaluated.
    const INT32 i = arg_int(c, 2);
    t->set_ring_center_offset(i, arg_float_or_bool(L, 3), arg_float_or_bool(L, 4));
    return 0;
}

int get_ring_center_offset(lua_State* L)
{
    CONTEXT("get_ring_center_offset");
    lua_check_count(c, 2);
    c_bdd_tube_path* t = tube(c);
    const st_tube_ring* r = t->ring_settings(arg_int(c, 2));
    // The offsets times the whole model sizes (the ring itself is moved by
    // half of that, as the radii are).
    lua_pushnumber(L, r ? r->center_offset[1] * t->model_size_u : 0.f);
    // Index 1 goes with the u size and is pushed first, index 0 with the v size. With
    // center_offset {0.5, 0.25} and model sizes u = 4, v = 6, the script gets 0.25 * 4 = 1, then
    // 0.5 * 6 = 3.
    lua_pushnumber(L, r ? r->center_offset[0] * t->model_size_v : 0.f);
    return 2;
}

int set_ring_radius(lua_State* L)
{
    CONTEXT("set_ring_radius");
    lua_check_count(c, 4);
    c_bdd_tube_path* t = tube(c);
    const INT32 i = arg_int(c, 2);
    t->set_ring_radius(i, arg_float_or_bool(L, 3), arg_float_or_bool(L, 4));
    return 0;
}

int get_ring_radius(lua_State* L)
{
    CONTEXT("get_ring_radius");
    lua_check_count(c, 2);
    c_bdd_tube_path* t = tube(c);
    const st_tube_ring* r = t->ring_settings(arg_int(c, 2));
    // Same crossed indices as the centre offset, but halved: with radius {0.5, 1} and model sizes
    // u = 4, v = 6, the script gets 1 * 4 / 2 = 2, then 0.5 * 6 / 2 = 1.5. An unknown ring gives 0
    // and 0.
    lua_pushnumber(L, r ? r->radius[1] * t->model_size_u / 2 : 0.f);
    lua_pushnumber(L, r ? r->radius[0] * t->model_size_v / 2 : 0.f);
    return 2;
}

int set_ring_angle_offset(lua_State* L)
{
    CONTEXT("set_ring_angle_offset");
    lua_check_count(c, 3);
    c_bdd_tube_path* t = tube(c);
    const INT32 i = arg_int(c, 2);
    t->set_ring_angle_offset(i, arg_float_or_bool(L, 3));
    return 0;
}

int set_ring_angle_range(lua_State* L)
{
    CONTEXT("set_ring_angle_range");
    lua_check_count(c, 3);
    c_bdd_tube_path* t = tube(c);
    const INT32 i = arg_int(c, 2);
    t->set_ring_angle_range(i, arg_float_or_bool(L, 3));
    return 0;
}

int set_ring_enabled(lua_State* L)
{
    CONTEXT("set_ring_enabled");
    lua_check_count(c, 3);
    c_bdd_tube_path* t = tube(c);
    const INT32 i = arg_int(c, 2);
    const bool on = arg_flag(L, 3);
    // The flag is written straight into the ring's settings; a number without settings is ignored
    // with no message here.
    if (st_tube_ring* r = t->ring_settings(i))
        r->enabled = on;
    return 0;
}

int set_ring_marker(lua_State* L)
{
    CONTEXT("set_ring_marker");
    static const int counts[] = {2, 4};
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd_tube_path* t = tube(c);
    // This setter, like the texture and uv ones, truncates a float for the ring number where the
    // others use arg_int: 2.9 selects ring 2.
    const INT32 i = static_cast<INT32>(arg_float_or_bool(L, 2));
    // lua_tostring gives null for a value that is neither a string nor a number, so text can be
    // null even with four arguments and is tested again below. With two arguments the marker
    // fields are overwritten too, not kept.
    C_PCHAR text = n == 4 && !lua_isnil(L, 3) ? lua_tostring(L, 3) : nullptr;
    const INT32 id = n == 4 ? arg_int(c, 4) : 0;
    if (st_tube_ring* r = t->ring_settings(i)) {
        r->marker = o_str(text ? text : "");
        r->marker_id = id;
    }
    return 0;
}

int set_ring_texture(lua_State* L)
{
    CONTEXT("set_ring_texture");
    static const int counts[] = {2, 3};
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd_tube_path* t = tube(c);
    const INT32 i = static_cast<INT32>(arg_float_or_bool(L, 2));
    // Leaving the argument out stores -1 in place of the previous texture.
    const INT32 texture = n == 3 ? static_cast<INT32>(arg_float_or_bool(L, 3)) : -1;
    if (st_tube_ring* r = t->ring_settings(i))
        r->texture = texture;
    return 0;
}

// Takes two, four or six values after the ring number. With four arguments both pairs run from 0
// to 1; with six, say 0.25 and 0.75 at the end, both become 0.25 to 0.75; with eight, the b pair
// has its own values.
int set_ring_uv(lua_State* L)
{
    CONTEXT("set_ring_uv");
    static const int counts[] = {4, 6, 8};
    const int n = lua_check_count_choice(c, counts, 3);
    c_bdd_tube_path* t = tube(c);
    const INT32 i = static_cast<INT32>(arg_float_or_bool(L, 2));
    const FLOAT32 u_here = arg_float_or_bool(L, 3), u_next = arg_float_or_bool(L, 4);
    FLOAT32 a0 = 0, a1 = 1;
    if (n >= 6)
        a0 = arg_float_or_bool(L, 5), a1 = arg_float_or_bool(L, 6);
    // Must follow the reading of the a pair, since b copies whatever a holds by then.
    FLOAT32 b0 = a0, b1 = a1;
    if (n == 8)
        b0 = arg_float_or_bool(L, 7), b1 = arg_float_or_bool(L, 8);
    if (st_tube_ring* r = t->ring_settings(i))
        r->set_own_uv(u_here, u_next, a0, a1, b0, b1, c_bdd_tube_path::section_points_for(t->segment_nb_alloc));
    return 0;
}

#undef CONTEXT

// path_binding searches this list in order and uses just the name and the function, so a name
// entered twice would reach its first entry only.
const lua_binding path_list[] = {
    {"get_len", get_len, nullptr},
    {"get_point_s", get_point_s, nullptr},
    {"get_points_s", get_points_s, nullptr},
    {"get_point_s_curve_fast", get_point_s_curve_fast, nullptr},
    {"get_tangent_s", get_tangent_s, nullptr},
    {"get_point_tangent_s", get_point_tangent_s, nullptr},
    {"coor_to_world", coor_to_world, nullptr},
    {"get_control_point", get_control_point, nullptr},
    {"set_control_point", set_control_point, nullptr},
    {"get_control_point_nb", get_control_point_nb, nullptr},
    {"push_control_point_back", push_control_point_back, nullptr},
    {"push_control_point_back_len_max", push_control_point_back_len_max, nullptr},
    {"pop_control_point_front", pop_control_point_front, nullptr},
    {"clear_control_points", clear_control_points, nullptr},
    {"clear_datasets", clear_datasets, nullptr},
    {"init_ring", init_ring, nullptr},
    {"get_ring_nb", get_ring_nb, nullptr},
    {"get_ring_from_s", get_ring_from_s, nullptr},
    {"set_ring_center_offset", set_ring_center_offset, nullptr},
    {"get_ring_center_offset", get_ring_center_offset, nullptr},
    {"set_ring_radius", set_ring_radius, nullptr},
    {"get_ring_radius", get_ring_radius, nullptr},
    {"set_ring_angle_offset", set_ring_angle_offset, nullptr},
    {"set_ring_angle_range", set_ring_angle_range, nullptr},
    {"set_ring_enabled", set_ring_enabled, nullptr},
    {"set_ring_marker", set_ring_marker, nullptr},
    {"set_ring_texture", set_ring_texture, nullptr},
    {"set_ring_uv", set_ring_uv, nullptr},
    {"get_ring_center", get_ring_center, nullptr},
    {"get_ring_normal", get_ring_normal, nullptr},
};
// A function added to or removed from path_list must be matched in this sum, now 30, or the build
// stops. It checks the number of entries, not that each name is paired with its own function.
static_assert(std::size(path_list) == 7 + 8 + 15, "sampling, control-point and ring functions");

}  // namespace

namespace qvklua::n_bdd {

// Compares names exactly, case included, and returns null for one that path_list lacks. The name
// goes to strcmp, so it must not be null.
lua_binding_fn path_binding(C_PCHAR name)
{
    for (const lua_binding& b : path_list)
        if (std::strcmp(b.name, name) == 0)
            return b.fn;
    return nullptr;
}

}  // namespace qvklua::n_bdd

// The voxel functions of the module table: the shapes and named operations
// painted into the Lua current voxel module, the render brackets, the
// vertical lines of points and the colour-map slots. View thread (the
// script thread).
#include <cfloat>
#include <cmath>
#include <cstring>

#include "bdd/point/bdd_voxel.h"
#include "lua/lua_bdd_shared.h"

namespace {

using namespace qvklua::n_bdd;

// Declares the local c that the argument readers and error calls take. The function name is joined
// by literal concatenation, so it must be a string literal, and the state parameter of the binding
// must be called L.
#define CONTEXT(name) const lua_context c{L, "qvklua::n_bdd::" name}

// Raises when there is no current module or it has another class, so the cast holds and callers
// need no null test.
c_bdd_voxel* cur_voxel(const lua_context& c)
{
    return static_cast<c_bdd_voxel*>(lua_cur_of_class(c, "bdd_voxel"));
}

// The module at 1 with the larger count, else the Lua current module.
c_bdd_voxel* voxel_at_1_or_cur(const lua_context& c, bool at_1)
{
    // Callers set at_1 from the argument count, so position 1 is read as a module only when the
    // extra argument is there.
    if (at_1)
        return static_cast<c_bdd_voxel*>(lua_check_obj_class(c, 1, c_bdd_voxel::get_factory()));
    return cur_voxel(c);
}

// Reads positions at to at + 2. It never raises: a missing or non-numeric coordinate becomes 0,
// and so does a boolean.
void read_point(lua_State* L, int at, FLOAT32 p[3])
{
    for (int k = 0; k < 3; ++k)
        p[k] = (FLOAT32)arg_number(L, at + k);
}

// ------------------------------------------------------------ shapes

int render_segment(lua_State* L)
{
    CONTEXT("render_segment");
    static const int counts[] = {7, 8};
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd_voxel* m = cur_voxel(c);
    FLOAT32 p1[3], p2[3];
    read_point(L, 1, p1);
    read_point(L, 4, p2);
    // The default 1 depends on the count, not on nil: an eighth argument passed as nil reads as 0.
    m->render_segment(p1, p2, arg_float_or_bool(L, 7), n == 8 ? arg_float_or_bool(L, 8) : 1.f);
    return 0;
}

int render_cube(lua_State* L)
{
    CONTEXT("render_cube");
    static const int counts[] = {4, 5};
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd_voxel* m = cur_voxel(c);
    FLOAT32 p[3];
    read_point(L, 1, p);
    m->render_cube(p, arg_float_or_bool(L, 4), n == 5 ? arg_float_or_bool(L, 5) : 1.f);
    return 0;
}

int render_boule(lua_State* L)
{
    CONTEXT("render_boule");
    static const int counts[] = {4, 5};
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd_voxel* m = cur_voxel(c);
    FLOAT32 p[3];
    read_point(L, 1, p);
    m->render_boule(p, arg_float_or_bool(L, 4), n == 5 ? arg_float_or_bool(L, 5) : 1.f);
    return 0;
}

int render_cylinder_y(lua_State* L)
{
    CONTEXT("render_cylinder_y");
    lua_check_count(c, 6);
    c_bdd_voxel* m = cur_voxel(c);
    FLOAT32 p[3];
    read_point(L, 1, p);
    // These three go through arg_number, so true reads as 0 here, while render_cube and
    // render_boule read it as 1.
    m->render_cylinder_y(p, (FLOAT32)arg_number(L, 4), (FLOAT32)arg_number(L, 5), (FLOAT32)arg_number(L, 6));
    return 0;
}

int render_sphere(lua_State* L)
{
    CONTEXT("render_sphere");
    lua_check_count(c, 6);
    c_bdd_voxel* m = cur_voxel(c);
    FLOAT32 p[3];
    read_point(L, 1, p);
    m->render_sphere(p, (FLOAT32)arg_number(L, 4), (FLOAT32)arg_number(L, 5), (FLOAT32)arg_number(L, 6));
    return 0;
}

int render_plane_axe(lua_State* L)
{
    CONTEXT("render_plane_axe");
    lua_check_count(c, 3);
    c_bdd_voxel* m = cur_voxel(c);
    // A non-number axis raises, whereas the two arguments after it accept booleans and fall back
    // to 0.
    const INT32 axis = arg_int(c, 1);
    m->render_plane_axe(lua_index_from_1_unchecked(axis), arg_float_or_bool(L, 2), arg_float_or_bool(L, 3));
    return 0;
}

// render_op0 .. render_op3: a named operation on N buffers with up to 16 numbers.
template <INT32 N>
int render_op(lua_State* L)
{
    static const char* const names[4] = {"qvklua::n_bdd::render_op0", "qvklua::n_bdd::render_op1",
                                         "qvklua::n_bdd::render_op2", "qvklua::n_bdd::render_op3"};
    // N indexes names, so only 0 to 3 may be instantiated.
    const lua_context c{L, names[N]};
    c_bdd_voxel* m = cur_voxel(c);
    // The name and N buffers are required, then 0 to 16 numbers: render_op2 takes 3 to 19
    // arguments. The upper bound also limits how many entries the loop below writes to op.numbers.
    const int n = lua_check_count_range(c, N + 1, N + 17);
    if (lua_isnoneornil(L, 1))
        lua_raise_error(c, "at position %d nil where string needed", 1);
    // A number is accepted as a name in its string form. Other types, such as a table or boolean,
    // give an empty name, which still goes to do_operation.
    const int type = lua_type(L, 1);
    const char* name = (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_tostring(L, 1) : "";
    st_voxel_operation op;
    op.name.set(name ? name : "");
    op.buffer_nb = N;
    // Buffer numbers are passed on as the script wrote them, without the from-1 conversion used
    // for axes, lines and slots.
    for (INT32 k = 0; k < N; ++k)
        op.buffers[k] = arg_int(c, 2 + k);
    // number_nb is both count and write index, so it must be 0 in a new operation. For
    // render_op2("x", 3, 4, 0.5, true), n is 5 and positions 4 and 5 give the numbers 0.5 and 1.
    for (int at = N + 2; at <= n; ++at)
        op.numbers[op.number_nb++] = arg_float_or_bool(L, at);
    // On failure the operation's own message is put into the raised error, cut to 128 characters,
    // with the name cut to 64.
    if (!m->do_operation(op))
        lua_raise_error(c, "render_op%d( %.64s, ... ) failed : %.128s", (int)N, op.name.c_str(), op.message);
    return 0;
}

// ------------------------------------------------------------ brackets, lines, colours

int begin_render(lua_State* L)
{
    CONTEXT("begin_render");
    static const int counts[] = {0, 1};
    c_bdd_voxel* m = voxel_at_1_or_cur(c, lua_check_count_choice(c, counts, 2) == 1);
    m->begin_render();
    return 0;
}

int end_render(lua_State* L)
{
    CONTEXT("end_render");
    static const int counts[] = {0, 1};
    voxel_at_1_or_cur(c, lua_check_count_choice(c, counts, 2) == 1)->end_render();
    return 0;
}

int add_point_line_y(lua_State* L)
{
    CONTEXT("add_point_line_y");
    static const int counts[] = {6, 7};
    const bool at_1 = lua_check_count_choice(c, counts, 2) == 7;
    c_bdd_voxel* m = voxel_at_1_or_cur(c, at_1);
    // All later positions are relative to b: with seven arguments the module is at 1, the point at
    // 2 to 4, dy at 5 and the count at 6.
    const int b = at_1 ? 2 : 1;
    FLOAT32 p[3];
    read_point(L, b, p);
    const FLOAT32 dy = arg_float_or_bool(L, b + 3);
    const INT32 n = arg_int(c, b + 4);
    // Every point of the line is a finite position.
    const FLOAT64 last_y = (FLOAT64)p[1] + (FLOAT64)dy * (n > 1 ? n - 1 : 0);
    // Testing the last y is enough, since the others lie between it and p[1]. It is computed in
    // double so that overflow shows: y 0, dy 3e38 and n 3 give 6e38, above FLT_MAX, and are
    // refused. The negated comparison also catches NaN.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(dy) ||
        !(std::fabs(last_y) <= (FLOAT64)FLT_MAX)) {
        // A refused line is printed, not raised, so the script goes on with no point added.
        lua_print_error(c, "the line from (%f, %f, %f) by %f should be finite: refused", (double)p[0], (double)p[1],
                        (double)p[2], (double)dy);
        return 0;
    }
    m->add_point_line_y(p, dy, n, arg_int(c, b + 5));
    return 0;
}

int set_line_y(lua_State* L)
{
    CONTEXT("set_line_y");
    static const int counts[] = {3, 4};
    const bool at_1 = lua_check_count_choice(c, counts, 2) == 4;
    c_bdd_voxel* m = voxel_at_1_or_cur(c, at_1);
    const int b = at_1 ? 2 : 1;
    const INT32 line = arg_int(c, b);
    // The flags do not follow Lua truth: the number 0 reads as false, and so does a string that is
    // not numeric.
    m->set_line_y(lua_index_from_1_unchecked(line), arg_flag(L, b + 1), arg_flag(L, b + 2));
    return 0;
}

int set_color_map(lua_State* L)
{
    CONTEXT("set_color_map");
    const int n = lua_check_count_range(c, 1, 6);
    c_bdd_voxel* m = cur_voxel(c);
    const INT32 slot = arg_int(c, 1);
    // Turning off clears one switch for the whole module, whichever slot is named; the slot must
    // still be a number, or arg_int has already raised.
    if (n == 1 || lua_isnil(L, 2)) {
        m->color_map_on = false;
        return 0;
    }
    const INT32 image = arg_int(c, 2);
    // Each default applies only when the argument is left off the end. A nil passed in the middle
    // reads as 0, so a nil fourth argument gives 0, not 0.5.
    const FLOAT32 a = n >= 3 ? arg_float_or_bool(L, 3) : 0.f;
    const FLOAT32 b = n >= 4 ? arg_float_or_bool(L, 4) : 0.5f;
    const FLOAT32 cc = n >= 5 ? arg_float_or_bool(L, 5) : 1.f;
    const FLOAT32 d = n >= 6 ? arg_float_or_bool(L, 6) : 1.f;
    m->set_color_map(lua_index_from_1_unchecked(slot), image, a, b, cc, d);
    return 0;
}

#undef CONTEXT

// A binding is found only through its row here, and the render_op rows are what instantiate the
// template for 0 to 3.
const lua_binding voxel_bindings[] = {
    {"render_segment", render_segment, nullptr},
    {"render_cube", render_cube, nullptr},
    {"render_boule", render_boule, nullptr},
    {"render_cylinder_y", render_cylinder_y, nullptr},
    {"render_sphere", render_sphere, nullptr},
    {"render_plane_axe", render_plane_axe, nullptr},
    {"render_op0", render_op<0>, nullptr},
    {"render_op1", render_op<1>, nullptr},
    {"render_op2", render_op<2>, nullptr},
    {"render_op3", render_op<3>, nullptr},
    {"begin_render", begin_render, nullptr},
    {"end_render", end_render, nullptr},
    {"add_point_line_y", add_point_line_y, nullptr},
    {"set_line_y", set_line_y, nullptr},
    {"set_color_map", set_color_map, nullptr},
};

}  // namespace

namespace qvklua::n_bdd {

// Exact, case-sensitive search from the first row. The name must not be null, because strcmp reads
// it.
lua_binding_fn voxel_binding(C_PCHAR name)
{
    // The result is dropped: the call is made for its effect, on every lookup, even one that finds
    // no name.
    c_bdd_voxel::get_factory();
    for (const lua_binding& b : voxel_bindings)
        if (std::strcmp(b.name, name) == 0)
            return b.fn;
    return nullptr;
}

}  // namespace qvklua::n_bdd

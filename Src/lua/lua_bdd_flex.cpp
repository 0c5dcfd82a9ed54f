// The subtable `flex` of the module table: a script opens a creation
// sequence on a particle-solver module, appends particles, springs,
// triangles and whole shapes into its host buffers, closes the sequence,
// and reads rigid poses back. The sticky phase defaults and the box mask
// live here for the whole process (g_flex_script). View thread (the
// script thread).
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "bdd/simulation/bdd_flex.h"
#include "lua/lua_bdd.h"
#include "lua/lua_bdd_shared.h"

namespace {

using namespace qvklua::n_bdd;

// What the flex functions keep between calls, for every module. View thread.
struct flex_script_state {
    bool self_collide = true;   // particles collide with their own group
    bool fluid = false;         // particles are fluid particles
    INT32 group = 0;            // phase group
    INT32 rigid_tag = 0;        // tag of the rigid bodies the shapes make
    std::vector<FLOAT32> mask;  // column mask of append_box; empty until a call gives one
};
flex_script_state g_flex_script;

constexpr INT32 PHASE_SHAPES = 0x7F000000;
constexpr INT32 PHASE_SELF_COLLIDE = 0x100000;
constexpr INT32 PHASE_FLUID = 0x400000;

INT32 phase_now()
{
    return PHASE_SHAPES | (g_flex_script.self_collide ? PHASE_SELF_COLLIDE : 0) |
           (g_flex_script.fluid ? PHASE_FLUID : 0) | (g_flex_script.group & 0xFFFFF);
}

// A number converted to an integer with no type test (0 from anything else).
INT32 arg_int_loose(lua_State* L, int position)
{
    const double v = arg_number(L, position);
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return 0;
    return (INT32)v;
}

// Stores self_collide, fluid, group [, rigid_tag] from position `first` on,
// as far as n arguments go.
void store_defaults(lua_State* L, int first, int n)
{
    if (n < first + 2)
        return;
    g_flex_script.self_collide = arg_flag(L, first);
    g_flex_script.fluid = arg_flag(L, first + 1);
    g_flex_script.group = arg_int_loose(L, first + 2);
    if (n >= first + 3)
        g_flex_script.rigid_tag = arg_int_loose(L, first + 3);
}

#define CONTEXT(name) const lua_context c{L, "qvklua::n_bdd_flex::" name}

c_bdd_flex* flex_at_1(const lua_context& c)
{
    return static_cast<c_bdd_flex*>(lua_check_obj_class(c, 1, c_bdd_flex::get_factory()));
}

int create_begin(lua_State* L)
{
    CONTEXT("create_begin");
    lua_check_count(c, 1);
    c_bdd_flex* m = flex_at_1(c);
    m->particles.count = m->particles.requested = m->particles.shapes_refused = 0;
    m->springs.count = m->springs.requested = 0;
    m->triangles.count = m->triangles.requested = 0;
    m->rigids.count = m->rigids.index_count = m->rigids.requested = m->rigids.index_requested = 0;
    m->rigids.offsets.assign(1, 0);
    m->rigids.indices.clear();
    m->rigids.stiffness.clear();
    m->rigids.rest_translation.clear();
    m->rigids.rest_rotation.clear();
    m->rigids.tags.clear();
    m->script_scene = false;
    lua_pushboolean(L, 1);
    return 1;
}

int create_end(lua_State* L)
{
    CONTEXT("create_end");
    lua_check_count(c, 1);
    c_bdd_flex* m = flex_at_1(c);
    m->script_scene = true;
    m->rebuild_request = true;
    lua_pushboolean(L, 1);
    return 1;
}

int get_particle_nb(lua_State* L)
{
    CONTEXT("get_particle_nb");
    lua_check_count(c, 1);
    lua_pushinteger(L, flex_at_1(c)->particles.count);
    return 1;
}

int set_default(lua_State* L)
{
    CONTEXT("set_default");
    static const int counts[] = {3, 4};
    const int n = lua_check_count_choice(c, counts, 2);
    store_defaults(L, 1, n);
    return 0;
}

int append_particle(lua_State* L)
{
    CONTEXT("append_particle");
    static const int counts[] = {10, 13, 14};
    const int n = lua_check_count_choice(c, counts, 3);
    c_bdd_flex* m = flex_at_1(c);
    const FLOAT32 p[3] = {(FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4)};
    (void)arg_number(L, 5);
    (void)arg_number(L, 6);
    // Arguments 7, 8, 9 are z, x, y of the velocity.
    const FLOAT32 v[3] = {(FLOAT32)arg_number(L, 8), (FLOAT32)arg_number(L, 9), (FLOAT32)arg_number(L, 7)};
    const FLOAT32 inv_mass = (FLOAT32)arg_number(L, 10);
    store_defaults(L, 11, n);
    m->particles.append(p, inv_mass, v, nullptr, phase_now());
    lua_pushboolean(L, 1);
    return 1;
}

int append_spring(lua_State* L)
{
    CONTEXT("append_spring");
    lua_check_count(c, 5);
    c_bdd_flex* m = flex_at_1(c);
    m->springs.append(arg_int_loose(L, 2), arg_int_loose(L, 3), (FLOAT32)arg_number(L, 4),
                      (FLOAT32)arg_number(L, 5));
    lua_pushboolean(L, 1);
    return 1;
}

int append_triangle(lua_State* L)
{
    CONTEXT("append_triangle");
    lua_check_count(c, 7);
    c_bdd_flex* m = flex_at_1(c);
    const FLOAT32 normal[3] = {(FLOAT32)arg_number(L, 5), (FLOAT32)arg_number(L, 6), (FLOAT32)arg_number(L, 7)};
    m->triangles.append(arg_int_loose(L, 2), arg_int_loose(L, 3), arg_int_loose(L, 4), normal);
    lua_pushboolean(L, 1);
    return 1;
}

// Position (2..4), three unused numbers (5..7) and the velocity (8..10) of
// the lattice shapes.
void read_shape_head(lua_State* L, flex_shape_request& r)
{
    for (int k = 0; k < 3; ++k) {
        r.pos[k] = (FLOAT32)arg_number(L, 2 + k);
        (void)arg_number(L, 5 + k);
        r.vel[k] = (FLOAT32)arg_number(L, 8 + k);
    }
}

// Spacing, inverse mass, rigid switch and stiffness from position `at`.
void read_shape_tail(lua_State* L, flex_shape_request& r, int at)
{
    r.spacing = (FLOAT32)arg_number(L, at);
    r.inv_mass = (FLOAT32)arg_number(L, at + 1);
    r.rigid = arg_flag(L, at + 2);
    r.rigid_stiffness = (FLOAT32)arg_number(L, at + 3);
}

void finish_request(flex_shape_request& r)
{
    r.phase = phase_now();
    r.rigid_tag = g_flex_script.rigid_tag;
}

int append_box(lua_State* L)
{
    CONTEXT("append_box");
    static const int counts[] = {17, 20, 21, 22};
    const int n = lua_check_count_choice(c, counts, 4);
    c_bdd_flex* m = flex_at_1(c);
    flex_shape_request r;
    read_shape_head(L, r);
    r.nx = arg_int(c, 11);
    r.ny = arg_int(c, 12);
    r.nz = arg_int(c, 13);
    read_shape_tail(L, r, 14);
    store_defaults(L, 18, n);
    finish_request(r);
    if (n == 22) {
        luaL_checktype(L, 22, LUA_TTABLE);
        const INT64 columns = r.nx > 0 && r.ny > 0 ? (INT64)r.nx * r.ny : 0;
        // The table's values replace the first ones of the mask; the mask
        // grows only as far as a table gives values (columns beyond it are
        // filled), never to the box's column count.
        INT64 k = 0;
        lua_pushnil(L);
        while (k < columns && lua_next(L, 22) != 0) {
            const FLOAT32 value = (FLOAT32)lua_tonumber(L, -1);
            if (k >= (INT64)g_flex_script.mask.size())
                g_flex_script.mask.push_back(value);
            else
                g_flex_script.mask[(size_t)k] = value;
            k++;
            lua_pop(L, 1);
            if (k >= columns)
                lua_pop(L, 1);
        }
    }
    const bool placed = flex_create_grid(m->particles, m->rigids, r,
                                         g_flex_script.mask.empty() ? nullptr : g_flex_script.mask.data(),
                                         (INT64)g_flex_script.mask.size());
    lua_pushboolean(L, placed ? 1 : 0);
    return 1;
}

int append_sphere(lua_State* L)
{
    CONTEXT("append_sphere");
    static const int counts[] = {15, 18, 19};
    const int n = lua_check_count_choice(c, counts, 3);
    c_bdd_flex* m = flex_at_1(c);
    flex_shape_request r;
    read_shape_head(L, r);
    r.nx = arg_int_loose(L, 11);
    read_shape_tail(L, r, 12);
    store_defaults(L, 16, n);
    finish_request(r);
    lua_pushboolean(L, flex_create_sphere(m->particles, m->rigids, r) ? 1 : 0);
    return 1;
}

int append_cylinder(lua_State* L)
{
    CONTEXT("append_cylinder");
    static const int counts[] = {16, 19, 20};
    const int n = lua_check_count_choice(c, counts, 3);
    c_bdd_flex* m = flex_at_1(c);
    flex_shape_request r;
    read_shape_head(L, r);
    r.nx = arg_int_loose(L, 11);
    r.nz = arg_int_loose(L, 12);
    read_shape_tail(L, r, 13);
    store_defaults(L, 17, n);
    finish_request(r);
    lua_pushboolean(L, flex_create_cylinder(m->particles, m->rigids, r) ? 1 : 0);
    return 1;
}

int append_cloth_grid(lua_State* L)
{
    CONTEXT("append_cloth_grid");
    static const int counts[] = {20, 23, 24};
    const int n = lua_check_count_choice(c, counts, 3);
    c_bdd_flex* m = flex_at_1(c);
    flex_cloth_request r;
    for (int k = 0; k < 3; ++k)
        r.center[k] = (FLOAT32)arg_number(L, 2 + k);
    r.size_u = (FLOAT32)arg_number(L, 5);
    r.size_v = (FLOAT32)arg_number(L, 6);
    r.inv_mass = (FLOAT32)arg_number(L, 7);
    const INT32 axis = arg_int_loose(L, 8);
    r.pin = arg_int_loose(L, 9);
    r.nb_u = arg_int_loose(L, 10);
    r.nb_v = arg_int_loose(L, 11);
    for (int s = 0; s < 3; ++s) {
        r.spring_use[s] = arg_flag(L, 12 + 3 * s);
        r.spring_stiffness[s] = (FLOAT32)arg_number(L, 13 + 3 * s);
        r.spring_factor[s] = (FLOAT32)arg_number(L, 14 + 3 * s);
    }
    store_defaults(L, 21, n);
    r.phase = phase_now();
    r.stride = m->grid_uv_modulo;
    if (axis < 0 || axis > 2) {
        lua_print_error(c, "axis %d is not 0, 1 or 2 : no cloth appended.", axis);
        lua_pushboolean(L, 0);
        return 1;
    }
    if (!flex_create_cloth_grid(axis, m->particles, m->springs, m->triangles, r)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushboolean(L, 1);
    return 1;
}

// The built solver of the module, or null.
const c_flex_solver* built_solver(const c_bdd_flex* m)
{
    return m->solver && m->solver->built ? m->solver : nullptr;
}

int get_rigid_nb(lua_State* L)
{
    CONTEXT("get_rigid_nb");
    lua_check_count(c, 1);
    const c_flex_solver* s = built_solver(flex_at_1(c));
    lua_pushinteger(L, s ? s->rigid_nb : 0);
    return 1;
}

// Three (translation) or four (rotation) values of a rigid body; zeros when
// anything is missing.
int rigid_values(lua_State* L, const lua_context& c, bool rotation)
{
    lua_check_count(c, 2);
    const c_flex_solver* s = built_solver(flex_at_1(c));
    const INT32 rigid = arg_int_loose(L, 2);
    const INT32 width = rotation ? 4 : 3;
    const std::vector<FLOAT32>* values = s ? (rotation ? &s->rigid_rotations : &s->rigid_translations) : nullptr;
    const bool ok = s && rigid >= 0 && rigid < s->rigid_nb && values->size() >= (size_t)(rigid + 1) * width;
    for (INT32 k = 0; k < width; ++k)
        lua_pushnumber(L, ok ? (*values)[(size_t)rigid * width + k] : 0.0);
    return width;
}

int get_rigid_position(lua_State* L)
{
    CONTEXT("get_rigid_position");
    return rigid_values(L, c, false);
}

int get_rigid_rotation(lua_State* L)
{
    CONTEXT("get_rigid_rotation");
    return rigid_values(L, c, true);
}

#undef CONTEXT

const lua_binding flex_bindings[] = {
    {"create_begin", create_begin, nullptr},
    {"create_end", create_end, nullptr},
    {"get_particle_nb", get_particle_nb, nullptr},
    {"set_default", set_default, nullptr},
    {"append_particle", append_particle, nullptr},
    {"append_spring", append_spring, nullptr},
    {"append_triangle", append_triangle, nullptr},
    {"append_box", append_box, nullptr},
    {"append_sphere", append_sphere, nullptr},
    {"append_cylinder", append_cylinder, nullptr},
    {"append_cloth_grid", append_cloth_grid, nullptr},
    {"get_rigid_nb", get_rigid_nb, nullptr},
    {"get_rigid_position", get_rigid_position, nullptr},
    {"get_rigid_rotation", get_rigid_rotation, nullptr},
};
static_assert(std::size(flex_bindings) == 14, "the flex table has 14 functions");

}  // namespace

namespace qvklua::n_bdd_flex {

void register_all(lua_State* L)
{
    const lua_context c{L, "qvklua::n_bdd_flex::register_all"};
    c_bdd_flex::get_factory();
    lua_newtable(L);
    lua_setfield(L, -2, "flex");
    lua_getfield(L, -1, "flex");
    for (const lua_binding& b : flex_bindings)
        lua_register_fn(c, b.name, b.fn);
    lua_pop(L, 1);
}

}  // namespace qvklua::n_bdd_flex

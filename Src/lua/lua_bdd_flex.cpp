// The subtable `flex` of the module table: a script opens a creation
// sequence on a particle-solver module, appends particles, springs,
// triangles and whole shapes into its hosts, closes the sequence (the
// module rebuilds from the hosts at its next update in init mode "Lua"),
// and reads rigid poses back. The creation defaults are the module's
// process-wide ones; the box mask lives here for the whole process. View
// thread (the script thread).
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

// The column mask of append_box: kept from the last call that gave one.
// View thread.
std::vector<FLOAT32> g_flex_mask;

INT32 phase_now()
{
    return flex_defaults.phase();
}

// A number converted to an integer with no type test (0 from anything else).
INT32 arg_int_loose(lua_State* L, int position)
{
    const double v = arg_number(L, position);
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return 0;
    return (INT32)v;
}

// A count: negative numbers and non-numbers give 0.
UINT32 arg_count(lua_State* L, int position)
{
    const INT32 v = arg_int_loose(L, position);
    return v < 0 ? 0u : static_cast<UINT32>(v);
}

// Stores self_collide, fluid, group [, rigid_user] from position `first` on,
// as far as n arguments go.
void store_defaults(lua_State* L, int first, int n)
{
    if (n < first + 2)
        return;
    flex_defaults.self_collide = arg_flag(L, first);
    flex_defaults.fluid = arg_flag(L, first + 1);
    flex_defaults.group = arg_int_loose(L, first + 2);
    if (n >= first + 3)
        flex_defaults.rigid_user = arg_int_loose(L, first + 3);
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
    flex_at_1(c)->create_begin();
    lua_pushboolean(L, 1);
    return 1;
}

int create_end(lua_State* L)
{
    CONTEXT("create_end");
    lua_check_count(c, 1);
    flex_at_1(c)->create_end();
    lua_pushboolean(L, 1);
    return 1;
}

int get_particle_nb(lua_State* L)
{
    CONTEXT("get_particle_nb");
    lua_check_count(c, 1);
    lua_pushinteger(L, flex_at_1(c)->particle_host->count);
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

int phase_flags(lua_State* L)
{
    CONTEXT("phase_flags");
    lua_check_count(c, 2);
    lua_pushinteger(L, flex_phase_flags(arg_flag(L, 1), arg_flag(L, 2)));
    return 1;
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
    m->particle_host->append(p, inv_mass, v, phase_now());
    lua_pushboolean(L, 1);
    return 1;
}

int append_spring(lua_State* L)
{
    CONTEXT("append_spring");
    lua_check_count(c, 5);
    c_bdd_flex* m = flex_at_1(c);
    m->spring_host->append(arg_int_loose(L, 2), arg_int_loose(L, 3), (FLOAT32)arg_number(L, 4),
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
    m->triangle_host->append(arg_int_loose(L, 2), arg_int_loose(L, 3), arg_int_loose(L, 4), normal);
    lua_pushboolean(L, 1);
    return 1;
}

// Position (2..4), three unused numbers (5..7) and the velocity (8..10) of
// the lattice shapes.
template <class D>
void read_shape_head(lua_State* L, D& d)
{
    for (int k = 0; k < 3; ++k) {
        d.origin[k] = (FLOAT32)arg_number(L, 2 + k);
        (void)arg_number(L, 5 + k);
        d.velocity[k] = (FLOAT32)arg_number(L, 8 + k);
    }
}

// Spacing, inverse mass, rigid switch and stiffness from position `at`; the
// default phase and rigid user value.
template <class D>
void read_shape_tail(lua_State* L, D& d, int at)
{
    d.spacing = (FLOAT32)arg_number(L, at);
    d.inverse_mass = (FLOAT32)arg_number(L, at + 1);
    d.rigid = arg_flag(L, at + 2);
    d.stiffness = (FLOAT32)arg_number(L, at + 3);
}

template <class D>
void finish_shape(D& d)
{
    d.phase = phase_now();
    d.user = flex_defaults.rigid_user;
}

int append_box(lua_State* L)
{
    CONTEXT("append_box");
    static const int counts[] = {17, 20, 21, 22};
    const int n = lua_check_count_choice(c, counts, 4);
    c_bdd_flex* m = flex_at_1(c);
    flex_box_desc d;
    read_shape_head(L, d);
    const INT32 nx = arg_int(c, 11), ny = arg_int(c, 12), nz = arg_int(c, 13);
    d.nx = nx < 0 ? 0u : (UINT32)nx;
    d.ny = ny < 0 ? 0u : (UINT32)ny;
    d.nz = nz < 0 ? 0u : (UINT32)nz;
    read_shape_tail(L, d, 14);
    store_defaults(L, 18, n);
    finish_shape(d);
    const UINT64 columns = (UINT64)d.nx * d.ny;
    if (n == 22) {
        luaL_checktype(L, 22, LUA_TTABLE);
        // The table's values replace the first ones of the mask; the mask
        // grows only as far as a table gives values, never to the box's
        // column count.
        UINT64 k = 0;
        lua_pushnil(L);
        while (k < columns && lua_next(L, 22) != 0) {
            const FLOAT32 value = (FLOAT32)lua_tonumber(L, -1);
            if (k >= g_flex_mask.size())
                g_flex_mask.push_back(value);
            else
                g_flex_mask[(size_t)k] = value;
            k++;
            lua_pop(L, 1);
            if (k >= columns)
                lua_pop(L, 1);
        }
    }
    // The mask as the builder reads it: one value per column, the columns
    // beyond the kept values filled (1), a value that is not a number too.
    std::vector<FLOAT32> mask;
    const bool masked = !g_flex_mask.empty() && columns <= FLEX_SHAPE_POINT_MAX;
    if (masked) {
        mask.assign((size_t)columns, 1.0f);
        for (size_t k = 0; k < g_flex_mask.size() && k < mask.size(); ++k)
            mask[k] = std::isnan(g_flex_mask[k]) ? 1.0f : g_flex_mask[k];
    }
    const bool placed = flex_create_grid(*m->particle_host, m->rigid_host, d, masked ? mask.data() : nullptr);
    lua_pushboolean(L, placed ? 1 : 0);
    return 1;
}

int append_sphere(lua_State* L)
{
    CONTEXT("append_sphere");
    static const int counts[] = {15, 18, 19};
    const int n = lua_check_count_choice(c, counts, 3);
    c_bdd_flex* m = flex_at_1(c);
    flex_sphere_desc d;
    read_shape_head(L, d);
    d.diameter = arg_count(L, 11);
    read_shape_tail(L, d, 12);
    store_defaults(L, 16, n);
    finish_shape(d);
    lua_pushboolean(L, flex_create_sphere(*m->particle_host, m->rigid_host, d) ? 1 : 0);
    return 1;
}

int append_cylinder(lua_State* L)
{
    CONTEXT("append_cylinder");
    static const int counts[] = {16, 19, 20};
    const int n = lua_check_count_choice(c, counts, 3);
    c_bdd_flex* m = flex_at_1(c);
    flex_cylinder_desc d;
    read_shape_head(L, d);
    d.diameter = arg_count(L, 11);
    d.height = arg_count(L, 12);
    read_shape_tail(L, d, 13);
    store_defaults(L, 17, n);
    finish_shape(d);
    lua_pushboolean(L, flex_create_cylinder(*m->particle_host, m->rigid_host, d) ? 1 : 0);
    return 1;
}

int append_cloth_grid(lua_State* L)
{
    CONTEXT("append_cloth_grid");
    static const int counts[] = {20, 23, 24};
    const int n = lua_check_count_choice(c, counts, 3);
    c_bdd_flex* m = flex_at_1(c);
    flex_cloth_desc d;
    for (int k = 0; k < 3; ++k)
        d.centre[k] = (FLOAT32)arg_number(L, 2 + k);
    d.size_u = (FLOAT32)arg_number(L, 5);
    d.size_v = (FLOAT32)arg_number(L, 6);
    d.inverse_mass = (FLOAT32)arg_number(L, 7);
    const INT32 axis = arg_int_loose(L, 8);
    d.pin = arg_count(L, 9);
    d.count_u = arg_count(L, 10);
    d.count_v = arg_count(L, 11);
    flex_spring_kind* kinds[3] = {&d.stretch, &d.bend, &d.shear};
    for (int s = 0; s < 3; ++s) {
        kinds[s]->use = arg_flag(L, 12 + 3 * s);
        kinds[s]->stiffness = (FLOAT32)arg_number(L, 13 + 3 * s);
        kinds[s]->length_factor = (FLOAT32)arg_number(L, 14 + 3 * s);
        kinds[s]->length_use = true;
    }
    store_defaults(L, 21, n);
    d.phase = phase_now();
    d.grid_uv_modulo = m->p.cloth.grid_uv_modulo < 0 ? 0u : (UINT32)m->p.cloth.grid_uv_modulo;
    d.mass_mode = 0;
    d.pin_border_size = 1;
    d.triangle_use = true;
    const bool made = flex_create_cloth_grid(axis, *m->particle_host, m->spring_host, m->triangle_host, d);
    lua_pushboolean(L, made ? 1 : 0);
    return 1;
}

int get_rigid_nb(lua_State* L)
{
    CONTEXT("get_rigid_nb");
    lua_check_count(c, 1);
    lua_pushinteger(L, flex_at_1(c)->get_rigid_nb());
    return 1;
}

// Three (translation) or four (rotation) values of a rigid body; zeros when
// anything is missing.
int rigid_values(lua_State* L, const lua_context& c, bool rotation)
{
    lua_check_count(c, 2);
    const c_bdd_flex* m = flex_at_1(c);
    FLOAT32 t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 0};
    if (!m->get_rigid_transform(arg_int_loose(L, 2), t, r)) {
        for (FLOAT32& v : r)
            v = 0;
        for (FLOAT32& v : t)
            v = 0;
    }
    const INT32 width = rotation ? 4 : 3;
    for (INT32 k = 0; k < width; ++k)
        lua_pushnumber(L, rotation ? r[k] : t[k]);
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
    {"phase_flags", phase_flags, nullptr},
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
static_assert(std::size(flex_bindings) == 15, "the flex table has 15 functions");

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

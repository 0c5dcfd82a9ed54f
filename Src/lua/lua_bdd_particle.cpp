// The module table's functions that feed simulation, field and interaction
// objects: particles queued on a particle module, single boids, people at
// the walls of a wall-interaction deformer, the fish length of a
// distance-field deformer, the ghost flag of a track, the control id of a
// box and the u, v of a point on an adjustable grid. View thread (the
// script thread).
#include <cmath>
#include <cstring>

#include "bdd/curve/curve_modules.h"
#include "bdd/deformer/def_interaction.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/simulation_modules.h"
#include "lua/lua_bdd_shared.h"

namespace {

using namespace qvklua::n_bdd;

// Expands to a declaration of a local c built from L, so it stands as a statement in a function
// whose state parameter is called L. The name must be a string literal, since it is joined to the
// prefix by literal concatenation.
#define CONTEXT(name) const lua_context c{L, "qvklua::n_bdd::" name}

// The class tested and the type cast to come from the same T, which is what makes the static_cast
// right. Callers use the result without a null test.
template <class T>
T* exact(const lua_context& c, int position = 1)
{
    return static_cast<T*>(lua_check_obj_class(c, position, T::get_factory()));
}

// ------------------------------------------------------------ particles and boids

int add_particle_at(lua_State* L)
{
    CONTEXT("add_particle_at");
    static const int counts[] = {1, 4};
    const int n = lua_check_count_choice(c, counts, 2);
    auto* m = exact<c_bdd_particle>(c);
    // One argument passes null, which stays distinct from an explicit offset of 0, 0, 0.
    if (n == 1) {
        m->add_particle_at(nullptr);
        return 0;
    }
    const FLOAT32 offset[3] = {(FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4)};
    // The test runs on the narrowed FLOAT32 values, so a Lua number beyond their range, such as
    // 1e39, is refused along with NaN and infinity.
    if (!finite3(c, "the position", offset))
        return 0;
    m->add_particle_at(offset);
    return 0;
}

// Boid n (from 1) of the module at 1, or null outside the boids.
c_boid* boid_at(const lua_context& c)
{
    auto* m = exact<c_bdd_boid>(c);
    // The script number is shifted without a range test; get() turns a number outside the boids
    // into null, and each caller tests for that.
    return m->boids.get(lua_index_from_1_unchecked(arg_int(c, 2)));
}

// Returns true once the box is set and nothing for an unknown boid or a size that is not finite,
// so a script reads nil as "not done".
int set_box_by_id(lua_State* L)
{
    CONTEXT("set_box_by_id");
    static const int counts[] = {4, 5};
    const int n = lua_check_count_choice(c, counts, 2);
    c_boid* b = boid_at(c);
    if (b == nullptr)
        return 0;
    // An omitted third size is 1, whereas the omitted z of set_point_by_id is 0.
    const FLOAT32 size[3] = {arg_float_or_bool(L, 3), arg_float_or_bool(L, 4), n == 5 ? arg_float_or_bool(L, 5) : 1.f};
    if (!finite3(c, "the box size", size))
        return 0;
    // box_half must stay half of box_size, so both are written together: a size of 3 stores 3 and
    // 1.5.
    for (INT32 a = 0; a < 3; ++a) {
        b->box_size[a] = size[a];
        b->box_half[a] = size[a] / 2;
    }
    lua_pushboolean(L, 1);
    return 1;
}

int set_point_by_id(lua_State* L)
{
    CONTEXT("set_point_by_id");
    static const int counts[] = {4, 5};
    const int n = lua_check_count_choice(c, counts, 2);
    c_boid* b = boid_at(c);
    if (b == nullptr)
        return 0;
    const FLOAT32 p[3] = {arg_float_or_bool(L, 3), arg_float_or_bool(L, 4), n == 5 ? arg_float_or_bool(L, 5) : 0.f};
    if (!finite3(c, "the position", p))
        return 0;
    // All three positions get the new point. Were pos_prev left behind, the jump would remain as a
    // difference between the previous and the current position.
    for (INT32 a = 0; a < 3; ++a)
        b->pos_prev[a] = b->pos[a] = b->pos_draw[a] = p[a];
    lua_pushboolean(L, 1);
    return 1;
}

int get_point_by_id(lua_State* L)
{
    CONTEXT("get_point_by_id");
    lua_check_count(c, 2);
    const c_boid* b = boid_at(c);
    if (b == nullptr)
        return 0;
    // Reads pos, not pos_draw; the two are equal right after set_point_by_id.
    for (INT32 a = 0; a < 3; ++a)
        lua_pushnumber(L, b->pos[a]);
    return 3;
}

// ------------------------------------------------------------ deformers

// "%d arguments instead of %d." with the one accepted count.
void check_one_count(const lua_context& c, int expected)
{
    const int counts[] = {expected};
    lua_check_count_choice(c, counts, 1);
}

int add_human(lua_State* L)
{
    CONTEXT("add_human");
    check_one_count(c, 5);
    auto* d = exact<c_def_wall_interaction>(c);
    const FLOAT32 p[3] = {(FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4)};
    d->add_human(p, arg_float_or_bool(L, 5));
    return 0;
}

int end_humans(lua_State* L)
{
    CONTEXT("end_humans");
    check_one_count(c, 1);
    exact<c_def_wall_interaction>(c)->print_walls();
    return 0;
}

int reset_walls(lua_State* L)
{
    CONTEXT("reset_walls");
    check_one_count(c, 1);
    exact<c_def_wall_interaction>(c)->reset_walls();
    return 0;
}

int update_fish_length(lua_State* L)
{
    CONTEXT("update_fish_length");
    check_one_count(c, 2);
    // The right side of an assignment is evaluated first since C++17, so argument 2 is read before
    // the object is checked.
    exact<c_def_distance_field>(c)->fish_length = arg_float_or_bool(L, 2);
    return 0;
}

// ------------------------------------------------------------ tracks and boxes

int get_ghost(lua_State* L)
{
    CONTEXT("get_ghost");
    lua_check_count(c, 2);
    auto* m = exact<c_bdd_blob_tracking>(c);
    const INT32 n = arg_int(c, 2);
    // The shifted index is not range-checked here; is_ghost() decides what a number outside the
    // tracks gives.
    const bool ghost = m->is_ghost(lua_index_from_1_unchecked(n));
    lua_pushboolean(L, ghost);
    return 1;
}

int get_control_id_from_xy(lua_State* L)
{
    CONTEXT("get_control_id_from_xy");
    static const int counts[] = {3, 4};
    const int n = lua_check_count_choice(c, counts, 2);
    auto* m = exact<c_bdd_boxes>(c);
    const FLOAT32 x = arg_float_or_bool(L, 2), y = arg_float_or_bool(L, 3);
    const FLOAT32 z = n == 4 ? arg_float_or_bool(L, 4) : 0.f;
    const INT32 id = m->get_control_id_from_xy(x, y, z);
    // Only ids above 0 are handed out. Zero or less returns nothing, so the script gets nil and
    // not a number to test.
    if (id <= 0)
        return 0;
    lua_pushinteger(L, id);
    return 1;
}

int get_uv_from_xy(lua_State* L)
{
    CONTEXT("get_uv_from_xy");
    static const int counts[] = {3, 4};
    const int n = lua_check_count_choice(c, counts, 2);
    auto* m = exact<c_bdd_grid_adjustable>(c);
    const FLOAT32 p[3] = {arg_float_or_bool(L, 2), arg_float_or_bool(L, 3), n == 4 ? arg_float_or_bool(L, 4) : 0.f};
    // A miss returns nothing and never these zeros, so a script can tell it from the point at u =
    // 0, v = 0.
    FLOAT32 u = 0, v = 0;
    // The grid in force: the module's own, or the published one it inherits.
    if (m->edit == nullptr || !m->edit->locate(&u, &v, p))
        return 0;
    lua_pushnumber(L, u);
    lua_pushnumber(L, v);
    return 2;
}

#undef CONTEXT

// particle_binding takes the first entry whose name matches, so names must be unique; it reads
// just the name and the function.
const lua_binding particle_bindings[] = {
    {"add_particle_at", add_particle_at, nullptr},
    {"set_box_by_id", set_box_by_id, nullptr},
    {"set_point_by_id", set_point_by_id, nullptr},
    {"get_point_by_id", get_point_by_id, nullptr},
    {"add_human", add_human, nullptr},
    {"end_humans", end_humans, nullptr},
    {"reset_walls", reset_walls, nullptr},
    {"update_fish_length", update_fish_length, nullptr},
    {"get_ghost", get_ghost, nullptr},
    {"get_control_id_from_xy", get_control_id_from_xy, nullptr},
    {"get_uv_from_xy", get_uv_from_xy, nullptr},
};

}  // namespace

namespace qvklua::n_bdd {

// The get_factory() calls come before the search, so they run on each lookup, even one that ends
// in null because the name is not in particle_bindings. The name goes to strcmp and must not be
// null.
lua_binding_fn particle_binding(C_PCHAR name)
{
    // The classes these functions serve are registered with the table.
    c_bdd_particle::get_factory();
    c_bdd_boid::get_factory();
    c_bdd_boxes::get_factory();
    c_bdd_grid_adjustable::get_factory();
    c_def_wall_interaction::get_factory();
    c_def_distance_field::get_factory();
    for (const lua_binding& b : particle_bindings)
        if (std::strcmp(b.name, name) == 0)
            return b.fn;
    return nullptr;
}

}  // namespace qvklua::n_bdd

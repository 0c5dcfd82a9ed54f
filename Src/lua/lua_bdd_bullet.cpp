// The module table's physics functions: shapes, start transforms, rigid
// bodies and the bodies in the world of a physics module, by body id.
// View thread (the script thread).
#include <cstring>
#include <iterator>

#include "bdd/simulation/bdd_bullet.h"
#include "lua/lua_bdd_shared.h"

namespace {

using namespace qvklua::n_bdd;

// Each binding here takes its module as argument 1. The check against the factory is what makes
// the cast valid, so it has to come before any use of the module.
c_bdd_bullet* physics(const lua_context& c)
{
    return static_cast<c_bdd_bullet*>(lua_check_obj_class(c, 1, c_bdd_bullet::get_factory()));
}

// The module at 1 and the record of the body id at 2; null after "not a
// valid bid : %d" (printed) when the id has no record.
c_bullet_obj* get_body_arg(const lua_context& c, c_bdd_bullet** module = nullptr)
{
    c_bdd_bullet* m = physics(c);
    const INT32 bid = arg_int(c, 2);
    // Filled in before the lookup, so the caller has the module even when the id turns out to be
    // unknown. A null result has already been reported, and callers just return without results.
    if (module)
        *module = m;
    c_bullet_obj* r = m->find(bid);
    if (r == nullptr)
        lua_print_error(c, "not a valid bid : %d", bid);
    return r;
}

// Needs a parameter called L in the function that uses it. The prefix is joined to name as
// adjacent string literals, so name must itself be a literal.
#define CONTEXT(name) const lua_context c{L, "qvklua::n_bdd::" name}

int set_gravity(lua_State* L)
{
    CONTEXT("set_gravity");
    lua_check_count(c, 4);
    c_bdd_bullet* m = physics(c);
    // A NaN in the world's gravity would make every body NaN at its next step.
    const FLOAT32 g[3] = {(FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4)};
    // A refused vector leaves the gravity as it was; the script gets only the printed message.
    if (finite3(c, "the gravity", g))
        m->set_gravity(g[0], g[1], g[2]);
    return 0;
}

int create_box_shape(lua_State* L)
{
    CONTEXT("create_box_shape");
    lua_check_count(c, 4);
    c_bdd_bullet* m = physics(c);
    const FLOAT32 size[3] = {(FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4)};
    if (!finite3(c, "the size", size))
        return 0;
    // The returned number is the shape id that scripts hand to create_rigid_body and
    // add_object_bid. A refused size returns nothing instead, which a script reads as nil.
    lua_pushinteger(L, m->create_box_shape(size[0], size[1], size[2]));
    return 1;
}

int create_cylinder_shape(lua_State* L)
{
    CONTEXT("create_cylinder_shape");
    lua_check_count(c, 4);
    c_bdd_bullet* m = physics(c);
    const FLOAT32 size[3] = {(FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4)};
    // The three numbers are judged together, so one that is not finite prevents the shape and no
    // id is returned.
    if (!finite3(c, "the size", size))
        return 0;
    lua_pushinteger(L, m->create_cylinder_shape(size[0], size[1], size[2]));
    return 1;
}

int create_sphere_shape(lua_State* L)
{
    CONTEXT("create_sphere_shape");
    lua_check_count(c, 2);
    c_bdd_bullet* m = physics(c);
    // A sphere takes one number, and the message names it as the diameter, not the radius.
    const FLOAT32 d = arg_float_or_bool(L, 2);
    if (!finite1(c, "the diameter", d))
        return 0;
    lua_pushinteger(L, m->create_sphere_shape(d));
    return 1;
}

int create_transform(lua_State* L)
{
    CONTEXT("create_transform");
    lua_check_count(c, 4);
    c_bdd_bullet* m = physics(c);
    // A body started at a NaN would stay there for ever.
    const FLOAT32 p[3] = {(FLOAT32)arg_number(L, 2), (FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4)};
    if (!finite3(c, "the position", p))
        return 0;
    // The id returned here is what create_rigid_body and add_object_bid expect as their argument
    // 3.
    lua_pushinteger(L, m->create_transform(p[0], p[1], p[2]));
    return 1;
}

int create_rigid_body(lua_State* L)
{
    CONTEXT("create_rigid_body");
    // Either no inertia is given (5 arguments) or all three components are (8). A count of 6 or 7
    // is not among the accepted ones, so a partly given inertia can't get through.
    static const int counts[] = {5, 8};
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd_bullet* m = physics(c);
    const FLOAT32 mass = arg_float_or_bool(L, 2);
    const INT32 transform = arg_int(c, 3), shape = arg_int(c, 4), kind = arg_int(c, 5);
    // Stays at zero in the five-argument form, and is still passed on to the module.
    FLOAT32 inertia[3] = {0, 0, 0};
    if (n == 8)
        for (int k = 0; k < 3; ++k)
            inertia[k] = (FLOAT32)arg_number(L, 6 + k);
    // Refused like a shape that is not there: 0, no body made.
    if (!finite1(c, "the mass", mass) || !finite3(c, "the inertia", inertia)) {
        lua_pushinteger(L, 0);
        return 1;
    }
    lua_pushinteger(L, m->create_rigid_body(mass, transform, shape, kind, inertia));
    return 1;
}

int add_object_bid(lua_State* L)
{
    CONTEXT("add_object_bid");
    lua_check_count(c, 6);
    c_bdd_bullet* m = physics(c);
    const FLOAT32 mass = arg_float_or_bool(L, 2);
    // The order differs from create_rigid_body: here the body id stands between the shape and the
    // kind, so the kind is argument 6 and not 5.
    const INT32 transform = arg_int(c, 3), shape = arg_int(c, 4), body = arg_int(c, 5), kind = arg_int(c, 6);
    if (!finite1(c, "the mass", mass))
        return 0;
    // Every id is looked up, so that each missing one is said.
    btTransform* t = m->transform_at(transform);
    btRigidBody* b = m->body_at(body);
    // A shape is found by kind and id together, so the kind given here must fit the one the shape
    // was created as.
    btCollisionShape* s = m->shape_at(kind, shape);
    // The module must also have a world at this point. If any of the four is absent, nothing is
    // added and the script gets no result.
    if (t == nullptr || b == nullptr || s == nullptr || m->world == nullptr)
        return 0;
    const INT32 bid = m->add_object(mass, t, b, s, kind);
    // 0 means that no body was added. It is turned into "no result", so a script never receives 0
    // as a body id from this function.
    if (bid == 0)
        return 0;
    lua_pushinteger(L, bid);
    return 1;
}

int delete_obj_bid(lua_State* L)
{
    CONTEXT("delete_obj_bid");
    lua_check_count(c, 2);
    c_bdd_bullet* m = physics(c);
    // Goes straight to the module instead of through get_body_arg, so the "not a valid bid"
    // message of that helper isn't printed from here. A return of 0 gives the script no result,
    // and any other value is handed back.
    const INT32 bid = m->delete_obj_bid(arg_int(c, 2));
    if (bid == 0)
        return 0;
    lua_pushinteger(L, bid);
    return 1;
}

int lock_move_rotate_bid(lua_State* L)
{
    CONTEXT("lock_move_rotate_bid");
    lua_check_count(c, 8);
    c_bdd_bullet* m = nullptr;
    c_bullet_obj* r = get_body_arg(c, &m);
    if (r == nullptr)
        return 0;
    FLOAT32 f[6];
    for (int k = 0; k < 6; ++k)
        f[k] = (FLOAT32)arg_number(L, 3 + k);
    // Both halves are checked before set_lock, so a bad angular factor doesn't leave a new linear
    // one behind. When the linear check fails the angular one isn't run, so only one message
    // appears.
    if (finite3(c, "the linear factor", f) && finite3(c, "the angular factor", f + 3))
        m->set_lock(r, f, f + 3);
    return 0;
}

int lock_move_rotate_all_bid(lua_State* L)
{
    CONTEXT("lock_move_rotate_all_bid");
    lua_check_count(c, 7);
    c_bdd_bullet* m = physics(c);
    FLOAT32 f[6];
    for (int k = 0; k < 6; ++k)
        f[k] = (FLOAT32)arg_number(L, 2 + k);
    // Checked once before the loop, so either each record gets the new factors or none does, and a
    // bad value prints one message rather than one per body. With no records the loop does
    // nothing.
    if (!finite3(c, "the linear factor", f) || !finite3(c, "the angular factor", f + 3))
        return 0;
    for (auto& entry : m->records)
        m->set_lock(entry.second, f, f + 3);
    return 0;
}

int set_mass_bid(lua_State* L)
{
    CONTEXT("set_mass_bid");
    lua_check_count(c, 3);
    c_bdd_bullet* m = nullptr;
    c_bullet_obj* r = get_body_arg(c, &m);
    if (r == nullptr)
        return 0;
    // Read only after the body was found, so a call with an unknown id ends at that message and
    // its mass is not looked at.
    const FLOAT32 mass = arg_float_or_bool(L, 3);
    if (finite1(c, "the mass", mass))
        m->set_mass(r, mass);
    return 0;
}

int set_pos_bid(lua_State* L)
{
    CONTEXT("set_pos_bid");
    lua_check_count(c, 5);
    c_bdd_bullet* m = nullptr;
    c_bullet_obj* r = get_body_arg(c, &m);
    if (r == nullptr)
        return 0;
    const FLOAT32 p[3] = {(FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4), (FLOAT32)arg_number(L, 5)};
    // A position that isn't finite is dropped whole; no single coordinate is applied and the body
    // stays where it was.
    if (finite3(c, "the position", p))
        m->set_pos(r, p[0], p[1], p[2]);
    return 0;
}

// Pushes in index order, so v[0] is the script's first result. It returns the number of results,
// which lets callers return it directly as their own.
int push_triple(lua_State* L, const FLOAT32* v)
{
    for (int k = 0; k < 3; ++k)
        lua_pushnumber(L, v[k]);
    return 3;
}

int get_pos_bid(lua_State* L)
{
    CONTEXT("get_pos_bid");
    lua_check_count(c, 2);
    const c_bullet_obj* r = get_body_arg(c);
    // The answer comes from the record's stored position, without asking the world here. An
    // unknown id gives no results, so all three variables of the script become nil rather than 0.
    return r ? push_triple(L, r->position) : 0;
}

int set_size_bid(lua_State* L)
{
    CONTEXT("set_size_bid");
    lua_check_count(c, 5);
    c_bdd_bullet* m = nullptr;
    c_bullet_obj* r = get_body_arg(c, &m);
    if (r == nullptr)
        return 0;
    const FLOAT32 size[3] = {(FLOAT32)arg_number(L, 3), (FLOAT32)arg_number(L, 4), (FLOAT32)arg_number(L, 5)};
    // As for a position, the three sizes are taken together or not at all.
    if (finite3(c, "the size", size))
        m->set_size(r, size[0], size[1], size[2]);
    return 0;
}

int get_size_bid(lua_State* L)
{
    CONTEXT("get_size_bid");
    lua_check_count(c, 2);
    const c_bullet_obj* r = get_body_arg(c);
    return r ? push_triple(L, r->size) : 0;
}

int set_rot_z_bid(lua_State* L)
{
    CONTEXT("set_rot_z_bid");
    lua_check_count(c, 3);
    c_bullet_obj* r = get_body_arg(c);
    // Written into the record directly, with no call on the module, and only index 2 changes. The
    // value is read as an integer, so it can't be NaN or infinite and needs no finite check.
    if (r)
        r->rotation[2] = (FLOAT32)arg_int(c, 3);
    return 0;
}

int get_rot_z_bid(lua_State* L)
{
    CONTEXT("get_rot_z_bid");
    lua_check_count(c, 2);
    const c_bullet_obj* r = get_body_arg(c);
    if (r == nullptr)
        return 0;
    // Reads the same element that set_rot_z_bid writes, so a whole number set there comes back as
    // a single float.
    lua_pushnumber(L, r->rotation[2]);
    return 1;
}

int set_damping(lua_State* L)
{
    CONTEXT("set_damping");
    lua_check_count(c, 4);
    c_bdd_bullet* m = nullptr;
    c_bullet_obj* r = get_body_arg(c, &m);
    if (r == nullptr)
        return 0;
    const FLOAT32 linear = arg_float_or_bool(L, 3), angular = arg_float_or_bool(L, 4);
    // Both values must be finite before either is applied, as the module sets them in one call.
    if (finite1(c, "the linear damping", linear) && finite1(c, "the angular damping", angular))
        m->set_damping(r, linear, angular);
    return 0;
}

int set_dynamic(lua_State* L)
{
    CONTEXT("set_dynamic");
    lua_check_count(c, 3);
    c_bdd_bullet* m = nullptr;
    c_bullet_obj* r = get_body_arg(c, &m);
    if (r)
        m->set_dynamic(r, arg_flag(L, 3));
    return 0;
}

int set_restitution(lua_State* L)
{
    CONTEXT("set_restitution");
    lua_check_count(c, 3);
    c_bdd_bullet* m = nullptr;
    c_bullet_obj* r = get_body_arg(c, &m);
    if (r == nullptr)
        return 0;
    const FLOAT32 restitution = arg_float_or_bool(L, 3);
    // A refused value leaves the body's present restitution unchanged.
    if (finite1(c, "the restitution", restitution))
        m->set_restitution(r, restitution);
    return 0;
}

#undef CONTEXT

// Each name must be spelled as in the row of the module table that has a null function. A name
// missing there is never looked up, and a row missing here falls through to the other families.
const lua_binding physics_bindings[] = {
    {"set_gravity", set_gravity, nullptr},
    {"create_box_shape", create_box_shape, nullptr},
    {"create_cylinder_shape", create_cylinder_shape, nullptr},
    {"create_sphere_shape", create_sphere_shape, nullptr},
    {"create_transform", create_transform, nullptr},
    {"create_rigid_body", create_rigid_body, nullptr},
    {"add_object_bid", add_object_bid, nullptr},
    {"delete_obj_bid", delete_obj_bid, nullptr},
    {"lock_move_rotate_bid", lock_move_rotate_bid, nullptr},
    {"lock_move_rotate_all_bid", lock_move_rotate_all_bid, nullptr},
    {"set_mass_bid", set_mass_bid, nullptr},
    {"set_pos_bid", set_pos_bid, nullptr},
    {"get_pos_bid", get_pos_bid, nullptr},
    {"set_size_bid", set_size_bid, nullptr},
    {"get_size_bid", get_size_bid, nullptr},
    {"set_rot_z_bid", set_rot_z_bid, nullptr},
    {"get_rot_z_bid", get_rot_z_bid, nullptr},
    {"set_damping", set_damping, nullptr},
    {"set_dynamic", set_dynamic, nullptr},
    {"set_restitution", set_restitution, nullptr},
};
// Catches a row that was dropped or added by mistake, but not a misspelled name.
static_assert(std::size(physics_bindings) == 20);

}  // namespace

namespace qvklua::n_bdd {

// Compares exact, case-sensitive text from the first row on. Null is not an error: it tells
// register_bdd to try the next family.
lua_binding_fn physics_binding(C_PCHAR name)
{
    for (const lua_binding& b : physics_bindings)
        if (std::strcmp(b.name, name) == 0)
            return b.fn;
    return nullptr;
}

}  // namespace qvklua::n_bdd

// The global script table "poid" (lua_poid.h). View thread.
#include "lua/lua_poid.h"

#include <lua.hpp>

#include "base/print.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/simulation_modules.h"
#include "lua/lua_bdd_shared.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "lua/lua_state.h"
#include "lua/lua_wrap.h"

namespace {

using namespace qvklua::n_bdd;

// Declares the local `c` that the argument checks take. It needs a variable `L` in scope, and
// `name` must be a string literal because it is joined to the prefix: CONTEXT("set_pos") gives
// "qvklua::poid::poid_set_pos".
#define CONTEXT(name) const lua_context c{L, "qvklua::poid::poid_" name}

// Pushes three numbers whatever the input, so a getter's x, y, z are never nil. A null vector, as
// when no boid is current, reads as 0, 0, 0, which a script cannot tell from a boid at the origin.
int push3(lua_State* L, const FLOAT32* v)
{
    for (INT32 a = 0; a < 3; ++a)
        lua_pushnumber(L, v != nullptr ? v[a] : 0.0);
    return 3;
}

// Read again at each call and not cached, since the current boid changes between calls. Null means
// there is none, and each user must test for it.
c_boid* cur() { return boid_script_now.cur; }

int poid_get_pos(lua_State* L) { return push3(L, cur() ? cur()->pos : nullptr); }
int poid_get_pos_to_draw(lua_State* L) { return push3(L, cur() ? cur()->pos_draw : nullptr); }
int poid_get_speed(lua_State* L) { return push3(L, cur() ? cur()->speed : nullptr); }
int poid_get_box_size(lua_State* L) { return push3(L, cur() ? cur()->box_size : nullptr); }
// a and b are the pair that on_contact sets for the length of one contact call; they are
// independent of the current boid.
int poid_get_pos_a(lua_State* L) { return push3(L, boid_script_now.a ? boid_script_now.a->pos : nullptr); }
int poid_get_pos_b(lua_State* L) { return push3(L, boid_script_now.b ? boid_script_now.b->pos : nullptr); }

// x, y, z from one to three arguments (missing ones 0).
void read_xyz(const lua_context& c, FLOAT32* out)
{
    const int n = lua_check_count_range(c, 1, 3);
    // Missing components are zeroed, not left as they were: poid.set_pos(5) moves the boid to 5,
    // 0, 0.
    for (int a = 0; a < 3; ++a)
        out[a] = a < n ? arg_float_or_bool(c.L, a + 1) : 0.f;
}

int poid_set_pos(lua_State* L)
{
    CONTEXT("set_pos");
    FLOAT32 v[3];
    read_xyz(c, v);
    // The arguments are read before this test, so a wrong argument count is still checked when
    // there is no current boid; the write is then skipped silently.
    if (c_boid* b = cur())
        for (INT32 a = 0; a < 3; ++a)
            b->pos[a] = v[a];
    return 0;
}

int poid_set_speed(lua_State* L)
{
    CONTEXT("set_speed");
    FLOAT32 v[3];
    read_xyz(c, v);
    if (c_boid* b = cur())
        for (INT32 a = 0; a < 3; ++a)
            b->speed[a] = v[a];
    return 0;
}

c_bdd_boid* boid_module(const lua_context& c)
{
    // The static_cast relies on the class check just made with the c_bdd_boid factory; without it,
    // another kind of object would be misread.
    return static_cast<c_bdd_boid*>(lua_check_obj_class(c, 1, c_bdd_boid::get_factory()));
}

int poid_create_at(lua_State* L)
{
    CONTEXT("create_at");
    // Either the object and a position (4), or the object, a position and a speed (7). A partial
    // speed is not accepted.
    static const int counts[] = {4, 7};
    const int n = lua_check_count_choice(c, counts, 2);
    c_bdd_boid* m = boid_module(c);
    FLOAT32 pos[3], speed[3] = {0, 0, 0};
    // Argument 1 is the object, so the position sits in arguments 2 to 4 and the speed in 5 to 7:
    // for a = 1, y is argument 3 and speed_y is argument 6. With 4 arguments the speed stays zero.
    for (int a = 0; a < 3; ++a) {
        pos[a] = (FLOAT32)arg_number(L, a + 2);
        if (n == 7)
            speed[a] = (FLOAT32)arg_number(L, a + 5);
    }
    // The boid is handed over as a request, and the script gets no id back from this call.
    m->boids.push_create_request(pos, speed);
    return 0;
}

int poid_kill_all(lua_State* L)
{
    CONTEXT("kill_all");
    lua_check_count(c, 1);
    c_bdd_boid* module = boid_module(c);
    // The kill hooks run now (or when the step that runs on the flock
    // ends): the module is not updated nor drawn from inside them, as while
    // its own update runs (when it does, the count is already taken and
    // this one does not enter).
    const c_obj_script_depth depth(module);
    module->boids.kill_all();
    return 0;
}

int poid_kill_a(lua_State*)
{
    // The kill goes through the boid's own set, which can differ between a and b, so both pointers
    // are needed. Outside a contact they may be null and the call does nothing.
    if (boid_script_now.a && boid_script_now.set_a)
        boid_script_now.set_a->kill_next_update(boid_script_now.a);
    return 0;
}

int poid_kill_b(lua_State*)
{
    if (boid_script_now.b && boid_script_now.set_b)
        boid_script_now.set_b->kill_next_update(boid_script_now.b);
    return 0;
}

// Changes only the BOID_FIXED bit and keeps the other flags. A null boid is accepted, so the
// callers need no test of their own outside a contact.
void set_fixed(c_boid* b, bool on)
{
    if (b == nullptr)
        return;
    if (on)
        b->flags |= BOID_FIXED;
    else
        b->flags &= ~BOID_FIXED;
}

int poid_set_fix_a(lua_State* L)
{
    CONTEXT("set_fix_a");
    lua_check_count(c, 1);
    // Numbers work as a switch with the threshold at 0.5: 0.5 sets the flag, 0.4 clears it.
    set_fixed(boid_script_now.a, arg_float_or_bool(L, 1) >= 0.5f);
    return 0;
}

int poid_set_fix_b(lua_State* L)
{
    CONTEXT("set_fix_b");
    lua_check_count(c, 1);
    set_fixed(boid_script_now.b, arg_float_or_bool(L, 1) >= 0.5f);
    return 0;
}

int poid_kill_by_id(lua_State* L)
{
    CONTEXT("kill_by_id");
    lua_check_count(c, 1);
    // The id is looked up in the current module, not in one named by the script.
    c_bdd* m = lua_cur_or_raise(c);
    // A boid's id carries its set in the top byte: all 32 bits count.
    const UINT32 id = lua_check_uint32(c, 1);
    if (auto* boid = dynamic_cast<c_bdd_boid*>(m))
        boid->boids.kill_by_id(id);
    else if (auto* particle = dynamic_cast<c_bdd_particle*>(m))
        particle->kill_by_id(id > (UINT32)INT32_MAX ? 0 : (INT32)id);
    else
        ::print_error("poid.kill_by_id() implemented only for bdd_boid and bdd_particle");
    return 0;
}

int poid_split_id(lua_State* L)
{
    CONTEXT("split_id");
    lua_check_count(c, 1);
    const UINT32 id = lua_check_uint32(c, 1);
    // The set comes first, then the boid's number in the low 24 bits: 0x03000005 gives 3 and 5.
    lua_pushinteger(L, (lua_Integer)(id >> 24));
    lua_pushinteger(L, (lua_Integer)(id & 0xFFFFFFu));
    return 2;
}

// Each row holds the script name, the function and its help text. The registration takes the row
// count from the array size, so a new row needs no other change.
const lua_binding poid_bindings[] = {
    {"get_pos", poid_get_pos, "return poid position\nx,y,z = poid.get_pos()\n"},
    {"set_pos", poid_set_pos,
     "set poid position\npoid.set_pos( x, y, z ) or poid.set_pos( x, y ) or poid.set_pos( x )\n"},
    {"get_pos_to_draw", poid_get_pos_to_draw,
     "return poid position in the camera coordinate system\nx,y,z = poid.get_pos_to_draw()\n"},
    {"get_speed", poid_get_speed, "return poid speeds\nx,y,z = poid.get_speed()\n"},
    {"set_speed", poid_set_speed, "set poid speed\npoid.set_speed( x, y, z )\n"},
    {"get_box_size", poid_get_box_size, "return poid box size\nx,y,z = poid.get_box_size()\n"},
    {"get_pos_a", poid_get_pos_a, "return poid position\nx,y,z = poid.get_pos_a()\n"},
    {"get_pos_b", poid_get_pos_b, "return poid position\nx,y,z = poid.get_pos_b()\n"},
    {"create_at", poid_create_at,
     "create a new poid\npoid.create_at( ref_or_name, x, y ,z )\npoid.create_at( ref_or_name, x, y ,z, speed_x, "
     "speed_y, speed_z )\n"},
    {"kill_all", poid_kill_all, "kill all poid\npoid.kill_all( ref_or_name )\n"},
    {"kill_a", poid_kill_a, "kill a poid in interaction\npoid.kill_a()\n"},
    {"kill_b", poid_kill_b, "kill a poid in interaction\npoid.kill_b()\n"},
    {"kill_by_id", poid_kill_by_id, "kill a poid\npoid.kill_by_id( id )\n"},
    {"set_fix_a", poid_set_fix_a, "kill a poid in interaction\npoid.fix_a( value )\n"},
    {"set_fix_b", poid_set_fix_b, "kill a poid in interaction\npoid.fix_b( value )\n"},
    {"split_id", poid_split_id,
     "split the id between the boids id and the poid\nboids_id, poid_id poid.poid_split_id( id )\n"},
};

// The boid sets' calls: the set's owner is the current object of the call.
void on_created(c_boids* set, c_boid* b)
{
    // The cast keeps the 32 bits, but an id whose set byte is 128 or more is passed as a negative
    // number.
    c_lua_wrap::do_fn_pass_ii_in_table(set->owner, "hook_do_create", set->id, (INT32)b->id);
}

void on_killed(c_boids* set, c_boid* b)
{
    c_lua_wrap::do_fn_pass_ii_in_table(set->owner, "hook_do_kill", set->id, (INT32)b->id);
}

// The contact function of a pair, on the view thread: the pair is the
// script's a and b for the call only. The pair it finds is put back after
// (a hook that updates another flock finds its own pair again), unless a set
// freed its pool meanwhile: its entries are cleared in the kept copy.
FLOAT32 on_contact(INT32 ref, c_boids* set_a, c_boid* a, c_boids* set_b, c_boid* b)
{
    boid_script_context kept = boid_script_now;
    // `kept` lives on this stack frame, so it must be unkept before the function returns, and no
    // early return may be added between the two calls.
    boid_script_keep(&kept);
    // Only the pair is replaced. The current boid stays as it was, so poid.get_pos() in a contact
    // function does not read a or b.
    boid_script_now.a = a;
    boid_script_now.set_a = set_a;
    boid_script_now.b = b;
    boid_script_now.set_b = set_b;
    const FLOAT32 answer = c_lua_wrap::do_table_fn_central(ref, (INT32)a->id, (INT32)b->id);
    boid_script_unkeep(&kept);
    // Restored field by field from the copy, after any freed entries were cleared in it. Assigning
    // the whole struct would also overwrite the current boid with its earlier value.
    boid_script_now.a = kept.a;
    boid_script_now.set_a = kept.set_a;
    boid_script_now.b = kept.b;
    boid_script_now.set_b = kept.set_b;
    return answer;
}

void on_set_universe(c_boids* set, INT32 universe)
{
    c_lua_wrap::do_fn_pass_i(nullptr, set->owner, "poid.hook_set_universe", universe);
}

FLOAT32 on_is_repulse(c_boids* set, INT32 i, INT32 j)
{
    return c_lua_wrap::do_fn_r_pass_ii(set->owner, i, j);
}

}  // namespace

void poid_lua_register(lua_State* L)
{
    lua_register_global_table(L, "poid", poid_bindings, (INT32)(sizeof poid_bindings / sizeof poid_bindings[0]));
}

// Only installs callbacks: the table itself is created when poid_lua_register is run with a Lua
// state.
void poid_lua_plug()
{
    lua_registrar_set("poid", poid_lua_register);
    boid_script_service.created = on_created;
    boid_script_service.killed = on_killed;
    // The reference obtained here is the `ref` that on_contact later calls, and contact_release
    // gives it back, so it must not be used after that.
    boid_script_service.contact_ref = [] { return c_lua_wrap::get_table_fn_as_ref(); };
    boid_script_service.contact_release = [](INT32 ref) { c_lua_wrap::release_table_fn_ref(ref); };
    boid_script_service.contact = on_contact;
    boid_script_service.set_universe = on_set_universe;
    boid_script_service.is_repulse = on_is_repulse;
}

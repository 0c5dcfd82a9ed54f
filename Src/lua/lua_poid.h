#pragma once
// The global script table "poid": single boids seen from scripts (the one
// last born or killed, the two of a contact), boids created at a position,
// kills, and the split of a boid id; and the calls of poid.hook_do_create
// and poid.hook_do_kill by the boid sets. View thread.
struct lua_State;

// Builds the global table (the stack is left as found).
void poid_lua_register(lua_State* L);
// Plugs the registrar into the script-table builder and the boid sets'
// birth and kill calls. At start, before the script state is made.
void poid_lua_plug();

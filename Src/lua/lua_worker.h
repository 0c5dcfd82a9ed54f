#pragma once
// The script functions on worker threads: a contact function that a worker
// of a parallel pass runs may call only the functions of a short list
// (reading rows and the contact's pair, acting on the pair, printing,
// math, Lua's pure functions); every other function of every global table,
// Lua's own libraries' included, raises a Lua error with one line there.
// The guard is put in once, over every function of every table, when the
// tables are built.
#include "base/types.h"

struct lua_State;

// Builds the guard from the tables of the state (after lua_register_all,
// with the state's tables in place) and turns it on. Any later call of
// lua_register_all's functions off the list is refused on a worker.
void lua_worker_guard_install(lua_State* L);

// True while the calling thread runs a script function for a worker of a
// parallel pass (lua_worker_scope).
bool lua_on_worker();

// Marks a parallel pass whose rows call the script, from its start to its
// end: while one runs, every contact function runs as a worker's, whichever
// thread runs its row (the one that started the pass runs rows too).
class lua_parallel_pass_scope {
public:
    lua_parallel_pass_scope();
    ~lua_parallel_pass_scope();
    lua_parallel_pass_scope(const lua_parallel_pass_scope&) = delete;
    lua_parallel_pass_scope& operator=(const lua_parallel_pass_scope&) = delete;
};

// Marks a scope in which the calling thread runs script functions as a
// worker: inside a parallel pass, or off the view thread.
class lua_worker_scope {
public:
    lua_worker_scope();
    ~lua_worker_scope();
    lua_worker_scope(const lua_worker_scope&) = delete;
    lua_worker_scope& operator=(const lua_worker_scope&) = delete;

private:
    bool worker_ = false;
};

// The qualified names of the functions a worker may call, for tests and
// the documentation's check.
extern const C_PCHAR LUA_WORKER_SAFE[];
extern const INT32 LUA_WORKER_SAFE_NB;

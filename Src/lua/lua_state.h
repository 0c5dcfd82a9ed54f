#pragma once
// The single Lua state of the process: its creation with the standard
// libraries, the LuaSocket cores, the optimiser and the global tables; its
// release; the lock that serialises every entry into it; and the start-up
// that makes the Lua master, the network wrapper and runs the built-in
// chunks.
#include "base/types.h"

struct lua_State;

// Null before lua_state_init and after lua_state_release.
extern lua_State* lua_state;

// Creates and fills the state; true at once when it exists already. False
// only when the state cannot be created.
bool lua_state_init();
// Closes the state; nothing when there is none.
void lua_state_release();

// Files of the LuaSocket cores (opened with the state; settable before it).
extern C_PCHAR lua_socket_core_file;
extern C_PCHAR lua_mime_core_file;

// Called by lua_state_release to delete the network layer's output message
// streams; set by the network layer.
extern void (*lua_release_output_streams)();

// ---------------------------------------------------------------------------
// The state lock. Every entry into the state (script runs, compiles, hooks,
// the collector step) holds it, from whatever thread, so that no two threads
// are ever inside the state at once. The owning thread may take it again.

void lua_state_lock();
void lua_state_unlock();
bool lua_state_try_lock();
// True when the calling thread holds the lock.
bool lua_state_lock_held();

// Holds the state lock for a scope.
class lua_lock {
public:
    lua_lock() { lua_state_lock(); }
    ~lua_lock() { lua_state_unlock(); }
    lua_lock(const lua_lock&) = delete;
    lua_lock& operator=(const lua_lock&) = delete;
};

// Lends the state lock for a scope: when the calling thread holds it, every
// level is released, and taken back at the end of the scope. Code that waits
// for other threads which call into Lua (a parallel loop of hooks) waits
// inside such a scope.
class lua_lock_lend {
public:
    lua_lock_lend();
    ~lua_lock_lend();
    lua_lock_lend(const lua_lock_lend&) = delete;
    lua_lock_lend& operator=(const lua_lock_lend&) = delete;

private:
    INT32 _levels;
};

// ---------------------------------------------------------------------------
// Start-up

// The three built-in chunks, run in this order by the start-up wrapper.
extern const char* const lua_chunk_loop_before;
extern const char* const lua_chunk_loop30_load;
extern const char* const lua_chunk_loop_after;

// The Lua share of start-up phase 1: the state, the Lua master, the network
// wrapper, then the start-up wrapper running the three chunks. verbose: the
// debug line before the state is made.
void lua_startup(bool verbose);

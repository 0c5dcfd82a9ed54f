#pragma once
// The single Lua state of the process: its creation with the standard
// libraries, the LuaSocket cores, the optimiser and the global tables; its
// release; the check that keeps every entry into it on the view thread;
// and the start-up that makes the Lua master, the network wrapper and runs
// the built-in chunks.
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
// The entry into the state. Scripts run on the view thread only (the tree
// thread, or any thread before one is set): every entry (script runs,
// compiles, hooks, the collector step) goes through lua_lock, which refuses
// an entry from any other thread with one line and leaves the state
// untouched. No lock is taken: nothing else ever runs in the state.

// True (and counted) on the view thread; false, with the refusal's line,
// elsewhere.
bool lua_state_enter();
// Ends an entry that lua_state_enter admitted.
void lua_state_leave();
// True while the calling thread is inside an admitted entry.
bool lua_state_entered();

// One entry into the state for a scope. A refused one (refused() true)
// gives no state: the caller returns its failure value at once.
class lua_lock {
public:
    lua_lock() : _refused(!lua_state_enter()) {}
    ~lua_lock()
    {
        if (!_refused)
            lua_state_leave();
    }
    lua_lock(const lua_lock&) = delete;
    lua_lock& operator=(const lua_lock&) = delete;
    bool refused() const { return _refused; }
    // The state, or null when the entry was refused or there is none.
    lua_State* state() const { return _refused ? nullptr : lua_state; }

private:
    bool _refused;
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

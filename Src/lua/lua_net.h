#pragma once
// The script tables of the network and of MIDI: `net` with its subtable
// `requests` (asynchronous HTTP and JSON texts), and `midi`. View thread.
struct lua_State;

namespace qvklua::n_net {
void register_all(lua_State* L);
}
namespace qvklua::n_net_requests {
// With the `net` table on top of the stack; the stack is left as found.
void register_all(lua_State* L);
// Requests issued and not yet consumed (for tests).
int pending_count();
}
namespace qvklua::n_midi {
void register_all(lua_State* L);
}

// Plugs the "net" and "midi" registrars into the builder (before the state
// is made).
void lua_net_plug();

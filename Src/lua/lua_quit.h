#pragma once
// The script functions of quitting.
struct lua_State;

// The script functions qvk.os.quit (confirm, save, shutdown, reboot),
// qvk.os.exit (shutdown, reboot) and qvk.os.shutdown (reboot) -> boolean:
// adds them to the table on top of the stack (the "os" table's registrar
// calls it). Each argument is a boolean or a number (non-zero is true).
void stop_lua_register(lua_State* L);

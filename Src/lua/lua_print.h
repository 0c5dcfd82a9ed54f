#pragma once
// The printing and message-box functions stored directly in `qvk`: print,
// print_inverse, print_error, print_debug, box_good, box_warning, box_error,
// box_error_lua, box_ask and box_dev.
struct lua_State;

// Adds them to the table on top of the stack (which stays on top).
void lua_register_print(lua_State* L);

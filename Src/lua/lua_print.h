#pragma once
// The printing and message-box functions stored directly in `qvk`: print,
// print_inverse, print_error, print_debug, box_good, box_warning, box_error,
// box_error_lua, box_ask and box_dev; and edit_dialog.
#include "base/types.h"

struct lua_State;
class c_obj_ui;
class c_param;

// Opens the parameter edit dialog for edit_dialog (owner may be null, title
// null for the dialog's own); set by the user interface, null: nothing opens.
extern void (*lua_edit_dialog_open)(c_obj_ui* owner, c_param* param, bool small, C_PCHAR title, INT32 lua_id,
                                    bool integer);

// Adds them to the table on top of the stack (which stays on top).
void lua_register_print(lua_State* L);

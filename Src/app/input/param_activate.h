#pragma once
// Two small decisions of the user interface that the mouse and the numbered
// actions share:
// - param_activate: what activating a parameter of
//   the list does (a double click on its line, code param_action::Open);
//   any other code is left to the parameter's own action;
// - mouse_menu_update: once per frame, which context menu a right click
//   opens, from where the mouse is: the parameter under it, the parameter
//   list, or the render area.
// View thread only; the dialogs started here run in threads of their own.
#include "base/types.h"

class c_param;
class c_obj_ui;

// The menus a right click may open, registered by the menu setup (0: none):
// the main menu (render area), the tree menu (parameter list) and the
// tree-parameter menu (a parameter line).
extern INT32 menu_id_main;
extern INT32 menu_id_tree;
extern INT32 menu_id_tree_param;

// The menu choice state. The choice on record once attached is the menu
// factory's right-button attachment (attach_get(2)), not held here.
struct menu_choice_rec {
    INT32 attach_count = 0;      // attachments made, up to 4
    bool menu_loop_was_open = false;
    INT32 choice = 0;            // the last frame's choice (0: none)
};
extern menu_choice_rec menu_choice;

// Activation of a parameter of the list (a double click on its line: code
// param_action::Open): what the user interface does with it; true when
// handled, false for a null parameter or another code.
bool param_activate(c_param* p, INT32 code);

// The mouse lies over the parameter list (set each frame).
extern bool param_list_menu_on;

// The parameter edit dialog of the user interface, opened in its own thread;
// plugged by the user interface (null: no dialog is opened).
extern void (*param_edit_dialog_open)(c_param* param);

// File kind of a file-name parameter that names a file to be written.
constexpr INT32 PARAM_FILE_KIND_SAVE = 99;
// The file kind of a File_name or Dir_name parameter: its description's
// default, rounded down.
INT32 param_file_kind(const c_param* param);

void mouse_menu_update();

// Makes the menu of that id the popup menu and shows it at the cursor (the
// factory reports an unknown id); nothing without a menu factory.
void context_menu_popup(INT32 menu_id);
// Plugs the menus the tree's objects open (the trax type menu, shown by
// the popup above); run at start.
void param_menus_plug();

#pragma once
// The context-menu functions every menu builder uses: thin wrappers over the
// context-menu factory's active menu with 1-based positions, the choice of
// the active menu, and the binding of menus to mouse buttons. They never fail
// loudly: a missing factory, menu or text is a log line and the call returns.
// View thread (menu_attach_all may also run where a box opens).
#include "base/types.h"

typedef void (*context_menu_callback)(int command);

// Right-button attachments made before the id is recorded (counted up to 4,
// never reset).
extern INT32 menu_attach_count;

// Appends a popup item opening the menu with that id to the active menu.
void menu_add_sub_menu(C_PCHAR text, int sub_menu_id);

namespace menu {
// A new menu with the callback, made the active menu; its id (0 without a
// factory).
int create(context_menu_callback callback);
void release_menu(int menu_id);
// The active menu becomes the menu of that id, none when not found.
void set_cur(int menu_id);
// Items of the active menu; 0 without one.
int get_item_nb();
void add_item(C_PCHAR text, int item_id, int check);
// Positions are 1-based; 0 and 1025 up are refused by the menu.
void insert_item(int position, C_PCHAR text, int item_id, int check);
// A null text is only reported.
void change_item(int position, C_PCHAR text, int item_id, int check);
void remove_item(int position);
void add_separator();
void insert_separator(int position);
void insert_sub_menu(int position, C_PCHAR text, int sub_menu_id);
void change_sub_menu(int position, C_PCHAR text, int sub_menu_id);
// Button codes 2 to 10; the menu bound to it loses its trigger button.
void detach_button(int button_code);
// Binds the menu to the right button (see the .cpp); with the preference
// menu_allow off the right button is freed instead.
void attach_right_button(int menu_id);
// The menu id bound to a button code (2 to 10), -1 when none.
int button_menu_id(int button_code);
}  // namespace menu

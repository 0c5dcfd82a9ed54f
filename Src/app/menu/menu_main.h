#pragma once
// The system's fixed context menus: the build of the main menu and its sub
// menus (c_menu::build_all, start-up phase 3), the ids other parts read, the
// last menu command, and the callbacks of the main menu's items. View thread.
#include "app/menu/context_menu_fn.h"
#include "base/types.h"

// Menu ids, 0 until the build.
struct menu_ids_rec {
    INT32 builtin_main = 0;       // the main menu built here
    INT32 tracker_list = 0;       // the tracker focus list
    INT32 focus_list = 0;         // the global focus list
    INT32 bdd_class = 0;          // the module-class menu ("Bdd")
    INT32 deformer = 0;           // "Deformer"
    INT32 deformer_focus = 0;     // its "Focus On"
    INT32 deformer_remove = 0;    // its "Remove"
    INT32 deformer_add = 0;       // its "Add"
    INT32 trax_type = 0;          // the trax-type menu
};
extern menu_ids_rec menu_ids;

// The main menu as scripts see it, and the two parameter menus (the right
// button chooses among these three; see param_activate.h).
extern INT32& menu_main_id;
extern INT32& menu_tree_param_id;
extern INT32& menu_param_list_id;

// Fixed 1-based positions of the main menu that the focus lists replace.
constexpr INT32 menu_tracker_pos = 4;
constexpr INT32 menu_focus_pos = 5;

// The last command chosen in a system menu (action 93 replays it).
extern context_menu_callback menu_last_callback;
extern INT32 menu_last_item;
extern INT32 menu_bank_load_choice;
extern INT32 menu_bank_save_choice;
// The texture filter indices: [dimension 0..2][0 minification, 1 magnification].
extern INT32 menu_texture_filter[3][2];

// Plugs the build into start-up phase 3 (before and after the environment
// load), action 93's replay and the script table "menu"; run at start.
void menus_plug();

namespace c_menu {
// Builds every fixed menu once (a second call does nothing).
void build_all();
// The parameter menus (end of build_all).
void build_param();
// Replays the last menu command; nothing when none.
void repeat_last_command();

void main(int n);
void open(int n);
void save_as(int n);
void bank_load(int n);
void bank_save(int n);
void bank_on_board(int n);
void inverse(int n);
void format(int n);
void test(int n);
// Starts the thread "Test random" running the generators' period test.
void test_random_start();
void texture_filter_1d_min(int n);
void texture_filter_1d_mag(int n);
void texture_filter_2d_min(int n);
void texture_filter_2d_mag(int n);
void texture_filter_3d_min(int n);
void texture_filter_3d_mag(int n);
}  // namespace c_menu

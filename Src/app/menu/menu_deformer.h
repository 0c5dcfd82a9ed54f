#pragma once
// The menus of the main menu that list what changes while the program runs:
// the deformers of the focused layer's deformer node ("Focus On", "Remove"), the
// deformer classes ("Add"), and the two focus histories ("Tracker",
// "Focus"). View thread only.
#include <vector>

#include "base/types.h"

class c_fifo;
class c_def_node;
class c_factory_base;

// The deformer classes "Add" lists, in the order of their command numbers:
// every concrete class under the deformer factory, by registry name.
std::vector<c_factory_base*> deformer_classes();
// A class's item text in "Add": its label without a leading "Deformer " (no
// case).
C_PCHAR deformer_item_text(const c_factory_base* f);
// The node the deformer menus work on: the node of the layer with the
// user-interface focus, else the current node; null when none.
c_def_node* deformer_menu_node();

// Builds "Focus On", "Add" and "Remove" (ids in menu_ids); part of the build.
void deformer_menus_build();
// "Remove ALL": every deformer of the current node, the last first.
void deformer_remove_all();

// The tracker focus history (none until the trackers record one).
extern c_fifo* tracker_focus_history;
// Runs the trackers' start with the tracker focus history, emptied, as the
// history that the focus records into: every object the start focuses is
// listed there (the "Tracker" menu) instead of in the run's history, which
// is the process-wide one again afterwards.
void tracker_focus_record(void (*tracker_start)());
// The global focus history, the one the "Focus" menu lists: while the third
// history (below) records, the one the focus recorded into until the end of
// the start's environment load; else the process-wide one.
c_fifo* global_focus_history();
// At the end of the start's environment load: the history the focus has
// recorded into so far stays as the global history, which no later focus
// change or history key rotates, appends to or trims; from then on the focus
// records into a third history, which the history keys walk and which starts
// with the global one's entries. Nothing while the third history is already
// the process-wide one.
void focus_history_after_load();

namespace c_menu {
void deformer_rebuild();
void add_deformer_items(int current);
void deformer_focus(int n);
void deformer_remove(int n);
void deformer_add(int n);
void tracker_rebuild();
void focus_rebuild();
void add_focus_items(const c_fifo* history);
void focus_tracker(int n);
void focus_global(int n);
// Makes the two empty focus lists: menu_ids.focus_list with focus_global,
// then menu_ids.tracker_list with focus_tracker; gives the second id (0 or
// less when it could not be made).
int create_focus_menus();
// The rebuilds that follow the environment load (end of start-up phase 3).
void rebuild_after_load();
}  // namespace c_menu

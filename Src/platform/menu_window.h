#pragma once
// menu_window: popup menus on the X display. A menu is shown as one
// override-redirect window per open level (the menu and the sub menus opened
// from it), drawn into a pixmap that is the window's background, so the
// server repaints a covered part by itself. menu_window_run shows the menu
// and runs its modal loop on the calling thread, which must be the thread
// that pumps the process-wide display (the window thread): it grabs the
// pointer and the keyboard, follows the pointer, and ends when an item is
// chosen (release of a button over it, or Return), when a button goes down
// outside the menu, on Escape from the top level, or when it is cancelled.
//
// While the menu is open the loop takes every event of the display: the
// input of other windows is swallowed (as a modal menu does), every other
// event is handed to the caller's function, which may ask the menu to close.
// A release at the place where the menu opened chooses nothing until the
// pointer has moved over the menu or a button went down on it.
#include <string>
#include <vector>

#include "base/types.h"

struct system_native_event;

struct menu_window_entry {
    std::string text;
    INT32 item_id = 0;     // given back when the entry is chosen
    INT32 tag = 0;         // given back with it (the owner's menu id)
    bool checked = false;  // a check mark before the text
    bool separator = false;
    bool is_sub_menu = false;                 // opens the entries of sub
    std::vector<menu_window_entry> sub;
};

// Results of menu_window_run.
enum : INT32 {
    MENU_WINDOW_FAILED = -1,  // not shown (error text given)
    MENU_WINDOW_CLOSED = 0,   // closed without a choice
    MENU_WINDOW_CHOSEN = 1,
};

struct menu_window_result {
    INT32 item_id = 0;
    INT32 tag = 0;
    std::string error;  // the reason when not shown
};

// An event of the display that is not the menu's own; true closes the menu.
typedef bool (*menu_window_other_fn)(const system_native_event& event, void* user);

// Shows the entries with the menu's top-left corner at the root point (its
// top-right corner when align_right), kept on the screen, and runs the
// modal loop. An empty list is not shown (MENU_WINDOW_FAILED). One menu at a
// time: a call while a menu is open fails.
INT32 menu_window_run(const std::vector<menu_window_entry>& entries, INT32 x, INT32 y, bool align_right,
                      menu_window_other_fn other, void* user, menu_window_result& result);

// True when menus drop to the left of the pointer (right-aligned). X has no
// such setting: false.
bool menu_window_align_right();
// Any thread: asks the open menu to close without a choice.
void menu_window_cancel();
// Any thread: whether a menu is open, the root rectangle of an open level
// (0 the top menu) and of one of its entries.
bool menu_window_is_open();
bool menu_window_level_rect(INT32 level, INT32& x, INT32& y, INT32& width, INT32& height);
bool menu_window_item_rect(INT32 level, INT32 index, INT32& x, INT32& y, INT32& width, INT32& height);
// Any thread: the X window of an open level (0 when none), for a caller that
// reads what is drawn.
UINT64 menu_window_native(INT32 level);

// Colours of the drawing (0xRRGGBB).
constexpr UINT32 MENU_WINDOW_COLOR_BACKGROUND = 0xF0F0F0;
constexpr UINT32 MENU_WINDOW_COLOR_HIGHLIGHT = 0x3070C0;
constexpr UINT32 MENU_WINDOW_COLOR_TEXT = 0x101010;
constexpr UINT32 MENU_WINDOW_COLOR_TEXT_HIGHLIGHT = 0xFFFFFF;
constexpr UINT32 MENU_WINDOW_COLOR_BORDER = 0x707070;
constexpr UINT32 MENU_WINDOW_COLOR_SEPARATOR = 0xA0A0A0;

#pragma once
// Popup context menus: the process-wide registry of menus, the active menu
// that items are appended to, and the pending attachments that
// menu_attach_all settles.
#include <mutex>
#include <string>
#include <vector>
#include "base/types.h"

typedef void (*context_menu_callback)(int command);

class c_system_context_menu {
public:
    struct item {
        std::string text;
        int command;
        int sub_menu = 0;  // id of the menu shown as a sub menu; 0 for a plain item
    };

    c_system_context_menu(int id, context_menu_callback callback);

    // Creates a popup menu whose items call the callback with their command
    // number, gives it the next menu id and makes it the active menu.
    // Gives the id (> 0), or 0 when no menu was made.
    static int create_ptr(context_menu_callback callback);
    // Appends an item at the end of the active menu.
    static void insert_item(C_PCHAR text, int command);

    int id() const { return _id; }
    const std::vector<item>& items() const { return _items; }
    void append(C_PCHAR text, int command);
    // Appends a sub-menu entry that shows the menu of that id.
    void append_sub_menu(C_PCHAR text, int sub_menu_id);
    // Replaces the entry at the 0-based position by a sub-menu entry; false
    // when the position holds no entry.
    bool change_sub_menu(int position, C_PCHAR text, int sub_menu_id);
    // Runs the menu's callback with a command number, as choosing an item does.
    void choose(int command) const;

private:
    int _id;
    context_menu_callback _callback;
    std::vector<item> _items;
};

class c_system_context_menu_factory {
public:
    static constexpr int ATTACH_SLOT_NB = 9;

    static c_system_context_menu_factory* create_instance();
    // The instance; prints "null instance" when there is none.
    static c_system_context_menu_factory* get_instance();
    // The instance or null, silently.
    static c_system_context_menu_factory* peek_instance();
    static void release_instance();

    // Makes a menu bound to the callback, with the next id; it becomes the
    // active menu. Gives its id.
    int menu_new(context_menu_callback callback);
    // Makes the menu of that id the active menu; an id of 0 or less, or one
    // that no menu has, is reported and leaves no active menu.
    void find(int menu_id);
    // Appends an item at the end of the active menu.
    void add_item(C_PCHAR text, int command);
    // Appends the menu of that id to the active menu as a sub menu under the
    // text; false (reported) without an active menu or without that menu.
    bool add_sub_menu(C_PCHAR text, int sub_menu_id);
    // Replaces the entry at the 0-based position of the active menu by the
    // menu of that id under the text; false (reported) when it can't.
    bool change_sub_menu(int position, C_PCHAR text, int sub_menu_id);

    // The active menu's id, 0 when there is none.
    int active_id() const;
    // The menu of that id, null when none (the pointer stays valid while the
    // factory lives).
    c_system_context_menu* menu(int menu_id) const;
    int menu_count() const;

    // Pending attachments: a menu id per slot, -1 when the slot is done.
    void attach_set(int slot, int menu_id);
    int attach_get(int slot) const;
    // Settles every pending slot (find on its id) and marks all slots done.
    void attach_settle();

private:
    c_system_context_menu_factory();
    ~c_system_context_menu_factory();

    mutable std::recursive_mutex _mutex;
    std::vector<c_system_context_menu*> _menus;
    c_system_context_menu* _active = nullptr;
    int _attach[ATTACH_SLOT_NB];
};

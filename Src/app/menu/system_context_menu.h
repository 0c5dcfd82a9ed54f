#pragma once
// Popup context menus: the menus of the program, registered by number in the
// process-wide factory, filled through the factory's active menu, popped up
// on their trigger mouse button or on request, and their command handlers.
//
// A menu is plain data here: its entries (text, item id, check mark,
// separator, or a sub menu named by its menu id). The window thread shows a
// menu from a copy of the entries taken under the factory's lock, in a menu
// window of the platform layer, so releasing a menu never leaves the window
// thread with a freed menu. A choice comes back as a menu record of the event
// queue (menu id = the id of the menu holding the item, item id), which the
// view thread turns into do_command.
#include <mutex>
#include <string>
#include <vector>

#include "base/types.h"
#include "object/obj.h"
#include "platform/menu_window.h"

typedef void (*context_menu_callback)(int command);

class system_node;
class system_event_reader;
class system_event_listener;

// Window message asking the window thread to show the popup menu (posted to
// the main window by c_system_context_menu::show from other threads).
constexpr INT32 WINDOW_POST_MENU_SHOW = 0x0400 + 0x0126;

// Positions of items are 0-based; inserting and removing accept 0 to 1023.
constexpr INT32 CONTEXT_MENU_ITEM_POS_LIMIT = 1024;

class c_system_context_menu : public c_obj {
public:
    struct item {
        std::string text;
        int command = 0;        // the item id given by the caller (0 for a separator)
        int sub_menu = 0;       // id of the menu shown as a sub menu; 0 for a plain item
        bool checked = false;
        bool separator = false;
        int data = 0;           // the id of the menu holding the item
    };

    c_system_context_menu();
    ~c_system_context_menu() override;
    c_system_context_menu(const c_system_context_menu&) = delete;
    c_system_context_menu& operator=(const c_system_context_menu&) = delete;

    // --- factory side (the process-wide factory)
    // Gives the next menu id, makes a menu with that id and the handler,
    // registers it and makes it the active menu. A null handler prints
    // "null callback pointer", registers a null entry under the new id and
    // leaves no active menu. 0 without a factory.
    static int create_ptr(context_menu_callback callback);
    // Appends an item to the active menu (factory add_item, no check mark).
    static void insert_item(C_PCHAR text, int command);
    // Shows the popup menu at the cursor's last stored screen position: on
    // the window thread at once (modal), from other threads by a request to
    // the main window that names that menu. Nothing when no popup menu is set.
    static void show();
    // Releases and deletes; a null menu prints "null pointer".
    static void release_ptr(c_system_context_menu* menu);

    // --- the menu
    // Stores id and handler and creates the empty menu; a null handler
    // prints "null callback pointer" and creates nothing. False on failure.
    bool init(int menu_id, context_menu_callback callback);
    // Inserts an item before the position (past the end: at the end).
    // Positions of 1024 or more (unsigned, so -1 too) are refused with the
    // "QVK limit" line.
    bool insert_item(INT32 position, C_PCHAR text, INT32 item_id, bool check);
    // Removes the item, separator or sub-menu entry at the position (a sub
    // menu itself stays).
    bool remove_item(INT32 position);
    // remove_item then insert_item at the same position.
    bool change_item(INT32 position, C_PCHAR text, INT32 item_id, bool check);
    bool insert_separator(INT32 position);
    bool insert_separator();
    // Sub-menu entries name the sub menu by its menu id.
    bool insert_sub_menu(C_PCHAR text, int sub_menu_id);
    bool insert_sub_menu(INT32 position, C_PCHAR text, int sub_menu_id);
    bool change_sub_menu(INT32 position, C_PCHAR text, int sub_menu_id);
    // Forgets the entries, id, handler and trigger button.
    void release();

    int id() const { return _id; }
    context_menu_callback handler() const { return _callback; }
    INT32 trigger_button() const { return _trigger_button; }
    void set_trigger_button(INT32 button) { _trigger_button = button; }
    bool is_created() const { return _created; }
    const std::vector<item>& items() const { return _items; }
    INT32 item_nb() const { return (INT32)_items.size(); }
    // Appends an item / a sub-menu entry (the ones of the factory).
    void append(C_PCHAR text, int command);
    void append_sub_menu(C_PCHAR text, int sub_menu_id);
    // Runs the menu's callback with an item id, as choosing the item does.
    void choose(int command) const;

private:
    bool position_allowed(INT32 position, C_PCHAR function) const;

    bool _created = false;
    int _id = 0;
    context_menu_callback _callback = nullptr;
    INT32 _trigger_button = 0;
    std::vector<item> _items;
};

class c_system_context_menu_factory : public c_obj {
public:
    static constexpr int ATTACH_SLOT_NB = 9;

    // Creates the factory (and hooks the popup menu on the event reader);
    // a second call prints "already an instance pointer" and gives the one
    // there is.
    static c_system_context_menu_factory* create_instance();
    // The instance; prints "null instance" when there is none.
    static c_system_context_menu_factory* get_instance();
    // The instance or null, silently.
    static c_system_context_menu_factory* peek_instance();
    // Releases every menu and deletes the factory; "null instance" when none.
    static void release_instance();

    // Makes a menu bound to the callback, with the next id (see create_ptr).
    int menu_new(context_menu_callback callback);
    // Selects a menu: it becomes the active menu and the popup menu. An id
    // of 0 or less, or one that is not registered, is reported (debug) and
    // leaves neither.
    void find(int menu_id);
    // The same lookup and lines, without selecting anything.
    c_system_context_menu* find_menu(int menu_id) const;
    // Sets the active menu's trigger button ("no active menu" without one).
    void attach_menu(INT32 button);

    // Filling the active menu; each prints "no active menu" with its own name
    // and gives false when there is none.
    bool add_item(C_PCHAR text, INT32 item_id, bool check = false);
    bool insert_item(INT32 position, C_PCHAR text, INT32 item_id, bool check = false);
    bool change_item(INT32 position, C_PCHAR text, INT32 item_id, bool check = false);
    bool remove_item(INT32 position);
    bool add_separator();
    bool insert_separator(INT32 position);
    // Items of the active menu; 0 without one, with the "no active menu" line.
    INT32 get_item_nb() const;
    // Sub menus, given by their menu id.
    bool add_sub_menu(C_PCHAR text, int sub_menu_id);
    bool insert_sub_menu(INT32 position, C_PCHAR text, int sub_menu_id);
    bool change_sub_menu(INT32 position, C_PCHAR text, int sub_menu_id);

    // Removes and destroys a menu; every reference to it (active menu, popup
    // menu) is cleared. "No menu at id %d." when it is not registered.
    void release_menu(int menu_id);
    // Destroys every menu and empties the map.
    void release_all();
    // Calls the handler of the menu with the item id.
    void do_command(int menu_id, int item_id);
    // Sets the popup menu directly (null: none).
    void set_popup_menu(c_system_context_menu* menu);

    // The active / popup menu's id, 0 when there is none.
    int active_id() const;
    int popup_id() const;
    // The registered menu of that id, null when none (silent).
    c_system_context_menu* menu(int menu_id) const;
    int menu_count() const;
    int last_id() const;

    // Pending attachments: a menu id per slot, -1 when the slot is done.
    void attach_set(int slot, int menu_id);
    int attach_get(int slot) const;
    // Selects the menu of every pending slot, takes its trigger button away
    // (an id that names no menu gives "no active menu") and marks all slots
    // done.
    void attach_settle();

    // Window thread: a copy of the popup menu's entries (a sub menu's
    // entries copied in, a menu at most once on a path, a released one
    // empty; the tag of an entry is the id of its menu) when its trigger
    // button is that button (any when button is -1); false when none.
    bool popup_entries(INT32 button, std::vector<menu_window_entry>& entries) const;
    // Window thread: the same copy of the registered menu of that id, whatever
    // the popup menu is now; false when none is registered under it.
    bool menu_entries(int menu_id, std::vector<menu_window_entry>& entries) const;

private:
    c_system_context_menu_factory();
    ~c_system_context_menu_factory() override;

    void forget(c_system_context_menu* menu);
    void copy_entries(const c_system_context_menu* menu, std::vector<int>& path,
                      std::vector<menu_window_entry>& out) const;
    // The entries of that menu and its sub-menus into `entries` (emptied
    // first); false for no menu.
    bool copy_menu(const c_system_context_menu* shown, std::vector<menu_window_entry>& entries) const;

    mutable std::recursive_mutex _mutex;
    std::vector<std::pair<int, c_system_context_menu*>> _menus;  // ordered by id
    c_system_context_menu* _active = nullptr;
    c_system_context_menu* _popup = nullptr;
    int _last_id = 0;
    int _attach[ATTACH_SLOT_NB];
};

// Window thread: shows menu entries at a screen position in a modal menu
// window and posts the menu records of the node's event queue: loop entered,
// loop left, then the choice when an item was chosen. Gives false when the
// menu could not be shown ("Can not show menu" line).
bool context_menu_run(system_node* node, const std::vector<menu_window_entry>& entries, INT32 screen_x,
                      INT32 screen_y);
// Window thread: the reader's popup hook (button code of a button down).
bool context_menu_popup_hook(INT32 button_code);
// Window thread: the request posted by show() (the pre-filter calls it),
// for the menu that was the popup menu when it was asked for.
void context_menu_show_request(system_node* node, INT32 menu_id);

// Plugs the settling of pending menu attachments before every box
// (base/box.h box_before_show). Main thread at start.
void context_menu_box_plug();

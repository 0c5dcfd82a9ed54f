// The context menus: the menus, their items, the factory that numbers and
// finds them and the popup shown at the cursor. View thread; the factory's
// instance under its mutex.
#include "app/menu/system_context_menu.h"

#include <algorithm>
#include <atomic>

#include "app/input/event_record.h"
#include "app/object_links.h"
#include "app/sysutils.h"
#include "app/thread/window_thread.h"
#include "base/box.h"
#include "base/print.h"
#include "platform/system_window.h"
#include "platform/x_event_translate.h"
#include "app/menu/menu_attach.h"

namespace {

// Guards the instance pointer against its release while another thread (the
// window thread's popup) reads the factory.
std::recursive_mutex instance_mutex;
// Atomic because get_instance and peek_instance read it without the mutex. Going on to use the
// factory while another thread may release it needs instance_mutex held, since release_instance
// deletes under that mutex. Where both locks are taken, instance_mutex comes first and the
// factory's own _mutex second; keep that order, or two threads can block each other.
std::atomic<c_system_context_menu_factory*> instance{nullptr};

// A menu is at most this deep in the copy that is shown.
constexpr size_t SHOWN_DEPTH_MAX = 16;

C_PCHAR NO_ITEM_TEXT = "no item at this position";
C_PCHAR NO_MENU_TEXT = "the menu was not created";

// The window thread's node of the main window, or null.
system_node* main_node()
{
    // Null at any step gives null: no main window, no native window yet, or no handler registered
    // for it. Callers have to cope with that.
    system_window* window = system_window::get_main_window();
    if (window == nullptr || window->native_window() == 0)
        return nullptr;
    system_event_handler* handler = system_event_handler::find(window->native_window());
    return handler ? handler->node : nullptr;
}

// Events of other windows while a menu is open: their usual treatment; the
// window's close request and the loop's quit message close the menu.
bool menu_other_event(const system_native_event& event, void*)
{
    // The event is dispatched even when it closes the menu, so a close request or quit message
    // still gets its usual treatment. The decision is taken first and only returned afterwards.
    bool close = system_window::is_close_request(event);
    INT32 message = 0;
    INT64 a = 0, b = 0;
    if (system_window::read_post(event, message, a, b) &&
        (message == WINDOW_POST_QUIT || message == WINDOW_POST_CLOSE))
        close = true;
    system_window_dispatch(event);
    return close;
}

}  // namespace

// ---------------------------------------------------------------- c_system_context_menu

c_system_context_menu::c_system_context_menu() = default;

c_system_context_menu::~c_system_context_menu() = default;

// Returns the new menu's id, not a pointer. Without a factory it returns 0, a value find_menu
// rejects as an id.
int c_system_context_menu::create_ptr(context_menu_callback callback)
{
    std::lock_guard<std::recursive_mutex> hold(instance_mutex);
    c_system_context_menu_factory* factory = c_system_context_menu_factory::get_instance();
    if (!factory)
        return 0;
    return factory->menu_new(callback);
}

// Appends to the factory's active menu, usually the one last made or found, and not to this
// object's own list; append() does the latter.
void c_system_context_menu::insert_item(C_PCHAR text, int command)
{
    std::lock_guard<std::recursive_mutex> hold(instance_mutex);
    c_system_context_menu_factory* factory = c_system_context_menu_factory::get_instance();
    if (factory)
        factory->add_item(text, command, false);
}

// A null callback is refused before anything changes. Otherwise the menu starts empty, and
// _created lets the insert and remove methods work; until then they report that the menu was not
// created.
bool c_system_context_menu::init(int menu_id, context_menu_callback callback)
{
    if (!callback) {
        print_error("%s() null callback pointer", "c_system_context_menu::init");
        return false;
    }
    _id = menu_id;
    _callback = callback;
    _items.clear();
    _created = true;
    return true;
}

bool c_system_context_menu::position_allowed(INT32 position, C_PCHAR function) const
{
    // The unsigned cast rejects negative positions with the same comparison: -1 becomes
    // 4294967295, far above the limit. Valid positions run from 0 to the limit minus 1, so
    // appending to a menu that already holds the limit's number of items fails as well.
    if ((UINT32)position >= (UINT32)CONTEXT_MENU_ITEM_POS_LIMIT) {
        print_error("%s() QVK limit item_pos to %d, and %d was asked", function, CONTEXT_MENU_ITEM_POS_LIMIT,
                    position);
        return false;
    }
    return true;
}

bool c_system_context_menu::insert_item(INT32 position, C_PCHAR text, INT32 item_id, bool check)
{
    if (!position_allowed(position, "c_system_context_menu::insert_item"))
        return false;
    if (!_created) {
        print_error("%s() Can not insert menu item at pos %d : error was %s", "c_system_context_menu::insert_item",
                    position, NO_MENU_TEXT);
        return false;
    }
    item entry;
    entry.text = text ? text : "";
    entry.command = item_id;
    entry.checked = check;
    // The item carries the id of its own menu. copy_entries passes it on as the tag, so a choice
    // made in a nested sub menu is reported with that sub menu's id and not with that of the menu
    // first opened.
    entry.data = _id;
    // A position past the end appends: position 10 in a menu of 3 items inserts at 3.
    const size_t at = std::min((size_t)position, _items.size());
    _items.insert(_items.begin() + (std::ptrdiff_t)at, entry);
    return true;
}

bool c_system_context_menu::remove_item(INT32 position)
{
    if (!position_allowed(position, "c_system_context_menu::remove_item"))
        return false;
    // Unlike inserting, removing does not clamp: the position must name an existing item. Negative
    // values were refused above, so comparing with the signed size is enough.
    if (!_created || position >= (INT32)_items.size()) {
        print_error("%s() Can not remove menu item at pos %d : error was %s", "c_system_context_menu::remove_item",
                    position, _created ? NO_ITEM_TEXT : NO_MENU_TEXT);
        return false;
    }
    _items.erase(_items.begin() + position);
    return true;
}

// Replaces by removing and inserting again. The position still fits after the removal: with 3
// items and position 2, 2 items remain and the new one goes in at 2, its old place. When the
// removal fails the menu is unchanged. Whatever stood there, a separator or sub menu included,
// becomes a plain item.
bool c_system_context_menu::change_item(INT32 position, C_PCHAR text, INT32 item_id, bool check)
{
    if (!remove_item(position)) {
        print_error("%s() Can not remove so change menu item at pos %d : error was %s",
                    "c_system_context_menu::change_item", position, NO_ITEM_TEXT);
        return false;
    }
    return insert_item(position, text, item_id, check);
}

bool c_system_context_menu::insert_separator(INT32 position)
{
    if (!position_allowed(position, "c_system_context_menu::insert_separator"))
        return false;
    if (!_created) {
        print_error("%s() Can not add menu item : error was %s", "c_system_context_menu::insert_separator",
                    NO_MENU_TEXT);
        return false;
    }
    item entry;
    entry.separator = true;
    entry.data = _id;
    const size_t at = std::min((size_t)position, _items.size());
    _items.insert(_items.begin() + (std::ptrdiff_t)at, entry);
    return true;
}

// Goes through the position check too, so a full menu refuses the separator.
bool c_system_context_menu::insert_separator()
{
    return insert_separator((INT32)_items.size());
}

bool c_system_context_menu::insert_sub_menu(C_PCHAR text, int sub_menu_id)
{
    return insert_sub_menu((INT32)_items.size(), text, sub_menu_id);
}

// Keeps the sub menu's id and not a pointer; the id is resolved only when the menu is copied for
// showing. Items later added to the sub menu therefore appear without touching this one. Whether
// the id exists is not checked here but in the factory's methods of the same purpose.
bool c_system_context_menu::insert_sub_menu(INT32 position, C_PCHAR text, int sub_menu_id)
{
    if (!position_allowed(position, "c_system_context_menu::insert_sub_menu"))
        return false;
    if (!_created) {
        print_error("%s() Can not add sub menu item : error was %s", "c_system_context_menu::insert_sub_menu",
                    NO_MENU_TEXT);
        return false;
    }
    item entry;
    entry.text = text ? text : "";
    entry.sub_menu = sub_menu_id;
    entry.data = _id;
    const size_t at = std::min((size_t)position, _items.size());
    _items.insert(_items.begin() + (std::ptrdiff_t)at, entry);
    return true;
}

// Removes and inserts like change_item, so the entry keeps its place.
bool c_system_context_menu::change_sub_menu(INT32 position, C_PCHAR text, int sub_menu_id)
{
    if (!remove_item(position)) {
        print_error("%s() Can not remove so change sub menu at pos %d : error was %s",
                    "c_system_context_menu::change_sub_menu", position, NO_ITEM_TEXT);
        return false;
    }
    return insert_sub_menu(position, text, sub_menu_id);
}

// Brings the menu back to the state before init, so it refuses new items until init is called
// again.
void c_system_context_menu::release()
{
    _items.clear();
    _created = false;
    _id = 0;
    _callback = nullptr;
    _trigger_button = 0;
}

// Deletes the menu, so the factory must drop its own pointers to it as well; menu_new and
// release_menu call forget() first for that.
void c_system_context_menu::release_ptr(c_system_context_menu* menu)
{
    if (!menu) {
        print_error("%s() null pointer", "c_system_context_menu::release_ptr");
        return;
    }
    menu->release();
    delete menu;
}

void c_system_context_menu::append(C_PCHAR text, int command)
{
    insert_item((INT32)_items.size(), text, command, false);
}

void c_system_context_menu::append_sub_menu(C_PCHAR text, int sub_menu_id)
{
    insert_sub_menu(text, sub_menu_id);
}

// Calls the handler directly, with no lock taken here. Without a callback it does nothing.
void c_system_context_menu::choose(int command) const
{
    if (_callback)
        _callback(command);
}

// Shows the factory's current popup menu, not necessarily this object. On the window's own thread
// the menu runs within this call; from another thread only a request with the menu's id is posted
// and the call returns at once.
void c_system_context_menu::show()
{
    system_node* node = main_node();
    std::vector<menu_window_entry> entries;
    int menu_id = 0;
    {
        // Holds the mutex only to read the id and copy the entries. The menu itself runs on the
        // copy, so the factory stays usable while it is open and may even release the menu shown.
        std::lock_guard<std::recursive_mutex> hold(instance_mutex);
        c_system_context_menu_factory* factory = instance.load();
        menu_id = factory ? factory->popup_id() : 0;
        if (menu_id == 0)
            return;  // nothing to show
        // The button -1 accepts any trigger button. The copy is made only on the window's thread,
        // since the other path sends just the id.
        if (node && node->is_self() && !factory->popup_entries(-1, entries))
            return;
    }
    if (!node || !node->window) {
        print_debug("%s() Can not show menu : error was %s", "c_system_context_menu::show", "no main window");
        return;
    }
    if (!node->is_self()) {
        // The window thread owns the display's events: it shows the menu,
        // named here, since the caller's thread may make another menu the
        // popup menu (the next frame's attachment) before the window thread
        // gets to the request.
        if (!node->window->post(WINDOW_POST_MENU_SHOW, menu_id, 0))
            print_debug("%s() Can not show menu : error was %s", "c_system_context_menu::show",
                        "the request could not be sent to the window");
        return;
    }
    // Refreshes cursor_screen_x and cursor_screen_y, which place the menu on the next line.
    cursor_position_update();
    context_menu_run(node, entries, cursor_screen_x, cursor_screen_y);
}

// ---------------------------------------------------------------- factory

c_system_context_menu_factory::c_system_context_menu_factory()
{
    // -1 marks a slot with nothing to attach; attach_settle skips such slots.
    for (int& slot : _attach)
        slot = -1;
}

c_system_context_menu_factory::~c_system_context_menu_factory()
{
    release_all();
}

// A second call reports an error but still returns the existing factory, so the result is usable
// either way.
c_system_context_menu_factory* c_system_context_menu_factory::create_instance()
{
    std::lock_guard<std::recursive_mutex> hold(instance_mutex);
    if (c_system_context_menu_factory* existing = instance.load()) {
        print_error("%s() already an instance pointer", "c_system_context_menu_factory::create_instance");
        return existing;
    }
    // Stored before the hook and the plug below, because both lead to code that reaches the
    // factory through this pointer. The mutex is still held there; being recursive, it can be
    // taken again on this thread.
    instance.store(new c_system_context_menu_factory());
    system_event_reader::set_popup_hook(&context_menu_popup_hook);
    // The banks build their menus through the factory.
    app_object_links_plug();
    return instance.load();
}

// Prints an error when there is no factory; peek_instance is the silent form, for callers that
// expect this may happen.
c_system_context_menu_factory* c_system_context_menu_factory::get_instance()
{
    c_system_context_menu_factory* factory = instance.load();
    if (!factory)
        print_error("%s() null instance", "c_system_context_menu_factory::get_instance");
    return factory;
}

c_system_context_menu_factory* c_system_context_menu_factory::peek_instance()
{
    return instance.load();
}

void c_system_context_menu_factory::release_instance()
{
    std::lock_guard<std::recursive_mutex> hold(instance_mutex);
    // The pointer is cleared before the deletion, so a reader that loads it from now on gets null
    // and not a factory being destroyed.
    c_system_context_menu_factory* factory = instance.exchange(nullptr);
    if (!factory) {
        print_error("%s() null instance", "c_system_context_menu_factory::release_instance");
        return;
    }
    // The hook is cleared only when it is still the one create_instance set; a hook installed by
    // other code stays.
    if (system_event_reader::get_popup_hook() == &context_menu_popup_hook)
        system_event_reader::set_popup_hook(nullptr);
    delete factory;
}

// Makes the new menu the active one, so the add calls that follow fill it. A null callback still
// uses up an id and stores a null menu under it: the active menu is then null, and later adds
// report an error instead of landing in the previous menu.
int c_system_context_menu_factory::menu_new(context_menu_callback callback)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    const int id = ++_last_id;
    c_system_context_menu* menu = nullptr;
    if (!callback) {
        print_error("%s() null callback pointer", "c_system_context_menu::create_ptr");
    } else {
        menu = new c_system_context_menu();
        menu->init(id, callback);
    }
    // Keeps the list sorted by id. Ids count upward, so a new menu normally goes at the end; an id
    // already present has its old menu released and replaced.
    auto at = std::lower_bound(_menus.begin(), _menus.end(), id,
                               [](const std::pair<int, c_system_context_menu*>& e, int key) { return e.first < key; });
    if (at != _menus.end() && at->first == id) {
        // Must come before the release: otherwise _active or _popup could still point to the
        // deleted menu.
        forget(at->second);
        if (at->second)
            c_system_context_menu::release_ptr(at->second);
        at->second = menu;
    } else {
        _menus.insert(at, {id, menu});
    }
    _active = menu;
    return id;
}

// The quiet lookup: an unknown id just gives null. The lock ends with the call, so a caller that
// keeps using the pointer should hold _mutex itself, as the factory's methods do; the recursive
// mutex allows the nested lock.
c_system_context_menu* c_system_context_menu_factory::menu(int menu_id) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    for (const auto& entry : _menus)
        if (entry.first == menu_id)
            return entry.second;
    return nullptr;
}

// Like menu() but with a debug line for an id that is not positive or not found. It leaves the
// active and popup menus alone, unlike find().
c_system_context_menu* c_system_context_menu_factory::find_menu(int menu_id) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (menu_id <= 0) {
        print_debug("%s() menu_id %d need to be > 0", "c_system_context_menu_factory::find", menu_id);
        return nullptr;
    }
    for (const auto& entry : _menus)
        if (entry.first == menu_id)
            return entry.second;
    print_debug("%s() did not find menu_id %d need to be > 0", "c_system_context_menu_factory::find", menu_id);
    return nullptr;
}

// Selects the menu both for the add and change calls and for the next popup. An unknown id clears
// both, so later adds report that no menu is active.
void c_system_context_menu_factory::find(int menu_id)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    c_system_context_menu* found = find_menu(menu_id);
    _active = found;
    _popup = found;
}

// Sets which button opens the active menu; popup_entries compares it with the button pressed.
void c_system_context_menu_factory::attach_menu(INT32 button)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::attach_menu");
        return;
    }
    _active->set_trigger_button(button);
}

bool c_system_context_menu_factory::add_item(C_PCHAR text, INT32 item_id, bool check)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::add_item");
        return false;
    }
    return _active->insert_item(_active->item_nb(), text, item_id, check);
}

bool c_system_context_menu_factory::insert_item(INT32 position, C_PCHAR text, INT32 item_id, bool check)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::insert_item");
        return false;
    }
    return _active->insert_item(position, text, item_id, check);
}

bool c_system_context_menu_factory::change_item(INT32 position, C_PCHAR text, INT32 item_id, bool check)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::change_item");
        return false;
    }
    return _active->change_item(position, text, item_id, check);
}

bool c_system_context_menu_factory::remove_item(INT32 position)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::remove_item");
        return false;
    }
    return _active->remove_item(position);
}

bool c_system_context_menu_factory::add_separator()
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::add_separator");
        return false;
    }
    return _active->insert_separator();
}

bool c_system_context_menu_factory::insert_separator(INT32 position)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::insert_separator");
        return false;
    }
    return _active->insert_separator(position);
}

INT32 c_system_context_menu_factory::get_item_nb() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::get_item_nb");
        return 0;
    }
    return _active->item_nb();
}

// The sub menu must already exist, so sub menus are built before the menus that hold them. Looking
// it up with find_menu keeps the parent active; find() would switch the active menu to the sub
// menu.
bool c_system_context_menu_factory::add_sub_menu(C_PCHAR text, int sub_menu_id)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::add_sub_menu");
        return false;
    }
    if (!find_menu(sub_menu_id)) {
        print_debug("%s() No menu at id %d.", "c_system_context_menu_factory::add_sub_menu", sub_menu_id);
        return false;
    }
    return _active->insert_sub_menu(text, sub_menu_id);
}

bool c_system_context_menu_factory::insert_sub_menu(INT32 position, C_PCHAR text, int sub_menu_id)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::insert_sub_menu");
        return false;
    }
    if (!find_menu(sub_menu_id)) {
        print_debug("%s() No menu at id %d.", "c_system_context_menu_factory::insert_sub_menu", sub_menu_id);
        return false;
    }
    return _active->insert_sub_menu(position, text, sub_menu_id);
}

bool c_system_context_menu_factory::change_sub_menu(INT32 position, C_PCHAR text, int sub_menu_id)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_debug("%s() No active menu.", "c_system_context_menu_factory::change_sub_menu");
        return false;
    }
    // Uses the quiet lookup, so a bad id gives only the one message below. The check comes before
    // the change, so the old item is kept in that case.
    if (sub_menu_id <= 0 || !menu(sub_menu_id)) {
        print_debug("%s() No sub menu with id %d.", "c_system_context_menu_factory::change_sub_menu", sub_menu_id);
        return false;
    }
    return _active->change_sub_menu(position, text, sub_menu_id);
}

// Takes no lock itself: menu_new and release_menu call it with _mutex held. It clears only the two
// selections, not the entry in _menus.
void c_system_context_menu_factory::forget(c_system_context_menu* menu)
{
    if (menu == nullptr)
        return;
    if (_active == menu)
        _active = nullptr;
    if (_popup == menu)
        _popup = nullptr;
}

// Items of other menus that name this id are not removed; they still show as sub menus, but with
// nothing inside. _last_id is not lowered, so menu_new does not hand the released id to another
// menu.
void c_system_context_menu_factory::release_menu(int menu_id)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    for (auto it = _menus.begin(); it != _menus.end(); ++it) {
        if (it->first != menu_id)
            continue;
        c_system_context_menu* menu = it->second;
        // The erase invalidates the iterator, which is why the pointer is saved first and the loop
        // ends with a return.
        _menus.erase(it);
        forget(menu);
        c_system_context_menu::release_ptr(menu);
        return;
    }
    print_debug("%s() No menu at id %d.", "c_system_context_menu_factory::release_menu", menu_id);
}

void c_system_context_menu_factory::release_all()
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // The list and both selections are emptied right after, under the same lock, so no other
    // method sees the deleted menus and forget() is not needed for each.
    for (auto& entry : _menus)
        c_system_context_menu::release_ptr(entry.second);
    _menus.clear();
    _active = nullptr;
    _popup = nullptr;
}

// Passes the item id to the menu's own handler. For a menu created with c_menu::param, item 3002
// ends up as param(3002).
void c_system_context_menu_factory::do_command(int menu_id, int item_id)
{
    context_menu_callback callback = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        c_system_context_menu* found = find_menu(menu_id);
        if (found)
            callback = found->handler();
    }
    // Covers both an unknown menu and one without a handler.
    if (!callback) {
        print_debug("%s() No menu with id %d.", "c_system_context_menu_factory::do_command", menu_id);
        return;
    }
    // The handler runs without the lock: it may build or release menus.
    callback(item_id);
}

// Changes only the popup menu; the active one stays. The pointer is not looked up in the list, and
// null means that no popup is shown.
void c_system_context_menu_factory::set_popup_menu(c_system_context_menu* menu)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _popup = menu;
}

// 0 stands for no active menu; popup_id follows the same rule, and show() relies on it.
int c_system_context_menu_factory::active_id() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _active ? _active->id() : 0;
}

int c_system_context_menu_factory::popup_id() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _popup ? _popup->id() : 0;
}

int c_system_context_menu_factory::menu_count() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return (int)_menus.size();
}

int c_system_context_menu_factory::last_id() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _last_id;
}

// Only notes the id. Nothing is looked up or attached until attach_settle, so a bad id is reported
// there and not here.
void c_system_context_menu_factory::attach_set(int slot, int menu_id)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (slot < 0 || slot >= ATTACH_SLOT_NB) {
        print_error("%s() slot %d is out of range", "c_system_context_menu_factory::attach_set", slot);
        return;
    }
    _attach[slot] = menu_id;
}

int c_system_context_menu_factory::attach_get(int slot) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // The same value as for an empty slot, so the result does not tell a wrong slot from an unused
    // one.
    if (slot < 0 || slot >= ATTACH_SLOT_NB)
        return -1;
    return _attach[slot];
}

// Applies the noted ids in slot order and empties the slots. Each find() replaces the popup menu,
// so the last filled slot wins: with 5 in one slot and 8 in a later one, both get trigger button 0
// but 8 becomes the popup menu. If that last id names no menu, there is no popup at all. With no
// slot filled the popup stays as it was.
void c_system_context_menu_factory::attach_settle()
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    for (int& slot : _attach) {
        if (slot != -1) {
            find(slot);
            attach_menu(0);  // says so when the id names no menu
        }
        slot = -1;
    }
}

// Copies the items by value and follows sub menus by recursion. The path holds the ids from the
// menu shown down to the current one. A sub menu already on it is not entered again, which ends
// cycles, while one used in two different branches is copied in both.
void c_system_context_menu_factory::copy_entries(const c_system_context_menu* source, std::vector<int>& path,
                                                 std::vector<menu_window_entry>& out) const
{
    for (const c_system_context_menu::item& it : source->items()) {
        menu_window_entry entry;
        entry.text = it.text;
        entry.item_id = it.command;
        entry.tag = it.data;
        entry.checked = it.checked;
        entry.separator = it.separator;
        // Set from the id alone, so an item whose sub menu is gone, too deep or already on the
        // path keeps its sub menu look with an empty list.
        entry.is_sub_menu = it.sub_menu != 0;
        // The path starts with the shown menu itself, so at size 16 the deepest allowed level is
        // reached and its sub menus stay empty.
        if (it.sub_menu != 0 && path.size() < SHOWN_DEPTH_MAX &&
            std::find(path.begin(), path.end(), it.sub_menu) == path.end()) {
            if (const c_system_context_menu* sub = menu(it.sub_menu)) {
                path.push_back(it.sub_menu);
                copy_entries(sub, path, entry.sub);
                path.pop_back();
            }
        }
        out.push_back(std::move(entry));
    }
}

// Empties the output first, so a false result comes with an empty list and not with entries of an
// earlier call. Both callers hold _mutex, which keeps the source menu alive during the copy.
bool c_system_context_menu_factory::copy_menu(const c_system_context_menu* shown,
                                              std::vector<menu_window_entry>& entries) const
{
    entries.clear();
    if (!shown)
        return false;
    std::vector<int> path{shown->id()};
    copy_entries(shown, path, entries);
    return true;
}

bool c_system_context_menu_factory::popup_entries(INT32 button, std::vector<menu_window_entry>& entries) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // A popup opens for its own trigger button, or for any button when the caller passes -1. A
    // menu with trigger button 0 is copied for 0 and for -1, but not for 1.
    const bool fires = _popup && (button == -1 || _popup->trigger_button() == button);
    return copy_menu(fires ? _popup : nullptr, entries);
}

bool c_system_context_menu_factory::menu_entries(int menu_id, std::vector<menu_window_entry>& entries) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return copy_menu(menu(menu_id), entries);
}

// ---------------------------------------------------------------- window thread

bool context_menu_run(system_node* node, const std::vector<menu_window_entry>& entries, INT32 screen_x,
                      INT32 screen_y)
{
    // Without a reader or listener the menu is still shown, but neither its opening nor the choice
    // is reported.
    system_event_reader* reader = node ? node->reader : nullptr;
    system_event_listener* listener = node ? node->listener : nullptr;
    if (reader && listener)
        reader->menu(listener, EVENT_MENU_LOOP_ENTERED, 0, 0);
    menu_window_result result;
    // Returns only once the menu is closed or could not be shown. Meanwhile menu_other_event
    // handles the events of the other windows.
    const INT32 outcome =
        menu_window_run(entries, screen_x, screen_y, menu_window_align_right(), &menu_other_event, node, result);
    if (outcome == MENU_WINDOW_FAILED)
        print_debug("%s() Can not show menu : error was %s", "c_system_context_menu::show", result.error.c_str());
    if (reader && listener) {
        // The menu's grab took the releases of the buttons that were down
        // when it opened: the second press of the double click that asks
        // for a menu went to the view thread, whose drag would go on (and
        // hold every escape) without its release.
        if (outcome != MENU_WINDOW_FAILED)
            reader->release_posted_buttons(listener);
        // Sent after a failure too, so each loop-entered event is matched by a loop-left event. A
        // choice is reported only after that, with the tag naming the menu that owns the item.
        reader->menu(listener, EVENT_MENU_LOOP_LEFT, 0, 0);
        if (outcome == MENU_WINDOW_CHOSEN)
            reader->menu(listener, EVENT_MENU_CHOSEN, result.tag, result.item_id);
        // The menu took the release of the button that opened it.
        reader->_button_held = 0;
    }
    // True means the menu was shown, even when it was closed without a choice.
    return outcome != MENU_WINDOW_FAILED;
}

// False tells the caller that no menu belongs to this button. Once a menu matches, the result is
// true even if showing it fails, as the result of context_menu_run is not used.
bool context_menu_popup_hook(INT32 button_code)
{
    std::vector<menu_window_entry> entries;
    {
        // Released before the menu runs. Held through the loop, it would block another thread's
        // create_ptr or release_instance for as long as the menu stays open.
        std::lock_guard<std::recursive_mutex> hold(instance_mutex);
        c_system_context_menu_factory* factory = instance.load();
        if (!factory || !factory->popup_entries(button_code, entries))
            return false;
    }
    cursor_position_update();
    context_menu_run(main_node(), entries, cursor_screen_x, cursor_screen_y);
    return true;
}

// Shows the menu named by the id, whichever menu is the popup by now. If it was released after the
// request was made, the lookup fails and nothing opens.
void context_menu_show_request(system_node* node, INT32 menu_id)
{
    if (menu_window_is_open())
        return;  // one menu at a time
    std::vector<menu_window_entry> entries;
    {
        std::lock_guard<std::recursive_mutex> hold(instance_mutex);
        c_system_context_menu_factory* factory = instance.load();
        if (!factory || !factory->menu_entries(menu_id, entries))
            return;
    }
    cursor_position_update();
    context_menu_run(node, entries, cursor_screen_x, cursor_screen_y);
}

// Calling it again stores the same function, so repeated calls do no harm.
void context_menu_box_plug()
{
    box_before_show = &menu_attach_all;
}

#include "app/system_context_menu.h"

#include <atomic>

#include "base/print.h"

namespace {

std::mutex instance_mutex;
std::atomic<c_system_context_menu_factory*> instance{nullptr};
// Menu ids count up from 1 for the whole process and are never given twice,
// also across registries.
std::atomic<int> menu_id_last{0};

} // namespace

// ---------------------------------------------------------------- c_system_context_menu

c_system_context_menu::c_system_context_menu(int id, context_menu_callback callback)
    : _id(id), _callback(callback)
{
}

int c_system_context_menu::create_ptr(context_menu_callback callback)
{
    if (!callback) {
        print_error("%s() null callback pointer", "c_system_context_menu::create_ptr");
        return 0;
    }
    c_system_context_menu_factory* factory = c_system_context_menu_factory::get_instance();
    if (!factory)
        return 0;
    return factory->menu_new(callback);
}

void c_system_context_menu::insert_item(C_PCHAR text, int command)
{
    c_system_context_menu_factory* factory = c_system_context_menu_factory::get_instance();
    if (factory)
        factory->add_item(text, command);
}

void c_system_context_menu::append(C_PCHAR text, int command)
{
    _items.push_back({text ? text : "", command});
}

void c_system_context_menu::append_sub_menu(C_PCHAR text, int sub_menu_id)
{
    _items.push_back({text ? text : "", 0, sub_menu_id});
}

bool c_system_context_menu::change_sub_menu(int position, C_PCHAR text, int sub_menu_id)
{
    if (position < 0 || position >= (int)_items.size())
        return false;
    _items[(size_t)position] = {text ? text : "", 0, sub_menu_id};
    return true;
}

void c_system_context_menu::choose(int command) const
{
    if (_callback)
        _callback(command);
}

// ---------------------------------------------------------------- factory

c_system_context_menu_factory::c_system_context_menu_factory()
{
    for (int& slot : _attach)
        slot = -1;
}

c_system_context_menu_factory::~c_system_context_menu_factory()
{
    for (c_system_context_menu* menu : _menus)
        delete menu;
}

c_system_context_menu_factory* c_system_context_menu_factory::create_instance()
{
    std::lock_guard<std::mutex> lock(instance_mutex);
    if (!instance.load())
        instance.store(new c_system_context_menu_factory());
    return instance.load();
}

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
    std::lock_guard<std::mutex> lock(instance_mutex);
    delete instance.exchange(nullptr);
}

int c_system_context_menu_factory::menu_new(context_menu_callback callback)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    c_system_context_menu* menu = new c_system_context_menu(++menu_id_last, callback);
    _menus.push_back(menu);
    _active = menu;
    return menu->id();
}

void c_system_context_menu_factory::find(int menu_id)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _active = nullptr;
    if (menu_id <= 0) {
        print_debug("%s() menu_id %d need to be > 0", "c_system_context_menu_factory::find", menu_id);
        return;
    }
    _active = menu(menu_id);
    if (!_active)
        print_error("%s() did not find menu_id %d need to be > 0", "c_system_context_menu_factory::find", menu_id);
}

void c_system_context_menu_factory::add_item(C_PCHAR text, int command)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::add_item");
        return;
    }
    _active->append(text, command);
}

bool c_system_context_menu_factory::add_sub_menu(C_PCHAR text, int sub_menu_id)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_error("%s() no active menu", "c_system_context_menu_factory::add_sub_menu");
        return false;
    }
    // The sub menu is looked up as find does, without changing the active menu.
    c_system_context_menu* sub = nullptr;
    if (sub_menu_id <= 0) {
        print_debug("%s() menu_id %d need to be > 0", "c_system_context_menu_factory::find", sub_menu_id);
    } else {
        sub = menu(sub_menu_id);
        if (!sub)
            print_error("%s() did not find menu_id %d need to be > 0", "c_system_context_menu_factory::find",
                        sub_menu_id);
    }
    if (!sub) {
        print_debug("%s() No menu at id %d.", "c_system_context_menu_factory::add_sub_menu", sub_menu_id);
        return false;
    }
    _active->append_sub_menu(text, sub_menu_id);
    return true;
}

bool c_system_context_menu_factory::change_sub_menu(int position, C_PCHAR text, int sub_menu_id)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_active) {
        print_debug("%s() No active menu.", "c_system_context_menu_factory::change_sub_menu");
        return false;
    }
    if (sub_menu_id <= 0 || !menu(sub_menu_id)) {
        print_debug("%s() No sub menu with id %d.", "c_system_context_menu_factory::change_sub_menu", sub_menu_id);
        return false;
    }
    if (!_active->change_sub_menu(position, text, sub_menu_id)) {
        print_error("%s() Can not remove so change sub menu at pos %d : error was %s",
                    "c_system_context_menu::change_sub_menu", position, "no item at this position");
        return false;
    }
    return true;
}

int c_system_context_menu_factory::active_id() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _active ? _active->id() : 0;
}

c_system_context_menu* c_system_context_menu_factory::menu(int menu_id) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    for (c_system_context_menu* m : _menus)
        if (m->id() == menu_id)
            return m;
    return nullptr;
}

int c_system_context_menu_factory::menu_count() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return (int)_menus.size();
}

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
    if (slot < 0 || slot >= ATTACH_SLOT_NB)
        return -1;
    return _attach[slot];
}

void c_system_context_menu_factory::attach_settle()
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    for (int& slot : _attach) {
        if (slot != -1)
            find(slot);
        slot = -1;
    }
}

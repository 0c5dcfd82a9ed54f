// The context-menu functions (context_menu_fn.h) over the context-menu
// factory. The button table is the factory's nine attachment slots (button
// code - 2). View thread.
#include "app/menu/context_menu_fn.h"

#include "app/app_settings.h"
#include "app/menu/system_context_menu.h"
#include "base/print.h"
#include "lua/lua_check.h"

// Forwards menu calls to the context-menu factory, most of them acting on its active menu, so a
// builder first creates or selects a menu and then fills it without passing an id again. Button
// bindings live in the factory's attachment slots, and this counter decides when
// attach_right_button starts to write its slot.
INT32 menu_attach_count = 0;

namespace {

constexpr int RIGHT_BUTTON = 4;
constexpr int FIRST_BUTTON = 2;
constexpr int ATTACH_BEFORE_RECORD = 4;

c_system_context_menu_factory* factory()
{
    return c_system_context_menu_factory::get_instance();
}

// Code 2 gives slot 0 and the right button's 4 gives slot 2. A code outside the table gives -1,
// which detach_button and button_menu_id test before they touch a slot.
int slot_of(int button_code)
{
    const int slot = button_code - FIRST_BUTTON;
    return slot >= 0 && slot < c_system_context_menu_factory::ATTACH_SLOT_NB ? slot : -1;
}

}  // namespace

void menu_add_sub_menu(C_PCHAR text, int sub_menu_id)
{
    if (c_system_context_menu_factory* f = factory())
        f->add_sub_menu(text, sub_menu_id);
}

namespace menu {

int create(context_menu_callback callback)
{
    c_system_context_menu_factory* f = factory();
    return f ? f->menu_new(callback) : 0;
}

void release_menu(int menu_id)
{
    if (c_system_context_menu_factory* f = factory())
        f->release_menu(menu_id);
}

void set_cur(int menu_id)
{
    if (c_system_context_menu_factory* f = factory())
        f->find(menu_id);
}

int get_item_nb()
{
    c_system_context_menu_factory* f = factory();
    return f ? f->get_item_nb() : 0;
}

void add_item(C_PCHAR text, int item_id, int check)
{
    // Any non-zero check, negative ones included, is passed on as true.
    if (c_system_context_menu_factory* f = factory())
        f->add_item(text, item_id, check != 0);
}

void insert_item(int position, C_PCHAR text, int item_id, int check)
{
    if (c_system_context_menu_factory* f = factory())
        f->insert_item(lua_index_from_1_unchecked(position), text, item_id, check != 0);
}

void change_item(int position, C_PCHAR text, int item_id, int check)
{
    if (text == nullptr) {
        print_debug("%s() called with NULL str", "menu::change_item");
        return;
    }
    if (c_system_context_menu_factory* f = factory())
        f->change_item(lua_index_from_1_unchecked(position), text, item_id, check != 0);
}

void remove_item(int position)
{
    if (c_system_context_menu_factory* f = factory())
        f->remove_item(lua_index_from_1_unchecked(position));
}

void add_separator()
{
    if (c_system_context_menu_factory* f = factory())
        f->add_separator();
}

void insert_separator(int position)
{
    if (c_system_context_menu_factory* f = factory())
        f->insert_separator(lua_index_from_1_unchecked(position));
}

void insert_sub_menu(int position, C_PCHAR text, int sub_menu_id)
{
    if (c_system_context_menu_factory* f = factory())
        f->insert_sub_menu(lua_index_from_1_unchecked(position), text, sub_menu_id);
}

void change_sub_menu(int position, C_PCHAR text, int sub_menu_id)
{
    if (c_system_context_menu_factory* f = factory()) {
        // The lookup's result is dropped: it runs for its report alone, and the change below is
        // made whatever it finds.
        if (f->active_id() > 0)
            f->find_menu(sub_menu_id);  // reports an unknown id, or one of 0 or less
        f->change_sub_menu(lua_index_from_1_unchecked(position), text, sub_menu_id);
    }
}

void detach_button(int button_code)
{
    c_system_context_menu_factory* f = factory();
    const int slot = slot_of(button_code);
    if (f == nullptr || slot < 0)
        return;
    // A slot holding -1 is free. Returning here leaves the active menu as it was.
    const int id = f->attach_get(slot);
    if (id == -1)
        return;
    // attach_menu works on the active menu, so the bound menu is selected first. The menu that was
    // active before is not selected again.
    f->find(id);
    f->attach_menu(0);
    f->attach_set(slot, -1);
}

// The first four calls attach without recording the id, so the attachment
// is made again at the next call; from the fifth on, the recorded id makes
// a repeated call return at once.
void attach_right_button(int menu_id)
{
    c_system_context_menu_factory* f = factory();
    if (f == nullptr)
        return;
    // Tested before the repeat check below, so switching the preference off frees the button even
    // when the recorded menu is passed again.
    if (!menu_allow) {
        detach_button(RIGHT_BUTTON);
        return;
    }
    const int slot = slot_of(RIGHT_BUTTON);
    if (menu_id == f->attach_get(slot))
        return;
    f->find(menu_id);
    f->attach_menu(RIGHT_BUTTON);
    // The counter is shared by all menu ids: four calls with four different menus take it from 0
    // to 4 just as four with the same one. Calls that returned earlier do not count.
    if (menu_attach_count < ATTACH_BEFORE_RECORD) {
        menu_attach_count++;
        return;
    }
    f->attach_set(slot, menu_id);
}

int button_menu_id(int button_code)
{
    // Unlike the wrappers above, this goes through peek_instance; a null factory gives the same -1
    // as a free slot or a code out of range.
    c_system_context_menu_factory* f = c_system_context_menu_factory::peek_instance();
    const int slot = slot_of(button_code);
    return f && slot >= 0 ? f->attach_get(slot) : -1;
}

}  // namespace menu

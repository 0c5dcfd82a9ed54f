// The font bank (font_bank.h): the bank object and its file names.
// View thread only.
#include "draw/font_bank.h"

#include "base/box.h"
#include "base/print.h"
#include "object/bind.h"
#include "object/param_focus.h"

// Keeps the one bank object that maps font slots to file names: it is created once, its current
// item is picked by menu and given a file name, and names are read back by slot number. The
// functions share the font_bank link and, creation aside, do nothing or give an empty name while
// it is null.
c_obj_link<c_bind> font_bank;

INT32 font_bind_create()
{
    if (font_bank != nullptr)
        return 0;
    c_bind* bank = c_bind_abstract::new_bank("font_bind");
    if (bank == nullptr) {
        debug_break("%s() can't allocate object", "c_obj_ui::obj_new");
        return -1;
    }
    font_bank = bank;
    bank->set(FONT_BANK_ITEMS, "Font Bind", "font_bind", 2, true, false);
    return 0;
}

void font_bind_init()
{
    if (font_bind_create() != 0) {
        print_error_box("Can't allocate the font list");
        return;
    }
    param_focus_set(font_bank, nullptr);
}

void font_bind_menu_build()
{
    if (font_bank)
        font_bank->menu_build(0, &font_bind_menu_pick);
}

void font_bind_menu_pick(INT32 item)
{
    if (font_bank)
        font_bank->set_cur(item);
}

void font_bind_set_current_file(C_PCHAR file)
{
    if (font_bank == nullptr)
        return;
    o_str name;
    name.set(file);
    font_bank->set_item_name(font_bank->cur, &name);
}

void font_bind_destroy()
{
    c_bind* bank = font_bank;
    // The link is cleared before the delete, so code reached from the destructor does not find the
    // dying bank through it; deleting a null bank does nothing.
    font_bank = nullptr;
    delete bank;
}

C_PCHAR font_bank_file(INT32 slot)
{
    if (font_bank == nullptr || font_bank->items.empty())
        return "";
    const INT32 n = static_cast<INT32>(font_bank->items.size());
    // With 64 items, slot -1 reads item 0 and slot 70 reads item 63.
    const INT32 i = slot < 0 ? 0 : (slot >= n ? n - 1 : slot);
    C_PCHAR name = font_bank->items[static_cast<size_t>(i)].c_str();
    return name ? name : "";
}

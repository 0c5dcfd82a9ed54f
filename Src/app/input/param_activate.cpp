// Activating a parameter of the list (the object first, then the list's own
// editing) and the popup of the menus the tree's objects open. View thread.
#include "app/input/param_activate.h"

#include <cmath>

#include "app/app_settings.h"
#include "app/input/keyboard.h"
#include "app/input/mouse.h"
#include "app/sysutils.h"
#include "app/menu/system_context_menu.h"
#include "app/thread/view_thread.h"
#include "base/box.h"
#include "base/o_str.h"
#include "base/print.h"
#include "files/env/data_dialogs.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/param_list.h"
#include "app/menu/trax_menu.h"
#include "tree/trax_types.h"
#include "tree/traxs.h"
#include "app/menu/menu_attach.h"
#include "files/ui_settings.h"

INT32 menu_id_main = 0;
INT32 menu_id_tree = 0;
INT32 menu_id_tree_param = 0;
menu_choice_rec menu_choice;
bool param_list_menu_on = false;
void (*param_edit_dialog_open)(c_param* param) = nullptr;

namespace {

// Attachments made before the choice is remembered.
constexpr INT32 MENU_ATTACH_MAX = 4;
// The menus open on the right button.
constexpr INT32 MENU_TRIGGER_BUTTON = 4;
// The menu factory's attachment slot of that button (button code - 2): the
// choice on record, which every settling of the attachments forgets.
constexpr int MENU_TRIGGER_SLOT = MENU_TRIGGER_BUTTON - 2;

void edit_dialog(c_param* p)
{
    if (param_edit_dialog_open)
        param_edit_dialog_open(p);
}

// The mouse drag in progress ends.
void drag_stop()
{
    mouse_drag.in_progress = false;
    move_type = MOVE_NONE;
}

bool shift_held()
{
    return (key_modifiers & KEY_MODIFIER_SHIFT) != 0;
}

// A file or folder name: the dialog that fits the name and its kind.
bool activate_file_name(c_param* p, c_obj_ui* obj)
{
    o_str text;
    p->get_value_as_str(text);
    const INT32 kind = param_file_kind(p);
    if (text.len == 0) {
        if (kind == PARAM_FILE_KIND_SAVE && shift_held())
            dialog_save_begin(p);
        else
            edit_dialog(p);
        drag_stop();
        return false;
    }
    if (kind != PARAM_FILE_KIND_SAVE)
        dialog_load_by_value_begin(kind, obj);
    else if (shift_held())
        dialog_save_begin(p);
    else
        edit_dialog(p);
    return true;
}

// Chooses a menu: the choice on record for the right button is kept;
// another one is attached, and recorded after the first four attachments.
// The record is the factory's own, so a closed popup, a rebuilt menu or a
// message box (which settle the attachments and forget it) makes the next
// frame attach the choice again, in place of whatever menu they left as the
// popup menu.
void menu_choose(INT32 choice)
{
    menu_choice_rec& st = menu_choice;
    c_system_context_menu_factory* factory = c_system_context_menu_factory::peek_instance();
    if (factory == nullptr)
        return;
    if (choice == factory->attach_get(MENU_TRIGGER_SLOT))
        return;
    // find reports a failed lookup and leaves no active menu, which
    // attach_menu reports in turn.
    factory->find(choice);
    factory->attach_menu(MENU_TRIGGER_BUTTON);
    if (st.attach_count < MENU_ATTACH_MAX)
        st.attach_count++;
    if (st.attach_count >= MENU_ATTACH_MAX)
        factory->attach_set(MENU_TRIGGER_SLOT, choice);
}

}  // namespace

INT32 param_file_kind(const c_param* param)
{
    if (param == nullptr || param->data == nullptr)
        return 0;
    return static_cast<INT32>(std::floor(param->data->def));
}

bool param_activate(c_param* p, INT32 code)
{
    if (code != param_action::Open || p == nullptr)
        return false;
    c_obj_ui* obj = p->get_obj();
    if (p->get_id() == 0) {
        param_focus_set(obj, p);
        return true;
    }
    if (!edit || obj == nullptr || obj->param_action(p, param_action::Open) || p->is_locked())
        return false;
    switch (p->get_type()) {
    case param_type::Bool: p->set_value_num_from_bool(!p->get_value_as_bool()); return true;
    case param_type::Int32:
    case param_type::UInt32:
    case param_type::Fp32:
    case param_type::Double:
    case param_type::Symbolic_negative:
    case param_type::Symbolic_zero:
    case param_type::String:
    case param_type::Reference:
        edit_dialog(p);
        drag_stop();
        return true;
    case param_type::File_name:
    case param_type::Dir_name: return activate_file_name(p, obj);
    default: return false;
    }
}

void mouse_menu_update()
{
    if (dialog_in_use.load(std::memory_order_acquire))
        return;
    menu_choice_rec& st = menu_choice;
    const bool loop_open = menu_loop_open.load();
    if (st.menu_loop_was_open && !loop_open)
        menu_attach_all();
    st.menu_loop_was_open = loop_open;
    param_list_menu_on = false;

    INT32 choice = 0;
    if (!camera_editing) {
        const INT32 x = cursor_client_x;
        const INT32 y = cursor_client_y;
        const ui_overlay_rec& o = ui_overlay;
        const FLOAT32 up = static_cast<FLOAT32>(window_client_height() - y);
        const bool inside = Draw_Focus && x >= o.list_x && x <= o.list_x + o.list_width && up >= o.list_y &&
                            up <= o.list_y + o.list_height;
        if (inside) {
            if (edit) {
                const INT32 line = ui_input_service.list_line_at ? ui_input_service.list_line_at(x, y) : -1;
                if (line >= 0 && ui_input_service.list_hover_reset)
                    ui_input_service.list_hover_reset();
                // The row's own object becomes the menu's (a layer's row
                // opened under its group acts on the layer); an open popup
                // keeps the menu focus it was opened with.
                param_focus.menu_held = loop_open;
                const bool on_param = param_focus_menu_at_line(line);
                choice = on_param ? menu_id_tree_param : menu_id_tree;
            }
            param_list_menu_on = true;
            if (x - o.list_x < 10)
                choice = menu_id_main;
        } else {
            choice = menu_id_main;
        }
        if (clean_render && clean_render_menu && !(choice == menu_id_tree_param && x - o.list_x < 150))
            choice = 0;
    }
    st.choice = choice;
    if (choice != 0 && edit && menu_allow) {
        menu_choose(choice);
        return;
    }
    if (c_system_context_menu_factory* factory = c_system_context_menu_factory::peek_instance())
        factory->attach_settle();
}

void context_menu_popup(INT32 menu_id)
{
    c_system_context_menu_factory* factory = c_system_context_menu_factory::peek_instance();
    if (factory == nullptr)
        return;
    factory->find(menu_id);
    if (factory->popup_id() == menu_id)
        c_system_context_menu::show();
}

void param_menus_plug()
{
    trax_menu_popup = &context_menu_popup;
    trax_type_menu_show = &trax_type_menu_open;
}

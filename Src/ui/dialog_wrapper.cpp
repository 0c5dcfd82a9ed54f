// Parameter edit dialogs (dialog_wrapper.h): the open list and the pending
// wrapper, th_dialog, the "do_dialog" threads, the number dialog's controls,
// and the view thread's frame-end step that writes what the dialogs applied.
// The dialog threads touch only their wrapper and its controls, under the
// dialog lock; parameters are read and written on the view thread.
#include "ui/dialog_wrapper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "base/print.h"
#include "base/thread.h"
#include "object/obj_ui.h"
#include "object/bind.h"
#include "platform/control_dialog.h"
#include "object/param.h"
#include "ui/text_generate.h"

std::recursive_mutex dialog_wrapper_lock;
bool (*dialog_window_run)(c_dialog_wrapper* wrapper) = nullptr;
c_bind_abstract* (*dialog_text_bank)() = nullptr;
bool (*dialog_window_available)() = &system_control_dialog_available;
bool (*dialog_lua_notify)(INT32 lua_id, C_PCHAR text, C_PCHAR kind, bool with_number, double number,
                          bool integer) = nullptr;

namespace {

struct dialog_entry {
    c_dialog_wrapper* wrapper = nullptr;
    std::thread thread;
    bool thread_done = false;
};

// Under dialog_wrapper_lock: the dialogs in opening order (the pending one
// included: it is the one not yet attached).
std::vector<dialog_entry*> dialogs;

dialog_entry* entry_of(const c_param* param, const void* storage)
{
    for (dialog_entry* e : dialogs)
        if (!e->wrapper->closed && (e->wrapper->param == param || (storage && e->wrapper->value_storage == storage)))
            return e;
    return nullptr;
}

// The dialog thread: the first message, then the commands until closed.
void dialog_thread(dialog_entry* e)
{
    c_dialog_wrapper* w = e->wrapper;
    std::unique_lock<std::recursive_mutex> hold(dialog_wrapper_lock);
    w->attached = true;
    if (w->title_pending)
        w->title_pending = false;  // the window takes the title now
    w->init_dialog();
    const bool window = dialog_window_available && dialog_window_available();
    if (!window) {
        dialog_trace("%s on %s answered Ok", "do_dialog", w->title.c_str());
        w->command(dlg_id::Ok);
    }
    if (window && dialog_window_run) {
        hold.unlock();
        const bool shown = dialog_window_run(w);
        hold.lock();
        if (!shown && !w->closed)
            w->command(dlg_id::Ok);
    }
    while (!w->closed) {
        w->wake.wait(hold, [w] { return !w->commands.empty() || w->closed; });
        w->run_commands();
    }
    e->thread_done = true;
}

}  // namespace

// ---------------------------------------------------------------- wrapper

c_dialog_wrapper::c_dialog_wrapper(c_obj_ui* owner_obj, c_param* p) : owner(owner_obj), param(p)
{
    if (owner == nullptr && param)
        owner = param->get_obj();
    if (owner) {
        owner_id = owner->_id;
        param_index = owner->_params.get_index(param);
    }
    // The row's own storage names it (two rows bound to one field share a
    // dialog); a row whose storage another object holds is named by itself.
    value_storage = param ? param->value : nullptr;
}

void c_dialog_wrapper::run_commands()
{
    while (!commands.empty() && !closed) {
        const std::pair<INT32, std::string> c = commands.front();
        commands.pop_front();
        if (c.first == 0) {
            if (auto* str = dynamic_cast<c_dialog_wrapper_str*>(this))
                str->take_typed(c.second);
            else
                dlg_item_set_text(&window, dlg_id::Edit, c.second.c_str());
            repaint();
        } else if (c.first == -1) {
            const INT32 index = std::atoi(c.second.c_str());
            set_control_str_select(&window, dlg_str_id::List, index, index);
            command(dlg_str_id::List);
        } else if (c.first <= -10 && c.first >= -13) {
            if (auto* str = dynamic_cast<c_dialog_wrapper_str*>(this))
                str->list_drag(static_cast<dlg_drag>(-10 - c.first), std::atoi(c.second.c_str()));
        } else {
            command(c.first);
        }
    }
}

void c_dialog_wrapper::set_lua(bool notify, INT32 id)
{
    lua_notify = notify;
    lua_id = id;
}

void c_dialog_wrapper::set_title(C_PCHAR text)
{
    if (text && text[0]) {
        title.set(text);
    } else {
        title.set(param ? param->get_name() : "");
        if (owner) {
            title.add(" In ");
            title.add(owner->get_label());
        }
    }
    title_pending = true;
}

void c_dialog_wrapper::close(INT32 how_result, C_PCHAR how)
{
    result = how_result;
    if (lua_notify)
        events.push_back({false, 0, "close", how});
    closed = true;
    wake.notify_all();
}

bool c_dialog_wrapper::param_alive() const
{
    if (owner_id == 0 || param_index < 0)
        return false;
    c_obj_ui* obj = obj_table_get(owner_id & OBJ_INDEX_MASK);
    return obj != nullptr && obj == owner && obj->_id == owner_id && param_index < obj->_params.nb &&
           obj->_params.get_param(param_index) == param && param->value == value_storage;
}

// ---------------------------------------------------------------- number dialog

c_dialog_wrapper_number::c_dialog_wrapper_number(c_obj_ui* owner_obj, c_param* p, bool is_integer)
    : c_dialog_wrapper(owner_obj, p), integer(is_integer)
{
    param_value = param ? param->get_value_as_double() : 0;
    // The description is read here, on the view thread: the dialog thread
    // never touches the parameter, which may go while the dialog is open.
    if (param && param->data) {
        description[0] = param->data->def;
        description[1] = param->data->ina;
        description[2] = param->data->min;
        description[3] = param->data->max;
    }
}

void c_dialog_wrapper_number::show_value(double x)
{
    char b[64];
    // Truncated toward zero; beyond the 32-bit range the ends are shown, a
    // NaN shows 0.
    if (integer)
        std::snprintf(b, sizeof b, "%i",
                      static_cast<INT32>(std::isnan(x) ? 0.0 : std::clamp(x, -2147483648.0, 2147483647.0)));
    else
        std::snprintf(b, sizeof b, "%f", static_cast<double>(static_cast<FLOAT32>(x)));
    dlg_item_set_text(&window, dlg_id::Edit, b);
}

void c_dialog_wrapper_number::init_dialog()
{
    if (lua_notify)
        events.push_back({false, 0, "open", integer ? "integer" : "fp64"});
    opening_value = param_value;
    value = param_value;
    show_value(opening_value);
    if (resource == DLG_NUMBER)
        dlg_item_set_text(&window, dlg_id::Sync_to, "1");
}

double c_dialog_wrapper_number::apply()
{
    char text[256];
    dlg_item_get_text(&window, dlg_id::Edit, text, sizeof text);
    if (integer) {
        int k = 0;
        if (std::sscanf(text, "%d", &k) == 1)
            value = k;
    } else {
        double d = 0;
        if (std::sscanf(text, "%lf", &d) == 1)
            value = d;
    }
    events.push_back({true, value, "", ""});
    return value;
}

void c_dialog_wrapper_number::repaint()
{
    o_str sync;
    dlg_item_get_text_o_str(&window, dlg_id::Sync_to, sync);
    if (resource == DLG_NUMBER && std::strcmp(sync.c_str(), "1") == 0)
        apply();
}

bool c_dialog_wrapper_number::command(INT32 id)
{
    const FLOAT32 def = description[0], ina = description[1], min = description[2], max = description[3];
    double shown = 0;
    switch (id) {
    case dlg_id::Ok:
        apply();
        close(1, "ok");
        return true;
    case dlg_id::Cancel:
        show_value(opening_value);
        apply();
        close(0, "cancel");
        return true;
    case dlg_id::Apply: apply(); return true;
    case dlg_id::Sync_to: {
        o_str t;
        dlg_item_get_text_o_str(&window, id, t);
        dlg_item_set_text(&window, id, std::strcmp(t.c_str(), "1") == 0 ? "0" : "1");
        return true;
    }
    case dlg_id::Sync_from: return true;
    case dlg_id::Revert: shown = opening_value; break;
    case dlg_id::Default: shown = def; break;
    case dlg_id::Inactive: shown = ina; break;
    case dlg_id::Min: shown = min; break;
    case dlg_id::Max: shown = max; break;
    case dlg_id::Middle: shown = (static_cast<double>(def) + ina) / 2; break;
    default: return false;
    }
    // A value button only shows its value; the edit field's repaint that
    // follows applies it while "sync to" is checked.
    show_value(shown);
    repaint();
    return true;
}

// ---------------------------------------------------------------- opening

namespace {

bool number_type(UINT32 type)
{
    switch (type) {
    case param_type::Int32:
    case param_type::UInt32:
    case param_type::Symbolic_negative:
    case param_type::Symbolic_zero:
    case param_type::Symbolic:
    case param_type::Class_branch:
    case param_type::Bit32:
    case param_type::Fp32:
    case param_type::TimeCode:
    case param_type::Double: return true;
    default: return false;
    }
}

}  // namespace

void th_dialog(c_obj_ui* owner, c_param* param, bool small, C_PCHAR title, bool lua_notify, INT32 lua_id,
               bool integer)
{
    if (param == nullptr)
        return;
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        if (entry_of(param, param->value)) {
            print_debug("dialog already open on this param or data");
            return;
        }
    }
    const UINT32 type = param->get_type();
    const bool text = type == param_type::String || type == param_type::File_name || type == param_type::Dir_name ||
                      type == param_type::Reference;
    if (!number_type(type) && !text)
        return;
    auto* entry = new (std::nothrow) dialog_entry;
    c_dialog_wrapper* w = nullptr;
    if (entry && text)
        w = new (std::nothrow) c_dialog_wrapper_str(owner, param, small, dialog_text_bank ? dialog_text_bank() : nullptr);
    else if (entry)
        w = new (std::nothrow) c_dialog_wrapper_number(owner, param, integer);
    if (w == nullptr) {
        delete entry;
        print_error("%s() probably not enough memory", "th_dialog");
        return;
    }
    if (text)
        w->resource = small ? DLG_STRING_SMALL : DLG_STRING;
    else
        w->resource = small ? DLG_NUMBER_SMALL : DLG_NUMBER;
    w->set_lua(lua_notify, lua_id);
    w->set_title(title);
    entry->wrapper = w;
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    dialogs.push_back(entry);
    thread_say_begin("do_dialog");
    try {
        entry->thread = std::thread(dialog_thread, entry);
        thread_say_started("do_dialog");
    } catch (const std::exception& error) {
        thread_say_failed("do_dialog", error.what());
        entry->thread_done = true;
        w->closed = true;
    }
}

c_dialog_wrapper* dialog_find(const c_param* param)
{
    dialog_entry* e = entry_of(param, nullptr);
    return e ? e->wrapper : nullptr;
}

bool dialog_post(const c_param* param, INT32 control, C_PCHAR edit_text)
{
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    dialog_entry* e = entry_of(param, nullptr);
    if (e == nullptr)
        return false;
    if (edit_text)
        e->wrapper->commands.emplace_back(0, edit_text);
    if (control != 0)
        e->wrapper->commands.emplace_back(control, std::string());
    e->wrapper->wake.notify_all();
    if (e->wrapper->wake_window)
        e->wrapper->wake_window();
    return true;
}

bool dialog_post_list_click(const c_param* param, INT32 index)
{
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    dialog_entry* e = entry_of(param, nullptr);
    if (e == nullptr)
        return false;
    e->wrapper->commands.emplace_back(-1, std::to_string(index));
    e->wrapper->wake.notify_all();
    if (e->wrapper->wake_window)
        e->wrapper->wake_window();
    return true;
}

bool dialog_post_list_drag(const c_param* param, dlg_drag step, INT32 index)
{
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    dialog_entry* e = entry_of(param, nullptr);
    if (e == nullptr)
        return false;
    e->wrapper->commands.emplace_back(-10 - static_cast<INT32>(step), std::to_string(index));
    e->wrapper->wake.notify_all();
    if (e->wrapper->wake_window)
        e->wrapper->wake_window();
    return true;
}

INT32 dialog_wrappers_open_count()
{
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    INT32 n = 0;
    for (dialog_entry* e : dialogs)
        n += e->wrapper->closed ? 0 : 1;
    return n;
}

// ---------------------------------------------------------------- frame end

namespace {

// The dialog's text bank while it lives: the object table's slot holds it
// with the id it had when the dialog opened (a bank made later in the same
// slot and storage is another one).
c_bind_abstract* live_bank(const c_dialog_wrapper_str* str)
{
    if (str == nullptr || str->bank == nullptr)
        return nullptr;
    const c_obj_ui* obj = obj_table_get(str->bank_id & OBJ_INDEX_MASK);
    return obj == str->bank && obj->_id == str->bank_id ? str->bank : nullptr;
}

void show_names(c_dialog_wrapper_str* w);
void show_bank_name(const c_bind_abstract* bank, INT32 item, const std::string& text);

// A text the parameter refused (locked): a name taken from the list is not
// kept, the field shows what the parameter still holds; a synced bank item
// takes the parameter's text, in the bank and in every list on it. Gives the
// parameter's text.
std::string text_refused(c_dialog_wrapper_str* str, const c_dialog_wrapper::event& ev)
{
    o_str now;
    str->param->get_value_as_str(now);
    const std::string held = now.c_str() ? now.c_str() : "";
    if (ev.kind == "list") {
        str->text = held;
        dlg_item_set_text_crlf(&str->window, str->edit_id, held.c_str());
        if (str->wake_window)
            str->wake_window();
    }
    if (ev.bank_item < 0 || live_bank(str) == nullptr)
        return held;
    str->bank->set_item_name(ev.bank_item, &now);
    show_bank_name(str->bank, ev.bank_item, held);
    return held;
}

}  // namespace

void dialog_wrappers_update()
{
    std::unique_lock<std::recursive_mutex> hold(dialog_wrapper_lock, std::try_to_lock);
    if (!hold.owns_lock())
        return;
    struct notice {
        INT32 id;
        std::string text;
        std::string kind;
        bool number;
        double value;
        bool integer;
        c_dialog_wrapper* wrapper = nullptr;  // a text change: the dialog to correct on refusal
    };
    std::vector<notice> out;
    for (size_t i = 0; i < dialogs.size();) {
        dialog_entry* e = dialogs[i];
        c_dialog_wrapper* w = e->wrapper;
        bool alive = w->param_alive();
        if (!alive && !w->closed) {
            print_error("%s() the parameter of dialog \"%s\" was deleted: the dialog is closed",
                        "dialog_wrappers_update", w->title.c_str());
            w->close(0, "deleted");
        }
        auto* number = dynamic_cast<c_dialog_wrapper_number*>(w);
        const bool is_integer = number && number->integer;
        for (const c_dialog_wrapper::event& ev : w->events) {
            if (ev.swap_a >= 0) {
                auto* str = dynamic_cast<c_dialog_wrapper_str*>(w);
                if (live_bank(str) != nullptr)
                    str->bank->swap_item_names(ev.swap_a, ev.swap_b);
                continue;
            }
            if (!ev.write && !ev.text_write) {
                out.push_back({w->lua_id, ev.text, ev.kind, false, 0, false});
            } else if (alive && ev.text_write) {
                if (w->param->storage() == nullptr || w->param->is_locked()) {
                    print_error("%s() param is locked", "c_param::set_value_str");
                    auto* str = dynamic_cast<c_dialog_wrapper_str*>(w);
                    std::string told = ev.text;
                    if (str) {
                        const std::string held = text_refused(str, ev);
                        // A synced item hands the hook the text it took.
                        if (ev.bank_item >= 0)
                            told = held;
                    }
                    // The hook hears the field's text all the same; its
                    // refusal puts the parameter's text back in the field.
                    if (w->lua_notify && ev.from_field)
                        out.push_back({w->lua_id, "change_value", told, false, 0, false, w});
                    continue;
                }
                w->param->set_value_str(ev.text.c_str());
                auto* str = dynamic_cast<c_dialog_wrapper_str*>(w);
                if (ev.bank_item >= 0 && live_bank(str) != nullptr) {
                    const o_str name(ev.text.c_str());
                    str->bank->set_item_name(ev.bank_item, &name);
                }
                if (w->lua_notify && ev.from_field)
                    out.push_back({w->lua_id, "change_value", ev.text, false, 0, false, w});
            } else if (alive && ev.write) {
                w->param->set_value_num_from_double(ev.value);
                if (w->lua_notify)
                    out.push_back({w->lua_id, "change_value", "", true, ev.value, is_integer});
            }
        }
        w->events.clear();
        if (alive && number)
            w->param_value = w->param->get_value_as_double();
        w->update();
        if (w->closed && e->thread_done) {
            if (e->thread.joinable())
                e->thread.join();
            delete w;
            delete e;
            dialogs.erase(dialogs.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        i++;
    }
    hold.unlock();
    // Notifications after the lock: the hook takes the Lua lock.
    if (dialog_lua_notify == nullptr)
        return;
    for (const notice& n : out) {
        const bool accepted = dialog_lua_notify(n.id, n.text.c_str(), n.kind.c_str(), n.number, n.value, n.integer);
        if (accepted || n.wrapper == nullptr)
            continue;
        // The hook refused the text: the field shows what the parameter holds.
        std::lock_guard<std::recursive_mutex> again(dialog_wrapper_lock);
        for (dialog_entry* e : dialogs) {
            auto* str = dynamic_cast<c_dialog_wrapper_str*>(e->wrapper);
            if (e->wrapper != n.wrapper || str == nullptr || !str->param_alive())
                continue;
            o_str now;
            str->param->get_value_as_str(now);
            print_debug("lua altered change");
            dlg_item_set_text(&str->window, str->edit_id, now.c_str());
            str->text = now.c_str();
            set_control_str_select(&str->window, str->edit_id, str->previous_start, str->previous_end);
            if (str->wake_window)
                str->wake_window();
        }
    }
}

void dialogs_close_all()
{
    std::vector<dialog_entry*> all;
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        for (dialog_entry* e : dialogs) {
            c_dialog_wrapper* w = e->wrapper;
            if (!w->closed) {
                w->commands.clear();
                w->closed = true;
                w->result = 0;
            }
            w->wake.notify_all();
            if (w->wake_window)
                w->wake_window();
        }
        all.swap(dialogs);
    }
    for (dialog_entry* e : all) {
        if (e->thread.joinable())
            e->thread.join();
        delete e->wrapper;
        delete e;
    }
}

// ---------------------------------------------------------------- string dialog

c_dialog_wrapper_str::c_dialog_wrapper_str(c_obj_ui* owner_obj, c_param* p, bool is_small, c_bind_abstract* text_bank)
    : c_dialog_wrapper(owner_obj, p), bank(text_bank), small(is_small)
{
    edit_id = small ? dlg_str_id::Edit_line : dlg_str_id::Edit_multi;
    if (param) {
        o_str now;
        param->get_value_as_str(now);
        opening_text = now.c_str();
    }
    if (bank) {
        bank_id = bank->_id;
        for (const o_str& name : bank->items)
            bank_names.emplace_back(name.c_str() ? name.c_str() : "");
    }
}

bool c_dialog_wrapper_str::checked(INT32 id) const
{
    o_str t;
    dlg_item_get_text_o_str(&window, id, t);
    return std::strcmp(t.c_str(), "1") == 0;
}

void c_dialog_wrapper_str::set_checked(INT32 id, bool on)
{
    dlg_item_set_text(&window, id, on ? "1" : "0");
}

void c_dialog_wrapper_str::init_dialog()
{
    if (lua_notify)
        events.push_back({false, 0, "open", "string"});
    set_checked(dlg_str_id::Real_time, true);
    set_checked(dlg_str_id::List_sync, false);
    std::string lines;
    for (size_t i = 0; i < bank_names.size(); i++)
        lines += (i ? "\n" : "") + bank_names[i];
    dlg_item_set_text(&window, dlg_str_id::List, lines.c_str());
    set_control_str_select(&window, dlg_str_id::List, -1, -1);
    dlg_item_set_text_crlf(&window, edit_id, opening_text.c_str());
    get_control_str_select(&window, edit_id, selection_start, selection_end, "WM_INITDIALOG");
    previous_start = selection_start;
    previous_end = selection_end;
    do_text_changed("WM_INITDIALOG");
}

namespace {

// The notification codes the dialog's traces name: a button's click, an
// edit field's change, and the drag list's steps.
constexpr INT32 NOTIFY_CLICKED = 0x0;
constexpr INT32 NOTIFY_EDIT_CHANGE = 0x300;
constexpr INT32 NOTIFY_DRAG_BEGIN = 0x485;
constexpr INT32 NOTIFY_DRAGGING = 0x486;
constexpr INT32 NOTIFY_DROPPED = 0x487;
constexpr INT32 NOTIFY_DRAG_CANCEL = 0x488;
constexpr C_PCHAR CALLBACK_NAME = "c_dialog_wrapper_str::do_callback";

}  // namespace

void c_dialog_wrapper_str::take_typed(const std::string& typed)
{
    dialog_trace("%s() VM_COMMAND for control 0x%x with notification 0x%x", CALLBACK_NAME, edit_id,
                 NOTIFY_EDIT_CHANGE);
    dialog_trace("%s() IDC_TYPEIN 0x%x", CALLBACK_NAME, NOTIFY_EDIT_CHANGE);
    dialog_trace("%s() IDC_TYPEIN EN_CHANGE", CALLBACK_NAME);
    dlg_item_set_text(&window, edit_id, typed.c_str());
    // The caret after the typed text, where the window types (the
    // "lua_refuse" setter is the refusal's own).
    dlg_control& edit = window.controls[edit_id];
    edit.select_start = edit.select_end = static_cast<INT32>(typed.size());
}

namespace {

// The list control shows the names, one a line. A window of another dialog
// thread is woken to draw them: it only reads them under the dialog lock,
// which the caller holds, so nothing waits on that thread.
void show_names(c_dialog_wrapper_str* w)
{
    std::string lines;
    for (size_t i = 0; i < w->bank_names.size(); i++)
        lines += (i ? "\n" : "") + w->bank_names[i];
    dlg_item_set_text(&w->window, dlg_str_id::List, lines.c_str());
    if (w->wake_window)
        w->wake_window();
}

// Every open string dialog on the bank shows the item's new name (one
// opened before the bank was resized may list fewer entries).
void show_bank_name(const c_bind_abstract* bank, INT32 item, const std::string& text)
{
    for (dialog_entry* e : dialogs) {
        auto* other = dynamic_cast<c_dialog_wrapper_str*>(e->wrapper);
        if (other == nullptr || other->bank != bank || other->closed ||
            static_cast<size_t>(item) >= other->bank_names.size())
            continue;
        other->bank_names[static_cast<size_t>(item)] = text;
        show_names(other);
    }
}

}  // namespace

void c_dialog_wrapper_str::do_text_changed(C_PCHAR caller)
{
    if (busy)
        return;
    busy = true;
    print_debug("%s() called from %s", "c_dialog_wrapper_str::do_text_changed", caller);
    o_str field;
    dlg_item_get_text_o_str(&window, edit_id, field);
    text = field.c_str();
    if (small && !text.empty()) {
        std::string clean;
        for (char c : text)
            if (static_cast<unsigned char>(c) < 1 || static_cast<unsigned char>(c) > 31)
                clean += c;
        if (clean != text) {
            text = clean;
            dlg_item_set_text(&window, edit_id, text.c_str());
        }
    }
    INT32 item = -1;
    INT32 sel_start = -1, sel_end = -1;
    get_control_str_select(&window, dlg_str_id::List, sel_start, sel_end, caller);
    if (checked(dlg_str_id::List_sync) && sel_start >= 0 && !bank_names.empty()) {
        item = sel_start < static_cast<INT32>(bank_names.size()) ? sel_start : static_cast<INT32>(bank_names.size()) - 1;
        show_bank_name(bank, item, text);
    }
    c_dialog_wrapper::event ev{false, 0, text, "", true, item};
    events.push_back(ev);
    busy = false;
}

bool c_dialog_wrapper_str::move_list_item(INT32 dst, INT32 src)
{
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    const INT32 count = static_cast<INT32>(bank_names.size());
    if (dst < 0 || dst == src || src < 0 || dst >= count || src >= count || bank == nullptr)
        return false;
    dialog_trace("drag dst = %d, src = %d", dst, src);
    // The bank after the swap, as this dialog knows it.
    std::vector<std::string> swapped = bank_names;
    std::swap(swapped[static_cast<size_t>(dst)], swapped[static_cast<size_t>(src)]);
    c_dialog_wrapper::event ev{false, 0, "", ""};
    ev.swap_a = dst;
    ev.swap_b = src;
    events.push_back(ev);
    for (dialog_entry* e : dialogs) {
        auto* other = dynamic_cast<c_dialog_wrapper_str*>(e->wrapper);
        if (other == nullptr || other->bank != bank || other->closed ||
            static_cast<INT32>(other->bank_names.size()) != count)
            continue;
        dialog_trace("one with dst = %d, src = %d", dst, src);
        other->bank_names.erase(other->bank_names.begin() + src);
        other->bank_names.insert(other->bank_names.begin() + dst, swapped[static_cast<size_t>(dst)]);
        show_names(other);
    }
    set_control_str_select(&window, dlg_str_id::List, dst, dst);
    return true;
}

void c_dialog_wrapper_str::list_drag(dlg_drag step, INT32 index)
{
    // Steps between neighbours only, so that the bank and every list keep
    // the same order when the pointer jumps several entries, and a cancel
    // walks the entry back to where it was taken.
    auto walk_to = [this](INT32 target) {
        while (target >= 0 && drag_current >= 0 && target != drag_current) {
            const INT32 next = drag_current + (target > drag_current ? 1 : -1);
            if (!move_list_item(next, drag_current))
                break;
            drag_current = next;
        }
    };
    static const INT32 codes[] = {NOTIFY_DRAG_BEGIN, NOTIFY_DRAGGING, NOTIFY_DROPPED, NOTIFY_DRAG_CANCEL};
    const INT32 at = static_cast<INT32>(step);
    if (at < 0 || at > 3) {
        dialog_trace("%s() DRAGLISTINFO with uNotification 0x%x", CALLBACK_NAME, at);
        return;
    }
    dialog_trace("%s() DRAG for control 0x%x with notification 0x%x", CALLBACK_NAME, dlg_str_id::List, codes[at]);
    switch (step) {
    case dlg_drag::begin:
        drag_start = drag_current = index;
        dialog_trace("%s() DL_BEGINDRAG of %d", CALLBACK_NAME, index);
        break;
    case dlg_drag::move:
        walk_to(index);
        dialog_trace("%s() DL_DRAGGING", CALLBACK_NAME);
        break;
    case dlg_drag::drop: drag_start = drag_current = -1; break;
    case dlg_drag::cancel:
        dialog_trace("%s() DL_CANCELDRAG", CALLBACK_NAME);
        walk_to(drag_start);
        drag_start = drag_current = -1;
        break;
    }
}

void c_dialog_wrapper_str::repaint()
{
    previous_start = selection_start;
    previous_end = selection_end;
    get_control_str_select(&window, edit_id, selection_start, selection_end, "WM_CTLCOLOREDIT");
    if (checked(dlg_str_id::Real_time))
        do_text_changed("EN_CHANGE");
}

bool c_dialog_wrapper_str::command(INT32 id)
{
    dialog_trace("%s() VM_COMMAND for control 0x%x with notification 0x%x", CALLBACK_NAME, id, NOTIFY_CLICKED);
    switch (id) {
    case dlg_id::Ok:
        do_text_changed("IDOK");
        close(1, "ok");
        return true;
    case dlg_id::Cancel:
        dlg_item_set_text_crlf(&window, edit_id, opening_text.c_str());
        do_text_changed("IDCANCEL");
        close(0, "cancel");
        return true;
    case dlg_str_id::Generate:
    case dlg_str_id::Execute: {
        do_text_changed(id == dlg_str_id::Generate ? "IDC_GENE" : "IDC_APPLY");
        // Both name a generator of the configured folder; the text of the
        // field is never run as a command line.
        std::vector<char> buffer(DLG_STRING_BUFFER, 0);
        std::snprintf(buffer.data(), buffer.size(), "%s", id == dlg_str_id::Generate ? "generate" : text.c_str());
        popen_read_output(buffer.data(), DLG_STRING_BUFFER);
        text = buffer.data();
        dlg_item_set_text_crlf(&window, edit_id, text.c_str());
        c_dialog_wrapper::event ev{false, 0, text, "", true, -1};
        ev.from_field = false;
        events.push_back(ev);
        return true;
    }
    case dlg_id::Revert:
        dlg_item_set_text_crlf(&window, edit_id, opening_text.c_str());
        do_text_changed("IDC_APPLY");
        return true;
    case dlg_id::Apply: do_text_changed("IDC_APPLY"); return true;
    case dlg_str_id::Real_time:
        set_checked(id, !checked(id));
        if (checked(id))
            do_text_changed("IDC_DIRECT");
        return true;
    case dlg_str_id::List_sync:
        dialog_trace("%s() IDC_SYNC 0x%x", CALLBACK_NAME, NOTIFY_CLICKED);
        set_checked(id, !checked(id));
        do_text_changed("IDC_SYNC");
        return true;
    case dlg_str_id::List: {
        INT32 start = -1, end = -1;
        get_control_str_select(&window, dlg_str_id::List, start, end, "IDC_LIST");
        if (start < 0 || bank_names.empty())
            return true;
        const size_t n = static_cast<size_t>(start) < bank_names.size() ? static_cast<size_t>(start) : bank_names.size() - 1;
        text = bank_names[n];
        dlg_item_set_text_crlf(&window, edit_id, text.c_str());
        c_dialog_wrapper::event ev{false, 0, text, "list", true, -1};
        ev.from_field = false;
        events.push_back(ev);
        return true;
    }
    default:
        dialog_trace("%s() VM_COMMAND no known control", CALLBACK_NAME);
        return false;
    }
}

// ---------------------------------------------------------------- the window

namespace {

// Dialog units to pixels.
constexpr int DU = 2;

control_item button(int id, const char* label, int x, int y, int w = 44, int h = 11)
{
    return {id, control_kind::button, label, x * DU, y * DU, w * DU, h * DU};
}
control_item check(int id, const char* label, int x, int y)
{
    return {id, control_kind::check, label, x * DU, y * DU, 40 * DU, 10 * DU};
}
control_item field(int id, control_kind kind, int x, int y, int w, int h)
{
    return {id, kind, "", x * DU, y * DU, w * DU, h * DU};
}

// The controls of a resource and its size in pixels.
std::vector<control_item> layout(INT32 resource, int& width, int& height)
{
    using k = control_kind;
    switch (resource) {
    case DLG_NUMBER:
        width = 153 * DU;
        height = 81 * DU;
        return {field(dlg_id::Edit, k::edit, 5, 33, 143, 12), button(dlg_id::Ok, "Ok", 104, 65),
                button(dlg_id::Revert, "Revert", 5, 49), check(dlg_id::Sync_to, "sync to", 54, 66),
                button(dlg_id::Apply, "Apply", 104, 49), button(dlg_id::Cancel, "Cancel", 5, 65),
                button(dlg_id::Inactive, "Inactive", 5, 5), button(dlg_id::Default, "Default", 104, 5),
                button(dlg_id::Min, "Min", 5, 19), button(dlg_id::Middle, "Middle", 54, 5),
                button(dlg_id::Max, "Max", 104, 19)};
    case DLG_NUMBER_SMALL:
        width = 152 * DU;
        height = 34 * DU;
        return {field(dlg_id::Edit, k::edit, 3, 5, 146, 12), button(dlg_id::Ok, "Ok", 76, 17, 76, 11),
                button(dlg_id::Cancel, "Cancel", 0, 17, 75, 11)};
    case DLG_STRING:
        width = 206 * DU;
        height = 338 * DU;
        return {button(dlg_id::Ok, "Ok", 155, 5), button(dlg_id::Revert, "Revert", 5, 17),
                check(dlg_str_id::Real_time, "real time", 110, 18), button(dlg_id::Apply, "Apply", 155, 18),
                button(dlg_id::Cancel, "Cancel", 5, 5), button(dlg_str_id::Generate, "Generate", 58, 5),
                button(dlg_str_id::Execute, "Execute", 58, 17), field(dlg_str_id::List, k::list, 5, 220, 194, 105),
                check(dlg_str_id::List_sync, "List sync", 5, 203),
                field(dlg_str_id::Edit_multi, k::edit, 5, 41, 194, 154)};
    default:
        width = 124 * DU;
        height = 76 * DU;
        return {field(dlg_str_id::Edit_line, k::edit, 0, 0, 124, 12), button(dlg_id::Ok, "Ok", 80, 24),
                button(dlg_id::Revert, "Revert", 0, 12), check(dlg_str_id::Real_time, "real time", 45, 11),
                button(dlg_id::Apply, "Apply", 80, 12), button(dlg_id::Cancel, "Cancel", 0, 24),
                field(dlg_str_id::List, k::list, 0, 35, 124, 41), check(dlg_str_id::List_sync, "List sync", 44, 25)};
    }
}

// The window's view of a wrapper: every call takes the dialog lock.
class wrapper_client : public control_dialog_client {
public:
    explicit wrapper_client(c_dialog_wrapper* wrapper) : w(wrapper) {}
    void started(std::function<void()> wake) override
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        w->wake_window = std::move(wake);
    }
    void pressed(int id) override
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        if (!w->closed)
            w->command(id);
    }
    void typed(int id, const std::string& text) override
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        if (auto* str = dynamic_cast<c_dialog_wrapper_str*>(w); str && id == str->edit_id)
            str->take_typed(text);
        else
            dlg_item_set_text(&w->window, id, text.c_str());
        w->repaint();
    }
    void list_clicked(int id, int index) override
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        set_control_str_select(&w->window, id, index, index);
        w->command(id);
    }
    void list_dragged(int, list_drag_step step, int index) override
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        if (auto* str = dynamic_cast<c_dialog_wrapper_str*>(w); str && !w->closed)
            str->list_drag(static_cast<dlg_drag>(static_cast<int>(step)), index);
    }
    bool is_checked(int id) override
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        o_str t;
        dlg_item_get_text_o_str(&w->window, id, t);
        return std::strcmp(t.c_str(), "1") == 0;
    }
    std::string text_of(int id) override
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        o_str t;
        dlg_item_get_text_o_str(&w->window, id, t);
        return t.c_str();
    }
    int selected_line(int id) override
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        return dlg_list_selection(&w->window, id);
    }
    bool finished() override
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        w->run_commands();
        return w->closed;
    }

private:
    c_dialog_wrapper* w;
};

bool window_run_default(c_dialog_wrapper* w)
{
    int width = 0, height = 0;
    std::vector<control_item> items;
    std::string title;
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        items = layout(w->resource, width, height);
        title = w->title.c_str();
    }
    wrapper_client client(w);
    return system_control_dialog_run(title.c_str(), width, height, items, client);
}

const bool window_run_set = [] {
    dialog_window_run = &window_run_default;
    return true;
}();

}  // namespace

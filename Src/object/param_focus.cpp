// The parameter focus, the parameter menu and the history of focused lists.
#include "object/param_focus.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>
#include <strings.h>

#include "base/box.h"
#include "base/print.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_list.h"
#include "object/tree_links.h"

// Keeps one process-wide record of the shown list, the edited parameter and the menu target. A
// move to another list enters at param_focus_set, which replaces the list fields and the focus
// parameter, drops the menu target and ends in c_fifo::_store, which brings back a remembered
// parameter and line or adds an entry. Moves within a list go through param_focus_set_param, which
// also renews the start value and step. Record and histories hold plain pointers and own nothing,
// so param_focus_obj_destroyed has to run before an object's memory goes. Status changes raise a
// dirty flag that param_focus_status_draw turns into a title.
param_focus_rec param_focus;

void (*param_focus_title_set)(C_PCHAR title) = nullptr;

namespace {

constexpr C_PCHAR SET_FOCUS = "c_obj_ui::set_focus";
// Characters of the focus parameter's text in the status line.
constexpr size_t STATUS_PARAM_TEXT = 80;

// The starting-preferences object the focus falls back to; never `gone`.
c_obj_ui* focus_home(const c_obj_ui* gone)
{
    c_factory_base* factory = c_factory_base::get_factory_by_name("pref_start");
    if (factory == nullptr)
        return nullptr;
    // Null is a possible result; focus_drop stores it as it is, and the parent, child and sibling
    // moves test for it.
    for (c_obj_ui* obj : factory->objs)
        if (obj && obj != gone && obj_id_is_live(obj->_id))
            return obj;
    return nullptr;
}

// Whether the parameter lies in the object's parameter array (header included).
bool param_of(const c_param* param, const c_obj_ui* obj)
{
    if (param == nullptr || obj == nullptr || obj->_params.data == nullptr)
        return false;
    // Compared as integers because param may point outside this array, and C++ leaves the order of
    // unrelated pointers unspecified. The end counts as inside: with nb = 3, data + 3 still
    // belongs to the object.
    const auto first = reinterpret_cast<std::uintptr_t>(obj->_params.data);
    const auto last = reinterpret_cast<std::uintptr_t>(obj->_params.data + obj->_params.nb);
    const auto at = reinterpret_cast<std::uintptr_t>(param);
    return at >= first && at <= last;
}

// Drops the focus to the starting preferences when it shows or holds the object.
void focus_drop(c_obj_ui* obj, c_param* header)
{
    param_focus_rec& f = param_focus;
    const bool shown = obj && (obj == f.focus_obj || obj == f.list_obj);
    const bool headed = header && (header == f.focus_param || header == f.list_header);
    // A focus parameter of the object held under another owner goes too.
    const bool held = param_of(f.focus_param, obj) || param_of(f.list_header, obj);
    if (!shown && !headed && !held)
        return;
    // The fallback is written straight into the record, not through param_focus_set, so it adds no
    // history entry. With list_header null, a later param_focus_set on this object fills in
    // header, end and name anew.
    c_obj_ui* home = focus_home(obj);
    f.focus_param = nullptr;
    f.list_header = nullptr;
    f.list_end = nullptr;
    f.focus_obj = home;
    f.list_obj = home;
    param_focus_refresh_value();
}

// Every menu operation starts by attaching the menu object's parameters.
void menu_attach()
{
    if (param_focus.menu_obj)
        param_focus.menu_obj->param_attach();
}

enum class flag_op { Toggle, Set, Clear };

// Changes bits on the menu parameter, or on the whole object's range (by
// the first parameter's state) when the menu shows the whole object.
void menu_flags(UINT32 bits, flag_op op)
{
    param_focus_rec& f = param_focus;
    menu_attach();
    if (f.param_focus_menu) {
        c_param* p = f.param_focus_menu;
        switch (op) {
        // Toggle treats the bits as one switch: if at least one is set, they are all cleared.
        // Binary flags 01 with bits 11 become 00, not 10 as an exclusive or would give.
        case flag_op::Toggle: p->flags = (p->flags & bits) ? (p->flags & ~bits) : (p->flags | bits); break;
        case flag_op::Set: p->flags |= bits; break;
        case flag_op::Clear: p->flags &= ~bits; break;
        }
        return;
    }
    if (f.list_header == nullptr || f.list_end == nullptr)
        return;
    bool set = op == flag_op::Set;
    // The direction is read from the header before the loop, because the loop changes the header's
    // own flags first.
    if (op == flag_op::Toggle)
        set = (f.list_header->flags & bits) == 0;
    // param_focus_set puts list_end at list_header + 1, so for a range it has set this covers the
    // header alone.
    for (c_param* p = f.list_header; p < f.list_end; p++)
        p->flags = set ? (p->flags | bits) : (p->flags & ~bits);
}

// Resets the menu parameter, the object it names, or the whole object's range.
void menu_reset(bool to_ina)
{
    param_focus_rec& f = param_focus;
    menu_attach();
    c_param* p = f.param_focus_menu;
    if (p && p->more) {
        // A parameter that names an object resets that whole object. When the table has no object
        // for the id, the parameter itself is reset below.
        c_obj_ui* obj = obj_table_get(p->more->obj_id);
        if (obj) {
            if (to_ina)
                obj->param_set_to_ina();
            else
                obj->param_set_to_def();
            return;
        }
    }
    if (p) {
        if (to_ina)
            p->set_to_ina();
        else
            p->set_to_def();
        return;
    }
    if (f.list_header == nullptr || f.list_end == nullptr)
        return;
    for (c_param* q = f.list_header; q < f.list_end; q++) {
        if (q->storage() == nullptr || q->data == nullptr || q->is_locked())
            continue;
        if (to_ina) {
            // These are left out only when to_ina is true; set_to_def still applies to them.
            if (q->data->type & PARAM_TYPE_NOT_SAVED)
                continue;
            q->set_to_ina();
        } else {
            q->set_to_def();
        }
    }
}

// The history entry names the current list: same header, and the same
// name without case, or a name that differs only in a two-character
// numbered suffix ("layer_01" for "layer_02").
bool entry_matches(const c_fifo_entry& e, const c_param* header, const o_str& name)
{
    if (e.header != header)
        return false;
    if (param_text_equal_no_case(e.name.c_str(), name.c_str()))
        return true;
    const INT32 n = e.name.len;
    // At least one character must stand before the suffix. For "_01", n - 3 is 0, so the
    // comparison below would cover nothing and accept every name.
    if (n < 4)
        return false;
    const char* s = e.name.c_str();
    if (s[n - 3] != '_' || !std::isdigit(static_cast<unsigned char>(s[n - 2])))
        return false;
    // "layer_01" has n = 8: the underscore is at 5, the digit at 6, and the first five characters,
    // "layer", are compared.
    return strncasecmp(s, name.c_str(), static_cast<size_t>(n - 3)) == 0;
}

}  // namespace

// ---------------------------------------------------------------- moving the focus

void c_obj_ui::set_focus(c_obj_ui* obj)
{
    // The parent, child and sibling moves rely on this test: a missing target arrives here as null
    // and leaves the focus where it is.
    if (obj == nullptr) {
        print_null_pointer(SET_FOCUS);
        return;
    }
    param_focus_set(obj, nullptr);
}

void param_focus_set(c_obj_ui* obj, c_param* param)
{
    param_focus_rec& f = param_focus;
    if (obj == nullptr) {
        print_error("%s() no obj", "param_focus_set");
        return;
    }
    c_param* header = obj->get_param_header();
    if (header == nullptr) {
        print_error("%s() obj have no param_header", "param_focus_set");
        return;
    }
    C_PCHAR name = obj->get_label();
    // The same header under a changed label counts as another list, so list_name follows a rename.
    // This path does not call _store, which is what ends the nested call that _store makes.
    if (header == f.list_header && std::strcmp(name, f.list_name.c_str()) == 0) {
        // Without a parameter the present focus is set again, which keeps it but renews its start
        // value.
        if (param)
            param_focus_set_param(obj, param);
        else
            param_focus_set_param(f.focus_obj, f.focus_param);
        return;
    }
    f.list_obj = obj;
    f.list_header = header;
    f.list_end = header + 1;
    f.list_name.set(name);
    param_focus_set_param(obj, param);
    if (f.param_focus_menu || f.menu_obj) {
        f.param_focus_menu = nullptr;
        f.menu_obj = nullptr;
        if (f.focus_verbose)
            print_good_news("param_focus_menu is %s", "");
    }
    // Last, because a new entry is filled from the list fields and focus parameter set above.
    c_fifo::_store();
}

void param_focus_set_param(c_obj_ui* obj, c_param* param)
{
    param_focus_rec& f = param_focus;
    // An object with a null parameter is kept as given and means that no parameter has the focus.
    if (obj == nullptr && param == nullptr) {
        obj = f.list_obj;
        param = f.list_header;
    }
    if (param != f.focus_param || obj != f.focus_obj) {
        f.focus_param = param;
        f.focus_obj = obj;
        if (std::strcmp(f.status_text, "Focus") != 0 || param != f.status_param || obj != f.status_obj) {
            f.status_param = param;
            f.status_obj = obj;
            std::snprintf(f.status_text, sizeof f.status_text, "%s", "Focus");
            f.status_dirty = true;
        }
    }
    // Runs even when the focus did not change, so setting the same parameter again renews
    // start_value and step.
    param_focus_refresh_value();
}

void param_focus_refresh_value()
{
    param_focus_rec& f = param_focus;
    c_param* p = f.focus_param;
    f.value_param = p;
    if (p == nullptr || p->storage() == nullptr || p->is_locked()) {
        f.start_value = 1.0;
        f.step = 0.01;
        return;
    }
    f.start_value = p->update_start_value();
    // One percent of the start: 250 gives 2.5. A start of 0 would give a step of 0, and relative
    // edits would not move the value.
    f.step = f.start_value == 0 ? 0.01 : f.start_value * 0.01;
}

void param_focus_swap_start()
{
    param_focus_rec& f = param_focus;
    c_param* p = f.focus_param;
    if (p == nullptr || p->storage() == nullptr || p->data == nullptr || p->is_locked())
        return;
    // The swap passes through a double, so only these five numeric kinds take part; other kinds
    // stay unchanged.
    const UINT32 kind = p->get_kind();
    if (kind != param_kind::Bool && kind != param_kind::Int32 && kind != param_kind::UInt32 &&
        kind != param_kind::Fp32 && kind != param_kind::Double)
        return;
    const double previous = p->get_value_as_double();
    p->set_value_num_from_double(f.start_value);
    // With start 5 and value 8, the value becomes 5 and the start 8, so a second call swaps them
    // back. step is not recomputed.
    f.start_value = previous;
}

bool param_list_set_line(INT32 line)
{
    param_focus_rec& f = param_focus;
    param_list_rec& l = param_list;
    if (l.line_count < 1) {
        print_error("uh oh we got no lines here");
        return false;
    }
    if (line > l.line_count)
        return false;
    if (line <= l.scroll_line) {
        l.scroll_line = line - 1 > 0 ? line - 1 : 0;
        l.scroll = static_cast<FLOAT32>(l.scroll_line);
    } else if (line >= param_list_last_line(l.scroll_line) - 2) {
        // Near the bottom the list moves one line per call, however far down the line is.
        l.scroll_line += 1;
        l.scroll = static_cast<FLOAT32>(l.scroll_line);
    }
    // The pick comes before pick_obj is read, since pick_obj names the owner of the last picked
    // parameter.
    c_param* p = line < 0 ? nullptr : param_list_pick(f.list_header, line);
    param_focus_set_param(f.pick_obj, p);
    f.focus_line = line;
    return p != nullptr;
}

void param_focus_parent()
{
    c_obj_ui* obj = param_focus.focus_obj;
    if (obj == nullptr)
        return;
    c_obj_ui::set_focus(obj->_root);
}

void param_focus_first_child()
{
    c_obj_ui* obj = param_focus.focus_obj;
    if (obj == nullptr)
        return;
    c_obj_ui::set_focus(obj->get_branch(0));
}

namespace {

// The sibling of the focus object `delta` places away in its parent's
// branch, wrapping around; null without parent.
c_obj_ui* focus_sibling(INT32 delta)
{
    c_obj_ui* obj = param_focus.focus_obj;
    c_obj_ui* parent = obj->_root;
    if (parent == nullptr)
        return nullptr;
    const INT32 n = parent->get_nb_branch();
    for (INT32 i = 0; i < n; i++) {
        if (parent->get_branch(i) != obj)
            continue;
        // The added n corrects C++'s negative remainder: with n = 3, i = 0 and delta -1, the inner
        // remainder is -1 and the result 2, the last sibling. An only child gives itself.
        return parent->get_branch(((i + delta) % n + n) % n);
    }
    return nullptr;
}

}  // namespace

void param_focus_prev_sibling()
{
    // focus_sibling reads the focus object without testing it, so the test has to be here.
    if (param_focus.focus_obj == nullptr)
        return;
    c_obj_ui::set_focus(focus_sibling(-1));
}

void param_focus_next_sibling()
{
    if (param_focus.focus_obj == nullptr)
        return;
    c_obj_ui::set_focus(focus_sibling(1));
}

void param_focus_forget(c_obj_ui* obj, c_param* header)
{
    c_fifo::remove(obj, header);
    focus_drop(obj, header);
}

// Call this while obj->_params still describes the parameter array: param_of reads it to find the
// object's parameters held under another owner.
void param_focus_obj_destroyed(c_obj_ui* obj, c_param* header)
{
    param_focus_rec& f = param_focus;
    if (obj == nullptr)
        return;
    c_fifo::remove_from_others(obj, header);
    // Tested first because c_fifo::remove prints a message when no history is set. The focus is
    // dropped either way.
    if (f.fifo)
        param_focus_forget(obj, header);
    else
        focus_drop(obj, header);
    if (f.pick_obj == obj)
        f.pick_obj = nullptr;
    if (f.menu_obj == obj || param_of(f.param_focus_menu, obj)) {
        f.menu_obj = nullptr;
        f.param_focus_menu = nullptr;
    }
    // Cleared so that a later object at the same address is not taken for the one already shown.
    if (f.status_obj == obj || param_of(f.status_param, obj)) {
        f.status_obj = nullptr;
        f.status_param = nullptr;
    }
}

c_param* param_focus_get()
{
    return param_focus.focus_param;
}

c_obj_ui* param_focus_get_obj()
{
    return param_focus.focus_obj;
}

c_obj_ui* param_focus_get_list_obj()
{
    return param_focus.list_obj;
}

c_param* param_focus_get_list_header()
{
    return param_focus.list_header;
}

c_obj_ui* param_focus_get_menu_obj()
{
    return param_focus.menu_obj;
}

INT32 param_focus_get_line()
{
    return param_focus.focus_line;
}

void param_focus_set_line(INT32 line)
{
    param_focus.focus_line = line;
}

// ---------------------------------------------------------------- status line

c_param* param_focus_status(C_PCHAR text)
{
    param_focus_rec& f = param_focus;
    const char* word = text ? text : "";
    // Compares at most 64 characters, as many as status_text holds. A longer word would otherwise
    // differ from its own cut copy and mark the line dirty on each call.
    if (std::strncmp(f.status_text, word, sizeof f.status_text - 1) != 0 || f.status_param != f.focus_param ||
        f.status_obj != f.focus_obj) {
        std::snprintf(f.status_text, sizeof f.status_text, "%s", word);
        f.status_param = f.focus_param;
        f.status_obj = f.focus_obj;
        f.status_dirty = true;
    }
    return f.focus_param;
}

void param_focus_status_draw()
{
    param_focus_rec& f = param_focus;
    // The flag stays set while no parameter has the focus, so the line is drawn once one gets it.
    if (!f.status_dirty || f.focus_param == nullptr)
        return;
    // The parts fit: at most 64 + 4 + 64 + 12 characters before the parameter and 80 for its text
    // make 224.
    char title[256];
    if (f.list_name.len <= 0)
        std::snprintf(title, sizeof title, "%.64s on ", f.status_text);
    else
        std::snprintf(title, sizeof title, "%.64s on %.64s with param ", f.status_text, f.list_name.c_str());
    char text[PARAM_LIST_TEXT_SIZE];
    param_sprint_text(f.focus_param, text, static_cast<INT32>(sizeof text));
    const size_t used = std::strlen(title);
    std::snprintf(title + used, sizeof title - used, "%.*s", static_cast<int>(STATUS_PARAM_TEXT), text);
    if (param_focus_title_set)
        param_focus_title_set(title);
    f.status_dirty = false;
}

// ---------------------------------------------------------------- parameter menu

void param_focus_menu_set(c_obj_ui* obj, c_param* param)
{
    param_focus_rec& f = param_focus;
    if (obj == f.menu_obj && param == f.param_focus_menu)
        return;
    f.param_focus_menu = param;
    f.menu_obj = obj;
    if (f.focus_verbose) {
        // The message reads the parameter's name, so the object is attached first.
        if (obj)
            obj->param_attach();
        print_good_news("param_focus_menu is %s", param ? param->get_name() : "");
    }
}

bool param_focus_menu_at_line(INT32 line)
{
    param_focus_rec& f = param_focus;
    // The line is picked even while the menu is held, because the result must still tell whether a
    // parameter stands there.
    c_param* p = line < 0 ? nullptr : param_list_pick(f.list_header, line);
    // A line without a parameter stands for the whole listed object.
    if (!f.menu_held)
        param_focus_menu_set(p ? f.pick_obj : f.list_obj, p);
    return p != nullptr;
}

c_param* param_focus_menu_get()
{
    menu_attach();
    return param_focus.param_focus_menu;
}

void param_focus_menu_toggle_all()
{
    menu_flags(PARAM_EXPAND_ALL, flag_op::Toggle);
}

void param_focus_menu_toggle_out()
{
    menu_flags(PARAM_SHOW_OUTS, flag_op::Toggle);
}

void param_focus_menu_toggle_in()
{
    menu_flags(PARAM_SHOW_INS, flag_op::Toggle);
}

void param_focus_toggle_mark()
{
    menu_flags(PARAM_MARKED, flag_op::Toggle);
}

void param_focus_menu_mark()
{
    menu_flags(PARAM_MARKED, flag_op::Set);
}

void param_focus_menu_unmark()
{
    menu_flags(PARAM_MARKED, flag_op::Clear);
}

void param_focus_menu_set_to_def()
{
    menu_reset(false);
}

void param_focus_menu_set_to_ina()
{
    menu_reset(true);
}

void param_focus_menu_disconnect()
{
    param_focus_rec& f = param_focus;
    menu_attach();
    if (f.param_focus_menu) {
        c_param::disconnect(f.param_focus_menu);
        return;
    }
    // The whole object: only the current module's traxs group, after a
    // confirmation.
    const object_tree_services& tree = object_tree_service;
    c_obj_ui* module = tree.module_shown ? tree.module_shown() : nullptr;
    c_obj_ui* traxs = module && tree.module_group ? tree.module_group(module) : nullptr;
    // Both the shown object and its header must be the module's group; otherwise no question is
    // asked. A service that is not set gives a null group and ends here too.
    if (traxs == nullptr || f.list_header == nullptr || f.list_obj != traxs ||
        f.list_header != traxs->get_param_header())
        return;
    if (!box_warning_ok_cancel("Confirmation", "%s", "Really disconnect all Global traxs ?"))
        return;
    if (tree.group_unplug_all)
        tree.group_unplug_all(traxs);
}

// ---------------------------------------------------------------- history

void c_fifo::set_instance(c_fifo* fifo)
{
    // The history is not owned: the caller keeps it alive, and its destructor clears this pointer.
    param_focus.fifo = fifo;
}

c_fifo* c_fifo::get_instance()
{
    return param_focus.fifo;
}

void c_fifo::fill_entry(c_fifo_entry& entry) const
{
    const param_focus_rec& f = param_focus;
    entry.obj = f.list_obj;
    entry.param = f.focus_param;
    entry.line = f.focus_line;
    entry.used = 1;
    entry.header = f.list_header;
    entry.name.set(f.list_name.c_str());
}

void c_fifo::add_at_end()
{
    entries.emplace_back();
    fill_entry(entries.back());
    if (param_focus.focus_verbose)
        print_verbose("fifo add %s at end", param_focus.list_name.c_str());
    while (static_cast<INT32>(entries.size()) > ENTRIES_MAX)
        entries.pop_front();
}

void c_fifo::_store()
{
    param_focus_rec& f = param_focus;
    c_fifo* fifo = f.fifo;
    if (fifo == nullptr) {
        print_null_pointer("c_fifo::_store");
        return;
    }
    const INT32 n = fifo->size();
    for (INT32 i = 0; i < n; i++) {
        c_fifo_entry& e = fifo->entries[static_cast<size_t>(i)];
        if (!entry_matches(e, f.list_header, f.list_name))
            continue;
        if (f.focus_verbose)
            print_verbose("fifo found %s at %d", f.list_name.c_str(), i);
        // The entry takes the current object and name before the nested param_focus_set, which
        // then finds the same header and label and returns by its short path instead of calling
        // _store again.
        e.obj = f.list_obj;
        e.name.set(f.list_name.c_str());
        f.focus_line = e.line;
        c_obj_ui* obj = e.obj;
        c_param* param = e.param;
        // A remembered parameter replaces the focus just set; a null one keeps it.
        param_focus_set(obj, param);
        if (f.focus_verbose)
            print_verbose("fifo get %s at %d", f.list_name.c_str(), i);
        fifo->cur = i;
        return;
    }
    fifo->add_at_end();
    // Counted after the trim: with 257 entries, a new one pushes out the first and cur becomes
    // 256.
    fifo->cur = fifo->size() - 1;
}

void c_fifo::get(INT32 i)
{
    if (i < 0 || i >= size()) {
        print_error("%s() entry %d outside 0..%d", "c_fifo::get", i, size() - 1);
        return;
    }
    const c_fifo_entry& e = entries[static_cast<size_t>(i)];
    // Copied out first, because param_focus_set can reach _store, which may add an entry and drop
    // this one.
    c_obj_ui* obj = e.obj;
    c_param* param = e.param;
    param_focus.focus_line = e.line;
    if (obj == nullptr) {
        print_null_pointer(SET_FOCUS);
        return;
    }
    param_focus_set(obj, param);
    if (param_focus.focus_verbose)
        print_verbose("fifo get %s at %d", param_focus.list_name.c_str(), i);
}

void c_fifo::focus_cur()
{
    if (entries.empty())
        return;
    const c_fifo_entry& e = entries[static_cast<size_t>(cur)];
    c_obj_ui* obj = e.obj;
    const INT32 line = e.line;
    if (obj == nullptr) {
        print_null_pointer(SET_FOCUS);
        return;
    }
    // Set before the focus moves, since a new history entry would copy focus_line. The null
    // parameter lets _store bring back the remembered one.
    param_focus.focus_line = line;
    param_focus_set(obj, nullptr);
}

void c_fifo::set_cur(INT32 i)
{
    const INT32 n = size();
    // Wraps in both directions: with n = 5, -1 becomes 4 and 5 becomes 0.
    cur = n > 0 ? ((i % n) + n) % n : 0;
    focus_cur();
}

void c_fifo::prev()
{
    c_fifo* fifo = param_focus.fifo;
    if (fifo == nullptr) {
        print_null_pointer("c_fifo::prev");
        return;
    }
    if (fifo->entries.empty())
        return;
    // The entries turn while cur stays: A, B, C with cur 2 become C, A, B, so cur now stands on B,
    // the one before C. An index taken earlier names another entry afterwards.
    fifo->entries.push_front(std::move(fifo->entries.back()));
    fifo->entries.pop_back();
    fifo->set_cur(fifo->cur);
}

void c_fifo::next()
{
    c_fifo* fifo = param_focus.fifo;
    if (fifo == nullptr) {
        print_null_pointer("c_fifo::next");
        return;
    }
    if (fifo->entries.empty())
        return;
    // The opposite turn: A, B, C with cur 2 become B, C, A, and cur stands on A, wrapping past the
    // end.
    fifo->entries.push_back(std::move(fifo->entries.front()));
    fifo->entries.pop_front();
    fifo->set_cur(fifo->cur);
}

namespace {

// The histories that live, in the order they were made.
std::vector<c_fifo*>& living_histories()
{
    // A local static is built on first use, so a history that is itself a global can sign in
    // during start-up and still sign out at exit.
    static std::vector<c_fifo*> list;
    return list;
}

}  // namespace

c_fifo::c_fifo()
{
    living_histories().push_back(this);
}

c_fifo::~c_fifo()
{
    std::vector<c_fifo*>& list = living_histories();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (param_focus.fifo == this)
        param_focus.fifo = nullptr;
}

void c_fifo::remove(c_obj_ui* obj, c_param* header)
{
    c_fifo* fifo = param_focus.fifo;
    if (fifo == nullptr) {
        print_null_pointer("c_fifo::remove");
        return;
    }
    fifo->forget(obj, header);
}

void c_fifo::remove_from_others(c_obj_ui* obj, c_param* header)
{
    // The process-wide history is skipped because param_focus_obj_destroyed handles it separately,
    // through c_fifo::remove.
    for (c_fifo* fifo : living_histories())
        if (fifo != param_focus.fifo)
            fifo->forget(obj, header);
}

void c_fifo::clear_every()
{
    for (c_fifo* fifo : living_histories())
        fifo->clear();
}

void c_fifo::forget(c_obj_ui* obj, c_param* header)
{
    c_fifo* fifo = this;
    auto& list = fifo->entries;
    // The index does not advance after a removal, because the next entry has moved into its place.
    for (size_t i = 0; i < list.size();) {
        c_fifo_entry& e = list[i];
        const bool named = (obj && e.obj == obj) || (header && (e.header == header || e.param == header));
        if (!named) {
            // An entry of another list keeps its list but forgets a focus
            // parameter that belonged to the object.
            if (param_of(e.param, obj))
                e.param = nullptr;
            i++;
            continue;
        }
        const bool was_last = i + 1 == list.size();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        // Removing the last entry puts cur on the new last one: taking C from A, B, C gives 1,
        // whatever cur was.
        if (was_last)
            fifo->cur = fifo->size() - 1;
    }
    if (fifo->cur >= fifo->size())
        fifo->cur = fifo->size() - 1;
    // In an emptied history size() - 1 is -1, and cur has to rest at 0.
    if (fifo->cur < 0)
        fifo->cur = 0;
}

void c_fifo::clear()
{
    entries.clear();
    cur = 0;
}

C_PCHAR c_fifo::get_name(INT32 i) const
{
    if (i < 0 || i >= size())
        return "";
    // The text belongs to the entry, so use it before the entry is renamed or removed.
    return entries[static_cast<size_t>(i)].name.c_str();
}

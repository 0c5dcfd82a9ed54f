// The deformer and focus-list menus (menu_deformer.h): their rebuilds from
// the current deformer node and the focus histories, and their callbacks.
// View thread only.
#include "app/menu/menu_deformer.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/menu/menu_main.h"
#include "base/print.h"
#include "bdd/deformer/def_node.h"
#include "object/factory.h"
#include "object/param_focus.h"
#include "app/menu/menu_attach.h"

// Rebuilds the changing menus by releasing the old one, filling a new one and putting its id into
// the parent menu's item. Item numbers are indexes into the node's deformers, the sorted class
// list or a focus history, so a callback must see the same order the menu was filled in. The
// deformer callbacks change the node, focus it and rebuild their lists. The process-wide c_fifo
// instance decides which history records the focus.
c_fifo* tracker_focus_history = nullptr;

void tracker_focus_record(void (*tracker_start)())
{
    // Made at the first start, after the focus state it names.
    static c_fifo trackers;
    // Emptied so that a second start does not list the objects of the first one too.
    trackers.clear();
    tracker_focus_history = &trackers;
    c_fifo* run_history = c_fifo::get_instance();
    c_fifo::set_instance(&trackers);
    if (tracker_start)
        tracker_start();
    // Without this, later focus changes would go on filling the "Tracker" list.
    c_fifo::set_instance(run_history);
}

namespace {

// The history the focus records into after the start's load; made at the
// first use, after the focus state it names.
c_fifo& after_load_history()
{
    static c_fifo after_load;
    return after_load;
}

// The history that was the process-wide one when the load ended.
c_fifo* global_history_after_load = nullptr;

}  // namespace

c_fifo* global_focus_history()
{
    c_fifo* now = c_fifo::get_instance();
    if (now == &after_load_history() && global_history_after_load)
        return global_history_after_load;
    return now;
}

void focus_history_after_load()
{
    c_fifo& after_load = after_load_history();
    c_fifo* global = c_fifo::get_instance();
    // A second call must stop here: it would otherwise save the third history as the global one,
    // and the "Focus" menu would follow the history that is recording.
    if (global == nullptr || global == &after_load)
        return;
    global_history_after_load = global;
    // Entries and cursor are taken over before the switch, so the history keys go on from the same
    // place.
    after_load.entries = global->entries;
    after_load.cur = global->cur;
    c_fifo::set_instance(&after_load);
}

std::vector<c_factory_base*> deformer_classes()
{
    std::vector<c_factory_base*> list;
    c_deformer::get_factory()->collect_concrete(list);
    // The menu build and deformer_add each fetch this list anew and share only an index into it.
    // Sorting by name keeps that index on the same class, whatever order the factory collects in.
    std::stable_sort(list.begin(), list.end(), [](const c_factory_base* a, const c_factory_base* b) {
        return std::strcmp(a->class_name.c_str(), b->class_name.c_str()) < 0;
    });
    return list;
}

C_PCHAR deformer_item_text(const c_factory_base* f)
{
    C_PCHAR label = f->label.c_str();
    constexpr C_PCHAR PREFIX = "Deformer ";
    const size_t n = std::strlen(PREFIX);
    // "deformer Twist" gives "Twist". The result points into the factory's own label, so it must
    // not be freed or kept beyond that label.
    return strncasecmp(label, PREFIX, n) == 0 ? label + n : label;
}

c_def_node* deformer_menu_node()
{
    return c_def_node::ui ? c_def_node::ui : c_def_node::cur;
}

namespace {


void focus_node(c_def_node* node)
{
    if (node)
        param_focus_set(node, nullptr);
    else
        print_debug("%s() called with a null pointer, returning", "c_obj_ui::set_focus");
}

// Removal of deformer n (the node keeps its current index on a deformer).
void remove_one(c_def_node* node, int n)
{
    node->remove_deformer(n);
}

int rebuild_list(int old_id, context_menu_callback callback, int position, C_PCHAR text, bool with_bdd)
{
    c_def_node* node = deformer_menu_node();
    // Without a node the index is -1, the value that also ticks the "BDD" item.
    const int c = node ? node->index_cur : -1;
    if (old_id > 0)
        menu::release_menu(old_id);
    // The new menu becomes the active one, so the items below go into it.
    const int id = menu::create(callback);
    if (with_bdd)
        menu::add_item("BDD", -1, c == -1);
    c_menu::add_deformer_items(c);
    // The parent's item still names the released menu until it is given the new id. The parent
    // stays the active menu afterwards.
    if (menu_ids.deformer > 0) {
        menu::set_cur(menu_ids.deformer);
        menu::change_sub_menu(position, text, id);
    }
    return id;
}

void focus_pick(c_fifo* history, context_menu_callback callback, int n)
{
    menu_last_callback = callback;
    menu_last_item = n;
    const INT32 k = history ? history->size() : 0;
    if (k == 0)
        return;
    // Wraps any number into the list: with 5 entries, 7 gives 2, and -1 stays -1 under % and
    // becomes 4.
    INT32 i = n % k;
    if (i < 0)
        i += k;
    history->cur = i;
    c_fifo_entry& e = history->entries[static_cast<size_t>(i)];
    // The entry's line is set before its object takes the focus. The entry is not used after
    // param_focus_set, which may record into this same history.
    param_focus.focus_line = e.line;
    if (e.obj)
        param_focus_set(e.obj, nullptr);
    else
        print_debug("%s() called with a null pointer, returning", "c_obj_ui::set_focus");
}

int rebuild_focus(int old_id, context_menu_callback callback, const c_fifo* history, int position, C_PCHAR text)
{
    // An id of 0 means the menu was never made; nothing is created in its place.
    if (old_id == 0)
        return 0;
    menu::release_menu(old_id);
    const int id = menu::create(callback);
    c_menu::add_focus_items(history);
    menu::set_cur(menu_ids.builtin_main);
    menu::change_sub_menu(position, text, id);
    return id;
}

}  // namespace

void deformer_menus_build()
{
    menu_ids_rec& m = menu_ids;
    m.deformer_focus = menu::create(&c_menu::deformer_focus);
    // This item lasts until deformer_rebuild replaces the whole menu with the node's list.
    menu::add_item("zobi", 10000, 0);
    m.deformer_add = menu::create(&c_menu::deformer_add);
    // A class whose options name a sub menu goes into it; the sub menu sits
    // where its first class would have been.
    std::map<std::string, int> sub_menus;
    const std::vector<c_factory_base*> classes = deformer_classes();
    for (size_t i = 0; i < classes.size(); i++) {
        C_PCHAR text = deformer_item_text(classes[i]);
        // The command is the index in the full sorted list, also inside a sub menu, because
        // deformer_add looks the class up by that index.
        const int command = static_cast<int>(i);
        C_PCHAR sub = classes[i]->get_property("sub_menu");
        if (sub == nullptr || *sub == 0) {
            menu::add_item(text, command, 0);
            continue;
        }
        auto it = sub_menus.find(sub);
        if (it != sub_menus.end()) {
            menu::set_cur(it->second);
            menu::add_item(text, command, 0);
            // Back to "Add"; otherwise the next class without a sub menu would land in this one.
            menu::set_cur(m.deformer_add);
            continue;
        }
        const int id = menu::create(&c_menu::deformer_add);
        // The sub menu is still active from its creation, so its first class goes in before "Add"
        // is selected again to receive the sub menu itself.
        menu::add_item(text, command, 0);
        menu::set_cur(m.deformer_add);
        if (id > 0) {
            menu_add_sub_menu(sub, id);
            sub_menus.emplace(sub, id);
        }
    }
    m.deformer_remove = menu::create(&c_menu::deformer_remove);
    menu::add_item("zobi", 10000, 0);
}

void deformer_remove_all()
{
    if (c_def_node* node = deformer_menu_node())
        for (INT32 i = node->deformer_count() - 1; i >= 0; i--)
            remove_one(node, i);
    c_menu::deformer_rebuild();
}

namespace c_menu {

void deformer_rebuild()
{
    // Pending attachments are settled before the rebuilds below release menus whose ids they may
    // hold.
    menu_attach_all();
    menu_ids.deformer_focus = rebuild_list(menu_ids.deformer_focus, &deformer_focus, 4, "Focus On", true);
    menu_ids.deformer_remove = rebuild_list(menu_ids.deformer_remove, &deformer_remove, 5, "Remove", false);
}

void add_deformer_items(int current)
{
    c_def_node* node = deformer_menu_node();
    if (node == nullptr)
        return;
    for (INT32 i = 0; i < node->deformer_count(); i++) {
        const c_obj_ui* d = node->get_deformer(i);
        C_PCHAR label = d ? d->get_label() : nullptr;
        if ((label == nullptr || *label == 0) && d)
            label = d->get_class_label();
        // A missing deformer still gets an item, with empty text, so that item numbers stay equal
        // to deformer indexes.
        menu::add_item(label ? label : "", i, i == current);
    }
}

void deformer_focus(int n)
{
    c_def_node* node = deformer_menu_node();
    if (node == nullptr) {
        print_debug("%s() called with a null pointer, returning", "c_node_list_ui<class c_deformer>::set_index_cur");
    } else if (const INT32 b = node->deformer_count(); b > 0) {
        // With 3 deformers, 4 gives index 1. An empty node skips this and keeps its index.
        INT32 i = n % b;
        if (i < 0)
            i += b;
        node->index_cur = i;
    }
    focus_node(node);
    deformer_rebuild();
}

void deformer_remove(int n)
{
    if (c_def_node* node = deformer_menu_node())
        remove_one(node, n);
    else
        print_debug("%s() called with a null pointer, returning", "c_node_list_ui<class c_deformer>::remove_and_destroy");
    deformer_rebuild();
}

void deformer_add(int n)
{
    const std::vector<c_factory_base*> classes = deformer_classes();
    c_obj_ui* obj = n >= 0 && static_cast<size_t>(n) < classes.size() ? classes[static_cast<size_t>(n)]->create_obj()
                                                                        : nullptr;
    c_def_node* node = deformer_menu_node();
    if (node && obj) {
        const INT32 c = node->index_cur;
        // The new deformer goes right after the current one: index 1 gives position 2, and -1
        // gives position 0, where the index is then moved as well.
        const INT32 position = c + 1 > 0 ? c + 1 : 0;
        if (c == -1)
            node->index_cur = 0;
        node->insert_deformer(position, obj);
    } else if (obj) {
        // No node takes the object over, so it is freed here.
        delete obj;
    }
    focus_node(node);
    deformer_rebuild();
}

void add_focus_items(const c_fifo* history)
{
    if (history == nullptr)
        return;
    for (INT32 i = 0; i < history->size(); i++)
        menu::add_item(history->get_name(i), i, 0);
}

void tracker_rebuild()
{
    menu_ids.tracker_list = rebuild_focus(menu_ids.tracker_list, &focus_tracker, tracker_focus_history,
                                          menu_tracker_pos, "Tracker");
}

void focus_rebuild()
{
    menu_ids.focus_list =
        rebuild_focus(menu_ids.focus_list, &focus_global, global_focus_history(), menu_focus_pos, "Focus");
}

void focus_tracker(int n)
{
    focus_pick(tracker_focus_history, &focus_tracker, n);
}

void focus_global(int n)
{
    focus_pick(global_focus_history(), &focus_global, n);
}

int create_focus_menus()
{
    // rebuild_focus does nothing while an id is 0, so both menus must exist before the rebuilds
    // after the load.
    menu_ids.focus_list = menu::create(&focus_global);
    menu_ids.tracker_list = menu::create(&focus_tracker);
    return menu_ids.tracker_list;
}

void rebuild_after_load()
{
    // global_focus_history gives the same list before and after focus_history_after_load switches
    // histories, so this rebuild does not depend on that order.
    focus_rebuild();
    tracker_rebuild();
}

}  // namespace c_menu

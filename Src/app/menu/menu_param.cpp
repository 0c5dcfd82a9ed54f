// The parameter context menus (the tree-parameter menu and the parameter-list
// menu) with their plug, show/hide and clipboard commands; part of
// menu_main.h (c_menu::build_param and the callbacks of menu_param.h). View
// thread only.
#include "app/menu/menu_param.h"

#include <strings.h>

#include <cstdio>
#include <string>

#include "app/app_settings.h"
#include "app/menu/menu_main.h"
#include "base/box.h"
#include "base/o_str.h"
#include "base/print.h"
#include "bdd/bdd_class_branch.h"
#include "files/env/app_helpers.h"
#include "files/clipboard.h"
#include "lua/lua_top.h"
#include "object/connex.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "app/menu/trax_menu.h"
#include "tree/trax_types.h"
#include "tree/traxs.h"

namespace {

// Keeps the callback and item id that repeat_last_command replays. The callback stored need not be
// the one running: show and hide each store the other.
void record(context_menu_callback callback, int n)
{
    menu_last_callback = callback;
    menu_last_item = n;
}

// A plug list: count items labelled with the prefix and the number 01 up.
int make_plug_list(context_menu_callback callback, C_PCHAR prefix, int count)
{
    const int id = menu::create(callback);
    char label[32];
    // The label counts from 01 but the item id from 0, because plug_traxs passes the id to
    // traxs->get as an index. With a count of 64, "Global 01" carries id 0 and "Global 64" carries
    // id 63.
    for (int i = 0; i < count; i++) {
        std::snprintf(label, sizeof label, "%s %02d", prefix, i + 1);
        menu::add_item(label, i, 0);
    }
    return id;
}

c_obj_ui* menu_obj()
{
    return param_focus_get_menu_obj();
}

// May be null; the commands below test it before they use it.
c_param* menu_param()
{
    return param_focus.param_focus_menu;
}

// Accepts null, so callers can pass the result of menu_obj() unchecked.
void reattach(c_obj_ui* obj)
{
    if (obj)
        obj->param_attach();
}

// The local traxs: those of the menu object when it is a layers group, else
// of the first layers group above it.
c_traxs* local_traxs()
{
    c_obj_ui* obj = menu_obj();
    if (obj == nullptr)
        return nullptr;
    c_obj_ui* group = obj->get_up_by_class("layers");
    // Without a layers group the result is null, which plug_traxs takes as nothing to do.
    return group ? static_cast<c_layers*>(group)->get_traxs() : nullptr;
}

// The caller's name only feeds the debug line, where it tells plug in from plug out. Without a
// current module the result is null and plug_traxs then does nothing.
c_traxs* module_traxs(C_PCHAR caller)
{
    if (c_module::cur == nullptr) {
        print_debug("%s() called with a null pointer, returning", caller);
        return nullptr;
    }
    return c_module::cur->get_traxs();
}

// Null while there is no current c_modules; unlike module_traxs, this case prints nothing.
c_traxs* global_traxs()
{
    return c_modules::cur ? c_modules::cur->traxs : nullptr;
}

}  // namespace

// The traxs are checked first because their error box reports the later refusals; then come the
// parameter, its data, the lock and last the trax itself. A failed check returns before any
// connect call. A missing traxs, parameter or trax ends the call silently, while the other two
// cases show a box.
void c_menu::plug_traxs(c_traxs* traxs, int n, bool out)
{
    if (traxs == nullptr)
        return;
    c_obj_ui* obj = menu_obj();
    reattach(obj);
    c_param* p = menu_param();
    if (p == nullptr)
        return;
    if (!p->has_data()) {
        traxs->box_error("This is a place holder, not a real param.\nCan't plug in or out here, there is no data.");
        return;
    }
    // The lock counts in one direction only: plugging in goes ahead on a locked parameter.
    if (out && p->is_locked()) {
        traxs->box_error("Param %.128s is locked so a trax can't change it, Quorvel will not plug Out a trax here.",
                         p->get_name());
        return;
    }
    c_trax* trax = traxs->get(n);
    if (trax == nullptr)
        return;
    // The object with its parameter forms one end and the trax with a null parameter the other.
    // Out names the parameter's end first, in names the trax first.
    if (out)
        c_connex::connect(obj, p, trax, nullptr);
    else
        c_connex::connect(trax, nullptr, obj, p);
}

namespace {

// The text "key", of the object, then "name", of the parameter.
void quoted_part(std::string& out, C_PCHAR text)
{
    // Each part ends with a comma and a space, the last one included: object cam and parameter fov
    // give "cam", "fov", with the trailing comma kept. Quotes inside the text are not escaped, and
    // a null text gives an empty pair of quotes.
    out += '"';
    out += text ? text : "";
    out += "\", ";
}

// Null or empty text leaves the clipboard as it was. The quoting is left to
// clipboard_set_str_quoted, whereas item 3010 builds its own quotes.
void copy_quoted(C_PCHAR text)
{
    if (text && *text) {
        o_str s;
        s.set(text);
        clipboard_set_str_quoted(s);
    }
}

// Only the id -42 acts: the mark of the parameter under the menu, or of the
// list's whole range when the menu shows the whole object.
void show_hide(int n, bool show)
{
    // Other ids mark nothing, though show and hide have already recorded them as the last command.
    if (n != -42)
        return;
    if (show)
        param_focus_menu_mark();
    else
        param_focus_menu_unmark();
}

// Compares the factory's class name without regard to case. A null object, or one without a
// factory, matches no name, so a parent that may not exist can be tested directly.
bool class_is(const c_obj_ui* obj, C_PCHAR name)
{
    return obj && obj->_factory && strcasecmp(obj->_factory->class_name.c_str(), name) == 0;
}

// "Forget" over a layer's header: the layer's slot in its group.
void forget_layer(c_obj_ui* layer)
{
    // The caller has already ruled out a null layer; the parent may still be null, which class_is
    // covers.
    c_obj_ui* parent = layer->_root;
    if (!class_is(layer, "layer") || !class_is(parent, "layers"))
        return;
    // This cast, like those in new_or_forget, rests only on the class name test before it.
    c_layers* group = static_cast<c_layers*>(parent);
    INT32 index = -1;
    // Finds the slot by comparing pointers over all LAYER_NB slots; the index stays -1 when the
    // group does not hold this layer.
    for (INT32 i = 0; i < c_layers::LAYER_NB; i++)
        if (group->layer_get_from_index(i) == layer)
            index = i;
    if (index < 0) {
        print_error("%s() we should not have a layer index negative", "c_menu::param");
        return;
    }
    // Asked last, once the slot is known, so a refusal leaves the group unchanged.
    if (group->confirm_forget("Layer", index))
        group->delete_layer(index);
}

// "New" (3004) and "Forget" (3005) over a slot row of the modules, a module
// or a layers group.
void new_or_forget(c_obj_ui* obj, c_param* p, bool make)
{
    if (obj == nullptr)
        return;
    reattach(obj);
    if (p == nullptr) {
        obj->print_error("New/Forget did not find the param ? Wux what the Fuck.");
        return;
    }
    // No position bits means the menu was not over a slot row: Forget then applies to the object
    // itself, when it is a layer, and New has nothing to make.
    if (p->get_pos_bits() == 0) {
        if (make)
            print_error_box_titled("problem", "New have no sense here for the moment");
        else
            forget_layer(obj);
        return;
    }
    INT32 index = 0;
    C_PCHAR name = nullptr;
    // The class decides both which lookup turns the parameter into a slot index and which word the
    // messages use. The slots of a module hold layers groups, hence "Layers"; those of a layers
    // group hold single layers, hence "Layer".
    if (class_is(obj, "modules")) {
        index = static_cast<c_modules*>(obj)->slot_of_param(p);
        name = "Module";
    } else if (class_is(obj, "module")) {
        index = static_cast<c_module*>(obj)->slot_of_param(p);
        name = "Layers";
    } else if (class_is(obj, "layers")) {
        index = static_cast<c_layers*>(obj)->layer_index_of_param(p);
        name = "Layer";
    } else {
        obj->print_error("New and Forget only implemented for param in modules,module and layers.");
        return;
    }
    // Stops a failed lookup here, before the index reaches the calls below that create or delete.
    if (index < 0) {
        print_error("%s() we should not have a %s index negative", "c_menu::param", name);
        return;
    }
    // Returns before the confirmation, which is asked here for Forget only.
    if (make) {
        if (class_is(obj, "modules"))
            static_cast<c_modules*>(obj)->module_new(index);
        else if (class_is(obj, "module"))
            static_cast<c_module*>(obj)->layers_new(index);
        else
            static_cast<c_layers*>(obj)->new_layer(index);
        return;
    }
    if (!obj->confirm_forget(name, index))
        return;
    if (class_is(obj, "modules"))
        static_cast<c_modules*>(obj)->module_forget(index);
    else if (class_is(obj, "module"))
        static_cast<c_module*>(obj)->layers_forget(index);
    else
        static_cast<c_layers*>(obj)->delete_layer(index);
}

// The object a parameter links to: that of its first connection, else of
// the first of its other list; null when none.
c_obj_ui* linked_object(const c_param* p)
{
    if (p == nullptr || p->more == nullptr)
        return nullptr;
    // The outs list comes first, so it wins when both lists have entries. Only the first entry of
    // a list is looked at; an empty list or a null first entry moves on to the next one.
    const std::vector<c_connex*>* lists[] = {p->more->outs, p->more->ins};
    for (const std::vector<c_connex*>* list : lists)
        if (list && !list->empty() && list->front())
            return list->front()->trax;
    // Without a usable connection the object is looked up by the stored id.
    return obj_table_get(p->more->obj_id);
}

// "Print NAME": the keys of the script value store.
void print_store_keys()
{
    INT32 count = 0;
    // Two passes, since the count is printed above the names. The lambda captures nothing, so the
    // counter travels through the user argument.
    named_real_names([](C_PCHAR, double, void* user) { ++*static_cast<INT32*>(user); }, &count);
    print_good_news("%d keys in", static_cast<int>(count));
    named_real_names([](C_PCHAR name, double, void*) { print_good_news("\t%s", name); }, nullptr);
}

}  // namespace

namespace c_menu {

// menu::add_item takes no menu id, so items go to the menu created last and each menu is filled
// before the next menu::create. Sub menus come before their parents, which refer to them by id.
// menu_ids.bdd_class and menu_ids.builtin_main are read here by value, so they must be set before
// this runs.
void build_param()
{
    menu_ids.trax_type = trax_type_menu_build();
    const int global_out = make_plug_list(&plug_out_global, "Global", 64);
    const int global_in = make_plug_list(&plug_in_global, "Global", 64);
    const int module_out = make_plug_list(&plug_out_module, "Module", 32);
    const int module_in = make_plug_list(&plug_in_module, "Module", 32);
    const int local_out = make_plug_list(&plug_out_local, "Local", 32);
    const int local_in = make_plug_list(&plug_in_local, "Local", 32);
    const int show_menu = menu::create(&show);
    const int hide_menu = menu::create(&hide);
    const int display = menu::create(&param);
    menu::add_item("Flip", 3001, 0);
    menu_add_sub_menu("Show", show_menu);
    menu_add_sub_menu("Hide", hide_menu);
    const int set_to = menu::create(&param);
    menu::add_item("Default", 3031, 0);
    menu::add_item("Inactive", 3032, 0);
    const int clipboard = menu::create(&param);
    // These ids stay within 3010 to 3016, the range for which param() reattaches the object first.
    // A clipboard command given an id outside it would miss that step.
    static const struct {
        C_PCHAR text;
        int id;
    } clipboard_items[] = {{"Copy object, param", 3010}, {"Copy object", 3011},        {"Copy object's symbol", 3012},
                           {"Copy param", 3013},         {"Copy object's param", 3014}, {"Copy param's content", 3015},
                           {"Paste", 3016}};
    for (const auto& c : clipboard_items)
        menu::add_item(c.text, c.id, 0);
    const int set_focus = menu::create(&param);
    menu::add_item("object's", 3020, 0);
    menu::add_item("name object test", 3021, 0);
    menu::add_item("name check_all", 3022, 0);

    menu_tree_param_id = menu::create(&param);
    menu::add_item("New", 3004, 0);
    menu::add_item("Forget", 3005, 0);
    menu_add_sub_menu("Bdd", menu_ids.bdd_class);
    menu::add_separator();
    menu_add_sub_menu("Plug Out", local_out);
    menu_add_sub_menu("Plug In", local_in);
    menu_add_sub_menu("Trax type", menu_ids.trax_type);
    menu::add_item("Disconnect", 3002, 0);
    menu::add_separator();
    menu_add_sub_menu("Set focus", set_focus);
    menu_add_sub_menu("Clipboard", clipboard);
    menu::add_item("Print NAME", 3003, 0);
    menu::add_separator();
    menu_add_sub_menu("Module Plug Out", module_out);
    menu_add_sub_menu("Module Plug In", module_in);
    menu_add_sub_menu("Global Plug Out", global_out);
    menu_add_sub_menu("Global Plug In", global_in);
    menu::add_separator();
    menu_add_sub_menu("Set to", set_to);
    menu_add_sub_menu("Display", display);
    menu::add_separator();
    menu_add_sub_menu("Main", menu_ids.builtin_main);

    // Refers to the same display, set_to, trax type and main sub menus as the tree menu, so a
    // change to one of them shows in both.
    menu_param_list_id = menu::create(&param);
    menu_add_sub_menu("List Display", display);
    menu_add_sub_menu("List Set to", set_to);
    menu::add_item("List Disconnect", 3002, 0);
    menu_add_sub_menu("Set Trax type", menu_ids.trax_type);
    menu::add_separator();
    menu_add_sub_menu("Main", menu_ids.builtin_main);
}

void plug_in_local(int n)
{
    plug_traxs(local_traxs(), n, false);
}
void plug_out_local(int n)
{
    plug_traxs(local_traxs(), n, true);
}
void plug_in_module(int n)
{
    plug_traxs(module_traxs("c_module::traxs_plug_in"), n, false);
}
void plug_out_module(int n)
{
    plug_traxs(module_traxs("c_module::traxs_plug_out"), n, true);
}
void plug_in_global(int n)
{
    plug_traxs(global_traxs(), n, false);
}
void plug_out_global(int n)
{
    plug_traxs(global_traxs(), n, true);
}

void show(int n)
{
    // Records hide instead of show, so replaying the last command reverses this one. As hide
    // records show in turn, repeated replays alternate between the two.
    record(&hide, n);
    if (verbose_event)
        print_verbose("MenuEvent menu_show with id %d", n);
    show_hide(n, true);
}

void hide(int n)
{
    record(&show, n);
    if (verbose_event)
        print_verbose("MenuEvent menu_show with id %d", n);
    show_hide(n, false);
}

void param(int n)
{
    // Recorded before the id is examined, so an unknown id, or a command that finds no parameter,
    // becomes the last command too.
    record(&param, n);
    if (verbose_event)
        print_verbose("MenuEvent with id %d", n);
    c_obj_ui* obj = menu_obj();
    c_param* p = menu_param();
    if (n >= 3010 && n <= 3016)
        reattach(obj);
    switch (n) {
    case 3001: param_focus_toggle_mark(); return;
    case 3002: param_focus_menu_disconnect(); return;
    case 3004:
    case 3005: new_or_forget(obj, p, n == 3004); return;
    case 3012:
        if (obj)
            copy_quoted(obj->_name_symbo.c_str());
        return;
    case 3010: {
        std::string text;
        if (obj)
            quoted_part(text, obj->_name.c_str());
        if (p)
            quoted_part(text, p->get_name());
        clipboard_set_text(text.c_str(), static_cast<INT32>(text.size()));
        return;
    }
    case 3011:
        if (obj)
            copy_quoted(obj->_name.c_str());
        return;
    case 3014:
        // Copies the name of the object linked to the parameter; the object under the menu is item
        // 3011.
        if (c_obj_ui* target = linked_object(p))
            copy_quoted(target->_name.c_str());
        return;
    case 3013:
        if (p)
            copy_quoted(p->get_name());
        return;
    case 3015:
        if (p) {
            o_str value;
            p->get_value_as_str(value);
            // The value is passed with its own length and gets no quotes here, unlike the names.
            clipboard_set_text(value.c_str(), value.len);
        }
        return;
    case 3016:
        if (p) {
            o_str text;
            clipboard_get_text(text);
            // The counterpart of item 3015: the value is set from its text form. An empty
            // clipboard text is not filtered out here.
            p->set_value_str(text.c_str());
        }
        return;
    case 3020:
        if (obj)
            param_focus_set(obj, nullptr);
        else
            print_debug("%s() called with a null pointer, returning", "c_obj_ui::set_focus");
        return;
    case 3021: {
        print_debug("%s", obj ? obj->_name.c_str() : "");
        o_str path;
        str_add_obj_file(path, obj);
        print_debug("%s", path.c_str());
        return;
    }
    case 3003: print_store_keys(); return;
    case 3022: return;
    case 3031:
        reattach(obj);
        param_focus_menu_set_to_def();
        return;
    case 3032:
        reattach(obj);
        param_focus_menu_set_to_ina();
        return;
    default: print_debug("Unused menu item"); return;
    }
}

}  // namespace c_menu

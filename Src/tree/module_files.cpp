// The module list's and the modules' files (module.h, modules.h "files"):
// the list's B.modules with B.bind, B.values, B.traxs and B.lua_wrap next to
// it; each module in the folder its bank name names (N.layerss_param and
// its sub-files, or the bundle N.qvk_module_all); the groups through their
// own load and save (layers_files.cpp). View thread only.
#include <string>

#include "base/fname_stack.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/env/app_helpers.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/vfile.h"
#include "lua/lua_wrap.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/obj_value.h"
#include "tree/tree_state.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/traxs.h"
#include "tree/tree_settings.h"

namespace {

// Held without its dot, since load_from_dir and save_to_dir both add the "." before it: a module
// named intro gets the bundle intro.qvk_module_all.
constexpr C_PCHAR MODULE_BUNDLE_EXT = "qvk_module_all";

// folder + "/" + name, or name alone without a folder.
void join(o_str& out, C_PCHAR folder, C_PCHAR name)
{
    out.set(folder);
    // The slash goes in only when both sides have text: "show" and "a/b" give "show/a/b", while an
    // empty folder leaves "a/b" relative.
    if (out.len > 0 && name && name[0])
        out.add("/");
    out.add(name);
}

// The bank name with "/" between its folders (a show written on Windows
// may use "\").
void bank_item(o_str& out, const o_str& item)
{
    // The change is made in out, so the bank keeps the spelling it was read with and is saved back
    // with it.
    out.set(item.c_str());
    out.replace_char('\\', '/');
}

// Whether a bank name steps up out of the folder it is read against (a ".."
// element; "/" and "\" both separate). Such a slot is neither loaded nor
// saved: its name stays in the bank. A name outside the folder is stored
// whole (absolute) by the binding, so an absolute name is kept.
bool bank_name_refused(const o_str& item, C_PCHAR caller, INT32 slot)
{
    // Compares whole elements, not substrings: "sets\..\x" is split into "sets" and "..", and is
    // refused at the second, while "a..b/c" passes because no element is exactly two dots. An
    // empty name passes too; the callers test the length first.
    for (const char* p = item.c_str(); *p;) {
        const char* e = p;
        while (*e && *e != '/' && *e != '\\')
            ++e;
        if (e - p == 2 && p[0] == '.' && p[1] == '.') {
            ::print_error("%s() bank name \"%s\" of slot %d leads out of its folder with \"..\" : Quorvel skips it",
                          caller, item.c_str(), slot);
            return true;
        }
        // Steps over the separator, or stays on the closing zero so that the loop ends there.
        p = *e ? e + 1 : e;
    }
    return false;
}

// The path made relative to the current default folder, without its
// extension.
void relative_base(o_str& out, C_PCHAR fname)
{
    // The result depends on the default folder at the time of the call, so a caller that works in
    // a module's folder must have pushed it first.
    out.set_fname_relative(fname ? fname : "", c_dir::get_def());
    out.cut_ext();
}

// The folder of a bank name and its pure name.
void split_bank_name(C_PCHAR bank_name, o_str& folder, o_str& name)
{
    const o_str whole(bank_name ? bank_name : "");
    folder.set_dir_of(whole);
    name.set_fname_pure(whole);
}

// Loads a sub-object from base.<ext> when it exists; the object is kept.
void load_if_there(c_obj_ui* obj, C_PCHAR base)
{
    if (obj == nullptr)
        return;
    // The full name with its extension serves only for the existence test; the load itself is
    // given the bare base.
    o_str name(base);
    name.add(".");
    name.add(obj->get_file_ext());
    if (c_file::is_exist(name.c_str()))
        c_obj_ui::load_from_file(obj, base);
}

// Unlike load_if_there, this tests the object and not the file, so an object that has no file yet
// gets its first one here. A null object writes nothing.
void save_if_there(c_obj_ui* obj, C_PCHAR base)
{
    if (obj)
        c_obj_ui::save_to_file(obj, base, obj->get_file_ext());
}

// The length is tested first, so an empty or very short folder gives false without the directory
// call.
bool ends_with_nil(const o_str& folder)
{
    return folder.len >= 4 && c_dir::ends_with_nil(folder.c_str());
}

// Pops the default folder and makes the one now on top current again.
void pop_default_folder()
{
    c_dir::pop_def();
    if (!vfile_on)
        c_dir::change(c_dir::get_def().c_str(), false);
}

}  // namespace

// ---------------------------------------------------------------- the module list

INT32 c_modules::load_do_before(C_PCHAR fname)
{
    // The former list is kept in cur_saved until load_do_after puts it back, so the two hooks must
    // run as a pair. No module is current while the list's own script, traxs and values are read.
    cur_saved = cur;
    cur = this;
    c_module::cur = nullptr;
    o_str* base = fname_stack_push_empty();
    relative_base(*base, fname);
    // load_sub_obj takes the address of a base-class pointer and may set it, so the script goes
    // through a c_obj_ui pointer and is cast back afterwards.
    c_obj_ui* wrap = lua_wrap;
    load_sub_obj(&wrap, c_lua_wrap::get_factory(), base->c_str());
    lua_wrap = static_cast<c_lua_wrap*>(wrap);
    if (traxs)
        c_obj_ui::load_from_file(traxs, base->c_str());
    load_if_there(values, base->c_str());
    // The bank has to be read in this hook, because load_do_after walks its items to find the
    // modules.
    if (bank)
        c_obj_ui::load_from_file(bank, base->c_str());
    fname_stack_pop();
    return 0;
}

// Sets list_folder before the modules are loaded, because load_all_modules joins each bank name to
// it.
INT32 c_modules::load_do_after(C_PCHAR fname)
{
    o_str* base = fname_stack_push_empty();
    relative_base(*base, fname);
    list_folder.set_dir_of(*base);
    fname_stack_pop();
    load_all_modules();
    cur = cur_saved;
    return 0;
}

void c_modules::load_all_modules()
{
    print_debug("LOAD Module BEGIN");
    // Slots are bounded by both SLOT_NB and the bank's size, and a missing bank loads nothing. An
    // empty name leaves its slot as it is.
    for (INT32 i = 0; bank && i < SLOT_NB && i < static_cast<INT32>(bank->items.size()); i++) {
        if (bank->items[static_cast<size_t>(i)].len == 0 ||
            bank_name_refused(bank->items[static_cast<size_t>(i)], "c_modules::load_all_modules", i))
            continue;
        c_module* module = module_get_always_from_index(i);
        if (module == nullptr)
            continue;
        o_str item;
        bank_item(item, bank->items[static_cast<size_t>(i)]);
        o_str path;
        // With the list in "show" and the item "a\b", the path becomes "show/a/b", which is split
        // into the folder "show/a" and the name "b".
        join(path, list_folder.c_str(), item.c_str());
        o_str folder, name;
        split_bank_name(path.c_str(), folder, name);
        // The record must be set before the load: load_from_dir takes the folder and the name from
        // it and from nowhere else.
        obj_set_file(module, &folder, &name);
        c_obj_ui::get_file_location(module)->dir_is_top = true;
        c_module::load_from_dir(module, c_module::LOAD_PLAIN);
    }
    c_module::cur = nullptr;
    print_debug("LOAD module DONE");
    module_param_update_all();
    if (tree_menus_attach)
        tree_menus_attach();
    name_map_rebuild();
    // In C++ the remainder keeps the sign of the left operand, hence the second addition and
    // modulo: -1 becomes SLOT_NB - 1, and SLOT_NB + 2 becomes 2. The menus were attached above
    // with the unwrapped index, so they are attached again if it changes.
    const INT32 wrapped = ((module_index_cur % SLOT_NB) + SLOT_NB) % SLOT_NB;
    if (wrapped != module_index_cur) {
        module_index_cur = wrapped;
        if (tree_menus_attach)
            tree_menus_attach();
    }
    if (c_module* module = module_get_from_index(module_index_cur))
        c_module::layers_ui_refresh(module);
}

// Makes this list current for the whole save; save_do_after restores the former one from
// cur_saved.
INT32 c_modules::save_do_before(C_PCHAR)
{
    cur_saved = cur;
    cur = this;
    return 0;
}

// The bank and the modules are written first, through save_all_modules, then the list's values,
// traxs and script beside them under the same base name.
INT32 c_modules::save_do_after(C_PCHAR fname)
{
    o_str* base = fname_stack_push(fname ? fname : "");
    base->cut_ext();
    save_all_modules(base->c_str());
    save_if_there(values, base->c_str());
    save_if_there(traxs, base->c_str());
    save_if_there(lua_wrap, base->c_str());
    fname_stack_pop();
    cur = cur_saved;
    return 0;
}

void c_modules::save_all_modules(C_PCHAR base)
{
    if (!vfile_on)
        c_dir::change(c_dir::get_def().c_str(), false);
    o_str relative;
    relative_base(relative, base);
    // Taken again from the name being saved, so a save into another folder sends the modules along
    // with the list, and later joins use the new folder.
    list_folder.set_dir_of(relative);
    if (bank)
        c_obj_ui::save_to_file(bank, relative.c_str(), bank->get_file_ext());
    for (INT32 i = 0; bank && i < SLOT_NB && i < static_cast<INT32>(bank->items.size()); i++) {
        // A named slot without a module is skipped, but its name is already in the bank file
        // written above, so the binding is kept for the next load.
        if (bank->items[static_cast<size_t>(i)].len == 0 || slots[i] == nullptr ||
            bank_name_refused(bank->items[static_cast<size_t>(i)], "c_modules::save_all_modules", i))
            continue;
        o_str item;
        bank_item(item, bank->items[static_cast<size_t>(i)]);
        o_str path;
        join(path, list_folder.c_str(), item.c_str());
        c_module::save_to_dir(slots[i], path.c_str());
    }
    c_module::cur = nullptr;
}

// ---------------------------------------------------------------- a module's folder

void c_module::load_from_dir(c_module* module, load_mode mode)
{
    // Without a file-location record there is no folder to read, so the call does nothing.
    // Otherwise it makes the module current, pushes its folder as the default one, loads, and then
    // undoes these in reverse order.
    if (module == nullptr || module->_file_location == nullptr)
        return;
    PUSH_RANGE_DIRECT(mode == LOAD_CONTENTS ? "Module Load States" : "Module load rest", 0xFF00FF00);
    c_module* saved = cur;
    cur = module;
    const o_str folder(module->_file_location->dir.c_str());
    const o_str name(module->_file_location->name.c_str());
    bool missing = false;
    if (ends_with_nil(folder)) {
        missing = true;
    } else if (vfile_on) {
        debug_break("%s() no directory method yet when vfile is On (QVK Virtual file system)", "c_dir::is_exist");
        missing = true;
    } else if (folder.len > 0 && !c_file::is_dir(folder.c_str())) {
        missing = true;
    }
    if (missing) {
        // A switched-on module whose folder is missing tries again at each
        // update, each try saying so (the print layer counts the repeats).
        ::print_error("Quorvel will not load this module : No directory %s", folder.c_str());
    } else {
        // The false asks for no folder to be made, where save_to_dir passes true. An empty folder
        // skips the directory test above and is pushed as "".
        const INT32 pushed = folder.len > 0 ? c_dir::push_def(folder, false) : c_dir::push_def("");
        if (pushed == QVK_OK) {
            // Both links are saved and put back after the load, so a load started from within
            // another one leaves the outer module's links as they were.
            const c_obj_link<c_obj_ui> saved_current = module_current;
            const c_obj_link<c_obj_ui> saved_loading = module_being_loaded;
            module_current = module;
            module_being_loaded = module;
            // The bundle is opened once the module's folder is the default one and before anything
            // is read, so that the parameter file and its sub-files can come from it.
            if (module_load_only_one_file) {
                o_str bundle(name.c_str());
                bundle.add(".");
                bundle.add(MODULE_BUNDLE_EXT);
                c_file::open_vfile_load(bundle);
            }
            // Contents mode calls load_contents directly, without the parameter file and its two
            // hooks. Plain mode goes through load_do_before and load_do_after, and the latter
            // decides whether the contents follow.
            if (mode == LOAD_CONTENTS)
                load_contents(module, name.c_str());
            else
                c_obj_ui::load_from_file(module, name.c_str());
            // A virtual file that was already on was turned away above, so one found on here was
            // opened during this load. It is closed before the folder is popped, because
            // pop_default_folder changes no directory while one is on.
            if (module_load_only_one_file && vfile_on)
                c_file::close_vfile();
            module_current = saved_current;
            module_being_loaded = saved_loading;
        } else {
            ::print_error("Quorvel will not load this module : No directory %s", folder.c_str());
        }
        pop_default_folder();
    }
    cur = saved;
    POP_RANGE_DIRECT();
}

INT32 c_module::load_path(C_PCHAR path)
{
    // An empty path is reported, then the load goes on with the record the module already has. The
    // result 0 means that a record was found; a missing folder is reported by load_from_dir only
    // as a message.
    if (path == nullptr || path[0] == 0) {
        debug_break("%s() called with an empty path", "c_module::load_path");
    } else {
        o_str folder, name;
        split_bank_name(path, folder, name);
        obj_set_file(this, &folder, &name);
    }
    c_file_location* location = c_obj_ui::get_file_location(this);
    if (location == nullptr)
        return -1;
    location->dir_is_top = true;
    load_from_dir(this, LOAD_PLAIN);
    return 0;
}

INT32 c_module::load_do_before(C_PCHAR fname)
{
    // The former current module is not kept here; load_from_dir restores it.
    cur = this;
    params_read = true;
    folder.set(c_dir::get_def().c_str());
    o_str* base = fname_stack_push_empty();
    relative_base(*base, fname);
    print_good_news("Loading Module : %s/%s", c_dir::get_def().c_str(), base->c_str());
    get_traxs();
    c_obj_ui* wrap = lua_wrap;
    load_sub_obj(&wrap, c_lua_wrap::get_factory(), base->c_str());
    lua_wrap = static_cast<c_lua_wrap*>(wrap);
    if (traxs)
        c_obj_ui::load_from_file(traxs, base->c_str());
    // The multi-screen class is looked up by name; when it is not registered or not concrete, the
    // field stays as it was.
    if (c_factory_base* f = c_factory_base::get_factory_by_name("multi_screen"))
        if (f->is_concrete())
            load_sub_obj(&multi_screen, f, base->c_str());
    load_if_there(materials, base->c_str());
    load_if_there(lights, base->c_str());
    // Read here because load_contents, which may run from load_do_after, takes the groups' names
    // from the bank.
    if (bank)
        c_obj_ui::load_from_file(bank, base->c_str());
    fname_stack_pop();
    return 0;
}

INT32 c_module::load_do_after(C_PCHAR fname)
{
    // One of the three is enough. An inactive module with load_all off keeps its groups unread and
    // loaded as it was; load_from_dir with LOAD_CONTENTS can bring them in later.
    if (_active || load_all || module_force_load_all)
        load_contents(this, fname);
    return 0;
}

void c_module::load_contents(c_module* module, C_PCHAR fname)
{
    if (module == nullptr)
        return;
    PUSH_RANGE_DIRECT("Module after", 0xFF00FF00);
    PUSH_RANGE_DIRECT(fname ? fname : "", 0xFF00FF00);
    if (!vfile_on)
        c_dir::change(c_dir::get_def().c_str(), false);
    // Only the pure name is kept, as the module's folder must already be the default one. The
    // groups' bank names are relative to that folder too.
    o_str base;
    base.set_fname_pure_cstr(fname ? fname : "");
    module->folder.set(c_dir::get_def().c_str());
    for (INT32 i = 0; module->bank && i < LAYERS_NB && i < static_cast<INT32>(module->bank->items.size()); i++) {
        if (module->bank->items[static_cast<size_t>(i)].len == 0 ||
            bank_name_refused(module->bank->items[static_cast<size_t>(i)], "c_module::load_contents", i))
            continue;
        o_str item;
        bank_item(item, module->bank->items[static_cast<size_t>(i)]);
        // The group must exist before its files are read, so the slot is bound first. A null group
        // is passed over and the remaining slots still load.
        c_layers* group = module->layers_bind(i, item.c_str());
        if (group == nullptr)
            continue;
        o_str group_folder, group_name;
        split_bank_name(item.c_str(), group_folder, group_name);
        obj_set_file(group, &group_folder, &group_name);
        const c_obj_link<c_obj_ui> saved_loading = layers_being_loaded;
        layers_being_loaded = group;
        group->load_group(item.c_str());
        layers_being_loaded = saved_loading;
    }
    c_layers::cur = nullptr;
    // Runs over all the slots, empty ones included, once the groups are in place.
    for (INT32 i = 0; i < LAYERS_NB; i++)
        module->layers_param_update(i);
    load_if_there(module->values, base.c_str());
    load_if_there(module->camera, base.c_str());
    module->name_map_rebuild();
    // Slot 0 is the fallback, so the search stops at 1. With groups in slots 0, 3 and 7, an end of
    // 95 comes down to 7, while an end of 5 stays 5 because the value is only lowered. With no
    // group at all it becomes 0.
    INT32 highest = 0;
    for (INT32 i = LAYERS_NB - 1; i >= 1; i--)
        if (module->slots[i]) {
            highest = i;
            break;
        }
    if (module->layers_index_end > highest)
        module->layers_index_end = highest;
    // save_to_dir writes only modules that have this flag, so it is set after the groups, values
    // and camera have been through their load.
    module->loaded = true;
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
}

void c_module::save_to_dir(c_module* module, C_PCHAR bank_name)
{
    if (module == nullptr)
        return;
    // When the contents were not read, the values and camera in memory do not reflect the files,
    // so saving them could overwrite good data. The files are left as they are.
    if (!module->loaded) {
        print_good_news("%s don't need to be saved : skipping", bank_name ? bank_name : "");
        return;
    }
    o_str folder, name;
    split_bank_name(bank_name, folder, name);
    const INT32 pushed = folder.len > 0 ? c_dir::push_def(folder, true) : c_dir::push_def("");
    if (pushed != QVK_OK) {
        module->box_error("Can't create dir \"%s\" to save module\nQuorvel will not save this module.", folder.c_str());
        pop_default_folder();
        return;
    }
    const c_obj_link<c_obj_ui> saved_current = module_current;
    module_current = module;
    // Opened after the folder is pushed, so the bundle goes into the module's folder, and before
    // save_to_file, so that the groups and sub-objects written by save_do_before go into it as
    // well.
    if (module_save_only_one_file) {
        o_str bundle(name.c_str());
        bundle.add(".");
        bundle.add(MODULE_BUNDLE_EXT);
        c_file::open_vfile_save(bundle);
    }
    c_obj_ui::save_to_file(module, name.c_str(), module->get_file_ext());
    if (module_save_only_one_file && vfile_on)
        c_file::close_vfile();
    module_current = saved_current;
    pop_default_folder();
}

// Runs before the module's own parameter file is written. Sub-objects that do not exist are
// skipped, and all the others share the module's base name.
INT32 c_module::save_do_before(C_PCHAR fname)
{
    cur = this;
    o_str* base = fname_stack_push(fname ? fname : "");
    base->cut_ext();
    save_groups(this, base->c_str());
    save_if_there(lua_wrap, base->c_str());
    save_if_there(values, base->c_str());
    save_if_there(camera, base->c_str());
    save_if_there(traxs, base->c_str());
    save_if_there(multi_screen, base->c_str());
    save_if_there(materials, base->c_str());
    save_if_there(lights, base->c_str());
    fname_stack_pop();
    return 0;
}

void c_module::save_groups(c_module* module, C_PCHAR base)
{
    if (module == nullptr)
        return;
    if (!vfile_on)
        c_dir::change(c_dir::get_def().c_str(), false);
    // Relative names are resolved against the default folder, so it is made the current directory
    // first, unless a virtual file is on.
    if (module->bank) {
        o_str relative;
        relative_base(relative, base);
        c_obj_ui::save_to_file(module->bank, relative.c_str(), module->bank->get_file_ext());
    }
    for (INT32 i = 0; module->bank && i < LAYERS_NB && i < static_cast<INT32>(module->bank->items.size()); i++) {
        // A bound slot whose group was not made has nothing to write, but its name stays in the
        // bank file saved just before.
        if (module->bank->items[static_cast<size_t>(i)].len == 0 || module->slots[i] == nullptr ||
            bank_name_refused(module->bank->items[static_cast<size_t>(i)], "c_module::save_groups", i))
            continue;
        o_str item;
        bank_item(item, module->bank->items[static_cast<size_t>(i)]);
        module->slots[i]->save_group(item.c_str());
    }
}

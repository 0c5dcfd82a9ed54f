// Object files: the checks before a file operation, the file name and
// registry key of an object, the load and save sequences with their hooks,
// sub-objects loaded from files of their own and the tree-save lock.
// Threads as obj_file.h says for each operation.
#include "object/obj_file.h"

#include <mutex>
#include <string>
#include <strings.h>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "object/factory.h"
#include "object/file_access.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_file.h"
#include "object/registry.h"
#include "object/tree_links.h"

bool verbose_save = false;
bool verbose_load = false;

namespace {

// At most one tree save at a time; it is only tried, never waited for.
std::mutex tree_save_lock;

// The file name, then "." unless the extension begins with one, then the
// extension.
void append_ext(o_str& name, C_PCHAR ext)
{
    C_PCHAR e = ext ? ext : "";
    if (e[0] != '.')
        name.add_char('.');
    name.add(e);
}

}  // namespace

// ---------------------------------------------------------------- checks and names

bool c_obj_ui::check_before_file_op(c_obj_ui* obj, C_PCHAR fname)
{
    if (obj == nullptr) {
        ::print_error("in %s() : can't be load/save with a null object.", "c_obj_ui::check_before_file_op");
        return false;
    }
    if (fname == nullptr || fname[0] == 0) {
        ::print_error("Object_ui %s can't load/save with no filename.", obj->get_label());
        return false;
    }
    if (obj->_params.nb <= 0 && strcasecmp(obj->get_class_name(), "cameras") != 0)
        ::print_error("Object_ui %s don't have params.", obj->get_label());
    return true;
}

void c_obj_ui::registry_sign_out()
{
    // Only this object's own entries leave the registry: a key that the
    // registry refused for this object belongs to another one. The key it
    // was signed in under, and its name now.
    c_registry<c_obj_ui*>& registry = obj_registry();
    if (_registry_key.len > 0 && registry.lookup(_registry_key.c_str()) == this)
        registry.sign_out(_registry_key.c_str());
    _registry_key.clear();
    if (_name.len > 0 && registry.lookup(_name.c_str()) == this)
        registry.sign_out(_name.c_str());
}

C_PCHAR c_obj_ui::set_fname(C_PCHAR fname)
{
    const bool empty = fname == nullptr || fname[0] == 0;
    // The name is made again: the entry under the old one goes.
    registry_sign_out();
    if (_filename.len > 0 || empty) {
        _name.clear();
        _filename.clear();
        if (empty)
            return _filename.c_str();
    }

    o_str* relative = fname_stack_push_empty();
    relative->set_fname_relative(fname, object_default_folder());
    if (relative->len > 0)
        _filename.set_str(*relative);
    else
        _filename.clear();

    _name.clear();
    if (object_tree_service.module_current && object_tree_service.module_current()) {
        o_str* prefix = fname_stack_push_empty();
        prefix->set_fname_relative(object_default_folder().c_str(), object_kernel_folder());
        prefix->backslash_to_slash();
        if (prefix->len > 0)
            prefix->add("/");
        else if (!relative->is_absolute())
            prefix->set("./");
        _name.set_str(*prefix);
        fname_stack_pop();
    }
    _name.add_str(*relative);

    if (is_searchable_by_filename() && _name.len > 0 && obj_registry().sign_in(_name.c_str(), _name.len, this))
        _registry_key.set_str(_name);
    fname_stack_pop();
    return _filename.c_str();
}

// ---------------------------------------------------------------- slots 31, 32, 37, 38

INT32 c_obj_ui::save_to_this_file(C_PCHAR fname)
{
    const INT32 depth = fname_stack_depth();
    param_attach();
    if (verbose_save)
        print_good_news("saving %s", fname ? fname : "");
    set_fname(fname);
    INT32 r = save_do_before(fname);
    if (r == 0 && _params.nb > 0)
        r = param_list_save(fname, _factory ? _factory->class_name.c_str() : nullptr,
                            static_cast<INT32>(get_version()), _params.data + 1, _params.nb_used,
                            save_when_empty());
    const INT32 after = save_do_after(fname);
    if (r == 0)
        r = after;
    if (fname_stack_depth() != depth)
        ::print_error("%s(), saving %s: begin with o_str depth stack %d but end with %d",
                      "c_obj_ui::save_to_this_file", fname ? fname : "", depth, fname_stack_depth());
    return r;
}

INT32 c_obj_ui::load_from_existing_file(C_PCHAR fname)
{
    param_attach();
    if (verbose_load)
        print_good_news("loading %s", fname ? fname : "");
    const INT32 depth = fname_stack_depth();
    INT32 r = load_do_before(fname);
    if (r != 0) {
        load_do_after(fname);
    } else {
        // Parameters the file doesn't name take their initial values, not
        // those of the file loaded before.
        if (_filename.len > 0)
            param_set_to_ina();
        set_fname(fname);
        o_str* name = fname_stack_push(fname);
        r = param_list_load(*name, this);
        fname_stack_pop();
        if (r != 0) {
            box_error("Error reading\n%s\n%s.", object_default_folder().c_str(), fname ? fname : "");
            set_fname(nullptr);
            load_do_after(fname);
        } else {
            r = load_do_after(fname);
        }
    }
    if (fname_stack_depth() != depth)
        ::print_error("%s(), loading %s: begin with o_str depth stack %d but end with %d",
                      "c_obj_ui::load_from_existing_file", fname ? fname : "", depth, fname_stack_depth());
    return r;
}

INT32 c_obj_ui::load(C_PCHAR fname)
{
    // A load makes and deletes the objects of its file: on the tree's
    // thread only.
    if (!on_tree_thread()) {
        const std::string what = std::string(get_label()) + " " + make_info_str();
        refuse_off_tree_thread("c_obj_ui::load", "load", what.c_str());
        return -1;
    }
    if (!check_before_file_op(this, fname))
        return -1;
    o_str* copy = fname_stack_push(fname);
    const INT32 r = load_from_filename(copy->c_str());
    fname_stack_pop();
    return r;
}

INT32 c_obj_ui::save(C_PCHAR fname)
{
    if (!check_before_file_op(this, fname))
        return -1;
    return save_to_this_file(fname);
}

// ---------------------------------------------------------------- load and save by name

INT32 c_obj_ui::load_from_filename(C_PCHAR fname)
{
    if (object_file_exists(fname))
        return load_from_existing_file(fname);
    // No file: the object keeps its values, takes the name (a later save
    // writes the file) and runs its hooks as after a load.
    param_attach();
    load_do_before(fname);
    set_fname(fname);
    load_do_after(fname);
    return 0;
}

INT32 c_obj_ui::load_from_file(c_obj_ui* obj, C_PCHAR fname)
{
    if (!check_before_file_op(obj, fname))
        return -1;
    o_str* name = fname_stack_push(fname);
    append_ext(*name, obj->get_file_ext());
    const INT32 r = obj->load_from_filename(name->c_str());
    fname_stack_pop();
    return r;
}

INT32 c_obj_ui::load_with_class_ext(c_obj_ui* obj, C_PCHAR fname)
{
    if (!check_before_file_op(obj, fname))
        return -1;
    o_str* name = fname_stack_push(fname);
    name->set_ext(obj->get_file_ext());
    const INT32 r = obj->load_from_filename(name->c_str());
    fname_stack_pop();
    return r;
}

INT32 c_obj_ui::save_to_file(c_obj_ui* obj, C_PCHAR fname, C_PCHAR ext)
{
    if (!check_before_file_op(obj, fname))
        return -1;
    o_str* name = fname_stack_push(fname);
    append_ext(*name, ext);
    const INT32 r = obj->save_to_this_file(name->c_str());
    fname_stack_pop();
    return r;
}

INT32 c_obj_ui::save_to_class_file(c_obj_ui* obj, C_PCHAR fname)
{
    // save_to_file checks the object and the name; a null object has no
    // extension to give it.
    if (obj == nullptr) {
        check_before_file_op(obj, fname);
        return -1;
    }
    return save_to_file(obj, fname, obj->get_file_ext());
}

INT32 c_obj_ui::save_with_class_ext(c_obj_ui* obj, C_PCHAR fname)
{
    if (!check_before_file_op(obj, fname))
        return -1;
    o_str* name = fname_stack_push(fname);
    name->set_ext(obj->get_file_ext());
    const INT32 r = obj->save_to_this_file(name->c_str());
    fname_stack_pop();
    return r;
}

// ---------------------------------------------------------------- sub-objects

c_obj_ui* c_obj_ui::obj_get(c_obj_ui* parent, c_obj_ui** slot, c_factory_base* factory, C_PCHAR fname)
{
    c_obj_ui* obj = obj_get(parent, slot, factory);
    if (obj == nullptr)
        return nullptr;
    if (obj->load_from_existing_file(fname) != 0) {
        // Inside a step (its owner running, say) the object is only retired
        // here: its memory lasts till the step ends (c_obj_step).
        ::print_error("Error loading %s, deleting object", fname ? fname : "");
        delete obj;
        *slot = nullptr;
        return nullptr;
    }
    return obj;
}

c_obj_ui* c_obj_ui::load_sub_obj(c_obj_ui** slot, c_factory_base* factory, C_PCHAR fname)
{
    o_str* name = fname_stack_push(fname);
    append_ext(*name, factory ? factory->short_name.c_str() : "");
    c_obj_ui* obj = nullptr;
    if (object_file_exists(name->c_str()))
        obj = obj_get(this, slot, factory, name->c_str());
    fname_stack_pop();
    return obj;
}

c_obj_ui* c_obj_ui::load_sub_obj_from(c_obj_ui** slot, c_factory_base* factory, C_PCHAR fname)
{
    if (!object_file_exists(fname))
        return nullptr;
    return obj_get(this, slot, factory, fname);
}

// ---------------------------------------------------------------- tree save

INT32 c_obj_ui::save_tree_to_file(c_obj_ui* obj, C_PCHAR fname)
{
    std::unique_lock<std::mutex> lock(tree_save_lock, std::try_to_lock);
    if (!lock.owns_lock()) {
        ::print_error("%s() already processing, can't do it until the first one is done,",
                      "c_obj_ui::save_tree_to_file");
        return ERR_LOCKED;
    }
    // The object's save checks the object and the name.
    if (obj == nullptr) {
        check_before_file_op(obj, fname);
        return -1;
    }
    return obj->save(fname);
}

// A layers group's files (layers.h "files"): its sub-objects' files in a
// fixed order, its layers' files by slot letter or through a layer bind, the
// group bundle P.qvk_layers_all. View thread only.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/fname_stack.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/env/app_helpers.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/folders/user_path.h"
#include "files/vfile.h"
#include "gol/fbo/fbo_module.h"
#include "lua/lua_wrap.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/obj_link.h"
#include "object/obj_value.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/layer_current.h"
#include <string>

#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/traxs.h"

namespace {

constexpr C_PCHAR GROUP_BUNDLE_EXT = "qvk_layers_all";

// P.qvk_layers_all, relative to the default folder as the names looked up
// in it are.
void bundle_name(o_str& out, C_PCHAR path)
{
    out.set_fname_relative(path ? path : "", c_dir::get_def());
    out.add(".");
    out.add(GROUP_BUNDLE_EXT);
}

// D/fx_<letter> for slot i: the "fx__" name, its last character the slot's
// letter.
void layer_base(o_str& out, const o_str& folder, INT32 i)
{
    out.set(folder.c_str());
    if (out.len > 0)
        out.add("/");
    out.set_fname_fx();
    if (out.len > 0)
        out.data[out.len - 1] = static_cast<char>('a' + i);
}

// A file exists in the bundle (bundle mode) or on disk, not named ".nil".
bool there(const o_str& name)
{
    return c_file::is_exist(name.c_str());
}

bool there_with_ext(C_PCHAR base, C_PCHAR ext)
{
    o_str name(base);
    name.add(".");
    name.add(ext);
    return there(name);
}

// Outside a bundle, removes a file a slot no longer has.
void remove_stale(const o_str& name)
{
    if (vfile_on || !c_file::is_exist_low(name.c_str()))
        return;
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(name.c_str()), error);
    if (error)
        print_error("%s() can't remove %s : %s", "c_layers::layer_save_all", name.c_str(), error.message().c_str());
}

c_factory_base* trs_factory()
{
    c_factory_base* f = c_factory_base::get_factory_by_name("transfo_trs");
    return f && f->is_concrete() ? f : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- load

INT32 c_layers::load_group(C_PCHAR path)
{
    PUSH_RANGE_DIRECT("layers::load", 0xFF8080FF);
    PUSH_RANGE_DIRECT(_name.c_str(), 0xFF8080FF);
    INT32 r = 0;
    // Inside a module's bundle the group's files are that bundle's.
    if (group_load_only_one_file && !vfile_on) {
        o_str* bundle = fname_stack_push_empty();
        bundle_name(*bundle, path);
        c_file::open_vfile_load(*bundle);
        r = load_all(path);
        if (vfile_on)
            c_file::close_vfile();
        fname_stack_pop();
    } else {
        r = load_all(path);
    }
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
    return r;
}

INT32 c_layers::load_all(C_PCHAR path)
{
    cur = this;
    PUSH_RANGE_DIRECT("load :", 0xFF8080FF);
    PUSH_RANGE_DIRECT(path ? path : "", 0xFF8080FF);
    o_str* r_name = fname_stack_push_empty();
    r_name->set_fname_relative(path ? path : "", c_dir::get_def());
    const o_str base(r_name->c_str());
    get_traxs();

    c_obj_ui* wrap = lua_wrap;
    load_sub_obj(&wrap, c_lua_wrap::get_factory(), base.c_str());
    lua_wrap = static_cast<c_lua_wrap*>(wrap);
    if (traxs)
        c_obj_ui::load_from_file(traxs, base.c_str());
    if (values && there_with_ext(base.c_str(), values->get_file_ext()))
        c_obj_ui::load_from_file(values, base.c_str());
    INT32 result = 0;
    if (there_with_ext(base.c_str(), get_file_ext()))
        result = c_obj_ui::load_from_file(this, base.c_str());
    if (cameras)
        c_obj_ui::load_from_file(cameras, base.c_str());
    c_obj_ui* fbo_obj = fbo;
    load_sub_obj(&fbo_obj, c_fbo::get_factory(), base.c_str());
    fbo = static_cast<c_fbo*>(fbo_obj);
    if (c_factory_base* f = trs_factory()) {
        o_str transfo(base.c_str());
        transfo.add(".transfo");
        load_sub_obj_from(&trs, f, transfo.c_str());
    }
    if (trs) {
        o_str transfo(base.c_str());
        transfo.add(".transfo");
        o_str empty;
        o_str name(transfo.get_fname());
        obj_set_file(trs, &empty, &name);
    }
    layer_load_all(base.c_str());

    INT32 top = 0;
    for (INT32 i = LAYER_NB - 1; i >= 0; i--)
        if (layers[i]) {
            top = i;
            break;
        }
    if (index_end > top)
        index_end = top;
    if (off_at_load && _active)
        set_active(false);
    if (on_at_load && !_active)
        set_active(true);
    fname_stack_pop();
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
    cur = nullptr;
    return result;
}

void c_layers::layer_load_all(C_PCHAR base)
{
    PUSH_RANGE_DIRECT("layer load all", 0xFF8080FF);
    PUSH_RANGE_DIRECT(base ? base : "", 0xFF8080FF);
    const o_str whole(base ? base : "");
    o_str* folder = fname_stack_push_empty();
    folder->set_dir_of(whole);
    bool from_bind = false;
    if (there_with_ext(whole.c_str(), "layers")) {
        c_bind* bind = c_obj_ui::obj_new<c_bind>(this);
        if (bind == nullptr) {
            box_error("can't allocate a c_layers");
        } else {
            from_bind = true;
            bind->set(LAYER_NB, "Layer Bind", "layers", 1, false, false);
            c_obj_ui::load_from_file(bind, whole.c_str());
            for (INT32 i = 0; i < LAYER_NB && i < static_cast<INT32>(bind->items.size()); i++) {
                const o_str& item = bind->items[static_cast<size_t>(i)];
                if (item.len == 0)
                    continue;
                // A layer bind names files of the group's own folder.
                if (!path_stays_below(item.c_str())) {
                    ::print_error("%s() layer bind name \"%s\" of slot %d is not inside the group's folder : "
                                  "Quorvel skips it",
                                  "c_layers::layer_load_all", item.c_str(), i);
                    continue;
                }
                o_str file(folder->c_str());
                if (file.len > 0)
                    file.add("/");
                file.add(item.c_str());
                file.add(".layer");
                if (there(file))
                    layer_load(i, file.c_str());
            }
            delete bind;
        }
    }
    for (INT32 i = 0; !from_bind && i < LAYER_NB; i++) {
        o_str file;
        layer_base(file, *folder, i);
        file.add(".layer");
        if (there(file))
            layer_load(i, file.c_str());
    }
    fname_stack_pop();
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
}

void c_layers::layer_load(INT32 i, C_PCHAR fname)
{
    if (i < 0 || i >= LAYER_NB)
        return;
    PUSH_RANGE_DIRECT("layer_load", 0xFF8080FF);
    PUSH_RANGE_DIRECT(fname ? fname : "", 0xFF8080FF);
    c_obj_ui* layer = layer_get_always_from_index(i);
    if (layer) {
        // The layer current before is current again after, named by its
        // file as now (the load may rename it, or delete it).
        const c_obj_link<c_layer> saved = layer_current();
        layer_ui = nullptr;
        const o_str path(fname ? fname : "");
        obj_set_file_path(layer, &path);
        layer->load(path.c_str());
        layer_current_set(saved, saved ? saved->_filename.c_str() : nullptr);
    }
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
}

// ---------------------------------------------------------------- save

INT32 c_layers::save_group(C_PCHAR path)
{
    PUSH_RANGE_DIRECT("layers::save", 0xFF8080FF);
    PUSH_RANGE_DIRECT(_name.c_str(), 0xFF8080FF);
    // Inside a module's bundle the group's files go into that bundle.
    if (group_save_only_one_file && !vfile_on) {
        o_str* bundle = fname_stack_push_empty();
        bundle_name(*bundle, path);
        c_file::open_vfile_save(*bundle);
        save_all(path);
        if (vfile_on)
            c_file::close_vfile();
        fname_stack_pop();
    } else {
        save_all(path);
    }
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
    return 0;
}

INT32 c_layers::save_all(C_PCHAR path)
{
    cur = this;
    PUSH_RANGE_DIRECT("save :", 0xFF8080FF);
    PUSH_RANGE_DIRECT(path ? path : "", 0xFF8080FF);
    o_str* r_name = fname_stack_push_empty();
    r_name->set_fname_relative(path ? path : "", c_dir::get_def());
    r_name->cut_ext();
    const o_str base(r_name->c_str());
    if (lua_wrap)
        c_obj_ui::save_to_file(lua_wrap, base.c_str(), lua_wrap->get_file_ext());
    if (traxs)
        c_obj_ui::save_to_file(traxs, base.c_str(), traxs->get_file_ext());
    if (values)
        c_obj_ui::save_to_file(values, base.c_str(), values->get_file_ext());
    c_obj_ui::save_to_file(this, base.c_str(), get_file_ext());
    if (cameras)
        c_obj_ui::save_to_file(cameras, base.c_str(), cameras->get_file_ext());
    if (fbo)
        c_obj_ui::save_to_file(fbo, base.c_str(), fbo->get_file_ext());
    if (trs) {
        o_str transfo(base.c_str());
        transfo.add(".transfo");
        if (c_obj_ui::check_before_file_op(trs, transfo.c_str()))
            trs->save_to_this_file(transfo.c_str());
    }
    layer_save_all(base.c_str());
    fname_stack_pop();
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
    cur = nullptr;
    return 0;
}

void c_layers::layer_save_all(C_PCHAR base)
{
    PUSH_RANGE_DIRECT("layer save all", 0xFF8080FF);
    PUSH_RANGE_DIRECT(base ? base : "", 0xFF8080FF);
    const o_str whole(base ? base : "");
    o_str folder;
    folder.set_dir_of(whole);
    for (INT32 i = 0; i < LAYER_NB; i++) {
        o_str file;
        layer_base(file, folder, i);
        if (layers[i]) {
            c_obj_ui::save_to_file(layers[i], file.c_str(), layers[i]->get_file_ext());
        } else {
            file.add(".layer");
            remove_stale(file);
        }
    }
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
}

// ---------------------------------------------------------------- reload

namespace {

// Whether a group with base name `base` (no extension, relative to the
// default folder) has a file to be read from: its bundle (when groups are
// read from one), its own parameter file or a file of its sub-objects.
bool group_files_there(c_layers* group, const o_str& base)
{
    if (group_load_only_one_file) {
        o_str bundle;
        bundle_name(bundle, base.c_str());
        if (there(bundle))
            return true;
    }
    C_PCHAR exts[] = {group->get_file_ext(),
                      c_lua_wrap::get_factory()->short_name.c_str(),
                      group->traxs ? group->traxs->get_file_ext() : nullptr,
                      group->values ? group->values->get_file_ext() : nullptr,
                      group->cameras ? group->cameras->get_file_ext() : nullptr,
                      c_fbo::get_factory()->short_name.c_str(),
                      "transfo",
                      "layers"};
    for (C_PCHAR ext : exts)
        if (ext && *ext && there_with_ext(base.c_str(), ext))
            return true;
    return false;
}

}  // namespace

INT32 c_layers::reload(c_obj_ui* obj, C_PCHAR path)
{
    c_layers* group = dynamic_cast<c_layers*>(obj);
    if (group == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_layers::reload");
        return ERR_OBJ_NULL;
    }
    // The name the group's files are saved under: without extension (the
    // save cuts it), "\" read as "/".
    o_str base(path ? path : "");
    base.replace_char('\\', '/');
    base.cut_ext();
    if (base.len == 0) {
        ::print_error("%s() can't reload %s with no file name", "c_layers::reload", group->get_label());
        return ERR_STR_EMPTY;
    }
    // A group's own file name is relative to its module's folder, where the
    // module reads it; a name relative to the default folder is still taken
    // when the module's folder holds no such group.
    c_module* module = dynamic_cast<c_module*>(group->_root);
    const bool in_module_folder = module && module->folder.len > 0;
    bool pushed = false;
    if (in_module_folder) {
        pushed = c_dir::push_def(module->folder, false) == QVK_OK;
        if (!pushed)
            c_dir::pop_def();
    }
    bool found = group_files_there(group, base);
    const o_str module_folder(pushed ? c_dir::get_def().c_str() : "");
    if (!found && pushed) {
        c_dir::pop_def();
        pushed = false;
        found = group_files_there(group, base);
    }
    if (!found) {
        ::print_error("%s() %s keeps its content : no file of the group \"%s\" (%s.%s, its other files%s) in %s%s%s",
                      "c_layers::reload", group->get_label(), base.c_str(), base.c_str(), group->get_file_ext(),
                      group_load_only_one_file ? " or its bundle" : "", module_folder.c_str(),
                      module_folder.len > 0 ? " nor in " : "", c_dir::get_def().c_str());
        return ERR_ANY;
    }
    // Inside a step (its own draw, a layer's script under it) the group is
    // emptied and loaded again once the outermost step ends: its list is
    // not changed under a walk (c_obj_step); what it holds is gone at once.
    if (c_obj_step::deferring()) {
        if (pushed)
            c_dir::pop_def();
        group->retire_content();
        // Read then from the default folder of now.
        const std::string again = path ? path : "";
        const std::string folder = c_dir::get_def().c_str();
        c_obj_step::defer(group, [id = group->_id, again, folder] {
            c_dir::push_def(folder.c_str());  // popped in any case
            c_layers::reload(obj_table_get_id(id), again.c_str());
            c_dir::pop_def();
        });
        return QVK_OK;
    }
    // The module's own load sets the same context around each group: its
    // folder as the default one, the module current and being loaded.
    const c_obj_link<c_obj_ui> saved_current = module_current;
    const c_obj_link<c_obj_ui> saved_module_loading = module_being_loaded;
    const c_obj_link<c_obj_ui> saved_group_loading = layers_being_loaded;
    if (pushed) {
        module_current = module;
        module_being_loaded = module;
    }
    layers_being_loaded = group;
    group->set_fname("");
    group->clear();
    group->init();
    const INT32 result = group->load_group(base.c_str());
    layers_being_loaded = saved_group_loading;
    module_being_loaded = saved_module_loading;
    module_current = saved_current;
    if (pushed)
        c_dir::pop_def();
    return result;
}

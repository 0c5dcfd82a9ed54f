// Reading a show's module tree from its files, separate-file mode only: the
// module list's bank (B.bind) names each slot's module file inside its
// folder (shows/show1/default); a module's files are N.layerss_param and
// N.bind (its groups' bank), a group's files P.layers_param and
// P.lua_wrap and its cameras P.cam, P.NN.cam; the traxs groups B.traxs, N.traxs and P.traxs with their
// slot files. Holds c_modules::load_do_after, c_modules::save_do_after and
// c_module::load_contents. View thread only.
#include "base/print.h"
#include "lua/lua_wrap.h"
#include "object/bind.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/traxs.h"

namespace {

// folder + "/" + name, or name alone without a folder.
void join(o_str& out, C_PCHAR folder, C_PCHAR name)
{
    out.set(folder);
    if (out.len > 0)
        out.add("/");
    out.add(name);
}

// The name without its last extension (a separator after the last "."
// keeps it whole).
void cut_ext(o_str& name)
{
    for (INT32 i = name.len - 1; i >= 0; i--) {
        const char c = name.data[i];
        if (c == '/' || c == '\\')
            return;
        if (c == '.') {
            name.data[i] = 0;
            name.len = i;
            name.line_count = -1;
            return;
        }
    }
}

}  // namespace

INT32 c_modules::load_do_after(C_PCHAR fname)
{
    c_modules* saved = cur;
    cur = this;
    o_str base(fname ? fname : "");
    cut_ext(base);
    if (bank)
        c_obj_ui::load_from_file(bank, base.c_str());
    if (traxs)
        c_obj_ui::load_from_file(traxs, base.c_str());
    o_str folder;
    folder.set_dir_of(base);
    for (INT32 i = 0; bank && i < SLOT_NB && i < static_cast<INT32>(bank->items.size()); i++) {
        const o_str& item = bank->items[static_cast<size_t>(i)];
        if (item.len == 0)
            continue;
        c_module* module = module_get_always_from_index(i);
        if (module == nullptr)
            continue;
        // A show written on Windows may use "\\" between its folders.
        o_str item_name(item.c_str());
        item_name.replace_char('\\', '/');
        o_str path;
        join(path, folder.c_str(), item_name.c_str());
        module->folder.set_dir_of(path);
        module->set_fname(item_name.c_str());
        module->load_contents();
        module_param_update(i);
    }
    name_map_rebuild();
    cur = saved;
    c_module::cur = nullptr;
    return 0;
}

INT32 c_modules::save_do_after(C_PCHAR fname)
{
    o_str base(fname ? fname : "");
    cut_ext(base);
    if (traxs)
        c_obj_ui::save_to_file(traxs, base.c_str(), traxs->get_file_ext());
    return 0;
}

void c_module::load_contents()
{
    cur = this;
    module_being_loaded = this;
    module_current = this;
    o_str pure;
    pure.set_fname_pure_cstr(_filename.c_str());
    o_str base;
    join(base, folder.c_str(), pure.c_str());
    c_obj_ui::load_from_file(this, base.c_str());
    if (c_traxs* module_traxs_group = get_traxs())
        c_obj_ui::load_from_file(module_traxs_group, base.c_str());
    if (bank)
        c_obj_ui::load_from_file(bank, base.c_str());
    for (INT32 i = 0; bank && i < LAYERS_NB && i < static_cast<INT32>(bank->items.size()); i++) {
        const o_str& item = bank->items[static_cast<size_t>(i)];
        if (item.len == 0)
            continue;
        o_str item_name(item.c_str());
        item_name.replace_char('\\', '/');
        c_layers* group = layers_bind(i, item_name.c_str());
        if (group == nullptr)
            continue;
        layers_being_loaded = group;
        c_layers::cur = group;
        o_str group_base;
        join(group_base, folder.c_str(), item_name.c_str());
        if (c_traxs* local = group->get_traxs())
            c_obj_ui::load_from_file(local, group_base.c_str());
        c_obj_ui::load_from_file(group, group_base.c_str());
        // The group's cameras: P.cam, P.01.cam ... when there.
        if (group->cameras)
            group->cameras->load_do_after(group_base.c_str());
        // The group's script: P.lua_wrap next to its parameters.
        c_obj_ui* wrap = group->lua_wrap;
        group->load_sub_obj(&wrap, c_lua_wrap::get_factory(), group_base.c_str());
        group->lua_wrap = static_cast<c_lua_wrap*>(wrap);
        layers_load_layer_files(group, group_base.c_str());
        c_layers::cur = nullptr;
        layers_being_loaded = nullptr;
        layers_param_update(i);
    }
    name_map_rebuild();
    loaded = true;
    module_being_loaded = nullptr;
    module_current = nullptr;
}

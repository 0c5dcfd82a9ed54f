// Reading a show's module tree from its files, separate-file mode only: the
// module list's bank (B.bind) names each slot's module file inside its
// folder (shows/show1/default); a module's files are N.layerss_param and
// N.bind (its groups' bank), a group's files P.layers_param and
// P.lua_wrap. Holds
// c_modules::load_do_after and c_module::load_contents. View thread only.
#include <string>

#include "base/print.h"
#include "lua/lua_wrap.h"
#include "object/bind.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/traxs.h"

namespace {

// The folder part of a path ("" without one).
std::string folder_of(const std::string& path)
{
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

std::string without_ext(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t sep = path.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && sep > dot))
        return path;
    return path.substr(0, dot);
}

}  // namespace

INT32 c_modules::load_do_after(C_PCHAR fname)
{
    c_modules* saved = cur;
    cur = this;
    const std::string base = without_ext(fname ? fname : "");
    if (bank)
        c_obj_ui::load_from_file(bank, base.c_str());
    const std::string folder = folder_of(base);
    for (INT32 i = 0; bank && i < SLOT_NB && i < static_cast<INT32>(bank->items.size()); i++) {
        const o_str& item = bank->items[static_cast<size_t>(i)];
        if (item.len == 0)
            continue;
        c_module* module = module_get_always_from_index(i);
        if (module == nullptr)
            continue;
        const std::string path = joined(folder, item.c_str());
        module->folder.set(folder_of(path).c_str());
        module->set_fname(item.c_str());
        module->load_contents();
        module_param_update(i);
    }
    name_map_rebuild();
    cur = saved;
    c_module::cur = nullptr;
    return 0;
}

void c_module::load_contents()
{
    cur = this;
    module_being_loaded = this;
    module_current = this;
    o_str pure;
    pure.set_fname_pure_cstr(_filename.c_str());
    const std::string base = joined(folder.c_str(), pure.c_str());
    c_obj_ui::load_from_file(this, base.c_str());
    if (bank)
        c_obj_ui::load_from_file(bank, base.c_str());
    for (INT32 i = 0; bank && i < LAYERS_NB && i < static_cast<INT32>(bank->items.size()); i++) {
        const o_str& item = bank->items[static_cast<size_t>(i)];
        if (item.len == 0)
            continue;
        const o_str item_name(item.c_str());
        c_layers* group = layers_bind(i, item_name.c_str());
        if (group == nullptr)
            continue;
        layers_being_loaded = group;
        c_layers::cur = group;
        const std::string group_base = joined(folder.c_str(), item_name.c_str());
        c_obj_ui::load_from_file(group, group_base.c_str());
        // The group's script: P.lua_wrap next to its parameters.
        c_obj_ui* wrap = group->lua_wrap;
        group->load_sub_obj(&wrap, c_lua_wrap::get_factory(), group_base.c_str());
        group->lua_wrap = static_cast<c_lua_wrap*>(wrap);
        c_layers::cur = nullptr;
        layers_being_loaded = nullptr;
        layers_param_update(i);
    }
    name_map_rebuild();
    loaded = true;
    module_being_loaded = nullptr;
    module_current = nullptr;
}

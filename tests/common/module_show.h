#pragma once
// A user folder whose bound show is one layers group "grpA/fx" of one
// layer Layer_A, with the group's and the layer's own rows and files.
// Shared by the end-to-end runs of one module in a show.
#include <map>
#include <string>

#include "common/quorvel_process.h"

namespace qvk_e2e {

// Writes the show: `group_rows` follow the group's "Layer_A = ON ;" (its
// file fx.layers_param), `layer_rows` the layer's "active = ON ;" (its file
// fx_a.layer: the module, how it is used); then `group_files`, named from
// the group's folder (the layer's nodes and module: fx_a.part, ...).
inline void module_show_write(const std::string& user, const std::string& group_rows, const std::string& layer_rows,
                              const std::map<std::string, std::string>& group_files = {})
{
    const std::string grp = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(grp + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n" + group_rows + "\t}\n");
    write_text(grp + "fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n" + layer_rows + "\t}\n");
    for (const auto& [name, text] : group_files)
        write_text(grp + name, text);
}

}  // namespace qvk_e2e

#pragma once
// A user folder whose bound show is one layers group "grpA/fx" of layers
// Layer_A, Layer_B, ... each showing a video texture, with the texture
// master on and the modules written one file each. Shared by the
// end-to-end runs of the capture kinds.
#include <map>
#include <string>
#include <vector>

#include "common/quorvel_process.h"

namespace qvk_e2e {

// The rows of a texture that opens and runs a capture of that
// "capture_type", after the texture's own rows `before`.
inline std::string video_texture_rows(const std::string& capture_type, const std::string& before = "")
{
    return before + "\tcapture_type = \"" + capture_type +
           "\" ;\n\tcapture = ON ;\n\tcapture_open = ON ;\n\tcapture_run = ON ;\n";
}

// Writes the show: textures[i] is the rows of the i-th layer's texture
// after "active = ON ;" (its file fx_a.tex_video, fx_b.tex_video, ...);
// then `files`, named from the user folder (preferences, settings
// objects), written last over anything of the same name.
inline void video_texture_show_write(const std::string& user, const std::vector<std::string>& textures,
                                     const std::map<std::string, std::string>& files = {})
{
    const std::string grp = user + "/shows/show1/grpA/";
    auto letter = [](size_t i, char first) { return std::string(1, static_cast<char>(first + i)); };
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 ;\n"
                                          "\tgroup_load_only_one_file = OFF ;\n\tgroup_save_only_one_file = OFF ;\n"
                                          "\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param",
               "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tlayers_index_end = 0 ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    std::string group = "layers ( Version 0 )\n\t{\n\tactive = ON ;\n";
    if (textures.size() > 1)
        group += "\tindex_end = \"Layer_" + letter(textures.size() - 1, 'A') + "\" ;\n";
    for (size_t i = 0; i < textures.size(); i++) {
        group += "\tLayer_" + letter(i, 'A') + " = ON ;\n";
        const std::string clip = grp + "fx_" + letter(i, 'a');
        write_text(clip + ".layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_tex_video = ON ;\n\t}\n");
        write_text(clip + ".tex_video", "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n" + textures[i] + "\t}\n");
    }
    write_text(grp + "fx.layers_param", group + "\t}\n");
    write_text(user + "/default.tex_video_master", "tex_video_master ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    for (const auto& [name, bytes] : files)
        write_text(user + "/" + name, bytes);
}

}  // namespace qvk_e2e

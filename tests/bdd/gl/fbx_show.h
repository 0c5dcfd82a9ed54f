#pragma once
// The show of the FBX end-to-end tests: one layer that updates and draws the
// animated FBX module, and the main script that gives the module its file,
// asks it to load it and quits a number of frames later.
#include <cstddef>
#include <string>
#include <vector>

#include "bdd/gl/fbx_fixtures.h"
#include "common/quorvel_process.h"

namespace fbx_show {

// The show's files in the user folder.
inline void write(const std::string& user)
{
    using qvk_e2e::write_text;
    const std::string grp = user + "/shows/show1/grpA";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(grp + "/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(grp + "/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                    "\tbdd = \"bdd_fbx\" ;\n\t}\n");
}

// The same show, its layer drawn through a shading node of its own with the
// tests' skinning program (white where the mesh is), read from the kernel
// folder of the start folder `start`.
inline void write_skinned(const std::string& user, const std::string& start)
{
    using qvk_e2e::write_text;
    write(user);
    const std::string grp = user + "/shows/show1/grpA";
    write_text(grp + "/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_fbx\" ;\n\tuse_shading = \"Owner\" ;\n\t}\n");
    write_text(grp + "/fx_a.shading",
               "shading ( Version 0 )\n\t{\n\tactive = ON ;\n\tvertex_file_location = \"QVK path\" ;\n"
               "\tvertex_fname_asked = \"fbx_skin.vert\" ;\n\tfragment_file_location = \"QVK path\" ;\n"
               "\tfragment_fname_asked = \"fbx_skin.frag\" ;\n\t}\n");
    // The node reads its files from the kernel folder ("QVK path").
    write_text(start + "/QVKKernel/fbx_skin.vert", fbx_fixtures::SKIN_VERTEX);
    write_text(start + "/QVKKernel/fbx_skin.frag", fbx_fixtures::SKIN_FRAGMENT);
}

// The pixels of a window image that the skinning program lit (white).
inline size_t white_pixels(const std::vector<unsigned long>& pixels)
{
    size_t n = 0;
    for (unsigned long p : pixels)
        if ((p & 0xFFFFFF) == 0xFFFFFF)
            n++;
    return n;
}

// The script: the module (`m`) gets the file at the first frame it exists;
// `frames` frames later the Lua `last` runs and the program quits.
inline std::string script(const std::string& fbx, int frames, const std::string& last)
{
    return "e2e = e2e or { n = 0 }\n"
           "e2e.n = e2e.n + 1\n"
           "local m = qvk.obj.find_first_by_class_name(\"bdd_fbx\")\n"
           "if m and not e2e.given then\n"
           "  e2e.given = e2e.n\n"
           "  param.set(m, \"filename\", \"" + fbx + "\")\n"
           "  param.set(m, \"reload_trig\", true)\n"
           "end\n"
           "if e2e.given and e2e.n == e2e.given + " + std::to_string(frames) + " then\n" + last +
           "  qvk.os.quit(false, false, false, false)\n"
           "end\n";
}

}  // namespace fbx_show

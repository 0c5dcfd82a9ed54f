#pragma once
// The show of the FBX end-to-end tests: one layer that updates and draws the
// animated FBX module, and the main script that gives the module its file,
// asks it to load it and quits a number of frames later.
#include <string>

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

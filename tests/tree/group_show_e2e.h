#pragma once
// The user folder of a show with one layers group, "grpA/fx" of show1, for
// the end-to-end tests of the layer files, and the user scripts that act on
// it once a trigger file exists.
#include <string>

#include "common/quorvel_process.h"

namespace group_show_e2e {

// The preference (each layer's update said), the group files one per
// object, the binds to show1 and to its group, the group's file with
// `layers_rows` and its module list file. Gives the group's folder.
inline std::string write_show(const std::string& user, const std::string& layers_rows)
{
    const std::string group = user + "/shows/show1/grpA";
    qvk_e2e::write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tverbose_layer = ON ;\n\t}\n");
    qvk_e2e::write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 ;\n"
                                                   "\tgroup_load_only_one_file = OFF ;\n"
                                                   "\tgroup_save_only_one_file = OFF ;\n\t}\n");
    qvk_e2e::write_text(user + "/default.bind",
                        "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    qvk_e2e::write_text(user + "/shows/show1/default.layerss_param",
                        "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tlayers_index_end = 0 ;\n\t}\n");
    qvk_e2e::write_text(user + "/shows/show1/default.bind",
                        "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    qvk_e2e::write_text(group + "/fx.layers_param", "layers ( Version 0 )\n\t{\n\t" + layers_rows + "}\n");
    return group;
}

// Script text: once the file `trigger` exists, runs `lua` once (the flag
// `flag` remembers it).
inline std::string once_when(const std::string& trigger, const std::string& flag, const std::string& lua)
{
    return "if not " + flag + " then\n"
           "  local f = io.open(\"" + trigger + "\", \"r\")\n"
           "  if f then\n"
           "    f:close() " + flag + " = true\n" + lua + "  end\n"
           "end\n";
}

// Script text: once the file `trigger` exists, says "saving the show" and
// quits with the environment save.
inline std::string save_and_quit_when(const std::string& trigger)
{
    return once_when(trigger, "asked", "    qvk.print(\"saving the show\") qvk.os.quit(false, true, false, false)\n");
}

}  // namespace group_show_e2e

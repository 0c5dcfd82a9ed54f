#pragma once
// A user folder whose show has one layers group of as many layers as module
// classes, and the group's script that gives each layer one class by its
// registry name, then prints "E2E made <class>" or "E2E missing <class>"
// for each once all are made (or after long waiting). Shared by the
// end-to-end runs that make module classes by name in the real program.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"

namespace qvk_e2e {

// Writes the bound show: group "grpA/fx" with layers Layer_A, Layer_B, ...
// (files fx_a.layer, ...), each drawing an external module, the group's
// script in <user>/group.lua.
inline void class_show_write(const std::string& user, int class_nb)
{
    auto letter = [](int i, char first) { return std::string(1, static_cast<char>(first + i)); };
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    std::string group = "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n";
    group += "\tindex_end = Layer_" + letter(class_nb - 1, 'A') + " ;\n";
    for (int i = 0; i < class_nb; i++) {
        group += "\tLayer_" + letter(i, 'A') + " = ON ;\n";
        write_text(user + "/shows/show1/grpA/fx_" + letter(i, 'a') + ".layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                   "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    }
    write_text(user + "/shows/show1/grpA/fx.layers_param", group + "\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n\t}\n");
}

// The group's script. `when_shown` runs in the call that reports the
// classes, before `shown` is set; `after` follows that branch (more elseif
// branches of the script's own, or lines of the same branch).
inline std::string class_show_script(const char* const* classes, int class_nb, const std::string& when_shown,
                                     const std::string& after)
{
    std::string s = "local classes = {\n";
    for (int i = 0; i < class_nb; i++)
        s += std::string("  \"") + classes[i] + "\",\n";
    s += "}\n"
         "calls = (calls or 0) + 1\n"
         "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
         "local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
         "table.sort(layers, function(a, b) return qvk.obj.get_filename(a) < qvk.obj.get_filename(b) end)\n"
         "local function made()\n"
         "  for i, c in ipairs(classes) do\n"
         "    if not qvk.obj.get_down_by_class_no_error(layers[i], c) then return false end\n"
         "  end\n"
         "  return true\n"
         "end\n"
         "if not chosen then\n"
         "  for i, c in ipairs(classes) do param.set(layers[i], \"bdd\", c) end\n"
         "  chosen = true\n"
         "elseif not shown and (made() or calls > 20000) then\n"
         "  for i, c in ipairs(classes) do\n"
         "    if qvk.obj.get_down_by_class_no_error(layers[i], c) then qvk.print(\"E2E made \" .. c)\n"
         "    else qvk.print(\"E2E missing \" .. c) end\n"
         "  end\n";
    s += when_shown;
    s += "  shown = calls\n";
    s += after;
    s += "end\n";
    return s;
}

// Every class reported made once, none missing, and no line saying a class
// or a method is unknown.
inline void class_show_expect_made(const std::string& log, const char* const* classes, int class_nb)
{
    for (int i = 0; i < class_nb; i++)
        EXPECT_EQ(count_of(log, std::string("E2E made ") + classes[i] + "\n"), 1) << classes[i] << "\n"
                                                                                  << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E missing"), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "don't recognize"), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "not implemented"), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "can't find factory"), 0) << tail_of(log);
}

}  // namespace qvk_e2e

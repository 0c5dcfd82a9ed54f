// The real program's qvk.xml_load_file on files of the user folder nested
// 300,000 levels deep, one level past the bound, at the bound, and with
// what only looks like nesting (tags in a comment, CDATA and an attribute
// value): the deep ones are refused with one line before they are parsed
// (an empty table), the others read whole, and the program ends by itself
// with status 0. A show whose 3D object module reads an SVG file as deep
// meets the same bound.
#include <gtest/gtest.h>

#include <string>

#include "base/xml_depth.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(times));
    for (int k = 0; k < times; k++)
        text += piece;
    return text;
}

const char* const SCRIPT = R"LUA(
local function depth(t)
  local deepest = 0
  for k = 1, (t.n or 0) do
    if type(t[k]) == "table" then deepest = math.max(deepest, depth(t[k])) end
  end
  return (t.name and 1 or 0) + deepest
end
qvk.hook_main_loop_begin = function(i)
  for _, name in ipairs({"deep", "past", "at", "looks"}) do
    local t0 = os.clock()
    local t = qvk.xml_load_file(USER .. "/" .. name .. ".xml")
    qvk.print(string.format("E2E xml %s depth %d children %d seconds %.3f", name, depth(t), t.n or -1, os.clock() - t0))
  end
  qvk.os.exit(false, false)
end
)LUA";

}  // namespace

TEST(XmlLoadEndToEnd, FilesNestedPastTheBoundAreRefusedBeforeTheParse)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_text(user + "/deep.xml", repeated("<a>", 300000));
    write_text(user + "/past.xml", repeated("<a>", XML_DEPTH_MAX + 1) + repeated("</a>", XML_DEPTH_MAX + 1));
    write_text(user + "/at.xml", repeated("<a>", XML_DEPTH_MAX) + repeated("</a>", XML_DEPTH_MAX));
    write_text(user + "/looks.xml", "<r><!--" + repeated("<a>", 300000) + "--><![CDATA[" + repeated("<a>", 1000) +
                                        "]]><s v='" + repeated("<a>", 1000) + "'/></r>");
    folder.set_script("USER = \"" + user + "\"\n" + SCRIPT);
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90 * machine_load_factor()), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    const std::string refused = " nests its elements more than " + std::to_string(XML_DEPTH_MAX) +
                                " levels deep: not read";
    for (const char* name : {"deep", "past"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(count_of(log, "qvklua::xml_load_file() " + user + "/" + name + ".xml" + refused), 1) << tail_of(log);
        EXPECT_NE(log.find(std::string("E2E xml ") + name + " depth 0 children 0 "), std::string::npos) << tail_of(log);
    }
    EXPECT_NE(log.find("E2E xml at depth " + std::to_string(XML_DEPTH_MAX) + " children 1 "), std::string::npos)
        << tail_of(log);
    // The root, then the CDATA text and the element s.
    EXPECT_NE(log.find("E2E xml looks depth 2 children 1 "), std::string::npos) << tail_of(log);
    EXPECT_EQ(count_of(log, refused), 2) << tail_of(log);
}

// A show whose 3D object module reads an SVG file nested 300,000 levels
// deep: the file is refused with one line before it is parsed, and the show
// goes on.
TEST(XmlLoadEndToEnd, AShowsSvgNestedPastTheBoundIsRefusedBeforeTheParse)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string deep = folder.path() + "/deep.svg";
    write_text(deep, "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">" + repeated("<g>", 300000));
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"3D Object\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.tri",
               "bdd_tri ( Version 0 )\n\t{\n\tmodel_filename = \"" + deep + "\" ;\n\t}\n");
    folder.set_script("local n = (rawget(_G, 'e2e_frames') or 0) + 1\nrawset(_G, 'e2e_frames', n)\n"
                      "if n == 30 then qvk.print('E2E alive') qvk.os.exit(false, false) end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90 * machine_load_factor()), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_GE(count_of(log, "c_bdd_tri::svg_read() " + deep + " nests its elements more than " +
                                std::to_string(XML_DEPTH_MAX) + " levels deep: not read"),
              1)
        << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E alive"), 1) << tail_of(log);
}

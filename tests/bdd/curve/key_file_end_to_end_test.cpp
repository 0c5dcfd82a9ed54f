// The real program with a show whose layer holds a curve editor of two sets
// read from their key files: set 1's first segment has a kind no segment
// has (7), and set 2's only key ends after its "after" line. The user's
// script reads set 1 at phase 500 (0, after the empty debug-break report)
// and set 2's key: it keeps the phase and kind read and the include it was
// made with; the reading of set 2 is told as an error box.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(KeyFileEndToEnd, AnUnknownKindAndAKeyCutShortAreReadAsTheirSetsSay)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_curve_edit\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_curve_edit", "bdd_curve_edit ( Version 0 )\n\t{\n\tcontrol_nb = 2 ;\n\t}\n");
    write_text(show + "fx_a.001.control_key", "control_key ( Version 0 )\n\t{\n\tkey_nb = 2 ;\n\t}\n");
    write_text(show + "fx_a.001.control_key_data",
               "key version(0)\n{\n\tphase = 0 ;\n\tpos_u = 2 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 7 ;\n"
               "\tinclude = TRUE ;\n}\n{\n\tphase = 1000 ;\n\tpos_u = 1002 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n"
               "\tafter = 0 ;\n\tinclude = TRUE ;\n}\n");
    write_text(show + "fx_a.002.control_key",
               "control_key ( Version 0 )\n\t{\n\tName = \"cut\" ;\n\tkey_nb = 1 ;\n\t}\n");
    write_text(show + "fx_a.002.control_key_data",
               "key version(0)\n{\n\tphase = 4 ;\n\tpos_u = 1 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 3 ;\n");
    folder.set_script(
        "if not told then\n"
        "  local m = qvk.obj.get_from_top_by_class_no_error('bdd_curve_edit')\n"
        "  local cut = nil\n"
        "  if m then\n"
        "    for _, s in ipairs(qvk.obj.get_branchs_by_class(m, 'control_key')) do\n"
        "      if param.get(s, 'Name') == 'cut' then cut = s end\n"
        "    end\n"
        "  end\n"
        "  if cut then\n"
        "    told = true\n"
        "    qvk.print(string.format('E2E set 1 at 500: %g', qvk.bdd.get_curve_val(m, 1, 500)))\n"
        "    qvk.print(string.format('E2E cut key: %g %s %s', param.get(cut, 'key_phase'),\n"
        "      tostring(param.get(cut, 'key_after')), tostring(param.get(cut, 'key_include'))))\n"
        "    qvk.os.exit(false, false)\n"
        "  end\n"
        "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.wait(90)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    const size_t at = text.find("E2E set 1 at 500: 0\n");
    ASSERT_NE(at, std::string::npos) << tail_of(text);
    const size_t report = text.rfind("!!! ERR-> !!! debug_break() Try to print empty string.\n", at);
    EXPECT_NE(report, std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E cut key: 4 3 1\n"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("error reading \"grpA/fx_a.002.control_key_data\""), std::string::npos) << tail_of(text);
}

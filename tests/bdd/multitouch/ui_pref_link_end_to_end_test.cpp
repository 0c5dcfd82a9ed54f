// The real program with a show of a blob, a blob-tracking and a contour
// module: the user's script follows each module's "Bdd_ui_pref->" row to the
// object it shows and prints that object's class, which is the UI preference
// module the program made at start. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The script runs again and again in one Lua state, so the global E2E keeps its marks between
// runs. Nothing is printed until all three classes are found; done is set before the printing,
// which gives one line for each class and no repeats. An empty row prints "none" in place of a
// class, so the log shows which link failed.
const char* const script =
    "if not E2E then E2E = {} end\n"
    "if not E2E.done then\n"
    "  local classes = {\"bdd_blob\", \"bdd_blob_tracking\", \"bdd_img_contour\"}\n"
    "  local found = 0\n"
    "  for _, c in ipairs(classes) do\n"
    "    if qvk.obj.get_from_top_by_class_no_error(c) then found = found + 1 end\n"
    "  end\n"
    "  if found == #classes then\n"
    "    E2E.done = true\n"
    "    for _, c in ipairs(classes) do\n"
    "      local m = qvk.obj.get_from_top_by_class_no_error(c)\n"
    "      local o = param.get_obj_attached(param.get_ref(m, \"Bdd_ui_pref->\"))\n"
    "      qvk.print(\"E2E \" .. c .. \" ui_pref \" .. (o and qvk.obj.get_class(o) or \"none\"))\n"
    "    end\n"
    "  end\n"
    "end\n";

TEST(UiPrefLinkEndToEnd, TheModulesColourRowsShowTheProgramsPreferenceModule)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_C ;\n"
                                         "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\tLayer_C = ON ;\n\t}\n");
    // These names must match the list in the script: with one module absent, found stays below 3
    // and no class is printed at all.
    const char* const classes[] = {"bdd_blob", "bdd_blob_tracking", "bdd_img_contour"};
    const char letters[] = {'a', 'b', 'c'};
    // Each layer file takes its letter from the group's base name: i = 1 writes fx_b.layer, for
    // Layer_B, with bdd = "bdd_blob_tracking".
    for (int i = 0; i < 3; i++)
        write_text(show + "fx_" + letters[i] + ".layer",
                   std::string("layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                               "\tbdd = \"") + classes[i] + "\" ;\n\t}\n");
    folder.set_script(script);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    // The newline closes the match, so a longer class name that begins with bdd_ui_pref would not
    // pass. EXPECT lets the other classes be checked after one fails.
    for (const char* c : classes)
        EXPECT_TRUE(log_shows(quorvel, log, std::string("E2E ") + c + " ui_pref bdd_ui_pref\n", 90))
            << c << "\n" << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    // Counted once the program has ended, so messages printed while it closes are included.
    EXPECT_EQ(count_of(read_text(log), "obj have no param_header"), 0);
}

}  // namespace

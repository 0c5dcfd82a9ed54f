// The real program with a show whose first layer holds a UI preference
// module: a blob module the second layer makes while the layers run shows,
// in its "Bdd_ui_pref->" row, that preference module (the one the modules
// drawn after it draw with), not the program's default object. Under an
// Xvfb of its own.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/module_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Once the layers run, the second layer is given a blob module; the object
// its row shows is named by the class of its parent: the layer, or the
// program's preference node for the default object.
const char* const script =
    "if not E2E then E2E = {} end\n"
    "local function shown(m)\n"
    "  local o = param.get_obj_attached(param.get_ref(m, \"Bdd_ui_pref->\"))\n"
    "  if not o then return \"none\" end\n"
    "  return qvk.obj.get_class(qvk.obj.get_root(o))\n"
    "end\n"
    "if not E2E.layer then\n"
    "  local group = qvk.obj.get_from_top_by_class_no_error(\"layers\")\n"
    "  if group and qvk.obj.get_branchs_by_class(group, \"layer\")[2] then\n"
    "    E2E.layer = qvk.obj.get_branchs_by_class(group, \"layer\")[2]\n"
    "    param.set(E2E.layer, \"bdd\", \"bdd_blob\")\n"
    "  end\n"
    "elseif not E2E.done then\n"
    "  local m = qvk.obj.get_down_by_class_no_error(E2E.layer, \"bdd_blob\")\n"
    "  if m then\n"
    "    E2E.done = true\n"
    "    qvk.print(\"E2E shown by a \" .. shown(m))\n"
    "  end\n"
    "end\n";

TEST(UiPrefCurrentEndToEnd, AModuleMadeAfterALayersPreferenceModuleShowsIt)
{
    QVK_E2E_OPEN(server, folder);
    module_show_write(folder.user(), "\tindex_end = Layer_B ;\n\tLayer_B = ON ;\n",
                      "\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_ui_pref\" ;\n",
                      {{"fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\t}\n"}});
    folder.set_script(script);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    EXPECT_TRUE(log_shows(quorvel, log, "E2E shown by a layer\n", 90)) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace

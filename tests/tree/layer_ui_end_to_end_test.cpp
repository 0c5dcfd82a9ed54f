// The real program with a show whose module draws with its own materials:
// the interface layer's materials, as the script tables see them, are the
// module's, current when that layer drew.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

namespace {

// One module with its own materials and two groups: group A's layer applies
// front material 5 and becomes the interface layer (group A's script);
// group B, drawn after it, prints whether the interface materials' applied
// front material is the current materials' (the module's) one, each time
// that changes.
void write_materials_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param",
               "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tmodule_materials = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\tBind_01 = \"grpB/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tmaterial_front = 5 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/choose.lua\" ;\n\t}\n");
    write_text(user + "/choose.lua",
               "local layer = qvk.obj.get_from_top_by_class_no_error('layer')\n"
               "if layer and layer ~= 0 and not chosen then chosen = true qvk.obj.become_ui(layer) end\n");
    write_text(user + "/shows/show1/grpB/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/tell.lua\" ;\n\t}\n");
    write_text(user + "/tell.lua",
               "local ui, cur = qvk.material.get_front_ui(), qvk.material.get_front_cur()\n"
               "local now = 'E2E UI FRONT ' .. tostring(ui ~= nil and ui == cur)\n"
               "if now ~= last_front then last_front = now qvk.print(now) end\n");
}

}  // namespace

TEST(LayerUiEndToEnd, InterfaceMaterialsAreThoseTheInterfaceLayerDrewWith)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string log = folder.log();
    write_materials_show(user);

    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    EXPECT_TRUE(log_shows(quorvel, log, "E2E UI FRONT true", 60))
        << tail_of(read_text(log), 1500);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// The real program with a show whose only group is bound as "Mocap/fx": the
// group's script switches the Quandrel navigation object on; its first
// update finds the "Mocap" group and gives the group's first layer a
// motion-capture module; the script reports that module and the object's
// path length (0: the module holds no take) and the user quits with Escape
// twice. Nothing reports an unimplemented method; exit status 0.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"Mocap/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/Mocap/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n\tindex_end = Layer_A ;\n"
               "\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/Mocap/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\t}\n");
    write_text(user + "/shows/show1/Mocap/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n\t}\n");
}

const char* const group_script =
    "calls = (calls or 0) + 1\n"
    "if calls == 1 then\n"
    "  nav = qvk.obj.get_from_top_by_class(\"quandrel\")\n"
    "  param.set(nav, \"active\", 1)\n"
    "elseif calls == 30 then\n"
    "  local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
    "  local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
    "  table.sort(layers, function(a, b) return qvk.obj.get_filename(a) < qvk.obj.get_filename(b) end)\n"
    "  if qvk.obj.get_down_by_class_no_error(layers[1], \"bdd_mocap\") then qvk.print(\"E2E mocap made\")\n"
    "  else qvk.print(\"E2E mocap missing\") end\n"
    "  qvk.print(\"E2E s_size \" .. param.get_str(nav, \"s_size\"))\n"
    "end\n";

}  // namespace

TEST(QuandrelEndToEnd, NavigationFindsTheMocapGroupAndMakesItsModule)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string display = server.name();
    write_show(user);
    write_text(user + "/group.lua", group_script);

    std::string log;
    {
        child_process quorvel({binary()}, start, folder.log(), display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(log_shows(quorvel, folder.log(), "E2E s_size", 90)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(folder.log()));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(folder.log()));
        log = read_text(folder.log());
    }
    EXPECT_EQ(count_of(log, "E2E mocap made\n"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E s_size 0"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "not implemented"), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "can't find factory"), 0) << tail_of(log);
}

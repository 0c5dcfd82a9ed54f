// The real program places its global picking object, materials table and
// lights group right under the root of the object tree, as a user script
// walking the tree sees them.
#include <gtest/gtest.h>

#include <string>

#include "common/box_show.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

const char* const SCRIPT = R"LUA(
if SAID then return end
SAID = true
local root = qvk.obj.get_root(qvk.obj.get_from_top_by_class("app"))
for _, class in ipairs({"picking", "materials", "lights"}) do
  local at_root = qvk.obj.get_branch_by_class_no_error(root, class) ~= nil
  qvk.print(string.format("E2E %s under the root %s", class, tostring(at_root)))
end
qvk.print("E2E walked")
)LUA";

}  // namespace

TEST(GlobalNodesParentEndToEnd, PickingMaterialsAndLightsUnderTheRoot)
{
    QVK_E2E_OPEN(server, folder);
    // A show whose group runs the script.
    const std::string user = folder.user();
    box_show_write(user, "");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/walk.lua\" ;\n\t}\n");
    write_text(user + "/walk.lua", SCRIPT);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E walked", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
    const std::string text = read_text(log);
    for (const char* line :
         {"E2E picking under the root true", "E2E materials under the root true", "E2E lights under the root true"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text.substr(text.find("E2E "), 400);
}

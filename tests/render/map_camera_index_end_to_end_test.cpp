// The real program with a show of one group: the group's script reads the
// camera_index row of its layer's mapping node as the parameter list opens
// it. The row shows the camera of that index among the group's cameras
// whatever camera_use chooses ("No", "BY_NAME" or "BY_INDEX"): the same
// camera as under "BY_INDEX", another one for another index.
#include <gtest/gtest.h>

#include <string>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/module_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

const char* const CAMERA_INDEX_SCRIPT = R"LUA(
frames = (frames or 0) + 1
if frames == 10 then
  local group = qvk.obj.get_from_top_by_class("layers")
  local layer = qvk.obj.get_branchs_by_class(group, "layer")[1]
  local map = qvk.obj.get_branch_by_class(layer, "mapping")
  local function shown(use, index)
    param.set(map, "camera_use", use)
    param.set(map, "camera_index", index)
    qvk.obj.update_params(map)
    return param.get_obj_attached(map, "camera_index")
  end
  local seen = {}
  for _, index in ipairs({0, 5}) do
    seen[index] = shown("BY_INDEX", index)
    for _, use in ipairs({"No", "BY_NAME", "BY_INDEX"}) do
      local a = shown(use, index)
      qvk.print("E2E CAMERA INDEX " .. index .. " " .. use .. " " .. (a and qvk.obj.get_class(a) or "nothing") ..
        " " .. tostring(a ~= nil and a == seen[index]))
    end
  end
  qvk.print("E2E CAMERAS APART " .. tostring(seen[0] ~= seen[5]))
  qvk.os.quit(false, false, false, false)
end
)LUA";

}  // namespace

TEST(MapCameraIndexEndToEnd, TheIndexRowShowsTheGroupsCameraOfItsIndex)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    module_show_write(user, "\tlua = ON ;\n", "\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_null\" ;\n\tuse_mapping = ON ;\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n\t}\n");
    write_text(user + "/group.lua", CAMERA_INDEX_SCRIPT);
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    for (const char* index : {"0", "5"})
        for (const char* use : {"No", "BY_NAME", "BY_INDEX"})
            EXPECT_EQ(count_of(text, std::string("E2E CAMERA INDEX ") + index + " " + use + " quorvelcam true"), 1)
                << index << " " << use << "\n"
                << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E CAMERAS APART true"), 1) << tail_of(text);
}

// The real program keeps the show's materials through their bank: at start
// it reads "default.mat_bind" and the material files it names; a save asked
// by the user's script (the application's save_trig) writes every material
// back to its bank name, except a name leading outside the show folder:
// that material goes to "material/mat_003" instead, the bank takes that
// name and the file outside stays as it was. A layer's mapping node with a
// "MULTIPLY" blending and a scrolling texture range is drawn meanwhile
// without GL errors.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// Runs every frame: the third asks for a save, the sixth ends the run.
const char* const SCRIPT = R"LUA(
E2E_FRAME = (E2E_FRAME or 0) + 1
if E2E_FRAME == 3 then
  local app = qvk.obj.get_from_top_by_class("app")
  param.set(app, "save_trig", 1)
  qvk.print("E2E save asked")
elseif E2E_FRAME == 8 then
  qvk.print("E2E done")
  qvk.os.exit(false, false)
end
)LUA";

const char* const OUTSIDE_TEXT = "material ( Version 0 )\n\t{\n\tReflection = 0.5 ;\n\t}\n";

TEST(MaterialsEndToEnd, SaveKeepsMaterialsInsideTheShowFolder)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string outside = folder.path() + "/escape/evil.mat";

    write_text(user + "/default.materials", "materials ( Version 0 )\n\t{\n\t}\n");
    // Bank names are relative to the default folder of the environment's
    // load and save (the kernel folder); item 3 leads out of it.
    const std::string kernel = folder.start() + "/QVKKernel";
    write_text(user + "/default.mat_bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = \"Dev/QVKUser/user/material/red\" ;\n\tBind_03 = "
               "\"../../escape/evil\" ;\n\t}\n");
    write_text(user + "/material/red.mat", "material ( Version 0 )\n\t{\n\tDiffuse_green = 0 ;\n\t}\n");
    write_text(outside, OUTSIDE_TEXT);

    // A show whose layer draws through a mapping node with an advanced
    // blending equation and a scrolling range.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grp/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grp/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_mapping = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grp/fx_a.map",
               "mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n\ttex_implicit = OFF ;\n\tblend_equation = \"MULTIPLY\" ;"
               "\n\ttex_u_speed = 1 ;\n\t}\n");
    folder.set_script(SCRIPT);

    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 120), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    ASSERT_EQ(count_of(log, "E2E done"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E save asked"), 1) << tail_of(log);

    // The named material came back and was written to its own name.
    const std::string red = read_text(user + "/material/red.mat");
    EXPECT_EQ(number_of(red, "Diffuse_green"), 0) << red;
    // The one named outside was read, but written inside the show.
    EXPECT_EQ(lines_with(log, "is outside the show folder"), 1) << tail_of(log);
    const std::string moved = read_text(kernel + "/material/mat_003.mat");
    EXPECT_NEAR(number_of(moved, "Reflection"), 0.5, 1e-6) << moved;
    EXPECT_EQ(read_text(outside), OUTSIDE_TEXT);
    const std::string bank = read_text(user + "/default.mat_bind");
    EXPECT_EQ(value_of(bank, "Bind_03"), "\"material/mat_003\"") << bank;
    EXPECT_EQ(value_of(bank, "Bind_00"), "\"Dev/QVKUser/user/material/red\"") << bank;

    // The mapping node's blending fell back or was taken without GL errors.
    EXPECT_EQ(lines_with(log, "GL_INVALID"), 0) << tail_of(log);
}

}  // namespace

// A script asks for the current front and back materials before any frame
// has applied one (both indices still -1): each call prints the index error
// and gives nil, and no box stops the program.
TEST(MaterialsEndToEnd, ScriptAskingBeforeAnyFrameGetsAnErrorLineNotABox)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script(R"LUA(
qvk.hook_main_loop_begin = function(i)
  qvk.print("E2E front " .. tostring(qvk.material.get_front_cur()))
  qvk.print("E2E back " .. tostring(qvk.material.get_back_cur()))
  qvk.os.exit(false, false)
end
)LUA");
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(count_of(log, "E2E front nil"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E back nil"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "!!! ERR-> Index out of range, can't get material -1"), 2) << tail_of(log);
    EXPECT_EQ(count_of(log, "[box]"), 0) << tail_of(log);
}

// The real program with a show of one layer holding a PQLabs client, the
// stand-in client library on the program's library path: the show's script
// sets the module active and asks it to connect. The program connects to
// 127.0.0.1:21555 and says every line about the server with the module's
// prefix, the server's resolution (which the stand-in answers at once)
// included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const script =
    "if not E2E then E2E = {} end\n"
    "if not E2E.layer then\n"
    "  local group = qvk.obj.get_from_top_by_class_no_error(\"layers\")\n"
    "  local ls = group and qvk.obj.get_branchs_by_class(group, \"layer\")\n"
    "  if ls and #ls >= 1 then\n"
    "    E2E.layer = ls[1]\n"
    "    param.set(ls[1], \"bdd\", \"bdd_pqlabs\")\n"
    "  end\n"
    "elseif not E2E.asked then\n"
    "  local m = qvk.obj.get_down_by_class_no_error(E2E.layer, \"bdd_pqlabs\")\n"
    "  if m then\n"
    "    param.set(m, \"active\", true)\n"
    "    param.set(m, \"open_trig\", true)\n"
    "    E2E.asked = m\n"
    "    qvk.print(\"E2E asked\")\n"
    "  end\n"
    "elseif not E2E.told and param.get(E2E.asked, \"opened\") then\n"
    "  E2E.told = true\n"
    "  qvk.print(string.format(\"E2E opened %d x %d\", param.get(E2E.asked, \"server_size_x\"),\n"
    "                          param.get(E2E.asked, \"server_size_y\")))\n"
    "end\n";

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
}

}  // namespace

TEST(PqlabsEndToEnd, ConnectsAndSaysTheServerLinesWithItsPrefix)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy copy;
    ASSERT_TRUE(copy.ok());
    write_show(copy.user());
    copy.set_script(script);
    const std::string log = copy.log();

    const char* old_path = std::getenv("LD_LIBRARY_PATH");
    std::string library_path = std::string(QVK_BINARY_DIR) + "/fake_pqmt_client";
    if (old_path && *old_path)
        library_path += std::string(":") + old_path;
    const std::vector<std::string> env = environment_edited(program_environment(server.name()),
                                                            {"LD_LIBRARY_PATH"}, {"LD_LIBRARY_PATH=" + library_path});
    child_process program({binary()}, copy.start(), log, env);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E asked", 90)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "E2E opened 1000 x 500", 30)) << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    for (const char* line : {"Connected to server 127.0.0.1:21555", "request Raw Data succesful",
                             "Server Resolution 1000x500"}) {
        EXPECT_EQ(count_of(text, line), 1) << line << "\n" << tail_of(text);
        EXPECT_EQ(count_of(text, std::string("# PQLABS : ") + line), 1) << line << "\n" << tail_of(text);
    }
    EXPECT_EQ(count_of(text, "DLL PQMTClient Found 12 link(s) of 12"), 1) << tail_of(text);
}

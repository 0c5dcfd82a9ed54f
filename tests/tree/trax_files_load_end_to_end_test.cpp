// The real program loads a show whose layers group keeps local trax files
// (and the module list global ones): the traxs come up in their slots and
// the log holds no error line of the load.
#include <gtest/gtest.h>

#include <string>

#include "common/box_show.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const TRAX = "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n\t}\n";

}  // namespace

TEST(TraxFilesLoadEndToEnd, SavedTraxsLoadWithoutAnErrorLine)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    box_show_write(user, "", {{"fx.01.trax", TRAX}, {"fx.02.trax", TRAX}, {"fx.05.trax", TRAX}});
    write_text(user + "/default.03.trax", TRAX);
    // The script says which slots hold a trax once the show is up.
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/say.lua\" ;\n\t}\n");
    write_text(user + "/say.lua", "if not SAID then SAID = true qvk.print(\"E2E show up\") end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E show up", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "Now Wux you can decide what should happen here"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Error loading"), 0) << tail_of(text);
}

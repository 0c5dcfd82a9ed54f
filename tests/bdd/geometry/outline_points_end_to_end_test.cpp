// The real program with a show of one layer whose module is a circle or a
// polygon: a user script reads the module's points through the generic
// point operation (`qvk.bdd.get_point`), as a Voronoi module or the
// multiple node does. Each point is the outline's own, away from the
// origin, and nothing says the operation is missing.
#include <gtest/gtest.h>

#include <string>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/module_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct outline_case {
    const char* module;  // the layer's module class
    const char* rows;    // Lua lines giving the module (m) its outline
};

const outline_case outline_cases[] = {
    {"bdd_circle", ""},
    {"bdd_polygon", "  for k = 1, 3 do param.set(m, string.format('point_%02d_u', k), 0.1 * k) "
                    "param.set(m, string.format('point_%02d_v', k), 0.2) end\n"},
};

}  // namespace

TEST(OutlinePointsEndToEnd, TheGenericPointOperationReadsTheOutline)
{
    for (const outline_case& c : outline_cases) {
        SCOPED_TRACE(c.module);
        QVK_E2E_OPEN(server, folder);
        const std::string user = folder.user();
        module_show_write(user, "\tlua = ON ;\n",
                          std::string("\tuse_bdd = update_and_draw ;\n\tbdd = \"") + c.module + "\" ;\n");
        write_text(user + "/shows/show1/grpA/fx.lua_wrap",
                   "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/frames.lua\" ;\n\t}\n");
        write_text(user + "/frames.lua",
                   std::string("frames = (frames or 0) + 1\n"
                               "local m = qvk.obj.get_from_top_by_class_no_error('") + c.module + "')\n"
                               "if frames == 10 and m then\n" + c.rows + "end\n"
                               "if frames == 30 then\n"
                               "  local n = qvk.bdd.get_point_nb(m)\n"
                               "  local far = 0\n"
                               "  for i = 1, n do\n"
                               "    local x, y, z = qvk.bdd.get_point(m, i)\n"
                               "    if x and x * x + y * y + z * z > 1e-4 then far = far + 1 end\n"
                               "  end\n"
                               "  qvk.print('E2E outline ' .. n .. ' points, ' .. far .. ' away from the origin')\n"
                               "  qvk.os.quit(false, false, false, false)\n"
                               "end\n");
        std::string text;
        ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
        const size_t at = text.find("E2E outline ");
        ASSERT_NE(at, std::string::npos) << tail_of(text);
        const std::string line = text.substr(at, text.find('\n', at) - at);
        const int n = std::atoi(line.c_str() + 12);
        EXPECT_GT(n, 2) << line;
        EXPECT_EQ(line, "E2E outline " + std::to_string(n) + " points, " + std::to_string(n) +
                            " away from the origin");
        EXPECT_EQ(count_of(text, "get_point_pt() not implemented"), 0) << tail_of(text);
    }
}

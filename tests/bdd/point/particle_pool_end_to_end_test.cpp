// The real program with a show of one particle layer: once particles live,
// a script empties the pool (nb_max and nb_allocated 0) and the module's read-out of the
// living count goes to 0 with the module's point count.
#include <gtest/gtest.h>

#include <string>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/module_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(ParticlePoolEndToEnd, AnEmptiedPoolReadsNoLivingParticle)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    module_show_write(user, "\tlua = ON ;\n", "\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_particle\" ;\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/frames.lua\" ;\n\t}\n");
    write_text(user + "/frames.lua",
               "frames = (frames or 0) + 1\n"
               "local m = qvk.obj.get_from_top_by_class('bdd_particle')\n"
               "if m and not lived and param.get(m, 'nb_living_now') > 0 then\n"
               "  lived = frames\n"
               "  qvk.print('E2E living ' .. param.get(m, 'nb_living_now'))\n"
               "  param.set(m, 'nb_max', 0)\n"
               "  param.set(m, 'nb_allocated', 0)\n"
               "end\n"
               "if lived and frames == lived + 20 then\n"
               "  qvk.print('E2E emptied ' .. param.get(m, 'nb_living_now') .. ' ' .. qvk.bdd.get_point_nb(m))\n"
               "  qvk.os.quit(false, false, false, false)\n"
               "end\n"
               "if frames == 2000 then qvk.print('E2E no particle lived') qvk.os.quit(false, false, false, false) end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 180, text));
    EXPECT_EQ(count_of(text, "E2E living "), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E emptied 0 0"), 1) << tail_of(text);
}

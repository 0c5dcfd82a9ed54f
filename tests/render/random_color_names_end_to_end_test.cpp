// The fifth random colour of a rendering node under both the names files
// give it, in the real program: a layer's rendering node file naming it
// "RANDOM_TREVANE" or "RANDOM_OSTREL" is read as 5 without a complaint, and
// saved again under "RANDOM_OSTREL".
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Run each frame by the show's second group: reports the first group's
// rendering node and saves it into the user folder.
std::string script(const std::string& user)
{
    return "if not E2E then\n"
           "  E2E = true\n"
           "  local r = qvk.obj.get_from_top_by_class('rendering')\n"
           "  qvk.print('E2E value ' .. tostring(param.get(r, 'random_on_color')) .. ' name ' .. "
           "param.get_str(r, 'random_on_color'))\n"
           "  qvk.obj.save(r, '" +
           user + "/e2e_saved.ren')\n"
           "  qvk.print('E2E done')\n"
           "end\n";
}

}  // namespace

TEST(RandomColorNamesEndToEnd, BothNamesOfTheFifthColourReadAsFiveAndTheFirstIsWritten)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    for (const char* name : {"RANDOM_TREVANE", "RANDOM_OSTREL"}) {
        SCOPED_TRACE(name);
        xvfb_server server;
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        write_text(folder.user() + "/e2e_names.lua", script(folder.user()));
        write_script_draw_show(folder.user(), "OFF", "e2e_names.lua");
        // The first group's layer: its rendering node names the colour.
        write_text(folder.user() + "/shows/show1/grpA/fx_a.ren",
                   std::string("rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n"
                               "\trandom_on_color = ") +
                       name + " ;\n\t}\n");
        const std::string log = folder.log();
        child_process program({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, log, "E2E done", 60)) << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_EQ(count_of(text, "E2E value 5 name RANDOM_OSTREL"), 1) << tail_of(text);
        EXPECT_EQ(count_of(text, "don't recognize"), 0) << tail_of(text);
        const std::string saved = read_text(folder.user() + "/e2e_saved.ren");
        EXPECT_NE(saved.find("random_on_color = \"RANDOM_OSTREL\" ;"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("TREVANE"), std::string::npos) << saved;
        ASSERT_TRUE(program.signal(SIGTERM));
        ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
        EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    }
}

// docs/scripting.md's "Children left by a delete", in the real program: the
// guide's recipe is in tests/object/fixtures/delete_children.lua, which runs
// as the main script. A parent deleted before its child says so in one line
// once the script's call ends and leaves the child a valid reference
// without a parent, which can be moved (the move made once the call ends);
// the recipe (the child deleted first) deletes both without a line.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/guide_text.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

TEST(DeleteChildrenEndToEnd, ChildrenLeftByADeleteStayValidAndTheRecipeLeavesNone)
{
    const std::string fixture = std::string(QVK_SOURCE_DIR) + "/tests/object/fixtures/delete_children.lua";
    const std::string script = read_text(fixture);
    ASSERT_FALSE(script.empty()) << fixture;
    const std::string guide = read_text(std::string(QVK_SOURCE_DIR) + "/docs/scripting.md");
    const std::string recipe = guide_block(guide, "    # lua, deleting what a script made\n");
    ASSERT_FALSE(recipe.empty()) << "docs/scripting.md gives no recipe for deleting what a script made";
    EXPECT_NE(script.find(recipe), std::string::npos) << "the guide's recipe is not the fixture's:\n" << recipe;
    for (const char* phrase : {"destructing object with non empty\n_branch", "still a valid\nreference",
                               "Delete the children first, or\nmove them"})
        EXPECT_NE(guide.find(phrase), std::string::npos) << "docs/scripting.md does not say: " << phrase;

    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    std::string log;
    // The frame after the fixture's sees the move made.
    const std::string next = "if e2e_n == 6 then\n"
                             "  qvk.print('E2E child moved ' .. tostring(qvk.obj.get_root(E2E_LEFT) == E2E_ANOTHER))\n"
                             "end\n";
    EXPECT_EQ(run_show_to_end(server.name(), {}, "E2E_LEFT = E2E_LEFT\nE2E_ANOTHER = E2E_ANOTHER\n" +
                                                     frames_script(script) + next,
                              120, &log),
              0)
        << tail_of(log);
    const size_t deleted = log.find("E2E parent deleted first");
    const size_t recipe_at = log.find("E2E the guide's recipe");
    ASSERT_NE(deleted, std::string::npos) << tail_of(log);
    ASSERT_NE(recipe_at, std::string::npos) << tail_of(log);
    const size_t gone = log.find("E2E both gone", recipe_at);
    ASSERT_NE(gone, std::string::npos) << tail_of(log);
    const size_t moved = log.find("E2E child moved", gone);
    ASSERT_NE(moved, std::string::npos) << tail_of(log);
    // The deletes take effect once the script's call ends: the parent
    // deleted first says so then, once; the recipe leaves nothing under its
    // parent.
    const size_t line = log.find("destructing object with non empty _branch", deleted);
    EXPECT_GT(line, gone) << tail_of(log);
    EXPECT_LT(line, moved) << "the parent deleted first says so\n" << tail_of(log);
    EXPECT_EQ(log.find("destructing object with non empty _branch", line + 1) > moved, true)
        << "the recipe leaves nothing under its parent\n" << tail_of(log);
    for (const char* said : {"E2E child valid true\n", "E2E child has no root true\n", "no root for object",
                             "E2E child moved true\n", "E2E both gone true\n", "E2E frame 10", "E2E quit"})
        EXPECT_NE(log.find(said), std::string::npos) << "no \"" << said << "\"\n" << tail_of(log);
}

}  // namespace

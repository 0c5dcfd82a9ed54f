// The start's built-in Lua chunks in the real program: with the kernel
// folder's LOOP library the start says "LOOP loaded from C++" and the main
// script finds the library's classes in `oo`; with the library taken out of
// the kernel folder it says "LOOP load from C++ failed", `oo` stays nil and
// the program runs on. Each case under an Xvfb of its own.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct chunk_case {
    const char* name;
    bool loop_shipped;      // the kernel folder holds the LOOP library
    const char* line;       // the start's line
    const char* other;      // the line it must not print
    const char* script;     // what the main script prints
};

}  // namespace

TEST(StartupChunksEndToEnd, TheStartSaysWhetherLoopLoaded)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    const chunk_case cases[] = {
        {"the shipped kernel folder", true, "LOOP loaded from C++", "LOOP load from C++ failed",
         "# LUA : E2E oo table\n"},
        {"no LOOP in the kernel folder", false, "LOOP load from C++ failed", "LOOP loaded from C++",
         "# LUA : E2E oo nil\n"},
    };
    for (const chunk_case& c : cases) {
        SCOPED_TRACE(c.name);
        xvfb_server server;
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        start_copy run;
        ASSERT_TRUE(run.ok());
        const std::string loop = run.start() + "/QVKKernel/lua/begin/loop-3.0";
        ASSERT_TRUE(fs::exists(loop)) << loop;
        if (!c.loop_shipped)
            fs::remove_all(loop);
        run.set_script("if not said then\n  said = true\n  qvk.print(\"E2E oo \" .. type(oo))\n"
                       "  qvk.os.exit(false, false)\nend\n");
        ASSERT_EQ(run_to_end({binary()}, run.start(), run.log(), server.name(), 90), 0)
            << tail_of(read_text(run.log()));
        const std::string log = read_text(run.log());
        EXPECT_EQ(count_of(log, c.line), 1) << tail_of(log);
        EXPECT_EQ(count_of(log, c.other), 0) << tail_of(log);
        EXPECT_EQ(count_of(log, "LOOP 3.0"), 0) << tail_of(log);
        EXPECT_EQ(count_of(log, c.script), 1) << tail_of(log);
    }
}

// A GL case whose display does not open fails under CI (CI=true) and under
// scripts/test.sh (QVK_TEST_STRICT=1), with a line that says the display is
// missing, and is skipped elsewhere: this test program runs one of its own
// GL cases again with DISPLAY unset.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/quorvel_process.h"

using namespace qvk_e2e;

TEST(GlStrictRun, NoDisplayFailsUnderCiAndScriptsAndSkipsElsewhere)
{
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // (what the environment adds, the exit status, what the run prints)
    const struct {
        const char* env;
        int status;
        const char* result;
    } cases[] = {
        {"CI=true", 1, "[  FAILED  ] GlDispatch.RealContextDrawAndReadBack"},
        {"QVK_TEST_STRICT=1", 1, "[  FAILED  ] GlDispatch.RealContextDrawAndReadBack"},
        {"CI=false", 0, "[  SKIPPED ] GlDispatch.RealContextDrawAndReadBack"},
        {nullptr, 0, "[  SKIPPED ] GlDispatch.RealContextDrawAndReadBack"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "neither");
        temp_folder folder;
        ASSERT_FALSE(folder.path().empty());
        std::vector<std::string> env;
        for (const std::string& entry : our_environment())
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("CI=", 0) != 0 &&
                entry.rfind("QVK_TEST_STRICT=", 0) != 0)
                env.push_back(entry);
        if (c.env)
            env.push_back(c.env);
        const std::string log = folder.path() + "/run.txt";
        const pid_t pid = start_child({self, "--gtest_filter=GlDispatch.RealContextDrawAndReadBack"}, env,
                                      folder.path(), log);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string text = read_text(log);
        ASSERT_TRUE(WIFEXITED(status)) << text;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << text;
        EXPECT_NE(text.find(c.result), std::string::npos) << text;
        EXPECT_EQ(count_of(text, "the display is missing: no X display (DISPLAY unset)"), 1) << text;
    }
}

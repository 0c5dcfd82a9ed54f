// The program-information object of the real program under an Xvfb of its
// own: started by a path relative to its working folder, the program's
// exe_path row, read by the main script, is the executable's full path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(ProgramInfoEndToEnd, TheExePathIsTheFullPathWhateverTheProgramWasCalled)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run;
    ASSERT_TRUE(run.ok());
    run.set_script("if not told then\n"
                   "  told = true\n"
                   "  local info = qvk.obj.get_from_top_by_class('info')\n"
                   "  qvk.print('E2E exe_path [' .. tostring(info and param.get(info, 'exe_path')) .. ']')\n"
                   "  qvk.os.exit(false, false)\n"
                   "end\n");
    // Called as the shell would call it from the start folder.
    const std::string called = std::filesystem::relative(binary(), run.start()).string();
    ASSERT_FALSE(called.empty());
    ASSERT_NE(called[0], '/');
    child_process program({called}, run.start(), run.log(), server.name());
    ASSERT_TRUE(program.wait(90)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(run.log()));

    const std::string log = read_text(run.log());
    const std::string mark = "E2E exe_path [";
    const size_t at = log.find(mark);
    ASSERT_NE(at, std::string::npos) << tail_of(log);
    const size_t end = log.find(']', at);
    ASSERT_NE(end, std::string::npos) << tail_of(log);
    const std::string exe = log.substr(at + mark.size(), end - at - mark.size());
    EXPECT_EQ(exe, std::filesystem::canonical(binary()).string()) << "called as " << called;
}

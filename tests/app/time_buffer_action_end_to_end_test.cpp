// The numbered action "Time buffer" in the real program, asked by a user
// script: the first use flips the time-buffer master (which starts active)
// off, with the master's own switch line, then says the switch line "Time
// buffer"; the second turns it on again. The writers' switch, the master's
// saved "active" row, stays off throughout. The program quits with status 0.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(TimeBufferActionEndToEnd, TheFirstUseTurnsTheMasterOffWithItsLine)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script("e2e_n = (e2e_n or 0) + 1\n"
                      "local function row() local m = qvk.obj.find_first_by_class_name('time_buffer_master')\n"
                      "  return string.format('%d', param.get(m, 'active')) end\n"
                      "if e2e_n == 3 then qvk.print('E2E first') qvk.do_action(142) qvk.print('E2E row ' .. row()) end\n"
                      "if e2e_n == 5 then qvk.print('E2E second') qvk.do_action(142) qvk.print('E2E row ' .. row()) end\n"
                      "if e2e_n == 8 then qvk.print('E2E done') qvk.os.exit(false, false) end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    const size_t first = log.find("E2E first");
    const size_t second = log.find("E2E second");
    const size_t done = log.find("E2E done");
    ASSERT_NE(first, std::string::npos) << tail_of(log);
    ASSERT_NE(second, std::string::npos) << tail_of(log);
    ASSERT_NE(done, std::string::npos) << tail_of(log);
    const std::string after_first = log.substr(first, second - first);
    const std::string after_second = log.substr(second, done - second);
    EXPECT_EQ(count_of(after_first, "# Switch Time Buffer Master to Off."), 1) << after_first;
    EXPECT_EQ(count_of(after_first, "# Switch Time buffer to Off."), 1) << after_first;
    EXPECT_EQ(count_of(after_second, "# Switch Time Buffer Master to On."), 1) << after_second;
    EXPECT_EQ(count_of(after_second, "# Switch Time buffer to On."), 1) << after_second;
    EXPECT_EQ(count_of(after_first, "E2E row 0"), 1) << after_first;
    EXPECT_EQ(count_of(after_second, "E2E row 0"), 1) << after_second;
}

// The 3D line master of the real program under an Xvfb of its own: the main
// script sets its block counters and its block size, saves the master to a
// file of its own, resets it to its initial values and says what it holds.
// The counters are not in the file and stay through the reset; the block
// size is in the file and back at its initial value after the reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(LineMasterEndToEnd, AResetLeavesTheBlockCountersAndTheirFileLacksThem)
{
    QVK_E2E_OPEN(server, run);
    const std::string saved = run.path() + "/master_saved";
    run.set_script("if not told then\n"
                   "  told = true\n"
                   "  local m = qvk.obj.get_from_top_by_class('bdd_line_3d_master')\n"
                   "  local names = {'blk_nb_out', 'blk_nb_in', 'blk_nb_in_processed', 'blk_nb_in_error'}\n"
                   "  for i, name in ipairs(names) do param.set(m, name, 10 + i) end\n"
                   "  param.set(m, 'net_out_blk_size_max', 4096)\n"
                   "  qvk.obj.save(m, '" + saved + "')\n"
                   "  qvk.obj.clear_param(m)\n"
                   "  local t = {}\n"
                   "  for _, name in ipairs(names) do t[#t + 1] = tostring(param.get(m, name)) end\n"
                   "  qvk.print('E2E counters ' .. table.concat(t, ' ') .. ' size ' ..\n"
                   "            tostring(param.get(m, 'net_out_blk_size_max')))\n"
                   "  qvk.os.exit(false, false)\n"
                   "end\n");
    child_process program({binary()}, run.start(), run.log(), server.name());
    ASSERT_TRUE(program.wait(90)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(run.log()));

    const std::string log = read_text(run.log());
    EXPECT_NE(log.find("E2E counters 11 12 13 14 size 32768\n"), std::string::npos) << tail_of(log);
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(run.path()))
        if (entry.path().filename().string().rfind("master_saved", 0) == 0)
            text += read_text(entry.path().string());
    ASSERT_NE(text.find("\tnet_out_blk_size_max = 4096 ;"), std::string::npos) << tail_of(log) << text;
    for (const char* name : {"blk_nb_out", "blk_nb_in", "blk_nb_in_processed", "blk_nb_in_error"})
        EXPECT_EQ(text.find(std::string("\t") + name + " ="), std::string::npos) << name << "\n" << text;
}

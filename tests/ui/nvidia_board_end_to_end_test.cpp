// The real program with a stand-in NV-CONTROL client library on its library
// path: a script makes the NVIDIA board object, which finds no NVCPL.dll
// (its line) and reads the board through NV-CONTROL into its rows; with an X
// server without the extension it says so in one line and stays empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct board_case {
    const char* name;
    const char* fake_mode;  // QVK_FAKE_NVCTRL
    std::vector<const char*> lines;
};

void run_case(const board_case& c, xvfb_server& server)
{
    SCOPED_TRACE(c.name);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string log = folder.log();
    folder.set_script("frames = (frames or 0) + 1\n"
                      "if frames == 5 then\n"
                      "  local o = qvk.obj.create_by_cid(\"nvidia_cpl\")\n"
                      "  qvk.print(\"E2E board [\" .. tostring(param.get(o, \"Processor\")) .. \"] [\" ..\n"
                      "            tostring(param.get(o, \"ForceWare\")) .. \"] [\" .. tostring(param.get(o, \"Bus\")) ..\n"
                      "            \"] [\" .. tostring(param.get(o, \"Memory\")) .. \"] aa \" ..\n"
                      "            tostring(param.get(o, \"Antialiasing\")))\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "end\n");
    const std::vector<std::string> env =
        environment_edited(program_environment(server.name()), {"LD_LIBRARY_PATH", "QVK_FAKE_NVCTRL"},
                           {"LD_LIBRARY_PATH=" + std::string(QVK_BINARY_DIR) + "/fake_xnvctrl",
                            std::string("QVK_FAKE_NVCTRL=") + c.fake_mode});
    child_process quorvel({binary()}, folder.start(), log, env);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                               << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    for (const char* line : c.lines)
        EXPECT_EQ(count_of(text, line), 1) << line << "\n" << tail_of(text);
}

}  // namespace

TEST(NvidiaBoardEndToEnd, TheBoardIsReadThroughNvControl)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const board_case cases[] = {
        {"an NVIDIA X screen", "",
         {"# NVIDIA CPL Unable to load NVCPL.dll.", "# NVIDIA CPL Display Adapter : Quadro Stand-In 4000",
          "# LUA : E2E board [Quadro Stand-In 4000] [525.85.05] [PCI Express 16X] [8192 MB] aa 3"}},
        {"no extension", "none",
         {"# NVIDIA CPL Unable to load NVCPL.dll.",
          "# NVIDIA CPL NV-CONTROL : no NVIDIA X screen (the X server has no NV-CONTROL extension)",
          "# LUA : E2E board [] [] [] [] aa 9"}},
    };
    for (const board_case& c : cases)
        run_case(c, server);
}

// The real program with a stand-in NV-CONTROL client library on its library
// path: the main script makes the NVIDIA board object as docs/devices.md
// shows (the lines of fixtures/nvidia_board.lua), which finds no NVCPL.dll
// (its line) and reads the board through NV-CONTROL into its rows (the GPU
// count, the SLI group from the X screen's SLI mode and the GPUs that drive
// it; a frame queue it cannot read), and its displays into its two
// screen objects (the vendor from each display's EDID); the script's
// sharpening reaches the display, and the display's own value goes back
// when the program ends.
// With an X server without the extension it says so in one line, stays
// empty and sends nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/case_folder.h"
#include "common/edid_output.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// An EDID block whose maker bytes (8 and 9) are the two given, the
// checksum made again.
std::string edid_hex_with_maker(unsigned char high, unsigned char low)
{
    std::vector<unsigned char> e = qvk_test::edid_block("Stand-In", 7);
    e[8] = high;
    e[9] = low;
    unsigned int sum = 0;
    for (size_t i = 0; i < 127; i++)
        sum += e[i];
    e[127] = static_cast<unsigned char>((256 - sum % 256) % 256);
    return qvk_test::edid_hex(e);
}

struct board_case {
    const char* name;
    const char* fake_mode;  // QVK_FAKE_NVCTRL
    const char* sli;        // QVK_FAKE_NVCTRL_SLI: the X screen's SLI mode ("": the stand-in's own)
    std::vector<const char*> lines;
    const char* sent;  // what the stand-in was asked to set
};

void run_case(const board_case& c, xvfb_server& server)
{
    SCOPED_TRACE(c.name);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string log = folder.log();
    const qvk_test::case_folder stand_in;
    const std::string sets = stand_in.at("nvctrl.log");
    const std::string recipe = read_text(std::string(QVK_SOURCE_DIR) + "/tests/ui/fixtures/nvidia_board.lua");
    ASSERT_FALSE(recipe.empty());
    folder.set_script(recipe +
                      "frames = (frames or 0) + 1\n"
                      "if frames == 5 then\n"
                      "  local o = nvidia_board\n"
                      "  qvk.print(\"E2E board [\" .. tostring(param.get(o, \"Processor\")) .. \"] [\" ..\n"
                      "            tostring(param.get(o, \"ForceWare\")) .. \"] [\" .. tostring(param.get(o, \"Bus\")) ..\n"
                      "            \"] [\" .. tostring(param.get(o, \"Memory\")) .. \"] aa \" ..\n"
                      "            tostring(param.get(o, \"Antialiasing\")) .. \" gpus \" ..\n"
                      "            tostring(param.get(o, \"Nb_GPU\")) .. \" queue \" ..\n"
                      "            tostring(param.get(o, \"frames_buffered_nb\")) .. \" sli \" ..\n"
                      "            tostring(param.get(o, \"Enabled\")) .. \" \" .. tostring(param.get(o, \"SLI_Mode\")) ..\n"
                      "            \" in \" .. tostring(param.get(o, \"Nb_GPU_in_SLI\")))\n"
                      "  local pref = qvk.obj.get_from_top_by_class(\"pref\")\n"
                      "  local linked = param.get_obj_attached(param.get_ref(pref, \"NvidiaCpl->\"))\n"
                      "  qvk.print(\"E2E linked \" .. tostring(linked == o))\n"
                      "  param.set(o, \"active\", true)\n"
                      "  for i = 0, 1 do\n"
                      "    local s = param.get_obj_attached(param.get_ref(o, \"Screen_\" .. i .. \"->\"))\n"
                      "    if s then\n"
                      "      qvk.print(string.format(\"E2E screen %d [%s] [%s] [%s] nb %d type %d [%s] %.3f Hz\", i,\n"
                      "        param.get(s, \"Display_Name\"), param.get(s, \"Display_Vendor\"),\n"
                      "        param.get(s, \"Display_Model\"),\n"
                      "        param.get(s, \"Display_Nb\"), param.get(s, \"Display_Type\"),\n"
                      "        param.get(s, \"Resolution\"), param.get(s, \"Frequency\")))\n"
                      "    else\n"
                      "      qvk.print(\"E2E screen \" .. i .. \" none\")\n"
                      "    end\n"
                      "  end\n"
                      "  local s = param.get_obj_attached(param.get_ref(o, \"Screen_0->\"))\n"
                      "  if s then param.set(s, \"Image_Sharpening\", 0.75) end\n"
                      "end\n"
                      "if frames == 12 then qvk.os.quit(false, false, false, false) end\n");
    const std::vector<std::string> env =
        environment_edited(program_environment(server.name()),
                           {"LD_LIBRARY_PATH", "QVK_FAKE_NVCTRL", "QVK_FAKE_NVCTRL_SLI", "QVK_FAKE_NVCTRL_LOG",
                            "QVK_FAKE_NVCTRL_EDID_1", "QVK_FAKE_NVCTRL_EDID_3"},
                           {"LD_LIBRARY_PATH=" + std::string(QVK_BINARY_DIR) + "/fake_xnvctrl",
                            std::string("QVK_FAKE_NVCTRL=") + c.fake_mode,
                            std::string("QVK_FAKE_NVCTRL_SLI=") + c.sli, "QVK_FAKE_NVCTRL_LOG=" + sets,
                            // Makers "SAM" (19, 1, 13) and "DEL" (4, 5, 12) in 5-bit letters.
                            "QVK_FAKE_NVCTRL_EDID_1=" + edid_hex_with_maker(0x4C, 0x2D),
                            "QVK_FAKE_NVCTRL_EDID_3=" + edid_hex_with_maker(0x10, 0xAC)});
    child_process quorvel({binary()}, folder.start(), log, env);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                               << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    for (const char* line : c.lines)
        EXPECT_EQ(count_of(text, line), 1) << line << "\n" << tail_of(text);
    EXPECT_EQ(read_text(sets), c.sent);
}

}  // namespace

TEST(NvidiaBoardEndToEnd, TheBoardIsReadThroughNvControl)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // 0.75 of 0 to 31 for the first display's sharpening; then the set-up
    // values when the program ends.
    const char* const sharpened = "set_target 8 1 52 23\nset_target 8 1 52 8\nset_target 8 3 52 0\n";
    const board_case cases[] = {
        {"an NVIDIA X screen, SLI in AFR on its two GPUs", "", "",
         {"# NVIDIA CPL Unable to load NVCPL.dll.", "# NVIDIA CPL Display Adapter : Quadro Stand-In 4000",
          "# NVIDIA CPL Number of GPUs in SLI mode : 2.", "# NVIDIA CPL SLI rendering mode : SLI is in AFR mode.",
          "# LUA : E2E board [Quadro Stand-In 4000] [525.85.05] [PCI Express 16X] [8192 MB] aa 3 gpus 2 queue -1 "
          "sli 1 2 in 2",
          "# NVIDIA CPL Screen 1 moniker : DPY-1", "# NVIDIA CPL Screen 3 moniker : DPY-3", "# LUA : E2E linked true",
          "# LUA : E2E screen 0 [DP-0] [SAM] [Stand-In Monitor 27] nb 1 type 2 [2560x1440] 143.998 Hz",
          "# LUA : E2E screen 1 [HDMI-0] [DEL] [Stand-In TV] nb 3 type 4 [1920x1080] 60.000 Hz"},
         sharpened},
        {"SLI off: one GPU drives the X screen", "", "FALSE",
         {"# NVIDIA CPL Number of GPUs in SLI mode : 0.", "# NVIDIA CPL SLI rendering mode : SLI is not enabled.",
          "# LUA : E2E board [Quadro Stand-In 4000] [525.85.05] [PCI Express 16X] [8192 MB] aa 3 gpus 2 queue -1 "
          "sli 0 1 in 0"},
         sharpened},
        {"SLI in SFR", "", "SFR",
         {"# NVIDIA CPL SLI rendering mode : SLI is in SFR mode.",
          "# LUA : E2E board [Quadro Stand-In 4000] [525.85.05] [PCI Express 16X] [8192 MB] aa 3 gpus 2 queue -1 "
          "sli 1 3 in 2"},
         sharpened},
        {"an SLI mode the row has no name for", "", "Mosaic",
         {"# NVIDIA CPL SLI rendering mode : SLI is in Mosaic mode.",
          "# LUA : E2E board [Quadro Stand-In 4000] [525.85.05] [PCI Express 16X] [8192 MB] aa 3 gpus 2 queue -1 "
          "sli 1 4 in 2"},
         sharpened},
        {"no extension", "none", "",
         {"# NVIDIA CPL Unable to load NVCPL.dll.",
          "# NVIDIA CPL NV-CONTROL : no NVIDIA X screen (the X server has no NV-CONTROL extension)",
          "# LUA : E2E board [] [] [] [] aa 9 gpus 0 queue 0 sli 0 1 in 0", "# LUA : E2E linked false",
          "# LUA : E2E screen 0 none", "# LUA : E2E screen 1 none"},
         ""},
    };
    for (const board_case& c : cases)
        run_case(c, server);
}

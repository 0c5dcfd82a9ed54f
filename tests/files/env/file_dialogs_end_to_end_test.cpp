// The real program under its own X server: a script's open dialog, run by a
// dialog program of the test's own, says the name it gives: the chosen one,
// and for a cancelled dialog none.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;
namespace fs = std::filesystem;

TEST(FileDialogsEndToEnd, TheOpenDialogSaysTheNameItGives)
{
    QVK_E2E_OPEN(server, folder);
    // The dialog program: the first dialog chooses a file, the next ones are
    // cancelled.
    const std::string bin = folder.path() + "/bin";
    fs::create_directories(bin);
    const std::string answered = folder.path() + "/answered";
    const std::string picked = folder.path() + "/picked.png";
    write_text(bin + "/zenity", "#!/bin/sh\n"
                                "if [ -e '" + answered + "' ]; then exit 1; fi\n"
                                ": > '" + answered + "'\n"
                                "echo '" + picked + "'\n");
    chmod((bin + "/zenity").c_str(), 0755);
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    folder.set_script("if not e2e_done then e2e_done = true\n"
                      "  local first = qvk.file.do_dialog_open(\"start.png\")\n"
                      "  qvk.print(\"E2E first \" .. tostring(first))\n"
                      "  local second = qvk.file.do_dialog_open(\"start.png\")\n"
                      "  qvk.print(\"E2E second \" .. tostring(second))\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    const int code = run_to_end({binary()}, folder.start(), folder.log(), server.name(), 60);
    setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(code, 0) << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(lines_with(log, "E2E first " + picked), 1) << tail_of(log);
    EXPECT_EQ(lines_with(log, "E2E second nil"), 1) << tail_of(log);
    EXPECT_EQ(lines_with(log, "Open dialog Filename is " + picked), 1) << tail_of(log);
    EXPECT_EQ(lines_with(log, "Open dialog Filename is"), 2) << tail_of(log);
    // The chosen name's line comes before the script's, the cancelled one's after.
    EXPECT_LT(log.find("Open dialog Filename is " + picked), log.find("E2E first ")) << tail_of(log);
    EXPECT_GT(log.rfind("Open dialog Filename is"), log.find("E2E first ")) << tail_of(log);
}

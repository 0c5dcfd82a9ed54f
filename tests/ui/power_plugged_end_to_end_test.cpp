// The real program: the power master, switched on by a script, reads the
// machine's supplies; its `plugged` row is bit 0 of the line status, so a
// machine that names no mains supply (the status unknown, 255) reads as
// plugged, and one that names some reads whether one is online.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

std::string first_line(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// What this machine's supply folder says of the mains: -1 when it names no
// mains supply, else 1 when one is online, 0 when none is.
int mains_state()
{
    std::error_code ec;
    int state = -1;
    for (const auto& e : std::filesystem::directory_iterator("/sys/class/power_supply", ec)) {
        const std::string type = first_line(e.path() / "type");
        if (type != "Mains" && type != "USB")
            continue;
        if (state < 0)
            state = 0;
        if (first_line(e.path() / "online") == "1")
            state = 1;
    }
    return state;
}

}  // namespace

TEST(PowerPluggedEndToEnd, AnUnknownLineStatusReadsAsMains)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script("e2e_n = (e2e_n or 0) + 1\n"
                      "local m = qvk.obj.find_first_by_class_name('power_master')\n"
                      "if e2e_n == 5 then param.set(m, 'active', 1) end\n"
                      "if e2e_n == 10 then\n"
                      "  qvk.print('E2E plugged ' .. tostring(param.get(m, 'plugged')))\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 180), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    const int mains = mains_state();
    const std::string expected = mains == 0 ? "E2E plugged 0" : "E2E plugged 1";
    EXPECT_EQ(lines_with(log, expected), 1) << "mains state " << mains << "\n" << tail_of(log);
}

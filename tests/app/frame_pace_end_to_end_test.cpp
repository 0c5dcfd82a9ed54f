// The frame pace of an idle show in the real program under Xvfb, a server
// that offers no vertical sync (no swap-control extension): vertical sync is
// asked for by default, and the swaps keep its pace, the display's refresh
// rate (60 Hz, as the server gives none); a show that asks for no vertical
// sync is not held back. The show's main script says its frame rate over
// each two seconds of program time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

const char* const rate_script =
    "pace = pace or { n = 0 }\n"
    "pace.n = pace.n + 1\n"
    "local t = qvk.time.get_time_now()\n"
    "pace.t0 = pace.t0 or t\n"
    "if t - pace.t0 >= 2 then\n"
    "  qvk.print(string.format(\"frame rate %.1f\", pace.n / (t - pace.t0)))\n"
    "  pace.n = 0\n"
    "  pace.t0 = t\n"
    "end\n";

std::vector<double> rates_in(const std::string& log)
{
    std::vector<double> rates;
    static const std::regex line("frame rate ([0-9.]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        rates.push_back(std::atof((*it)[1].str().c_str()));
    return rates;
}

}  // namespace

TEST(FramePaceEndToEnd, AnIdleShowKeepsTheRefreshRateWithoutVerticalSync)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run;
    ASSERT_TRUE(run.ok());
    run.set_script(rate_script);
    child_process program({binary()}, run.start(), run.log(), server.name());
    // The first two-second window holds the start; the next three are read.
    ASSERT_TRUE(log_shows(program, run.log(), "frame rate ", 120, 4)) << tail_of(read_text(run.log()));
    const std::string log = read_text(run.log());
    ASSERT_TRUE(log.find("not found GLX_EXT_swap_control") != std::string::npos)
        << "this server offers vertical sync: nothing to pace";
    const std::vector<double> rates = rates_in(log);
    ASSERT_GE(rates.size(), 4u);
    for (size_t i = 1; i < rates.size(); i++) {
        EXPECT_GT(rates[i], 0.0);
        EXPECT_LE(rates[i], 61.5) << "window " << i << " of two seconds";
    }
}

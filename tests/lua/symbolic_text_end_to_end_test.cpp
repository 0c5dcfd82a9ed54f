// The real program: a script sets a light's symbolic row `type` with texts.
// A value name is taken as it is; a number-text that names no value is
// reported (the row's unknown-name line) and then read as a decimal
// integer, held to the row's range; any other text raises and leaves the
// row as it was.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct text_case {
    const char* text;   // what the script sets
    const char* after;  // the row's value then
    int reports;        // the unknown-name reports it gives (a line and a box each)
};

const text_case text_cases[] = {
    {"7", "2", 1},
    {"1", "1", 1},
    {"nothing", "1", 0},
};

}  // namespace

TEST(SymbolicTextEndToEnd, ANumberTextThatNamesNoValueIsReportedThenRead)
{
    QVK_E2E_OPEN(server, folder);
    std::string script = "e2e_n = (e2e_n or 0) + 1\n"
                         "if e2e_n == 5 then\n"
                         "  local l = qvk.obj.create_by_cid('light')\n";
    for (const text_case& c : text_cases)
        script += std::string("  qvk.print('E2E set ") + c.text + "')\n"
                  "  local ok = pcall(param.set, l, 'type', '" + c.text + "')\n"
                  "  qvk.print('E2E type after " + c.text + ": ' .. tostring(param.get(l, 'type')))\n";
    script += "  qvk.obj.delete(l)\n"
              "  qvk.os.exit(false, false)\n"
              "end\n";
    folder.set_script(script);
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 180), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const text_case& c : text_cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lines_with(log, std::string("E2E type after ") + c.text + ": " + c.after), 1) << tail_of(log);
        const size_t from = log.find(std::string("E2E set ") + c.text + "\n");
        const size_t to = log.find(std::string("E2E type after ") + c.text);
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        const std::string between = log.substr(from, to - from);
        const std::string words = std::string("Param symbolic \"type\" don't recognize ") + c.text + " as value";
        // An error line and its error box.
        EXPECT_EQ(lines_with(between, "!!! ERR-> " + words), 2 * c.reports) << between;
        EXPECT_EQ(lines_with(between, "[box] Error: !!! ERR-> " + words), c.reports) << between;
    }
}

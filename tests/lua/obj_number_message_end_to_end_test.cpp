// The real program: a script asks `qvk.obj.get` for object numbers that
// name no object; the error names the number as the lookup read it, an
// integer (the fraction dropped).
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct number_case {
    const char* given;     // the Lua number the script passes
    const char* message;   // the words its error carries
};

const number_case number_cases[] = {
    {"2000000.5", "can't find object number 2000000"},
    {"3999999.99", "can't find object number 3999999"},
    {"4000000", "can't find object number 4000000"},
};

}  // namespace

TEST(ObjNumberMessageEndToEnd, AMissingObjectNumberIsNamedAsAnInteger)
{
    QVK_E2E_OPEN(server, folder);
    std::string script = "e2e_n = (e2e_n or 0) + 1\n"
                         "if e2e_n == 5 then\n";
    for (const number_case& c : number_cases)
        script += std::string("  local ok, err = pcall(qvk.obj.get, ") + c.given + ")\n"
                  "  qvk.print('E2E get " + c.given + ": ' .. tostring(ok) .. ' ' .. tostring(err))\n";
    script += "  qvk.os.exit(false, false)\n"
              "end\n";
    folder.set_script(script);
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 180), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const number_case& c : number_cases) {
        SCOPED_TRACE(c.given);
        const std::string head = std::string("E2E get ") + c.given + ": false ";
        const size_t at = log.find(head);
        ASSERT_NE(at, std::string::npos) << tail_of(log);
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find(c.message), std::string::npos) << line;
        EXPECT_EQ(line.find(std::string(c.message) + "."), std::string::npos) << "no fraction: " << line;
    }
}

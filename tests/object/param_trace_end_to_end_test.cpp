// The user's "verbose_param" preference in the real program: while it is
// on, an object that creates its parameters says so with its label (here a
// grouping node that the main script makes once the preferences are
// loaded); while it is off, nothing is said. Each case runs its own
// program under its own Xvfb.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct trace_case {
    const char* verbose;  // the preference's value
    bool said;            // the node's creation is said
};

const trace_case trace_cases[] = {{"ON", true}, {"OFF", false}};

}  // namespace

TEST(ParamTraceEndToEnd, ParamVerboseSaysEachObjectThatCreatesItsParameters)
{
    for (const trace_case& c : trace_cases) {
        SCOPED_TRACE(std::string("verbose_param = ") + c.verbose);
        QVK_E2E_OPEN(server, folder);
        write_text(folder.user() + "/default.pref",
                   std::string("pref ( Version 0 )\n\t{\n\tverbose_param = ") + c.verbose + " ;\n\t}\n");
        // At the fifth frame: the preferences are loaded by then.
        folder.set_script("e2e_n = (e2e_n or 0) + 1\n"
                          "if e2e_n == 5 then\n"
                          "  local node = qvk.obj.create_by_cid('node_ui')\n"
                          "  qvk.print('E2E node made: ' .. tostring(node ~= nil))\n"
                          "  qvk.obj.delete(node)\n"
                          "  qvk.os.exit(false, false)\n"
                          "end\n");
        EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 180), 0)
            << tail_of(read_text(folder.log()));
        const std::string log = read_text(folder.log());
        EXPECT_EQ(lines_with(log, "E2E node made: true"), 1) << tail_of(log);
        EXPECT_EQ(lines_with(log, "param_init_with for Node_ui") > 0, c.said) << tail_of(log);
    }
}

// The real program: a user's script makes a boxes module by its name and
// reads the defaults of its boxes' "inside" rows. Box 1's is 0; every other
// box's is its number less one (1 for box 2, 15 for box 16). Under an Xvfb
// of its own; the program ends cleanly.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/module_script.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(BoxesInsideDefaultEndToEnd, EachBoxInsideRowDefaultsToItsNumberLessOne)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_module_script(folder, server.name(), "bdd_boxes",
                                              "for _, b in ipairs({\"01\", \"02\", \"03\", \"09\", \"10\", \"16\"}) do\n"
                                              "  qvk.print(string.format(\"E2E Box%s_inside default %g\", b, param.get_def(m, \"Box\" .. b .. \"_inside\")))\n"
                                              "end\n",
                                              text));
    const struct {
        const char* box;
        const char* def;
    } rows[] = {{"01", "0"}, {"02", "1"}, {"03", "2"}, {"09", "8"}, {"10", "9"}, {"16", "15"}};
    for (const auto& r : rows) {
        const std::string line = std::string("E2E Box") + r.box + "_inside default " + r.def + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << line << tail_of(text);
    }
}

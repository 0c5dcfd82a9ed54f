// The real program: a user's script makes an Image Water module by its name
// and reads its two output rows. A new module shows them empty, the lowest
// at the largest float and the highest at the lowest (their table default
// stays 0); they are read-outs: a script's set is
// refused with the locked row's line and a module saved to a file leaves
// them out, while a row beside them is set and saved. Under an Xvfb of its
// own; the program ends cleanly.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/module_script.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(WaterRowsEndToEnd, OutputRowsStartEmptyAndAreReadOnly)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    const std::string saved = folder.user() + "/water_saved.image_water";
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_module_script(folder, server.name(), "bdd_img_water",
                                              "qvk.print(string.format(\"E2E new %g %g\", param.get(m, \"out_field_min\"), "
                                              "param.get(m, \"out_field_max\")))\n"
                                              "param.set(m, \"out_field_min\", -2.5)\n"
                                              "param.set(m, \"out_field_max\", 3.5)\n"
                                              "param.set(m, \"clamp_min\", -2.5)\n"
                                              "qvk.print(string.format(\"E2E set %g %g\", param.get(m, \"out_field_min\"), "
                                              "param.get(m, \"out_field_max\")))\n"
                                              "qvk.obj.save(m, \"" + saved + "\")\n",
                                              text));
    EXPECT_NE(text.find("E2E new 3.40282e+38 -3.40282e+38\n"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E set 3.40282e+38 -3.40282e+38\n"), std::string::npos) << tail_of(text);
    for (const char* row : {"out_field_min", "out_field_max"})
        EXPECT_EQ(count_of(text, std::string("param ") + row + " is locked, will not change it"), 1) << row;
    const std::string file = read_text(saved);
    EXPECT_EQ(file.find("out_field_m"), std::string::npos) << file;
    EXPECT_NE(file.find("clamp_min = -2.5"), std::string::npos) << file;
}

// The real program with a show whose global trax converts a colour read from
// the application's rows from RGB to HSV and writes its value and minus its
// value into two float rows of the application (the row after them, not a float,
// is left alone); a second trax saves the environment, and the saved
// application file holds the converted values.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

TEST(TraxPointsEndToEnd, ColourConvertedIntoThreeValuesAndSaved)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string log = folder.log();

    // grid_size (0.5, followed by a symbolic row: the point (0.5, 0, 0))
    // feeds global trax 01, which drives global_resolution and
    // global_size_factor (then the symbolic origin) with the value and
    // minus the value; trax 04 triggers the save about 2.5 seconds in.
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo04Out ;\n"
                                      "\tgrid_size = 0.5 TraxGlo01In ;\n"
                                      "\tglobal_resolution = 0.25 TraxGlo01Out ;\n\tglobal_size_factor = 0.25 ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = 3D_CONVERT_RGB_TO_HSV ;\n"
                                          "\tout_selector_0 = Z ;\n\tout_selector_1 = -Z ;\n\t}\n");
    write_text(user + "/default.04.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tOutput = FN_TRIGGER_UP ;\n\tPhase = -2 ;\n\t}\n");

    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    wait_until(quorvel, 60, [&] {
        const std::string app = read_text(user + "/default.app");
        return app.find("global_resolution = 0.25") == std::string::npos && app.find("TraxGlo01Out") != std::string::npos;
    });
    sleep_ms(300);
    ASSERT_TRUE(quorvel.running()) << read_text(log);
    const std::string app = read_text(user + "/default.app");
    // RGB (0.5, 0, 0): hue 0, saturation 1, value 0.5; x takes the value,
    // y minus the value; the symbolic origin keeps its value (not written).
    EXPECT_NEAR(number_of(app, "global_resolution"), 0.5, 1e-5) << app;
    EXPECT_NEAR(number_of(app, "global_size_factor"), -0.5, 1e-5) << app;
    EXPECT_EQ(app.find("\torigin = "), std::string::npos) << app;
    EXPECT_NE(app.find("TraxGlo01In"), std::string::npos) << app;
    EXPECT_EQ(read_text(log).find("This trax type unimplemented"), std::string::npos);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 30)) << read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0);
}

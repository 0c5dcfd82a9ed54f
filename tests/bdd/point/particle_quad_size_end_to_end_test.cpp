// Particles drawn as quads under a multiple node that draws no copies, by
// the real program: the quad takes the node's sizes placed on the node's
// axes ("World" alignment), so with the axis X the quad's width is the
// node's size_axe, with the axis Z its size_u. The group's script adds one
// still particle at the origin; the window is read back for each axis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdd/point/particle_show.h"
#include "common/display_required.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The lit pixels of the window, once it settles, of the show whose layer
// draws one quad under its own multiple node (regular drawing only) with
// the axis `axe` and the sizes u 2, v 0.5, axe 0.5 (times 2); -1 when it
// never settles, with the log's text in `log_text`.
int settled_lit(const std::string& display, const std::string& axe, std::string& log_text)
{
    const auto write = [&](const std::string& user) {
        particle_show::write(user, "\tuse_multiple = Owner ;\n", "\trender_type = Quad ;\n\tnb_max = 1 ;\n",
                             particle_show::adding_script({0}),
                             {{"fx_a.multiple", "multiple ( Version 0 )\n\t{\n\trender = Regular ;\n"
                                                "\talignment = \"World\" ;\n\taxe = " + axe + " ;\n\tsize_u = 2 ;\n"
                                                "\tsize_v = 0.5 ;\n\tsize_axe = 0.5 ;\n\tsize_factor = 2 ;\n\t}\n"}});
    };
    const particle_show::settled_run run = particle_show::settled_window(
        display, write, "E2E particles added",
        [](const std::vector<unsigned long>& image) { return particle_show::lit_pixels(image) > 20; });
    log_text = run.log;
    return run.window.empty() ? -1 : particle_show::lit_pixels(run.window);
}

TEST(ParticleQuadSizeEndToEnd, QuadsTakeTheNodesSizesOnItsAxes)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    std::string z_log, x_log;
    const int along_z = settled_lit(server.name(), "Z", z_log);
    ASSERT_GT(along_z, 0) << "the quad, axis Z\n" << tail_of(z_log);
    const int along_x = settled_lit(server.name(), "X", x_log);
    ASSERT_GT(along_x, 0) << "the quad, axis X\n" << tail_of(x_log);
    // Axis Z: width from size_u (2); axis X: from size_axe (0.5), the
    // height from size_v in both: a quarter of the quad's pixels.
    EXPECT_LT(along_x * 2, along_z) << "axis X " << along_x << " pixels, axis Z " << along_z;
}

}  // namespace

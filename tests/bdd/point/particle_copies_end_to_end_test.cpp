// Particles drawn as copies of the layer's multiple node, by the real
// program: the group's script adds three still particles at x = -1.5, 0
// and 1.5, each drawn as a cone, the node's instance (the middle one points
// at the eye with the alignment "World"). With the node's alignment
// "Billboard" every copy is turned toward the eye, so the window differs
// from the same show with the alignment "World".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdd/point/particle_show.h"
#include "common/display_required.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The run of the show whose layer draws only the copies of its own
// multiple node, as cones with `alignment`.
particle_show::settled_run copies_run(const std::string& display, const std::string& alignment)
{
    const auto write = [&](const std::string& user) {
        particle_show::write(user, "\tuse_multiple = Owner ;\n", "\tnb_max = 3 ;\n",
                             particle_show::adding_script({-1.5, 0, 1.5}),
                             {{"fx_a.multiple", "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CONE ;\n"
                                                "\talignment = \"" + alignment + "\" ;\n\t}\n"}});
    };
    return particle_show::settled_window(display, write, "E2E particles added", [](const std::vector<unsigned long>& image) {
        return particle_show::lit_pixels(image) > 2000;
    });
}

TEST(ParticleCopiesEndToEnd, BillboardCopiesTurnTowardTheEye)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const particle_show::settled_run world_run = copies_run(server.name(), "World");
    const std::vector<unsigned long>& world = world_run.window;
    ASSERT_FALSE(world.empty()) << "the copies, World\n" << tail_of(world_run.log);
    const particle_show::settled_run billboard_run = copies_run(server.name(), "Billboard");
    const std::vector<unsigned long>& billboard = billboard_run.window;
    ASSERT_FALSE(billboard.empty()) << "the copies, Billboard\n" << tail_of(billboard_run.log);
    ASSERT_EQ(world.size(), billboard.size());
    int apart = 0;
    for (size_t i = 0; i < world.size(); i++)
        apart += world[i] != billboard[i] ? 1 : 0;
    EXPECT_GT(apart, 200) << "the copies turned toward the eye change the picture";
}

}  // namespace

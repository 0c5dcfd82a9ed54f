// Particles drawn as copies of the layer's multiple node, by the real
// program: the group's script adds three still particles at x = -1.5, 0
// and 1.5, each drawn as a cone, the node's instance (the middle one points
// at the eye with the alignment "World"). With the node's alignment
// "Billboard" every copy is turned toward the eye, so the window differs
// from the same show with the alignment "World".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const SCRIPT = R"LUA(
local part = qvk.obj.get_from_top_by_class_no_error("bdd_particle")
if part == nil or ADDED then return end
ADDED = true
qvk.bdd.add_particle_at(part, -1.5, 0, 0)
qvk.bdd.add_particle_at(part, 0, 0, 0)
qvk.bdd.add_particle_at(part, 1.5, 0, 0)
qvk.print("E2E particles added")
)LUA";

// The show: one group whose layer holds the particle module and its own
// multiple node, drawing only the copies as cones with `alignment`.
void write_show(const std::string& user, const std::string& alignment)
{
    const std::string grp = user + "/shows/show1/grpA";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(grp + "/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(grp + "/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                    "\tbdd = \"bdd_particle\" ;\n\tuse_multiple = Owner ;\n\t}\n");
    write_text(grp + "/fx_a.multiple", "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CONE ;\n"
                                       "\talignment = \"" + alignment + "\" ;\n\t}\n");
    // Still particles that live long and are made only when asked.
    write_text(grp + "/fx_a.part",
               "bdd_particle ( Version 0 )\n\t{\n\tnb_max = 3 ;\n\tnb_min = 0 ;\n\tnb_by_sec = 0 ;\n"
               "\tflow_continuous = ON ;\n\tlife_time = 1000 ;\n\tlife_time_jitter = 0 ;\n"
               "\temission_speed_factor = 0 ;\n\tjitter_speed_abs = 0 ;\n\tjitter_factor_u = 0 ;\n"
               "\tjitter_factor_v = 0 ;\n\tjitter_factor_axe = 0 ;\n\trender_size_life = OFF ;\n\t}\n");
    write_text(grp + "/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/copies.lua\" ;\n\t}\n");
    write_text(user + "/copies.lua", SCRIPT);
}

// Lit pixels of a picture.
int lit_pixels(const std::vector<unsigned long>& image)
{
    int n = 0;
    for (unsigned long p : image)
        n += (p & 0xFFFFFF) != 0 ? 1 : 0;
    return n;
}

// The window once the particles are added and two pictures in a row agree
// (empty when it never settles).
std::vector<unsigned long> settled_window(const std::string& display, const std::string& alignment, std::string& log_text)
{
    start_copy folder;
    if (!folder.ok())
        return {};
    write_show(folder.user(), alignment);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    display_connection x(display);
    std::vector<unsigned long> last, now;
    const bool settled = quorvel.started() && log_shows(quorvel, log, "E2E particles added", 90) &&
                         wait_until(quorvel, 30, [&] {
                             int w = 0, h = 0;
                             const Window win = x.find_program_window();
                             now = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
                             const bool same = !now.empty() && now == last && lit_pixels(now) > 2000;
                             last = now;
                             return same;
                         }, 300);
    double_escape_until_end(quorvel, display, 30);
    log_text = read_text(log);
    return settled ? now : std::vector<unsigned long>();
}

TEST(ParticleCopiesEndToEnd, BillboardCopiesTurnTowardTheEye)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    std::string world_log, billboard_log;
    const std::vector<unsigned long> world = settled_window(server.name(), "World", world_log);
    ASSERT_FALSE(world.empty()) << "the copies, World\n" << tail_of(world_log);
    const std::vector<unsigned long> billboard = settled_window(server.name(), "Billboard", billboard_log);
    ASSERT_FALSE(billboard.empty()) << "the copies, Billboard\n" << tail_of(billboard_log);
    ASSERT_EQ(world.size(), billboard.size());
    int apart = 0;
    for (size_t i = 0; i < world.size(); i++)
        apart += world[i] != billboard[i] ? 1 : 0;
    EXPECT_GT(apart, 200) << "the copies turned toward the eye change the picture";
}

}  // namespace

// Particles drawn as quads under a multiple node that draws no copies, by
// the real program: the quad takes the node's sizes placed on the node's
// axes ("World" alignment), so with the axis X the quad's width is the
// node's size_axe, with the axis Z its size_u. The group's script adds one
// still particle at the origin; the window is read back for each axis.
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
qvk.bdd.add_particle_at(part, 0, 0, 0)
qvk.print("E2E particle added")
)LUA";

// The show: one group whose layer holds the particle module drawing quads
// and its own multiple node, regular drawing only, with the axis `axe` and
// the sizes u 2, v 0.5, axe 0.5 (times 2).
void write_show(const std::string& user, const std::string& axe)
{
    const std::string grp = user + "/shows/show1/grpA";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(grp + "/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(grp + "/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                    "\tbdd = \"bdd_particle\" ;\n\tuse_multiple = Owner ;\n\t}\n");
    write_text(grp + "/fx_a.multiple", "multiple ( Version 0 )\n\t{\n\trender = Regular ;\n\talignment = \"World\" ;\n"
                                       "\taxe = " + axe + " ;\n\tsize_u = 2 ;\n\tsize_v = 0.5 ;\n\tsize_axe = 0.5 ;\n"
                                       "\tsize_factor = 2 ;\n\t}\n");
    // A still particle that lives long and is made only when asked.
    write_text(grp + "/fx_a.part",
               "bdd_particle ( Version 0 )\n\t{\n\trender_type = Quad ;\n\tnb_max = 1 ;\n\tnb_min = 0 ;\n"
               "\tnb_by_sec = 0 ;\n\tflow_continuous = ON ;\n\tlife_time = 1000 ;\n\tlife_time_jitter = 0 ;\n"
               "\temission_speed_factor = 0 ;\n\tjitter_speed_abs = 0 ;\n\tjitter_factor_u = 0 ;\n"
               "\tjitter_factor_v = 0 ;\n\tjitter_factor_axe = 0 ;\n\trender_size_life = OFF ;\n\t}\n");
    write_text(grp + "/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/quad.lua\" ;\n\t}\n");
    write_text(user + "/quad.lua", SCRIPT);
}

// Lit pixels of a picture.
int lit_pixels(const std::vector<unsigned long>& image)
{
    int n = 0;
    for (unsigned long p : image)
        n += (p & 0xFFFFFF) != 0 ? 1 : 0;
    return n;
}

// The lit pixels of the window once the particle is added and two pictures
// in a row agree (-1 when it never settles).
int settled_lit(const std::string& display, const std::string& axe, std::string& log_text)
{
    start_copy folder;
    if (!folder.ok())
        return -1;
    write_show(folder.user(), axe);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    display_connection x(display);
    std::vector<unsigned long> last, now;
    const bool settled = quorvel.started() && log_shows(quorvel, log, "E2E particle added", 90) &&
                         wait_until(quorvel, 30, [&] {
                             int w = 0, h = 0;
                             const Window win = x.find_program_window();
                             now = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
                             const bool same = !now.empty() && now == last && lit_pixels(now) > 20;
                             last = now;
                             return same;
                         }, 300);
    double_escape_until_end(quorvel, display, 30);
    log_text = read_text(log);
    return settled ? lit_pixels(now) : -1;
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

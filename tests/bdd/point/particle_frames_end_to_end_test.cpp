// Particles drawn as quads textured by the layer's texture animation, one
// frame a particle, by the real program: the group's script reads a blue
// picture into bank image 1 and a red one into bank image 2, then adds one
// still particle. The animation (frames 1 to 2, phase 0.5, no time run)
// uploads its own frame, 1, itself; the particle's frame is 2 (a step of a
// whole cycle a particle id leaves the phase's frame to every particle),
// which only the particle's drawing uploads: the window shows a red quad.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// A 4 x 4 uncompressed 32-bit TGA of one colour.
void write_tga(const std::string& path, unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 0x28};
    for (int i = 0; i < 16; i++)
        bytes.insert(bytes.end(), {b, g, r, 255});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The show: one group whose layer draws the particle module as quads,
// textured (its own mapping node in 2D and texturing node) from bank image
// 1, with its own texture animation running per element.
void write_show(const std::string& user)
{
    const std::string grp = user + "/shows/show1/grpA";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(grp + "/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(grp + "/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                    "\tbdd = \"bdd_particle\" ;\n\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n"
                                    "\tuse_tex_anim = Owner ;\n\tbind_2d = 1 ;\n\t}\n");
    write_text(grp + "/fx_a.map", "mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n\t}\n");
    write_text(grp + "/fx_a.anim", "tex_anim ( Version 0 )\n\t{\n\ttime_active = ON ;\n\tstart = 1 ;\n\tstop = 2 ;\n"
                                   "\tfrequency = 0 ;\n\tphase_offset = 0.5 ;\n\tseveral_active = ON ;\n"
                                   "\tseveral_step = 2 ;\n\t}\n");
    // A still particle that lives long and is made only when asked.
    write_text(grp + "/fx_a.part",
               "bdd_particle ( Version 0 )\n\t{\n\trender_type = Quad ;\n\tnb_max = 1 ;\n\tnb_min = 0 ;\n"
               "\tnb_by_sec = 0 ;\n\tflow_continuous = ON ;\n\tlife_time = 1000 ;\n\tlife_time_jitter = 0 ;\n"
               "\temission_speed_factor = 0 ;\n\tjitter_speed_abs = 0 ;\n\tjitter_factor_u = 0 ;\n"
               "\tjitter_factor_v = 0 ;\n\tjitter_factor_axe = 0 ;\n\trender_size_life = OFF ;\n\t}\n");
    write_text(grp + "/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/frames.lua\" ;\n\t}\n");
    write_tga(user + "/blue.tga", 0, 0, 255);
    write_tga(user + "/red.tga", 255, 0, 0);
    write_text(user + "/frames.lua",
               "local part = qvk.obj.get_from_top_by_class_no_error(\"bdd_particle\")\n"
               "if part == nil or ADDED then return end\n"
               "ADDED = true\n"
               "local blue = qvk.img.read(1, \"" + user + "/blue.tga\")\n"
               "local red = qvk.img.read(2, \"" + user + "/red.tga\")\n"
               "qvk.bdd.add_particle_at(part, 0, 0, 0)\n"
               "qvk.print(\"E2E particle added \" .. tostring(blue) .. \" \" .. tostring(red))\n");
}

// Pixels of a picture near a colour.
int pixels_of(const std::vector<unsigned long>& image, unsigned long r, unsigned long g, unsigned long b)
{
    int n = 0;
    for (unsigned long p : image) {
        const long dr = static_cast<long>((p >> 16) & 255) - static_cast<long>(r);
        const long dg = static_cast<long>((p >> 8) & 255) - static_cast<long>(g);
        const long db = static_cast<long>(p & 255) - static_cast<long>(b);
        n += dr * dr + dg * dg + db * db < 60 * 60 ? 1 : 0;
    }
    return n;
}

TEST(ParticleFramesEndToEnd, EachParticleShowsItsFramesPictureUploaded)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    write_show(folder.user());
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    display_connection x(server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E particle added true true", 90)) << tail_of(read_text(log));
    // The red quad of frame 2, once two pictures in a row agree.
    std::vector<unsigned long> last, now;
    const bool red = wait_until(quorvel, 30, [&] {
        int w = 0, h = 0;
        const Window win = x.find_program_window();
        now = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
        const bool same = !now.empty() && now == last && pixels_of(now, 255, 0, 0) > 20;
        last = now;
        return same;
    }, 300);
    const int reds = pixels_of(now, 255, 0, 0), blues = pixels_of(now, 0, 0, 255), whites = pixels_of(now, 255, 255, 255);
    double_escape_until_end(quorvel, server.name(), 30);
    EXPECT_TRUE(red) << "red " << reds << ", blue " << blues << ", white " << whites << "\n" << tail_of(read_text(log));
    EXPECT_EQ(blues, 0);
}

}  // namespace

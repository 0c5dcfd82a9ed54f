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

#include "bdd/point/particle_show.h"
#include "common/display_required.h"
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

// Pixels of a picture near a colour.
int pixels_of(const std::vector<unsigned long>& image, long r, long g, long b)
{
    int n = 0;
    for (unsigned long p : image) {
        const long dr = static_cast<long>((p >> 16) & 255) - r;
        const long dg = static_cast<long>((p >> 8) & 255) - g;
        const long db = static_cast<long>(p & 255) - b;
        n += dr * dr + dg * dg + db * db < 60 * 60 ? 1 : 0;
    }
    return n;
}

// The show: the layer draws one quad, textured (its own mapping node in 2D
// and texturing node) from bank image 1, with its own texture animation
// running per element.
void write_show(const std::string& user)
{
    write_tga(user + "/blue.tga", 0, 0, 255);
    write_tga(user + "/red.tga", 255, 0, 0);
    particle_show::write(
        user, "\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n\tuse_tex_anim = Owner ;\n\tbind_2d = 1 ;\n",
        "\trender_type = Quad ;\n\tnb_max = 1 ;\n",
        particle_show::adding_script({0},
                                     "local blue = qvk.img.read(1, \"" + user + "/blue.tga\")\n"
                                     "local red = qvk.img.read(2, \"" + user + "/red.tga\")\n",
                                     "\" \" .. tostring(blue) .. \" \" .. tostring(red)"),
        {{"fx_a.map", "mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n\t}\n"},
         {"fx_a.anim", "tex_anim ( Version 0 )\n\t{\n\ttime_active = ON ;\n\tstart = 1 ;\n\tstop = 2 ;\n"
                       "\tfrequency = 0 ;\n\tphase_offset = 0.5 ;\n\tseveral_active = ON ;\n\tseveral_step = 2 ;\n\t}\n"}});
}

TEST(ParticleFramesEndToEnd, EachParticleShowsItsFramesPictureUploaded)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const particle_show::settled_run run = particle_show::settled_window(
        server.name(), write_show, "E2E particles added true true",
        [](const std::vector<unsigned long>& image) { return pixels_of(image, 255, 0, 0) > 20; });
    ASSERT_FALSE(run.window.empty()) << "the red quad of frame 2 never showed\n" << tail_of(run.log);
    EXPECT_EQ(pixels_of(run.window, 0, 0, 255), 0) << "frame 1's blue";
}

}  // namespace

// The real program with a show of two particle modules: layer A a GPU
// particle module whose compute program (compute slot 0 of the layer's
// shading node) moves its particles and whose render program draws each as
// a small square read from the storage buffers; layer B an OpenCL particle
// module whose kernel file moves its points (on the CPU platform, copied
// into GL through the host). The window changes frame after frame, and
// saving the kernel file while the program runs builds it again.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

const char* const MOVE_COMPUTE =
    "#version 430\n"
    "layout(local_size_x = 1) in;\n"
    "struct Particle { vec4 pos; vec4 vel; vec4 pos_b; float d1, d2, d3, d4; vec4 accel; vec4 pos_c;\n"
    "  float mass, radius, life, life_over_one; };\n"
    "layout(std430, binding = 0) buffer particle_block { Particle p[]; };\n"
    "layout(std430, binding = 4) buffer rw0_block { vec4 rw0[]; };\n"
    "void main() {\n"
    "  uint i = gl_GlobalInvocationID.x;\n"
    "  p[i].pos.xy = fract(p[i].pos.xy + 0.5 + p[i].vel.xy * 0.02) - 0.5;\n"
    "  rw0[i] = p[i].pos;\n"
    "}\n";
// Six vertices a particle: a square 0.06 across around its position.
const char* const SQUARE_VERTEX =
    "#version 430 compatibility\n"
    "layout(std430, binding = 0) buffer rw0_block { vec4 rw0[]; };\n"
    "void main() {\n"
    "  int i = gl_VertexID / 6, c = gl_VertexID % 6;\n"
    "  vec2 corner[6] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(-1, 1), vec2(1, 1));\n"
    "  gl_Position = vec4(rw0[i].xy * 1.6 + corner[c] * 0.03, 0.0, 1.0);\n"
    "}\n";
const char* const WHITE_FRAGMENT =
    "#version 430 compatibility\n"
    "void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }\n";

std::string kernel_text(const char* step)
{
    return std::string(
               "__kernel void move(__global Particle* p, __global float4* pts, __global float4* col,\n"
               "                   __global float4* nor, __global float4* att, kernel_param qvk)\n"
               "{\n"
               "  uint i = get_global_id(0);\n"
               "  p[i].pos.x = p[i].pos.x + ") +
           step + ";\n  if (p[i].pos.x > 0.5f) p[i].pos.x -= 1.0f;\n  pts[i] = p[i].pos;\n}\n";
}

int lit(const std::vector<unsigned long>& pixels)
{
    int n = 0;
    for (unsigned long p : pixels)
        n += (p & 0xFFFFFF) != 0 ? 1 : 0;
    return n;
}

TEST(ParticlesEndToEnd, GpuAndOpenclParticlesMoveFrameAfterFrame)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string grp = user + "/shows/show1/grpA";
    const std::string kernel = user + "/kernels/move.cl";
    write_text(kernel, kernel_text("0.01f"));
    write_text(user + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\topencl_allow = ON ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(grp + "/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\t}\n");
    // Layer A: the GPU particles, drawn as triangles by the node's program.
    write_text(grp + "/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_gl_part\" ;\n\tuse_shading = \"Owner\" ;\n\tuse_rendering = ON ;\n\t}\n");
    write_text(grp + "/fx_a.ren", "rendering ( Version 0 )\n\t{\n\tprimitive = \"TRIANGLES\" ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(grp + "/fx_a.shading",
               "shading ( Version 0 )\n\t{\n\tactive = ON ;\n\tvertex_file_location = \"QVK path\" ;\n"
               "\tvertex_fname_asked = \"part_square.vert\" ;\n\tfragment_file_location = \"QVK path\" ;\n"
               "\tfragment_fname_asked = \"part_white.frag\" ;\n\tcompute_active = ON ;\n"
               "\tcompute_file_location = \"QVK path\" ;\n\tcompute_fname_asked = \"part_move.comp\" ;\n"
               "\tcompute_slot = 0 ;\n\t}\n");
    write_text(grp + "/fx_a.bdd_gl_part",
               "bdd_gl_part ( Version 0 )\n\t{\n\tpoint_nb = 64 ;\n\tpoint_nb_used = 64 ;\n\t}\n");
    write_text(folder.start() + "/QVKKernel/part_square.vert", SQUARE_VERTEX);
    write_text(folder.start() + "/QVKKernel/part_white.frag", WHITE_FRAGMENT);
    write_text(folder.start() + "/QVKKernel/part_move.comp", MOVE_COMPUTE);
    // Layer B: the OpenCL particles, drawn as points.
    write_text(grp + "/fx_b.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_opencl_part\" ;\n\t}\n");
    write_text(grp + "/fx_b.bdd_opencl_part",
               "bdd_opencl_part ( Version 0 )\n\t{\n\tactive = ON ;\n\tdevice_type = \"CPU\" ;\n"
               "\tpoint_nb = 256 ;\n\tpoint_nb_used = 256 ;\n\tfilename = \"" +
                   kernel + "\" ;\n\tkernel_name = \"move\" ;\n\tblock_size_u = 8 ;\n\t}\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "Kernel move created", 60)) << tail_of(read_text(log));

    int width = 0, height = 0;
    std::vector<unsigned long> first;
    Window window = 0;
    const bool drawn = wait_until(quorvel, 30, [&] {
        window = x.find_program_window();
        first = x.pixels(window, width, height);
        return lit(first) > 500;
    });
    ASSERT_TRUE(drawn) << "the particles are not drawn: " << lit(first) << " pixels lit\n" << tail_of(read_text(log));
    std::vector<unsigned long> later;
    EXPECT_TRUE(wait_until(quorvel, 30, [&] {
        later = x.pixels(window, width, height);
        return lit(later) > 500 && later != first;
    })) << tail_of(read_text(log));

    // The kernel file saved while the program runs: built again.
    write_text(kernel, kernel_text("0.02f"));
    struct timeval times[2] = {{0, 0}, {0, 0}};
    ::gettimeofday(&times[0], nullptr);
    times[1] = times[0];
    times[1].tv_sec += 5;
    ::utimes(kernel.c_str(), times);
    EXPECT_TRUE(wait_until(quorvel, 30, [&] { return count_of(read_text(log), "Kernel move created") >= 2; }))
        << tail_of(read_text(log));

    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "no kernel script"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Error building program"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "can't alloc buffer"), 0) << tail_of(text);
    // The particle array is allocated once (the rebuild keeps its size),
    // which the debug line says whatever the module's verbose switch.
    EXPECT_EQ(count_of(text, "### DBG-> c_bdd_opencl_part::alloc_particle()"), 1) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace

// The OpenCL particle module on the CPU platform (PoCL, no GL sharing): the
// kernel interface (arguments, parameter block, datasets, ranges), the runs,
// the live rebuild of the kernel file, the host copies into GL and the
// texture slots.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/case_folder.h"
#include "gol/cl/cl_test_support.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

#include "base/print_probe.h"
#include "bdd/gl/bdd_opencl_part.h"
#include "gol/cl/cl_program.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/tex/tex_names.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Arguments 0 to 5: each particle of the range counts its runs in accel.x,
// keeps dt, i_offset and the first id in pos_b and moves pos by vel; the
// "point" vertex is its position.
const char* const KERNEL_6 =
    "__kernel void move(__global Particle* p, __global float4* pts, __global float4* col,\n"
    "                   __global float4* nor, __global float4* att, kernel_param qvk)\n"
    "{\n"
    "  uint i = get_global_id(0);\n"
    "  p[i].accel.x += 1.0f;\n"
    "  p[i].pos_b = (float4)(qvk.dt, (float)qvk.i_offset, qvk.p01, qvk.v02.y);\n"
    "  p[i].pos += p[i].vel;\n"
    "  pts[i] = p[i].pos;\n"
    "}\n";
// The same with the dataset floats as argument 6.
const char* const KERNEL_7 =
    "__kernel void move(__global Particle* p, __global float4* pts, __global float4* col,\n"
    "                   __global float4* nor, __global float4* att, kernel_param qvk, dataset_param ds)\n"
    "{\n"
    "  uint i = get_global_id(0);\n"
    "  p[i].pos_b = (float4)(ds.v[0], ds.v[5], ds.v[199], (float)qvk.float_by_set);\n"
    "}\n";
// Two images after the parameter block.
const char* const KERNEL_IMAGES =
    "__kernel void move(__global Particle* p, __global float4* pts, __global float4* col,\n"
    "                   __global float4* nor, __global float4* att, kernel_param qvk,\n"
    "                   __read_only image2d_t a, __read_only image2d_t b)\n"
    "{\n"
    "  uint i = get_global_id(0);\n"
    "  p[i].accel.x += 1.0f;\n"
    "}\n";
const char* const KERNEL_BROKEN =
    "__kernel void move(__global Particle* p) { uint i = get_global_id(0) p[i].pos.x = 1.0f; }\n";

class OpenclPart : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_allow = GOL::opencl_allow;
        saved_by_program = GOL::opencl_context_by_program;
        GOL::opencl_allow = true;
        GOL::opencl_context_by_program = true;  // a context of each module: nothing kept between cases
        c_bdd_opencl_part::rand = c_rand_lin(8);
        c_bdd_opencl_part::class_do = true;
        ctx = std::make_unique<gl_test_context>(64, 64);
    }
    void TearDown() override
    {
        delete m;
        m = nullptr;
        if (textures)
            c_tex2d_base::release();
        ctx.reset();
        GOL::opencl_allow = saved_allow;
        GOL::opencl_context_by_program = saved_by_program;
        object_model_test::TearDown();
    }
    std::string write_kernel(const char* text)
    {
        const std::string path = folder.at("move.cl");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Moves the kernel file's time on, so that the module sees a change.
    void touch_later(int seconds)
    {
        struct timeval times[2] = {{0, 0}, {0, 0}};
        ::gettimeofday(&times[0], nullptr);
        times[1] = times[0];
        times[1].tv_sec += seconds;
        ASSERT_EQ(::utimes(folder.at("move.cl").c_str(), times), 0);
    }
    // A module on the CPU platform, active, with the kernel file.
    void make(const char* kernel, INT32 per_dataset = 1000, INT32 datasets = 1)
    {
        m = new c_bdd_opencl_part();
        m->_active = 1;
        m->device_type = 1;
        m->platform = 0;
        m->filename.set(write_kernel(kernel).c_str());
        m->kernel_name.set("move");
        m->point_nb = m->point_nb_used = per_dataset;
        m->dataset_nb = datasets;
        m->block_size[0] = 8;
        for (c_placer& p : m->placers)
            p.type = PLACER_ORIGIN;
    }
    std::vector<particle_full> read_particles()
    {
        std::vector<particle_full> out(m->alloc_count);
        EXPECT_TRUE(m->cl->buffer_read(m->particles_cl, out.size() * sizeof(particle_full), out.data(), nullptr));
        return out;
    }

    std::unique_ptr<gl_test_context> ctx;
    qvk_test::case_folder folder;
    c_bdd_opencl_part* m = nullptr;
    bool saved_allow = false, saved_by_program = false;
    bool textures = false;
};

#define OPENCL_AND_GL_OR_SKIP()                       \
    GL_TEST_CONTEXT_OR_SKIP(*ctx);                    \
    CL_PLATFORM_OR_SKIP()

TEST_F(OpenclPart, ParameterBlockLayout)
{
    kernel_param k{};
    const auto at = [&](const void* field) {
        return static_cast<const char*>(field) - reinterpret_cast<const char*>(&k);
    };
    EXPECT_EQ(sizeof k, 176u);
    EXPECT_EQ(at(&k.dt), 16);
    EXPECT_EQ(at(&k.i_offset), 20);
    EXPECT_EQ(at(&k.float_by_set), 28);
    EXPECT_EQ(at(&k.mouse_pos), 32);
    EXPECT_EQ(at(&k.p[0]), 40);
    EXPECT_EQ(at(&k.v[0]), 112);
    EXPECT_EQ(at(&k.v[3][3]), 172);
}

TEST_F(OpenclPart, NotActiveOrWithoutFileNothingIsPrepared)
{
    OPENCL_AND_GL_OR_SKIP();
    make(KERNEL_6);
    m->_active = 0;
    m->update();
    EXPECT_FALSE(m->ready_to_run);
    EXPECT_FALSE(m->load_tried);
    m->_active = 1;
    m->filename.clear();
    m->update();
    EXPECT_FALSE(m->ready_to_run);
    EXPECT_EQ(m->run_count, 0);
}

TEST_F(OpenclPart, DatasetRangesAndRuns)
{
    OPENCL_AND_GL_OR_SKIP();
    make(KERNEL_6, 1000, 4);
    m->dataset_id = 3;
    print_probe probe;
    m->update();
    ASSERT_TRUE(m->ready_to_run);
    EXPECT_TRUE(probe.has("Kernel move created"));
    EXPECT_FALSE(m->use_gl_interop);  // no GL sharing on the CPU platform
    EXPECT_EQ(m->alloc_count, 4000u);
    // The allocation's debug line, whatever the verbose switch.
    EXPECT_FALSE(m->verbose);
    EXPECT_EQ(probe.count("c_bdd_opencl_part::alloc_particle()"), 1);
    EXPECT_EQ(m->run_count, 1);
    EXPECT_EQ(m->qvk.i_offset, 2000u);
    std::vector<particle_full> p = read_particles();
    for (UINT32 i = 0; i < 4000; ++i)
        ASSERT_EQ(p[i].accel[0], (i >= 2000 && i < 3000) ? 1.f : 0.f) << i;
    EXPECT_EQ(p[2000].pos_b[1], 2000.f);
    // All datasets, as a script's update_dataset(0) runs them.
    m->prepare_to_run();
    ASSERT_TRUE(m->ready_to_run);
    m->update_kernels(0);
    p = read_particles();
    EXPECT_EQ(p[0].accel[0], 1.f);
    EXPECT_EQ(p[3999].accel[0], 1.f);
    EXPECT_EQ(p[2500].accel[0], 2.f);
    EXPECT_EQ(m->qvk.i_offset, 0u);
    // No runs at all.
    m->wux_loop_nb = 0;
    const INT32 runs = m->run_count;
    m->update();
    EXPECT_EQ(m->run_count, runs);
    // Two runs an update.
    m->wux_loop_nb = 2;
    m->update();
    EXPECT_EQ(m->run_count, runs + 2);
}

TEST_F(OpenclPart, ParameterRowsAndTheNegativeStepReachTheKernel)
{
    OPENCL_AND_GL_OR_SKIP();
    make(KERNEL_6, 64);
    m->real_time = false;
    m->time_internal = 0.25f;
    m->_params.get_param_by_name("param_01")->set_value_num_from_double(3.5);
    m->_params.get_param_by_name("vec_02_y")->set_value_num_from_double(-2);
    m->update();
    ASSERT_TRUE(m->ready_to_run);
    std::vector<particle_full> p = read_particles();
    EXPECT_EQ(p[5].pos_b[0], 0.25f);
    EXPECT_EQ(p[5].pos_b[2], 3.5f);
    EXPECT_EQ(p[5].pos_b[3], -2.f);
    m->dataset_restart_trig = true;
    m->update();
    EXPECT_EQ(read_particles()[5].pos_b[0], -0.25f);
    m->update();
    EXPECT_EQ(read_particles()[5].pos_b[0], 0.25f);  // once only
}

TEST_F(OpenclPart, PointsReachTheGlBufferThroughTheHost)
{
    OPENCL_AND_GL_OR_SKIP();
    make(KERNEL_6, 64);
    m->placers[PLACER_POS].type = PLACER_RANDOM;
    m->placers[PLACER_VEL].type = PLACER_RANDOM;
    m->update();
    ASSERT_TRUE(m->ready_to_run);
    const particle_full* cpu = static_cast<const particle_full*>(m->particles);
    FLOAT32 gl[4] = {};
    qgl::glBindBuffer(GL_ARRAY_BUFFER, m->point.gl_name);
    qgl::glGetBufferSubData(GL_ARRAY_BUFFER, 10 * 16, 16, gl);
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_FLOAT_EQ(gl[0], cpu[10].pos[0] + cpu[10].vel[0]);
    EXPECT_FLOAT_EQ(gl[1], cpu[10].pos[1] + cpu[10].vel[1]);
    // The draw: the dataset's points, one array draw.
    qgl::set_counting(true);
    qgl::reset_counts();
    m->draw();
    EXPECT_EQ(qgl::call_count(qgl::entry::glDrawArrays), 1u);
    qgl::set_counting(false);
    qgl::reset_counts();
}

TEST_F(OpenclPart, DatasetFloatsAreArgumentSix)
{
    OPENCL_AND_GL_OR_SKIP();
    // A kernel of six arguments with float_by_set 1: refused at argument 6.
    make(KERNEL_6, 64);
    m->qvk.float_by_set = 1;
    {
        print_probe probe;
        m->update();
        EXPECT_TRUE(probe.has("OpenCL arg binding failed on dataset_param, try to float_by_set to 0"));
        EXPECT_TRUE(probe.has("\tQVK_OPENCL::c_opencl::kernel_set_arg() on arg 6 named ds"));
        EXPECT_EQ(m->run_count, 0);
    }
    delete m;
    m = nullptr;
    make(KERNEL_7, 64);
    m->qvk.float_by_set = 1;
    m->dataset[0] = 1.5f;
    m->dataset[5] = 6.f;
    m->dataset[199] = -9.f;
    m->update();
    ASSERT_EQ(m->run_count, 1);
    std::vector<particle_full> p = read_particles();
    EXPECT_EQ(p[3].pos_b[0], 1.5f);
    EXPECT_EQ(p[3].pos_b[1], 6.f);
    EXPECT_EQ(p[3].pos_b[2], -9.f);
    EXPECT_EQ(p[3].pos_b[3], 1.f);
    // The same floats through a buffer.
    delete m;
    m = nullptr;
    const char* by_address =
        "__kernel void move(__global Particle* p, __global float4* pts, __global float4* col,\n"
        "  __global float4* nor, __global float4* att, kernel_param qvk, __global const float* pds)\n"
        "{ uint i = get_global_id(0); p[i].pos_b.x = pds[5]; }\n";
    make(by_address, 64);
    m->qvk.float_by_set = 1;
    m->float_pass_by_address = true;
    m->dataset[5] = 4.f;
    m->update();
    ASSERT_EQ(m->run_count, 1);
    EXPECT_EQ(read_particles()[0].pos_b[0], 4.f);
}

TEST_F(OpenclPart, AMissingKernelArgumentIsNamedAndNothingRuns)
{
    OPENCL_AND_GL_OR_SKIP();
    struct row {
        const char* kernel;
        const char* argument_line;
        const char* object_error;
    };
    const row rows[] = {
        // Only the particles: the point buffer (argument 1) has no place.
        {"__kernel void move(__global Particle* p) { p[get_global_id(0)].pos.x = 1.0f; }\n",
         "\tQVK_OPENCL::c_opencl::kernel_set_arg() on arg 1 named clMemParticlesOut",
         "Open cl buffer binding failed on cl_particle position."},
        // The four vertex buffers but no parameter block.
        {"__kernel void move(__global Particle* p, __global float4* pts, __global float4* col,\n"
         "                   __global float4* nor, __global float4* att) { pts[get_global_id(0)] = p[0].pos; }\n",
         "\tQVK_OPENCL::c_opencl::kernel_set_arg() on arg 5 named qvk",
         "OpenCL arg binding failed on _kernel_param qvk"},
    };
    for (const row& r : rows) {
        make(r.kernel, 64);
        print_probe probe;
        m->update();
        EXPECT_TRUE(probe.has(r.argument_line)) << r.argument_line;
        EXPECT_TRUE(probe.has(r.object_error)) << r.object_error;
        EXPECT_EQ(m->run_count, 0) << r.object_error;
        delete m;
        m = nullptr;
    }
    // A texture slot in use but no image argument after the parameter block.
    c_tex2d_base::alloc(4);
    textures = true;
    c_tex_info_2d* info = c_tex2d_base::get(2);
    const std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    qgl::glBindTexture(GL_TEXTURE_2D, info->name);
    qgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    info->width = info->height = 4;
    make(KERNEL_6, 64);
    m->texture_row[0].use = true;
    m->texture_row[0].bind = 2;
    print_probe probe;
    m->update();
    EXPECT_TRUE(probe.has("\tQVK_OPENCL::c_opencl::kernel_set_arg() on arg 6 named img1"));
    EXPECT_TRUE(probe.has("Open cl binding failed on buffer src_texture 1."));
    EXPECT_EQ(m->run_count, 0);
}

TEST_F(OpenclPart, KernelFileIsRebuiltWhenSaved)
{
    OPENCL_AND_GL_OR_SKIP();
    make(KERNEL_BROKEN, 64);
    {
        print_probe probe;
        m->update();
        EXPECT_TRUE(probe.has("OpenCL : Error building program"));
        EXPECT_FALSE(m->ready_to_run);
        EXPECT_EQ(m->run_count, 0);
        m->update();  // not tried again while the file stays as it is
        EXPECT_EQ(probe.count("OpenCL : Error building program"), 1);
    }
    write_kernel(KERNEL_6);
    touch_later(5);
    print_probe probe;
    m->update();
    EXPECT_TRUE(probe.has("Kernel move created"));
    EXPECT_TRUE(m->ready_to_run);
    EXPECT_EQ(m->run_count, 1);
}

TEST_F(OpenclPart, TextureSlots)
{
    OPENCL_AND_GL_OR_SKIP();
    make(KERNEL_IMAGES, 64);
    m->texture_row[0].use = m->texture_row[1].use = true;
    m->texture_row[0].bind = m->texture_row[1].bind = 2;
    // No texture table: the slot has no texture and nothing runs.
    {
        print_probe probe;
        m->update();
        EXPECT_TRUE(probe.has("c_bdd_opencl_part::check_textures() No Texture 2"));
        EXPECT_EQ(m->run_count, 0);
    }
    c_tex2d_base::alloc(4);
    textures = true;
    c_tex_info_2d* info = c_tex2d_base::get(2);
    const std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    qgl::glBindTexture(GL_TEXTURE_2D, info->name);
    qgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    info->width = info->height = 4;
    m->reload_trig = true;
    m->update();
    ASSERT_EQ(m->run_count, 1);
    // Equal binds: one image, the second slot shares it.
    EXPECT_EQ(m->slots[1].shared_with, 0);
    EXPECT_NE(m->slots[0].image(), nullptr);
    EXPECT_EQ(m->slots[1].image(), nullptr);
    EXPECT_EQ(info->get_user_count(m), 1);
    EXPECT_EQ(m->_params.get_param(c_bdd_opencl_part::group_rows()[c_bdd_opencl_part::ROW_TEXTURE])->get_comment(),
              nullptr);
    m->param_update_flags();
    EXPECT_STREQ(m->_params.get_param(c_bdd_opencl_part::group_rows()[c_bdd_opencl_part::ROW_TEXTURE])->get_comment(),
                 "2_R 2_R ");
    // Another object takes the bank texture: the image is made again.
    c_obj_ui* other = c_obj_ui::obj_new<c_bdd_opencl_part>(c_root::root);
    m->release_texture(other, 2);
    EXPECT_FALSE(m->textures_defined);
    EXPECT_EQ(m->slots[0].image(), nullptr);
    m->update();
    EXPECT_TRUE(m->textures_defined);
    EXPECT_NE(m->slots[0].image(), nullptr);
    EXPECT_EQ(m->run_count, 2);
    delete other;
    // A bad bind is refused.
    print_probe probe;
    m->release_texture(nullptr, -3);
    EXPECT_TRUE(probe.has("c_bdd_opencl_part::release_texture() called with an invalid bind -3"));
}

// A bank texture whose record has lost its GL name gets a new one when the
// module makes its image, and the image is made of that name.
TEST_F(OpenclPart, ABankTextureWithoutGlNameGetsOne)
{
    OPENCL_AND_GL_OR_SKIP();
    make(KERNEL_IMAGES, 64);
    m->texture_row[0] = {true, c_bdd_opencl_part::USAGE_READ, 2};
    m->texture_row[1] = {true, c_bdd_opencl_part::USAGE_READ, 3};
    c_tex2d_base::alloc(4);
    textures = true;
    const std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    for (INT32 b = 2; b <= 3; ++b) {
        c_tex_info_2d* info = c_tex2d_base::get(b);
        qgl::glBindTexture(GL_TEXTURE_2D, info->name);
        qgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        info->width = info->height = 4;
    }
    c_tex_info_2d* nameless = c_tex2d_base::get(2);
    nameless->delete_name_gl();
    ASSERT_EQ(nameless->name, 0u);
    const UINT32 named = c_tex2d_base::get(3)->name;
    m->update();
    ASSERT_EQ(m->run_count, 1);
    EXPECT_TRUE(m->textures_defined);
    EXPECT_NE(nameless->name, 0u);
    EXPECT_NE(nameless->name, named);
    EXPECT_EQ(qgl::glIsTexture(nameless->name), GL_TRUE);
    EXPECT_EQ(c_tex2d_base::get(3)->name, named) << "a named texture keeps its name";
    EXPECT_NE(m->slots[0].image(), nullptr);
    EXPECT_NE(m->slots[1].image(), nullptr);
    EXPECT_EQ(nameless->get_user_count(m), 1);
}

// A module deleted is a user of no bank texture, also of one whose release
// another user asked (its entry there is left at 0).
TEST_F(OpenclPart, ADeletedModuleIsNoLongerABankTextureUser)
{
    GL_TEST_CONTEXT_OR_SKIP(*ctx);
    c_tex2d_base::alloc(4);
    textures = true;
    c_bdd_opencl_part* user = new c_bdd_opencl_part();
    c_tex_info_2d* info = c_tex2d_base::get(2);
    info->add_user(user);
    info->remove_user(user);
    ASSERT_EQ(info->users.count(user), 1u);
    delete user;
    EXPECT_EQ(info->users.count(user), 0u);
}

TEST_F(OpenclPart, WriteSlotsReachTheBankTextureAndSlotsSwapWithTheRunCount)
{
    OPENCL_AND_GL_OR_SKIP();
    // Reads slot 1's image at (0, 0) and writes it, plus a quarter, over
    // slot 2's image.
    const char* copy =
        "__kernel void move(__global Particle* p, __global float4* pts, __global float4* col,\n"
        "  __global float4* nor, __global float4* att, kernel_param qvk,\n"
        "  __read_only image2d_t a, __write_only image2d_t b)\n"
        "{\n"
        "  const sampler_t s = CLK_NORMALIZED_COORDS_FALSE | CLK_FILTER_NEAREST;\n"
        "  int i = get_global_id(0);\n"
        "  float4 c = read_imagef(a, s, (int2)(0, 0));\n"
        "  if (i < 16) write_imagef(b, (int2)(i % 4, i / 4), c + (float4)(0.25f, 0.25f, 0.25f, 0.0f));\n"
        "}\n";
    make(copy, 64);
    c_tex2d_base::alloc(4);
    textures = true;
    const unsigned char value[2] = {64, 128};
    for (INT32 b = 1; b <= 2; ++b) {
        c_tex_info_2d* info = c_tex2d_base::get(b);
        const std::vector<unsigned char> pixels(4 * 4 * 4, value[b - 1]);
        qgl::glBindTexture(GL_TEXTURE_2D, info->name);
        qgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        info->width = info->height = 4;
    }
    m->texture_row[0] = {true, c_bdd_opencl_part::USAGE_READ, 1};
    m->texture_row[1] = {true, c_bdd_opencl_part::USAGE_WRITE, 2};
    m->update();
    ASSERT_EQ(m->run_count, 1);
    std::vector<unsigned char> out(4 * 4 * 4, 0);
    qgl::glBindTexture(GL_TEXTURE_2D, c_tex2d_base::get(2)->name);
    qgl::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    EXPECT_NEAR(out[0], 64 + 64, 1);
    EXPECT_NEAR(out[4 * 15], 64 + 64, 1);
    // The parity of the run count trades slots 1 and 2: their images are
    // made again for the other binds.
    m->texture_bind_switch_auto = true;
    m->update();
    EXPECT_TRUE(m->texture_bind_switch);
    EXPECT_EQ(m->slots[0].bind_made, 2);
    EXPECT_EQ(m->slots[1].bind_made, 1);
    EXPECT_EQ(m->run_count, 2);
}

// The title's comment lists the used slots in their order: traded, slots 1
// and 2 show each other's bind and usage.
TEST_F(OpenclPart, TheTextureTitleListsTheSlotsInTheirTradedOrder)
{
    make(KERNEL_IMAGES, 64);
    m->texture_row[0] = {true, c_bdd_opencl_part::USAGE_READ, 1};
    m->texture_row[1] = {true, c_bdd_opencl_part::USAGE_WRITE, 2};
    m->texture_row[2] = {false, c_bdd_opencl_part::USAGE_READ, 5};
    m->texture_row[3] = {true, c_bdd_opencl_part::USAGE_READ_WRITE, 3};
    const c_param* title = m->_params.get_param(c_bdd_opencl_part::group_rows()[c_bdd_opencl_part::ROW_TEXTURE]);
    ASSERT_NE(title, nullptr);
    const struct {
        bool traded;
        bool first_used;
        const char* comment;
    } cases[] = {{false, true, "1_R 2_W 3_RW "},
                 {true, true, "2_W 1_R 3_RW "},
                 {true, false, "2_W 3_RW "},
                 {false, false, "2_W 3_RW "}};
    for (const auto& c : cases) {
        m->texture_bind_switch = c.traded;
        m->texture_row[0].use = c.first_used;
        m->param_update_flags();
        ASSERT_NE(title->get_comment(), nullptr) << c.comment;
        EXPECT_STREQ(title->get_comment(), c.comment);
    }
}

TEST_F(OpenclPart, TradedSlotsTakeEachOthersUseRowToo)
{
    OPENCL_AND_GL_OR_SKIP();
    make(KERNEL_IMAGES, 64);
    c_tex2d_base::alloc(4);
    textures = true;
    c_tex_info_2d* info = c_tex2d_base::get(2);
    const std::vector<unsigned char> pixels(4 * 4 * 4, 90);
    qgl::glBindTexture(GL_TEXTURE_2D, info->name);
    qgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    info->width = info->height = 4;
    // Only slot 1 is used; bank texture 0 has no size. Traded, slot 2 is the
    // used one, with slot 1's bind.
    m->texture_row[0] = {true, c_bdd_opencl_part::USAGE_READ, 2};
    m->texture_row[1] = {false, c_bdd_opencl_part::USAGE_READ, 0};
    m->texture_row[2] = {true, c_bdd_opencl_part::USAGE_READ, 2};
    m->texture_bind_switch = true;
    print_probe probe;
    m->update();
    EXPECT_FALSE(probe.has("c_bdd_opencl_part::check_textures() No Texture 0"));
    EXPECT_EQ(m->used_slot_nb, 2);
    EXPECT_EQ(m->slots[0].image(), nullptr);
    EXPECT_EQ(m->slots[1].bind_made, 2);
    EXPECT_EQ(m->run_count, 1);
}

}  // namespace

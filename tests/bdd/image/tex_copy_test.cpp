// The texture copy module: its grab size from the viewport, the slots it
// resolves each frame, and the copy it asks of the bank.
#include <gtest/gtest.h>

#include <memory>

#include "base/print_probe.h"
#include "bdd/image/bdd_tex_copy.h"
#include "gol/core/gol_settings.h"
#include "gol/fbo/fbo_module.h"
#include "gol/tex/tex_names.h"
#include "image_module_fixture.h"

namespace {

class TexCopy : public image_module_test {
protected:
    void SetUp() override
    {
        image_module_test::SetUp();
        npot_allow = GOL::texture_npot_allow;
        npot_can = GOL::b_npot_can;
        fbo = c_fbo::current;
        c_fbo::current = nullptr;
        module = std::make_unique<c_bdd_tex_copy>();
    }
    void TearDown() override
    {
        module.reset();
        GOL::texture_npot_allow = npot_allow;
        GOL::b_npot_can = npot_can;
        c_fbo::current = fbo;
        image_module_test::TearDown();
    }
    bool npot_allow = true, npot_can = false;
    c_fbo* fbo = nullptr;
    std::unique_ptr<c_bdd_tex_copy> module;
};

}  // namespace

TEST_F(TexCopy, GrabSizes)
{
    struct size_case {
        INT32 size_x, size_y;
        FLOAT32 factor;
        INT32 offset;
        bool npot;
        INT32 want_x, want_y;
    };
    const size_case cases[] = {
        {-1, -2, 0.5f, 1, true, 641, 361},  {-1, -2, 0.5f, 1, false, 1024, 512}, {-1, -2, 1, 0, true, 1280, 720},
        {-2, -1, 1, 0, true, 720, 1280},    {100, 3, 1, 0, false, 128, 4},       {0, -2, 0.25f, 0, false, 1, 256},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size_x << " " << c.size_y << " x" << c.factor << " npot " << c.npot);
        GOL::texture_npot_allow = c.npot;
        GOL::b_npot_can = true;
        module->size_x = c.size_x;
        module->size_y = c.size_y;
        module->size_factor = c.factor;
        module->size_offset_x = module->size_offset_y = c.offset;
        module->compute_grab_size(1280, 720);
        EXPECT_EQ(c.want_x, module->size_used_x);
        EXPECT_EQ(c.want_y, module->size_used_y);
    }
}

// Without a frame buffer being rendered into: the line, no source, nothing
// copied.
TEST_F(TexCopy, NoCurrentFrameBuffer)
{
    IMAGE_MODULE_GL_OR_SKIP();
    print_probe probe;
    module->update();
    EXPECT_EQ(-1, module->src_bind_2d_out);
    EXPECT_EQ(0, module->dst_bind_2d_out);
    EXPECT_TRUE(probe.has("c_bdd_tex_copy::update no current fbo : skip grab"));
    module->draw();
    EXPECT_EQ(0, probe.count("skip copy"));
}

// A bank slot as the source: the bank is asked for the copy (here from a
// slot without texture, which it refuses with its line).
TEST_F(TexCopy, SlotSourceAskedOfTheBank)
{
    IMAGE_MODULE_GL_OR_SKIP();
    module->color_attachment = false;
    module->src_bind_2d = 3;
    module->dst_bind_2d = 1;
    module->update();
    EXPECT_EQ(3, module->src_bind_2d_out);
    EXPECT_EQ(1, module->dst_bind_2d_out);
    const bool can = GOL::copy_image_sub_can, allow = GOL::copy_image_sub_allow;
    GOL::copy_image_sub_can = GOL::copy_image_sub_allow = true;
    print_probe probe;
    module->draw();
    EXPECT_TRUE(probe.has("texture source 3 have no format : skip copy"));
    GOL::copy_image_sub_can = can;
    GOL::copy_image_sub_allow = allow;
}

TEST_F(TexCopy, Table)
{
    c_param* header = module->get_param_header();
    EXPECT_EQ(30, module->_params.nb);
    EXPECT_STREQ("c olor_attachment", header[4].get_name());
    EXPECT_TRUE(module->color_attachment);
    EXPECT_EQ(-1, module->size_x);
    EXPECT_EQ(-2, module->size_y);
    EXPECT_EQ(11, header[15].get_group_size());
    EXPECT_STREQ("pos_y", header[26].get_name());
    EXPECT_EQ(3, header[27].get_group_size());
    EXPECT_STREQ("check_gl", header[30].get_name());
    header[21].set_value_num_from_double(5);  // size_used_x is the module's
    EXPECT_EQ(0, module->size_used_x);
}

// The CPU read takes the source texture's channels: two fp32 channels give
// an "RG 32fp" image at the grab size, which the update computed with the
// region copy off.
TEST_F(TexCopy, CpuReadInTheSourcesFormat)
{
    IMAGE_MODULE_GL_OR_SKIP();
    c_tex_info_2d* info = c_tex2d_base::get(1);
    ASSERT_NE(nullptr, info);
    info->channel_nb = 2;
    info->internal_type = 3;
    module->color_attachment = false;
    module->src_bind_2d = 1;
    module->dst_bind_2d = 2;
    module->copy_tex_to_tex = false;
    module->grab_to_gpu = false;
    module->grab_to_cpu = true;
    module->size_x = 8;
    module->size_y = 4;
    module->update();
    EXPECT_EQ(8, module->size_used_x);
    EXPECT_EQ(4, module->size_used_y);
    module->draw();
    c_img_2d* image = bank->img_at(2);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(qvk::RG_FP32, image->format);
    EXPECT_STREQ("RG 32fp", pixel_format_get(image->format).name);
    EXPECT_EQ(8, image->width);
    EXPECT_EQ(0, image->changed);
}

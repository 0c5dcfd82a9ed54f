// The TUIO module's image on the GPU: each time the image is made again (a
// new size, channel count or channel type), its 2D texture slot is bound and
// given storage of that size and format, without data, so that a module
// reading the slot's texture finds it sized like the image.
#include <gtest/gtest.h>

#include "bdd/image/image_module_fixture.h"
#include "bdd/multitouch/bdd_tuio.h"

namespace {

class TuioImage : public image_module_test {};

}  // namespace

TEST_F(TuioImage, EachNewImageGivesItsTextureSlotStorage)
{
    IMAGE_MODULE_GL_OR_SKIP();
    c_bdd_tuio* t = c_obj_ui::obj_new<c_bdd_tuio>(c_root::root);
    ASSERT_NE(t, nullptr);
    t->tuio_in = false;
    t->image_bind_dst = 3;
    struct image_case {
        INT32 width, height, channels, type;
        GLenum internal_format;
    };
    const image_case cases[] = {
        {512, 512, 2, 0, GL_RG8},
        {64, 32, 4, 3, GL_RGBA32F},
        {16, 8, 1, 1, GL_R16},
        {16, 8, 3, 2, GL_RGB16F},
    };
    for (const image_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.channels << " channels type "
                                        << c.type);
        t->image_size_x = c.width;
        t->image_size_y = c.height;
        t->image_channel_nb = c.channels;
        t->image_channel_type = c.type;
        t->update();
        ASSERT_EQ(t->image_bind_out, 3);
        t->update_image();
        ASSERT_NE(t->image, nullptr);
        EXPECT_EQ(t->image->width, c.width);
        const c_tex_info_2d* slot = c_tex2d_base::get(3);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(c_tex2d_base::index_cur, 3);
        EXPECT_EQ(slot->width, c.width);
        EXPECT_EQ(slot->height, c.height);
        EXPECT_EQ(slot->internal_format, c.internal_format);
        ASSERT_NE(slot->name, 0u);
        qgl::glBindTexture(GL_TEXTURE_2D, slot->name);
        GLint width = 0, height = 0, format = 0;
        qgl::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        qgl::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        qgl::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(static_cast<GLenum>(format), c.internal_format);
    }
    t->image = nullptr;
    delete t;
}

// The TUIO module's image on the GPU: each time the image is made again (a
// new size, channel count or channel type), its 2D texture slot is bound and
// given storage of that size and format, without data, so that a module
// reading the slot's texture finds it sized like the image; and an image
// shorter than its size is said by the image check.
#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "bdd/image/image_module_fixture.h"
#include "bdd/multitouch/bdd_tuio.h"
#include "bdd/multitouch/touch_osc.h"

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

// An image shorter than its size needs is said by the image check under its
// own name, whether a received cursor or the draw finds it, and is left as
// it is.
TEST_F(TuioImage, AShortImageIsSaidByTheImageCheck)
{
    struct route_case {
        const char* name;
        bool received;
    };
    const route_case routes[] = {{"a received cursor", true}, {"the draw", false}};
    for (const route_case& r : routes) {
        SCOPED_TRACE(r.name);
        c_bdd_tuio* t = c_obj_ui::obj_new<c_bdd_tuio>(c_root::root);
        ASSERT_NE(t, nullptr);
        t->image_size_x = 4;
        t->image_size_y = 4;
        t->image_channel_nb = 2;
        t->update();
        t->update_image();
        ASSERT_NE(t->image, nullptr);
        ASSERT_NE(t->image->data, nullptr);
        t->image->data_size = 1;
        print_probe probe;
        if (r.received) {
            touch_osc_message set("/tuio/2Dcur");
            set.add_string("set").add_int32(3).add_float(0.5f).add_float(0.5f).add_float(0).add_float(0).add_float(0);
            t->osc_receive_tuio_2Dcur(set);
            EXPECT_EQ(t->cursors.size(), 1u);
        } else {
            t->update_image();
        }
        EXPECT_EQ(probe.count("c_img_base::is_valid() Houston we got a problem : image data_size 1 smaller than what "
                              "it is supposed to be "),
                  1)
            << testing::PrintToString(probe.lines());
        t->image = nullptr;
        delete t;
    }
}

// The feedback module under GL: the strobe of its grabs, where the grabbed
// region lies in the viewport, the grab texture's size without
// non-power-of-two textures and its anisotropy, the passes that draw quads
// and their corners, and the grabbed image forgotten once the bank frees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <GL/gl.h>
#include <GL/glext.h>

#include "bdd/bdd.h"
#include "bdd/image/bdd_feedback.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "image_module_fixture.h"

namespace {

class Feedback : public image_module_test {
protected:
    void SetUp() override
    {
        image_module_test::SetUp();
        npot_allow = GOL::texture_npot_allow;
        npot_can = GOL::b_npot_can;
        feedback_pass_count = 0;
        feedback_used = false;
        feedback_grab_record = feedback_grab_texture();
        module = std::make_unique<c_bdd_feedback>();
    }
    void TearDown() override
    {
        module.reset();
        GOL::texture_npot_allow = npot_allow;
        GOL::b_npot_can = npot_can;
        feedback_pass_count = 0;
        feedback_used = false;
        feedback_grab_record = feedback_grab_texture();
        image_module_test::TearDown();
    }
    // What the module list does at the start of each of its passes (it lies
    // in a layer above this one): the grab grows one pass older, nobody has
    // used it in the new pass yet.
    static void pass_begin()
    {
        feedback_pass_count++;
        feedback_used = false;
    }
    void frame()
    {
        module->update();
        module->draw();
    }
    bool npot_allow = true, npot_can = false;
    std::unique_ptr<c_bdd_feedback> module;
};

}  // namespace

// A new module grabs and draws nothing; strobe 3 grabs on draws 3 and 6, and
// every draw that reaches the grab step resets the pass count.
TEST_F(Feedback, StrobeOfTheGrabs)
{
    IMAGE_MODULE_GL_OR_SKIP();
    glViewport(0, 0, 64, 64);
    frame();
    EXPECT_EQ(0, module->grab_nb);
    EXPECT_FALSE(feedback_used);
    module->grab_to_tex = true;
    module->bind_2d_dst = 2;
    module->strobe = 3;
    module->size_x_p2 = module->size_y_p2 = 4;
    const INT32 grabs_after[] = {0, 0, 1, 1, 1, 2, 2};
    for (INT32 expected : grabs_after) {
        feedback_pass_count = 5;
        frame();
        EXPECT_EQ(expected, module->grab_nb);
        EXPECT_EQ(0, feedback_pass_count);
    }
}

// pos_x -1, 0 and 1 put a 256-wide region at x 0, 512 and 1024 of a
// 1280-wide viewport; pos_y likewise in its height.
TEST_F(Feedback, RegionInTheViewport)
{
    IMAGE_MODULE_GL_OR_SKIP();
    struct pos_row {
        FLOAT32 pos;
        INT32 x, y;
    };
    const pos_row rows[] = {{-1, 0, 0}, {0, 512, 232}, {1, 1024, 464}, {0.5f, 768, 348}};
    const INT32 viewport[4] = {0, 0, 1280, 720};
    module->grab_size(1280, 720);
    EXPECT_EQ(256, module->grab_w);
    EXPECT_EQ(256, module->grab_h);
    for (const pos_row& r : rows) {
        module->pos_x = module->pos_y = r.pos;
        INT32 x = -1, y = -1;
        module->grab_origin(viewport, &x, &y);
        EXPECT_EQ(r.x, x) << r.pos;
        EXPECT_EQ(r.y, y) << r.pos;
    }
    const INT32 moved[4] = {10, 20, 1280, 720};
    module->pos_x = -1;
    INT32 x = 0, y = 0;
    module->grab_origin(moved, &x, &y);
    EXPECT_EQ(10, x);
}

// size_x -1 follows the viewport's width; without non-power-of-two textures
// the texture is 2048 wide and tex_size_u 0.625; the same size again is a
// sub-image copy, a change of alpha redefines it.
TEST_F(Feedback, GrabTextureSize)
{
    IMAGE_MODULE_GL_OR_SKIP();
    GOL::texture_npot_allow = false;
    glViewport(0, 0, 1280, 720);
    module->grab_to_tex = true;
    module->bind_2d_dst = 2;
    module->size_x = -1;
    module->size_y = -2;
    frame();
    EXPECT_EQ(1280, module->grab_w);
    EXPECT_EQ(720, module->grab_h);
    EXPECT_EQ(2048, module->tex_w);
    EXPECT_EQ(1024, module->tex_h);
    EXPECT_FLOAT_EQ(0.625f, module->tex_size_u);
    EXPECT_FLOAT_EQ(720.0f / 1024.0f, module->tex_size_v);
    EXPECT_TRUE(module->redefined);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(2048, width);
    c_img_2d* image = bank->img_at(2);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(2048, image->width);
    EXPECT_EQ(qvk::RGBA_INT8, image->format);
    frame();
    EXPECT_FALSE(module->redefined);
    module->grab_alpha = false;
    frame();
    EXPECT_TRUE(module->redefined);
    EXPECT_EQ(qvk::RGB_INT8, bank->img_at(2)->format);
}

// The pass of the grab and the next one draw the grid; a third draws none
// yet still says that feedback was used. Only the module list ages the
// grab, at the start of each pass: drawing the grid does not.
TEST_F(Feedback, PassesThatDrawQuads)
{
    IMAGE_MODULE_GL_OR_SKIP();
    module->draw_on = true;
    module->draw_nb_x = 3;
    struct pass_row {
        bool new_pass;  // the module list starts a pass first
        INT32 quads;
    };
    // The fixture's pass count 0 stands for a grab earlier in this pass.
    const pass_row passes[] = {{false, 3}, {true, 3}, {true, -1}};
    for (const pass_row& p : passes) {
        module->quads_drawn = -1;
        feedback_used = false;
        if (p.new_pass)
            pass_begin();
        module->update();
        module->draw();
        EXPECT_EQ(p.quads, module->quads_drawn) << "pass count " << feedback_pass_count;
        EXPECT_TRUE(feedback_used);
    }
}

// The grab into an image reads the view's middle; the image is forgotten
// once the bank frees it.
TEST_F(Feedback, GrabbedImageForgottenWhenFreed)
{
    IMAGE_MODULE_GL_OR_SKIP();
    glViewport(0, 0, 32, 32);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    module->grab_to_image = true;
    module->bind_2d_dst = 3;
    module->grab_to_image_size_x = 4;
    module->grab_to_image_size_y = 2;
    frame();
    c_img_2d* image = feedback_grab_image();
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(bank->img_at(3), image);
    EXPECT_EQ(4, image->width);
    EXPECT_EQ(255, image->data[0]);
    EXPECT_EQ(0, image->data[1]);
    EXPECT_EQ(0, image->changed);
    bank->free_img(3);
    EXPECT_EQ(nullptr, feedback_grab_image());
}

// The seed's bits: 15 the four edges, 16 the disc of 25 vertices, 17 the
// bottom edge and the disc; 33 slot 2's texture on a square; 0 nothing.
TEST_F(Feedback, SeedShapes)
{
    IMAGE_MODULE_GL_OR_SKIP();
    struct seed_row {
        INT32 type, edges, disc, squares;
    };
    const seed_row seeds[] = {{15, 4, 0, 0}, {16, 0, 25, 0}, {17, 1, 25, 0}, {33, 0, 0, 1}, {0, -1, -1, -1}};
    for (const seed_row& r : seeds) {
        module->seed_type = r.type;
        module->seed_edges = module->seed_disc_vertices = module->seed_squares = -1;
        frame();
        EXPECT_EQ(r.edges, module->seed_edges) << r.type;
        EXPECT_EQ(r.disc, module->seed_disc_vertices) << r.type;
        EXPECT_EQ(r.squares, module->seed_squares) << r.type;
    }
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

// The textured seed is one primitive of the render node's mode (a strip
// without a render node), with the normal only when the layer draws with
// normals: the feedback buffer tells a line loop from polygons.
TEST_F(Feedback, TexturedSeedFollowsTheRenderNodeAndTheLayersNormals)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const bdd_layer_services kept = bdd_layer_service;
    const FLOAT32* const kept_normal = GOL::c_attrib_stack::normal;
    struct seed_case {
        bool render_node;
        UINT32 mode;
        bool normals;
        GLfloat token;
        GLfloat normal_z;
    };
    static UINT32 mode_asked = 0;
    static bool normals_asked = false;
    const seed_case cases[] = {{false, 0, false, GL_POLYGON_TOKEN, 0.0f},
                               {true, GL_LINE_LOOP, false, GL_LINE_RESET_TOKEN, 0.0f},
                               {true, GL_TRIANGLE_STRIP, true, GL_POLYGON_TOKEN, 1.0f}};
    glViewport(0, 0, 64, 64);
    module->seed_type = 33;
    module->seed_width = 0.001f;
    for (const seed_case& c : cases) {
        mode_asked = c.mode;
        normals_asked = c.normals;
        if (c.render_node)
            bdd_layer_service.primitive = [] { return mode_asked; };
        else
            bdd_layer_service.primitive = nullptr;
        bdd_layer_service.wants_normals = [] { return normals_asked; };
        GLfloat buffer[256] = {};
        glFeedbackBuffer(256, GL_3D, buffer);
        glRenderMode(GL_FEEDBACK);
        frame();
        const GLint used = glRenderMode(GL_RENDER);
        ASSERT_GT(used, 0) << c.mode;
        EXPECT_TRUE(buffer[0] == c.token || (c.token == GL_LINE_RESET_TOKEN && buffer[0] == GL_LINE_TOKEN))
            << c.mode << " " << buffer[0];
        EXPECT_EQ(c.render_node ? c.mode : static_cast<UINT32>(GL_TRIANGLE_STRIP), module->seed_primitive);
        // The normal, from a frame drawn for real: the seed's level sends
        // the view camera's normal, (1, 0, 0) here, which the square's own
        // replaces only for a layer drawing with normals.
        static const FLOAT32 camera_normal[3] = {1, 0, 0};
        GOL::c_attrib_stack::normal = camera_normal;
        frame();
        GOL::c_attrib_stack::normal = kept_normal;
        GLfloat normal[3] = {};
        glGetFloatv(GL_CURRENT_NORMAL, normal);
        EXPECT_FLOAT_EQ(c.normal_z, normal[2]) << c.mode;
        EXPECT_FLOAT_EQ(c.normals ? 0.0f : 1.0f, normal[0]) << c.mode;
    }
    bdd_layer_service = kept;
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

// Where the GL offers anisotropic filtering and it is switched on, the grab
// sets the grab texture's maximum anisotropy (before and after the copy);
// switched off it leaves the texture's own value.
TEST_F(Feedback, AnisotropyOfTheGrabTexture)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const bool can = GOL::texture_filtering_can, on = GOL::texture_filtering_anisotropic;
    const FLOAT32 value = GOL::texture_filtering_anisotropic_value, most = GOL::texture_filtering_anisotropic_max;
    GOL::check_texture_anisotropic();
    if (!GOL::texture_filtering_can) {
        GOL::texture_filtering_can = can;
        GTEST_SKIP() << "the GL offers no anisotropic filtering";
    }
    glViewport(0, 0, 64, 64);
    module->grab_to_tex = true;
    module->bind_2d_dst = 2;
    module->size_x = 16;
    module->size_y = 16;
    struct anisotropy_row {
        bool on;
        FLOAT32 asked;
        INT32 sets;         // times one grab sets it
        FLOAT32 texture;    // the texture's maximum anisotropy afterwards
    };
    const anisotropy_row rows[] = {{false, 4, 0, 1}, {true, 4, 2, 4}, {true, 2, 2, 2}};
    INT32 slot = 2;
    for (const anisotropy_row& r : rows) {
        module->bind_2d_dst = slot++;  // a new texture each time
        GOL::texture_filtering_anisotropic = r.on;
        GOL::texture_filtering_anisotropic_value = std::min(r.asked, GOL::texture_filtering_anisotropic_max);
        module->anisotropy_set_nb = 0;
        frame();
        EXPECT_EQ(r.sets, module->anisotropy_set_nb) << r.on << " " << r.asked;
        GLfloat got = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &got);
        EXPECT_FLOAT_EQ(std::min(r.texture, GOL::texture_filtering_anisotropic_max), got) << r.on << " " << r.asked;
    }
    GOL::texture_filtering_can = can;
    GOL::texture_filtering_anisotropic = on;
    GOL::texture_filtering_anisotropic_value = value;
    GOL::texture_filtering_anisotropic_max = most;
}

// Without a current mapping node the quads take the corners (0, 1), (0, 0),
// (1, 1), (1, 0).
TEST_F(Feedback, QuadCornersWithoutAMappingNode)
{
    IMAGE_MODULE_GL_OR_SKIP();
    module->draw_on = true;
    for (FLOAT32& v : module->quad_uv)
        v = -7;
    frame();
    const FLOAT32 want[8] = {0, 1, 0, 0, 1, 1, 1, 0};
    for (INT32 k = 0; k < 8; k++)
        EXPECT_FLOAT_EQ(want[k], module->quad_uv[k]) << k;
}

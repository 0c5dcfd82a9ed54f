// The physics module's single draw: a sphere body is the shared sphere of
// the drawing layer, of the body's diameter, 40 slices by 20 stacks.
#include <gtest/gtest.h>

#include "bdd/simulation/bdd_bullet.h"
#include "draw/spheres.h"
#include "gol/core/gol_settings.h"
#include "object/object_model_fixture.h"
// Last: it brings Xlib, whose macros the headers above must not see.
#include "gol/core/gl_test_context.h"

namespace {

class BulletDraw : public object_model_test {};

}  // namespace

TEST_F(BulletDraw, SphereBodiesAreTheSharedSphere)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_bullet* b = c_obj_ui::obj_new<c_bdd_bullet>(c_root::root);
    ASSERT_NE(b, nullptr);
    b->rebuild();
    const INT32 s = b->create_sphere_shape(3);
    const INT32 t = b->create_transform(0, 0, 0);
    const FLOAT32 zero[3] = {0, 0, 0};
    const INT32 r = b->create_rigid_body(1, t, s, c_bdd_bullet::SHAPE_SPHERE, zero);
    ASSERT_GT(b->add_object(1, b->transform_at(t), b->body_at(r), b->shape_at(c_bdd_bullet::SHAPE_SPHERE, s),
                            c_bdd_bullet::SHAPE_SPHERE),
              0);
    ASSERT_TRUE(b->step(0));
    const bool saved_avoid = GOL::vertex_call_avoid;
    GOL::vertex_call_avoid = true;
    sphere_cache = sphere_cache_rec();
    b->draw_single();
    GOL::vertex_call_avoid = saved_avoid;
    EXPECT_EQ(sphere_cache.owner, sphere_cache_rec::SPHERE);
    EXPECT_EQ(sphere_cache.count, 40);
    EXPECT_EQ(sphere_cache.n, 20);
    EXPECT_FLOAT_EQ(sphere_cache.radius, 1.5f);
    sphere_cache = sphere_cache_rec();
    delete b;
}

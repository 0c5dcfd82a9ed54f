// The shape modules with the module tree's own services: a layer's own
// deformer node bends the points of the modules it holds (a small test
// deformer moves every point along x; the circle and polygon offer the
// moved points while the node is in effect, their own ones once the
// deformer is switched off), and the null's copy through a real multiple
// node sits on the null's origin, or on the zero point when the node's
// "Translation" is "No".
#include <gtest/gtest.h>

#include "bdd/bdd.h"
#include "bdd/deformer/def_node.h"
#include "bdd/deformer/deformer.h"
#include "bdd/geometry/bdd_circle.h"
#include "bdd/geometry/bdd_null.h"
#include "bdd/geometry/bdd_polygon.h"
#include "draw/shapes.h"
#include "gol/core/gol_start.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "render/node_model.h"
#include "render/render_state_helpers.h"
#include "tree/bdd_plug.h"
#include "tree/layer.h"
#include "tree/layer_current.h"

namespace {

// Moves every point by +1 along x.
class shift_deformer : public c_deformer {
public:
    shift_deformer() : c_deformer(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<shift_deformer> f("deformer_test_shift", c_deformer::get_factory(), "Test shift", "test_shift", "");
        return &f;
    }
    void update() override { ready = true; }
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override
    {
        for (INT32 i = 0; i < 3 * count; i++)
            dst[i] = src[i] + (i % 3 == 0 ? 1 : 0);
    }
};

class ShapeDeform : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        bdd_plug();
    }
    void TearDown() override
    {
        layer_current_set(nullptr, nullptr);
        render_node_ptrs(render_node_kind::multiple).current = nullptr;
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};

}  // namespace

// Last: the X headers define short names.
#include "draw/feedback_capture.h"
#include "gol/core/gl_test_context.h"

TEST_F(ShapeDeform, NullCopySitsOnItsOriginUnlessTranslationIsNo)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::state_cache = GOL::state_cache_rec();
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    GOL::state_cache.vertex_array = true;
    shape::init();
    c_multiple node;
    node.render = 1;
    node.type = c_multiple::FACE;
    node.axe = 2;
    for (FLOAT32& s : node.scaled)
        s = 0.5f;
    render_node_ptrs(render_node_kind::multiple).current = &node;
    multiple_draw_allow = true;
    c_bdd_null null;
    null.origin[0] = 1, null.origin[1] = 2;
    null.update();
    for (INT32 translation : {0, 1}) {
        node.translation = translation;
        const std::vector<fb_vertex> v = feedback_vertices(feedback_capture([&] { null.draw(); }));
        ASSERT_FALSE(v.empty()) << translation;
        float cx = 0, cy = 0;
        for (const fb_vertex& p : v)
            cx += p.x / v.size(), cy += p.y / v.size();
        EXPECT_NEAR(cx, translation == 0 ? 1 : 0, 0.15) << translation;
        EXPECT_NEAR(cy, translation == 0 ? 2 : 0, 0.15) << translation;
        EXPECT_EQ(node.position[0], 1) << "the anchor is the origin";
    }
}

TEST_F(ShapeDeform, LayerDeformerMovesTheModulesPoints)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layer layer;
    layer.use_deformer = 2;
    layer.update();
    c_def_node* node = layer.get_def_node();
    ASSERT_NE(node, nullptr);
    shift_deformer* shift = new shift_deformer();
    shift->_active = 1;
    node->insert_deformer(0, shift);
    node->update();
    ASSERT_TRUE(node->ready);

    layer_current_set(&layer, "deformed");
    c_bdd_circle circle;
    circle.update();
    ASSERT_EQ(circle.get_point_nb(), 33);
    EXPECT_EQ(circle.get_points(), circle.circle.outline.second);
    for (INT32 i = 0; i < circle.get_point_nb(); i++) {
        EXPECT_FLOAT_EQ(circle.get_points()[3 * i], circle.circle.outline.first[3 * i] + 1) << i;
        EXPECT_FLOAT_EQ(circle.get_points()[3 * i + 1], circle.circle.outline.first[3 * i + 1]) << i;
    }
    c_bdd_polygon polygon;
    polygon.update();
    EXPECT_FLOAT_EQ(polygon.get_points()[0], 1) << "the origin moved along x";

    // Switched off, the node leaves the points alone.
    shift->_active = 0;
    node->update();
    EXPECT_FALSE(node->ready);
    circle.update();
    polygon.update();
    EXPECT_EQ(circle.get_points(), circle.circle.outline.first);
    EXPECT_FLOAT_EQ(polygon.get_points()[0], 0);
}

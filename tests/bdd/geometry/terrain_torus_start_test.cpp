// What a new terrain, torus and cone hold: the terrain's grid sized from its
// order (order 1: 3 x 4 vertex records, side 3; order 3: 9 x 10, side 9),
// the torus and cone caches that make their first update build, and the
// point containers the circle and the polygon hold from their creation.
#include <gtest/gtest.h>

#include "bdd/bdd.h"
#include "bdd/geometry/bdd_circle.h"
#include "bdd/geometry/bdd_cone.h"
#include "bdd/geometry/bdd_polygon.h"
#include "bdd/geometry/bdd_terrain.h"
#include "bdd/geometry/bdd_torus.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {
class GeometryStart : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
    }
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};
}  // namespace

TEST_F(GeometryStart, TerrainSizesItsGridFromItsOrder)
{
    c_bdd_terrain* t = static_cast<c_bdd_terrain*>(c_factory_base::create_obj_by_cid("bdd_terrain"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->order, 1);
    EXPECT_EQ(t->grid_size, 2);
    EXPECT_EQ(t->side, 3);
    EXPECT_EQ(t->record_nb, 3 * 4);
    EXPECT_NE(t->vertices, nullptr);
    EXPECT_EQ(t->alloc_order, 1);
    EXPECT_EQ(t->edge_nb, 4);
    EXPECT_EQ(t->needs_build, 1);
    EXPECT_EQ(t->rand_in_use, -1);
    EXPECT_EQ(t->rand, nullptr);

    const struct {
        INT32 order, side, records;
    } cases[] = {{3, 9, 9 * 10}, {1, 3, 3 * 4}, {33, 3, 3 * 4}};
    for (const auto& c : cases) {
        t->size_grid(c.order);
        EXPECT_EQ(t->side, c.side) << c.order;
        EXPECT_EQ(t->record_nb, c.records) << c.order;
    }
    const terrain_vertex* block = t->vertices;
    t->size_grid(0);
    EXPECT_EQ(t->vertices, block) << "order 0 allocates nothing";
    delete t;
}

TEST_F(GeometryStart, TorusAndConeCachesMakeTheFirstUpdateBuild)
{
    c_bdd_torus* torus = static_cast<c_bdd_torus*>(c_factory_base::create_obj_by_cid("bdd_torus"));
    ASSERT_NE(torus, nullptr);
    EXPECT_EQ(torus->built_radius_int, 4545.548828125f);
    EXPECT_EQ(torus->built_phase_offset, 4545.12255859375f);
    EXPECT_EQ(torus->built_phase_shift, -45456.453125f);
    EXPECT_TRUE(torus->needs_rebuild()) << "defaults kept, the first test still sees a change";
    torus->built_radius_int = torus->radius_int;
    torus->built_phase_offset = torus->phase_offset;
    torus->built_phase_shift = torus->phase_shift;
    EXPECT_FALSE(torus->needs_rebuild());
    delete torus;

    c_bdd_cone* cone = static_cast<c_bdd_cone*>(c_factory_base::create_obj_by_cid("bdd_cone"));
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->built_lissajous_ratio, -cone->lissajous_ratio);
    EXPECT_TRUE(cone->needs_rebuild());
    delete cone;
}

TEST_F(GeometryStart, CircleAndPolygonHoldTheirPointContainers)
{
    c_bdd_circle* circle = static_cast<c_bdd_circle*>(c_factory_base::create_obj_by_cid("bdd_circle"));
    ASSERT_NE(circle, nullptr);
    // An empty curve: no angle table, no point arrays; the module's point
    // queries answer from it.
    EXPECT_EQ(circle->circle.sin_cos, nullptr);
    EXPECT_EQ(circle->circle.outline.count, 0);
    EXPECT_EQ(circle->circle.outline.first, nullptr);
    EXPECT_EQ(circle->circle.outline.uv, nullptr);
    EXPECT_EQ(circle->get_point_nb(), 0);
    EXPECT_EQ(circle->get_points(), nullptr);
    ASSERT_TRUE(circle->circle.outline.alloc(5));
    EXPECT_EQ(circle->get_point_nb(), 5);
    EXPECT_EQ(circle->get_points(), circle->circle.outline.current);
    ASSERT_TRUE(circle->circle.alloc_sin_cos());
    delete circle;  // frees the table and the arrays it got

    c_bdd_polygon* polygon = static_cast<c_bdd_polygon*>(c_factory_base::create_obj_by_cid("bdd_polygon"));
    ASSERT_NE(polygon, nullptr);
    // The point set is allocated at once for the 16 points the count allows;
    // the polyline starts with no point and no cached band.
    EXPECT_EQ(polygon->positions.capacity, c_bdd_polygon::POINT_MAX);
    ASSERT_NE(polygon->positions.first, nullptr);
    for (INT32 i = 0; i < 3 * c_bdd_polygon::POINT_MAX; ++i)
        EXPECT_EQ(polygon->positions.first[i], 0.f) << i;
    EXPECT_TRUE(polygon->polyline.points.empty());
    EXPECT_EQ(polygon->polyline.band, nullptr);
    EXPECT_EQ(polygon->polyline.band_uv, nullptr);
    delete polygon;  // never built band: nothing to free, no error
}

// The surfaces sampled on a u,v grid: the sphere from pole to pole with its
// seam rows equal, single rows and columns where they belong, the cone as a
// cylinder and as a pointed cone and its point lookup, the torus flattened
// to an elliptic band, the grid's plane and normals, recomputation only
// when a compared value changes, and the lookup the sphere lacks.
#include <gtest/gtest.h>

#include <cmath>

#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/geometry/bdd_cone.h"
#include "bdd/geometry/bdd_grid.h"
#include "bdd/geometry/bdd_sphere.h"
#include "bdd/geometry/bdd_torus.h"
#include "draw/draw_gl_fixture.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

// The model node the surfaces read: axis and the three sizes.
struct model_values {
    INT32 axis = 2;
    FLOAT32 size[3] = {1, 1, 1};
};
model_values model;

void plug_model(bdd_layer_services& s)
{
    model = model_values();
    s.model = [](INT32* axis, FLOAT32 size[3]) {
        *axis = model.axis;
        for (int k = 0; k < 3; ++k)
            size[k] = model.size[k];
        return true;
    };
    s.deform = nullptr;
    s.wants_normals = nullptr;
    s.needs_normals = nullptr;
    s.map_state = nullptr;
}

class UvSurfaces : public object_model_test {
protected:
    bdd_layer_services saved = bdd_layer_service;
    void SetUp() override
    {
        object_model_test::SetUp();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
        plug_model(bdd_layer_service);
    }
    void TearDown() override
    {
        bdd_layer_service = saved;
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    template <class T> T* make(C_PCHAR name)
    {
        return static_cast<T*>(c_factory_base::create_obj_by_cid(name));
    }
};

const FLOAT32* sample(const c_bdd_uv* s, INT32 i, INT32 j)
{
    return s->points + 3 * (i * s->grid_v + j);
}
const FLOAT32* normal_of(const c_bdd_uv* s, INT32 i, INT32 j)
{
    return s->normals + 3 * (i * s->grid_v + j);
}

void expect_near3(const FLOAT32* p, FLOAT32 x, FLOAT32 y, FLOAT32 z, const char* what)
{
    EXPECT_NEAR(p[0], x, 1e-5) << what;
    EXPECT_NEAR(p[1], y, 1e-5) << what;
    EXPECT_NEAR(p[2], z, 1e-5) << what;
}

}  // namespace

TEST_F(UvSurfaces, SphereRunsFromPoleToPoleWithItsSeamRowsEqual)
{
    c_bdd_sphere* s = make<c_bdd_sphere>("bdd_sphere");
    ASSERT_NE(s, nullptr);
    s->update();
    ASSERT_EQ(s->grid_u, 12);
    ASSERT_EQ(s->grid_v, 12);
    for (INT32 i = 0; i < 12; ++i) {
        expect_near3(sample(s, i, 0), 0, 0, -0.5f, "south pole");
        expect_near3(sample(s, i, 11), 0, 0, 0.5f, "north pole");
    }
    for (INT32 j = 0; j < 12 * 3; ++j)
        EXPECT_EQ(s->points[j], s->points[11 * 12 * 3 + j]) << "first and last u rows, value " << j;
    // Normals point outwards: along the position, scaled by half the axis size.
    const FLOAT32* p = sample(s, 3, 5);
    const FLOAT32* n = normal_of(s, 3, 5);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(n[k], p[k], 1e-5);

    // Single rows and columns: u at the end of its range, v at the start.
    const struct {
        INT32 nu, nv;
        INT32 j;  // the column looked at
        FLOAT32 x, y, z;
    } cases[] = {
        {1, 3, 1, -0.5f, 0, 0},  // u = +0.5 turn on the equator
        {1, 1, 0, 0, 0, -0.5f},  // v at its start: the south pole
        {5, 1, 0, 0, 0, -0.5f},
    };
    for (const auto& c : cases) {
        s->nb_u = c.nu;
        s->nb_v = c.nv;
        s->update();
        ASSERT_EQ(s->point_nb, c.nu * c.nv);
        expect_near3(sample(s, c.nu - 1, c.j), c.x, c.y, c.z, "single row or column");
    }
    delete s;
}

TEST_F(UvSurfaces, SphereFollowsTheModelAxisAndSizes)
{
    c_bdd_sphere* s = make<c_bdd_sphere>("bdd_sphere");
    ASSERT_NE(s, nullptr);
    s->nb_u = 5;  // u = -0.5, -0.25, 0, 0.25, 0.5 turn
    s->nb_v = 3;  // latitude -0.25, 0, 0.25 turn
    s->center[0] = 1;
    model.axis = 0;  // u,v on (y, z), the axis along x
    model.size[0] = 2;
    model.size[1] = 4;
    model.size[2] = 6;
    s->update();
    // u = 0 on the equator: (c_y + su/2, c_z) on (y, z), x at the centre.
    expect_near3(sample(s, 2, 1), 1, 1, 0, "u 0, equator");
    // u = 0.25: along v's axis z with sv/2.
    expect_near3(sample(s, 3, 1), 1, 0, 2, "u 0.25, equator");
    // The north pole lies along x, sa/2 from the centre.
    expect_near3(sample(s, 2, 2), 4, 0, 0, "north pole");
    delete s;
}

TEST_F(UvSurfaces, ConeAsCylinderAndAsPointedCone)
{
    c_bdd_cone* cone = make<c_bdd_cone>("bdd_cone");
    ASSERT_NE(cone, nullptr);
    ASSERT_EQ(cone->radius_top, 0.f);
    cone->update();
    ASSERT_EQ(cone->grid_u, 24);
    ASSERT_EQ(cone->grid_v, 2);
    for (INT32 i = 0; i < 24; ++i) {
        const FLOAT32* bottom = sample(cone, i, 0);
        const FLOAT32* top = sample(cone, i, 1);
        EXPECT_NEAR(std::hypot(bottom[0], bottom[1]), 0.5f, 1e-5) << "the bottom ring, row " << i;
        EXPECT_NEAR(bottom[2], -0.5f, 1e-6);
        expect_near3(top, 0, 0, 0.5f, "the top ring on the axis");
        const FLOAT32* n = normal_of(cone, i, 0);
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1, 1e-5) << "unit normals";
        EXPECT_GT(n[2], 0) << "a cone narrowing upwards faces up";
    }
    // The lookup: radius factor 1 at v = 0, radius_top at v = 1.
    FLOAT32 p[3];
    cone->get_point_from_uv(p, 0, 0);
    expect_near3(p, 0.5f, 0, -0.5f, "lookup at (0, 0)");
    cone->get_point_from_uv(p, 0, 1);
    expect_near3(p, 0, 0, 0.5f, "lookup at (0, 1)");

    cone->radius_top = 1;
    cone->update();
    for (INT32 i = 0; i < 24; ++i)
        for (INT32 j = 0; j < 2; ++j) {
            EXPECT_EQ(normal_of(cone, i, j)[2], 0.f) << "a cylinder's normals have no axis part";
            EXPECT_NEAR(std::hypot(sample(cone, i, j)[0], sample(cone, i, j)[1]), 0.5f, 1e-5);
        }
    cone->get_point_from_uv(p, 0.25f, 1);
    expect_near3(p, 0, 0.5f, 0.5f, "lookup a quarter turn on");
    delete cone;
}

TEST_F(UvSurfaces, TorusWithoutTubeIsAnEllipticBand)
{
    c_bdd_torus* t = make<c_bdd_torus>("bdd_torus");
    ASSERT_NE(t, nullptr);
    t->radius_int = 0;
    model.size[0] = 2;
    model.size[1] = 1;
    model.size[2] = 3;
    t->update();
    ASSERT_GT(t->point_nb, 0);
    bool moved_up = false;
    for (INT32 i = 0; i < t->grid_u; ++i)
        for (INT32 j = 0; j < t->grid_v; ++j) {
            const FLOAT32* p = sample(t, i, j);
            // On the ellipse of radii su/2, sv/2, within the height sa.
            EXPECT_NEAR(p[0] * p[0] + 4 * p[1] * p[1], 1, 1e-5);
            EXPECT_LE(std::fabs(p[2]), 1.5f + 1e-6);
            moved_up = moved_up || p[2] > 1;
            EXPECT_EQ(normal_of(t, i, j)[2], 0.f) << "normals in the u,v plane";
        }
    EXPECT_TRUE(moved_up) << "each row runs up and down the band";

    // With the tube at its value at creation the torus closes on its axis.
    t->radius_int = 1;
    t->nb_v = 5;  // v = -0.5, -0.25, 0, 0.25, 0.5 turn
    model.size[0] = model.size[1] = model.size[2] = 1;
    t->update();
    for (INT32 i = 0; i < t->grid_u; ++i) {
        EXPECT_NEAR(std::hypot(sample(t, i, 1)[0], sample(t, i, 1)[1]), 0, 1e-5) << "on the axis";
        EXPECT_NEAR(std::hypot(sample(t, i, 2)[0], sample(t, i, 2)[1]), 0.5f, 1e-5) << "the outer side";
    }
    delete t;
}

TEST_F(UvSurfaces, OnlyAChangeOfAComparedValueComputesAgain)
{
    const char* classes[] = {"bdd_sphere", "bdd_torus", "bdd_cone", "bdd_grid"};
    for (const char* name : classes) {
        c_bdd_uv* s = make<c_bdd_uv>(name);
        ASSERT_NE(s, nullptr) << name;
        s->update();
        ASSERT_GT(s->point_nb, 0) << name;
        const FLOAT32 first = s->points[0];
        s->points[0] = 1234.5f;
        s->update();
        EXPECT_EQ(s->points[0], 1234.5f) << name << ": nothing changed, nothing computed";
        // Compared for equality: a change to a NaN computes again, a NaN
        // kept does not.
        s->center[1] = NAN;
        s->update();
        EXPECT_NE(s->points[0], 1234.5f) << name << ": a change to a NaN";
        s->points[0] = 1234.5f;
        s->update();
        EXPECT_EQ(s->points[0], 1234.5f) << name << ": a NaN kept is no change";
        s->center[1] = 0;
        s->center[0] += 0.5f;
        s->update();
        EXPECT_FLOAT_EQ(s->points[0], first + 0.5f) << name << ": a moved centre computes again";
        delete s;
    }
    c_bdd_torus* t = make<c_bdd_torus>("bdd_torus");
    t->update();
    t->points[0] = 1234.5f;
    t->phase_offset = 0.25f;
    t->update();
    EXPECT_NE(t->points[0], 1234.5f) << "the torus's own values count";
    delete t;
}

TEST_F(UvSurfaces, AxisOrderOfEachSurfaceUnderAnXModelAxis)
{
    // Under a model axis along x, u and v follow (y, z); the grid alone
    // swaps them to (z, y).
    const struct {
        C_PCHAR registry;
        bool swapped;
        INT32 first, second;
    } cases[] = {
        {"bdd_cone", false, 1, 2},
        {"bdd_grid", true, 2, 1},
        {"bdd_sphere", false, 1, 2},
        {"bdd_torus", false, 1, 2},
    };
    for (const auto& c : cases) {
        c_bdd_uv* s = make<c_bdd_uv>(c.registry);
        ASSERT_NE(s, nullptr) << c.registry;
        EXPECT_EQ(s->swap_axes, c.swapped) << c.registry;
        EXPECT_EQ(s->axis_first, 0) << c.registry;
        EXPECT_EQ(s->axis_second, 1) << c.registry;
        model.axis = 0;
        s->update_uv();
        EXPECT_EQ(s->axis_first, c.first) << c.registry;
        EXPECT_EQ(s->axis_second, c.second) << c.registry;
        model.axis = 1;  // (z, x) whatever the flag
        s->update_uv();
        EXPECT_EQ(s->axis_first, 2) << c.registry;
        EXPECT_EQ(s->axis_second, 0) << c.registry;
        model.axis = 2;
        delete s;
    }
}

TEST_F(UvSurfaces, SphereHasNoPointLookup)
{
    c_bdd_sphere* s = make<c_bdd_sphere>("bdd_sphere");
    print_probe probe;
    FLOAT32 p[3] = {7, 7, 7};
    s->get_point_from_uv(p, 0.5f, 0.5f);
    expect_near3(p, 0, 0, 0, "the zero point");
    EXPECT_EQ(probe.count("method c_bdd_uv::get_point_from_uv() not implemented"), 1);
    delete s;
}

TEST_F(UvSurfaces, GridPlaneAndItsNormals)
{
    c_bdd_grid* g = make<c_bdd_grid>("bdd_grid");
    ASSERT_NE(g, nullptr);
    g->nb_u = 3;
    g->nb_v = 2;
    g->center[2] = 0.25f;
    model.size[0] = 2;
    g->update();
    // u across x from -1 to 1 (size 2), v across y from -0.5 to 0.5, z at the centre.
    expect_near3(sample(g, 0, 0), -1, -0.5f, 0.25f, "first sample");
    expect_near3(sample(g, 2, 1), 1, 0.5f, 0.25f, "last sample");
    expect_near3(normal_of(g, 1, 1), 0, 0, 1, "normal up");
    model.size[1] = -1;
    g->update();
    expect_near3(normal_of(g, 1, 1), 0, 0, -1, "a negative size turns it over");
    g->nb_u = 1;
    g->update();
    EXPECT_EQ(sample(g, 0, 0)[0], 0.f) << "a single row at the centre";
    delete g;
}

namespace {
class UvSurfacesDraw : public DrawGl {
protected:
    bdd_layer_services saved = bdd_layer_service;
    void SetUp() override
    {
        object_model_start();
        DrawGl::SetUp();
        plug_model(bdd_layer_service);
    }
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_stop();
        bdd_layer_service = saved;
        DrawGl::TearDown();
    }
};
}  // namespace

TEST_F(UvSurfacesDraw, GridWithoutPlanesDrawsNothing)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_grid* g = static_cast<c_bdd_grid*>(c_factory_base::create_obj_by_cid("bdd_grid"));
    ASSERT_NE(g, nullptr);
    const struct {
        INT32 planes;
        bool drawn;
    } cases[] = {{1, true}, {0, false}, {3, true}};
    for (const auto& c : cases) {
        g->nb_axe = c.planes;
        g->update();
        const auto prims = feedback_capture([&] { g->draw(); });
        EXPECT_EQ(!prims.empty(), c.drawn) << c.planes << " planes";
    }
    delete g;
}

// The deformers that follow a module found by name: path (a curve set),
// interpolate, distance field and walls, the blob deformers, the uv surface
// and the cartogram. Each kind's move of given points, its lookup of the
// module, its edge cases, and for the kinds the node may split the same
// bytes whether it splits the points over workers or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/parallel.h"
#include "base/print_probe.h"
#include "bdd/curve/curve_modules.h"
#include "bdd/deformer/def_blob.h"
#include "bdd/deformer/def_cartogram.h"
#include "bdd/deformer/def_interaction.h"
#include "bdd/deformer/def_interpolate.h"
#include "bdd/deformer/def_node.h"
#include "bdd/deformer/def_path.h"
#include "bdd/deformer/def_uv.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "bdd/geometry/bdd_grid.h"
#include "bdd/object/bdd_tri.h"
#include "bdd/point/bdd_blob.h"
#include "common/case_folder.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

class FollowKinds : public object_model_test {};

template <class T>
T* made()
{
    T* d = c_obj_ui::obj_new<T>(c_root::root);
    d->_active = 1;
    return d;
}

template <class T>
T* module_named(const char* name)
{
    T* m = c_obj_ui::obj_new<T>(c_root::root);
    m->_name_symbo.set(name);
    return m;
}

// A curve set whose curve 1 runs straight from (0, 0, 0) to (10, 0, 0).
c_bdd_curve_3d* straight_curve(const char* name)
{
    auto* c = module_named<c_bdd_curve_3d>(name);
    const FLOAT32 a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
    c->push_control_point_back(1, a);
    c->push_control_point_back(1, b);
    return c;
}

void expect_point(const FLOAT32* got, FLOAT32 x, FLOAT32 y, FLOAT32 z, const std::string& what)
{
    EXPECT_NEAR(got[0], x, 1e-4) << what;
    EXPECT_NEAR(got[1], y, 1e-4) << what;
    EXPECT_NEAR(got[2], z, 1e-4) << what;
}

// A field generator over -3 .. 3 on each axis whose cells hold their own x:
// the distance falls to 0 at x = 0 and the gradient points along +x.
c_bdd_field_gene* plane_field(const char* name)
{
    auto* f = module_named<c_bdd_field_gene>(name);
    f->precision = 1;
    const FLOAT32 lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    const FLOAT32 id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    f->compute_bounds(lo, hi, id);
    for (INT32 k = 0; k < f->nz; ++k)
        for (INT32 j = 0; j < f->ny; ++j)
            for (INT32 i = 0; i < f->nx; ++i) {
                FLOAT32 c[3];
                f->get_cell_pos(i, j, k, c);
                f->cells[i + (INT64)j * f->nx + (INT64)k * f->nx * f->ny] = c[0];
            }
    return f;
}

}  // namespace

// ------------------------------------------------------------ path

TEST_F(FollowKinds, PathBendsAlongTheCurve)
{
    straight_curve("track");
    auto* d = made<c_def_path>();
    d->bdd_name_symbo.set("track");
    d->channel = 1;
    d->update();
    ASSERT_TRUE(d->ready);
    // size_canonical off: x in units of the curve's length (10).
    const FLOAT32 in[6] = {5, 0, 0, 10, 0, 0};
    FLOAT32 out[6];
    d->apply(in, out, 2);
    expect_point(out, 5, 0, 0, "x = 5: the middle");
    expect_point(out + 3, 10, 0, 0, "x = 10: the end");
    // size_canonical on and scale_axe 2: 0.25 is half way.
    d->size_canonical = true;
    d->scale_axe = 2;
    d->update();
    const FLOAT32 q[3] = {0.25f, 0, 0};
    d->apply(q, out, 1);
    expect_point(out, 5, 0, 0, "canonical x = 0.25 x 2");
    // In place: the same array as source and destination.
    FLOAT32 same[3] = {0.25f, 0, 0};
    d->apply(same, same, 1);
    expect_point(same, 5, 0, 0, "in place");
}

TEST_F(FollowKinds, PathFollowsTheNameAndKeepsItsModule)
{
    auto* first = straight_curve("track");
    auto* d = made<c_def_path>();
    d->bdd_name_symbo.set("track");
    d->update();
    ASSERT_EQ(d->module(), first);
    // A renamed curve set is looked up again.
    auto* second = straight_curve("other");
    d->bdd_name_symbo.set("other");
    d->update();
    EXPECT_EQ(d->module(), second);
    // Nothing of the name: the module found before stays in use.
    d->bdd_name_symbo.set("nobody");
    d->update();
    EXPECT_EQ(d->module(), second);
    EXPECT_TRUE(d->ready);
    // A module of a third class: told at every update while it lasts (the
    // running program's print layer counts the repeats), the previous stays.
    module_named<c_bdd_blob>("blobs");
    d->bdd_name_symbo.set("blobs");
    {
        print_probe probe;
        d->update();
        d->update();
        EXPECT_EQ(probe.count("c_def_path::update() found a bdd but this not a bdd_mocap or a bdd_curve_3d"), 2);
    }
    EXPECT_EQ(d->module(), second);
    // A destroyed module is forgotten, never read.
    delete second;
    d->update();
    EXPECT_EQ(d->module(), nullptr);
    EXPECT_FALSE(d->ready);
    // An empty name leaves nothing.
    d->bdd_name_symbo.set("track");
    d->update();
    EXPECT_EQ(d->module(), first);
    d->bdd_name_symbo.set("");
    d->update();
    EXPECT_FALSE(d->ready);
}

// ------------------------------------------------------------ interpolate

TEST_F(FollowKinds, InterpolateRampsTowardsTheTargets)
{
    // A module of 3 points: (10, 0, 0), (20, 0, 0), (30, 0, 0).
    auto* tri = module_named<c_bdd_tri>("three");
    ASSERT_TRUE(tri->alloc_mesh(1, 3, 0, 0, 1));
    for (INT32 i = 0; i < 3; i++) {
        FLOAT32* p = tri->get_point_pt(i);
        p[0] = 10.f * (i + 1), p[1] = 0, p[2] = 0;
    }
    auto* d = made<c_def_interpolate>();
    d->bdd_name_symbo.set("three");
    d->update();
    ASSERT_TRUE(d->ready);
    EXPECT_FALSE(d->splittable());
    const FLOAT32 zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    FLOAT32 out[21];
    // At ina (interpolate 0) nothing moves.
    d->apply(zero, out, 3);
    for (INT32 k = 0; k < 9; k++)
        EXPECT_EQ(out[k], 0.f) << k;
    d->start = 0, d->size = 1, d->interpolate = 1;
    d->update();
    d->apply(zero, out, 3);
    EXPECT_NEAR(out[0], 0, 1e-5) << "the first keeps its place";
    EXPECT_NEAR(out[3], 10, 1e-3) << "the middle goes half way to 20";
    EXPECT_NEAR(out[6], 30, 1e-4) << "the last takes its target";
    d->flip = true;
    d->update();
    d->apply(zero, out, 3);
    EXPECT_NEAR(out[0], 10, 1e-4) << "flipped: the first moves fully";
    EXPECT_NEAR(out[6], 0, 1e-4) << "flipped: the last stays";
    // The tent: 0 at both ends, 1 at the centre.
    d->flip = false, d->middle = true, d->middle_center = 0;
    d->update();
    d->apply(zero, out, 3);
    EXPECT_NEAR(out[0], 0, 1e-4);
    EXPECT_NEAR(out[3], 20, 1e-4);
    EXPECT_NEAR(out[6], 0, 1e-4);
    // 7 points over 3 targets: 0, 1, 2, 0, 1, 2, 0 (a hard step takes all).
    d->middle = false, d->size = 0, d->start = -1;
    d->update();
    const FLOAT32 seven[21] = {};
    d->apply(seven, out, 7);
    const FLOAT32 want[7] = {10, 20, 30, 10, 20, 30, 10};
    for (INT32 j = 0; j < 7; j++)
        EXPECT_NEAR(out[3 * j], want[j], 1e-4) << j;
    // A single point counts as the middle.
    d->start = 0, d->size = 1;
    d->update();
    d->apply(zero, out, 1);
    EXPECT_NEAR(out[0], 5, 1e-3);
}

// ------------------------------------------------------------ interaction

TEST_F(FollowKinds, DistanceFieldPushesNearObstacles)
{
    auto* d = made<c_def_distance_field>();
    d->update();
    EXPECT_FALSE(d->ready) << "no source";
    // Another class under the name is no source.
    module_named<c_bdd_blob>("room");
    d->src_name[0].set("room");
    d->update();
    EXPECT_FALSE(d->ready);
    EXPECT_EQ(d->src[0], nullptr);
    auto* field = plane_field("room");
    d->update();
    ASSERT_TRUE(d->ready);
    EXPECT_EQ(d->src[0], field);
    // fish_length 0: reach 0, only points at distance 0 or less move, by scale.
    d->fish_length = 0;
    d->scale = 0.5f;
    d->tangent_ratio = 0;
    const FLOAT32 in[6] = {-1.5f, 0.2f, -0.5f, 1.5f, 0.2f, -0.5f};
    ASSERT_LE(field->get_distance(in), 0.f);
    ASSERT_GT(field->get_distance(in + 3), 0.f);
    FLOAT32 out[6];
    d->apply(in, out, 2);
    expect_point(out, -1.0f, 0.2f, -0.5f, "along the gradient by scale");
    expect_point(out + 3, 1.5f, 0.2f, -0.5f, "beyond the reach");
    // tangent_ratio 1: sideways only, turned opposite ways on the two halves.
    d->tangent_ratio = 1;
    d->apply(in, out, 1);
    expect_point(out, -1.5f, 0.2f, 0.0f, "z <= 0: T = (-G.z, 0, G.x)");
    const FLOAT32 far_side[3] = {-1.5f, 0.2f, 0.5f};
    d->apply(far_side, out, 1);
    expect_point(out, -1.5f, 0.2f, 0.0f, "z > 0: T = (G.z, 0, -G.x)");
    // Two boxes: the first source wins.
    auto* second = plane_field("second");
    for (INT64 c = 0; c < second->cell_count(); c++)
        second->cells[c] = -second->cells[c];
    d->src_name[0].set("second");
    d->src_name[1].set("room");
    d->tangent_ratio = 0;
    d->update();
    d->apply(in + 3, out, 1);
    expect_point(out, 1.0f, 0.2f, -0.5f, "the first source's field, pushed towards -x");
    // Outside every box the point is copied.
    const FLOAT32 outside[3] = {9, 9, 9};
    d->apply(outside, out, 1);
    expect_point(out, 9, 9, 9, "outside");
}

TEST_F(FollowKinds, WallsBulgeAwayFromPeople)
{
    auto* w = made<c_def_wall_interaction>();
    w->update();
    EXPECT_TRUE(w->ready);
    // A person at KR1 (x 2, at the wall).
    const FLOAT32 person[3] = {2, 0, 3.9975f};
    w->add_human(person, 1);
    ASSERT_EQ(w->walls[5].value, 1.f);
    const FLOAT32 in[9] = {2.5f, 0, 3.9975f, 2.5f, 0, 0, 2.5f, 0, -3.9975f};
    FLOAT32 out[9];
    w->apply(in, out, 3);
    // At the wall the exponent is 0: the full push, along x away from the
    // person's push centre (2, 0, 3.9975).
    expect_point(out, 2.5f + w->scale, 0, 3.9975f, "pushed");
    expect_point(out + 3, 2.5f, 0, 0, "z exactly 0 passes");
    expect_point(out + 6, 2.5f, 0, -3.9975f, "the other side has nobody");
    // A wall of value 0 never acts, whatever it holds.
    w->walls[5].value = 0;
    w->apply(in, out, 1);
    expect_point(out, 2.5f, 0, 3.9975f, "value 0");
    // Farther than interaction_dist from every wall: nothing changes.
    w->reset_walls();
    const FLOAT32 middle[3] = {2, 0, 0};
    w->interaction_dist = 1;
    w->add_human(middle, 1);
    for (INT32 k = 0; k < c_def_wall_interaction::WALL_NB; k++)
        EXPECT_EQ(w->walls[k].value, 0.f) << k;
    // end_humans: nothing with b_debug clear, the header only without people.
    {
        print_probe probe;
        w->print_walls();
        EXPECT_EQ(probe.count("Wall interaction:"), 0);
        w->b_debug = true;
        w->print_walls();
        EXPECT_EQ(probe.count("Wall interaction:"), 1);
        EXPECT_EQ(probe.count("KR1:"), 0);
        w->add_human(person, 2);
        w->print_walls();
        EXPECT_EQ(probe.count("KR1: (2.000000 3.997500), 2.000000"), 1);
    }
}

// ------------------------------------------------------------ blobs

TEST_F(FollowKinds, BddBlobLiftsPointsInsideBlobs)
{
    auto* blobs = module_named<c_bdd_blob>("hands");
    auto* d = made<c_def_bdd_blob>();
    d->src_name.set("hands");
    d->update();
    ASSERT_TRUE(d->ready);
    EXPECT_EQ(d->source(), blobs);
    // axe_src X: the blob plane is (Y, Z); Y is moved.
    d->axe_src = 0, d->axe_dst = 1, d->offset = 0.25f, d->strenght = 1;
    d->update();
    const FLOAT32 p[3] = {0, 0.5f, 0.5f};
    FLOAT32 out[3];
    d->apply(p, out, 1);
    expect_point(out, 0, 0.75f, 0.5f, "no blobs: offset only");
    struct blob_case {
        FLOAT32 u, v, want;
        const char* what;
    };
    blobs->add_blob(1, 0.5f, 0.5f, 0.4f, 0.2f);
    const blob_case cases[] = {
        {0.5f, 0.5f, 1, "the centre"},
        {0.7f, 0.5f, 0, "the rim"},
        {0.7f, 0.6f, 0, "a box corner"},
        {0.6f, 0.5f, 0.5f, "half way"},
    };
    d->offset = 0;
    for (const blob_case& c : cases) {
        const FLOAT32 q[3] = {0, c.u, c.v};
        d->apply(q, out, 1);
        EXPECT_NEAR(out[1], c.u + c.want, 1e-5) << c.what;
    }
    // Two overlapping blobs, 0.8 and 0.4 at the point: their average.
    blobs->clear_blobs();
    blobs->add_blob(1, 0.5f, 0.5f, 1, 1);    // 0.8 at 0.1 from the centre
    blobs->add_blob(2, 0.9f, 0.5f, 1, 1);    // 0.4 at 0.3
    const FLOAT32 q[3] = {0, 0.6f, 0.5f};
    d->apply(q, out, 1);
    EXPECT_NEAR(out[1], 0.6f + 0.6f, 1e-5);
    // A box without width contributes nothing.
    blobs->clear_blobs();
    blobs->add_blob(1, 0.5f, 0.5f, 0, 1);
    const FLOAT32 on[3] = {0, 0.5f, 0.5f};
    d->apply(on, out, 1);
    EXPECT_EQ(out[1], 0.5f);
    // Gradient set: copied.
    d->Gradient = true;
    blobs->add_blob(2, 0.5f, 0.5f, 1, 1);
    d->apply(on, out, 1);
    EXPECT_EQ(out[1], 0.5f);
    // A zero scale leaves the deformer unready.
    d->scale_u = 0;
    d->update();
    EXPECT_FALSE(d->ready);
}

TEST_F(FollowKinds, BlobBumpPulses)
{
    auto* d = made<c_def_blob>();
    d->update();
    EXPECT_TRUE(d->ready);
    const FLOAT32 p[3] = {0, 0, 0};
    FLOAT32 out[3];
    d->apply(p, out, 1);
    expect_point(out, 0, 0, 0, "Radius 0 passes everything");
    const FLOAT64 saved = clock_time;
    clock_time = 12.3;
    d->Radius = 1, d->Strength = 2, d->Freq_Time = 0;
    d->update();
    EXPECT_EQ(d->pulse, 1.f) << "Freq_Time 0";
    d->apply(p, out, 1);
    expect_point(out, 0, 2, 0, "the centre gets the full height");
    // axe_src Z: Position_U is compared with Y, Position_V with X.
    d->axe_src = 2, d->axe_dst = 2, d->Position_U = 5, d->Position_V = -3;
    d->update();
    const FLOAT32 c[3] = {-3, 5, 0};
    d->apply(c, out, 1);
    expect_point(out, -3, 5, 2, "centre at x = V, y = U");
    clock_time = saved;
}

// ------------------------------------------------------------ uv surface

TEST_F(FollowKinds, UvWrapsOntoTheSurface)
{
    auto* grid = module_named<c_bdd_grid_adjustable>("sheet");
    grid->deform = false;
    auto* d = made<c_def_bdd_uv>();
    d->src_name.set("sheet");
    d->update();
    ASSERT_EQ(d->source(), grid);
    // The grid's plain rectangle: centre + extent x (u - 0.5) on its axes.
    d->left = 2, d->right = 4, d->bottom = -1, d->top = 1;
    const FLOAT32 in[6] = {0, 0, 7, 1, 1, 7};
    FLOAT32 out[6];
    d->apply(in, out, 2);
    const INT32 au = grid->axis_first, av = grid->axis_second;
    EXPECT_NEAR(out[au], grid->center[au] + grid->extent_u * 1.5f, 1e-5);
    EXPECT_NEAR(out[av], grid->center[av] + grid->extent_v * -1.5f, 1e-5);
    EXPECT_NEAR(out[3 + au], grid->center[au] + grid->extent_u * 3.5f, 1e-5);
    // left = right: one u for every point.
    d->right = 2;
    d->apply(in, out, 2);
    EXPECT_EQ(out[au], out[3 + au]);
    // A module of another class: the previous source stays, told at every
    // update while it lasts (the running program's print layer counts the
    // repeats), by each deformer that names it.
    module_named<c_bdd_blob>("blobs");
    d->src_name.set("blobs");
    auto* other = made<c_def_bdd_uv>();
    other->src_name.set("blobs");
    {
        print_probe probe;
        d->update();
        d->update();
        other->update();
        EXPECT_EQ(probe.count("c_def_bdd_uv::update() found a bdd but this not a bdd_uv"), 3);
    }
    EXPECT_EQ(d->source(), grid);
    EXPECT_EQ(other->source(), nullptr);
}

// A surface class without its own point at (u, v): the origin, and the
// base's line once for the object, then counted.
TEST_F(FollowKinds, UvOverASurfaceWithoutPointsFromUv)
{
    module_named<c_bdd_grid>("plain");
    auto* d = made<c_def_bdd_uv>();
    d->src_name.set("plain");
    d->update();
    ASSERT_NE(d->source(), nullptr);
    const FLOAT32 in[15] = {0.1f, 0.2f, 1, 0.3f, 0.4f, 1, 0.5f, 0.6f, 1, 0.7f, 0.8f, 1, 0.9f, 1, 1};
    FLOAT32 out[15];
    print_probe probe;
    d->apply(in, out, 5);
    for (INT32 k = 0; k < 15; k++)
        EXPECT_EQ(out[k], 0.f) << k;
    EXPECT_EQ(probe.count("method c_bdd_uv::get_point_from_uv() not implemented"), 1);
}

TEST_F(FollowKinds, UvRevealLocatesGridCells)
{
    auto* grid = module_named<c_bdd_grid_adjustable>("sheet");
    // Control points 5 x 5 at (col, row): inner cells 1..2 in each direction.
    c_grid_point3d* g = grid->grid_of(1);
    ASSERT_TRUE(g->alloc(5, 5, true));
    for (INT32 r = 0; r < 5; r++)
        for (INT32 c = 0; c < 5; c++) {
            FLOAT32* p = g->points + 3 * (r * 5 + c);
            p[0] = static_cast<FLOAT32>(c), p[1] = static_cast<FLOAT32>(r), p[2] = 0;
        }
    grid->controls = g;
    auto* d = made<c_def_bdd_uv>();
    d->reveal_uv = true;
    // x, y in 0..1 over the grid; the grid reads y mirrored.
    d->left = 0, d->right = 5, d->bottom = 0, d->top = -5;
    d->src_name.set("sheet");
    d->update();
    ASSERT_EQ(d->reveal_grid(), grid);
    // (1.5, 1.5) lies in the first inner cell; (2, 1.5) on the edge it shares
    // with the next: the first in row order takes it; (0.5, 0.5) is in the
    // outer ring and is copied.
    const FLOAT32 in[9] = {1.5f / 5, 1.5f / 5, 9, 2.0f / 5, 1.5f / 5, 9, 0.5f / 5, 0.5f / 5, 9};
    FLOAT32 out[9];
    d->apply(in, out, 3);
    expect_point(out, 0.25f, 0.25f, 0, "inside the first cell");
    expect_point(out + 3, 0.5f, 0.25f, 0, "the shared edge: u of the first cell's right side");
    expect_point(out + 6, in[6], in[7], 9, "the outer ring: copied");
}

// ------------------------------------------------------------ cartogram

namespace {

// Two unit squares (two triangles each), the second 3 to the right.
const char* const two_squares =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\ng a\nf 1 2 3\nf 1 3 4\n"
    "v 3 0 0\nv 4 0 0\nv 4 1 0\nv 3 1 0\ng b\nf 5 6 7\nf 5 7 8\n";

class CartogramKind : public FollowKinds {
protected:
    void SetUp() override
    {
        FollowKinds::SetUp();
        const std::string path = (folder.path() / "map.obj").string();
        std::ofstream(path) << two_squares;
        tri = module_named<c_bdd_tri>("map");
        testing::internal::CaptureStdout();
        loaded = tri->load_data_from_file(path.c_str());
        testing::internal::GetCapturedStdout();
        d = made<c_def_cartogram>();
        d->src_name.set("map");
    }
    std::vector<FLOAT32> points() const
    {
        const FLOAT32* p = tri->_read_sets[0].points.data();
        return std::vector<FLOAT32>(p, p + 3 * tri->get_point_nb());
    }
    qvk_test::case_folder folder;
    c_bdd_tri* tri = nullptr;
    c_def_cartogram* d = nullptr;
    INT32 loaded = -1;
};

}  // namespace

TEST_F(CartogramKind, GrowsRegionsTowardsTheirTargets)
{
    ASSERT_EQ(loaded, 0);
    ASSERT_EQ(tri->model_object_nb, 2);
    d->update();
    ASSERT_TRUE(d->ready);
    ASSERT_EQ(d->regions.size(), 2u);
    EXPECT_FALSE(d->splittable());
    const std::vector<FLOAT32> src = points();
    const INT32 n = tri->get_point_nb();
    std::vector<FLOAT32> out(src.size());
    // iter_max 0: the copy taken at the run's start, every time.
    d->apply(src.data(), out.data(), n);
    EXPECT_EQ(out, src);
    // An array of another count passes unchanged.
    std::vector<FLOAT32> other = {5, 6, 7};
    std::vector<FLOAT32> other_out(3);
    d->apply(other.data(), other_out.data(), 1);
    EXPECT_EQ(other_out, other);
    // Equal weights: every target is the region's area times one factor.
    d->iter_max = 50;
    d->apply(src.data(), out.data(), n);
    const FLOAT32 factor = 5 + (0.1f - 5) * std::pow(0.5f, 2.0f);
    for (const st_region& r : d->regions)
        EXPECT_NEAR(r.target, 1 * factor, 1e-4);
    EXPECT_NE(out, src) << "the first step moved the regions";
    for (INT32 k = 0; k < 60 && d->iter < d->iter_max; k++)
        d->apply(src.data(), out.data(), n);
    ASSERT_EQ(d->iter, d->iter_max) << "the run ends";
    for (st_region& r : d->regions)
        EXPECT_LE(std::fabs(r.area(true) - r.target) / r.target, 0.1f);
    // Finished: the module's changes show only after start_trig, once.
    const std::vector<FLOAT32> finished = out;
    std::vector<FLOAT32> moved = src;
    for (FLOAT32& v : moved)
        v += 0.5f;
    d->apply(moved.data(), out.data(), n);
    EXPECT_EQ(out, finished);
    d->start_trig = true;
    d->update();
    EXPECT_FALSE(d->start_trig);
    EXPECT_EQ(d->iter, 0);
    d->iter_max = 0;
    d->apply(moved.data(), out.data(), n);
    EXPECT_EQ(out, moved);
}

TEST_F(CartogramKind, SkipsBadTrianglesAndEmptyRegions)
{
    ASSERT_EQ(loaded, 0);
    // A triangle index past the vertex count, and a region without area.
    tri->_corner_point[0] = 1000;
    d->update();
    ASSERT_TRUE(d->ready);
    d->iter_max = 3;
    const std::vector<FLOAT32> src = points();
    std::vector<FLOAT32> flat = src;
    for (INT32 v = 4; v < 8; v++)
        flat[3 * v] = 3;  // region b collapsed onto a line
    std::vector<FLOAT32> out(src.size());
    d->apply(flat.data(), out.data(), tri->get_point_nb());
    EXPECT_NEAR(d->regions[0].target, 0.5f * 3.775f, 1e-4) << "region a: its second triangle only";
    for (INT32 v = 4; v < 8; v++)
        EXPECT_TRUE(std::isfinite(out[3 * v]) && std::isfinite(out[3 * v + 1])) << v;
}

// ------------------------------------------------------------ threads

// Path, blob, uv and interaction kinds: parallel on and off give the same
// bytes on 1003 points; interpolate and cartogram are never split.
TEST_F(FollowKinds, SplitGivesTheSameBytes)
{
    const bool saved_parallel = use_parallel;
    use_parallel = true;
    c_cpu::c_init();
    ASSERT_NE(g_cpu, nullptr);
    g_cpu->internal.logical_processors = 8;
    std::mt19937 random(99);
    std::uniform_real_distribution<FLOAT32> value(-3, 3);
    std::vector<FLOAT32> src(3 * 1003);
    for (FLOAT32& v : src)
        v = value(random);
    straight_curve("track");
    auto* blobs = module_named<c_bdd_blob>("hands");
    blobs->add_blob(1, 0.5f, 0.5f, 3, 2);
    blobs->add_blob(2, -0.5f, 0.2f, 2, 2);
    auto* sheet = module_named<c_bdd_grid_adjustable>("sheet");
    sheet->deform = false;
    sheet->nb_u = sheet->nb_v = 4;
    sheet->alloc_uv();
    plane_field("room");
    const std::function<c_deformer*()> kinds[] = {
        [] { auto* d = made<c_def_path>(); d->bdd_name_symbo.set("track"); d->channel = 1; d->offset_v = 0.5f; return d; },
        [] { auto* d = made<c_def_bdd_blob>(); d->src_name.set("hands"); d->strenght = 1; return d; },
        [] { auto* d = made<c_def_blob>(); d->Radius = 2, d->Strength = 1, d->gain = 0.3f; return d; },
        [] { auto* d = made<c_def_bdd_uv>(); d->src_name.set("sheet"); d->right = 2; return d; },
        [] { auto* d = made<c_def_distance_field>(); d->src_name[0].set("room"); d->fish_length = 1.2f; return d; },
        [] {
            auto* d = made<c_def_wall_interaction>();
            const FLOAT32 person[3] = {1, 0, -2};
            d->add_human(person, 1);
            return d;
        },
    };
    for (const auto& make : kinds) {
        c_def_node node;
        c_deformer* d = make();
        node.insert_deformer(0, d);
        node.update();
        ASSERT_TRUE(node.ready) << d->get_class_name();
        std::vector<FLOAT32> one(src.size(), 0.f), split(src.size(), 0.f);
        node.parallel = false;
        c_def_node::apply(&node, one.data(), src.data(), 1003);
        node.parallel = true;
        ASSERT_TRUE(node.splits(1003)) << d->get_class_name();
        c_def_node::apply(&node, split.data(), src.data(), 1003);
        EXPECT_EQ(std::memcmp(one.data(), split.data(), one.size() * sizeof(FLOAT32)), 0) << d->get_class_name();
        EXPECT_NE(std::memcmp(one.data(), src.data(), one.size() * sizeof(FLOAT32)), 0)
            << d->get_class_name() << " moves some point";
    }
    auto* mesh = module_named<c_bdd_tri>("mesh");
    ASSERT_TRUE(mesh->alloc_mesh(1, 3, 0, 0, 1));
    auto* interpolate = made<c_def_interpolate>();
    interpolate->bdd_name_symbo.set("mesh");
    auto* cartogram = made<c_def_cartogram>();
    cartogram->src_name.set("mesh");
    for (c_deformer* d : {static_cast<c_deformer*>(interpolate), static_cast<c_deformer*>(cartogram)}) {
        c_def_node node;
        node.insert_deformer(0, d);
        node.update();
        ASSERT_TRUE(node.ready) << d->get_class_name();
        EXPECT_FALSE(node.splits(1003)) << d->get_class_name();
    }
    c_cpu::c_free();
    use_parallel = saved_parallel;
}

// A curve changed after the node's update (a script's new control point, a
// layer that applies the node later in the frame) is computed once on the
// calling thread before the range is split: the workers only read it, none
// finds it still to compute (two of them computing it at once would race),
// and the split points are the unsplit ones over the changed curve.
class DeformerWorkers : public object_model_test {};

// Ahead of the path deformer in the chain: counts the chunks that found the
// curve still to compute, and hands its points on as they are.
class curve_dirty_spy : public c_deformer {
public:
    curve_dirty_spy() : c_deformer(get_factory()) { _active = 1; }
    static c_factory_base* get_factory()
    {
        static c_factory<curve_dirty_spy> f("def_test_curve_dirty_spy", c_deformer::get_factory(), "Curve spy",
                                            "def", nullptr);
        return &f;
    }
    void update() override { ready = true; }
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override
    {
        chunks++;
        if (curve != nullptr && curve->dirty)
            dirty_chunks++;
        std::memcpy(dst, src, static_cast<size_t>(count) * 3 * sizeof(FLOAT32));
    }
    const c_curve_3d* curve = nullptr;
    std::atomic<int> chunks{0}, dirty_chunks{0};
};

TEST_F(DeformerWorkers, APathOverACurveChangedSinceTheUpdateIsComputedBeforeTheSplit)
{
    const bool saved_parallel = use_parallel;
    use_parallel = true;
    c_cpu::c_init();
    ASSERT_NE(g_cpu, nullptr);
    g_cpu->internal.logical_processors = 8;
    constexpr INT32 N = 4001;
    std::vector<FLOAT32> src(3 * N);
    for (size_t i = 0; i < src.size(); i += 3)
        src[i] = static_cast<FLOAT32>(i) / static_cast<FLOAT32>(src.size());
    c_bdd_curve_3d* track = straight_curve("track");
    c_def_node node;
    auto* spy = c_obj_ui::obj_new<curve_dirty_spy>(c_root::root);
    spy->curve = track->curves.find(1);
    ASSERT_NE(spy->curve, nullptr);
    auto* d = made<c_def_path>();
    d->bdd_name_symbo.set("track");
    d->channel = 1;
    d->size_canonical = true;
    node.insert_deformer(0, spy);
    node.insert_deformer(1, d);
    node.update();
    ASSERT_TRUE(node.ready);
    const FLOAT32 bend[3] = {10, 10, 0};
    track->push_control_point_back(1, bend);
    ASSERT_TRUE(spy->curve->dirty);
    std::vector<FLOAT32> split(src.size(), 0.f), one(src.size(), 0.f);
    node.parallel = true;
    ASSERT_TRUE(node.splits(N));
    c_def_node::apply(&node, split.data(), src.data(), N);
    EXPECT_EQ(spy->chunks.load(), 4) << "the range split in four";
    EXPECT_EQ(spy->dirty_chunks.load(), 0) << "a chunk found the curve still to compute";
    node.parallel = false;
    c_def_node::apply(&node, one.data(), src.data(), N);
    EXPECT_EQ(std::memcmp(one.data(), split.data(), one.size() * sizeof(FLOAT32)), 0);
    // The bend shows: the last points leave the x axis.
    EXPECT_GT(one[one.size() - 2], 1.0f);
    c_cpu::c_free();
    use_parallel = saved_parallel;
}

// ------------------------------------------------------------ module gone

// The module each kind follows deleted after the update that found it: the
// kind's apply takes it through its link, reads nothing of it, and hands the
// points on as they are.
TEST_F(FollowKinds, ModuleGoneSinceTheUpdatePassesThePointsOn)
{
    struct gone_case {
        const char* what;
        std::function<c_obj_ui*()> module;
        std::function<c_deformer*()> deformer;
    };
    const gone_case cases[] = {
        {"path", [] { return straight_curve("track"); },
         [] { auto* d = made<c_def_path>(); d->bdd_name_symbo.set("track"); d->channel = 1; return d; }},
        {"interpolate",
         [] {
             auto* tri = module_named<c_bdd_tri>("three");
             EXPECT_TRUE(tri->alloc_mesh(1, 3, 0, 0, 1));
             return tri;
         },
         [] {
             auto* d = made<c_def_interpolate>();
             d->bdd_name_symbo.set("three");
             d->start = 0, d->size = 1, d->interpolate = 1;
             return d;
         }},
        {"blob shape",
         [] {
             auto* blobs = module_named<c_bdd_blob>("hands");
             blobs->add_blob(1, 0.5f, 0.5f, 3, 2);
             return blobs;
         },
         [] { auto* d = made<c_def_bdd_blob>(); d->src_name.set("hands"); d->strenght = 1; d->offset = 0.25f; return d; }},
        {"surface",
         [] {
             auto* sheet = module_named<c_bdd_grid_adjustable>("sheet");
             sheet->deform = false;
             sheet->nb_u = sheet->nb_v = 4;
             sheet->alloc_uv();
             return sheet;
         },
         [] { auto* d = made<c_def_bdd_uv>(); d->src_name.set("sheet"); d->right = 2; return d; }},
    };
    const FLOAT32 in[9] = {0.5f, 0.5f, 0.5f, 1, 2, 3, -1, 0.25f, 4};
    for (const gone_case& c : cases) {
        c_obj_ui* module = c.module();
        c_deformer* d = c.deformer();
        d->update();
        ASSERT_TRUE(d->ready) << c.what;
        delete module;
        FLOAT32 out[9];
        std::fill(std::begin(out), std::end(out), 99.f);
        d->apply(in, out, 3);
        for (INT32 k = 0; k < 9; k++)
            EXPECT_EQ(out[k], in[k]) << c.what << " " << k;
        delete d;
    }
}

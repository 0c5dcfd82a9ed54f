// The random-walk points module: the walk a new module makes from its
// seed, the same at every update; the start alone for small counts; the
// box rules (bounce keeps the walk inside, wrap keeps it inside and breaks
// the line strip at each wrap, also for a coordinate that is not a
// number); random step lengths; the 2.5 jumps; the capacity; the deformed
// copy; the OBJ lines against text written by hand; the line strips drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/geometry/bdd_algo_wux.h"
#include "draw/feedback_capture.h"
#include "files/temp_folder.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

struct xyz {
    FLOAT32 x, y, z;
    bool operator==(const xyz&) const = default;
};

std::vector<xyz> points_of(c_bdd_algo_wux* m)
{
    std::vector<xyz> out;
    const INT32 n = m->get_point_nb();
    const FLOAT32* p = m->get_points();
    for (INT32 i = 0; i < n; ++i)
        out.push_back({p[3 * i], p[3 * i + 1], p[3 * i + 2]});
    return out;
}

std::string text_of(const std::vector<xyz>& points)
{
    std::string s;
    for (const xyz& p : points)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ") ";
    return s;
}

class AlgoWux : public files_test::temp_folder_test {
protected:
    void SetUp() override
    {
        files_test::temp_folder_test::SetUp();
        object_model_start();
    }
    void TearDown() override
    {
        bdd_layer_service.deform = nullptr;
        object_model_stop();
        files_test::temp_folder_test::TearDown();
    }
    // A new module asked for n points.
    c_bdd_algo_wux* make(FLOAT32 n)
    {
        auto* m = new c_bdd_algo_wux();
        m->point_nb = n;
        return m;
    }
};

}  // namespace

TEST_F(AlgoWux, ANewModuleWalksFromSeed42TheSameEveryUpdate)
{
    c_bdd_algo_wux* m = make(5);
    // What a new module holds before any change.
    EXPECT_EQ(m->seed, 42);
    EXPECT_EQ(m->step_x, 1.f);
    EXPECT_EQ(m->step_factor, 1.f);
    EXPECT_EQ(m->box_type, 0);
    EXPECT_EQ(m->get_point_nb(), 0);
    EXPECT_EQ(m->get_points(), nullptr);
    m->update();
    const std::vector<xyz> want = {{0, 0, 0}, {1, 1, -1}, {0, 1, 0}, {1, 1, 0}, {1, 2, -1}};
    EXPECT_EQ(points_of(m), want) << text_of(points_of(m));
    for (int frame = 0; frame < 3; ++frame) {
        m->update();
        EXPECT_EQ(points_of(m), want) << "update " << frame;
    }
    EXPECT_EQ(m->stop_x, 1.f);
    EXPECT_EQ(m->stop_y, 2.f);
    EXPECT_EQ(m->stop_z, -1.f);
    // Point lookups: inside the count only.
    ASSERT_NE(m->get_point_pt(4), nullptr);
    EXPECT_EQ(m->get_point_pt(4)[1], 2.f);
    EXPECT_EQ(m->get_point_pt(5), nullptr);
    EXPECT_EQ(m->get_point_pt(-1), nullptr);
    FLOAT32 p[3];
    EXPECT_TRUE(m->get_point(p, 1));
    EXPECT_EQ(p[2], -1.f);
    // Start, step and factor shape the same walk; another seed changes it.
    m->start_x = 10;
    m->step_factor = 0.5f;
    m->update();
    const std::vector<xyz> scaled = {{10, 0, 0}, {10.5f, 0.5f, -0.5f}, {10, 0.5f, 0}, {10.5f, 0.5f, 0},
                                     {10.5f, 1, -0.5f}};
    EXPECT_EQ(points_of(m), scaled) << text_of(points_of(m));
    m->seed = 43;
    m->update();
    EXPECT_NE(points_of(m), scaled);
    EXPECT_EQ(m->get_point_nb(), 5);
}

TEST_F(AlgoWux, SmallCountsGiveTheStartAlone)
{
    c_bdd_algo_wux* m = make(0);
    m->start_x = 2;
    m->start_y = 3;
    m->start_z = 4;
    for (const FLOAT32 n : {0.f, -7.f, 0.99f, NAN, 1.f}) {
        m->point_nb = n;
        m->update();
        EXPECT_EQ(points_of(m), (std::vector<xyz>{{2, 3, 4}})) << n;
        EXPECT_EQ(m->stop_z, 4.f) << n;
    }
    // Counts are truncated.
    m->point_nb = 3.9f;
    m->update();
    EXPECT_EQ(m->get_point_nb(), 3);
    // An unknown box rule leaves the start alone.
    m->box_type = 7;
    m->update();
    EXPECT_EQ(points_of(m), (std::vector<xyz>{{2, 3, 4}}));
}

TEST_F(AlgoWux, TheCapacityFollowsTheCountAndKeepsWhatTheUserReserved)
{
    c_bdd_algo_wux* m = make(10);
    EXPECT_EQ(m->point_allocated, 1);
    m->update();
    EXPECT_EQ(m->point_allocated, 10);
    EXPECT_EQ(m->allocated, 10);
    m->point_nb = 4;
    m->update();
    EXPECT_EQ(m->point_allocated, 10);  // never shrinks below what it was
    EXPECT_EQ(m->allocated, 10);
    EXPECT_EQ(m->get_point_nb(), 4);
    m->_params.get_param_by_name("point_allocated")->set_value_num_from_double(500);
    m->update();
    EXPECT_EQ(m->allocated, 500);
    const std::vector<xyz> small = points_of(m);
    m->point_nb = 500;
    m->update();
    EXPECT_EQ(m->allocated, 500);
    // The first points do not depend on the count.
    const std::vector<xyz> large = points_of(m);
    EXPECT_EQ(std::vector<xyz>(large.begin(), large.begin() + 4), small);
}

// Bounce keeps a walk that starts inside a box at least twice the step.
TEST_F(AlgoWux, BounceKeepsTheWalkInsideTheBox)
{
    struct bounce_case {
        FLOAT32 step, factor, origin, size, box_factor, start;
        INT32 seed;
    };
    const bounce_case cases[] = {
        {1, 1, 0, 2, 1, 0, 42},          // the box twice the step
        {0.5f, 1, 3, 1, 1, 3, 7},        // moved box, half steps
        {1, 0.25f, -1, 1, 0.5f, -1, 1},  // factors on both
        {2, 1, 0, 1, 5, 1, 99},          // the box larger than twice the step
    };
    for (const bounce_case& c : cases) {
        c_bdd_algo_wux* m = make(2000);
        m->box_type = c_bdd_algo_wux::BOX_BOUNCE;
        m->step_x = m->step_y = m->step_z = c.step;
        m->step_factor = c.factor;
        m->box_origin_x = m->box_origin_y = m->box_origin_z = c.origin;
        m->box_size_x = m->box_size_y = m->box_size_z = c.size;
        m->box_size_factor = c.box_factor;
        m->start_x = m->start_y = m->start_z = c.start;
        m->seed = c.seed;
        m->update();
        const FLOAT32 half = c.size * c.box_factor / 2;
        const std::vector<xyz> pts = points_of(m);
        ASSERT_EQ(pts.size(), 2000u);
        int outside = 0;
        for (const xyz& p : pts)
            for (const FLOAT32 v : {p.x, p.y, p.z})
                outside += v < c.origin - half || v > c.origin + half;
        EXPECT_EQ(outside, 0) << "step " << c.step << " box " << c.size;
        // Without the box the same walk leaves it.
        m->box_type = c_bdd_algo_wux::BOX_NO;
        m->update();
        int free_outside = 0;
        for (const xyz& p : points_of(m))
            free_outside += std::fabs(p.x - c.origin) > half;
        EXPECT_GT(free_outside, 0) << "step " << c.step;
        delete m;
    }
}

// Wrap keeps the walk in the box and flags each wrapped point; a
// coordinate that is not a number wraps on every minus move.
TEST_F(AlgoWux, WrapKeepsTheWalkInsideAndFlagsEachWrap)
{
    c_bdd_algo_wux* m = make(1000);
    m->box_type = c_bdd_algo_wux::BOX_WRAP;
    m->box_size_x = m->box_size_y = m->box_size_z = 4;
    m->update();
    const std::vector<xyz> pts = points_of(m);
    int wraps = 0;
    EXPECT_EQ(m->breaks[0], 1);
    for (size_t i = 0; i < pts.size(); ++i) {
        for (const FLOAT32 v : {pts[i].x, pts[i].y, pts[i].z})
            EXPECT_TRUE(v >= -2 && v <= 2) << i << " " << v;
        if (i == 0)
            continue;
        // A flagged point is where the walk jumped across the box.
        const xyz& a = pts[i - 1];
        const bool far = std::fabs(a.x - pts[i].x) > 1 || std::fabs(a.y - pts[i].y) > 1 ||
                         std::fabs(a.z - pts[i].z) > 1;
        EXPECT_EQ(m->breaks[i] == 0, far) << i;
        wraps += m->breaks[i] == 0;
    }
    EXPECT_GT(wraps, 10);

    // x not a number: the walk without box tells where x moved down.
    c_bdd_algo_wux* free_walk = make(200);
    free_walk->update();
    const std::vector<xyz> ref = points_of(free_walk);
    m->point_nb = 200;
    m->start_x = NAN;
    m->box_size_y = m->box_size_z = 1000;  // only x wraps
    m->update();
    int nan_wraps = 0;
    for (size_t i = 1; i < ref.size(); ++i) {
        EXPECT_EQ(m->breaks[i] == 0, ref[i].x < ref[i - 1].x) << i;
        nan_wraps += m->breaks[i] == 0;
    }
    EXPECT_GT(nan_wraps, 0);
}

TEST_F(AlgoWux, RandomStepsTakeTheXStepOnEveryAxis)
{
    c_bdd_algo_wux* a = make(300);
    c_bdd_algo_wux* b = make(300);
    for (c_bdd_algo_wux* m : {a, b})
        m->step_random = true;
    b->step_y = 17;
    b->step_z = -3;
    a->update();
    b->update();
    EXPECT_EQ(points_of(a), points_of(b));
    // Moved axes of one point move by the same length, at most the x step.
    const std::vector<xyz> pts = points_of(a);
    int unequal = 0, lengths = 0;
    FLOAT32 first = -1;
    for (size_t i = 1; i < pts.size(); ++i) {
        std::vector<FLOAT32> moved;
        for (const FLOAT32 d : {pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y, pts[i].z - pts[i - 1].z})
            if (d != 0)
                moved.push_back(std::fabs(d));
        for (const FLOAT32 d : moved) {
            unequal += std::fabs(d - moved[0]) > 1e-4f;
            EXPECT_LT(d, 1.f);
        }
        if (!moved.empty() && moved[0] != first) {
            first = moved[0];
            lengths++;
        }
    }
    EXPECT_EQ(unequal, 0);
    EXPECT_GT(lengths, 20);  // lengths change from point to point
    // Without random steps, step_y counts.
    a->step_random = b->step_random = false;
    a->update();
    b->update();
    EXPECT_NE(points_of(a), points_of(b));
}

TEST_F(AlgoWux, JumpsSnapEachCoordinateByItsRemainderModuloFour)
{
    struct jump_case {
        FLOAT32 start, want;
    };
    // With steps of 0 the walk stays where the first jump put it.
    const jump_case cases[] = {{3.5f, 1}, {2.5f, 5}, {-1.5f, 1}, {0.5f, 0.5f}, {-0.5f, -3}, {7.5f, 5}, {2, 2}, {3, 5.5f}};
    for (const jump_case& c : cases) {
        c_bdd_algo_wux* m = make(4);
        m->step_factor = 0;
        m->jump_random_tmp = true;
        m->start_x = m->start_y = m->start_z = c.start;
        m->update();
        const std::vector<xyz> pts = points_of(m);
        ASSERT_EQ(pts.size(), 4u);
        EXPECT_EQ(pts[0].x, c.start);
        for (size_t i = 1; i < pts.size(); ++i)
            EXPECT_EQ(pts[i], (xyz{c.want, c.want, c.want})) << c.start << " point " << i;
        delete m;
    }
}

TEST_F(AlgoWux, TheLayersDeformersGiveTheOutputAndTheStop)
{
    static int calls = 0;
    calls = 0;
    bdd_layer_service.deform = [](FLOAT32* dst, const FLOAT32* src, INT32 count) {
        calls++;
        for (INT32 i = 0; i < 3 * count; ++i)
            dst[i] = src[i] + (i % 3 == 0 ? 10.f : 0.f);
        return true;
    };
    c_bdd_algo_wux* m = make(5);
    m->update();
    EXPECT_EQ(calls, 1);
    const std::vector<xyz> want = {{10, 0, 0}, {11, 1, -1}, {10, 1, 0}, {11, 1, 0}, {11, 2, -1}};
    EXPECT_EQ(points_of(m), want) << text_of(points_of(m));
    EXPECT_EQ(m->stop_x, 11.f);
    // The walk itself is fresh at every update.
    m->update();
    EXPECT_EQ(points_of(m), want);
    // A node without active deformers: the walk is the output.
    bdd_layer_service.deform = [](FLOAT32*, const FLOAT32*, INT32) { return false; };
    m->update();
    EXPECT_EQ(m->get_points(), m->points);
    EXPECT_EQ(m->stop_x, 1.f);
}

TEST_F(AlgoWux, ObjLinesHoldEveryPointInOrder)
{
    c_bdd_algo_wux* m = make(5);
    m->start_y = 0.25f;
    m->update();
    const std::string body =
        "v 0.000000 0.250000 0.000000\n"
        "v 1.000000 1.250000 -1.000000\n"
        "v 0.000000 1.250000 0.000000\n"
        "v 1.000000 1.250000 0.000000\n"
        "v 1.000000 2.250000 -1.000000\n";
    const std::string path = at("walk.obj");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    m->save_obj_file(f);
    std::fclose(f);
    EXPECT_EQ(files_test::read_bytes(path), body);
    // Through the module base's export: its header line, a blank line, the body.
    const std::string exported = at("sub/export.obj");
    m->save_obj_file(o_str(exported.c_str()));
    const std::string text = files_test::read_bytes(exported);
    ASSERT_GE(text.size(), body.size());
    EXPECT_EQ(text.substr(text.size() - body.size()), body);
    EXPECT_EQ(text.rfind("\n\nv ", std::string::npos), text.size() - body.size() - 2);
}

// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

TEST_F(AlgoWux, TheWalkIsDrawnAsLineStripsBrokenAtWraps)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_algo_wux* m = make(1);
    auto segments = [&] {
        std::vector<fb_prim> lines;
        for (const fb_prim& p : feedback_capture([&] { m->draw_single(); }))
            if (p.token == GL_LINE_TOKEN)
                lines.push_back(p);
        return lines;
    };
    // Before any update and with one point: nothing.
    EXPECT_TRUE(segments().empty());
    m->update();
    EXPECT_TRUE(segments().empty());
    // Five points in one strip: four segments from point to point.
    m->point_nb = 5;
    m->update();
    const std::vector<xyz> pts = points_of(m);
    std::vector<fb_prim> lines = segments();
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].v[0].x, pts[i].x, 0.02f) << i;
        EXPECT_NEAR(lines[i].v[0].y, pts[i].y, 0.02f) << i;
        EXPECT_NEAR(lines[i].v[1].x, pts[i + 1].x, 0.02f) << i;
        EXPECT_NEAR(lines[i].v[1].y, pts[i + 1].y, 0.02f) << i;
    }
    // Wrapped: no segment crosses the box; one segment less per wrap.
    m->point_nb = 200;
    m->box_type = c_bdd_algo_wux::BOX_WRAP;
    m->box_size_x = m->box_size_y = m->box_size_z = 3;
    m->update();
    int wraps = 0;
    for (INT32 i = 1; i < m->get_point_nb(); ++i)
        wraps += m->breaks[i] == 0;
    ASSERT_GT(wraps, 0);
    lines = segments();
    EXPECT_EQ((int)lines.size(), 199 - wraps);
    for (const fb_prim& l : lines)
        EXPECT_LE(std::fabs(l.v[0].x - l.v[1].x), 1.02f);
    // Bounce draws one strip.
    m->box_type = c_bdd_algo_wux::BOX_BOUNCE;
    m->update();
    EXPECT_EQ(segments().size(), 199u);
}

// The blob tracking's drawing: the colour of a ghost, the depth of the
// current list, the trail of a track through the history (a walk leaving an
// older list stops there) and the history stacked in depth; the contour
// module's boxes and crosses.
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "gol/core/color_cache.h"
#include "object/object_model_fixture.h"

#include "draw/draw_gl_fixture.h"

namespace {

class TrackingDraw : public DrawGl {
protected:
    void SetUp() override
    {
        object_model_start();
        DrawGl::SetUp();
    }
    void TearDown() override
    {
        DrawGl::TearDown();
        object_model_stop();
    }
    static c_blob_track record(FLOAT32 x, INT32 id, INT32 prev)
    {
        c_blob_track r;
        r.valid = true;
        r.set_center_box(x, 0, 0.1f, 0.1f);
        r.id_tracking = id;
        r.prev_index = prev;
        return r;
    }
    // The bounding boxes only, each as four points.
    c_bdd_blob_tracking* make()
    {
        auto* m = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
        m->bounding_alpha = 1;
        draw_test.has_primitive = true;
        draw_test.primitive = GL_POINTS;
        return m;
    }
};

}  // namespace

TEST_F(TrackingDraw, GhostAtFortyPercentAlpha)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_blob_tracking* m = make();
    c_blob_track r = record(0, 7, -1);
    m->record_color(r, 0.5f);
    EXPECT_FLOAT_EQ(GOL::color_shadow[3], 0.5f);
    r.ghost = true;
    m->record_color(r, 0.5f);
    EXPECT_FLOAT_EQ(GOL::color_shadow[3], 0.2f);
    // Id 7 is entry 1 of the palette: green.
    EXPECT_FLOAT_EQ(GOL::color_shadow[1], 1);
    EXPECT_FLOAT_EQ(GOL::color_shadow[0], 0);
}

TEST_F(TrackingDraw, LastListAtDepthZeroAndTheColourComesBack)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_blob_tracking* m = make();
    m->draw_mode = 2;
    m->blobs = {record(0.5f, 1, -1)};
    GOL::set_color(1, 1, 1, 1);
    auto v = feedback_vertices(feedback_capture([&] { m->draw_single(); }));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_VERTEX(v[0], 0.4f, 0.1f, 0);
    FLOAT32 now[4] = {};
    qgl::glGetFloatv(GL_CURRENT_COLOR, now);
    EXPECT_EQ(std::vector<FLOAT32>(now, now + 4), (std::vector<FLOAT32>{1, 1, 1, 1}))
        << "the attribute level puts the colour back";
}

TEST_F(TrackingDraw, TrailStopsAtAnIndexOutsideTheOlderList)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_blob_tracking* m = make();
    m->draw_mode = 1;
    m->draw_frame_nb = 3;
    m->draw_z_step = -1;
    // Oldest, middle, newest: the newest record continues record 0 of the
    // middle list, which names record 5 of the oldest, outside it.
    m->history.push_back({record(0.1f, 1, -1)});
    m->history.push_back({record(0.2f, 1, 5)});
    m->history.push_back({record(0.3f, 1, 0)});
    auto v = feedback_vertices(feedback_capture([&] { m->draw_single(); }));
    ASSERT_EQ(v.size(), 8u) << "two boxes: the walk stops at the oldest list";
    EXPECT_NEAR(v[0].x, 0.1f, 2e-4);
    EXPECT_NEAR(v[0].z, -1, 2e-3) << "the older element a step back";
    EXPECT_NEAR(v[4].x, 0.2f, 2e-4);
    EXPECT_NEAR(v[4].z, 0, 2e-3);
    // The history stacked in depth: the oldest of three at the start.
    m->draw_mode = 0;
    m->draw_z_start = -2;
    auto h = feedback_vertices(feedback_capture([&] { m->draw_single(); }));
    ASSERT_EQ(h.size(), 12u);
    EXPECT_NEAR(h[0].z, -2, 2e-3);
    EXPECT_NEAR(h[8].z, 0, 2e-3);
}

TEST_F(TrackingDraw, ContourModuleDrawsKeptBoxesInRedAndCrosses)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    auto* m = c_obj_ui::obj_new<c_bdd_img_contour>(c_root::root);
    draw_test.has_primitive = true;
    draw_test.primitive = GL_POINTS;
    c_blob kept;
    kept.valid = true;
    kept.set_center_box(1, 1, 0.5f, 0.25f);
    m->blobs_kept = {kept};
    c_blob refused = kept;
    refused.valid = false;
    m->blobs_discarded = {refused};
    m->center[2] = 0.5f;
    m->bounding_draw = true;
    m->bounding_draw_alpha = 0.75f;
    m->center_draw = true;
    m->center_draw_discarded = true;
    auto prims = feedback_capture([&] { m->draw(); });
    // The box's four points at depth center_z, then the kept blob's cross
    // (the refused blob has no measured box: no cross).
    std::vector<fb_vertex> points, lines;
    for (const fb_prim& p : prims)
        for (const fb_vertex& v : p.v)
            (p.token == GL_POINT_TOKEN ? points : lines).push_back(v);
    EXPECT_EQ(lines.size(), 4u);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_VERTEX(points[0], 0.5f, 1.25f, 0.5f);
    EXPECT_FLOAT_EQ(gl_color_cache[0], 1);
    EXPECT_FLOAT_EQ(gl_color_cache[1], 0);
    EXPECT_FLOAT_EQ(gl_color_cache[3], 0.75f);
}

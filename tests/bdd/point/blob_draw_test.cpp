// The blob drawing helpers: boxes (turned, sized, skipped when invalid),
// crosses, outlines at a depth, tags, the falloff inside blob boxes, the
// scale and offset of a blob, its packed form, and the multiple copies.
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "bdd/bdd_multiple.h"
#include "bdd/point/blob_draw.h"
#include "draw/text.h"

#include "draw/draw_gl_fixture.h"

namespace {

// Width and height are full sizes, halved here because set_center_box takes half extents:
// box_blob(1, 0.5f, 2, 1) spans x 0 to 2 and y 0 to 1. The angle counts in turns, so 0.25 is a
// quarter.
c_blob box_blob(FLOAT32 x, FLOAT32 y, FLOAT32 w, FLOAT32 h, FLOAT32 angle = 0)
{
    c_blob b;
    b.valid = true;
    b.set_center_box(x, y, w / 2, h / 2);
    b.angle = angle;
    return b;
}

// Adds nothing to DrawGl but a suite name. The BlobHelpers tests below use plain TEST, so they run
// even where no GL context can be had.
class BlobDraw : public DrawGl {};

}  // namespace

TEST_F(BlobDraw, BoxCornersInStripOrderAndTurned)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const c_blob b = box_blob(1, 0.5f, 2, 1);
    auto v = points_both_paths([&] { draw_blob_box(b, 1, 1, false, 0.25f); });
    ASSERT_EQ(v.size(), 4u);
    // Strip order is top left, bottom left, top right, bottom right; the two triangles of a strip
    // fill the box only in such a zigzag.
    EXPECT_VERTEX(v[0], 0, 1, 0.25f);
    EXPECT_VERTEX(v[1], 0, 0, 0.25f);
    EXPECT_VERTEX(v[2], 2, 1, 0.25f);
    EXPECT_VERTEX(v[3], 2, 0, 0.25f);
    // A quarter turn (and -0.75, the same entry) swaps the extents.
    for (FLOAT32 angle : {0.25f, -0.75f}) {
        SCOPED_TRACE(angle);
        const c_blob t = box_blob(0, 0, 2, 1, angle);
        auto r = points_both_paths([&] { draw_blob_box(t, 1, 1, false, 0); });
        ASSERT_EQ(r.size(), 4u);
        // The turn is clockwise with y up, (x, y) to (y, -x): the top left corner (-1, 0.5) lands
        // on (0.5, 1) and the bottom right (1, -0.5) on (-0.5, -1).
        EXPECT_VERTEX(r[0], 0.5f, 1, 0);
        EXPECT_VERTEX(r[3], -0.5f, -1, 0);
    }
}

TEST_F(BlobDraw, InvalidBlobsAndReversedBoxes)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_blob b = box_blob(0, 0, 1, 1);
    b.valid = false;
    EXPECT_TRUE(points_both_paths([&] { draw_blob_box(b, 1, 1, false, 0); }).empty());
    EXPECT_TRUE(points_both_paths([&] { draw_blob_cross(b, 1, 0); }).empty());
    // A reversed box is of width 0; placed, it has at least the least size.
    c_blob r = box_blob(0, 0, 1, 1);
    std::swap(r.x_min, r.x_max);
    auto v = points_both_paths([&] { draw_blob_box(r, 1, 1, false, 0); });
    ASSERT_EQ(v.size(), 4u);
    // Left and right edges fall together, yet the four vertices are still sent; only an invalid
    // blob sends none.
    EXPECT_NEAR(v[0].x, v[2].x, 2e-4);
    const FLOAT32 offset[3] = {1, 0, 2}, scale[3] = {2, 2, 0.5f};
    auto p = points_both_paths([&] { draw_blob_box_placed(r, offset, scale, 1, 1, 0.5f, false); });
    ASSERT_EQ(p.size(), 4u);
    // The offset is added before scaling: x is (0 + 1) * 2 = 2 and the depth (0 + 2) * 0.5 = 1.
    // The width 0 is raised to the least size 0.5, giving 1.75 to 2.25, while the height stays 1,
    // not multiplied by the scale.
    EXPECT_VERTEX(p[0], 1.75f, 0.5f, 1);
    EXPECT_VERTEX(p[3], 2.25f, -0.5f, 1);
}

// In the modes that join the vertices in turn the outline goes round the
// box: every edge is along an axis, none crosses it.
TEST_F(BlobDraw, OutlineModesGoRoundTheBox)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const c_blob b = box_blob(1, 0.5f, 2, 1);
    // Forces the primitive to a line loop, where the zigzag order of the strip would draw two
    // diagonals.
    draw_test.has_primitive = true;
    draw_test.primitive = GL_LINE_LOOP;
    for (bool arrays : {true, false}) {
        SCOPED_TRACE(arrays);
        GOL::vertex_call_avoid = arrays;
        const std::vector<fb_prim> lines = feedback_capture([&] { draw_blob_box(b, 1, 1, false, 0); });
        ASSERT_EQ(lines.size(), 4u);
        for (const fb_prim& l : lines) {
            ASSERT_EQ(l.v.size(), 2u);
            const bool along_x = std::fabs(l.v[0].y - l.v[1].y) < 2e-4f;
            const bool along_y = std::fabs(l.v[0].x - l.v[1].x) < 2e-4f;
            // Exactly one of the two must hold: a diagonal has neither, and a line shrunk to a
            // point has both, so each fails.
            EXPECT_TRUE(along_x != along_y) << l.v[0].x << "," << l.v[0].y << " - " << l.v[1].x << "," << l.v[1].y;
        }
    }
}

TEST_F(BlobDraw, CrossAndOutlineAtADepth)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const c_blob b = box_blob(1, 2, 1, 1);
    auto v = points_both_paths([&] { draw_blob_cross(b, 1, 0.5f); });
    ASSERT_EQ(v.size(), 4u);
    // The arms reach half the box size from the centre: x starts at 1 - 0.5 and y ends at 2 + 0.5.
    EXPECT_VERTEX(v[0], 0.5f, 2, 0.5f);
    EXPECT_VERTEX(v[3], 1, 2.5f, 0.5f);
    c_polyline_2d line;
    line.points = {{0, 0}, {1, 0}, {1, 1}};
    // A strip of two lines, at the depth.
    auto o = feedback_vertices(feedback_capture([&] { draw_polyline_z(line, false, 0.75f); }));
    // Each line reports both its ends, so the middle point comes twice; closing the outline would
    // add a third line and make six.
    ASSERT_EQ(o.size(), 4u);
    EXPECT_VERTEX(o[0], 0, 0, 0.75f);
    EXPECT_VERTEX(o[3], 1, 1, 0.75f);
    // The depth is undone.
    EXPECT_FLOAT_EQ(GOL::matrix_modelview[14], 0);
}

TEST_F(BlobDraw, TagTextShiftedByItsLength)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    text_record_sink sink;
    text_sink* before = text_set_sink(&sink);
    c_blob b = box_blob(1, 1, 1, 1);
    b.fiducial = -12;
    std::vector<c_blob> list = {b, box_blob(0, 0, 1, 1)};
    draw_text_gl_all(list);
    // The earlier sink goes back before the checks, as the recording one is a local that ends with
    // this test.
    text_set_sink(before);
    EXPECT_EQ(sink.begin_count, 1) << "the blob without tag draws nothing";
    EXPECT_EQ(sink.line_text(0), "-12");
    // The shift is -0.05 a character and the minus sign counts: "-12" has three, "7" has one.
    EXPECT_FLOAT_EQ(blob_text_shift(-12), -0.15f);
    EXPECT_FLOAT_EQ(blob_text_shift(7), -0.05f);
}

TEST(BlobHelpers, FalloffInsideBoxes)
{
    const std::vector<c_blob> list = {box_blob(0, 0, 2, 2), box_blob(5, 5, 0, 2)};
    struct falloff_case {
        FLOAT32 x, y, sum;
        INT32 count;
    };
    // Along x the falloff is 1 at the centre and drops evenly to 0 at the edge: at 0.5 of a half
    // width of 1 it is 0.5. A point right on the edge is not counted, nor is the centre of the
    // second box, whose width is 0.
    const falloff_case cases[] = {{0, 0, 1, 1}, {1, 0, 0, 0}, {0.5f, 0, 0.5f, 1}, {3, 3, 0, 0}, {5, 5, 0, 0}};
    for (const falloff_case& c : cases) {
        FLOAT32 sum = 0;
        INT32 count = 0;
        blobs_falloff_at(list, c.x, c.y, &sum, &count);
        EXPECT_NEAR(sum, c.sum, 1e-6) << c.x << ", " << c.y;
        EXPECT_EQ(count, c.count) << c.x << ", " << c.y;
    }
}

TEST(BlobHelpers, CompactRoundTripAndScaleOffset)
{
    c_blob b = box_blob(0.5f, -0.25f, 0.2f, 0.4f, 0.125f);
    b.id = 42;
    b.area = 3;
    // Room for two records, so the pointer moved past the first still lies inside the buffer.
    UINT8 buffer[2 * sizeof(st_blob_compact)] = {};
    UINT8* write = buffer;
    blob_to_compact(b, &write);
    EXPECT_EQ(write, buffer + 24);
    st_blob_compact raw;
    std::memcpy(&raw, buffer, sizeof(raw));
    EXPECT_EQ(raw.id, 42);
    EXPECT_FLOAT_EQ(raw.width, 0.2f);
    c_blob back;
    // A value unlike b's area of 3, to tell an area left alone from one overwritten by unpacking.
    back.area = 9;
    const st_blob_compact* next = blob_from_compact(back, reinterpret_cast<const st_blob_compact*>(buffer));
    EXPECT_EQ(reinterpret_cast<const UINT8*>(next), buffer + 24);
    EXPECT_EQ(back.id, 42);
    EXPECT_TRUE(back.valid);
    EXPECT_FLOAT_EQ(back.angle, 0.125f);
    EXPECT_NEAR(back.x_min, b.x_min, 1e-7);
    EXPECT_NEAR(back.y_max, b.y_max, 1e-7);
    EXPECT_FLOAT_EQ(back.area, 9) << "the area is left as it was";
    b.contour.points = {{1, 1}};
    const FLOAT32 scale[2] = {2, 3}, offset[2] = {1, -1};
    blob_scale_offset(b, scale, offset);
    // Here the scale comes before the offset, the reverse of draw_blob_box_placed: 0.5 * 2 + 1 =
    // 2. The half height is scaled too, 0.2 * 3 = 0.6, and the contour point goes the same way, 1
    // * 3 - 1 = 2.
    EXPECT_FLOAT_EQ(b.x, 2);
    EXPECT_FLOAT_EQ(b.y_min, -0.25f * 3 - 0.6f - 1);
    EXPECT_FLOAT_EQ(b.contour.points[0].y, 2);
}

TEST(BlobHelpers, OneCopyOfTheMultipleNodeAtEachBlob)
{
    // Static so that the lambdas below can use them without a capture; they keep their contents
    // between cases and are cleared for each.
    static std::vector<std::vector<FLOAT32>> drawn;
    static std::vector<INT32> chosen;
    static int node_mark = 0;
    // Both globals are put back at the end. The checks between are EXPECTs, which do not leave the
    // test early, so the restoring lines are reached.
    const bdd_multiple_services saved = bdd_multiple_service;
    const blob_draw_state saved_draw = g_blob_draw;
    bdd_multiple_service = {};
    // Any non-null address will do as the node, since the other hooks ignore the pointer they get.
    bdd_multiple_service.node = []() -> void* { return &node_mark; };
    bdd_multiple_service.sizes = [](void*, FLOAT32* s, INT32* axis) {
        s[0] = 2, s[1] = 3, s[2] = 4;
        *axis = 2;
    };
    bdd_multiple_service.select_instance = [](void*, INT32 id) { chosen.push_back(id); };
    bdd_multiple_service.draw_instance_sized = [](void*, const FLOAT32* p, const FLOAT32* s) {
        drawn.push_back({p[0], p[1], p[2], s[0], s[1], s[2]});
    };
    g_blob_draw.instance_size_factor = 1;
    g_blob_draw.instance_size_min = 0.5f;
    c_blob b = box_blob(1, 1, 0.5f, 0.1f);
    b.id = 9;
    c_blob other = box_blob(0, -1, 1, 1);
    other.id = 5;
    c_blob invalid = box_blob(-1, 2, 0.5f, 1);
    invalid.valid = false;
    invalid.id = 3;
    const FLOAT32 offset[3] = {1, 0, 1}, scale[3] = {2, 1, 3};
    // Blob b at (4, 1, 3) sized (2, 0.5, 4); blob other at (2, -1, 3) sized (4, 3, 4).
    const std::vector<FLOAT32> at_b = {4, 1, 3, 2, 0.5f, 4}, at_other = {2, -1, 3, 4, 3, 4};
    struct blob_case {
        std::vector<c_blob> list;
        std::vector<std::vector<FLOAT32>> drawn;
        std::vector<INT32> chosen;
    };
    // A blob that is not valid takes the place and size of the blob before
    // it, with its own id; before any valid blob it has no copy.
    const blob_case cases[] = {
        {{b, invalid}, {at_b, at_b}, {9, 3}},
        {{invalid}, {}, {}},
        {{invalid, b, invalid}, {at_b, at_b}, {9, 3}},
        {{b, other, invalid, invalid}, {at_b, at_other, at_other, at_other}, {9, 5, 3, 3}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        drawn.clear();
        chosen.clear();
        draw_multiple_at_blobs(cases[i].list, offset, scale);
        EXPECT_EQ(drawn, cases[i].drawn) << "case " << i;
        // The ids must match in number as well as order, so a skipped blob must not select an
        // instance either.
        EXPECT_EQ(chosen, cases[i].chosen) << "case " << i;
    }
    bdd_multiple_service = saved;
    g_blob_draw = saved_draw;
}

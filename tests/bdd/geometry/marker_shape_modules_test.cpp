// The null marker, line, circle, polygon, projection cone and rotated faces
// modules: what they compute from their rows and the layer's nodes (given
// here through the layer and multiple services), and what they send to GL
// (read back through feedback mode, or counted on the dispatch table).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/bdd_multiple.h"
#include "bdd/geometry/bdd_circle.h"
#include "bdd/geometry/bdd_face.h"
#include "bdd/geometry/bdd_line.h"
#include "bdd/geometry/bdd_null.h"
#include "bdd/geometry/bdd_polygon.h"
#include "bdd/geometry/bdd_proj_cone.h"
#include "draw/draw_context.h"
#include "draw/feedback_capture.h"
#include "draw/shapes.h"
#include "draw/text.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_stack.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "gol/tex/pixel_format.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// What the layer's nodes give, as the services read them.
struct layer_state {
    INT32 axis = 2;
    FLOAT32 size[3] = {1, 1, 1};
    FLOAT32 eye[3] = {0, 0, 0};
    bool from_identity = false;
    bool tex_implicit = false;
    FLOAT32 shift = 0;  // the test deformer moves every point by it along x
    std::vector<std::vector<FLOAT32>> deformed;  // single points it was given
};
layer_state layer;

// The multiple node as the module bases see it.
struct multiple_state {
    bool present = true;
    bdd_multiple_grid grid;
    std::vector<std::vector<FLOAT32>> anchors;
    FLOAT32 sizes[3] = {0, 0, 0};
    INT32 axis = -1;
};
multiple_state multiple;
int node_tag;

class MarkerShapeModules : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        layer = layer_state();
        multiple = multiple_state();
        bdd_layer_services& l = bdd_layer_service;
        l.model = [](INT32* axis, FLOAT32 size[3]) {
            *axis = layer.axis;
            for (int k = 0; k < 3; k++)
                size[k] = layer.size[k];
            return true;
        };
        l.eye = [](FLOAT32 out[3]) {
            for (int k = 0; k < 3; k++)
                out[k] = layer.eye[k];
            return true;
        };
        l.layer_from_identity = [] { return layer.from_identity; };
        l.tex_implicit = [] { return layer.tex_implicit; };
        l.deform = [](FLOAT32* dst, const FLOAT32* src, INT32 count) {
            if (count == 1)
                layer.deformed.push_back({src[0], src[1], src[2]});
            if (layer.shift == 0)
                return false;
            for (INT32 i = 0; i < 3 * count; i++)
                dst[i] = src[i] + (i % 3 == 0 ? layer.shift : 0);
            return true;
        };
        l.line_color = [](FLOAT32 rgba[4]) {
            rgba[0] = 1, rgba[1] = 0.5f, rgba[2] = 0.25f, rgba[3] = 1;
            return true;
        };
        l.primitive = []() -> UINT32 { return GL_QUADS; };
        bdd_multiple_services& m = bdd_multiple_service;
        m = bdd_multiple_services();
        m.node = []() -> void* { return multiple.present ? &node_tag : nullptr; };
        m.render = [](void*) { return BDD_MULTIPLE_MULTIPLE; };
        m.draw_allow = [] { return true; };
        m.prepare = [](void*) { return true; };
        m.set_grid = [](void*, const bdd_multiple_grid& g) { multiple.grid = g; };
        m.draw_instance = [](void*, const FLOAT32* p) { multiple.anchors.push_back({p[0], p[1], p[2]}); };
        // The shape of one copy: a point half a unit along x.
        m.instance_sized = [](void*, const FLOAT32* sizes, INT32 axis) {
            for (int k = 0; k < 3; k++)
                multiple.sizes[k] = sizes[k];
            multiple.axis = axis;
            qgl::glBegin(GL_POINTS);
            qgl::glVertex3f(0.5f, 0, 0);
            qgl::glEnd();
        };
        saved_sink = text_set_sink(&labels);
    }
    void TearDown() override
    {
        text_set_sink(saved_sink);
        bdd_layer_service = saved_layer;
        bdd_multiple_service = saved_multiple;
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    bdd_layer_services saved_layer = bdd_layer_service;
    bdd_multiple_services saved_multiple = bdd_multiple_service;
    text_sink* saved_sink = nullptr;
    text_record_sink labels;
};

// A bank whose current slot is 0.
class slot0_bank : public c_bind_img<c_img_2d> {
public:
    slot0_bank() : c_bind_img<c_img_2d>(1, 4) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

// Records the model-view shadow in force when a label is printed.
class frame_sink : public text_record_sink {
public:
    std::vector<std::vector<FLOAT32>> frames;
    void print(C_PCHAR text, INT32 len) override
    {
        frames.emplace_back(GOL::matrix_modelview, GOL::matrix_modelview + 16);
        text_record_sink::print(text, len);
    }
};

}  // namespace

TEST_F(MarkerShapeModules, NullIsOnePointAtItsOrigin)
{
    c_bdd_null null;
    EXPECT_EQ(null.get_point_nb(), 1);
    EXPECT_EQ(null.dim, 3);
    EXPECT_EQ(null.draw_text, 0);
    EXPECT_EQ(null.text.len, 0);
    EXPECT_EQ(null.get_point_pt(5), null.origin);
    const FLOAT32 p[3] = {1, 2, 3};
    EXPECT_TRUE(null.set_point(9, p));
    EXPECT_EQ(null.origin[2], 3);
    // Its copy: one anchor at the origin.
    null.draw_multiple();
    ASSERT_EQ(multiple.anchors.size(), 1u);
    EXPECT_EQ(multiple.anchors[0], (std::vector<FLOAT32>{1, 2, 3}));
    EXPECT_EQ(multiple.grid.nb_u, 1);
    EXPECT_EQ(multiple.grid.nb, 1);
    EXPECT_EQ(multiple.grid.step_u, 1.f);
}

TEST_F(MarkerShapeModules, LabelsFaceTheirAxisOrTheEye)
{
    // Columns x and y of the label's frame (one tenth of the cross).
    struct label_case {
        INT32 mode;
        FLOAT32 x[3], y[3];
    };
    const label_case cases[] = {
        {MARKER_Z, {0.1f, 0, 0}, {0, 0.1f, 0}},
        {MARKER_X, {0, 0, -0.1f}, {0, 0.1f, 0}},
        {MARKER_Y, {0, 0, 0.1f}, {0.1f, 0, 0}},
        // At the eye's position: a quarter turn, then a quarter more.
        {MARKER_BILLBOARD, {-0.1f, 0, 0}, {0, 0.1f, 0}},
        {7, {0.1f, 0, 0}, {0, 0.1f, 0}},
    };
    for (const label_case& c : cases) {
        frame_sink sink;
        text_set_sink(&sink);
        GOL::load_identity();
        const FLOAT32 point[3] = {0, 0, 0}, size[3] = {1, 1, 1};
        draw_marker(point, size, true, c.mode, o_str());
        ASSERT_EQ(sink.frames.size(), 1u) << c.mode;
        EXPECT_EQ(sink.lines.empty() ? "" : sink.lines.back().text(), "Null") << c.mode;
        const std::vector<FLOAT32>& m = sink.frames[0];
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(m[k], c.x[k], 1e-6) << c.mode << " x " << k;
            EXPECT_NEAR(m[4 + k], c.y[k], 1e-6) << c.mode << " y " << k;
        }
        EXPECT_EQ(GOL::matrix_stack_depth(), 0) << "the matrix is left as found";
        for (int k = 0; k < 16; k++)
            EXPECT_EQ(GOL::matrix_modelview[k], k % 5 == 0 ? 1.f : 0.f);
    }
    text_set_sink(&labels);
    // The turns of a direction from the eye.
    FLOAT32 yaw, pitch;
    const FLOAT32 zero[3] = {0, 0, 0}, up[3] = {0, 1, 1}, side[3] = {1, 0, 0};
    marker_billboard_turns(zero, &yaw, &pitch);
    EXPECT_FLOAT_EQ(yaw, 0.25f);
    EXPECT_FLOAT_EQ(pitch, 0);
    marker_billboard_turns(up, &yaw, &pitch);
    EXPECT_FLOAT_EQ(yaw, 0.25f);
    EXPECT_FLOAT_EQ(pitch, -0.125f);
    marker_billboard_turns(side, &yaw, &pitch);
    EXPECT_FLOAT_EQ(yaw, 0.5f);

    // The label frame of a billboard sits 0.1 x size x point from the
    // marker, turned away from the eye unless the layer starts from the
    // identity.
    frame_sink sink;
    text_set_sink(&sink);
    GOL::load_identity();
    const FLOAT32 point[3] = {1, 0, 0}, size[3] = {2, 2, 2};
    layer.eye[0] = 1;  // d = 0: the quarter turns of the eye case
    draw_marker(point, size, true, MARKER_BILLBOARD, o_str("here"));
    layer.from_identity = true;  // d = point: half a turn about y, then the quarter
    draw_marker(point, size, true, MARKER_BILLBOARD, o_str("here"));
    ASSERT_EQ(sink.frames.size(), 2u);
    EXPECT_EQ(sink.lines.front().text(), "here");
    EXPECT_NEAR(sink.frames[0][12], 1 + 0.2f * 1, 1e-6);
    EXPECT_NEAR(sink.frames[0][0], -0.2f, 1e-6);
    EXPECT_NEAR(sink.frames[1][0], 0, 1e-6);
    EXPECT_NEAR(sink.frames[1][2], 0.2f, 1e-6);
    text_set_sink(&labels);
}

TEST_F(MarkerShapeModules, LineOffersItsEndsOnlyToTheMultipleNode)
{
    c_bdd_line line;
    line.origin_x = 1;
    line.point_y = 2;
    line.draw_multiple();
    ASSERT_EQ(multiple.anchors.size(), 2u);
    EXPECT_EQ(multiple.anchors[0], (std::vector<FLOAT32>{1, 0, 0})) << "the origin's copy first";
    EXPECT_EQ(multiple.anchors[1], (std::vector<FLOAT32>{0, 2, 0}));
    EXPECT_EQ(multiple.grid.nb_u, 2);
    EXPECT_EQ(multiple.grid.nb_v, 1);
    EXPECT_EQ(multiple.grid.nb, 1);
    EXPECT_EQ(multiple.grid.step_u, 1.f);
    testing::internal::CaptureStdout();
    EXPECT_EQ(line.get_point_nb(), 0);
    EXPECT_EQ(line.get_points(), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("method c_bdd::get_point_nb() not implemented"), std::string::npos) << out;
    EXPECT_NE(out.find("method c_bdd::get_points() not implemented"), std::string::npos) << out;
}

TEST_F(MarkerShapeModules, PolygonPlacesItsPointsInTheModelPlane)
{
    struct axis_case {
        INT32 axis;
        FLOAT32 want[3];
    };
    for (const axis_case& c : {axis_case{2, {1, 2, 3}}, axis_case{0, {3, 1, 2}}, axis_case{1, {2, 3, 1}}}) {
        c_bdd_polygon poly;
        const FLOAT32 p[3] = {1, 2, 3};
        ASSERT_TRUE(poly.set_point(0, p));
        layer.axis = c.axis;
        poly.update();
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(poly.get_points()[k], c.want[k]) << c.axis << " " << k;
        const FLOAT32* n = poly.get_normals();
        ASSERT_NE(n, nullptr);
        for (INT32 i = 0; i < c_bdd_polygon::POINT_MAX; i++)
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(n[3 * i + k], k == c.axis ? 1.f : 0.f);
    }
    c_bdd_polygon poly;
    EXPECT_EQ(poly.point_nb, 3);
    EXPECT_TRUE(poly.draw_polygon);
    EXPECT_TRUE(poly.has_tex_coor());
    // set_point: 0 .. 15 only, the values kept as given.
    const FLOAT32 p[3] = {1, 2, 3};
    EXPECT_FALSE(poly.set_point(16, p));
    EXPECT_FALSE(poly.set_point(-1, p));
    EXPECT_TRUE(poly.set_point(15, p));
    EXPECT_TRUE(poly.set_point(0, p));
    EXPECT_EQ(poly.points[0][0], 1);
    EXPECT_EQ(poly.points[0][1], 2);
    EXPECT_EQ(poly.points[0][2], 3);
    EXPECT_EQ(poly._params.get_param_by_name("point_01_axe")->get_value_as_real(), 3.f);
    // Sizes scale the coordinates around the origin; the deformer bends all
    // 16 positions into the second array.
    layer.axis = 2;
    layer.size[0] = 2;
    poly.origin[0] = 10;
    layer.shift = 0.5f;
    poly.update();
    EXPECT_EQ(poly.get_points(), poly.positions.second);
    EXPECT_EQ(poly.get_points()[0], 10 + 2 * 1 + 0.5f);
    EXPECT_EQ(poly.get_points()[3 * 15], 0.5f) << "an unwritten position starts at the origin";
}

TEST_F(MarkerShapeModules, ProjectionConeCorners)
{
    c_bdd_proj_cone cone;
    cone.update();
    for (int k = 0; k < 4; k++)
        for (int a = 0; a < 3; a++)
            EXPECT_EQ(cone.src_cap[k][a], 0) << "the source cap shrinks to the source";
    // The 1 x 1 square across z: C0 (-0.5, 0.5), C1 (0.5, 0.5), C2 (0.5, -0.5), C3 (-0.5, -0.5).
    EXPECT_EQ(cone.dst_cap[0][0], -0.5f);
    EXPECT_EQ(cone.dst_cap[0][1], 0.5f);
    EXPECT_EQ(cone.dst_cap[2][0], 0.5f);
    EXPECT_EQ(cone.dst_cap[2][1], -0.5f);
    // Model axis y: the rectangle spans z (+-hx) and x (+-hy).
    layer.axis = 1;
    cone.dst_size_x = 4;
    cone.dst_size_y = 2;
    cone.dst_interpolation = 2;
    cone.src_interpolation = 1;
    cone.src_x = 0;
    cone.update();
    EXPECT_EQ(cone.corners[1][2], 2);
    EXPECT_EQ(cone.corners[1][0], 1);
    EXPECT_EQ(cone.corners[1][1], 0);
    EXPECT_EQ(cone.dst_cap[1][2], 4) << "twice as far from the source";
    EXPECT_EQ(cone.src_cap[3][0], cone.corners[3][0]) << "interpolation 1 lies on the rectangle";
    // In camera space the corners are carried to the world.
    bdd_layer_service.cam_to_world = [](FLOAT32 p[3]) {
        p[1] += 10;
        return true;
    };
    cone.dst_in_camera_space = true;
    cone.update();
    EXPECT_EQ(cone.corners[0][1], 10);
}

TEST_F(MarkerShapeModules, FacesSpreadByLock)
{
    struct lock_case {
        INT32 lock, nb;
        FLOAT32 size, space, span;
    };
    const lock_case cases[] = {
        {1, 3, 4, 0, 4},      // CENTER: over the model's size
        {0, 3, 4, 0, 3},      // SIZE: inside it
        {2, 4, 4, 0.5f, 7.5f},  // SPACE_ABSOLUTE with |face| 2
        {3, 4, 4, 0.5f, 9},     // SPACE_RELATIVE with |face| 2
        {2, 1, 4, 0.5f, 0},
    };
    for (const lock_case& c : cases) {
        c_bdd_face faces;
        faces.lock_axe = c.lock;
        faces.bdd_nb_axe = c.nb;
        faces.space_axe = c.space;
        faces.face_size_axe = c.lock >= 2 ? -2.f : 1.f;
        layer.size[2] = c.size;
        faces.update();
        EXPECT_FLOAT_EQ(faces.span[2], c.span) << c.lock;
    }
    EXPECT_EQ(c_bdd_face::position_at(0, 3, 4, false), -2);
    EXPECT_EQ(c_bdd_face::position_at(2, 3, 4, false), 2);
    EXPECT_EQ(c_bdd_face::position_at(0, 1, 4, false), -2);
    EXPECT_EQ(c_bdd_face::position_at(0, 1, 4, true), 0);

    // The line of three along the model axis: each face's place goes
    // through the deformer node, in order.
    c_bdd_face faces;
    faces.center_x = 1;
    layer.size[2] = 4;
    faces.update();
    faces.draw_multiple();
    ASSERT_EQ(layer.deformed.size(), 3u);
    EXPECT_EQ(layer.deformed[0], (std::vector<FLOAT32>{1, 0, -2}));
    EXPECT_EQ(layer.deformed[1], (std::vector<FLOAT32>{1, 0, 0}));
    EXPECT_EQ(layer.deformed[2], (std::vector<FLOAT32>{1, 0, 2}));
    EXPECT_EQ(multiple.grid.nb_u, 3);
    EXPECT_EQ(multiple.grid.nb, 2);
    // face_axe "U": u = z, v = y; the per-face rotation step.
    faces.face_axe = 0;
    faces.bdd_dimension = 2;
    faces.bdd_nb_u = faces.bdd_nb_v = 2;
    faces.rotation_offset_z = 1;
    faces.face_offset_u = 1;
    faces.face_offset_factor = 2;
    faces.update();
    EXPECT_EQ(faces.u_axis, 2);
    EXPECT_EQ(faces.v_axis, 1);
    EXPECT_EQ(faces.offset[2], 1);
    EXPECT_EQ(faces.rotation_step[2], 0.25f);
    EXPECT_EQ(faces.corner_normals[3][0], 1) << "the single face's corners have its normal";
    // The image of the bank's current slot gives the face its ratio.
    slot0_bank bank;
    bind_img_global.bank_2d = &bank;
    c_img_2d* image = bank.get_img(0);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->set_format_and_alloc(200, 100, qvk::RGBA_INT8, "test"), 0);
    faces.face_image_ratio = true;
    faces.face_size_factor = 2;
    faces.update();
    EXPECT_FLOAT_EQ(faces.eff_size[0], 2);
    EXPECT_FLOAT_EQ(faces.eff_size[1], 1);
    EXPECT_FLOAT_EQ(faces.eff_size[2], 2);
    faces.face_image_ratio = false;
    faces.update();
    EXPECT_FLOAT_EQ(faces.eff_size[1], 2);
    bind_img_global.bank_2d = nullptr;
    // Without a multiple node nothing is laid out.
    multiple.present = false;
    layer.deformed.clear();
    faces.draw();
    EXPECT_TRUE(layer.deformed.empty());
}

// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

int prims_of(const std::vector<fb_prim>& prims, int token)
{
    int n = 0;
    for (const fb_prim& p : prims)
        n += p.token == token;
    return n;
}

// Segments along one axis only, from -h to +h through the point.
int segments_along(const std::vector<fb_prim>& prims, int axis, float h)
{
    int n = 0;
    for (const fb_prim& p : prims) {
        if (p.token != GL_LINE_TOKEN)
            continue;
        const float a[3] = {p.v[0].x, p.v[0].y, p.v[0].z}, b[3] = {p.v[1].x, p.v[1].y, p.v[1].z};
        bool ok = std::fabs(std::fabs(a[axis] - b[axis]) - 2 * h) < 1e-3;
        for (int k = 0; k < 3; k++)
            if (k != axis)
                ok = ok && std::fabs(a[k]) < 1e-3 && std::fabs(b[k]) < 1e-3;
        n += ok;
    }
    return n;
}

// The program's start state of the client arrays and scratch stores.
void gl_ready()
{
    GOL::state_cache = GOL::state_cache_rec();
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    GOL::state_cache.vertex_array = true;
    shape::init();
}

std::uint64_t calls_of(qgl::entry e, const std::function<void()>& draw)
{
    qgl::reset_counts();
    qgl::set_counting(true);
    draw();
    qgl::set_counting(false);
    return qgl::call_count(e);
}

}  // namespace

TEST_F(MarkerShapeModules, NullAndLineDrawCrossesSizedByTheModel)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    gl_ready();
    layer.size[0] = layer.size[1] = layer.size[2] = 2;
    c_bdd_null null;
    null.update();
    std::vector<fb_prim> prims = feedback_capture([&] { null.draw_single(); });
    EXPECT_EQ(prims_of(prims, GL_LINE_TOKEN), 3);
    for (int axis = 0; axis < 3; axis++)
        EXPECT_EQ(segments_along(prims, axis, 1), 1) << axis;
    EXPECT_EQ(labels.begin_count, 0) << "no label at creation";
    // Two axes across the model axis.
    struct plane_case {
        INT32 axis;
        int along[3];
    };
    null.dim = 2;
    for (const plane_case& c : {plane_case{2, {1, 1, 0}}, plane_case{0, {0, 1, 1}}, plane_case{1, {1, 0, 1}}}) {
        layer.axis = c.axis;
        prims = feedback_capture([&] { null.draw_single(); });
        EXPECT_EQ(prims_of(prims, GL_LINE_TOKEN), 2) << c.axis;
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(segments_along(prims, k, 1), c.along[k]) << c.axis << " " << k;
    }
    null.draw_text = MARKER_Z;
    feedback_capture([&] { null.draw_single(); });
    ASSERT_FALSE(labels.lines.empty());
    EXPECT_EQ(labels.lines.back().text(), "Null");

    // The line: two crosses, the segment (0,0,0)-(1,0,0) whatever the sizes,
    // and a label at each end.
    frame_sink line_labels;
    text_set_sink(&line_labels);
    c_bdd_line line;
    line.point_x = 1;
    line.origin_draw_text = line.point_draw_text = MARKER_Z;
    line.update();
    prims = feedback_capture([&] { line.draw_single(); });
    ASSERT_EQ(prims_of(prims, GL_LINE_TOKEN), 7);
    const fb_prim& segment = prims.back();
    EXPECT_NEAR(segment.v[0].x, 0, 1e-3);
    EXPECT_NEAR(segment.v[1].x, 1, 1e-3);
    EXPECT_EQ(line_labels.begin_count, 2);
    ASSERT_EQ(line_labels.frames.size(), 2u);
    EXPECT_EQ(line_labels.frames[0][12], 0) << "the origin's label";
    EXPECT_EQ(line_labels.frames[1][12], 1) << "the point's label";
    EXPECT_EQ(line_labels.lines.back().text(), "Null");
    // Without vertex arrays the segment is two glVertex3fv in GL_LINES.
    const bool saved = GOL::vertex_call_avoid;
    GOL::vertex_call_avoid = false;
    line.origin_draw_text = line.point_draw_text = MARKER_NO;
    EXPECT_EQ(calls_of(qgl::entry::glVertex3fv, [&] { line.draw_single(); }), 2u * 6 + 2);
    EXPECT_EQ(calls_of(qgl::entry::glBegin, [&] { line.draw_single(); }), 3u);
    GOL::vertex_call_avoid = saved;
    text_set_sink(&labels);
}

TEST_F(MarkerShapeModules, CircleAnglesPlaneAndTextureCoordinates)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    gl_ready();
    draw_context_services saved = draw_context;
    draw_context.map = [](draw_map* out) {
        *out = draw_map();
        return true;
    };
    c_bdd_circle circle;
    circle.point_nb = 3;
    circle.direct = true;
    circle.normal_x = 0, circle.normal_z = 1;
    circle.update();
    ASSERT_EQ(circle.get_point_nb(), 4);
    // 0, 1/3, 2/3 and 1 turn on the radius 0.5, the last on the first.
    const FLOAT32* p = circle.get_points();
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(p[3 * i], 0.5 * std::cos(2 * pi * i / 3), 1e-4) << i;
        EXPECT_NEAR(p[3 * i + 1], 0.5 * std::sin(2 * pi * i / 3), 1e-4) << i;
    }
    // Texture coordinates at 0 and a quarter turn over the unit rectangle.
    circle.point_nb = 4;
    circle.update();
    const FLOAT32* uv = circle.circle.outline.uv;
    EXPECT_NEAR(uv[0], 0.5f, 1e-6);
    EXPECT_NEAR(uv[1], 1.f, 1e-6);
    EXPECT_NEAR(uv[2], 0.f, 1e-6);
    EXPECT_NEAR(uv[3], 0.5f, 1e-6);
    // direct ignores the normal: every point at the centre's z.
    circle.normal_x = 1, circle.normal_z = 0;
    circle.center_z = 3;
    circle.update();
    for (INT32 i = 0; i < circle.get_point_nb(); i++)
        EXPECT_FLOAT_EQ(circle.get_points()[3 * i + 2], 3);
    // Normal +y: the XZ plane; its normals are the plane's for every point.
    circle.direct = false;
    circle.center_z = 0;
    circle.normal_x = 0, circle.normal_y = 1;
    circle.update();
    const FLOAT32* n = circle.get_normals();
    for (INT32 i = 0; i < circle.get_point_nb(); i++) {
        EXPECT_NEAR(circle.get_points()[3 * i + 1], 0, 1e-6) << i;
        EXPECT_EQ(n[3 * i + 1], 1.f) << i;
    }
    // The three drawings: a fan, a polygon, a loop.
    circle.normal_y = 0, circle.normal_z = 1;
    circle.point_nb = 32;
    circle.update();
    struct draw_case {
        INT32 draw;
        int polygons, lines;
    };
    for (const draw_case& c : {draw_case{2, 33, 0}, draw_case{1, 31, 0}, draw_case{0, 0, 33}, draw_case{5, 0, 0}}) {
        circle.draw_kind = c.draw;
        const std::vector<fb_prim> prims = feedback_capture([&] { circle.draw_single(); });
        EXPECT_EQ(prims_of(prims, GL_POLYGON_TOKEN), c.polygons) << c.draw;
        EXPECT_EQ(prims_of(prims, GL_LINE_TOKEN), c.lines) << c.draw;
    }
    draw_context = saved;
}

TEST_F(MarkerShapeModules, PolygonDrawings)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    gl_ready();
    c_bdd_polygon poly;
    const FLOAT32 a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
    poly.set_point(0, a);
    poly.set_point(1, b);
    poly.set_point(2, c);
    poly.draw_polygon = false;
    poly.draw_line = true;
    poly.draw_line_close = true;
    poly.update();
    EXPECT_EQ(calls_of(qgl::entry::glVertex3fv, [&] { poly.draw_single(); }), 4u);
    FLOAT32 rgba[4];
    qgl::glGetFloatv(GL_CURRENT_COLOR, rgba);
    EXPECT_FLOAT_EQ(rgba[1], 0.5f) << "the render node's line colour stays set";
    // The thick polyline lies at z = 0 of the matrix, whatever the points' z.
    poly.draw_line = false;
    poly.point_nb = 2;
    const FLOAT32 p0[3] = {0, 0, 5}, p1[3] = {1, 0, 5};
    poly.set_point(0, p0);
    poly.set_point(1, p1);
    poly.draw_polyline = true;
    poly.polyline_width = 0.5f;
    poly.update();
    std::vector<fb_prim> prims = feedback_capture([&] { poly.draw_single(); });
    ASSERT_GT(prims_of(prims, GL_POLYGON_TOKEN), 0);
    for (const fb_vertex& v : feedback_vertices(prims))
        EXPECT_NEAR(v.z, 0, 1e-3);
    // point_nb 0 with the quad: only the quad.
    poly.point_nb = 0;
    poly.draw_polygon = poly.draw_line = true;
    poly.use_quad = true;
    poly.update();
    EXPECT_EQ(calls_of(qgl::entry::glBegin, [&] { poly.draw_single(); }), 1u) << "the quad alone";
    EXPECT_EQ(calls_of(qgl::entry::glVertex3fv, [&] { poly.draw_single(); }), 4u);
}

TEST_F(MarkerShapeModules, ProjectionConeDrawsWhatIsAsked)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    gl_ready();
    c_bdd_proj_cone cone;
    cone.update();
    EXPECT_EQ(calls_of(qgl::entry::glBegin, [&] { cone.draw(); }), 0u) << "nothing at creation";
    cone.side_draw = true;
    cone.update();
    EXPECT_EQ(calls_of(qgl::entry::glVertex3fv, [&] { cone.draw(); }), 10u);
    const std::vector<fb_prim> prims = feedback_capture([&] { cone.draw(); });
    ASSERT_FALSE(prims.empty());
    for (const fb_vertex& v : feedback_vertices(prims))
        EXPECT_NEAR(v.z, 0, 1e-3) << "flat in the square's plane";
    cone.dst_draw_cap = cone.src_draw_cap = true;
    EXPECT_EQ(calls_of(qgl::entry::glVertex3fv, [&] { cone.draw(); }), 18u);
}

TEST_F(MarkerShapeModules, FacesTurnOnAGrid)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    gl_ready();
    if (c_bdd::g.ring_base == 0)
        c_bdd::c_init();
    ASSERT_NE(c_bdd::g.ring_base, 0u);
    c_bdd_face faces;
    faces.bdd_dimension = 2;
    faces.bdd_nb_u = faces.bdd_nb_v = 2;
    faces.rotation_offset_z = 1;
    layer.size[0] = layer.size[1] = 2;
    faces.update();
    const std::vector<fb_prim> prims = feedback_capture([&] { faces.draw(); });
    EXPECT_EQ(multiple.sizes[0], 1);
    EXPECT_EQ(multiple.axis, 1) << "face_axe V";
    // Faces at (+-1, +-1), v outer; the copy's point (0.5, 0) turned by 0,
    // 0.25, 0.5 and 0.75 turn.
    const float want[4][2] = {{-0.5f, -1}, {1, -0.5f}, {-1.5f, 1}, {1, 0.5f}};
    ASSERT_EQ(prims_of(prims, GL_POINT_TOKEN), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(prims[i].v[0].x, want[i][0], 0.13) << i;
        EXPECT_NEAR(prims[i].v[0].y, want[i][1], 0.13) << i;
    }
    EXPECT_EQ(GOL::matrix_stack_depth(), 0);
    // The single face: four vertices of the render node's primitive.
    faces.bdd_dimension = 0;
    faces.update();
    EXPECT_EQ(calls_of(qgl::entry::glVertex3fv, [&] { faces.draw(); }), 4u);
}

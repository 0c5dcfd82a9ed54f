// The Voronoi module on a source module of the test's own: the import (axes,
// limits, index range), the cached source, the vertex and segment queries,
// the polygon preparation (boundary, area, orientation), the obj text and
// file against text written by hand, and the drawing layers read back
// through GL feedback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/obj_base.h"
#include "bdd/bdd.h"
#include "bdd/geometry/bdd_voronoi.h"
#include "bdd/img_bank.h"
#include "draw/draw_context.h"
#include "draw/guf.h"
#include "draw/feedback_capture.h"
#include "files/temp_folder.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// A source module whose points the test gives.
class point_source : public c_bdd {
public:
    point_source() : c_bdd(get_factory())
    {
        static const c_param_def rows[] = {{param_type::Reference, "name_symbo", 0, 0, 0, 0, nullptr, nullptr}};
        param_init_with(rows, (INT32)std::size(rows));
    }
    static c_factory_base* get_factory()
    {
        static c_factory<point_source> f("bdd_test_voronoi_source", c_bdd::get_factory(), "Test voronoi source",
                                         "test_voronoi_source", "");
        return &f;
    }
    void param_attach() override
    {
        if (_params.data)
            attach_name_param();
    }
    INT32 get_point_nb() override { return (INT32)(points.size() / 3); }
    bool get_point(FLOAT32* xyz, INT32 i) override
    {
        for (INT32 k = 0; k < 3; ++k)
            xyz[k] = points[3 * (size_t)i + k];
        return true;
    }
    std::vector<FLOAT32> points;
};

FLOAT64 snap(FLOAT32 v)
{
    return std::floor((FLOAT64)v * 262144.0) / 262144.0;
}

// Signed area of a cell's corner list in its order.
FLOAT64 area_of(const voronoi::Site& cell)
{
    FLOAT64 sum = 0;
    const INT32 n = cell.cell.count;
    for (INT32 k = 0; k < n; ++k) {
        const voronoi::Site* p = cell.cell.data[k].vertex;
        const voronoi::Site* q = cell.cell.data[(k + 1) % n].vertex;
        sum += p->x * q->y - q->x * p->y;
    }
    return sum / 2;
}

class VoronoiModule : public files_test::temp_folder_test {
protected:
    void SetUp() override
    {
        files_test::temp_folder_test::SetUp();
        object_model_start();
        src = new point_source();
        src->_params.get_param(0)->set_value_str("pts");
        v = new c_bdd_voronoi();
        v->_params.get_param(0)->set_value_str("diagram");
        v->_params.get_param_by_name("bdd_src")->set_value_str("pts");
    }
    void TearDown() override
    {
        object_model_stop();
        files_test::temp_folder_test::TearDown();
    }
    // The centre and the eight points around it at 0.3 (a square centre cell
    // of side 0.3, eight cells that reach the 1 x 1 border).
    void ring()
    {
        src->points = {0, 0, 0};
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                if (i || j)
                    src->points.insert(src->points.end(), {0.3f * i, 0.3f * j, 0});
    }
    point_source* src = nullptr;
    c_bdd_voronoi* v = nullptr;
};

// The drawing's shared point set is made during static initialisation with
// the Voronoi factory, counted as a live object from then on: asking for it
// makes no object (a case run first or alone shows a set made at its first
// use).
TEST(VoronoiStatics, DrawPointSetIsMadeAtProgramStart)
{
    const INT32 created = c_obj::nb_created.load();
    const INT32 live = c_obj::nb.load();
    const c_guf& set = c_bdd_voronoi::scratch();
    EXPECT_EQ(c_obj::nb_created.load(), created);
    EXPECT_EQ(c_obj::nb.load(), live);
    EXPECT_EQ(&set, &c_bdd_voronoi::scratch()) << "one set for every Voronoi";
}

TEST_F(VoronoiModule, StartsAsTheTableSays)
{
    EXPECT_EQ(v->bdd_src_axe, 2);
    EXPECT_EQ(v->index_end, 1048576);
    EXPECT_EQ(v->limit_min_u, -4);
    EXPECT_EQ(v->gen.site_index_end, 1048576);
    EXPECT_EQ(v->gen.precision, 0x1p-16);
    EXPECT_EQ(v->gen.el_hash_factor, 1);
    EXPECT_FALSE(v->voronoi);
    EXPECT_TRUE(v->draw_boundary);
    EXPECT_EQ(v->_params.get_param_by_name("site_unique_nb")->value, &v->gen.nb_sites);
}

TEST_F(VoronoiModule, ImportMapsAxesAndKeepsPointsWithinTheLimits)
{
    const struct {
        const char* name;
        INT32 axis;
        bool reversed;
        FLOAT32 p[3];
        INT32 sites;
        FLOAT32 uvw[3];
    } rows[] = {
        {"axis X", 0, false, {0.1f, 0.2f, 0.3f}, 1, {0.2f, 0.3f, 0.1f}},
        {"axis Y", 1, false, {0.1f, 0.2f, 0.3f}, 1, {0.3f, 0.1f, 0.2f}},
        {"axis Z", 2, false, {0.1f, 0.2f, 0.3f}, 1, {0.1f, 0.2f, 0.3f}},
        {"reversed limits", 2, true, {0.1f, 0.2f, 0.3f}, 1, {0.1f, 0.2f, 0.3f}},
        {"outside the limits", 2, false, {5, 0, 0}, 0, {0, 0, 0}},
        {"w outside, reversed", 2, true, {0, 0, -5}, 0, {0, 0, 0}},
        {"not a number passes", 2, false, {0.1f, 0.2f, NAN}, 1, {0.1f, 0.2f, NAN}},
    };
    for (const auto& r : rows) {
        src->points.assign(r.p, r.p + 3);
        v->bdd_src_axe = r.axis;
        if (r.reversed) {
            v->limit_min_u = v->limit_min_v = v->limit_min_axe = 4;
            v->limit_max_u = v->limit_max_v = v->limit_max_axe = -4;
        } else {
            v->limit_min_u = v->limit_min_v = v->limit_min_axe = -4;
            v->limit_max_u = v->limit_max_v = v->limit_max_axe = 4;
        }
        v->update();
        EXPECT_EQ(v->site_submited_nb, r.sites) << r.name;
        EXPECT_EQ(v->gen.nb_sites, r.sites == 0 ? 0 : 1) << r.name;
        if (r.sites == 1) {
            const voronoi::Site& s = v->gen.sites[0];
            EXPECT_EQ(s.x, snap(r.uvw[0])) << r.name;
            EXPECT_EQ(s.y, snap(r.uvw[1])) << r.name;
            if (std::isnan(r.uvw[2]))
                EXPECT_TRUE(std::isnan(s.z)) << r.name;
            else
                EXPECT_EQ(s.z, r.uvw[2]) << r.name;
        }
    }
}

TEST_F(VoronoiModule, IndexRangeAndSourceFollowing)
{
    ring();
    v->index_end = 0;
    v->update();
    EXPECT_EQ(v->gen.nb_sites, 1);  // only the first point is read
    v->index_end = 1048576;
    v->index_begin = 5;
    v->update();
    EXPECT_EQ(v->gen.nb_sites, 4);
    v->index_begin = 9;
    v->update();
    EXPECT_EQ(v->site_submited_nb, 0);
    EXPECT_EQ(v->gen.nb_sites, 0);
    v->index_begin = 0;
    v->update();
    EXPECT_EQ(v->gen.nb_sites, 9);
    EXPECT_EQ(v->source, src);
    EXPECT_EQ(v->_params.get_param_by_name("bdd_src")->more->get_attached_obj(), src);
    // An empty name forgets the source and keeps the last diagram.
    v->_params.get_param_by_name("bdd_src")->set_value_str("");
    src->points.resize(3);
    v->update();
    EXPECT_EQ(v->source, nullptr);
    EXPECT_EQ(v->gen.nb_sites, 9);
    // A deleted source is not used again.
    v->_params.get_param_by_name("bdd_src")->set_value_str("pts");
    v->update();
    EXPECT_EQ(v->gen.nb_sites, 1);
    delete src;
    src = nullptr;
    v->update();
    EXPECT_EQ(v->source, nullptr);
    EXPECT_EQ(v->gen.nb_sites, 1);
}

TEST_F(VoronoiModule, PointAndSegmentQueriesClampTheirIndex)
{
    FLOAT32 p[3] = {7, 7, 7}, q[3] = {7, 7, 7};
    EXPECT_EQ(v->get_point_nb(), 0);
    EXPECT_FALSE(v->get_point(p, 0));
    EXPECT_EQ(p[0], 0);
    v->get_segment(p, q, 0);
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[1], 0);
    ring();
    v->voronoi = true;
    v->update();
    ASSERT_GT(v->get_point_nb(), 4);
    ASSERT_GT(v->get_segment_nb(), 4);
    const voronoi::Site* first = v->gen.vertices.at(0);
    const voronoi::Site* last = v->gen.vertices.at(v->get_point_nb() - 1);
    EXPECT_TRUE(v->get_point(p, -1));
    EXPECT_EQ(p[0], (FLOAT32)first->x);
    EXPECT_EQ(p[1], (FLOAT32)first->y);
    EXPECT_TRUE(v->get_point(p, 1 << 20));
    EXPECT_EQ(p[0], (FLOAT32)last->x);
    v->get_segment(p, q, -3);
    EXPECT_EQ(p[0], (FLOAT32)v->gen.segments.at(0).p1->x);
    EXPECT_EQ(q[1], (FLOAT32)v->gen.segments.at(0).p2->y);
    // After dealloc the module builds its diagram again at the next update.
    v->dealloc();
    EXPECT_EQ(v->get_point_nb(), 0);
    EXPECT_FALSE(v->get_point(p, 0));
    v->update();
    EXPECT_GT(v->get_point_nb(), 4);
}

TEST_F(VoronoiModule, PreparationFiltersByBoundaryAndAreaAndRunsCounterClockwise)
{
    ring();
    v->voronoi = true;
    const struct {
        const char* name;
        bool boundary;
        FLOAT32 min, max;
        bool centre_visible;
    } rows[] = {
        {"defaults", true, 0, 256, true},
        {"no boundary", false, 0, 256, true},
        {"max 0.1", true, 0, 0.1f, true},
        {"max 0.08", true, 0, 0.08f, false},
        {"min 0.1", true, 0.1f, 256, false},
        {"reversed 0.1 .. 0", true, 0.1f, 0, true},
    };
    for (const auto& r : rows) {
        v->draw_boundary = r.boundary;
        v->poly_area_min = r.min;
        v->poly_area_max = r.max;
        v->update();
        ASSERT_EQ(v->gen.nb_sites, 9) << r.name;
        const FLOAT32 lo = std::fmin(r.min, r.max), hi = std::fmax(r.min, r.max);
        for (INT32 i = 0; i < 9; ++i) {
            const voronoi::Site& c = v->gen.sites[i];
            const bool centre = c.x == 0 && c.y == 0;
            const FLOAT64 a = area_of(c);
            // Cells hidden at the boundary test are left unsorted.
            if (r.boundary) {
                EXPECT_GT(a, 0) << r.name << " cell " << i;  // counter-clockwise
            }
            if (centre) {
                EXPECT_NEAR(a, 0.09, 1e-6);
                EXPECT_FALSE(c.on_border);
                EXPECT_EQ(c.visible, r.centre_visible) << r.name;
                EXPECT_EQ(c.barycenter[0], 0);
                continue;
            }
            EXPECT_TRUE(c.on_border) << r.name << " cell " << i;
            const bool in_range = a >= lo - 1e-6 && a <= hi + 1e-6;
            EXPECT_EQ(c.visible, r.boundary && in_range) << r.name << " cell " << i << " area " << a;
        }
    }
}

TEST_F(VoronoiModule, BarycentreMovesTowardsTheMeanOfTheCorners)
{
    ring();
    v->voronoi = true;
    v->scale_axe = 2;
    src->points[2] = 0.5f;  // the centre's height
    v->voronoi_draw_poly_size_barycenter = 1;
    v->update();
    const voronoi::Site* right = nullptr;
    for (INT32 i = 0; i < 9; ++i)
        if (v->gen.sites[i].x > 0.29 && std::fabs(v->gen.sites[i].y) < 1e-9)
            right = &v->gen.sites[i];
    ASSERT_NE(right, nullptr);
    // The right middle cell runs from x 0.15 to the border at 0.5: its
    // centre is the mean of its corners, whose list repeats the corners
    // where four sites meet.
    FLOAT64 mean[2] = {0, 0};
    const INT32 n = right->cell.count;
    ASSERT_GE(n, 4);
    for (INT32 k = 0; k < n; ++k) {
        mean[0] += right->cell.data[k].vertex->x / n;
        mean[1] += right->cell.data[k].vertex->y / n;
    }
    EXPECT_GT(mean[0], 0.25);
    EXPECT_NEAR(right->barycenter[0], mean[0], 1e-6);
    EXPECT_NEAR(right->barycenter[1], mean[1], 1e-6);
    EXPECT_EQ(right->barycenter[2], 0);
    v->voronoi_draw_poly_size_barycenter = 0;
    v->update();
    for (INT32 i = 0; i < 9; ++i) {
        if (v->gen.sites[i].x == 0 && v->gen.sites[i].y == 0) {
            EXPECT_EQ(v->gen.sites[i].barycenter[2], 1.0f);  // scale_axe x z
        }
    }
}

// Cells of 4, 5 and 6 corners made by hand.
TEST_F(VoronoiModule, ObjTextListsVerticesThenFaces)
{
    std::vector<voronoi::Site> corners(15);
    for (INT32 k = 0; k < 15; ++k) {
        corners[k] = voronoi::Site{};
        corners[k].x = k == 0 ? 0.1 : k;
        corners[k].y = -k;
    }
    ring();
    v->voronoi = true;
    v->update();
    v->gen.nb_sites = 4;
    const INT32 sizes[4] = {4, 5, 6, 3};
    INT32 next = 0;
    for (INT32 c = 0; c < 4; ++c) {
        voronoi::Site& cell = v->gen.sites[c];
        cell.cell.count = 0;
        for (INT32 k = 0; k < sizes[c] && next < 15; ++k)
            cell.cell.add(&corners[next++], 0);
        cell.visible = c < 3;  // the last one is hidden
        cell.barycenter[0] = cell.barycenter[1] = 0;
        cell.barycenter[2] = c == 0 ? 0.1f : 2;
    }
    o_str text;
    v->build_obj_text(text);
    std::string want = "v 0.100000001490116119384766 0 0.100000001490116119384766\n";
    for (INT32 k = 1; k < 15; ++k)
        want += "v " + std::to_string(k) + " -" + std::to_string(k) + (k < 4 ? " 0.100000001490116119384766\n" : " 2\n");
    want += "f 1 2 3 4\nf 5 6 7 8 9\nf 10 11 12 13 14 15\n";
    EXPECT_EQ(std::string(text.c_str()), want);
}

TEST_F(VoronoiModule, SaveTrigWritesTheFileOnceAndAnEmptyOneWithoutVisibleCells)
{
    ring();
    v->voronoi = true;
    v->save_trig = true;
    v->update();
    EXPECT_FALSE(v->save_trig);
    std::ifstream in(at("voronoi.obj"));
    ASSERT_TRUE(in.good());
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    o_str again;
    v->build_obj_text(again);
    EXPECT_EQ(text, again.c_str());
    EXPECT_NE(text.find("\nf "), std::string::npos);
    // Three corners at least per cell; every face index is listed once.
    INT32 faces = 0, vertices = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        (line[0] == 'f' ? faces : vertices)++;
    EXPECT_EQ(faces, 9);
    EXPECT_GE(vertices, 27);
    // Every cell touches the border here except the centre; only points on
    // the border: no visible cell, a file of 0 bytes.
    src->points = {-0.2f, 0, 0, 0.2f, 0, 0, 0, 0.3f, 0};
    v->draw_boundary = false;
    v->save_trig = true;
    v->update();
    EXPECT_EQ(std::filesystem::file_size(at("voronoi.obj")), 0u);
}

}  // namespace

// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

struct counts {
    int lines = 0, polygons = 0, points = 0;
};
counts count_prims(c_bdd_voronoi* v)
{
    counts c;
    for (const fb_prim& p : feedback_capture([&] { v->draw_single(); })) {
        if (p.token == GL_LINE_TOKEN)
            c.lines++;
        else if (p.token == GL_POLYGON_TOKEN)
            c.polygons++;
        else if (p.token == GL_POINT_TOKEN)
            c.points++;
    }
    return c;
}

}  // namespace

TEST_F(VoronoiModule, DrawingLayers)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool saved_avoid = GOL::vertex_call_avoid;
    ring();
    v->update();
    // At creation nothing is drawn: no segments are kept without `voronoi`.
    counts c = count_prims(v);
    EXPECT_EQ(c.lines + c.polygons + c.points, 0);
    v->voronoi = true;
    int polygons[2] = {0, 0};
    for (bool arrays : {true, false}) {
        GOL::vertex_call_avoid = arrays;
        v->update();
        c = count_prims(v);
        EXPECT_EQ(c.lines, v->gen.segments.count) << arrays;
        polygons[arrays] = c.polygons;
    }
    // At least a triangle per visible cell, the same from arrays and calls.
    EXPECT_GE(polygons[0], 9);
    EXPECT_EQ(polygons[0], polygons[1]);
    // Hidden cells draw nothing.
    v->draw_boundary = false;
    v->update();
    c = count_prims(v);
    EXPECT_GE(c.polygons, 1);
    EXPECT_LT(c.polygons, polygons[0]);
    v->draw_boundary = true;
    v->update();
    // Polygons before or after the edges: the edges come first by default.
    std::vector<int> order;
    for (const fb_prim& p : feedback_capture([&] { v->draw_single(); }))
        order.push_back(p.token);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), GL_LINE_TOKEN);
    EXPECT_EQ(order.back(), GL_POLYGON_TOKEN);
    // The links show only in the first draw after a generation.
    v->voronoi_draw_edge = false;
    v->voronoi_draw_poly = false;
    v->draw_edge_link = true;
    v->update();
    c = count_prims(v);
    EXPECT_GT(c.lines, 0);
    c = count_prims(v);
    EXPECT_EQ(c.lines, 0);
    v->update();
    EXPECT_GT(count_prims(v).lines, 0);
    GOL::vertex_call_avoid = saved_avoid;
}

namespace {

// A bank of 2D images for the colour modes.
class voronoi_test_bank : public c_bind_img<c_img_2d> {
public:
    voronoi_test_bank() : c_bind_img<c_img_2d>(1, 4) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

// The mapping node the drawing reads: its fan values and switches.
draw_map test_map;
bool test_map_present = false;

struct fan_uv_case {
    const char* name;
    bool fan;        // voronoi_draw_poly_as_triangle
    bool arrays;     // GOL::vertex_call_avoid
    int colour;      // 0 per polygon, 1 by triangle, 2 by point
    bool node;       // a mapping node is current
    bool implicit;   // its tex_implicit
    bool flip;       // its tex_flip_uv
    bool centre;     // a vertex sits on the barycentre
};

}  // namespace

// Every polygon vertex carries the mapping node's fan coordinates: the
// centre pair on the barycentre, the rim pair on the corners, swapped with
// the flip; without a node, or when it sends no implicit coordinates, the
// coordinate set before the drawing stays.
TEST_F(VoronoiModule, PolygonsCarryTheMappingNodesFanCoordinates)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool saved_avoid = GOL::vertex_call_avoid;
    const draw_context_services saved_context = draw_context;
    voronoi_test_bank bank;
    bdd_img_bank = &bank;
    c_img_2d* image = bank.get_img(0);
    ASSERT_EQ(0, image->set_format_and_alloc(4, 4, qvk::RGBA_INT8, "test"));
    for (INT32 k = 0; k < image->stride * 4; ++k)
        image->data[k] = 255;
    draw_context.map = [](draw_map* out) {
        if (!test_map_present)
            return false;
        *out = test_map;
        return true;
    };
    const fan_uv_case cases[] = {
        {"fan from arrays", true, true, 0, true, true, false, true},
        {"fan vertex by vertex", true, false, 0, true, true, false, true},
        {"fan flipped", true, true, 0, true, true, true, true},
        {"polygon from arrays", false, true, 0, true, true, false, false},
        {"polygon vertex by vertex", false, false, 0, true, true, true, false},
        {"by triangle", false, false, 1, true, true, false, true},
        {"by point", false, true, 2, true, true, true, true},
        {"no node", true, true, 0, false, true, false, true},
        {"no node, vertex by vertex", true, false, 0, false, true, false, true},
        {"not implicit", true, false, 2, true, false, false, true},
    };
    ring();
    v->voronoi = true;
    v->voronoi_draw_edge = false;
    v->image_color_bind = 0;
    for (const fan_uv_case& c : cases) {
        SCOPED_TRACE(c.name);
        test_map = draw_map();
        test_map.poly_s = 0.25f, test_map.poly_c0 = 0.125f, test_map.poly_c1 = 0.75f;
        test_map.tex_implicit = c.implicit;
        test_map.flip = c.flip;
        test_map_present = c.node;
        GOL::vertex_call_avoid = c.arrays;
        v->voronoi_draw_poly_as_triangle = c.fan;
        v->image_color_use = c.colour != 0;
        v->image_color_by_triangle = c.colour == 1;
        v->image_color_by_point = c.colour == 2;
        v->update();
        const bool mapped = c.node && c.implicit;
        const FLOAT32 centre[2] = {c.flip ? 0.125f : 0.25f, c.flip ? 0.25f : 0.125f};
        const FLOAT32 rim[2] = {c.flip ? 0.75f : 0.25f, c.flip ? 0.25f : 0.75f};
        const FLOAT32 before[2] = {7, 9};
        const std::vector<fb_vertex> drawn = feedback_vertices(feedback_capture(
            [&] {
                qgl::glTexCoord2fv(before);
                v->draw_single();
            },
            true));
        ASSERT_GE(drawn.size(), 9u * 3);
        int centres = 0, wrong = 0;
        for (const fb_vertex& p : drawn) {
            bool on_centre = false;
            for (INT32 i = 0; i < v->gen.nb_sites; ++i) {
                const FLOAT32* b = v->gen.sites[i].barycenter;
                on_centre = on_centre || (std::fabs(p.x - b[0]) < 1e-4f && std::fabs(p.y - b[1]) < 1e-4f);
            }
            centres += on_centre;
            const FLOAT32* want = !mapped ? before : on_centre ? centre : rim;
            if (std::fabs(p.s - want[0]) > 1e-6f || std::fabs(p.t - want[1]) > 1e-6f) {
                if (wrong++ == 0)
                    ADD_FAILURE() << p.x << "," << p.y << " has " << p.s << "," << p.t << " want " << want[0] << ","
                                  << want[1];
            }
        }
        EXPECT_EQ(centres > 0, c.centre);
        EXPECT_EQ(wrong, 0) << " of " << drawn.size();
    }
    test_map_present = false;
    draw_context = saved_context;
    bdd_img_bank = nullptr;
    GOL::vertex_call_avoid = saved_avoid;
}

// The polygons from arrays switch the normal and texture-coordinate arrays
// through their cached flags: after the drawing each flag says what GL has,
// so a later cached enable of an array the drawing switched off reaches GL.
TEST_F(VoronoiModule, PolygonArraysKeepTheClientStateFlagsTrue)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool saved_avoid = GOL::vertex_call_avoid;
    const draw_context_services saved_context = draw_context;
    draw_context.map = [](draw_map* out) {
        if (!test_map_present)
            return false;
        *out = test_map;
        return true;
    };
    const struct {
        const char* name;
        bool fan;     // voronoi_draw_poly_as_triangle
        bool mapped;  // a mapping node with implicit coordinates (fan: a coordinate array)
        bool normals_before, uvs_before;
    } cases[] = {
        {"fan with coordinates, both on before", true, true, true, true},
        {"fan with coordinates, both off before", true, true, false, false},
        {"fan without coordinates, both on before", true, false, true, true},
        {"polygon, coordinates on before", false, true, false, true},
        {"polygon, normals on before", false, false, true, false},
    };
    const UINT32 switched[2] = {GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY};
    ring();
    v->voronoi = true;
    v->voronoi_draw_edge = false;
    v->image_color_use = false;
    GOL::vertex_call_avoid = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_map = draw_map();
        test_map.tex_implicit = true;
        test_map_present = c.mapped;
        v->voronoi_draw_poly_as_triangle = c.fan;
        v->update();
        GOL::client_state(GL_NORMAL_ARRAY, c.normals_before);
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, c.uvs_before);
        v->draw_single();
        const bool shadows[2] = {GOL::state_cache.normal_array, GOL::state_cache.texcoord_array};
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(qgl::glIsEnabled(switched[k]) == GL_TRUE, shadows[k]) << k;
            GOL::client_state(switched[k], true);
            EXPECT_EQ(qgl::glIsEnabled(switched[k]), GL_TRUE) << k;
            GOL::client_state(switched[k], false);
            EXPECT_EQ(qgl::glIsEnabled(switched[k]), GL_FALSE) << k;
        }
        EXPECT_FALSE(GOL::state_cache.vertex_array);
    }
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    test_map_present = false;
    draw_context = saved_context;
    GOL::vertex_call_avoid = saved_avoid;
}

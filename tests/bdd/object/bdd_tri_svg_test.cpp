// The 3D object's SVG import: path data, number and point lists, shapes
// named after their groups, hidden groups, the names file; the two
// tessellations (GLU and the constrained triangulation), holes by the odd
// rule on both, and the mesh filled from the shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../common/case_folder.h"
#include "bdd/bdd.h"
#include "bdd/object/bdd_tri.h"
#include "files/object_links.h"
#include "object/object_model_fixture.h"

namespace {

// Takes c_bdd_tri's SVG import through its stages one at a time, then as a whole. The parsers turn
// text into contours, svg_read gathers contours into named shapes in _svg_shapes, a tessellation
// called with a shape's position gives that shape vertices and indices, and svg_fill_mesh joins
// the shapes into one mesh with its records. The stages share _svg_shapes, so a shape must be in
// the list before it is tessellated, and tessellated before the mesh is filled. Results are judged
// by counts and by summed triangle area, on small squares and on files written to the case's own
// folder.
class BddTriSvg : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        files_links_plug();  // the files' services, as the program's start plugs them
    }
    void TearDown() override
    {
        // Released before the base fixture's TearDown, the reverse of the order in SetUp.
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = (folder.path() / name).string();
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // text is on disk before the path is handed to a reader.
        std::ofstream(path) << text;
        return path;
    }
    // A file that cannot be opened reads as empty text, so a comparison with "" does not tell an
    // empty file from a missing one.
    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    qvk_test::case_folder folder;
};

// The root carries no id, so an outline placed straight in the body has no group to be named
// after.
std::string svg(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">\n" + body + "</svg>\n";
}

// Drops z and keeps the order, so a contour can be compared exactly with a plain list of pairs.
std::vector<std::pair<double, double>> xy(const svg_contour& c)
{
    std::vector<std::pair<double, double>> out;
    for (const svg_vertex& v : c)
        out.push_back({v.x, v.y});
    return out;
}

typedef std::vector<std::pair<double, double>> points;

// The area of a shape's triangles.
double area(const svg_shape& s)
{
    // Half the absolute cross product of two edges, so the winding of a triangle does not matter.
    // For the square of side 10 split into two triangles each gives 50, together 100. Triangles
    // lying over one another would be counted twice.
    double a = 0;
    // Written as i + 2 < size because the size is unsigned: size - 2 would wrap to a huge number
    // for an empty index list.
    for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
        const svg_vertex &p = s.vertices[s.indices[i]], &q = s.vertices[s.indices[i + 1]],
                         &r = s.vertices[s.indices[i + 2]];
        a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    }
    return a;
}

// Both contours run in the same direction, so the inner one is a hole by the odd rule but would
// not be by a rule that adds up windings. The inner square has half the side and so a quarter of
// the area: side 8 gives 64 outside and 16 inside.
svg_shape square(double x0, double y0, double side, bool nested_inner = false)
{
    svg_shape s;
    s.contours.push_back({{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}});
    if (nested_inner)
        s.contours.push_back({{x0 + side / 4, y0 + side / 4, 0},
                              {x0 + 3 * side / 4, y0 + side / 4, 0},
                              {x0 + 3 * side / 4, y0 + 3 * side / 4, 0},
                              {x0 + side / 4, y0 + 3 * side / 4, 0}});
    return s;
}

}  // namespace

TEST_F(BddTriSvg, PathDataGivesItsEndPoints)
{
    struct path_case {
        const char* d;
        points want;
        const char* line;  // printed, or ""
    };
    // A curve leaves its end point alone: the C and S case keeps (3,3) and (5,5) and drops the
    // control points. Lower-case commands add to the current point, so l2,0 2,0 from (1,1) gives
    // (3,1) and (5,1), and z adds no point. Two steps of 1e308 exceed the range of a double; the
    // point is left out and the current point stays, which is why h2 after the refused v still
    // lands on (2,-1e308).
    const path_case cases[] = {
        {"M0,0 L10,0 L10,10", {{0, 0}, {10, 0}, {10, 10}}, ""},
        {"M0,0 h 10 v 10 h -10", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, ""},
        {"M0,0 C1,1 2,2 3,3 S4,4 5,5", {{0, 0}, {3, 3}, {5, 5}}, ""},
        {"M0,0 L10", {{0, 0}}, "Import SVG : wrong number of points"},
        {"M0 0 A5 5 0 0 1 10 0", {{0, 0}}, "SVG Import : Elliptical Arc not supported yet"},
        {"m1,1 l2,0 2,0 z", {{1, 1}, {3, 1}, {5, 1}}, ""},
        {"M0,0 Q1,1 4,4 q1,1 2,0 H7 V9", {{0, 0}, {4, 4}, {6, 4}, {7, 4}, {7, 9}}, ""},
        {"M3-4", {{3, -4}}, ""},
        {"m1e308,0 l1e308,0 1e308,0 L1,1", {{1e308, 0}, {1, 1}},
         "Import SVG : a point outside the range of numbers is left out"},
        {"M0,-1e308 v-1e308 h2", {{0, -1e308}, {2, -1e308}},
         "Import SVG : a point outside the range of numbers is left out"},
    };
    for (const path_case& c : cases) {
        svg_contour out;
        // The parser reports on standard output, not through a result, so the text has to be
        // captured to check the message.
        testing::internal::CaptureStdout();
        c_bdd_tri::svg_parse_path(c.d, out);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(xy(out), c.want) << c.d;
        // A case without an expected line may still print something, but not the "!!!" mark.
        if (c.line[0])
            EXPECT_NE(printed.find(c.line), std::string::npos) << c.d << "\n" << printed;
        else
            EXPECT_EQ(printed.find("!!!"), std::string::npos) << c.d << "\n" << printed;
    }
    // No limit on the length of a command's numbers.
    std::string d = "M0,0 L";
    // One L command gets 800 numbers; with the point of the M that makes 401 points, the last at
    // 400.
    for (int i = 1; i <= 400; ++i)
        d += std::to_string(i) + "," + std::to_string(i) + " ";
    svg_contour out;
    c_bdd_tri::svg_parse_path(d.c_str(), out);
    ASSERT_EQ(out.size(), 401u);
    EXPECT_EQ(out.back().x, 400);
}

TEST_F(BddTriSvg, NumbersAndPointLists)
{
    struct number_case {
        const char* text;
        std::vector<double> want;
    };
    // A minus sign starts a new number without a separator, so 10-20 is two values and 1e-5 gives
    // 1 and -5. Words such as nan and inf count as 0 instead of being skipped, which keeps the
    // values after them in their places.
    const number_case cases[] = {
        {"3-4", {3, -4}}, {"10-20", {10, -20}}, {"-5", {-5}}, {"1e-5", {1, -5}}, {" 1,\t2\n3 ", {1, 2, 3}}, {"", {}},
        {"nan,inf 2", {0, 0, 2}},
    };
    for (const number_case& c : cases) {
        std::vector<double> got;
        c_bdd_tri::svg_parse_numbers(c.text, std::strlen(c.text), got);
        EXPECT_EQ(got, c.want) << c.text;
    }
    svg_contour pts;
    c_bdd_tri::svg_parse_points("0,0 10,0 10,10 7", pts);
    EXPECT_EQ(xy(pts), (points{{0, 0}, {10, 0}, {10, 10}})) << "an odd last value is dropped";
}

TEST_F(BddTriSvg, ShapesAreNamedAfterTheirGroups)
{
    c_bdd_tri tri;
    // With this flag svg_read also writes the group names to a .csv beside the drawing, checked
    // further down.
    tri.export_layer_name = true;
    const std::string path = write("d.svg", svg("<g id=\"L1\">\n"
                                                "  <path d=\"M0,0 L10,0 L0,10 Z\"/>\n"
                                                "  <path d=\"M20,0 L30,0 L20,10 Z\"/>\n"
                                                "</g>\n"
                                                "<g id=\"A\"><g id=\"B\"><polygon points=\"0,0 1,0 1,1\"/></g></g>\n"
                                                "<g id=\"H\" display=\"none\"><path d=\"M0,0 L1,0 L1,1\"/></g>\n"
                                                "<rect x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>\n"
                                                "<polyline points=\"5,5 6,5 6,6\"/>\n"));
    testing::internal::CaptureStdout();
    ASSERT_EQ(tri.svg_read(path.c_str()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(tri._svg_shapes.size(), 3u) << out;
    auto it = tri._svg_shapes.begin();
    EXPECT_STREQ(it->name.c_str(), "L1_");
    // Two paths of one group become two contours of one shape, not two shapes. The closing Z adds
    // no point, so each triangle keeps 3.
    ASSERT_EQ(it->contours.size(), 2u);
    EXPECT_EQ(it->contours.front().size(), 3u);
    EXPECT_EQ(it->contours.back().size(), 3u);
    ++it;
    EXPECT_STREQ(it->name.c_str(), "A_B_");
    ++it;
    EXPECT_STREQ(it->name.c_str(), "") << "outlines under the root: a shape without name at the end";
    EXPECT_NE(out.find("Layer Name : L1_"), std::string::npos) << out;
    // The names of nested groups share a line, each followed by a semicolon; the shape without a
    // name leaves an empty line, so line numbers still match shape numbers.
    EXPECT_EQ(read((folder.path() / "d.csv").string()), "L1;\nA;B;\n\n") << "a line per shape";

    // The hidden group comes in when hidden groups are not ignored.
    c_bdd_tri all;
    all.ignore_hidden_layer = false;
    testing::internal::CaptureStdout();
    ASSERT_EQ(all.svg_read(path.c_str()), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(all._svg_shapes.size(), 4u);
    // The hidden group takes its place in document order, after L1_ and A_B_; the shape without a
    // name still comes last.
    EXPECT_STREQ(std::next(all._svg_shapes.begin(), 2)->name.c_str(), "H_");
    EXPECT_EQ(read((folder.path() / "d.csv").string()), "") << "made empty without export";

    testing::internal::CaptureStdout();
    // The g element is not closed, so the XML itself is malformed and the read fails as a whole.
    EXPECT_EQ(all.svg_read(write("bad.svg", "<svg><g></svg>").c_str()), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("3D : Error reading SVG file"), std::string::npos);
    EXPECT_EQ(all._svg_shapes.size(), 4u) << "the shapes of the last good read stay";
}

// With GLU (odd rule) the inner square of two nested ones is a hole; with
// the triangulation of segments (no holes given) both squares constrain
// the triangles and the inner one is filled as well.
TEST_F(BddTriSvg, TessellationsFillSquaresAndLeaveHoles)
{
    for (bool mesh : {true, false}) {
        c_bdd_tri tri;
        tri._svg_shapes.push_back(square(0, 0, 10));
        // Side 8 at x = 20 puts the inner square at 22 to 26 by 2 to 6, clear of the first shape.
        tri._svg_shapes.push_back(square(20, 0, 8, true));
        testing::internal::CaptureStdout();
        for (INT32 k = 0; k < 2; ++k)
            EXPECT_EQ(mesh ? tri.svg_tessellate_mesh(k) : tri.svg_tesselate(k), 0);
        testing::internal::GetCapturedStdout();
        const svg_shape& plain = tri._svg_shapes.front();
        const svg_shape& ring = tri._svg_shapes.back();
        // The two triangles share their corners: 4 vertices and 6 indices, not 6 vertices.
        EXPECT_EQ(plain.vertices.size(), 4u) << mesh;
        EXPECT_EQ(plain.indices.size(), 6u) << mesh;
        EXPECT_NEAR(area(plain), 100, 1e-9) << mesh;
        if (mesh) {
            EXPECT_NEAR(area(ring), 64, 1e-9) << "the inner square is filled too";
            // The 4 corners of each square, with no point added.
            EXPECT_EQ(ring.vertices.size(), 8u);
        } else {
            EXPECT_NEAR(area(ring), 64 - 16, 1e-9) << "the inner square is a hole";
        }
    }
}

TEST_F(BddTriSvg, AreaLimitAndRepeatedPoints)
{
    c_bdd_tri tri;
    tri._svg_shapes.push_back(square(0, 0, 10));
    tri.tessellate_tri_size = 5;
    ASSERT_EQ(tri.svg_tessellate_mesh(0), 0);
    const svg_shape& s = tri._svg_shapes.front();
    // Without added points the square would be two triangles of 50, far over the limit of 5, so
    // the triangulation has to insert vertices.
    EXPECT_GT(s.vertices.size(), 4u);
    EXPECT_GT(s.indices.size(), 6u);
    EXPECT_NEAR(area(s), 100, 1e-6);
    // The limit is an area: no triangle larger than 5, and more than 20
    // of them (100 / 5).
    for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
        // Copies the whole vertex list but just three indices, so that area() measures this one
        // triangle.
        svg_shape one;
        one.vertices = s.vertices;
        one.indices = {s.indices[i], s.indices[i + 1], s.indices[i + 2]};
        EXPECT_LE(area(one), 5 + 1e-9) << "triangle " << i / 3;
    }
    EXPECT_GE(s.indices.size() / 3, 20u);

    // A contour repeating its first point: the point is dropped, the
    // contour closes onto its first point.
    c_bdd_tri again;
    svg_shape closed = square(0, 0, 10);
    closed.contours.front().push_back({0, 0, 0});
    again._svg_shapes.push_back(closed);
    ASSERT_EQ(again.svg_tessellate_mesh(0), 0);
    EXPECT_EQ(again._svg_shapes.front().vertices.size(), 4u);
    EXPECT_NEAR(area(again._svg_shapes.front()), 100, 1e-9);

    // A point met before inside a contour is dropped: its segment goes on
    // to the next point. The outline (0,0) (10,0) (10,10) (10,0) (0,10)
    // keeps (0,0) (10,0) (10,10) (0,10): the whole square, no spike back to
    // (10,0) that would leave a triangle out.
    c_bdd_tri spike;
    svg_shape back;
    back.contours.push_back({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}});
    spike._svg_shapes.push_back(back);
    ASSERT_EQ(spike.svg_tessellate_mesh(0), 0);
    EXPECT_EQ(spike._svg_shapes.front().vertices.size(), 4u);
    EXPECT_NEAR(area(spike._svg_shapes.front()), 100, 1e-9);
}

TEST_F(BddTriSvg, ShapesFillTheMeshRecords)
{
    struct fill_case {
        INT32 shapes;
        size_t records;
    };
    // A single shape gets one record. With three there are four, record 0 being the extra one
    // before the shapes.
    for (const fill_case& c : {fill_case{1, 1}, fill_case{3, 4}}) {
        c_bdd_tri tri;
        for (INT32 k = 0; k < c.shapes; ++k) {
            svg_shape s = square(20.0 * k, 0, 10);
            s.name.set(("s" + std::to_string(k)).c_str());
            // Pushed before the call below, which finds the shape by its position in the list.
            tri._svg_shapes.push_back(s);
            tri.svg_tessellate_mesh(k);
        }
        tri.svg_fill_mesh();
        ASSERT_EQ(tri._objects.size(), c.records);
        EXPECT_EQ(tri.model_object_nb, c.shapes);
        EXPECT_EQ(tri.model_point_nb, 4 * c.shapes);
        EXPECT_EQ(tri.model_triangle_nb, 2 * c.shapes);
        for (INT32 k = 0; k < c.shapes; ++k) {
            // Shape k sits at record k + 1 unless it is alone. For k = 2 of 3 that is record 3,
            // with id 3, first point 8 and first triangle 4, since each square brings 4 points and
            // 2 triangles.
            const tri_object& r = tri._objects[c.shapes == 1 ? 0 : static_cast<size_t>(k) + 1];
            EXPECT_EQ(r.index, k);
            EXPECT_EQ(r.id, k + 1);
            EXPECT_EQ(r.first_point, 4 * k);
            EXPECT_EQ(r.first_triangle, 2 * k);
            EXPECT_EQ(r.material, -1);
            EXPECT_STREQ(r.name.c_str(), ("s" + std::to_string(k)).c_str());
            for (INT32 t = 0; t < 6; ++t) {
                // A shape's own indices start at 0; in the mesh they are shifted by its first
                // point, so those of shape 1 lie in 4 to 7.
                const INT32 p = tri._corner_point[6 * static_cast<size_t>(k) + t];
                EXPECT_GE(p, 4 * k);
                EXPECT_LT(p, 4 * k + 4);
            }
        }
    }
}

TEST_F(BddTriSvg, AnSvgFileLoadsAsAMesh)
{
    c_bdd_tri tri;
    // Both paths stand in the group O, so they load as one sub-object with two contours.
    const std::string path = write("o.svg", svg("<g id=\"O\"><path d=\"M0,0 L10,0 L10,10 L0,10 Z M3,3 L7,3 L7,7 L3,7 Z\"/>"
                                                "<path d=\"M3,3 L7,3 L7,7 L3,7 Z\"/></g>\n"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(tri.load_data_from_file(path.c_str()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(tri.loaded) << out;
    EXPECT_EQ(tri.model_object_nb, 1);
    EXPECT_NE(out.find("3D : Reading SVG file"), std::string::npos);
    EXPECT_NE(out.find("loaded 1 obj"), std::string::npos) << out;
    // The transform copies the outlines into the record.
    tri.scale_x = 2;
    tri.apply_transform();
    ASSERT_EQ(tri._objects[0].contours.size(), 2u);
    // The second point of the outline is (10,0), doubled in x by the scale.
    EXPECT_EQ(tri._objects[0].contours.front()[1].x, 20);
}

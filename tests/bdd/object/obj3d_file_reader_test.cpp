// The OBJ file reader made for one load: it starts with nothing to read, a
// scale of 1 and faces read; destroying it gives its file name's storage
// back to the memory layer and lowers the live object count.
#include <gtest/gtest.h>

#include "base/mem.h"
#include "bdd/object/obj3d_file_reader.h"

TEST(Obj3dFileReader, StartsEmptyAndReleasesItsNameWithItself)
{
    // Both counters are global and other objects may already be alive, so the test compares with
    // the values taken here and not with zero.
    const INT32 live = c_obj::nb;
    const INT32 blocks = memblock_nb;
    {
        // The inner braces end the reader's life before the last two checks, so its destructor has
        // run by the time the counters are compared again.
        c_obj3d_file_reader reader;
        EXPECT_EQ(c_obj::nb, live + 1);
        EXPECT_EQ(reader.kind, c_obj3d_file_reader::KIND_NONE);
        EXPECT_EQ(reader.cur, nullptr);
        EXPECT_EQ(reader.owner, nullptr);
        EXPECT_TRUE(reader.read_faces);
        for (INT32 k = 0; k < 3; ++k) {
            EXPECT_EQ(reader.scale[k], 1.f);
            EXPECT_EQ(reader.translation[k], 0.f);
        }
        reader.path.set("models/teapot.obj");
        EXPECT_GT(memblock_nb, blocks) << "the name takes storage from the memory layer";
    }
    EXPECT_EQ(memblock_nb, blocks);
    EXPECT_EQ(c_obj::nb, live);
}

// ------------------------------------------------------------ reading texts

#include <string>
#include <vector>

#include "bdd/object/tri_mesh.h"

namespace {

// One OBJ text read the way the module reads it: counted, then read into
// arrays sized from the counts.
struct obj_read {
    c_obj3d_file_reader reader;
    obj3d_counts counts;
    std::vector<FLOAT32> points, normals, uvs;
    std::vector<INT32> corner_point, corner_uv, corner_normal;
    std::vector<tri_object> records;
    INT32 count_result = 0;
    // Stays 0 when the counting pass refuses the text, because the read never runs then. A 0 here
    // means success only when count_result is 0 too.
    INT32 read_result = 0;
    std::string out;  // what was printed

    obj_read(const std::string& text, bool flip_x = false, bool flip_yz = false)
    {
        // Capture begins before the count so that lines printed by either pass reach `out`. It
        // must be closed by GetCapturedStdout on each path, so the constructor has no early
        // return.
        testing::internal::CaptureStdout();
        reader.kind = c_obj3d_file_reader::KIND_OBJ;
        reader.path.set("case.obj");
        reader.flip_x = flip_x;
        reader.flip_yz = flip_yz;
        reader.set_text(text.c_str(), text.c_str() + text.size());
        count_result = reader.count_elt(counts);
        if (count_result == 0) {
            // A point or normal takes three floats and a uv two: five points give 15 floats.
            points.assign(3 * static_cast<size_t>(counts.points), 0);
            normals.assign(3 * static_cast<size_t>(counts.normals), 0);
            uvs.assign(2 * static_cast<size_t>(counts.uvs), 0);
            const size_t corners = 3 * static_cast<size_t>(counts.triangles);
            // No zero-based index is -1, so a corner the reader left unwritten shows up when the
            // arrays are compared.
            corner_point.assign(corners, -1);
            corner_uv.assign(corners, -1);
            corner_normal.assign(corners, -1);
            // At least one record is made even when no object was counted, so records[0] can be
            // read and data() points at an element.
            records.assign(static_cast<size_t>(counts.objects > 0 ? counts.objects : 1), tri_object());
            reader.set_outputs(points.data(), uvs.data(), normals.data());
            // The caps count points, normals, uvs and triangles, not floats. They must agree with
            // the sizes given to assign above, since the reader gets bare pointers and can't see
            // where a vector ends.
            reader.cap_points = counts.points;
            reader.cap_normals = counts.normals;
            reader.cap_uvs = counts.uvs;
            reader.out_corner_point = corner_point.data();
            reader.out_corner_uv = corner_uv.data();
            reader.out_corner_normal = corner_normal.data();
            reader.cap_triangles = counts.triangles;
            reader.mesh_has_uvs = counts.uvs > 0;
            reader.mesh_has_normals = counts.normals > 0;
            reader.record_cap = static_cast<INT64>(records.size());
            read_result = reader.load_data(counts.objects, records.data());
        }
        out = testing::internal::GetCapturedStdout();
    }
};

// Gives n vertex lines whose x is the vertex's zero-based index: "v 0 0 0" to "v 4 0 0" for n = 5.
// Text added after them starts at line n + 1, which the expected "(line : 4)" of a bad face relies
// on.
std::string points_of(INT32 n)
{
    std::string s;
    for (INT32 i = 0; i < n; ++i)
        s += "v " + std::to_string(i) + " 0 0\n";
    return s;
}

}  // namespace

TEST(Obj3dFileReader, FacesAreFansAndNegativeIndicesCountBack)
{
    struct face_case {
        std::string text;
        std::vector<INT32> corners;
    };
    // A face of n corners becomes n - 2 triangles around its first corner: 1 2 3 4 5 gives
    // (0,1,2), (0,2,3), (0,3,4). A negative index counts back from the points read so far: with
    // ten points, -3 is 10 - 3 = 7.
    const face_case cases[] = {
        {points_of(5) + "f 1 2 3 4 5\n", {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {points_of(10) + "f -3 -2 -1\n", {7, 8, 9}},
        {points_of(3) + "f 1/1 2/2 3/3\n", {0, 1, 2}},
        {points_of(4) + "f 4 3 2\r\nf 1 2 3\r\n", {3, 2, 1, 0, 1, 2}},
    };
    for (const face_case& c : cases) {
        obj_read r(c.text);
        ASSERT_EQ(r.count_result, 0) << c.text;
        ASSERT_EQ(r.read_result, 0) << c.text << r.out;
        EXPECT_EQ(r.corner_point, c.corners) << c.text;
        EXPECT_EQ(r.counts.triangles * 3, static_cast<INT32>(c.corners.size())) << c.text;
    }
}

TEST(Obj3dFileReader, GroupsGiveIdsAndNamesAndMaterialsTheirNumber)
{
    struct group_case {
        std::string lines;
        INT32 id;
        const char* name;
        INT32 material;
    };
    // A number after the underscore becomes the id. A named group without one gets 16777216, and a
    // record without a name falls back to its position + 1. The material changes only for a
    // numeric usemtl, and the keyword is matched in lower case only.
    const group_case cases[] = {
        {"g wheel_12\n", 12, "wheel_12", -1},
        {"g wheel\n", 16777216, "wheel", -1},
        {"g part_0\n", 1, "part_0", -1},  // id 0: the record's position + 1
        {"usemtl 4\n", 1, "", 4},
        {"usemtl stone\n", 1, "", -1},
        {"USEMTL 4\n", 1, "", -1},
        {"g\n", 1, "", -1},
    };
    for (const group_case& c : cases) {
        obj_read r(points_of(3) + c.lines + "f 1 2 3\n");
        ASSERT_EQ(r.read_result, 0) << c.lines << r.out;
        ASSERT_EQ(r.reader.object_nb, 1) << c.lines;
        EXPECT_EQ(r.records[0].id, c.id) << c.lines;
        EXPECT_STREQ(r.records[0].name.c_str(), c.name) << c.lines;
        EXPECT_EQ(r.records[0].material, c.material) << c.lines;
    }
}

TEST(Obj3dFileReader, ObjectsAreRunsOfFacesBetweenVertices)
{
    // Vertices first, then faces in several groups: one object.
    obj_read one(points_of(4) + "g a_1\nf 1 2 3\ng b_2\nf 2 3 4\n");
    EXPECT_EQ(one.counts.objects, 1);
    EXPECT_EQ(one.reader.object_nb, 1);
    EXPECT_EQ(one.records[0].triangle_nb, 2);
    EXPECT_EQ(one.records[0].id, 2) << "the last group before the next vertices counts";

    // Vertices between face blocks start a new object; its faces count in
    // the whole file's numbering.
    obj_read two(points_of(3) + "g a_5\nf 1 2 3\n" + "v 9 9 9\nv 8 8 8\nv 7 7 7\ng b\nf 4 5 6\nf -1 -2 -3\n");
    ASSERT_EQ(two.read_result, 0) << two.out;
    ASSERT_EQ(two.reader.object_nb, 2);
    EXPECT_EQ(two.records[0].id, 5);
    // Three points and one triangle come before this object, so its zero-based starts are 3 and 1.
    EXPECT_EQ(two.records[1].first_point, 3);
    EXPECT_EQ(two.records[1].point_nb, 3);
    EXPECT_EQ(two.records[1].first_triangle, 1);
    EXPECT_EQ(two.records[1].triangle_nb, 2);
    EXPECT_EQ(two.records[1].id, 16777216);
    EXPECT_EQ(two.records[1].index, 1);
    // Corners index the whole file's points, not the object's own. Six points are read by the last
    // face, so -1 -2 -3 become 5, 4, 3.
    EXPECT_EQ(two.corner_point, (std::vector<INT32>{0, 1, 2, 3, 4, 5, 5, 4, 3}));
}

TEST(Obj3dFileReader, FlipsAndNullNormals)
{
    struct flip_case {
        bool x, yz;
        FLOAT32 point[3];
        FLOAT32 null_normal[3];
    };
    // The yz flip turns (x, y, z) into (x, z, -y), so (1, 2, 3) becomes (1, 3, -2). A null normal
    // is replaced by (0, 1, 0) as seen before the flip, which then gives (0, 0, -1).
    const flip_case cases[] = {
        {false, false, {1, 2, 3}, {0, 1, 0}},
        {false, true, {1, 3, -2}, {0, 0, -1}},
        {true, false, {-1, 2, 3}, {0, 1, 0}},
    };
    for (const flip_case& c : cases) {
        obj_read r("v 1 2 3\nv 0 0 0\nv 0 1 0\nvn 0 0 0\nvn 0 0 5\nf 1//1 2//2 3//1\n", c.x, c.yz);
        ASSERT_EQ(r.read_result, 0) << r.out;
        for (INT32 k = 0; k < 3; ++k) {
            EXPECT_EQ(r.points[static_cast<size_t>(k)], c.point[k]) << c.x << c.yz << k;
            EXPECT_EQ(r.normals[static_cast<size_t>(k)], c.null_normal[k]) << c.x << c.yz << k;
        }
        EXPECT_NE(r.out.find("normal with index 0 is NULL"), std::string::npos) << r.out;
        // The second normal starts at float 3. Its length 5 lies along z, which the yz flip moves
        // to y, hence offset 1 or 2.
        EXPECT_FLOAT_EQ(r.normals[3 + (c.yz ? 1 : 2)], 1.f) << "scaled to length 1";
        EXPECT_EQ(r.corner_normal, (std::vector<INT32>{0, 1, 0}));
    }
}

TEST(Obj3dFileReader, BadFacesAndIndicesFailWithALine)
{
    struct bad_case {
        std::string text;
        bool in_count;  // refused by the counting pass (1024), else by the read (-1)
        const char* line;
    };
    // Indices are one-based, so 0 names nothing. With three points, 4 and -4 are the first values
    // out of range on either side, and the twenty-digit index doesn't fit in 64 bits, so it must
    // not wrap round to a valid one. In "f 1/2" the uv index is the one past its single vt line.
    const bad_case cases[] = {
        {points_of(3) + "f 1 2\n", true, "(line : 4) Bad face description."},
        {"f 1 2 3\n" + points_of(3), true, "Faces come before any vertex"},
        {points_of(3) + "f 0 1 2\n", false, "Face index past the values read"},
        {points_of(3) + "f 1 2 4\n", false, "Face index past the values read"},
        {points_of(3) + "f 1 2 -4\n", false, "Face index past the values read"},
        {points_of(3) + "f 1 2 99999999999999999999\n", false, "Face index past the values read"},
        {points_of(3) + "vt 0 0\nf 1/2 2/1 3/1\n", false, "Face index past the values read"},
        {points_of(3) + "f 1 2 x\n", false, "Bad face corner"},
    };
    for (const bad_case& c : cases) {
        obj_read r(c.text);
        // After a refused count only count_result tells anything, since the read was skipped.
        if (c.in_count) {
            EXPECT_EQ(r.count_result, 1024) << c.text;
        } else {
            EXPECT_EQ(r.count_result, 0) << c.text;
            EXPECT_EQ(r.read_result, c_obj3d_file_reader::ERR_READ) << c.text;
        }
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.text << "\n" << r.out;
    }
}

TEST(Obj3dFileReader, KindFromTheExtension)
{
    struct kind_case {
        const char* name;
        INT32 kind;
    };
    // Only the text after the last dot of the last path part decides. Both slash and backslash end
    // a folder name, so the dot in "models.obj\cube" doesn't count, and "CUBE.OBJ" shows that case
    // is ignored.
    const kind_case cases[] = {
        {"cube.obj", c_obj3d_file_reader::KIND_OBJ}, {"CUBE.OBJ", c_obj3d_file_reader::KIND_OBJ},
        {"a.svg", c_obj3d_file_reader::KIND_SVG},    {"old.geo", 1},
        {"cube.obj.bak", 0},                         {"models.old/cube", 0},
        {"models.obj\\cube", 0},                     {"cube", 0},
    };
    for (const kind_case& c : cases)
        EXPECT_EQ(c_obj3d_file_reader::kind_of_name(c.name), c.kind) << c.name;
}

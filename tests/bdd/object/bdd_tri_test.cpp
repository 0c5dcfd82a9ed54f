// The 3D object module's channel table: an entry names the object that
// entered it last, channels outside 1 to 128 find none, and a destroyed
// object leaves no entry behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../common/case_folder.h"
#include "base/spy_fixture.h"
#include "bdd/bdd.h"
#include "bdd/object/bdd_tri.h"
#include "files/object_links.h"
#include "files/temp_folder.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Checks c_bdd_tri from its channel table to the copies drawn on its points. BddTri serves the
// cases without files; BddTriFiles writes small models, loads them and looks at the state left in
// the object. A load fills _objects and _read_sets, apply_transform makes the transformed points
// and boxes, and build_draw_arrays fills _draw_sets; update() takes a model file name through
// these steps. Several cases put recording functions into global service tables, which outlive the
// case, so the saved tables have to be put back.
class BddTri : public object_model_test {
protected:
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    // Goes through the parameter row instead of writing channel_id, so the row's limits apply to
    // the value. It does not touch the channel table; that takes a channel_enter().
    static void set_channel(c_bdd_tri& tri, double channel)
    {
        tri._params.get_param_by_name("channel_id")->set_value_num_from_double(channel);
    }
};

}  // namespace

TEST_F(BddTri, ChannelEntryNamesTheLastWriter)
{
    c_bdd_tri first, second;
    // A new object already has channel 1, but having a number is not the same as being in the
    // table.
    EXPECT_EQ(first.channel_id, 1);
    set_channel(first, 7);
    set_channel(second, 7);
    EXPECT_EQ(c_bdd_tri::channel_find(7), nullptr) << "nothing entered yet";
    first.channel_enter();
    EXPECT_EQ(c_bdd_tri::channel_find(7), &first);
    second.channel_enter();
    EXPECT_EQ(c_bdd_tri::channel_find(7), &second);
    // Entering again takes the channel back: the last call decides, not the first.
    first.channel_enter();
    EXPECT_EQ(c_bdd_tri::channel_find(7), &first);

    // The ends of the range, and outside it.
    set_channel(second, 128);
    second.channel_enter();
    EXPECT_EQ(c_bdd_tri::channel_find(128), &second);
    for (INT32 outside : {0, -1, 129, 1000})
        EXPECT_EQ(c_bdd_tri::channel_find(outside), nullptr) << outside;
    // The row keeps the channel inside the table: 200 stores 128.
    set_channel(first, 200);
    EXPECT_EQ(first.channel_id, 128);
}

TEST_F(BddTri, DestroyedObjectLeavesNoEntry)
{
    // Made with new so that it can be destroyed in the middle of the case, while the other object
    // lives on.
    auto* tri = new c_bdd_tri();
    set_channel(*tri, 3);
    tri->channel_enter();
    // Moved to another channel later: both entries name it.
    set_channel(*tri, 4);
    tri->channel_enter();
    c_bdd_tri other;
    set_channel(other, 5);
    other.channel_enter();
    ASSERT_EQ(c_bdd_tri::channel_find(3), tri);
    // Entering channel 4 did not withdraw the entry for 3. Clearing just the object's present
    // channel on destruction would leave a dangling pointer under 3.
    ASSERT_EQ(c_bdd_tri::channel_find(4), tri);
    delete tri;
    EXPECT_EQ(c_bdd_tri::channel_find(3), nullptr);
    EXPECT_EQ(c_bdd_tri::channel_find(4), nullptr);
    EXPECT_EQ(c_bdd_tri::channel_find(5), &other) << "other entries stay";
}

// ------------------------------------------------------------ loading

namespace {

// Adds the file services and a folder that is also the working folder while a case runs. Cases
// name their files relative to it through write().
class BddTriFiles : public BddTri {
protected:
    void SetUp() override
    {
        BddTri::SetUp();
        files_links_plug();  // the files' services, as the program's start plugs them
        // Without a default folder a name from the root loses its first "/"
        // and is taken from the working folder: the case works in its own.
        std::filesystem::current_path(folder.path());
        // Comes after the change of folder, so that it finds the new one.
        c_dir::getcwd();
    }
    files_test::cwd_keep cwd;
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = (folder.path() / name).string();
        // A name may hold a folder, as in "models.old/cube", which has to exist before the stream
        // can open the file.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
        return path;
    }
    // A file that cannot be opened gives empty text, so a check that some text is absent also
    // passes when nothing was written.
    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Loads with the output captured.
    static INT32 load(c_bdd_tri& tri, const std::string& path, std::string* out = nullptr)
    {
        testing::internal::CaptureStdout();
        const INT32 r = tri.load_data_from_file(path.c_str());
        const std::string text = testing::internal::GetCapturedStdout();
        if (out)
            *out = text;
        return r;
    }
    qvk_test::case_folder folder;
};

// Six faces of four corners, each corner with a uv number of its own: 8 points, 24 uvs and, with
// each face cut in two, 12 triangles. No uv is shared, so the draw arrays need 24 vertices.
const char* const cube_obj =
    "# a cube of 8 points and one uv per face corner\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "f 1/1 4/4 3/3 2/2\nf 5/5 6/6 7/7 8/8\nf 1/9 2/10 6/11 5/12\n"
    "f 2/13 3/14 7/15 6/16\nf 3/17 4/18 8/19 7/20\nf 4/21 1/22 5/23 8/24\n";

// Three objects of one triangle each, apart along x, in groups of the
// given names (no group lines for null names).
std::string three_groups(const char* a = nullptr, const char* b = nullptr, const char* c = nullptr)
{
    std::string s;
    const char* names[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const int x = 10 * i;
        // Negative face indices count back from the latest point, so the same face line fits each
        // object: the second one gets points 4 to 6. Object i spans x from 10 * i to 10 * i + 1.
        // Without group lines the text still loads as three sub-objects.
        s += "v " + std::to_string(x) + " 0 0\nv " + std::to_string(x + 1) + " 0 0\nv " + std::to_string(x) +
             " 1 0\n" + (names[i] ? std::string("g ") + names[i] + "\n" : std::string()) + "f -3 -2 -1\n";
    }
    return s;
}

}  // namespace

TEST_F(BddTriFiles, LoadsByExtensionAndRefusesOtherNames)
{
    const std::string upper = write("CUBE.OBJ", cube_obj);
    struct load_case {
        std::string name;
        INT32 result;
        const char* line;
    };
    // The end of the name decides, not the content: valid OBJ text under .obj.bak is refused, and
    // so is a name whose one dot belongs to its folder. A face of two corners makes the whole load
    // fail. 1024 is the result of each failure here.
    const load_case cases[] = {
        {upper, 0, "3D: Reading Alias Wavefront obj file"},
        {write("cube.obj.bak", cube_obj), 1024, "unknown type."},
        {write("models.old/cube", cube_obj), 1024, "unknown type."},
        {write("old.geo", cube_obj), 1024, "3D: Quorvel don't read anymore NICHIMEN file"},
        {(folder.path() / "missing.obj").string(), 1024, "Can't read"},
        {write("bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2\n"), 1024, "Bad face description."},
        {"", 1024, ""},
    };
    for (const load_case& c : cases) {
        c_bdd_tri tri;
        std::string out;
        EXPECT_EQ(load(tri, c.name, &out), c.result) << c.name;
        // An empty expected line is found in whatever was printed, so the case with the empty name
        // checks the result alone.
        EXPECT_NE(out.find(c.line), std::string::npos) << c.name << "\n" << out;
        EXPECT_EQ(tri.loaded, c.result == 0) << c.name;
        // The closing message is not expected for an empty name.
        if (c.result != 0 && !c.name.empty()) {
            EXPECT_NE(out.find("Could not read 3D model"), std::string::npos) << out;
        }
    }
    c_bdd_tri cube;
    ASSERT_EQ(load(cube, upper), 0);
    EXPECT_EQ(cube.model_point_nb, 8);
    EXPECT_EQ(cube.model_uv_nb, 24);
    // Each of the six four-cornered faces is split into two triangles.
    EXPECT_EQ(cube.model_triangle_nb, 12);
    EXPECT_EQ(cube.model_object_nb, 1);
    EXPECT_NE(std::string(cube.model_filename.c_str()).find("CUBE.OBJ"), std::string::npos);
    // The same file again: the same counts and record.
    ASSERT_EQ(load(cube, upper), 0);
    EXPECT_EQ(cube.model_triangle_nb, 12);
    EXPECT_EQ(cube._objects.size(), 1u);
    EXPECT_EQ(cube._objects[0].triangle_nb, 12);
}

TEST_F(BddTriFiles, MorphTargetsBesideTheFileFillTheirSets)
{
    const std::string mesh = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string shape = write("shape.obj", mesh);
    // The letter picks the set: a goes to set 1, c to set 3. No b is written, so set 2 must stay
    // empty and c must not move up into its place.
    write("shape_morph_a.obj", "v 0 0 1\nv 1 0 1\nv 0 1 1\nf 1 2 3\n");
    write("shape_morph_c.obj", mesh);
    write("shape_morph_d.obj", mesh + "v 5 5 5\n");  // a point more
    c_bdd_tri tri;
    std::string out;
    ASSERT_EQ(load(tri, shape, &out), 0) << out;
    EXPECT_TRUE(tri._read_sets[1].has_points());
    EXPECT_FALSE(tri._read_sets[2].has_points());
    EXPECT_TRUE(tri._read_sets[3].has_points());
    // The fourth file has 4 points against the mesh's 3. It is refused with a message, and the
    // mesh still loads.
    EXPECT_FALSE(tri._read_sets[4].has_points());
    // Element 2 is the z of the first point, since points are stored as x, y, z in a row.
    EXPECT_EQ(tri._read_sets[1].points[2], 1.f);
    EXPECT_NE(out.find("but 3 points here"), std::string::npos) << out;
    EXPECT_TRUE(tri.loaded);
    // The differences to the mesh: c equals it, a is one unit up in z.
    tri.build_draw_arrays();
    ASSERT_EQ(tri._draw_sets[3].point_nb, 3);
    for (FLOAT32 v : tri._draw_sets[3].points)
        EXPECT_EQ(v, 0.f);
    for (INT32 i = 0; i < 3; ++i)
        EXPECT_EQ(tri._draw_sets[1].points[3 * static_cast<size_t>(i) + 2], 1.f);
}

TEST_F(BddTriFiles, UnitCentreAtReadCentresAndScales)
{
    const std::string path = write("wide.obj", "v 0 0 0\nv 50 2 0\nv 0 4 3\nf 1 2 3\n");
    c_bdd_tri tri;
    tri.unit_center_at_read = true;
    // The box runs to 50, 4 and 3, so its centre is (25, 2, 1.5) and its longest side 50. Scaled
    // by 1/50 the centre is (0.5, 0.04, 0.03), and the translation is its negative.
    ASSERT_EQ(load(tri, path), 0);
    // The translation is added to scaled points: the centre as scaled.
    EXPECT_FLOAT_EQ(tri.translation_x, -0.5f);
    EXPECT_FLOAT_EQ(tri.translation_y, -0.04f);
    EXPECT_FLOAT_EQ(tri.translation_z, -0.03f);
    EXPECT_FLOAT_EQ(tri.scale_factor, 1.f / 50.f);
    tri.apply_transform();
    EXPECT_NEAR(tri.bounding_box_center_x, 0.f, 1e-6);
    // The longest side comes out as 1; the other two keep their proportion to it.
    EXPECT_NEAR(tri.bounding_box_max_x - tri.bounding_box_min_x, 1.f, 1e-6);
}

TEST_F(BddTriFiles, UpdateLoadsTheModelAndEntersItsChannel)
{
    c_bdd_tri tri;
    // Sets just the name. Reading the file is left to update().
    tri.model_filename.set(write("cube.obj", cube_obj).c_str());
    set_channel(tri, 9);
    testing::internal::CaptureStdout();
    tri.update();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(tri.loaded);
    EXPECT_EQ(c_bdd_tri::channel_find(9), &tri);
    EXPECT_EQ(c_bdd_tri::tri_current, &tri);
    // A new scale transforms again without reading again.
    tri.scale_x = 2;
    // Point 6 is the corner (1,1,1): the box is scaled to 2 while the point as read still has x =
    // 1. Valid numbers run from 0 to 7, and those outside give null.
    tri.update();
    EXPECT_FLOAT_EQ(tri.bounding_box_max_x, 2.f);
    EXPECT_FLOAT_EQ(*tri.get_point_pt(6), 1.f) << "the points as read stay";
    EXPECT_EQ(tri.get_point_pt(8), nullptr);
    EXPECT_EQ(tri.get_point_pt(-1), nullptr);
    // A flip reloads at the next update.
    tri.flip_x_at_read = true;
    testing::internal::CaptureStdout();
    tri.update();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Reading Alias Wavefront obj file"), std::string::npos);
    EXPECT_FLOAT_EQ(tri.bounding_box_min_x, -2.f) << out;
}

// What the module base asks of a 3D object: its points as read, for the
// modules that take their points from another, and "draw_uv" as its flag.
TEST_F(BddTriFiles, PointQueriesGiveTheMeshAsRead)
{
    c_bdd_tri tri;
    // Before a load the answers are a count of 0 and a null pointer, so a caller has to check
    // before it reads points.
    EXPECT_EQ(tri.get_point_nb(), 0);
    EXPECT_EQ(tri.get_points(), nullptr);
    tri.model_filename.set(write("cube.obj", cube_obj).c_str());
    testing::internal::CaptureStdout();
    tri.update();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(tri.loaded);
    const INT32 n = tri.get_point_nb();
    ASSERT_EQ(n, 8);
    // One block of three floats a point: coordinate k of point i is at 3 * i + k, the same value
    // get_point_pt(i) gives.
    const FLOAT32* points = tri.get_points();
    ASSERT_NE(points, nullptr);
    for (INT32 i = 0; i < n; ++i)
        for (INT32 k = 0; k < 3; ++k)
            EXPECT_EQ(points[3 * i + k], tri.get_point_pt(i)[k]) << "point " << i << " axis " << k;
    for (const bool on : {false, true}) {
        tri.draw_uv = on;
        EXPECT_EQ(tri.get_class_flag(), on);
    }
}

// Each update without normals under lighting says so (the print layer holds
// the repeats back); the deformed copy of the draw positions exists only
// while the layer's deformer node acts.
TEST_F(BddTriFiles, MissingNormalsToldEachUpdateAndDeformedCopyOnlyWhileTheNodeActs)
{
    c_bdd_tri tri;
    tri.model_filename.set(write("cube.obj", cube_obj).c_str());
    const bdd_layer_services saved = bdd_layer_service;
    // The functions below become plain function pointers and cannot capture, so the switch has to
    // be static. It is set again on the next line because a static is initialised once, and the
    // case may run more than once in a process.
    static bool node_on = false;
    node_on = false;
    bdd_layer_service.wants_normals = [] { return true; };
    // Moves each coordinate by 100, a shift large enough to tell the deformed copy from the
    // positions it was made from.
    bdd_layer_service.deform = [](FLOAT32* out, const FLOAT32* in, INT32 n) {
        for (INT32 k = 0; k < 3 * n; ++k)
            out[k] = in[k] + 100.f;
        return true;
    };
    bdd_layer_service.deform_on = [] { return node_on; };
    testing::internal::CaptureStdout();
    tri.update();
    tri.update();
    const std::string out = testing::internal::GetCapturedStdout();
    size_t told = 0;
    // Goes on one character after each hit, so repeats are counted; two updates must give two
    // messages.
    for (size_t at = out.find("no normal to draw"); at != std::string::npos;
         at = out.find("no normal to draw", at + 1))
        told++;
    EXPECT_EQ(told, 2u) << out;
    EXPECT_TRUE(tri._draw_sets[0].extra.empty()) << "no copy while the node is off";
    // With no copy made, the draw positions point straight at the set's own array.
    EXPECT_EQ(tri._draw_pos, tri._draw_sets[0].cur());
    node_on = true;
    testing::internal::CaptureStdout();
    tri.update();
    testing::internal::GetCapturedStdout();
    // Put back before the ASSERT below: a failing ASSERT leaves the function at once and would
    // leave the replaced functions in the table for later cases.
    bdd_layer_service = saved;
    ASSERT_FALSE(tri._draw_sets[0].extra.empty());
    EXPECT_EQ(tri._draw_pos, tri._draw_sets[0].extra.data());
    // The undeformed positions are kept beside the copy, so the next deformation can start from
    // them and the shift does not add up.
    EXPECT_FLOAT_EQ(tri._draw_pos[0], tri._draw_sets[0].cur()[0] + 100.f);
}

// ------------------------------------------------------------ unification

TEST_F(BddTriFiles, UnificationMakesOneVertexPerPointAndUvPair)
{
    c_bdd_tri cube;
    ASSERT_EQ(load(cube, write("cube.obj", cube_obj)), 0);
    cube.build_draw_arrays();
    // There are 8 points, but 24 different pairs of point and uv, and each pair becomes a vertex.
    // The 36 indices are 12 triangles of 3 corners.
    EXPECT_EQ(cube._draw_sets[0].point_nb, 24);
    EXPECT_TRUE(cube._index_16);
    EXPECT_EQ(cube._tri_index16.size(), 36u);

    // Without uvs: one vertex per point used by a triangle (point 4 is not).
    c_bdd_tri plain;
    // The second face uses the same three points with another normal. Normals do not split a
    // vertex, so there are still 3, and they keep (0, 0, 1) from the first face.
    ASSERT_EQ(load(plain, write("plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 9 9 9\nvn 0 0 1\nvn 1 0 0\n"
                                                "f 1//1 2//1 3//1\nf 3//2 2//2 1//2\n")),
              0);
    plain.build_draw_arrays();
    EXPECT_EQ(plain._draw_sets[0].point_nb, 3);
    EXPECT_TRUE(plain._draw_sets[0].uvs.empty());
    // The first corner's normal is kept.
    for (INT32 v = 0; v < 3; ++v)
        EXPECT_EQ(plain._draw_sets[0].normals[3 * static_cast<size_t>(v) + 2], 1.f) << v;
}


namespace {

// The profiling ranges the fake recorder saw opened at the outside, in
// order; depth ends at the count of ranges left open (0 when all closed).
std::vector<std::string> outermost_ranges(INT32& depth)
{
    // Follows the nesting with a counter: 'P' opens a range, 'p' closes one, and other kinds are
    // passed over. Open a, open b, close, close, open c, close gives {a, c} and depth 0. A close
    // too many would make depth negative, so comparing it with 0 catches both kinds of mismatch.
    std::vector<std::string> opened;
    depth = 0;
    for (const fake_call& call : fake_calls) {
        if (call.kind == 'P') {
            if (depth == 0)
                opened.push_back(call.message);
            depth++;
        } else if (call.kind == 'p') {
            depth--;
        }
    }
    return opened;
}

}  // namespace

TEST_F(BddTriFiles, UnificationIsTimedApartFromTheArrays)
{
    c_bdd_tri cube;
    ASSERT_EQ(load(cube, write("cube.obj", cube_obj)), 0);
    capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
    // A change of this flag is followed by spy::update_switches(), here and when it is turned off
    // again below.
    nsight_active = true;
    spy::update_switches();
    // Cleared after the load and the binding, so that the record holds the calls of
    // build_draw_arrays() alone.
    fake_calls.clear();
    capture([&] { cube.build_draw_arrays(); });
    // The ranges of this build, in order, each closed before the next opens.
    INT32 depth = 0;
    const std::vector<std::string> opened = outermost_ranges(depth);
    // Turned off and unbound before the checks, so the fake recorder is gone whatever they find.
    nsight_active = false;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
    EXPECT_EQ(depth, 0) << "every range is closed";
    const std::vector<std::string> want = {"vertex sort", "vertex rearange"};
    EXPECT_EQ(opened, want);
    EXPECT_EQ(cube._draw_sets[0].point_nb, 24);
}

// How many top-level "load_data_from_file" ranges a model load opens; the
// file's own read is timed inside it.
struct load_range_case {
    const char* file;
    const char* text;
    INT32 want;
};

TEST_F(BddTriFiles, AnObjLoadIsTimedAsOneRange)
{
    // The SVG drawing and the refused text file open no such range at the outside; the OBJ file
    // opens exactly one.
    const load_range_case cases[] = {
        {"cube.obj", cube_obj, 1},
        {"flat.svg", "<svg><g id=\"L1\"><path d=\"M0,0 L10,0 L10,10 z\"/></g></svg>", 0},
        {"notes.txt", "v 0 0 0\n", 0},
    };
    for (const load_range_case& c : cases) {
        c_bdd_tri tri;
        const std::string path = write(c.file, c.text);
        capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
        nsight_active = true;
        spy::update_switches();
        fake_calls.clear();
        load(tri, path);
        INT32 depth = 0;
        const std::vector<std::string> opened = outermost_ranges(depth);
        nsight_active = false;
        nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
        spy::update_switches();
        EXPECT_EQ(depth, 0) << c.file << ": every range is closed";
        EXPECT_EQ(std::count(opened.begin(), opened.end(), "load_data_from_file"), c.want) << c.file;
        if (c.want > 0) {
            // Zero at the outside means that the reading of the file lies within the load's range
            // and is not counted beside it.
            EXPECT_EQ(std::count(opened.begin(), opened.end(), "read_file_std"), 0) << c.file << ": read inside";
        }
    }
}

TEST_F(BddTriFiles, IndicesAreSixteenBitUpTo65536Vertices)
{
    // Sixteen bits number 0 to 65535, so 65536 vertices just fit and one more needs the wide
    // indices.
    for (INT32 n : {65536, 65537}) {
        c_bdd_tri tri;
        // Rounded up so that the corners reach every point: both counts give 21846 triangles and
        // 65538 corners. The modulo below sends the corners left over back to the first points, so
        // the number of vertices used is exactly n.
        const INT32 triangles = (n + 2) / 3;
        ASSERT_TRUE(tri.alloc_mesh(1, n, 0, 0, triangles));
        for (size_t c = 0; c < tri._corner_point.size(); ++c)
            tri._corner_point[c] = static_cast<INT32>(c % static_cast<size_t>(n));
        tri.build_draw_arrays();
        EXPECT_EQ(tri._draw_sets[0].point_nb, n);
        EXPECT_EQ(tri._index_16, n <= 65536) << n;
        // Looks at the list of the width not chosen, which must be empty: one of the two is in use
        // at a time.
        EXPECT_EQ(tri._index_16 ? tri._tri_index32.size() : tri._tri_index16.size(), 0u) << n;
    }
}

// ------------------------------------------------------------ selection

TEST_F(BddTriFiles, SubObjectsByNumberIdAndName)
{
    c_bdd_tri one;
    ASSERT_EQ(load(one, write("one.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")), 0);
    // With a single object the number does not matter; record 0 stands for it.
    for (INT32 i : {-3, 0, 1, 2, 100})
        EXPECT_EQ(one.get_object(i), &one._objects[0]) << i;

    c_bdd_tri tri;
    ASSERT_EQ(load(tri, write("three.obj", three_groups("a_30", "b_10", "c_20"))), 0);
    ASSERT_EQ(tri.model_object_nb, 3);
    ASSERT_EQ(tri._objects.size(), 4u);
    EXPECT_EQ(tri._objects[0].triangle_nb, 3) << "record 0 is the whole mesh";
    // With several objects the numbers run from 1 to 3 and select the record of the same number.
    // Smaller ones are held at 1 and larger ones at 3, so 10 gives the third record and not one
    // found by wrapping round.
    for (INT32 i : {0, -5})
        EXPECT_EQ(tri.get_object(i), &tri._objects[1]) << i;
    EXPECT_EQ(tri.get_object(3 + 7), &tri._objects[3]);
    EXPECT_STREQ(tri.get_object_name(2), "b_10");
    // The number at the end of a name is its id. By id the order is b_10, c_20, a_30, so number 1
    // is now the second object of the file and number 3 the first.
    tri.draw_by_id = true;
    EXPECT_STREQ(tri.get_object_name(1), "b_10");
    EXPECT_STREQ(tri.get_object_name(3), "a_30");
    tri.apply_transform();
    FLOAT32 size[3], centre[3];
    // By id, number 2 is c_20, which is record 3. Its width 1 is doubled by the legend scale, its
    // centre x lies midway between 20 and 21, and the offset lifts the centre y from 0.5 to 5.5.
    // The legend values are set after the transform and count without another one.
    tri._objects[3].legend_scale = 2;
    tri._objects[3].legend_offset[1] = 5;
    ASSERT_TRUE(tri.get_object_size(2, size));
    EXPECT_FLOAT_EQ(size[0], 2.f);
    ASSERT_TRUE(tri.get_object_center(2, centre));
    EXPECT_FLOAT_EQ(centre[0], 20.5f);
    EXPECT_FLOAT_EQ(centre[1], 5.5f);

    // The name selector: a case-sensitive part of the name.
    tri_object r;
    tri.draw_by_id = false;
    tri.draw_by_name = true;
    tri.name_selector.set("wall");
    for (const char* name : {"wall_3", "big_wall", "Wall"}) {
        r.name.set(name);
        EXPECT_EQ(tri.selected(r), std::string(name) != "Wall") << name;
    }
}

TEST_F(BddTriFiles, ClipDistanceFadesAndClustersUseXAndZ)
{
    c_bdd_tri tri;
    tri.clip_dist = 10;
    tri.clip_dist_alpha = 0.5f;
    tri_object r;
    r.radius = 1;
    const FLOAT32 eye[3] = {0, 0, 0};
    struct clip_case {
        FLOAT32 distance;
        FLOAT32 alpha;
    };
    // b = distance - 10 - 1: beyond at 11, 2 inside at 9.
    for (const clip_case& c : {clip_case{9, 0.4f}, clip_case{11, -1}, clip_case{20, -1}, clip_case{2, 1}}) {
        r.center[2] = c.distance;
        EXPECT_NEAR(tri.clip_alpha(r, eye), c.alpha, 1e-6) << c.distance;
    }
    // Without a fade range an object inside the distance is drawn at full alpha, where the same
    // place gave 0.4 before.
    tri.clip_dist_alpha = 0;
    r.center[2] = 9;
    EXPECT_EQ(tri.clip_alpha(r, eye), 1.f);
    // A clip distance of 0 turns clipping off, so even an object 1000 away keeps its full alpha.
    tri.clip_dist = 0;
    r.center[2] = 1000;
    EXPECT_EQ(tri.clip_alpha(r, eye), 1.f);

    ASSERT_EQ(load(tri, write("three.obj", three_groups())), 0);
    tri.apply_transform();
    tri.clipping_type = 1;
    tri.cluster_nb_x = 2;
    tri.cluster_nb_y = 4;
    tri.cluster_nb_z = 3;
    tri.clusters_update();
    EXPECT_EQ(tri._clusters.size(), 24u) << "x * y * z cells, of which x and z address 6";
    EXPECT_LE(tri.cluster_nb_out, 6);
    EXPECT_EQ(tri.cluster_nb_out, 2) << "objects at x 0, 10 and 20 in two cells";
    // The sum over the used clusters equals the number of sub-objects, so none is lost and none
    // stands in two cells.
    size_t objects = 0;
    for (const tri_cluster* c : tri._clusters_used)
        objects += c->objects.size();
    EXPECT_EQ(objects, 3u);
}

// ------------------------------------------------------------ files

TEST_F(BddTriFiles, InfoFileKeepsChangedLegendsAndObjExportNeedsTwoObjects)
{
    c_bdd_tri tri;
    ASSERT_EQ(load(tri, write("three.obj", three_groups())), 0);
    // The info file takes its name from the parameter file, not from the model, so this has to be
    // set before info_file_name() is asked.
    tri.set_fname((folder.path() / "m.tri").string().c_str());
    o_str info;
    tri.info_file_name(info);
    EXPECT_NE(std::string(info.c_str()).find("m.tri.more.csv"), std::string::npos) << info.c_str();
    // Start values: no file.
    tri.save_obj_info();
    EXPECT_FALSE(std::filesystem::exists(info.c_str()));
    tri._objects[2].legend_scale = 2;
    tri.save_obj_info();
    // A single changed object is enough for the file, which then has a row for each sub-object,
    // the unchanged ones included. The scale is the last value of a row, as the 2 in the second
    // row shows.
    EXPECT_EQ(read(info.c_str()), "1,0,0,0,1,\n2,0,0,0,2,\n3,0,0,0,1,\n");
    // A new load reads it back.
    ASSERT_EQ(load(tri, write("three.obj", three_groups())), 0);
    EXPECT_FLOAT_EQ(tri._objects[2].legend_scale, 2.f);
    EXPECT_FLOAT_EQ(tri._objects[1].legend_scale, 1.f);

    // The OBJ body: a block per sub-object; none for a single object.
    const std::string body = (folder.path() / "out.obj").string();
    tri.apply_transform();
    o_str name;
    name.set(body.c_str());
    tri.save_obj_file(name);
    const std::string text = read(body);
    // The sub-objects have no names, so the o and g lines stay empty. Face indices count through
    // the whole file from 1: the second block writes 4 5 6, not 1 2 3.
    EXPECT_NE(text.find("o \ng \nv 10.000000 0.000000 0.000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("g\nf 4 5 6\n# 1 faces\n"), std::string::npos) << text;
    c_bdd_tri one;
    ASSERT_EQ(load(one, write("one.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")), 0);
    const std::string single = (folder.path() / "single.obj").string();
    name.set(single.c_str());
    one.save_obj_file(name);
    EXPECT_EQ(read(single).find("\nv "), std::string::npos) << read(single);
}

TEST_F(BddTriFiles, DataKindsAndTheLegendRows)
{
    c_bdd_tri tri;
    const std::string model = write("three.obj", three_groups("a_3", "b_1", "c_2"));
    testing::internal::CaptureStdout();
    // The kind is given here and the extension need not be looked at. An unknown kind is refused
    // with an error of its own and leaves the loaded mesh alone, as the count of 3 below shows.
    EXPECT_EQ(tri.load_data_from_filename(model.c_str(), c_bdd_tri::DATA_KIND_OBJ), 0);
    EXPECT_EQ(tri.load_data_from_filename(model.c_str(), 99), ERR_TYPE_UNUSED);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tri.model_object_nb, 3);
    // The parameter file by kind, and by its extension.
    const std::string params = write("m.tri", "bdd_tri ( Version 0 )\n\t{\n\tscale_x = 3 ;\n\t}\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(tri.load_data_from_filename(params.c_str(), c_bdd_tri::DATA_KIND_TRI), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(tri.scale_x, 3.f);
    // Put back to 1, so that the second load has to set the 3 by itself.
    tri.scale_x = 1;
    testing::internal::CaptureStdout();
    tri.load_data_from_filename(params.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(tri.scale_x, 3.f);
    EXPECT_EQ(tri.model_object_nb, 3) << "the mesh stays";

    // The legend rows show the record object_legend names, in the order in
    // force at the binding.
    tri._params.get_param_by_name("object_legend")->set_value_num_from_double(2);
    // Binds the legend rows to the record that object_legend picks. From here on a value written
    // to a row lands in that record.
    tri.param_attach();
    tri._params.get_param_by_name("object_legend_scale")->set_value_num_from_double(4);
    EXPECT_FLOAT_EQ(tri._objects[2].legend_scale, 4.f) << "file order: the second object";
    tri.draw_by_id = true;
    // Bound again after the change of order. The ids in file order are 3, 1, 2, so the same row
    // value 2 now means the third object instead of the second.
    tri.param_attach();
    tri._params.get_param_by_name("object_legend_offset_x")->set_value_num_from_double(7);
    EXPECT_FLOAT_EQ(tri._objects[3].legend_offset[0], 7.f) << "id order: id 2 is the third object";
}

TEST_F(BddTriFiles, ScaleToUnitScaleByObjectAndTransformEveryFrame)
{
    c_bdd_tri same;
    ASSERT_EQ(load(same, write("dot.obj", "v 2 2 2\nv 2 2 2\nv 2 2 2\nf 1 2 3\n")), 0);
    same.scale_factor = 5;
    // The three points coincide, so the box has no extent to divide by. The factor goes to 1 and
    // does not keep the old 5.
    same.scale_to_unit();
    EXPECT_EQ(same.scale_factor, 1.f) << "coinciding points";
    EXPECT_FALSE(same.scale_to_unit_trig);

    c_bdd_tri tri;
    ASSERT_EQ(load(tri, write("three.obj", three_groups())), 0);
    // The first object has its centre at x = 0.5, so halving takes 0 to 0.25 and 1 to 0.75.
    // Element 9 is the x of the fourth point, the first of the second object: 10 about 10.5 gives
    // 10.25.
    tri.scale_by_object = true;
    tri.scale_object = 0.5f;
    tri.apply_transform();
    // Each object about its own box centre: the first spans 0.25 .. 0.75.
    EXPECT_FLOAT_EQ(tri._read_sets[0].cur()[0], 0.25f);
    EXPECT_FLOAT_EQ(tri._read_sets[0].cur()[3], 0.75f);
    EXPECT_FLOAT_EQ(tri._read_sets[0].cur()[9], 10.25f);
    // Nothing has changed since the last call, so the points must stay. Scaling the result once
    // more would give 0.375.
    tri.apply_transform();
    EXPECT_FLOAT_EQ(tri._read_sets[0].cur()[0], 0.25f) << "once a transform, not once a frame";
    tri.transform_point = true;
    tri.apply_transform();
    EXPECT_FLOAT_EQ(tri._read_sets[0].cur()[0], 0.25f) << "transformed again from the file points";
    // Scaling by object leaves the whole box as it was: it ends at 21, while the last object's own
    // points end at 20.75.
    EXPECT_FLOAT_EQ(tri.bounding_box_max_x, 21.f);
}

namespace {
// Kept outside the case because the recording function is a plain pointer and cannot capture a
// local list.
std::vector<FLOAT32> copies_at;
}  // namespace

TEST_F(BddTriFiles, CopiesStandOnEverySkipPlusOnePoint)
{
    c_bdd_tri tri;
    ASSERT_EQ(load(tri, write("three.obj", three_groups())), 0);
    tri.translation_y = 5;
    tri.apply_transform();
    const bdd_multiple_services saved = bdd_multiple_service;
    static int node = 0;
    // Starts from a blank table, so the two entries set below are the ones that differ from the
    // defaults.
    bdd_multiple_service = bdd_multiple_services();
    // The address serves as a node that is not null; its content is not read here.
    bdd_multiple_service.node = []() -> void* { return &node; };
    bdd_multiple_service.draw_instance = [](void*, const FLOAT32* p) { copies_at.insert(copies_at.end(), p, p + 3); };
    struct skip_case {
        INT32 skip;
        std::vector<FLOAT32> xs;
    };
    // The step is skip + 1 through the nine points: skip 3 takes points 0, 4 and 8, with x 0, 11
    // and 20. Skip 20 steps past the end at once, and point 0 still gets its copy.
    for (const skip_case& c : {skip_case{0, {0, 1, 0, 10, 11, 10, 20, 21, 20}}, skip_case{3, {0, 11, 20}},
                               skip_case{20, {0}}}) {
        copies_at.clear();
        tri.skip = c.skip;
        tri.draw_multiple();
        std::vector<FLOAT32> xs;
        for (size_t i = 0; i < copies_at.size(); i += 3) {
            xs.push_back(copies_at[i]);
            // The file's y values are 0 and 1; the translation of 5 lifts them to 5 and 6, so a
            // smaller value would be a point as read.
            EXPECT_EQ(copies_at[i + 1] >= 5, true) << "transformed points";
        }
        EXPECT_EQ(xs, c.xs) << c.skip;
    }
    bdd_multiple_service = saved;
}

namespace {
// One record for each copy drawn. The flag turned tells the aligned call from the plain one, and
// coordinates are stored as values, since the pointers belong to the caller.
struct copy_seen {
    INT32 id;
    FLOAT32 at[3];
    bool turned;
    FLOAT32 a1[3], a2[3], a3[3];
};
std::vector<copy_seen> copies_seen;
// Holds the number of the last select_instance call. A copy drawn without a selection before it
// would show the -1.
INT32 copy_id = -1;
bool copies_turn = false;
}  // namespace

TEST_F(BddTriFiles, CopiesStandOnTheSelectedSubObjectsTurnedToTheirNormals)
{
    // Three sub-objects of three points; each face's normal is its own.
    std::string obj;
    const char* normal[3] = {"1 0 0", "0 0 1", "0 1 0"};
    for (int i = 0; i < 3; ++i) {
        const std::string x = std::to_string(10 * i), x1 = std::to_string(10 * i + 1);
        const std::string n = std::to_string(i + 1), a = std::to_string(3 * i + 1), b = std::to_string(3 * i + 2),
                          c = std::to_string(3 * i + 3);
        // OBJ indices start at 1: part i uses points 3 * i + 1 to 3 * i + 3 and normal i + 1 for
        // its three corners.
        obj += "v " + x + " 0 0\nv " + x1 + " 0 0\nv " + x + " 1 0\nvn " + normal[i] + "\ng part_" + n + "\nf " + a +
               "//" + n + " " + b + "//" + n + " " + c + "//" + n + "\n";
    }
    c_bdd_tri tri;
    ASSERT_EQ(load(tri, write("parts.obj", obj)), 0);
    ASSERT_EQ(tri.model_object_nb, 3);
    testing::internal::CaptureStdout();
    tri.update();  // the drawing view
    testing::internal::GetCapturedStdout();
    const bdd_multiple_services saved = bdd_multiple_service;
    static int node = 0;
    bdd_multiple_service = bdd_multiple_services();
    bdd_multiple_services& m = bdd_multiple_service;
    m.node = []() -> void* { return &node; };
    m.select_instance = [](void*, INT32 id) { copy_id = id; };
    // The answer decides which of the two drawing functions below gets the copies.
    m.orients = [](void*) { return copies_turn; };
    // Sizes of 1 leave the copies unscaled, and axis 2 makes z the up axis.
    m.sizes = [](void*, FLOAT32* sizes, INT32* axis) {
        sizes[0] = sizes[1] = sizes[2] = 1;
        *axis = 2;
    };
    m.draw_instance = [](void*, const FLOAT32* p) {
        copies_seen.push_back({copy_id, {p[0], p[1], p[2]}, false, {}, {}, {}});
    };
    m.draw_aligned = [](void*, const FLOAT32* p, const FLOAT32*, const FLOAT32* a1, const FLOAT32* a2,
                        const FLOAT32* a3) {
        copies_seen.push_back({copy_id, {p[0], p[1], p[2]}, true, {a1[0], a1[1], a1[2]}, {a2[0], a2[1], a2[2]},
                               {a3[0], a3[1], a3[2]}});
    };
    // By index, the second sub-object alone: its points 3 to 5 only.
    tri.draw_by_object = true;
    // These two count from 0 and include both ends, unlike get_object(), which counts from 1. So 1
    // to 1 is the second sub-object.
    tri.object_start = tri.object_stop = 1;
    for (const bool turn : {false, true}) {
        SCOPED_TRACE(turn ? "turned" : "plain");
        copies_turn = turn;
        copies_seen.clear();
        tri.draw_multiple();
        ASSERT_EQ(copies_seen.size(), 3u);
        const FLOAT32 xs[3] = {10, 11, 10};
        for (INT32 k = 0; k < 3; ++k) {
            const copy_seen& c = copies_seen[static_cast<size_t>(k)];
            // Points 3 to 5 keep their numbers from the whole mesh; the count does not start again
            // at 0 for the part.
            EXPECT_EQ(c.id, 3 + k) << "the instance number is the point number";
            EXPECT_EQ(c.at[0], xs[k]);
            EXPECT_EQ(c.turned, turn);
            if (turn) {
                // The normal (0, 0, 1) lies along the up axis: the fixed pair.
                EXPECT_EQ(std::vector<FLOAT32>(c.a3, c.a3 + 3), (std::vector<FLOAT32>{0, 0, 1}));
                EXPECT_EQ(std::vector<FLOAT32>(c.a1, c.a1 + 3), (std::vector<FLOAT32>{1, 0, 0}));
                EXPECT_EQ(std::vector<FLOAT32>(c.a2, c.a2 + 3), (std::vector<FLOAT32>{0, 1, 0}));
            }
        }
    }
    // The first sub-object, normal (1, 0, 0): a frame across it.
    tri.object_start = tri.object_stop = 0;
    copies_seen.clear();
    tri.draw_multiple();
    ASSERT_EQ(copies_seen.size(), 3u);
    for (const copy_seen& c : copies_seen) {
        // The third axis is the normal itself. The three products of axis pairs must be 0, which
        // makes the frame square without fixing which way the other two axes turn about the
        // normal.
        EXPECT_EQ(std::vector<FLOAT32>(c.a3, c.a3 + 3), (std::vector<FLOAT32>{1, 0, 0}));
        EXPECT_FLOAT_EQ(c.a1[0] * c.a3[0] + c.a1[1] * c.a3[1] + c.a1[2] * c.a3[2], 0.f);
        EXPECT_FLOAT_EQ(c.a2[0] * c.a3[0] + c.a2[1] * c.a3[1] + c.a2[2] * c.a3[2], 0.f);
        EXPECT_FLOAT_EQ(c.a1[0] * c.a2[0] + c.a1[1] * c.a2[1] + c.a1[2] * c.a2[2], 0.f);
    }
    // With the deformer acting, the copies stand on the deformed points.
    const bdd_layer_services layer_saved = bdd_layer_service;
    // Shifts x alone, so the third part's points at 20 and 21 are expected at 120 and 121.
    bdd_layer_service.deform = [](FLOAT32* out, const FLOAT32* in, INT32 n) {
        for (INT32 k = 0; k < 3 * n; ++k)
            out[k] = in[k] + (k % 3 == 0 ? 100.f : 0.f);
        return true;
    };
    bdd_layer_service.deform_on = [] { return true; };
    testing::internal::CaptureStdout();
    // The deformed positions are made in update(), so it has to run after the functions are
    // plugged in and before the copies are drawn.
    tri.update();
    testing::internal::GetCapturedStdout();
    copies_turn = false;
    tri.object_start = tri.object_stop = 2;
    copies_seen.clear();
    tri.draw_multiple();
    bdd_layer_service = layer_saved;
    ASSERT_EQ(copies_seen.size(), 3u);
    EXPECT_EQ(copies_seen[0].at[0], 120.f);
    EXPECT_EQ(copies_seen[1].at[0], 121.f);
    EXPECT_EQ(copies_seen[0].id, 6);
    // With the render node's random colours and no colour per sub-object,
    // each copy takes the next colour, and the pass ends them.
    static std::vector<INT32> colours;
    static INT32 ends = 0;
    colours.clear();
    ends = 0;
    bdd_layer_service.random_colors = [] { return true; };
    // The index counts the copies from 0 through the pass. It is not the point number, which runs
    // from 6 to 8 for this part.
    bdd_layer_service.random_color = [](INT32 i) { colours.push_back(i); };
    bdd_layer_service.random_colors_end = [] { ends++; };
    tri.draw_multiple();
    bdd_layer_service = layer_saved;
    EXPECT_EQ(colours, (std::vector<INT32>{0, 1, 2}));
    EXPECT_EQ(ends, 1);
    bdd_multiple_service = saved;
}

TEST_F(BddTri, ObjectTexturePlanesFaceTheEye)
{
    c_bdd_tri tri;
    tri_object r;
    r.center[0] = 0, r.center[1] = 2, r.center[2] = -10;
    // A half height of 1 about the centre y = 2 puts the object between 1 and 3.
    r.half[1] = 1;
    r.radius = 2;
    const FLOAT32 eye[3] = {0, 0, 0};
    const FLOAT32 scale[2] = {1, 3}, offset[2] = {0.25f, 0.75f};
    // Puts a point into the plane equation, which gives the texture coordinate the plane assigns
    // to it.
    auto at = [](const FLOAT32 plane[4], FLOAT32 x, FLOAT32 y, FLOAT32 z) {
        return plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
    };
    struct plane_case {
        bool stick;
        FLOAT32 s_step;  // s one unit across the view (along x here)
    };
    // Without the flag one unit across the view moves s by 0.1, the scale 1 over the distance 10.
    // That distance is taken level, in x and z: the slanted one to y = 2, about 10.2, would give
    // 0.098 and miss the tolerance. With the flag the step is a quarter of that.
    for (const plane_case& c : {plane_case{false, 0.1f}, plane_case{true, 0.025f}}) {
        tri.tex_object_stick_bbox = c.stick;
        FLOAT32 s[4], t[4];
        tri.object_tex_planes(r, eye, 0, scale, offset, s, t);
        EXPECT_NEAR(at(s, 0, 2, -10), offset[0] - 0.5f, 1e-6) << "the centre at the s offset - 0.5";
        EXPECT_NEAR(at(s, 1, 2, -10) - at(s, 0, 2, -10), c.s_step, 1e-6) << c.stick;
        EXPECT_NEAR(at(s, 0, 2, -5) - at(s, 0, 2, -10), 0, 1e-6) << "nothing along the view";
        EXPECT_NEAR(at(t, 0, 2, -10), offset[1] - 0.5f, 1e-6);
        // From the bottom at y = 1 to the top at y = 3, t grows by the t scale, 3 here, so the
        // texture repeats that many times over the object's height.
        EXPECT_NEAR(at(t, 0, 3, -10) - at(t, 0, 1, -10), scale[1], 1e-6) << "t over the height";
    }
}

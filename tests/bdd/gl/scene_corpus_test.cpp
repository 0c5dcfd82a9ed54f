// Real scene files of every kind the modules are handed (OBJ, binary and
// ASCII STL, COLLADA, BVH, SMD, a binary FBX written by hand and an ASCII
// FBX made by the assimp tool, whose binary FBX and COLLADA exports are
// ones its own reader refuses), read end to end through the scene decoder's helper: each comes
// back whole (the counts a user sees checked, and every record the same as
// Assimp's own read of the file in this process).
#include <gtest/gtest.h>

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bdd/gl/fbx_fixtures.h"
#include "bdd/object/scene_decode.h"
#include "bdd/object/scene_wire.h"
#include "common/case_folder.h"

namespace {

using qvk_test::case_folder;

// Appends the float's four bytes in the host's order. STL stores its numbers little-endian, so the
// result suits a little-endian host.
void put_f32(std::string& out, float v)
{
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

// Binary STL is an 80-byte header, a 32-bit triangle count and 50 bytes a triangle, so the length
// is 84 + 50 * n: 684 bytes for 12. Assimp recognises the binary form by that sum, so the count
// and the records must agree. The header is blanks because ASCII files begin with "solid".
std::string binary_stl(int triangles)
{
    std::string out(80, ' ');
    const uint32_t n = static_cast<uint32_t>(triangles);
    out.append(reinterpret_cast<const char*>(&n), 4);
    for (int t = 0; t < triangles; t++) {
        // The facet normal, then three corners. Each triangle sits one unit further along x: t = 2
        // gives (2,0,0), (3,0,0), (2,1,0).
        const float v[12] = {0, 0, 1, float(t), 0, 0, float(t) + 1, 0, 0, float(t), 1, 0};
        for (float f : v)
            put_f32(out, f);
        // The attribute byte count, zero here; with it the 48 bytes of floats become the 50-byte
        // record.
        out.append(2, '\0');
    }
    return out;
}

// Two facets that share the edge from (1,0,0) to (0,1,0) and make up a unit square, hence the 2
// faces in the table.
std::string ascii_stl()
{
    return "solid cube\n"
           "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
           "facet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\n"
           "endsolid cube\n";
}

// Each motion line holds nine numbers in the order the channels are declared: six for Hips, then
// three for Chest. The last line thus puts Hips at x = 2 and turns Chest by 20 about z. "Frames:"
// must match the number of motion lines.
std::string walk_bvh()
{
    return "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n\tCHANNELS 6 Xposition Yposition Zposition Zrotation "
           "Xrotation Yrotation\n\tJOINT Chest\n\t{\n\t\tOFFSET 0 1 0\n\t\tCHANNELS 3 Zrotation Xrotation "
           "Yrotation\n\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 1 0\n\t\t}\n\t}\n}\nMOTION\nFrames: 3\n"
           "Frame Time: 0.04\n0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 10 0 0\n2 0 0 0 0 0 20 0 0\n";
}

// The geometry hangs on the inner of two nested nodes, so the read has a node hierarchy to bring
// back. The parts are tied together by id (#pa, #p, #v, #g, #s), and the nine floats are three
// positions at a stride of 3.
std::string triangle_dae()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><unit meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
           "<library_geometries><geometry id=\"g\"><mesh>\n"
           "<source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>\n"
           "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
           "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common>"
           "</source>\n<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
           "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>\n"
           "</mesh></geometry></library_geometries>\n"
           "<library_visual_scenes><visual_scene id=\"s\"><node id=\"a\"><node id=\"b\">"
           "<instance_geometry url=\"#g\"/></node></node></visual_scene></library_visual_scenes>\n"
           "<scene><instance_visual_scene url=\"#s\"/></scene>\n</COLLADA>\n";
}

// A binary FBX record (version 7400): its name, its properties' bytes and
// its children.
struct fbx_record {
    std::string name;
    std::string properties;
    // Counted by each property method, because the record's header states it and the joined bytes
    // alone don't show it.
    uint32_t property_count = 0;
    std::vector<fbx_record> children;

    // Children are taken by value, so a child must have its properties before it is handed over.
    // The property methods return the record itself so that calls can be chained.
    fbx_record(std::string n, std::vector<fbx_record> c = {}) : name(std::move(n)), children(std::move(c)) {}
    fbx_record& i32(int32_t v)
    {
        properties += 'I';
        properties.append(reinterpret_cast<const char*>(&v), 4);
        property_count++;
        return *this;
    }
    fbx_record& i64(int64_t v)
    {
        properties += 'L';
        properties.append(reinterpret_cast<const char*>(&v), 8);
        property_count++;
        return *this;
    }
    fbx_record& text(const std::string& v)
    {
        const uint32_t n = static_cast<uint32_t>(v.size());
        properties += 'S';
        properties.append(reinterpret_cast<const char*>(&n), 4);
        properties += v;
        property_count++;
        return *this;
    }
    template <class T>
    fbx_record& array(char kind, const std::vector<T>& v)
    {
        // An array property starts with its element count, its encoding (0 is uncompressed) and
        // its length in bytes. `kind` must fit T: 'd' with double, 'i' with int32_t.
        const uint32_t head[3] = {static_cast<uint32_t>(v.size()), 0, static_cast<uint32_t>(v.size() * sizeof(T))};
        properties += kind;
        properties.append(reinterpret_cast<const char*>(head), 12);
        properties.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
        property_count++;
        return *this;
    }
    // The record's bytes, written at offset `at` of the file.
    std::string bytes(uint32_t at) const
    {
        std::string body;
        // 13 is the three 32-bit fields plus the byte of the name's length.
        const uint32_t head = 13 + static_cast<uint32_t>(name.size() + properties.size());
        // End offsets count from the file's start, so each child has to know where it will land:
        // after this record's head and the children already written. FBXHeaderExtension at 27 has
        // a head of 31 bytes, so its children start at 58 and 92.
        for (const fbx_record& c : children)
            body += c.bytes(at + head + static_cast<uint32_t>(body.size()));
        // A nested list is closed by 13 zero bytes, an empty record; a record without children has
        // none. In the example above the second child ends at 120, and the record at 133.
        if (!children.empty())
            body.append(13, '\0');
        const uint32_t fields[3] = {at + head + static_cast<uint32_t>(body.size()), property_count,
                                    static_cast<uint32_t>(properties.size())};
        std::string out(reinterpret_cast<const char*>(fields), 12);
        out += static_cast<char>(name.size());
        return out + name + properties + body;
    }
};

// A binary FBX written by hand: one model holding a triangle's geometry.
std::string triangle_fbx()
{
    // The lengths are given because the strings hold a zero byte, at which a plain construction
    // from the literal would stop. Name and class are parted by the bytes 0 and 1.
    const std::string geometry("tri\0\1Geometry", 13), model("tri\0\1Model", 10);
    std::vector<fbx_record> top;
    top.push_back(fbx_record("FBXHeaderExtension",
                             {fbx_record("FBXHeaderVersion").i32(1003), fbx_record("FBXVersion").i32(7400)}));
    // A polygon's last corner is stored as its bitwise complement: -3 is ~2, so the indices are 0,
    // 1, 2 and the polygon ends there.
    fbx_record geo("Geometry", {fbx_record("Vertices").array<double>('d', {0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                fbx_record("PolygonVertexIndex").array<int32_t>('i', {0, 1, -3})});
    // The properties are an object's id, name and kind. The ids 10 and 20 are what the connections
    // below refer to, and they must be set before the records are copied into "Objects".
    geo.i64(10).text(geometry).text("Mesh");
    fbx_record mod("Model", {fbx_record("Version").i32(232)});
    mod.i64(20).text(model).text("Mesh");
    top.push_back(fbx_record("Objects", {geo, mod}));
    // Each link names the child, then its parent: geometry 10 belongs to model 20, and the model
    // to 0, the scene's root.
    top.push_back(fbx_record("Connections", {fbx_record("C").text("OO").i64(10).i64(20),
                                             fbx_record("C").text("OO").i64(20).i64(0)}));
    // The 23-byte signature also holds zero bytes, hence the length. With the version's four bytes
    // the first record starts at 27.
    std::string out("Kaydara FBX Binary  \0\x1a\0", 23);
    const uint32_t version = 7400;
    out.append(reinterpret_cast<const char*>(&version), 4);
    // The length so far is the next record's offset, so records must be appended in order and
    // nothing put in front of them later.
    for (const fbx_record& r : top)
        out += r.bytes(static_cast<uint32_t>(out.size()));
    return out + std::string(13, '\0');
}

// One row of the corpus: how to make the file, and the counts its scene must show after the
// post-processing steps.
struct corpus_file {
    const char* name;
    std::string (*make)(const std::string& folder);  // writes the file; its path ("" when it can't be made)
    unsigned int meshes;
    unsigned int faces;  // over all meshes
    unsigned int animations;
};

std::string written(const std::string& folder, const char* name, const std::string& text)
{
    fbx_fixtures::write_file(folder + "/" + name, text);
    return folder + "/" + name;
}

// The tool's export of the skinned SMD in a format (-f).
std::string exported(const std::string& folder, const char* name, const char* format)
{
    // The source is written beside the output, and the tool's own output is dropped. A failed or
    // absent tool gives "", which the test reports as a failure, not a skip.
    fbx_fixtures::write_file(folder + "/skin.smd", fbx_fixtures::skinned_smd());
    const std::string out = folder + "/" + name;
    const std::string command =
        "assimp export '" + folder + "/skin.smd' '" + out + "' -f" + format + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? out : std::string();
}

// Faces are counted as the file has them, since the test asks for no triangulation: a quad is one
// face. The lambdas capture nothing, which lets them convert to the plain function pointer `make`.
const corpus_file corpus[] = {
    {"quads.obj", [](const std::string& f) { return written(f, "quads.obj", fbx_fixtures::quads_obj(2, true)); }, 2,
     2, 0},
    {"row.stl", [](const std::string& f) { return written(f, "row.stl", binary_stl(12)); }, 1, 12, 0},
    {"cube.stl", [](const std::string& f) { return written(f, "cube.stl", ascii_stl()); }, 1, 2, 0},
    {"triangle.dae", [](const std::string& f) { return written(f, "triangle.dae", triangle_dae()); }, 1, 1, 0},
    // The importer's BVH reader makes a mesh of the skeleton (16 faces).
    {"walk.bvh", [](const std::string& f) { return written(f, "walk.bvh", walk_bvh()); }, 1, 16, 1},
    {"skin.smd", [](const std::string& f) { return written(f, "skin.smd", fbx_fixtures::skinned_smd()); }, 1, 2, 1},
    {"triangle.fbx", [](const std::string& f) { return written(f, "triangle.fbx", triangle_fbx()); }, 1, 1, 0},
    {"skin_text.fbx", [](const std::string& f) { return exported(f, "skin_text.fbx", "fbxa"); }, 1, 2, 1},
};

// Each file is read twice with the same steps, through assimp_read and directly by Assimp. The
// counts catch a file misread by both, the byte comparison any difference between the two.
TEST(SceneCorpus, EveryRealFileIsReadWholeThroughTheDecoder)
{
    std::string why;
    ASSERT_TRUE(assimp_load(&why)) << why;
    const unsigned int post = aiProcess_GenSmoothNormals | aiProcess_CalcTangentSpace;
    for (const corpus_file& c : corpus) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, as two rows write a skin.smd.
        case_folder folder;
        const std::string path = c.make(folder.path().string());
        ASSERT_FALSE(path.empty()) << "the assimp tool's export";
        assimp_read_steps asked;
        asked.steps = aiProcess_ValidateDataStructure;
        asked.post_steps = post;
        assimp_read_result r = assimp_read(path.c_str(), asked, &why);
        ASSERT_NE(r.scene, nullptr) << why;
        // Borrowed from `r`, which has to outlive every use of `s`.
        const aiScene* s = r.scene.get();
        EXPECT_EQ(s->mNumMeshes, c.meshes);
        unsigned int faces = 0;
        for (unsigned int m = 0; m < s->mNumMeshes; m++)
            faces += s->mMeshes[m]->mNumFaces;
        EXPECT_EQ(faces, c.faces);
        EXPECT_EQ(s->mNumAnimations, c.animations);
        EXPECT_EQ(r.had_normals.size(), s->mNumMeshes);

        // Assimp's own read here, written to the same wire: every record alike.
        const aiScene* own = aiImportFile(path.c_str(), aiProcess_ValidateDataStructure);
        // Validation goes with the import and the other steps follow in a second call, the same
        // split as `steps` and `post_steps` above.
        ASSERT_NE(own, nullptr) << aiGetErrorString();
        own = aiApplyPostProcessing(own, post);
        ASSERT_NE(own, nullptr);
        std::vector<uint8_t> theirs, ours;
        // Both writes get the same flags from `r` and the same empty bounds, so differing bytes
        // can only come from the scenes themselves.
        ASSERT_TRUE(scene_wire_write(own, r.had_normals, r.had_tangents, {}, scene_bounds{}, theirs, &why)) << why;
        ASSERT_TRUE(scene_wire_write(s, r.had_normals, r.had_tangents, {}, scene_bounds{}, ours, &why)) << why;
        EXPECT_EQ(ours, theirs);
        // This scene came from Assimp's C interface and must go back through it; the decoder's
        // scene is held by `r`.
        aiReleaseImport(own);
    }
}

}  // namespace

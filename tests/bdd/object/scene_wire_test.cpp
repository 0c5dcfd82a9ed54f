// The scene wire: a scene written and read back whole (and written again to
// the same bytes), replies and requests written out by hand, every cut and
// every fault of a reply refused without a scene, the decoder side's bounds
// and its words, and the decoder's read of the request's own bytes (its
// side files from the folder).
#include <gtest/gtest.h>

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bdd/object/scene_decode.h"
#include "bdd/object/scene_wire.h"
#include "common/case_folder.h"

namespace {

using qvk_test::case_folder;
using bytes = std::vector<uint8_t>;

// Little-endian pieces of a hand-written reply.
struct hand {
    bytes b;
    // Appends the bytes with no length before them. Like the other pieces it returns the object
    // itself, so a record can be written as one chain.
    hand& raw(const char* s, size_t n)
    {
        b.insert(b.end(), s, s + n);
        return *this;
    }
    hand& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    // Writes the low byte first by shifting, so the result doesn't depend on the host's byte
    // order: 0x01020304 becomes 04 03 02 01.
    hand& u32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    hand& i32(int32_t v) { return u32(uint32_t(v)); }
    // Copies the float's bit pattern and doesn't convert its value: 1.f is 0x3F800000 and is
    // written 00 00 80 3F.
    hand& f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    hand& f64(double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        u32(uint32_t(u));
        return u32(uint32_t(u >> 32));
    }
    // A string is its length and then its bytes, with no closing zero: "top" takes 4 + 3 = 7
    // bytes.
    hand& text(const std::string& s)
    {
        u32(uint32_t(s.size()));
        return raw(s.data(), s.size());
    }
    hand& identity()
    {
        // The diagonal of a 4 x 4 matrix stored as 16 floats is at 0, 5, 10 and 15, the multiples
        // of 5.
        for (int i = 0; i < 16; i++)
            f32(i % 5 == 0 ? 1.f : 0.f);
        return *this;
    }
    // A reply's head: magic, version, log lines, read.
    hand& head(const std::vector<std::string>& lines = {})
    {
        raw("QSWR", 4).u32(1).u32(uint32_t(lines.size()));
        for (const std::string& l : lines)
            text(l);
        // The 1 says that a scene follows. A failure reply has 0 in this place and then the reason
        // as text.
        return u8(1);
    }
    // A node record: parent, name, identity, no mesh, no metadata.
    hand& node(int32_t parent, const std::string& name)
    {
        // The parent is the index of a record already written, or -1 for the root. The two zeros
        // are the mesh count and the metadata count, so a node that carries a mesh has to be
        // written piece by piece.
        return i32(parent).text(name).identity().u32(0).u32(0);
    }
};

aiString ai(const char* s)
{
    return aiString(s);
}

// A scene holding one of everything the wire carries.
aiScene* full_scene()
{
    // The caller owns the scene and holds it in a unique_ptr. The destructor of aiScene deletes
    // everything hung below, so each array and object here has to come from new.
    auto* s = new aiScene;
    s->mFlags = 8;
    s->mName = ai("full");
    // The count must match the indices set below, 0 to 6. Each entry has a different value type,
    // so each type the wire carries is written once.
    s->mMetaData = aiMetadata::Alloc(7);
    s->mMetaData->Set(0, "UpAxis", int32_t(2));
    s->mMetaData->Set(1, "UnitScaleFactor", 2.54);
    s->mMetaData->Set(2, "Flag", true);
    // The value needs more than 32 bits: cut to its low half it would come back as 0.
    s->mMetaData->Set(3, "Big", uint64_t(1) << 40);
    s->mMetaData->Set(4, "Float", 0.5f);
    s->mMetaData->Set(5, "Text", ai("words"));
    s->mMetaData->Set(6, "Vector", aiVector3D(1, 2, 3));
    s->mRootNode = new aiNode("root");
    auto* arm = new aiNode("arm");
    auto* hand_node = new aiNode("hand");
    auto* leg = new aiNode("leg");
    // The arguments are scaling, rotation and position. The position fills the last column, so a4
    // is 4, which the check after the read looks for.
    arm->mTransformation = aiMatrix4x4(aiVector3D(1, 1, 1), aiQuaternion(0, 0, 1), aiVector3D(4, 5, 6));
    aiNode* top[] = {arm, leg};
    // addChildren also sets each child's parent pointer, so the tree can be walked both ways.
    s->mRootNode->addChildren(2, top);
    arm->addChildren(1, &hand_node);
    hand_node->mNumMeshes = 1;
    hand_node->mMeshes = new unsigned int[1]{0};
    leg->mMetaData = aiMetadata::Alloc(1);
    leg->mMetaData->Set(0, "side", ai("left"));

    auto* mesh = new aiMesh;
    mesh->mName = ai("skin");
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 3;
    mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNormals = new aiVector3D[3]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh->mTangents = new aiVector3D[3]{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    mesh->mBitangents = new aiVector3D[3]{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    // Colour set 1 is filled while set 0 stays null. A wire that packed the sets together would
    // bring it back in the wrong slot.
    mesh->mColors[1] = new aiColor4D[3]{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
    mesh->mTextureCoords[0] = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNumUVComponents[0] = 2;
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 3;
    mesh->mFaces[0].mIndices = new unsigned int[3]{0, 1, 2};
    mesh->mNumBones = 1;
    mesh->mBones = new aiBone*[1]{new aiBone};
    mesh->mBones[0]->mName = ai("arm");
    mesh->mBones[0]->mOffsetMatrix.a4 = 7;
    mesh->mBones[0]->mNumWeights = 2;
    mesh->mBones[0]->mWeights = new aiVertexWeight[2]{{0, 0.25f}, {2, 0.75f}};
    // The anim mesh has positions only. Its null normals, tangents and colours must come back as
    // absent, not as zeroed arrays.
    mesh->mNumAnimMeshes = 1;
    mesh->mAnimMeshes = new aiAnimMesh*[1]{new aiAnimMesh};
    mesh->mAnimMeshes[0]->mName = ai("smile");
    mesh->mAnimMeshes[0]->mWeight = 0.3f;
    mesh->mAnimMeshes[0]->mNumVertices = 3;
    mesh->mAnimMeshes[0]->mVertices = new aiVector3D[3]{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    mesh->mMaterialIndex = 0;
    mesh->mMethod = aiMorphingMethod_MORPH_NORMALIZED;
    s->mNumMeshes = 1;
    s->mMeshes = new aiMesh*[1]{mesh};

    auto* material = new aiMaterial;
    const aiString name = ai("paint");
    // AddProperty copies the value into the material, so the locals used here may go out of scope.
    material->AddProperty(&name, AI_MATKEY_NAME);
    const aiColor4D red(1, 0, 0, 1);
    material->AddProperty(&red, 1, AI_MATKEY_COLOR_DIFFUSE);
    const aiString file = ai("wood.png");
    material->AddProperty(&file, AI_MATKEY_TEXTURE_DIFFUSE(0));
    const int two_sided = 1;
    material->AddProperty(&two_sided, 1, AI_MATKEY_TWOSIDED);
    s->mNumMaterials = 1;
    s->mMaterials = new aiMaterial*[1]{material};

    auto* anim = new aiAnimation;
    anim->mName = ai("wave");
    anim->mDuration = 10;
    anim->mTicksPerSecond = 25;
    anim->mNumChannels = 1;
    anim->mChannels = new aiNodeAnim*[1]{new aiNodeAnim};
    aiNodeAnim* ch = anim->mChannels[0];
    ch->mNodeName = ai("arm");
    ch->mPreState = aiAnimBehaviour_CONSTANT;
    ch->mPostState = aiAnimBehaviour_REPEAT;
    ch->mNumPositionKeys = 2;
    ch->mPositionKeys = new aiVectorKey[2]{{0, {0, 0, 0}}, {10, {1, 2, 3}}};
    ch->mNumRotationKeys = 1;
    ch->mRotationKeys = new aiQuatKey[1]{{5, aiQuaternion(0.5f, 0.5f, 0.5f, 0.5f)}};
    ch->mNumScalingKeys = 1;
    ch->mScalingKeys = new aiVectorKey[1]{{0, {1, 1, 1}}};
    anim->mNumMeshChannels = 1;
    anim->mMeshChannels = new aiMeshAnim*[1]{new aiMeshAnim};
    anim->mMeshChannels[0]->mName = ai("skin");
    anim->mMeshChannels[0]->mNumKeys = 1;
    anim->mMeshChannels[0]->mKeys = new aiMeshKey[1]{{2, 0}};
    anim->mNumMorphMeshChannels = 1;
    anim->mMorphMeshChannels = new aiMeshMorphAnim*[1]{new aiMeshMorphAnim};
    aiMeshMorphAnim* morph = anim->mMorphMeshChannels[0];
    morph->mName = ai("skin*0");
    morph->mNumKeys = 1;
    morph->mKeys = new aiMeshMorphKey[1];
    morph->mKeys[0].mTime = 3;
    morph->mKeys[0].mNumValuesAndWeights = 1;
    morph->mKeys[0].mValues = new unsigned int[1]{0};
    morph->mKeys[0].mWeights = new double[1]{0.8};
    s->mNumAnimations = 1;
    s->mAnimations = new aiAnimation*[1]{anim};

    auto* tex = new aiTexture;
    // With a height of 0 the texture is a compressed image and the width is its size in bytes.
    // Five bytes fit in the two texels of four bytes allocated below.
    tex->mWidth = 5;
    tex->mHeight = 0;
    std::strcpy(tex->achFormatHint, "png");
    tex->mFilename = ai("*0");
    tex->pcData = new aiTexel[2];
    std::memcpy(tex->pcData, "\x89PNG!", 5);
    s->mNumTextures = 1;
    s->mTextures = new aiTexture*[1]{tex};
    return s;
}

bytes write_of(const aiScene* s, const std::vector<std::string>& lines = {})
{
    bytes out;
    std::string why;
    // The two flag lists have one entry per mesh and differ from each other, so a mix-up of the
    // two would show. The tangent flag is false although the mesh has tangents: it is passed on as
    // given and not worked out from the mesh.
    EXPECT_TRUE(scene_wire_write(s, {true}, {false}, lines, scene_bounds{}, out, &why)) << why;
    return out;
}

scene_wire_result read_of(const bytes& b, std::string* why, const scene_bounds& bounds = scene_bounds{})
{
    return scene_wire_read(b.data(), b.size(), bounds, why);
}

class SceneWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        // A failed ASSERT in SetUp keeps the test body from running, so no test calls into a
        // library that didn't load.
        ASSERT_TRUE(assimp_load(&why)) << why;
    }
};

TEST_F(SceneWire, AWholeSceneComesBackAsItWasWrittenAndWritesTheSameBytesAgain)
{
    std::unique_ptr<aiScene> s(full_scene());
    const bytes first = write_of(s.get(), {"Info,  T0: Load x", "Warn,  T0: y"});
    std::string why;
    scene_wire_result r = read_of(first, &why);
    // Has to be an ASSERT, because the checks after it go through the pointer.
    ASSERT_NE(r.scene, nullptr) << why;
    EXPECT_FALSE(r.malformed);
    EXPECT_EQ(r.log_lines, (std::vector<std::string>{"Info,  T0: Load x", "Warn,  T0: y"}));
    EXPECT_EQ(r.had_normals, std::vector<bool>{true});
    EXPECT_EQ(r.had_tangents, std::vector<bool>{false});
    const aiScene* back = r.scene.get();
    // Written again, the rebuilt scene is the same bytes: nothing lost.
    std::vector<bool> normals = r.had_normals, tangents = r.had_tangents;
    bytes second;
    ASSERT_TRUE(scene_wire_write(back, normals, tangents, r.log_lines, scene_bounds{}, second, &why)) << why;
    // Equal bytes show that the reader kept everything the writer put down. A field that the
    // writer itself left out would still pass here, so the checks below look at the values one by
    // one.
    EXPECT_EQ(first, second);

    // What the consumers read, read through the same calls they use.
    EXPECT_EQ(std::string(back->mName.C_Str()), "full");
    int32_t up = 0;
    double unit = 0;
    ASSERT_NE(back->mMetaData, nullptr);
    EXPECT_TRUE(back->mMetaData->Get("UpAxis", up));
    EXPECT_EQ(up, 2);
    EXPECT_TRUE(back->mMetaData->Get("UnitScaleFactor", unit));
    EXPECT_DOUBLE_EQ(unit, 2.54);
    ASSERT_EQ(back->mRootNode->mNumChildren, 2u);
    const aiNode* arm = back->mRootNode->mChildren[0];
    EXPECT_STREQ(arm->mName.C_Str(), "arm");
    // The wire carries a parent's index and no pointer, so this link is made anew by the reader.
    EXPECT_EQ(arm->mParent, back->mRootNode);
    EXPECT_FLOAT_EQ(arm->mTransformation.a4, 4.f);
    ASSERT_EQ(arm->mNumChildren, 1u);
    EXPECT_EQ(arm->mChildren[0]->mNumMeshes, 1u);
    EXPECT_STREQ(back->mRootNode->mChildren[1]->mName.C_Str(), "leg");
    EXPECT_EQ(assimp_find_node(back->mRootNode, ai("hand")), arm->mChildren[0]);
    const aiMesh* mesh = back->mMeshes[0];
    EXPECT_STREQ(mesh->mName.C_Str(), "skin");
    EXPECT_TRUE(mesh->HasTangentsAndBitangents());
    // Set 0 was never filled, so the colours must still be in set 1, where the next check reads
    // them.
    EXPECT_FALSE(mesh->HasVertexColors(0));
    EXPECT_FLOAT_EQ(mesh->mColors[1][2].a, 0.5f);
    EXPECT_EQ(mesh->mNumUVComponents[0], 2u);
    EXPECT_EQ(mesh->mFaces[0].mIndices[2], 2u);
    EXPECT_FLOAT_EQ(mesh->mBones[0]->mWeights[1].mWeight, 0.75f);
    EXPECT_FLOAT_EQ(mesh->mBones[0]->mOffsetMatrix.a4, 7.f);
    EXPECT_STREQ(mesh->mAnimMeshes[0]->mName.C_Str(), "smile");
    EXPECT_FLOAT_EQ(mesh->mAnimMeshes[0]->mVertices[2].z, 1.f);
    const assimp_call_table& calls = assimp();
    aiString name, file;
    EXPECT_EQ(calls.aiGetMaterialString(back->mMaterials[0], AI_MATKEY_NAME, &name), aiReturn_SUCCESS);
    EXPECT_STREQ(name.C_Str(), "paint");
    aiColor4D diffuse;
    EXPECT_EQ(calls.aiGetMaterialColor(back->mMaterials[0], AI_MATKEY_COLOR_DIFFUSE, &diffuse), aiReturn_SUCCESS);
    EXPECT_FLOAT_EQ(diffuse.r, 1.f);
    EXPECT_EQ(calls.aiGetMaterialTextureCount(back->mMaterials[0], aiTextureType_DIFFUSE), 1u);
    EXPECT_EQ(calls.aiGetMaterialTexture(back->mMaterials[0], aiTextureType_DIFFUSE, 0, &file, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr),
              aiReturn_SUCCESS);
    EXPECT_STREQ(file.C_Str(), "wood.png");
    const aiAnimation* anim = back->mAnimations[0];
    EXPECT_EQ(anim->mChannels[0]->mPostState, aiAnimBehaviour_REPEAT);
    EXPECT_FLOAT_EQ(anim->mChannels[0]->mPositionKeys[1].mValue.z, 3.f);
    EXPECT_DOUBLE_EQ(anim->mMorphMeshChannels[0]->mKeys[0].mWeights[0], 0.8);
    EXPECT_EQ(back->mTextures[0]->mWidth, 5u);
    EXPECT_EQ(std::memcmp(back->mTextures[0]->pcData, "\x89PNG!", 5), 0);
    EXPECT_TRUE(back->mTextures[0]->CheckFormat("png"));
}

TEST_F(SceneWire, RepliesWrittenByHandAreRead)
{
    // A root with one child carrying a mesh of one point.
    hand h;
    // After the head come the scene's flags, its name and its metadata count, here all empty.
    h.head({"a line"}).u32(0).text("").u32(0);
    h.u32(2).node(-1, "top");
    // Written out by hand because node() writes no mesh: parent 0, then a mesh count of 1, the
    // mesh index 0 and no metadata.
    h.i32(0).text("kid").identity().u32(1).u32(0).u32(0);
    // The last two bytes are the flags for normals and tangents. The second is 1, so had_tangents
    // comes back true although the mesh has no tangents.
    h.u32(1).u32(aiPrimitiveType_POINT).text("dot").u32(0).u32(0).u8(0).u8(1);
    h.u32(1).u32(1).f32(1).f32(2).f32(3);
    for (int i = 0; i < 8; i++)
        h.u32(0);
    h.u32(1).u32(1).u32(0);  // one face of index 0
    h.u32(0).u32(0);         // no bones, no anim meshes
    h.u32(1).u32(0);         // one material without properties
    h.u32(0).u32(0);         // no animation, no texture
    std::string why;
    scene_wire_result r = read_of(h.b, &why);
    ASSERT_NE(r.scene, nullptr) << why;
    EXPECT_EQ(r.log_lines, std::vector<std::string>{"a line"});
    EXPECT_STREQ(r.scene->mRootNode->mName.C_Str(), "top");
    ASSERT_EQ(r.scene->mRootNode->mNumChildren, 1u);
    EXPECT_STREQ(r.scene->mRootNode->mChildren[0]->mName.C_Str(), "kid");
    ASSERT_EQ(r.scene->mNumMeshes, 1u);
    EXPECT_FLOAT_EQ(r.scene->mMeshes[0]->mVertices[0].y, 2.f);
    EXPECT_EQ(r.had_tangents, std::vector<bool>{true});

    // The decoder's failure, with its words and log lines.
    hand f;
    // A failure has the same head, but with a 0 where the scene would be announced. The reason
    // follows, and the reply ends there.
    f.raw("QSWR", 4).u32(1).u32(1).text("Error, T0: no").u8(0).text("No suitable reader found");
    // Emptied so that words left from the first read can't satisfy the check below.
    why.clear();
    r = read_of(f.b, &why);
    EXPECT_EQ(r.scene, nullptr);
    // A failure that is properly written is not malformed: the flag is for bytes that break the
    // format, so a caller can tell the two apart although both give no scene.
    EXPECT_FALSE(r.malformed);
    EXPECT_EQ(why, "No suitable reader found");
    EXPECT_EQ(r.log_lines, std::vector<std::string>{"Error, T0: no"});
    // Comparing with bytes written by hand ties the writer to the format itself, and not just to
    // what the reader accepts.
    EXPECT_EQ(scene_wire_write_failure("No suitable reader found", {"Error, T0: no"}), f.b);
}

TEST_F(SceneWire, EveryCutOfAReplyIsRefused)
{
    std::unique_ptr<aiScene> s(full_scene());
    const bytes whole = write_of(s.get(), {"line"});
    // Runs from the empty reply to one byte short of the whole, so a cut falls inside each record
    // and also between records.
    for (size_t n = 0; n < whole.size(); n++) {
        std::string why;
        scene_wire_result r = scene_wire_read(whole.data(), n, scene_bounds{}, &why);
        EXPECT_EQ(r.scene, nullptr) << n;
        EXPECT_TRUE(r.malformed) << n;
        EXPECT_NE(why.find("the scene decoder's reply is refused: "), std::string::npos) << why;
    }
    bytes longer = whole;
    // The length has to match exactly: one extra byte refuses a reply that is whole up to there.
    longer.push_back(0);
    std::string why;
    EXPECT_EQ(read_of(longer, &why).scene, nullptr);
    EXPECT_NE(why.find("bytes after the reply's end"), std::string::npos) << why;
}

// A one-node scene with the given mesh record bytes (one mesh, one
// material without properties).
bytes with_mesh(const hand& mesh, uint32_t node_mesh = 0)
{
    hand h;
    h.head().u32(0).text("").u32(0);
    // The node has a mesh count of 1 and then the index under test. With a single mesh only 0 is
    // valid, so 1 is the first one refused.
    h.u32(1).i32(-1).text("r").identity().u32(1).u32(node_mesh).u32(0);
    h.u32(1);
    // The record goes in as it is, with no length before it, so its own counts must add up or the
    // material count after it is read from the wrong place.
    h.b.insert(h.b.end(), mesh.b.begin(), mesh.b.end());
    // One material without properties, then no animation and no texture.
    h.u32(1).u32(0).u32(0).u32(0);
    return h.b;
}

// All vertices lie at the origin, since only the counts matter here. The one face has one index,
// which is valid while it is below `vertices`: (2, 2) is refused and (3, 2) is read.
hand mesh_record(uint32_t vertices, uint32_t face_index, uint32_t material = 0)
{
    hand m;
    m.u32(aiPrimitiveType_POINT).text("m").u32(material).u32(0).u8(0).u8(0);
    m.u32(vertices).u32(1);
    for (uint32_t v = 0; v < vertices; v++)
        m.f32(0).f32(0).f32(0);
    for (int i = 0; i < 8; i++)
        m.u32(0);
    m.u32(1).u32(1).u32(face_index);
    m.u32(0).u32(0);
    return m;
}

TEST_F(SceneWire, FaultsOfAReplyAreRefusedWithTheirPlace)
{
    struct fault_case {
        const char* what;
        bytes reply;
        const char* why;
    };
    hand not_earlier;
    // Node 1 names itself as its parent. A parent must have a lower index than its node, which
    // also keeps cycles out of the tree.
    not_earlier.head().u32(0).text("").u32(0).u32(2).node(-1, "a").node(1, "b");
    hand two_roots;
    // A parent of -1 is accepted for the first node only.
    two_roots.head().u32(0).text("").u32(0).u32(2).node(-1, "a").node(-1, "b");
    // A chain one deeper than the bound.
    hand deep;
    // The root plus ASSIMP_NESTING_MAX children, each below the last. The count matches the
    // records, so the depth is the only fault.
    deep.head().u32(0).text("").u32(0).u32(ASSIMP_NESTING_MAX + 1).node(-1, "n");
    for (int i = 1; i <= ASSIMP_NESTING_MAX; i++)
        deep.node(i - 1, "n");
    hand huge_count;
    // The count is weighed against the bytes left, and none are left here. Without that check a
    // few bytes could ask for billions of nodes.
    huge_count.head().u32(0).text("").u32(0).u32(0xFFFFFFFFu);
    hand long_name;
    // 2000 characters pass the 1024 an aiString holds. Only 100 bytes follow, so the words
    // expected below also show that the room is checked before the bytes left.
    long_name.head().u32(0).text("").u32(0).u32(1).i32(-1).u32(2000);
    long_name.b.resize(long_name.b.size() + 100, 0);
    hand bad_meta;
    // Nested metadata is a type Assimp knows but the reader doesn't take, so it is refused like an
    // unknown one.
    bad_meta.head().u32(0).text("").u32(1).text("k").u32(AI_AIMETADATA).u32(0);
    hand bad_magic;
    bad_magic.raw("QSWX", 4).u32(1).u32(0).u8(1);
    // A material string property whose length passes its bytes.
    hand bad_string;
    bad_string.head().u32(0).text("").u32(0).u32(1).node(-1, "r").u32(0).u32(1).u32(1);
    // The property's size of 6 is right: four bytes of string length, one letter and the closing
    // zero. Only the inner length of 100 is wrong, so the reader has to check it against the
    // property and not trust the outer size.
    bad_string.text("?mat.name").u32(0).u32(0).u32(aiPTI_String).u32(6).u32(100).u8('a').u8(0);
    bad_string.u32(0).u32(0);
    const fault_case cases[] = {
        {"a parent after its node", not_earlier.b, "a node whose parent is not an earlier node"},
        {"two roots", two_roots.b, "a node whose parent is not an earlier node"},
        {"deeper than the bound", deep.b, "a node tree deeper than the scene reader takes"},
        {"a count past the bytes", huge_count.b, "more nodes than the bytes left hold"},
        {"a name past its room", long_name.b, "a name longer than its room"},
        {"nested metadata", bad_meta.b, "a metadata entry of no known type"},
        {"another magic", bad_magic.b, "not a scene reply of this version"},
        {"a material string past its property", bad_string.b, "a material string that does not fit"},
        {"a face index past the vertices", with_mesh(mesh_record(2, 2)), "a face index past the mesh's vertices"},
        {"a node's mesh past the meshes", with_mesh(mesh_record(1, 0), 1), "a node's mesh past the scene's meshes"},
        {"a mesh's material past the materials", with_mesh(mesh_record(1, 0, 3)), "a mesh's material past"},
    };
    for (const fault_case& c : cases) {
        std::string why;
        scene_wire_result r = read_of(c.reply, &why);
        EXPECT_EQ(r.scene, nullptr) << c.what;
        // Unlike a decoder's failure, each of these has to be marked as malformed.
        EXPECT_TRUE(r.malformed) << c.what;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
        EXPECT_NE(why.find(" at byte "), std::string::npos) << c.what << ": " << why;
    }
    // The same shapes within their bounds are read.
    hand at_bound;
    at_bound.head().u32(0).text("").u32(0).u32(ASSIMP_NESTING_MAX).node(-1, "n");
    // Stops one short of the loop above, so the chain has exactly ASSIMP_NESTING_MAX nodes. That
    // pins the bound from both sides.
    for (int i = 1; i < ASSIMP_NESTING_MAX; i++)
        at_bound.node(i - 1, "n");
    // No meshes, materials, animations or textures.
    at_bound.u32(0).u32(0).u32(0).u32(0);
    std::string why;
    EXPECT_NE(read_of(at_bound.b, &why).scene, nullptr) << why;
    EXPECT_NE(read_of(with_mesh(mesh_record(3, 2)), &why).scene, nullptr) << why;
}

// A chain of `depth` nodes, each the only child of the one before.
aiScene* chain(int depth)
{
    auto* s = new aiScene;
    // The root counts as the first level, so chain(1) is a root alone and the node count equals
    // the depth. The cases below use the same number for both.
    s->mRootNode = new aiNode("n0");
    aiNode* at = s->mRootNode;
    for (int i = 1; i < depth; i++) {
        auto* next = new aiNode("n" + std::to_string(i));
        at->addChildren(1, &next);
        at = next;
    }
    return s;
}

TEST_F(SceneWire, TheDecoderSideRefusesAScenePastItsBoundsInWords)
{
    struct bound_case {
        int depth;
        scene_bounds bounds;
        const char* why;  // "" when taken
    };
    scene_bounds few_nodes;
    few_nodes.nodes = 10;
    // Each bound is tried at its last accepted value and one past it: 10 nodes pass a bound of 10
    // and 11 don't. The chain of 11 is far from the depth bound, so only the node count can refuse
    // it.
    const bound_case cases[] = {
        {ASSIMP_NESTING_MAX, scene_bounds{}, ""},
        {ASSIMP_NESTING_MAX + 1, scene_bounds{}, "its node tree goes more than 512 levels deep"},
        {5000, scene_bounds{}, "its node tree goes more than 512 levels deep"},
        {10, few_nodes, ""},
        {11, few_nodes, "its nodes (11) pass the 10 the scene reader takes"},
    };
    for (const bound_case& c : cases) {
        std::unique_ptr<aiScene> s(chain(c.depth));
        bytes out;
        std::string why;
        // The flag lists may be empty here because a chain has no meshes.
        const bool taken = scene_wire_write(s.get(), {}, {}, {}, c.bounds, out, &why);
        EXPECT_EQ(taken, c.why[0] == 0) << c.depth << ": " << why;
        if (c.why[0] != 0)
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        else {
            // What the writer accepts under some bounds the reader must accept under the same
            // ones, or a reply could be sent that is then refused.
            scene_wire_result r = read_of(out, &why, c.bounds);
            EXPECT_NE(r.scene, nullptr) << why;
        }
    }
    // Counts past their bounds, each with its words.
    std::unique_ptr<aiScene> s(full_scene());
    scene_bounds tight;
    tight.vertices = 5;  // three and three of the anim mesh
    bytes out;
    std::string why;
    EXPECT_FALSE(scene_wire_write(s.get(), {}, {}, {}, tight, out, &why));
    EXPECT_EQ(why, "its vertices (6) pass the 5 the scene reader takes");
    tight = scene_bounds{};
    tight.keys = 3;
    EXPECT_FALSE(scene_wire_write(s.get(), {}, {}, {}, tight, out, &why));
    // The words give the whole count. The node channel's 2 + 1 + 1 = 4 keys already pass 3, yet
    // the total of 7 is reported.
    EXPECT_EQ(why, "its animation keys (7) pass the 3 the scene reader takes");
}

TEST_F(SceneWire, RequestsComeBackAsWrittenAndByHand)
{
    scene_request q;
    q.path = "/a/b.fbx";
    // The 0 and the 255 show that the file's content is carried by its length and not as a C
    // string.
    q.bytes = {1, 2, 3, 0, 255};
    q.steps = 7;
    q.post_steps = 9;
    // The negative value checks that a property keeps its sign on the wire.
    q.properties = {{"IMPORT_FBX_PRESERVE_PIVOTS", 1}, {"X", -4}};
    const bytes b = scene_request_write(q);
    hand h;
    // The request's layout is magic, version, steps, post steps and the property count, then each
    // name with its value, and last the path and the file's bytes.
    h.raw("QSRQ", 4).u32(1).u32(7).u32(9).u32(2).text("IMPORT_FBX_PRESERVE_PIVOTS").i32(1).text("X").i32(-4);
    h.text("/a/b.fbx").u32(5).u8(1).u8(2).u8(3).u8(0).u8(255);
    EXPECT_EQ(b, h.b);
    scene_request back;
    std::string why;
    ASSERT_TRUE(scene_request_read(b, back, &why)) << why;
    EXPECT_EQ(back.path, q.path);
    EXPECT_EQ(back.bytes, q.bytes);
    EXPECT_EQ(back.steps, 7u);
    EXPECT_EQ(back.post_steps, 9u);
    EXPECT_EQ(back.properties, q.properties);
    // Each shorter piece of the request must be refused, the empty one included.
    for (size_t n = 0; n < b.size(); n++)
        EXPECT_FALSE(scene_request_read(bytes(b.begin(), b.begin() + long(n)), back, &why)) << n;
    std::vector<uint8_t> reply;
    // A request that can't be read makes the call itself fail. A file that can't be imported
    // doesn't: that call succeeds, and the reply carries the failure.
    EXPECT_FALSE(scene_decode(bytes(b.begin(), b.end() - 1), reply, why));
    EXPECT_NE(why.find("a bad scene request"), std::string::npos) << why;
}

// A two-joint BVH take. Each motion line needs six numbers, three positions for Hips and three
// rotations for Spine, so the 90 in the second frame is Spine's Zrotation.
const char* const two_joints = "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n"
                               "\tCHANNELS 3 Xposition Yposition Zposition\n"
                               "\tJOINT Spine\n\t{\n\t\tOFFSET 0 10 0\n"
                               "\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
                               "\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 5 0\n\t\t}\n\t}\n}\n"
                               "MOTION\nFrames: 2\nFrame Time: 0.04\n0 0 0 0 0 0\n0 0 0 90 0 0\n";

TEST_F(SceneWire, TheDecoderReadsTheRequestsBytesAndTheSideFilesOfTheFolder)
{
    case_folder folder;
    // The file named is not there: the bytes sent are what is decoded.
    scene_request q;
    q.path = folder.at("gone.bvh");
    // strlen leaves out the closing zero, which is not part of the file.
    q.bytes.assign(two_joints, two_joints + std::strlen(two_joints));
    bytes reply;
    std::string why;
    ASSERT_TRUE(scene_decode(scene_request_write(q), reply, why)) << why;
    scene_wire_result r = read_of(reply, &why);
    ASSERT_NE(r.scene, nullptr) << why;
    EXPECT_EQ(r.scene->mNumAnimations, 1u);
    // The joint's name can only have come from the bytes sent, since no file exists at the path.
    EXPECT_NE(assimp_find_node(r.scene->mRootNode, ai("Spine")), nullptr);
    EXPECT_FALSE(r.log_lines.empty());

    // An OBJ's material library comes from beside it.
    std::ofstream(folder.at("paint.mtl")) << "newmtl shiny\nKd 0.25 0.5 1\n";
    const std::string obj = "mtllib paint.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl shiny\nf 1 2 3\n";
    // tri.obj is never written. Its path only tells the decoder which folder the name after mtllib
    // belongs to.
    q.path = folder.at("tri.obj");
    q.bytes.assign(obj.begin(), obj.end());
    q.post_steps = aiProcess_GenSmoothNormals | aiProcess_CalcTangentSpace;
    ASSERT_TRUE(scene_decode(scene_request_write(q), reply, why)) << why;
    r = read_of(reply, &why);
    ASSERT_NE(r.scene, nullptr) << why;
    ASSERT_EQ(r.scene->mNumMeshes, 1u);
    // The normals were made after the flags were taken.
    EXPECT_EQ(r.had_normals, std::vector<bool>{false});
    EXPECT_TRUE(r.scene->mMeshes[0]->HasNormals());
    const aiMaterial* m = r.scene->mMaterials[r.scene->mMeshes[0]->mMaterialIndex];
    aiString name;
    ASSERT_EQ(assimp().aiGetMaterialString(m, AI_MATKEY_NAME, &name), aiReturn_SUCCESS);
    EXPECT_STREQ(name.C_Str(), "shiny");

    // A file the importer can't read: its words come back.
    q.path = folder.at("junk.bvh");
    q.bytes = {'n', 'o'};
    // The request is used again, so the post steps of the OBJ case are taken out.
    q.post_steps = 0;
    // True although the import fails: the decoder did answer, and its answer is the failure read
    // below.
    ASSERT_TRUE(scene_decode(scene_request_write(q), reply, why)) << why;
    why.clear();
    r = read_of(reply, &why);
    EXPECT_EQ(r.scene, nullptr);
    EXPECT_FALSE(r.malformed);
    EXPECT_FALSE(why.empty());
}

TEST_F(SceneWire, AFileChangedBetweenTwoReadsIsReadAsItIsAtTheSecond)
{
    case_folder folder;
    const std::string path = folder.at("walk.bvh");
    std::ofstream(path) << two_joints;
    std::string why;
    assimp_scene first = assimp_read(path.c_str(), 0, nullptr, 0, &why);
    ASSERT_NE(first, nullptr) << why;
    EXPECT_NE(assimp_find_node(first->mRootNode, ai("Spine")), nullptr);
    std::string changed = two_joints;
    // Both names have five letters, so the file keeps its size. A scene remembered by path or by
    // size would still show Spine.
    changed.replace(changed.find("Spine"), 5, "Chest");
    std::ofstream(path, std::ios::trunc) << changed;
    // The first scene is still held while the same path is read again, so the second result must
    // not be the first one handed out once more.
    assimp_scene second = assimp_read(path.c_str(), 0, nullptr, 0, &why);
    ASSERT_NE(second, nullptr) << why;
    EXPECT_EQ(assimp_find_node(second->mRootNode, ai("Spine")), nullptr);
    EXPECT_NE(assimp_find_node(second->mRootNode, ai("Chest")), nullptr);
}

}  // namespace

namespace {

// The seed of the reader's fuzz target, written by hand outside the
// program: a whole reply of one of each record.
TEST_F(SceneWire, TheFuzzSeedIsAWholeReply)
{
    std::ifstream in(std::string(QVK_SOURCE_DIR) + "/tests/bdd/object/fuzz/seeds/scene_wire/scene", std::ios::binary);
    // The extra parentheses around the first argument are needed: without them the line declares a
    // function and not a vector.
    const bytes seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A seed that can't be opened gives no bytes. This check reports that directly, where the
    // reader would only refuse an empty reply.
    ASSERT_FALSE(seed.empty());
    std::string why;
    scene_wire_result r = read_of(seed, &why);
    ASSERT_NE(r.scene, nullptr) << why;
    const aiScene* s = r.scene.get();
    EXPECT_STREQ(s->mName.C_Str(), "seed");
    ASSERT_EQ(s->mRootNode->mNumChildren, 1u);
    EXPECT_STREQ(s->mRootNode->mChildren[0]->mName.C_Str(), "tri");
    ASSERT_EQ(s->mNumMeshes, 1u);
    EXPECT_EQ(s->mMeshes[0]->mNumBones, 1u);
    EXPECT_EQ(s->mMeshes[0]->mNumAnimMeshes, 1u);
    EXPECT_TRUE(s->mMeshes[0]->HasTextureCoords(0));
    aiString name;
    ASSERT_EQ(assimp().aiGetMaterialString(s->mMaterials[0], AI_MATKEY_NAME, &name), aiReturn_SUCCESS);
    EXPECT_STREQ(name.C_Str(), "paint");
    EXPECT_EQ(s->mAnimations[0]->mNumMorphMeshChannels, 1u);
    EXPECT_EQ(s->mNumTextures, 1u);
    EXPECT_EQ(r.log_lines, std::vector<std::string>{"Info,  T0: Load seed"});
}

}  // namespace

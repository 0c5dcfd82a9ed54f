// The scene wire: the request's writer and reader, the decoder side's
// measure and writer of a built scene, and this side's reader that
// rebuilds the scene. Any thread.
// Sections: bytes in and out; the request; the measure; the writer; the
// reader.
#include "bdd/object/scene_wire.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// ------------------------------------------------------------ bytes in and out

constexpr char REQUEST_MAGIC[4] = {'Q', 'S', 'R', 'Q'};
// The two magics differ, so a request handed to the reply reader, or a reply handed to the request
// reader, is refused at its first four bytes.
constexpr char REPLY_MAGIC[4] = {'Q', 'S', 'W', 'R'};
// Both readers refuse any other number, so it has to change whenever a field is added, moved or
// given another width on either side.
constexpr uint32_t WIRE_VERSION = 1;
// The longest text an aiString holds (its terminator aside).
constexpr uint32_t STRING_MAX = MAXLEN - 1;
// One less than the hint array, so that a hint of the full length still leaves room for its
// terminator in read_texture.
constexpr uint32_t HINT_MAX = HINTMAXTEXTURELEN - 1;

// Appends to a vector it does not own, which must outlive it. Numbers go out byte by byte, lowest
// byte first, so the layout depends neither on the machine's byte order nor on struct padding.
// Each method here has a twin in wire_in, and the two must move the same number of bytes in the
// same order.
struct wire_out {
    std::vector<uint8_t>& bytes;

    void raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void u8(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v)
    {
        // The lowest byte goes first: 0x00000102 is written as 02 01 00 00.
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        raw(b, 4);
    }
    void u64(uint64_t v)
    {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v)
    {
        // The bit pattern is copied rather than the value converted, so infinities, NaNs and
        // negative zero come back exactly as they were.
        uint32_t b;
        std::memcpy(&b, &v, 4);
        u32(b);
    }
    void f64(double v)
    {
        uint64_t b;
        std::memcpy(&b, &v, 8);
        u64(b);
    }
    void text(const char* p, size_t n)
    {
        // The length goes before the bytes and no terminator is written, so a text may hold zero
        // bytes. Material data and the scene file's own bytes travel this way too.
        u32(static_cast<uint32_t>(n));
        raw(p, n);
    }
    void text(const std::string& s) { text(s.data(), s.size()); }
    // The length is cut to what an aiString can hold, because the reader refuses a longer name and
    // would drop the whole scene with it.
    void text(const aiString& s) { text(s.data, std::min<size_t>(s.length, STRING_MAX)); }
    void vec3(const aiVector3D& v)
    {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    void matrix(const aiMatrix4x4& m)
    {
        // Takes the sixteen floats as one run in member order, a1 to a4, then b1 and on, which is
        // row by row. wire_in::matrix fills them by the same walk.
        const float* f = &m.a1;
        for (int i = 0; i < 16; i++)
            f32(f[i]);
    }
};

// Reads with every length checked against what is left; the first fault
// stops the read and says where.
struct wire_in {
    // The bytes are borrowed: they must stay alive and unchanged while the reader is used. The
    // position at stays within size, which is what keeps left() from wrapping below zero.
    const uint8_t* p;
    size_t size;
    size_t at = 0;
    std::string fault;

    bool ok() const { return fault.empty(); }
    bool fail(const char* what)
    {
        // Only the first fault is kept. Later reads fail as a consequence of it, and their
        // messages would hide the real cause and its position.
        if (fault.empty())
            fault = std::string(what) + " at byte " + std::to_string(at);
        return false;
    }
    size_t left() const { return size - at; }
    bool raw(void* out, size_t n)
    {
        // Once a fault is set nothing more is copied and the position stays put. The readers below
        // can therefore run on for a few fields and test ok() at the next point where a value
        // decides an allocation or a loop.
        if (!ok() || n > left())
            return fail("the reply ends early");
        if (n > 0)
            std::memcpy(out, p + at, n);
        at += n;
        return true;
    }
    uint8_t u8()
    {
        // Zero is what the caller gets after a fault, so the numbers read past the end are
        // defined. The wider reads below start from zero bytes for the same reason.
        uint8_t v = 0;
        raw(&v, 1);
        return v;
    }
    uint32_t u32()
    {
        uint8_t b[4] = {0, 0, 0, 0};
        raw(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    uint64_t u64()
    {
        // The low half is read in a statement of its own so that it is taken from the bytes before
        // the high half, the order wire_out::u64 writes them in.
        const uint64_t lo = u32();
        return lo | uint64_t(u32()) << 32;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32()
    {
        const uint32_t b = u32();
        float v;
        std::memcpy(&v, &b, 4);
        return v;
    }
    double f64()
    {
        const uint64_t b = u64();
        double v;
        std::memcpy(&v, &b, 8);
        return v;
    }
    // A count of records each at least `least` bytes long, which the bytes
    // left must be able to hold, and at most `most`.
    uint32_t count(size_t least, uint64_t most, const char* what)
    {
        // This runs before the arrays are allocated, so a wrong count cannot ask for more records
        // than the message could contain. It returns 0 on a fault, which leaves the loops and
        // allocations that follow with nothing to do.
        const uint32_t n = u32();
        if (!ok())
            return 0;
        // The bytes left are divided instead of multiplying n, which could overflow. With 100
        // bytes left and records of at least 20, a count of 5 passes and 6 is refused.
        if (n > most || (least > 0 && n > left() / least)) {
            fail(what);
            return 0;
        }
        return n;
    }
    bool text(std::string& out, uint32_t most)
    {
        const uint32_t n = count(1, most, "a text longer than its room or the bytes left");
        if (!ok())
            return false;
        // count has already checked that n bytes are there, so they are taken straight from the
        // buffer and the position is moved by hand.
        out.assign(reinterpret_cast<const char*>(p + at), n);
        at += n;
        return true;
    }
    bool text(aiString& out)
    {
        const uint32_t n = count(1, STRING_MAX, "a name longer than its room or the bytes left");
        if (!ok())
            return false;
        out.length = n;
        std::memcpy(out.data, p + at, n);
        // The terminator is not in the wire and is put back here. n is at most STRING_MAX, so this
        // index is still inside the array.
        out.data[n] = 0;
        at += n;
        return true;
    }
    void vec3(aiVector3D& v)
    {
        v.x = f32();
        v.y = f32();
        v.z = f32();
    }
    void matrix(aiMatrix4x4& m)
    {
        float* f = &m.a1;
        for (int i = 0; i < 16; i++)
            f[i] = f32();
    }
};

}  // namespace

// ------------------------------------------------------------ the request

std::vector<uint8_t> scene_request_write(const scene_request& request)
{
    std::vector<uint8_t> bytes;
    // The 64 covers the 28 bytes of fixed fields and lengths and leaves some for the properties.
    // More properties only make the vector grow.
    bytes.reserve(request.bytes.size() + request.path.size() + 64);
    wire_out out{bytes};
    out.raw(REQUEST_MAGIC, 4);
    out.u32(WIRE_VERSION);
    out.u32(request.steps);
    out.u32(request.post_steps);
    out.u32(static_cast<uint32_t>(request.properties.size()));
    // Each property is a length, its name and a value, so at least 8 bytes, the record size
    // scene_request_read counts with.
    for (const auto& p : request.properties) {
        out.text(p.first);
        out.i32(p.second);
    }
    out.text(request.path);
    out.text(reinterpret_cast<const char*>(request.bytes.data()), request.bytes.size());
    return bytes;
}

// Takes the fields in the order scene_request_write puts them. The request is filled as it is
// read, so after a false its contents are partial and must not be used.
bool scene_request_read(const std::vector<uint8_t>& bytes, scene_request& request, std::string* why)
{
    wire_in in{bytes.data(), bytes.size()};
    char magic[4] = {0, 0, 0, 0};
    in.raw(magic, 4);
    // The version is read only when the magic fits. If the bytes end before it, u32 gives 0, which
    // also differs, but the earlier message about the end is the one kept.
    if (in.ok() && (std::memcmp(magic, REQUEST_MAGIC, 4) != 0 || in.u32() != WIRE_VERSION))
        in.fail("not a scene request of this version");
    request.steps = in.u32();
    request.post_steps = in.u32();
    const uint32_t properties = in.count(8, 1024, "too many properties");
    request.properties.clear();
    for (uint32_t i = 0; i < properties && in.ok(); i++) {
        std::string name;
        in.text(name, STRING_MAX);
        const int32_t value = in.i32();
        // After a fault in this record a half-read property may be added here. The loop then stops
        // and the final ok() makes the whole request fail.
        request.properties.emplace_back(std::move(name), value);
    }
    in.text(request.path, 1u << 16);
    const uint32_t n = in.count(1, UINT32_MAX, "the file's bytes pass the request's end");
    if (in.ok()) {
        // The bytes are copied, so the request does not depend on the message buffer once this
        // returns.
        request.bytes.assign(in.p + in.at, in.p + in.at + n);
        in.at += n;
    }
    // A request must be used up exactly. Bytes left over mean that writer and reader disagree on
    // the layout, even if each field looked plausible.
    if (in.ok() && in.left() != 0)
        in.fail("bytes after the request's end");
    if (!in.ok() && why != nullptr)
        *why = "a bad scene request: " + in.fault;
    return in.ok();
}

// ------------------------------------------------------------ the measure

namespace {

// Returns false in every case, so a check can end with it in one statement. For 12 vertices
// against a bound of 10 the text reads "its vertices (12) pass the 10 the scene reader takes".
bool refuse(std::string* why, const std::string& what, uint64_t count, uint64_t most)
{
    if (why != nullptr)
        *why = "its " + what + " (" + std::to_string(count) + ") pass the " + std::to_string(most) +
               " the scene reader takes";
    return false;
}

// The nodes in pre-order with their parents' indices, walked without
// recursion; false with why when the tree is deeper or larger than the
// bounds.
bool nodes_in_order(const aiNode* root, const scene_bounds& bounds, std::vector<const aiNode*>& order,
                    std::vector<int32_t>& parents, std::string* why)
{
    // A node still to be visited, with its parent's index in the output and its depth, so that
    // nothing has to be looked up again when it is popped.
    struct place {
        const aiNode* node;
        int32_t parent;
        uint32_t depth;
    };
    std::vector<place> stack;
    // The root counts as depth 1 and has parent -1, the values read_nodes starts from. A null root
    // leaves both lists empty.
    if (root != nullptr)
        stack.push_back({root, -1, 1});
    uint32_t deepest = 0;
    while (!stack.empty()) {
        const place at = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, at.depth);
        if (at.depth > bounds.depth) {
            if (why != nullptr)
                *why = "its node tree goes more than " + std::to_string(bounds.depth) +
                       " levels deep, more than the scene reader takes";
            return false;
        }
        // Tested before the node is added, so the list does not pass the bound. The count reported
        // is the nodes placed, this one and those waiting on the stack. It is a lower limit of the
        // real number, since deeper nodes are not yet found.
        if (order.size() >= bounds.nodes)
            return refuse(why, "nodes", order.size() + 1 + stack.size(), bounds.nodes);
        // The index a node gets here is the one its children carry as parent. A root with children
        // A and B, where A has a child C, gives the order root, A, C, B and the parents -1, 0, 1,
        // 0.
        const int32_t index = static_cast<int32_t>(order.size());
        order.push_back(at.node);
        parents.push_back(at.parent);
        // Children are pushed last to first so that the first is popped first and siblings keep
        // their order. Null children are left out, so the rebuilt node may have fewer children
        // than this one.
        if (at.node->mChildren != nullptr)
            for (unsigned int c = at.node->mNumChildren; c-- > 0;)
                if (at.node->mChildren[c] != nullptr)
                    stack.push_back({at.node->mChildren[c], index, at.depth + 1});
    }
    return true;
}

// Weighs the scene against the bounds before a byte is written. The counts are 64-bit sums over
// the whole scene, so many small meshes are held to the same limit as one large one. It must count
// as the reader's totals do, or a scene that passes here would be refused there.
bool scene_fits(const aiScene* s, const scene_bounds& bounds, std::string* why)
{
    if (s->mNumMeshes > bounds.meshes)
        return refuse(why, "meshes", s->mNumMeshes, bounds.meshes);
    if (s->mNumMaterials > bounds.materials)
        return refuse(why, "materials", s->mNumMaterials, bounds.materials);
    if (s->mNumTextures > bounds.textures)
        return refuse(why, "embedded textures", s->mNumTextures, bounds.textures);
    uint64_t vertices = 0, faces = 0, bones = 0, weights = 0, keys = 0, texture_bytes = 0;
    for (unsigned int m = 0; m < s->mNumMeshes; m++) {
        const aiMesh* mesh = s->mMeshes[m];
        vertices += mesh->mNumVertices;
        faces += mesh->mNumFaces;
        bones += mesh->mNumBones;
        for (unsigned int b = 0; b < mesh->mNumBones; b++)
            weights += mesh->mBones[b]->mNumWeights;
        // Vertices of anim meshes go into the same sum as the mesh's own, because the reader takes
        // both through read_vertices and one total.
        for (unsigned int a = 0; a < mesh->mNumAnimMeshes; a++)
            vertices += mesh->mAnimMeshes[a]->mNumVertices;
    }
    for (unsigned int a = 0; a < s->mNumAnimations; a++) {
        const aiAnimation* anim = s->mAnimations[a];
        for (unsigned int c = 0; c < anim->mNumChannels; c++) {
            const aiNodeAnim* ch = anim->mChannels[c];
            keys += uint64_t(ch->mNumPositionKeys) + ch->mNumRotationKeys + ch->mNumScalingKeys;
        }
        for (unsigned int c = 0; c < anim->mNumMeshChannels; c++)
            keys += anim->mMeshChannels[c]->mNumKeys;
        for (unsigned int c = 0; c < anim->mNumMorphMeshChannels; c++) {
            const aiMeshMorphAnim* ch = anim->mMorphMeshChannels[c];
            // A morph key counts as one plus its values, so a key with 3 values adds 4. The reader
            // adds the keys and then the values of each key to the same total.
            for (unsigned int k = 0; k < ch->mNumKeys; k++)
                keys += 1 + uint64_t(ch->mKeys[k].mNumValuesAndWeights);
        }
    }
    for (unsigned int t = 0; t < s->mNumTextures; t++) {
        const aiTexture* tex = s->mTextures[t];
        // In Assimp a height of 0 marks a compressed image whose width is its size in bytes.
        // Otherwise there are four bytes a texel, so 16 by 8 gives 512.
        texture_bytes += tex->mHeight == 0 ? uint64_t(tex->mWidth) : uint64_t(tex->mWidth) * tex->mHeight * 4;
    }
    if (vertices > bounds.vertices)
        return refuse(why, "vertices", vertices, bounds.vertices);
    if (faces > bounds.faces)
        return refuse(why, "faces", faces, bounds.faces);
    if (bones > bounds.bones)
        return refuse(why, "bones", bones, bounds.bones);
    if (weights > bounds.weights)
        return refuse(why, "bone weights", weights, bounds.weights);
    if (keys > bounds.keys)
        return refuse(why, "animation keys", keys, bounds.keys);
    if (texture_bytes > bounds.texture_bytes)
        return refuse(why, "embedded texture bytes", texture_bytes, bounds.texture_bytes);
    return true;
}

// ------------------------------------------------------------ the writer

void write_metadata(wire_out& out, const aiMetadata* meta)
{
    // The count has to go out before the entries, so they are gone through twice. The test here
    // and the one that skips entries below must stay the same, or the reader would take the next
    // field for an entry.
    uint32_t carried = 0;
    if (meta != nullptr)
        for (unsigned int i = 0; i < meta->mNumProperties; i++)
            if (meta->mValues[i].mData != nullptr && meta->mValues[i].mType < AI_AIMETADATA)
                carried++;
    out.u32(carried);
    // Besides saving work, this is what keeps a null meta out of the loop below.
    if (carried == 0)
        return;
    for (unsigned int i = 0; i < meta->mNumProperties; i++) {
        const aiMetadataEntry& e = meta->mValues[i];
        // Entries without data, nested metadata and the types numbered after it are dropped
        // without an error, since the reader has no case for them.
        if (e.mData == nullptr || e.mType >= AI_AIMETADATA)
            continue;
        out.text(meta->mKeys[i]);
        out.u32(static_cast<uint32_t>(e.mType));
        switch (e.mType) {
        case AI_BOOL: out.u8(*static_cast<const bool*>(e.mData) ? 1 : 0); break;
        case AI_INT32: out.i32(*static_cast<const int32_t*>(e.mData)); break;
        case AI_UINT64: out.u64(*static_cast<const uint64_t*>(e.mData)); break;
        case AI_FLOAT: out.f32(*static_cast<const float*>(e.mData)); break;
        case AI_DOUBLE: out.f64(*static_cast<const double*>(e.mData)); break;
        case AI_AISTRING: out.text(*static_cast<const aiString*>(e.mData)); break;
        case AI_AIVECTOR3D: out.vec3(*static_cast<const aiVector3D*>(e.mData)); break;
        default: break;
        }
    }
}

// The bits of the word that says which vertex arrays follow. Colour sets take one bit each from 8
// and uv sets one each from 16, so with Assimp's eight of both the ranges 8 to 15 and 16 to 23 do
// not meet. The reader refuses a bit outside these.
constexpr uint32_t HAS_POSITIONS = 1u << 0;
constexpr uint32_t HAS_NORMALS = 1u << 1;
constexpr uint32_t HAS_TANGENTS = 1u << 2;
constexpr uint32_t COLOUR_BIT = 8;
constexpr uint32_t UV_BIT = 16;

// The vertex arrays of a mesh or an anim mesh (both have the same fields).
template <class M>
void write_vertices(wire_out& out, const M* m)
{
    // Writes the vertex count, the word of present arrays, then the arrays themselves, each with n
    // elements and no length of its own. The order is positions, normals, tangents, bitangents,
    // colours, uv sets, and read_vertices depends on it.
    const uint32_t n = m->mNumVertices;
    uint32_t present = 0;
    if (m->mVertices != nullptr)
        present |= HAS_POSITIONS;
    if (m->mNormals != nullptr)
        present |= HAS_NORMALS;
    // One bit stands for both arrays, so they are sent as a pair or not at all.
    if (m->mTangents != nullptr && m->mBitangents != nullptr)
        present |= HAS_TANGENTS;
    for (uint32_t c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; c++)
        if (m->mColors[c] != nullptr)
            present |= 1u << (COLOUR_BIT + c);
    for (uint32_t t = 0; t < AI_MAX_NUMBER_OF_TEXTURECOORDS; t++)
        if (m->mTextureCoords[t] != nullptr)
            present |= 1u << (UV_BIT + t);
    out.u32(n);
    out.u32(present);
    auto vectors = [&](const aiVector3D* v) {
        for (uint32_t i = 0; i < n; i++)
            out.vec3(v[i]);
    };
    if (present & HAS_POSITIONS)
        vectors(m->mVertices);
    if (present & HAS_NORMALS)
        vectors(m->mNormals);
    if (present & HAS_TANGENTS) {
        vectors(m->mTangents);
        vectors(m->mBitangents);
    }
    for (uint32_t c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; c++)
        if (present & (1u << (COLOUR_BIT + c)))
            for (uint32_t i = 0; i < n; i++) {
                const aiColor4D& k = m->mColors[c][i];
                out.f32(k.r);
                out.f32(k.g);
                out.f32(k.b);
                out.f32(k.a);
            }
    for (uint32_t t = 0; t < AI_MAX_NUMBER_OF_TEXTURECOORDS; t++)
        if (present & (1u << (UV_BIT + t)))
            vectors(m->mTextureCoords[t]);
}

// The two flags are what the mesh had before post-processing, handed in by the caller. They can
// differ from the arrays written below, because post-processing may have added normals or
// tangents.
void write_mesh(wire_out& out, const aiMesh* m, bool had_normals, bool had_tangents)
{
    out.u32(m->mPrimitiveTypes);
    out.text(m->mName);
    out.u32(m->mMaterialIndex);
    out.u32(m->mMethod);
    out.u8(had_normals ? 1 : 0);
    out.u8(had_tangents ? 1 : 0);
    write_vertices(out, m);
    for (uint32_t t = 0; t < AI_MAX_NUMBER_OF_TEXTURECOORDS; t++)
        out.u32(m->mNumUVComponents[t]);
    // An array that is null counts as empty whatever its number says, so the count written always
    // matches the records that follow. Indices, bones, weights and anim meshes are treated alike.
    const uint32_t faces = m->mFaces != nullptr ? m->mNumFaces : 0;
    out.u32(faces);
    for (uint32_t f = 0; f < faces; f++) {
        const aiFace& face = m->mFaces[f];
        const uint32_t n = face.mIndices != nullptr ? face.mNumIndices : 0;
        out.u32(n);
        for (uint32_t i = 0; i < n; i++)
            out.u32(face.mIndices[i]);
    }
    const uint32_t bones = m->mBones != nullptr ? m->mNumBones : 0;
    out.u32(bones);
    for (uint32_t b = 0; b < bones; b++) {
        const aiBone* bone = m->mBones[b];
        out.text(bone->mName);
        out.matrix(bone->mOffsetMatrix);
        const uint32_t weights = bone->mWeights != nullptr ? bone->mNumWeights : 0;
        out.u32(weights);
        for (uint32_t w = 0; w < weights; w++) {
            out.u32(bone->mWeights[w].mVertexId);
            out.f32(bone->mWeights[w].mWeight);
        }
    }
    const uint32_t anims = m->mAnimMeshes != nullptr ? m->mNumAnimMeshes : 0;
    out.u32(anims);
    for (uint32_t a = 0; a < anims; a++) {
        const aiAnimMesh* am = m->mAnimMeshes[a];
        out.text(am->mName);
        out.f32(am->mWeight);
        write_vertices(out, am);
    }
}

// Property data is passed on as raw bytes with its type beside it. The writer does not look
// inside, and read_material checks the form of the string properties.
void write_material(wire_out& out, const aiMaterial* m)
{
    const uint32_t n = m->mProperties != nullptr ? m->mNumProperties : 0;
    out.u32(n);
    for (uint32_t i = 0; i < n; i++) {
        const aiMaterialProperty* p = m->mProperties[i];
        out.text(p->mKey);
        out.u32(p->mSemantic);
        out.u32(p->mIndex);
        out.u32(static_cast<uint32_t>(p->mType));
        out.text(p->mData, p->mData != nullptr ? p->mDataLength : 0);
    }
}

// Carries three kinds of channel in turn: node, mesh and morph. Each has its own count, written
// even when it is 0, so the reader always finds the next kind at the right place.
void write_animation(wire_out& out, const aiAnimation* a)
{
    out.text(a->mName);
    out.f64(a->mDuration);
    out.f64(a->mTicksPerSecond);
    out.u32(a->mNumChannels);
    for (uint32_t c = 0; c < a->mNumChannels; c++) {
        const aiNodeAnim* ch = a->mChannels[c];
        out.text(ch->mNodeName);
        out.u32(static_cast<uint32_t>(ch->mPreState));
        out.u32(static_cast<uint32_t>(ch->mPostState));
        out.u32(ch->mNumPositionKeys);
        for (uint32_t k = 0; k < ch->mNumPositionKeys; k++) {
            out.f64(ch->mPositionKeys[k].mTime);
            out.vec3(ch->mPositionKeys[k].mValue);
        }
        out.u32(ch->mNumRotationKeys);
        for (uint32_t k = 0; k < ch->mNumRotationKeys; k++) {
            const aiQuaternion& q = ch->mRotationKeys[k].mValue;
            out.f64(ch->mRotationKeys[k].mTime);
            // The order is w, x, y, z, the same as in read_animation. Swapping two of them on one
            // side would still parse and only show as wrong rotations.
            out.f32(q.w);
            out.f32(q.x);
            out.f32(q.y);
            out.f32(q.z);
        }
        out.u32(ch->mNumScalingKeys);
        for (uint32_t k = 0; k < ch->mNumScalingKeys; k++) {
            out.f64(ch->mScalingKeys[k].mTime);
            out.vec3(ch->mScalingKeys[k].mValue);
        }
    }
    out.u32(a->mNumMeshChannels);
    for (uint32_t c = 0; c < a->mNumMeshChannels; c++) {
        const aiMeshAnim* ch = a->mMeshChannels[c];
        out.text(ch->mName);
        out.u32(ch->mNumKeys);
        for (uint32_t k = 0; k < ch->mNumKeys; k++) {
            out.f64(ch->mKeys[k].mTime);
            out.u32(ch->mKeys[k].mValue);
        }
    }
    out.u32(a->mNumMorphMeshChannels);
    for (uint32_t c = 0; c < a->mNumMorphMeshChannels; c++) {
        const aiMeshMorphAnim* ch = a->mMorphMeshChannels[c];
        out.text(ch->mName);
        out.u32(ch->mNumKeys);
        for (uint32_t k = 0; k < ch->mNumKeys; k++) {
            const aiMeshMorphKey& key = ch->mKeys[k];
            // Values and weights are used as pairs, so a key lacking either array is sent with
            // none of them.
            const uint32_t n = key.mValues != nullptr && key.mWeights != nullptr ? key.mNumValuesAndWeights : 0;
            out.f64(key.mTime);
            out.u32(n);
            // All the values go first and then all the weights, not pair by pair. The reader fills
            // its two arrays in two loops to match.
            for (uint32_t i = 0; i < n; i++)
                out.u32(key.mValues[i]);
            for (uint32_t i = 0; i < n; i++)
                out.f64(key.mWeights[i]);
        }
    }
}

void write_texture(wire_out& out, const aiTexture* t)
{
    out.u32(t->mWidth);
    out.u32(t->mHeight);
    // The search for the terminator stops at HINT_MAX, so a hint that fills its array without one
    // is still read within bounds.
    out.text(t->achFormatHint, strnlen(t->achFormatHint, HINT_MAX));
    out.text(t->mFilename);
    const size_t n = t->pcData == nullptr ? 0
                     : t->mHeight == 0    ? size_t(t->mWidth)
                                          : size_t(t->mWidth) * t->mHeight * sizeof(aiTexel);
    out.text(reinterpret_cast<const char*>(t->pcData), n);
}

// Goes ahead of the outcome byte in both kinds of reply, so the reader gets Assimp's lines the
// same way whether the import worked or not.
void write_log(wire_out& out, const std::vector<std::string>& lines)
{
    out.u32(static_cast<uint32_t>(lines.size()));
    for (const std::string& line : lines)
        out.text(line);
}

}  // namespace

// The short form of a reply: magic, version, log lines, a 0 byte and the reason. scene_wire_read
// turns it into a null scene with this reason, which is a different result from a reply it
// refuses.
std::vector<uint8_t> scene_wire_write_failure(const std::string& why, const std::vector<std::string>& log_lines)
{
    std::vector<uint8_t> reply;
    wire_out out{reply};
    out.raw(REPLY_MAGIC, 4);
    out.u32(WIRE_VERSION);
    write_log(out, log_lines);
    out.u8(0);
    out.text(why);
    return reply;
}

bool scene_wire_write(const aiScene* s, const std::vector<bool>& had_normals, const std::vector<bool>& had_tangents,
                      const std::vector<std::string>& log_lines, const scene_bounds& bounds,
                      std::vector<uint8_t>& reply, std::string* why)
{
    std::vector<const aiNode*> order;
    std::vector<int32_t> parents;
    // Both checks come before the reply is touched, so a refusal leaves it as it was and the
    // caller can write a failure reply instead. For a null scene false is returned without a
    // reason.
    if (s == nullptr || !nodes_in_order(s->mRootNode, bounds, order, parents, why) || !scene_fits(s, bounds, why))
        return false;
    reply.clear();
    wire_out out{reply};
    out.raw(REPLY_MAGIC, 4);
    out.u32(WIRE_VERSION);
    write_log(out, log_lines);
    // The byte that tells a scene from a failure, where 0 is written. From here the order is
    // flags, name, metadata, nodes, meshes, materials, animations, textures, and scene_wire_read
    // must follow it.
    out.u8(1);
    out.u32(s->mFlags);
    out.text(s->mName);
    write_metadata(out, s->mMetaData);
    out.u32(static_cast<uint32_t>(order.size()));
    for (size_t i = 0; i < order.size(); i++) {
        const aiNode* n = order[i];
        // The tree is carried only by these parent indices. Pre-order puts a parent before its
        // children, so the reader can check and link each node against those it already has.
        out.i32(parents[i]);
        out.text(n->mName);
        out.matrix(n->mTransformation);
        const uint32_t meshes = n->mMeshes != nullptr ? n->mNumMeshes : 0;
        out.u32(meshes);
        for (uint32_t m = 0; m < meshes; m++)
            out.u32(n->mMeshes[m]);
        write_metadata(out, n->mMetaData);
    }
    out.u32(s->mNumMeshes);
    // Flag lists shorter than the mesh count are accepted, and the meshes past their end are
    // written as having had neither.
    for (uint32_t m = 0; m < s->mNumMeshes; m++)
        write_mesh(out, s->mMeshes[m], m < had_normals.size() && had_normals[m],
                   m < had_tangents.size() && had_tangents[m]);
    out.u32(s->mNumMaterials);
    for (uint32_t m = 0; m < s->mNumMaterials; m++)
        write_material(out, s->mMaterials[m]);
    out.u32(s->mNumAnimations);
    for (uint32_t a = 0; a < s->mNumAnimations; a++)
        write_animation(out, s->mAnimations[a]);
    out.u32(s->mNumTextures);
    for (uint32_t t = 0; t < s->mNumTextures; t++)
        write_texture(out, s->mTextures[t]);
    return true;
}

// ------------------------------------------------------------ the reader

namespace {

// Where the running totals of the reply stand against the bounds.
struct totals {
    // Each count read is first held against the bound by itself. These sums catch what that
    // misses, such as many meshes that each stay under the vertex limit but pass it together. One
    // object serves the whole reply.
    const scene_bounds& bounds;
    uint64_t vertices = 0, faces = 0, bones = 0, weights = 0, keys = 0, texture_bytes = 0;

    // Adds n to a total; false (the reply refused) past its bound.
    static bool add(uint64_t& total, uint64_t n, uint64_t most)
    {
        // The sum grows even when it passes the bound, so the caller has to put a fault into the
        // reader at once. After a fault wire_in::count gives 0 and adds nothing more.
        total += n;
        return total <= most;
    }
};

// Null stands both for no entries, which is normal, and for a fault. The caller tells them apart
// by in.ok().
aiMetadata* read_metadata(wire_in& in)
{
    // key (4) + type (4) + the smallest value (1)
    const uint32_t n = in.count(9, UINT32_MAX, "more metadata entries than the bytes left hold");
    if (n == 0 || !in.ok())
        return nullptr;
    // The unique_ptr owns the entries while they are read, so a fault halfway frees those already
    // set.
    std::unique_ptr<aiMetadata> meta(aiMetadata::Alloc(n));
    for (uint32_t i = 0; i < n && in.ok(); i++) {
        aiString key;
        in.text(key);
        const uint32_t type = in.u32();
        switch (type) {
        case AI_BOOL: meta->Set(i, key.C_Str(), in.u8() != 0); break;
        case AI_INT32: meta->Set(i, key.C_Str(), in.i32()); break;
        case AI_UINT64: meta->Set(i, key.C_Str(), in.u64()); break;
        case AI_FLOAT: meta->Set(i, key.C_Str(), in.f32()); break;
        case AI_DOUBLE: meta->Set(i, key.C_Str(), in.f64()); break;
        case AI_AISTRING: {
            aiString value;
            in.text(value);
            meta->Set(i, key.C_Str(), value);
            break;
        }
        case AI_AIVECTOR3D: {
            aiVector3D v;
            in.vec3(v);
            meta->Set(i, key.C_Str(), v);
            break;
        }
        // A type without a case cannot be skipped, because its length is unknown and all that
        // follows would be misread.
        default: in.fail("a metadata entry of no known type"); break;
        }
    }
    return in.ok() ? meta.release() : nullptr;
}

aiVector3D* read_vectors(wire_in& in, uint32_t n)
{
    // An array named in the present word comes back as a non-null pointer even with no vertices,
    // so the rebuilt mesh shows the same arrays as the one written.
    auto* v = new aiVector3D[n > 0 ? n : 1];
    for (uint32_t i = 0; i < n; i++)
        in.vec3(v[i]);
    return v;
}

// The vertex arrays of a mesh or an anim mesh, into m (whose destructor
// frees what is set, however far the read went).
template <class M>
void read_vertices(wire_in& in, M* m, totals& t)
{
    const uint32_t n = in.u32();
    const uint32_t present = in.u32();
    if (!in.ok())
        return;
    // Checked before anything is allocated. A mesh may name vertices without any array, and then
    // this bound is the only limit on the number.
    if (!totals::add(t.vertices, n, t.bounds.vertices)) {
        in.fail("more vertices than the scene reader takes");
        return;
    }
    // Adds up the bytes one vertex takes over all the arrays named, so the whole block can be
    // checked at once. Positions, tangents and one colour set make 12 + 24 + 16 = 52 bytes, so
    // 1000 vertices need 52000 bytes left.
    uint64_t per_vertex = 0;
    for (uint32_t bit = 0; bit < 32; bit++)
        if (present & (1u << bit)) {
            if (bit == 0 || bit == 1 || (bit >= UV_BIT && bit < UV_BIT + AI_MAX_NUMBER_OF_TEXTURECOORDS))
                per_vertex += 12;
            else if (bit == 2)
                per_vertex += 24;
            else if (bit >= COLOUR_BIT && bit < COLOUR_BIT + AI_MAX_NUMBER_OF_COLOR_SETS)
                per_vertex += 16;
            else {
                in.fail("a vertex array of no known kind");
                return;
            }
        }
    if (per_vertex * n > in.left()) {
        in.fail("vertex arrays longer than the bytes left");
        return;
    }
    // Set only after all the checks, so a refused mesh keeps a count of 0. read_mesh compares face
    // and weight indices with this number, which is why the vertices have to be read first.
    m->mNumVertices = n;
    if (present & HAS_POSITIONS)
        m->mVertices = read_vectors(in, n);
    if (present & HAS_NORMALS)
        m->mNormals = read_vectors(in, n);
    if (present & HAS_TANGENTS) {
        m->mTangents = read_vectors(in, n);
        m->mBitangents = read_vectors(in, n);
    }
    for (uint32_t c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; c++)
        if (present & (1u << (COLOUR_BIT + c))) {
            m->mColors[c] = new aiColor4D[n > 0 ? n : 1];
            for (uint32_t i = 0; i < n; i++) {
                aiColor4D& k = m->mColors[c][i];
                k.r = in.f32();
                k.g = in.f32();
                k.b = in.f32();
                k.a = in.f32();
            }
        }
    for (uint32_t u = 0; u < AI_MAX_NUMBER_OF_TEXTURECOORDS; u++)
        if (present & (1u << (UV_BIT + u)))
            m->mTextureCoords[u] = read_vectors(in, n);
}

// Returns a mesh only if all of it was read. On a fault the unique_ptr frees what was built, so
// the slot in the scene stays null.
aiMesh* read_mesh(wire_in& in, totals& t, bool& had_normals, bool& had_tangents)
{
    std::unique_ptr<aiMesh> m(new aiMesh);
    m->mPrimitiveTypes = in.u32();
    in.text(m->mName);
    m->mMaterialIndex = in.u32();
    m->mMethod = in.u32();
    had_normals = in.u8() != 0;
    had_tangents = in.u8() != 0;
    read_vertices(in, m.get(), t);
    for (uint32_t u = 0; u < AI_MAX_NUMBER_OF_TEXTURECOORDS; u++) {
        m->mNumUVComponents[u] = in.u32();
        // Coordinates are kept in vectors of three floats, so a larger component count would name
        // a value that is not there.
        if (m->mNumUVComponents[u] > 3)
            in.fail("a uv set of more than 3 components");
    }
    // Four bytes is the least a face takes, its index count alone. An empty face is allowed and
    // keeps its null index array.
    const uint32_t faces = in.count(4, t.bounds.faces, "more faces than the bytes left hold");
    if (!totals::add(t.faces, faces, t.bounds.faces))
        in.fail("more faces than the scene reader takes");
    if (in.ok() && faces > 0) {
        m->mFaces = new aiFace[faces];
        m->mNumFaces = faces;
        for (uint32_t f = 0; f < faces && in.ok(); f++) {
            aiFace& face = m->mFaces[f];
            const uint32_t n = in.count(4, UINT32_MAX, "a face of more indices than the bytes left hold");
            if (n == 0 || !in.ok())
                continue;
            face.mIndices = new unsigned int[n];
            face.mNumIndices = n;
            for (uint32_t i = 0; i < n; i++) {
                face.mIndices[i] = in.u32();
                // The loop runs on after a bad index. It is bounded by n, which fits the bytes
                // that were left, and the fault ends the outer loop.
                if (face.mIndices[i] >= m->mNumVertices)
                    in.fail("a face index past the mesh's vertices");
            }
        }
    }
    // name (4) + matrix (64) + weight count (4)
    const uint32_t bones = in.count(72, t.bounds.bones, "more bones than the bytes left hold");
    if (!totals::add(t.bones, bones, t.bounds.bones))
        in.fail("more bones than the scene reader takes");
    if (in.ok() && bones > 0) {
        // The trailing parentheses set every slot to null. The array and its count are given to
        // the mesh before the bones are read, so if a fault stops the loop its destructor meets
        // bones or nulls and no stray pointers. The other pointer arrays of the reader are made
        // the same way.
        m->mBones = new aiBone*[bones]();
        m->mNumBones = bones;
        for (uint32_t b = 0; b < bones && in.ok(); b++) {
            aiBone* bone = m->mBones[b] = new aiBone;
            in.text(bone->mName);
            in.matrix(bone->mOffsetMatrix);
            // A weight is a vertex number and a float, 8 bytes. The limit here is for one bone,
            // and the total below it for all the bones of the scene.
            const uint32_t n = in.count(8, t.bounds.weights, "more bone weights than the bytes left hold");
            if (!totals::add(t.weights, n, t.bounds.weights))
                in.fail("more bone weights than the scene reader takes");
            if (n == 0 || !in.ok())
                continue;
            bone->mWeights = new aiVertexWeight[n];
            bone->mNumWeights = n;
            for (uint32_t w = 0; w < n; w++) {
                bone->mWeights[w].mVertexId = in.u32();
                bone->mWeights[w].mWeight = in.f32();
                if (bone->mWeights[w].mVertexId >= m->mNumVertices)
                    in.fail("a bone weight of a vertex past the mesh's vertices");
            }
        }
    }
    // name (4) + weight (4) + vertices (4) + present (4)
    const uint32_t anims = in.count(16, t.bounds.meshes, "more anim meshes than the bytes left hold");
    if (in.ok() && anims > 0) {
        m->mAnimMeshes = new aiAnimMesh*[anims]();
        m->mNumAnimMeshes = anims;
        for (uint32_t a = 0; a < anims && in.ok(); a++) {
            aiAnimMesh* am = m->mAnimMeshes[a] = new aiAnimMesh;
            in.text(am->mName);
            am->mWeight = in.f32();
            read_vertices(in, am, t);
            // A morph target replaces its mesh's vertices one for one, so an index valid for the
            // mesh must also be valid here.
            if (in.ok() && am->mNumVertices != m->mNumVertices)
                in.fail("an anim mesh whose vertices are not its mesh's");
        }
    }
    return in.ok() ? m.release() : nullptr;
}

// The properties of one material into m (made by the library's own
// constructor; its destructor frees what is set).
void read_material(wire_in& in, aiMaterial* m)
{
    // key (4) + semantic, index, type (12) + byte count (4)
    const uint32_t n = in.count(20, UINT32_MAX, "more material properties than the bytes left hold");
    if (!in.ok())
        return;
    // The library's constructor may already have given the material an array. It is freed before
    // being replaced, or it would leak.
    delete[] m->mProperties;
    m->mNumAllocated = std::max<uint32_t>(n, 1);
    m->mProperties = new aiMaterialProperty*[m->mNumAllocated]();
    // The count rises by one with each property made, instead of being set to n at the start, so
    // it covers exactly the slots that hold one.
    m->mNumProperties = 0;
    for (uint32_t i = 0; i < n && in.ok(); i++) {
        auto* p = new aiMaterialProperty;
        m->mProperties[m->mNumProperties++] = p;
        in.text(p->mKey);
        p->mSemantic = in.u32();
        p->mIndex = in.u32();
        const uint32_t type = in.u32();
        if (type != aiPTI_Float && type != aiPTI_Double && type != aiPTI_String && type != aiPTI_Integer &&
            type != aiPTI_Buffer)
            in.fail("a material property of no known type");
        p->mType = static_cast<aiPropertyTypeInfo>(type);
        const uint32_t bytes = in.count(1, UINT32_MAX, "a material property longer than the bytes left");
        if (!in.ok())
            break;
        // At least one byte is allocated, so a property without data still has a pointer.
        p->mData = new char[bytes > 0 ? bytes : 1];
        p->mDataLength = bytes;
        in.raw(p->mData, bytes);
        // The library reads a string property as its length (u32), its
        // bytes and a terminator, within the property.
        if (p->mType == aiPTI_String) {
            uint32_t length = 0;
            if (bytes >= 4)
                std::memcpy(&length, p->mData, 4);
            // The 5 is the length field and the terminator. The string "abc" takes 8 bytes: the
            // length 3 passes because 8 - 5 = 3, and byte 4 + 3 = 7 must be zero. Testing bytes <
            // 5 first keeps the subtraction from wrapping.
            if (bytes < 5 || length > STRING_MAX || length > bytes - 5 || p->mData[4 + length] != 0)
                in.fail("a material string that does not fit its property");
        }
    }
}

template <class K>
void read_vector_keys(wire_in& in, totals& t, unsigned int& count, K*& keys)
{
    // Position and scaling keys have the same form, a time of 8 bytes and three floats, which
    // makes 20. A rotation key has four floats and is read apart.
    const uint32_t n = in.count(20, t.bounds.keys, "more keys than the bytes left hold");
    if (!totals::add(t.keys, n, t.bounds.keys))
        in.fail("more animation keys than the scene reader takes");
    if (n == 0 || !in.ok())
        return;
    // The array and count belong to the channel from here on. The bytes for all n keys were
    // checked by count, so the loop cannot run out of them.
    keys = new K[n];
    count = n;
    for (uint32_t k = 0; k < n; k++) {
        keys[k].mTime = in.f64();
        in.vec3(keys[k].mValue);
    }
}

// As in read_mesh, the animation is handed over only when complete. Keys of all three channel
// kinds add to the one total in t, across all the animations of the scene.
aiAnimation* read_animation(wire_in& in, totals& t)
{
    std::unique_ptr<aiAnimation> a(new aiAnimation);
    in.text(a->mName);
    a->mDuration = in.f64();
    a->mTicksPerSecond = in.f64();
    // name (4) + states (8) + three key counts (12)
    const uint32_t channels = in.count(24, t.bounds.nodes, "more node channels than the bytes left hold");
    if (in.ok() && channels > 0) {
        a->mChannels = new aiNodeAnim*[channels]();
        a->mNumChannels = channels;
        for (uint32_t c = 0; c < channels && in.ok(); c++) {
            aiNodeAnim* ch = a->mChannels[c] = new aiNodeAnim;
            in.text(ch->mNodeName);
            const uint32_t pre = in.u32(), post = in.u32();
            // Checked as plain numbers before the casts, so the enum fields do not end up with a
            // value outside the known states.
            if (pre > aiAnimBehaviour_REPEAT || post > aiAnimBehaviour_REPEAT)
                in.fail("a channel state of no known kind");
            ch->mPreState = static_cast<aiAnimBehaviour>(pre);
            ch->mPostState = static_cast<aiAnimBehaviour>(post);
            read_vector_keys(in, t, ch->mNumPositionKeys, ch->mPositionKeys);
            const uint32_t n = in.count(24, t.bounds.keys, "more rotation keys than the bytes left hold");
            if (!totals::add(t.keys, n, t.bounds.keys))
                in.fail("more animation keys than the scene reader takes");
            if (n > 0 && in.ok()) {
                ch->mRotationKeys = new aiQuatKey[n];
                ch->mNumRotationKeys = n;
                for (uint32_t k = 0; k < n; k++) {
                    ch->mRotationKeys[k].mTime = in.f64();
                    aiQuaternion& q = ch->mRotationKeys[k].mValue;
                    q.w = in.f32();
                    q.x = in.f32();
                    q.y = in.f32();
                    q.z = in.f32();
                }
            }
            read_vector_keys(in, t, ch->mNumScalingKeys, ch->mScalingKeys);
        }
    }
    // name (4) + key count (4)
    const uint32_t meshes = in.count(8, t.bounds.meshes, "more mesh channels than the bytes left hold");
    if (in.ok() && meshes > 0) {
        a->mMeshChannels = new aiMeshAnim*[meshes]();
        a->mNumMeshChannels = meshes;
        for (uint32_t c = 0; c < meshes && in.ok(); c++) {
            aiMeshAnim* ch = a->mMeshChannels[c] = new aiMeshAnim;
            in.text(ch->mName);
            const uint32_t n = in.count(12, t.bounds.keys, "more mesh keys than the bytes left hold");
            if (!totals::add(t.keys, n, t.bounds.keys))
                in.fail("more animation keys than the scene reader takes");
            if (n == 0 || !in.ok())
                continue;
            ch->mKeys = new aiMeshKey[n];
            ch->mNumKeys = n;
            for (uint32_t k = 0; k < n; k++) {
                ch->mKeys[k].mTime = in.f64();
                ch->mKeys[k].mValue = in.u32();
            }
        }
    }
    // A morph channel also takes at least 8 bytes, its name's length and its key count.
    const uint32_t morphs = in.count(8, t.bounds.meshes, "more morph channels than the bytes left hold");
    if (in.ok() && morphs > 0) {
        a->mMorphMeshChannels = new aiMeshMorphAnim*[morphs]();
        a->mNumMorphMeshChannels = morphs;
        for (uint32_t c = 0; c < morphs && in.ok(); c++) {
            aiMeshMorphAnim* ch = a->mMorphMeshChannels[c] = new aiMeshMorphAnim;
            in.text(ch->mName);
            // time (8) + value count (4)
            const uint32_t n = in.count(12, t.bounds.keys, "more morph keys than the bytes left hold");
            if (!totals::add(t.keys, n, t.bounds.keys))
                in.fail("more animation keys than the scene reader takes");
            if (n == 0 || !in.ok())
                continue;
            ch->mKeys = new aiMeshMorphKey[n];
            ch->mNumKeys = n;
            for (uint32_t k = 0; k < n && in.ok(); k++) {
                aiMeshMorphKey& key = ch->mKeys[k];
                key.mTime = in.f64();
                // a value (4) and a weight (8) each
                const uint32_t v = in.count(12, t.bounds.keys, "more morph values than the bytes left hold");
                // Each key can have its own number of values, so they are added to the total key
                // by key, on top of the n keys added above.
                if (!totals::add(t.keys, v, t.bounds.keys))
                    in.fail("more animation keys than the scene reader takes");
                if (v == 0 || !in.ok())
                    continue;
                key.mValues = new unsigned int[v];
                key.mWeights = new double[v];
                // The count is set once both arrays exist. Assimp's destructor of a morph key
                // frees them only when the count and both pointers are set.
                key.mNumValuesAndWeights = v;
                for (uint32_t i = 0; i < v; i++)
                    key.mValues[i] = in.u32();
                for (uint32_t i = 0; i < v; i++)
                    key.mWeights[i] = in.f64();
            }
        }
    }
    return in.ok() ? a.release() : nullptr;
}

aiTexture* read_texture(wire_in& in, totals& t)
{
    std::unique_ptr<aiTexture> tex(new aiTexture);
    tex->mWidth = in.u32();
    tex->mHeight = in.u32();
    std::string hint;
    in.text(hint, HINT_MAX);
    // Clears the whole array first, so whatever follows the copied hint is zero and it ends with a
    // terminator at any length up to HINT_MAX.
    std::memset(tex->achFormatHint, 0, sizeof tex->achFormatHint);
    std::memcpy(tex->achFormatHint, hint.data(), hint.size());
    in.text(tex->mFilename);
    const uint32_t n = in.count(1, t.bounds.texture_bytes, "texture bytes past the reply's end");
    const uint64_t want = tex->mHeight == 0 ? uint64_t(tex->mWidth) : uint64_t(tex->mWidth) * tex->mHeight * 4;
    if (in.ok() && n != want)
        in.fail("a texture whose bytes are not its size");
    if (!totals::add(t.texture_bytes, n, t.bounds.texture_bytes))
        in.fail("more texture bytes than the scene reader takes");
    if (!in.ok())
        return nullptr;
    // Bytes are rounded up to whole texels and one texel is added: 10 bytes give 3 + 1 texels, and
    // 0 bytes give 1. The array is made of aiTexel and not of bytes because the texture's
    // destructor deletes it as such.
    tex->pcData = new aiTexel[(size_t(n) + sizeof(aiTexel) - 1) / sizeof(aiTexel) + 1];
    in.raw(tex->pcData, n);
    return in.ok() ? tex.release() : nullptr;
}

// The library's constructors of the records whose constructors it keeps
// (a scene, a node, a material), bound with its other calls.
template <class T>
T* made_by_library(void (*construct)(void*))
{
    // The constructor is reached through a pointer, so memory is taken first and the object built
    // in it. Plain operator new is used to match the operator delete that free_unlinked calls
    // after ending a node.
    void* memory = ::operator new(sizeof(T));
    construct(memory);
    return static_cast<T*>(memory);
}

// The node tree from the records in pre-order, into s: each node's
// children in order, linked without recursion. False (in failed) when a
// parent is not an earlier node or the tree is deeper than the bound.
void read_nodes(wire_in& in, aiScene* s, const scene_bounds& bounds)
{
    // parent (4) + name (4) + matrix (64) + meshes (4) + metadata (4)
    const uint32_t n = in.count(80, bounds.nodes, "more nodes than the bytes left hold or the bound");
    if (!in.ok())
        return;
    // A rebuilt scene has to have a root, since indices_hold starts from it without testing for
    // null.
    if (n == 0) {
        in.fail("a scene without a root node");
        return;
    }
    // The nodes are held here, outside the scene, until every record has been read. Links are made
    // in a second pass, so a fault in the first leaves only single nodes to free.
    std::vector<aiNode*> nodes;
    std::vector<int32_t> parents;
    std::vector<uint32_t> depth, children;
    nodes.reserve(n);
    parents.reserve(n);
    depth.reserve(n);
    children.assign(n, 0);
    auto free_unlinked = [&] {
        // No children linked yet: each stands alone.
        for (aiNode* node : nodes) {
            assimp_made().node_end(node);
            ::operator delete(node);
        }
    };
    for (uint32_t i = 0; i < n && in.ok(); i++) {
        const int32_t parent = in.i32();
        // The first record must be the root with parent -1, and each later one must name a smaller
        // index. For record 3 that means 0, 1 or 2. This rules out cycles, a second root and
        // reading depth past its end.
        if (in.ok() && (i == 0 ? parent != -1 : parent < 0 || static_cast<uint32_t>(parent) >= i)) {
            in.fail("a node whose parent is not an earlier node");
            break;
        }
        // The parent's depth is already known because its record came earlier. Holding the limit
        // here keeps later recursion over the tree shallow, as in Assimp's own destructor of a
        // node.
        const uint32_t d = i == 0 ? 1 : depth[static_cast<size_t>(parent)] + 1;
        if (d > bounds.depth) {
            in.fail("a node tree deeper than the scene reader takes");
            break;
        }
        aiNode* node = made_by_library<aiNode>(assimp_made().node);
        // Put in the list at once, so a fault in the node's remaining fields still finds it there
        // to be freed.
        nodes.push_back(node);
        parents.push_back(parent);
        depth.push_back(d);
        if (parent >= 0)
            children[static_cast<size_t>(parent)]++;
        in.text(node->mName);
        in.matrix(node->mTransformation);
        const uint32_t meshes = in.count(4, UINT32_MAX, "more node meshes than the bytes left hold");
        if (meshes > 0 && in.ok()) {
            node->mMeshes = new unsigned int[meshes];
            node->mNumMeshes = meshes;
            for (uint32_t m = 0; m < meshes; m++)
                node->mMeshes[m] = in.u32();
        }
        node->mMetaData = read_metadata(in);
    }
    if (!in.ok()) {
        free_unlinked();
        return;
    }
    // The counts from the first pass give each array its exact size. The parents -1, 0, 1, 0 give
    // counts of 2, 1, 0, 0, so only nodes 0 and 1 get an array.
    for (uint32_t i = 0; i < n; i++)
        if (children[i] > 0)
            nodes[i]->mChildren = new aiNode*[children[i]]();
    for (uint32_t i = 1; i < n; i++) {
        aiNode* parent = nodes[static_cast<size_t>(parents[i])];
        nodes[i]->mParent = parent;
        // mNumChildren starts at 0 and serves as the next free slot, reaching the size allocated
        // above when the loop ends. Going through the records in order keeps siblings in the order
        // they were written.
        parent->mChildren[parent->mNumChildren++] = nodes[i];
    }
    // From here the scene owns the whole tree through its root. On the earlier returns this stays
    // null.
    s->mRootNode = nodes[0];
}

// Whether every index the scene holds points at something it holds.
bool indices_hold(const aiScene* s, std::string& fault)
{
    // These checks need the finished scene: nodes come before the meshes in the reply, and meshes
    // before the materials, so their numbers could not be compared while reading. An explicit
    // stack is used here too instead of recursion.
    std::vector<const aiNode*> stack{s->mRootNode};
    while (!stack.empty()) {
        const aiNode* n = stack.back();
        stack.pop_back();
        for (unsigned int m = 0; m < n->mNumMeshes; m++)
            if (n->mMeshes[m] >= s->mNumMeshes) {
                fault = "a node's mesh past the scene's meshes";
                return false;
            }
        for (unsigned int c = 0; c < n->mNumChildren; c++)
            stack.push_back(n->mChildren[c]);
    }
    // With materials the index must be below their number. A scene with none still lets a mesh
    // name material 0, the value a mesh starts with, and nothing else.
    for (unsigned int m = 0; m < s->mNumMeshes; m++)
        if (s->mMeshes[m]->mMaterialIndex >= std::max(s->mNumMaterials, 1u) ||
            (s->mNumMaterials == 0 && s->mMeshes[m]->mMaterialIndex != 0)) {
            fault = "a mesh's material past the scene's materials";
            return false;
        }
    return true;
}

}  // namespace

// A null scene has three causes: the reply was refused, which also sets malformed; the decoder
// reported that the import failed; or the library could not be loaded here. The log lines read so
// far are returned in all of them, so the caller can pass them on.
scene_wire_result scene_wire_read(const uint8_t* data, size_t size, const scene_bounds& bounds, std::string* why)
{
    scene_wire_result r;
    wire_in in{data, size};
    // To be called once a fault is set, as its text goes into *why. It drops the partly built
    // scene and the flags but keeps the log lines.
    auto refused = [&]() -> scene_wire_result {
        r.scene.reset();
        r.had_normals.clear();
        r.had_tangents.clear();
        r.malformed = true;
        if (why != nullptr)
            *why = "the scene decoder's reply is refused: " + in.fault;
        return std::move(r);
    };
    char magic[4] = {0, 0, 0, 0};
    in.raw(magic, 4);
    if (in.ok() && (std::memcmp(magic, REPLY_MAGIC, 4) != 0 || in.u32() != WIRE_VERSION))
        in.fail("not a scene reply of this version");
    const uint32_t lines = in.count(4, UINT32_MAX, "more log lines than the bytes left hold");
    for (uint32_t i = 0; i < lines && in.ok(); i++) {
        std::string line;
        in.text(line, UINT32_MAX);
        r.log_lines.push_back(std::move(line));
    }
    const uint8_t read = in.u8();
    if (!in.ok())
        return refused();
    // A failure reply ends after its reason. This is a valid reply, so malformed is not set and
    // the reason is given to the caller unchanged.
    if (read == 0) {
        std::string failed;
        in.text(failed, UINT32_MAX);
        if (in.ok() && in.left() != 0)
            in.fail("bytes after the reply's end");
        if (!in.ok())
            return refused();
        if (why != nullptr)
            *why = failed;
        return r;
    }
    if (read != 1) {
        in.fail("a reply neither read nor failed");
        return refused();
    }
    // The library is needed from here on, because its constructors build the scene. The failure
    // path above works without it.
    if (!assimp_load(why))
        return r;
    aiScene* s = made_by_library<aiScene>(assimp_made().scene);
    // Ownership passes to the result before anything is read into the scene, so each later fault
    // needs only a reset to free it.
    r.scene.reset(s);
    totals t{bounds};
    s->mFlags = in.u32();
    in.text(s->mName);
    s->mMetaData = read_metadata(in);
    // Reports only through in, as the metadata reader before it does. After a fault the sections
    // below get counts of 0 and are passed over, so a single test at the end is enough.
    read_nodes(in, s, bounds);
    // primitive types, name, material, method (16) + flags (2) + vertices
    // and present (8) + uv components (32) + faces, bones, anim meshes (12)
    const uint32_t meshes = in.count(70, bounds.meshes, "more meshes than the bytes left hold or the bound");
    if (in.ok() && meshes > 0) {
        s->mMeshes = new aiMesh*[meshes]();
        s->mNumMeshes = meshes;
        // Sized along with the mesh array, so both lists have one entry for each mesh.
        r.had_normals.assign(meshes, false);
        r.had_tangents.assign(meshes, false);
        for (uint32_t m = 0; m < meshes && in.ok(); m++) {
            // Plain locals are needed because read_mesh takes bool references, which cannot refer
            // to the elements of a vector<bool>.
            bool normals = false, tangents = false;
            s->mMeshes[m] = read_mesh(in, t, normals, tangents);
            r.had_normals[m] = normals;
            r.had_tangents[m] = tangents;
        }
    }
    // The smallest material is its property count alone, 4 bytes.
    const uint32_t materials = in.count(4, bounds.materials, "more materials than the bytes left hold or the bound");
    if (in.ok() && materials > 0) {
        s->mMaterials = new aiMaterial*[materials]();
        s->mNumMaterials = materials;
        for (uint32_t m = 0; m < materials && in.ok(); m++) {
            s->mMaterials[m] = made_by_library<aiMaterial>(assimp_made().material);
            read_material(in, s->mMaterials[m]);
        }
    }
    // name (4) + duration, ticks (16) + three channel counts (12)
    const uint32_t animations = in.count(32, UINT32_MAX, "more animations than the bytes left hold");
    // There is no bound on the number of animations itself. The bytes left limit it, and their
    // keys are limited by the running total.
    if (in.ok() && animations > 0) {
        s->mAnimations = new aiAnimation*[animations]();
        s->mNumAnimations = animations;
        for (uint32_t a = 0; a < animations && in.ok(); a++)
            s->mAnimations[a] = read_animation(in, t);
    }
    // sides (8) + hint, file name, bytes (12)
    const uint32_t textures = in.count(20, bounds.textures, "more textures than the bytes left hold or the bound");
    if (in.ok() && textures > 0) {
        s->mTextures = new aiTexture*[textures]();
        s->mNumTextures = textures;
        for (uint32_t i = 0; i < textures && in.ok(); i++)
            s->mTextures[i] = read_texture(in, t);
    }
    // As with the request, the reply must be used up exactly. Bytes left over point to a layout
    // that differs between the two sides.
    if (in.ok() && in.left() != 0)
        in.fail("bytes after the reply's end");
    std::string fault;
    // Run last and only on a scene read without a fault, as it follows the root, child and mesh
    // pointers without testing them for null.
    if (in.ok() && !indices_hold(s, fault))
        in.fail(fault.c_str());
    if (!in.ok())
        return refused();
    return r;
}

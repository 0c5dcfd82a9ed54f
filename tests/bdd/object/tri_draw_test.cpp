// The 3D object's routines: the scale and offset of points on both paths,
// the triangle count of a group by resolution, and what one group sends
// (normals by vertex, by face, forced or none; texture coordinates only
// when asked and present), with 16-bit and 32-bit indices alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/vec.h"
#include "bdd/object/tri_draw.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_texture.h"

namespace {

std::string sent;
void rec_begin() { sent += "B"; }
void rec_normal(const FLOAT32* n) { sent += "n" + std::to_string(static_cast<int>(n[1])); }
void rec_uv(const FLOAT32*) { sent += "t"; }
void rec_vertex(const FLOAT32* p) { sent += "v" + std::to_string(static_cast<int>(p[0])); }
void rec_end() { sent += "E"; }
const tri_emitter recorder = {rec_begin, rec_normal, rec_uv, rec_vertex, rec_end};

}  // namespace

TEST(TriDraw, ScaleAndOffsetAgreeOnBothPaths)
{
    std::vector<FLOAT32> in(7 * 3), a(7 * 3 + 1, -1), b(7 * 3 + 1, -1);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.1f * static_cast<FLOAT32>(i) - 0.7f;
    const FLOAT32 scale[3] = {2.5f, -1.0f, 0.3f}, offset[3] = {1.0f, 2.0f, -3.0f};
    const INT32 saved = vector_lib;
    vector_lib = VECTOR_LIB_SIMD;
    points_scale_offset(a.data(), in.data(), scale, offset, 7);
    vector_lib = VECTOR_LIB_NONE;
    points_scale_offset(b.data(), in.data(), scale, offset, 7);
    vector_lib = saved;
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << i;
    EXPECT_EQ(a[21], -1) << "nothing past the last point";
    EXPECT_FLOAT_EQ(b[3], in[3] * 2.5f + 1.0f);
    points_scale_offset(b.data(), in.data(), scale, offset, 0);
    EXPECT_FLOAT_EQ(b[3], in[3] * 2.5f + 1.0f);
}

TEST(TriDraw, TrianglesDrawnByResolution)
{
    EXPECT_EQ(tri_draw_count(10, 1, 0.55f), 5);
    EXPECT_EQ(tri_draw_count(10, 1, 1.5f), 10);
    EXPECT_EQ(tri_draw_count(10, 0, 1), 0);
    EXPECT_EQ(tri_draw_count(10, 2, 0.5f), 10);
}

TEST(TriDraw, WhatOneGroupSends)
{
    // Two triangles over vertices 0..3 (x = index), normals with y = index.
    const FLOAT32 pos[] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
    const FLOAT32 normal[] = {0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0};
    const FLOAT32 uv[] = {0, 0, 0, 0, 0, 0, 0, 0};
    const UINT16 i16[] = {0, 1, 2, 3, 2, 1};
    const UINT32 i32[] = {0, 1, 2, 3, 2, 1};
    tri_face_group g;
    g.count = 2;
    tri_model_arrays m;
    m.pos = pos;
    m.normal = normal;
    m.index = i16;
    const struct {
        bool normals, gouraud, force, uv;
        const char* want;
    } cases[] = {
        {true, true, false, false, "Bn0v0n1v1n2v2n3v3n2v2n1v1E"},
        {true, false, false, false, "Bn0v0v1v2n1v3v2v1E"},
        {false, true, true, false, "n1Bv0v1v2v3v2v1E"},
        {false, true, false, false, "Bv0v1v2v3v2v1E"},
        {false, true, false, true, "Btv0tv1tv2tv3tv2tv1E"},
    };
    for (const auto& c : cases) {
        m.normal = c.normals ? normal : nullptr;
        m.uv = uv;
        tri_draw_settings s;
        s.gouraud = c.gouraud;
        s.force_normal = c.force;
        s.draw_uv = c.uv;
        sent.clear();
        m.index = i16;
        EXPECT_EQ(tri_draw_faces_u16(m, g, s, recorder), 2);
        EXPECT_EQ(sent, c.want);
        sent.clear();
        m.index = i32;
        EXPECT_EQ(tri_draw_faces_u32(m, g, s, recorder), 2);
        EXPECT_EQ(sent, c.want) << "32-bit indices";
    }
    // Without uv data, draw_uv sends none.
    m.uv = nullptr;
    m.normal = nullptr;
    tri_draw_settings s;
    s.draw_uv = true;
    sent.clear();
    tri_draw_faces_u16(m, g, s, recorder);
    EXPECT_EQ(sent.find('t'), std::string::npos);
}

// The GL emitter sends a vertex's texture coordinates through the GL layer's
// current texture-coordinate entry, so that every texture unit in use gets
// them.
TEST(TriDraw, TextureCoordinatesGoThroughTheCurrentEntry)
{
    static std::vector<float> pairs;
    pairs.clear();
    GOL::tex_coord_2fv_fn const saved_entry = GOL::tex_coord_2fv;
    GOL::tex_coord_2fv = [](const FLOAT32* st) {
        pairs.push_back(st[0]);
        pairs.push_back(st[1]);
    };
    // Unit 0's own call counts nothing.
    const auto saved_gl = qgl::table.glTexCoord2fv;
    qgl::table.glTexCoord2fv = [](const GLfloat*) {};
    const FLOAT32 uv[] = {0.25f, 0.5f, 0.75f, 1};
    tri_gl_emitter().uv(uv);
    tri_gl_emitter().uv(uv + 2);
    GOL::tex_coord_2fv = saved_entry;
    qgl::table.glTexCoord2fv = saved_gl;
    EXPECT_EQ(pairs, (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
}

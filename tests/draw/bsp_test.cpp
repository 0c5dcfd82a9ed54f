// The open level file: one file at a time, the header and the lump readers,
// against bytes written by hand and against files assembled from records.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/case_folder.h"
#include "draw/bsp.h"
#include "draw/bsp_file_builder.h"

namespace {

namespace fs = std::filesystem;

class Bsp : public ::testing::Test {
protected:
    // A folder of each test's own: the tests may run at the same time.
    qvk_test::case_folder folder{"bsp"};
    fs::path dir = folder.path();
    void SetUp() override
    {
        while (g_bsp.file)
            bsp_close();
    }
    void TearDown() override
    {
        if (g_bsp.file)
            bsp_close();
    }
    std::string file(const char* name, const std::string& bytes)
    {
        const std::string path = (dir / name).string();
        bsp_test_write(path, bytes);
        return path;
    }
};

}  // namespace

TEST_F(Bsp, OneFileAtATime)
{
    const std::string a = file("a.bsp", bsp_test_bytes(bsp_test_level{}));
    const std::string b = file("b.bsp", std::string(200, '\x01'));
    EXPECT_EQ(bsp_close(), 1);  // nothing open
    ASSERT_EQ(bsp_open(a.c_str()), 0);
    FILE* first = g_bsp.file;
    EXPECT_EQ(bsp_open(b.c_str()), 1);  // the first stays
    EXPECT_EQ(g_bsp.file, first);
    EXPECT_EQ(g_bsp.header.version, 29);
    EXPECT_EQ(bsp_close(), 0);
    EXPECT_EQ(g_bsp.file, nullptr);
    EXPECT_EQ(bsp_close(), 1);
    EXPECT_EQ(bsp_open((dir / "missing.bsp").string().c_str()), 1);
    EXPECT_EQ(g_bsp.file, nullptr);
}

TEST_F(Bsp, AShortHeaderLeavesTheFileOpenForTheClose)
{
    const std::string s = file("short.bsp", std::string(123, '\0'));
    EXPECT_EQ(bsp_open(s.c_str()), 1);
    EXPECT_NE(g_bsp.file, nullptr);
    EXPECT_EQ(bsp_close(), 0);
    EXPECT_EQ(g_bsp.file, nullptr);
}

// A header written byte by byte: version 29, every lump at offset 124 with
// length 0 but the edges lump (8 bytes) and the vertexes lump (25), and
// four bytes of edges 1, 2 / 3, 4 after the header.
TEST_F(Bsp, HandWrittenHeaderAndLump)
{
    std::string bytes = {0x1D, 0, 0, 0};
    for (int k = 0; k < 15; ++k) {
        const int offset = 124, length = k == 12 ? 8 : (k == 3 ? 25 : 0);
        bytes += {static_cast<char>(offset), 0, 0, 0, static_cast<char>(length), 0, 0, 0};
    }
    bytes += {1, 0, 2, 0, 3, 0, 4, 0};
    bytes.append(17, '\0');
    const std::string path = file("hand.bsp", bytes);
    ASSERT_EQ(bsp_open(path.c_str()), 0);
    EXPECT_EQ(g_bsp.header.version, 29);
    EXPECT_EQ(g_bsp.header.lumps[BSP_LUMP_EDGES].offset, 124);
    EXPECT_EQ(bsp_edge_nb(), 2);
    EXPECT_EQ(bsp_vertex_nb(), 2);  // 25 / 12: the remainder is ignored
    EXPECT_EQ(bsp_face_nb(), 0);
    uint16_t edges[4] = {};
    const long before = std::ftell(g_bsp.file);
    ASSERT_EQ(bsp_read_edges(edges, bsp_edge_nb()), 0);
    EXPECT_EQ(std::ftell(g_bsp.file), before);  // the position is kept
    EXPECT_EQ(edges[0], 1);
    EXPECT_EQ(edges[3], 4);
    EXPECT_TRUE(bsp_lump_in_file(BSP_LUMP_EDGES));
    // A read past the end of the file is short.
    uint16_t more[80];  // room for the 40 edges asked
    EXPECT_EQ(bsp_read_edges(more, 40), 1);
    bsp_close();
}

TEST_F(Bsp, LumpsOfAnAssembledFileReadBack)
{
    bsp_test_level l;
    l.vertices = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    l.edges = {0, 1, 1, 2, 2, 0};
    l.surfedges = {0, 1, -2};
    l.faces = {{0, 3}};
    l.texinfo_nb = 2;
    const std::string path = file("level.bsp", bsp_test_bytes(l));
    ASSERT_EQ(bsp_open(path.c_str()), 0);
    EXPECT_EQ(bsp_vertex_nb(), 3);
    EXPECT_EQ(bsp_edge_nb(), 3);
    EXPECT_EQ(bsp_surfedge_nb(), 3);
    EXPECT_EQ(bsp_face_nb(), 1);
    EXPECT_EQ(bsp_texinfo_nb(), 2);
    EXPECT_EQ(bsp_texture_bytes(), 8);
    float v[9];
    ASSERT_EQ(bsp_read_vertices(v, 3), 0);
    EXPECT_EQ(v[8], 9.f);
    int32_t s[3];
    ASSERT_EQ(bsp_read_surfedges(s, 3), 0);
    EXPECT_EQ(s[2], -2);
    unsigned char face[20];
    ASSERT_EQ(bsp_read_faces(face, 1), 0);
    EXPECT_EQ(face[8], 3);  // the edge count
    unsigned char model[64];
    ASSERT_EQ(bsp_read_world_model(model), 0);
    int32_t count;
    std::memcpy(&count, model + 60, 4);
    EXPECT_EQ(count, 1);
    for (int lump = 0; lump < BSP_LUMP_NB; ++lump)
        EXPECT_TRUE(bsp_lump_in_file(lump)) << lump;
    // A lump pointing past the file is not in it.
    g_bsp.header.lumps[BSP_LUMP_FACES].offset = 1 << 20;
    EXPECT_FALSE(bsp_lump_in_file(BSP_LUMP_FACES));
    g_bsp.header.lumps[BSP_LUMP_FACES].offset = -4;
    EXPECT_FALSE(bsp_lump_in_file(BSP_LUMP_FACES));
    bsp_close();
}

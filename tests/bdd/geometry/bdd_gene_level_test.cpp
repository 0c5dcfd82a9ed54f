// The level of the generic primitive module: the load from a level file
// the test assembles, the index checks, the fitting into the 10-unit cube,
// the surface-edge rule, the face normals and what the draw sends (GL
// calls recorded through the dispatch table).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "base/print_probe.h"
#include "common/address_space_cap.h"
#include "common/case_folder.h"
#include "bdd/bdd.h"
#include "bdd/geometry/bdd_gene_level.h"
#include "draw/bsp.h"
#include "draw/bsp_file_builder.h"
#include "draw/draw_context.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_texture.h"

namespace {

namespace fs = std::filesystem;

// Four vertices of a quad and a fifth one far away, three edges of a
// triangle and four of the quad.
bsp_test_level square_level()
{
    bsp_test_level l;
    l.vertices = {-100, 0, -50, 300, 0, -50, 300, 200, 50, -100, 200, 50, 0, 100, 0};
    l.edges = {0, 1, 1, 2, 2, 3, 3, 0, 0, 2};
    l.surfedges = {1, 2, 3, -4};  // the quad's edges
    l.faces = {{0, 4}};
    return l;
}

class Level : public ::testing::Test {
protected:
    // A folder of each test's own: the tests may run at the same time.
    qvk_test::case_folder folder{"level"};
    fs::path dir = folder.path();
    bdd_layer_services saved = bdd_layer_service;
    draw_context_services saved_context = draw_context;
    void SetUp() override
    {
        if (g_bsp.file)
            bsp_close();
    }
    void TearDown() override
    {
        if (g_bsp.file)
            bsp_close();
        destroyLevelData();
        bdd_layer_service = saved;
        draw_context = saved_context;
    }
    // 0 when the file's level loaded; the file is closed again.
    int load(const bsp_test_level& l, const char* name = "l.bsp")
    {
        const std::string path = (dir / name).string();
        bsp_test_write(path, bsp_test_bytes(l));
        if (bsp_open(path.c_str()) != 0)
            return -1;
        const int r = bsp_load_level();
        bsp_close();
        return r;
    }
};

}  // namespace

TEST_F(Level, VerticesFitTheCubeWithYUp)
{
    ASSERT_EQ(load(square_level()), 0);
    ASSERT_EQ(g_level.vertex_nb, 5);
    EXPECT_EQ(g_level.face_nb, 1);
    EXPECT_EQ(g_level.world.face_nb, 1);
    // s = 10 / 400, centre (100, 100, 0): (300, 200, 50) -> (5, 1.25, -2.5).
    const FLOAT32* v = g_level.vertices[2].xyz;
    EXPECT_FLOAT_EQ(v[0], 5.f);
    EXPECT_FLOAT_EQ(v[1], 1.25f);
    EXPECT_FLOAT_EQ(v[2], -2.5f);
    const FLOAT32* o = g_level.vertices[0].xyz;
    EXPECT_FLOAT_EQ(o[0], -5.f);
    EXPECT_FLOAT_EQ(o[1], -1.25f);
    EXPECT_FLOAT_EQ(o[2], 2.5f);
}

TEST_F(Level, SurfaceEdgesWalkForwardOrBackward)
{
    bsp_test_level l = square_level();
    // Eight edges: edge 7 from vertex 4 to vertex 1, edge 0 from 0 to 3.
    l.edges = {0, 3, 0, 1, 1, 2, 2, 3, 3, 0, 0, 2, 1, 3, 4, 1};
    ASSERT_EQ(load(l), 0);
    struct row {
        INT32 surfedge;
        INT32 vertex;
    };
    const row rows[] = {{7, 4}, {-7, 1}, {0, 3}, {1, 0}, {-1, 1}, {8, -1}, {-8, -1}};
    for (const row& r : rows) {
        const FLOAT32* v = level_surfedge_vertex(r.surfedge);
        if (r.vertex < 0)
            EXPECT_EQ(v, nullptr) << r.surfedge;
        else
            EXPECT_EQ(v, g_level.vertices[r.vertex].xyz) << r.surfedge;
    }
}

TEST_F(Level, FacesDrawnFollowTheResolution)
{
    struct row {
        FLOAT32 product;
        INT32 faces, want;
    };
    const row rows[] = {{0.5f, 1000, 500}, {0, 1000, 0}, {-1, 1000, 1000}, {-0.001f, 1000, 1000},
                        {1, 1000, 1000},   {2, 1000, 1000}, {0.35f, 3, 1}};
    for (const row& r : rows)
        EXPECT_EQ(level_face_draw_nb(r.product, r.faces), r.want) << r.product << " x " << r.faces;
}

TEST_F(Level, ADegenerateFirstTriangleTakesTheNextOne)
{
    bsp_test_level l;
    // Face 0: corners 0, 1, 2 on one line, then 3 off it; face 1: all on
    // the line.
    // Face 2: one triangle so thin that its cross product is shorter than
    // the limit, but not zero.
    l.vertices = {0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 1, 0, 3, 0, 0, 2, 1e-5f, 0};
    l.edges = {0, 1, 1, 2, 2, 3, 3, 0, 2, 4, 4, 0, 0, 1, 1, 0, 5, 0};
    l.surfedges = {0, 1, 2, 3, 0, 1, 4, 5, 6, 7, 8};
    l.faces = {{0, 4}, {4, 4}, {8, 3}};
    ASSERT_EQ(load(l), 0);
    ASSERT_NE(g_level.normals, nullptr);
    // In level space the old y is -z: the face lies in y = 0 (old z = 0).
    const FLOAT32* n = g_level.normals;
    EXPECT_NEAR(std::fabs(n[1]), 1.f, 1e-6);
    EXPECT_NEAR(n[0], 0.f, 1e-6);
    EXPECT_NEAR(n[2], 0.f, 1e-6);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(g_level.normals[3 + k], 0.f) << "a face of flat triangles has no normal";
    // The thin triangle keeps its direction, made unit length.
    const FLOAT32* thin = g_level.normals + 6;
    EXPECT_NEAR(std::fabs(thin[1]), 1.f, 1e-4) << "a thin last triangle gives the face its normal";
    EXPECT_NEAR(thin[0], 0.f, 1e-4);
    EXPECT_NEAR(thin[2], 0.f, 1e-4);
}

TEST_F(Level, BadIndicesOrLumpsRefuseTheLevel)
{
    struct row {
        const char* what;
        void (*spoil)(bsp_test_level&);
    };
    const row rows[] = {
        {"world model past the faces", [](bsp_test_level& l) { l.face_nb = 2; }},
        {"negative first face", [](bsp_test_level& l) { l.first_face = -1; }},
        {"surface edges past the array", [](bsp_test_level& l) { l.faces[0].edge_nb = 5; }},
        {"negative first surface edge", [](bsp_test_level& l) { l.faces[0].first_surfedge = -1; }},
        {"edge index past the edges", [](bsp_test_level& l) { l.surfedges[1] = 9; }},
        {"most negative edge index", [](bsp_test_level& l) { l.surfedges[1] = INT32_MIN; }},
        {"vertex index past the vertices", [](bsp_test_level& l) { l.edges[2] = 5; }},
    };
    for (const row& r : rows) {
        bsp_test_level l = square_level();
        r.spoil(l);
        EXPECT_EQ(load(l), 1) << r.what;
        EXPECT_EQ(g_level.faces, nullptr) << r.what;
        EXPECT_EQ(g_level.vertices, nullptr) << r.what;
    }
    // A lump whose length runs past the end of the file.
    std::string bytes = bsp_test_bytes(square_level());
    bytes[4 + 8 * BSP_LUMP_EDGES + 4] = static_cast<char>(240);
    const std::string path = (dir / "long_lump.bsp").string();
    bsp_test_write(path, bytes);
    ASSERT_EQ(bsp_open(path.c_str()), 0);
    EXPECT_EQ(bsp_load_level(), 1);
    bsp_close();
    // The level loads again after them, replacing nothing but itself.
    EXPECT_EQ(load(square_level()), 0);
    EXPECT_NE(g_level.faces, nullptr);
}

TEST_F(Level, EmptyLevelLoadsAndDrawsNothing)
{
    bsp_test_level l;
    l.texinfo_nb = 0;
    l.textures.clear();
    ASSERT_EQ(load(l), 0);
    EXPECT_EQ(g_level.faces, nullptr);
    bsp_draw_level();  // nothing to draw, nothing read
}

// What the draw sends, recorded.
namespace {

struct gl_record {
    std::vector<std::vector<FLOAT32>> vertices, tex;
    int begins = 0;
    std::vector<std::vector<FLOAT32>> normals;
};
gl_record rec;

void APIENTRY rec_begin(GLenum)
{
    rec.begins++;
}
void APIENTRY rec_end() {}
void APIENTRY rec_vertex(const GLfloat* v)
{
    rec.vertices.push_back({v[0], v[1], v[2]});
}
void APIENTRY rec_normal(const GLfloat* v)
{
    rec.normals.push_back({v[0], v[1], v[2]});
}
void rec_tex(const FLOAT32* st)
{
    rec.tex.push_back({st[0], st[1]});
}

struct record_scope {
    qgl::dispatch_table saved = qgl::table;
    GOL::tex_coord_2fv_fn saved_tex = GOL::tex_coord_2fv;
    record_scope()
    {
        rec = gl_record();
        qgl::table.glBegin = &rec_begin;
        qgl::table.glEnd = &rec_end;
        qgl::table.glVertex3fv = &rec_vertex;
        qgl::table.glNormal3fv = &rec_normal;
        GOL::tex_coord_2fv = &rec_tex;
    }
    ~record_scope()
    {
        qgl::table = saved;
        GOL::tex_coord_2fv = saved_tex;
    }
};

FLOAT32 g_product = 1;
bool g_mapped = false;

}  // namespace

// An array that can't be allocated, its lump made larger than a child
// process's capped address space can hold: the load stops there with its
// box, the arrays made before stay and those after stay empty; without
// vertices the draw sends nothing. The child's exit code holds one bit a
// check that failed.
namespace {

struct failed_lump {
    const char* what;
    INT32 lump;
    const char* box;
    bool texinfos, textures, edges;  // the arrays made before it
};

constexpr UINT32 HUGE_LUMP = 256u << 20;

[[noreturn]] void load_with_capped_memory(const std::string& path, const failed_lump& c)
{
    if (!qvk_test::address_space_cap(64ull << 20))
        std::_Exit(64);
    print_probe probe;
    int bad = 0;
    if (bsp_open(path.c_str()) != 0)
        std::_Exit(128);
    if (bsp_load_level() != 1)
        bad |= 1;
    bsp_close();
    if (!probe.has(c.box))
        bad |= 2;
    const level_data& l = g_level;
    if (l.faces == nullptr || l.face_nb != 1 || l.faces[0].edge_nb != 4 || l.world.face_nb != 1)
        bad |= 4;
    if ((l.texinfos != nullptr) != c.texinfos || (l.textures != nullptr) != c.textures ||
        (l.edges != nullptr) != c.edges || (l.edge_nb != 0) != c.edges)
        bad |= 8;
    if (l.surfedges != nullptr || l.surfedge_nb != 0 || l.vertices != nullptr || l.vertex_nb != 0 ||
        (c.lump == BSP_LUMP_TEXTURES && l.texture_bytes != 0))
        bad |= 16;
    {
        record_scope r;
        bsp_draw_level();
        if (rec.begins != 0 || !rec.vertices.empty())
            bad |= 32;
    }
    std::_Exit(bad);
}

}  // namespace

TEST_F(Level, AnArrayThatCannotBeAllocatedKeepsTheArraysMadeBefore)
{
    const failed_lump cases[] = {
        {"texture lump", BSP_LUMP_TEXTURES, "Error allocating miptex lump.", true, false, false},
        {"surface edges", BSP_LUMP_SURFEDGES, "Error allocating edge indices array.", true, true, true},
    };
    for (const failed_lump& c : cases) {
        // The lump moved past the file's other bytes and made huge; the
        // file grows sparse to hold it.
        std::string bytes = bsp_test_bytes(square_level());
        const UINT32 offset = static_cast<UINT32>(bytes.size());
        std::string entry;
        bsp_put32(entry, offset);
        bsp_put32(entry, HUGE_LUMP);
        bytes.replace(4 + 8 * static_cast<size_t>(c.lump), 8, entry);
        const std::string path = (dir / "huge_lump.bsp").string();
        bsp_test_write(path, bytes);
        fs::resize_file(path, static_cast<uintmax_t>(offset) + HUGE_LUMP);
        EXPECT_EXIT(load_with_capped_memory(path, c), ::testing::ExitedWithCode(0), "") << c.what;
    }
}

TEST_F(Level, DrawSendsFacesInReverseEdgeOrderWithTheirCorners)
{
    bsp_test_level l = square_level();
    l.faces = {{0, 4}, {0, 3}};
    ASSERT_EQ(load(l), 0);
    bdd_layer_service.resolution = [] { return g_product; };
    bdd_layer_service.wants_normals = [] { return true; };
    bdd_layer_service.random_colors = [] { return false; };
    bdd_layer_service.deform = nullptr;
    bdd_layer_service.tex_extent = [](FLOAT32* u, FLOAT32* v) {
        *u = 2;
        *v = 3;
        return true;
    };
    draw_context.map = [](draw_map* out) {
        if (!g_mapped)
            return false;
        *out = draw_map();
        return true;
    };
    const FLOAT32* quad[4];
    for (int k = 0; k < 4; ++k)
        quad[k] = level_surfedge_vertex(g_level.surfedges[k]);
    {
        // Not mapped: both faces, vertices from the last edge to the first.
        g_product = 1;
        g_mapped = false;
        record_scope r;
        bsp_draw_level();
        ASSERT_EQ(rec.begins, 2);
        ASSERT_EQ(rec.vertices.size(), 7u);
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(rec.vertices[k][c], quad[3 - k][c]) << k;
        EXPECT_EQ(rec.normals.size(), 2u);
        EXPECT_TRUE(rec.tex.empty());
    }
    {
        // Half the faces.
        g_product = 0.5f;
        record_scope r;
        bsp_draw_level();
        EXPECT_EQ(rec.begins, 1);
    }
    {
        // Mapped: the quad's corners (0, 0), (S, 0), (S, T), (0, T) on edges
        // 3, 2, 1, 0; the triangle's on an ellipse, j = 2, 1, 0.
        g_product = 1;
        g_mapped = true;
        record_scope r;
        bsp_draw_level();
        ASSERT_EQ(rec.tex.size(), 7u);
        const FLOAT32 want[4][2] = {{0, 0}, {2, 0}, {2, 3}, {0, 3}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(rec.tex[k][0], want[k][0]) << k;
            EXPECT_FLOAT_EQ(rec.tex[k][1], want[k][1]) << k;
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(rec.vertices[k][c], quad[3 - k][c]) << k;
        }
        const double turns[3] = {7.0 / 24, -1.0 / 24, -3.0 / 8};  // j = 2, 1, 0
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(rec.tex[4 + k][0], 0.5 - 0.5 * 2 * std::cos(2 * M_PI * turns[k]), 1e-4) << k;
            EXPECT_NEAR(rec.tex[4 + k][1], 0.5 - 0.5 * 3 * std::sin(2 * M_PI * turns[k]), 1e-4) << k;
        }
    }
}

// Random colours: the colour material is switched on once before the first
// face (GL refuses it between glBegin and glEnd), and each face takes the
// next counter from 0, every draw again.
namespace {
std::vector<int> g_begun_at;  // faces begun when the colours were started
std::vector<INT32> g_counters;
}  // namespace

TEST_F(Level, RandomColoursStartBeforeTheFirstFace)
{
    bsp_test_level l = square_level();
    l.faces = {{0, 4}, {0, 3}};
    ASSERT_EQ(load(l), 0);
    bdd_layer_service.resolution = [] { return 1.f; };
    bdd_layer_service.wants_normals = [] { return false; };
    bdd_layer_service.deform = nullptr;
    draw_context.map = [](draw_map*) { return false; };
    bdd_layer_service.random_colors = [] { return true; };
    bdd_layer_service.random_colors_begin = [] { g_begun_at.push_back(rec.begins); };
    bdd_layer_service.random_color = [](INT32 counter) { g_counters.push_back(counter); };
    bdd_layer_service.random_colors_end = [] {};
    for (int frame = 0; frame < 2; ++frame) {
        g_begun_at.clear();
        g_counters.clear();
        record_scope r;
        bsp_draw_level();
        EXPECT_EQ(rec.begins, 2) << frame;
        EXPECT_EQ(g_begun_at, std::vector<int>{0}) << "frame " << frame;
        EXPECT_EQ(g_counters, (std::vector<INT32>{0, 1})) << "frame " << frame;
    }
}

TEST_F(Level, ALevelFileNamedByTheUserReplacesTheLevel)
{
    const std::string good = (dir / "named.bsp").string();
    bsp_test_write(good, bsp_test_bytes(square_level()));
    bsp_test_level bad = square_level();
    bad.face_nb = 4;
    const std::string spoiled = (dir / "spoiled.bsp").string();
    bsp_test_write(spoiled, bsp_test_bytes(bad));
    {
        print_probe probe;
        EXPECT_EQ(level_load_file((dir / "none.bsp").string().c_str()), 1);
        EXPECT_TRUE(probe.has("Error opening bsp file."));
    }
    EXPECT_EQ(level_load_file(good.c_str()), 0);
    EXPECT_EQ(g_level.world.face_nb, 1);
    EXPECT_EQ(g_bsp.file, nullptr);
    {
        print_probe probe;
        EXPECT_EQ(level_load_file(spoiled.c_str()), 1);
        EXPECT_TRUE(probe.has("Error loading level."));
        EXPECT_EQ(g_level.faces, nullptr);
        EXPECT_EQ(g_bsp.file, nullptr);
    }
    // A file held open elsewhere is neither replaced nor closed.
    ASSERT_EQ(bsp_open(good.c_str()), 0);
    FILE* held = g_bsp.file;
    EXPECT_EQ(level_load_file(good.c_str()), 1);
    EXPECT_EQ(g_bsp.file, held);
}

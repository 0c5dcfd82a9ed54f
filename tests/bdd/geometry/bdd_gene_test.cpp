// The generic primitive module: its factory description, its kind names
// (the class branch's entries 1 to 12) and its six rows; what each kind
// draws (read back through GL feedback), sizes and box from the model axis,
// the ray through the box, and the level file read once per instance.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/geometry/bdd_gene.h"
#include "common/case_folder.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "base/print_probe.h"
#include "bdd/geometry/bdd_gene_fractal.h"
#include "bdd/geometry/bdd_gene_level.h"
#include "draw/bsp.h"
#include "draw/bsp_file_builder.h"
#include "draw/draw_gl_fixture.h"
#include "files/dir.h"
#include "files/temp_folder.h"

namespace {

class BddGene : public object_model_test {
protected:
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(BddGene, FactoryShapesAndRows)
{
    c_factory_base* f = c_bdd_gene::get_factory();
    EXPECT_STREQ(f->class_name.c_str(), "bdd_gene");
    EXPECT_STREQ(f->label.c_str(), "Primitive Generic");
    EXPECT_STREQ(f->short_name.c_str(), "bdd_gene");
    EXPECT_STREQ(f->get_property("sub_menu"), "Primitive Base");
    EXPECT_EQ(f->super, c_bdd::get_factory());
    EXPECT_STREQ(c_bdd_gene::shape_name(0), "Dust");
    EXPECT_STREQ(c_bdd_gene::shape_name(7), "Cube");
    EXPECT_STREQ(c_bdd_gene::shape_name(11), "Dodecahedron");
    EXPECT_EQ(c_bdd_gene::shape_name(12), nullptr);
    EXPECT_EQ(c_bdd_gene::shape_name(-1), nullptr);

    c_bdd_gene gene;
    ASSERT_EQ(gene._params.nb, c_bdd_gene::PARAM_NB);
    const char* const names[] = {"name_symbo", "\"use_model\"", "\"use_multiple\"", "center_x", "center_y",
                                 "center_z"};
    for (INT32 i = 0; i < c_bdd_gene::PARAM_NB; ++i)
        EXPECT_STREQ(gene._params.get_param(i)->get_name(), names[i]) << i;
    // The centre starts at its initial value 0 and is bound to the module.
    EXPECT_EQ(gene.center[0], 0.f);
    EXPECT_EQ(gene._params.get_param(4)->value, static_cast<void*>(&gene.center[1]));
    EXPECT_EQ(gene._params.get_param(0)->value, static_cast<void*>(&gene._name_symbo));
    EXPECT_EQ(gene.get_layer(), nullptr);
}

namespace {

FLOAT32 gene_resolution = 1;

// A fake layer around the module: resolution, no normals, the dust as n x n
// points on the diagonal, a model node on axis Z with unit sizes.
class GeneDraw : public DrawGl {
protected:
    bdd_layer_services saved = bdd_layer_service;
    fractal_state_rec saved_fractal = fractal_state;
    void SetUp() override
    {
        object_model_start();
        DrawGl::SetUp();
        gene_resolution = 1;
        bdd_layer_service.resolution = [] { return gene_resolution; };
        bdd_layer_service.wants_normals = [] { return false; };
        bdd_layer_service.model = [](INT32* axis, FLOAT32 size[3]) {
            *axis = 2;
            size[0] = size[1] = size[2] = 1;
            return true;
        };
        bdd_layer_service.draw_dust = [](INT32 n) {
            qgl::glBegin(GL_POINTS);
            for (INT32 i = 0; i < n * n; ++i)
                qgl::glVertex3f(-2.f + 4.f * static_cast<FLOAT32>(i) / static_cast<FLOAT32>(n * n), 0, 0);
            qgl::glEnd();
        };
    }
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_stop();
        bdd_layer_service = saved;
        // The lists belong to this context, which goes.
        fractal_state = saved_fractal;
        DrawGl::TearDown();
    }
    // The mean x of what the module draws, and how many vertices.
    static std::pair<double, size_t> drawn(c_bdd_gene& gene)
    {
        const auto v = feedback_vertices(feedback_capture([&] { gene.draw(); }));
        double x = 0;
        for (const fb_vertex& p : v)
            x += p.x;
        return {v.empty() ? 0 : x / static_cast<double>(v.size()), v.size()};
    }
};

}  // namespace

// The shared fractal scene is set up by an instance made while it is the
// class's only live one: a second instance beside it leaves the random
// table and the tree's start value as they were; once the first is gone, a
// new one alone fills them again.
TEST_F(GeneDraw, OnlyTheOneLiveInstanceSetsUpTheFractalScene)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    {
        c_bdd_gene first;
        ASSERT_EQ(c_bdd_gene::get_factory()->nb_obj, 1);
        ASSERT_NE(fractal_state.list_base, 0u);
        fractal_state.table[0] = 42;
        fractal_state.tree_start = -1;
        c_bdd_gene second;
        EXPECT_EQ(fractal_state.table[0], 42);
        EXPECT_EQ(fractal_state.tree_start, -1);
    }
    ASSERT_EQ(c_bdd_gene::get_factory()->nb_obj, 0);
    c_bdd_gene alone;
    EXPECT_NE(fractal_state.table[0], 42);
    EXPECT_NE(fractal_state.tree_start, -1);
}

TEST_F(GeneDraw, TheCentreMovesEveryKindButDustFacesAndIcosahedron)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_gene gene;
    ASSERT_NE(fractal_state.list_base, 0u);  // the first instance reserved the lists
    gene.update();
    // Small shapes, so that everything stays inside the view.
    gene_resolution = 0.2f;
    bdd_layer_service.model = [](INT32* axis, FLOAT32 size[3]) {
        *axis = 2;
        size[0] = size[1] = size[2] = 0.5f;
        return true;
    };
    gene.update();
    fractal_state.scene = FRACTAL_MOUNTAIN;
    fractal_state.level = 2;
    fractal_state.rebuild = 1;
    struct row {
        INT32 kind;
        bool moves;
    };
    const row rows[] = {{c_bdd_gene::DUST, false},        {c_bdd_gene::FACES, false},
                        {c_bdd_gene::FRACTAL, true},      {c_bdd_gene::TEAPOT, true},
                        {c_bdd_gene::LIGHT_BOX, true},    {c_bdd_gene::BOX, true},
                        {c_bdd_gene::CUBE, true},         {c_bdd_gene::TETRAHEDRON, true},
                        {c_bdd_gene::OCTAHEDRON, true},   {c_bdd_gene::ICOSAHEDRON, false},
                        {c_bdd_gene::DODECAHEDRON, true}};
    for (const row& r : rows) {
        gene.kind = r.kind;
        gene.center[0] = 0;
        const auto at_origin = drawn(gene);
        gene.center[0] = 2;
        const auto moved = drawn(gene);
        ASSERT_GT(at_origin.second, 0u) << c_bdd_gene::shape_name(r.kind);
        EXPECT_EQ(moved.second, at_origin.second) << c_bdd_gene::shape_name(r.kind);
        EXPECT_NEAR(moved.first - at_origin.first, r.moves ? 2.0 : 0.0, 1e-3) << c_bdd_gene::shape_name(r.kind);
    }
    // The level kind without a level draws nothing.
    gene.kind = c_bdd_gene::QUAKE;
    EXPECT_EQ(drawn(gene).second, 0u);
}

TEST_F(GeneDraw, ResolutionCountsDustAndFaces)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_gene gene;
    gene.update();
    gene_resolution = 0.35f;
    EXPECT_EQ(c_bdd_gene::count_of(0.35f), 3);
    EXPECT_EQ(c_bdd_gene::count_of(0), 0);
    EXPECT_EQ(c_bdd_gene::count_of(-1), 0);
    gene.kind = c_bdd_gene::DUST;
    EXPECT_EQ(drawn(gene).second, 9u);
    // The grid: 3 x 3 separate cells of four corners.
    gene.kind = c_bdd_gene::FACES;
    draw_test.has_primitive = true;
    draw_test.primitive = GL_POINTS;
    const auto cells = feedback_capture([&] { gene.draw(); });
    EXPECT_EQ(cells.size(), 36u);
    gene_resolution = 0;
    EXPECT_TRUE(feedback_capture([&] { gene.draw(); }).empty());
}

// Faces, the level, the teapot, the box and the cube send texture
// coordinates; the other kinds do not, and a kind past the list answers yes.
TEST_F(BddGene, KindsThatSendTextureCoordinatesSayYes)
{
    struct row {
        INT32 kind;
        bool want;
    };
    const row rows[] = {{c_bdd_gene::DUST, false},        {c_bdd_gene::FACES, true},
                        {c_bdd_gene::FRACTAL, false},     {c_bdd_gene::QUAKE, true},
                        {c_bdd_gene::TEAPOT, true},       {c_bdd_gene::LIGHT_BOX, false},
                        {c_bdd_gene::BOX, true},          {c_bdd_gene::CUBE, true},
                        {c_bdd_gene::TETRAHEDRON, false}, {c_bdd_gene::OCTAHEDRON, false},
                        {c_bdd_gene::ICOSAHEDRON, false}, {c_bdd_gene::DODECAHEDRON, false},
                        {12, true}};
    c_bdd_gene gene;
    c_bdd& module = gene;
    for (const row& r : rows) {
        gene.kind = r.kind;
        EXPECT_EQ(module.has_tex_coor(), r.want) << "kind " << r.kind;
        EXPECT_EQ(module.get_class_flag(), r.want) << "kind " << r.kind;
    }
}

TEST_F(BddGene, SizesAndBoxFollowTheModelAxis)
{
    bdd_layer_services saved = bdd_layer_service;
    c_bdd_gene gene;
    struct row {
        INT32 axis;
        FLOAT32 size[3], half[3];
    };
    const row rows[] = {{1, {2, 3, 1}, {1.5f, 0.5f, 1}}, {0, {3, 1, 2}, {1, 1.5f, 0.5f}}, {2, {1, 2, 3}, {0.5f, 1, 1.5f}}};
    static INT32 axis_now;
    for (const row& r : rows) {
        axis_now = r.axis;
        bdd_layer_service.model = [](INT32* axis, FLOAT32 size[3]) {
            *axis = axis_now;
            size[0] = 1, size[1] = 2, size[2] = 3;
            return true;
        };
        gene.update();
        FLOAT32 h[3];
        gene.box_half_extents(h);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(gene.size[k], r.size[k]) << "axis " << r.axis << " " << k;
            EXPECT_EQ(h[k], r.half[k]) << "axis " << r.axis << " " << k;
        }
    }
    // Another axis value leaves the size as it was.
    bdd_layer_service.model = [](INT32* axis, FLOAT32 size[3]) {
        *axis = 7;
        size[0] = 9, size[1] = 9, size[2] = 9;
        return true;
    };
    gene.update();
    EXPECT_EQ(gene.size[2], 3.f);
    bdd_layer_service = saved;
}

TEST_F(BddGene, RayLeavesTheBox)
{
    c_bdd_gene gene;
    gene.kind = c_bdd_gene::BOX;
    gene.model_axis = 2;
    gene.size[0] = 2, gene.size[1] = 4, gene.size[2] = 6;  // half extents 1, 2, 3
    gene.center[0] = 5;
    struct row {
        FLOAT32 q[3];  // from the centre
        bool hit;
        FLOAT32 r[3];
    };
    const row rows[] = {
        {{1, 0, 0}, true, {6, 0, 0}},      // the maximum-x face
        {{-1, 0, 0}, true, {4, 0, 0}},     // the minimum-x face
        {{1, 1, 0}, true, {6, 1, 0}},      // x first
        {{0, 1, 0}, true, {5, 2, 0}},      // no x component: the nearest finite exit
        {{0, 0, -1}, true, {5, 0, -3}},
        {{0, 1, 1}, true, {5, 2, 2}},
        {{0, 0, 0}, false, {0, 0, 0}},     // no direction
    };
    for (const row& w : rows) {
        const FLOAT32 p[3] = {5, 0, 0};
        const FLOAT32 q[3] = {5 + w.q[0], w.q[1], w.q[2]};
        FLOAT32 r[3] = {-7, -7, -7};
        EXPECT_EQ(gene.intersect_ray(p, q, r), w.hit) << w.q[0] << " " << w.q[1] << " " << w.q[2];
        for (int k = 0; k < 3 && w.hit; ++k) {
            EXPECT_TRUE(std::isfinite(r[k]));
            EXPECT_FLOAT_EQ(r[k], w.r[k]) << w.q[0] << " " << w.q[1] << " " << w.q[2] << " axis " << k;
        }
    }
    // Every other kind gives nothing and leaves the result.
    gene.kind = c_bdd_gene::CUBE;
    const FLOAT32 p[3] = {0, 0, 0}, q[3] = {1, 0, 0};
    FLOAT32 r[3] = {-7, -7, -7};
    EXPECT_FALSE(gene.intersect_ray(p, q, r));
    EXPECT_EQ(r[0], -7.f);
}

TEST_F(BddGene, TheLevelFileIsReadOncePerInstance)
{
    namespace fs = std::filesystem;
    const qvk_test::case_folder folder("gene");
    const files_test::cwd_keep cwd;  // the default folder is entered below
    const fs::path root = folder.path();
    const fs::path start = root / "a" / "b";
    fs::create_directories(start);
    fs::create_directories(root / "Quake");
    ASSERT_EQ(c_dir::push_def(start.string().c_str()), 0);
    {
        // No level file: one report per instance, however many updates.
        print_probe probe;
        c_bdd_gene gene;
        gene.kind = c_bdd_gene::QUAKE;
        gene.update();
        gene.update();
        EXPECT_EQ(probe.count("Error opening bsp file."), 1);
        EXPECT_TRUE(gene.level_loaded);
        EXPECT_EQ(g_bsp.file, nullptr);
        c_bdd_gene other;
        other.kind = c_bdd_gene::QUAKE;
        other.update();
        EXPECT_EQ(probe.count("Error opening bsp file."), 2);
    }
    {
        // A level file with an index out of its arrays.
        bsp_test_level l;
        l.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        l.edges = {0, 1, 1, 2, 2, 0};
        l.surfedges = {0, 1, 2};
        l.faces = {{0, 3}};
        l.face_nb = 3;
        bsp_test_write((root / "Quake" / "e1m1.BSP").string(), bsp_test_bytes(l));
        print_probe probe;
        c_bdd_gene gene;
        gene.kind = c_bdd_gene::QUAKE;
        gene.update();
        EXPECT_EQ(probe.count("Error loading level."), 1);
        EXPECT_EQ(g_level.faces, nullptr);
        // A good one; a name that differs by case is another file.
        l.face_nb = 1;
        bsp_test_write((root / "Quake" / "e1m1.BSP").string(), bsp_test_bytes(l));
        bsp_test_write((root / "Quake" / "e1m1.bsp").string(), std::string(10, '\0'));
        c_bdd_gene good;
        good.kind = c_bdd_gene::QUAKE;
        good.update();
        EXPECT_TRUE(probe.quiet() || probe.count("Error") == 1);
        EXPECT_EQ(g_level.world.face_nb, 1);
        EXPECT_NE(g_level.normals, nullptr);
        EXPECT_EQ(g_bsp.file, nullptr);
    }
    destroyLevelData();
    c_dir::pop_def();
}

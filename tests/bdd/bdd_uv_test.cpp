// The grid bases: strip and triangle indices of a grid, the recompute
// rule, the grid's point access, refused sizes, and the copies' grid state.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/bdd_uv.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/root.h"

namespace {

// A flat grid: point (i, j) at (i, j, 0).
class flat_grid : public c_bdd_uv {
public:
    flat_grid() : c_bdd_uv(get_factory()) { param_init_with(nullptr, 0); }
    // A grid of u x v points, computed, its copies drawn as a field or not.
    flat_grid(INT32 u, INT32 v, bool field) : flat_grid()
    {
        nb_u = u;
        nb_v = v;
        draw_field = field;
        update();
    }
    static c_factory_base* get_factory()
    {
        static c_factory<flat_grid> factory("bdd_test_flat_grid", c_bdd_uv::get_factory(), "Flat Grid",
                                            "test_flat_grid", "sub_menu=\"Test\";");
        return &factory;
    }
    void compute_grid() override
    {
        ++computed;
        for (INT32 i = 0; i < grid_u; ++i)
            for (INT32 j = 0; j < grid_v; ++j) {
                FLOAT32* p = points + 3 * (i * grid_v + j);
                p[0] = static_cast<FLOAT32>(i);
                p[1] = static_cast<FLOAT32>(j);
                p[2] = 0;
            }
        store_grid_state();
    }
    INT32 computed = 0;
};

class BddUv : public object_model_test {
protected:
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};

std::vector<INT32> strips(const flat_grid& g, INT32 n)
{
    return std::vector<INT32>(g.strip_indices, g.strip_indices + n);
}

}  // namespace

TEST_F(BddUv, ThreeByFourGridIndices)
{
    flat_grid g;
    g.nb_u = 3;
    g.nb_v = 4;
    g.alloc_uv();
    ASSERT_EQ(g.get_point_nb(), 12);
    EXPECT_EQ(strips(g, 16), (std::vector<INT32>{0, 4, 1, 5, 2, 6, 3, 7, 4, 8, 5, 9, 6, 10, 7, 11}));
    ASSERT_EQ(g.triangle_index_nb, 36);
    EXPECT_EQ(std::vector<INT32>(g.triangle_indices, g.triangle_indices + 12),
              (std::vector<INT32>{0, 4, 1, 1, 4, 5, 1, 5, 6, 2, 1, 6}));
    // The second row of cells starts with the other diagonal.
    EXPECT_EQ(std::vector<INT32>(g.triangle_indices + 18, g.triangle_indices + 24),
              (std::vector<INT32>{4, 8, 9, 5, 4, 9}));
}

TEST_F(BddUv, StripsAlongUWhenAskedAndLonger)
{
    flat_grid g;
    g.allow_along_u = true;
    g.nb_u = 5;
    g.nb_v = 2;
    g.alloc_uv();
    EXPECT_EQ(strips(g, 10), (std::vector<INT32>{1, 0, 3, 2, 5, 4, 7, 6, 9, 8}));
}

TEST_F(BddUv, PointsAreComputedOnlyWhenTheGridChanges)
{
    flat_grid g;
    g.nb_u = 3;
    g.nb_v = 4;
    g.update();
    g.update();
    EXPECT_EQ(g.computed, 1);
    g.u_range = 2;
    g.update();
    EXPECT_EQ(g.computed, 2);
    g.center[1] = 0.5f;
    g.update();
    g.update();
    EXPECT_EQ(g.computed, 3);
    g.nb_v = 5;
    g.update();
    EXPECT_EQ(g.computed, 4);
    EXPECT_EQ(g.get_point_nb(), 15);
    // Index -1 is the last point; writing one marks the points changed.
    const FLOAT32 xyz[3] = {9, 8, 7};
    EXPECT_TRUE(g.set_point(-1, xyz));
    EXPECT_EQ(g.get_points()[3 * 14 + 1], 8.f);
    EXPECT_TRUE(g.points_changed);
    FLOAT32 out[3];
    EXPECT_TRUE(g.get_point(out, 15));  // modulo the count: the first point
    EXPECT_EQ(out[0], 0.f);
}

// A change to or from a NaN counts as a change; a NaN kept does not.
TEST_F(BddUv, NanValuesCountAsChangesByEquality)
{
    flat_grid g;
    g.nb_u = 2;
    g.nb_v = 2;
    g.update();
    ASSERT_EQ(g.computed, 1);
    g.u_range = NAN;
    g.update();
    EXPECT_EQ(g.computed, 2) << "to NaN";
    g.update();
    EXPECT_EQ(g.computed, 2) << "NaN kept";
    g.u_range = 1;
    g.update();
    EXPECT_EQ(g.computed, 3) << "from NaN";
}

namespace {

FLOAT32 g_sized[3];
INT32 g_sized_calls = 0;

}  // namespace

// A field's copies, drawn without orienting, take the node's sizes with the
// size along the node's axis times the length of the point's deformation.
TEST_F(BddUv, FieldCopiesStretchAlongTheAxisByTheDeformation)
{
    const bdd_multiple_services saved = bdd_multiple_service;
    flat_grid g;
    g.nb_u = 1;
    g.nb_v = 2;
    g.draw_field = true;
    g.update();
    ASSERT_EQ(g.get_point_nb(), 2);
    // The drawn points moved by (0, 3, 4) and (0, 0, 0) from the computed ones.
    FLOAT32 moved[6] = {0, 3, 4, 0, 1, 0};
    g.cur_points = moved;
    bdd_multiple_service = {};
    bdd_multiple_service.node = [] { return static_cast<void*>(&g_sized_calls); };
    bdd_multiple_service.sizes = [](void*, FLOAT32* sizes, INT32* axis) {
        sizes[0] = 1, sizes[1] = 2, sizes[2] = 3;
        *axis = 2;
    };
    bdd_multiple_service.draw_instance_sized = [](void*, const FLOAT32*, const FLOAT32* sizes) {
        if (g_sized_calls++ == 0)
            for (int k = 0; k < 3; k++)
                g_sized[k] = sizes[k];
    };
    g_sized_calls = 0;
    g.draw_multiple();
    g.cur_points = g.points;
    bdd_multiple_service = saved;
    EXPECT_EQ(g_sized_calls, 2);
    EXPECT_FLOAT_EQ(g_sized[0], 1);
    EXPECT_FLOAT_EQ(g_sized[1], 2);
    EXPECT_FLOAT_EQ(g_sized[2], 15);  // 3 x |(0, 3, 4)|
}

namespace {

// The grid state a node's copy sees: (index_u, index_v) at each copy.
struct copy_steps {
    INT32 u = 0, v = 0;
    std::vector<std::pair<INT32, INT32>> seen;
};
copy_steps g_steps;

}  // namespace

// Every way of copying a 2 x 3 grid steps the node alike: index_v along a
// row, then index_u up and index_v back to 0 from row to row.
TEST_F(BddUv, EveryCopyPathStepsTheNodesRowAndColumn)
{
    struct path_case {
        const char* name;
        bool field, orients;
    };
    const path_case cases[] = {{"field", true, false}, {"oriented", false, true}, {"plain", false, false}};
    const std::vector<std::pair<INT32, INT32>> want = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    const bdd_multiple_services saved = bdd_multiple_service;
    for (const path_case& c : cases) {
        flat_grid g(2, 3, c.field);
        ASSERT_EQ(g.get_point_nb(), 6) << c.name;
        ASSERT_NE(g.get_current_normals(), nullptr) << c.name;
        g_steps = {};
        bdd_multiple_service = {};
        bdd_multiple_service.node = [] { return static_cast<void*>(&g_steps); };
        bdd_multiple_service.orients = c.orients ? +[](void*) { return true; } : +[](void*) { return false; };
        bdd_multiple_service.draw_instance = [](void*, const FLOAT32*) { g_steps.seen.emplace_back(g_steps.u, g_steps.v); };
        bdd_multiple_service.draw_instance_sized = [](void*, const FLOAT32*, const FLOAT32*) {
            g_steps.seen.emplace_back(g_steps.u, g_steps.v);
        };
        bdd_multiple_service.draw_aligned = [](void*, const FLOAT32*, const FLOAT32*, const FLOAT32*, const FLOAT32*,
                                               const FLOAT32*) { g_steps.seen.emplace_back(g_steps.u, g_steps.v); };
        bdd_multiple_service.next = [](void*, bool along_v) {
            if (along_v)
                ++g_steps.v;
        };
        bdd_multiple_service.next_row = [](void*) {
            ++g_steps.u;
            g_steps.v = 0;
        };
        g.draw_multiple();
        bdd_multiple_service = saved;
        EXPECT_EQ(g_steps.seen, want) << c.name;
        EXPECT_EQ(g_steps.u, 2) << c.name;
    }
}

TEST_F(BddUv, SizesWhoseIndexCountOverflowsAreRefused)
{
    struct size_case {
        INT32 u, v;
    };
    const size_case cases[] = {{100000, 100000}, {2147483647, 2}, {40000, 60000}};
    for (const size_case& c : cases) {
        flat_grid g;
        g.nb_u = c.u;
        g.nb_v = c.v;
        testing::internal::CaptureStdout();
        g.update();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("didn't got the memory for " + std::to_string(c.u) + " x " + std::to_string(c.v)),
                  std::string::npos)
            << c.u << " x " << c.v << "\n" << out;
        EXPECT_EQ(g.get_point_nb(), 0) << c.u << " x " << c.v;
        EXPECT_EQ(g.point_capacity, 0);
        EXPECT_EQ(g.computed, 0);
        g.draw_single();  // nothing to draw, nothing touched
        // A later size that fits is taken.
        g.nb_u = 2;
        g.nb_v = 2;
        g.update();
        EXPECT_EQ(g.get_point_nb(), 4);
    }
}

TEST_F(BddUv, CopiesOfARowAndOfAGridSetTheirSteps)
{
    struct step_case {
        INT32 n;
        FLOAT32 step;
        INT32 last;
    };
    const step_case row[] = {{1, 1.f, 1}, {2, 1.f, 1}, {3, 0.5f, 2}, {5, 0.25f, 4}};
    for (const step_case& c : row) {
        const bdd_multiple_grid g = bdd_multiple_grid_row(c.n);
        EXPECT_EQ(g.nb_u, c.n);
        EXPECT_FLOAT_EQ(g.step_u, c.step) << c.n;
        EXPECT_EQ(g.nb, c.last) << c.n;
    }
    const bdd_multiple_grid g = bdd_multiple_grid_uvw(3, 4, 1);
    EXPECT_FLOAT_EQ(g.step_u, 0.5f);
    EXPECT_FLOAT_EQ(g.step_v, 1.f / 3.f);
    EXPECT_FLOAT_EQ(g.step_w, 1.f);
    EXPECT_EQ(g.nb, 11);
}

TEST_F(BddUv, CategoryFactoriesChainUpToTheModuleBase)
{
    // Asked first in a process of its own, the grid category builds its
    // supers on the way, each before the one below it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            c_factory_base::trace = true;
            testing::internal::CaptureStdout();
            c_bdd_uvw::get_factory();
            const std::string out = testing::internal::GetCapturedStdout();
            const size_t a = out.find("factory bdd_multiple:bdd");
            const size_t b = out.find("factory bdd_uv:bdd_multiple");
            const size_t c = out.find("factory bdd_uvw:bdd_uv");
            std::exit(a != std::string::npos && a < b && b < c && c != std::string::npos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    c_factory_base* uvw = c_bdd_uvw::get_factory();
    EXPECT_STREQ(uvw->label.c_str(), "Bdd UVW");
    EXPECT_FALSE(uvw->is_concrete());
    ASSERT_EQ(uvw->super, c_bdd_uv::get_factory());
    EXPECT_STREQ(uvw->super->label.c_str(), "Bdd UV");
    ASSERT_EQ(uvw->super->super, c_bdd_multiple::get_factory());
    EXPECT_STREQ(uvw->super->super->label.c_str(), "Bdd Multiple");
    EXPECT_EQ(uvw->super->super->super, c_bdd::get_factory());
    EXPECT_EQ(c_bdd::get_factory()->super, c_obj_ui::get_factory());

    // A module counts in its class and in every category above it.
    const INT32 before[] = {c_bdd::get_factory()->nb_obj, c_bdd_multiple::get_factory()->nb_obj,
                            c_bdd_uv::get_factory()->nb_obj};
    {
        flat_grid g;
        EXPECT_EQ(flat_grid::get_factory()->nb_obj, 1);
        EXPECT_EQ(c_bdd_uv::get_factory()->nb_obj, before[2] + 1);
        EXPECT_EQ(c_bdd_multiple::get_factory()->nb_obj, before[1] + 1);
        EXPECT_GE(c_bdd::get_factory()->nb_obj, before[0] + 1);
    }
    EXPECT_EQ(flat_grid::get_factory()->nb_obj, 0);
    EXPECT_EQ(c_bdd_uv::get_factory()->nb_obj, before[2]);
}

namespace {

std::vector<INT32> uv_frames_with_params;
int uv_node_tag = 0;
void APIENTRY uv_no_begin(GLenum) {}
void APIENTRY uv_no_end() {}
void APIENTRY uv_no_vertex(const GLfloat*) {}

}  // namespace

// With the layer's texture animation running, every frame the grid binds
// (the copies' first frame and one a per-element step further per copy, a
// field's frame per row) has the mapping's wraps and filters applied to it.
TEST_F(BddUv, AnimationFramesTakeTheMappingsTextureParameters)
{
    struct frame_case {
        const char* name;
        bool field;
        std::vector<INT32> frames;
    };
    // Four frames, a per-element step of a quarter of the cycle: the copies
    // start at phase 0 and step once per point; the field's two rows count
    // down 2 and 1 steps past a phase of 0.25.
    const frame_case cases[] = {{"copies", false, {0, 1, 2, 3, 0}}, {"field rows", true, {3, 2}}};
    c_tex_anim* const saved_current = c_tex_anim::current;
    const bdd_layer_services saved_layer = bdd_layer_service;
    const bdd_multiple_services saved_multiple = bdd_multiple_service;
    const auto saved_table = qgl::table;
    ASSERT_NE(GOL::texture_unit_cur, nullptr);
    for (const frame_case& c : cases) {
        flat_grid g;
        g.nb_u = 2;
        g.nb_v = 2;
        g.draw_field = c.field;
        g.update();
        ASSERT_EQ(g.get_point_nb(), 4);
        c_tex_anim* anim = c_obj_ui::obj_new<c_tex_anim>(c_root::root);
        ASSERT_NE(anim, nullptr);
        anim->start = 0;
        anim->stop = 3;
        anim->compute_range();
        anim->_active = 1;
        anim->several = true;
        anim->phase = c.field ? 0.25f : 0.f;
        anim->several_step = 1;
        anim->step_per_element = 0.25f;  // several_step over the 4 frames
        c_tex_anim::current = anim;
        bdd_layer_service = {};
        bdd_layer_service.apply_tex_params_2d = [] {
            uv_frames_with_params.push_back(GOL::texture_unit_cur->bind_2d);
        };
        bdd_multiple_service = {};
        bdd_multiple_service.node = [] { return static_cast<void*>(&uv_node_tag); };
        bdd_multiple_service.draw_instance = [](void*, const FLOAT32*) {};
        qgl::table.glBegin = &uv_no_begin;
        qgl::table.glEnd = &uv_no_end;
        qgl::table.glVertex3fv = &uv_no_vertex;
        uv_frames_with_params.clear();
        if (c.field)
            g.draw_single();
        else
            g.draw_multiple();
        qgl::table = saved_table;
        c_tex_anim::current = saved_current;
        bdd_layer_service = saved_layer;
        bdd_multiple_service = saved_multiple;
        EXPECT_EQ(uv_frames_with_params, c.frames) << c.name;
        delete anim;
    }
}

namespace {

struct element_draw {
    GLenum mode;
    GLsizei count;
    bool operator==(const element_draw&) const = default;
};
std::vector<element_draw> element_draws;
void APIENTRY uv_draw_elements(GLenum mode, GLsizei count, GLenum, const void*)
{
    element_draws.push_back({mode, count});
}
void APIENTRY uv_no_client(GLenum) {}
void APIENTRY uv_no_pointer(GLint, GLenum, GLsizei, const void*) {}

}  // namespace

// Through vertex arrays a grid under a hexagonal mapping draws its cells'
// triangles: all in one draw, or a row of cells per draw, each after its
// frame, while the texture animation runs; without it, one strip per row.
TEST_F(BddUv, HexagonalMappingDrawsTheCellTriangles)
{
    struct hexa_case {
        const char* name;
        bool hexa, animated;
        std::vector<element_draw> draws;
        size_t frames;
    };
    // 3 x 3 points: 2 rows of 2 cells (12 indices a row), strips of 6.
    const hexa_case cases[] = {
        {"hexagonal", true, false, {{GL_TRIANGLES, 24}}, 0},
        {"hexagonal, animated", true, true, {{GL_TRIANGLES, 12}, {GL_TRIANGLES, 12}}, 2},
        {"plain", false, false, {{GL_TRIANGLE_STRIP, 6}, {GL_TRIANGLE_STRIP, 6}}, 0},
    };
    static bool hexa_on = false;
    c_tex_anim* const saved_current = c_tex_anim::current;
    const bdd_layer_services saved_layer = bdd_layer_service;
    const auto saved_table = qgl::table;
    const bool saved_avoid = GOL::vertex_call_avoid;
    for (const hexa_case& c : cases) {
        hexa_on = c.hexa;
        bdd_layer_service = {};
        bdd_layer_service.map_state = [](bdd_map_state* out) {
            *out = bdd_map_state();
            out->hexa = hexa_on;
            return true;
        };
        bdd_layer_service.apply_tex_params_2d = [] { uv_frames_with_params.push_back(0); };
        flat_grid g;
        g.nb_u = 3;
        g.nb_v = 3;
        g.update();
        ASSERT_EQ(g.triangle_index_nb, 24);
        c_tex_anim* anim = c_obj_ui::obj_new<c_tex_anim>(c_root::root);
        ASSERT_NE(anim, nullptr);
        anim->start = 0;
        anim->stop = 3;
        anim->compute_range();
        anim->_active = c.animated ? 1 : 0;
        anim->several = c.animated;
        c_tex_anim::current = anim;
        GOL::vertex_call_avoid = true;
        qgl::table.glDrawElements = &uv_draw_elements;
        qgl::table.glEnableClientState = &uv_no_client;
        qgl::table.glDisableClientState = &uv_no_client;
        qgl::table.glVertexPointer = &uv_no_pointer;
        element_draws.clear();
        uv_frames_with_params.clear();
        g.draw_single();
        qgl::table = saved_table;
        GOL::vertex_call_avoid = saved_avoid;
        c_tex_anim::current = saved_current;
        bdd_layer_service = saved_layer;
        EXPECT_EQ(element_draws, c.draws) << c.name;
        EXPECT_EQ(uv_frames_with_params.size(), c.frames) << c.name;
        delete anim;
    }
}

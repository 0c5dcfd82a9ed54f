// Random colours: the sequences each type sends to GL, the colour drawer,
// the reproducible point cloud, the run's end; and the runtime generator.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/crt_rand.h"
#include "base/print_probe.h"
#include "gol/core/color_cache.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "math/rand.h"
#include "object/object_model_fixture.h"
#include "render/materials.h"
#include "render/node_render.h"
#include "render/random_color.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

using rgb = std::array<FLOAT32, 3>;

rgb gl_color()
{
    FLOAT32 c[4];
    qgl::glGetFloatv(GL_CURRENT_COLOR, c);
    return {c[0], c[1], c[2]};
}

class RandomColor : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        for (FLOAT32& v : gl_color_cache)
            v = -1;
        GOL::state_cache.color_material_on = false;
    }
    void TearDown() override
    {
        c_render::cur = nullptr;
        c_materials::cur = nullptr;
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(RandomColor, SequencesOfEachTypeInGl)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_render render;
    c_render::cur = &render;
    const struct {
        INT32 type;
        std::vector<rgb> colors;
    } cases[] = {
        {6, {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}}},
        {7, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 0, 0}}},
        {5, {{1, 1, 1}, {1, 0.2f, 0.2f}, {1, 0.2f, 0.2f}, {0.5f, 0, 0.5f}}},
    };
    for (const auto& c : cases) {
        render.random_on_color = c.type;
        ASSERT_NE(get_random_color_fn(), nullptr);
        EXPECT_TRUE(qgl::glIsEnabled(GL_COLOR_MATERIAL));
        for (size_t k = 0; k < c.colors.size(); k++) {
            next_random_color();
            EXPECT_EQ(gl_color(), c.colors[k]) << c.type << " element " << k;
        }
    }
    // Type 5: the second light red sends nothing.
    render.random_on_color = 5;
    get_random_color_fn();
    next_random_color();
    next_random_color();
    qgl::glColor3f(0, 0, 0);
    next_random_color();
    EXPECT_EQ(gl_color(), (rgb{0, 0, 0}));

    // Unknown type: reported, type 1.
    print_probe probe;
    render.random_on_color = 9;
    EXPECT_EQ(get_random_color_fn(), &random_color_wux);
    EXPECT_TRUE(probe.has("get_random_color_fn() : This random color type (9) is unimplemented."));

    c_materials table;
    c_materials::cur = &table;
    table.applied_front = 3;
    table.applied_back = 4;
    end_random_color();
    EXPECT_FALSE(qgl::glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_EQ(table.applied_front, -1);
    EXPECT_EQ(table.applied_back, -1);
}

// The random colours and the GL layer's colour setters keep one shadow: a
// colour the layer set in between is never taken for the random colour sent
// before it, so the next run of the same colours sends them again.
TEST_F(RandomColor, OneShadowWithTheLayersColourSetters)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    fill_random_color_tables();
    const FLOAT32* first = random_color_table_wux[5];
    const rgb want{first[0], first[1], first[2]};
    ASSERT_NE(want, (rgb{1, 1, 1}));
    random_color_wux(5);
    ASSERT_EQ(gl_color(), want);
    GOL::set_color_opaque(1, 1, 1);
    EXPECT_EQ(gl_color(), (rgb{1, 1, 1}));
    random_color_wux(5);
    EXPECT_EQ(gl_color(), want);
    // The same with the four-channel setters.
    GOL::set_color(1, 1, 1, 1);
    random_color_wux_alpha(5);
    EXPECT_EQ(gl_color(), want);
    GOL::set_color(0, 0, 0, 1);
    random_color_wux_alpha(5);
    EXPECT_EQ(gl_color(), want);
}

TEST_F(RandomColor, GeneratedTablesAreFixedAndWrap)
{
    fill_random_color_tables();
    FLOAT32 first[4];
    std::copy(random_color_table_wux[0], random_color_table_wux[0] + 4, first);
    fill_random_color_tables();
    EXPECT_TRUE(std::equal(first, first + 4, random_color_table_wux[0]));
    for (const auto& e : random_color_table_wux)
        for (FLOAT32 v : e) {
            EXPECT_GE(v, 0.f);
            EXPECT_LE(v, 1.f);
        }
    for (const auto& e : random_color_table_dravik) {
        const FLOAT32 sum = e[0] + e[1] + e[2];
        EXPECT_TRUE(sum == 3 || (sum == 1 && e[3] == 1));
    }
}

TEST_F(RandomColor, DrawerAndPointCloud)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_color_drawer drawer;
    FLOAT32 c[4];
    drawer.apply_index_color(-1, 0.25f);
    qgl::glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ((std::array<FLOAT32, 4>{c[0], c[1], c[2], c[3]}), (std::array<FLOAT32, 4>{1, 0, 1, 0.25f}));
    drawer.apply_index_color(7, 1);
    EXPECT_EQ(gl_color(), (rgb{0, 1, 0}));
    const FLOAT32 grey[4] = {0.5f, 0.5f, 0.5f, 0.1f};
    drawer.set_single_color(grey);
    drawer.apply_index_color(3, 0.75f);
    qgl::glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ((std::array<FLOAT32, 4>{c[0], c[1], c[2], c[3]}), (std::array<FLOAT32, 4>{0.5f, 0.5f, 0.5f, 0.75f}));

    // The cloud: 9 points of 3 draws each from the restarted generator,
    // the same at every call.
    crt_srand(85485);
    for (INT32 k = 0; k < 27; k++)
        (void)crt_rand();
    const INT32 after = crt_rand();
    for (INT32 call = 0; call < 2; call++) {
        draw_random_point_cloud(3);
        EXPECT_EQ(crt_rand(), after) << call;
    }
    EXPECT_EQ(GOL::state_cache.point_size, 4.f);
    // n = 0 draws nothing but restarts the generator.
    draw_random_point_cloud(0);
    crt_srand(85485);
    const INT32 first = crt_rand();
    draw_random_point_cloud(0);
    EXPECT_EQ(crt_rand(), first);
}

namespace {

std::vector<std::array<FLOAT32, 3>> cloud_sent;
void APIENTRY cloud_vertex(const GLfloat* v)
{
    cloud_sent.push_back({v[0], v[1], v[2]});
}
void APIENTRY cloud_none() {}
void APIENTRY cloud_enum(GLenum) {}
void APIENTRY cloud_float(GLfloat) {}
void APIENTRY cloud_colour(const GLfloat*) {}

}  // namespace

// With a deformer the cloud's points are sent as it gives them back; a
// deformer that does nothing leaves them as drawn.
TEST_F(RandomColor, PointCloudThroughADeformer)
{
    const qgl::dispatch_table saved = qgl::table;
    qgl::table.glVertex3fv = &cloud_vertex;
    qgl::table.glBegin = &cloud_enum;
    qgl::table.glEnd = &cloud_none;
    qgl::table.glPointSize = &cloud_float;
    qgl::table.glColor3fv = &cloud_colour;
    qgl::table.glColor4fv = &cloud_colour;
    cloud_sent.clear();
    draw_random_point_cloud(2);
    const auto plain = cloud_sent;
    ASSERT_EQ(plain.size(), 4u);
    cloud_sent.clear();
    draw_random_point_cloud(2, [](FLOAT32* dst, const FLOAT32* src, INT32 count) {
        for (INT32 k = 0; k < 3 * count; ++k)
            dst[k] = src[k] + 10;
        return true;
    });
    ASSERT_EQ(cloud_sent.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(cloud_sent[i][k], plain[i][k] + 10) << i;
    cloud_sent.clear();
    draw_random_point_cloud(2, [](FLOAT32*, const FLOAT32*, INT32) { return false; });
    EXPECT_EQ(cloud_sent, plain);
    qgl::table = saved;
}

// The tables come from the shared linear generator, started anew at 8: the
// same tables whatever state another user left, and the generator goes on
// from the colour draws (seven a table entry), as a fresh one from 8 would.
TEST_F(RandomColor, TablesDrawFromTheSharedGeneratorStartedAtEight)
{
    c_rand_lin& shared = rand_lin_shared();
    shared.state = 4242u;
    fill_random_color_tables();
    std::vector<FLOAT32> first(&random_color_table_wux[0][0], &random_color_table_wux[0][0] + 2048 * 4);
    const INT32 count_before = shared.count;
    shared.state = 77u;
    fill_random_color_tables();
    EXPECT_EQ(shared.count - count_before, 2048 * 7);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), &random_color_table_wux[0][0]));
    c_rand_lin fresh(8);
    for (INT32 i = 0; i < 2048 * 7; i++)
        fresh.next();
    EXPECT_EQ(shared.state, fresh.state);
    shared = c_rand_lin();
}

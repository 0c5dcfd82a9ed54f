// The fractal scenes: the mountain's triangles and flat border, the tree
// built again from the same start value, the menu with its handlers, and
// nothing drawn or built without display lists (GL calls recorded through
// the dispatch table).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/geometry/bdd_gene_fractal.h"
#include "gol/core/gl_dispatch.h"

namespace {

class Fractal : public ::testing::Test {
protected:
    fractal_state_rec saved = fractal_state;
    qgl::dispatch_table saved_table = qgl::table;
    bdd_menu_services saved_menu = bdd_menu_service;
    void TearDown() override
    {
        fractal_state = saved;
        qgl::table = saved_table;
        bdd_menu_service = saved_menu;
    }
};

struct mountain {
    int triangles = 0;
    int border_vertices = 0;
    float border_height = 0;  // the largest |y| on the border
    float top = 0;
};

// On the base triangle's border: one of its three edges in the xz plane.
bool on_border(const FLOAT32* v)
{
    const float x = v[0], z = v[2];
    const float eps = 1e-5f;
    return std::fabs(z - 1) < eps || std::fabs(z - (-1 - 2 * x)) < eps || std::fabs(z - (-1 + 2 * x)) < eps;
}

void collect(void* user, const FLOAT32 n[3], const FLOAT32 a[3], const FLOAT32 b[3], const FLOAT32 c[3])
{
    mountain& m = *static_cast<mountain*>(user);
    (void)n;
    m.triangles++;
    for (const FLOAT32* v : {a, b, c}) {
        if (on_border(v)) {
            m.border_vertices++;
            m.border_height = std::fmax(m.border_height, std::fabs(v[1]));
        }
        m.top = std::fmax(m.top, v[1]);
    }
}

// Recorded GL: rotations, translations, list calls and list compilations.
std::vector<std::string> calls;
void APIENTRY rec_rotate(GLfloat a, GLfloat x, GLfloat y, GLfloat z)
{
    calls.push_back("rotate " + std::to_string(a) + " " + std::to_string(x) + std::to_string(y) + std::to_string(z));
}
void APIENTRY rec_translate(GLfloat x, GLfloat y, GLfloat z)
{
    calls.push_back("translate " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
}
void APIENTRY rec_call_list(GLuint l)
{
    calls.push_back("call " + std::to_string(l));
}
void APIENTRY rec_new_list(GLuint l, GLenum)
{
    calls.push_back("new " + std::to_string(l));
}
void APIENTRY rec_nothing() {}
void APIENTRY rec_nothing_enum(GLenum) {}
void APIENTRY rec_nothing_scale(GLfloat, GLfloat, GLfloat) {}
void APIENTRY rec_vector(const GLfloat*) {}
void APIENTRY rec_get(GLenum, GLint* v)
{
    *v = 0;
}
GLuint APIENTRY rec_gen_none(GLsizei)
{
    return 0;
}

void record()
{
    calls.clear();
    qgl::table.glRotatef = &rec_rotate;
    qgl::table.glTranslatef = &rec_translate;
    qgl::table.glScalef = &rec_nothing_scale;
    qgl::table.glCallList = &rec_call_list;
    qgl::table.glNewList = &rec_new_list;
    qgl::table.glEndList = &rec_nothing;
    qgl::table.glPushMatrix = &rec_nothing;
    qgl::table.glPopMatrix = &rec_nothing;
    qgl::table.glGetIntegerv = &rec_get;
    qgl::table.glBegin = &rec_nothing_enum;
    qgl::table.glEnd = &rec_nothing;
    qgl::table.glNormal3fv = &rec_vector;
    qgl::table.glVertex3fv = &rec_vector;
    qgl::table.glNormal3f = &rec_nothing_scale;
    qgl::table.glVertex3f = &rec_nothing_scale;
    qgl::table.glMatrixMode = &rec_nothing_enum;
}

// A scene of `level` whose lists start at `list_base`, with `rebuild` as
// the build flag, the GL calls recorded from here on.
void recorded_scene(INT32 list_base, INT32 scene, INT32 level, INT32 rebuild)
{
    fractal_state.list_base = list_base;
    fractal_state.scene = scene;
    fractal_state.level = level;
    fractal_state.rebuild = rebuild;
    record();
}

// Menus made through the module's menu operations.
struct fake_menu {
    bdd_menu_callback callback;
    std::vector<std::pair<std::string, int>> items;
};
std::vector<fake_menu> menus;

}  // namespace

TEST_F(Fractal, MountainTrianglesAndFlatBorder)
{
    EXPECT_NEAR(fractal_mountain_len(), 4.981424f, 1e-5);
    for (int k = 0; k < FRACTAL_TABLE_NB; ++k)
        fractal_state.table[k] = static_cast<float>((k * 37) % 191) / 191.f - 0.5f;
    for (INT32 level = 0; level <= FRACTAL_LEVEL_MAX; ++level) {
        mountain m;
        fractal_mountain_triangles(level, &collect, &m);
        EXPECT_EQ(m.triangles, 1 << (2 * level)) << level;
        EXPECT_GT(m.border_vertices, 0) << level;
        EXPECT_EQ(m.border_height, 0.f) << "level " << level;
        // Up to level 1 every midpoint lies on the border.
        if (level <= 1)
            EXPECT_EQ(m.top, 0.f);
        else
            EXPECT_GT(m.top, 0.f) << level;
    }
}

TEST_F(Fractal, TheSameStartValueBuildsTheSameTree)
{
    fractal_state.tree_start = 1234567;
    recorded_scene(40, FRACTAL_TREE, 3, fractal_state.rebuild);
    fractal_rebuild();
    const std::vector<std::string> first = calls;
    ASSERT_GT(first.size(), 10u);
    EXPECT_EQ(first[0], "new 42");  // the tree list, L + 2
    calls.clear();
    fractal_rebuild();
    EXPECT_EQ(calls, first);
    fractal_state.tree_start = 7654321;
    calls.clear();
    fractal_rebuild();
    EXPECT_NE(calls, first);
    // Level 0: one turned stem with leaves.
    fractal_state.level = 0;
    calls.clear();
    fractal_rebuild();
    int stems = 0;
    for (const std::string& c : calls)
        stems += c == "call 49";
    EXPECT_EQ(stems, 1);
}

TEST_F(Fractal, DrawRebuildsOnlyWhenAsked)
{
    recorded_scene(10, FRACTAL_ISLAND, 1, 1);
    fractal_draw();
    // The mountain, then the island, then the island's list is called.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "new 10");
    EXPECT_EQ(calls.back(), "call 13");
    EXPECT_EQ(fractal_state.rebuild, 0);
    int island_copies = 0;
    for (const std::string& c : calls)
        island_copies += c == "call 10";
    EXPECT_EQ(island_copies, 5);
    calls.clear();
    fractal_draw();
    EXPECT_EQ(calls, std::vector<std::string>{"call 13"});
}

// A new instance's set-up refills the table and the start value: the next
// draw builds the scene again from them instead of calling the old lists.
TEST_F(Fractal, InitBuildsTheSceneAgainAtTheNextDraw)
{
    recorded_scene(10, FRACTAL_TREE, 1, 0);
    fractal_draw();
    EXPECT_EQ(calls, std::vector<std::string>{"call 12"});
    fractal_init();
    calls.clear();
    fractal_draw();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), "new 12");
    EXPECT_EQ(calls.back(), "call 12");
    EXPECT_EQ(fractal_state.rebuild, 0);
}

TEST_F(Fractal, WithoutListsNothingIsBuiltOrDrawn)
{
    fractal_state.list_base = 0;
    fractal_state.rebuild = 1;
    record();
    fractal_draw();
    fractal_rebuild();
    fractal_make_material_lists();
    fractal_make_tree_lists();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(fractal_state.rebuild, 1);
    // A GL that gives no lists: the message, the base stays 0.
    qgl::table.glGenLists = &rec_gen_none;
    print_probe probe;
    fractal_init();
    EXPECT_TRUE(probe.has("glGenLists() didn't generate list"));
    EXPECT_EQ(fractal_state.list_base, 0u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Fractal, MenuPicksLevelSceneAndNewFractal)
{
    menus.clear();
    bdd_menu_service.create = [](bdd_menu_callback cb) {
        menus.push_back({cb, {}});
        return static_cast<int>(menus.size());
    };
    bdd_menu_service.add_item = [](C_PCHAR text, INT32 id) {
        menus.back().items.push_back({text, id});
        return true;
    };
    bdd_menu_service.add_sub_menu = [](C_PCHAR text, int id) {
        menus.back().items.push_back({std::string("sub ") + text, -id});
        return true;
    };
    const int top = fractal_menu_build();
    ASSERT_EQ(top, 3);
    ASSERT_EQ(menus.size(), 3u);
    ASSERT_EQ(menus[0].items.size(), 9u);
    for (int n = 0; n <= 8; ++n) {
        EXPECT_EQ(menus[0].items[n].first, std::to_string(n));
        EXPECT_EQ(menus[0].items[n].second, 100 + n);
    }
    const std::vector<std::pair<std::string, int>> scenes = {{"Mountain", 0}, {"Tree", 1}, {"Island", 2}};
    EXPECT_EQ(menus[1].items, scenes);
    const std::vector<std::pair<std::string, int>> main = {{"sub Level", -1}, {"sub Fractal", -2}, {"New Fractal", 200}};
    EXPECT_EQ(menus[2].items, main);

    fractal_state.rebuild = 0;
    menus[0].callback(106);
    EXPECT_EQ(fractal_state.level, 6);
    EXPECT_EQ(fractal_state.rebuild, 1);
    fractal_state.rebuild = 0;
    menus[1].callback(0);
    EXPECT_EQ(fractal_state.scene, FRACTAL_MOUNTAIN);
    EXPECT_EQ(fractal_state.rebuild, 1);
    // "New Fractal": a new table and start value from the clock.
    fractal_state.rebuild = 0;
    fractal_state.tree_start = -5;
    for (float& t : fractal_state.table)
        t = 9;
    menus[2].callback(199);
    EXPECT_EQ(fractal_state.rebuild, 0);
    menus[2].callback(200);
    EXPECT_EQ(fractal_state.rebuild, 1);
    EXPECT_GT(fractal_state.tree_start, 0);
    for (float t : fractal_state.table) {
        EXPECT_GE(t, -0.5f);
        EXPECT_LE(t, 0.5f);
    }
    // Without the menu operations there is no menu.
    bdd_menu_service = bdd_menu_services();
    EXPECT_EQ(fractal_menu_build(), 0);
}

// The cell-drawing module: the cells it stamps into a small tree (circle and
// plane layouts, the sine table's places, the levels it goes down, the frame
// number), the alpha ramp, the labels, its table, and the process-wide
// pointers it sets and leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bdd/gl/gl_modules.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "draw/sin_table.h"
#include "files/pref/pref.h"
#include "object/connex.h"
#include "object/object_model_fixture.h"
#include "object/obj_ui.h"
#include "object/root.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

INT32 frame_seen = 42;

class CellDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        saved_frame = connex_frame_current;
        connex_frame_current = [] { return frame_seen; };
    }
    void TearDown() override
    {
        for (c_obj_ui* child : children) {
            parent->remove_branch(child);
            delete child;
        }
        delete parent;
        connex_frame_current = saved_frame;
        object_model_stop();
    }
    // A parent with n children, every cell stamped with frame -1.
    void make_tree(INT32 n)
    {
        parent = new c_node_ui();
        for (INT32 i = 0; i < n; ++i) {
            c_obj_ui* child = new c_node_ui();
            parent->add_branch(child);
            children.push_back(child);
        }
        const FLOAT32 zero[3] = {0, 0, 0};
        parent->set_cell(zero, 0, -1);
        for (c_obj_ui* child : children)
            child->set_cell(zero, 0, -1);
    }
    void draw(c_bdd_cell_draw& m)
    {
        m.obj_begin_id = parent->_id & OBJ_INDEX_MASK;
        m.update();
        m.draw();
    }
    c_obj_ui* parent = nullptr;
    std::vector<c_obj_ui*> children;
    INT32 (*saved_frame)() = nullptr;
};

}  // namespace

TEST_F(CellDraw, DefaultsPutChildrenOnACircle)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    make_tree(4);
    c_bdd_cell_draw m;
    m.connexion_draw = false;
    draw(m);
    EXPECT_EQ(parent->_cell.frame, 42);
    EXPECT_FLOAT_EQ(parent->_cell.size, 0.5f);
    for (INT32 k = 0; k < 4; ++k) {
        const c_cell& c = children[(size_t)k]->_cell;
        EXPECT_EQ(c.frame, 42) << k;
        EXPECT_NEAR(c.pos[0], 0.25 * std::cos(2 * M_PI * k / 4), 1e-6) << k;
        EXPECT_NEAR(c.pos[1], 0.25 * std::sin(2 * M_PI * k / 4), 1e-6) << k;
        EXPECT_FLOAT_EQ(c.pos[2], -0.5f) << k;
        EXPECT_NEAR(c.size, 0.5 * M_PI / 4, 1e-6) << k;
    }
}

// The places on the circle are read from the sine table (a turn in 262144
// steps), as every other circle of the drawing layer is.
TEST_F(CellDraw, CirclePlacesComeFromTheSineTable)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const INT32 n = 7;
    make_tree(n);
    c_bdd_cell_draw m;
    m.connexion_draw = false;
    m.level_nb = 2;
    draw(m);
    const FLOAT32 r = 0.25f;
    bool rounded = false;
    for (INT32 k = 0; k < n; ++k) {
        const double a = static_cast<double>(k) / n;
        const c_cell& c = children[(size_t)k]->_cell;
        EXPECT_EQ(c.pos[0], r * cos_turn(a)) << k;
        EXPECT_EQ(c.pos[1], r * sin_turn(a)) << k;
        rounded = rounded || r * cos_turn(a) != r * static_cast<FLOAT32>(std::cos(2 * M_PI * a));
    }
    EXPECT_TRUE(rounded) << "some angle the table rounds";
}

TEST_F(CellDraw, OneLevelDrawsTheTopCellOnly)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    make_tree(3);
    c_bdd_cell_draw m;
    m.level_nb = 1;
    draw(m);
    EXPECT_EQ(parent->_cell.frame, 42);
    for (c_obj_ui* child : children)
        EXPECT_EQ(child->_cell.frame, -1);
}

TEST_F(CellDraw, FiveChildrenOnAPlaneMakeThreeColumnsAndTwoRows)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    make_tree(5);
    c_bdd_cell_draw m;
    m.distribution = c_bdd_cell_draw::DIST_PLANE;
    m.level_nb = 2;
    draw(m);
    const FLOAT32 r = 0.25f;
    for (INT32 k = 0; k < 5; ++k) {
        const c_cell& c = children[(size_t)k]->_cell;
        const INT32 column = k % 3, row = k / 3;
        EXPECT_NEAR(c.pos[0], r * (2 * (column + 0.5) / 3 - 1), 1e-6) << k;
        EXPECT_NEAR(c.pos[1], -r * (2 * (row + 0.5) / 2 - 1), 1e-6) << k;
        EXPECT_NEAR(c.size, 0.5 / 3, 1e-6) << k;
    }
}

TEST_F(CellDraw, OneChildSitsStraightBelow)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const struct {
        INT32 distribution;
        double size;
    } rows[] = {{c_bdd_cell_draw::DIST_CIRCLE, 0.5 * M_PI}, {c_bdd_cell_draw::DIST_PLANE, 0.5}};
    make_tree(1);
    for (const auto& r : rows) {
        c_bdd_cell_draw m;
        m.distribution = r.distribution;
        draw(m);
        const c_cell& c = children[0]->_cell;
        EXPECT_FLOAT_EQ(c.pos[0], 0) << r.distribution;
        EXPECT_FLOAT_EQ(c.pos[1], 0) << r.distribution;
        EXPECT_NEAR(c.size, r.size, 1e-6) << r.distribution;
    }
}

// The cells, labels, lines and connections are coloured through the GL
// layer's colour shadow: after the module has drawn, GL's current colour is
// the one the shadow holds, so a later module's colour is not skipped.
TEST_F(CellDraw, GlColourAndItsShadowAgreeAfterTheDraw)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    make_tree(2);
    c_bdd_cell_draw m;
    m.obj_colour.green = m.obj_colour.blue = 0;  // red cells
    m.text_colour.red = 0;
    m.branch_colour.blue = 0;
    m.root_draw = true;
    const FLOAT32 before[4] = {0.2f, 0.3f, 0.4f, 1};
    GOL::color_shadow[0] = -1;  // the next colour is sent
    GOL::set_color(before[0], before[1], before[2], before[3]);
    draw(m);
    FLOAT32 gl_colour[4] = {0, 0, 0, 0};
    qgl::glGetFloatv(GL_CURRENT_COLOR, gl_colour);
    for (INT32 k = 0; k < 4; ++k)
        EXPECT_NEAR(gl_colour[k], GOL::color_shadow[k], 1e-6) << k;
    EXPECT_NEAR(gl_colour[1], 0, 1e-6) << "the last cell drawn is red";
}

// The label: "(index) " and the symbolic name, else the name the object
// has (even an emptied one), else its class label.
TEST_F(CellDraw, LabelsNameTheObject)
{
    make_tree(4);
    children[0]->_name_symbo.set("sym");
    children[0]->_name.set("plain");
    children[1]->_name.set("plain");
    children[2]->_name.set("gone");
    children[2]->_name.set("");
    ASSERT_EQ(children[3]->_name.data, nullptr);
    const std::string want[] = {"sym", "plain", "", children[3]->get_class_label()};
    for (size_t k = 0; k < 4; ++k) {
        const std::string index = "(" + std::to_string(children[k]->_id & OBJ_INDEX_MASK) + ") ";
        EXPECT_EQ(c_bdd_cell_draw::cell_label(children[k]), index + want[k]) << k;
    }
}

TEST_F(CellDraw, FourLevelsFadeByQuarters)
{
    c_bdd_cell_draw m;
    m.level_nb = 4;
    m.alpha_begin = 0;
    m.alpha_end = 1;
    const FLOAT32 want[] = {0, 0.25f, 0.5f, 0.75f};
    for (INT32 d = 4; d >= 1; --d)
        EXPECT_FLOAT_EQ(m.fade(d), want[4 - d]) << d;
}

TEST_F(CellDraw, UpdateMakesItCurrentAndItsEndForgetsIt)
{
    {
        c_bdd_cell_draw m;
        EXPECT_EQ(m._params.nb, c_bdd_cell_draw::PARAM_NB);
        m.obj_shape_default = 2;
        m.obj_nb_u = 24;
        m.update();
        EXPECT_EQ(c_bdd_cell_draw::cur, &m);
        EXPECT_EQ(pref_links.cell_draw, &m);
        ASSERT_NE(cell_draw_shape_current, nullptr);
        EXPECT_EQ(cell_draw_shape_current->mode, 2);
        EXPECT_EQ(cell_draw_shape_current->point_count, 24);
        EXPECT_EQ(m.root, obj_table_get(1));
    }
    EXPECT_EQ(c_bdd_cell_draw::cur, nullptr);
    EXPECT_EQ(pref_links.cell_draw, nullptr);
    EXPECT_EQ(cell_draw_shape_current, nullptr);
}

// The branch found at the update is deleted before the draw: the module
// reads none and draws nothing, instead of placing the freed cells.
TEST_F(CellDraw, ABranchDeletedAfterTheUpdateIsNotDrawn)
{
    make_tree(2);
    c_bdd_cell_draw m;
    m.obj_begin_id = parent->_id & OBJ_INDEX_MASK;
    m.update();
    ASSERT_EQ(static_cast<c_obj_ui*>(m.root), parent);
    for (c_obj_ui* child : children) {
        parent->remove_branch(child);
        delete child;
    }
    children.clear();
    delete parent;
    parent = nullptr;
    ASSERT_EQ(static_cast<c_obj_ui*>(m.root), nullptr);
    m.draw();
}

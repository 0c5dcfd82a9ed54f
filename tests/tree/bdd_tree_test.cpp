// The tree module with the tree plugged as the program plugs it: its class
// row and table, the trees its parameters build (node counts, the seeded
// positions, the same tree after other builds, the model node's axis, the
// refused giant), the point copy, and its two drawings read back in
// feedback mode (the levels left out, the multiple's counters).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/print_probe.h"
#include "bdd/curve/bdd_tree.h"
#include "draw/feedback_capture.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "object/factory.h"
#include "object/obj.h"
#include "render/node_model.h"
#include "tree/tree_fixture.h"
// After the tree headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

using namespace tree_test;

namespace {

using point = std::array<FLOAT32, 3>;

class TreeModule : public tree_fixture {
protected:
    void SetUp() override
    {
        tree_fixture::SetUp();
        tree = c_obj_ui::obj_new<c_bdd_tree>(nullptr);
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override
    {
        delete tree;
        tree_fixture::TearDown();
        GOL::state_cache = GOL::state_cache_rec();
    }
    // Every node, depth first.
    std::vector<point> nodes()
    {
        std::vector<point> out(static_cast<size_t>(tree->get_point_nb()));
        EXPECT_TRUE(tree->copy_points(out.empty() ? nullptr : out[0].data(), static_cast<INT32>(out.size())));
        return out;
    }
    c_param* row(const char* name) { return tree->_params.get_param_by_name(name); }
    c_bdd_tree* tree = nullptr;
};

// Children of a node in the built tree.
INT32 children(const c_node* n)
{
    return n->get_nb_child();
}

}  // namespace

TEST_F(TreeModule, ClassRowAndTable)
{
    c_factory_base* f = c_factory_base::get_factory_by_name("bdd_tree");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f, c_bdd_tree::get_factory());
    EXPECT_STREQ(f->label.c_str(), "Tree");
    EXPECT_EQ(c_factory_base::get_factory_by_short_name("bdd_tree"), f);
    ASSERT_NE(f->super, nullptr);
    EXPECT_STREQ(f->super->class_name.c_str(), "bdd_multiple");
    ASSERT_NE(f->get_property("sub_menu"), nullptr);
    EXPECT_STREQ(f->get_property("sub_menu"), "qvkTest");

    EXPECT_EQ(tree->_params.nb, c_bdd_tree::PARAM_NB);
    const struct {
        const char* name;
        UINT32 type;
        FLOAT32 ina, min, max;
        bool locked;
    } rows[] = {
        {"origin_x", param_type::Fp32, 0, -3.4028234663852886e+38f, 3.4028234663852886e+38f, false},
        {"node_nb", param_type::Int32, 0, -2147483648.f, 2147483520.f, true},
        {"node_free_count", param_type::Int32, 0, -2147483648.f, 2147483520.f, true},
        {"tree_level", param_type::Int32, 2, 0, 4096, false},
        {"tree_seed", param_type::Int32, 42, 0, 2147483520.f, false},
        {"tree_branch_nb", param_type::Int32, 2, 0, 2147483520.f, false},
        {"tree_branch_nb_extra", param_type::Fp32, 0, 0, 3.4028234663852886e+38f, false},
        {"tree_level_factor", param_type::Fp32, 0.5f, 0, 3.4028234663852886e+38f, false},
        {"tree_branch_size_axe", param_type::Fp32, 1, -3.4028234663852886e+38f, 3.4028234663852886e+38f, false},
        {"draw_level_end_skip", param_type::Int32, 0, 0, 4096, false},
    };
    for (const auto& r : rows) {
        c_param* p = row(r.name);
        ASSERT_NE(p, nullptr) << r.name;
        EXPECT_EQ(p->get_type(), r.type) << r.name;
        EXPECT_EQ(p->data->ina, r.ina) << r.name;
        EXPECT_EQ(p->data->min, r.min) << r.name;
        EXPECT_EQ(p->data->max, r.max) << r.name;
        EXPECT_EQ(p->is_locked(), r.locked) << r.name;
    }
    // The group title closes on the size factor, and is never saved.
    c_param* title = row("tree...");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_type(), static_cast<UINT32>(param_type::Group_closed));
    EXPECT_EQ(title->get_group_size(), 19);
    EXPECT_FALSE(title->is_saved());
    EXPECT_EQ(row("tree_branch_size_factor")->get_id(), title->get_id() + 19);
    EXPECT_EQ(row("node_free_count")->value, &c_node::pool_nb);
    EXPECT_EQ(row("node_nb")->value, &tree->node_nb);
}

TEST_F(TreeModule, DefaultsGiveTheSeededThreeNodes)
{
    EXPECT_EQ(tree->get_point_nb(), 0) << "nothing before the first update";
    tree->update();
    EXPECT_EQ(tree->node_nb, 3);
    EXPECT_EQ(row("node_nb")->get_value_as_int32(), 3);
    const std::vector<point> n = nodes();
    ASSERT_EQ(n.size(), 3u);
    const point expected[] = {{0, 0, 0}, {-0.45608f, -0.11051f, 0.14912f}, {-0.45505f, -0.02412f, -0.10117f}};
    for (size_t i = 0; i < 3; i++)
        for (size_t k = 0; k < 3; k++)
            EXPECT_NEAR(n[i][k], expected[i][k], 2e-5) << "node " << i << " axis " << k;
    // n = 1 writes the root only; n <= 0 writes nothing; both answer true.
    FLOAT32 one[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(tree->copy_points(one, 1));
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[3], 9);
    EXPECT_TRUE(tree->copy_points(one, 0));
    EXPECT_EQ(one[3], 9);
    // Without a change nothing is rebuilt; the trigger rebuilds the same tree.
    const INT32 pooled = c_node::pool_nb;
    tree->update();
    EXPECT_EQ(c_node::pool_nb, pooled);
    tree->tree_generate_trig = true;
    tree->update();
    EXPECT_FALSE(tree->tree_generate_trig);
    EXPECT_EQ(nodes(), n);
    // A loaded tree is rebuilt at the next update even when saved off.
    tree->load_do_after("");
    EXPECT_TRUE(tree->tree_generate_trig);
    tree->update();
    EXPECT_FALSE(tree->tree_generate_trig);
}

TEST_F(TreeModule, NodeCountsFollowLevelsBranchesAndTrunk)
{
    const struct {
        INT32 level, branches;
        bool trunk;
        INT32 nodes;
    } cases[] = {
        {3, 2, false, 7}, {3, 2, true, 8}, {0, 2, false, 3}, {1, 2, false, 3}, {2, 2, true, 4},
        {4, 3, false, 1 + 3 + 9 + 27}, {3, 0, false, 1}, {3, 0, true, 2},
    };
    for (const auto& c : cases) {
        tree->tree_level = c.level;
        tree->tree_branch_nb = c.branches;
        tree->tree_trunk = c.trunk;
        tree->update();
        EXPECT_EQ(tree->node_nb, c.nodes) << c.level << " levels, " << c.branches << " branches";
        EXPECT_EQ(static_cast<INT32>(nodes().size()), c.nodes);
    }
    // The trunk node sits at root + trunk move, the branches grow from it.
    tree->tree_level = 2;
    tree->tree_branch_nb = 2;
    tree->tree_trunk = true;
    tree->tree_trunk_move[1] = 3;
    tree->update();
    ASSERT_EQ(children(&tree->root), 1);
    EXPECT_EQ(tree->root.get_child(0)->pos[1], 3);
    EXPECT_EQ(children(tree->root.get_child(0)), 2);
    // Extra branches: between tree_branch_nb and tree_branch_nb + 2 each.
    tree->tree_trunk = false;
    tree->tree_level = 3;
    tree->tree_branch_nb_extra = 1.5f;
    tree->update();
    std::vector<const c_node*> inner = {&tree->root};
    for (INT32 i = 0; i < children(&tree->root); i++)
        inner.push_back(tree->root.get_child(i));
    for (const c_node* n : inner) {
        EXPECT_GE(children(n), 2);
        EXPECT_LE(children(n), 4);
    }
}

TEST_F(TreeModule, SameParametersSameTreeAfterOtherBuilds)
{
    tree->tree_level = 4;
    tree->tree_branch_nb_extra = 0.7f;
    tree->update();
    const std::vector<point> first = nodes();
    c_bdd_tree* other = c_obj_ui::obj_new<c_bdd_tree>(nullptr);
    ASSERT_NE(other, nullptr);
    other->tree_seed = 7;
    other->tree_level = 5;
    other->update();
    EXPECT_NE(other->node_nb, 0);
    tree->tree_seed = 8;
    tree->update();
    EXPECT_NE(nodes(), first);
    delete other;
    tree->tree_seed = 42;
    tree->update();
    EXPECT_EQ(nodes(), first);
}

TEST_F(TreeModule, TheModelAxisTurnsTheSpread)
{
    c_model* model = c_obj_ui::obj_new<c_model>(nullptr);
    ASSERT_NE(model, nullptr);
    model->axe_object = 2;
    model->update();
    tree->tree_level = 3;
    tree->tree_branch_size[2] = 0;  // no spread along the axis
    tree->update();
    for (const point& p : nodes())
        EXPECT_EQ(p[2], 0) << "Z axis: spread in X and Y";
    const INT32 spread_x = std::abs(nodes()[1][0]) > 0.001f;
    EXPECT_TRUE(spread_x);
    model->axe_object = 0;
    model->update();
    tree->update();  // rebuilt: the size vector changed with the axis
    const std::vector<point> turned = nodes();
    ASSERT_EQ(turned.size(), 7u);
    for (const point& p : turned)
        EXPECT_EQ(p[0], 0) << "X axis: spread in Y and Z";
    EXPECT_GT(std::abs(turned[1][2]), 0.001f);
    delete model;
}

TEST_F(TreeModule, AGiantTreeIsRefusedAndTheTreeStays)
{
    tree->update();
    const std::vector<point> before = nodes();
    print_probe probe;
    tree->tree_level = 21;  // 2 + 4 + ... + 2^20 branches
    tree->update();
    tree->tree_seed = 5;
    tree->update();
    EXPECT_EQ(probe.count("c_bdd_tree::build() a tree of more than 1000000 nodes"), 1);
    EXPECT_EQ(tree->node_nb, 3);
    EXPECT_EQ(nodes(), before);
    // A tree within the limit is built again: 2^11 - 1 nodes.
    tree->tree_level = 11;
    tree->update();
    EXPECT_EQ(tree->node_nb, (1 << 11) - 1);
}

TEST_F(TreeModule, DrawingsLeaveOutLevelsAndTheMultipleCountsEveryBranch)
{
    gl_test_context ctx;
    // The program's GL start enables the vertex array; both ways of sending.
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    const bool saved_arrays = GOL::vertex_call_avoid;
    tree->tree_level = 3;  // 2 root branches, 4 below them
    tree->update();
    auto lines = [&] {
        INT32 n = 0;
        for (const fb_prim& p : feedback_capture([&] { tree->draw_single(); }))
            n += p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN;
        return n;
    };
    const struct {
        INT32 begin, end, lines;
    } cases[] = {{0, 0, 6}, {1, 0, 4}, {0, 2, 6}, {0, 3, 2}, {2, 0, 0}};
    for (bool arrays : {true, false}) {
        GOL::vertex_call_avoid = arrays;
        for (const auto& c : cases) {
            tree->draw_level_begin_skip = c.begin;
            tree->draw_level_end_skip = c.end;
            EXPECT_EQ(lines(), c.lines) << "skip " << c.begin << " / " << c.end << (arrays ? ", arrays" : "");
        }
    }
    GOL::vertex_call_avoid = saved_arrays;
    // A segment runs from the parent to the child.
    tree->draw_level_begin_skip = 0;
    tree->draw_level_end_skip = 0;
    tree->tree_level = 2;
    tree->update();
    const std::vector<fb_prim> segments = feedback_capture([&] { tree->draw_single(); });
    ASSERT_EQ(segments.size(), 2u);
    const std::vector<point> n = nodes();
    EXPECT_NEAR(segments[0].v[0].x, n[0][0], 0.01f);
    EXPECT_NEAR(segments[0].v[1].x, n[1][0], 0.01f);

    // Through the multiple node: one instance per branch at its start
    // point; left out or not, every branch advances the counters.
    c_multiple* multiple = c_obj_ui::obj_new<c_multiple>(nullptr);
    ASSERT_NE(multiple, nullptr);
    multiple->render = 1;  // Multiple
    multiple->update();
    tree->tree_level = 3;
    tree->update();
    INT32 faces_of[2] = {0, 0};
    for (INT32 skip : {0, 1}) {
        tree->draw_level_begin_skip = skip;
        multiple->index = multiple->index_u = 0;
        INT32 faces = 0;
        for (const fb_prim& p : feedback_capture([&] { tree->draw(); }))
            faces += p.token == GL_POLYGON_TOKEN;
        EXPECT_EQ(multiple->index, 6) << "skip " << skip;
        EXPECT_EQ(multiple->index_u, 6) << "skip " << skip;
        EXPECT_EQ(multiple->nb_u, 7);
        EXPECT_EQ(multiple->nb, 6);
        faces_of[skip] = faces;
    }
    // One instance a branch: the root's two branches left out draw 4 of 6.
    EXPECT_GT(faces_of[0], 0);
    EXPECT_EQ(faces_of[1] * 6, faces_of[0] * 4);
    delete multiple;
}

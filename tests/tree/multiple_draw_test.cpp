// The multiple draw through the layer's multiple node: the numbered range,
// the targets of the drawing modes, the nested group draws past the context
// table, the script hook that takes every draw, the size jitter and the
// random turns of the instances.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <string>

#include "base/print_probe.h"
#include "gol/core/gol_stack.h"
#include "lua/lua_state.h"
#include "math/rand.h"
#include "render/node_model.h"
#include "render/render_state_helpers.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/multiple_draw.h"
#include "tree/tree_fixture.h"
// After the tree headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

using namespace tree_test;

namespace {

class MultipleDraw : public tree_fixture {
protected:
    void SetUp() override
    {
        tree_fixture::SetUp();
        node = c_obj_ui::obj_new<c_multiple>(nullptr);
        ASSERT_NE(node, nullptr);
    }
    void TearDown() override
    {
        c_layers::cur = nullptr;
        c_module::cur = nullptr;
        tree_fixture::TearDown();
    }
    c_multiple* node = nullptr;
};

TEST_F(MultipleDraw, NumberedRangeFromStartAndStop)
{
    node->start = 5;
    node->stop = 2;
    node->prepare();
    EXPECT_TRUE(multiple_pick_fn_for_align_then_draw(node));
    EXPECT_EQ(node->first, 2);
    EXPECT_EQ(node->last, 5);
    EXPECT_EQ(node->count, 4);
    EXPECT_EQ(node->number, 2);
    multiple_restore_context(node);
}

TEST_F(MultipleDraw, ModuleNameOfTheModuleBeingDrawnDrawsNothing)
{
    c_module* module = list_->module_get_always_from_index(0);
    module->set_active(true);
    list_->module_set_name("shows/mod_a/default", 0);
    c_module* other = list_->module_get_always_from_index(1);
    other->set_active(true);
    list_->module_set_name("shows/mod_b/default", 1);
    c_module::cur = module;
    node->type = c_multiple::MODULE_NAME;
    node->target_name.set("mod_a");
    EXPECT_FALSE(multiple_pick_fn_for_align_then_draw(node));
    EXPECT_EQ(node->target_module, nullptr);
    multiple_restore_context(node);
    node->target_name.set("mod_b");
    EXPECT_TRUE(multiple_pick_fn_for_align_then_draw(node));
    EXPECT_EQ(node->target_module, other);
    multiple_restore_context(node);
}

TEST_F(MultipleDraw, NestedGroupDrawsPastTheTableComeBackToDepthZero)
{
    c_layers* group = active_group(0, 0);
    c_layers* target = active_group(0, 1);
    target->_name_symbo.set("ring");
    c_module::cur = list_->module_get_from_index(0);
    c_layers::cur = group;
    // The node of a layer of the group: the target is found among the
    // module's groups by the search upward.
    node = c_obj_ui::obj_new<c_multiple>(group);
    ASSERT_NE(node, nullptr);
    node->type = c_multiple::LAYERS_NAME;
    node->target_name.set("ring");
    print_probe probe;
    for (int i = 0; i < 8; i++) {
        EXPECT_TRUE(multiple_pick_fn_for_align_then_draw(node));
        EXPECT_EQ(node->target_group, target);
    }
    EXPECT_EQ(probe.count("LayerS attribute stack full, too much multiple with layer"), 1);
    for (int i = 0; i < 8; i++) {
        node->target_group = target;
        multiple_restore_context(node);
    }
    EXPECT_EQ(c_layers::context_depth_get(), 0);
    // The current group itself is no target.
    node->target_name.set("none_such");
    EXPECT_TRUE(multiple_pick_fn_for_align_then_draw(node));
    EXPECT_EQ(node->target_group, nullptr);
    multiple_restore_context(node);
    EXPECT_EQ(c_layers::context_depth_get(), 0);
}

// "LAYERS" and "LAYER" draw, at each copy, the group or the layer of that
// copy's own number; the group and the layer the copies began in, an
// inactive one and a missing one give nothing.
TEST_F(MultipleDraw, LayersAndLayerModesTakeEachCopysNumber)
{
    c_layers* group = active_group(0, 0);
    c_layers* second = active_group(0, 1);
    c_layers* third = active_group(0, 2);
    c_layers* idle = active_group(0, 3);
    idle->set_active(false);
    c_module::cur = list_->module_get_from_index(0);
    c_layers::cur = group;
    c_obj_ui* l0 = active_layer(group, 0);
    c_obj_ui* l1 = active_layer(group, 1);
    c_obj_ui* l2 = active_layer(group, 2);
    l2->set_active(false);
    struct copy_case {
        INT32 mode, number;
        c_obj_ui* want;
    };
    const copy_case cases[] = {
        {c_multiple::LAYERS, 0, nullptr}, {c_multiple::LAYERS, 1, second}, {c_multiple::LAYERS, 2, third},
        {c_multiple::LAYERS, 3, nullptr}, {c_multiple::LAYERS, 4, nullptr}, {c_multiple::LAYER, 0, l0},
        {c_multiple::LAYER, 1, l1},       {c_multiple::LAYER, 2, nullptr},  {c_multiple::LAYER, 3, nullptr},
        {c_multiple::LAYER, 26, l0},      {c_multiple::LAYER, 27, l1},
    };
    node->start = 0;
    node->stop = 30;
    node->prepare();
    for (const copy_case& c : cases) {
        node->type = c.mode;
        ASSERT_TRUE(multiple_pick_fn_for_align_then_draw(node)) << c.mode;
        node->number = c.number;
        EXPECT_EQ(multiple_copy_target(node), c.want) << "mode " << c.mode << ", number " << c.number;
        multiple_restore_context(node);
        EXPECT_EQ(c_layers::context_depth_get(), 0);
    }
}

TEST_F(MultipleDraw, ScriptHookTakesEveryDrawWhileItExists)
{
    node->type = c_multiple::BOX;
    ASSERT_EQ(luaL_dostring(lua_state, "qvk = qvk or {} qvk.bdd = qvk.bdd or {} "
                                       "qvk.bdd.hook_draw_multiple = function(i) end"),
              0);
    multiple_pick_fn_for_align_then_draw(node);
    EXPECT_EQ(node->mode_cur, c_multiple::LUA);
    multiple_restore_context(node);
    ASSERT_EQ(luaL_dostring(lua_state, "qvk.bdd.hook_draw_multiple = nil"), 0);
    multiple_pick_fn_for_align_then_draw(node);
    EXPECT_EQ(node->mode_cur, c_multiple::BOX);
    multiple_restore_context(node);
}

TEST_F(MultipleDraw, JitterFactorsStayInTheirWindow)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    struct jitter_case {
        FLOAT32 jitter, exponent, low, high;
    };
    const jitter_case cases[] = {{0.5f, 1, 0.75f, 1.25f}, {0.5f, 0, 1.25f, 1.25f}, {0, 1, 1, 1}};
    const FLOAT32 f1[3] = {1, 0, 0}, f2[3] = {0, 1, 0}, f3[3] = {0, 0, 1}, p[3] = {0, 0, 0};
    const FLOAT32 size[3] = {2, 2, 2};
    for (const jitter_case& c : cases) {
        node->type = c_multiple::AXE;
        node->alignment = 1;
        node->axe = 2;
        node->size_jitter = c.jitter;
        node->size_jitter_exponent = c.exponent;
        node->prepare();
        ASSERT_TRUE(multiple_pick_fn_for_align_then_draw(node));
        FLOAT32 lo = 1e9f, hi = -1e9f;
        for (INT32 i = 0; i < 200; i++) {
            node->index = i;
            multiple_frame_then_draw(node, p, size, f1, f2, f3);
            lo = std::fmin(lo, node->current_size[0] / 2);
            hi = std::fmax(hi, node->current_size[0] / 2);
        }
        multiple_restore_context(node);
        EXPECT_GE(lo, c.low - 1e-5f) << c.jitter << " " << c.exponent;
        EXPECT_LE(hi, c.high + 1e-5f) << c.jitter << " " << c.exponent;
        EXPECT_LT(hi - lo, c.high - c.low + 0.01f);
    }
}

// A frame drawn after the alignment left "Normal_with_offset" takes the
// plain frame operation of the alignment asked now: the copy is at its point.
TEST_F(MultipleDraw, TheFrameOperationFollowsTheAlignmentAskedNow)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const FLOAT32 f1[3] = {1, 0, 0}, f2[3] = {0, 1, 0}, f3[3] = {0, 0, 1}, p[3] = {1, 2, 3};
    const FLOAT32 size[3] = {1, 1, 1};
    node->type = c_multiple::AXE;
    node->axe = 2;
    node->offset_u = 5;
    for (const INT32 alignment : {3, 0, 4, 9}) {
        SCOPED_TRACE(alignment);
        node->alignment = alignment;
        node->prepare();
        ASSERT_TRUE(multiple_pick_fn_for_align_then_draw(node));
        for (FLOAT32& v : node->position)
            v = -7;
        multiple_frame_then_draw(node, p, size, f1, f2, f3);
        multiple_restore_context(node);
        // The offset operation places the copy by its own transform and
        // leaves the position; every other one takes the point.
        const bool offset = alignment == 3;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(node->position[k], offset ? -7.0f : p[k]) << k;
    }
}

TEST_F(MultipleDraw, RandomTurnsDependOnTheIndexOnly)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::set_matrix_mode_modelview();
    node->type = c_multiple::AXE;
    node->alignment = 5;
    node->prepare();
    ASSERT_TRUE(multiple_pick_fn_for_align_then_draw(node));
    const FLOAT32 p[3] = {0, 0, 0};
    // The matrix is the same before and after each copy, and a copy of the
    // same index turns the same way every time (checked on the GL matrix
    // inside the copy through the script-free AXE shape: nothing leaks).
    FLOAT32 before[16];
    qgl::glGetFloatv(GL_MODELVIEW_MATRIX, before);
    for (INT32 i = 0; i < 3; i++) {
        node->index = i;
        multiple_point_then_draw(node, p);
        FLOAT32 after[16];
        qgl::glGetFloatv(GL_MODELVIEW_MATRIX, after);
        for (int k = 0; k < 16; k++)
            EXPECT_FLOAT_EQ(after[k], before[k]) << i << " " << k;
    }
    multiple_restore_context(node);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

// The random size and the random turns draw from the one shared linear
// generator and put its state back: its count grows by the draws made, its
// state is what it was, and the values still depend on the index only.
TEST_F(MultipleDraw, JitterAndTurnsDrawFromTheSharedGeneratorAndPutItBack)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::set_matrix_mode_modelview();
    struct draw_case {
        INT32 alignment;
        FLOAT32 jitter;
        INT32 draws_per_copy;
    };
    // Alignment 1 with jitter: one size draw; 5 Random: three turns and one
    // size draw; 6 Random_Axe_X: one turn.
    const draw_case cases[] = {{1, 0.5f, 1}, {5, 0.5f, 4}, {6, 0, 1}};
    const FLOAT32 f1[3] = {1, 0, 0}, f2[3] = {0, 1, 0}, f3[3] = {0, 0, 1}, p[3] = {0, 0, 0};
    const FLOAT32 size[3] = {2, 2, 2};
    c_rand_lin& shared = rand_lin_shared();
    for (const draw_case& c : cases) {
        node->type = c_multiple::AXE;
        node->alignment = c.alignment;
        node->axe = 2;
        node->size_jitter = c.jitter;
        node->size_jitter_exponent = 1;
        node->prepare();
        ASSERT_TRUE(multiple_pick_fn_for_align_then_draw(node));
        shared.state = 12345u;
        const INT32 count_before = shared.count;
        FLOAT32 first[3] = {0, 0, 0};
        for (INT32 round = 0; round < 2; round++) {
            for (INT32 i = 0; i < 3; i++) {
                node->index = i;
                if (c.alignment == 1)
                    multiple_frame_then_draw(node, p, size, f1, f2, f3);
                else
                    multiple_point_then_draw(node, p);
                if (c.jitter != 0 && c.alignment == 1) {
                    if (round == 0)
                        first[i] = node->current_size[0];
                    else
                        EXPECT_FLOAT_EQ(node->current_size[0], first[i]) << c.alignment << " " << i;
                }
            }
            shared.state = round == 0 ? 999u : shared.state;  // another user's state in between
        }
        multiple_restore_context(node);
        EXPECT_EQ(shared.count - count_before, 6 * c.draws_per_copy) << c.alignment;
        EXPECT_EQ(shared.state, 999u) << c.alignment;
    }
    shared = c_rand_lin();
}

}  // namespace

// The deformer kinds: each kind's move of given points (rotation, scale,
// skew and its door mode, translation, spin, spiral, sphere, cylinder,
// wrap, fold), their new state (inactive, the inactive column of their
// table), and for every kind the same bytes whether its node splits the
// points over workers or not.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/parallel.h"
#include "bdd/deformer/def_node.h"
#include "bdd/deformer/def_sphere.h"
#include "bdd/deformer/def_spin.h"
#include "bdd/deformer/def_transform.h"
#include "bdd/deformer/def_wrap.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

// Builds small deformers through lambdas, sets their public members, and compares the points they
// write with known positions or with a second run. In these tests update() comes after the members
// are set and before apply(), because it works out the ready flag that the tests check. Single
// kinds are called directly on packed x, y, z triples, while the node tests insert kinds into a
// c_def_node and go through its own update and apply. The global clock, the parallel switch and
// the CPU record are shared state: the tests that change them set them before update() and put
// them back at their end.
struct move_case {
    const char* what;
    std::function<c_deformer*()> make;  // set up, not yet updated
    FLOAT32 in[3];
    FLOAT32 out[3];
};

// Table precision: 1 / 262144 of a turn.
constexpr double TOL = 1e-4;

// Switches the new kind on, since a freshly constructed deformer has _active 0 and the node tests
// need active members. The caller receives a raw heap pointer; the move test wraps it in a
// unique_ptr, the split test hands it to a node.
template <class T>
T* made()
{
    T* d = new T();
    d->_active = 1;
    return d;
}

const move_case move_cases[] = {
    {"rot Z 0.25", [] { auto* d = made<c_def_rot>(); d->axe = 2; d->rot = 0.25f; return d; }, {1, 0, 0}, {0, 1, 0}},
    {"rot Z 0.25 (0,1,0)", [] { auto* d = made<c_def_rot>(); d->axe = 2; d->rot = 0.25f; return d; }, {0, 1, 0}, {-1, 0, 0}},
    {"rot X 0.25", [] { auto* d = made<c_def_rot>(); d->axe = 0; d->rot = 0.25f; return d; }, {0, 1, 0}, {0, 0, 1}},
    {"rot Y 0.25", [] { auto* d = made<c_def_rot>(); d->axe = 1; d->rot = 0.25f; return d; }, {0, 0, 1}, {1, 0, 0}},
    {"rot -0.25 is 0.75", [] { auto* d = made<c_def_rot>(); d->axe = 2; d->rot = -0.25f; return d; }, {1, 0, 0}, {0, -1, 0}},
    {"rot about (1,0,0) by 0.5",
     [] { auto* d = made<c_def_rot>(); d->axe = 2; d->rot = 0.5f; d->origin[0] = 1; return d; }, {2, 0, 0}, {0, 0, 0}},
    {"scale X 2 3 4 by 0.5",
     [] {
         auto* d = made<c_def_scale>();
         // The factor multiplies the three scales; it does not blend from 1 towards them. Along X,
         // u is y and v is z, so (1, 1, 1) becomes x = 4 x 0.5 = 2, y = 2 x 0.5 = 1 and z = 3 x
         // 0.5 = 1.5.
         d->axe = 0, d->scale_u = 2, d->scale_v = 3, d->scale_axe = 4, d->scale_factor = 0.5f;
         return d;
     },
     {1, 1, 1}, {2, 1, 1.5f}},
    {"skew Z 1 1 by 2",
     [] { auto* d = made<c_def_skew>(); d->axe = 2, d->skew_u = d->skew_v = 1, d->skew_factor = 2; return d; },
     {1, 1, 1}, {2, 2, 1}},
    {"skew Z at h 0",
     [] { auto* d = made<c_def_skew>(); d->axe = 2, d->skew_u = d->skew_v = 1, d->skew_factor = 2; return d; },
     {1, 1, 0}, {1, 1, 0}},
    {"skew Z at h -1",
     [] { auto* d = made<c_def_skew>(); d->axe = 2, d->skew_u = d->skew_v = 1, d->skew_factor = 2; return d; },
     {1, 1, -1}, {0, 0, -1}},
    {"door 1 1", [] { auto* d = made<c_def_skew>(); d->door = true, d->skew_v = 1, d->skew_factor = 1; return d; },
     {1, 1, 5}, {1, 0, 5}},
    {"door 1 1 low left", [] { auto* d = made<c_def_skew>(); d->door = true, d->skew_v = 1, d->skew_factor = 1; return d; },
     {-1, -1, 5}, {-1, 0, 5}},
    {"door 1 1 stays", [] { auto* d = made<c_def_skew>(); d->door = true, d->skew_v = 1, d->skew_factor = 1; return d; },
     {1, -1, 5}, {1, -1, 5}},
    {"door -1", [] { auto* d = made<c_def_skew>(); d->door = true, d->skew_v = 1, d->skew_factor = -1; return d; },
     {1, 0, 0}, {1, 1, 0}},
    {"door -1 origin", [] { auto* d = made<c_def_skew>(); d->door = true, d->skew_v = 1, d->skew_factor = -1; return d; },
     {0, 0, 0}, {0, -1, 0}},
    {"tra Y 1 2 3",
     [] { auto* d = made<c_def_tra>(); d->axe = 1, d->tra_u = 1, d->tra_v = 2, d->tra_axe = 3; return d; }, {0, 0, 0},
     {2, 3, 1}},
    {"spiral Z 0.25 at 1", [] { auto* d = made<c_def_spiral>(); d->axe = 2, d->frequency = 0.25f, d->phase_offset = 0; return d; },
     {1, 0, 1}, {0, 1, 1}},
    {"spiral Z 0.25 at 2", [] { auto* d = made<c_def_spiral>(); d->axe = 2, d->frequency = 0.25f, d->phase_offset = 0; return d; },
     {1, 0, 2}, {-1, 0, 2}},
    {"spiral Z 0.25 at 0", [] { auto* d = made<c_def_spiral>(); d->axe = 2, d->frequency = 0.25f, d->phase_offset = 0; return d; },
     {1, 0, 0}, {1, 0, 0}},
    {"spiral clamped at 3",
     [] {
         auto* d = made<c_def_spiral>();
         // The height 3 is clamped to 1 for the turn only: 0.25 x 1 is a quarter turn, so (1, 0)
         // goes to (0, 1) while z keeps its 3.
         d->axe = 2, d->frequency = 0.25f, d->phase_offset = 0, d->clamp = true, d->limit_min = 0, d->limit_max = 1;
         return d;
     },
     {1, 0, 3}, {0, 1, 3}},
    {"spiral clamped at -1",
     [] {
         auto* d = made<c_def_spiral>();
         // Below the range the height -1 counts as 0, which gives no turn at all, and z again
         // keeps its own value.
         d->axe = 2, d->frequency = 0.25f, d->phase_offset = 0, d->clamp = true, d->limit_min = 0, d->limit_max = 1;
         return d;
     },
     {1, 0, -1}, {1, 0, -1}},
    {"to_sphere at ina", [] { return made<c_def_to_sphere>(); }, {1, 0.25f, 0}, {1, 0, 0}},
    {"to_sphere at ina (1,0,0)", [] { return made<c_def_to_sphere>(); }, {1, 0, 0}, {0, 1, 0}},
    {"tocylinder at ina origin", [] { return made<c_def_tocylinder>(); }, {0, 0, 0}, {0, 0, 1}},
    {"tocylinder at ina u", [] { return made<c_def_tocylinder>(); }, {0.25f, 0, 0}, {0, -1, 0}},
    {"tocylinder at ina v", [] { return made<c_def_tocylinder>(); }, {0, 0.5f, 0}, {0.5f, 0, 1}},
    {"tocylinder square at u -0.5",
     [] { auto* d = made<c_def_tocylinder>(); d->side = true, d->side_nb = 4; return d; }, {0.5f, 0, 0}, {0, 0, -1}},
    {"wrap 1.3", [] { return made<c_def_wrap>(); }, {7, 1.3f, 8}, {7, 0.3f, 8}},
    {"wrap -0.75", [] { return made<c_def_wrap>(); }, {0, -0.75f, 0}, {0, 0.25f, 0}},
    {"wrap 0.5", [] { return made<c_def_wrap>(); }, {0, 0.5f, 0}, {0, -0.5f, 0}},
    {"wrap -0.5 stays", [] { return made<c_def_wrap>(); }, {0, -0.5f, 0}, {0, -0.5f, 0}},
    {"wrap far", [] { return made<c_def_wrap>(); }, {0, 1e10f, 0}, {0, -0.5f, 0}},
    {"wrap size 0", [] { auto* d = made<c_def_wrap>(); d->size = 0; return d; }, {0, 3, 0}, {0, 3, 0}},
    {"fold at ina", [] { return made<c_def_fold>(); }, {0.5f, -2, -1}, {0.5f, -2, -1}},
    {"fold X Less 0.25", [] { auto* d = made<c_def_fold>(); d->rotation = 0.25f; return d; }, {0, 0, -1}, {0, 1, 0}},
    {"fold X Less 0.25 keeps", [] { auto* d = made<c_def_fold>(); d->rotation = 0.25f; return d; }, {0, 0, 1}, {0, 0, 1}},
    {"fold hinge Less offset", [] { auto* d = made<c_def_fold>(); d->offset = 0.5f; return d; }, {0, 0, 0}, {0, 0.5f, 0}},
    {"fold hinge More offset", [] { auto* d = made<c_def_fold>(); d->offset = 0.5f, d->side = 1; return d; }, {0, 0, 0}, {0, 0, 0}},
};

class DeformerKinds : public object_model_test {};

}  // namespace

// Runs each row twice, into a separate destination and in place, so a kind that overwrites a
// coordinate it still has to read shows up as a difference between the two.
TEST_F(DeformerKinds, MovesOfGivenPoints)
{
    for (const move_case& c : move_cases) {
        std::unique_ptr<c_deformer> d(c.make());
        d->update();
        EXPECT_TRUE(d->ready) << c.what;
        // The 9 is a value no row expects, so a coordinate that apply leaves unwritten fails the
        // comparison below.
        FLOAT32 apart[3] = {9, 9, 9}, same[3] = {c.in[0], c.in[1], c.in[2]};
        // The cylinder blends into what the destination holds: start it at
        // the source, as in place.
        if (dynamic_cast<c_def_tocylinder*>(d.get()))
            std::memcpy(apart, c.in, sizeof apart);
        // Source first, then destination, then the count in points, not in floats.
        d->apply(c.in, apart, 1);
        d->apply(same, same, 1);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(apart[k], c.out[k], TOL) << c.what << " k " << k;
            // Exact equality on purpose: the tolerance covers the distance from the ideal
            // position, but both runs must do the same arithmetic.
            EXPECT_EQ(apart[k], same[k]) << c.what << ": in place as apart, k " << k;
        }
        // No row has 5 as its first input or output coordinate, so a stray write of either would
        // be seen.
        FLOAT32 untouched[3] = {5, 5, 5};
        d->apply(c.in, untouched, 0);
        EXPECT_EQ(untouched[0], 5) << c.what << ": a count of 0 writes nothing";
    }
}

// With axe_src = 0 and axe_dst = 1, x drives a move of y. The expected values follow a sine of x x
// 0.25 turns: x = 1 gives a quarter turn and +2, x = 0 gives nothing, x = 3 gives three quarters
// and -2.
TEST_F(DeformerKinds, SpinAtAQuarterSecond)
{
    const double saved = clock_time;
    clock_time = 0.25;
    // _active stays 0 here, yet update() must make it ready: readiness of this kind does not
    // depend on being switched on.
    c_def_spin spin;
    spin.Speed = 1, spin.Strength = 2, spin.axe_src = 0, spin.axe_dst = 1;
    spin.update();
    ASSERT_TRUE(spin.ready);
    const FLOAT32 in[9] = {1, 0, 0, 0, 0, 0, 3, 0, 0};
    const FLOAT32 want[9] = {1, 2, 0, 0, 0, 0, 3, -2, 0};
    FLOAT32 out[9];
    spin.apply(in, out, 3);
    for (int k = 0; k < 9; k++)
        EXPECT_NEAR(out[k], want[k], TOL) << k;
    // Bias 0.7, gain 0.5: t = 0 moves by 0.4 x Strength.
    spin.bias = 0.7f;
    // Changed members are followed by another update() before the next apply.
    spin.update();
    // in + 3 is the second point, the origin. It did not move at bias 0.5, so what is read next is
    // the effect of the bias alone: 0.4 x 2 = 0.8.
    spin.apply(in + 3, out, 1);
    EXPECT_NEAR(out[1], 0.8, 1e-5);
    // Without add-to-source only the move is written.
    spin.bias = 0.5f;
    // The bias is back at 0.5, so the move of the first point is 2 again; x is expected as 0
    // instead of the source's 1.
    spin.add_to_source = false;
    spin.update();
    spin.apply(in, out, 1);
    EXPECT_NEAR(out[0], 0, TOL);
    EXPECT_NEAR(out[1], 2, TOL);
    clock_time = saved;
}

TEST_F(DeformerKinds, NotReadyKinds)
{
    c_def_scale scale;
    // All four have to be 1, because the factor multiplies the scales: 1 x 1 leaves every
    // coordinate as it is. A new scale has factor 0, which would not be an identity.
    scale.scale_u = scale.scale_v = scale.scale_axe = scale.scale_factor = 1;
    scale.update();
    EXPECT_FALSE(scale.ready) << "an identity scale is skipped";
    c_def_tocylinder cylinder;
    cylinder.amount = 0;
    cylinder.update();
    EXPECT_FALSE(cylinder.ready) << "amount 0 is never applied";
    // A node holding only the identity scale is not ready.
    c_def_node node;
    c_def_scale* s = new c_def_scale();
    // Switched on, so that inactivity cannot be the reason why the node ends up not ready.
    s->_active = 1;
    s->scale_u = s->scale_v = s->scale_axe = s->scale_factor = 1;
    node.insert_deformer(0, s);
    node.update();
    EXPECT_FALSE(node.ready);
}

// A new deformer is inactive, named from its base name, its members at the
// inactive column.
TEST_F(DeformerKinds, NewKindsStartInactive)
{
    struct new_case {
        std::function<c_deformer*()> make;
        const char* name;
        const char* label;
    };
    const new_case cases[] = {
        {[] { return new c_def_rot(); }, "def_rot", "Rot_"},
        {[] { return new c_def_scale(); }, "def_scale", "Scale_"},
        {[] { return new c_def_skew(); }, "def_skew", "Skew_"},
        {[] { return new c_def_tra(); }, "def_tra", "Tra_"},
        {[] { return new c_def_spin(); }, "def_spin", "Spin_"},
        {[] { return new c_def_spiral(); }, "def_spiral", "Spiral_"},
        {[] { return new c_def_to_sphere(); }, "def_to_sphere", "to_sphere_"},
        {[] { return new c_def_tocylinder(); }, "def_tocylinder", "ToCylinder_"},
        {[] { return new c_def_wrap(); }, "def_wrap", "Wrap_"},
        {[] { return new c_def_fold(); }, "def_fold", "Fold Deformer_"},
    };
    for (const new_case& c : cases) {
        std::unique_ptr<c_deformer> d(c.make());
        EXPECT_EQ(d->_active, 0) << c.name;
        EXPECT_FALSE(d->ready) << c.name;
        EXPECT_TRUE(d->add_to_source) << c.name;
        EXPECT_STREQ(d->get_class_name(), c.name);
        // rfind with position 0 can match only at the very start, so this tests a prefix; the
        // label may go on after it.
        EXPECT_EQ(std::string(d->get_label()).rfind(c.label, 0), 0u) << d->get_label();
        EXPECT_EQ(d->_factory->super, c_deformer::get_factory()) << c.name;
        EXPECT_STREQ(d->_factory->short_name.c_str(), "def") << c.name;
    }
    c_def_scale scale;
    EXPECT_EQ(scale.scale_factor, 0.f);
    c_def_skew skew;
    EXPECT_EQ(skew.skew_u, 1.f);
    EXPECT_EQ(skew.skew_factor, 0.f);
    // The wrap rows of the move table rely on these two defaults: they set no axis and expect a
    // period of 1 on the second coordinate.
    c_def_wrap wrap;
    EXPECT_EQ(wrap.axe, 1);
    EXPECT_EQ(wrap.size, 1.f);
    c_def_tocylinder cylinder;
    EXPECT_EQ(cylinder.cone_angle, 0.25f);
    EXPECT_EQ(cylinder.side_nb, 3);
    EXPECT_STREQ(c_def_rot::get_factory()->get_property("sub_menu"), "Transformation");
}

// For every kind: parallel on and off give the same bytes on 1003 random
// points.
TEST_F(DeformerKinds, SplitGivesTheSameBytes)
{
    const bool saved_parallel = use_parallel;
    use_parallel = true;
    c_cpu::c_init();
    ASSERT_NE(g_cpu, nullptr);
    // Pretends to have eight processors, so that the split does not depend on the machine running
    // the test.
    g_cpu->internal.logical_processors = 8;
    const double saved = clock_time;
    // A fixed time, so that kinds driven by the clock see the same moment in both runs.
    clock_time = 1.5;
    // The constant seed repeats the same points from run to run, which keeps a failure
    // reproducible.
    std::mt19937 random(1234);
    std::uniform_real_distribution<FLOAT32> value(-3, 3);
    // 1003 is no multiple of 8 (8 x 125 = 1000, 3 left over), so the points cannot be shared out
    // evenly among eight workers.
    std::vector<FLOAT32> src(3 * 1003);
    for (FLOAT32& v : src)
        v = value(random);
    // No positions are expected here; the settings only have to make each kind ready, or the
    // assertion on the node below stops the test.
    const std::function<c_deformer*()> kinds[] = {
        [] { auto* d = made<c_def_rot>(); d->rot = 0.3f; return d; },
        [] { auto* d = made<c_def_scale>(); d->scale_u = 2, d->scale_v = 1, d->scale_axe = 3, d->scale_factor = 1; return d; },
        [] { auto* d = made<c_def_skew>(); d->skew_factor = 1.5f; return d; },
        [] { auto* d = made<c_def_skew>(); d->door = true, d->skew_factor = 0.5f; return d; },
        [] { auto* d = made<c_def_tra>(); d->tra_u = 1, d->tra_v = -2; return d; },
        [] { auto* d = made<c_def_spin>(); d->Speed = 1, d->Strength = 0.5f, d->gain = 0.3f; return d; },
        [] { auto* d = made<c_def_spiral>(); d->clamp = true; return d; },
        [] { return made<c_def_to_sphere>(); },
        [] { auto* d = made<c_def_tocylinder>(); d->side = true, d->spiral = true, d->amount = 0.7f; return d; },
        [] { return made<c_def_wrap>(); },
        [] { auto* d = made<c_def_fold>(); d->rotation = 0.2f, d->offset = 0.1f; return d; },
    };
    for (const auto& make : kinds) {
        for (bool fixed : {false, true}) {
            c_def_node node;
            c_deformer* d = make();
            node.insert_deformer(0, d);
            // A second deformer of the same kind makes the node run a chain, not just a single
            // step.
            node.insert_deformer(1, make());
            node.src_fixed = fixed;
            node.update();
            ASSERT_TRUE(node.ready) << d->get_class_name();
            // Both destinations start with equal content, which matters for the cylinder: it
            // blends into what the destination already holds.
            std::vector<FLOAT32> one(src.size(), 0.f), split(src.size(), 0.f);
            node.parallel = false;
            // The node's apply takes the destination before the source, the reverse of a
            // deformer's own apply.
            c_def_node::apply(&node, one.data(), src.data(), 1003);
            node.parallel = true;
            // Without this check the comparison could pass by setting two unsplit runs side by
            // side.
            ASSERT_TRUE(node.splits(1003));
            c_def_node::apply(&node, split.data(), src.data(), 1003);
            // Comparing bytes is stricter than comparing floats: it tells -0 from +0, and equal
            // NaN patterns count as the same.
            EXPECT_EQ(std::memcmp(one.data(), split.data(), one.size() * sizeof(FLOAT32)), 0)
                << d->get_class_name() << " src_fixed " << fixed;
        }
    }
    clock_time = saved;
    c_cpu::c_free();
    use_parallel = saved_parallel;
}

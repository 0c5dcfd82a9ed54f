// The module base: the class branch and the empty module made by the first
// module, the neutral operations, the edited modules; the motion-capture
// channels and the curve editors' numbers; the mouse over the modules that
// intercept and the interface module's toggle; the deformer node's in-effect
// flag and current pointers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "base/repeat_rule_on.h"
#include "bdd/bdd.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/bdd_factory.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/deformer/def_node.h"
#include "bdd/geometry/bdd_gene.h"
#include "bdd/object/bdd_mocap.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gl_counting.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

// Last: the X headers define Bool and None.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// A module drawn as copies, with no behaviour of its own.
class copy_module : public c_bdd_multiple {
public:
    copy_module() : c_bdd_multiple(get_factory()) { param_init_with(nullptr, 0); }
    static c_factory_base* get_factory()
    {
        static c_factory<copy_module> factory("bdd_test_copies", c_bdd_multiple::get_factory(), "Test Copies",
                                              "test_copies", "sub_menu=\"Test\";");
        return &factory;
    }
};

class Bdd : public object_model_test {
protected:
    // The shape generator's class is registered, as the program registers
    // every class at start: its shapes are rows of the class branch.
    void SetUp() override
    {
        object_model_test::SetUp();
        c_bdd_gene::get_factory();
    }
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(Bdd, FirstModuleMakesTheClassBranchAndTheEmptyModuleOnce)
{
    ASSERT_EQ(c_bdd::get_factory()->nb_obj, 0);
    ASSERT_EQ(c_bdd::g.branch, nullptr);
    auto* first = new c_bdd_mocap();
    c_param_class_branch_bdd* branch = c_bdd::g.branch;
    ASSERT_NE(branch, nullptr);
    ASSERT_NE(c_bdd::empty, nullptr);
    EXPECT_STREQ(c_bdd::empty->get_class_name(), "bdd_empty");
    // Class rows name the branch through a stand-in that outlives it.
    ASSERT_NE(param_class_branch_modules, nullptr);
    EXPECT_EQ(param_class_branch_modules->get_nb(), branch->get_nb());
    EXPECT_STREQ(param_class_branch_modules->get_name(8), "Cube");
    EXPECT_EQ(c_bdd::get_factory()->nb_obj, 2);
    c_bdd* empty = c_bdd::empty;
    // A second module makes neither again.
    auto* second = new c_bdd_curve_edit();
    EXPECT_EQ(c_bdd::g.branch, branch);
    EXPECT_EQ(c_bdd::empty, empty);
    EXPECT_EQ(c_bdd::get_factory()->nb_obj, 3);
    // The ordinary modules go; the branch and the empty module stay.
    delete second;
    delete first;
    EXPECT_EQ(c_bdd::g.branch, branch);
    EXPECT_EQ(c_bdd::empty, empty);
    // A deleted current module leaves no pointer; the last module takes
    // the branch with it.
    c_bdd::cur = c_bdd::empty;
    c_bdd::release_base();
    EXPECT_EQ(c_bdd::cur, nullptr);
    EXPECT_EQ(c_bdd::g.branch, nullptr);
    EXPECT_EQ(param_class_branch_modules->get_nb(), 0);
    EXPECT_EQ(param_class_branch_modules->get_name(8), nullptr);
    EXPECT_EQ(c_bdd::get_factory()->nb_obj, 0);
}

TEST_F(Bdd, EmptyModuleUpdateTellsItsObjectThenTheCall)
{
    ASSERT_NE(c_bdd::ensure_base(), nullptr);
    testing::internal::CaptureStdout();
    c_bdd::empty->update();
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t object_at = out.find("in object ");
    const size_t call_at = out.find("c_bdd::update() call with bdd_empty");
    ASSERT_NE(object_at, std::string::npos) << out;
    ASSERT_NE(call_at, std::string::npos) << out;
    EXPECT_LT(object_at, call_at) << out;
    EXPECT_NE(out.find("bdd_empty", object_at), std::string::npos) << out;
}

// A module class that overrides none of the module operations.
struct lacking_module : c_bdd_multiple {
    lacking_module() : c_bdd_multiple(c_bdd_mocap::get_factory()) {}
};

TEST_F(Bdd, OperationsAModuleLacksGiveTheirNeutralResults)
{
    lacking_module module;
    testing::internal::CaptureStdout();
    EXPECT_EQ(module.load_data("anything.txt"), -2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("in object "), std::string::npos) << out;
    EXPECT_NE(out.find("method load_data() not implemented"), std::string::npos) << out;

    testing::internal::CaptureStdout();
    FLOAT32 xyz[3] = {7, 7, 7};
    EXPECT_FALSE(module.get_point(xyz, 3));
    EXPECT_EQ(xyz[0], 0.f);
    EXPECT_EQ(xyz[2], 0.f);
    EXPECT_FALSE(module.set_point(0, xyz));
    EXPECT_EQ(module.get_point_and_id(xyz, 5), 0);
    FLOAT32 many[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(module.copy_points(many, 2));
    EXPECT_EQ(many[0], 9.f);  // nothing written
    FLOAT32 a[3] = {1, 1, 1}, b[3] = {1, 1, 1};
    module.get_segment(a, b, 0);
    EXPECT_EQ(a[1] + b[1], 0.f);
    FLOAT32 v[3] = {4, 4, 4};
    EXPECT_FALSE(module.get_random_point_and_speed(xyz, v, 0.5f));
    EXPECT_EQ(v[0], 0.f);
    FLOAT64 x = 3, y = 3;
    EXPECT_FALSE(module.ui_mouse_down(x, y));
    EXPECT_EQ(x + y, 0.0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("method c_bdd::get_point_pt() not implemented"), std::string::npos) << out;
    EXPECT_NE(out.find("method c_bdd::get_point_nb() not implemented"), std::string::npos) << out;
    EXPECT_NE(out.find("method c_bdd::get_segment() not implemented"), std::string::npos) << out;

    // Without a layer the standard rows are counted, the model and multiple
    // rows attached to nothing.
    EXPECT_EQ(module.get_layer(), nullptr);
    EXPECT_EQ(module.attach_layer_params(), 3);
    EXPECT_EQ(module.attach_name_param(), 1);
}

TEST_F(Bdd, EditedModulesAreOfferedKeysLastRegisteredFirst)
{
    struct key_module : c_bdd_mocap {
        INT32 take = 0;
        std::vector<INT32>* seen = nullptr;
        bool do_key(INT32 key, UINT8, INT32, INT32, INT32) override
        {
            seen->push_back(take);
            return key == take;
        }
    };
    std::vector<INT32> seen;
    key_module a, b;
    a.take = 1;
    b.take = 2;
    a.seen = b.seen = &seen;
    c_bdd::register_ui_edit(&a);
    c_bdd::register_ui_edit(&b);
    c_bdd::register_ui_edit(&a);  // no duplicate
    EXPECT_TRUE(c_bdd::dispatch_key(1, 0, 0, 0, 0));
    EXPECT_EQ(seen, (std::vector<INT32>{2, 1}));
    seen.clear();
    EXPECT_FALSE(c_bdd::dispatch_key(3, 0, 0, 0, 0));
    EXPECT_EQ(seen.size(), 2u);
    c_bdd::clear_ui_edit();
    seen.clear();
    EXPECT_FALSE(c_bdd::dispatch_key(1, 0, 0, 0, 0));
    EXPECT_TRUE(seen.empty());
}

namespace {

// A module that keeps the switch it is given and answers it, saying (as
// the base does) that it can't intercept.
class switch_module : public copy_module {
public:
    bool set_ui_intercept(bool on) override
    {
        given.push_back(on);
        on_ = on;
        return true;
    }
    bool is_ui_intercept(INT32, INT32, INT32) override { return on_; }
    bool on_ = false;
    std::vector<bool> given;
};

}  // namespace

// The mouse lies over a module while it intercepts, and the edited module
// picked is the last registered that does.
TEST_F(Bdd, MouseIsOverTheModulesThatIntercept)
{
    switch_module a, b;
    c_bdd::register_ui_edit(&a);
    c_bdd::register_ui_edit(&b);
    EXPECT_FALSE(a.ui_is_over());
    EXPECT_EQ(c_bdd::find_ui_target(), nullptr);
    a.on_ = true;
    EXPECT_TRUE(a.ui_is_over());
    EXPECT_EQ(c_bdd::find_ui_target(), &a);
    b.on_ = true;
    EXPECT_EQ(c_bdd::find_ui_target(), &b);
    c_bdd::clear_ui_edit();
}

// The toggle switches the interface's module on alone; when it was on, it
// goes off and so does every edited module, last registered first. A
// module that says it can't intercept is switched all the same.
TEST_F(Bdd, ToggleSwitchesTheInterfaceModuleThenEveryEditedOne)
{
    switch_module ui, other;
    ASSERT_FALSE(ui.can_ui_intercept());
    c_bdd::register_ui_edit(&other);
    c_bdd::register_ui_edit(&ui);
    other.on_ = true;
    c_bdd::ui = &ui;
    c_bdd::toggle_ui_intercept();
    EXPECT_EQ(ui.given, (std::vector<bool>{true}));
    EXPECT_TRUE(other.given.empty());
    EXPECT_TRUE(other.on_);
    c_bdd::toggle_ui_intercept();
    EXPECT_EQ(ui.given, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(other.given, (std::vector<bool>{false}));
    EXPECT_FALSE(ui.on_);
    EXPECT_FALSE(other.on_);
    // Without an interface module: every edited module off.
    c_bdd::ui = nullptr;
    other.on_ = true;
    c_bdd::toggle_ui_intercept();
    EXPECT_EQ(other.given, (std::vector<bool>{false, false}));
    EXPECT_EQ(ui.given.size(), 4u);
    c_bdd::clear_ui_edit();
}

TEST_F(Bdd, ChannelsAndNumbersHoldOneModuleEach)
{
    c_bdd_mocap a, b;
    EXPECT_FALSE(a.set_channel(0));
    EXPECT_FALSE(a.set_channel(129));
    EXPECT_TRUE(a.set_channel(5));
    EXPECT_EQ(c_bdd_mocap::get_channel(5), &a);
    EXPECT_TRUE(b.set_channel(5));
    EXPECT_EQ(c_bdd_mocap::get_channel(5), &b);
    EXPECT_TRUE(b.set_channel(6));
    EXPECT_EQ(c_bdd_mocap::get_channel(5), nullptr);
    EXPECT_EQ(c_bdd_mocap::get_channel(200), nullptr);
    FLOAT32 xyz[3];
    EXPECT_FALSE(b.get_point_cur(1, xyz));

    {
        c_bdd_curve_edit e;
        e.channel_id = 128;
        e.sets[0]->keys[0]->pos_u = 0.75f;
        e.update();
        EXPECT_EQ(c_bdd_curve_edit::get_key_cur_value(128), 0.75f);
        EXPECT_EQ(c_bdd_curve_edit::cur, &e);
    }
    EXPECT_EQ(c_bdd_curve_edit::get(128), nullptr);
    EXPECT_EQ(c_bdd_curve_edit::cur, nullptr);
    EXPECT_EQ(c_bdd_curve_edit::get_key_cur_value(128), 0.f);
}

TEST_F(Bdd, DeformerNodeWithoutDeformersIsNeverInEffect)
{
    EXPECT_STREQ(c_def_node::get_factory()->short_name.c_str(), "dfl");
    c_def_node first, second;
    first.update();
    EXPECT_FALSE(first.ready);
    EXPECT_EQ(c_def_node::cur, &first);
    second.update();
    EXPECT_EQ(c_def_node::cur, &second);
    EXPECT_EQ(c_def_node::prev, &first);
    FLOAT32 points[3] = {1, 2, 3};
    second.apply_dst(points, 1);
    EXPECT_EQ(points[1], 2.f);
}

TEST_F(Bdd, DisplayListRingIsReservedOnceAndWraps)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd::g.ring_base = c_bdd::g.ring_next = 0;
    c_bdd::c_init();
    const UINT32 base = c_bdd::g.ring_base;
    ASSERT_NE(base, 0u);
    testing::internal::CaptureStdout();
    c_bdd::c_init();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("c_bdd::c_init() already called"), std::string::npos) << out;
    EXPECT_EQ(c_bdd::g.ring_base, base);

    std::vector<UINT32> lists;
    const FLOAT32 point[3] = {0, 0, 0};
    for (int i = 0; i < 9; ++i) {
        copy_module m;
        c_bdd_multiple::make_display_list(&m, point, i);
        lists.push_back(m.display_list);
    }
    for (UINT32 k = 0; k < 8; ++k)
        EXPECT_EQ(lists[k], base + k);
    EXPECT_EQ(lists[8], base);  // the ninth compile reuses the ring's first list

    // A node whose instance may not go into a list: no list is compiled
    // or taken from the ring, and the module holds none.
    const struct {
        bool drawable;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        bdd_multiple_service.list_drawable = c.drawable ? +[] { return true; } : +[] { return false; };
        copy_module m;
        m.display_list = 99;
        const UINT32 next = c_bdd::g.ring_next;
        c_bdd_multiple::make_display_list(&m, point, 0);
        EXPECT_EQ(m.display_list, c.drawable ? next : 0u) << c.drawable;
        EXPECT_EQ(c_bdd::g.ring_next, c.drawable ? next + 1 : next) << c.drawable;
    }
    bdd_multiple_service.list_drawable = nullptr;
    c_bdd::g.ring_base = c_bdd::g.ring_next = 0;
}

TEST_F(Bdd, CellSymbolIsATetrahedronScaledUnlessTheScaleIsOne)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_mocap module;
    struct cell_case {
        FLOAT32 size;
        std::uint64_t scales;
    };
    const cell_case cases[] = {{1.f / 0.865f, 0}, {2.f, 1}};
    for (const cell_case& c : cases) {
        const INT32 depth = GOL::matrix_stack_depth();
        gl_counting_scope count;
        module.draw_cell(c.size);
        EXPECT_EQ(count(qgl::entry::glScalef), c.scales) << c.size;
        EXPECT_EQ(count(qgl::entry::glBegin), 4u) << "four faces";
        EXPECT_EQ(count(qgl::entry::glPushMatrix), 1u);
        EXPECT_EQ(count(qgl::entry::glPopMatrix), 1u);
        EXPECT_EQ(GOL::matrix_stack_depth(), depth);
    }
}

// A module without drawing of its own is drawn every frame: the base
// draw_single reports it at each draw, the print layer bounding the line
// (once in full, then its count), which comes back after a quiet minute.
TEST_F(Bdd, BaseDrawSingleIsReportedAtEachDrawUnderTheRepeatRule)
{
    copy_module module;
    const std::string line = "c_bdd_multiple::draw_single() called";
    repeat_rule_on rule;
    print_probe probe;
    for (int frame = 0; frame < 5; frame++)
        module.draw_single();
    EXPECT_EQ(repeat_rule_on::in_full(probe.lines(), line), 1) << ::testing::PrintToString(probe.lines());
    rule.pass(1.5);
    EXPECT_EQ(repeat_rule_on::counts(probe.lines(), line), 1) << ::testing::PrintToString(probe.lines());
    rule.pass(61);
    module.draw_single();
    EXPECT_EQ(repeat_rule_on::in_full(probe.lines(), line), 2) << ::testing::PrintToString(probe.lines());
    EXPECT_EQ(module.draw_single_base_calls, 6);
}

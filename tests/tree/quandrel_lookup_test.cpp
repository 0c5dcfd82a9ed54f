// The Quandrel navigation object's update in the module tree: nothing while
// it is inactive; its first active update looks up the layers groups named
// "Mocap", "Quandrel" and "Trallisk" in the module list (making the first
// layer's motion-capture and tube modules when missing) and runs no step;
// the next ones step with the program clock; a motion-capture module
// deleted since the lookup is no longer used.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "bdd/hardware/hardware_modules.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/bdd_tube_path.h"
#include "bdd/object/quandrel.h"
#include "object/factory.h"
#include "render/frame_pass.h"
#include "tree/layer.h"
#include "tree/quandrel_plug.h"
#include "tree/tree_fixture.h"

using namespace tree_test;

namespace {

class QuandrelLookup : public tree_fixture {
protected:
    void SetUp() override
    {
        // The layer class as the case found it: the tree's fixture sets its
        // own and clears it at the end.
        saved_ = layer_class_used;
        tree_fixture::SetUp();
        layer_class_used = c_layer::get_factory();
        quandrel_lookup = quandrel_found();
        quandrel_module_lookup = quandrel_found();
        saved_time_ = clock_time;
        saved_last_ = time_last;
    }
    void TearDown() override
    {
        clock_time = saved_time_;
        time_last = saved_last_;
        quandrel_lookup = quandrel_found();
        quandrel_module_lookup = quandrel_found();
        tree_fixture::TearDown();
        layer_class_used = saved_;
    }
    c_factory_base* saved_ = nullptr;
    FLOAT64 saved_time_ = 0, saved_last_ = 0;
};

}  // namespace

TEST_F(QuandrelLookup, FindsItsGroupsOnceThenSteps)
{
    EXPECT_NE(render_service.quandrel_update, nullptr) << "plugged with the tree";
    // The groups in modules 2, 5 and 7; a second "Mocap" later in the list
    // is not the one found.
    c_layers* mocap_group = list_->module_get_always_from_index(2)->layers_bind(1, "Mocap/take");
    c_layers* tube_group = list_->module_get_always_from_index(5)->layers_bind(0, "Quandrel/tube");
    list_->module_get_always_from_index(7)->layers_bind(3, "Trallisk/bend");
    list_->module_get_always_from_index(9)->layers_bind(0, "Mocap/other");
    ASSERT_NE(mocap_group, nullptr);
    ASSERT_NE(tube_group, nullptr);

    c_quandrel* q = static_cast<c_quandrel*>(c_quandrel::get_factory()->create());
    ASSERT_NE(q, nullptr);
    clock_time = 5;
    time_last = 4.5;

    q->_active = 0;
    quandrel_update(q);
    EXPECT_TRUE(quandrel_lookup.lookup_due) << "an inactive object looks nothing up";

    q->_active = 1;
    quandrel_update(q);
    EXPECT_FALSE(quandrel_lookup.lookup_due);
    EXPECT_EQ(quandrel_lookup.mocap_group, mocap_group);
    EXPECT_EQ(quandrel_lookup.tube_group, tube_group);
    c_layer* mocap_layer = static_cast<c_layer*>(mocap_group->layer_get_from_index(0));
    ASSERT_NE(mocap_layer, nullptr) << "layer 0 made when missing";
    ASSERT_NE(quandrel_lookup.mocap, nullptr);
    EXPECT_EQ(quandrel_lookup.mocap, mocap_layer->get_sub_obj_of(c_bdd_mocap::get_factory()));
    ASSERT_NE(quandrel_lookup.tube, nullptr);
    EXPECT_EQ(quandrel_lookup.tube->_factory, c_bdd_tube_path::get_factory());
    EXPECT_EQ(quandrel_lookup.def_node, nullptr) << "the Trallisk group's layer 0 has no deformer node";
    EXPECT_NE(q->path, nullptr);
    EXPECT_EQ(q->deform_point, nullptr);
    EXPECT_EQ(q->last_time, 3.4028234663852886e+38) << "no step in the lookup's update";

    quandrel_update(q);
    EXPECT_EQ(q->last_time, 5) << "the next update steps with the clock";
    EXPECT_EQ(q->s_size, 0) << "a motion-capture module without a take stops the step";

    // The motion-capture module deleted: the next update no longer reads it.
    delete quandrel_lookup.mocap;
    clock_time = 6;
    quandrel_update(q);
    EXPECT_EQ(q->path, nullptr);
    EXPECT_EQ(q->last_time, 5);
    delete q;
}

// Each object the lookup found, deleted afterwards, reads as none: the found
// record keeps no pointer to an object that is gone.
TEST_F(QuandrelLookup, AFoundObjectDeletedReadsAsNone)
{
    list_->module_get_always_from_index(2)->layers_bind(1, "Mocap/take");
    list_->module_get_always_from_index(5)->layers_bind(0, "Quandrel/tube");
    c_quandrel* q = static_cast<c_quandrel*>(c_quandrel::get_factory()->create());
    ASSERT_NE(q, nullptr);
    q->_active = 1;
    quandrel_update(q);
    ASSERT_FALSE(quandrel_lookup.lookup_due);
    const struct {
        const char* name;
        decltype(quandrel_found::mocap) quandrel_found::*field;
    } found[] = {
        {"mocap", &quandrel_found::mocap},
        {"tube", &quandrel_found::tube},
    };
    for (const auto& c : found) {
        c_obj_ui* obj = quandrel_lookup.*c.field;
        ASSERT_NE(obj, nullptr) << c.name;
        delete obj;
        EXPECT_EQ(quandrel_lookup.*c.field, nullptr) << c.name;
    }
    quandrel_update(q);
    EXPECT_EQ(q->path, nullptr) << "no path without its motion-capture module";
    delete q;
}

// The clock going back (a time reset) restarts the step with the frame's own
// delta, the current time less the previous one, whatever the clock's offset.
TEST_F(QuandrelLookup, AClockResetStepsByTheFrameDelta)
{
    list_->module_get_always_from_index(2)->layers_bind(1, "Mocap/take");
    list_->module_get_always_from_index(5)->layers_bind(0, "Quandrel/tube");
    c_quandrel* q = static_cast<c_quandrel*>(c_quandrel::get_factory()->create());
    ASSERT_NE(q, nullptr);
    q->_active = 1;
    const FLOAT64 saved_origin = time_origin;
    struct reset_case {
        FLOAT64 origin, now, previous, want;
    };
    const reset_case cases[] = {
        {0, 5, 4.5, 0.5},
        {100, 105, 104.75, 0.25},
        {-3, 2, 2.5, 0},  // a previous time past the current one gives 0
    };
    quandrel_update(q);  // the lookup
    for (const reset_case& c : cases) {
        time_origin = c.origin;
        clock_time = c.now;
        time_last = c.previous;
        q->last_time = c.now + 10;
        q->s_normalized = q->t = q->angle_ship = 0.5f;
        quandrel_update(q);
        EXPECT_DOUBLE_EQ(q->dt, c.want) << "origin " << c.origin << ", now " << c.now;
        EXPECT_EQ(q->last_time, c.now);
        EXPECT_EQ(q->s_normalized, 0) << "the navigation restarts";
        EXPECT_EQ(q->t, 0);
        EXPECT_EQ(q->angle_ship, 0);
    }
    time_origin = saved_origin;
    delete q;
}

// The object and the module form each keep what their own lookup found: a
// group made after the object's lookup is found by the module's later one,
// and the object still steps without it.
TEST_F(QuandrelLookup, EachFormKeepsWhatItsOwnLookupFound)
{
    c_quandrel* q = static_cast<c_quandrel*>(c_quandrel::get_factory()->create());
    ASSERT_NE(q, nullptr);
    q->_active = 1;
    quandrel_update(q);
    ASSERT_FALSE(quandrel_lookup.lookup_due);
    EXPECT_EQ(quandrel_lookup.mocap, nullptr);

    list_->module_get_always_from_index(2)->layers_bind(1, "Mocap/take");
    c_bdd_quandrel* b = static_cast<c_bdd_quandrel*>(c_bdd_quandrel::get_factory()->create());
    ASSERT_NE(b, nullptr);
    b->_active = 1;
    quandrel_nav_update(b, b, true);
    EXPECT_FALSE(quandrel_module_lookup.lookup_due);
    EXPECT_NE(quandrel_module_lookup.mocap, nullptr);
    EXPECT_NE(b->path, nullptr);

    quandrel_update(q);
    EXPECT_EQ(quandrel_lookup.mocap, nullptr) << "the object's record is its own";
    EXPECT_EQ(q->path, nullptr) << "the object's lookup found no motion-capture module";
    quandrel_nav_update(b, b, true);
    EXPECT_NE(b->path, nullptr);
    EXPECT_NE(b->path, q->path);
    delete b;
    delete q;
}

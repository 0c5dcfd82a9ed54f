// The OpenCL particle module's dataset and readiness, and the animated FBX
// module's animation time.
#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "bdd/gl/bdd_fbx.h"
#include "bdd/gl/bdd_opencl_part.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {
class GlModules : public object_model_test {};
}  // namespace

TEST_F(GlModules, OpenclPartWithoutKernelsStaysNotReady)
{
    c_bdd_opencl_part* m = c_obj_ui::obj_new<c_bdd_opencl_part>(c_root::root);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->get_class_label(), "OpenCL Part");
    EXPECT_STREQ(c_bdd_opencl_part::get_factory()->get_property("sub_menu"), "Point");
    ASSERT_NE(m->dataset, nullptr);
    for (INT32 i = 0; i < c_bdd_opencl_part::DATASET_NB; ++i)
        EXPECT_EQ(m->dataset[i], 0.f);
    // Rows float_1 .. float_16 are the first dataset floats.
    m->_params.get_param_by_name("float_16")->set_value_num_from_double(2.5);
    EXPECT_EQ(m->dataset[15], 2.5f);
    // Not active (its default) and no kernel file: nothing is prepared, and
    // no line about a missing kernel script.
    print_probe probe;
    m->prepare_to_run();
    m->prepare_to_run();
    EXPECT_FALSE(m->ready_to_run);
    EXPECT_FALSE(probe.has("no kernel script"));
    m->update_kernels(0);
    EXPECT_EQ(m->run_count, 0);
}

TEST_F(GlModules, FbxTimeChangesOnlyWhenDifferent)
{
    c_bdd_fbx* m = c_obj_ui::obj_new<c_bdd_fbx>(c_root::root);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->get_class_label(), "FBX file with animation");
    m->update_time(0);
    EXPECT_EQ(m->bone_uploads, 0);
    EXPECT_FALSE(m->changed);
    m->update_time(1.5f);
    m->update_time(1.5f);
    EXPECT_EQ(m->anim_time, 1.5f);
    EXPECT_EQ(m->bone_uploads, 1);
    EXPECT_TRUE(m->changed);
}

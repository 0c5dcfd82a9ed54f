// The OpenCL particle module's dataset and readiness, and the animated FBX
// module's animation time.
#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "bdd/gl/bdd_fbx.h"
#include "bdd/gl/bdd_opencl_part.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {
class GlModules : public object_model_test {};
}  // namespace

TEST_F(GlModules, OpenclPartWithoutKernelsStaysNotReady)
{
    c_bdd_opencl_part* m = c_obj_ui::obj_new<c_bdd_opencl_part>(c_root::root);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->get_class_label(), "OpenCL Part");
    EXPECT_STREQ(c_bdd_opencl_part::get_factory()->get_property("sub_menu"), "Point");
    for (FLOAT32 v : m->dataset)
        EXPECT_EQ(v, 0.f);
    print_probe probe;
    m->prepare_to_run();
    EXPECT_FALSE(m->particles_ready);
    EXPECT_TRUE(probe.has("c_bdd_opencl_part::prepare_to_run() no kernel script to build the particles with"));
    m->prepare_to_run();
    EXPECT_EQ(probe.count("no kernel script"), 1);  // said once, then counted
    EXPECT_EQ(m->prepare_failures, 2);
    m->update_kernels(0);
    EXPECT_EQ(m->kernel_runs, 0);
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

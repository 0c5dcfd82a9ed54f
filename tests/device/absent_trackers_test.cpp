// The tracker classes kept for their parameters and files: the Polhemus and
// Bird trackers with their sensors, the InterSense tracker, the data glove,
// the Hydra's table, the suit's binding and skeleton holder, and the vendor
// bindings of libraries that have no Linux build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print_probe.h"
#include "bdd/object/bdd_mocap.h"
#include "device/glove.h"
#include "device/gypsy.h"
#include "device/hydra.h"
#include "device/isense.h"
#include "device/magnetic.h"
#include "device/sensor_6dof.h"
#include "device/spaceball.h"
#include "device/tracker.h"
#include "object/root.h"
#include "base/vendor_library.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "tree/trax_averager.h"

namespace fs = std::filesystem;

namespace {

class AbsentTrackers : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        char pattern[] = "/tmp/qvk_trackers_XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
    }
    void TearDown() override
    {
        object_model_test::TearDown();
        std::error_code error;
        if (!folder.empty())
            fs::remove_all(folder, error);
    }
    std::string folder;
};

c_param* param(c_obj_ui* obj, const char* name)
{
    c_param* p = obj->_params.get_param_by_name(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
}

template <class T>
T value(c_obj_ui* obj, const char* name)
{
    c_param* p = param(obj, name);
    return (p && p->value) ? *static_cast<T*>(p->value) : T();
}

}  // namespace

TEST_F(AbsentTrackers, PolhemusSavesAndLoadsItsTwoSensors)
{
    c_polhemus tracker;
    ASSERT_EQ(tracker._params.nb, c_polhemus::PARAM_NB);
    EXPECT_TRUE(tracker.sensors[0]->absolute);
    EXPECT_TRUE(tracker.sensors[1]->absolute);
    // Files at their initial values are not written: change one value each.
    tracker._active = true;
    tracker.sensors[0]->rotation_order = 1;
    tracker.sensors[1]->rotation_order = 2;
    const std::string base = folder + "/room";
    ASSERT_EQ(c_obj_ui::save_to_file(&tracker, base.c_str(), tracker.get_file_ext()), 0);
    EXPECT_TRUE(fs::exists(base + ".polhemus"));
    EXPECT_TRUE(fs::exists(base + ".polhemus.a.sensor_6dof"));
    EXPECT_TRUE(fs::exists(base + ".polhemus.b.sensor_6dof"));

    // A sensor file that does not exist is no failure.
    c_polhemus other;
    fs::remove(base + ".polhemus.a.sensor_6dof");
    EXPECT_EQ(c_obj_ui::load_from_file(&other, base.c_str()), 0);
    EXPECT_EQ(other.sensors[1]->rotation_order, 2);
    // One that exists but fails gives -1 after the other was loaded.
    tracker.sensors[0]->rotation_order = 4;
    ASSERT_EQ(c_obj_ui::save_to_file(&tracker, base.c_str(), tracker.get_file_ext()), 0);
    std::ofstream(base + ".polhemus.b.sensor_6dof") << "not a parameter file\n";
    c_polhemus third;
    testing::internal::CaptureStdout();
    const INT32 result = c_obj_ui::load_from_file(&third, base.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(third.sensors[0]->rotation_order, 4);
}

// The sensor files' names are taken from the calling thread's stack of file
// names and given back: after a load or a save the stack is as deep as
// before, and its first entry holds the last sensor name formed (the
// sensor's own file read and write use the entries past it).
TEST_F(AbsentTrackers, SensorFileNamesComeFromTheFileNameStack)
{
    c_polhemus polhemus;
    c_magellan magellan;
    polhemus.sensors[1]->rotation_order = 2;
    magellan.sensor->rotation_order = 2;
    struct names_case {
        c_tracker* tracker;
        const char* last;
    };
    const names_case cases[] = {{&polhemus, ".b"}, {&magellan, ".a"}};
    for (const names_case& c : cases) {
        const std::string base = folder + "/desk_" + c.tracker->get_file_ext();
        for (const bool save : {true, false}) {
            const std::string trace = c.tracker->get_file_ext() + std::string(save ? " save" : " load");
            fname_stack_reset();
            const INT32 result = save ? c.tracker->save_do_after(base.c_str()) : c.tracker->load_do_after(base.c_str());
            EXPECT_EQ(result, 0) << trace;
            EXPECT_EQ(fname_stack_depth(), 0) << trace;
            const o_str* first = fname_stack_push_raw();
            EXPECT_EQ(std::string(first->c_str()), base + c.last) << trace;
            fname_stack_pop();
        }
    }
    fname_stack_reset();
}

TEST_F(AbsentTrackers, TrackersWithoutDevicesStayClosedSilently)
{
    c_pcbird bird;
    EXPECT_TRUE(bird.sensor->absolute);
    EXPECT_EQ(bird.sensor->rotation_order, 3);
    c_isense isense;
    EXPECT_FALSE(isense._active);
    EXPECT_FALSE(isense.want_open);
    EXPECT_FALSE(isense.sensor->absolute);
    c_polhemus polhemus;
    c_glove glove;
    c_tracker* const trackers[] = {&bird, &isense, &polhemus, &glove};
    for (c_tracker* t : trackers) {
        t->_active = true;
        t->want_open = true;
        print_probe probe;
        t->update();
        EXPECT_FALSE(t->want_open) << t->get_file_ext();
        EXPECT_FALSE(t->is_open) << t->get_file_ext();
        EXPECT_TRUE(probe.lines().empty()) << t->get_file_ext();
        t->_active = false;
    }
}

TEST_F(AbsentTrackers, GloveTable)
{
    c_glove glove;
    ASSERT_EQ(glove._params.nb, c_glove::PARAM_NB);
    EXPECT_EQ(value<UINT32>(&glove, "rotation_order"), 5u);
    EXPECT_FLOAT_EQ(value<FLOAT32>(&glove, "bias_little"), 0.5f);
    EXPECT_FLOAT_EQ(value<FLOAT32>(&glove, "rotation_factor_global"), 1.0f);
    ASSERT_NE(glove.sensor, nullptr);
    ASSERT_EQ(glove.sensor->count, 8);
    for (INT32 i = 0; i < 8; i++)
        EXPECT_EQ(glove.sensor->values[i], 0.0f) << i;
    *static_cast<FLOAT32*>(param(&glove, "rotation_speed_x")->value) = 3.0f;
    EXPECT_FLOAT_EQ(value<FLOAT32>(&glove, "rotation_factor_global"), 1.0f);
    glove.set_port(4);
    EXPECT_EQ(glove.port_number, 4);
}

TEST_F(AbsentTrackers, HydraTable)
{
    c_hydra hydra;
    ASSERT_EQ(hydra._params.nb, c_hydra::PARAM_NB);
    EXPECT_FLOAT_EQ(value<FLOAT32>(&hydra, "sca_1_factor"), 1.0f);
    EXPECT_FLOAT_EQ(value<FLOAT32>(&hydra, "sca_2_x"), 1.0f);
    EXPECT_FLOAT_EQ(value<FLOAT32>(&hydra, "tra_1_x"), 0.0f);
    EXPECT_FLOAT_EQ(value<FLOAT32>(&hydra, "ctl_2_trigger"), 0.0f);
    EXPECT_TRUE(value<bool>(&hydra, "coor_one_space"));
    EXPECT_TRUE(value<bool>(&hydra, "translation_out_in_meter"));
    struct def_case {
        const char* name;
        FLOAT32 def;
    };
    const def_case defs[] = {{"Controller_2...", 41}, {"Rot...", 13}, {"Info...", 4}, {"Filter...", 5},
                             {"open", 1},             {"opened", 0},  {"sca_1_x", 0}};
    for (const def_case& c : defs) {
        c_param* p = param(&hydra, c.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->data->def, c.def) << c.name;
    }
    EXPECT_EQ(std::string(param(&hydra, "ctl_1_which_hand")->get_name()), "ctl_1_which_hand");
    EXPECT_NE(param(&hydra, "ctl_1_rot_09")->get_type_word() & PARAM_TYPE_LOCKED, 0u);
    hydra.open_wanted = true;
    hydra.update();
    EXPECT_FALSE(hydra.opened);
}

TEST_F(AbsentTrackers, VendorBindingsAndTheSkeletonHolder)
{
    // No such libraries on Linux: the loader's error, nothing linked.
    print_probe probe;
    isense_library().load_for_devices();
    EXPECT_FALSE(isense_library().loaded_flag);
    EXPECT_EQ(probe.count("LoadLibrary error : "), 1);
    isense_library().release_for_devices();
    EXPECT_EQ(isense_library().entry_count(), 11);
    EXPECT_EQ(bird_library().entry_count(), 8);
    EXPECT_EQ(gypsy_library().entry_count(), 15);
    EXPECT_FALSE(gypsy_library().linked);
    // Resolving against no library: every entry missing, in order.
    print_probe resolve;
    EXPECT_FALSE(bird_library().resolve(true));
    const auto lines = resolve.lines();
    EXPECT_EQ(resolve.count("Could not find method "), 8);
    EXPECT_NE(lines.front().find("birdFrameReady"), std::string::npos);
    EXPECT_EQ(resolve.count("DLL bird Found 0 link(s) of 8"), 1);
    EXPECT_TRUE(bird_library().resolve(false));
    EXPECT_EQ(resolve.count("DLL bird Removed 8 link(s) of 8"), 1);

    c_gypsy_skel skel;
    ASSERT_NE(skel.frame, nullptr);
    EXPECT_EQ(c_gypsy_skel::FRAME_SIZE, 992);
    skel.value_32 = 5;
    EXPECT_EQ(skel.reset(), 0);
    EXPECT_EQ(skel.value_32, 0u);
}

// A motion-capture module reading a BVH file in its Gypsy mode makes one
// suit skeleton holder, through the hook the device folder sets at start,
// and keeps it for the files it reads later.
TEST_F(AbsentTrackers, AGypsyReadMakesOneSkeletonHolderAndKeepsIt)
{
    auto* const kept_hook = bdd_mocap_gypsy_skel_make;
    tracker_plug();
    ASSERT_NE(bdd_mocap_gypsy_skel_make, nullptr);
    c_bdd_mocap* mocap = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    ASSERT_NE(mocap, nullptr);
    mocap->use_gypsy = true;
    EXPECT_EQ(mocap->gypsy_skel, nullptr);
    print_probe probe;
    mocap->load_data_from_file("suit_take.bvh");
    EXPECT_TRUE(probe.has("c_bdd_mocap::load_data_from_file(): Reading Gypsy file"));
    auto* skel = dynamic_cast<c_gypsy_skel*>(mocap->gypsy_skel);
    ASSERT_NE(skel, nullptr);
    EXPECT_NE(skel->frame, nullptr);
    mocap->load_data_from_file("other_take.bvh");
    EXPECT_EQ(mocap->gypsy_skel, skel);
    // Out of Gypsy mode none is made.
    c_bdd_mocap* plain = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    ASSERT_NE(plain, nullptr);
    plain->load_data_from_file("plain_take.bvh");
    EXPECT_EQ(plain->gypsy_skel, nullptr);
    delete plain;
    delete mocap;
    bdd_mocap_gypsy_skel_make = kept_hook;
}

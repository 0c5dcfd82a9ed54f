// The MediaPipe tracker's class and its 4 rows: the factory under the
// trackers, the rows against the written table, the start values, and the
// values every tracker object shares.
#include <gtest/gtest.h>

#include <vector>

#include "device/mediapipe.h"
#include "device/tracker_factory.h"
#include "files/pref_table_check.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

using namespace pref_table;

namespace {

// The tests work on tracker objects made under the root, while the library flags and the trace
// switch are globals outside those objects.
class MediaPipe : public object_model_test {
protected:
    void TearDown() override
    {
        object_model_test::TearDown();
        // These globals outlive the trackers, so a test that sets them would otherwise change the
        // start values the next one sees.
        mediapipe_dll_loaded = false;
        mediapipe_holistic_model_loaded = false;
        mediapipe_verbose = false;
    }
    // A function that returns a value can't use ASSERT, so a failed creation is only recorded here
    // and the null goes back to the caller, which has to check it.
    c_mediapipe* make()
    {
        c_mediapipe* tracker = c_obj_ui::obj_new<c_mediapipe>(c_root::root);
        EXPECT_NE(tracker, nullptr);
        return tracker;
    }
    static c_param* param(c_obj_ui* obj, const char* name)
    {
        c_param* p = obj->_params.get_param_by_name(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
};

}  // namespace

TEST_F(MediaPipe, ClassUnderTheTrackers)
{
    c_mediapipe* tracker = make();
    ASSERT_NE(tracker, nullptr);
    EXPECT_STREQ(tracker->get_class_name(), "mediapipe");
    EXPECT_STREQ(tracker->get_class_label(), "mediapipe");
    EXPECT_STREQ(tracker->get_file_ext(), "mediapipe");
    c_factory_base* factory = c_mediapipe::get_factory();
    EXPECT_TRUE(factory->is_concrete());
    // This one is an ASSERT because the lines after it read through the super pointer.
    ASSERT_EQ(factory->super, tracker_factory());
    EXPECT_STREQ(factory->super->class_name.c_str(), "tracker");
    EXPECT_STREQ(factory->super->label.c_str(), "Tracker");
    EXPECT_FALSE(factory->super->is_concrete());
    EXPECT_EQ(factory->super->super, c_obj_ui::get_factory());
    EXPECT_EQ(tracker_factory()->create(), nullptr) << "an abstract class makes nothing";
}

TEST_F(MediaPipe, RowsMatchTheTable)
{
    c_mediapipe* t = make();
    ASSERT_NE(t, nullptr);
    const UINT32 BOOL = param_type::Bool;
    // Only the active row points into the object; the other three point at globals, which is what
    // makes their values common to all trackers.
    check_table(t, {
                       {kind::value, "active", BOOL, 0, 1, 0, 1, &t->_active},
                       read_only("dll_loaded", BOOL, &mediapipe_dll_loaded),
                       read_only("holistic_model_loaded", BOOL, &mediapipe_holistic_model_loaded),
                       off("verbose", &mediapipe_verbose),
                   });
}

TEST_F(MediaPipe, InactiveUntilActivated)
{
    c_mediapipe* tracker = make();
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->_active, 0);
    // The change goes through the row and is then read from the field, which shows that the two
    // are bound together.
    EXPECT_EQ(param(tracker, "active")->set_value_num_from_bool(true), QVK_OK);
    EXPECT_EQ(tracker->_active, 1);
}

TEST_F(MediaPipe, TrackersShareTheLibraryStateAndTheTrace)
{
    c_mediapipe* a = make();
    c_mediapipe* b = make();
    ASSERT_TRUE(a && b);
    // The flags are set directly, since their rows refuse a user's write.
    mediapipe_dll_loaded = true;
    mediapipe_holistic_model_loaded = true;
    for (c_mediapipe* t : {a, b}) {
        EXPECT_TRUE(param(t, "dll_loaded")->get_value_as_bool());
        EXPECT_TRUE(param(t, "holistic_model_loaded")->get_value_as_bool());
        // Read-outs: the user can't change them.
        EXPECT_EQ(c_param::set_value_from_str(param(t, "dll_loaded"), "OFF"), ERR_LOCKED);
    }
    // The error code alone would not show that the refused OFF left the value untouched;
    // dll_loaded has been refused twice by now.
    EXPECT_TRUE(mediapipe_dll_loaded);
    // Written through one tracker and read through the other, so a copy kept in each object would
    // fail here.
    ASSERT_EQ(param(a, "verbose")->set_value_num_from_bool(true), QVK_OK);
    EXPECT_TRUE(param(b, "verbose")->get_value_as_bool());
    // Each tracker has its own active flag.
    ASSERT_EQ(param(a, "active")->set_value_num_from_bool(true), QVK_OK);
    // Only the first tracker was activated; the second still has its start value of 0.
    EXPECT_FALSE(param(b, "active")->get_value_as_bool());
}

// No fixture and no tracker: the library object is a global, and its mere existence must not load
// anything.
TEST(MediaPipeLibrary, NothingLoadedAtStart)
{
    EXPECT_FALSE(mediapipe_library.is_loaded());
}

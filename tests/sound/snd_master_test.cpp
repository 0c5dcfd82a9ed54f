// The sound master: its class and its per-frame step of the sound driver.
#include <gtest/gtest.h>

#include "object/object_model_fixture.h"
#include "sound/snd_master.h"

namespace {

int enumerations = 0;
int updates = 0;
int updates_at_enumeration = -1;

class SoundMaster : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        enumerations = updates = 0;
        updates_at_enumeration = -1;
        snd::driver.enumerate_devices = [] {
            enumerations++;
            updates_at_enumeration = updates;
        };
        snd::driver.update = [] { updates++; };
    }
    void TearDown() override
    {
        snd::driver = {};
        object_model_test::TearDown();
    }
};

TEST_F(SoundMaster, StepsTheDriverOnlyWhileActiveAndEnumeratesOnRequestFirst)
{
    snd::c_snd_master master;
    EXPECT_STREQ(master.get_class_name(), "snd_master");
    EXPECT_STREQ(master.get_class_label(), "Sound Master");
    EXPECT_STREQ(master.get_file_ext(), "snd_master");

    master.update();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(enumerations, 0);

    master.enumerate_request = true;
    master.update();
    EXPECT_EQ(enumerations, 1);
    EXPECT_EQ(updates_at_enumeration, 1) << "enumerated before the driver's update";
    EXPECT_EQ(updates, 2);
    EXPECT_FALSE(master.enumerate_request);

    master._active = 0;
    master.enumerate_request = true;
    master.update();
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(enumerations, 1);
    EXPECT_TRUE(master.enumerate_request) << "kept for when it is active again";

    // Without a driver nothing happens.
    snd::driver = {};
    master._active = 1;
    master.update();
    EXPECT_FALSE(master.enumerate_request);
}

}  // namespace

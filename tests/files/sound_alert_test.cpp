// The parameter-file reader's alert sound.
#include <gtest/gtest.h>

#include "base/o_str.h"
#include "base/print_probe.h"
#include "files/dir.h"
#include "files/sound_alert.h"

TEST(CpuHelpers, SoundAlertOnlyWhenSwitchedOn)
{
    const bool saved = sound_alert;
    const o_str saved_start(dir_start);
    dir_start.set("/tmp/qvk_start");

    sound_alert = false;
    {
        print_probe probe;
        play_sound_alert();
        EXPECT_FALSE(probe.has("play_sound_alert()"));
    }
    sound_alert = true;
    {
        print_probe probe;
        play_sound_alert();
        EXPECT_TRUE(probe.has("play_sound_alert()"));
        EXPECT_TRUE(probe.has("/tmp/qvk_start/SoundAlert/ParamDontIdentified.wav"));
    }
    sound_alert = saved;
    dir_start.set_str(saved_start);
}

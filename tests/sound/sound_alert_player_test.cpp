// The parameter reader's alert sounds: the sound folder's start plugs the
// files folder's hooks, an alert file plays once on the default device and
// a stop ends every alert; a file that can't be played is named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/print_probe.h"
#include "files/sound_alert.h"
#include "sound/sound_alert_player.h"
#include "sound/sound_fixture.h"
#include "sound/wav_writer.h"

namespace {

using namespace sound_test;

// Plays real WAV files from a scratch folder and drives the two global alert hooks. The fixture
// saves both hooks and puts them back, so a test may null or replug them without changing what the
// next one sees. Tests start a sound by direct call or through the hook, then read the count of
// playing alerts to see it begin, run out or be stopped.
class SoundAlert : public sound_case {
protected:
    void SetUp() override
    {
        sound_case::SetUp();
        saved_play_ = sound_alert_play_file;
        saved_stop_ = sound_alert_stop_all;
        // The process id and the test's name keep runs side by side out of each other's files.
        folder_ = (std::filesystem::temp_directory_path() /
                   ("qvk_alert_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                      .string();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        // Stopped before the folder goes and the base fixture is torn down, so a test that failed
        // midway leaves no alert playing.
        sound_alert_stop();
        sound_alert_play_file = saved_play_;
        sound_alert_stop_all = saved_stop_;
        // With an error code, a failed delete doesn't throw out of TearDown.
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
        sound_case::TearDown();
    }
    std::string folder_;

private:
    void (*saved_play_)(C_PCHAR) = nullptr;
    void (*saved_stop_)() = nullptr;
};

TEST_F(SoundAlert, TheStartPlugsTheHooks)
{
    // Nulled first, so hooks plugged earlier in the process can't make the checks pass.
    sound_alert_play_file = nullptr;
    sound_alert_stop_all = nullptr;
    sound_plug();
    EXPECT_EQ(sound_alert_play_file, &sound_alert_play);
    EXPECT_EQ(sound_alert_stop_all, &sound_alert_stop);
}

TEST_F(SoundAlert, AnAlertPlaysOnceAndAStopEndsEveryAlert)
{
    const std::string file = folder_ + "/alert.wav";
    ASSERT_TRUE(write_wav(file, SF_FORMAT_PCM_16, 44100, 1, sine_frames(44100, 1, 4410, 880, 0.5)));
    sound_alert_play(file.c_str());
    sound_alert_play(file.c_str());
    // The same file played twice counts as two alerts: the second doesn't replace the first.
    EXPECT_EQ(sound_alert_playing_nb(), 2);
    // A tenth of a second each.
    ASSERT_TRUE(wait_for(10, [] { return sound_alert_playing_nb() == 0; }));
    // At five seconds the alert can't run out before it is counted, so the drop to 0 comes from
    // the stop.
    const std::string long_file = folder_ + "/long.wav";
    ASSERT_TRUE(write_wav(long_file, SF_FORMAT_PCM_16, 44100, 1, sine_frames(44100, 1, 44100 * 5, 880, 0.5)));
    sound_plug();
    sound_alert_play_file(long_file.c_str());
    EXPECT_EQ(sound_alert_playing_nb(), 1);
    stop_played_sounds();
    EXPECT_EQ(sound_alert_playing_nb(), 0);
}

TEST_F(SoundAlert, AFileThatCantBePlayedIsNamed)
{
    // The SoundAlert subfolder is never made, so this path can't exist.
    const std::string missing = folder_ + "/SoundAlert/ParamDontIdentified.wav";
    print_probe probe;
    sound_alert_play(missing.c_str());
    EXPECT_TRUE(probe.has("play_sound_alert() can't play " + missing)) << missing;
    EXPECT_EQ(sound_alert_playing_nb(), 0);
}

}  // namespace

// The sound wave module on the sound master's DirectSound driver, playing
// on the test's file device qvk_out (output 2): playback to the end, loop,
// jump, pan with the master's, a new file while playing, no driver, a
// driver change under a playing module, and the file handed by a load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "bdd/sound/snd_wave.h"
#include "platform/audio_device.h"
#include "sound/snd_master.h"
#include "sound/sound.h"
#include "sound/sound_fixture.h"
#include "sound/sound_player.h"
#include "sound/wav_writer.h"

namespace {

using namespace sound_test;

// The fake library's control functions are reached by name and called through these types, so a
// type must match the function it is used for.
typedef void (*reset_fn)();
typedef void (*set_file_fn)(uint32_t, uint32_t, uint32_t, double);

// Owns the master and a folder for the sound files. Each test declares its modules as locals, so
// they are gone before TearDown deletes the master.
class SoundWave : public sound_case {
protected:
    void SetUp() override
    {
        sound_case::SetUp();
        // The repeat counter outlives a test. A count left by an earlier one would make the first
        // message here counted instead of printed.
        snd_wave_error_repeat().reset();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id and the test name keep runs in parallel out of each other's files.
        folder_ = (std::filesystem::temp_directory_path() / ("qvk_wave_" + std::to_string(getpid()) + "_" + name))
                      .string();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // The modules are never handed this master: they find it by themselves, and its driver,
        // volume and pan then act on them.
        master_ = new snd::c_snd_master();
        master_->_active = true;
        master_->lib_asked = snd::lib_directsound;
        // This call makes the driver from lib_asked, so the active flag and the library are set
        // before it.
        master_->get_sound();
    }
    void TearDown() override
    {
        snd_wave_error_repeat().reset();
        delete master_;
        std::error_code error;
        // With an error code the removal does not throw, so a folder that can't be deleted does
        // not fail the test.
        std::filesystem::remove_all(folder_, error);
        sound_case::TearDown();
    }
    // A mono 8-bit file of that length at 11025 Hz.
    std::string wav(const std::string& name, double seconds)
    {
        const std::string file = folder_ + "/" + name;
        // The frame count is cut to a whole number: 0.3 s gives 3307 frames, or 0.29995 s, which
        // is why durations are compared within 1e-3.
        const int frames = static_cast<int>(seconds * 11025);
        EXPECT_TRUE(write_wav(file, SF_FORMAT_PCM_U8, 11025, 1, sine_frames(11025, 1, frames, 440, 0.5)));
        return file;
    }
    // A module on qvk_out playing nothing yet, its file opened.
    void load(c_bdd_snd_wave& w, const std::string& file)
    {
        // The device is chosen before the update, since that update makes the player and opens the
        // file. With play still false nothing starts.
        w.device_index = 2;
        w.wave_filename.set(file.c_str());
        w.update();
    }
    // Updates until the condition holds (at most ten seconds).
    bool update_until(c_bdd_snd_wave& w, const std::function<bool()>& condition)
    {
        // The module follows its player only when updated, so each poll updates first and then
        // tests the state that update left.
        return wait_for(10, [&] {
            w.update();
            return condition();
        });
    }
    snd::c_snd_master* master_ = nullptr;
    std::string folder_;
};

TEST_F(SoundWave, AFreshModuleKnowsNothingOfItsFile)
{
    c_bdd_snd_wave w;
    // Status values met in these tests: 5 before a file is opened, 0 stopped, 1 playing, 3 playing
    // in a loop.
    EXPECT_EQ(w.status, 5);
    EXPECT_EQ(w.player, nullptr);
    EXPECT_FALSE(w.info_valid);
    EXPECT_EQ(w.volume, 1.0f);
    EXPECT_EQ(w.pan, 0.5f);
    EXPECT_EQ(w.freq, 1.0f);
    EXPECT_EQ(w.time, 0.8f);
    EXPECT_EQ(w._params.nb, c_bdd_snd_wave::PARAM_NB);
    // Without a file name no player is made.
    w.update();
    EXPECT_EQ(w.player, nullptr);
}

TEST_F(SoundWave, PlayRunsToTheEndThenReadsStopped)
{
    c_bdd_snd_wave w;
    load(w, wav("a.wav", 0.3));
    ASSERT_NE(w.player, nullptr);
    ASSERT_TRUE(w.info_valid);
    EXPECT_NEAR(w.duration, 0.3f, 1e-3f);
    // The file has 11025 Hz and 8 bits, yet both fields stay 0 with this driver, while the channel
    // count and the duration are filled in.
    EXPECT_EQ(w.sample_rate, 0);
    EXPECT_EQ(w.sample_bits, 0);
    EXPECT_EQ(w.channel_nb, 1);
    EXPECT_EQ(w.status, 0);
    w.play = true;
    w.update();
    EXPECT_EQ(w.status, 1);
    EXPECT_TRUE(w.started);
    // Without loop the module clears play by itself once the sound has ended.
    ASSERT_TRUE(update_until(w, [&] { return !w.play; }));
    EXPECT_EQ(w.status, 0);
    EXPECT_FALSE(w.started);
}

TEST_F(SoundWave, ALoopingFileKeepsPlaying)
{
    c_bdd_snd_wave w;
    load(w, wav("a.wav", 0.1));
    w.loop = true;
    // A trigger works once: the update sets play, starts the sound and clears the trigger.
    w.trig_start = true;
    w.update();
    EXPECT_FALSE(w.trig_start);
    EXPECT_EQ(w.status, 3);
    // Several lengths of the file later it still plays.
    const auto t0 = std::chrono::steady_clock::now();
    // 400 ms is four times the 0.1 s file, so a sound that did not loop would have ended and
    // cleared play.
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(400)) {
        w.update();
        ASSERT_TRUE(w.play);
        ASSERT_EQ(w.status, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    w.trig_stop = true;
    w.update();
    EXPECT_FALSE(w.play);
    EXPECT_FALSE(w.trig_stop);
    EXPECT_EQ(w.status, 0);
}

TEST_F(SoundWave, JumpToMovesOnceAndRestartGoesBackToTheStart)
{
    c_bdd_snd_wave w;
    // Twenty seconds leave 12.5 inside the file, and the end can't come while the test runs.
    load(w, wav("long.wav", 20));
    // The jump is made while stopped: time moves although play was never set.
    w.jump_to = 12.5f;
    w.update();
    EXPECT_EQ(w.jump_to, 0.0f);
    EXPECT_NEAR(w.time, 12.5f, 1e-3f);
    // jump_to 0 never jumps.
    w.update();
    EXPECT_NEAR(w.time, 12.5f, 1e-3f);
    w.trig_restart = true;
    w.update();
    EXPECT_FALSE(w.trig_restart);
    // The sound already runs after the restart, so time may be a little above 0.
    EXPECT_LT(w.time, 1.0f);
    EXPECT_EQ(w.status, 1);
    w.play = false;
    w.update();
    EXPECT_EQ(w.status, 0);
}

TEST_F(SoundWave, VolumeAndPanJoinTheMastersAndTheSpeedIsSent)
{
    // Volumes multiply and pans add up. A product of 0.5 gives (0.5 - 1) x 10000 = -5000. A pan
    // sum of 0.5 is the centre, 0 is full left at -10000, and 0.8 + 0.5 = 1.3 is held at the
    // limit, 10000.
    struct level_case {
        FLOAT32 master_volume, volume, master_pan, pan;
        INT32 buffer_volume, buffer_pan;
    } const cases[] = {
        {1, 1, 0, 0.5f, 0, 0},
        {0.5f, 1, 0.8f, 0.5f, -5000, 10000},
        {1, 0, 0, 0, -10000, -10000},
    };
    c_bdd_snd_wave w;
    load(w, wav("a.wav", 0.2));
    // The buffer belongs to the DirectSound player only, so the cast also proves which driver made
    // the player.
    c_sound_player_ds* p = dynamic_cast<c_sound_player_ds*>(w.player);
    ASSERT_NE(p, nullptr);
    for (const level_case& c : cases) {
        master_->volume = c.master_volume;
        master_->pan = c.master_pan;
        w.volume = c.volume;
        w.pan = c.pan;
        w.update();
        // No case expects 1, so a getter that wrote nothing would show up as a mismatch.
        INT32 v = 1, pan = 1;
        audio_output_buffer_get_volume(p->buffer, &v);
        audio_output_buffer_get_pan(p->buffer, &pan);
        EXPECT_EQ(v, c.buffer_volume) << c.master_volume << " x " << c.volume;
        EXPECT_EQ(pan, c.buffer_pan) << c.master_pan << " + " << c.pan;
    }
    // The speed factor scales the file's own rate (11025 Hz).
    UINT32 hz = 0;
    audio_output_buffer_get_frequency(p->buffer, &hz);
    EXPECT_EQ(hz, 11025u);
    w.freq = 0.5f;
    w.update();
    audio_output_buffer_get_frequency(p->buffer, &hz);
    // 11025 x 0.5 = 5512.5, cut to 5512.
    EXPECT_EQ(hz, 5512u);
    w.freq = 4;
    w.update();
    audio_output_buffer_get_frequency(p->buffer, &hz);
    EXPECT_EQ(hz, 44100u);
}

TEST_F(SoundWave, ANewFileWhilePlayingStopsAndWaits)
{
    c_bdd_snd_wave w;
    load(w, wav("a.wav", 5));
    w.play = true;
    w.update();
    ASSERT_EQ(w.status, 1);
    // Kept to show that a changed name reopens the same player, whereas set_wave_file and
    // load_data drop it.
    const c_sound_player* before = w.player;
    w.wave_filename.set(wav("b.wav", 1).c_str());
    w.update();
    EXPECT_EQ(w.player, before);
    EXPECT_STREQ(w.loaded_name.c_str(), w.wave_filename.c_str());
    EXPECT_NEAR(w.duration, 1.0f, 1e-3f);
    // The update that opens the new file clears play, so the file waits for a new start.
    EXPECT_FALSE(w.play);
    EXPECT_EQ(w.status, 0);
    // It stays stopped.
    w.update();
    EXPECT_EQ(w.status, 0);
}

// Every update without a driver tells it: printed once, then counted.
TEST_F(SoundWave, WithoutADriverEveryUpdateSaysSo)
{
    // The new master is active but is given no library and no get_sound call, so it has no driver.
    // TearDown deletes this one.
    delete master_;
    master_ = new snd::c_snd_master();
    master_->_active = true;
    c_bdd_snd_wave w;
    w.wave_filename.set(wav("a.wav", 0.1).c_str());
    print_probe probe;
    w.update();
    w.update();
    w.update();
    EXPECT_EQ(probe.count("c_bdd_snd_wave, could not get sound player"), 1);
    // Three updates failed: one message was printed and the other two are held as untold.
    EXPECT_EQ(snd_wave_error_repeat().untold("c_bdd_snd_wave::update|no player"), 2);
    EXPECT_EQ(w.player, nullptr);
    // An inactive master makes no player and says nothing.
    master_->_active = false;
    print_probe quiet;
    w.update();
    EXPECT_EQ(quiet.count("could not get sound player"), 0);
}

TEST_F(SoundWave, ADriverChangeUnderAPlayingModuleGivesItANewPlayer)
{
    // The fake library has to be in place before get_sound switches to BASS.
    set_library(fake_bass(false));
    c_bdd_snd_wave w;
    load(w, wav("a.wav", 5));
    w.play = true;
    w.update();
    ASSERT_EQ(w.status, 1);
    ASSERT_NE(dynamic_cast<c_sound_player_ds*>(w.player), nullptr);
    // Asking for a library changes nothing yet; the next get_sound makes the switch and releases
    // the old driver's players.
    master_->lib_asked = snd::lib_bass;
    master_->get_sound();
    ASSERT_EQ(master_->lib_used, snd::lib_bass);
    // The reset comes first so that it can't undo the file set next, whose last value, 5, is read
    // back as the duration.
    fake_control<reset_fn>("qvk_fake_bass_reset")();
    fake_control<set_file_fn>("qvk_fake_bass_set_file")(44100, 1, 8, 5);
    // The release deleted the player: the module let go of it.
    EXPECT_EQ(w.player, nullptr);
    EXPECT_TRUE(master_->sound_ds->players.empty());
    w.update();
    ASSERT_NE(dynamic_cast<c_sound_player_bass*>(w.player), nullptr);
    EXPECT_EQ(master_->sound->players.size(), 1u);
    // The file opened on the new player, which plays it.
    EXPECT_TRUE(w.player->opened);
    EXPECT_EQ(w.duration, 5.0f);
    // play stayed true through the change, so the new player starts without a new trigger.
    EXPECT_EQ(w.status, 1);
    EXPECT_TRUE(w.play);
    // A load drops the player.
    w.set_wave_file(w.wave_filename.c_str());
    EXPECT_EQ(w.player, nullptr);
    EXPECT_TRUE(master_->sound->players.empty());
}

TEST_F(SoundWave, ALoadHandsTheFileAndDeletionReleasesThePlayer)
{
    // Held outside the inner block so that the player list can still be read after the module is
    // destroyed.
    c_sound* driver = master_->sound;
    {
        c_bdd_snd_wave w;
        load(w, wav("a.wav", 0.1));
        ASSERT_EQ(driver->players.size(), 1u);
        const std::string b = wav("b.wav", 0.2);
        // The load only stores the name and drops the player; the next update makes a new one and
        // opens the file.
        EXPECT_EQ(w.load_data(b.c_str()), 0);
        EXPECT_EQ(w.player, nullptr);
        EXPECT_TRUE(driver->players.empty());
        EXPECT_STREQ(w.wave_filename.c_str(), b.c_str());
        w.update();
        EXPECT_NEAR(w.duration, 0.2f, 1e-3f);
        ASSERT_EQ(driver->players.size(), 1u);
    }
    // The module's destructor took its player off the driver's list.
    EXPECT_TRUE(driver->players.empty());
}

}  // namespace

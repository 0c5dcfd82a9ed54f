// The sound players: the DirectSound player reads PCM WAV files into a
// buffer of the driver's output and plays it on the test's file device
// qvk_out; the BASS player drives a file stream of the stand-in library;
// both answer the error state while closed; a driver release clears the
// slot of whoever keeps a player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/print_probe.h"
#include "platform/audio_device.h"
#include "sound/sound.h"
#include "sound/sound_fixture.h"
#include "sound/sound_player.h"
#include "sound/wav_writer.h"

namespace {

using namespace sound_test;

typedef void (*reset_fn)();
// Sample rate, channels, bits and length in seconds of the file that the next open will find.
typedef void (*set_file_fn)(uint32_t, uint32_t, uint32_t, double);
typedef void (*set_state_fn)(uint32_t);
typedef int (*last_restart_fn)();
typedef uint32_t (*count_fn)();

// Gives each case a folder for its sound files and the helpers to get a player on qvk_out and to
// read back what reached that device.
class SoundPlayer : public sound_case {
protected:
    void SetUp() override
    {
        // Comes first because it sets up the home folder with the ALSA configuration, which has to
        // be in place before a case opens a device.
        sound_case::SetUp();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process number and the case name keep cases that run at the same time in different
        // processes out of each other's files.
        folder_ = (std::filesystem::temp_directory_path() /
                   ("qvk_player_" + std::to_string(getpid()) + "_" + name))
                      .string();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        std::error_code error;
        // With the error code a folder that can't be removed doesn't throw, so the base TearDown
        // still runs and the binder lets go of its library.
        std::filesystem::remove_all(folder_, error);
        sound_case::TearDown();
    }
    // A DirectSound player of the driver on qvk_out (output 2), listed in
    // the driver's players.
    c_sound_player_ds* ds_player(c_sound_directsound& ds)
    {
        ds.enumerate_device_out();
        c_sound_player* p = ds.create_player_new();
        ds.players.push_back(p);
        p->set_device(2);
        return dynamic_cast<c_sound_player_ds*>(p);
    }
    // A file of the case's folder holding `bytes`; its path.
    std::string write_file(const std::string& name, const std::string& bytes) const
    {
        const std::string path = folder_ + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        return path;
    }
    // Opens the file, plays it to its end on qvk_out and gives what the
    // device has received so far ("" when it does not open or end).
    std::string played(c_sound_player_ds* p, const std::string& file) const
    {
        if (p->open(o_str(file.c_str())) != 0)
            return "";
        p->set_speed(1);
        p->play();
        // A player that isn't looping goes back to state 0 by itself once its buffer has played
        // out.
        if (!wait_for(10, [&] { return p->get_state() == 0; }))
            return "";
        std::ifstream in(devices_home() + "/out.raw", std::ios::binary);
        std::stringstream raw;
        raw << in.rdbuf();
        return raw.str();
    }
    std::string folder_;
};

TEST_F(SoundPlayer, TheDirectSoundPlayerShowsWhatTheWavHolds)
{
    // What to write and what the player must then show. A result of -1 stands for a refused file,
    // whose two indices are not checked. Rate index 6 is the one for a rate without an option of
    // its own, here 32 kHz.
    struct wav_case {
        const char* name;
        int subtype, rate, channels;
        INT32 result, rate_index, bits_index;
        // Rows that leave this out get the plain WAV header.
        int container = SF_FORMAT_WAV;
    } const cases[] = {
        {"22 kHz 8 bits mono", SF_FORMAT_PCM_U8, 22050, 1, 0, 1, 0},
        {"44.1 kHz 16 bits stereo", SF_FORMAT_PCM_16, 44100, 2, 0, 2, 1},
        {"48 kHz 24 bits stereo", SF_FORMAT_PCM_24, 48000, 2, 0, 3, 2},
        {"32 kHz 32 bits mono", SF_FORMAT_PCM_32, 32000, 1, 0, 6, 3},
        {"float samples", SF_FORMAT_FLOAT, 44100, 1, -1, 0, 0},
        // The extensible header, as most tools write 24 bits.
        {"48 kHz 24 bits extensible", SF_FORMAT_PCM_24, 48000, 2, 0, 3, 2, SF_FORMAT_WAVEX},
        {"44.1 kHz 16 bits extensible", SF_FORMAT_PCM_16, 44100, 1, 0, 2, 1, SF_FORMAT_WAVEX},
        // Floats are refused whichever header names them.
        {"float extensible", SF_FORMAT_FLOAT, 44100, 2, -1, 0, 0, SF_FORMAT_WAVEX},
    };
    c_sound_directsound ds;
    c_sound_player_ds* p = ds_player(ds);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->device, nullptr) << "qvk_out opened as output 2";
    // The same player opens one file after the other. A refused file must therefore also close the
    // one before: the first float row comes after four files that opened, and still expects no
    // buffer and state 4.
    for (const wav_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder_ + "/" + c.name + ".wav";
        // A quarter of a second, rounded down to whole frames: 22,050 / 4 gives 5512 frames, or
        // 0.24998 s, which the tolerance on the length allows for.
        const int frames = c.rate / 4;
        ASSERT_TRUE(
            write_wav(file, c.subtype, c.rate, c.channels, sine_frames(c.rate, c.channels, frames, 440, 0.5), c.container));
        EXPECT_EQ(p->open(o_str(file.c_str())), c.result);
        EXPECT_EQ(p->opened, c.result == 0);
        if (c.result != 0) {
            EXPECT_EQ(p->buffer, nullptr);
            EXPECT_EQ(p->get_state(), 4);
            continue;
        }
        EXPECT_EQ(p->rate_index, c.rate_index);
        EXPECT_EQ(p->bits_index, c.bits_index);
        EXPECT_EQ(p->channels, c.channels);
        EXPECT_NEAR(p->length, 0.25f, 1e-4f);
        EXPECT_EQ(p->get_state(), 0);
        // Opening sets full volume and centre pan. A player that was never opened reads 0 for its
        // volume.
        EXPECT_FLOAT_EQ(p->volume, 1.0f);
        EXPECT_FLOAT_EQ(p->pan, 0.0f);
    }
    // A file that is not there, and no device.
    EXPECT_EQ(p->open(o_str((folder_ + "/missing.wav").c_str())), -1);
    // The file is the one written for the first row, known to open, so the refusal comes from the
    // player having no device.
    c_sound_player_ds orphan;
    EXPECT_EQ(orphan.open(o_str((folder_ + "/22 kHz 8 bits mono.wav").c_str())), -1);
}

// The extensible header written by hand: 24-bit PCM plays its bytes as they
// are.
TEST_F(SoundPlayer, AnExtensibleHeaderWrittenByHandPlaysItsSamples)
{
    c_sound_directsound ds;
    c_sound_player_ds* p = ds_player(ds);
    ASSERT_NE(p, nullptr);
    std::string pcm24;
    // 4800 stereo frames, 0.1 s at 48 kHz, of three bytes a sample: 28,800 bytes.
    for (int i = 0; i < 4800 * 2; i++) {
        // Spreads the values from -4194303 to 4194303, well inside 24 bits, so that all three
        // bytes vary. The bytes go out lowest first, as WAV wants them: the first value, -4194303,
        // becomes 01 00 C0.
        const int v = (i * 2731) % 0x7FFFFF - 0x3FFFFF;
        pcm24.push_back(static_cast<char>(v & 0xFF));
        pcm24.push_back(static_cast<char>((v >> 8) & 0xFF));
        pcm24.push_back(static_cast<char>((v >> 16) & 0xFF));
    }
    const std::string file = write_file("by_hand.wav", extensible_wav(2, 48000, 24, true, pcm24));
    const std::string raw = played(p, file);
    EXPECT_EQ(p->bits_index, 2);
    EXPECT_EQ(p->channels, 2);
    EXPECT_EQ(p->rate_index, 3);
    EXPECT_NEAR(p->length, 0.1f, 1e-4f);
    // The exact bytes are looked for, so a change of sample size, volume or rate on the way would
    // make this fail. If the file didn't open or end, raw is empty and the message says 0 bytes.
    EXPECT_NE(raw.find(pcm24), std::string::npos) << raw.size() << " bytes written";
}

// A round trip: samples written with the extensible header by the library
// come back out of the player as written.
TEST_F(SoundPlayer, AnExtensibleFileWrittenByTheLibraryPlaysBackAsWritten)
{
    c_sound_directsound ds;
    c_sound_player_ds* p = ds_player(ds);
    ASSERT_NE(p, nullptr);
    const std::string file = folder_ + "/round.wav";
    // 4410 stereo frames, 0.1 s. The values vary along the sine, so finding the whole run in the
    // output can't come from silence written there.
    const std::vector<short> samples = sine_frames(44100, 2, 4410, 1000, 0.5);
    ASSERT_TRUE(write_wav(file, SF_FORMAT_PCM_16, 44100, 2, samples, SF_FORMAT_WAVEX));
    const std::string raw = played(p, file);
    EXPECT_NE(raw.find(pcm16_bytes(samples)), std::string::npos) << raw.size() << " bytes written";
}

// A file the player can't read is said, naming it and why.
TEST_F(SoundPlayer, AFileThePlayerCantReadIsSaidWithWhy)
{
    c_sound_directsound ds;
    c_sound_player_ds* p = ds_player(ds);
    ASSERT_NE(p, nullptr);
    const std::string missing = folder_ + "/missing.wav";
    const std::string text = write_file("not_sound.wav", "this is no sound at all, only words in a file named as a wave");
    const std::string floats = folder_ + "/plain_float.wav";
    ASSERT_TRUE(write_wav(floats, SF_FORMAT_FLOAT, 44100, 1, sine_frames(44100, 1, 100, 440, 0.5)));
    // Floats under the extensible header, byte by byte: format tag 0xFFFE
    // and the IEEE float sub-format.
    const std::string floats_extensible =
        write_file("extensible_float.wav", extensible_wav(1, 44100, 32, false, float_bytes({0.5f, -0.25f, 1.0f})));
    const std::string aiff = folder_ + "/sound.aiff";
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(aiff.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        const std::vector<short> s = sine_frames(44100, 1, 100, 440, 0.5);
        sf_write_short(f, s.data(), static_cast<sf_count_t>(s.size()));
        // Closing finishes the file, which the player opens further down.
        sf_close(f);
    }
    // A file to refuse and the reason expected after its name in the message.
    struct refused {
        std::string file, why;
    } const rows[] = {
        {missing, ""},
        {text, ""},
        {floats, "its samples are not PCM integers"},
        {floats_extensible, "its samples are not PCM integers"},
        {aiff, "not a WAV file"},
    };
    for (const refused& r : rows) {
        SCOPED_TRACE(r.file);
        // A new probe for each row, so the count covers this one open: the reason must be printed
        // once, not repeated.
        print_probe probe;
        EXPECT_EQ(p->open(o_str(r.file.c_str())), -1);
        EXPECT_EQ(probe.count("c_sound_player_ds::open() can't read " + r.file + ": " + r.why), 1);
    }
}

TEST_F(SoundPlayer, ClosedPlayersAnswerTheErrorState)
{
    c_sound_player_ds ds;
    c_sound_player_bass bass;
    // Neither player has opened a file. State 4 is the error state, play() must not change it, and
    // a volume set while closed is not kept: it still reads 0 and not 0.5.
    for (c_sound_player* p : {static_cast<c_sound_player*>(&ds), static_cast<c_sound_player*>(&bass)}) {
        EXPECT_EQ(p->get_state(), 4);
        EXPECT_EQ(p->get_position(), 0.0f);
        p->play();
        p->set_volume(0.5f);
        EXPECT_EQ(p->get_state(), 4);
        EXPECT_EQ(p->volume, 0.0f);
    }
}

TEST_F(SoundPlayer, DirectSoundVolumePanAndSpeed)
{
    c_sound_directsound ds;
    c_sound_player_ds* p = ds_player(ds);
    ASSERT_NE(p, nullptr);
    const std::string file = folder_ + "/a.wav";
    ASSERT_TRUE(write_wav(file, SF_FORMAT_PCM_16, 22050, 1, sine_frames(22050, 1, 2205, 440, 0.5)));
    ASSERT_EQ(p->open(o_str(file.c_str())), 0);
    UINT32 hz = 0;
    // Asked of the buffer and not of the player, to see the rate that is really played.
    ASSERT_EQ(audio_output_buffer_get_frequency(p->buffer, &hz), 0);
    EXPECT_EQ(hz, 22050u);
    // The factor scales the file's own rate; the first set_speed applies
    // whatever the factor.
    p->set_speed(1);
    audio_output_buffer_get_frequency(p->buffer, &hz);
    EXPECT_EQ(hz, 22050u);
    // 22,050 Hz times 2 gives 44,100. Setting the speed changes the buffer's rate, so the pitch
    // rises with it.
    p->set_speed(2);
    audio_output_buffer_get_frequency(p->buffer, &hz);
    EXPECT_EQ(hz, 44100u);
    EXPECT_EQ(p->speed, 2.0f);
    // A file of another rate opened at the same factor plays at that factor
    // of its own rate.
    struct rate_case {
        // The rate the file is written with, the factor set after opening it, and the buffer rate
        // that must result.
        INT32 file_rate;
        FLOAT32 factor;
        UINT32 want;
    } const rates[] = {{11025, 2, 22050}, {48000, 1, 48000}, {48000, 0.5f, 24000}, {48000, 2, 96000}};
    // The first row asks for factor 2 when the player already has 2 from the file before. It must
    // be applied again, 11,025 * 2 = 22,050, so a test for an unchanged factor may not hold over
    // an open.
    for (const rate_case& c : rates) {
        SCOPED_TRACE(c.file_rate);
        SCOPED_TRACE(c.factor);
        const std::string other = folder_ + "/b" + std::to_string(c.file_rate) + ".wav";
        ASSERT_TRUE(write_wav(other, SF_FORMAT_PCM_16, c.file_rate, 1,
                              sine_frames(c.file_rate, 1, c.file_rate / 10, 440, 0.5)));
        ASSERT_EQ(p->open(o_str(other.c_str())), 0);
        p->set_speed(c.factor);
        audio_output_buffer_get_frequency(p->buffer, &hz);
        EXPECT_EQ(hz, c.want);
    }
    // Back to the first file, so the levels below are set on a newly opened buffer.
    ASSERT_EQ(p->open(o_str(file.c_str())), 0);

    // Volume 0 to 1 maps to a level of -10000 to 0, so 0.5 gives -5000. Pan is asked from 0 to 1
    // with 0.5 as the centre but read back from -1 to 1: 0.75 gives level 5000 and reads 0.5.
    // Setting a pan to the value just read would therefore move it.
    struct level_case {
        FLOAT32 asked;
        INT32 level;    // what the buffer holds
        FLOAT32 shown;  // what the player reads back
    } const volumes[] = {{1, 0, 1}, {0, -10000, 0}, {0.5f, -5000, 0.5f}}, pans[] = {
        {0.5f, 0, 0}, {0, -10000, -1}, {1, 10000, 1}, {0.75f, 5000, 0.5f}};
    for (const level_case& c : volumes) {
        SCOPED_TRACE(c.asked);
        p->set_volume(c.asked);
        // Starts at a value that no row expects, so a getter that leaves it untouched shows up.
        INT32 level = 1;
        audio_output_buffer_get_volume(p->buffer, &level);
        EXPECT_EQ(level, c.level);
        EXPECT_FLOAT_EQ(p->volume, c.shown);
    }
    for (const level_case& c : pans) {
        SCOPED_TRACE(c.asked);
        p->set_pan(c.asked);
        INT32 level = 1;
        audio_output_buffer_get_pan(p->buffer, &level);
        EXPECT_EQ(level, c.level);
        EXPECT_FLOAT_EQ(p->pan, c.shown);
    }
}

TEST_F(SoundPlayer, DirectSoundPlaysTheFileSamplesToTheDevice)
{
    c_sound_directsound ds;
    c_sound_player_ds* p = ds_player(ds);
    ASSERT_NE(p, nullptr);
    const std::string file = folder_ + "/tone.wav";
    const std::vector<short> samples = sine_frames(44100, 2, 4410, 1000, 0.5);
    ASSERT_TRUE(write_wav(file, SF_FORMAT_PCM_16, 44100, 2, samples));
    ASSERT_EQ(p->open(o_str(file.c_str())), 0);
    p->set_speed(1);
    p->play();
    // State 1 is playing once; the loop further down has a state of its own, 3.
    EXPECT_EQ(p->get_state(), 1);
    // This file lasts 0.1 s, so ten seconds is only a limit for a device that doesn't move.
    ASSERT_TRUE(wait_for(10, [&] { return p->get_state() == 0; }));
    // Played out: back at the start.
    EXPECT_EQ(p->get_position(), 0.0f);
    std::ifstream in(devices_home() + "/out.raw", std::ios::binary);
    std::stringstream raw;
    raw << in.rdbuf();
    EXPECT_NE(raw.str().find(pcm16_bytes(samples)), std::string::npos) << raw.str().size() << " bytes written";

    // Looping: state 3 until stopped, where the position stays.
    p->set_loop(true);
    p->play();
    EXPECT_EQ(p->get_state(), 3);
    // Waits until the sound has really advanced, as a stop right after play() could find the
    // position still at 0.
    ASSERT_TRUE(wait_for(10, [&] { return p->get_position() > 0.01f; }));
    p->stop();
    const FLOAT32 at = p->get_position();
    EXPECT_EQ(p->get_state(), 0);
    EXPECT_GT(at, 0.0f);
    // A second read must give the same value: after stop() the position no longer runs with the
    // device and isn't set back to the start.
    EXPECT_EQ(p->get_position(), at);
    // 0.05 s is the middle of the file. Setting the position works on a stopped player as well.
    p->set_position(0.05f);
    EXPECT_NEAR(p->get_position(), 0.05f, 1e-4f);
}

TEST_F(SoundPlayer, TheBassPlayerDrivesAFileStream)
{
    set_library(fake_bass(false));
    ASSERT_TRUE(dll_bass.load());
    fake_control<reset_fn>("qvk_fake_bass_reset")();
    c_sound_bass driver;
    c_sound_player* made = driver.create_player_new();
    ASSERT_NE(made, nullptr);
    // The driver keeps the player from here on, so the case doesn't delete it.
    driver.players.push_back(made);
    c_sound_player_bass& p = *dynamic_cast<c_sound_player_bass*>(made);
    // Its device is the driver's BASS output, prepared once.
    EXPECT_FALSE(driver.output_ready[0]);
    // Device 1 is asked for and slot 0 becomes ready, so for this driver the slot is not the
    // device number.
    p.set_device(1);
    EXPECT_TRUE(driver.output_ready[0]);
    {
        print_probe probe;
        EXPECT_EQ(p.open(o_str("any.ogg")), -1);
        EXPECT_TRUE(probe.has("sound_bass c_sound_player_bass::open() () error BASS_ERROR_FILEOPEN : can't open the file."));
        EXPECT_FALSE(p.opened);
        EXPECT_EQ(p.get_state(), 4);
    }
    fake_control<set_file_fn>("qvk_fake_bass_set_file")(48000, 2, 24, 3);
    // Success is 1 here, while the DirectSound player answers 0 for it. Both answer -1 for a
    // failure, so code that handles either kind can only test for that.
    ASSERT_EQ(p.open(o_str("any.ogg")), 1);
    EXPECT_EQ(p.stream, 9u);
    EXPECT_EQ(p.rate_index, 3);
    EXPECT_EQ(p.bits_index, 2);
    EXPECT_EQ(p.channels, 2);
    EXPECT_EQ(p.length, 3.0f);
    EXPECT_EQ(p.get_state(), 0);

    const auto last_restart = fake_control<last_restart_fn>("qvk_fake_bass_last_restart");
    // A looping player restarts, a paused non-looping one resumes.
    p.set_loop(true);
    p.play();
    // The flag that reached BASS with the last play: 1 starts the stream over, 0 goes on from
    // where it was.
    EXPECT_EQ(last_restart(), 1);
    // A looping BASS player reads 1, playing, and not the 3 that the DirectSound player gives.
    EXPECT_EQ(p.get_state(), 1);
    p.set_loop(false);
    p.pause();
    EXPECT_EQ(p.get_state(), 2);
    p.play();
    EXPECT_EQ(last_restart(), 0);
    p.stop();
    EXPECT_EQ(p.get_state(), 0);
    // A BASS activity code and the player state it must turn into. BASS numbers stalled 2 and
    // paused 3; they become the error state 4 and paused, 2. A code BASS doesn't define, 7, gives
    // 5.
    struct state_case {
        uint32_t bass;
        INT32 state;
    } const states[] = {{0, 0}, {1, 1}, {2, 4}, {3, 2}, {7, 5}};
    for (const state_case& c : states) {
        fake_control<set_state_fn>("qvk_fake_bass_set_state")(c.bass);
        EXPECT_EQ(p.get_state(), c.state) << c.bass;
    }
    p.set_volume(0.25f);
    EXPECT_EQ(p.volume, 0.25f);
    // Pan is taken from -1 to 1 as it is and read back unchanged, whereas the DirectSound player
    // takes 0 to 1.
    p.set_pan(-0.5f);
    EXPECT_EQ(p.pan, -0.5f);
}

TEST_F(SoundPlayer, TheDriversMakeTheirPlayersAndAReleaseClearsTheKeepersSlot)
{
    c_sound_directsound ds;
    c_sound_player* kept = ds.create_player_new();
    ASSERT_NE(dynamic_cast<c_sound_player_ds*>(kept), nullptr);
    ds.players.push_back(kept);
    // holder is the address of the variable that keeps the player. The driver writes null through
    // it when it releases the player, so that variable has to outlive the player or be taken out
    // of holder first.
    kept->holder = &kept;
    c_sound_bass bass;
    c_sound_player* b = bass.create_player_new();
    EXPECT_NE(dynamic_cast<c_sound_player_bass*>(b), nullptr);
    // This player was not put in bass.players, so no release reaches it and the case deletes it.
    delete b;
    ds.release_players();
    // Only the slot can be looked at now: the player it pointed to is gone.
    EXPECT_EQ(kept, nullptr);
    EXPECT_TRUE(ds.players.empty());
}

// The output buffers of qvk_out refuse formats, sizes and values out of
// their ranges, and keep the value they had.
TEST_F(SoundPlayer, OutputBuffersRefuseWhatIsOutOfRange)
{
    c_sound_directsound ds;
    ds.enumerate_device_out();
    ds.init_output(2);
    ASSERT_TRUE(ds.output_ready[2]);
    audio_output* out = ds.outputs[2];
    // One buffer to ask for and the answer. The size must be above zero and a whole number of
    // frames: 16-bit stereo has 4 bytes a frame, so 400 bytes pass and 402 don't. A wrong size
    // answers invalid_param, a wrong channel count, rate or sample size bad_format.
    struct format_case {
        INT32 channels, rate, bits;
        UINT32 bytes;
        INT32 result;
    } const formats[] = {
        {1, 22050, 8, 100, audio_result::ok},        {2, 44100, 16, 400, audio_result::ok},
        {1, 22050, 12, 100, audio_result::bad_format}, {0, 22050, 8, 100, audio_result::bad_format},
        {1, 50, 8, 100, audio_result::bad_format},     {2, 44100, 16, 402, audio_result::invalid_param},
        {1, 22050, 8, 0, audio_result::invalid_param},
    };
    for (const format_case& c : formats) {
        audio_wave_format f;
        f.channels = c.channels;
        f.rate = c.rate;
        f.bits = c.bits;
        audio_output_buffer* b = nullptr;
        EXPECT_EQ(audio_output_buffer_create(out, f, c.bytes, &b), c.result)
            << c.channels << " " << c.rate << " " << c.bits << " " << c.bytes;
        // A refusal leaves the pointer null, and the release that follows is given that null too.
        EXPECT_EQ(b != nullptr, c.result == audio_result::ok);
        audio_output_buffer_release(b);
    }
    audio_wave_format f;
    f.channels = 1;
    f.rate = 22050;
    f.bits = 16;
    audio_output_buffer* b = nullptr;
    // 200 bytes, or 100 frames of 16-bit mono: the size that the position checks at the end go by.
    ASSERT_EQ(audio_output_buffer_create(out, f, 200, &b), audio_result::ok);
    INT32 level = 0;
    UINT32 value = 0;
    // One step outside either end of the range of levels, -10000 to 0. The level read afterwards
    // must still be the 0 from before.
    EXPECT_EQ(audio_output_buffer_set_volume(b, 1), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_set_volume(b, -10001), audio_result::invalid_param);
    audio_output_buffer_get_volume(b, &level);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(audio_output_buffer_set_pan(b, 10001), audio_result::invalid_param);
    // 99 Hz is refused, and the rate of the buffer's format, 22,050, stays.
    EXPECT_EQ(audio_output_buffer_set_frequency(b, 99), audio_result::invalid_param);
    audio_output_buffer_get_frequency(b, &value);
    EXPECT_EQ(value, 22050u);
    EXPECT_EQ(audio_output_buffer_set_position(b, 201), audio_result::invalid_param);
    // The size itself is still a valid position, the end of the buffer; one byte more is not.
    EXPECT_EQ(audio_output_buffer_set_position(b, 200), audio_result::ok);
    audio_output_buffer_release(b);
}

TEST(SoundPlayerIndices, RatesAndSizesAsTheirOptions)
{
    // Each value goes through both functions, so a rate also checks what the size lookup does with
    // a number it doesn't know, and a size does so for the rate lookup. Unknown rates give 6 and
    // unknown sizes 5; 12 is unknown to both.
    struct index_case {
        INT32 value, rate_index, bits_index;
    } const cases[] = {{11025, 0, 5}, {22050, 1, 5}, {44100, 2, 5}, {48000, 3, 5}, {96000, 4, 5},
                       {192000, 5, 5}, {8, 6, 0}, {16, 6, 1}, {24, 6, 2}, {32, 6, 3}, {12, 6, 5}};
    for (const index_case& c : cases) {
        EXPECT_EQ(sound_rate_index(c.value), c.rate_index) << c.value;
        EXPECT_EQ(sound_bits_index(c.value), c.bits_index) << c.value;
    }
}

}  // namespace

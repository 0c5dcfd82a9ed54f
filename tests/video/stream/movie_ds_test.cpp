// The "DirectShow" player kind on movie and sound files made with the
// ffmpeg command line: the way an open takes, sound files with and without
// a picture, the speed reaching the decoder at most every 0.3 s, volume and
// balance in hundredths of a decibel, repeated sample times, the end of the
// stream with and without looping, the frames of a 2 s movie, a player
// deleted while its decode thread runs, and the sound reaching the audio
// layer's default output (an ALSA device of the process's own that writes
// what it plays to a file) at the volume and balance asked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/print_probe.h"
#include "common/case_folder.h"
#include "files/pref/pref.h"
#include "gol/tex/pixel_format.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "video/stream/image_flux_buffer.h"
#include "video/stream/movie_ds.h"
#include "video/stream/movie_test_files.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

namespace {

int texture_stand_in = 0;
c_tex_video* some_texture()
{
    return reinterpret_cast<c_tex_video*>(&texture_stand_in);
}

// Waits for the condition at most 20 s.
template <class F>
bool wait_for(F done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The process's default sound output, set before any device is opened
// (ALSA reads its configuration once): a device writing the 16-bit frames
// it plays to out.raw in a home folder of the process's own.
const std::filesystem::path& sound_home()
{
    static const std::filesystem::path home = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("qvk_movie_sound_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / ".asoundrc") << "pcm.!default { type file slave.pcm \"null\" file \""
                                            << (folder / "out.raw").string() << "\" format \"raw\" }\n";
        setenv("HOME", folder.c_str(), 1);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("qvk_movie_sound_" + std::to_string(getpid())), error);
        });
        return folder;
    }();
    return home;
}

// The largest magnitude of each of the two channels of interleaved 16-bit
// stereo bytes from `from` on.
void peaks_of(const std::filesystem::path& raw, std::uintmax_t from, int* left, int* right)
{
    std::ifstream in(raw, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    *left = *right = 0;
    int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        *left = std::max(*left, std::abs(static_cast<int>(frame[0])));
        *right = std::max(*right, std::abs(static_cast<int>(frame[1])));
    }
}

class DirectShowMovie : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        c_root::pref_node();
        video_pref_masters_plug();
        c_pref::init_masters();
    }
    void TearDown() override
    {
        clock_init();
        object_model_test::TearDown();
    }
    std::string at(const std::string& name) const { return (folder.path() / name).string(); }
    // 2 s at 25 fps, 64x48, MJPEG of the test pattern.
    std::string movie(const std::string& name = "clip.avi", const std::string& codec = "mjpeg")
    {
        const std::string path = at(name);
        EXPECT_TRUE(movie_test::run_ffmpeg("-f lavfi -i testsrc=size=64x48:rate=25 -t 2 -c:v " + codec + " \"" +
                                           path + "\""));
        return path;
    }
    std::string sound(const std::string& name)
    {
        const std::string path = at(name);
        EXPECT_TRUE(movie_test::run_ffmpeg("-f lavfi -i sine=frequency=440:duration=1 \"" + path + "\""));
        return path;
    }
    qvk_test::case_folder folder;
};

TEST_F(DirectShowMovie, TheWayFollowsTheOptionsThenTheFileKind)
{
    const struct {
        C_PCHAR name;
        bool lav, ffdshow, renderfile;
        INT32 way;
    } rows[] = {
        {"clip.m2v", false, false, false, c_movie_ds::WAY_MPG},
        {"clip.MKV", false, false, false, c_movie_ds::WAY_RENDERFILE},
        {"clip.avi", false, false, true, c_movie_ds::WAY_RENDERFILE},
        {"clip.avi", false, false, false, c_movie_ds::WAY_AVI},
        {"clip.wmv", false, false, false, c_movie_ds::WAY_WMV},
        {"clip.mp4", false, false, false, c_movie_ds::WAY_RENDERFILE},
        {"clip.avi", true, true, true, c_movie_ds::WAY_FFDSHOW_LAV},
        {"clip.avi", false, true, true, c_movie_ds::WAY_LAV},
    };
    for (const auto& row : rows) {
        c_movie_ds p(nullptr);
        p.set_graph_options(row.lav, row.ffdshow, row.renderfile, false);
        EXPECT_EQ(p.choose_way(row.name), row.way) << row.name;
    }
    const struct {
        C_PCHAR name;
        INT32 kind;
        bool audio;
    } kinds[] = {{"a.AVI", 0, false}, {"a.mpeg", 2, false}, {"a.mpg", 2, false}, {"a.m2v", 2, false},
                 {"a.asf", 3, false}, {"a.wma", 3, false},  {"a.mkv", 5, false}, {"a.mov", 6, false},
                 {"noext", 6, false}, {"a.MP3", 6, true},   {"a.m4a", 6, true},  {"a.wave", 6, true},
                 {"a.flac", 6, true}, {"a.wav", 6, false}};
    for (const auto& row : kinds) {
        EXPECT_EQ(c_movie_ds::kind_from_file_name(row.name), row.kind) << row.name;
        EXPECT_EQ(c_movie_ds::is_audio_file(row.name), row.audio) << row.name;
    }
}

TEST_F(DirectShowMovie, FilesOfEachWayOpen)
{
    const struct {
        C_PCHAR name, codec;
        bool renderfile;
        INT32 way;
    } rows[] = {{"clip.m2v", "mpeg2video", false, c_movie_ds::WAY_MPG},
                {"clip.MKV", "mjpeg", false, c_movie_ds::WAY_RENDERFILE},
                {"clip.avi", "mjpeg", true, c_movie_ds::WAY_RENDERFILE}};
    for (const auto& row : rows) {
        const std::string path = movie(row.name, row.codec);
        c_movie_ds p(nullptr);
        p.set_graph_options(false, false, row.renderfile, false);
        ASSERT_TRUE(p.open(path.c_str())) << row.name;
        EXPECT_EQ(p._way, row.way) << row.name;
        EXPECT_EQ(p._src_size_x.load(), 64) << row.name;
    }
}

TEST_F(DirectShowMovie, ASoundFileOpensWithoutAPictureAndPlays)
{
    const std::string mp3 = sound("song.mp3");
    c_movie_ds p(nullptr);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(mp3.c_str()));
    EXPECT_FALSE(p._has_picture);
    EXPECT_NEAR(p._duration, 1.0f, 0.1f);
    p.run();
    EXPECT_TRUE(wait_for([&] { return p.get_position() > 0.1f; }));
    EXPECT_EQ(p._frames_delivered.load(), 0);

    const std::string wav = sound("song.wav");
    c_movie_ds q(nullptr);
    print_probe probe;
    EXPECT_FALSE(q.open(wav.c_str()));
    EXPECT_EQ(probe.count("DS VIDEO : DirectShow format is not supported " + wav), 1);
    EXPECT_FALSE(q._opened);
}

TEST_F(DirectShowMovie, AMissingDecoderOrFileFailsWithItsLine)
{
    std::FILE* f = std::fopen(at("broken.avi").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("RIFF not a movie", f);
    std::fclose(f);
    c_movie_ds p(nullptr);
    print_probe probe;
    EXPECT_FALSE(p.open(at("broken.avi").c_str()));
    EXPECT_EQ(probe.count("Video Input file not found., "), 1);
    EXPECT_EQ(probe.count(" in c_movie_ds::open_avi()"), 1);
    EXPECT_EQ(probe.count("DS VIDEO : Error opening file " + at("broken.avi")), 1);
}

// An open says each stage of its pipeline, the container's reader and the
// decoder, after its format (twice through the way that renders the file
// itself); a close says its frame hand-off cleared, once; a refused format
// lists no stage.
TEST_F(DirectShowMovie, AnOpenSaysItsFiltersAndACloseItsClearedCallback)
{
    // An AVI file is built by hand, a Matroska one rendered by the graph.
    const struct {
        const char* name;
        int listings;
    } ways[] = {{"clip.avi", 1}, {"clip.mkv", 2}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        const std::string clip = movie(w.name);
        c_movie_ds p(nullptr);
        print_probe probe;
        ASSERT_TRUE(p.open(clip.c_str()));
        EXPECT_EQ(probe.count("DirectShow Filter : "), 2 * w.listings);
        EXPECT_EQ(probe.count("DirectShow Filter : MJPEG (Motion JPEG)"), w.listings);
        // The stages come after the format line.
        const std::vector<std::string> said = probe.lines();
        const auto format_at = std::find_if(said.begin(), said.end(), [](const std::string& l) {
            return l.find("DirectShow, format is") != std::string::npos;
        });
        const auto last_stage = std::find_if(said.rbegin(), said.rend(), [](const std::string& l) {
            return l.find("DirectShow Filter : ") != std::string::npos;
        });
        ASSERT_NE(format_at, said.end());
        ASSERT_NE(last_stage, said.rend());
        EXPECT_LT(format_at - said.begin(), said.rend() - last_stage - 1);
        EXPECT_EQ(probe.count("DirectShow callback cleared"), 0);
        p.close();
        EXPECT_EQ(probe.count("DirectShow callback cleared"), 1);
        p.close();
        EXPECT_EQ(probe.count("DirectShow callback cleared"), 1) << "nothing is left to clear";
    }
    // A sound file (the way that renders the file itself) without sound
    // asked: the container's reader alone, listed twice; its hand-off was
    // made all the same.
    const std::string mp3 = sound("song.mp3");
    {
        c_movie_ds q(nullptr);
        print_probe probe;
        ASSERT_TRUE(q.open(mp3.c_str()));
        EXPECT_EQ(probe.count("DirectShow Filter : "), 2);
        EXPECT_EQ(probe.count("DirectShow Filter : MP2/3 (MPEG audio layer 2/3)"), 2);
        q.close();
        EXPECT_EQ(probe.count("DirectShow callback cleared"), 1);
    }
    // A format refused once the file is rendered: its one listing, then the
    // refusal, and no second listing.
    const std::string wav = sound("song.wav");
    c_movie_ds r(nullptr);
    print_probe probe;
    EXPECT_FALSE(r.open(wav.c_str()));
    EXPECT_EQ(probe.count("DirectShow Filter : "), 1);
    EXPECT_EQ(probe.count("DirectShow format is not supported"), 1);
}

TEST_F(DirectShowMovie, SpeedReachesTheDecoderAtMostEveryThreeTenthsOfASecond)
{
    c_movie_ds p(nullptr);
    ASSERT_TRUE(p.open(movie().c_str()));
    const INT32 sets = p._rate_sets;
    p._rate_time -= 1.0;
    for (int i = 0; i < 10; i++)
        EXPECT_DOUBLE_EQ(p.set_time_factor(0.5), 0.5);
    EXPECT_EQ(p._rate_sets, sets + 1);
    EXPECT_DOUBLE_EQ(p._pipeline_rate, 0.5);
    // Changed within 0.3 s: not yet.
    EXPECT_DOUBLE_EQ(p.set_time_factor(0.7), 0.5);
    EXPECT_EQ(p._rate_sets, sets + 1);
    p._rate_time -= 0.31;
    EXPECT_DOUBLE_EQ(p.set_time_factor(0.7), 0.7);
    EXPECT_EQ(p._rate_sets, sets + 2);
    // The same speed after 0.3 s is not sent again.
    p._rate_time -= 0.31;
    EXPECT_DOUBLE_EQ(p.set_time_factor(0.7), 0.7);
    EXPECT_EQ(p._rate_sets, sets + 2);
    p._rate_time -= 0.31;
    EXPECT_DOUBLE_EQ(p.set_time_factor(0.0), 1e-8);
    EXPECT_DOUBLE_EQ(p._pipeline_rate, 1e-8);
}

TEST_F(DirectShowMovie, VolumeAndBalanceInHundredthsOfADecibel)
{
    const std::string path = at("with_sound.mkv");
    ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine -t 1 -c:v mjpeg \"" +
                                       path + "\""));
    c_movie_ds p(nullptr);
    ASSERT_TRUE(p.open(path.c_str()));
    const struct {
        FLOAT32 volume, balance;
        INT32 volume_out, balance_out;
    } rows[] = {{0.5f, -1.0f, -5000, -10000}, {1.0f, 0.0f, 0, 0}, {0.0f, 1.0f, -10000, 10000}, {0.25f, 0.5f, -7500, 5000}};
    for (const auto& row : rows) {
        EXPECT_TRUE(p.set_volume(row.volume));
        EXPECT_TRUE(p.set_balance(row.balance));
        EXPECT_EQ(p._pipeline_volume, row.volume_out) << row.volume;
        EXPECT_EQ(p._pipeline_balance, row.balance_out) << row.balance;
        EXPECT_FLOAT_EQ(p._volume, row.volume);
    }
}

TEST_F(DirectShowMovie, ASampleWithThePreviousTimeIsNotConverted)
{
    c_movie_ds p(nullptr);
    p.set_tex_video(some_texture());
    p.set_frame_format(4, 2, qvk::BGRA_INT8);
    p._stride = 16;
    p._buffer->set_image_nb(4, 2, p._format_dst.load(), 2);
    std::vector<UINT8> pixels(32, 200);
    // Not running: nothing.
    p.sample_cb(1.0, pixels.data(), 32, 0);
    EXPECT_EQ(p._frames_delivered.load(), 0);
    p._running.store(true);
    const struct {
        double time;
        INT64 delivered;
    } rows[] = {{1.0, 1}, {1.0, 1}, {1.04, 2}, {1.04, 2}, {1.0, 3}};
    for (const auto& row : rows) {
        p.sample_cb(row.time, pixels.data(), 32, 0);
        EXPECT_EQ(p._frames_delivered.load(), row.delivered) << row.time;
    }
    p._running.store(false);
}

TEST_F(DirectShowMovie, FramesOfATwoSecondMovieInOrderThenTheEnd)
{
    for (bool loop : {false, true}) {
        c_movie_ds p(nullptr);
        p.set_tex_video(some_texture());
        ASSERT_TRUE(p.open(movie().c_str()));
        EXPECT_FLOAT_EQ(p._duration, 2.0f);
        EXPECT_FLOAT_EQ(p._fps, 25.0f);
        EXPECT_EQ(p._src_size_x.load(), 64);
        EXPECT_EQ(p._src_size_y.load(), 48);
        EXPECT_EQ(p._format_src.load(), qvk::BGRA_INT8);
        EXPECT_TRUE(p._src_flip_vertical);
        p._buffer->set_image_nb(64, 48, p._format_dst.load(), 4);
        p._loop = loop;
        p.set_time_factor(8.0);
        p.run();
        std::vector<double> times;
        double last = -1.0;
        bool ordered = true;
        // Sample times are read as they change; the end is reached at 8x.
        EXPECT_TRUE(wait_for([&] {
            p.update();
            const double t = p._sample_time_last.load();
            if (t != last && t >= 0.0) {
                ordered = ordered && t > last;
                last = t;
                times.push_back(t);
            }
            return loop ? p._position == 0.0f && times.size() > 10 : p.get_position() >= 1.95f;
        })) << loop;
        if (!loop) {
            EXPECT_TRUE(ordered);
            EXPECT_GE(times.size(), 5u);
            // Without looping the player stays at the end.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            p.update();
            EXPECT_GE(p.get_position(), 1.95f);
            EXPECT_EQ(p._frames_delivered.load(), 50);
        }
        p.stop();
    }
}

// An H.264 file (frames reordered, decoded on the decoder's own threads,
// which hold several frames in flight): every frame comes out, in order,
// the last ones when the file's end drains the decoder.
TEST_F(DirectShowMovie, AnH264MovieDeliversEveryFrameInOrderThenTheEnd)
{
    c_movie_ds p(nullptr);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(movie("clip.mp4", "libx264 -bf 3 -pix_fmt yuv420p").c_str()));
    EXPECT_NEAR(p._duration, 2.0f, 0.05f);
    p._buffer->set_image_nb(64, 48, p._format_dst.load(), 4);
    p.set_time_factor(8.0);
    p.run();
    std::vector<double> times;
    double last = -1.0;
    bool ordered = true;
    EXPECT_TRUE(wait_for([&] {
        p.update();
        const double t = p._sample_time_last.load();
        if (t != last && t >= 0.0) {
            ordered = ordered && t > last;
            last = t;
            times.push_back(t);
        }
        return p.get_position() >= 1.95f && p._frames_delivered.load() >= 50;
    })) << p._frames_delivered.load();
    EXPECT_TRUE(ordered);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(p._frames_delivered.load(), 50);
    p.stop();
}

// A file that ends before anything read its position (a slow first frame
// of the program) still loops: the end finds the position at the end.
TEST_F(DirectShowMovie, AMovieThatEndsBeforeAnyPositionReadingLoops)
{
    c_movie_ds p(nullptr);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(movie().c_str()));
    p._buffer->set_image_nb(64, 48, p._format_dst.load(), 4);
    p._loop = true;
    p.set_time_factor(8.0);
    p.run();
    EXPECT_TRUE(wait_for([&] { return p._frames_delivered.load() >= 50; }));
    EXPECT_TRUE(wait_for([&] {
        p.update();
        return p._frames_delivered.load() > 50;
    })) << p._frames_delivered.load();
    p.stop();
}

TEST_F(DirectShowMovie, APlayerDeletedWhilePlayingStopsItsThreadFirst)
{
    const std::string path = movie();
    for (int i = 0; i < 5; i++) {
        auto* p = new c_movie_ds(nullptr);
        p->set_tex_video(some_texture());
        ASSERT_TRUE(p->open(path.c_str()));
        p->_buffer->set_image_nb(64, 48, p->_format_dst.load(), 2);
        p->run();
        EXPECT_TRUE(wait_for([&] { return p->_frames_delivered.load() > 0; }));
        delete p;
    }
}

TEST_F(DirectShowMovie, TheSoundReachesTheOutputAtTheVolumeAndBalanceAsked)
{
    const std::filesystem::path raw = sound_home() / "out.raw";
    const std::string path = at("with_sound.mkv");
    // ffmpeg's sine is of amplitude 1/8, made stereo at 1/sqrt(2) of it:
    // 2896 in 16 bits.
    ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=frequency=440 -t 2 "
                                       "-ac 2 -c:v mjpeg -c:a pcm_s16le \"" + path + "\""));
    const struct {
        FLOAT32 volume, balance;
        int left_min, left_max, right_min, right_max;
    } rows[] = {
        {1.0f, 0.0f, 2800, 3000, 2800, 3000},  // as written
        {1.0f, -1.0f, 2800, 3000, 0, 0},       // all to the left
        {0.5f, 0.0f, 5, 15, 5, 15},            // -50 dB: 9
        {0.0f, 0.0f, 0, 0, 0, 0},              // silent
    };
    for (const auto& row : rows) {
        c_movie_ds p(nullptr);
        p.set_tex_video(some_texture());
        p.set_graph_options(false, false, false, true);
        ASSERT_TRUE(p.open(path.c_str()));
        ASSERT_TRUE(p.has_sound_output());
        EXPECT_TRUE(p._audio_ok);
        p.set_volume(row.volume);
        p.set_balance(row.balance);
        std::error_code error;
        const std::uintmax_t from = std::filesystem::exists(raw) ? std::filesystem::file_size(raw) : 0;
        p._buffer->set_image_nb(64, 48, p._format_dst.load(), 2);
        p.run();
        // Half a second handed over and played, the picture going on.
        EXPECT_TRUE(wait_for([&] {
            return p.audio_frames_out() > 22050 && std::filesystem::exists(raw) &&
                   std::filesystem::file_size(raw, error) > from + 4 * 22050;
        })) << row.volume;
        EXPECT_TRUE(wait_for([&] { return p._frames_delivered.load() > 5; }));
        p.stop();
        p.close();
        int left = 0, right = 0;
        peaks_of(raw, from, &left, &right);
        EXPECT_GE(left, row.left_min) << row.volume << " " << row.balance;
        EXPECT_LE(left, row.left_max) << row.volume << " " << row.balance;
        EXPECT_GE(right, row.right_min) << row.volume << " " << row.balance;
        EXPECT_LE(right, row.right_max) << row.volume << " " << row.balance;
    }
    // A sound that ends leaves silence behind it, not its last second again
    // and again: what is played past the end of a half-second file is 0.
    const std::string short_sound = at("short.mp3");
    ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i sine=frequency=440:duration=0.5 \"" + short_sound + "\""));
    {
        c_movie_ds p(nullptr);
        p.set_tex_video(some_texture());
        p.set_graph_options(false, false, false, true);
        ASSERT_TRUE(p.open(short_sound.c_str()));
        ASSERT_TRUE(p.has_sound_output());
        std::error_code error;
        p.run();
        EXPECT_TRUE(wait_for([&] { return p.get_position() > 0.4f; }));
        const std::uintmax_t end_at = std::filesystem::file_size(raw, error);
        // Well over a second of the one-second stream buffer after the end.
        EXPECT_TRUE(wait_for([&] { return std::filesystem::file_size(raw, error) > end_at + 2 * 44100 * 3 / 2; }));
        p.stop();
        p.close();
        int left = 0, right = 0;
        peaks_of(raw, end_at + 2 * 44100 / 2, &left, &right);  // mono: one frame is 2 bytes
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right, 0);
    }
    // Without sound asked, nothing is decoded for the output.
    c_movie_ds q(nullptr);
    ASSERT_TRUE(q.open(path.c_str()));
    EXPECT_FALSE(q.has_sound_output());
    q.run();
    EXPECT_TRUE(wait_for([&] { return q.get_position() > 0.2f; }));
    EXPECT_EQ(q.audio_frames_out(), 0);
}

}  // namespace

// The "AVIFile" player kind on movies made with the ffmpeg command line:
// duration and frame of a time, the limits of a frame number, the frame a
// seek delivers and the updates around it, its fixed speed, the decoding of
// consecutive frames, the library count, open errors, and a frame declared
// with its own size and format.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "base/clock.h"
#include "base/print_probe.h"
#include "common/case_folder.h"
#include "files/pref/pref.h"
#include "gol/tex/pixel_format.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "video/stream/image_flux_buffer.h"
#include "video/stream/movie_avi.h"
#include "video/stream/movie_test_files.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

namespace {

int texture_stand_in = 0;
c_tex_video* some_texture()
{
    return reinterpret_cast<c_tex_video*>(&texture_stand_in);
}

class AviMovie : public object_model_test {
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
    // 100 frames at 25 fps, 64x48, lossless, a key frame every 10 frames:
    // frame n is blue n, green 255 - 2n, red 2n.
    std::string numbered_movie(const std::string& pixel_format = "bgr0")
    {
        const std::string path = at("numbered_" + pixel_format + ".avi");
        EXPECT_TRUE(movie_test::run_ffmpeg(
            "-f lavfi -i \"color=black:s=64x48:r=25,format=rgb24,geq=r='2*N':g='255-2*N':b='N'\" -frames:v 100 "
            "-c:v ffv1 -g 10 -pix_fmt " + pixel_format + " \"" + path + "\""));
        return path;
    }
    // The frame number held by the player's last decoded bitmap (its blue
    // at the top-left pixel), -1 without one.
    static int shown(const c_movie_avi& p)
    {
        return p._frame != nullptr ? p._frame[c_movie_avi::HEADER_BYTES] : -1;
    }
    // Moves the program clock on by that much, then updates.
    static void tick(c_movie_avi& p, FLOAT64 seconds)
    {
        clock_set_time_delta(clock_time + seconds, seconds);
        p.update();
    }
    qvk_test::case_folder folder;
};

TEST_F(AviMovie, DurationFrameOfATimeAndFrameLimits)
{
    c_movie_avi p(nullptr);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(numbered_movie().c_str()));
    EXPECT_FLOAT_EQ(p._duration, 4.0f);
    EXPECT_FLOAT_EQ(p._fps, 25.0f);
    EXPECT_EQ(p._sample_first, 0);
    EXPECT_EQ(p._sample_end, 100);
    EXPECT_EQ(p.get_video_lib(), c_movie_player::READER_AVIFILE);
    const struct {
        FLOAT64 seconds;
        INT32 frame;
    } times[] = {{0.0, 0}, {3.99, 99}, {2.0, 50}, {0.039, 0}, {0.04, 1}};
    for (const auto& row : times)
        EXPECT_EQ(p.sample_at(row.seconds), row.frame) << row.seconds;
    const struct {
        INT32 asked, decoded;
    } frames[] = {{150, 99}, {-3, 0}, {42, 42}, {99, 99}, {100, 99}};
    for (const auto& row : frames) {
        p.show_frame(row.asked);
        EXPECT_EQ(shown(p), row.decoded) << row.asked;
        ASSERT_NE(p._frame, nullptr);
        // Green and red of the same frame: the right frame, converted to BGR.
        EXPECT_EQ(p._frame[c_movie_avi::HEADER_BYTES + 1], 255 - 2 * row.decoded) << row.asked;
        EXPECT_EQ(p._frame[c_movie_avi::HEADER_BYTES + 2], 2 * row.decoded) << row.asked;
    }
}

TEST_F(AviMovie, ASeekDeliversItsFrameWithoutAdvancing)
{
    c_movie_avi p(nullptr);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(numbered_movie().c_str()));
    p._buffer->set_image_nb(p._size_x.load(), p._size_y.load(), p._format_dst.load(), 2);
    p.update();
    EXPECT_EQ(shown(p), 0);
    const INT32 before = p.get_image_index();
    p.set_position(2.0f);
    p.update();
    EXPECT_FLOAT_EQ(p._position, 2.0f) << "the update after a seek does not advance";
    EXPECT_EQ(shown(p), 50);
    EXPECT_EQ(p._frame_shown, 50);
    EXPECT_EQ(p.get_image_index(), before + 1);
    EXPECT_EQ(p._src_size_x.load(), 64);
    EXPECT_EQ(p._src_size_y.load(), 48);
    EXPECT_EQ(p._format_src.load(), qvk::BGR_INT8);
    // The updates after it advance again: the frame of 2.0 s is held, the
    // next update delivers 2.04 s.
    tick(p, 0.04);
    EXPECT_NEAR(p._position, 2.04f, 1e-4);
    EXPECT_EQ(shown(p), 50);
    tick(p, 0.04);
    EXPECT_EQ(shown(p), 51);
    // The same position again is no seek: the next update advances.
    p.set_position(p._position);
    tick(p, 0.5);
    EXPECT_NEAR(p._position, 2.58f, 1e-4);
}

TEST_F(AviMovie, SpeedIsFixedAndPauseDoesNotStop)
{
    c_movie_avi p(nullptr);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(numbered_movie().c_str()));
    EXPECT_DOUBLE_EQ(p.set_time_factor(2.0), 1.0);
    EXPECT_DOUBLE_EQ(p._time_factor, 1.0);
    p.pause();
    p.stop();
    tick(p, 0.1);
    const FLOAT32 start = p._position;
    tick(p, 0.5);
    EXPECT_NEAR(p._position - start, 0.5f, 1e-4) << "paused and stopped, at normal speed";
    tick(p, 0.5);
    EXPECT_EQ(shown(p), static_cast<int>((start + 0.5f) * 25.0f));
}

TEST_F(AviMovie, LoopingWrapsThePosition)
{
    c_movie_avi p(nullptr);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(numbered_movie().c_str()));
    p._loop = true;
    p.set_position(3.9f);
    tick(p, 0.1);
    EXPECT_EQ(shown(p), 97);
    tick(p, 0.3);
    EXPECT_NEAR(p._position, 0.2f, 1e-4);
    EXPECT_EQ(shown(p), 97) << "the frame of the position before the update";
    tick(p, 0.1);
    EXPECT_EQ(shown(p), 5);
}

TEST_F(AviMovie, ConsecutiveFramesDecodeOnce)
{
    c_movie_avi p(nullptr);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(numbered_movie().c_str()));
    p.show_frame(12);
    EXPECT_EQ(shown(p), 12);
    // From the key frame 10: frames 10, 11 and 12.
    EXPECT_EQ(p._decoded_count, 3);
    for (INT32 n = 13; n < 25; n++) {
        const INT64 before = p._decoded_count;
        p.show_frame(n);
        EXPECT_EQ(shown(p), n);
        EXPECT_EQ(p._decoded_count, before + 1) << n;
    }
    // The frame held is not decoded again; going back seeks.
    INT64 before = p._decoded_count;
    p.show_frame(24);
    EXPECT_EQ(p._decoded_count, before);
    p.show_frame(5);
    EXPECT_EQ(shown(p), 5);
    EXPECT_EQ(p._decoded_count, before + 6);
    // To the last frame and past it.
    p.show_frame(98);
    before = p._decoded_count;
    p.show_frame(99);
    EXPECT_EQ(shown(p), 99);
    EXPECT_EQ(p._decoded_count, before + 1);
}

TEST_F(AviMovie, BgrOrBgraAfterTheStreamsAlpha)
{
    const struct {
        C_PCHAR pixel_format;
        INT32 provisional, delivered, bits;
    } rows[] = {{"bgr0", qvk::RGB_INT8, qvk::BGR_INT8, 24}, {"bgra", qvk::RGBA_INT8, qvk::BGRA_INT8, 32}};
    for (const auto& row : rows) {
        c_movie_avi p(nullptr);
        p.set_tex_video(some_texture());
        ASSERT_TRUE(p.open(numbered_movie(row.pixel_format).c_str())) << row.pixel_format;
        EXPECT_EQ(p._format_src.load(), row.provisional) << row.pixel_format;
        p.show_frame(7);
        ASSERT_NE(p._frame, nullptr);
        EXPECT_EQ(p._frame[14], row.bits) << row.pixel_format;
        EXPECT_EQ(shown(p), 7) << row.pixel_format;
        EXPECT_EQ(p._format_src.load(), row.delivered) << row.pixel_format;
    }
}

TEST_F(AviMovie, AFrameIsDeclaredWithItsOwnSizeBeforeItIsHandedOver)
{
    c_movie_avi p(nullptr);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(numbered_movie().c_str()));
    // A declaration that does not match the frames.
    p.set_frame_format(16, 4, qvk::RGBA_INT8);
    p._buffer->set_image_nb(64, 48, p._format_dst.load(), 2);
    const INT32 before = p.get_image_index();
    p.show_frame(3);
    EXPECT_EQ(p._src_size_x.load(), 64);
    EXPECT_EQ(p._src_size_y.load(), 48);
    EXPECT_EQ(p._format_src.load(), qvk::BGR_INT8);
    EXPECT_EQ(p.get_image_index(), before + 1);
}

TEST_F(AviMovie, TwoPlayersAcquireTheLibraryOnceAndReleaseItOnce)
{
    ASSERT_EQ(c_movie_avi::library_users.load(), 0);
    const INT32 inits = c_movie_avi::library_inits.load();
    const INT32 exits = c_movie_avi::library_exits.load();
    auto* a = new c_movie_avi(nullptr);
    auto* b = new c_movie_avi(nullptr);
    EXPECT_EQ(c_movie_avi::library_inits.load(), inits + 1);
    delete a;
    EXPECT_EQ(c_movie_avi::library_exits.load(), exits);
    delete b;
    EXPECT_EQ(c_movie_avi::library_inits.load(), inits + 1);
    EXPECT_EQ(c_movie_avi::library_exits.load(), exits + 1);
    EXPECT_EQ(c_movie_avi::library_users.load(), 0);
}

TEST_F(AviMovie, OpenErrorsPrintTheFileAndTheCodesText)
{
    std::ofstream(at("corrupt.avi")) << "RIFF this is no movie at all, only some text that pretends";
    const struct {
        std::string path;
        C_PCHAR text;
    } rows[] = {
        {at("missing.avi"), "AVIERR_FILEOPEN : A disk error opening the file."},
        {at("corrupt.avi"), "AVIERR_BADFORMAT : The file couldn't be read, corrupt file or unrecognized format."},
    };
    for (const auto& row : rows) {
        c_movie_avi p(nullptr);
        print_probe probe;
        // The base refuses a missing file before the kind: the kind's own
        // open is asked directly.
        p.set_file_name(row.path.c_str());
        EXPECT_EQ(p.open_specific(), -1) << row.path;
        EXPECT_EQ(probe.count("AVI: Can't open file " + row.path), 1) << row.path;
        EXPECT_EQ(probe.count(row.text), 1) << row.path;
        p.update();
        p.show_frame(0);
        EXPECT_EQ(p._frame, nullptr);
    }
    c_movie_avi p(nullptr);
    EXPECT_FALSE(p.open(at("corrupt.avi").c_str()));
    EXPECT_FALSE(p._opened);
}

TEST_F(AviMovie, EveryErrorCodeHasItsText)
{
    const struct {
        UINT32 code;
        C_PCHAR start;
    } rows[] = {
        {c_movie_avi::REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG : "}, {c_movie_avi::AVIERR_BADFORMAT, "AVIERR_BADFORMAT : "},
        {c_movie_avi::AVIERR_MEMORY, "AVIERR_MEMORY : "},             {c_movie_avi::AVIERR_FILEREAD, "AVIERR_FILEREAD : "},
        {c_movie_avi::AVIERR_FILEOPEN, "AVIERR_FILEOPEN : "},         {0x12345678u, "Quorvel don't know about this AVI error yet."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(std::string(c_movie_avi::error_text(row.code)).rfind(row.start, 0), 0u) << std::hex << row.code;
}

}  // namespace

// The image-sequence player on series made with ffmpeg: the series an open
// finds, the wanted frame and its limits, the read-ahead and its wrap, the
// frames delivered to the stream, the looping position, and a player
// destroyed as soon as it is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <string>

#include "base/clock.h"
#include "base/spy.h"
#include "common/case_folder.h"
#include "files/pref/pref.h"
#include "image/img_2d.h"
#include "image/img_file.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "video/stream/image_flux_buffer.h"
#include "video/stream/movie_img_seq.h"
#include "video/stream/movie_test_files.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

namespace {

// The event ranges opened on any thread, as a profiler sees them.
std::mutex opened_ranges_mutex;
std::vector<std::string> opened_ranges;
int record_push_ex(const nvtx_event_attributes* record)
{
    std::lock_guard<std::mutex> hold(opened_ranges_mutex);
    opened_ranges.push_back(record->message ? record->message : "");
    return 0;
}
int record_push(const char*)
{
    return 0;
}
int record_pop()
{
    return 0;
}
void record_mark(const char*) {}

// Event ranges recorded for the life of the object.
struct recorded_event_ranges {
    recorded_event_ranges()
    {
        {
            std::lock_guard<std::mutex> hold(opened_ranges_mutex);
            opened_ranges.clear();
        }
        nsight::bind_entry_points(record_push_ex, record_push, record_pop, record_mark);
        nsight_active_event = true;
        spy::update_switches();
    }
    ~recorded_event_ranges()
    {
        nsight_active_event = false;
        nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
        spy::update_switches();
    }
    // Waits (up to a deadline) for a range of that name to open.
    static bool seen(const std::string& name)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard<std::mutex> hold(opened_ranges_mutex);
                if (std::find(opened_ranges.begin(), opened_ranges.end(), name) != opened_ranges.end())
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

int texture_stand_in = 0;
c_tex_video* some_texture()
{
    return reinterpret_cast<c_tex_video*>(&texture_stand_in);
}

class ImageSequence : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        c_root::pref_node();
        video_pref_masters_plug();
        c_pref::init_masters();
        saved_reader = img_read_2d_reader;
        img_libs_init();
    }
    void TearDown() override
    {
        img_read_2d_reader = saved_reader;
        clock_init();
        object_model_test::TearDown();
    }
    // A player whose loader thread is stopped: the case runs its steps.
    static void stop_loader(c_movie_img_seq& p)
    {
        p._loader->running.store(0);
        ASSERT_TRUE(p._loader->join());
    }
    std::string at(const std::string& name) const { return (folder.path() / name).string(); }
    std::set<INT32> slot_frames(const c_movie_img_seq& p) const
    {
        std::set<INT32> out;
        for (INT32 i = 0; i < p._slot_nb; i++)
            if (p._slot_loaded[i])
                out.insert(p._slot_frame[i]);
        return out;
    }
    qvk_test::case_folder folder;
    img_read_2d_fn saved_reader = nullptr;
};

TEST_F(ImageSequence, OpenCountsTheSeries)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 100));
    ASSERT_TRUE(movie_test::make_series(folder.path(), "take_%d.png", 10, 3));
    ASSERT_TRUE(movie_test::make_image(folder.path() / "logo.png"));
    ASSERT_TRUE(movie_test::make_series(folder.path(), "logo%d.png", 0, 2));
    const struct {
        std::string file;
        INT32 first, digits, count;
        FLOAT32 duration;
        std::string second_frame;
    } rows[] = {
        {"shot_0001.png", 1, 4, 100, 4.0f, "shot_0002.png"},
        {"shot_0051.png", 51, 4, 50, 2.0f, "shot_0052.png"},
        {"take_10.png", 10, 0, 3, 0.12f, "take_11.png"},
        {"logo.png", 0, 0, 2, 0.08f, "logo1.png"},
    };
    for (const auto& row : rows) {
        c_movie_img_seq p(nullptr);
        stop_loader(p);
        ASSERT_TRUE(p.open(at(row.file).c_str())) << row.file;
        EXPECT_EQ(p._frame_first.load(), row.first) << row.file;
        EXPECT_EQ(p._digits.load(), row.digits) << row.file;
        EXPECT_EQ(p._frame_count.load(), row.count) << row.file;
        EXPECT_FLOAT_EQ(p._duration, row.duration) << row.file;
        o_str name;
        p.series_copy().frame_name(name, row.first + 1);
        EXPECT_EQ(name.c_str(), at(row.second_frame)) << row.file;
        EXPECT_EQ(p._src_size_x.load(), 16);
        EXPECT_EQ(p._src_size_y.load(), 8);
        EXPECT_EQ(p.get_video_lib(), 4);
    }
}

TEST_F(ImageSequence, WantedFrameStaysInTheSeriesAndReadAheadWraps)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 100));
    c_movie_img_seq p(nullptr);
    stop_loader(p);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(at("shot_0001.png").c_str()));
    const struct {
        INT32 wanted, handled;
    } rows[] = {{200, 100}, {-5, 1}, {50, 50}, {100, 100}};
    for (const auto& row : rows) {
        p._frame_wanted.store(row.wanted);
        p.update_async();
        EXPECT_EQ(p._frame_last, row.handled) << row.wanted;
    }
    // Forward from the last frame: the slots ahead hold 1 .. 7.
    const std::set<INT32> expected = {100, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(slot_frames(p), expected);
    EXPECT_FALSE(p._backward);
}

TEST_F(ImageSequence, FramesReachTheStreamOncePerWantedFrame)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 20));
    c_movie_img_seq p(nullptr);
    stop_loader(p);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(at("shot_0001.png").c_str()));
    p._buffer->set_image_nb(p._size_x.load(), p._size_y.load(), p._format_dst.load(), 2);
    const INT32 start = p.get_image_index();
    p._frame_wanted.store(1);
    p.update_async();
    EXPECT_EQ(p.get_image_index(), start + 1);
    // The same frame again: nothing more is delivered.
    p.update_async();
    EXPECT_EQ(p.get_image_index(), start + 1);
    // The next one was read ahead and is delivered from its slot.
    p._frame_wanted.store(2);
    p.update_async();
    EXPECT_EQ(p.get_image_index(), start + 2);
    // Going back reads ahead backward.
    p._frame_wanted.store(1);
    p.update_async();
    EXPECT_TRUE(p._backward);
    EXPECT_EQ(p.get_image_index(), start + 3);
}

TEST_F(ImageSequence, AnotherSeriesIsNotServedFromTheEarlierSlots)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "a_%04d.png", 1, 10, 16, 8));
    ASSERT_TRUE(movie_test::make_series(folder.path(), "b_%04d.png", 1, 10, 16, 8));
    c_movie_img_seq p(nullptr);
    stop_loader(p);
    p.set_tex_video(some_texture());
    ASSERT_TRUE(p.open(at("a_0001.png").c_str()));
    p._buffer->set_image_nb(p._size_x.load(), p._size_y.load(), p._format_dst.load(), 2);
    p._frame_wanted.store(1);
    p.update_async();
    EXPECT_NE(std::string(p._slot_images[0]->file_name.c_str()).find("a_0001.png"), std::string::npos);
    const INT32 delivered = p.get_image_index();
    ASSERT_TRUE(p.open(at("b_0001.png").c_str()));
    p.update_async();
    EXPECT_EQ(p.get_image_index(), delivered + 1) << "the new series' first frame is delivered";
    for (INT32 i = 0; i < p._slot_nb; i++) {
        if (p._slot_loaded[i]) {
            EXPECT_EQ(std::string(p._slot_images[i]->file_name.c_str()).find("/a_"), std::string::npos) << i;
        }
    }
}

TEST_F(ImageSequence, UpdateAdvancesWrapsAndNamesTheFrame)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 100));
    c_movie_img_seq p(nullptr);
    stop_loader(p);
    ASSERT_TRUE(p.open(at("shot_0001.png").c_str()));
    p.update();  // the first update takes the clock
    const struct {
        FLOAT32 position;
        bool loop;
        FLOAT32 after;
        INT32 wanted;
    } rows[] = {{9.5f, true, 1.5f, 38}, {-0.5f, true, 3.5f, 88}, {2.0f, false, 2.0f, 51}, {9.5f, false, 9.5f, 238}};
    for (const auto& row : rows) {
        p._position = row.position;
        p._loop = row.loop;
        p.update();
        EXPECT_NEAR(p._position, row.after, 1e-5) << row.position;
        EXPECT_EQ(p._frame_wanted.load(), row.wanted) << row.position;
    }
    // Playing: the position follows the clock times the factor.
    p._position = 0.0f;
    p._loop = false;
    p.run();
    p.set_time_factor(2.0);
    clock_set_time_delta(clock_time + 0.25, 0.25);
    p.update();
    EXPECT_NEAR(p._position, 0.5f, 1e-5);
    p.pause();
    clock_set_time_delta(clock_time + 0.25, 0.25);
    p.update();
    EXPECT_NEAR(p._position, 0.5f, 1e-5);
}

TEST_F(ImageSequence, PlayerDestroyedAtOnceStopsItsLoader)
{
    auto done = std::async(std::launch::async, [] {
        for (int i = 0; i < 20; i++) {
            c_movie_img_seq* p = new c_movie_img_seq(nullptr);
            delete p;
        }
        return true;
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a loader was not joined";
    EXPECT_TRUE(done.get());
}

TEST_F(ImageSequence, LoaderThreadDeliversWhilePlaying)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 10));
    c_movie_img_seq p(nullptr);
    p.set_tex_video(some_texture());
    // The ring is given its images before the series opens: the loader
    // delivers the series' first frame on its own at once, and a ring with
    // no image yet would drop it (the first delivery sizes the images).
    p._buffer->set_image_nb(0, 0, 0, 2);
    ASSERT_TRUE(p.open(at("shot_0001.png").c_str()));
    // That delivery may come before or after this point, so it is waited
    // for before counting the frames asked below.
    auto wait_index = [&p](INT32 at_least) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (p.get_image_index() < at_least && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    wait_index(0);
    const INT32 start = p.get_image_index();
    ASSERT_GE(start, 0);
    for (INT32 step = 1; step <= 3; step++) {
        p._frame_wanted.store(1 + step);
        wait_index(start + step);
        EXPECT_EQ(p.get_image_index(), start + step);
    }
}

// The loader's waits are event ranges named after its state: without an
// open series, and between the steps of an open one.
TEST_F(ImageSequence, LoaderWaitsAreNamedEventRanges)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 1));
    const recorded_event_ranges ranges;
    c_movie_img_seq p(nullptr);
    p.set_tex_video(some_texture());
    p._buffer->set_image_nb(0, 0, 0, 2);
    const struct {
        std::string open;
        C_PCHAR range;
    } states[] = {
        {"", "sleep c_movie_img_seq::update_async() invalid"},
        {at("shot_0001.png"), "sleep c_movie_img_seq::update_async() valid"},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.range);
        if (!state.open.empty()) {
            ASSERT_TRUE(p.open(state.open.c_str()));
        }
        EXPECT_TRUE(recorded_event_ranges::seen(state.range));
    }
}

}  // namespace

// A clock reset between two updates advances the position by the time since
// the reset (none at the reset's own frame), not by a frame; a player away
// since before the reset resumes with this frame only.
TEST_F(ImageSequence, AClockResetAdvancesByTheTimeSinceIt)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 100));
    c_movie_img_seq p(nullptr);
    stop_loader(p);
    ASSERT_TRUE(p.open(at("shot_0001.png").c_str()));
    const bool saved_real_time = time_real_time;
    const FLOAT64 saved_step = time_step;
    time_real_time = false;
    time_step = 0.04;
    clock_restart_trig = true;
    clock_tick();
    p.update();
    p.run();
    for (int i = 0; i < 3; i++) {
        clock_tick();
        p.update();
    }
    EXPECT_NEAR(p._position, 0.12f, 1e-5);
    clock_restart_trig = true;
    clock_tick();
    p.update();
    EXPECT_NEAR(p._position, 0.12f, 1e-5) << "the reset's own frame";
    clock_tick();
    p.update();
    EXPECT_NEAR(p._position, 0.16f, 1e-5);
    // Away over a reset: this frame only.
    clock_restart_trig = true;
    for (int i = 0; i < 5; i++)
        clock_tick();
    p.update();
    EXPECT_NEAR(p._position, 0.20f, 1e-5);
    time_real_time = saved_real_time;
    time_step = saved_step;
}

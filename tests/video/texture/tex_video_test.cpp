// The video texture: its class and table, the forced input format, the
// bank index its bind_dst names, the rate read-out, the inactive video
// master, the frame move into bank images (coordinates in a larger image,
// remanence into a second image, a bind past the bank) and, on Mesa's
// software renderer, a threaded stream's frame read back from its texture
// with and without pixel buffers; and the values traxs read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "capture/capture.h"
#include "capture/capture_display.h"
#include "capture/flux_store.h"
#include "capture/ds_cap_ui.h"
#include "capture/duo3d_ui.h"
#include "capture/ps3_eye.h"
#include "capture/realsense_ui.h"
#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "base/spy.h"
#include "files/pref/pref.h"
#include "gol/core/frame_counter.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "gol/core/pbo_pool.h"
#include "gol/tex/texture.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_pbo.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/root.h"
#include "video/stream/image_flux.h"
#include "video/stream/image_flux_buffer.h"
#include "video/stream/movie_player.h"
#include "video/tex_video_master.h"
#include "video/texture/tex_video.h"
#include "video/texture_flux_master.h"
#include "gol/tex/tex_fixture.h"
// X headers last: they define names such as None.
#include "gol/core/gl_test_context.h"

namespace {

// A bank of `n` slots whose current slot is 1; `layer` says whether a
// layer is current.
class video_bank : public c_bind_img<c_img_2d> {
public:
    explicit video_bank(INT32 n) : c_bind_img<c_img_2d>(1, n) {}
    // A fixed slot 1 tells the current layer's index apart from the fallback 0, which
    // BankIndexOfBindDst relies on.
    INT32 get_index_cur() override { return 1; }
    INT32 get_index_ui() override { return 1; }
    bool has_index_cur() override { return layer; }
    bool layer = true;
};

// A camera that opens and runs at once; frames come through got_frame.
class running_camera : public c_capture {
public:
    INT32 open_specific(INT32, FLOAT32, const o_str*) override
    {
        b_open = true;
        return 0;
    }
    void close_specific() override { b_open = b_running = false; }
    // Running follows the open state, so a run before the open, or after a close, reports false.
    bool run(bool) override
    {
        b_running = b_open;
        return b_running;
    }
    void update() override {}
    void ask_frame() override {}
};

// A movie player that only counts its stops.
class idle_player : public c_movie_player {
public:
    idle_player() : c_movie_player(nullptr, false) {}
    INT32 open_specific() override { return -1; }
    void close() override {}
    INT32 get_video_lib() override { return READER_UNKNOWN; }
    void stop() override { stops++; }
    void pause() override {}
    void run() override {}
    FLOAT64 set_time_factor(FLOAT64 factor) override { return factor; }
    INT32 stops = 0;
};

class TexVideo : public object_model_test {
protected:
    // The masters are plugged, then initialised, and only then are their instances read. The
    // global texture settings changed by tests are saved here, to be put back by TearDown.
    void SetUp() override
    {
        object_model_test::SetUp();
        c_root::pref_node();
        video_pref_masters_plug();
        c_pref::init_masters();
        master = c_tex_video_master::instance;
        flux_master = c_texture_flux_master::instance;
        ASSERT_NE(master, nullptr);
        ASSERT_NE(flux_master, nullptr);
        flux_master->verbose = false;
        // The repeat counter for bad bind lines is shared by all tests; without the reset, errors
        // from an earlier test could change what this one prints.
        bind_index_error_repeat().reset();
        saved_npot = GOL::texture_npot_allow;
        saved_pbo_can = GOL::b_pbo_can;
        // Nearly all tests here run without a GL context, so pixel buffers are ruled out. The
        // threaded test asks for them again with pbo_check once it has a context.
        GOL::b_pbo_can = false;
    }
    void TearDown() override
    {
        bind_index_error_repeat().reset();
        // The global pointer is cleared before the bank goes, so it never points to a deleted one.
        bind_img_global.bank_2d = nullptr;
        delete bank;
        bank = nullptr;
        GOL::texture_npot_allow = saved_npot;
        GOL::b_pbo_can = saved_pbo_can;
        // Undoes the times that the rate tests set by hand.
        clock_init();
        object_model_test::TearDown();
    }
    void make_bank(INT32 n)
    {
        bank = new video_bank(n);
        bind_img_global.bank_2d = bank;
    }
    // A texture fed by `stream` (a ring of one image), active.
    c_tex_video* texture_of(c_image_flux& stream, INT32 width, INT32 height, INT32 format)
    {
        c_tex_video* t = c_obj_ui::obj_new<c_tex_video>(nullptr);
        t->_active = 1;
        t->bind_dst = 0;
        t->flux[0] = &stream;
        // No device opens this stream, so the test does by hand what an open would leave behind.
        // The format must be set before the first got_frame, which is handed bare bytes with no
        // width or height.
        stream._opened = true;
        stream.set_frame_format(width, height, format);
        t->bind_flux(&stream, 0);
        return t;
    }
    // A texture fed by `stream`, kept on the CPU, with one 8 x 4 frame of
    // bytes 9 waiting in the stream.
    c_tex_video* texture_with_a_frame(c_image_flux& stream)
    {
        c_tex_video* t = texture_of(stream, 8, 4, qvk::RGBA_INT8);
        // The frame stays in the bank image's own memory, where a test can read its bytes without
        // a GL context.
        t->move_to_texture = false;
        const std::vector<UINT8> pixels = plain(8, 4, 9);
        stream.got_frame(pixels.data(), "test", 0, false);
        return t;
    }
    // The next frame of the view thread: the counter moves on, then the update.
    static void frame(c_tex_video* t)
    {
        // The counter moves first because a second update with the same counter is taken as a
        // further draw of the same frame.
        frame_render_index++;
        t->update();
    }
    // A frame of 4-byte pixels whose bytes all read `value`.
    static std::vector<UINT8> plain(INT32 width, INT32 height, UINT8 value)
    {
        return std::vector<UINT8>(static_cast<size_t>(width) * height * 4, value);
    }
    c_tex_video_master* master = nullptr;
    c_texture_flux_master* flux_master = nullptr;
    video_bank* bank = nullptr;
    bool saved_npot = true, saved_pbo_can = false;
};

}  // namespace

TEST_F(TexVideo, ClassAndInitialValues)
{
    c_tex_video::get_factory();
    c_factory_base* factory = c_factory_base::get_factory_by_name("tex_video");
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->label.c_str(), "Texture Video");
    EXPECT_STREQ(factory->short_name.c_str(), "tex_video");
    c_tex_video* t = c_obj_ui::obj_new<c_tex_video>(nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->_params.nb, c_tex_video::PARAM_NB);
    EXPECT_FALSE(t->_active);
    EXPECT_TRUE(t->process);
    EXPECT_TRUE(t->move_to_texture);
    EXPECT_TRUE(t->image_flux_unique);
    EXPECT_TRUE(t->texture_size_min);
    EXPECT_EQ(t->capture_type, 1);
    EXPECT_EQ(t->video_lib, 1);
    EXPECT_EQ(t->bind_dst, -1);
    EXPECT_EQ(t->image_index, -1);
    EXPECT_EQ(t->capture_dropped_frames, -1);
    EXPECT_FLOAT_EQ(t->fps, 25.0f);
    EXPECT_FLOAT_EQ(t->tex_u_size, 1.0f);
    EXPECT_FLOAT_EQ(t->file_flux_fps, 29.97f);
    EXPECT_EQ(t->capture_size_y, 576);
    EXPECT_FLOAT_EQ(t->incrust.gain, 0.5f);
    struct row_case {
        const char* name;
        INT32 row;
    };
    // The rows checked are spread from the first to the 170th, so a parameter added, removed or
    // moved between two of them shifts the later names and fails here.
    for (const row_case& c : {row_case{"active", 0}, row_case{"bind_out", 4}, row_case{"Crop...", 24},
                              row_case{"capture_type", 78}, row_case{"FlyCapture->", 130}, row_case{"process", 131},
                              row_case{"remanence_dst", 152}, row_case{"Master_video->", 170}})
        EXPECT_STREQ(t->_params.get_param(c.row)->get_name(), c.name) << c.row;
    EXPECT_TRUE(t->_params.get_param(4)->is_locked()) << "bind_out is a read-out";
    // The six camera kinds' settings are its children, in this order.
    const c_obj_ui* const kinds[] = {t->display_ui, t->kinect_ui_obj(), t->ds_ui,
                                     t->ps3_eye_ui, t->duo3d_ui,        t->realsense_ui};
    // An assertion, since the loop below indexes the children by this count.
    ASSERT_EQ(t->get_nb_branch(), static_cast<INT32>(std::size(kinds)));
    for (size_t i = 0; i < std::size(kinds); i++)
        EXPECT_EQ(t->_branch->children()[i], kinds[i]) << i;
}

TEST_F(TexVideo, ForcedInputFormat)
{
    struct force_case {
        bool always;
        INT32 master_format, own_format, want;
    };
    // A format of 0 forces nothing. The texture's own format wins over the master's, and the
    // master's fills in when the texture has none: 4 with 0 gives 4, 4 with 2 gives 2. With
    // "always" the order turns round, yet a master's 0 still leaves the texture's 3.
    const force_case cases[] = {{false, 4, 0, 4}, {false, 4, 2, 2}, {true, 0, 3, 3}, {true, 5, 3, 5}, {false, 0, 0, 0}};
    c_tex_video* t = c_obj_ui::obj_new<c_tex_video>(nullptr);
    for (const force_case& c : cases) {
        master->force_format_always = c.always;
        master->force_format = c.master_format;
        t->force_in_format = c.own_format;
        EXPECT_EQ(t->format_used_now(), c.want) << c.always << " " << c.master_format << " " << c.own_format;
    }
}

TEST_F(TexVideo, BankIndexOfBindDst)
{
    make_bank(3);
    c_tex_video* t = c_obj_ui::obj_new<c_tex_video>(nullptr);
    t->_active = 1;
    struct bind_case {
        INT32 bind_dst;
        bool layer;
        INT32 want;
        const char* line;
    };
    // In a bank of three, index 3 is past the end and falls back to 0 with a line. -1 asks for the
    // current layer's slot, here 1, and without a layer it also falls back to 0 with a line. A
    // valid index passes silently.
    const bind_case cases[] = {
        {3, true, 0, "c_bind_img<class c_img_2d>::build_index_from_param() bind is too high 3, max is 2"},
        {-1, false, 0, "c_bind_img<class c_img_2d>::build_index_from_param() no layer cur use bind_dst 0"},
        {-1, true, 1, nullptr},
        {2, true, 2, nullptr},
    };
    for (const bind_case& c : cases) {
        bank->layer = c.layer;
        t->bind_dst = c.bind_dst;
        // No row expects 42, so a bind_out that the update never wrote can't pass.
        t->bind_out = 42;
        // Made anew for each row, so that a line printed by an earlier row isn't found again.
        print_probe probe;
        frame(t);
        EXPECT_EQ(t->bind_out, c.want) << c.bind_dst;
        if (c.line) {
            EXPECT_TRUE(probe.has(c.line)) << c.bind_dst;
        } else {
            EXPECT_FALSE(probe.has("build_index_from_param")) << c.bind_dst;
        }
    }
}

TEST_F(TexVideo, InactiveMasterLeavesEverything)
{
    make_bank(4);
    c_image_flux stream(nullptr, false);
    c_tex_video* t = texture_with_a_frame(stream);
    // A frame is already waiting, so the untouched values below come from the master being off and
    // not from a lack of images.
    master->_active = 0;
    t->bind_dst = 2;
    frame(t);
    EXPECT_EQ(t->bind_out, 0);
    EXPECT_EQ(t->size_x, 0);
    EXPECT_EQ(t->image_index, -1);
    EXPECT_EQ(bank->img_at(0), nullptr);
    master->_active = 1;
    // No new frame was handed in: the update takes the one that waited in the stream while the
    // master was off.
    frame(t);
    EXPECT_EQ(t->bind_out, 2);
    EXPECT_EQ(t->size_x, 8);
    EXPECT_STREQ(t->pixel_format.c_str(), "RGBA Int8");
    EXPECT_EQ(t->image_index, 0);
    ASSERT_NE(bank->img_at(2), nullptr);
    EXPECT_EQ(bank->img_at(2)->data[0], 9);
}

namespace {

// The ranges a test's stand-in profiling library was handed: the names
// opened, and how many are still open.
std::vector<std::string> video_ranges_opened;
// Goes up with each range opened and down with each one closed, so 0 after an update means they
// balance; an early return that skipped its close would leave 1.
INT32 video_ranges_open = 0;
int video_range_push_ex(const nvtx_event_attributes* r)
{
    // A std::string can't be built from a null pointer, so a range without a message is noted as
    // an empty name.
    video_ranges_opened.push_back(r->message ? r->message : "");
    video_ranges_open++;
    return 0;
}
// Not counted: if a range were opened this way, its close would take the open count below 0 and
// the test would fail.
int video_range_push(const char*)
{
    return 0;
}
int video_range_pop()
{
    video_ranges_open--;
    return 0;
}
void video_range_mark(const char*) {}

}  // namespace

// The update is one profiling range on each of its ways out: the video
// master off, the texture off, the free-all trigger, a further draw of the
// same frame and a whole update.
TEST_F(TexVideo, EachWayOutOfTheUpdateIsOneProfilingRange)
{
    make_bank(4);
    c_image_flux stream(nullptr, false);
    c_tex_video* t = texture_with_a_frame(stream);
    nsight::bind_entry_points(video_range_push_ex, video_range_push, video_range_pop, video_range_mark);
    const bool active_saved = nsight_active;
    nsight_active = true;
    spy::update_switches();
    const struct {
        const char* way;
        bool master_on, texture_on, free_all, same_frame;
    } ways[] = {{"the video master off", false, true, false, false},
                {"the texture off", true, false, false, false},
                {"the free-all trigger", true, true, true, false},
                {"a whole update", true, true, false, false},
                {"a further draw of the frame", true, true, false, true}};
    // The order of the rows matters: the further draw must come right after the whole update,
    // whose frame number it reuses.
    for (const auto& w : ways) {
        master->_active = w.master_on;
        t->_active = w.texture_on;
        t->free_all_trig = w.free_all;
        video_ranges_opened.clear();
        video_ranges_open = 0;
        // The counter stays where the row before left it, which is what makes this a further draw.
        if (w.same_frame)
            t->update();
        else
            frame(t);
        // The update's range comes first; a whole update opens its steps' ranges inside it.
        ASSERT_FALSE(video_ranges_opened.empty()) << w.way;
        EXPECT_EQ(video_ranges_opened.front(), "Video:update") << w.way;
        EXPECT_EQ(std::count(video_ranges_opened.begin(), video_ranges_opened.end(), "Video:update"), 1) << w.way;
        // The steps' inner ranges are counted as well, so they too must be closed by the time the
        // update returns.
        EXPECT_EQ(video_ranges_open, 0) << w.way;
    }
    nsight_active = active_saved;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
    EXPECT_EQ(t->image_index, 0) << "the whole update moved the frame";
}

TEST_F(TexVideo, RateOfTwentyFiveImagesASecond)
{
    make_bank(4);
    c_image_flux stream(nullptr, false);
    c_tex_video* t = texture_of(stream, 4, 2, qvk::RGBA_INT8);
    t->move_to_texture = false;
    const std::vector<UINT8> pixels = plain(4, 2, 1);
    // The first update counts as a time reset: the rate settles from the
    // second measurement on.
    FLOAT32 shown = -1.0f;
    for (int n = 0; n <= 30; n++) {
        // The clock is set before the frame arrives, so the times are exact: images 0.04 s apart
        // make ten in 0.4 s, which is 25 a second.
        clock_set_time(100.0 + 0.04 * n);
        stream.got_frame(pixels.data(), "test", 0, false);
        frame(t);
        if (n == 20)
            shown = t->fps_out;
        // Halfway between two measurements the read-out must still be the value kept at image 20.
        if (n == 25) {
            EXPECT_FLOAT_EQ(t->fps_out, shown) << "measured every 10 images";
        }
    }
    EXPECT_NEAR(shown, 25.0f, 1e-4f);
    EXPECT_NEAR(t->fps_out, 25.0f, 1e-4f);
}

TEST_F(TexVideo, RateStartsAgainWhileASourceOfTheOtherModeLingers)
{
    struct rate_case {
        bool camera_mode;  // "capture" on: the camera feeds slot 0
        bool lingering;    // a source of the other mode is left over
    };
    // The rows without a lingering source are the control: the same steps, with the settled rate
    // expected to hold.
    const rate_case cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    make_bank(4);
    const std::vector<UINT8> pixels = plain(4, 2, 1);
    for (const rate_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera mode " << c.camera_mode << ", lingering " << c.lingering);
        c_image_flux stream(nullptr, false);
        c_tex_video* t = texture_of(stream, 4, 2, qvk::RGBA_INT8);
        t->move_to_texture = false;
        running_camera* camera = nullptr;
        c_image_flux* source = &stream;
        if (c.camera_mode) {
            camera = new running_camera;
            camera->set_frame_format(4, 2, qvk::RGBA_INT8);
            t->camera = camera;
            // The capture is set up as already open and running with the type it last had, so the
            // update finds no change that would make it open another camera.
            t->capture_last_type = t->capture_type;
            t->capture = t->capture_open = t->capture_run = true;
            source = camera;
        }
        // 25 images a second, the rate settled at 25.
        INT32 n = 0;
        for (; n <= 30; n++) {
            clock_set_time(100.0 + 0.04 * n);
            source->got_frame(pixels.data(), "test", 0, false);
            frame(t);
        }
        // In camera mode the texture started on the plain stream, so this shows that the update
        // has put the camera in its place.
        ASSERT_EQ(t->flux[0], source);
        ASSERT_NEAR(t->fps_out, 25.0f, 1e-4f);
        idle_player player;
        // The leftover is added only once the rate has settled, so the next update is the first to
        // meet it.
        if (c.lingering) {
            if (c.camera_mode) {
                t->movie_player = &player;
                t->movie_player_generation = c_flux_store_base::generation;
            } else {
                t->camera = new running_camera;
            }
        }
        clock_set_time(100.0 + 0.04 * n);
        source->got_frame(pixels.data(), "test", 0, false);
        frame(t);
        // In the stream rows 32 images have come, numbered from 0, so u is 31 and the rate
        // expected below is 2 x 32 = 64, far from the settled 25.
        const INT32 u = t->image_index;
        if (c.lingering) {
            // Measured at once from image -1 half a second back.
            EXPECT_NEAR(t->fps_out, 2.0f * static_cast<FLOAT32>(u + 1), 0.15f) << "image index " << u;
            EXPECT_EQ(t->rate_frame, u);
            if (c.camera_mode) {
                // The camera mode stops the leftover movie player, and does so once in this
                // update.
                EXPECT_EQ(player.stops, 1);
            }
        } else {
            EXPECT_NEAR(t->fps_out, 25.0f, 1e-4f) << "image index " << u;
        }
        // The player lives on the stack of this loop, so the texture must let go of it before its
        // own end.
        t->movie_player = nullptr;
        delete t;
    }
}

TEST_F(TexVideo, FrameInALargerBankImage)
{
    make_bank(4);
    // Placed in the slot beforehand, larger than the frame, so the update has to choose between
    // keeping it and making another.
    c_img_2d* big = bank->get_img(0, qvk::RGBA_INT8, 1024, 512, true, nullptr, "test");
    ASSERT_NE(big, nullptr);
    c_image_flux stream(nullptr, false);
    c_tex_video* t = texture_of(stream, 640, 480, qvk::RGBA_INT8);
    t->move_to_texture = false;
    t->texture_size_min = false;
    t->tex_pos_u = 1.0f;
    const std::vector<UINT8> pixels = plain(640, 480, 7);
    stream.got_frame(pixels.data(), "test", 0, false);
    frame(t);
    EXPECT_EQ(bank->img_at(0), big) << "kept, being large enough";
    // The frame covers only part of the image: 640 / 1024 = 0.625 and 480 / 512 = 0.9375. With
    // tex_pos_u at 1 the origin in u is 0.625 - 1 = -0.375, while v, left at its initial position,
    // starts at 0.
    EXPECT_FLOAT_EQ(t->tex_u_size, 0.625f);
    EXPECT_FLOAT_EQ(t->tex_v_size, 0.9375f);
    EXPECT_FLOAT_EQ(t->tex_u_origin, -0.375f);
    EXPECT_FLOAT_EQ(t->tex_v_origin, 0.0f);
    EXPECT_FALSE(t->is_bgr);
}

TEST_F(TexVideo, RemanenceIntoASecondImage)
{
    make_bank(4);
    c_image_flux stream(nullptr, false);
    c_tex_video* t = texture_of(stream, 4, 2, qvk::RGBA_INT8);
    t->move_to_texture = false;
    t->remanence = true;
    t->remanence_dst = 3;
    // So long a time that the second frame hardly counts: the blend must stay within 2 of the
    // first frame's 100, although the new frame is 200.
    t->remanence_time = 1000.0f;
    t->remanence_color = true;
    const std::vector<UINT8> first = plain(4, 2, 100);
    const std::vector<UINT8> second = plain(4, 2, 200);
    stream.got_frame(first.data(), "test", 0, false);
    // The first frame is moved before the second comes, since the ring has one image; it also
    // gives the blend its starting value.
    frame(t);
    stream.got_frame(second.data(), "test", 0, false);
    frame(t);
    ASSERT_NE(bank->img_at(0), nullptr);
    ASSERT_NE(bank->img_at(3), nullptr);
    EXPECT_EQ(bank->img_at(0)->data[0], 200) << "the plain frame";
    EXPECT_NEAR(bank->img_at(3)->data[0], 100, 2) << "the blend, still near the first frame";
}

TEST_F(TexVideo, BindPastTheBankKeepsTheFrame)
{
    make_bank(4);
    c_image_flux stream(nullptr, false);
    c_tex_video* t = texture_of(stream, 4, 2, qvk::RGBA_INT8);
    const std::vector<UINT8> pixels = plain(4, 2, 5);
    stream.got_frame(pixels.data(), "test", 0, false);
    // The test calls move_video_flux directly, without the update, so it notes the stream's
    // current image for slot 0 itself.
    t->flux_image_index[0] = stream.get_image_index();
    const UINT32 before = t->flux_last_id[0];
    print_probe probe;
    // Slot 9 is past the last one, 3. The move returns false and leaves the last id alone, which
    // is what lets the same frame go to slot 1 afterwards.
    EXPECT_FALSE(t->move_video_flux(0, 9, false, false, false, -1));
    EXPECT_TRUE(probe.has("in C++ c_bind_img<class c_img_2d>::is_index_valid( 9 )index too high, maximum is 3"));
    EXPECT_EQ(t->flux_last_id[0], before) << "the frame stays in its ring";
    EXPECT_TRUE(t->move_video_flux(0, 1, false, false, false, -1));
    EXPECT_EQ(t->flux_last_id[0], stream._id_unique.load());
    // A stream without a new image is no failure: the move still returns true.
    EXPECT_TRUE(t->move_video_flux(0, 1, false, false, false, -1)) << "nothing new";
}

TEST_F(TexVideo, TraxValues)
{
    make_bank(4);
    c_image_flux stream(nullptr, false);
    c_tex_video* t = texture_of(stream, 4, 2, qvk::RGBA_INT8);
    t->move_to_texture = false;
    const std::vector<UINT8> pixels = plain(4, 2, 255);
    stream.got_frame(pixels.data(), "test", 0, false);
    stream.got_frame(pixels.data(), "test", 0, false);
    frame(t);
    // No value checked below is -1, so a read that returned true without writing v would fail.
    double v = -1;
    ASSERT_TRUE(tex_video_value(t, 0, 5, 0, 0, v));
    EXPECT_EQ(v, 1.0);
    ASSERT_TRUE(tex_video_value(t, 0, 6, 0, 0, v));
    EXPECT_EQ(v, 1.0);
    // The bytes come back on a scale from 0 to 1, so 255 reads as 1.
    ASSERT_TRUE(tex_video_value(t, 0, 0, 0.5f, 0.5f, v));
    EXPECT_NEAR(v, 1.0, 1e-6);
    frame(t);
    // This value is 1 only in a frame that brought a new image; the update just done found none.
    ASSERT_TRUE(tex_video_value(t, 0, 6, 0, 0, v));
    EXPECT_EQ(v, 0.0) << "no new image this frame";
    EXPECT_FALSE(tex_video_value(nullptr, 0, 5, 0, 0, v));
}

// The colour a three-component trax reads: the nearest pixel of the bank
// image, u wrapped or clamped.
TEST_F(TexVideo, TraxColourOfTheNearestPixel)
{
    make_bank(4);
    c_image_flux stream(nullptr, false);
    c_tex_video* t = texture_of(stream, 4, 2, qvk::RGBA_INT8);
    t->move_to_texture = false;
    // Columns 0 and 1 red, 2 and 3 blue.
    std::vector<UINT8> pixels(4 * 2 * 4, 0);
    for (INT32 y = 0; y < 2; y++)
        for (INT32 x = 0; x < 4; x++) {
            UINT8* p = &pixels[static_cast<size_t>((y * 4 + x) * 4)];
            // The first two columns fill byte 0 of the pixel, red, and the others byte 2, blue.
            p[x < 2 ? 0 : 2] = 255;
            p[3] = 255;
        }
    stream.got_frame(pixels.data(), "test", 0, false);
    stream.got_frame(pixels.data(), "test", 0, false);
    frame(t);
    struct colour_case {
        FLOAT32 u;
        bool clamp;
        FLOAT32 want[3];
    };
    // With four columns, u 0.9 falls in column 3, blue. 1.1 wraps to 0.1, red, or is clamped to
    // the right edge, blue. -0.2 clamped goes to the left edge, red.
    const colour_case cases[] = {{0.1f, false, {1, 0, 0}}, {0.9f, false, {0, 0, 1}}, {1.1f, false, {1, 0, 0}},
                                 {1.1f, true, {0, 0, 1}},  {-0.2f, true, {1, 0, 0}}};
    for (const colour_case& c : cases) {
        FLOAT32 out[3] = {-1, -1, -1};
        ASSERT_TRUE(tex_video_color(t, 0, c.u, 0.5f, c.clamp, out)) << c.u;
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(out[k], c.want[k], 1e-6) << "u " << c.u << " clamp " << c.clamp << " component " << k;
    }
    FLOAT32 out[3];
    EXPECT_FALSE(tex_video_color(nullptr, 0, 0.5f, 0.5f, false, out));
}

TEST_F(TexVideo, ThreadedFrameReadBackFromItsTexture)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // The settings are saved before tex_settings_plain changes them, and restored at the end of
    // the test.
    tex_settings_saved saved;
    tex_settings_plain();
    GOL::read_context_strings();
    // The fixture had ruled pixel buffers out, so their presence is asked of the real context
    // here, before the buffers are allocated.
    GOL::pbo_check();
    const bool pbo_possible = GOL::b_pbo_can;
    GOL::pbo_alloc_buf(8);
    make_bank(4);
    bank->init_bank();
    c_tex2d_base::alloc(bank->size);
    GOL::texture_npot_allow = true;
    std::vector<UINT8> pixels(640 * 480 * 4);
    // 2560 bytes make one row of 640 pixels. As 7 x 2560 is a multiple of 256, i * 7 alone would
    // make all rows equal; adding the row number shifts each one, so a row uploaded to its
    // neighbour's place shows.
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = static_cast<UINT8>(i * 7 + i / 2560);
    EXPECT_TRUE(pbo_possible) << "Mesa's renderer has pixel buffers";
    for (bool use_pbo : {false, true}) {
        if (use_pbo && !pbo_possible)
            continue;
        c_image_flux stream(nullptr, true);
        c_tex_video* t = texture_of(stream, 640, 480, qvk::RGBA_INT8);
        flux_master->pbo_use = use_pbo;
        // Each pass has its own slot, so the second can't succeed on the texture left by the
        // first.
        t->bind_dst = use_pbo ? 2 : 1;
        std::thread source([&] { stream.got_frame(pixels.data(), "test", 0, false); });
        // Joined before the update, so the frame handed in by the other thread is complete when
        // the view side looks for it.
        source.join();
        frame(t);
        EXPECT_EQ(t->bind_out, t->bind_dst);
        EXPECT_EQ(t->flux_pbo[0]->slots.empty(), !use_pbo) << "pixel buffers used only when asked";
        bank->bind_tex(t->bind_out);
        const INT32 w = tex_level_parameter(GL_TEXTURE_2D, GL_TEXTURE_WIDTH);
        const INT32 h = tex_level_parameter(GL_TEXTURE_2D, GL_TEXTURE_HEIGHT);
        // The texture may be larger than the frame, so only a lower bound is asked; the read-back
        // buffer is then sized from the real width and height.
        ASSERT_GE(w, 640) << (use_pbo ? "pbo" : "plain");
        ASSERT_GE(h, 480);
        std::vector<UINT8> back(static_cast<size_t>(w) * h * 4);
        qgl::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
        INT32 wrong = 0;
        // Rows are compared one at a time because they lie w pixels apart in the texture and 640
        // apart in the source; a single comparison would be right only when both widths agree.
        for (INT32 y = 0; y < 480; y++)
            wrong += std::memcmp(&back[static_cast<size_t>(y) * w * 4], &pixels[static_cast<size_t>(y) * 640 * 4],
                                 640 * 4) != 0;
        EXPECT_EQ(wrong, 0) << (use_pbo ? "through pixel buffers" : "plain upload");
        // The stream ends with this pass of the loop but the texture lives on, so its pointer is
        // cleared.
        t->flux[0] = nullptr;
    }
    flux_master->pbo_use = false;
    // The buffers are released while the context is still there: ctx ends only with the test.
    GOL::pbo_deinit();
    tex_tables_reset();
    saved.restore();
}

TEST_F(TexVideo, KeyingTableServesTheFirstStream)
{
    make_bank(4);
    c_image_flux stream(nullptr, false);
    c_tex_video* t = c_obj_ui::obj_new<c_tex_video>(nullptr);
    t->_active = 1;
    t->bind_dst = 0;
    t->move_to_texture = false;
    t->force_in_format = 1;  // "Mono Int8"
    t->incrust.enabled = 1;
    t->incrust.invert = 1;
    t->incrust.low = 0.0f;
    t->incrust.high = 1.0f;
    t->flux[0] = &stream;
    stream._opened = true;
    // Normally left to the update; set by hand because bind_flux is called here before any update
    // has run.
    t->format_used = t->format_used_now();
    t->bind_flux(&stream, 0);
    stream.set_frame_format(4, 2, qvk::RED_INT8);
    EXPECT_EQ(stream._incrust, &t->incrust);
    // One byte a pixel, so 4 x 2 gives 8 bytes. This local hides the fixture's frame function,
    // which is why the counter and the update are written out below.
    const std::vector<UINT8> frame(8, 10);
    stream.got_frame(frame.data(), "test", 0, false);
    frame_render_index++;
    t->update();
    ASSERT_NE(bank->img_at(0), nullptr);
    EXPECT_EQ(bank->img_at(0)->format, qvk::RED_INT8);
    // With the ramp from 0 to 1 inverted, a byte of 10 becomes 255 - 10 = 245.
    EXPECT_EQ(bank->img_at(0)->data[0], 245) << "the inverted ramp";
    // Another stream of the texture, or keying off: no table.
    c_image_flux other(nullptr, false);
    // The first flux is still "stream", so binding another one at the same index gives it no
    // table.
    t->bind_flux(&other, 0);
    EXPECT_EQ(other._incrust, nullptr);
    t->incrust.enabled = 0;
    t->bind_flux(&stream, 0);
    EXPECT_EQ(stream._incrust, nullptr);
    // Both streams are locals that end with the test, so the texture drops its pointer first.
    t->flux[0] = nullptr;
}

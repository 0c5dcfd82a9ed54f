// The movie side of the video texture, on image series made with ffmpeg:
// the kind of a file, the seek rules, the players kept for an item left and
// taken again, the reopen for a change of sound, two textures on one item,
// the film-start announcement, the release of a texture's players, the
// texture without a video list, and the movie file information with and
// without its library.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print_probe.h"
#include "capture/flux_store.h"
#include "common/case_folder.h"
#include "files/pref/pref.h"
#include "gol/core/frame_counter.h"
#include "image/img_file.h"
#include "object/bind.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "video/stream/movie_img_seq.h"
#include "video/stream/movie_player.h"
#include "video/stream/movie_test_files.h"
#include "video/tex_video_master.h"
#include "video/texture/tex_video.h"
#include "video/texture_flux_master.h"

namespace {

// Drives the movie side of the texture one update at a time, without a window or a layer. The
// fixture stands in for the video list through the movie services, the tests name items in that
// list after image series written to a case folder, and each step moves the frame counter on and
// runs the update. Results are read from the texture, from its player and from the store of
// sequence players, which holds one bank per item. The list sits at file scope because the
// service's lambda captures nothing.
c_bind* test_list = nullptr;

class TexVideoMovie : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        c_root::pref_node();
        // The masters are plugged before init_masters runs, and the instance is read only after
        // it.
        video_pref_masters_plug();
        c_pref::init_masters();
        master = c_tex_video_master::instance;
        ASSERT_NE(master, nullptr);
        img_libs_init();
        test_list = c_bind_abstract::new_bank("video_bind");
        ASSERT_NE(test_list, nullptr);
        test_list->set(512, "Video Bind", "video_bind", 16, true, true);
        saved = tex_video_movie_service;
        tex_video_movie_service.video_list = [] { return test_list; };
        film_start.name.clear();
    }
    void TearDown() override
    {
        // The textures go first, while the list and the services they were made with are still in
        // place; the saved services then come back for the next test.
        for (c_tex_video* t : textures)
            delete t;
        textures.clear();
        tex_video_movie_service = saved;
        test_list = nullptr;
        film_start.name.clear();
        clock_init();
        object_model_test::TearDown();
    }
    c_tex_video* texture(INT32 item)
    {
        c_tex_video* t = c_obj_ui::obj_new<c_tex_video>(nullptr);
        t->_active = 1;
        t->video_src = item;
        t->file_flux_fps = 25.0f;
        // TearDown deletes whatever is in this vector, so a test that deletes a texture itself
        // must take it out first, or it is deleted twice.
        textures.push_back(t);
        return t;
    }
    void name_item(INT32 item, const std::string& name)
    {
        const o_str text(name.c_str());
        test_list->set_item_name(item, &text);
    }
    // One update of the movie side in a new frame.
    static void step(c_tex_video* t)
    {
        frame_render_index++;
        // The old last frame must move to the previous one before it is overwritten: the
        // film-start rule depends on the gap between them. Two steps in a row give a gap of 1, and
        // five frames added in between give 6.
        t->previous_update_frame = t->last_update_frame;
        t->last_update_frame = frame_render_index;
        t->update_movie_player();
    }
    std::string at(const std::string& name) const { return (folder.path() / name).string(); }

    qvk_test::case_folder folder;
    c_tex_video_master* master = nullptr;
    tex_video_movie_services saved;
    std::vector<c_tex_video*> textures;
};

TEST_F(TexVideoMovie, QuicktimeKindHoldsNoPlayerAndSaysSoEveryFrame)
{
    // The upper-case extension still reaches the reader chosen for mov files. Kind 2 opens
    // nothing, but the names are filled in, and the line is printed on both updates rather than
    // once.
    master->reader_mov = 2;
    name_item(1, "/films/clip.MOV");
    c_tex_video* t = texture(1);
    print_probe probe;
    step(t);
    step(t);
    EXPECT_EQ(probe.count("Unknown video type 2 in c_tex_video::update_movie_player"), 2);
    EXPECT_EQ(t->movie_player, nullptr);
    EXPECT_EQ(t->flux[0], nullptr);
    EXPECT_STREQ(t->video_name.c_str(), "/films/clip.MOV");
    EXPECT_STREQ(t->short_name.c_str(), "clip.MOV");
}

TEST_F(TexVideoMovie, ImageFileOpensTheSequencePlayer)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 10));
    name_item(2, at("shot_0001.png"));
    c_tex_video* t = texture(2);
    t->file_flux_fps = 5.0f;
    step(t);
    ASSERT_NE(t->movie_player, nullptr);
    // The player is also the texture's first flux, so both pointers must change together.
    EXPECT_EQ(t->flux[0], t->movie_player);
    EXPECT_TRUE(t->video_usable);
    EXPECT_EQ(t->video_lib_used, 4);
    EXPECT_FLOAT_EQ(t->fps, 5.0f);
    step(t);
    // Ten images at 5 a second last 2 s.
    EXPECT_FLOAT_EQ(t->duration, 2.0f);
    EXPECT_EQ(movie_store_img_seq.bank(2).size(), 1u);
}

TEST_F(TexVideoMovie, SeekFollowsLoopAndTriggers)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 10));
    name_item(1, at("shot_0001.png"));
    c_tex_video* t = texture(1);
    t->file_flux_fps = 1.0f;  // 10 s
    step(t);
    step(t);
    ASSERT_TRUE(t->video_usable);
    ASSERT_FLOAT_EQ(t->duration, 10.0f);
    const struct {
        FLOAT32 asked;
        bool loop, asked_trig, restart_trig;
        FLOAT32 position;
    } rows[] = {
        {25, true, true, false, 5},  {25, false, true, false, 10}, {-3, true, true, false, 7},
        {-3, false, true, false, 0}, {4, false, false, true, 0},   {4, false, true, true, 4},
    };
    for (const auto& row : rows) {
        // Each row starts from 6, a position none of them expects, so a seek that didn't happen
        // can't pass.
        t->movie_player->set_position(6.0f);
        t->time_asked = row.asked;
        t->loop = row.loop;
        t->time_asked_trig = row.asked_trig;
        t->restart_trig = row.restart_trig;
        step(t);
        EXPECT_NEAR(t->time_movie, row.position, 1e-5) << row.asked << " " << row.loop;
        EXPECT_FALSE(t->time_asked_trig);
        EXPECT_FALSE(t->restart_trig);
        // The time asked is written back as the position really taken, 25 becoming 5 in the first
        // row, so a reader of the parameter sees a time inside the movie.
        if (row.asked_trig) {
            EXPECT_NEAR(t->time_asked, row.position, 1e-5);
        }
    }
}

TEST_F(TexVideoMovie, ItemLeftIsPausedAndTakenBackWhereItWas)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "a_%04d.png", 1, 10));
    ASSERT_TRUE(movie_test::make_series(folder.path(), "b_%04d.png", 1, 10));
    name_item(1, at("a_0001.png"));
    name_item(2, at("b_0001.png"));
    c_tex_video* t = texture(1);
    t->play = true;
    step(t);
    c_movie_player* first = t->movie_player;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->_playing);
    first->set_position(0.25f);

    t->video_src = 2;
    step(t);
    c_movie_player* second = t->movie_player;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // With the initial switches, leaving an item stops its player but keeps it open and in place,
    // so coming back finds the same object at the same time.
    EXPECT_FALSE(first->_playing);
    EXPECT_TRUE(first->_opened);
    EXPECT_NEAR(first->_position, 0.25f, 1e-5);

    t->video_src = 1;
    step(t);
    EXPECT_EQ(t->movie_player, first);
    EXPECT_TRUE(t->video_usable);
    EXPECT_TRUE(first->_playing);
    // The tolerance is wider than above because this player runs again and its time may already
    // have moved on.
    EXPECT_NEAR(t->time_movie, 0.25f, 0.05f);
    EXPECT_FALSE(second->_playing);
}

TEST_F(TexVideoMovie, SwitchesSayWhatBecomesOfThePlayerLeft)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "a_%04d.png", 1, 10));
    ASSERT_TRUE(movie_test::make_series(folder.path(), "b_%04d.png", 1, 10));
    name_item(1, at("a_0001.png"));
    name_item(2, at("b_0001.png"));
    // Restart sends the player left back to 0, close shuts it but keeps the object, and close with
    // free deletes it. Free alone changes nothing: the last row ends like the first, open and
    // kept.
    const struct {
        bool restart, close, free;
        FLOAT32 position;
        bool opened, kept;
    } rows[] = {
        {false, false, false, 0.25f, true, true}, {true, false, false, 0.0f, true, true},
        {false, true, false, 0.25f, false, true}, {false, true, true, 0.25f, false, false},
        {false, false, true, 0.25f, true, true},
    };
    for (const auto& row : rows) {
        c_tex_video* t = texture(1);
        t->direct_show_restart_unused = row.restart;
        t->direct_show_close_unused = row.close;
        t->direct_show_free_unused = row.free;
        step(t);
        c_movie_player* first = t->movie_player;
        ASSERT_NE(first, nullptr);
        first->set_position(0.25f);
        t->video_src = 2;
        step(t);
        // Asked of the store and not of "first", which points to a deleted player in the row that
        // closes and frees.
        const bool kept = !movie_store_img_seq.bank(1).empty();
        EXPECT_EQ(kept, row.kept) << row.restart << row.close << row.free;
        if (kept) {
            EXPECT_EQ(movie_store_img_seq.bank(1)[0], first);
            EXPECT_EQ(first->_opened, row.opened) << row.restart << row.close << row.free;
            EXPECT_NEAR(first->_position, row.position, 1e-5) << row.restart << row.close << row.free;
            EXPECT_FALSE(first->_playing);
        }
        // Taken out of the vector before the delete, so that TearDown doesn't delete it again. The
        // texture's end empties both banks, which gives the next row a clean start.
        textures.pop_back();
        delete t;
        EXPECT_TRUE(movie_store_img_seq.bank(1).empty());
        EXPECT_TRUE(movie_store_img_seq.bank(2).empty());
    }
}

TEST_F(TexVideoMovie, SoundChoiceReopensThePlayerOnce)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 5));
    name_item(1, at("shot_0001.png"));
    c_tex_video* t = texture(1);
    step(t);
    auto* p = dynamic_cast<c_movie_img_seq*>(t->movie_player);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->_frame_count.load(), 5);
    // A reopen counts the series again: the files added show when it runs.
    ASSERT_TRUE(movie_test::make_image(folder.path() / "shot_0006.png"));
    t->sound_active = true;
    step(t);
    EXPECT_EQ(p->_frame_count.load(), 6);
    EXPECT_TRUE(p->_sound);
    ASSERT_TRUE(movie_test::make_image(folder.path() / "shot_0007.png"));
    // Image 7 is on disk but the sound choice hasn't changed, so the count stays at 6: the reopen
    // comes with the change and not with every update. Turning the sound off is another change,
    // and the count goes to 7.
    step(t);
    EXPECT_EQ(p->_frame_count.load(), 6);
    t->sound_active = false;
    step(t);
    EXPECT_EQ(p->_frame_count.load(), 7);
}

TEST_F(TexVideoMovie, TwoTexturesOnOneItemGetTwoPlayers)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 3));
    name_item(4, at("shot_0001.png"));
    c_tex_video* a = texture(4);
    c_tex_video* b = texture(4);
    step(a);
    step(b);
    ASSERT_NE(a->movie_player, nullptr);
    ASSERT_NE(b->movie_player, nullptr);
    // Each texture needs its own player because the position belongs to the player: with a shared
    // one, a seek in one texture would move the other.
    EXPECT_NE(a->movie_player, b->movie_player);
    EXPECT_EQ(movie_store_img_seq.bank(4).size(), 2u);
    // A texture's end deletes its players only.
    textures.erase(textures.begin());
    delete a;
    ASSERT_EQ(movie_store_img_seq.bank(4).size(), 1u);
    EXPECT_EQ(movie_store_img_seq.bank(4)[0], b->movie_player);
}

TEST_F(TexVideoMovie, FreeAllReleasesThePlayer)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 3));
    name_item(5, at("shot_0001.png"));
    c_tex_video* t = texture(5);
    step(t);
    ASSERT_EQ(movie_store_img_seq.bank(5).size(), 1u);
    // The first flux points to the same player, so it has to be cleared too, or it would be left
    // pointing to a deleted object.
    t->free_movie_player(true);
    EXPECT_EQ(t->movie_player, nullptr);
    EXPECT_EQ(t->flux[0], nullptr);
    EXPECT_TRUE(movie_store_img_seq.bank(5).empty());
}

TEST_F(TexVideoMovie, FilmStartIsAnnouncedWhenPlayingAtFrameZeroOrAfterAPause)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 3));
    name_item(1, at("shot_0001.png"));
    c_tex_video* t = texture(1);
    step(t);
    EXPECT_EQ(film_start.name.len, 0) << "announcements are off";
    // From here an announcement needs one of two things: the player runs and stands at frame 0, or
    // the texture wasn't updated in the frame before. This step has neither, so nothing is said.
    t->net_send_start = true;
    step(t);
    EXPECT_EQ(film_start.name.len, 0) << "updated in the frame before, not playing";
    frame_render_index += 5;  // frames without update
    step(t);
    EXPECT_STREQ(film_start.name.c_str(), "shot_0001.png");
    film_start.name.clear();
    t->play = true;
    step(t);
    EXPECT_STREQ(film_start.name.c_str(), "shot_0001.png") << "playing at frame 0";
    // Playing further on: no announcement.
    film_start.name.clear();
    // At 25 images a second, 0.1 s lies in image 2 of the three, past frame 0, and the steps
    // follow one another, so neither condition holds.
    t->movie_player->set_position(0.1f);
    step(t);
    EXPECT_EQ(film_start.name.len, 0) << film_start.name.c_str();
}

TEST_F(TexVideoMovie, WithoutAVideoListTheMovieSideDoesNothing)
{
    ASSERT_TRUE(movie_test::make_series(folder.path(), "shot_%04d.png", 1, 3));
    name_item(1, at("shot_0001.png"));
    // The update has to check the function before calling it. With no list it doesn't even take
    // the item's name, and TearDown puts the saved services back.
    tex_video_movie_service.video_list = nullptr;
    c_tex_video* t = texture(1);
    step(t);
    EXPECT_EQ(t->movie_player, nullptr);
    EXPECT_EQ(t->video_name.len, 0);
    EXPECT_TRUE(movie_store_img_seq.bank(1).empty());
}

TEST_F(TexVideoMovie, MediaInformationOfAnMjpegAvi)
{
    ASSERT_TRUE(movie_test::make_mjpeg_avi(folder.path() / "small.avi", 64, 48));
    c_tex_video* t = texture(0);
    t->media_info_get(at("small.avi").c_str());
    EXPECT_STREQ(t->movie_type.c_str(), "AVI");
    EXPECT_STREQ(t->video_pixel.c_str(), "64x48");
    EXPECT_NE(std::string(t->video_codec.c_str()).find("JPEG"), std::string::npos) << t->video_codec.c_str();

    // Through the trigger of the movie side.
    name_item(3, at("small.avi"));
    t->video_src = 3;
    // Cleared so that the size checked below can only come from the trigger and not from the
    // direct call above.
    t->video_pixel.clear();
    t->media_info_trig = true;
    step(t);
    EXPECT_FALSE(t->media_info_trig);
    EXPECT_STREQ(t->video_pixel.c_str(), "64x48");
}

TEST_F(TexVideoMovie, MediaInformationWithoutItsLibrary)
{
    const C_PCHAR saved_library = media_info_library;
    media_info_library = "libqvk_missing_mediainfo.so.0";
    c_tex_video* t = texture(0);
    t->media_info_get("/nothing/here.avi");
    // The library's failure text takes the place of each single field, so a value joined from two
    // fields holds it twice, as in "text x text" for the size in pixels, there without spaces.
    const std::string u = "Unable to load MediaInfo.dll";
    EXPECT_EQ(t->movie_type.c_str(), u);
    EXPECT_EQ(t->video_codec.c_str(), u + " " + u);
    EXPECT_EQ(t->video_pixel.c_str(), u + "x" + u);
    EXPECT_EQ(t->video_bitrate.c_str(), u);
    EXPECT_EQ(t->audio_codec.c_str(), u + " " + u);
    EXPECT_EQ(t->audio_samplerate.c_str(), u);
    // Reached even when a check fails, since expectations don't leave the test; an assertion above
    // would leave the missing library set for later tests.
    media_info_library = saved_library;
}

}  // namespace

// The movie-player base: the reader of an extension, the open and its
// refusals, the conditional open, a kind whose open fails, and the
// position wrap of a looping player.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "base/print_probe.h"
#include "common/case_folder.h"
#include "files/pref/pref.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "video/stream/movie_avi.h"
#include "video/stream/movie_ffmpeg.h"
#include "video/stream/movie_img_seq.h"
#include "video/stream/movie_player.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

namespace {

// A kind that counts what the base calls, and opens with a chosen code.
class counting_player : public c_movie_player {
public:
    counting_player() : c_movie_player(nullptr, false) {}
    ~counting_player() override = default;
    // The call is counted before the code is returned, so a refused open still shows up in
    // `opens`. The cases below use 0 as a code the base accepts and -2 as one it refuses.
    INT32 open_specific() override
    {
        opens++;
        return open_result;
    }
    void close() override { closes++; }
    INT32 get_video_lib() override { return READER_UNKNOWN; }
    void stop() override { stops++; }
    void pause() override {}
    void run() override {}
    FLOAT64 set_time_factor(FLOAT64 factor) override { return factor; }

    INT32 open_result = 0;
    // Nothing resets these counters, so a table that expects exact counts for each row has to make
    // a new player for each row.
    int opens = 0, closes = 0, stops = 0;
};

// Gives every case the video masters, set up afresh, and a folder for its files.
class MoviePlayer : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        c_root::pref_node();
        video_pref_masters_plug();
        c_pref::init_masters();
        // The instance is read only after the masters are plugged and initialised. If it is null,
        // the fatal check in SetUp keeps the case's body from running, so the cases use `master`
        // without testing it.
        master = c_tex_video_master::instance;
        ASSERT_NE(master, nullptr);
    }
    std::string file(const std::string& name)
    {
        const std::string path = (folder.path() / name).string();
        // One letter is enough to make the file exist, but it is no movie. The temporary stream
        // closes at the end of this statement, so the file is complete on disk before its path is
        // returned.
        std::ofstream(path) << "x";
        return path;
    }
    qvk_test::case_folder folder;
    c_tex_video_master* master = nullptr;
};

TEST_F(MoviePlayer, ReaderFollowsTheExtensionWithoutCase)
{
    master->reader_mpg = 0;
    master->reader_mov = 2;
    master->reader_mp4 = 3;
    // The whole extension has to match: "mpeg" follows reader_mpg, but "mpeg4" falls to 5 like an
    // empty or null extension.
    const struct {
        C_PCHAR extension;
        INT32 reader;
    } rows[] = {
        {"MPEG", 0}, {"mpg", 0}, {"mov", 2}, {"MoV", 2}, {"mp4", 3}, {"m4a", 3}, {"png", 4}, {"TGA", 4},
        {"jpg", 4},  {"rm", 3},  {"RM", 3},  {"avi", 5}, {"mkv", 5}, {"", 5},    {nullptr, 5}, {"mpeg4", 5},
    };
    for (const auto& row : rows)
        EXPECT_EQ(c_movie_player::reader_from_extension(row.extension), row.reader)
            << (row.extension ? row.extension : "(none)");
    // The dot in the folder name must not start the extension: cut at the first dot, "b/clip.MOV"
    // would match nothing and give 5 instead of 2.
    EXPECT_EQ(c_movie_player::reader_from_file_name("/a.b/clip.MOV"), 2);
    EXPECT_EQ(c_movie_player::reader_from_file_name("/a/clip"), 5);
    EXPECT_EQ(c_movie_player::reader_from_file_name("shot_0001.png"), 4);
}

TEST_F(MoviePlayer, OpenRefusesMissingNamesAndNilFiles)
{
    counting_player p;
    // Both nil files exist on disk, so it is their extension that gets them refused, with the same
    // lines as the missing file. The empty name takes another path and prints only its own line.
    const struct {
        std::string path;
        int lines_with_dont_exist;
        int no_name_lines;
    } rows[] = {
        {file("clip.NIL"), 1, 0},
        {file("clip.nil"), 1, 0},
        {(folder.path() / "missing.png").string(), 1, 0},
        {"", 0, 1},
    };
    for (const auto& row : rows) {
        // A probe for each row keeps the counts to the lines printed by that row's open.
        print_probe probe;
        EXPECT_FALSE(p.open(row.path.c_str())) << row.path;
        EXPECT_FALSE(p._opened);
        EXPECT_EQ(p._path_opened.len, 0);
        EXPECT_EQ(probe.count("\"" + row.path + "\" : don't exist"), row.lines_with_dont_exist) << row.path;
        EXPECT_EQ(probe.count("in c_movie_player::open()"), row.lines_with_dont_exist) << row.path;
        EXPECT_EQ(probe.count("is the cur dir"), row.lines_with_dont_exist) << row.path;
        EXPECT_EQ(probe.count("Can't open file because no name is specified"), row.no_name_lines) << row.path;
    }
    // Every refusal comes before the kind's own open is reached.
    EXPECT_EQ(p.opens, 0);
}

TEST_F(MoviePlayer, OpenTakesTheNameAndMarksLevelsUnset)
{
    counting_player p;
    const std::string path = file("clip.avi");
    // Any value other than -42 will do here; it shows that the open overwrites the level.
    p._volume = 0.3f;
    ASSERT_TRUE(p.open(path.c_str()));
    EXPECT_TRUE(p._opened);
    EXPECT_STREQ(p._path_opened.c_str(), path.c_str());
    EXPECT_STREQ(p._name.c_str(), "clip.avi");
    EXPECT_STREQ(p._path.c_str(), path.c_str());
    EXPECT_EQ(p._volume, -42.0f);
    EXPECT_EQ(p._balance, -42.0f);
    EXPECT_EQ(p._rate, -42.0);

    // A backslash separates folders too, whatever the platform, and a name without a separator is
    // kept whole.
    p.set_file_name("c:\\films\\sea.mpg");
    EXPECT_STREQ(p._name.c_str(), "sea.mpg");
    p.set_file_name("plain");
    EXPECT_STREQ(p._name.c_str(), "plain");
}

TEST_F(MoviePlayer, ConditionalOpenReopensOnlyWhenAsked)
{
    const std::string path = file("clip.avi");
    const std::string other = file("other.avi");
    // The first open already counts one. The same path opens again only with both flags, giving 2,
    // while another path needs `reopen` alone. With `reopen` false, even `force` leaves the count
    // at 1.
    const struct {
        bool reopen, force;
        std::string path;
        int opens_after;
    } rows[] = {
        {false, false, path, 1}, {false, true, path, 1}, {true, false, path, 1},
        {true, true, path, 2},   {true, false, other, 2},
    };
    for (const auto& row : rows) {
        counting_player p;
        ASSERT_TRUE(p.open(path.c_str()));
        EXPECT_TRUE(c_movie_player::open(&p, row.path.c_str(), row.reopen, row.force));
        EXPECT_EQ(p.opens, row.opens_after) << row.reopen << row.force << row.path;
        EXPECT_STREQ(p._path_opened.c_str(), row.path.c_str());
    }
    print_probe probe;
    EXPECT_FALSE(c_movie_player::open(nullptr, path.c_str(), true, true));
    EXPECT_EQ(probe.count("c_movie_player::open() called with a null pointer, returning"), 1);
}

TEST_F(MoviePlayer, FailedKindIsStoppedAndClosedTwice)
{
    counting_player p;
    p.open_result = -2;
    EXPECT_FALSE(p.open(file("clip.avi").c_str()));
    EXPECT_EQ(p.opens, 1);
    // This player was never opened before and is still alive, so both stops and both closes come
    // from the one failed open.
    EXPECT_EQ(p.stops, 2);
    EXPECT_EQ(p.closes, 2);
    EXPECT_FALSE(p._opened);

    c_movie_ffmpeg f(nullptr);
    // A factor other than 1 shows that the open resets it even though the open itself fails on the
    // one-letter file.
    f._time_factor = 3.0;
    EXPECT_FALSE(f.open(file("clip.rm").c_str()));
    EXPECT_EQ(f._time_factor, 1.0);
    EXPECT_EQ(f.get_video_lib(), 3);
    EXPECT_TRUE(f._threaded);
}

// A kind whose frames arrive bottom row first says so in its own flag;
// the texture's vertical flip, which the texture writes into every stream it
// binds, starts off in each kind.
TEST_F(MoviePlayer, KindsMarkTheirOwnRowOrder)
{
    // The factories put three unrelated constructors in one table and delay each construction
    // until its row runs. No file is opened, so the flags checked are those set by construction.
    const struct {
        C_PCHAR kind;
        std::function<std::unique_ptr<c_movie_player>()> make;
        bool threaded, rows_bottom_first;
    } kinds[] = {
        {"AVIFile", [] { return std::make_unique<c_movie_avi>(nullptr); }, false, true},
        {"FFMPEG", [] { return std::make_unique<c_movie_ffmpeg>(nullptr); }, true, true},
        {"File Sequence", [] { return std::make_unique<c_movie_img_seq>(nullptr); }, true, false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::unique_ptr<c_movie_player> player = k.make();
        EXPECT_EQ(player->_threaded, k.threaded);
        EXPECT_EQ(player->_src_flip_vertical, k.rows_bottom_first);
        EXPECT_FALSE(player->_flip_vertical);
    }
}

// Each live FFmpeg-kind player counts two uses of the format library; the
// last one gone says the library is unused, only while the frame streams'
// verbose row is on.
TEST_F(MoviePlayer, TheLastFfmpegPlayerGoneSaysItsLibraryIsUnused)
{
    c_texture_flux_master* flux = c_texture_flux_master::instance;
    ASSERT_NE(flux, nullptr);
    const bool was_verbose = flux->verbose;
    // The counts below are absolute (2, 4, 2, 0), so a player left alive elsewhere would shift
    // them all. This fatal check also stands before `verbose` is changed; the later ones carry on
    // after a failure, so the restore at the end is reached.
    ASSERT_EQ(av_format_user_nb, 0) << "no player of the kind lives before";
    for (bool verbose : {true, false}) {
        SCOPED_TRACE(verbose);
        flux->verbose = verbose;
        print_probe probe;
        auto first = std::make_unique<c_movie_ffmpeg>(nullptr);
        EXPECT_EQ(av_format_user_nb, 2);
        auto second = std::make_unique<c_movie_ffmpeg>(nullptr);
        EXPECT_EQ(av_format_user_nb, 4);
        // Four uses drop to two: the first player still holds its pair, so nothing may be printed
        // yet, even when verbose.
        second.reset();
        EXPECT_EQ(av_format_user_nb, 2);
        EXPECT_EQ(probe.count("Unused STATIC LINKED lib : AV_FORMAT"), 0);
        first.reset();
        EXPECT_EQ(av_format_user_nb, 0);
        EXPECT_EQ(probe.count("Unused STATIC LINKED lib : AV_FORMAT"), verbose ? 1 : 0);
    }
    flux->verbose = was_verbose;
}

TEST_F(MoviePlayer, LoopingPositionWraps)
{
    // Whole durations are added or removed until the position lies from 0 up to, but not
    // including, the duration: 9.5 - 2 * 4 = 1.5, -8.5 + 3 * 4 = 3.5, and 4 itself becomes 0.
    const struct {
        double position, duration, wrapped;
    } rows[] = {{9.5, 4, 1.5}, {-0.5, 4, 3.5}, {4, 4, 0}, {3.9, 4, 3.9}, {-8.5, 4, 3.5}};
    for (const auto& row : rows)
        EXPECT_NEAR(c_movie_player::wrap_position(row.position, row.duration), row.wrapped, 1e-9) << row.position;
}

}  // namespace

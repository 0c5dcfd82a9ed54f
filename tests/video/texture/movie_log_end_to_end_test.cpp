// What the real program says of the movies it plays.
//
// Through the "DirectShow" kind, each open of a movie says each stage of
// its pipeline (the container's reader, the video decoder) after the
// movie's format, and once more as soon as a pipeline that renders the
// file itself is built (a Matroska file); each close of an opened pipeline
// says its frame hand-off cleared.
//
// A damaged MJPEG movie (bytes of every frame's coded data garbled, at a
// place of its own in each frame) loops on a layer, through each player
// kind that decodes with FFmpeg: FFmpeg's decoding errors differ by their
// numbers from frame to frame ("error y=N x=N", "error count: N"), yet each
// is said once for the open movie and then only counted, however many
// passes the movie makes; the counts are told at the print layer's pace
// and when the player is let go.
//
// A texture whose player kind ("video_lib" FFMPEG) plays nothing says so in
// one line naming the file and the kind, once while nothing changes, and
// once again for another file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

namespace {

// A one-second 64 x 48 MJPEG AVI at 25 frames a second whose frames are
// garbled: in each frame, 24 bytes of the coded data after the scan header,
// from a place that moves with the frame. Gives the number of frames
// garbled (0 when the movie could not be made).
int make_damaged_mjpeg(const std::string& file)
{
    if (!movie_test::run_ffmpeg("-f lavfi -i testsrc=size=64x48:rate=25 -t 1 -c:v mjpeg -q:v 2 \"" + file + "\""))
        return 0;
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int frames = 0;
    for (size_t at = bytes.find("\xff\xda"); at != std::string::npos && at + 4 < bytes.size();
         at = bytes.find("\xff\xda", at + 2)) {
        const size_t header =
            (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
        const size_t from = at + 2 + header + 8 + static_cast<size_t>(frames % 5) * 12;
        if (from + 24 >= bytes.size())
            break;
        // Bytes below 0x80: never a marker's 0xff, so the frame keeps its end.
        for (size_t i = from; i < from + 24; i++)
            bytes[i] = static_cast<char>((static_cast<unsigned char>(bytes[i]) * 7 + 13 + frames) & 0x7f);
        frames++;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    return out.good() ? frames : 0;
}

// The lines of a log that hold `what`, the count lines of the print layer
// ("... (repeated N times)") left out.
std::vector<std::string> full_lines_with(const std::string& text, const std::string& what)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos && line.find(" (repeated ") == std::string::npos)
            lines.push_back(line);
    return lines;
}

// How many times the lines holding `what` were said: in full, and the
// repeats their count lines tell.
int said_with(const std::string& text, const std::string& what)
{
    int n = 0;
    std::istringstream in(text);
    static const std::regex counted(" \\(repeated (\\d+) times\\)");
    for (std::string line; std::getline(in, line);) {
        if (line.find(what) == std::string::npos)
            continue;
        std::smatch m;
        n += std::regex_search(line, m, counted) ? std::stoi(m[1]) : 1;
    }
    return n;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// The movie loops on the texture; the script counts its passes (the movie
// time going back). After the sixth it lets the player go (the texture
// frees it and moves to an empty item of the video list), and quits ten
// frames later.
const char* const LOOP_SCRIPT = R"LUA(
e2e = e2e or { passes = 0, last = 0 }
local t = qvk.obj.find_first_by_class_name("tex_video")
if not t then return end
if e2e.freed then
  e2e.freed = e2e.freed + 1
  if e2e.freed == 10 then
    qvk.print("E2E freed")
    qvk.os.quit(false, false, false, false)
  end
  return
end
local now = param.get_real(t, "time_movie")
if now + 0.2 < e2e.last then e2e.passes = e2e.passes + 1 end
e2e.last = now
if e2e.passes >= 6 then
  qvk.print(string.format("E2E passes=%d", e2e.passes))
  param.set(t, "free_all_trig", true)
  param.set(t, "video_src", 3)
  e2e.freed = 0
end
)LUA";

const char* const decoding_kinds[] = {"DirectShow", "AVIFile"};

}  // namespace

TEST(MovieLogEndToEnd, ADamagedLoopingMovieSaysEachDecodingErrorOnceWithItsCount)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    for (const char* kind : decoding_kinds) {
        SCOPED_TRACE(kind);
        xvfb_server server;
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        const std::string user = folder.user();
        const std::string movie = user + "/movies/damaged.avi";
        ASSERT_TRUE(fs::create_directories(user + "/movies"));
        ASSERT_GE(make_damaged_mjpeg(movie), 20);
        write_text(user + "/default.video_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + movie + "\" ;\n\t}\n");
        video_texture_show_write(user, {"\tbind_dst = 7 ;\n\tvideo_lib = \"" + std::string(kind) +
                                        "\" ;\n\tvideo_src = 1 ;\n\tplay = ON ;\n\tloop = ON ;\n"});
        folder.set_script(LOOP_SCRIPT);
        std::string text;
        ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 180, text));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex("E2E passes=(\\d+)"))) << tail_of(text);
        const int passes = std::stoi(m[1]);
        const size_t passes_at = text.find("E2E passes="), freed_at = text.find("E2E freed");
        ASSERT_NE(freed_at, std::string::npos) << tail_of(text);
        // Each error of the decoder in full once, whatever its numbers ...
        for (const char* error : {"FFmpeg [mjpeg] error y=", "FFmpeg [mjpeg] error count: "}) {
            SCOPED_TRACE(error);
            const std::vector<std::string> full = full_lines_with(text, error);
            EXPECT_EQ(full.size(), 1u) << joined(full) << tail_of(text);
            // ... and counted: every pass of the movie said it, and the
            // counts are told, the last when the player was let go.
            EXPECT_GE(said_with(text.substr(0, freed_at), error), passes) << tail_of(text);
            const std::string at_free = text.substr(passes_at, freed_at - passes_at);
            EXPECT_NE(at_free.find(std::string(error)), std::string::npos)
                << "no count line when the player went:\n" << at_free;
        }
    }
}

TEST(MovieLogEndToEnd, APlayerKindThatPlaysNothingSaysItOncePerFile)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    ASSERT_TRUE(fs::create_directories(user + "/movies"));
    const std::string first = user + "/movies/first.avi", second = user + "/movies/second.avi";
    ASSERT_TRUE(movie_test::make_mjpeg_avi(first, 32, 24));
    ASSERT_TRUE(movie_test::make_mjpeg_avi(second, 32, 24));
    write_text(user + "/default.video_bind",
               "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + first + "\" ;\n\tBind_02 = \"" + second + "\" ;\n\t}\n");
    video_texture_show_write(user, {"\tbind_dst = 7 ;\n\tvideo_lib = \"FFMPEG\" ;\n\tvideo_src = 1 ;\n\tplay = ON ;\n"
                                    "\tloop = ON ;\n"});
    // Sixty frames on the first file, then sixty on the second; the
    // texture's read-outs are said at each end. Then thirty frames of the
    // second file through the "AVIFile" kind, which plays it, and sixty
    // through "FFMPEG" again.
    folder.set_script(R"LUA(
e2e = e2e or { n = 0 }
local t = qvk.obj.find_first_by_class_name("tex_video")
if not t or e2e.done then return end
e2e.n = e2e.n + 1
local function say(what)
  qvk.print(string.format("E2E %s usable=%s duration=%.3f image_index=%d", what,
    tostring(param.get(t, "video_usable")), param.get_real(t, "duration"), param.get(t, "image_index")))
end
if e2e.n == 60 then say("first") param.set(t, "video_src", 2) end
if e2e.n == 120 then say("second") param.set(t, "video_lib", "AVIFile") end
if e2e.n == 150 then say("played") param.set(t, "video_lib", "FFMPEG") end
if e2e.n == 210 then
  say("again")
  e2e.done = true
  qvk.os.quit(false, false, false, false)
end
)LUA");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    ASSERT_EQ(count_of(text, "E2E again "), 1) << tail_of(text);
    // What the user sees: nothing plays, but through the other kind (the
    // texture's ring keeps the other kind's last image).
    for (const char* what : {"first", "second"})
        EXPECT_EQ(count_of(text, std::string("E2E ") + what + " usable=0 duration=0.000 image_index=-1"), 1)
            << joined(full_lines_with(text, "E2E "));
    EXPECT_EQ(count_of(text, "E2E again usable=0 duration=0.000 "), 1) << joined(full_lines_with(text, "E2E "));
    EXPECT_EQ(count_of(text, "E2E played usable=1 duration=1.000"), 1) << joined(full_lines_with(text, "E2E "));
    // One line for each file and each time the kind comes to it, naming
    // the file and the kind, said once (not again at every frame: neither
    // in full nor counted). The second file's line, said again within a
    // minute, is the print layer's to count.
    const std::vector<std::string> of_first = full_lines_with(text, first);
    const std::vector<std::string> of_second = full_lines_with(text, second);
    ASSERT_EQ(of_first.size(), 1u) << tail_of(text);
    ASSERT_EQ(of_second.size(), 1u) << tail_of(text);
    for (const std::string& line : {of_first[0], of_second[0]})
        EXPECT_NE(line.find("\"FFMPEG\""), std::string::npos) << line;
    EXPECT_EQ(said_with(text, first), 1) << tail_of(text);
    EXPECT_EQ(said_with(text, second), 2) << tail_of(text);
    // Each in its stretch of frames.
    const size_t first_end = text.find("E2E first "), second_end = text.find("E2E second ");
    EXPECT_LT(text.find(of_first[0]), first_end) << tail_of(text);
    const size_t second_at = text.find(of_second[0]);
    EXPECT_GT(second_at, first_end) << tail_of(text);
    EXPECT_LT(second_at, second_end) << tail_of(text);
}

namespace {

// The containers the "DirectShow" kind opens: the AVI's pipeline is built
// by hand and listed once an open, after the format line; the Matroska
// file's is rendered by the graph and listed as soon as it is built, then
// again after the format line.
const struct {
    const char* extension;
    const char* reader;
    int listings;
} stage_cases[] = {
    {"avi", "AVI (Audio Video Interleaved)", 1},
    {"mkv", "Matroska / WebM", 2},
};

// Item 1 of the video list plays until five new frames of its 64 x 48 show
// on the texture's bank image, then item 2 (48 x 32) likewise; then the
// program quits. The texture closes the player it leaves
// (direct_show_close_unused), and the program the one it plays at quit.
const char* const TWO_ITEMS_SCRIPT = R"LUA(
e2e = e2e or { item = 1, frames = 0, last = -1, sizes = { { 64, 48 }, { 48, 32 } } }
local t = qvk.obj.find_first_by_class_name("tex_video")
if not t or e2e.done then return end
local w, h = qvk.img.get_size(7)
local want = e2e.sizes[e2e.item]
local i = param.get(t, "image_index")
if i >= 0 and i ~= e2e.last and w == want[1] and h == want[2] then e2e.frames = e2e.frames + 1 end
e2e.last = i
if e2e.frames >= 5 then
  qvk.print(string.format("E2E shown %d", e2e.item))
  e2e.frames = 0
  if e2e.item == 1 then
    e2e.item = 2
    param.set(t, "video_src", 2)
  else
    e2e.done = true
    qvk.os.quit(false, false, false, false)
  end
end
)LUA";

}  // namespace

TEST(MovieLogEndToEnd, EachOpenSaysItsPipelinesStagesAfterItsFormatAndEachCloseItsClearedCallback)
{
    for (const auto& c : stage_cases) {
        SCOPED_TRACE(c.extension);
        QVK_E2E_OPEN(server, folder);
        const std::string user = folder.user();
        ASSERT_TRUE(fs::create_directories(user + "/movies"));
        const std::string first = user + "/movies/first." + c.extension;
        const std::string second = user + "/movies/second." + c.extension;
        for (const auto& [file, size] : {std::pair{first, "64x48"}, std::pair{second, "48x32"}})
            ASSERT_TRUE(movie_test::run_ffmpeg(std::string("-f lavfi -i testsrc=size=") + size +
                                               ":rate=25 -t 1 -c:v mjpeg \"" + file + "\""));
        write_text(user + "/default.video_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + first +
                                                     "\" ;\n\tBind_02 = \"" + second + "\" ;\n\t}\n");
        video_texture_show_write(user, {"\tbind_dst = 7 ;\n\tvideo_lib = \"DirectShow\" ;\n\tvideo_src = 1 ;\n"
                                        "\tplay = ON ;\n\tloop = ON ;\n\tdirect_show_close_unused = ON ;\n"});
        folder.set_script(TWO_ITEMS_SCRIPT);
        std::string text;
        ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 180 * SANITIZER_SLOWER, text));
        const size_t shown_first = text.find("E2E shown 1"), shown_second = text.find("E2E shown 2");
        ASSERT_NE(shown_second, std::string::npos) << tail_of(text);
        const std::string format = "# MOVIE DS DirectShow, format is ";
        const std::string reader = std::string("# MOVIE DS DirectShow Filter : ") + c.reader;
        const std::string decoder = "# MOVIE DS DirectShow Filter : MJPEG (Motion JPEG)";
        const std::string cleared = "DirectShow callback cleared";
        // What a failure shows: the player's lines and the script's, in order.
        std::string said;
        {
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);)
                if (line.find("# MOVIE DS ") != std::string::npos || line.find(cleared) != std::string::npos ||
                    line.find("E2E shown ") != std::string::npos)
                    said += line + "\n";
        }
        // Two opens, one for each item: each says its format once and its
        // two stages at each listing (an equal line said again is the print
        // layer's to count), and nothing else as a stage.
        EXPECT_EQ(said_with(text, format), 2) << said;
        for (const std::string& stage : {reader, decoder})
            EXPECT_EQ(said_with(text, stage), 2 * c.listings) << said;
        EXPECT_EQ(said_with(text, "DirectShow Filter : "), 4 * c.listings) << said;
        // The first open's lines in full, before its frames showed: its
        // stages after its format (the rendered file's first listing
        // before it, the second counted).
        const size_t format_at = text.find(format);
        ASSERT_LT(format_at, shown_first) << said;
        for (const std::string& stage : {reader, decoder}) {
            SCOPED_TRACE(stage);
            const size_t stage_at = text.find(stage);
            EXPECT_LT(stage_at, shown_first) << said;
            if (stage_at == std::string::npos)
                continue;
            if (c.listings == 1)
                EXPECT_GT(stage_at, format_at) << said;
            else
                EXPECT_LT(stage_at, format_at) << said;
        }
        // Two closes: the first item's when the texture left it, the
        // second's at quit.
        EXPECT_EQ(said_with(text, cleared), 2) << said;
        const size_t cleared_at = text.find(cleared);
        EXPECT_GT(cleared_at, shown_first) << said;
        EXPECT_LT(cleared_at, shown_second) << said;
    }
}

// The real program plays movies whose FFmpeg work runs in a decoder helper
// of their own (the program started as `quorvel --decoder`, a child of the
// program that has FFmpeg's demuxers loaded), for each player kind that
// decodes with FFmpeg ("DirectShow", "AVIFile"). The movie is of one colour:
// a script reads the bank image's centre every frame and sees the colour
// ten frames in a row.
//
// A movie whose helper ends (killed here, as a fault of its decoder would
// end it) is one error line naming the file and why; the layer stops
// showing it (the texture is no longer usable), the program draws on, and
// the movie is not opened again (no helper started for it) until its file
// changes, after which it plays again.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

namespace {

// The movie's colour (a reading may be 12 from it).
constexpr int RED = 0x30, GREEN = 0xa0, BLUE = 0x50;

struct kind_row {
    const char* kind;       // the texture's video_lib
    const char* file;       // the movie's name
    const char* codec;      // the ffmpeg command's coder
    const char* failure;    // the start of the failure's line, the file's name after it
};
const kind_row kinds[] = {
    {"DirectShow", "green.mp4", "-c:v libx264 -preset veryfast -pix_fmt yuv420p", "DS VIDEO : Error opening file "},
    {"AVIFile", "green.avi", "-c:v mjpeg -q:v 2", "AVI: Can't open file "},
};

// A two-second movie of the colour, 64 x 48 at 25 frames a second.
bool make_movie(const std::string& path, const char* codec)
{
    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%02x%02x%02x", RED, GREEN, BLUE);
    return movie_test::run_ffmpeg(std::string("-f lavfi -i color=c=") + colour + ":s=64x48:r=25 -t 2 " + codec +
                                  " \"" + path + "\"");
}

// The program's children that run a movie's decoder: started with the
// helper's argument, FFmpeg's demuxers mapped (a picture helper of the
// pool maps none).
std::vector<pid_t> movie_helpers_of(pid_t program)
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent != program ||
            state == 'Z')
            continue;
        const std::string command = read_text("/proc/" + std::to_string(pid) + "/cmdline");
        if (command.find("--decoder") == std::string::npos)
            continue;
        if (read_text("/proc/" + std::to_string(pid) + "/maps").find("libavformat") != std::string::npos)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// The script: every frame it says whether the bank image's centre shows
// the colour ("E2E seen N" the first time and every 10th frame after),
// whether the texture is usable, and counts the frames it drew; it quits
// when the test writes the file "quit" in the user folder.
std::string watch_script(const std::string& quit_file)
{
    char colour[96];
    std::snprintf(colour, sizeof colour, "%d, %d, %d", RED, GREEN, BLUE);
    return std::string("e2e = e2e or { n = 0, seen = 0 }\n"
                       "e2e.n = e2e.n + 1\n"
                       "local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
                       "local u = t and param.get(t, \"video_usable\")\n"
                       "local usable = u == true or u == 1\n"
                       "local w, h = qvk.img.get_size(7)\n"
                       "local shows = false\n"
                       "if usable and w and w > 0 then\n"
                       "  local r, g, b = qvk.img.get_color_xy(7, math.floor(w / 2), math.floor(h / 2))\n"
                       "  local c = { ") +
           colour +
           " }\n"
           "  shows = math.abs(r * 255 - c[1]) <= 12 and math.abs(g * 255 - c[2]) <= 12 and math.abs(b * 255 - c[3]) <= 12\n"
           "end\n"
           "if shows then\n"
           "  if e2e.seen % 10 == 0 then qvk.print(string.format(\"E2E seen %d\", e2e.seen)) end\n"
           "  e2e.seen = e2e.seen + 1\n"
           "else\n"
           "  e2e.seen = 0\n"
           "end\n"
           "if e2e.n % 10 == 0 then\n"
           "  qvk.print(string.format(\"E2E frame %d usable=%s\", e2e.n, tostring(usable)))\n"
           "end\n"
           "local f = io.open(\"" +
           quit_file +
           "\", \"r\")\n"
           "if f then f:close() qvk.os.quit(false, false, false, false) end\n";
}

// The show: one layer whose texture plays the movie (bank 7) in a loop.
void write_show(const std::string& user, const std::string& movie, const char* kind)
{
    write_text(user + "/default.video_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + movie + "\" ;\n\t}\n");
    video_texture_show_write(user, {"\tbind_dst = 7 ;\n\tvideo_lib = \"" + std::string(kind) +
                                    "\" ;\n\timage_on_cpu_wanted = ON ;\n\tvideo_src = 1 ;\n\tplay = ON ;\n"
                                    "\tloop = ON ;\n"});
}

// The frame count the script said last, -1 when none.
int last_frame_said(const std::string& text)
{
    const size_t at = text.rfind("E2E frame ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 10);
}

}  // namespace

TEST(MovieHelperEndToEnd, AMoviePlaysFromItsOwnHelperAndItsPixelsReachTheTexture)
{
    for (const kind_row& row : kinds) {
        SCOPED_TRACE(row.kind);
        QVK_E2E_OPEN(server, folder);
        const std::string user = folder.user();
        ASSERT_TRUE(fs::create_directories(user + "/movies"));
        const std::string movie = user + "/movies/" + row.file;
        ASSERT_TRUE(make_movie(movie, row.codec));
        write_show(user, movie, row.kind);
        const std::string quit = user + "/quit";
        folder.set_script(watch_script(quit));
        const std::string log = folder.log();
        child_process program({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, log, "E2E seen 10", 120)) << tail_of(read_text(log));
        // The decoding runs in a helper of the program's own.
        EXPECT_EQ(movie_helpers_of(program.pid()).size(), 1u) << tail_of(read_text(log));
        write_text(quit, "quit\n");
        ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
        EXPECT_EQ(lines_with(unexpected_error_lines(text), movie), 0) << unexpected_error_lines(text);
    }
}

TEST(MovieHelperEndToEnd, AMovieWhoseHelperEndsIsOneLineAndTheProgramDrawsOn)
{
    for (const kind_row& row : kinds) {
        SCOPED_TRACE(row.kind);
        QVK_E2E_OPEN(server, folder);
        const std::string user = folder.user();
        ASSERT_TRUE(fs::create_directories(user + "/movies"));
        const std::string movie = user + "/movies/" + row.file;
        ASSERT_TRUE(make_movie(movie, row.codec));
        write_show(user, movie, row.kind);
        const std::string quit = user + "/quit";
        folder.set_script(watch_script(quit));
        const std::string log = folder.log();
        child_process program({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, log, "E2E seen 10", 120)) << tail_of(read_text(log));
        const std::vector<pid_t> helpers = movie_helpers_of(program.pid());
        ASSERT_EQ(helpers.size(), 1u) << tail_of(read_text(log));
        ASSERT_EQ(kill(helpers[0], SIGKILL), 0);

        // One line naming the file and why.
        const std::string line = std::string(row.failure) + movie + ": its decoder crashed (signal 9)";
        ASSERT_TRUE(log_shows(program, log, line, 60)) << tail_of(read_text(log));
        // The program draws on, the texture no longer usable, and no helper
        // is started for the movie again while its file stays as it was.
        const int frame_at_failure = last_frame_said(read_text(log));
        ASSERT_TRUE(wait_until(program, 60, [&] { return last_frame_said(read_text(log)) >= frame_at_failure + 60; }))
            << tail_of(read_text(log));
        std::string text = read_text(log);
        const std::string after = text.substr(text.find(line));
        EXPECT_EQ(count_of(after, "E2E seen"), 0) << tail_of(after);
        EXPECT_EQ(count_of(after, "usable=true"), 0) << tail_of(after);
        EXPECT_GE(count_of(after, "usable=false"), 5) << tail_of(after);
        EXPECT_TRUE(movie_helpers_of(program.pid()).empty());
        EXPECT_EQ(count_of(text, row.failure), 1) << unexpected_error_lines(text);

        // Once the file changes, the movie opens again and plays.
        fs::last_write_time(movie, fs::last_write_time(movie) + std::chrono::seconds(10));
        ASSERT_TRUE(wait_until(program, 120, [&] {
            const std::string now = read_text(log);
            return now.find("E2E seen 10", now.find(line)) != std::string::npos;
        })) << tail_of(read_text(log));
        EXPECT_EQ(movie_helpers_of(program.pid()).size(), 1u);

        write_text(quit, "quit\n");
        ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
        text = read_text(log);
        EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
        EXPECT_EQ(count_of(text, row.failure), 1) << unexpected_error_lines(text);
    }
}

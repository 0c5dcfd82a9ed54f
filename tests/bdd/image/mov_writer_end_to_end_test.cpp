// The video writer module of the real program records a bank image at
// 25 fps with MJPEG while the show runs at the display's pace; the user's
// script switches the recording on, records four seconds of show (in one
// case it moves the source to a smaller image half-way) and switches it off.
// ffprobe reads the file: it holds 25 frames a second of show, all at the
// first image's size, and the module's frame_count is what the file holds.
// In one run the script records a few frames with each codec of the
// module's list, from an even-sized and from an odd-sized source, each into
// a file that ffprobe reads: it holds every frame the module counted, in
// the source's colour, at the source's size (one column and row less for
// the odd-sized source: the encoders take even sizes); the odd-sized
// source's files are named with the codec's extension already, which they
// keep without a second one, as a name ending in it in capitals does; a
// name that is only the extension opens nothing and says so once. A writer whose folder
// does not exist says so once, prints nothing else, tries no other open
// while nothing changes and records once the folder is made. The guide's
// recipes record a bank picture, and the display grabbed into a bank image
// (the program's window and the root around it, upright).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/guide_text.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

// A Lua test, for a script's module m, that the encoder has given back every
// frame buffer: what it counted is then what the file holds (a loaded
// machine may still be writing a frame's copies some frames after run off).
#define WRITER_IDLE \
    "(param.get(m, \"buffer_used_count\") == 0 and param.get(m, \"buffer_free_count\") == 4)"

namespace {

struct recording_case {
    const char* what;
    int switch_to;  // the bank image the source moves to after 2 s (0: none)
};

const recording_case recording_cases[] = {
    {"one source", 0},
    {"a smaller source half-way", 2},
};

// What a tool writes on its standard output (empty when it can't run or
// fails).
std::string output_of(const std::vector<const char*>& argv)
{
    std::string out;
    int code = -1;
    if (system_process_run_capture(argv.data(), out, &code) != 0 || code != 0)
        return "";
    return out;
}

// What ffprobe says of a file's first video stream: the `entries` of the
// stream ("width", "nb_read_frames", ...) as "width=" lines.
std::string probe_stream(const std::string& file, const char* entries)
{
    const std::string show = std::string("stream=") + entries;
    return output_of({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      show.c_str(), "-of", "default=nw=1", file.c_str(), nullptr});
}

// What ffprobe counts in a file: "width=", "height=" and "nb_read_frames=".
std::string probe_file(const std::string& file)
{
    return probe_stream(file, "width,height,nb_read_frames");
}

int number_after(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
}

// The show "shows/rec" of one layer, "grp/fx_a", bound as the user's: the
// bank's file, the layer's file and its writer's file as given.
void write_rec_show(const std::string& user, const std::string& image_bind, const std::string& layer,
                    const std::string& writer)
{
    write_text(user + "/default.image_bind", image_bind);
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/rec/default\" ;\n\t}\n");
    const std::string show = user + "/shows/rec";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", layer);
    write_text(show + "/grp/fx_a.bdd_img_cv_writer", writer);
}

// The show of one writer layer that records bank image 1 (64 x 48; image 2
// is 32 x 24) with the writer rows given (after run off and fps 25).
bool write_writer_show(const start_copy& folder, const std::string& writer_rows)
{
    const std::string user = folder.user();
    const std::string big = user + "/big.png", small = user + "/small.png";
    if (!movie_test::run_ffmpeg("-f lavfi -i color=c=0x2040c0:s=64x48 -frames:v 1 -update 1 \"" + big + "\"") ||
        !movie_test::run_ffmpeg("-f lavfi -i color=c=0xc08020:s=32x24 -frames:v 1 -update 1 \"" + small + "\""))
        return false;
    write_rec_show(user, "bind ( Version 0 )\n\t{\n\tBind_01 = " + big + " ;\n\tBind_02 = " + small + " ;\n\t}\n",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                   "\tbdd = \"bdd_img_cv_writer\" ;\n\t}\n",
                   "bdd_img_cv_writer ( Version 0 )\n\t{\n\tactive = ON ;\n\tforce_compute = ON ;\n\timage_src = 1 ;\n"
                   "\trun = OFF ;\n\tfps = 25 ;\n" + writer_rows + "\t}\n");
    return true;
}

void record(const recording_case& c)
{
    SCOPED_TRACE(c.what);
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string recorded = user + "/clip";
    ASSERT_TRUE(write_writer_show(folder, "\tcodec = \"MJPEG\" ;\n\tfilename = \"" + recorded + "\" ;\n"));
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local m = qvk.obj.find_first_by_class_name(\"bdd_img_cv_writer\")\n"
        "local now = qvk.time.get_time_now()\n"
        "if m and e2e.n == 30 then param.set(m, \"run\", true) e2e.on = now end\n"
        "if e2e.on and not e2e.switched and now - e2e.on >= 2 then\n"
        "  e2e.switched = true\n"
        "  if " + std::to_string(c.switch_to) + " > 0 then param.set(m, \"image_src\", " +
        std::to_string(c.switch_to) + ") end\n"
        "end\n"
        "if e2e.on and not e2e.off and now - e2e.on >= 4 then\n"
        "  param.set(m, \"run\", false) e2e.off = now e2e.off_n = e2e.n\n"
        "end\n"
        "if e2e.off_n and not e2e.said and e2e.n >= e2e.off_n + 30 and " WRITER_IDLE " then\n"
        "  e2e.said = true\n"
        "  qvk.print(string.format(\"recorded frame_count=%d frame_dropped=%d seconds=%.3f frames=%d\",\n"
        "    param.get(m, \"frame_count\"), param.get(m, \"frame_dropped\"), e2e.off - e2e.on, e2e.off_n - 30))\n"
        "  qvk.os.quit(false, false, false, false)\n"
        "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 240, text));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        text, m, std::regex("recorded frame_count=(\\d+) frame_dropped=(\\d+) seconds=([0-9.]+) frames=(\\d+)")))
        << tail_of(text);
    const int frame_count = std::stoi(m[1]);
    const int frame_dropped = std::stoi(m[2]);
    const double seconds = std::stod(m[3]);
    const int show_frames = std::stoi(m[4]);
    const std::string out = probe_file(recorded + ".avi");
    ASSERT_FALSE(out.empty()) << tail_of(text);
    EXPECT_EQ(number_after(out, "width="), 64) << out;
    EXPECT_EQ(number_after(out, "height="), 48) << out;
    // What the module counted is what the file holds.
    EXPECT_EQ(number_after(out, "nb_read_frames="), frame_count) << out << "frame_dropped " << frame_dropped;
    // 25 frames a second of show, at the show's own pace (about 60 frames a
    // second here, which the file is not a divisor of): never more, and
    // fewer only by the periods the encoder was too far behind to take,
    // which it counts as dropped (a loaded machine).
    EXPECT_LE(frame_count, 25.0 * seconds + 3.0)
        << seconds << " s of show in " << show_frames << " frames\n" << out;
    EXPECT_GE(frame_count + frame_dropped, 25.0 * seconds - 3.0)
        << seconds << " s of show in " << show_frames << " frames, " << frame_dropped << " dropped\n" << out;
}

}  // namespace

TEST(MovWriterEndToEnd, TheFileHoldsEveryCountedFrameAtFpsFramesASecondOfShow)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    if (access("/usr/bin/ffprobe", X_OK) != 0)
        QVK_TOOL_MISSING("ffprobe");
    for (const recording_case& c : recording_cases)
        record(c);
}

namespace {

// The codecs of the module's list (value, name, extension, the codec ffprobe
// names), "dialog" left out.
struct codec_row {
    int value;
    const char* name;
    const char* extension;
    const char* probed;
};
const codec_row codec_rows[] = {
    {1, "Uncompressed", "avi", "rawvideo"}, {2, "Y420", "avi", "rawvideo"}, {3, "Xvid", "mkv", "mpeg4"},
    {4, "MJPEG", "avi", "mjpeg"},           {5, "H264", "mp4", "h264"},     {6, "HuffYUV", "avi", "huffyuv"},
    {7, "Flv", "flv", "flv1"},
};

// The sources each codec records: the bank image, its colour (as the show's
// image file is made) and size, and the size of the file: the encoders take
// even sizes only, so an odd-sized source loses its last column and row.
// The odd-sized source's file name already ends in each codec's extension,
// which the file keeps as it is.
struct source_row {
    const char* what;
    int image;
    const char* colour;
    int width, height;
    int file_width, file_height;
    bool named_with_extension;
};
const source_row source_rows[] = {
    {"an even-sized source", 1, "0x2040c0", 64, 48, 64, 48, false},
    {"an odd-sized source named with its extension", 3, "0x30a050", 33, 25, 32, 24, true},
};

// What ffprobe says of a file's first video stream: "codec_name=",
// "width=", "height=" and "nb_read_frames=".
std::string probe_codec(const std::string& file)
{
    return probe_stream(file, "codec_name,width,height,nb_read_frames");
}

// The pixels of a file's first frame as ffmpeg decodes it, rows of 8-bit
// red, green and blue (empty when it can't).
std::string first_frame_rgb(const std::string& file)
{
    return output_of({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-i", file.c_str(), "-frames:v", "1", "-f",
                      "rawvideo", "-pix_fmt", "rgb24", "-", nullptr});
}

// The colour given as "0xRRGGBB", one channel.
int channel_of(const char* colour, int channel)
{
    return static_cast<int>((std::strtol(colour + 2, nullptr, 16) >> (16 - 8 * channel)) & 0xff);
}

// The first frame of a file is `width` x `height` and its middle pixel shows
// `colour` ("0xRRGGBB"), within what a lossy encoder and its 4:2:0 colours
// change of a flat image; `what` names the file in the failures.
void expect_middle_colour(const std::string& file, int width, int height, const char* colour, const std::string& what)
{
    const std::string rgb = first_frame_rgb(file);
    const size_t pixels = static_cast<size_t>(width) * height;
    ASSERT_EQ(rgb.size(), pixels * 3) << file;
    const size_t centre = (static_cast<size_t>(height / 2) * width + static_cast<size_t>(width / 2)) * 3;
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(static_cast<unsigned char>(rgb[centre + c]), channel_of(colour, c), 8) << "channel " << c << what;
}

}  // namespace

// One run: for each source and each codec the script names the file,
// switches run on, waits for the file and three frames written (at most
// 10 s), switches run off, waits 20 frames for the file to be closed and
// says the module's frame_count. ffprobe reads each file: its codec, its
// size, and as many frames as the module counted; its frames hold the
// source's colour.
TEST(MovWriterEndToEnd, EveryCodecOfTheListRecordsAFileThatFfprobeReads)
{
    if (access("/usr/bin/ffprobe", X_OK) != 0)
        QVK_TOOL_MISSING("ffprobe");
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    ASSERT_TRUE(write_writer_show(folder, "\tcodec = \"MJPEG\" ;\n"));
    // The odd-sized source is bank image 3, after the show's two.
    const source_row& odd = source_rows[1];
    const std::string odd_file = user + "/odd.png";
    // The format filter keeps the colour source at the size asked (without
    // it the picture comes out even-sized).
    ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i color=c=" + std::string(odd.colour) + ":s=" +
                                       std::to_string(odd.width) + "x" + std::to_string(odd.height) +
                                       ",format=rgb24 -frames:v 1 -update 1 \"" + odd_file + "\""));
    // The source is the size the case is about before the writer is.
    const std::string odd_probed = probe_codec(odd_file);
    ASSERT_EQ(number_after(odd_probed, "width="), odd.width) << odd_probed;
    ASSERT_EQ(number_after(odd_probed, "height="), odd.height) << odd_probed;
    const std::string binds = read_text(user + "/default.image_bind");
    ASSERT_NE(binds.find("\t}\n"), std::string::npos);
    write_text(user + "/default.image_bind",
               binds.substr(0, binds.rfind("\t}\n")) + "\tBind_03 = " + odd_file + " ;\n\t}\n");
    std::string sources = "{", with_extension = "{";
    for (const source_row& source : source_rows) {
        sources += std::to_string(source.image) + ",";
        with_extension += source.named_with_extension ? "true," : "false,";
    }
    sources += "}";
    with_extension += "}";
    folder.set_script(
        "e2e = e2e or { n = 0, source = 1, row = 1, wait = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local sources = " + sources + "\n"
        "local with_extension = " + with_extension + "\n"
        "local m = qvk.obj.find_first_by_class_name(\"bdd_img_cv_writer\")\n"
        "if not m or e2e.n < 30 or e2e.n < e2e.wait or (e2e.said and not " WRITER_IDLE ") then return end\n"
        "if e2e.said then\n"
        "  qvk.print(string.format(\"E2E codec %d %d %s frame_count=%d\", e2e.source, e2e.row,\n"
        "    param.get_str(m, \"codec\"), e2e.said > 0 and param.get(m, \"frame_count\") or -1))\n"
        "  e2e.said = nil\n"
        "  e2e.row = e2e.row + 1\n"
        "  if e2e.row > 7 then e2e.row = 1 e2e.source = e2e.source + 1 end\n"
        "end\n"
        "local t = qvk.time.get_time_now()\n"
        "local base = \"" + user + "/clip\" .. e2e.source .. \"_\" .. e2e.row\n"
        "if e2e.source > #sources then\n"
        "  if not e2e.done then e2e.done = true qvk.print(\"E2E codecs done\") qvk.os.quit(false, false, false, false) end\n"
        "elseif not e2e.on then\n"
        "  param.set(m, \"image_src\", sources[e2e.source])\n"
        "  param.set(m, \"codec\", e2e.row)\n"
        "  e2e.ext = ({ \"avi\", \"avi\", \"mkv\", \"avi\", \"mp4\", \"avi\", \"flv\" })[e2e.row]\n"
        "  param.set(m, \"filename\", with_extension[e2e.source] and base .. \".\" .. e2e.ext or base)\n"
        "  param.set(m, \"run\", true)\n"
        "  e2e.on = t\n"
        "else\n"
        "  local f = io.open(base .. \".\" .. e2e.ext, \"rb\")\n"
        "  if f then f:close() e2e.seen = e2e.seen or e2e.n end\n"
        // The count is reset when the file is made; the count read in the
        // frame that sees the file may be the last recording's still.
        "  if (e2e.seen and e2e.n > e2e.seen and param.get(m, \"frame_count\") >= 3) or t - e2e.on > 10 then\n"
        "    param.set(m, \"run\", false)\n"
        "    e2e.said = e2e.seen and 1 or 0\n"
        "    e2e.on = nil\n"
        "    e2e.seen = nil\n"
        "    e2e.wait = e2e.n + 20\n"
        "  end\n"
        "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 240, text));
    EXPECT_EQ(count_of(text, "E2E codecs done"), 1) << tail_of(text);
    for (size_t s = 0; s < std::size(source_rows); s++) {
        const source_row& source = source_rows[s];
        SCOPED_TRACE(source.what);
        for (const codec_row& row : codec_rows) {
            SCOPED_TRACE(row.name);
            std::smatch m;
            ASSERT_TRUE(std::regex_search(text, m,
                                          std::regex("E2E codec " + std::to_string(s + 1) + " " +
                                                     std::to_string(row.value) + " (\\S+) frame_count=(-?\\d+)")))
                << tail_of(text);
            EXPECT_EQ(m[1].str(), row.name);
            const int frame_count = std::stoi(m[2]);
            EXPECT_GE(frame_count, 3) << tail_of(text);
            const std::string file =
                user + "/clip" + std::to_string(s + 1) + "_" + std::to_string(row.value) + "." + row.extension;
            // Never the extension twice.
            EXPECT_FALSE(fs::exists(file + "." + row.extension)) << file;
            const std::string out = probe_codec(file);
            EXPECT_NE(out.find(std::string("codec_name=") + row.probed + "\n"), std::string::npos) << out;
            EXPECT_EQ(number_after(out, "width="), source.file_width) << out;
            EXPECT_EQ(number_after(out, "height="), source.file_height) << out;
            // Every frame the module counted is in the file.
            EXPECT_EQ(number_after(out, "nb_read_frames="), frame_count) << out;
            // A frame shows the source's colour.
            ASSERT_NO_FATAL_FAILURE(expect_middle_colour(file, source.file_width, source.file_height, source.colour,
                                                         " (red, green, blue) of " + file));
        }
    }
    EXPECT_EQ(count_of(text, "Oops not opening"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Movie not opened"), 0) << tail_of(text);
}

// The file names a folder that does not exist: the open fails once with its
// line, the frames that follow try nothing (no line, counted or not, and no
// line of the libraries), and the file is recorded once the test has made
// the folder.
TEST(MovWriterEndToEnd, AMissingFolderFailsOnceAndRecordsOnceItIsMade)
{
    if (access("/usr/bin/ffprobe", X_OK) != 0)
        QVK_TOOL_MISSING("ffprobe");
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string missing = user + "/not_yet";
    const std::string go = folder.path() + "/go";
    ASSERT_TRUE(write_writer_show(folder, "\trun = ON ;\n\tcodec = \"MJPEG\" ;\n\tfilename = \"" + missing + "/clip\" ;\n"));
    // Three seconds of recording into the missing folder, then, once the
    // test says the folder is made, a second until the frames counted.
    folder.set_script(
        "e2e = e2e or {}\n"
        "local m = qvk.obj.find_first_by_class_name(\"bdd_img_cv_writer\")\n"
        "if not m then return end\n"
        "local t = qvk.time.get_time_now()\n"
        "e2e.t0 = e2e.t0 or t\n"
        "if not e2e.waited and t - e2e.t0 >= 3 then\n"
        "  e2e.waited = true\n"
        "  qvk.print(string.format(\"E2E waited frame_count=%d\", param.get(m, \"frame_count\")))\n"
        "end\n"
        "if e2e.waited and not e2e.go then\n"
        "  local f = io.open(\"" + go + "\", \"rb\")\n"
        "  if f then f:close() e2e.go = t end\n"
        "end\n"
        "if e2e.go and not e2e.off and param.get(m, \"frame_count\") >= 3 then\n"
        "  e2e.off = true\n"
        "  param.set(m, \"run\", false)\n"
        "  qvk.print(string.format(\"E2E recorded frame_count=%d\", param.get(m, \"frame_count\")))\n"
        "  e2e.quit = t\n"
        "end\n"
        "if e2e.quit and t - e2e.quit >= 0.5 and not e2e.done then\n"
        "  e2e.done = true\n"
        "  qvk.os.quit(false, false, false, false)\n"
        "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E waited frame_count=0", 120)) << tail_of(read_text(log));
    const std::string before = read_text(log);
    // Each line once, not counted either (a count line holds its text).
    // The folder that is not there is named as such.
    EXPECT_EQ(count_of(before, "Oops not opening : the folder " + missing + " does not exist : " + missing + "/clip.avi"),
              1)
        << tail_of(before);
    EXPECT_EQ(count_of(before, "could be a bad file name"), 0) << tail_of(before);
    EXPECT_EQ(count_of(before, "Movie not opened in c_bdd_img_cv_mov_writer::update_async()"), 1) << tail_of(before);
    // Lines of the video libraries (OpenCV's back-ends say theirs as
    // "[ WARN:..." or "[ERROR:...").
    EXPECT_EQ(count_of(before, "[ WARN"), 0) << tail_of(before);
    EXPECT_EQ(count_of(before, "[ERROR"), 0) << tail_of(before);
    ASSERT_TRUE(fs::create_directory(missing));
    write_text(go, "go\n");
    ASSERT_TRUE(wait_until(quorvel, 120, [&] { return !quorvel.running(); })) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "E2E recorded frame_count="), 1) << tail_of(text);
    EXPECT_GT(number_after(probe_codec(missing + "/clip.avi"), "nb_read_frames="), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Oops not opening"), 1) << tail_of(text);
}

// Two writers failing at the same place at once, one whose file name is
// empty and one whose codec is "dialog": each says its own message under its
// own header, and neither is lost behind the other (a repeat is the same
// message of the same object); each says that its movie is not opened once.
TEST(MovWriterEndToEnd, TwoWritersFailingAtOnePlaceEachSayTheirOwnMessage)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    ASSERT_TRUE(write_writer_show(folder, "\trun = ON ;\n\tcodec = \"MJPEG\" ;\n\tfilename = \"\" ;\n"));
    const std::string group = user + "/shows/rec/grp";
    write_text(group + "/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\t}\n");
    write_text(group + "/fx_b.layer", read_text(group + "/fx_a.layer"));
    write_text(group + "/fx_b.bdd_img_cv_writer",
               "bdd_img_cv_writer ( Version 0 )\n\t{\n\tactive = ON ;\n\tforce_compute = ON ;\n\timage_src = 1 ;\n"
               "\trun = ON ;\n\tfps = 25 ;\n\tcodec = \"dialog\" ;\n\tfilename = \"" + user + "/clip_b\" ;\n\t}\n");
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "if e2e.n == 120 then qvk.print(\"E2E two writers done\") qvk.os.quit(false, false, false, false) end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 240, text));
    ASSERT_EQ(count_of(text, "E2E two writers done"), 1) << tail_of(text);
    const std::string no_name = "!!! ERR-> No file name before the extension : \"\"\n";
    const std::string no_codec = "!!! ERR-> Unsupported codec : dialog\n";
    EXPECT_EQ(count_of(text, no_name), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, no_codec), 1) << tail_of(text);
    // Each writer's "not opened" line once, its repeats counted.
    EXPECT_EQ(lines_said_in_full(text, "Movie not opened in c_bdd_img_cv_mov_writer::update_async()"), 2)
        << tail_of(text);
    // Each message right after its own object's header, and no header
    // without its message.
    const std::regex header("!!! ERR-> in object \\([0-9]+\\)[^\n]*,\n");
    int headers = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), header); it != std::sregex_iterator(); ++it) {
        const size_t after = static_cast<size_t>(it->position() + it->length());
        const std::string next = text.substr(after, text.find('\n', after) + 1 - after);
        if (next == no_name || next == no_codec)
            headers++;
    }
    EXPECT_EQ(headers, 2) << tail_of(text);
}

// A file name that ends in the codec's extension in capitals keeps it as
// it is, without a second one; then a name that is nothing but the
// extension opens no file and says so once, while the recording is on.
TEST(MovWriterEndToEnd, AnExtensionInAnyCaseIsKeptAndABareOneIsRefused)
{
    if (access("/usr/bin/ffprobe", X_OK) != 0)
        QVK_TOOL_MISSING("ffprobe");
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string capitals = user + "/clip.AVI", bare = user + "/.avi";
    ASSERT_TRUE(write_writer_show(folder, "\trun = ON ;\n\tcodec = \"MJPEG\" ;\n\tfilename = \"" + capitals + "\" ;\n"));
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local m = qvk.obj.find_first_by_class_name(\"bdd_img_cv_writer\")\n"
        "if not m then return end\n"
        "if not e2e.off and param.get(m, \"frame_count\") >= 3 then\n"
        "  e2e.off = e2e.n param.set(m, \"run\", false)\n"
        "  qvk.print(string.format(\"E2E recorded frame_count=%d\", param.get(m, \"frame_count\")))\n"
        "end\n"
        "if e2e.off and e2e.n == e2e.off + 20 then\n"
        "  param.set(m, \"filename\", \"" + bare + "\") param.set(m, \"run\", true)\n"
        "end\n"
        "if e2e.off and e2e.n == e2e.off + 80 then\n"
        "  qvk.print(\"E2E bare done\") qvk.os.quit(false, false, false, false)\n"
        "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 240, text));
    ASSERT_EQ(count_of(text, "E2E bare done"), 1) << tail_of(text);
    EXPECT_GT(number_after(probe_codec(capitals), "nb_read_frames="), 0) << tail_of(text);
    for (const std::string& never : {capitals + ".avi", bare, bare + ".avi"})
        EXPECT_FALSE(fs::exists(never)) << never;
    EXPECT_EQ(count_of(text, "No file name before the extension : \"" + bare + "\""), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Oops not opening"), 0) << tail_of(text);
}

namespace {

// A fixture file of the guide's recipes (tests/bdd/image/fixtures), which
// the section must hold word for word as the indented block of its title.
std::string guide_recipe(const std::string& section, const std::string& fixture, const std::string& title)
{
    const std::string text = read_text(std::string(QVK_SOURCE_DIR) + "/tests/bdd/image/fixtures/" + fixture);
    std::string block = "\n    # file " + title + "\n";
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find('\n', from);
        block += "    " + text.substr(from, end - from) + "\n";
        from = end == std::string::npos ? text.size() : end + 1;
    }
    return text.empty() || section.find(block) == std::string::npos ? "" : text;
}

void replace_once(std::string& text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
}

// The guide's recipe as given, and without its force_compute line: a still
// picture gives frames at fps a second, or a single one.
struct guide_row {
    const char* what;
    bool force_compute;
};
const guide_row guide_rows[] = {
    {"the recipe (force_compute on)", true},
    {"the recipe without force_compute", false},
};

}  // namespace

// docs/media.md's bank file and writer layer, loaded as the user writes
// them (a picture of the test's for the guide's, a folder of the test's for
// the takes): the bank holds the picture, and the file named without its
// extension is written with it, holding the picture's colour at its size;
// two seconds of recording hold 50 frames or more with force_compute and
// one without.
TEST(MovWriterEndToEnd, TheGuidesRecipeRecordsABankPicture)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    if (access("/usr/bin/ffprobe", X_OK) != 0)
        QVK_TOOL_MISSING("ffprobe");
    const std::string bank_section = guide_section("docs/media.md", "## Pictures in the image bank");
    const std::string writer_section = guide_section("docs/media.md", "## Recording a bank image to a movie");
    const std::string bank = guide_recipe(bank_section, "guide.image_bind", "user/default.image_bind");
    const std::string layer =
        guide_recipe(writer_section, "guide_writer.layer", "demo/scene/fx_b.layer, in the user folder");
    const std::string writer = guide_recipe(writer_section, "guide.bdd_img_cv_writer",
                                            "demo/scene/fx_b.bdd_img_cv_writer, in the user folder");
    ASSERT_FALSE(bank.empty()) << "docs/media.md does not hold tests/bdd/image/fixtures/guide.image_bind";
    ASSERT_FALSE(layer.empty()) << "docs/media.md does not hold tests/bdd/image/fixtures/guide_writer.layer";
    ASSERT_FALSE(writer.empty()) << "docs/media.md does not hold tests/bdd/image/fixtures/guide.bdd_img_cv_writer";
    for (const guide_row& row : guide_rows) {
        SCOPED_TRACE(row.what);
        QVK_E2E_OPEN(server, folder);
        const std::string user = folder.user();
        const std::string picture = user + "/title.png";
        ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i color=c=0x2040c0:s=64x48 -frames:v 1 -update 1 \"" + picture +
                                           "\""));
        ASSERT_TRUE(fs::create_directory(user + "/takes"));
        std::string bank_file = bank, writer_file = writer;
        replace_once(bank_file, "/home/me/pictures/title.png", picture);
        replace_once(writer_file, "/home/me/takes/title", user + "/takes/title");
        if (!row.force_compute)
            replace_once(writer_file, "\tforce_compute = ON ;\n", "");
        write_rec_show(user, bank_file, layer, writer_file);
        // Two seconds after the first frame is counted, run off; twenty
        // frames later the counts and the bank picture's size.
        folder.set_script(
            "e2e = e2e or { n = 0 }\n"
            "e2e.n = e2e.n + 1\n"
            "local m = qvk.obj.find_first_by_class_name(\"bdd_img_cv_writer\")\n"
            "if not m then return end\n"
            "local t = qvk.time.get_time_now()\n"
            "if not e2e.on and param.get(m, \"frame_count\") > 0 then e2e.on = t end\n"
            "if e2e.on and not e2e.off and t - e2e.on >= 2 then\n"
            "  param.set(m, \"run\", false) e2e.off = t e2e.off_n = e2e.n\n"
            "end\n"
            "if e2e.off_n and not e2e.said and e2e.n >= e2e.off_n + 20 and " WRITER_IDLE " then\n"
            "  e2e.said = true\n"
            "  local w, h = qvk.img.get_size(1)\n"
            "  qvk.print(string.format(\"E2E guide frame_count=%d frame_dropped=%d seconds=%.3f bank=%dx%d\",\n"
            "    param.get(m, \"frame_count\"), param.get(m, \"frame_dropped\"), e2e.off - e2e.on, w, h))\n"
            "  qvk.os.quit(false, false, false, false)\n"
            "end\n");
        std::string text;
        ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 240, text));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m,
                                      std::regex("E2E guide frame_count=(\\d+) frame_dropped=(\\d+) seconds=([0-9.]+) bank=64x48")))
            << tail_of(text);
        const int frame_count = std::stoi(m[1]);
        const int frame_dropped = std::stoi(m[2]);
        const double seconds = std::stod(m[3]);
        const std::string file = user + "/takes/title.avi";
        const std::string out = probe_codec(file);
        ASSERT_FALSE(out.empty()) << file << "\n" << tail_of(text);
        EXPECT_NE(out.find("codec_name=mjpeg\n"), std::string::npos) << out;
        EXPECT_EQ(number_after(out, "width="), 64) << out;
        EXPECT_EQ(number_after(out, "height="), 48) << out;
        EXPECT_EQ(number_after(out, "nb_read_frames="), frame_count) << out;
        // fps frames a second of recording at least (it began before the
        // first count was seen; a late capture stands for each period gone
        // by; a period the encoder was too far behind to take is counted as
        // dropped, as at a high load).
        if (row.force_compute)
            EXPECT_GE(frame_count + frame_dropped, 25.0 * seconds - 3)
                << seconds << " s, " << frame_dropped << " dropped\n" << out;
        else
            EXPECT_EQ(frame_count, 1) << out;
        ASSERT_NO_FATAL_FAILURE(expect_middle_colour(file, 64, 48, "0x2040c0", ""));
    }
}

namespace {

// The writer's own verbose row (its second row named so, after run) says
// each capture it skips for pacing (fps 0 skips them all); which row a name
// reaches, as docs/classes.md says: a file's line after run's reaches the
// writer's, a first line or a script's name the head's.
struct verbose_row {
    const char* what;
    const char* file_rows;  // after active, force_compute, image_src and fps
    const char* script;     // run once the writer exists
    bool told;
};
const verbose_row verbose_rows[] = {
    {"a file's verbose line after run's", "\trun = ON ;\n\tverbose = ON ;\n", "", true},
    {"a file's verbose line first", "\tverbose = ON ;\n\trun = ON ;\n", "", false},
    {"a script's name", "\trun = ON ;\n", "param.set(m, \"verbose\", true)", false},
};

}  // namespace

TEST(MovWriterEndToEnd, AVerboseLineAfterRunsReachesTheWritersOwnRow)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    for (const verbose_row& row : verbose_rows) {
        SCOPED_TRACE(row.what);
        QVK_E2E_OPEN(server, folder);
        const std::string user = folder.user();
        ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i color=c=0x2040c0:s=64x48 -frames:v 1 -update 1 \"" + user +
                                           "/title.png\""));
        write_rec_show(user, "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + user + "/title.png\" ;\n\t}\n",
                       "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n"
                       "\tbdd = \"bdd_img_cv_writer\" ;\n\t}\n",
                       "bdd_img_cv_writer ( Version 0 )\n\t{\n\tactive = ON ;\n\tforce_compute = ON ;\n"
                       "\timage_src = 1 ;\n\tfps = 0 ;\n\tfilename = \"" + user + "/clip\" ;\n" + row.file_rows +
                           "\t}\n");
        folder.set_script("e2e = e2e or { n = 0 }\n"
                          "e2e.n = e2e.n + 1\n"
                          "local m = qvk.obj.find_first_by_class_name(\"bdd_img_cv_writer\")\n"
                          "if not m then return end\n"
                          "if not e2e.set then e2e.set = true " + std::string(row.script) + " end\n"
                          "if e2e.n == 60 then qvk.print(\"E2E verbose done\") qvk.os.quit(false, false, false, false) end\n");
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(wait_until(quorvel, 120, [&] { return !quorvel.running(); })) << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_EQ(count_of(text, "E2E verbose done"), 1) << tail_of(text);
        EXPECT_EQ(count_of(text, "rendering faster than fps : Skipping frame") > 0, row.told) << tail_of(text);
    }
}

namespace {

// Frame n of a file (from 0) as rgb24 pixels, top row first (empty when it
// can't be read).
std::string frame_rgb(const std::string& file, int n)
{
    const std::string select = "select=eq(n\\," + std::to_string(n) + ")";
    return output_of({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-i", file.c_str(), "-vf", select.c_str(),
                      "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-", nullptr});
}

// Whether the pixel (x, y) of an rgb24 frame `width` wide, top row first,
// is near `colour` ("0xRRGGBB").
bool pixel_near(const std::string& rgb, int width, int x, int y, const char* colour)
{
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    if (at + 3 > rgb.size())
        return false;
    for (int c = 0; c < 3; c++)
        if (std::abs(static_cast<unsigned char>(rgb[at + c]) - channel_of(colour, c)) > 24)
            return false;
    return true;
}

}  // namespace

// docs/media.md's recording of the window, loaded into the shipped demo's
// scene as the user writes it (a folder of the test's for the takes): the
// teapot keeps layer A, layer B's video texture grabs the display into bank
// image 7, layer C's writer records image 7 (the grabber first). On a display
// of 1280 x 1024 with a red root, the file is the display's size, holds
// frames at 25 a second of recording, and shows the program's window where
// the display has it and the red root around it, upright.
TEST(MovWriterEndToEnd, TheGuidesWindowRecipeRecordsTheDisplay)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    if (access("/usr/bin/ffprobe", X_OK) != 0 || access("/usr/bin/ffmpeg", X_OK) != 0)
        QVK_TOOL_MISSING("ffprobe or ffmpeg");
    const std::string section = guide_section("docs/media.md", "## Recording the window");
    const std::string writer_section = guide_section("docs/media.md", "## Recording a bank image to a movie");
    const std::string grab_layer = guide_recipe(section, "guide_grab.layer", "demo/scene/fx_b.layer, in the user folder");
    const std::string grab = guide_recipe(section, "guide_grab.tex_video", "demo/scene/fx_b.tex_video, in the user folder");
    const std::string group =
        guide_recipe(section, "guide_window.layers_param", "demo/scene/fx.layers_param, in the user folder");
    const std::string writer = guide_recipe(section, "guide_window.bdd_img_cv_writer",
                                            "demo/scene/fx_c.bdd_img_cv_writer, in the user folder");
    const std::string writer_layer =
        guide_recipe(writer_section, "guide_writer.layer", "demo/scene/fx_b.layer, in the user folder");
    ASSERT_FALSE(grab_layer.empty()) << "docs/media.md does not hold tests/bdd/image/fixtures/guide_grab.layer";
    ASSERT_FALSE(grab.empty()) << "docs/media.md does not hold tests/bdd/image/fixtures/guide_grab.tex_video";
    ASSERT_FALSE(writer.empty())
        << "docs/media.md does not hold tests/bdd/image/fixtures/guide_window.bdd_img_cv_writer";
    ASSERT_FALSE(writer_layer.empty()) << "docs/media.md does not hold tests/bdd/image/fixtures/guide_writer.layer";
    ASSERT_FALSE(group.empty()) << "docs/media.md does not hold tests/bdd/image/fixtures/guide_window.layers_param";

    xvfb_server server({"1280x1024x24"});
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    if (run_x_tool(server.name(), {"xsetroot", "-solid", "red"}) != 0)
        QVK_TOOL_MISSING("xsetroot could not paint the root");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    ASSERT_TRUE(fs::create_directory(user + "/takes"));
    std::string writer_file = writer;
    replace_once(writer_file, "/home/me/takes/window", user + "/takes/window");
    // A window of 768 x 576, so that the root shows beside it.
    write_text(user + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tcamera_format = 11 ;\n\t}\n");
    // The recipe's files beside the teapot's, in files the demo has not.
    const std::string scene = user + "/demo/scene";
    ASSERT_TRUE(fs::exists(scene + "/fx_a.layer"));
    for (const char* taken : {"/fx_b.layer", "/fx_c.layer", "/fx_c.bdd_img_cv_writer", "/fx_b.tex_video"})
        ASSERT_FALSE(fs::exists(scene + taken)) << "the demo uses " << taken;
    ASSERT_NE(section.find("the grabber comes before the writer"), std::string::npos) << section;
    write_text(scene + "/fx.layers_param", group);
    write_text(scene + "/fx_b.layer", grab_layer);
    write_text(scene + "/fx_b.tex_video", grab);
    write_text(scene + "/fx_c.layer", writer_layer);
    write_text(scene + "/fx_c.bdd_img_cv_writer", writer_file);
    // Two seconds after the first frame is counted, run off; twenty frames
    // later the count.
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local m = qvk.obj.find_first_by_class_name(\"bdd_img_cv_writer\")\n"
        "if not m then return end\n"
        "local t = qvk.time.get_time_now()\n"
        "if not e2e.on and param.get(m, \"frame_count\") > 0 then e2e.on = t end\n"
        "if e2e.on and not e2e.off and t - e2e.on >= 2 then\n"
        "  param.set(m, \"run\", false) e2e.off = t e2e.off_n = e2e.n\n"
        "end\n"
        "if e2e.off_n and not e2e.said and e2e.n >= e2e.off_n + 20 and " WRITER_IDLE " then\n"
        "  e2e.said = true\n"
        "  qvk.print(string.format(\"E2E window frame_count=%d frame_dropped=%d seconds=%.3f\",\n"
        "    param.get(m, \"frame_count\"), param.get(m, \"frame_dropped\"), e2e.off - e2e.on))\n"
        "  qvk.os.quit(false, false, false, false)\n"
        "end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    // The program's window as the tree lists it: "WxH+X+Y" after its
    // class, once it has its size.
    window_place place;
    std::string tree;
    program_window_place(program, server.name(), 60, 1, place, tree);
    const int ww = place.w, wh = place.h, wx = place.x, wy = place.y;
    ASSERT_GT(ww, 1) << tree << tail_of(read_text(log));
    ASSERT_TRUE(program.wait(240)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m,
                                  std::regex("E2E window frame_count=(\\d+) frame_dropped=(\\d+) seconds=([0-9.]+)")))
        << tail_of(text);
    const int frame_count = std::stoi(m[1]);
    const int frame_dropped = std::stoi(m[2]);
    const double seconds = std::stod(m[3]);
    const std::string file = user + "/takes/window.avi";
    const std::string out = probe_codec(file);
    ASSERT_FALSE(out.empty()) << file << "\n" << tail_of(text);
    EXPECT_NE(out.find("codec_name=mjpeg\n"), std::string::npos) << out;
    EXPECT_EQ(number_after(out, "width="), 1280) << out;
    EXPECT_EQ(number_after(out, "height="), 1024) << out;
    EXPECT_EQ(number_after(out, "nb_read_frames="), frame_count) << out;
    // Each period of the recording is a frame of the file, or a frame the
    // encoder was too far behind to take (counted): at a high load it is.
    EXPECT_GE(frame_count + frame_dropped, 25.0 * seconds - 3)
        << seconds << " s, " << frame_dropped << " dropped\n" << out;
    EXPECT_GT(frame_count, 0) << out;
    // The last frame: the window's picture where the window is, the root
    // red around it and where the window would be upside down, the top row
    // first as on the display.
    const std::string rgb = frame_rgb(file, frame_count - 1);
    ASSERT_EQ(rgb.size(), 1280u * 1024u * 3u) << file;
    const int cx = wx + ww / 2, cy = wy + wh / 2;
    const auto inside = [&](int x, int y) { return x >= wx && x < wx + ww && y >= wy && y < wy + wh; };
    ASSERT_FALSE(inside(cx, 1023 - cy)) << "the window is in the middle of the display\n" << tree;
    EXPECT_FALSE(pixel_near(rgb, 1280, cx, cy, "0xff0000")) << "the window at " << cx << "," << cy;
    EXPECT_TRUE(pixel_near(rgb, 1280, cx, 1023 - cy, "0xff0000")) << "the root at " << cx << "," << 1023 - cy;
    const int beside = wx + ww + 40 < 1280 ? wx + ww + 40 : wx - 40;
    ASSERT_FALSE(inside(beside, cy)) << tree;
    EXPECT_TRUE(pixel_near(rgb, 1280, beside, cy, "0xff0000")) << "the root at " << beside << "," << cy;
    // The grabber runs before the writer: the first frame is the display
    // already, not black.
    const std::string first = frame_rgb(file, 0);
    ASSERT_EQ(first.size(), 1280u * 1024u * 3u) << file;
    EXPECT_TRUE(pixel_near(first, 1280, beside, cy, "0xff0000")) << "the root at " << beside << "," << cy;
    // And where the window is, the scene it shows, not black: as many lit
    // pixels there as in the last frame, give or take the teapot's turn.
    const auto lit_in_window = [&](const std::string& frame) {
        int lit = 0;
        for (int y = wy; y < wy + wh; y++)
            for (int x = wx; x < wx + ww; x++) {
                const size_t at = (static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)) * 3;
                lit += static_cast<unsigned char>(frame[at]) + static_cast<unsigned char>(frame[at + 1]) +
                           static_cast<unsigned char>(frame[at + 2]) > 60;
            }
        return lit;
    };
    const int lit_last = lit_in_window(rgb);
    ASSERT_GT(lit_last, ww * wh / 100) << "the scene in the last frame";
    EXPECT_GT(lit_in_window(first), lit_last / 2) << "the scene in the first frame (" << lit_last << " in the last)";
}

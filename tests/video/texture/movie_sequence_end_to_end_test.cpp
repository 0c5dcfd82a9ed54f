// The real program playing a numbered image series of the user folder on a
// layer's video texture: the video list's item 1 names the series' first
// file, the texture plays it into bank image 7 and announces the film on
// OSC destination 0, which oscdump reads on a port of the test. A script
// reads the texture's image index, the bank image's size and a pixel.
// And a script that asks the texture for the file information of an AVI,
// a movie file played in two textures by two player kinds, and the sound
// of files played through the "DirectShow" kind with and without a sound
// device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

namespace {

// A show of one module whose layer A holds a video texture with these rows
// (and layer B one with the second rows, when given), and the video list
// with these rows.
void write_movie_show(const std::string& user, const std::string& texture_rows, const std::string& list_rows,
                      const std::string& second_texture_rows = "")
{
    std::map<std::string, std::string> show = {
        {"default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n"},
        {"default.video_bind", "bind ( Version 0 )\n\t{\n" + list_rows + "\t}\n"},
        {"shows/show1/default.layerss_param",
         "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tlayers_index_end = 0 ;\n\t}\n"},
        {"shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n"},
        {"shows/show1/grpA/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n"},
        {"shows/show1/grpA/fx_a.layer",
         "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_tex_video = ON ;\n\t}\n"},
        {"shows/show1/grpA/fx_a.tex_video", "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n" + texture_rows + "\t}\n"},
    };
    if (!second_texture_rows.empty()) {
        show["shows/show1/grpA/fx.layers_param"] =
            "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n";
        show["shows/show1/grpA/fx_b.layer"] = "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_tex_video = ON ;\n\t}\n";
        show["shows/show1/grpA/fx_b.tex_video"] =
            "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n" + second_texture_rows + "\t}\n";
    }
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 ;\n"
                                          "\tgroup_load_only_one_file = OFF ;\n\tgroup_save_only_one_file = OFF ;\n"
                                          "\t}\n");
    for (const auto& [name, bytes] : show)
        write_text(user + "/" + name, bytes);
}

}  // namespace

TEST(MovieSequenceEndToEnd, SeriesPlaysIntoTheBankAndAnnouncesTheFilm)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    ASSERT_EQ(access("/usr/bin/oscdump", X_OK), 0) << "liblo-tools";
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    ASSERT_TRUE(fs::create_directories(user + "/movies") || fs::is_directory(user + "/movies"));
    ASSERT_TRUE(movie_test::make_color_series(user + "/movies", "shot_%04d.png", 1, 50, 32, 24, "0x2040c0"));
    const std::string first_file = user + "/movies/shot_0001.png";

    const int port = free_udp_port();
    const int dump_port = free_udp_port();
    ASSERT_GT(port, 0);
    ASSERT_GT(dump_port, 0);
    ASSERT_NE(port, dump_port);
    write_text(start + "/QVKKernel/Dev/QVKUser/net/pref_0.net_link",
               "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\tdst_ip = \"localhost\" ;\n"
               "\tport_nb_udp_dst = " + std::to_string(dump_port) + " ;\n\tport_nb = " + std::to_string(port) +
               " ;\n\t}\n");

    write_movie_show(user,
                     "\tbind_dst = 7 ;\n\timage_on_cpu_wanted = ON ;\n\tvideo_src = 1 ;\n\tplay = ON ;\n"
                     "\tloop = ON ;\n\tnet_send_start = ON ;\n\tfile_flux_fps = 25 ;\n",
                     "\tBind_01 = \"" + first_file + "\" ;\n");

    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "if e2e.n % 10 == 0 then\n"
                      "  local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
                      "  if t then\n"
                      "    local w, h = qvk.img.get_size(7)\n"
                      "    local r, g, b = qvk.img.get_color_xy(7, 3, 3)\n"
                      "    qvk.print(string.format(\"movie frame %d index %d size %dx%d colour %.3f %.3f %.3f\",\n"
                      "      e2e.n, param.get(t, \"image_index\"), w or -1, h or -1, r or -1, g or -1, b or -1))\n"
                      "  end\n"
                      "end\n"
                      "if e2e.stop then qvk.os.quit(false, false, false, false) end\n");

    const std::string dump_file = folder.path() + "/oscdump.txt";
    child_process dump({"/usr/bin/stdbuf", "-oL", "/usr/bin/oscdump", "-L", std::to_string(dump_port)}, folder.path(),
                       dump_file, server.name());
    ASSERT_TRUE(dump.started());

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    const std::regex line_form("movie frame (\\d+) index (-?\\d+) size (-?\\d+)x(-?\\d+) colour ([-0-9.]+) ([-0-9.]+) "
                               "([-0-9.]+)");
    struct reading {
        int index, width, height;
        double r, g, b;
    };
    auto readings = [&] {
        std::vector<reading> out;
        const std::string text = read_text(log);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line_form); it != std::sregex_iterator(); ++it)
            out.push_back({std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]), std::stod((*it)[5]),
                           std::stod((*it)[6]), std::stod((*it)[7])});
        return out;
    };
    // Frames arrive: the image index grows over several readings.
    EXPECT_TRUE(wait_until(quorvel, 120, [&] {
        const std::vector<reading> seen = readings();
        int growths = 0;
        for (size_t i = 1; i < seen.size(); i++)
            if (seen[i].index > seen[i - 1].index && seen[i - 1].index >= 0)
                growths++;
        return growths >= 3;
    })) << tail_of(read_text(log));
    EXPECT_TRUE(wait_until(quorvel, 60, [&] {
        return read_text(dump_file).find("FILM_ON shot_0001.png ") != std::string::npos;
    })) << read_text(dump_file) << "\n" << tail_of(read_text(log));

    // A script sent to link 0 ends the program.
    EXPECT_TRUE(wait_until(quorvel, 60, [&] {
        run_x_tool(server.name(), {"/usr/bin/oscsend", "localhost", std::to_string(port), "/qvk/lua", "s",
                                   "e2e.stop = true"});
        sleep_ms(300);
        return !quorvel.running();
    })) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "don't exist"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Unknown video type"), 0) << tail_of(text);
    EXPECT_GE(count_of(text, "THREAD start : img_seq"), 1) << tail_of(text);
    EXPECT_GE(count_of(text, "THREAD stop : img_seq"), 1) << tail_of(text);

    const std::vector<reading> seen = readings();
    ASSERT_FALSE(seen.empty());
    const reading& last = seen.back();
    EXPECT_EQ(last.width, 32) << tail_of(text);
    EXPECT_EQ(last.height, 24);
    EXPECT_NEAR(last.r, 0x20 / 255.0, 0.02);
    EXPECT_NEAR(last.g, 0x40 / 255.0, 0.02);
    EXPECT_NEAR(last.b, 0xc0 / 255.0, 0.02);

    // The announcement: one string, the file name without its folder and
    // the movie time.
    const std::string dumped = read_text(dump_file);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dumped, m, std::regex("/ s \"FILM_ON shot_0001\\.png ([0-9]+\\.[0-9]{6})\"")))
        << dumped;
    EXPECT_LE(std::stod(m[1]), 2.0);
}

TEST(MovieSequenceEndToEnd, ScriptAsksForTheFileInformationOfAnAvi)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string avi = user + "/small.avi";
    ASSERT_TRUE(movie_test::make_mjpeg_avi(avi, 64, 48));
    write_movie_show(user, "\tvideo_src = 2 ;\n", "\tBind_02 = \"" + avi + "\" ;\n");
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
                      "if t and e2e.n == 10 then param.set(t, \"media_info_trig\", true) end\n"
                      "if t and e2e.n == 20 then\n"
                      "  qvk.print(\"info [\" .. param.get(t, \"movie_type\") .. \"] [\" .. param.get(t, \"video_pixel\") ..\n"
                      "    \"] [\" .. param.get(t, \"video_name\") .. \"]\")\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    EXPECT_EQ(count_of(text, "# LUA : info [AVI] [64x48] [" + avi + "]"), 1) << tail_of(text);
    // The texture plays the AVI through its default kind without a line of refusal.
    EXPECT_EQ(count_of(text, "Unknown video type"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "don't exist"), 0) << tail_of(text);
}

// A movie whose information ends its decoder (here a helper that ends on a
// marked path, as a decoder driven past its buffers does) is one line
// naming it, and the read-outs stay empty; the program runs on and reads the
// next movie's information; the same movie asked again, unchanged, is not
// read again and says so.
TEST(MovieSequenceEndToEnd, AMovieWhoseInformationEndsItsDecoderIsOneLine)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string hostile = user + "/QVK-DECODER-FAULT.avi";
    const std::string good = user + "/small.avi";
    ASSERT_TRUE(movie_test::make_mjpeg_avi(hostile, 64, 48));
    ASSERT_TRUE(movie_test::make_mjpeg_avi(good, 64, 48));
    write_movie_show(user, "\tvideo_src = 2 ;\n", "\tBind_02 = \"" + hostile + "\" ;\n\tBind_03 = \"" + good + "\" ;\n");
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
                      "local function said(what)\n"
                      "  qvk.print(what .. \" [\" .. param.get(t, \"movie_type\") .. \"] [\" .. param.get(t, \"video_pixel\") .. \"]\")\n"
                      "end\n"
                      "if t and (e2e.n == 10 or e2e.n == 30 or e2e.n == 50) then param.set(t, \"media_info_trig\", true) end\n"
                      "if t and e2e.n == 20 then said(\"first\") param.set(t, \"video_src\", 3) end\n"
                      "if t and e2e.n == 40 then said(\"good\") param.set(t, \"video_src\", 2) end\n"
                      "if t and e2e.n == 60 then said(\"again\") qvk.os.quit(false, false, false, false) end\n");
    env_hold helper("QVK_DECODER_PROGRAM", QVK_BINARY_DIR "/marker_decoder/qvk_marker_decoder");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    const std::string line = "c_tex_video::media_info_get() can't read " + hostile + ": its decoder crashed (signal 11)";
    EXPECT_EQ(count_of(text, line + "\n"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, line + " at an earlier read, and the file has not changed since\n"), 1) << tail_of(text);
    EXPECT_EQ(lines_with(unexpected_error_lines(text), "QVK-DECODER-FAULT"), 2) << unexpected_error_lines(text);
    EXPECT_EQ(count_of(text, "# LUA : first [] []"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "# LUA : good [AVI] [64x48]"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "# LUA : again [] []"), 1) << tail_of(text);
}

namespace {

// A movie file of the user folder plays in two textures, each through its
// own player kind, into two bank images: a script reads both images' size,
// their top-left and bottom-left pixels, and both textures' image index.
struct movie_reading {
    int frame, index_a, index_b, wa, ha, wb, hb;
    double a0[3], a1[3], b0[3], b1[3];
};

std::vector<movie_reading> movie_readings(const std::string& text)
{
    static const std::regex form("two movies (\\d+) (-?\\d+) (-?\\d+) (-?\\d+)x(-?\\d+) (-?\\d+)x(-?\\d+)"
                                 "((?: [-0-9.]+){12})");
    std::vector<movie_reading> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), form); it != std::sregex_iterator(); ++it) {
        movie_reading r{};
        r.frame = std::stoi((*it)[1]);
        r.index_a = std::stoi((*it)[2]);
        r.index_b = std::stoi((*it)[3]);
        r.wa = std::stoi((*it)[4]);
        r.ha = std::stoi((*it)[5]);
        r.wb = std::stoi((*it)[6]);
        r.hb = std::stoi((*it)[7]);
        std::istringstream colours((*it)[8]);
        for (double* c : {r.a0, r.a1, r.b0, r.b1})
            colours >> c[0] >> c[1] >> c[2];
        out.push_back(r);
    }
    return out;
}

// A movie of two halves (top 0x2040c0, bottom 0xc08020), 2 s, MJPEG unless
// other codec options are given.
bool two_halves_movie(const std::string& path, int width, int height, const std::string& codec = "-c:v mjpeg -q:v 2")
{
    return movie_test::run_ffmpeg("-f lavfi -i \"color=c=0x2040c0:s=" + std::to_string(width) + "x" +
                                  std::to_string(height / 2) + ":r=25[t];color=c=0xc08020:s=" +
                                  std::to_string(width) + "x" + std::to_string(height / 2) +
                                  ":r=25[b];[t][b]vstack\" -t 2 " + codec + " \"" + path + "\"");
}

// Plays the movie that `make` writes at the path given, in two textures by
// the two kinds (the second with more rows when given); the bank images'
// last reading must show that size, the bottom colour in row 0 and the top
// colour in the last row. The readings of the last one go to *last.
void play_in_two_textures(const std::function<bool(const std::string&)>& make, C_PCHAR kind_a, C_PCHAR kind_b,
                          int width, int height, const double top[3], const double bottom[3], double tolerance,
                          const std::string& more_rows_b = "", movie_reading* last_out = nullptr)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string path = user + "/movies/clip.avi";
    ASSERT_TRUE(fs::create_directories(user + "/movies"));
    ASSERT_TRUE(make(path));
    const std::string rows = "\timage_on_cpu_wanted = ON ;\n\tvideo_src = 1 ;\n\tplay = ON ;\n\tloop = ON ;\n";
    write_movie_show(user,
                     "\tname_symbo = \"tex_a\" ;\n\tbind_dst = 7 ;\n\tvideo_lib = \"" + std::string(kind_a) + "\" ;\n" +
                         rows,
                     "\tBind_01 = \"" + path + "\" ;\n",
                     "\tname_symbo = \"tex_b\" ;\n\tbind_dst = 8 ;\n\tvideo_lib = \"" + std::string(kind_b) + "\" ;\n" +
                         rows + more_rows_b);
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "if e2e.n % 10 == 0 then\n"
        "  local a = qvk.obj.get_by_class_and_name_symbo(\"tex_video\", \"tex_a\")\n"
        "  local b = qvk.obj.get_by_class_and_name_symbo(\"tex_video\", \"tex_b\")\n"
        "  local wa, ha = qvk.img.get_size(7)\n"
        "  local wb, hb = qvk.img.get_size(8)\n"
        "  local function px(bank, y)\n"
        "    local r, g, b = qvk.img.get_color_xy(bank, 0, y)\n"
        "    return string.format(\"%.4f %.4f %.4f\", r or -1, g or -1, b or -1)\n"
        "  end\n"
        "  qvk.print(string.format(\"two movies %d %d %d %dx%d %dx%d %s %s %s %s\", e2e.n,\n"
        "    param.get(a, \"image_index\"), param.get(b, \"image_index\"), wa or -1, ha or -1, wb or -1, hb or -1,\n"
        "    px(7, 0), px(7, (ha or 1) - 1), px(8, 0), px(8, (hb or 1) - 1)))\n"
        "end\n"
        "if e2e.n >= 400 then qvk.os.quit(false, false, false, false) end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 240, text));
    EXPECT_EQ(count_of(text, "Unknown video type"), 0) << tail_of(text);
    const std::vector<movie_reading> seen = movie_readings(text);
    ASSERT_GE(seen.size(), 10u) << tail_of(text);
    int growth_a = 0, growth_b = 0;
    for (size_t i = 1; i < seen.size(); i++) {
        growth_a += seen[i].index_a > seen[i - 1].index_a && seen[i - 1].index_a >= 0;
        growth_b += seen[i].index_b > seen[i - 1].index_b && seen[i - 1].index_b >= 0;
    }
    std::string indices;
    for (const movie_reading& r : seen)
        indices += std::to_string(r.frame) + ":" + std::to_string(r.index_a) + "/" + std::to_string(r.index_b) + " ";
    EXPECT_GE(growth_a, 3) << kind_a << "\n" << indices << "\n" << tail_of(text);
    EXPECT_GE(growth_b, 3) << kind_b << "\n" << indices << "\n" << tail_of(text);
    const movie_reading& last = seen.back();
    if (last_out != nullptr)
        *last_out = last;
    EXPECT_EQ(last.wa, width) << tail_of(text);
    EXPECT_EQ(last.ha, height);
    EXPECT_EQ(last.wb, width);
    EXPECT_EQ(last.hb, height);
    // Row 0 of a bank image is the picture's bottom row, in both kinds.
    for (int c = 0; c < 3; c++) {
        EXPECT_NEAR(last.a0[c], bottom[c], tolerance) << kind_a << " bottom, component " << c;
        EXPECT_NEAR(last.a1[c], top[c], tolerance) << kind_a << " top, component " << c;
        EXPECT_NEAR(last.b0[c], bottom[c], tolerance) << kind_b << " bottom, component " << c;
        EXPECT_NEAR(last.b1[c], top[c], tolerance) << kind_b << " top, component " << c;
    }
}

}  // namespace

TEST(MovieFilesEndToEnd, AnAviPlaysThroughTheAviFileKindInTwoTextures)
{
    const double top[3] = {0x20 / 255.0, 0x40 / 255.0, 0xc0 / 255.0};
    const double bottom[3] = {0xc0 / 255.0, 0x80 / 255.0, 0x20 / 255.0};
    play_in_two_textures([](const std::string& path) { return two_halves_movie(path, 64, 48); }, "AVIFile",
                         "AVIFile", 64, 48, top, bottom, 10.0 / 255.0);
}

TEST(MovieFilesEndToEnd, AnAviPlaysThroughTheDirectShowAndAviFileKindsTheSameWayUp)
{
    const double top[3] = {0x20 / 255.0, 0x40 / 255.0, 0xc0 / 255.0};
    const double bottom[3] = {0xc0 / 255.0, 0x80 / 255.0, 0x20 / 255.0};
    play_in_two_textures([](const std::string& path) { return two_halves_movie(path, 64, 48); }, "DirectShow",
                         "AVIFile", 64, 48, top, bottom, 10.0 / 255.0);
}

// An H.264 movie (4:2:0, a width of whole pixel groups) through the
// "DirectShow" kind in two textures: the first at the texture's defaults,
// whose frames the decoder's converter writes straight into the ring image,
// the second with a crop of nothing, whose frames are converted and then
// moved. Both show the movie's colours the same way up, and the same.
TEST(MovieFilesEndToEnd, AnH264MovieConvertedStraightIntoTheRingShowsItsColoursAsThroughTheMove)
{
    const double top[3] = {0x20 / 255.0, 0x40 / 255.0, 0xc0 / 255.0};
    const double bottom[3] = {0xc0 / 255.0, 0x80 / 255.0, 0x20 / 255.0};
    movie_reading last{};
    play_in_two_textures(
        [](const std::string& path) {
            return two_halves_movie(path, 128, 96, "-c:v libx264 -preset veryfast -pix_fmt yuv420p");
        },
        "DirectShow", "DirectShow", 128, 96, top, bottom, 10.0 / 255.0,
        "\tcrop = ON ;\n\tcrop_left = 0 ;\n\tcrop_right = 0 ;\n\tcrop_bottom = 0 ;\n\tcrop_top = 0 ;\n", &last);
    for (int c = 0; c < 3; c++) {
        EXPECT_NEAR(last.a0[c], last.b0[c], 2.5 / 255.0) << "bottom, component " << c;
        EXPECT_NEAR(last.a1[c], last.b1[c], 2.5 / 255.0) << "top, component " << c;
    }
}

// The video writer module of the real program records bank image 1 (a
// picture of two halves) at 25 fps with MJPEG into clip.avi; ffprobe reads
// the file; a second run plays it through both kinds and finds the
// recorded image's size and colours, the same way up.
TEST(MovieFilesEndToEnd, ARecordedBankImagePlaysBackThroughBothKinds)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    if (access("/usr/bin/ffprobe", X_OK) != 0)
        QVK_TOOL_MISSING("ffprobe");
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string picture = user + "/halves.png";
    ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i \"color=c=0x2040c0:s=64x24[t];color=c=0xc08020:s=64x24[b];"
                                       "[t][b]vstack\" -frames:v 1 -update 1 \"" + picture + "\""));
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + picture + " ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/rec/default\" ;\n\t}\n");
    const std::string show = user + "/shows/rec";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_cv_writer\" ;\n\t}\n");
    const std::string recorded = user + "/clip";
    write_text(show + "/grp/fx_a.bdd_img_cv_writer",
               "bdd_img_cv_writer ( Version 0 )\n\t{\n\tactive = ON ;\n\tforce_compute = ON ;\n\timage_src = 1 ;\n"
               "\trun = ON ;\n\tcodec = \"MJPEG\" ;\n\tfps = 25 ;\n\tquality = 95 ;\n\tfilename = \"" + recorded +
                   "\" ;\n\t}\n");
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local m = qvk.obj.find_first_by_class_name(\"bdd_img_cv_writer\")\n"
        "if m and e2e.n >= 40 and param.get(m, \"frame_count\") >= 30 and not e2e.off then\n"
        "  param.set(m, \"run\", false) e2e.off = e2e.n\n"
        "end\n"
        "if e2e.off and e2e.n == e2e.off + 30 then\n"
        "  local w, h = qvk.img.get_size(1)\n"
        "  local function px(y)\n"
        "    local r, g, b = qvk.img.get_color_xy(1, 0, y)\n"
        "    return string.format(\"%.4f %.4f %.4f\", r or -1, g or -1, b or -1)\n"
        "  end\n"
        "  qvk.print(string.format(\"recorded %d %dx%d %s %s\", param.get(m, \"frame_count\"), w or -1, h or -1,\n"
        "    px(0), px((h or 1) - 1)))\n"
        "  qvk.os.quit(false, false, false, false)\n"
        "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 240, text));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("recorded (\\d+) (\\d+)x(\\d+) ((?:[-0-9.]+ ?){6})")))
        << tail_of(text);
    const int frames = std::stoi(m[1]);
    const int width = std::stoi(m[2]);
    const int height = std::stoi(m[3]);
    double bottom[3], top[3];
    std::istringstream colours(m[4]);
    colours >> bottom[0] >> bottom[1] >> bottom[2] >> top[0] >> top[1] >> top[2];
    EXPECT_GE(frames, 30);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);

    // What ffprobe reads of the file.
    const std::string file = recorded + ".avi";
    ASSERT_TRUE(fs::exists(file)) << tail_of(text);
    std::vector<const char*> probe = {"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                      "-show_entries", "stream=codec_name,width,height,nb_read_frames", "-of",
                                      "default=nw=1", file.c_str(), nullptr};
    std::string out;
    int code = -1;
    ASSERT_EQ(system_process_run_capture(probe.data(), out, &code), 0);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("codec_name=mjpeg"), std::string::npos) << out;
    EXPECT_NE(out.find("width=64"), std::string::npos) << out;
    EXPECT_NE(out.find("height=48"), std::string::npos) << out;
    EXPECT_NE(out.find("nb_read_frames=" + std::to_string(frames) + "\n"), std::string::npos) << out << frames;

    play_in_two_textures([&](const std::string& path) { return fs::copy_file(file, path); }, "DirectShow",
                         "AVIFile", width, height, top, bottom, 8.0 / 255.0);
}

namespace {

// The largest magnitude of the 16-bit samples of a raw file.
int peak_of(const std::string& raw)
{
    const std::string bytes = read_text(raw);
    int peak = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
}

}  // namespace

// A texture with its sound on plays through the "DirectShow" kind: a sound
// file without a picture, its samples reaching the default sound output
// (an ALSA device of the program's home that writes them to a file); and a
// movie with a sound track on a machine without any sound device, which
// says so once and plays its picture.
TEST(MovieFilesEndToEnd, TheSoundOfAFilePlaysThroughTheDefaultOutputOrIsSaidAbsentOnce)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    const struct {
        const char* name;
        bool device;
    } cases[] = {{"song.mp3", true}, {"clip.mkv", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xvfb_server server;
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        const std::string user = folder.user();
        const std::string home = folder.path() + "/home";
        fs::create_directories(home);
        const std::string raw = home + "/out.raw";
        // With a device: the default output writes to a file. Without: the
        // default output is a sound card that does not exist, as on a
        // machine without any.
        write_text(home + "/.asoundrc",
                   c.device ? "pcm.!default { type file slave.pcm \"null\" file \"" + raw + "\" format \"raw\" }\n"
                            : "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n");
        const std::string path = user + "/" + c.name;
        ASSERT_TRUE(c.device ? movie_test::run_ffmpeg("-f lavfi -i sine=frequency=440:duration=4 \"" + path + "\"")
                             : movie_test::run_ffmpeg("-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine -t 4 "
                                                      "-c:v mjpeg \"" + path + "\""));
        write_movie_show(user,
                         "\tbind_dst = 7 ;\n\tvideo_lib = \"DirectShow\" ;\n\timage_on_cpu_wanted = ON ;\n"
                         "\tvideo_src = 1 ;\n\tplay = ON ;\n\tloop = ON ;\n\tsound_active = ON ;\n",
                         "\tBind_01 = \"" + path + "\" ;\n");
        // The script reads the texture every tenth frame, and at each of
        // the first ten (at a high load ten frames may take the whole 2.5 s),
        // and ends the run once 2.5 s of the file have played and six
        // readings were taken.
        folder.set_script("e2e = e2e or { n = 0, reads = 0 }\n"
                          "e2e.n = e2e.n + 1\n"
                          "if e2e.n % 10 == 0 or e2e.n <= 10 then\n"
                          "  local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
                          "  if t then\n"
                          "    local at = param.get(t, \"time_movie\")\n"
                          "    e2e.reads = e2e.reads + 1\n"
                          "    qvk.print(string.format(\"sound frame %d index %d position %.3f\", e2e.n,\n"
                          "      param.get(t, \"image_index\"), at))\n"
                          "    if at > 2.5 and e2e.reads >= 6 then e2e.stop = true end\n"
                          "  end\n"
                          "end\n"
                          "if e2e.stop or e2e.n > 20000 then qvk.os.quit(false, false, false, false) end\n");
        env_hold hold_home("HOME", home);
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(wait_until(quorvel, 180, [&] { return !quorvel.running(); })) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
        // The position moved on, and with a picture the image index did.
        const std::regex form("sound frame (\\d+) index (-?\\d+) position ([-0-9.]+)");
        std::vector<std::pair<int, double>> seen;
        {
            const std::string text = read_text(log);
            for (auto it = std::sregex_iterator(text.begin(), text.end(), form); it != std::sregex_iterator(); ++it)
                seen.emplace_back(std::stoi((*it)[2]), std::stod((*it)[3]));
        }
        int moves = 0, pictures = 0;
        for (size_t i = 1; i < seen.size(); i++) {
            moves += seen[i].second > seen[i - 1].second;
            pictures += seen[i].first > seen[i - 1].first && seen[i - 1].first >= 0;
        }
        EXPECT_GE(moves, 3) << tail_of(read_text(log));
        EXPECT_TRUE(!seen.empty() && seen.back().second > 2.5) << tail_of(read_text(log));
        if (!c.device) {
            EXPECT_GE(pictures, 3) << tail_of(read_text(log));
        }
        const std::string text = read_text(log);
        EXPECT_EQ(count_of(text, "DirectShow format is not supported"), 0) << tail_of(text);
        EXPECT_EQ(count_of(text, "Couldn't create DirectSound Renderer."), c.device ? 0 : 1) << tail_of(text);
        if (c.device) {
            // Two seconds at least of ffmpeg's sine, of amplitude 1/8: 4096
            // in 16 bits.
            ASSERT_TRUE(fs::exists(raw));
            EXPECT_GT(fs::file_size(raw), 2u * 2 * 44100);
            const int peak = peak_of(raw);
            EXPECT_GT(peak, 3500) << tail_of(text);
            EXPECT_LT(peak, 4700);
        } else {
            EXPECT_FALSE(fs::exists(raw) && fs::file_size(raw) > 0);
        }
    }
}

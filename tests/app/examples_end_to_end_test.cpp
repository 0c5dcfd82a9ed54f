// The example shows under examples/, each run for real: its start folder is
// made by scripts/example_folder.sh (as scripts/run.sh examples/NAME makes
// it), link 0 is put on a port of the test, quorvel starts under an Xvfb of
// its own, and the window's pixels must be what the example's README.txt
// says: the shape in its colour, present in the middle of the view, moving
// from one picture to a later one. Each case also checks that its README.txt
// says what the case checks, and Escape twice ends the program with status 0
// and no error line.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/display_required.h"
#include "common/guide_text.h"
#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

int red_of(unsigned long p) { return static_cast<int>((p >> 16) & 255); }
int green_of(unsigned long p) { return static_cast<int>((p >> 8) & 255); }
int blue_of(unsigned long p) { return static_cast<int>(p & 255); }

// The shipped clear colour, dark blue (0.05, 0.07, 0.16).
bool background(unsigned long p)
{
    return std::abs(red_of(p) - 13) + std::abs(green_of(p) - 18) + std::abs(blue_of(p) - 41) < 40;
}
// Lit by the warm sun: red well above blue.
bool warm(unsigned long p) { return red_of(p) > 120 && red_of(p) > blue_of(p) + 50 && green_of(p) > 50; }
bool white(unsigned long p) { return red_of(p) > 220 && green_of(p) > 220 && blue_of(p) > 220; }
bool red(unsigned long p) { return red_of(p) > 150 && blue_of(p) < 100 && green_of(p) < 100; }
bool light(unsigned long p) { return !background(p) && red_of(p) + green_of(p) + blue_of(p) > 150; }
bool green(unsigned long p) { return green_of(p) > 150 && red_of(p) < 100 && blue_of(p) < 100; }
// The water's raised disc: blue well above red and green.
bool water_blue(unsigned long p) { return blue_of(p) > red_of(p) + 60 && blue_of(p) > green_of(p) + 60; }

struct example_case {
    const char* name;
    // Phrases of its README.txt that the checks below stand for.
    std::vector<const char*> says;
    std::function<bool(unsigned long)> colour;
    int least_pixels;  // of that colour in the middle of the view
    int least_change;  // pixels that change colour between two pictures (0: a still show)
    // The sound input from an ALSA file PCM: the README.txt's ffmpeg and
    // ~/.asoundrc lines are run in a home folder of the case's own.
    bool sound_home = false;
    // An error line the README.txt says the start prints ("" none).
    const char* told_error = "";
    // A line the README.txt says the show prints ("" none; a still show
    // says one).
    const char* told_line = "";
    // Lines the program may say when the machine is too loaded for the show
    // to keep up (then it is right to say them: "" none; several are parted
    // by "|"), each at most `overload_most` times.
    const char* overload_line = "";
    // The wire box of the layer in focus, which the README.txt names, is
    // drawn round the shape.
    bool outline = false;
    // Separate columns of the shape's pixels across the whole width (0: not
    // counted): the LED display's lines, every one in the view.
    int columns = 0;
    std::function<bool(unsigned long)> column_colour = nullptr;
    int overload_most = 1;
};

std::ostream& operator<<(std::ostream& out, const example_case& c) { return out << c.name; }

const example_case cases[] = {
    {"obj_model",
     {"Wavefront OBJ", "square pyramid", "warm sun", "from side to side", "wire box round the pyramid",
      "outline of the layer in focus"},
     warm, 3000, 300, false, "", "", "", true},
    {"deformer_grid", {"\"Grid\"", "white", "Deformer Rotation", "spins"}, white, 5000, 300},
    {"particles", {"\"Particle\"", "light dots", "moving"}, light, 40, 10},
    {"boids", {"\"Boid\"", "32 of its 64 boids", "light stroke", "moves"}, light, 20, 10},
    {"movie",
     {"MP4", "one second red", "\"Grid\"", "tex_use = \"2D\"", "from red to blue", "fx_b.ren with light = OFF"},
     red, 5000, 5000, false, "", "",
     // A view thread held back past the stream's ring of frames asks
     // for a frame the decoder has already recycled: the ring and the
     // texture say so, with the texture's object line, and the next frame
     // shows the newest.
     "no _images_used with index|in object (|nothing ready in image_flux", false, 0, nullptr, 30},
    {"text_3d", {"\"Text 3D\"", "\"Quorvel\"", "extruded letters", "lit warm", "from side to side"}, warm, 800, 200},
    {"image_sequence", {"numbered PNG files", "file_flux_fps = 2", "\"Grid\"", "from red to green"}, red, 5000, 5000},
    {"sound",
     {"\"sound visualization\"", "white vertical lines", "moves when the tone changes", "type file",
      "default.snd_master_a.snd_input.data_01"},
     light, 150, 100, true, "", "No calibration file (",
     // The input keeps two seconds of blocks for the frames to take; a start
     // slowed past that by the load of a whole suite drops the oldest.
     "blocks wait: the oldest are dropped"},
    {"bullet", {"\"Bullet\"", "the ground", "five boxes of mass 1", "fall onto it", "white", "they fall again"},
     white, 5000, 300},
    {"curve",
     {"\"Curve 3d\"", "fx_a.curve_data", "fx_a.curve_info", "white line", "set_control_point",
      "the curve's middle moves"},
     white, 800, 100},
    {"fbx_animation",
     {"\"FBX file with animation\"", "FBX ASCII file written by hand", "Lcl Rotation", "\"hierarchy_matrices\"",
      "an orange square turns"},
     warm, 5000, 1000},
    {"water_grid",
     {"\"Deformer Image\"", "\"Deformer Water\"", "bank image 0", "bind_2d = 2", "grey square",
      "moves out towards the view and back"},
     water_blue, 5000, 300},
    {"blobs_from_image",
     {"\"Image Contour\"", "\"Blob Tracking\"", "image_src = 1", "a green box", "standing still",
      "\"blobs tracked: 2\""},
     green, 2000, 0, false, "", "blobs tracked: 2"},
    {"voxel",
     {"\"Voxel\"", "add_point_line_y", "render_boule", "four vertical lines", "red cubes among the dark ones",
      "move from line to line"},
     red, 300, 300, false, "", "", "", false, 4,
     // A LED: red when lit, black when dark.
     [](unsigned long p) { return red(p) || red_of(p) + green_of(p) + blue_of(p) < 25; }},
};

struct picture {
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    unsigned long at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The program's window as it is now (empty without a window).
picture window_picture(display_connection& x)
{
    picture p;
    const Window w = x.find_program_window();
    if (w)
        p.pixels = x.pixels(w, p.width, p.height);
    return p;
}

// Waits up to `seconds` for a picture of the program's window that `ok`
// takes; the last one taken.
picture picture_until(child_process& program, display_connection& x, double seconds,
                      const std::function<bool(const picture&)>& ok)
{
    picture p;
    wait_until(program, seconds, [&] {
        p = window_picture(x);
        return !p.pixels.empty() && p.width > 100 && p.height > 100 && ok(p);
    }, 200);
    return p;
}

// Makes every `from` of the file `to`; a failure when the file holds none.
::testing::AssertionResult replace_in_file(const std::string& path, const std::string& from, const std::string& to)
{
    std::string text = read_text(path);
    if (text.find(from) == std::string::npos)
        return ::testing::AssertionFailure() << path << " holds no \"" << from << "\":\n" << text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    write_text(path, text);
    return ::testing::AssertionSuccess();
}

// A UDP port of the test's other than those of `taken`.
int free_udp_port_but(const std::vector<int>& taken)
{
    for (int i = 0; i < 20; i++) {
        const int port = free_udp_port();
        if (port > 0 && std::find(taken.begin(), taken.end(), port) == taken.end())
            return port;
    }
    return 0;
}

// UDP port 1600, the port every other show's link 0 takes, held on every
// interface for the life of the value, as a show running beside the case
// holds it (when another program holds it already, it stays held by that).
class port_1600_held {
public:
    port_1600_held()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(1600);
        if (fd_ >= 0 && bind(fd_, (sockaddr*)&address, sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~port_1600_held()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    port_1600_held(const port_1600_held&) = delete;
    port_1600_held& operator=(const port_1600_held&) = delete;

private:
    int fd_ = -1;
};

// The UDP ports of a link file's rows: port_nb, then port_nb_udp_dst (0
// for a row it does not hold).
std::pair<int, int> link_ports(const std::string& path)
{
    const std::string text = read_text(path);
    std::smatch own, dst;
    const bool has_own = std::regex_search(text, own, std::regex("\tport_nb = ([0-9]+) ;"));
    const bool has_dst = std::regex_search(text, dst, std::regex("\tport_nb_udp_dst = ([0-9]+) ;"));
    return {has_own ? std::stoi(own[1].str()) : 0, has_dst ? std::stoi(dst[1].str()) : 0};
}

// The middle of the view: away from the edges and the corner marks.
template <class F>
void each_middle_pixel(const picture& p, F f)
{
    for (int y = static_cast<int>(0.1 * p.height); y < static_cast<int>(0.85 * p.height); y++)
        for (int x = static_cast<int>(0.15 * p.width); x < static_cast<int>(0.9 * p.width); x++)
            f(x, y, p.at(x, y));
}

int pixels_of(const picture& p, const std::function<bool(unsigned long)>& colour)
{
    int n = 0;
    each_middle_pixel(p, [&](int, int, unsigned long c) { n += colour(c) ? 1 : 0; });
    return n;
}

// Pixels of the colour in one picture and not the other, or the other way.
int changed(const picture& a, const picture& b, const std::function<bool(unsigned long)>& colour)
{
    if (a.width != b.width || a.height != b.height)
        return 0;
    int n = 0;
    each_middle_pixel(a, [&](int x, int y, unsigned long c) { n += colour(c) != colour(b.at(x, y)) ? 1 : 0; });
    return n;
}

// Pixels of the outline's colour, (v, 1 - v, v) for v from 0 to 1: green
// through grey to purple.
int outline_pixels(const picture& p)
{
    return pixels_of(p, [](unsigned long c) {
        return std::abs(red_of(c) - blue_of(c)) < 25 && std::abs(red_of(c) + green_of(c) - 255) < 60 &&
               std::max(red_of(c), green_of(c)) > 100;
    });
}

// Runs of columns holding at least 5 pixels of the colour, across the whole
// width, between the top tenth and the corner marks.
int column_groups(const picture& p, const std::function<bool(unsigned long)>& colour)
{
    int groups = 0;
    bool in_group = false;
    for (int x = 0; x < p.width; x++) {
        int n = 0;
        for (int y = static_cast<int>(0.1 * p.height); y < static_cast<int>(0.85 * p.height); y++)
            n += colour(p.at(x, y)) ? 1 : 0;
        const bool column = n >= 5;
        groups += column && !in_group ? 1 : 0;
        in_group = column;
    }
    return groups;
}

class ExamplesEndToEnd : public ::testing::TestWithParam<example_case> {};

// Makes the example's start folder in `start` with scripts/example_folder.sh.
::testing::AssertionResult make_example_folder(const std::string& example, const std::string& start,
                                               const std::string& work)
{
    const std::string made_log = work + "/example_folder.txt";
    const int status = run_to_end({"/bin/bash", std::string(QVK_SOURCE_DIR) + "/scripts/example_folder.sh", example, start},
                                  work, made_log, "", 60);
    if (status != 0)
        return ::testing::AssertionFailure() << "example_folder.sh: " << status << "\n" << read_text(made_log);
    return ::testing::AssertionSuccess();
}

// Puts link 0 of the start folder on the port (its file gets a port_nb row).
::testing::AssertionResult put_link_0_on(const std::string& start, int port)
{
    const std::string link_file = start + "/QVKKernel/Dev/QVKUser/net/pref_0.net_link";
    std::string link = read_text(link_file);
    const size_t end = link.rfind("\t}");
    if (end == std::string::npos)
        return ::testing::AssertionFailure() << link_file << " has no closing \"}\":\n" << link;
    link.insert(end, "\tport_nb = " + std::to_string(port) + " ;\n");
    write_text(link_file, link);
    return ::testing::AssertionSuccess();
}

// The text with its line ends made spaces, so that a phrase may run over
// two lines.
std::string one_line(std::string text)
{
    for (char& ch : text)
        if (ch == '\n')
            ch = ' ';
    return text;
}


// The middle of the pixels of a colour, in pixels; -1 without any.
double middle_x(const picture& p, const std::function<bool(unsigned long)>& colour)
{
    double sum = 0;
    long n = 0;
    each_middle_pixel(p, [&](int x, int, unsigned long c) {
        if (colour(c)) {
            sum += x;
            n++;
        }
    });
    return n > 200 ? sum / static_cast<double>(n) : -1;
}


// The water example's picture: the blue disc and the grey square round it,
// each as the run of columns and of rows that hold at least 8 of its pixels
// round its middle.
struct disc_view {
    bool seen = false;
    int left = 0, right = 0, top = 0, bottom = 0;           // the disc
    int sq_left = 0, sq_right = 0, sq_top = 0, sq_bottom = 0;  // the square
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    double mid_x() const { return (left + right) / 2.0; }
    double mid_y() const { return (top + bottom) / 2.0; }
    double sq_mid_x() const { return (sq_left + sq_right) / 2.0; }
    double sq_mid_y() const { return (sq_top + sq_bottom) / 2.0; }
    int sq_side() const { return sq_right - sq_left + 1; }
};

std::ostream& operator<<(std::ostream& out, const disc_view& d)
{
    return out << "disc x " << d.left << ".." << d.right << " y " << d.top << ".." << d.bottom << ", square x "
               << d.sq_left << ".." << d.sq_right << " y " << d.sq_top << ".." << d.sq_bottom;
}

disc_view disc_in(const picture& p)
{
    const auto disc = water_blue;
    auto grey = [](unsigned long c) {
        return std::abs(red_of(c) - green_of(c)) < 30 && std::abs(green_of(c) - blue_of(c)) < 30 && red_of(c) > 90 &&
               red_of(c) < 170;
    };
    std::map<int, int> disc_cols, disc_rows, grey_cols, grey_rows;
    double dx = 0, dy = 0, gx = 0, gy = 0;
    long dn = 0, gn = 0;
    each_middle_pixel(p, [&](int x, int y, unsigned long c) {
        if (disc(c)) {
            disc_cols[x]++, disc_rows[y]++, dx += x, dy += y, dn++;
        } else if (grey(c)) {
            grey_cols[x]++, grey_rows[y]++, gx += x, gy += y, gn++;
        }
    });
    disc_view d;
    if (dn < 200 || gn < 200)
        return d;
    auto run = [](std::map<int, int>& counts, int middle, int& first, int& last) {
        first = last = middle;
        while (counts[first - 1] >= 8)
            first--;
        while (counts[last + 1] >= 8)
            last++;
    };
    run(disc_cols, static_cast<int>(dx / dn), d.left, d.right);
    run(disc_rows, static_cast<int>(dy / dn), d.top, d.bottom);
    run(grey_cols, static_cast<int>(gx / gn), d.sq_left, d.sq_right);
    run(grey_rows, static_cast<int>(gy / gn), d.sq_top, d.sq_bottom);
    d.seen = d.width() > 20 && d.sq_side() > 2 * d.width() / 3;
    return d;
}

struct doc_block {
    std::string doc;    // the Markdown file and the block's first line number
    std::string title;  // the text after "# " of a first line "    # ...", else ""
    std::string text;   // its lines (but the title's) without their indentation
    std::string raw;    // its lines as the file has them
};

// Every indented block of README.md and docs/*.md.
std::vector<doc_block> guide_blocks()
{
    std::vector<std::string> docs = {std::string(QVK_SOURCE_DIR) + "/README.md"};
    for (const fs::directory_entry& e : fs::directory_iterator(std::string(QVK_SOURCE_DIR) + "/docs"))
        if (e.path().extension() == ".md")
            docs.push_back(e.path().string());
    std::sort(docs.begin() + 1, docs.end());
    std::vector<doc_block> blocks;
    for (const std::string& doc : docs) {
        std::istringstream in(read_text(doc));
        bool open = false;
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            number++;
            if (line.rfind("    ", 0) != 0) {
                open = false;
                continue;
            }
            if (!open) {
                open = true;
                blocks.push_back({fs::path(doc).filename().string() + ":" + std::to_string(number), "", "", ""});
                if (line.rfind("    # ", 0) == 0) {
                    blocks.back().title = line.substr(6);
                    blocks.back().raw = line + "\n";
                    continue;
                }
            }
            blocks.back().text += line.substr(4) + "\n";
            blocks.back().raw += line + "\n";
        }
    }
    return blocks;
}

// The blocks whose first line is "    # file PATH, in examples/NAME/FOLDER":
// the file's text as given.
std::vector<doc_block> example_file_blocks()
{
    std::vector<doc_block> blocks;
    for (const doc_block& b : guide_blocks())
        if (b.title.rfind("file ", 0) == 0 && b.title.find(", in examples/") != std::string::npos)
            blocks.push_back(b);
    return blocks;
}

// The texts of the files that the example shows and the tests' fixture
// folders ship (media files left out).
std::vector<std::string> shipped_texts()
{
    std::vector<std::string> texts;
    auto take = [&](const fs::path& root, bool fixtures_only) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file() || e.file_size() > (1 << 20))
                continue;
            const std::string ext = e.path().extension().string();
            if (ext == ".png" || ext == ".mp4" || ext == ".raw")
                continue;
            if (fixtures_only && e.path().string().find("/fixtures/") == std::string::npos)
                continue;
            texts.push_back(read_text(e.path().string()));
        }
    };
    take(std::string(QVK_SOURCE_DIR) + "/examples", false);
    take(std::string(QVK_SOURCE_DIR) + "/tests", true);
    return texts;
}

// The programs the build makes: the names of every add_executable of the
// tree's CMakeLists.txt files.
std::set<std::string> build_programs()
{
    std::set<std::string> names;
    const std::regex made("add_executable\\(\\s*([A-Za-z0-9_]+)");
    std::vector<std::string> files = {std::string(QVK_SOURCE_DIR) + "/CMakeLists.txt"};
    for (const char* folder : {"/Src", "/tests"})
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(std::string(QVK_SOURCE_DIR) + folder))
            if (e.path().filename() == "CMakeLists.txt")
                files.push_back(e.path().string());
    for (const std::string& file : files) {
        const std::string text = read_text(file);
        for (std::sregex_iterator m(text.begin(), text.end(), made), end; m != end; ++m)
            names.insert((*m)[1].str());
    }
    return names;
}

// A block of commands: every line runs a script of scripts/ or a program
// the build makes ("" when it is), else what it runs that is not there.
std::string command_block_faults(const std::string& text, const std::set<std::string>& programs)
{
    std::string faults;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        static const std::regex script("^bash (scripts/[A-Za-z0-9_.]+)( .*)?$");
        static const std::regex program("^build/([A-Za-z0-9_]+)( .*)?$");
        std::smatch m;
        if (std::regex_match(line, m, script)) {
            if (!fs::exists(std::string(QVK_SOURCE_DIR) + "/" + m[1].str()))
                faults += "no " + m[1].str() + "\n";
        } else if (std::regex_match(line, m, program)) {
            if (programs.count(m[1].str()) == 0)
                faults += "no program " + m[1].str() + " in the build\n";
        } else {
            faults += "not a command of the tree: " + line + "\n";
        }
    }
    return faults;
}

}  // namespace

TEST(ExampleRecipes, TheDocumentsRecipesAreTheExamplesFiles)
{
    // Each recipe that names an example's file is that file, byte for byte.
    const std::vector<doc_block> blocks = example_file_blocks();
    EXPECT_GE(blocks.size(), 5u) << "the recipes of docs/layers.md";
    for (const doc_block& b : blocks) {
        // "file PATH, in examples/NAME/FOLDER"
        const size_t in_at = b.title.find(", in ");
        const std::string path =
            std::string(QVK_SOURCE_DIR) + "/" + b.title.substr(in_at + 5) + "/" + b.title.substr(5, in_at - 5);
        EXPECT_TRUE(fs::exists(path)) << b.doc << ": " << b.title;
        EXPECT_EQ(read_text(path), b.text) << b.doc << ": " << b.title;
    }
}

TEST(ExampleRecipes, EveryBlockOfTheDocumentsIsInTheTreeOrRunByATest)
{
    // Each indented block of README.md and docs/*.md is one of: an example's
    // file (the test above holds it to the file); a part of the first show,
    // whose blocks tests/app/demo_show_end_to_end_test.cpp runs; a text that
    // a file of an example or a test's fixture holds word for word; or
    // commands that run scripts of the tree and programs the build makes.
    const std::vector<doc_block> blocks = guide_blocks();
    EXPECT_GE(blocks.size(), 20u);
    const std::string first_show = first_show_section();
    ASSERT_FALSE(first_show.empty());
    const std::vector<std::string> texts = shipped_texts();
    const std::set<std::string> programs = build_programs();
    EXPECT_GT(programs.count("quorvel"), 0u);
    int commands = 0, shipped = 0;
    for (const doc_block& b : blocks) {
        if (b.title.rfind("file ", 0) == 0 && b.title.find(", in examples/") != std::string::npos)
            continue;
        if (first_show.find(b.raw) != std::string::npos)
            continue;
        if (!b.text.empty() && std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return t.find(b.text) != std::string::npos;
            })) {
            shipped++;
            continue;
        }
        if (!b.title.empty()) {
            ADD_FAILURE() << b.doc << ": the block \"# " << b.title
                          << "\" is in no example file, no fixture and no part of the first show:\n"
                          << b.raw;
            continue;
        }
        // A line's comment ("  # ...") is not the command.
        std::string lines;
        std::istringstream in(b.text);
        for (std::string line; std::getline(in, line);)
            lines += std::regex_replace(line, std::regex("\\s+# .*$"), "") + "\n";
        const std::string faults = command_block_faults(lines, programs);
        EXPECT_EQ(faults, "") << b.doc << ":\n" << b.raw;
        commands += faults.empty() ? 1 : 0;
    }
    // The README's two commands and the benchmarks at least; the example's
    // sound lines.
    EXPECT_GE(commands, 2);
    EXPECT_GE(shipped, 1);
}

TEST(ExampleModels, ThePyramidsNormalsPointOutOfItsFaces)
{
    // examples/obj_model's pyramid.obj: each face, its corners taken in the
    // file's order, faces away from the middle of the model, and the normal
    // each corner names is that face's outward normal. A point keeps one
    // normal when drawn (the first face's), so no point is named with two.
    const std::string path = std::string(QVK_SOURCE_DIR) + "/examples/obj_model/user/demo/scene/pyramid.obj";
    std::istringstream in(read_text(path));
    std::vector<std::array<double, 3>> points, normals;
    std::vector<std::vector<std::pair<int, int>>> faces;  // (point, normal) numbers from 1
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v" || kind == "vn") {
            std::array<double, 3> v{};
            words >> v[0] >> v[1] >> v[2];
            (kind == "v" ? points : normals).push_back(v);
        } else if (kind == "f") {
            faces.emplace_back();
            for (std::string corner; words >> corner;) {
                const size_t slashes = corner.find("//");
                ASSERT_NE(slashes, std::string::npos) << line;
                faces.back().emplace_back(std::stoi(corner.substr(0, slashes)), std::stoi(corner.substr(slashes + 2)));
            }
        }
    }
    ASSERT_EQ(faces.size(), 6u) << "a square base of two triangles and four sides";
    auto sub = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::array<double, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    };
    auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    std::array<double, 3> middle{0, 0, 0};
    for (const auto& p : points)
        for (int k = 0; k < 3; k++)
            middle[k] += p[k] / static_cast<double>(points.size());
    std::map<int, int> normal_of_point;
    for (size_t f = 0; f < faces.size(); f++) {
        SCOPED_TRACE("face " + std::to_string(f + 1));
        ASSERT_EQ(faces[f].size(), 3u);
        std::array<std::array<double, 3>, 3> c;
        for (int j = 0; j < 3; j++) {
            const auto [point, normal] = faces[f][static_cast<size_t>(j)];
            ASSERT_TRUE(point >= 1 && point <= static_cast<int>(points.size())) << point;
            ASSERT_TRUE(normal >= 1 && normal <= static_cast<int>(normals.size())) << normal;
            c[static_cast<size_t>(j)] = points[static_cast<size_t>(point - 1)];
            const auto kept = normal_of_point.emplace(point, normal).first->second;
            EXPECT_EQ(kept, normal) << "point " << point << " is named with two normals";
        }
        const auto u = sub(c[1], c[0]), v = sub(c[2], c[0]);
        std::array<double, 3> out{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(dot(out, out));
        ASSERT_GT(length, 0);
        for (double& x : out)
            x /= length;
        std::array<double, 3> centre{};
        for (int k = 0; k < 3; k++)
            centre[static_cast<size_t>(k)] = (c[0][k] + c[1][k] + c[2][k]) / 3;
        EXPECT_GT(dot(out, sub(centre, middle)), 0) << "the corners' order faces inwards";
        for (const auto& corner : faces[f]) {
            const auto& n = normals[static_cast<size_t>(corner.second - 1)];
            EXPECT_GT(dot(n, out) / std::sqrt(dot(n, n)), 0.999)
                << "normal " << corner.second << " (" << n[0] << " " << n[1] << " " << n[2] << ") against the face's ("
                << out[0] << " " << out[1] << " " << out[2] << ")";
        }
    }
}

TEST_P(ExamplesEndToEnd, ShowsWhatItsReadmeSays)
{
    const example_case& c = GetParam();
    const std::string example = std::string(QVK_SOURCE_DIR) + "/examples/" + c.name;
    const std::string readme = read_text(example + "/README.txt");
    ASSERT_FALSE(readme.empty()) << example << "/README.txt";
    const std::string flat = one_line(readme);
    for (const char* phrase : c.says)
        EXPECT_NE(flat.find(phrase), std::string::npos) << "README.txt does not say: " << phrase;
    EXPECT_NE(flat.find(std::string("bash scripts/run.sh examples/") + c.name), std::string::npos);

    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(make_example_folder(example, start, folder.path()));
    // Link 0 on a port of the test.
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(put_link_0_on(start, port));

    std::vector<std::string> env = program_environment(server.name());
    if (c.sound_home) {
        // The README.txt's lines, its home folder the case's.
        const std::string home = folder.path() + "/home";
        fs::create_directories(home);
        std::smatch make, pcm;
        ASSERT_TRUE(std::regex_search(readme, make, std::regex("\n    (ffmpeg [^\n]*)\n"))) << readme;
        ASSERT_TRUE(std::regex_search(readme, pcm, std::regex("\n    (pcm\\.[^\n]*)\n"))) << readme;
        const std::string command = std::regex_replace(make[1].str(), std::regex("/home/me"), home);
        ASSERT_EQ(run_to_end({"/bin/sh", "-c", "exec " + command + " -loglevel error -y"}, home, home + "/ffmpeg.txt",
                             "", 120),
                  0)
            << read_text(home + "/ffmpeg.txt");
        write_text(home + "/.asoundrc", std::regex_replace(pcm[1].str(), std::regex("/home/me"), home) + "\n");
        env = environment_edited(env, {"HOME"}, {"HOME=" + home});
    }
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, env);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    const picture first = picture_until(program, x, 90, [&](const picture& p) {
        return pixels_of(p, c.colour) >= c.least_pixels;
    });
    ASSERT_GE(pixels_of(first, c.colour), c.least_pixels) << "the shape in its colour\n" << tail_of(read_text(log));
    if (c.outline) {
        EXPECT_GE(outline_pixels(first), 100) << "the outline that the README.txt names";
    }
    if (c.columns > 0) {
        EXPECT_EQ(column_groups(first, c.column_colour), c.columns) << "every line of the shape in the view";
    }
    if (c.least_change > 0) {
        const picture later = picture_until(program, x, 30, [&](const picture& p) {
            return changed(first, p, c.colour) >= c.least_change;
        });
        EXPECT_GE(changed(first, later, c.colour), c.least_change) << "moving\n" << tail_of(read_text(log));
    } else {
        EXPECT_STRNE(c.told_line, "") << "a still show says a line";
    }
    if (*c.told_line) {
        EXPECT_TRUE(log_shows(program, log, c.told_line, 30)) << tail_of(read_text(log));
    }

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 40)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    std::string errors = unexpected_error_lines(text);
    // Takes the lines holding `what` out of `errors`; how many there were.
    auto take = [&errors](const char* what) {
        std::string others;
        int n = 0;
        std::istringstream in(errors);
        for (std::string line; std::getline(in, line);) {
            if (line.find(what) != std::string::npos)
                n++;
            else
                others += line + "\n";
        }
        errors = others;
        return n;
    };
    if (*c.told_error) {
        // The one line the README.txt tells of, once.
        const std::string all = errors;
        EXPECT_EQ(take(c.told_error), 1) << all;
    }
    if (*c.overload_line) {
        const std::string all = errors;
        std::istringstream lines(c.overload_line);
        for (std::string line; std::getline(lines, line, '|');)
            EXPECT_LE(take(line.c_str()), c.overload_most) << all;
    }
    EXPECT_EQ(errors, "");
    EXPECT_EQ(count_of(text, "don't recognize"), 0) << tail_of(text);
}

TEST(WaterExampleEndToEnd, AtFullSwellTheDiscComesTowardsTheView)
{
    // examples/water_grid: the bulge swells and shrinks along z, so the blue
    // disc comes nearer and goes back: on the screen it grows and shrinks
    // (by some tenths at the view's distance) and stays in the middle of the
    // grey square, where a bulge up the screen would leave it.
    const std::string example = std::string(QVK_SOURCE_DIR) + "/examples/water_grid";
    const std::string readme = one_line(read_text(example + "/README.txt"));
    for (const char* phrase : {"axe_dst = \"Z\"", "towards the view", "larger on the screen",
                               "stays in the middle of the grey square"})
        EXPECT_NE(readme.find(phrase), std::string::npos) << "README.txt does not say: " << phrase;

    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(make_example_folder(example, start, folder.path()));
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(put_link_0_on(start, port));
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    // Pictures until the disc has been seen both small and grown: the
    // swell takes about two seconds of frames; a slow machine only spreads
    // the pictures over it.
    std::vector<disc_view> views;
    disc_view narrowest, widest;
    wait_until(program, 120, [&] {
        const disc_view d = disc_in(window_picture(x));
        if (!d.seen)
            return false;
        views.push_back(d);
        if (!narrowest.seen || d.width() < narrowest.width())
            narrowest = d;
        if (!widest.seen || d.width() > widest.width())
            widest = d;
        return views.size() >= 20 && widest.width() >= 1.08 * narrowest.width();
    }, 100);
    ASSERT_GE(views.size(), 20u) << "the disc in the grey square\n" << tail_of(read_text(log));
    EXPECT_GE(widest.width(), 1.08 * narrowest.width()) << "nearer at full swell: " << narrowest << " / " << widest;
    EXPECT_GE(widest.height(), 1.05 * narrowest.height()) << "nearer, not stretched: " << narrowest << " / " << widest;
    for (const disc_view& d : views) {
        EXPECT_LE(std::abs(d.mid_y() - d.sq_mid_y()), 0.08 * d.sq_side()) << "up or down the screen: " << d;
        EXPECT_LE(std::abs(d.mid_x() - d.sq_mid_x()), 0.08 * d.sq_side()) << "to a side: " << d;
    }

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 40)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    EXPECT_EQ(unexpected_error_lines(read_text(log)), "");
}

TEST(OscExampleEndToEnd, OscInMovesTheShapeAndOscOutReachesOscdump)
{
    // examples/osc: its README.txt's oscsend line, sent to the test's port,
    // moves the octahedron from the left to the right, and oscdump on the
    // link's destination port prints the line the README.txt promises.
    if (access("/usr/bin/oscsend", X_OK) != 0 || access("/usr/bin/oscdump", X_OK) != 0)
        GTEST_SKIP() << "liblo-tools is not installed";
    const std::string example = std::string(QVK_SOURCE_DIR) + "/examples/osc";
    const std::string readme = read_text(example + "/README.txt");
    // The example's ports, its own (not 1600), as its README.txt names them.
    const auto [shipped_port, shipped_dump_port] = link_ports(example + "/net/pref_0.net_link");
    ASSERT_GT(shipped_port, 0);
    ASSERT_GT(shipped_dump_port, 0);
    EXPECT_NE(shipped_port, 1600);
    EXPECT_NE(shipped_dump_port, 1600);
    const std::string own = std::to_string(shipped_port), dump_own = std::to_string(shipped_dump_port);
    std::smatch send, promised;
    ASSERT_TRUE(std::regex_search(readme, send, std::regex("\n    oscsend localhost " + own + " /qvk/lua s '([^'\n]*)'\n")))
        << readme;
    ASSERT_TRUE(std::regex_search(readme, promised, std::regex("\n    (/example/x s [^\n]*)\n"))) << readme;
    const std::string script = send[1].str(), expected = promised[1].str();
    EXPECT_NE(readme.find("oscdump " + dump_own), std::string::npos) << readme;
    EXPECT_NE(one_line(readme).find("listens on UDP port " + own + " and sends to localhost port " + dump_own),
              std::string::npos)
        << readme;
    EXPECT_NE(one_line(readme).find("to change them, edit port_nb and port_nb_udp_dst"), std::string::npos) << readme;
    EXPECT_NE(readme.find("on the left"), std::string::npos) << readme;
    EXPECT_NE(readme.find("to the right"), std::string::npos) << readme;

    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(make_example_folder(example, start, folder.path()));
    // The example's ports become the test's; another show holds 1600.
    const port_1600_held other_show;
    const int port = free_udp_port();
    int dump_port = free_udp_port();
    for (int i = 0; i < 20 && dump_port == port; i++)
        dump_port = free_udp_port();
    ASSERT_GT(port, 0);
    ASSERT_GT(dump_port, 0);
    ASSERT_NE(port, dump_port);
    const std::string link_file = start + "/QVKKernel/Dev/QVKUser/net/pref_0.net_link";
    ASSERT_TRUE(replace_in_file(link_file, "port_nb = " + own + " ;", "port_nb = " + std::to_string(port) + " ;"));
    ASSERT_TRUE(replace_in_file(link_file, "port_nb_udp_dst = " + dump_own + " ;",
                                "port_nb_udp_dst = " + std::to_string(dump_port) + " ;"));

    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    auto shot = [&] { return window_picture(x); };
    double left = -1;
    wait_until(program, 90, [&] {
        const picture p = shot();
        left = p.width > 100 ? middle_x(p, warm) : -1;
        return left > 0 && left < 0.4 * p.width;
    }, 200);
    ASSERT_GT(left, 0) << "the octahedron\n" << tail_of(read_text(log));

    const std::string dump_file = folder.path() + "/oscdump.txt";
    child_process dump({"/usr/bin/stdbuf", "-oL", "/usr/bin/oscdump", "-L", std::to_string(dump_port)}, folder.path(),
                       dump_file, server.name());
    ASSERT_TRUE(dump.started());
    double right = -1;
    EXPECT_TRUE(wait_until(program, 30, [&] {
        EXPECT_EQ(run_x_tool(server.name(), {"/usr/bin/oscsend", "localhost", std::to_string(port), "/qvk/lua", "s", script}),
                  0);
        sleep_ms(300);
        const picture p = shot();
        right = p.width > 100 ? middle_x(p, warm) : -1;
        return right > 0.6 * p.width;
    })) << "moved to " << right << "\n" << tail_of(read_text(log));
    EXPECT_TRUE(wait_until(program, 30, [&] { return read_text(dump_file).find(expected) != std::string::npos; }))
        << read_text(dump_file);

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 40)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    EXPECT_EQ(unexpected_error_lines(read_text(log)), "");
    EXPECT_EQ(count_of(read_text(log), "is already taken"), 0) << tail_of(read_text(log));
}

TEST(TouchExampleEndToEnd, TheReadmesSenderDrawsItsCursorUntilItIsLifted)
{
    // examples/touch_tuio: nothing is drawn before a touch; the README.txt's
    // python3 line, run on the test's port, draws its cursor as a green
    // square that goes round; once the sender ends (the cursor lifted) the
    // square is gone.
    if (access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "python3 is not installed";
    const std::string example = std::string(QVK_SOURCE_DIR) + "/examples/touch_tuio";
    const std::string readme = read_text(example + "/README.txt");
    std::smatch run;
    ASSERT_TRUE(std::regex_search(readme, run,
                                  std::regex("\n    python3 examples/touch_tuio/tuio_send.py --port 3333([^\n]*)\n")))
        << readme;
    EXPECT_EQ(run[1].str(), "") << "the sender's own default length";
    for (const char* phrase : {"\"Blob Tracking\"", "tuio_in = ON", "port_nb = 3333", "green square", "goes round",
                               "the square is gone"})
        EXPECT_NE(one_line(readme).find(phrase), std::string::npos) << "README.txt does not say: " << phrase;

    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(make_example_folder(example, start, folder.path()));
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(replace_in_file(start + "/QVKKernel/Dev/QVKUser/net/pref_0.net_link", "port_nb = 3333 ;",
                                "port_nb = " + std::to_string(port) + " ;"));

    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "UDP socket created on port " + std::to_string(port), 90))
        << tail_of(read_text(log));
    ASSERT_TRUE(window_seen(program, server.name(), 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    // The first pictures: the clear colour only.
    const picture before = picture_until(program, x, 60, [&](const picture& p) { return pixels_of(p, light) == 0; });
    EXPECT_FALSE(before.pixels.empty()) << tail_of(read_text(log));
    EXPECT_EQ(pixels_of(before, green), 0);

    const std::string sent_log = folder.path() + "/tuio_send.txt";
    child_process sender({"/usr/bin/python3", example + "/tuio_send.py", "--port", std::to_string(port), "--seconds",
                          "8"},
                         folder.path(), sent_log, server.name());
    ASSERT_TRUE(sender.started());
    const picture touched =
        picture_until(program, x, 30, [&](const picture& p) { return pixels_of(p, green) >= 1000; });
    ASSERT_GE(pixels_of(touched, green), 1000) << read_text(sent_log) << tail_of(read_text(log));
    const picture round = picture_until(program, x, 30, [&](const picture& p) {
        return pixels_of(p, green) >= 1000 && changed(touched, p, green) >= 1000;
    });
    EXPECT_GE(changed(touched, round, green), 1000) << "goes round\n" << tail_of(read_text(log));
    EXPECT_TRUE(sender.wait(30)) << "the sender ends";
    EXPECT_EQ(sender.exit_code(), 0) << read_text(sent_log);
    const picture lifted = picture_until(program, x, 30, [&](const picture& p) { return pixels_of(p, green) == 0; });
    EXPECT_EQ(pixels_of(lifted, green), 0) << "lifted\n" << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 40)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(unexpected_error_lines(text), "");
    EXPECT_EQ(count_of(text, "not implemented"), 0) << tail_of(text);
}

TEST(TwoInstancesExampleEndToEnd, TheReceiversPictureFollowsTheSenders)
{
    // examples/two_instances: two quorvel processes, each under an Xvfb of
    // its own, their ports the test's. The receiver's octahedron stands on
    // the left; once the sender runs, it goes to the right and back to the
    // left as the sender's does.
    const std::string example = std::string(QVK_SOURCE_DIR) + "/examples/two_instances";
    const std::string readme = one_line(read_text(example + "/README.txt"));
    // The example's ports, its own (not 1600), as its README.txt names them.
    const std::string net = "/QVKKernel/Dev/QVKUser/net/pref_0.net_link";
    const int shipped_receiver = link_ports(example + "/receiver/net/pref_0.net_link").first;
    const auto [shipped_sender, shipped_sent_to] = link_ports(example + "/sender/net/pref_0.net_link");
    EXPECT_EQ(shipped_sent_to, shipped_receiver) << "the sender sends to the receiver's port";
    for (int shipped : {shipped_receiver, shipped_sender}) {
        EXPECT_GT(shipped, 0);
        EXPECT_NE(shipped, 1600);
    }
    const std::string receiver_own = std::to_string(shipped_receiver), sender_own = std::to_string(shipped_sender);
    for (const std::string& phrase :
         {std::string("bash scripts/run.sh examples/two_instances/receiver"),
          std::string("bash scripts/run.sh examples/two_instances/sender"), std::string("\"/qvk/lua\""),
          "link 0 on port " + sender_own, "port " + receiver_own, "port_nb = " + receiver_own,
          std::string("on the left"), std::string("its picture follows the sender's"),
          "The ports " + sender_own + " and " + receiver_own + " are their own",
          std::string("To change them, edit port_nb in receiver/net/pref_0.net_link")})
        EXPECT_NE(readme.find(phrase), std::string::npos) << "README.txt does not say: " << phrase;
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server receiver_server({"1280x1024x24"}, false, true), sender_server({"1280x1024x24"}, false, true);
    if (receiver_server.name().empty() || sender_server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string receiver_start = folder.path() + "/receiver", sender_start = folder.path() + "/sender";
    ASSERT_TRUE(make_example_folder(example + "/receiver", receiver_start, folder.path()));
    ASSERT_TRUE(make_example_folder(example + "/sender", sender_start, folder.path()));
    // The example's ports become the test's; another show holds 1600.
    const port_1600_held other_show;
    const int receiver_port = free_udp_port_but({});
    const int sender_port = free_udp_port_but({receiver_port});
    ASSERT_GT(receiver_port, 0);
    ASSERT_GT(sender_port, 0);
    ASSERT_TRUE(replace_in_file(receiver_start + net, "port_nb = " + receiver_own + " ;",
                                "port_nb = " + std::to_string(receiver_port) + " ;"));
    ASSERT_TRUE(replace_in_file(sender_start + net, "port_nb_udp_dst = " + receiver_own + " ;",
                                "port_nb_udp_dst = " + std::to_string(receiver_port) + " ;"));
    ASSERT_TRUE(replace_in_file(sender_start + net, "port_nb = " + sender_own + " ;",
                                "port_nb = " + std::to_string(sender_port) + " ;"));

    const std::string receiver_log = folder.path() + "/receiver.txt", sender_log = folder.path() + "/sender.txt";
    child_process receiver({binary()}, receiver_start, receiver_log, receiver_server.name());
    ASSERT_TRUE(receiver.started());
    ASSERT_TRUE(log_shows(receiver, receiver_log, "UDP socket created on port " + std::to_string(receiver_port), 90))
        << tail_of(read_text(receiver_log));
    ASSERT_TRUE(window_seen(receiver, receiver_server.name(), 90)) << tail_of(read_text(receiver_log));
    display_connection x(receiver_server.name());
    auto place = [](const picture& p) { return p.width > 100 ? middle_x(p, warm) / p.width : -1; };
    const picture alone = picture_until(receiver, x, 90, [&](const picture& p) { return place(p) > 0; });
    ASSERT_GT(place(alone), 0) << "the receiver's octahedron\n" << tail_of(read_text(receiver_log));
    EXPECT_LT(place(alone), 0.4) << "on the left";

    child_process sender({binary()}, sender_start, sender_log, sender_server.name());
    ASSERT_TRUE(sender.started());
    const picture right = picture_until(receiver, x, 90, [&](const picture& p) { return place(p) > 0.6; });
    EXPECT_GT(place(right), 0.6) << "to the right\n" << tail_of(read_text(sender_log));
    const picture back = picture_until(receiver, x, 60, [&](const picture& p) {
        return place(p) > 0 && place(p) < 0.4;
    });
    EXPECT_GT(place(back), 0) << tail_of(read_text(receiver_log));
    EXPECT_LT(place(back), 0.4) << "back to the left";

    for (auto [program, display, log] : {std::make_tuple(&sender, sender_server.name(), sender_log),
                                         std::make_tuple(&receiver, receiver_server.name(), receiver_log)}) {
        ASSERT_TRUE(double_escape_until_end(*program, display, 40)) << tail_of(read_text(log));
        EXPECT_EQ(program->exit_code(), 0) << tail_of(read_text(log));
        EXPECT_EQ(unexpected_error_lines(read_text(log)), "") << log;
        EXPECT_EQ(count_of(read_text(log), "is used by another instance"), 0) << tail_of(read_text(log));
        EXPECT_EQ(count_of(read_text(log), "is already taken"), 0) << tail_of(read_text(log));
    }
}

TEST(MouseBoxesExampleEndToEnd, AClickTurnsTheBoxOnAndTheNextOff)
{
    // examples/mouse_boxes: box 1 is grey and no blob is on; a click in the
    // middle of the window turns it white and makes it the "Blob" module's
    // blob (the script's line); the next click turns it grey again.
    const std::string example = std::string(QVK_SOURCE_DIR) + "/examples/mouse_boxes";
    const std::string readme = one_line(read_text(example + "/README.txt"));
    for (const char* phrase : {"\"Boxes\"", "grey while off", "white while on", "\"boxes on: 0\" at start",
                               "\"boxes on: 1\" after a click", "\"boxes on: 0\" after the next"})
        EXPECT_NE(readme.find(phrase), std::string::npos) << "README.txt does not say: " << phrase;
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(make_example_folder(example, start, folder.path()));
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    const std::string link_file = start + "/QVKKernel/Dev/QVKUser/net/pref_0.net_link";
    ASSERT_TRUE(replace_in_file(link_file, "\t}", "\tport_nb = " + std::to_string(port) + " ;\n\t}"));

    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    auto grey = [](unsigned long p) {
        return red_of(p) > 80 && red_of(p) < 160 && std::abs(red_of(p) - blue_of(p)) < 30 &&
               std::abs(red_of(p) - green_of(p)) < 30;
    };
    const picture off = picture_until(program, x, 90, [&](const picture& p) { return pixels_of(p, grey) >= 5000; });
    ASSERT_GE(pixels_of(off, grey), 5000) << "the box, off\n" << tail_of(read_text(log));
    EXPECT_LT(pixels_of(off, white), 100);
    ASSERT_TRUE(log_shows(program, log, "boxes on: 0", 30)) << tail_of(read_text(log));

    const Window w = x.find_program_window();
    ASSERT_NE(w, 0u);
    const std::string id = std::to_string(w), mx = std::to_string(off.width / 2), my = std::to_string(off.height / 2);
    auto click = [&] { return xdotool(server.name(), {"mousemove", "--window", id, mx, my, "click", "1"}) == 0; };
    ASSERT_TRUE(click());
    const picture on = picture_until(program, x, 30, [&](const picture& p) { return pixels_of(p, white) >= 5000; });
    EXPECT_GE(pixels_of(on, white), 5000) << "the box, on\n" << tail_of(read_text(log));
    EXPECT_TRUE(log_shows(program, log, "boxes on: 1", 30)) << tail_of(read_text(log));
    ASSERT_TRUE(click());
    const picture again = picture_until(program, x, 30, [&](const picture& p) {
        return pixels_of(p, white) < 100 && pixels_of(p, grey) >= 5000;
    });
    EXPECT_LT(pixels_of(again, white), 100) << "off again\n" << tail_of(read_text(log));
    EXPECT_TRUE(wait_until(program, 30, [&] { return count_of(read_text(log), "boxes on: 0") >= 2; }))
        << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "boxes on: 1"), 1);

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 40)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    EXPECT_EQ(unexpected_error_lines(read_text(log)), "");
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplesEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<example_case>& info) { return std::string(info.param.name); });

namespace {

// The movie's own colours: its red and its blue, untinted.
bool movie_colour(unsigned long p)
{
    const bool pure_red = red_of(p) > 200 && green_of(p) < 60 && blue_of(p) < 60;
    const bool pure_blue = blue_of(p) > 170 && red_of(p) < 90 && green_of(p) < 120;
    return pure_red || pure_blue;
}

struct centre_count {
    int movie = 0, drawn = 0, all = 0;
};

// The middle of the view, where the movie's grid stands.
centre_count centre_of(const picture& p)
{
    centre_count c;
    for (int y = static_cast<int>(0.42 * p.height); y < static_cast<int>(0.58 * p.height); y++)
        for (int x = static_cast<int>(0.44 * p.width); x < static_cast<int>(0.56 * p.width); x++) {
            const unsigned long v = p.at(x, y);
            c.all++;
            c.movie += movie_colour(v) ? 1 : 0;
            c.drawn += background(v) ? 0 : 1;
        }
    return c;
}

struct movie_layer_case {
    const char* name;
    bool own_rendering;  // layer B keeps its fx_b.ren (light off), as shipped
};

void PrintTo(const movie_layer_case& c, std::ostream* out)
{
    *out << c.name;
}

class MovieLayerEndToEnd : public ::testing::TestWithParam<movie_layer_case> {};

}  // namespace

TEST_P(MovieLayerEndToEnd, ANewLayerDrawsWithTheRenderingNodeInForce)
{
    // examples/movie: the demo's lit teapot on layer A, the movie on layer B.
    // As shipped, layer B's own rendering node (light off, depth test off)
    // shows the movie's colours in front of the teapot. Without it, layer B
    // draws with the node layer A left in force: lit by the warm light,
    // depth-tested behind the teapot, never the movie's own colours.
    const movie_layer_case& c = GetParam();
    const std::string example = std::string(QVK_SOURCE_DIR) + "/examples/movie";
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(make_example_folder(example, start, folder.path()));
    const std::string scene = start + "/QVKKernel/Dev/QVKUser/user/demo/scene";
    if (!c.own_rendering) {
        ASSERT_TRUE(fs::remove(scene + "/fx_b.ren"));
        ASSERT_TRUE(replace_in_file(scene + "/fx_b.layer", "\tuse_rendering = ON ;\n", ""));
    }
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, program_environment(server.name()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    // The movie plays: the middle is drawn (the grid, or the teapot in front
    // of it).
    auto playing = [](const picture& p) {
        const centre_count n = centre_of(p);
        return n.all > 0 && n.drawn * 10 > n.all * 9;
    };
    const picture first = picture_until(program, x, 60, playing);
    ASSERT_TRUE(playing(first)) << tail_of(read_text(log));
    // Pictures over a whole loop of the movie, red and blue: with the
    // layer's own node, until the movie's colours fill the middle (a minute
    // at most, however slowly a loaded machine plays it); without it, two
    // seconds and a half in which they never do.
    int most_movie = 0, all = 0;
    const auto t0 = clock_type::now();
    const double window = c.own_rendering ? 60 : 2.5;
    while (seconds_since(t0) < window && program.running()) {
        const picture p = window_picture(x);
        if (p.pixels.size() == static_cast<size_t>(p.width) * p.height && p.width > 100 && p.height > 100) {
            const centre_count n = centre_of(p);
            most_movie = std::max(most_movie, n.movie);
            all = n.all;
        }
        if (c.own_rendering && all > 0 && most_movie * 10 > all * 9)
            break;
        sleep_ms(100);
    }
    ASSERT_GT(all, 0);
    if (c.own_rendering)
        EXPECT_GT(most_movie * 10, all * 9) << "the movie's own colours in the middle";
    else
        EXPECT_LT(most_movie * 10, all) << "the movie's own colours in the middle";
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 40)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layers, MovieLayerEndToEnd,
                         ::testing::Values(movie_layer_case{"OwnRenderingNode", true},
                                           movie_layer_case{"RenderingNodeOfTheLayerBefore", false}),
                         [](const ::testing::TestParamInfo<movie_layer_case>& info) {
                             return std::string(info.param.name);
                         });

// docs/layers.md's "Deformer" > "Add" menu, walked as a user walks it in
// edit mode on the example deformer_grid (a "Grid" layer with a deformer
// node of its own): each entry the document names, at the place where it
// names it, makes a deformer of that kind ("# Switch Deformer NAME to
// Off.") that the layer's node keeps (the user's script counts them);
// switched on by the script, the last one, a "Scale" whose factors are 0,
// squeezes the white grid to nothing.
struct add_entry {
    std::vector<int> downs;  // in the "Add" menu: the item, and the item of its sub menu
    std::string name;
};

// The entries of the "Add" menu as the document lists them: "A", "B >"
// ("C", "D"), ... after "in the order of their registry names:".
std::vector<add_entry> documented_add_entries()
{
    const std::string text = one_line(guide_section("docs/layers.md", "## Deformers"));
    const std::string mark = "in the order of their registry names: ";
    const size_t begin = text.find(mark);
    if (begin == std::string::npos)
        return {};
    const size_t end = text.find(". ", begin);
    const std::string list = text.substr(begin + mark.size(), end - begin - mark.size());
    std::vector<add_entry> entries;
    static const std::regex entry("\"([^\"]+)\"( \\(([^)]*)\\))?");
    int item = 0;
    for (std::sregex_iterator it(list.begin(), list.end(), entry), stop; it != stop; ++it) {
        item++;
        const std::string name = (*it)[1].str();
        if (!(*it)[3].matched) {
            entries.push_back({{item}, name});
            continue;
        }
        const std::string inner = (*it)[3].str();
        static const std::regex quoted("\"([^\"]+)\"");
        int sub = 0;
        for (std::sregex_iterator q(inner.begin(), inner.end(), quoted), none; q != none; ++q)
            entries.push_back({{item, ++sub}, (*q)[1].str()});
    }
    return entries;
}

// The example deformer_grid run on an Xvfb of its own, the user's lines run
// every frame after the example's script.
struct deformer_grid_run {
    xvfb_server server{{"1280x1024x24"}, false, true};
    temp_folder folder;
    std::string display, log;
    std::optional<child_process> program;

    // Starts the program with `lines` and waits for its window (90 s); a
    // fatal failure when any of it can't be had.
    void start(const std::string& lines)
    {
        ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
        display = server.name();
        ASSERT_FALSE(folder.path().empty());
        const std::string start = folder.path() + "/start";
        ASSERT_TRUE(make_example_folder(std::string(QVK_SOURCE_DIR) + "/examples/deformer_grid", start, folder.path()));
        const std::string main_lua = user_folder_of(start) + "/demo/main.lua";
        write_text(main_lua, read_text(main_lua) + lines);
        log = folder.path() + "/log.txt";
        program.emplace(std::vector<std::string>{binary()}, start, log, program_environment(display));
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(window_seen(*program, display, 90)) << tail_of(read_text(log));
    }
};

TEST(DeformerMenuEndToEnd, TheDocumentsAddEntriesGoIntoTheLayersNodeAndBendItsGrid)
{
    const std::vector<add_entry> entries = documented_add_entries();
    ASSERT_GT(entries.size(), 20u) << "docs/layers.md does not list the \"Add\" menu in its order";
    std::vector<add_entry> walks;
    for (const char* name : {"Fold", "Panoscope", "Wrap", "Rotation", "Scale"})
        for (const add_entry& e : entries)
            if (e.name == name)
                walks.push_back(e);
    ASSERT_EQ(walks.size(), 5u);

    ASSERT_TRUE(fs::exists(binary())) << binary();
    deformer_grid_run run;
    // The user's lines after the example's script: the count of the
    // node's deformers when it changes, the turn of the new "Rotation" (the
    // one still off), and the "Scale" switched on.
    const std::string lines = "local node = qvk.deformer.get_ui()\n"
                              "if node then\n"
                              "  local n = #qvk.obj.get_branches(node)\n"
                              "  if n ~= example.held then example.held = n qvk.print(\"the node holds \" .. n) end\n"
                              "  for _, d in ipairs(qvk.obj.get_branches(node)) do\n"
                              "    if qvk.obj.get_class(d) == \"def_rot\" and not param.get_bool(d, \"active\")\n"
                              "       and not example.rot_told then\n"
                              "      example.rot_told = true\n"
                              "      qvk.print(\"the new rotation turns \" .. param.get(d, \"rot\"))\n"
                              "    end\n"
                              "  end\n"
                              "end\n"
                              "local scale = qvk.obj.get_from_top_by_class_no_error(\"def_scale\")\n"
                              "if scale and not example.scale_on then\n"
                              "  example.scale_on = true\n"
                              "  param.set(scale, \"active\", true)\n"
                              "end\n";
    ASSERT_NO_FATAL_FAILURE(run.start(lines));
    child_process& program = *run.program;
    const std::string& display = run.display;
    const std::string& log = run.log;
    display_connection x(display);
    const picture grid = picture_until(program, x, 90, [](const picture& p) { return pixels_of(p, white) >= 5000; });
    ASSERT_GE(pixels_of(grid, white), 5000) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "# LUA : the node holds 1\n", 30)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(program, display, log)) << tail_of(read_text(log));

    // Main menu: "Deformer" is the 10th item (separators not counted), "Add"
    // the 3rd of its menu.
    int held = 1;
    for (const add_entry& e : walks) {
        SCOPED_TRACE(e.name);
        std::vector<int> downs = {10, 3};
        downs.insert(downs.end(), e.downs.begin(), e.downs.end());
        if (e.name == "Scale") {
            // The kinds added so far are off: the grid is as it was.
            const picture p = picture_until(program, x, 30, [](const picture& q) { return pixels_of(q, white) >= 5000; });
            EXPECT_GE(pixels_of(p, white), 5000) << tail_of(read_text(log));
        }
        const std::string made = "Switch Deformer " + e.name + " to Off.";
        const int before = count_of(read_text(log), made);
        ASSERT_TRUE(main_menu_walk(program, display, downs)) << tail_of(read_text(log));
        ASSERT_TRUE(log_shows(program, log, made, 20, before + 1)) << tail_of(read_text(log));
        held++;
        EXPECT_TRUE(log_shows(program, log, "# LUA : the node holds " + std::to_string(held) + "\n", 20))
            << tail_of(read_text(log));
    }
    // docs/layers.md: a new "Rotation" turns by 0.
    std::smatch told;
    const std::string layers_doc = one_line(guide_section("docs/layers.md", "## Deformers"));
    ASSERT_TRUE(std::regex_search(layers_doc, told, std::regex("A new \"Rotation\" starts with `rot` ([0-9.]+)")))
        << "docs/layers.md does not say what a new Rotation turns by";
    EXPECT_EQ(words_after_mark(read_text(log), "# LUA : the new rotation turns "),
              std::vector<std::string>{told[1].str()})
        << tail_of(read_text(log));
    const picture squeezed = picture_until(program, x, 30, [](const picture& p) { return pixels_of(p, white) < 100; });
    EXPECT_LT(pixels_of(squeezed, white), 100) << "the grid squeezed by the \"Scale\"\n" << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "Unused menu item"), 0) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(program, display, 40)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

// docs/layers.md's parameter-list editing, done as a user does it on the
// example deformer_grid: the layer's deformer node (given the focus by the
// user's script once the start is over) shows its rotation's switch row named after its kind,
// `def_rot`; in edit mode with the focus area shown (Tab), Down steps to it,
// Enter switches it off, "+" on and "-" off again (the script prints the
// row at each change); Left and Right step back and forth through the focus
// history (docs/scripting.md), away from the node and back.
TEST(DeformerMenuEndToEnd, TheNodesSwitchRowIsNamedAfterItsKindAndSwitchedByKeys)
{
    const std::string text = one_line(guide_section("docs/layers.md", "## Deformers"));
    for (const char* phrase : {"named after its kind (`def_rot`", "Down", "Enter", "\"+\"", "\"-\""})
        EXPECT_NE(text.find(phrase), std::string::npos) << "docs/layers.md does not say: " << phrase;

    ASSERT_TRUE(fs::exists(binary())) << binary();
    deformer_grid_run run;
    const std::string lines = "local node = qvk.deformer.get_ui()\n"
                              "if node then\n"
                              "  if example.frame == 30 then qvk.obj.set_focus(node) qvk.print(\"the node in focus\") end\n"
                              "  local overlay = qvk.obj.get_from_top_by_class_no_error(\"dadozidi\")\n"
                              "  local shown = overlay and param.get(overlay, \"Draw_Focus\")\n"
                              "  if shown ~= example.shown then example.shown = shown qvk.print(\"the focus area is \" .. tostring(shown)) end\n"
                              "  local focused = qvk.obj.is_focus(node)\n"
                              "  if example.frame >= 30 and focused ~= example.focused then\n"
                              "    example.focused = focused\n"
                              "    qvk.print(\"the node has the focus \" .. tostring(focused))\n"
                              "  end\n"
                              "  example.rows = example.rows or {}\n"
                              "  for _, name in ipairs({\"active\", \"src_fixed\", \"parallel\", \"def_rot\"}) do\n"
                              "    local on = param.get(node, name)\n"
                              "    if on ~= example.rows[name] then\n"
                              "      example.rows[name] = on\n"
                              "      qvk.print(\"the row \" .. name .. \" is \" .. on)\n"
                              "    end\n"
                              "  end\n"
                              "end\n";
    ASSERT_NO_FATAL_FAILURE(run.start(lines));
    child_process& program = *run.program;
    const std::string& display = run.display;
    const std::string& log = run.log;
    ASSERT_TRUE(log_shows(program, log, "# LUA : the row def_rot is 1\n", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "# LUA : the node in focus\n", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(program, display, log)) << tail_of(read_text(log));
    // The focus area shown; the list's line down to the node's title, then
    // its four rows (active, name_symbo, src_fixed, parallel) to def_rot.
    EXPECT_EQ(xdotool(display, {"mousemove", "600", "500"}), 0);
    EXPECT_EQ(xdotool(display, {"key", "Tab"}), 0);
    ASSERT_TRUE(log_shows(program, log, "# LUA : the focus area is 1\n", 20)) << tail_of(read_text(log));
    EXPECT_EQ(xdotool(display, {"key", "Down", "Down", "Down", "Down", "Down", "Down"}), 0);
    struct step {
        const char* key;
        const char* line;
        int times;
    };
    // Then Left steps back through the focus history (the node's focus was
    // the last) and Right forward to the node again.
    const step steps[] = {{"Return", "# LUA : the row def_rot is 0\n", 1},
                          {"plus", "# LUA : the row def_rot is 1\n", 2},
                          {"minus", "# LUA : the row def_rot is 0\n", 2},
                          {"Left", "# LUA : the node has the focus false\n", 1},
                          {"Right", "# LUA : the node has the focus true\n", 2}};
    for (const step& s : steps) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(xdotool(display, {"key", s.key}), 0);
        ASSERT_TRUE(log_shows(program, log, s.line, 20, s.times)) << tail_of(read_text(log));
    }
    ASSERT_TRUE(double_escape_until_end(program, display, 40)) << tail_of(read_text(log));
}

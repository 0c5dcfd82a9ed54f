// The shipped demo show and the guide's first show (the README's "Your first
// show" and the docs/ sections that go on from it), run for real:
// quorvel starts under an Xvfb of its own on a copy of run/ that keeps the
// shipped user folder, with link 0 on a port of the test. The examples are
// taken from that text itself: its oscsend lines are sent with liblo's
// oscsend (the port replaced by the test's), its file blocks are written
// into the copy, its Lua block must be the main script's text, and the
// oscdump output it promises must be what oscdump prints.
// - The demo: the teapot moves between two pictures, the title is drawn, the
//   README's two messages change the title and turn the background red, the
//   README's osc_send reaches oscdump, Escape twice ends it with status 0.
// - A clean start and Escape twice of the shipped folder prints no ERR line.
// - The README's added layer shows its class (an octahedron up right),
//   where the demo alone shows the background.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/guide_text.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// ---------------------------------------------------------------- the README's examples

struct readme_block {
    std::string title;  // the text after "# " on its first line
    std::string text;   // its lines without their indentation, each ending in a new line
};

// The indented blocks whose first line is "    # <title>".
std::vector<readme_block> readme_blocks(const std::string& section)
{
    std::vector<readme_block> blocks;
    std::istringstream in(section);
    readme_block* open = nullptr;
    for (std::string line; std::getline(in, line);) {
        const bool indented = line.rfind("    ", 0) == 0;
        if (!indented) {
            open = nullptr;
            continue;
        }
        if (open == nullptr) {
            if (line.rfind("    # ", 0) == 0) {
                blocks.push_back({line.substr(6), ""});
                open = &blocks.back();
            }
            continue;
        }
        open->text += line.substr(4) + "\n";
    }
    return blocks;
}

// The README's file blocks for a target prefix ("file user/", "file net/",
// ...): the path after the prefix and the file's text.
std::vector<std::pair<std::string, std::string>> readme_files(const std::string& prefix)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const readme_block& b : readme_blocks(first_show_section()))
        if (b.title.rfind(prefix, 0) == 0)
            files.emplace_back(b.title.substr(prefix.size()), b.text);
    return files;
}

// The README's oscsend lines, in order: the script each sends.
std::vector<std::string> readme_osc_scripts()
{
    std::vector<std::string> scripts;
    const std::string start = "    oscsend localhost 1600 /qvk/lua s '";
    std::istringstream in(first_show_section());
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0 && line.size() > start.size() && line.back() == '\'')
            scripts.push_back(line.substr(start.size(), line.size() - start.size() - 1));
    return scripts;
}

// Sends a script to "/qvk/lua" on the test's port with liblo's oscsend.
bool osc_send_script(const std::string& display, int port, const std::string& script)
{
    return run_x_tool(display, {"/usr/bin/oscsend", "localhost", std::to_string(port), "/qvk/lua", "s", script}) == 0;
}

// A start folder that keeps the shipped show, link 0 on `port` (and its
// destination port `dst_port` when not 0), the rest of its link file as
// the README gives or as shipped.
void set_link_port(const start_copy& folder, int port, int dst_port)
{
    const std::string net = folder.start() + "/QVKKernel/Dev/QVKUser/net";
    std::string link = read_text(net + "/pref_0.net_link");
    if (dst_port) {
        const auto files = readme_files("file net/");
        for (const auto& [path, text] : files)
            if (path == "pref_0.net_link")
                link = std::regex_replace(text, std::regex("1601"), std::to_string(dst_port));
    }
    const size_t end = link.rfind("\t}");
    ASSERT_NE(end, std::string::npos) << link;
    link.insert(end, "\tport_nb = " + std::to_string(port) + " ;\n");
    write_text(net + "/pref_0.net_link", link);
}

// The same with link 0 on a free port of the test, without a destination.
void link_on_free_port(const start_copy& folder)
{
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    set_link_port(folder, port, 0);
}

// ---------------------------------------------------------------- pictures

struct picture {
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    unsigned long at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

int red_of(unsigned long p) { return static_cast<int>((p >> 16) & 255); }
int green_of(unsigned long p) { return static_cast<int>((p >> 8) & 255); }
int blue_of(unsigned long p) { return static_cast<int>(p & 255); }

// Away from the demo's clear colour (0.05, 0.07, 0.16) and from pure red.
bool drawn(unsigned long p)
{
    const int r = red_of(p), g = green_of(p), b = blue_of(p);
    const bool background = std::abs(r - 13) + std::abs(g - 18) + std::abs(b - 41) < 40;
    const bool red = r > 230 && g < 25 && b < 25;
    return !background && !red;
}

// Drawn pixels in a box given in fractions of the window.
int drawn_in(const picture& p, double x0, double y0, double x1, double y1)
{
    int n = 0;
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); y++)
        for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); x++)
            n += drawn(p.at(x, y)) ? 1 : 0;
    return n;
}

// The middle of the teapot's lit pixels (orange) in the band under the
// title, in pixels; -1 without any.
double teapot_x(const picture& p)
{
    double sum = 0;
    long n = 0;
    for (int y = static_cast<int>(0.3 * p.height); y < static_cast<int>(0.75 * p.height); y++)
        for (int x = 0; x < p.width; x++) {
            const unsigned long c = p.at(x, y);
            if (red_of(c) > 120 && red_of(c) > blue_of(c) + 60 && green_of(c) > 40) {
                sum += x;
                n++;
            }
        }
    return n > 200 ? sum / static_cast<double>(n) : -1;
}

// The title's band: where "Quorvel" is drawn, and where only a longer title reaches.
int title_pixels(const picture& p) { return drawn_in(p, 0.03, 0.05, 0.25, 0.2); }
int long_title_pixels(const picture& p) { return drawn_in(p, 0.27, 0.05, 0.6, 0.2); }
// Up right, where the README's added layer puts its octahedron.
int upper_right_pixels(const picture& p) { return drawn_in(p, 0.7, 0.12, 0.9, 0.38); }

// The demo's first frames: the title and the teapot drawn.
bool first_frames(const picture& p)
{
    return title_pixels(p) > 100 && teapot_x(p) > 0;
}

class demo_run {
public:
    explicit demo_run(const std::string& display) : display_(display), x_(display) {}

    // Starts the program on the folder; its window is looked for.
    ::testing::AssertionResult start(const start_copy& folder)
    {
        log_ = folder.log();
        program_ = std::make_unique<child_process>(std::vector<std::string>{binary()}, folder.start(), log_, display_);
        if (!program_->started())
            return ::testing::AssertionFailure() << "not started";
        if (!window_seen(*program_, display_, 90))
            return ::testing::AssertionFailure() << "no window\n" << tail_of(read_text(log_));
        return ::testing::AssertionSuccess();
    }
    // Starts the program on the folder and waits for its first frames.
    ::testing::AssertionResult start_to_first_frames(const start_copy& folder)
    {
        ::testing::AssertionResult started = start(folder);
        if (!started)
            return started;
        if (!first_frames(shot_until(90, first_frames)))
            return ::testing::AssertionFailure() << "no first frames\n" << tail_of(log());
        return ::testing::AssertionSuccess();
    }
    // Escape twice until the program ends, which it does with status 0.
    void escape_twice_to_end()
    {
        ASSERT_TRUE(double_escape_until_end(*program_, display_, 40)) << tail_of(log());
        EXPECT_EQ(program_->exit_code(), 0) << tail_of(log());
    }
    // The window's picture now.
    picture shot()
    {
        picture p;
        const Window w = x_.find_program_window();
        if (w)
            p.pixels = x_.pixels(w, p.width, p.height);
        return p;
    }
    // Waits for a picture that `ok` takes, within `seconds`; the last one.
    picture shot_until(double seconds, const std::function<bool(const picture&)>& ok)
    {
        picture p;
        wait_until(*program_, seconds, [&] {
            p = shot();
            return !p.pixels.empty() && p.width > 100 && p.height > 100 && ok(p);
        }, 200);
        return p;
    }
    child_process& program() { return *program_; }
    std::string log() const { return read_text(log_); }

private:
    std::string display_;
    display_connection x_;
    std::string log_;
    std::unique_ptr<child_process> program_;
};

}  // namespace

TEST(DemoShowEndToEnd, TheReadmeNamesItsExamples)
{
    // The test below runs what the guide gives: it must still give it.
    ASSERT_FALSE(first_show_section().empty()) << "a part of the first show is missing from README.md or docs/";
    EXPECT_EQ(readme_osc_scripts().size(), 3u);
    EXPECT_EQ(readme_files("file user/").size(), 3u);
    EXPECT_EQ(readme_files("file net/").size(), 1u);
    EXPECT_EQ(readme_files("file second: net/").size(), 2u);
    EXPECT_EQ(readme_files("file first: net/").size(), 1u);
    // The Lua block is the main script's body, line for line.
    const std::string main_lua = read_text(user_folder_of(run_folder()) + "/demo/main.lua");
    bool seen = false;
    for (const readme_block& b : readme_blocks(first_show_section())) {
        if (b.title != "lua")
            continue;
        seen = true;
        std::istringstream in(b.text);
        for (std::string line; std::getline(in, line);)
            EXPECT_NE(main_lua.find(line + "\n"), std::string::npos) << "not in demo/main.lua: " << line;
    }
    EXPECT_TRUE(seen);
}

// The README's first show says where the title's text and its colour are
// set: each "`FILE`: the line `LINE`" is a whole line of that shipped file,
// the text's line giving "Quorvel" (the title the demo's test sees drawn),
// and the colour's line followed by the line named after it.
TEST(DemoShowEndToEnd, TheReadmeSaysWhereTheTitlesTextAndColourAreSet)
{
    const std::string section = first_show_section();
    const std::regex said("`(demo/[^`]+\\.lua)`: the line\\s+`([^`]+)`");
    const fs::path user = user_folder_of(run_folder());
    std::map<std::string, std::string> lines;  // file -> line
    for (auto it = std::sregex_iterator(section.begin(), section.end(), said); it != std::sregex_iterator(); ++it)
        lines[(*it)[1].str()] = (*it)[2].str();
    ASSERT_EQ(lines.count("demo/main.lua"), 1u) << section;
    ASSERT_EQ(lines.count("demo/title/title.lua"), 1u) << section;
    for (const auto& [file, line] : lines) {
        const std::string text = read_text((user / file).string());
        EXPECT_NE(("\n" + text).find("\n" + line + "\n"), std::string::npos) << file << ": " << line;
    }
    EXPECT_NE(lines["demo/main.lua"].find("title = \"Quorvel\""), std::string::npos);
    EXPECT_EQ(lines["demo/title/title.lua"].rfind("gol.color3(", 0), 0u);
    std::smatch after;
    ASSERT_TRUE(std::regex_search(section, after, std::regex("by the line after it,\\s+`([^`]+)`"))) << section;
    const std::string title = read_text((user / "demo/title/title.lua").string());
    EXPECT_NE(title.find(lines["demo/title/title.lua"] + "\n" + after[1].str() + "\n"), std::string::npos)
        << after[1].str();
}

TEST(DemoShowEndToEnd, TheReadmesTreeListsEveryShippedFile)
{
    // The tree: "    user/", then a line per file, "      name" at the top
    // and "        name" inside the folder named last.
    std::set<std::string> listed;
    std::istringstream in(first_show_section());
    bool inside = false;
    std::string folder;
    for (std::string line; std::getline(in, line);) {
        if (line == "    user/") {
            inside = true;
            continue;
        }
        if (!inside)
            continue;
        if (line.rfind("      ", 0) != 0)
            break;
        const bool nested = line.rfind("        ", 0) == 0;
        const std::string text = line.substr(nested ? 8 : 6);
        const std::string name = text.substr(0, text.find(' '));
        if (!nested && name.back() == '/')
            folder = name;
        else
            listed.insert(nested ? folder + name : name);
    }
    std::set<std::string> shipped;
    const fs::path user = user_folder_of(run_folder());
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(user))
        if (entry.is_regular_file())
            shipped.insert(fs::relative(entry.path(), user).string());
    EXPECT_EQ(listed, shipped);
}

TEST(DemoShowEndToEnd, TheTeapotMovesTheTitleShowsAndOscChangesThem)
{
    if (access("/usr/bin/oscsend", X_OK) != 0 || access("/usr/bin/oscdump", X_OK) != 0)
        GTEST_SKIP() << "liblo-tools is not installed";
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const int port = free_udp_port();
    const int dump_port = free_udp_port();
    ASSERT_GT(port, 0);
    ASSERT_GT(dump_port, 0);
    ASSERT_NE(port, dump_port);
    set_link_port(folder, port, dump_port);
    const std::vector<std::string> scripts = readme_osc_scripts();
    ASSERT_EQ(scripts.size(), 3u);

    demo_run run(server.name());
    ASSERT_TRUE(run.start(folder));
    // The first frames: the title and the teapot.
    const picture first = run.shot_until(90, first_frames);
    ASSERT_TRUE(first_frames(first)) << tail_of(run.log());
    EXPECT_EQ(long_title_pixels(first), 0) << "\"Quorvel\" is short";
    EXPECT_EQ(upper_right_pixels(first), 0) << "nothing up right in the demo alone";
    EXPECT_TRUE(drawn(first.at(first.width / 2, first.height - 40)) == false) << "the clear colour below";
    // The main script moves it.
    const double x0 = teapot_x(first);
    const picture moved = run.shot_until(30, [&](const picture& p) {
        const double x = teapot_x(p);
        return x > 0 && std::abs(x - x0) > 20;
    });
    EXPECT_GT(std::abs(teapot_x(moved) - x0), 20) << "from " << x0 << "\n" << tail_of(run.log());

    // The README's first message: a longer title.
    const picture titled = run.shot_until(30, [&](const picture& p) {
        EXPECT_TRUE(osc_send_script(server.name(), port, scripts[0]));
        return long_title_pixels(p) > 100;
    });
    EXPECT_GT(long_title_pixels(titled), 100) << tail_of(run.log());
    // The second: a red background.
    const picture red = run.shot_until(30, [&](const picture& p) {
        EXPECT_TRUE(osc_send_script(server.name(), port, scripts[1]));
        const unsigned long c = p.at(10, p.height - 10);
        return red_of(c) > 230 && green_of(c) < 25 && blue_of(c) < 25;
    });
    const unsigned long corner = red.at(10, red.height - 10);
    EXPECT_GT(red_of(corner), 230) << std::hex << corner;
    EXPECT_LT(green_of(corner) + blue_of(corner), 50) << std::hex << corner;

    // The third, read back with oscdump: what the README says it prints.
    const std::smatch promised = [] {
        static const std::string section = first_show_section();
        std::smatch m;
        std::regex_search(section, m, std::regex("prints `([^`]*)`"));
        return m;
    }();
    ASSERT_EQ(promised.size(), 2u);
    const std::string dump_file = folder.path() + "/oscdump.txt";
    child_process dump({"/usr/bin/stdbuf", "-oL", "/usr/bin/oscdump", "-L", std::to_string(dump_port)}, folder.path(),
                       dump_file, server.name());
    ASSERT_TRUE(dump.started());
    const std::string expected = promised[1].str();
    EXPECT_TRUE(wait_until(run.program(), 30, [&] {
        EXPECT_TRUE(osc_send_script(server.name(), port, scripts[2]));
        sleep_ms(300);
        return read_text(dump_file).find(expected) != std::string::npos;
    })) << read_text(dump_file) << "\n" << tail_of(run.log());

    ASSERT_NO_FATAL_FAILURE(run.escape_twice_to_end());
    const std::string log = run.log();
    EXPECT_EQ(count_of(log, "OSC received message : Wrong Argument"), 0);
}

// The shipped demo started and quit as a new user does: no line of its log
// is an error ("!!! ERR"); the profiling tools library, which this machine
// may well lack, is said as bad news when it is not there.
TEST(DemoShowEndToEnd, ACleanStartAndQuitPrintsNoErrorLine)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    ASSERT_NO_FATAL_FAILURE(link_on_free_port(folder));

    demo_run run(server.name());
    ASSERT_TRUE(run.start_to_first_frames(folder));
    ASSERT_NO_FATAL_FAILURE(run.escape_twice_to_end());
    const std::string log = run.log();
    EXPECT_EQ(lines_with(log, "!!! ERR"), 0) << unexpected_error_lines(log);
    EXPECT_EQ(unexpected_errors(log), 0) << unexpected_error_lines(log);
    EXPECT_GT(lines_with(log, "LOAD Modules DONE"), 0) << "the show was loaded";
    EXPECT_EQ(lines_with(log, "nsight::init()"), 1) << tail_of(log);
    if (lines_with(log, "Yes >> NSight Custom markers available !") == 0) {
        EXPECT_EQ(lines_with(log, "# Bad NewS ---> No NSight Tool dll found : libnvToolsExt.so.1"), 1) << tail_of(log);
        // The README names the bad-news lines of a clean start here (no
        // NVIDIA tools, Mesa under Xvfb) as expected: they are these, each
        // said once.
        // (tests/app/fixtures/clean_start_bad_news.txt, the README's block).
        const std::string readme = read_text(std::string(QVK_SOURCE_DIR) + "/README.md");
        const std::string expected =
            read_text(std::string(QVK_SOURCE_DIR) + "/tests/app/fixtures/clean_start_bad_news.txt");
        std::vector<std::string> named;
        std::string block;
        std::istringstream in(expected);
        for (std::string line; std::getline(in, line);) {
            named.push_back(line);
            block += "    " + line + "\n";
        }
        EXPECT_EQ(named.size(), 7u) << expected;
        EXPECT_NE(readme.find("these seven bad-news lines"), std::string::npos);
        EXPECT_NE(readme.find(block), std::string::npos) << "README.md does not name the bad-news lines of a clean start";
        std::vector<std::string> said;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("# Bad NewS ---> ", 0) == 0)
                said.push_back(line);
        EXPECT_EQ(said, named) << tail_of(log);
    }
}

// The console of a clean start and quit of the demo: what the program says
// at start (the machine, the GL context and its extensions, the libraries
// loaded, OpenCV's build) and at quit (each class factory), bounded; with
// the overlay's "message_print_to_console" off in the user folder, nothing
// after the overlay's settings are read. The counts are recorded.
struct console_case {
    const char* name;
    bool console_on;
    int lines_max;
};

void PrintTo(const console_case& c, std::ostream* os)
{
    *os << c.name;
}

class DemoConsoleEndToEnd : public ::testing::TestWithParam<console_case> {};

TEST_P(DemoConsoleEndToEnd, ACleanStartAndQuitPrintsABoundedConsole)
{
    const console_case c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    ASSERT_NO_FATAL_FAILURE(link_on_free_port(folder));
    if (!c.console_on)
        write_text(folder.user() + "/default.dadozidi",
                   "dadozidi ( Version 0 )\n\t{\n\tmessage_print_to_console = OFF ;\n\t}\n");

    demo_run run(server.name());
    ASSERT_TRUE(run.start_to_first_frames(folder));
    ASSERT_NO_FATAL_FAILURE(run.escape_twice_to_end());
    const std::string log = run.log();
    const int lines = count_of(log, "\n");
    ::testing::Test::RecordProperty("console_lines", lines);
    std::cout << "[ console  ] " << c.name << ": " << lines << " lines" << std::endl;
    EXPECT_LE(lines, c.lines_max) << tail_of(log);
    // The start was told up to the overlay's settings in both cases.
    EXPECT_EQ(lines_with(log, "c_pref::init_masters() Done"), 1) << tail_of(log);
    if (c.console_on) {
        EXPECT_GT(lines_with(log, "LOAD Modules DONE"), 0) << tail_of(log);
        EXPECT_GT(lines_with(log, "destroying factory "), 0) << tail_of(log);
    } else {
        EXPECT_EQ(lines_with(log, "LOAD Modules DONE"), 0) << tail_of(log);
        EXPECT_EQ(lines_with(log, "destroying factory "), 0) << tail_of(log);
    }
}

INSTANTIATE_TEST_SUITE_P(Console, DemoConsoleEndToEnd,
                         ::testing::Values(console_case{"ConsoleOn", true, 2000},
                                           console_case{"ConsoleOff", false, 900}),
                         [](const ::testing::TestParamInfo<console_case>& info) { return std::string(info.param.name); });

// The files of a start folder, by path under it, with their texts.
std::map<std::string, std::string> folder_files(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = read_text(entry.path().string());
    return files;
}

// The files docs/shows.md says a save of the unchanged demo writes: the
// file names in backquotes of its bullet "A save writes ...", by path under
// the user folder ("`default.00` to `default.07`" names the eight).
std::set<std::string> documented_demo_save()
{
    const std::string section = guide_section("docs/shows.md", "## Starting, quitting, the start folder");
    const size_t begin = section.find("- A save writes the files");
    if (begin == std::string::npos)
        return {};
    const size_t end = section.find("\n- ", begin + 1);
    // One line: a name's range may run over two.
    const std::string bullet = std::regex_replace(
        section.substr(begin, end == std::string::npos ? std::string::npos : end - begin), std::regex("\n +"), " ");
    std::set<std::string> names;
    static const std::regex range("`default\\.0([0-9])` to `default\\.0([0-9])`");
    for (std::sregex_iterator m(bullet.begin(), bullet.end(), range), stop; m != stop; ++m)
        for (int i = std::stoi((*m)[1].str()); i <= std::stoi((*m)[2].str()); i++)
            names.insert("default.0" + std::to_string(i));
    static const std::regex file("`([A-Za-z0-9_/]+\\.[A-Za-z0-9_]+)`");
    for (std::sregex_iterator m(bullet.begin(), bullet.end(), file), stop; m != stop; ++m)
        names.insert((*m)[1].str());
    return names;
}

// A save of the unchanged demo (edit mode on, Escape twice) writes only
// files that hold something other than initial values: none of the MIDI
// slices under tracker/, no file without a statement, but the MIDI bank
// file, which a save always writes (empty when no bank holds a value). What it
// changes is listed, and is what docs/shows.md lists; the user folder's
// other parameter files it writes again as they were.
TEST(DemoShowEndToEnd, ASaveOfTheUnchangedDemoWritesOnlyFilesThatHoldSomething)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    ASSERT_NO_FATAL_FAILURE(link_on_free_port(folder));
    const std::map<std::string, std::string> before = folder_files(folder.start());
    // The user folder's parameter files and their times.
    std::map<std::string, fs::file_time_type> times;
    for (const auto& [path, text] : before)
        if (path.rfind(fs::relative(folder.user(), folder.start()).string() + "/", 0) == 0 &&
            text.find(" ( Version ") != std::string::npos)
            times[path] = fs::last_write_time(folder.start() + "/" + path);
    ASSERT_FALSE(times.empty());

    demo_run run(server.name());
    ASSERT_TRUE(run.start_to_first_frames(folder));
    ASSERT_TRUE(edit_mode_on(run.program(), server.name(), folder.log())) << tail_of(run.log());
    ASSERT_NO_FATAL_FAILURE(run.escape_twice_to_end());
    EXPECT_GT(lines_with(run.log(), "Environment saved"), 0) << tail_of(run.log());

    std::string written;
    int tracker_files = 0;
    const std::map<std::string, std::string> after = folder_files(folder.start());
    // A file the save wrote beside `path`: same folder and stem, another
    // extension (an object's side file, read back only with its own file).
    auto side_file_written = [&](const std::string& path) {
        const fs::path p(path);
        for (const auto& [other, text] : after) {
            const fs::path o(other);
            const auto was = before.find(other);
            if (other != path && o.parent_path() == p.parent_path() && o.stem() == p.stem() &&
                (was == before.end() || was->second != text))
                return true;
        }
        return false;
    };
    for (const auto& [path, text] : after) {
        const auto was = before.find(path);
        if (was != before.end() && was->second == text)
            continue;
        written += path + "\n";
        if (path.find("/user/tracker/") != std::string::npos)
            tracker_files++;
        const std::string bank_file = "/user/tracker/default_a.midi_bank";
        if (path.size() >= bank_file.size() &&
            path.compare(path.size() - bank_file.size(), bank_file.size(), bank_file) == 0) {
            EXPECT_EQ(text, "") << path << ": no bank of the demo holds a value";
            continue;
        }
        // A parameter file holds at least one statement, or is kept for the
        // side file the save wrote beside it.
        if (text.find("( Version ") != std::string::npos)
            EXPECT_TRUE(text.find(" ;") != std::string::npos || side_file_written(path)) << path << "\n" << text;
        else
            EXPECT_FALSE(text.empty()) << path;
    }
    ::testing::Test::RecordProperty("written", written);
    std::cout << "[ written  ]\n" << written << std::flush;
    EXPECT_EQ(tracker_files, 1) << written;
    std::set<std::string> under_user;
    const std::string user = fs::relative(folder.user(), folder.start()).string() + "/";
    std::istringstream lines(written);
    for (std::string path; std::getline(lines, path);)
        under_user.insert(path.rfind(user, 0) == 0 ? path.substr(user.size()) : path);
    EXPECT_EQ(under_user, documented_demo_save()) << "docs/shows.md's list of what the save writes";
    // It writes the user folder's other parameter files again, as they were.
    for (const auto& [path, time] : times) {
        std::error_code error;
        EXPECT_GT(fs::last_write_time(folder.start() + "/" + path, error), time) << path << " not written again";
    }
}

TEST(DemoShowEndToEnd, TheReadmesAddedLayerShowsItsClass)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    ASSERT_NO_FATAL_FAILURE(link_on_free_port(folder));
    const auto files = readme_files("file user/");
    ASSERT_FALSE(files.empty());
    for (const auto& [path, text] : files)
        write_text(folder.user() + "/" + path, text);

    demo_run run(server.name());
    ASSERT_TRUE(run.start(folder));
    const picture p = run.shot_until(90, [](const picture& q) { return first_frames(q) && upper_right_pixels(q) > 500; });
    EXPECT_TRUE(first_frames(p)) << tail_of(run.log());
    EXPECT_GT(upper_right_pixels(p), 500) << "the octahedron up right\n" << tail_of(run.log());
    const std::string log = run.log();
    EXPECT_EQ(count_of(log, "don't recognize"), 0) << tail_of(log);
    ASSERT_NO_FATAL_FAILURE(run.escape_twice_to_end());
}

TEST(DemoShowEndToEnd, TwoInstancesOnOneHostEachTakeTheirOwnPort)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        GTEST_SKIP() << "oscsend is not installed";
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy first_folder(shipped_show::kept), second_folder(shipped_show::kept);
    ASSERT_TRUE(first_folder.ok());
    ASSERT_TRUE(second_folder.ok());
    const int first_port = free_udp_port();
    ASSERT_GT(first_port, 0);
    set_link_port(first_folder, first_port, 0);
    int second_port = free_udp_port();
    for (int i = 0; i < 20 && second_port == first_port; i++)
        second_port = free_udp_port();
    ASSERT_GT(second_port, 0);
    ASSERT_NE(second_port, first_port);
    // The README's files of the two instances, the second one's port the
    // test's.
    const auto files = readme_files("file second: net/");
    ASSERT_EQ(files.size(), 2u);
    for (const auto& [path, text] : files)
        write_text(second_folder.start() + "/QVKKernel/Dev/QVKUser/net/" + path,
                   std::regex_replace(text, std::regex("1622"), std::to_string(second_port)));
    const auto first_files = readme_files("file first: net/");
    ASSERT_EQ(first_files.size(), 1u);
    for (const auto& [path, text] : first_files)
        write_text(first_folder.start() + "/QVKKernel/Dev/QVKUser/net/" + path, text);

    demo_run first(server.name()), second(server.name());
    ASSERT_TRUE(first.start(first_folder));
    ASSERT_TRUE(second.start(second_folder));
    const std::string first_up = "UDP socket created on port " + std::to_string(first_port);
    const std::string second_up = "UDP socket created on port " + std::to_string(second_port);
    EXPECT_TRUE(log_shows(first.program(), first_folder.log(), first_up, 60)) << tail_of(first.log());
    EXPECT_TRUE(log_shows(second.program(), second_folder.log(), second_up, 60)) << tail_of(second.log());
    // Each takes the scripts sent to its own port: the README's quit, sent
    // until it ends.
    std::smatch quit;
    const std::string section = first_show_section();
    ASSERT_TRUE(std::regex_search(section, quit, std::regex("`(qvk\\.os\\.quit\\([^`]*\\))`")));
    const std::string quit_script = quit[1].str();
    for (demo_run* run : {&first, &second}) {
        const int port = run == &first ? first_port : second_port;
        EXPECT_TRUE(wait_until(run->program(), 60, [&] {
            EXPECT_TRUE(osc_send_script(server.name(), port, quit_script));
            run->program().wait(1.0);
            return !run->program().running();
        })) << tail_of(run->log());
        EXPECT_EQ(run->program().exit_code(), 0) << tail_of(run->log());
    }
    EXPECT_EQ(unexpected_errors(first.log()), 0) << tail_of(first.log());
    EXPECT_EQ(unexpected_errors(second.log()), 0) << tail_of(second.log());
}

// A user's script reloads a group of the demo with `load_tree_from_file`,
// under each name a user has for it: its own file name as `get_filename`
// gives it ("title/fx.layers_param"), that name without its extension, and
// the whole path of its folder with "/fx". Each reload succeeds and the
// title and the teapot are drawn after it. A name with no file is said in
// one line naming it, fails, and leaves the group drawing as it was.
struct reload_case {
    const char* name;  // the group's folder under demo/
    int slot;          // its place among the module's groups
};

void PrintTo(const reload_case& c, std::ostream* os)
{
    *os << c.name;
}

class DemoGroupReloadEndToEnd : public ::testing::TestWithParam<reload_case> {};

TEST_P(DemoGroupReloadEndToEnd, TheGroupReloadsByEveryNameItHasAndANameWithoutFileLeavesIt)
{
    const reload_case c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    ASSERT_NO_FATAL_FAILURE(link_on_free_port(folder));

    // The user's lines at the end of the demo's main script: a request file
    // "N FORM" reloads the group under that form of its name, then says
    // "reload N gave R" and, three frames later, "settled N".
    const std::string request = folder.start() + "/reload_request";
    const std::string main_lua = folder.user() + "/demo/main.lua";
    write_text(main_lua,
               read_text(main_lua) +
                   "local f = io.open(\"" + request + "\", \"r\")\n"
                   "if f then\n"
                   "  local n, form = f:read(\"*a\"):match(\"^(%d+) (%S+)\")\n"
                   "  f:close() os.remove(\"" + request + "\")\n"
                   "  local g = qvk.obj.get_branchs_by_class(qvk.obj.get_from_top_by_class(\"module\"), \"layers\")[" +
                   std::to_string(c.slot) + "]\n"
                   "  local own = qvk.obj.get_filename(g)\n"
                   "  local name = form\n"
                   "  if form == \"own\" then name = own end\n"
                   "  if form == \"bare\" then name = own:gsub(\"%.[^./]*$\", \"\") end\n"
                   "  qvk.print(\"reloading \" .. n)\n"
                   "  local r = qvk.obj.load_tree_from_file(g, name)\n"
                   "  qvk.print(\"reload \" .. n .. \" gave \" .. tostring(r or 0))\n"
                   "  demo.settle, demo.settle_at = n, demo.frame + 3\n"
                   "end\n"
                   "if demo.settle and demo.frame == demo.settle_at then qvk.print(\"settled \" .. demo.settle) end\n");

    demo_run run(server.name());
    ASSERT_TRUE(run.start_to_first_frames(folder));

    const std::string folder_name = std::string(c.name) + "/fx";
    const std::string missing = std::string(c.name) + "/fx_not_there";
    const std::vector<std::string> forms = {"own", "bare", folder.user() + "/demo/" + folder_name, missing};
    for (size_t i = 0; i < forms.size(); i++) {
        const std::string n = std::to_string(i + 1);
        // Written whole, then renamed: the script never reads half a request.
        write_text(request + ".new", n + " " + forms[i] + "\n");
        fs::rename(request + ".new", request);
        ASSERT_TRUE(log_shows(run.program(), folder.log(), "# LUA : settled " + n + "\n", 60))
            << forms[i] << "\n" << tail_of(run.log());
        const std::string log = run.log();
        const std::vector<std::string> said = words_after_mark(log, "# LUA : reload " + n + " gave ");
        ASSERT_EQ(said.size(), 1u) << forms[i] << "\n" << tail_of(log);
        const std::string& result = said[0];
        if (forms[i] == missing) {
            EXPECT_NE(result, "0") << forms[i] << "\n" << tail_of(log);
            EXPECT_EQ(lines_with(log, "fx_not_there"), 1) << tail_of(log);
            EXPECT_EQ(unexpected_errors(log), 1) << tail_of(log);
        } else {
            EXPECT_EQ(result, "0") << forms[i] << "\n" << tail_of(log);
            EXPECT_EQ(unexpected_errors(log), 0) << forms[i] << "\n" << tail_of(log);
        }
        // The title and the teapot are drawn after the reload.
        const picture p = run.shot_until(20, first_frames);
        EXPECT_GT(title_pixels(p), 100) << forms[i] << "\n" << tail_of(run.log());
        EXPECT_GT(teapot_x(p), 0) << forms[i] << "\n" << tail_of(run.log());
    }
    ASSERT_NO_FATAL_FAILURE(run.escape_twice_to_end());
}

INSTANTIATE_TEST_SUITE_P(Groups, DemoGroupReloadEndToEnd,
                         ::testing::Values(reload_case{"title", 2}, reload_case{"scene", 1}),
                         [](const ::testing::TestParamInfo<reload_case>& info) { return std::string(info.param.name); });

// docs/shows.md's "A misspelt row", run on the demo under QVK_BOX=auto (as
// every program of the tests runs): the row it gives, written in the
// scene group's file, puts the box's line it quotes in the log once, with
// the file and its folder after it; the start goes on (the title is drawn)
// with the row skipped (the teapot's layer stays off), and a right row after
// the misspelt one is still read (the teapot is drawn).
struct misspelt_case {
    const char* name;
    bool right_row_after;  // the right row follows the misspelt one
};

void PrintTo(const misspelt_case& c, std::ostream* os)
{
    *os << c.name;
}

class DemoMisspeltRowEndToEnd : public ::testing::TestWithParam<misspelt_case> {};

TEST_P(DemoMisspeltRowEndToEnd, TheBoxIsAnsweredAndTheStartGoesOnWithoutTheRow)
{
    const misspelt_case c = GetParam();
    const std::string section = guide_section("docs/shows.md", "## A misspelt row");
    ASSERT_FALSE(section.empty()) << "docs/shows.md says nothing of a misspelt row";
    std::smatch row, box;
    ASSERT_TRUE(std::regex_search(section, row, std::regex("`((\\w+) = ON ;)` in `demo/scene/fx.layers_param`")))
        << section;
    ASSERT_TRUE(std::regex_search(section, box, std::regex("`(\\[box\\] [^`]*)` followed by a tab")))
        << section;
    const std::string misspelt = row[1].str(), name = row[2].str(), box_line = box[1].str();

    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    ASSERT_NO_FATAL_FAILURE(link_on_free_port(folder));
    const std::string scene = folder.user() + "/demo/scene/fx.layers_param";
    std::string text = read_text(scene);
    const std::string right = "\tLayer_A = ON ;\n";
    const size_t at = text.find(right);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, right.size(), "\t" + misspelt + "\n" + (c.right_row_after ? right : ""));
    write_text(scene, text);

    demo_run run(server.name());
    ASSERT_TRUE(run.start(folder));
    const picture p = run.shot_until(90, [&](const picture& q) {
        return title_pixels(q) > 100 && (teapot_x(q) > 0) == c.right_row_after;
    });
    EXPECT_GT(title_pixels(p), 100) << tail_of(run.log());
    EXPECT_EQ(teapot_x(p) > 0, c.right_row_after) << tail_of(run.log());
    const std::string log = run.log();
    EXPECT_EQ(count_of(log, box_line + "\t" + name + "\nwhen loading\t\tscene/fx.layers_param\nfrom dir\t\t\t"), 1)
        << tail_of(log);
    EXPECT_GT(lines_with(log, "LOAD Modules DONE"), 0) << tail_of(log);
    ASSERT_NO_FATAL_FAILURE(run.escape_twice_to_end());
}

INSTANTIATE_TEST_SUITE_P(Rows, DemoMisspeltRowEndToEnd,
                         ::testing::Values(misspelt_case{"Alone", false}, misspelt_case{"RightRowAfter", true}),
                         [](const ::testing::TestParamInfo<misspelt_case>& info) {
                             return std::string(info.param.name);
                         });

// A row the shipped demo's rendering file has no place for (`blend`, a row
// of the mapping node). The file as shipped: its box is the start's only
// error, and the rendering file is read as the program writes it, the
// layer's mapping switch keeping its value and no mapping node read from it.
// The same file saying "Version 0" (docs/shows.md's older layout): the layer
// reads its mapping node from it and its use_mapping changes, with a box for
// each rendering row as well. The main script says, once the scene's layer
// is loaded, whether use_mapping is still at its initial value and whether
// the layer holds a mapping node.
struct render_row_case {
    const char* name;
    bool older_layout;  // the header rewritten to "Version 0"
};

void PrintTo(const render_row_case& c, std::ostream* os)
{
    *os << c.name;
}

class DemoRenderRowEndToEnd : public ::testing::TestWithParam<render_row_case> {};

TEST_P(DemoRenderRowEndToEnd, ARowTheRenderingNodeDoesNotHave)
{
    const render_row_case c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    ASSERT_NO_FATAL_FAILURE(link_on_free_port(folder));
    const std::string ren = folder.user() + "/demo/scene/fx_a.ren";
    std::string text = read_text(ren);
    const std::string right = "\tdepth = ON ;\n";
    const size_t at = text.find(right);
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at, "\tblend = ON ;\n");
    if (c.older_layout)
        text = std::regex_replace(text, std::regex("^rendering \\( Version [0-9]+ \\)"), "rendering ( Version 0 )");
    write_text(ren, text);
    const std::string main_lua = folder.user() + "/demo/main.lua";
    write_text(main_lua,
               read_text(main_lua) +
                   "if not demo.said and demo.frame > 3 then\n"
                   "  local module = qvk.obj.get_from_top_by_class_no_error(\"module\")\n"
                   "  local groups = module and qvk.obj.get_branchs_by_class(module, \"layers\") or {}\n"
                   "  local layer = groups[1] and qvk.obj.get_down_by_class_no_error(groups[1], \"layer\")\n"
                   "  if layer then\n"
                   "    demo.said = true\n"
                   "    local kept = param.get(layer, \"use_mapping\") == param.get_ina(layer, \"use_mapping\")\n"
                   "    local node = qvk.obj.get_down_by_class_no_error(layer, \"mapping\") ~= nil\n"
                   "    qvk.print(\"E2E mapping \" .. (kept and \"kept\" or \"changed\") .. \" \" ..\n"
                   "              (node and \"node\" or \"no_node\"))\n"
                   "  end\n"
                   "end\n");

    demo_run run(server.name());
    ASSERT_TRUE(run.start_to_first_frames(folder));
    ASSERT_TRUE(log_shows(run.program(), folder.log(), "# LUA : E2E mapping ", 60)) << tail_of(run.log());
    const std::string log = run.log();
    // The row's line and its box.
    const std::string row_line = "!!! ERR-> Can't find parameter\tblend\n";
    EXPECT_EQ(count_of(log, "[box] Error: " + row_line + "when loading\t\tscene/fx_a.ren\n"), 1) << tail_of(log);
    if (c.older_layout) {
        EXPECT_EQ(words_after_mark(log, "# LUA : E2E mapping "), (std::vector<std::string>{"changed", "node"}))
            << tail_of(log);
        for (const char* row : {"light", "depth"})
            EXPECT_EQ(count_of(log, std::string("[box] Error: !!! ERR-> Can't find parameter\t") + row + "\n"), 1)
                << row << "\n" << tail_of(log);
    } else {
        EXPECT_EQ(words_after_mark(log, "# LUA : E2E mapping "), (std::vector<std::string>{"kept", "no_node"}))
            << tail_of(log);
        // Nothing else.
        EXPECT_EQ(unexpected_errors(log), lines_with(log, "Can't find parameter\tblend")) << tail_of(log);
    }
    ASSERT_NO_FATAL_FAILURE(run.escape_twice_to_end());
}

INSTANTIATE_TEST_SUITE_P(Files, DemoRenderRowEndToEnd,
                         ::testing::Values(render_row_case{"AsShipped", false},
                                           render_row_case{"OlderLayout", true}),
                         [](const ::testing::TestParamInfo<render_row_case>& info) {
                             return std::string(info.param.name);
                         });

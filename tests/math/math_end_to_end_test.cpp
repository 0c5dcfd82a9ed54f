// The maths tools as a user reaches them in the real program under an Xvfb
// of its own: the main context menu, walked with the keyboard, runs the math
// self-test (Wux > Test > Test math) and the turbulence distribution's
// sampler and normalisation (Wux > Dev > Turbulence > Test, Normalize); the
// log shows their lines and the program ends cleanly.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

namespace {

// The unnamed top-level windows of the tree (menu windows are such).
std::set<std::string> unnamed_windows(const std::string& tree, int min_height)
{
    static const std::regex line(R"((0x[0-9a-f]+) \(has no name\): \(\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    std::set<std::string> out;
    std::istringstream in(tree);
    std::string text;
    std::smatch m;
    while (std::getline(in, text))
        if (std::regex_search(text, m, line) && std::stoi(m[3]) >= min_height && std::stoi(m[2]) > 60)
            out.insert(m[1]);
    return out;
}

// Right clicks in the render area until the main menu (a tall new unnamed
// window) shows.
bool open_main_menu(child_process& program, const std::string& display)
{
    const std::set<std::string> before = unnamed_windows(window_tree(display), 300);
    for (int attempt = 0; attempt < 20; attempt++) {
        xdotool(display, {"mousemove", "200", "200"});
        xdotool(display, {"click", "3"});
        if (wait_until(program, 2, [&] {
                for (const std::string& w : unnamed_windows(window_tree(display), 300))
                    if (!before.count(w))
                        return true;
                return false;
            }))
            return true;
    }
    return false;
}

// Keys to the open menu, one at a time.
void keys(const std::string& display, std::initializer_list<const char*> list)
{
    for (const char* k : list) {
        xdotool(display, {"key", k});
        sleep_ms(120);
    }
}

// From the main menu's end upwards: Exit no save no shut, Exit no save,
// Quit, About, Readme, then "Wux" (its sub menu: Command, Test, Dev).
const std::initializer_list<const char*> to_wux = {"Up", "Up", "Up", "Up", "Up", "Up", "Right"};

}  // namespace

TEST(MathEndToEnd, MenuRunsTheSelfTestAndTheTurbulenceTools)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string& display = server.name();
    start_copy run;
    ASSERT_TRUE(run.ok());
    child_process program({binary()}, run.start(), run.log(), display);
    ASSERT_TRUE(window_seen(program, display, 60)) << read_text(run.log());
    ASSERT_TRUE(log_shows(program, run.log(), "Jump to main loop", 60)) << read_text(run.log());
    ASSERT_TRUE(edit_mode_on(program, display, run.log())) << read_text(run.log());

    // Wux > Test > Test math.
    ASSERT_TRUE(open_main_menu(program, display)) << tail_of(read_text(run.log()));
    keys(display, to_wux);
    keys(display, {"Down", "Down", "Right", "Down", "Return"});
    ASSERT_TRUE(log_shows(program, run.log(), "IMOD", 30)) << tail_of(read_text(run.log()));
    std::string text = read_text(run.log());
    EXPECT_EQ(count_of(text, "Test of Math module"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "f is -2.500000, F_FLOOR(f) is -3.000000"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "f is -2.500000, (INT32)f is -2"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "f is -2.250000, FMOD(f,1) 0.750000"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "i is -4, i is -1, IMOD(i,3) is 2"), 1) << tail_of(text);

    // Wux > Dev > Turbulence > Test: the histogram of classic noise; then
    // Normalize: its range search prints the new bounds.
    ASSERT_TRUE(open_main_menu(program, display)) << tail_of(read_text(run.log()));
    keys(display, to_wux);
    keys(display, {"Down", "Down", "Down", "Right", "Down", "Right", "Down", "Down", "Return"});
    sleep_ms(500);
    ASSERT_TRUE(open_main_menu(program, display)) << tail_of(read_text(run.log()));
    keys(display, to_wux);
    keys(display, {"Down", "Down", "Down", "Right", "Down", "Right", "Down", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(log_shows(program, run.log(), "max = ", 60)) << tail_of(read_text(run.log()));
    text = read_text(run.log());
    EXPECT_GE(count_of(text, "max = "), 1) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(program, display, 60)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(run.log()));
}

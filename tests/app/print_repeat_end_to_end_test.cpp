// The print layer's repeat rule in the running program: the shipped demo
// show started and quit by SIGTERM prints no line (numbers masked) more than
// a few times, and a line printed every frame (a bad module class in the
// demo's scene layer, or a class it cannot hold) is printed once, then
// counted in lines that name it; an error box
// whose line is counted, not printed, shows its own message.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The demo's scene layer switched to the module class of that label.
void set_scene_class(const start_copy& folder, const std::string& label)
{
    const std::string layer = folder.user() + "/demo/scene/fx_a.layer";
    std::string text = read_text(layer);
    const std::string from = "bdd = \"Teapot\" ;";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), "bdd = \"" + label + "\" ;");
    write_text(layer, text);
}

// Runs the program on the folder until `ready` holds of its log (60 s at
// most), then SIGTERM; the log at the end, after a quit with status 0.
std::string run_until(const start_copy& folder, const xvfb_server& server,
                      const std::function<bool(const std::string&)>& ready)
{
    child_process program({binary()}, folder.start(), folder.log(), server.name());
    EXPECT_TRUE(program.started());
    EXPECT_TRUE(wait_until(program, 60, [&] { return ready(read_text(folder.log())); }))
        << tail_of(read_text(folder.log()));
    EXPECT_TRUE(program.signal(SIGTERM)) << tail_of(read_text(folder.log()));
    EXPECT_TRUE(program.wait(30)) << tail_of(read_text(folder.log()));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(folder.log()));
    return read_text(folder.log());
}

}  // namespace

// A default start of the demo, some seconds of frames, SIGTERM: no line,
// numbers masked, comes more than a few times (the start's, the frames' and
// the quit's lines alike); an object's header and its message are one line,
// the object's number kept. No error line comes, and no registry but the
// classes' properties is left full at the program's end.
TEST(PrintRepeatEndToEnd, TheDemoStartAndQuitPrintNothingThatRepeats)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const auto t0 = std::chrono::steady_clock::now();
    const std::string text = run_until(folder, server, [&](const std::string& log) {
        return log.find("first frame swapped") != std::string::npos &&
               std::chrono::steady_clock::now() - t0 > std::chrono::seconds(5);
    });
    EXPECT_NE(text.find("SIGTERM received: the program quits without saving"), std::string::npos) << tail_of(text);
    // The start's three phases say "done" each; a flood would say its line
    // every frame.
    for (const auto& [line, times] : masked_lines(text))
        EXPECT_LE(times, 4) << line;
    // Nothing alarming in normal use: no error line, and no registry left
    // full at its end but the classes' properties, which end with their
    // class.
    EXPECT_EQ(unexpected_error_lines(text), "") << tail_of(text);
    EXPECT_EQ(count_of(text, "Cleaning non empty _pool"),
              count_of(text, "c_registry<char const *>::dealloc() Cleaning non empty _pool"))
        << tail_of(text);
}

// A line every frame from a module class's defaults, in the demo's scene
// layer: printed once in full, then counted by lines naming it (their
// counts adding up to the frames); so does a layer whose class it cannot
// hold, naming the layer and the class.
TEST(PrintRepeatEndToEnd, ALinePrintedEveryFrameIsPrintedOnceThenCountedNamingIt)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    struct row {
        const char* label;  // the scene layer's class
        const char* line;   // what its module prints every frame
        bool counted;       // counted after its line (else said once, no count)
    };
    const row rows[] = {
        {"Array", "!!! ERR-> c_bdd_multiple::draw_single() called\n", true},
        // Its source is the group's current module, the empty one at the
        // group's start, which has no points to give.
        {"Point Network 2003", "!!! ERR-> method c_bdd::get_point_nb() not implemented\n", true},
        {"No Such Class", "c_bdd::update() call with bdd_empty (layer \"scene/fx_a.layer\", class bdd_empty)\n", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        start_copy folder(shipped_show::kept);
        ASSERT_TRUE(folder.ok());
        set_scene_class(folder, r.label);
        const auto t0 = std::chrono::steady_clock::now();
        const std::string text = run_until(folder, server, [&](const std::string& log) {
            if (r.counted)
                return said_times(log, r.line) >= 30;
            return log.find(r.line) != std::string::npos &&
                   std::chrono::steady_clock::now() - t0 > std::chrono::seconds(8);
        });
        const std::string bare = std::string(r.line).substr(0, std::string(r.line).find('\n'));
        if (r.counted) {
            EXPECT_EQ(count_of(text, r.line), 1) << tail_of(text);
            const int counts = count_of(text, bare + " (repeated ");
            EXPECT_GE(counts, 1) << tail_of(text);
            EXPECT_LE(counts, 4) << tail_of(text);
            EXPECT_GE(said_times(text, r.line), 30) << tail_of(text);
        } else {
            EXPECT_EQ(count_of(text, r.line), 1) << tail_of(text);
            EXPECT_EQ(count_of(text, "call with bdd_empty (layer \"scene/fx_a.layer\", class bdd_empty)"), 1)
                << tail_of(text);
            EXPECT_EQ(count_of(text, "call with bdd_empty (repeated"), 0) << tail_of(text);
        }
    }
}

// A layer file whose text never closes (`bdd = "Teapot ;`) raises error
// boxes whose message can repeat the line printed just before it, which the
// repeat rule then only counts: every box shows its own message, the
// printed line, never "Empty message" or an older line.
TEST(PrintRepeatEndToEnd, AnErrorBoxWhoseLineRepeatsShowsItsOwnMessage)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const std::string layer = folder.user() + "/demo/scene/fx_a.layer";
    std::string text = read_text(layer);
    const std::string from = "bdd = \"Teapot\" ;";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), "bdd = \"Teapot ;");
    write_text(layer, text);
    const std::string log = run_until(folder, server, [](const std::string& now) {
        return now.find("first frame swapped") != std::string::npos;
    });
    // The reader's error for the row, then its end-of-file error twice: a
    // load is one report, so both are printed (and boxed) as they come.
    EXPECT_EQ(count_of(log, "[box] Error: !!! ERR-> File scene/fx_a.layer\nparsing param bdd, Error -1\n"), 1)
        << tail_of(log);
    EXPECT_EQ(count_of(log, "!!! ERR-> File scene/fx_a.layer\nunexpected end of file.\n"), 4) << tail_of(log);
    EXPECT_EQ(count_of(log, "[box] Error: !!! ERR-> File scene/fx_a.layer\nunexpected end of file.\n"), 2)
        << tail_of(log);
    EXPECT_EQ(count_of(log, "[box] Error: \n"), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "Empty message"), 0) << tail_of(log);
}

// A start says the GL context report whole: its frame line before and
// after the context, and the granularity line after the point sizes and
// again after the line widths, each printed where it belongs, not counted.
TEST(PrintRepeatEndToEnd, TheGlContextReportIsSaidWholeAtAStart)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const std::string text = run_until(folder, server, [](const std::string& log) {
        return log.find("first frame swapped") != std::string::npos;
    });
    const std::string frame = "################## Open GL Context ##################";
    EXPECT_EQ(lines_said_in_full(text, frame), 2) << tail_of(text);
    EXPECT_EQ(count_of(text, frame + " (repeated"), 0) << tail_of(text);
    const size_t first = text.find(frame);
    ASSERT_NE(first, std::string::npos) << tail_of(text);
    const size_t second = text.find(frame, first + frame.size());
    ASSERT_NE(second, std::string::npos) << tail_of(text);
    EXPECT_NE(text.substr(first, second - first).find("Renderer : "), std::string::npos) << "the context between";
    // Point size range, its granularity; the line ranges, their granularity.
    const size_t point = text.find("Point size range: ");
    const size_t smooth = text.find("Line Smooth size range: ");
    ASSERT_NE(point, std::string::npos) << tail_of(text);
    ASSERT_NE(smooth, std::string::npos) << tail_of(text);
    auto next_line = [&text](size_t at) {
        const size_t begin = text.find('\n', at) + 1;
        return text.substr(begin, text.find('\n', begin) - begin);
    };
    EXPECT_NE(next_line(point).find("\tGranularity : "), std::string::npos) << next_line(point);
    EXPECT_NE(next_line(smooth).find("\tGranularity : "), std::string::npos) << next_line(smooth);
    EXPECT_EQ(count_of(text, "Granularity : "), 2) << tail_of(text);
}

// A user's script whose one line makes two different binding errors, every
// frame, and which then fails every frame: both errors of the line are
// said (neither counted under the other); the runtime error is said once,
// and its count lines begin with the message and script line they count,
// with the report's own prefix.
TEST(PrintRepeatEndToEnd, TwoScriptErrorsOfOneLineAreBothSaidAndACountLineBeginsWithItsMessage)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local a = param.is_ref(\"x\") local b = param.is_ref(5)\n"
        "qvk.print({}) qvk.print(function() end)\n"
        "if e2e.n == 240 then qvk.print(\"E2E errors done\") qvk.os.quit(false, false, false, false) end\n"
        "if e2e.n > 30 then error(\"every frame\") end\n");
    child_process program({binary()}, folder.start(), folder.log(), server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(wait_until(program, 120, [&] { return !program.running(); })) << tail_of(read_text(folder.log()));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(folder.log());
    ASSERT_EQ(count_of(text, "E2E errors done"), 1) << tail_of(text);
    for (const char* said : {"param ref should be a number", "5 is not a param ref",
                             "qvk.print() don't know how to print Table type",
                             "qvk.print() don't know how to print Function type"}) {
        EXPECT_EQ(lines_said_in_full(text, said), 1) << said << tail_of(text);
        EXPECT_GE(count_of(text, std::string(said) + " (repeated "), 1) << said << tail_of(text);
    }
    EXPECT_EQ(lines_said_in_full(text, "every frame"), 1) << tail_of(text);
    const std::regex counted("\n(# LUA [ |-] )[^\n]*e2e\\.lua\"?:6: every frame : ERROR [^\n]*runtime error \\(repeated [0-9]+ times\\)\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, counted)) << tail_of(text);
    // The report said in full under the same prefix.
    EXPECT_NE(text.find("\n" + m[1].str() + "ERROR "), std::string::npos) << m[1].str() << tail_of(text);
}

namespace {

// The repeats the count lines of a message tell ("<message> (repeated N
// times)"), over every count line.
int repeats_told(const std::string& text, const std::string& message)
{
    const std::string counted = message + " (repeated ";
    int n = 0;
    for (size_t at = text.find(counted); at != std::string::npos; at = text.find(counted, at + counted.size()))
        n += std::atoi(text.c_str() + at + counted.size());
    return n;
}

}  // namespace

// A script error said for twenty frames, then no more, while the show goes
// on: its count comes on the print layer's pace (a second after it), not
// at the next error of its kind, which never comes; a burst of another
// error in the frames before the script quits is counted at the quit.
TEST(PrintRepeatEndToEnd, TheCountOfABurstThatStopsIsToldOnThePaceAndAtQuit)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const std::string trigger = folder.start() + "/quit_now";
    folder.set_script(
        "e2e = e2e or { n = 0, quit_at = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "if e2e.n <= 20 then local a = param.is_ref(5) end\n"
        "local f = e2e.quit_at == 0 and io.open(\"" + trigger + "\", \"r\")\n"
        "if f then f:close() e2e.quit_at = e2e.n + 10 end\n"
        "if e2e.quit_at > 0 and e2e.n > e2e.quit_at - 10 then local b = param.is_ref(\"x\") end\n"
        "if e2e.n == e2e.quit_at then qvk.print(\"E2E quits\") qvk.os.quit(false, false, false, false) end\n");
    child_process program({binary()}, folder.start(), folder.log(), server.name());
    ASSERT_TRUE(program.started());
    const std::string first = "5 is not a param ref";
    EXPECT_TRUE(wait_until(program, 60, [&] { return repeats_told(read_text(folder.log()), first) >= 19; }))
        << tail_of(read_text(folder.log()));
    EXPECT_TRUE(program.running()) << tail_of(read_text(folder.log()));
    // The second burst, then the quit.
    write_text(trigger, "");
    ASSERT_TRUE(wait_until(program, 60, [&] { return !program.running(); })) << tail_of(read_text(folder.log()));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(folder.log());
    ASSERT_EQ(count_of(text, "E2E quits"), 1) << tail_of(text);
    EXPECT_EQ(lines_said_in_full(text, first), 1) << tail_of(text);
    EXPECT_EQ(repeats_told(text, first), 19) << tail_of(text);
    const std::string second = "param ref should be a number";
    EXPECT_EQ(lines_said_in_full(text, second), 1) << tail_of(text);
    EXPECT_EQ(repeats_told(text, second), 9) << tail_of(text);
}

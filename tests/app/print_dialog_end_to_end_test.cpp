// The print master's dialog triggers in the real program, set by its file in
// the user folder: with boxes answered by themselves the dialog says its
// line and answers Ok, and with no printer on the machine the default
// printer's path says it found none; with boxes shown the print dialog's
// window comes up on the display, a click on its Cancel prints nothing, and
// a quit signal closes it.
// The print service is kept to an address where none answers, so that the
// machine's own printers stay out of it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The print master's file with one trigger set: read at the start, acted
// on at the first frame's end.
void write_print_master(const std::string& user, const std::string& trigger)
{
    write_text(user + "/default.print_master", "print_master ( Version 0 )\n\t{\n\t" + trigger + " = ON ;\n\t}\n");
}

// The program's environment with the print service out of reach, and boxes
// answered by themselves or shown.
std::vector<std::string> printing_environment(const std::string& display, const std::string& folder, bool scripted)
{
    const std::vector<std::string> add = {"CUPS_SERVER=" + folder + "/no_print_service.sock",
                                          scripted ? "QVK_BOX=auto" : "QVK_BOX=shown"};
    return environment_edited(program_environment(display), {"CUPS_SERVER", "QVK_BOX"}, add);
}

}  // namespace

// Boxes answered by themselves: each trigger's dialog says its line, then
// the default printer's path is taken and finds none; nothing is sent.
TEST(PrintDialogEndToEnd, ScriptedDialogGoesOnWithTheDefaultPrinter)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    struct row {
        const char* trigger;
        const char* line;
    };
    const row rows[] = {
        {"dialog_then_print_trig", "[box] Print: no printer\n"},
        {"setup_then_print_trig", "[box] Print Setup: no printer\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.trigger);
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        write_print_master(folder.user(), r.trigger);
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, printing_environment(display, folder.path(), true));
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
        ASSERT_TRUE(log_shows(quorvel, log, "img_print() : No Default Printer Found", 30)) << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_EQ(said_times(text, r.line), 1) << tail_of(text);
        EXPECT_LT(text.find(r.line), text.find("img_print() : No Default Printer Found")) << tail_of(text);
        EXPECT_EQ(count_of(text, "Image Sent to Printer"), 0) << tail_of(text);
        EXPECT_EQ(window_titled_id(display, "Print"), "") << "a scripted dialog shows no window";
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
        EXPECT_EQ(count_of(read_text(log), "No Default Printer Found"), 1) << "one print for one trigger";
    }
}

// Boxes shown: the print dialog's window appears. Cancel closes it with
// nothing printed and no printer looked for; Ok, with no printer to offer,
// goes on as the default printer does and finds none. The program goes on.
TEST(PrintDialogEndToEnd, TheWindowsButtons)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    struct row {
        const char* button;
        const char* x;  // the button's middle in the window; the bottom row is 168..192
        int no_default_lines;
    };
    const row rows[] = {{"Cancel", "310", 0}, {"Ok", "220", 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.button);
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        write_print_master(folder.user(), "dialog_then_print_trig");
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, printing_environment(display, folder.path(), false));
        ASSERT_TRUE(quorvel.started());
        std::string id;
        ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !(id = window_titled_id(display, "Print")).empty(); }, 100))
            << tail_of(read_text(log));
        EXPECT_EQ(count_of(read_text(log), "[box] Print"), 0) << "the window, not the scripted line";
        ASSERT_EQ(xdotool(display, {"mousemove", "--window", id, r.x, "180"}), 0);
        ASSERT_EQ(xdotool(display, {"click", "1"}), 0);
        ASSERT_TRUE(wait_until(quorvel, 20, [&] { return window_titled_id(display, "Print").empty(); }))
            << tail_of(read_text(log));
        // The frames go on after the dialog: the program's window answers the quit.
        ASSERT_TRUE(window_seen(quorvel, display, 30)) << tail_of(read_text(log));
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_EQ(count_of(text, "Image Sent to Printer"), 0) << tail_of(text);
        EXPECT_EQ(count_of(text, "img_print() : No Default Printer Found"), r.no_default_lines) << tail_of(text);
        EXPECT_EQ(count_of(text, "[box] Print"), 0) << tail_of(text);
    }
}

// A quit signal while the print window is up closes it as Cancel does: the
// quit path runs to its end within the quit's bound, nothing printed.
TEST(PrintDialogEndToEnd, AQuitSignalClosesThePrintWindow)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    write_print_master(folder.user(), "setup_then_print_trig");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, printing_environment(display, folder.path(), false));
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !window_titled_id(display, "Print Setup").empty(); }, 100))
        << tail_of(read_text(log));
    const auto t0 = clock_type::now();
    ASSERT_TRUE(quorvel.signal(SIGTERM));
    // Well before the signal thread's own 10 s limit for a view loop that
    // does not come back.
    ASSERT_TRUE(quorvel.wait(8)) << "still running with the print window up\n" << tail_of(read_text(log));
    EXPECT_LT(seconds_since(t0), 8.0);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "quorvel_main() SIGTERM received: the program quits without saving"), 1)
        << tail_of(text);
    EXPECT_EQ(count_of(text, "the program ends at once"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "No Default Printer Found"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Image Sent to Printer"), 0) << tail_of(text);
}

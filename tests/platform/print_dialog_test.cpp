// The print and print-setup dialogs over a stand-in print service: the
// choices they offer and keep, the page a choice gives, the answer given by
// script, the job file a page becomes, and the window driven by clicks on
// an X server of the test's own.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/printer_stand_in.h"
#include "common/x_window_titled.h"
#include "common/xvfb_server.h"
#include "platform/box.h"
#include "platform/print_dialog.h"
#include "platform/printer.h"

namespace {

printer_paper paper(const std::string& name, const std::string& label, INT32 width, INT32 length)
{
    return printer_stand_in_paper(name, label, width, length);
}

// The script's answers: what it was asked, and Cancel when told so.
struct script_record {
    std::string title;
    std::string text;
    int default_answer = 0;
    int calls = 0;
};
script_record g_script;
std::atomic<int> g_script_answer{0};  // 0: the default answer

int script_hook(const char* title, const char* text, int default_answer)
{
    g_script.title = title;
    g_script.text = text;
    g_script.default_answer = default_answer;
    g_script.calls++;
    return g_script_answer != 0 ? g_script_answer.load() : default_answer;
}

class PrintDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.reset();
        service = std::make_unique<printer_stand_in_scope>();
        g_script = {};
        g_script_answer = 0;
        system_box_set_script_hook(script_hook);
    }
    void TearDown() override
    {
        system_box_set_script_hook(nullptr);
        service.reset();
    }
    std::unique_ptr<printer_stand_in_scope> service;
};

}  // namespace

// The printer selected first: the service's default one, else the first;
// none when the service lists none.
TEST_F(PrintDialog, TheDefaultPrinterIsSelectedFirst)
{
    struct row {
        std::vector<printer_destination> dests;
        INT32 selected;
        const char* summary;
    };
    const row rows[] = {
        {{{"office", false}, {"studio", true}, {"plotter", false}}, 1, "printer studio, 1 copy"},
        {{{"office", false}, {"plotter", false}}, 0, "printer office, 1 copy"},
        {{{"office", false}, {"plotter", true}}, 1, "printer plotter, 1 copy"},
        {{}, -1, "no printer"},
    };
    for (const row& r : rows) {
        const print_dialog_choices choices(print_dialog_form::print, r.dests);
        EXPECT_EQ(choices.printer(), r.selected) << r.summary;
        EXPECT_EQ(choices.summary(), r.summary);
        printer_target target;
        EXPECT_EQ(choices.target(target), r.selected >= 0) << r.summary;
        if (r.selected >= 0) {
            EXPECT_EQ(target.name, r.dests[static_cast<size_t>(r.selected)].name);
        }
    }
}

// The copies field keeps digits only, three at most; no number is one copy.
TEST_F(PrintDialog, CopiesField)
{
    struct row {
        const char* typed;
        const char* kept;
        INT32 copies;
    };
    const row rows[] = {{"3", "3", 3}, {"12x", "12", 12}, {"", "", 1}, {"0", "0", 1},
                        {"12345", "123", 123}, {"-2", "2", 2}, {"a", "", 1}};
    print_dialog_choices choices(print_dialog_form::print, printer_stand_in().dests);
    for (const row& r : rows) {
        choices.set_copies_text(r.typed);
        EXPECT_EQ(choices.copies_text(), r.kept) << "typed " << r.typed;
        EXPECT_EQ(choices.copies(), r.copies) << "typed " << r.typed;
        printer_target target;
        ASSERT_TRUE(choices.target(target));
        EXPECT_EQ(target.copies, r.copies) << "typed " << r.typed;
    }
}

// The setup form offers the chosen printer's papers with its own selected,
// A4 and Letter when it tells none; a paper chosen stays when the next
// printer has it too.
TEST_F(PrintDialog, SetupPapersFollowThePrinter)
{
    print_dialog_choices choices(print_dialog_form::setup, printer_stand_in().dests);
    ASSERT_EQ(choices.printer(), 1);
    ASSERT_EQ(choices.papers().size(), 2u);
    EXPECT_EQ(choices.papers()[0].label, "A5");
    EXPECT_EQ(choices.paper(), 1) << "the studio's own paper, A4";
    EXPECT_EQ(choices.summary(), "printer studio, paper A4, portrait");

    struct step {
        INT32 printer;  // -1: keep
        INT32 paper;    // -1: keep
        const char* labels;
        const char* summary;
    };
    const step steps[] = {
        {0, -1, "A4 Letter", "printer office, paper A4, portrait"},  // A4 kept
        {-1, 1, "A4 Letter", "printer office, paper Letter, portrait"},
        {2, -1, "A4 Letter", "printer plotter, paper Letter, portrait"},  // tells nothing: A4 and Letter
        {1, -1, "A5 A4", "printer studio, paper A4, portrait"},  // no Letter there: its own
        {-1, 0, "A5 A4", "printer studio, paper A5, portrait"},
        {7, 9, "A5 A4", "printer studio, paper A5, portrait"},  // out of range: unchanged
    };
    for (const step& s : steps) {
        if (s.printer >= 0)
            choices.choose_printer(s.printer);
        if (s.paper >= 0)
            choices.choose_paper(s.paper);
        std::string labels;
        for (const printer_paper& p : choices.papers())
            labels += (labels.empty() ? "" : " ") + p.label;
        EXPECT_EQ(labels, s.labels) << s.summary;
        EXPECT_EQ(choices.summary(), s.summary);
    }
    choices.set_landscape(true);
    EXPECT_EQ(choices.summary(), "printer studio, paper A5, landscape");
}

// The page a choice gives: the paper less its margins at the printer's
// resolution, turned for landscape; the print form keeps the printer's own
// paper upright; A4 at the usual resolution when the printer tells nothing.
TEST_F(PrintDialog, TheTargetIsTheChosenPrintersPage)
{
    struct row {
        print_dialog_form form;
        INT32 printer;
        INT32 paper;  // -1: the one selected
        bool landscape;
        printer_target want;
    };
    auto t = [](const char* name, const char* media, bool landscape, INT32 dpi, INT32 sw, INT32 sh, INT32 l,
                INT32 top, INT32 pw, INT32 ph) {
        printer_target r;
        r.name = name;
        r.media = media;
        r.landscape = landscape;
        r.dpi = dpi;
        r.sheet_width = sw;
        r.sheet_height = sh;
        r.left = l;
        r.top = top;
        r.page_width = pw;
        r.page_height = ph;
        return r;
    };
    constexpr print_dialog_form P = print_dialog_form::print;
    constexpr print_dialog_form S = print_dialog_form::setup;
    const row rows[] = {
        // Letter at 300 dpi: 2550 x 3300, margins 5 mm = 59 pixels.
        {P, 0, -1, false, t("office", "na_letter_8.5x11in", false, 300, 2550, 3300, 59, 59, 2431, 3181)},
        {S, 0, 0, false, t("office", "iso_a4_210x297mm", false, 300, 2480, 3507, 59, 59, 2362, 3389)},
        {S, 0, 0, true, t("office", "iso_a4_210x297mm", true, 300, 3507, 2480, 59, 59, 3389, 2362)},
        // A5 without margins at 1200 dpi.
        {S, 1, 0, true, t("studio", "iso_a5_148x210mm", true, 1200, 9921, 6992, 0, 0, 9921, 6992)},
        // The plotter tells nothing: A4 at 600 dpi, the printer's own paper.
        {P, 2, -1, false, t("plotter", "", false, 600, 4960, 7015, 0, 0, 4960, 7015)},
        {S, 2, 1, false, t("plotter", "na_letter_8.5x11in", false, 600, 5100, 6600, 0, 0, 5100, 6600)},
    };
    for (const row& r : rows) {
        print_dialog_choices choices(r.form, printer_stand_in().dests);
        choices.choose_printer(r.printer);
        if (r.paper >= 0)
            choices.choose_paper(r.paper);
        choices.set_landscape(r.landscape);
        printer_target got;
        ASSERT_TRUE(choices.target(got));
        const std::string what = r.want.name + " " + r.want.media + (r.landscape ? " landscape" : "");
        EXPECT_EQ(got.name, r.want.name) << what;
        EXPECT_EQ(got.media, r.want.media) << what;
        EXPECT_EQ(got.landscape, r.want.landscape) << what;
        EXPECT_EQ(got.dpi, r.want.dpi) << what;
        EXPECT_EQ(got.sheet_width, r.want.sheet_width) << what;
        EXPECT_EQ(got.sheet_height, r.want.sheet_height) << what;
        EXPECT_EQ(got.left, r.want.left) << what;
        EXPECT_EQ(got.top, r.want.top) << what;
        EXPECT_EQ(got.page_width, r.want.page_width) << what;
        EXPECT_EQ(got.page_height, r.want.page_height) << what;
    }
}

// A landscape page takes the sheet's margins turned: its left is the
// sheet's bottom, its top the sheet's left.
TEST_F(PrintDialog, LandscapeTurnsTheMargins)
{
    printer_paper p = paper("custom", "Custom", 10160, 20320);  // 4 x 8 inches
    p.left = 254;     // 0.1 inch
    p.bottom = 508;   // 0.2
    p.right = 762;    // 0.3
    p.top = 1016;     // 0.4
    const printer_target up = printer_target_make("x", p, 100, false, 1);
    EXPECT_EQ(up.sheet_width, 400);
    EXPECT_EQ(up.sheet_height, 800);
    EXPECT_EQ(up.left, 10);
    EXPECT_EQ(up.top, 40);
    EXPECT_EQ(up.page_width, 400 - 10 - 30);
    EXPECT_EQ(up.page_height, 800 - 40 - 20);
    const printer_target turned = printer_target_make("x", p, 100, true, 1);
    EXPECT_EQ(turned.sheet_width, 800);
    EXPECT_EQ(turned.sheet_height, 400);
    EXPECT_EQ(turned.left, 20);
    EXPECT_EQ(turned.top, 10);
    EXPECT_EQ(turned.page_width, 800 - 20 - 40);
    EXPECT_EQ(turned.page_height, 400 - 10 - 30);
    // A paper whose margins leave nothing is A4, asked of no printer by name.
    p.left = p.right = 6000;
    const printer_target none = printer_target_make("x", p, 0, false, 0);
    EXPECT_EQ(none.media, "");
    EXPECT_EQ(none.dpi, PRINTER_DPI);
    EXPECT_EQ(none.copies, 1);
    EXPECT_EQ(none.page_width, 4960);
}

// Answered by script (QVK_BOX=auto, as every test runs): the dialog's one
// line, then Ok with the default printer, Cancel when the script says so,
// and Ok with no printer when the service lists none.
TEST_F(PrintDialog, ScriptedAnswers)
{
    ASSERT_TRUE(system_box_scripted());
    constexpr print_dialog_form P = print_dialog_form::print;
    constexpr print_dialog_form S = print_dialog_form::setup;
    struct row {
        print_dialog_form form;
        bool listed;
        int answer;
        print_dialog_answer want;
        const char* title;
        const char* text;
    };
    const row rows[] = {
        {P, true, 0, print_dialog_answer::ok, "Print", "printer studio, 1 copy"},
        {S, true, 0, print_dialog_answer::ok, "Print Setup", "printer studio, paper A4, portrait"},
        {P, true, BOX_RESULT_CANCEL, print_dialog_answer::cancel, "Print", "printer studio, 1 copy"},
        {S, true, BOX_RESULT_CANCEL, print_dialog_answer::cancel, "Print Setup", "printer studio, paper A4, portrait"},
        {P, false, 0, print_dialog_answer::no_printer, "Print", "no printer"},
        {P, false, BOX_RESULT_CANCEL, print_dialog_answer::cancel, "Print", "no printer"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.title) + ": " + r.text + " answer " + std::to_string(r.answer));
        if (!r.listed)
            printer_stand_in().dests.clear();
        g_script = {};
        g_script_answer = r.answer;
        printer_target target;
        EXPECT_EQ(print_dialog_run(r.form, target), r.want);
        EXPECT_EQ(g_script.calls, 1);
        EXPECT_EQ(g_script.title, r.title);
        EXPECT_EQ(g_script.text, r.text);
        EXPECT_EQ(g_script.default_answer, BOX_RESULT_OK);
        if (r.want == print_dialog_answer::ok) {
            EXPECT_EQ(target.name, "studio");
            EXPECT_EQ(target.dpi, 1200);
        }
        EXPECT_TRUE(printer_stand_in().jobs.empty()) << "a dialog sends nothing";
        service.reset();
        service = std::make_unique<printer_stand_in_scope>();
    }
}

// The default printer without a dialog: its own paper and resolution; none
// when no destination is the default.
TEST_F(PrintDialog, DefaultPrinterPage)
{
    printer_target target;
    ASSERT_TRUE(printer_default(target));
    EXPECT_EQ(target.name, "studio");
    EXPECT_EQ(target.media, "iso_a4_210x297mm");
    EXPECT_EQ(target.dpi, 1200);
    EXPECT_EQ(target.page_width, 9448);
    printer_stand_in().dests = {{"office", false}};
    EXPECT_FALSE(printer_default(target));
    printer_stand_in().dests.clear();
    EXPECT_FALSE(printer_default(target));
}

// The job file of a page: the sheet upright in points, the picture's
// rectangle moved by the printable area's corner, turned for landscape;
// the copies and paper go with the target.
TEST_F(PrintDialog, PageJobFile)
{
    printer_paper p = paper("custom", "Custom", 25400, 50800);  // 10 x 20 inches
    p.left = 2540;   // 1 inch
    p.top = 5080;    // 2 inches
    struct row {
        bool landscape;
        const char* has[3];
        const char* has_not;
    };
    const row rows[] = {
        // 72 dpi: pixels are points. The rectangle (10, 20, 100, 50) of
        // the page: x 72 + 10, y from the bottom 1440 - (144 + 20) - 50.
        {false, {"%%BoundingBox: 0 0 720 1440", "82.000 1226.000 translate", "100.000 50.000 scale"}, "rotate"},
        // Turned: the page is 1440 wide, 720 high; its left margin is the
        // sheet's bottom (none), its top the sheet's left (1 inch).
        {true, {"%%BoundingBox: 0 0 720 1440", "720.000 0 translate\n90 rotate", "10.000 578.000 translate"},
         "Portrait"},
    };
    const UINT8 bits[8] = {1, 2, 3, 4, 5, 6, 0, 0};  // two pixels, one row padded to 8
    for (const row& r : rows) {
        printer_stand_in().jobs.clear();
        printer_stand_in().job_texts.clear();
        const printer_target target = printer_target_make("studio", p, 72, r.landscape, 4);
        ASSERT_TRUE(printer_send_page(target, "Quorvel", bits, 2, 1, 10, 20, 100, 50));
        ASSERT_EQ(printer_stand_in().jobs.size(), 1u);
        EXPECT_EQ(printer_stand_in().jobs[0].name, "studio");
        EXPECT_EQ(printer_stand_in().jobs[0].copies, 4);
        EXPECT_EQ(printer_stand_in().jobs[0].media, "custom");
        const std::string& text = printer_stand_in().job_texts[0];
        for (const char* want : r.has)
            EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
        EXPECT_EQ(text.find(r.has_not), std::string::npos) << r.has_not << "\n" << text;
        // Red, green, blue from the bitmap's blue, green, red bytes.
        EXPECT_NE(text.find("030201060504"), std::string::npos) << text;
    }
    // No sheet, no job.
    printer_target empty;
    EXPECT_FALSE(printer_send_page(empty, "Quorvel", bits, 2, 1, 0, 0, 1, 1));
    EXPECT_EQ(printer_stand_in().jobs.size(), 1u);
}

namespace {

void click(Display* d, Window w, int x, int y)
{
    for (const int type : {ButtonPress, ButtonRelease}) {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.display = d;
        ev.xbutton.window = w;
        ev.xbutton.root = DefaultRootWindow(d);
        ev.xbutton.x = x;
        ev.xbutton.y = y;
        ev.xbutton.button = Button1;
        ev.xbutton.same_screen = True;
        XSendEvent(d, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &ev);
    }
    XFlush(d);
}

}  // namespace

// The window: clicks on a line of the printer list and on Ok or Cancel
// give the printer clicked, or Cancel; nothing is asked of the script.
TEST_F(PrintDialog, WindowClicks)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const qvk_e2e::env_hold display("DISPLAY", server.name());
    const qvk_e2e::env_hold boxes("QVK_BOX", "");
    Display* d = XOpenDisplay(server.name().c_str());
    ASSERT_NE(d, nullptr);

    struct row {
        print_dialog_form form;
        const char* title;
        int line;       // the printer list's line clicked, -1 none
        int button_y;   // Ok and Cancel's row
        int button_x;   // the button clicked
        print_dialog_answer want;
        const char* printer;
    };
    // The list's lines are 15 pixels from y 28; Ok at x 180, Cancel at 270.
    const row rows[] = {
        {print_dialog_form::print, "Print", 2, 168, 220, print_dialog_answer::ok, "plotter"},
        {print_dialog_form::print, "Print", -1, 168, 220, print_dialog_answer::ok, "studio"},
        {print_dialog_form::print, "Print", 0, 168, 310, print_dialog_answer::cancel, ""},
        {print_dialog_form::setup, "Print Setup", 0, 318, 220, print_dialog_answer::ok, "office"},
        {print_dialog_form::setup, "Print Setup", -1, 318, 310, print_dialog_answer::cancel, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.title) + " line " + std::to_string(r.line));
        std::atomic<bool> ended{false};
        print_dialog_answer answer = print_dialog_answer::no_printer;
        printer_target target;
        std::thread runner([&] {
            answer = print_dialog_run(r.form, target);
            ended = true;
        });
        Window w = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((w = x_window_titled(d, r.title)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(w, 0u);
        XWindowAttributes at{};
        ASSERT_TRUE(XGetWindowAttributes(d, w, &at));
        EXPECT_EQ(at.width, 360);
        if (r.line >= 0)
            click(d, w, 40, 28 + r.line * 15 + 7);
        // The click on the line is taken before the button's (one connection, in order).
        click(d, w, r.button_x, r.button_y + 12);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ended && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A click that missed: the window goes, which the dialog takes as Cancel.
        if (!ended) {
            XDestroyWindow(d, w);
            XFlush(d);
        }
        runner.join();
        EXPECT_EQ(answer, r.want);
        if (r.want == print_dialog_answer::ok) {
            EXPECT_EQ(target.name, r.printer);
        }
        EXPECT_EQ(g_script.calls, 0);
    }
    XCloseDisplay(d);
}

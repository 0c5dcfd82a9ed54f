// Printing an image through the print dialogs over a stand-in print
// service: the page goes to the printer the dialog gave, at that printer's
// page; a cancelled dialog sends nothing; a dialog that offers no printer
// goes on as the default printer does.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "base/print_probe.h"
#include "common/printer_stand_in.h"
#include "image/img_2d.h"
#include "image/img_print.h"
#include "platform/box.h"

namespace {

// The dialogs' scripted answers: Cancel when asked for, the default else;
// how many were asked.
std::atomic<bool> g_cancel{false};
std::atomic<int> g_asked{0};

int answer_hook(const char*, const char*, int default_answer)
{
    g_asked++;
    return g_cancel ? BOX_RESULT_CANCEL : default_answer;
}

class ImagePrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        c_img_2d::c_init();
        g_cancel = false;
        g_asked = 0;
        system_box_set_script_hook(answer_hook);
    }
    void TearDown() override { system_box_set_script_hook(nullptr); }
};

}  // namespace

TEST_F(ImagePrint, DialogModes)
{
    ASSERT_TRUE(system_box_scripted());
    struct row {
        INT32 mode;
        bool cancel;
        bool listed;        // the service lists its destinations
        bool default_kept;  // one of them is the default
        INT32 result;
        int asked;          // dialogs answered
        const char* printer;  // the job's printer, empty for no job
        bool no_default_line;
    };
    const row rows[] = {
        {0, false, true, true, 0, 0, "studio", false},
        {1, false, true, true, 0, 1, "studio", false},
        {2, false, true, true, 0, 1, "studio", false},
        // Cancelled: -1 at once, nothing sent, no printer looked for.
        {1, true, true, true, -1, 1, "", false},
        {2, true, true, true, -1, 1, "", false},
        // No default: the dialog offers the first printer; mode 0 has none.
        {1, false, true, false, 0, 1, "office", false},
        {0, false, true, false, -1, 0, "", true},
        // No printer at all: the dialog's Ok gives none, then the default
        // printer's path.
        {1, false, false, false, -1, 1, "", true},
        {2, false, false, false, -1, 1, "", true},
        {1, true, false, false, -1, 1, "", false},
    };
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(100, 50, qvk::RGBA_INT8, "test"), 0);
    for (const row& r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode) + (r.cancel ? " cancelled" : "") +
                     (r.listed ? "" : " no printer") + (r.default_kept ? "" : " no default"));
        const printer_stand_in_scope service;
        if (!r.listed)
            printer_stand_in().dests.clear();
        if (!r.default_kept)
            for (printer_destination& d : printer_stand_in().dests)
                d.is_default = false;
        g_cancel = r.cancel;
        g_asked = 0;
        print_probe probe;
        EXPECT_EQ(img_print(&image, r.mode, 1, 1, 0, 0), r.result);
        EXPECT_EQ(g_asked, r.asked);
        EXPECT_EQ(probe.has("img_print() : No Default Printer Found"), r.no_default_line);
        const std::string printer = r.printer;
        ASSERT_EQ(printer_stand_in().jobs.size(), printer.empty() ? 0u : 1u);
        if (printer.empty())
            continue;
        EXPECT_EQ(printer_stand_in().jobs[0].name, printer);
        EXPECT_NE(printer_stand_in().job_texts[0].find("%%Title: Quorvel"), std::string::npos);
    }
}

// The page is the chosen printer's: the studio's A4 less 5 mm margins at
// 1200 dpi is 9448 x 13559 pixels, 236 pixels in from the sheet's edges; a
// 100 x 50 image fills its width, centred in its height.
TEST_F(ImagePrint, ThePageIsTheChosenPrinters)
{
    const printer_stand_in_scope service;
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(100, 50, qvk::RGB_INT8, "test"), 0);
    EXPECT_EQ(img_print(&image, 1, 1, 1, 0, 0), 0);
    ASSERT_EQ(printer_stand_in().jobs.size(), 1u);
    const printer_target& t = printer_stand_in().jobs[0];
    EXPECT_EQ(t.dpi, 1200);
    EXPECT_EQ(t.media, "iso_a4_210x297mm");
    EXPECT_EQ(t.page_width, 9448);
    EXPECT_EQ(t.page_height, 13559);
    // Drawn 9448 x 4724 at (0, 4417) of the page: x 236 pixels (14.16
    // points) on the sheet, its bottom 14031 - 236 - 4417 - 4724 = 4654
    // pixels (279.24 points) up.
    const std::string& text = printer_stand_in().job_texts[0];
    EXPECT_NE(text.find("14.160 279.240 translate"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("566.880 283.440 scale"), std::string::npos) << text.substr(0, 400);
}

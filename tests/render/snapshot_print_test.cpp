// The snapshot prints over a stand-in print service: the read-back goes to
// the default printer placed as the print master says at the print (its
// scales and justification; centred at scale 1 without a master), and says
// "Image Sent to Printer". The entry with one more leading argument reads
// the same rectangle.
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "common/printer_stand_in.h"
#include "image/img_2d.h"
#include "render/snapshot.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

struct place_case {
    const char* name;
    bool master;  // a print master answers
    snapshot_print_place place;
    const char* translate;  // the picture's corner on the sheet, points
    const char* scale;      // its size, points
};

// A4 less 5 mm margins at 1200 dpi is 9448 x 13559 pixels, 236 in from the
// sheet's edges (14031 high); a 100 x 50 picture fits 9448 x 4724.
const place_case place_cases[] = {
    // Centred: (0, 4417) on the page, its bottom 14031 - 236 - 4417 - 4724 =
    // 4654 pixels up.
    {"no master: centred", false, {}, "14.160 279.240 translate", "566.880 283.440 scale"},
    {"master centred", true, {0, 1, 1, 0, 0}, "14.160 279.240 translate", "566.880 283.440 scale"},
    // Half size at the top left: 4724 x 2362 at (0, 0), its bottom 11433 up.
    {"master top left, half", true, {0, 0.5f, 0.5f, -1, -1}, "14.160 685.980 translate", "283.440 141.720 scale"},
};

snapshot_print_place g_place;

TEST(SnapshotPrint, PlacedAsThePrintMasterSays)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_img_2d::c_init();
    bool (*const saved)(snapshot_print_place*) = snapshot_print_place_get;
    for (const place_case& c : place_cases) {
        SCOPED_TRACE(c.name);
        const printer_stand_in_scope service;
        g_place = c.place;
        snapshot_print_place_get = nullptr;
        if (c.master)
            snapshot_print_place_get = [](snapshot_print_place* out) {
                *out = g_place;
                return true;
            };
        print_probe probe;
        ASSERT_TRUE(snapshot_print_rect(0, 0, 100, 50, GL_BACK));
        EXPECT_TRUE(probe.has("Image Sent to Printer"));
        ASSERT_EQ(printer_stand_in().jobs.size(), 1u);
        EXPECT_EQ(printer_stand_in().jobs[0].name, "studio");
        const std::string& text = printer_stand_in().job_texts[0];
        EXPECT_NE(text.find(c.translate), std::string::npos) << text.substr(0, 600);
        EXPECT_NE(text.find(c.scale), std::string::npos) << text.substr(0, 600);
    }
    snapshot_print_place_get = saved;
    snapshot_image_release();
}

TEST(SnapshotPrint, EntryWithALeadingArgumentReadsTheSameRectangle)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_img_2d::c_init();
    c_img_2d* image = img_snapshot(12345, 0, 0, 30, 20, GL_BACK);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 30);
    EXPECT_EQ(image->height, 20);
    snapshot_image_release();
}

}  // namespace

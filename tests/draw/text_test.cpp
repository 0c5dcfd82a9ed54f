// The text service: colour classes with the menu and focus flags, the focus
// pulse, the advance table, the pen and the lines, and the recording sink.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "draw/text.h"

namespace {

// Each test starts from the initial table, the default font and a fresh
// recording sink; the previous sink comes back afterwards.
class TextService : public ::testing::Test {
protected:
    text_record_sink sink;
    text_sink* saved = nullptr;

    void SetUp() override
    {
        text_colors_reset();
        text_set_advance_table(nullptr);
        text_focus_update(0.0);
        saved = text_set_sink(&sink);
    }
    void TearDown() override
    {
        // The recording sink is a member of the fixture and dies with it, so the service has to be
        // given its previous sink here; otherwise it would be left with a pointer to a destroyed
        // object.
        text_set_sink(saved);
        // The focus time lives in the service, not in the fixture, so a test that moved it would
        // pass its tint on to whatever runs next.
        text_focus_update(0.0);
    }
};

// Alpha is expected to be 1 in every call, so each use also checks that the menu and focus flags
// leave it alone.
void expect_rgb(const text_rgba& c, FLOAT32 r, FLOAT32 g, FLOAT32 b)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

}  // namespace

TEST_F(TextService, InitialColourTable)
{
    struct row {
        INT32 cls;
        FLOAT32 r, g, b;
    };
    const row rows[] = {
        {0, 0.5f, 0.8f, 1.0f},  {1, 0.7f, 0.5f, 0.5f}, {2, 1, 1, 1},           {3, 0.7f, 0.5f, 0.5f},
        {4, 0.6f, 0.6f, 0.6f},  {5, 1.0f, 0.5f, 0.2f}, {6, 1, 0, 0},           {7, 0.25f, 0.5f, 0.25f},
        {8, 0, 1, 0},           {9, 1, 1, 1},          {10, 0.9f, 0.9f, 0.9f}, {11, 0.8f, 0.8f, 0.8f},
        {12, 0.7f, 0.7f, 0.7f}, {13, 0.6f, 0.6f, 0.6f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.cls);
        expect_rgb(text_colors[r.cls], r.r, r.g, r.b);
        // With both flags off the selected colour must equal the table entry unchanged; this also
        // works outside a text block.
        text_set_color(r.cls, false, false);
        EXPECT_EQ(text_color_class(), r.cls);
        expect_rgb(text_color_current(), r.r, r.g, r.b);
    }
}

TEST_F(TextService, MenuFlagAddsHalfToRedAndTakesTheExcessFromGreenAndBlue)
{
    text_set_color(5, false, true);  // 1.0 + 0.5: excess 0.5
    // Class 5 is 1.0, 0.5, 0.2: red is held at 1 and the excess 0.5 comes off the others, giving
    // green 0.0 and blue -0.3. Blue is not clamped at 0.
    expect_rgb(text_color_current(), 1.0f, 0.0f, -0.3f);
    text_set_color(7, false, true);  // 0.25 + 0.5 stays below 1
    expect_rgb(text_color_current(), 0.75f, 0.5f, 0.25f);
    text_set_color(0, false, true);  // 0.5 + 0.5 is exactly 1
    // The boundary case: the excess is 0, so green 0.8 and blue 1.0 stay as they are.
    expect_rgb(text_color_current(), 1.0f, 0.8f, 1.0f);
}

TEST_F(TextService, FocusFlagAddsTheOffsetsOfTheRunTime)
{
    // At t = 0.125 s the phases are 0.25, 0.58 and 0.91 of the period.
    text_focus_update(0.125);
    const FLOAT32* o = text_focus_offsets();
    // A quarter of the period is the peak of the sine, and the offsets are half of it: 0.5 * 1.
    EXPECT_NEAR(o[0], 0.5, 1e-5);
    EXPECT_NEAR(o[1], 0.5 * std::sin(2 * 3.14159265358979323846 * 0.58), 1e-4);
    EXPECT_NEAR(o[2], 0.5 * std::sin(2 * 3.14159265358979323846 * 0.91), 1e-4);
    text_set_color(6, true, false);
    // Class 6 is pure red, so green and blue show the bare offsets. Red reaches 1.5, as the focus
    // flag does not cap it the way the menu flag does.
    expect_rgb(text_color_current(), 1.0f + o[0], o[1], o[2]);
    EXPECT_TRUE(text_color_focus());

    // The pulse repeats every half second.
    text_focus_update(0.625);
    EXPECT_NEAR(text_focus_offsets()[0], o[0], 1e-6);
    // Negative run times are wrapped the same way.
    text_focus_update(-0.375);
    // -0.375 s plus one period of 0.5 s is 0.125 s, the peak again.
    EXPECT_NEAR(text_focus_offsets()[0], 0.5, 1e-5);
}

TEST_F(TextService, FocusTableIsOnePeriod)
{
    EXPECT_FLOAT_EQ(text_focus_table(0), 0.0f);
    EXPECT_FLOAT_EQ(text_focus_table(TEXT_FOCUS_TABLE_SIZE / 4), 1.0f);
    EXPECT_FLOAT_EQ(text_focus_table(3 * TEXT_FOCUS_TABLE_SIZE / 4), -1.0f);
    // The index wraps in both directions: one past a full period reads the same entry, and -1
    // reads the last one.
    EXPECT_FLOAT_EQ(text_focus_table(7 + TEXT_FOCUS_TABLE_SIZE), text_focus_table(7));
    EXPECT_FLOAT_EQ(text_focus_table(-1), text_focus_table(TEXT_FOCUS_TABLE_SIZE - 1));
}

TEST_F(TextService, ColourGoesToTheSinkOnlyWhenItChanges)
{
    text_begin();
    text_set_color(2, false, false);
    text_set_color(9, false, false);  // same colour in another class
    text_set_color(9, false, false);
    // Classes 2 and 9 are both white, so the sink gets one colour for three selections, while the
    // current class still moves on to 9.
    EXPECT_EQ(sink.color_count, 1);
    EXPECT_EQ(text_color_class(), 9);
    text_set_color(0, false, false);
    EXPECT_EQ(sink.color_count, 2);
    // A new text output does not trust the colour the context had.
    text_begin();
    text_set_color(0, false, false);
    EXPECT_EQ(sink.color_count, 3);
    text_color_invalidate();
    text_set_color(0, false, false);
    EXPECT_EQ(sink.color_count, 4);
    text_end();
}

// Within one block a second selection with the same index and flags does
// nothing, so it does not pick up a tint changed since the first; the next
// block does.
TEST_F(TextService, SameSelectionWithinABlockKeepsItsColour)
{
    text_begin();
    text_focus_update(0.125);
    text_set_color(6, true, false);
    const text_rgba first = text_color_current();
    const INT32 sent = sink.color_count;
    // The phase moves from 0.25 to 0.5, which changes the tint of class 6; without this step a
    // repeated selection would look the same whether it was skipped or not.
    text_focus_update(0.25);
    text_set_color(6, true, false);
    EXPECT_FLOAT_EQ(text_color_current().r, first.r);
    EXPECT_FLOAT_EQ(text_color_current().g, first.g);
    EXPECT_EQ(sink.color_count, sent);
    text_end();
    text_begin();
    text_set_color(6, true, false);
    EXPECT_NE(text_color_current().g, first.g) << "the next block takes the new tint";
    EXPECT_EQ(sink.color_count, sent + 1);
    text_end();
}

TEST_F(TextService, ClassOutsideTheTableIsRefused)
{
    text_set_color(3, false, false);
    // -1 and 14 lie just outside the valid classes 0 to 13; 1000 is far outside.
    for (INT32 bad : {-1, 14, 1000}) {
        print_probe probe;
        text_set_color(bad, true, true);
        EXPECT_TRUE(probe.has("text_set_color() colour class")) << bad;
        EXPECT_EQ(text_color_class(), 3);
    }
}

TEST_F(TextService, PrintSplitsLinesAndKeepsThePen)
{
    text_begin();
    EXPECT_EQ(sink.begin_count, 1);
    text_print("ab");
    EXPECT_FLOAT_EQ(text_pen_x(), 2 * TEXT_ADVANCE_DEFAULT);
    text_print("c\nde\n\nf");
    // The count is of line breaks, so the empty line adds one too. Each break takes the pen back
    // to 0, which leaves only the advance of "f".
    EXPECT_EQ(text_line_count(), 3);
    EXPECT_FLOAT_EQ(text_pen_x(), TEXT_ADVANCE_DEFAULT);
    text_new_line();
    text_print_n("ghij", 2);
    text_end();
    EXPECT_EQ(sink.end_count, 1);
    EXPECT_EQ(text_line_count(), 4);
    // Four breaks make five lines; "ab" and "c" were printed separately but share the first one.
    ASSERT_EQ(sink.line_total(), 5);
    const std::vector<std::string> expected = {"abc", "de", "", "f", "gh"};
    for (INT32 i = 0; i < 5; i++)
        EXPECT_EQ(sink.line_text(i), expected[static_cast<size_t>(i)]) << i;
    // Pieces remember where the pen stood.
    ASSERT_EQ(sink.lines[0].pieces.size(), 2u);
    EXPECT_FLOAT_EQ(sink.lines[0].pieces[1].x, 2 * TEXT_ADVANCE_DEFAULT);
    // Asking for a line that was not recorded gives an empty text.
    EXPECT_EQ(sink.line_text(9), "");
}

TEST_F(TextService, PenAdvanceIsOnePointTwoTimesTheWidth)
{
    text_begin();
    text_pen_advance(0);
    EXPECT_FLOAT_EQ(text_pen_x(), 0);
    text_pen_advance(10);
    EXPECT_FLOAT_EQ(text_pen_x(), 12);
    text_print("x");
    ASSERT_EQ(sink.lines[0].pieces.size(), 1u);
    // Moving the pen records no piece of its own; it only shifts where the next one starts.
    EXPECT_FLOAT_EQ(sink.lines[0].pieces[0].x, 12);
    text_end();
}

TEST_F(TextService, AdvanceTableGivesWidths)
{
    FLOAT32 widths[256];
    // Widths that differ between neighbouring codes make a lookup at the wrong index show up.
    for (INT32 i = 0; i < 256; i++)
        widths[i] = static_cast<FLOAT32>(i % 7);
    text_set_advance_table(widths);
    EXPECT_FLOAT_EQ(text_advance('a'), 97 % 7);
    EXPECT_FLOAT_EQ(text_advance(200), 200 % 7);
    // tex_: 116, 101, 120, 95.
    const FLOAT32 tex = static_cast<FLOAT32>(116 % 7 + 101 % 7 + 120 % 7 + 95 % 7);
    // The sum is 4 + 3 + 1 + 4 = 12; the count of 4 leaves out the final "u".
    EXPECT_FLOAT_EQ(text_skip_width("tex_u", 4), tex);
    // A length of -1 measures up to the end of the text.
    EXPECT_FLOAT_EQ(text_width("tex_", -1), tex);
    EXPECT_FLOAT_EQ(text_skip_width("ab", 10), text_width("ab", -1)) << "stops at the end of the text";
    EXPECT_FLOAT_EQ(text_skip_width("ab", 0), 0);
    EXPECT_FLOAT_EQ(text_width(nullptr, 3), 0);
    text_set_advance_table(nullptr);
    EXPECT_FLOAT_EQ(text_advance('a'), TEXT_ADVANCE_DEFAULT);
}

TEST_F(TextService, WidgetsAndScalesAreRecordedOnTheirLine)
{
    text_begin();
    text_slider(0.25f, 100, true, false);
    text_print("a");
    text_new_line();
    text_check_box(true);
    text_scale(2, 0.5f);
    text_end();
    ASSERT_EQ(sink.line_total(), 2);
    EXPECT_EQ(sink.lines[0].marks, std::vector<std::string>({"slider 0.25 100 1 0"}));
    // Marks go to the line the pen is on, in the order of the calls.
    EXPECT_EQ(sink.lines[1].marks, std::vector<std::string>({"check 1", "scale 2 0.5"}));
}

TEST_F(TextService, WithoutSinkTheLayoutIsStillKept)
{
    text_set_sink(nullptr);
    text_begin();
    text_print("one\ntwo");
    text_new_line();
    text_pen_advance(5);
    text_slider(0.5f, 1, true, true);
    text_end();
    // One break comes from the printed text and one from text_new_line().
    EXPECT_EQ(text_line_count(), 2);
    // The new line put the pen at 0, then 5 * 1.2 gives 6; the slider after it does not move the
    // pen.
    EXPECT_FLOAT_EQ(text_pen_x(), 6);
    EXPECT_TRUE(sink.lines.empty());
}

// MIDI patching: patch lists and their scans, auto patch and depatch through
// the value road, auto connect on the view thread, the input patch table.
#include <gtest/gtest.h>

#include "net/midi.h"
#include "net/midi_fixture.h"
#include "net/midi_notes.h"
#include "net/midi_patch.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/root.h"

using namespace midi_test;

namespace {

// These tests drive MIDI patching mainly through midi_set_control and read the result from the
// captured log, the patch list in midi_store_live and the stored control values. An auto trigger
// patches nothing by itself: it arms a state in g_midi, and a later control write finishes it,
// while a second trigger cancels it. The order of writes therefore matters, because the last
// controller written becomes the source of the next auto patch. Patch lists carry a cursor that
// find calls advance, so scans depend on where the previous one stopped. The tests count on the
// fixture for an empty live list at their start.
class MidiPatch : public fixture {};

// Walks the vector directly, so it neither uses nor moves the list's cursor, and it does not look
// at midi_patches_global.
bool live_has(INT32 a, INT32 b, INT32 c, INT32 d)
{
    for (const midi_patch& p : midi_store_live.patch_list.patches)
        if (p == midi_patch{a, b, c, d})
            return true;
    return false;
}

}  // namespace

TEST_F(MidiPatch, AutoPatchLinksTheTouchedControllerToTheNextOne)
{
    // This write makes 1,7 the touched controller, which the trigger below takes as its source.
    midi_set_control(1, 7, 0.1f, 0, false, false);
    std::string text = printed([] { midi_trig_auto_patch(); });
    EXPECT_EQ(count_of(text, "# MIDI AutoPatch( 1,7 ) -> Waiting for midi input"), 1) << text;
    // A channel 16 write leaves it armed.
    text = printed([] { midi_set_control(16, 9, 0.5f, 0, false, false); });
    EXPECT_TRUE(g_midi.auto_patch_armed);
    EXPECT_TRUE(midi_store_live.patch_list.patches.empty());
    text = printed([] { midi_set_control(2, 9, 0.5f, 0, false, false); });
    EXPECT_EQ(count_of(text, "# MIDI AutoPatch( 1,7 ) <-> ( 2,9 )  Done \n"), 1) << text;
    EXPECT_FALSE(g_midi.auto_patch_armed);
    ASSERT_EQ(midi_store_live.patch_list.patches.size(), 1u);
    EXPECT_TRUE(live_has(1, 7, 2, 9));
    // The write goes to the end that completed the patch and the check reads the other end, so a
    // patch carries values back to its source too.
    midi_set_control(2, 9, 0.3f, 0, false, false);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 7), 0.3f);

    // The same patch again: the debug line, and the done line still.
    midi_trig_auto_patch();  // source is now (2, 9)
    // A second trigger while armed cancels. Without it the write to 1,7 below would complete a
    // patch from 2,9 instead of just making 1,7 the source again.
    midi_trig_auto_patch();
    midi_set_control(1, 7, 0.1f, 0, false, false);
    midi_trig_auto_patch();
    text = printed([] { midi_set_control(2, 9, 0.2f, 0, false, false); });
    EXPECT_EQ(count_of(text, "Midi : already patched 1/7 to 2/9 : skipping"), 1) << text;
    EXPECT_EQ(count_of(text, "AutoPatch( 1,7 ) <-> ( 2,9 )  Done "), 1) << text;
    EXPECT_EQ(midi_store_live.patch_list.patches.size(), 1u);
}

TEST_F(MidiPatch, AutoPatchCancelAndSelf)
{
    midi_set_control(3, 4, 0.1f, 0, false, false);
    midi_trig_auto_patch();
    std::string text = printed([] { midi_trig_auto_patch(); });
    EXPECT_EQ(count_of(text, "AutoPatch( 3,4 ) Canceled"), 1) << text;
    EXPECT_FALSE(g_midi.auto_patch_armed);
    // This write has two uses: it shows that the cancelled arm is gone, and it makes 5,6 the
    // source for the refusal to patch a controller to itself below.
    midi_set_control(5, 6, 0.1f, 0, false, false);
    EXPECT_TRUE(midi_store_live.patch_list.patches.empty()) << "a cancelled arm patches nothing";

    midi_trig_auto_patch();
    text = printed([] { midi_set_control(5, 6, 0.2f, 0, false, false); });
    EXPECT_EQ(count_of(text, "AutoPatch( 5,6 ) to self refused"), 1) << text;
    EXPECT_FALSE(g_midi.auto_patch_armed);
    EXPECT_TRUE(midi_store_live.patch_list.patches.empty());
}

TEST_F(MidiPatch, AutoDepatchRemovesEveryPatchOfTheController)
{
    midi_patch_add(midi_store_live.patch_list, 1, 1, 4, 4);
    midi_patch_add(midi_store_live.patch_list, 2, 2, 4, 4);
    // The one patch without 4,4 at either end, so it must survive the depatch.
    midi_patch_add(midi_store_live.patch_list, 3, 3, 5, 5);
    std::string text = printed([] { midi_trig_auto_depatch(); });
    EXPECT_EQ(count_of(text, "AutoDepatch -> Waiting for midi input"), 1);
    text = printed([] { midi_set_control(4, 4, 0.5f, 0, false, false); });
    EXPECT_EQ(count_of(text, "AutoDepatch( 4,4 ) Done "), 1) << text;
    ASSERT_EQ(midi_store_live.patch_list.patches.size(), 1u);
    EXPECT_TRUE(live_has(3, 3, 5, 5));
    // The write that serves the depatch still counts as a touch, so it sets the source of a later
    // auto patch.
    EXPECT_EQ(g_midi.touched_channel, 4);

    midi_trig_auto_depatch();
    text = printed([] { midi_set_control(6, 6, 0.5f, 0, false, false); });
    EXPECT_EQ(count_of(text, "AutoDepatch( 6,6 ) Failed no patch on these"), 1) << text;
    // The failed depatch has used up its arm, so this trigger arms afresh and the next one
    // cancels. Had the arm stayed, this one would cancel and the next would print the waiting
    // line.
    midi_trig_auto_depatch();
    text = printed([] { midi_trig_auto_depatch(); });
    EXPECT_EQ(count_of(text, "AutoDepatch Canceled"), 1);
}

TEST_F(MidiPatch, ListScansParseAndFormat)
{
    midi_patch_list list;
    // The result is the count of numbers read. A patch is added at four and not at two or zero, so
    // these four calls leave two entries.
    EXPECT_EQ(midi_patch_parse_add(list, "1, 2, 3, 4"), 4);
    EXPECT_EQ(midi_patch_parse_add(list, "1, 2, 3, 4"), 4) << "no duplicate check when parsing";
    EXPECT_EQ(midi_patch_parse_add(list, "5, 6"), 2);
    EXPECT_EQ(midi_patch_parse_add(list, "x"), 0);
    ASSERT_EQ(list.patches.size(), 2u);
    midi_patch_add(list, 3, 4, 7, 8);
    INT32 c = 0, k = 0;
    midi_patch_rewind(list);
    // Each call resumes at the cursor and accepts the pair at either end. With 1,2,3,4 stored
    // twice and then 3,4,7,8, the partners of 3,4 come out as 1,2, again 1,2, then 7,8, and the
    // fourth call finds none.
    ASSERT_TRUE(midi_patch_find_partner(list, 3, 4, c, k));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(k, 2);
    ASSERT_TRUE(midi_patch_find_partner(list, 3, 4, c, k));
    EXPECT_EQ(c, 1);
    ASSERT_TRUE(midi_patch_find_partner(list, 3, 4, c, k));
    EXPECT_EQ(c, 7);
    EXPECT_EQ(k, 8);
    EXPECT_FALSE(midi_patch_find_partner(list, 3, 4, c, k));
    midi_patch_rewind(list);
    EXPECT_NE(midi_patch_find(list, 3, 4, 7, 8), nullptr);
    EXPECT_EQ(midi_patch_find(list, 3, 4, 7, 8), nullptr) << "the cursor moved past it";
    midi_patch p;
    ASSERT_TRUE(midi_patch_parse(p, "16, 512, 1, 1"));
    // The text goes into the shared midi_text buffer, so another format call may overwrite it. The
    // returned pointer marks the end of the text, 13 characters in.
    const char* end = midi_patch_format(p);
    EXPECT_STREQ(midi_text, "16, 512, 1, 1");
    EXPECT_EQ(end, midi_text + 13);
    EXPECT_FALSE(midi_patch_parse(p, "1, 2, 3"));
    EXPECT_TRUE(midi_patch_remove_all(list, 4, 3) == false);
    // The three entries all hold 3,4 at one end, so one call empties the list, although the find
    // calls above left the cursor past the last entry.
    EXPECT_TRUE(midi_patch_remove_all(list, 3, 4));
    EXPECT_TRUE(list.patches.empty());
}

TEST_F(MidiPatch, InputTableNeutralAndMapped)
{
    struct map_case {
        INT32 channel, control, want_channel, want_control;
    };
    // Numbers count from 1. The last two cases lie outside the 16 channels and 128 controls of the
    // table and must come back unchanged.
    const map_case cases[] = {{1, 1, 1, 1}, {16, 128, 16, 128}, {5, 64, 5, 64}, {17, 3, 17, 3}, {2, 129, 2, 129}};
    for (const map_case& c : cases) {
        INT32 channel = c.channel, control = c.control;
        // map overwrites both arguments, hence the copies of the case's numbers.
        midi_patcher_in.map(channel, control);
        EXPECT_EQ(channel, c.want_channel) << c.channel << "/" << c.control;
        EXPECT_EQ(control, c.want_control) << c.channel << "/" << c.control;
    }
    // Row of MIDI controller 9, column of channel 3.
    midi_patcher_in.table[(9 * 16 + 2) * 2] = 12;
    // Channel 3 with control 10 is column 2 of row 9, so entry 9 * 16 + 2 = 146. Its channel is at
    // index 292 and its control at 293. The target control, 300, may exceed the 128 of the input
    // side.
    midi_patcher_in.table[(9 * 16 + 2) * 2 + 1] = 300;
    INT32 channel = 3, control = 10;
    midi_patcher_in.map(channel, control);
    EXPECT_EQ(channel, 12);
    EXPECT_EQ(control, 300);
}

// A write follows the live list, then the global one, each scanned from its
// start through its own cursor, which the scan leaves at the list's end.
TEST_F(MidiPatch, TheValueRoadScansEachListThroughItsOwnCursor)
{
    midi_patch_add(midi_store_live.patch_list, 1, 10, 2, 20);
    midi_patch_add(midi_store_live.patch_list, 1, 10, 3, 30);
    midi_patch_add(midi_patches_global, 4, 40, 1, 10);
    struct end_value {
        INT32 channel, control;
        FLOAT32 want;
    };
    struct write_case {
        INT32 channel, control;
        FLOAT32 value;
        end_value ends[4];
    };
    // The cases build on each other, since the store is not reset between them. A write travels
    // one patch far: 2,20 reaches 1,10 but not 3,30 or 4,40 behind it, which keep 0.5, and 4,40
    // reaches 1,10 through the global list without going on to 2,20.
    const write_case cases[] = {
        {1, 10, 0.5f, {{2, 20, 0.5f}, {3, 30, 0.5f}, {4, 40, 0.5f}, {1, 10, 0.5f}}},
        {2, 20, 0.25f, {{1, 10, 0.25f}, {3, 30, 0.5f}, {4, 40, 0.5f}, {2, 20, 0.25f}}},
        {4, 40, 0.75f, {{1, 10, 0.75f}, {2, 20, 0.25f}, {3, 30, 0.5f}, {4, 40, 0.75f}}},
    };
    for (const write_case& c : cases) {
        // Both cursors start past the first entry, so a scan that failed to rewind would miss the
        // live patch to 2,20 and the single global patch.
        midi_store_live.patch_list.cursor = 1;
        midi_patches_global.cursor = 1;
        midi_set_control(c.channel, c.control, c.value, 0, false, false);
        for (const end_value& e : c.ends)
            EXPECT_FLOAT_EQ(*midi_value_address(&midi_store_live, e.channel, e.control), e.want)
                << "write " << c.channel << "/" << c.control << ", end " << e.channel << "/" << e.control;
        EXPECT_EQ(midi_store_live.patch_list.cursor, midi_store_live.patch_list.patches.size())
            << "write " << c.channel << "/" << c.control;
        EXPECT_EQ(midi_patches_global.cursor, midi_patches_global.patches.size())
            << "write " << c.channel << "/" << c.control;
    }
}

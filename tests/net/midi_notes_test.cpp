// MIDI notes: the note table, routing notes as controllers and bank
// requests, the note and program-change log lines.
#include <gtest/gtest.h>

#include "net/midi_fixture.h"
#include "net/midi_notes.h"

using namespace midi_test;

namespace {

class MidiNotes : public fixture {
protected:
    void SetUp() override
    {
        fixture::SetUp();
        midi_route_note_as_control_change = false;
        g_midi.verbose.display_channel = false;
    }
    // The routing switch is a global that outlives the test object, so it is turned off here too,
    // or later tests in the same process could have their notes routed.
    void TearDown() override
    {
        midi_route_note_as_control_change = false;
        fixture::TearDown();
    }
    // Turns on the line switches but not the channel and date prefixes, which the prefix test sets
    // itself.
    static void verbose_all()
    {
        midi_verbose_switches& v = g_midi.verbose;
        v.master = v.velocity_master = v.noteon = v.noteoff = v.velocity = v.program_change = v.control_change = true;
    }
};

}  // namespace

TEST_F(MidiNotes, RoutedNotesAreControllersOrBankRequests)
{
    midi_route_note_as_control_change = true;
    midi_note_on(3, 61, 100, 0);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 3, 61), 100.0f) << "the raw velocity, not divided";
    EXPECT_EQ(midi_get_velocity(3, 61), 0.0f) << "a routed note leaves the note table";

    // Starts from a bank other than the expected 0, so the request must really change it.
    g_midi.bank_cur = 55;
    midi_note_on(16, 61, 39, 0);
    EXPECT_EQ(g_midi.bank_cur, 0) << "(61 + 39) x 100 mod 1000";
    // Channel 16 requests a bank, yet unlike the other routed note it also enters the note table,
    // divided by 127, and leaves the live store alone.
    EXPECT_FLOAT_EQ(midi_get_velocity(16, 61), 39.0f / 127.0f);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 16, 61), 0.0f);
    midi_note_on(16, 3, 4, 0);
    // (3 + 4) x 100 = 700, below 1000, so the modulo changes nothing.
    EXPECT_EQ(g_midi.bank_cur, 700);
}

TEST_F(MidiNotes, NoteOnOffAndTheirLines)
{
    verbose_all();
    std::string text = printed([] { midi_note_on(2, 61, 100, 0); });
    EXPECT_FLOAT_EQ(midi_get_velocity(2, 61), 100.0f / 127.0f);
    EXPECT_EQ(count_of(text, "-> NOTEON  61 VELOCITY 100"), 1) << text;
    EXPECT_EQ(count_of(text, "-> NOTE    61 VELOCITY 100"), 1) << text;
    // A note-on with velocity 0 counts as a note-off: the velocity is cleared and only the NOTEOFF
    // line appears.
    text = printed([] { midi_note_on(2, 61, 0, 0); });
    EXPECT_EQ(midi_get_velocity(2, 61), 0.0f);
    EXPECT_EQ(count_of(text, "-> NOTEOFF 61"), 1) << text;
    EXPECT_EQ(count_of(text, "NOTEON"), 0) << text;
    text = printed([] { midi_print_program_change(2, 5, 0); });
    EXPECT_EQ(count_of(text, "-> PROGRAM CHANGE 5"), 1) << text;
    // The other switches stay on, so the silence comes from this one alone.
    g_midi.verbose.master = false;
    text = printed([] { midi_note_on(2, 61, 100, 0); });
    EXPECT_EQ(text, "") << "the master switch gates every line";
    // The velocity's low byte is used.
    midi_set_velocity(1, 1, 0x17F, 0, false);
    // 0x17F is 383; its low byte is 0x7F = 127, and 127 / 127 = 1.
    EXPECT_FLOAT_EQ(midi_get_velocity(1, 1), 1.0f);
}

TEST_F(MidiNotes, ChannelAndNoteOutOfRange)
{
    struct bad_case {
        INT32 channel, note;
        const char* line;
    };
    const bad_case cases[] = {
        {17, 5, "MIDI CHANNEL 17 impossible, skipping"},
        {0, 5, "MIDI CHANNEL 0 impossible, skipping"},
        {4, 513, "MIDI ( CHANNEL 4 ) NOTE 513 impossible, skipping"},
        {4, 0, "MIDI ( CHANNEL 4 ) NOTE 0 impossible, skipping"},
    };
    for (const bad_case& c : cases) {
        // The velocity is not zero, so a write to a wrong slot would show in the scan of the whole
        // table below.
        const std::string text = printed([&] { midi_note_on(c.channel, c.note, 90, 0); });
        EXPECT_EQ(count_of(text, c.line), 1) << text;
    }
    for (INT32 channel = 1; channel <= 16; channel++)
        for (INT32 note = 1; note <= 512; note++)
            ASSERT_EQ(midi_get_velocity(channel, note), 0.0f);
    // Note-off checks its channel as note-on does.
    const std::string text = printed([] { midi_note_off(20, 3, 0); });
    EXPECT_EQ(count_of(text, "MIDI CHANNEL 20 impossible, skipping"), 1);
}

TEST_F(MidiNotes, ReadsAreClamped)
{
    midi_set_velocity(1, 1, 127, 0, false);
    midi_set_velocity(1, 2, 64, 0, false);
    midi_set_velocity(1, 3, 32, 0, false);
    // Fills the last slot of the table, the one a read beyond both limits must end at.
    midi_set_velocity(16, 512, 127, 0, false);
    FLOAT32 out[3];
    midi_get_velocities(1, 3, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(out[2], 32.0f / 127.0f);
    midi_get_velocities(0, 1, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f) << "note 0 reads note 1";
    // Channel 40 is clamped to 16 and note 900 to 512.
    EXPECT_FLOAT_EQ(midi_get_velocity(40, 900), 1.0f);
    midi_state_begin();
    // Starting the MIDI state clears the note table.
    EXPECT_EQ(midi_get_velocity(1, 1), 0.0f);
}

TEST_F(MidiNotes, LogPrefixesAsTheSwitchesAsk)
{
    verbose_all();
    g_midi.verbose.display_channel = true;
    g_midi.verbose.display_date = true;
    g_midi.log_date_origin = 1000;
    const std::string text = printed([] { midi_note_off(7, 9, 1500); });
    // The date is counted from the origin: 1500 - 1000 = 500. It comes before the channel.
    EXPECT_EQ(count_of(text, "# MIDI DATE      500 CH  7 -> NOTEOFF  9"), 1) << text;
}

// Takes of a bank: recording by date, playback on the program clock (set by
// the test), pause and resume, new takes, what the value road records.
#include <gtest/gtest.h>

#include "net/midi_fixture.h"

using namespace midi_test;

namespace {

class MidiTake : public fixture {};

// The records due now, as (time, control).
std::vector<std::pair<INT32, INT32>> due(c_midi_data& r)
{
    std::vector<std::pair<INT32, INT32>> out;
    midi_take_rec rec;
    INT32 at = 0;
    while (r.next_due(rec, at))
        out.emplace_back(at, rec.control);
    return out;
}

}  // namespace

// The program clock runs on while a case runs, and a loaded machine can hold
// a case back for some milliseconds between setting the clock and reading
// it: the clock is set halfway between records, never next to one.
TEST_F(MidiTake, RecordsBecomeDueInTime)
{
    c_midi_data& r = midi_banks[4];
    r.record_start = 1000;
    r.record(1, 1, 0.5f, 1000);
    EXPECT_EQ(r.record_nb, 0u) << "nothing while the recording flag is off";
    r.set_recording(true);
    r.record(1, 1, 0.1f, 1000);
    r.record(1, 2, 0.2f, 1100);
    r.record(1, 3, 0.3f, 1100);
    ASSERT_EQ(r.record_nb, 3u);
    EXPECT_FLOAT_EQ(r.duration, 0.1f);

    clock_at_ms(5000);
    EXPECT_TRUE(due(r).empty()) << "the first call starts the clock; time 0 is not yet due";
    EXPECT_TRUE(r.playback_started);
    clock_at_ms(5050);
    auto got = due(r);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::make_pair(0, 1));
    clock_at_ms(5150);
    got = due(r);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(100, 2)) << "equal times keep their order of arrival";
    EXPECT_EQ(got[1], std::make_pair(100, 3));
    EXPECT_TRUE(r.end_reached);
    EXPECT_FALSE(r.playback_started);
    EXPECT_GE(r.play_time, 0.15f);
    EXPECT_LT(r.play_time, 0.2f);
    // The pass that played the last record also reported the end; the next
    // call starts over from the first record with the clock restarted.
    EXPECT_EQ(r.played_nb, 0);
    clock_at_ms(7000);
    EXPECT_TRUE(due(r).empty());
    clock_at_ms(7050);
    got = due(r);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 0);
}

TEST_F(MidiTake, PauseDelaysLaterRecords)
{
    c_midi_data& r = midi_banks[0];
    r.set_recording(true);
    r.record(2, 1, 1, 100);
    r.record(2, 2, 1, 600);
    clock_at_ms(0);
    due(r);
    clock_at_ms(150);
    EXPECT_EQ(due(r).size(), 1u);
    clock_at_ms(500);
    const INT32 paused_at = r.pause();
    EXPECT_GE(paused_at, 500);
    EXPECT_LT(paused_at, 550);
    clock_at_ms(2500);
    r.resume();
    EXPECT_NEAR(r.pause_offset, 2000, 50);
    clock_at_ms(2550);
    EXPECT_TRUE(due(r).empty()) << "550 ms of play time is not past 600";
    clock_at_ms(2650);
    EXPECT_EQ(due(r).size(), 1u);
    r.rewind();
    EXPECT_EQ(r.pause_offset, 0);
    EXPECT_EQ(r.played_nb, 0);
}

TEST_F(MidiTake, NewTakeKeepsTheOldOneAndCanCopyIt)
{
    c_midi_data& r = midi_banks[9];
    r.set_recording(true);
    r.record(1, 1, 1, 5);
    r.record(1, 2, 1, 6);
    r.new_take(true);
    ASSERT_EQ(r.takes_older.size(), 1u);
    EXPECT_EQ(r.takes_older[0]->size(), 2u);
    EXPECT_EQ(r.take->size(), 2u) << "a copy of the previous take";
    r.new_take(false);
    EXPECT_EQ(r.takes_older.size(), 2u);
    EXPECT_TRUE(r.take->empty());
    r.record(1, 3, 1, 7);
    r.clear_take();
    EXPECT_TRUE(r.take->empty());
    EXPECT_EQ(r.record_nb, 0u);
    EXPECT_EQ(r.duration, 0.0f);
}

TEST_F(MidiTake, TheValueRoadRecordsIntoTheCurrentBank)
{
    g_midi.bank_current = 12;
    midi_banks[12].set_recording(true);
    midi_set_control(16, 1, 1, 10, true, true);
    EXPECT_EQ(midi_banks[12].record_nb, 0u) << "channel 16 is never recorded";
    midi_set_control(3, 1, 1, 10, false, true);
    EXPECT_EQ(midi_banks[12].record_nb, 0u) << "the writer did not allow it";
    midi_set_control(3, 1, 0.5f, 20, true, true);
    ASSERT_EQ(midi_banks[12].record_nb, 1u);
    EXPECT_EQ(midi_banks[12].take->begin()->first, 20);
    midi_banks[13].set_recording(true);
    midi_set_control(3, 1, 0.5f, 20, true, true);
    EXPECT_EQ(midi_banks[13].record_nb, 0u) << "only the current bank records";
}

// The current bank's take in figures: its duration, and the part played in
// percent (truncated, at most 99, 0 without a duration).
TEST_F(MidiTake, SequenceDurationAndPercentOfTheCurrentBank)
{
    struct figure_case {
        INT32 bank;
        FLOAT32 duration, play_time;
        INT32 percent;
    };
    const figure_case cases[] = {
        {-1, 0, 5, 0},    {-1, -2, 1, 0},    {3, 10, 0, 0},     {3, 10, 2.5f, 25},  {3, 3, 1, 33},
        {3, 10, 9.95f, 99}, {7, 10, 10, 99}, {7, 10, 20, 99},   {7, 10, -1, 0},
    };
    for (const figure_case& c : cases) {
        SCOPED_TRACE("bank " + std::to_string(c.bank) + ", " + std::to_string(c.play_time) + " s of " +
                     std::to_string(c.duration));
        g_midi.bank_current = c.bank;
        c_midi_data* r = midi_bank_record(c.bank);
        ASSERT_NE(r, nullptr);
        r->duration = c.duration;
        r->play_time = c.play_time;
        EXPECT_FLOAT_EQ(midi_bank_sequence_duration(), c.duration);
        EXPECT_EQ(midi_bank_sequence_percent(), c.percent);
        // Another bank's take is not the current one's.
        g_midi.bank_current = c.bank == 3 ? 4 : 3;
        midi_bank_record(g_midi.bank_current)->duration = 0;
        EXPECT_FLOAT_EQ(midi_bank_sequence_duration(), 0.0f);
        EXPECT_EQ(midi_bank_sequence_percent(), 0);
        r->duration = 0;
        r->play_time = 0;
    }
}

// Raw MIDI recording and replay of the MIDI object: record dates, the
// overflow, the replay in time through the decoder, "sequencer.data" and
// the object's ".data" file (round trips and hand-written lines).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "base/clock.h"
#include "base/spy_fixture.h"
#include "net/midi.h"
#include "net/midi_files.h"
#include "net/midi_fixture.h"
#include "object/root.h"

using namespace midi_test;

namespace {

// Drives one MIDI object through its public flags: a case sets a trigger, calls update() once and
// then reads the buffers, the global value store or the files left on disk. SetUp moves the
// process into the fixture's folder, so the object's relative file names land there, and TearDown
// deletes the object before it goes back. Playback is timed by moving the program clock's start
// stamp instead of sleeping.
class MidiRaw : public fixture {
protected:
    void SetUp() override
    {
        fixture::SetUp();
        // The working directory belongs to the whole process, so it is saved before the change. An
        // empty string marks a failed save and keeps TearDown from trying to return.
        if (getcwd(cwd, sizeof cwd) == nullptr)
            cwd[0] = 0;
        // The object saves "sequencer.data" without being given a folder; the cases look for it in
        // the test folder, so that must be the current directory.
        if (chdir(folder.c_str()) != 0)
            ADD_FAILURE() << "no test folder";
        midi = c_obj_ui::obj_new<c_midi>(c_root::root);
        ASSERT_NE(midi, nullptr);
        midi->_active = 1;
    }
    void TearDown() override
    {
        delete midi;
        if (cwd[0] && chdir(cwd) != 0)
            ADD_FAILURE() << "can't go back";
        fixture::TearDown();
    }
    // The program clock's time reset lies ms in the past.
    static void reset_ms_ago(INT32 ms)
    {
        clock_check_frequency();
        // The extra half millisecond keeps truncation from losing one: reset_ms_ago(10) puts the
        // reset 10.5 ms back, so the elapsed time reads at least 10, never 9.
        const double counts = (static_cast<double>(ms) + 0.5) * 1e-3 * static_cast<double>(clock_frequency);
        clock_start_stamp = clock_counter() - static_cast<INT64>(counts);
    }
    char cwd[4096] = {};
    c_midi* midi = nullptr;
};

// The status byte is lowest, then the control, then the value: 0x7F07B0 is B0, 07, 7F.
constexpr UINT32 M1 = 0x7F07B0;  // control 7 of channel 1 to 127
constexpr UINT32 M2 = 0x4009B0;  // control 9 of channel 1 to 64

}  // namespace

TEST_F(MidiRaw, RecordingDatesAndOverflow)
{
    g_midi.log_date_origin = 0;
    midi->record_on = true;
    // The first message sets the zero of the recording: 5000 is kept as 0, and 5040 as 40.
    midi->on_message(M1, 5000);
    midi->on_message(M2, 5040);
    ASSERT_EQ(midi->record_nb, 2);
    EXPECT_EQ(midi->record_buf[0].time, 0);
    EXPECT_EQ(midi->record_buf[0].message, M1);
    EXPECT_EQ(midi->record_buf[1].time, 40);
    EXPECT_EQ(midi->record_buf[1].message, M2);

    // Past 262,143 records nothing more is kept.
    midi->record_nb = MIDI_RAW_RECORD_MAX - 1;
    // One slot is left. The first call fills it and the next two find the buffer full, each
    // printing the overflow line, hence the count of 2.
    const std::string text = printed([&] {
        midi->record_message(M1, 6000);
        midi->record_message(M1, 6001);
        midi->record_message(M1, 6002);
    });
    EXPECT_EQ(midi->record_nb, MIDI_RAW_RECORD_MAX);
    EXPECT_EQ(count_of(text, "MIDI recording buffer overflow"), 2) << text;
    EXPECT_TRUE(midi->record_on) << "recording stays on";
}

TEST_F(MidiRaw, TriggersStartKeepAndReplayInTime)
{
    // trigger_start: time reset, recording from the start.
    midi->record_allow = true;
    // A trigger is only a request; update() carries it out.
    midi->trigger_start = true;
    std::string text = printed([&] { midi->update(); });
    EXPECT_NE(text.find("Time Reset"), std::string::npos) << text;
    EXPECT_TRUE(midi->record_on);
    midi->on_message(M1, 100);
    midi->on_message(M2, 140);
    // trigger_stop: "Keep recording ?" answered OK: the recording is the
    // play data, and no longer recorded over.
    midi->trigger_stop = true;
    text = printed([&] { midi->update(); });
    EXPECT_NE(text.find("Keep recording ?"), std::string::npos) << text;
    EXPECT_FALSE(midi->record_on);
    EXPECT_FALSE(midi->record_allow);
    EXPECT_EQ(midi->play_nb, 2);

    // Replay: each due record decoded once, in time.
    midi_store_reset();
    // The play state is set by hand, from the first record, on a store just reset so that any
    // value found there comes from the replay.
    midi->play_allow = true;
    midi->play_on = true;
    midi->play_pos = 0;
    // At about 10 ms the record at 0 is due and the one at 40 is still some 30 ms away, which
    // leaves room for a slow machine.
    reset_ms_ago(10);
    printed([&] { midi->update(); });
    EXPECT_EQ(midi->play_pos, 1) << "only the record at 0 is due";
    // The message's control number counts from 0 and the store's from 1, so control 7 lands in 8.
    // Its value is 127 / 127 = 1.
    EXPECT_FLOAT_EQ(*midi_value_address(&midi_store_live, 1, 8), 1.0f);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 10), 0.0f);
    *midi_value_address(&midi_store_live, 1, 8) = 0.25f;
    // A second decode of the first record would put 1 back over the 0.25.
    printed([&] { midi->update(); });
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 8), 0.25f) << "not decoded twice";
    reset_ms_ago(41);
    printed([&] { midi->update(); });
    EXPECT_FLOAT_EQ(*midi_value_address(&midi_store_live, 1, 10), 64.0f / 127.0f);
    EXPECT_FALSE(midi->play_on) << "the last record ends playback";

    // A playback of no records ends at its first frame.
    midi->play_nb = 0;
    midi->play_on = true;
    printed([&] { midi->update(); });
    EXPECT_FALSE(midi->play_on);
}

TEST_F(MidiRaw, SequencerFile)
{
    // The records are written straight into the buffer, without on_message, so the buffers are
    // allocated first.
    midi->alloc_buffers();
    midi->record_buf[0] = {0, M1};
    midi->record_buf[1] = {40, M2};
    midi->record_nb = 2;
    midi->trigger_save = true;
    std::string text = printed([&] { midi->update(); });
    EXPECT_NE(text.find("Sequencer save, 2 record( s ) saved"), std::string::npos) << text;
    // The message is hexadecimal, padded with spaces to eight characters after one separating
    // space.
    EXPECT_EQ(read_text(folder + "/sequencer.data"), "0;   7f07b0\n40;   4009b0\n");

    // Written by hand; the read stops at the first line that does not match.
    write_text(folder + "/sequencer.data", "5; 90\n10;   403c90\nnot a record\n20; 80\n");
    midi->record_nb = 0;
    midi->trigger_load = true;
    text = printed([&] { midi->update(); });
    // The padding is optional on reading. "20; 80" is a good line but follows the bad one, so the
    // count stays at 2.
    EXPECT_NE(text.find("Sequencer load, 2 record( s ) load"), std::string::npos) << text;
    EXPECT_EQ(midi->record_nb, 2) << "the records read are the recording";
    EXPECT_EQ(midi->record_buf[0].time, 5);
    EXPECT_EQ(midi->record_buf[0].message, 0x90u);
    EXPECT_EQ(midi->record_buf[1].time, 10);
    EXPECT_EQ(midi->record_buf[1].message, 0x403C90u);
}

TEST_F(MidiRaw, DataFileRoundTripAndHandWritten)
{
    midi->alloc_buffers();
    midi->play_buf[0] = {0, M1};
    midi->play_buf[1] = {40, M2};
    // A negative date and a message of a single byte must both survive the round trip.
    midi->play_buf[2] = {-3, 0xFC};
    midi->play_nb = 3;
    const std::string base = folder + "/m.midipref";
    EXPECT_EQ(midi->save_do_after(base.c_str()), QVK_OK);
    EXPECT_EQ(read_text(base + ".data"), "Date 0 Hex   7f07b0\nDate 40 Hex   4009b0\nDate -3 Hex       fc\n");
    // Clearing the count makes sure the three records checked below come from the file.
    midi->play_nb = 0;
    EXPECT_EQ(midi->load_do_after(base.c_str()), QVK_OK);
    EXPECT_EQ(midi->play_nb, 3);
    EXPECT_EQ(midi->play_buf[2].time, -3);
    EXPECT_EQ(midi->play_buf[2].message, 0xFCu);

    // By hand.
    write_text(folder + "/h.data", "Date 7 Hex 90\nDate 8 Hex   b0\nDate x Hex 1\n");
    // "Date x" has no number where the date belongs, so reading ends with two records and still
    // succeeds.
    EXPECT_EQ(midi->load_do_after((folder + "/h").c_str()), QVK_OK);
    EXPECT_EQ(midi->play_nb, 2);

    // Missing, or named ".NIL": nothing read.
    struct missing_case {
        const char* name;
    };
    const missing_case missing[] = {{"/none"}, {"/x.NIL"}, {"/y.nil"}};
    // This file exists, so the failure for "/x.NIL" comes from its name and not from a missing
    // file.
    write_text(folder + "/x.NIL.data", "Date 1 Hex 90\n");
    for (const missing_case& c : missing) {
        EXPECT_EQ(midi->load_do_after((folder + c.name).c_str()), ERR_ANY) << c.name;
        EXPECT_EQ(midi->play_nb, 0) << c.name;
    }
    // Nothing to write is a success.
    EXPECT_EQ(midi->save_do_after((folder + "/empty").c_str()), QVK_OK);
}

TEST_F(MidiRaw, ARecordFileIsReadUpToTheBuffer)
{
    const std::string path = folder + "/big.data";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // Two lines more than the buffer holds, each dated with its own index.
    for (INT32 i = 0; i < MIDI_RAW_BUFFER_NB + 2; i++)
        std::fprintf(file, "Date %d Hex %8x\n", i, 0x90u);
    std::fclose(file);
    INT32 result = 0;
    const std::string text = printed([&] { result = midi->load_do_after((folder + "/big").c_str()); });
    EXPECT_EQ(result, QVK_OK);
    EXPECT_EQ(midi->play_nb, MIDI_RAW_BUFFER_NB);
    // The last slot holds its own index as date, so the first records are kept and the surplus is
    // dropped at the end.
    EXPECT_EQ(midi->play_buf[MIDI_RAW_BUFFER_NB - 1].time, MIDI_RAW_BUFFER_NB - 1);
    EXPECT_NE(text.find("the rest is not read"), std::string::npos) << text;
}

// The reads and writes of the object's ".data" file and of the global MIDI
// files are profiling ranges, each closed before the next opens.
TEST_F(MidiRaw, FileReadsAndWritesAreProfilingRanges)
{
    capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
    nsight_active = true;
    // The switches are refreshed after nsight_active changes, here and again when it is turned
    // off.
    spy::update_switches();
    fake_calls.clear();
    const std::string base = folder + "/ranges.midipref";
    capture([&] {
        midi->save_do_after(base.c_str());
        midi->load_do_after(base.c_str());
        midi::save_global((folder + "/ranges_a").c_str());
        midi::load_global((folder + "/ranges_a").c_str());
    });
    std::vector<std::string> opened;
    INT32 depth = 0;
    for (const fake_call& call : fake_calls) {
        if (call.kind == 'P') {
            // Only ranges opened at depth 0 are listed. If a file range stayed open, the next
            // would count as nested and be missing from the list.
            if (depth == 0)
                opened.push_back(call.message);
            depth++;
        } else if (call.kind == 'p') {
            depth--;
        }
    }
    // The profiler state is global, so it is put back before the checks.
    nsight_active = false;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
    EXPECT_EQ(depth, 0);
    // The save and the load of the ".data" file open a range of the same name, hence the pair.
    const std::vector<std::string> want = {"midi_file_read", "midi_file_read", "midi::save_global",
                                           "midi::load_global"};
    EXPECT_EQ(opened, want);
}

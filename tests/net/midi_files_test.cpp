// MIDI files: the bank file against bytes written by hand and round trips,
// the reader's errors and limits, take files per bank, the input patch
// table file, the global load and save.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "net/midi_fixture.h"
#include "net/midi_files.h"
#include "net/midi_patch.h"

using namespace midi_test;
namespace fs = std::filesystem;

namespace {

// Works in the per-test folder of the base fixture. Saving and loading go through real files, so
// the tests compare the exact bytes on disk. save_text keeps the writer's return value in
// last_count, while load_text returns the reader's count directly.
class MidiFiles : public fixture {
protected:
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // The file is closed before it is read back by name, since buffered bytes may not be on disk
    // earlier. The takes test opens all.midi_bank again afterwards, so the name matters outside
    // this method.
    std::string save_text()
    {
        const std::string name = path("all.midi_bank");
        FILE* f = std::fopen(name.c_str(), "w");
        last_count = midi_save_all_banks(f);
        std::fclose(f);
        return read_text(name);
    }
    // Takes are off by default, so tests about values and names do not pick up take files lying in
    // the folder. The text goes to in.midi_bank, which leaves the file of save_text as it was.
    UINT32 load_text(const std::string& text, bool takes = false)
    {
        const std::string name = path("in.midi_bank");
        write_text(name, text);
        FILE* f = std::fopen(name.c_str(), "r");
        const UINT32 n = midi_control_file_read(f, takes);
        std::fclose(f);
        return n;
    }
    UINT32 last_count = 0;
};

// In a data block each of the 16 channels has one line, and an empty line is a channel whose 512
// values are all zero. The counts passed here fill a block up to 16 lines.
std::string empty_lines(int n)
{
    return std::string(static_cast<size_t>(n), '\n');
}

}  // namespace

TEST_F(MidiFiles, OneValueWrittenAsTheFormatSays)
{
    *midi_value_address(&midi_store_live, 2, 3) = 0.5f;
    const std::string text = save_text();
    // Channel 2 is the second line, so one empty line comes first and 14 follow: 1 + 1 + 14 = 16.
    // Controls 1 and 2 are written as zeros to reach control 3, and the zeros after the last set
    // value are dropped.
    EXPECT_EQ(text, "bank_add( -1 );\ndata =\n{\n\n0,0,0.5,\n" + empty_lines(14) + "};\n");
    // The count covers the whole store, 16 x 512 = 8192, not the three numbers that appear in the
    // text.
    EXPECT_EQ(last_count, 8192u);
    // A null file is accepted and counts no values.
    EXPECT_EQ(midi_save_all_banks(nullptr), 0u);
}

TEST_F(MidiFiles, SectionsWithNamePatchesAndBanksInOrder)
{
    *midi_value_address(&midi_banks[5], 1, 1) = 1.0f;
    *midi_value_address(&midi_banks[5], 16, 2) = -2.5f;
    // Bank 5 is filled before bank 2, yet the expected text has bank 2 first: sections follow the
    // bank number, not the order of the changes.
    midi_banks[5].name.set("five");
    midi_patch_add(midi_banks[5].patch_list, 1, 2, 3, 4);
    *midi_value_address(&midi_banks[2], 1, 1) = 0.25f;
    // A name alone does not make a bank worth a section; its values are all zero, so neither the
    // text nor the count includes it.
    midi_banks[3].name.set("empty banks are left out");
    const std::string text = save_text();
    const std::string want = "bank_add( 2 );\ndata =\n{\n0.25,\n" + empty_lines(15) + "};\n" +
                             "bank_add( 5 );\nset_name( \"five\" );\nadd_patch( 1, 2, 3, 4 );\ndata =\n{\n1,\n" +
                             empty_lines(14) + "0,-2.5,\n};\n";
    EXPECT_EQ(text, want);
    // Two banks are written and each counts its full 8192 values; bank 3 and the zero live store
    // add nothing.
    EXPECT_EQ(last_count, 2u * 8192u);

    // Read back into a clean store.
    midi_store_reset();
    midi_take_folder_set(folder.c_str());
    // Each data line counts its values, an empty line 512.
    EXPECT_EQ(load_text(text), (1u + 15u * 512u) + (1u + 14u * 512u + 2u));
    EXPECT_EQ(*midi_value_address(&midi_banks[5], 16, 2), -2.5f);
    EXPECT_EQ(*midi_value_address(&midi_banks[2], 1, 1), 0.25f);
    EXPECT_STREQ(midi_banks[5].name.c_str(), "five");
    ASSERT_EQ(midi_banks[5].patch_list.patches.size(), 1u);
    EXPECT_EQ(midi_banks[5].patch_list.patches[0], (midi_patch{1, 2, 3, 4}));
    // Reading the same section again appends its patches again.
    load_text(text);
    EXPECT_EQ(midi_banks[5].patch_list.patches.size(), 2u);
}

TEST_F(MidiFiles, SectionMinusOneFillsTheLiveStore)
{
    const std::string text = "bank_add( -1 );\nadd_patch( 1, 1, 2, 2 );\ndata =\n{\n\n0,0,0.5,\n" + empty_lines(14) +
                             "};\n";
    EXPECT_EQ(load_text(text), 512u + 3u + 14u * 512u);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 2, 3), 0.5f);
    ASSERT_EQ(midi_store_live.patch_list.patches.size(), 1u);
    // Round trip of the written form gives the same bytes.
    EXPECT_EQ(save_text(), text);
}

TEST_F(MidiFiles, NamesKeepQuotesAndBackslashes)
{
    *midi_value_address(&midi_banks[1], 1, 1) = 1.0f;
    midi_banks[1].name.set("say \"hi\" \\ back");
    const std::string text = save_text();
    // On disk each quote and each backslash of the name has one backslash before it; the literal
    // here doubles them once more for C++.
    EXPECT_NE(text.find("set_name( \"say \\\"hi\\\" \\\\ back\" );\n"), std::string::npos) << text;
    // Clearing the name first means the check below can pass only if the reader restores it from
    // the text.
    midi_banks[1].name.set("");
    load_text(text);
    EXPECT_STREQ(midi_banks[1].name.c_str(), "say \"hi\" \\ back");
    g_midi.verbose.read_bank = true;
    const std::string printed_text = printed([&] { load_text(text); });
    // The log line shows the name as stored, without the escapes of the file.
    EXPECT_EQ(count_of(printed_text, "Bank   1 named : \"say \"hi\" \\ back\""), 1) << printed_text;
}

TEST_F(MidiFiles, ReaderErrorsAndLimits)
{
    // A trailing blank after "};" and a stray line are errors; reading goes on.
    std::string text = "bank_add( 3 );\ndata =\n{\n1,\n" + empty_lines(15) +
                       "};  \nhello\nbank_add( 4 );\ndata =\n{\n2,\n" +
                       empty_lines(15) + "};\n";
    // Both sections count in full, 1 + 15 x 512 values each, so the two bad lines cost an error
    // message but no data.
    std::string out = printed([&] { EXPECT_EQ(load_text(text), 2u * (1u + 15u * 512u)); });
    EXPECT_EQ(count_of(out, "Error parsing Midi bank"), 2) << out;
    EXPECT_EQ(count_of(out, "# MIDI midi_control_file_read DONE"), 1) << out;
    EXPECT_EQ(*midi_value_address(&midi_banks[4], 1, 1), 2.0f);

    // A blank line ends a section early: its remaining lines are errors.
    text = "bank_add( 6 );\nset_name( \"x\" );\n\ndata =\n{\n" + empty_lines(16) + "};\n";
    out = printed([&] { EXPECT_EQ(load_text(text), 0u); });
    EXPECT_EQ(count_of(out, "Error parsing Midi bank"), 2 + 16) << out;
    // Lines handled before the blank one keep their effect: the name stays although no value of
    // the section was read.
    EXPECT_STREQ(midi_banks[6].name.c_str(), "x");

    // "data" needs "=" then a line "{".
    text = "bank_add( 7 );\ndata :\n{\n1,\n};\n";
    out = printed([&] { EXPECT_EQ(load_text(text), 0u); });
    // Without a proper data header the value line is not taken as data, so the 1 does not reach
    // the bank.
    EXPECT_EQ(*midi_value_address(&midi_banks[7], 1, 1), 0.0f);

    // A bank of 1000 or more is skipped with a line; no bank is touched.
    text = "bank_add( 1000 );\nset_name( \"far\" );\ndata =\n{\n9,\n" + empty_lines(15) + "};\n";
    out = printed([&] { EXPECT_EQ(load_text(text), 0u); });
    EXPECT_EQ(count_of(out, "bank_add( 1000 ) is beyond bank 999, section skipped"), 1) << out;
    // The lines of a skipped section are passed over as part of it; they are not reported one by
    // one as stray lines.
    EXPECT_EQ(count_of(out, "Error parsing Midi bank"), 0) << out;
    // All banks are searched because a number out of range could end up in some other bank. The
    // value 9 appears in no other section of this test, so finding it would point to this one.
    for (const c_midi_data& bank : midi_banks)
        ASSERT_NE(bank.values[0][0], 9.0f);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 1), 0.0f);

    // A bad patch line is skipped silently.
    text = "bank_add( 8 );\nadd_patch( 1, 2 );\ndata =\n{\n1,\n" + empty_lines(15) + "};\n";
    out = printed([&] { load_text(text); });
    // The line has two of the four numbers a patch needs; nothing is added, not even a partly
    // filled patch.
    EXPECT_TRUE(midi_banks[8].patch_list.patches.empty());
    EXPECT_EQ(count_of(out, "Error parsing"), 0);
}

TEST_F(MidiFiles, TakesOfABankAreWrittenAndReadBack)
{
    // The reference is used again after midi_store_reset, so this test relies on the banks staying
    // at the same place in memory.
    c_midi_data& b = midi_banks[5];
    *midi_value_address(&b, 1, 1) = 1.0f;
    b.set_recording(true);
    b.record(1, 1, 0.25f, 0);
    // Ends the running take and starts another. The test ends with two older takes of 1 and 2
    // records and a current one of 1 record.
    b.new_take(false);
    b.record(2, 2, 0.5f, 10);
    b.record(2, 3, 0.75f, 20);
    b.new_take(false);
    b.record(3, 4, 1.0f, 30);
    std::string out = printed([&] { save_text(); });
    EXPECT_EQ(count_of(out, "Bank 5, Sequencer save, 1 record saved in version 0"), 1) << out;
    EXPECT_EQ(count_of(out, "Bank 5, Sequencer save, 2 record saved in version 1"), 1) << out;
    // The newline in the searched text keeps this from matching the "1 record saved in version 0"
    // line; the current take is reported without a version.
    EXPECT_EQ(count_of(out, "Bank 5, Sequencer save, 1 record saved\n"), 1) << out;
    // A row is time in milliseconds, channel, control and value. The oldest take gets the .csv
    // name, the next ones .001 and .002, so the current take has the highest number.
    EXPECT_EQ(read_text(path("record_data.005.csv")), "0; 1; 1; 0.250000\n");
    EXPECT_EQ(read_text(path("record_data.005.001")), "10; 2; 2; 0.500000\n20; 2; 3; 0.750000\n");
    EXPECT_EQ(read_text(path("record_data.005.002")), "30; 3; 4; 1.000000\n");
    EXPECT_FALSE(fs::exists(path("record_data.005.003")));

    const std::string text = read_text(path("all.midi_bank"));
    midi_store_reset();
    midi_take_folder_set(folder.c_str());
    out = printed([&] { load_text(text, true); });
    EXPECT_EQ(count_of(out, "Sequencer load"), 3) << "stops at the missing version 3\n" << out;
    EXPECT_EQ(count_of(out, "Bank 5, Sequencer load, 2 record( s ) loaded"), 1) << out;
    ASSERT_EQ(b.takes_older.size(), 2u);
    EXPECT_EQ(b.takes_older[0]->size(), 1u);
    EXPECT_EQ(b.takes_older[1]->size(), 2u);
    // The last file found becomes the current take again and the ones before it the older takes,
    // in their saved order.
    ASSERT_NE(b.take, nullptr);
    ASSERT_EQ(b.take->size(), 1u);
    EXPECT_EQ(b.take->begin()->first, 30);
    EXPECT_EQ(b.take->begin()->second.control, 4);
    EXPECT_EQ(b.record_nb, 1u);
    // The only record lies at 30 ms and the duration is in seconds, hence 0.03.
    EXPECT_FLOAT_EQ(b.duration, 0.03f);
    EXPECT_FALSE(b.recording) << "reading takes does not start recording";
    // Without load_takes nothing is read.
    midi_store_reset();
    midi_take_folder_set(folder.c_str());
    load_text(text, false);
    EXPECT_EQ(b.take, nullptr);
}

TEST_F(MidiFiles, EmptyTakes)
{
    c_midi_data& b = midi_banks[12];
    *midi_value_address(&b, 1, 1) = 1.0f;
    b.new_take(false);  // an older take with no record
    b.new_take(false);  // a current take with no record
    save_text();
    // One empty older take and an empty current one leave a single empty file, the one of version
    // 0.
    EXPECT_TRUE(fs::exists(path("record_data.012.csv")));
    EXPECT_EQ(read_text(path("record_data.012.csv")), "");
    EXPECT_FALSE(fs::exists(path("record_data.012.001")));
    char name[256];
    midi_take_folder_set("");
    midi_take_file_name(name, sizeof name, 7, 0);
    // With an empty folder the name has no leading slash, and version 0 gives the .csv ending
    // instead of a number.
    EXPECT_STREQ(name, "record_data.007.csv");
    midi_take_file_name(name, sizeof name, 1234, 15);
    // Only the last three digits of the bank number enter the name: 1234 becomes 234.
    EXPECT_STREQ(name, "record_data.234.015");
}

TEST_F(MidiFiles, ControlPatchFile)
{
    const std::string base = path("show");
    // Writes rows of 16 "channel,control" cells in which row n, cell c maps to itself. The one
    // exception is channel 3, control 10, which is row 9 when counted from zero. That cell has a
    // blank after its comma, which the reader must accept.
    auto write_lines = [&](int lines, int row9_channel3_dst, int control) {
        std::string text;
        for (int n = 1; n <= lines; n++) {
            for (int c = 1; c <= 16; c++) {
                if (n == 10 && c == 3)
                    text += std::to_string(row9_channel3_dst) + ", " + std::to_string(control);
                else
                    text += std::to_string(c) + "," + std::to_string(n);
                text += c < 16 ? ";" : "\n";
            }
        }
        write_text(base + ".midi_control_patch.csv", text);
    };
    INT32 channel = 3, control = 10;
    write_lines(128, 12, 300);
    midi_control_patch_read(midi_patcher_in, base.c_str());
    // map changes its arguments in place, so they are set again before each later call.
    midi_patcher_in.map(channel, control);
    EXPECT_EQ(channel, 12);
    EXPECT_EQ(control, 300);

    // 127 lines: the table stays neutral.
    write_lines(127, 12, 300);
    midi_control_patch_read(midi_patcher_in, base.c_str());
    struct map_case {
        INT32 channel, control, want_channel, want_control;
    };
    // The last case is the entry the previous file sent to 12/300; it shows that a short file
    // resets the table instead of leaving the old one in force.
    const map_case neutral[] = {{1, 1, 1, 1}, {16, 128, 16, 128}, {3, 10, 3, 10}};
    for (const map_case& c : neutral) {
        channel = c.channel;
        control = c.control;
        midi_patcher_in.map(channel, control);
        EXPECT_EQ(channel, c.want_channel);
        EXPECT_EQ(control, c.want_control);
    }

    // An entry outside channels 1..16 or controllers 1..512 stays neutral.
    const std::pair<int, int> bad_entries[] = {{17, 5}, {0, 5}, {4, 513}, {4, 0}};
    for (const auto& bad : bad_entries) {
        write_lines(128, bad.first, bad.second);
        const std::string out = printed([&] { midi_control_patch_read(midi_patcher_in, base.c_str()); });
        EXPECT_EQ(count_of(out, "1 entries of"), 1) << out;
        channel = 3;
        control = 10;
        midi_patcher_in.map(channel, control);
        EXPECT_EQ(channel, 3) << bad.first << "/" << bad.second;
        EXPECT_EQ(control, 10);
    }

    // A missing file: neutral.
    write_lines(128, 12, 300);
    // Loads a table that is not neutral first, so the missing file has something to undo.
    midi_control_patch_read(midi_patcher_in, base.c_str());
    midi_control_patch_read(midi_patcher_in, path("none").c_str());
    channel = 3;
    control = 10;
    midi_patcher_in.map(channel, control);
    EXPECT_EQ(channel, 3);
}

TEST_F(MidiFiles, GlobalLoadAndSave)
{
    const std::string base = path("default_a");
    write_text(base + ".midi_bank",
               "bank_add( 9 );\nset_name( \"nine\" );\ndata =\n{\n0.5,\n" + empty_lines(15) + "};\n");
    // Takes are read only when the folder holds some take file.
    write_text(path("record_data.009.csv"), "5; 1; 2; 0.500000\n");
    // The base name comes without its ending; the load adds ".midi_bank" itself.
    midi::load_global(base.c_str());
    EXPECT_STREQ(midi_banks[9].name.c_str(), "nine");
    EXPECT_EQ(*midi_value_address(&midi_banks[9], 1, 1), 0.5f);
    EXPECT_EQ(midi_banks[9].record_nb, 1u);

    *midi_value_address(&midi_banks[9], 1, 2) = 0.75f;
    // The take file is deleted so that finding it later proves the save wrote it from memory.
    fs::remove(path("record_data.009.csv"));
    midi::save_global(nullptr);  // the name of the load
    const std::string text = read_text(base + ".midi_bank");
    EXPECT_EQ(text, "bank_add( 9 );\nset_name( \"nine\" );\ndata =\n{\n0.5,0.75,\n" + empty_lines(15) + "};\n");
    EXPECT_EQ(read_text(path("record_data.009.csv")), "5; 1; 2; 0.500000\n") << "takes go beside the bank file";

    // A ".nil" base reads nothing.
    midi_store_reset();
    midi::load_global((base + ".nil").c_str());
    EXPECT_EQ(*midi_value_address(&midi_banks[9], 1, 1), 0.0f);
}

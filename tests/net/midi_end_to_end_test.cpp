// The real program with a MIDI object: its user folder holds the starting
// preference midi_nb 1, the MIDI object's settings (active, bank 5, direct
// load), a bank file and a take of bank 5. The program reads them at start,
// its frames select and load bank 5, CTRL+S writes the environment with the
// MIDI files, and a double Escape quits. And two MIDI objects, one of them
// inactive, whose monitored values and bank name a script reads.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

std::string lines(int n)
{
    return std::string(static_cast<size_t>(n), '\n');
}

}  // namespace

TEST(MidiEndToEnd, BanksAreReadAtStartLoadedByTheFramesAndWrittenBack)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string folder = scratch.path();
    const std::string start = folder + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string user = user_folder_of(start);
    const std::string tracker = user + "/tracker";
    fs::create_directories(tracker);
    write_text(user + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tmidi_nb = 1 ;\n\t}\n");
    write_text(tracker + "/default_a.midipref",
               "midi ( Version 0 )\n\t{\n\tactive = ON ;\n\tbank_cur = 5 ;\n\tbank_direct = ON ;\n\t}\n");
    write_text(tracker + "/default_a.midi_bank", "bank_add( 5 );\nset_name( \"five \\\"quoted\\\"\" );\n"
                                                 "add_patch( 1, 1, 2, 2 );\ndata =\n{\n0.5,\n0,0,0.25,\n" +
                                                     lines(14) + "};\n");
    write_text(tracker + "/record_data.005.csv", "40; 1; 7; 0.750000\n");

    const std::string log = folder + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << read_text(log);
    // The frames select bank 5 and load it into the live store.
    ASSERT_TRUE(log_shows(program, log, "# Midi_a bank   5 loaded", 20)) << read_text(log);
    std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "# MIDI Bank 5, Sequencer load, 1 record( s ) loaded"), 1) << text;
    EXPECT_EQ(count_of(text, "# MIDI midi_control_file_read DONE"), 1) << text;
    sleep_ms(300);
    EXPECT_EQ(count_of(read_text(log), "bank   5 loaded"), 1) << "selected once, not every frame";

    // CTRL+S saves the environment, the MIDI state with it.
    fs::remove(tracker + "/record_data.005.csv");
    const std::string display = server.name();
    EXPECT_EQ(xdotool(display, {"mousemove", "200", "200"}), 0);
    EXPECT_EQ(xdotool(display, {"key", "ctrl+s"}), 0);
    ASSERT_TRUE(log_shows(program, log, "Environment saved", 20)) << read_text(log);

    const std::string banks = read_text(tracker + "/default_a.midi_bank");
    const std::string live = "bank_add( -1 );\ndata =\n{\n0.5,\n0,0,0.25,\n" + lines(14) + "};\n";
    const std::string bank5 = "bank_add( 5 );\nset_name( \"five \\\"quoted\\\"\" );\nadd_patch( 1, 1, 2, 2 );\n"
                              "data =\n{\n0.5,\n0,0,0.25,\n" + lines(14) + "};\n";
    // The live store took bank 5's values (not its patches) from the load.
    EXPECT_EQ(banks, live + bank5);
    EXPECT_EQ(read_text(tracker + "/record_data.005.csv"), "40; 1; 7; 0.750000\n");
    const std::string pref = read_text(tracker + "/default_a.midipref");
    EXPECT_NE(pref.find("bank_cur = 5 ;"), std::string::npos) << pref;
    EXPECT_NE(pref.find("active = ON ;"), std::string::npos) << pref;

    // Two Escapes quit; the teardown deletes the MIDI object.
    int failed_sends = 0;
    ASSERT_TRUE(double_escape_until_end(program, display, 20, 200, 200, &failed_sends))
        << "did not end after the quit\n" << read_text(log);
    EXPECT_EQ(failed_sends, 0);
    EXPECT_EQ(program.exit_code(), 0);
    text = read_text(log);
    EXPECT_EQ(count_of(text, "# tracker_deinit()MIDI done"), 1) << text;
}

TEST(MidiEndToEnd, MonitoredValuesAndBankNameFollowTheStoreActiveOrNot)
{
    // Two MIDI objects, the first left inactive: both show the live value of
    // control 1 of channel 1 in their first Out group and the name of bank 0,
    // which the frames of an inactive object never rebind.
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string folder = scratch.path();
    const std::string start = folder + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string user = user_folder_of(start);
    const std::string tracker = user + "/tracker";
    fs::create_directories(tracker);
    write_text(user + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tmidi_nb = 2 ;\n\t}\n");
    write_text(tracker + "/default_b.midipref", "midi ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(tracker + "/default_a.midi_bank",
               "bank_add( 0 );\nset_name( \"zero\" );\ndata =\n{\n" + lines(16) + "};\n");
    set_main_script(user, "views.lua",
                    "frames = (frames or 0) + 1\n"
                    "qvk.midi.set_control(1, 1, 0.5)\n"
                    "if frames == 5 then\n"
                    "  local node = qvk.obj.get_root(qvk.obj.get_from_top_by_class('midi'))\n"
                    "  for _, m in ipairs(qvk.obj.get_branchs_by_class(node, 'midi')) do\n"
                    "    qvk.print(string.format('VIEWS %s active %s value %.3f bank \"%s\"', qvk.obj.get_name_ui(m),\n"
                    "      tostring(param.get(m, 'active')), param.get(m, 'o1_value_01'), param.get(m, 'bank_name')))\n"
                    "  end\n"
                    "end\n");

    const std::string log = folder + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(log_shows(program, log, "VIEWS Midi_b", 60)) << read_text(log);
    const std::string text = read_text(log);
    const struct {
        const char* name;
        const char* active;
    } cases[] = {{"Midi_a", "0"}, {"Midi_b", "1"}};
    for (const auto& c : cases) {
        const std::string line = std::string("VIEWS ") + c.name + " active " + c.active + " value 0.500 bank \"zero\"";
        EXPECT_EQ(count_of(text, line), 1) << line << "\n" << tail_of(text);
    }

    int failed_sends = 0;
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 20, 200, 200, &failed_sends))
        << "did not end after the quit\n" << read_text(log);
    EXPECT_EQ(failed_sends, 0);
    EXPECT_EQ(program.exit_code(), 0);
}

namespace {

// The real program with two MIDI objects and a user script that runs
// `on_first` (with `a`, the first object) at its third frame and
// `on_second` (with `b`, the second) at its sixth, which prints `last` as
// its last line: the log once that line is in; then a quit that must end
// the program with 0.
void run_two_midi_objects(const std::string& on_first, const std::string& on_second, const std::string& last,
                          std::string* text)
{
    QVK_E2E_OPEN(server, folder);
    write_text(folder.user() + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tmidi_nb = 2 ;\n\t}\n");
    folder.set_script("frames = (frames or 0) + 1\n"
                      "local node = qvk.obj.get_root(qvk.obj.get_from_top_by_class('midi'))\n"
                      "local m = qvk.obj.get_branchs_by_class(node, 'midi')\n"
                      "if frames == 3 then\n"
                      "  local a = m[1]\n" +
                      on_first +
                      "end\n"
                      "if frames == 6 then\n"
                      "  local b = m[2]\n" +
                      on_second + "end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    // The last line the script prints: the earlier ones are in the log by then.
    ASSERT_TRUE(log_shows(program, log, last, 60)) << tail_of(read_text(log));
    *text = read_text(log);
    int failed_sends = 0;
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 20, 200, 200, &failed_sends))
        << "did not end after the quit\n" << read_text(log);
    EXPECT_EQ(failed_sends, 0);
    EXPECT_EQ(program.exit_code(), 0);
}

}  // namespace

TEST(MidiEndToEnd, OutGroupsWatchTheirChannelAndTheLogRowsAreShared)
{
    // Two MIDI objects: the Out groups of each watch channels 1 to 8; the
    // time code, log and global button rows set on the first are the
    // second's too.
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_two_midi_objects(
                    "  qvk.print(string.format('OUTS %s %d %d %d', qvk.obj.get_name_ui(a), param.get(a, 'o1_channel_ui'),\n"
                    "    param.get(a, 'o2_channel_ui'), param.get(a, 'o8_channel_ui')))\n"
                    "  param.set(a, 'verbose_low_out', 1)\n"
                    "  param.set(a, 'verbose_pitchbend', 1)\n"
                    "  param.set(a, 'timecode_offset', 7.5)\n"
                    "  param.set(a, 'but_global_c', 1)\n",
                    "  qvk.print(string.format('SHARED %s low_out %s pitchbend %s offset %.1f', qvk.obj.get_name_ui(b),\n"
                    "    tostring(param.get(b, 'verbose_low_out')), tostring(param.get(b, 'verbose_pitchbend')),\n"
                    "    param.get(b, 'timecode_offset')))\n"
                    "  qvk.print(string.format('GLOBAL %s but_global_c %s', qvk.obj.get_name_ui(b),\n"
                    "    tostring(param.get(b, 'but_global_c'))))\n",
                    "GLOBAL Midi_b", &text));
    EXPECT_EQ(count_of(text, "OUTS Midi_a 1 2 8"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "SHARED Midi_b low_out 1 pitchbend 1 offset 7.5"), 1) << tail_of(text);
    // The surface's global button rows are every port's too.
    EXPECT_EQ(count_of(text, "GLOBAL Midi_b but_global_c 1"), 1) << tail_of(text);
}

TEST(MidiEndToEnd, RecordingRowsAreShared)
{
    // Two MIDI objects: the "recording..." rows set on the first are the
    // second's too.
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_two_midi_objects(
                    "  param.set(a, 'loop', 1)\n"
                    "  param.set(a, 'rec_trigger', 1)\n"
                    "  param.set(a, 'clear_trigger', 1)\n",
                    "  qvk.print(string.format('RECORDING %s loop %s rec %s clear %s', qvk.obj.get_name_ui(b),\n"
                    "    tostring(param.get(b, 'loop')), tostring(param.get(b, 'rec_trigger')),\n"
                    "    tostring(param.get(b, 'clear_trigger'))))\n",
                    "RECORDING Midi_b", &text));
    EXPECT_EQ(count_of(text, "RECORDING Midi_b loop 1 rec 1 clear 1"), 1) << tail_of(text);
}

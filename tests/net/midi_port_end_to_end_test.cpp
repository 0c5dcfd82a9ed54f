// The real program with one MIDI object whose settings in the user folder
// turn its input on with a device index beyond the device count, and with
// MIDI global files (banks and a slice) beside them: the log shows the count
// line once and the input no longer wanted; CTRL+S writes the bank file, the
// slice that holds something (the others, at their initial values, have no
// file) and the object's settings back; a double Escape quits.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

}  // namespace

TEST(MidiPortEndToEnd, AnInputBeyondTheDevicesAndTheGlobalFiles)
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
               "midi ( Version 0 )\n\t{\n\tactive = ON ;\n\tin_active = ON ;\n\tin_device = 999 ;\n"
               "\tin_open_trig = ON ;\n\t}\n");
    write_text(tracker + "/default_a.midi_bank",
               "bank_add( 4 );\nset_name( \"four\" );\ndata =\n{\n0.5,\n" + std::string(15, '\n') + "};\n");
    write_text(tracker + "/default_07.slice",
               "slice ( Version 0 )\n\t{\n\tname = \"seven\" ;\n\tfader_bis_nb = 2 ;\n\t}\n");

    const std::string log = folder + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << read_text(log);
    const std::string wanted = "MIDI IN device, and you asked from the 999 index.";
    ASSERT_TRUE(log_shows(program, log, wanted, 20)) << read_text(log);
    sleep_ms(500);
    std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "# Midi_a There is "), 1) << "once: the input is no longer wanted\n" << tail_of(text);
    EXPECT_EQ(count_of(text, wanted), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "# MIDI midi_control_file_read DONE"), 1) << tail_of(text);

    // CTRL+S saves the environment with the MIDI global files.
    fs::remove(tracker + "/default_a.midi_bank");
    fs::remove(tracker + "/default_07.slice");
    const std::string display = server.name();
    EXPECT_EQ(xdotool(display, {"mousemove", "200", "200"}), 0);
    EXPECT_EQ(xdotool(display, {"key", "ctrl+s"}), 0);
    ASSERT_TRUE(log_shows(program, log, "Environment saved", 20)) << read_text(log);

    const std::string banks = read_text(tracker + "/default_a.midi_bank");
    EXPECT_NE(banks.find("bank_add( 4 );\nset_name( \"four\" );\ndata =\n{\n0.5,\n"), std::string::npos) << banks;
    const std::string seven = read_text(tracker + "/default_07.slice");
    EXPECT_NE(seven.find("name = \"seven\" ;"), std::string::npos) << seven;
    EXPECT_NE(seven.find("fader_bis_nb = 2 ;"), std::string::npos) << seven;
    EXPECT_FALSE(fs::exists(tracker + "/default_01.slice"));
    EXPECT_FALSE(fs::exists(tracker + "/default_64.slice"));
    const std::string pref = read_text(tracker + "/default_a.midipref");
    EXPECT_NE(pref.find("in_device = 999 ;"), std::string::npos) << pref;
    EXPECT_EQ(pref.find("in_active = ON"), std::string::npos) << "the input is no longer wanted\n" << pref;

    int failed_sends = 0;
    ASSERT_TRUE(double_escape_until_end(program, display, 20, 200, 200, &failed_sends))
        << "did not end after the quit\n" << read_text(log);
    EXPECT_EQ(failed_sends, 0);
    EXPECT_EQ(program.exit_code(), 0);
    text = read_text(log);
    EXPECT_EQ(count_of(text, wanted), 1) << tail_of(text);
}

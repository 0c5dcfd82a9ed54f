// The real program with the headset, the spaceball, the Magellan and two
// MIDI objects switched on in the starting preferences: the devices' files
// in the user folder's tracker/ are read at start, CTRL+S writes them back,
// the absent headset runtime is told once, the 3D-mouse library (installed
// by scripts/deps.sh) loads without a word, and a double Escape quits
// through the device shut-down.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// Wraps rows in the parameter file layout. The first row gets its tab from here; each further row
// must bring its own, and the last must end with a newline so that the closing brace starts a new
// line. With class "qvkvr" and rows "submit = ON ;\n" the result is "qvkvr ( Version 0
// )\n\t{\n\tsubmit = ON ;\n\t}\n".
std::string param_file(const std::string& class_name, const std::string& rows)
{
    return class_name + " ( Version 0 )\n\t{\n\t" + rows + "\t}\n";
}

}  // namespace

// The steps build on each other: files are written before the program starts, deleted once it has
// started, looked for again after the save, and the shut-down lines are read after it has ended.
// ASSERT guards what later steps rely on; EXPECT lets the remaining checks still report.
TEST(DeviceEndToEnd, TrackerSettingsReadAtStartWrittenBackAndDevicesReleasedAtQuit)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder scratch;
    // An empty path must stop the test here, since the paths built below would otherwise begin at
    // the root of the file system.
    ASSERT_FALSE(scratch.path().empty());
    const std::string folder = scratch.path();
    const std::string start = folder + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string user = user_folder_of(start);
    const std::string tracker = user + "/tracker";
    // Makes any missing parent folders too, and must come before the files are written into them.
    fs::create_directories(tracker);
    // midi_nb = 2 goes with the two files default_a.midipref and default_b.midipref below, and
    // with the two "midi" entries expected in the class list.
    write_text(user + "/default.pref_start",
               param_file("pref_start", "start_with_openvr = ON ;\n\tstart_with_spaceball = ON ;\n\t"
                                        "start_with_magellan = ON ;\n\tmidi_nb = 2 ;\n"));
    write_text(tracker + "/default.qvkvr", param_file("qvkvr", "submit = ON ;\n\tsubmit_bind_left = 7 ;\n"));
    write_text(tracker + "/default.sensor_6dof", param_file("sensor_6dof", "translation_factor_x = 2.5 ;\n"));
    write_text(tracker + "/default.magellan.a.sensor_6dof", param_file("sensor_6dof", "rotation_bias = 0.25 ;\n"));
    write_text(tracker + "/default_a.midipref", param_file("midi", "active = ON ;\n"));
    write_text(tracker + "/default_b.midipref", param_file("midi", "active = ON ;\n"));
    // A main script that lists, once, the classes under the sound master's node.
    set_main_script(user, "trackers.lua",
                    "if not trackers_listed then\n"
                    "  trackers_listed = true\n"
                    "  local snd = qvk.obj.get_from_top_by_class(\"snd_master\")\n"
                    "  local node = qvk.obj.get_root(snd)\n"
                    "  local names = {}\n"
                    "  for i, child in ipairs(qvk.obj.get_branches(node)) do\n"
                    "    names[#names + 1] = qvk.obj.get_class(child)\n"
                    "  end\n"
                    "  qvk.print(\"TRACKERS \" .. qvk.obj.get_name_ui(node) .. \": \" .. table.concat(names, \",\") .. \";\")\n"
                    "end\n");

    const std::string log = folder + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << read_text(log);
    ASSERT_TRUE(log_shows(program, log, "TRACKERS ", 20)) << read_text(log);
    // The closing ";" pins the end of the list: a child missing, added or in another order breaks
    // the match.
    EXPECT_NE(read_text(log).find("TRACKERS NODE_TRACKERS: qvkvr,snd_master,sensor_6dof,magellan,node_ui,midi,midi;"),
              std::string::npos)
        << tail_of(read_text(log));

    // Written again by the save: the files read at start, with their values.
    const char* const files[] = {"default.qvkvr", "default.sensor_6dof", "default.magellan.a.sensor_6dof",
                                 "default_a.midipref", "default_b.midipref"};
    // Removing the files while the program runs means that finding them later proves the save
    // wrote them, with values that came from the program's memory.
    for (const char* name : files)
        fs::remove(tracker + "/" + name);
    const std::string display = server.name();
    EXPECT_EQ(xdotool(display, {"mousemove", "200", "200"}), 0);
    EXPECT_EQ(xdotool(display, {"key", "ctrl+s"}), 0);
    // The save happens in another process, so the files are checked only after its log line
    // appears.
    ASSERT_TRUE(log_shows(program, log, "Environment saved", 20)) << read_text(log);
    for (const char* name : files)
        EXPECT_TRUE(fs::exists(tracker + "/" + name)) << name;
    const std::string vr = read_text(tracker + "/default.qvkvr");
    EXPECT_NE(vr.find("submit = ON ;"), std::string::npos) << vr;
    EXPECT_NE(vr.find("submit_bind_left = 7 ;"), std::string::npos) << vr;
    EXPECT_NE(read_text(tracker + "/default.sensor_6dof").find("translation_factor_x = 2.5"), std::string::npos);
    EXPECT_NE(read_text(tracker + "/default.magellan.a.sensor_6dof").find("rotation_bias = 0.25"),
              std::string::npos);
    EXPECT_NE(read_text(tracker + "/default_b.midipref").find("active = ON ;"), std::string::npos);

    int failed_sends = 0;
    ASSERT_TRUE(double_escape_until_end(program, display, 20, 200, 200, &failed_sends))
        << "did not end after the quit\n" << read_text(log);
    EXPECT_EQ(program.exit_code(), 0);
    // Read again after the program has ended, so that the shut-down lines are included.
    const std::string text = read_text(log);
    // An exact count fails both when the message is absent and when it is repeated.
    EXPECT_EQ(count_of(text, "# VR Runtime installed : No"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "# VR Hmd is present : No"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Could not load SiAppDll dll files"), 0) << tail_of(text);
    // Positions in the log stand for the order of release: MIDI, then sound, then the end of the
    // tracker shut-down.
    const size_t midi = text.find("# tracker_deinit()MIDI done");
    const size_t sound = text.find("# tracker_deinit()sound free done");
    const size_t done = text.find("# tracker_deinit()done");
    ASSERT_NE(midi, std::string::npos) << tail_of(text);
    EXPECT_LT(midi, sound);
    EXPECT_LT(sound, done);
}

// The real program with the peripheral devices of the starting preferences:
// a Polhemus, an InterSense on Com3, a glove on Com2, an HID probe and an
// FTDI chip. Their settings files in the user folder's tracker/ are read at
// start (the HID switched active, which finds no device and says so once,
// not asking again at every frame; the FTDI active, with no chip), CTRL+S writes them back with the
// Polhemus sensors beside its file, and a double Escape quits through the
// device shut-down.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

std::string param_file(const std::string& class_name, const std::string& rows)
{
    return class_name + " ( Version 0 )\n\t{\n\t" + rows + "\t}\n";
}

}  // namespace

TEST(PeripheralsEndToEnd, DevicesOfTheStartingPreferencesLoadSaveAndQuit)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy copy;
    ASSERT_TRUE(copy.ok());
    const std::string user = copy.user();
    const std::string tracker = user + "/tracker";
    fs::create_directories(tracker);
    write_text(user + "/default.pref_start",
               param_file("pref_start", "start_with_polhemus = ON ;\n\tisense_port_nb = \"Com3\" ;\n\t"
                                        "glove_a_port_nb = \"Com2\" ;\n\thid_nb = 1 ;\n\tftdi_nb = 1 ;\n"));
    write_text(tracker + "/default.polhemus", param_file("polhemus", "active = ON ;\n"));
    write_text(tracker + "/default.polhemus.b.sensor_6dof", param_file("sensor_6dof", "rotation_order = \"ZXY\" ;\n"));
    write_text(tracker + "/default.glove5dt", param_file("glove_5DT", "bias_ring = 0.25 ;\n"));
    write_text(tracker + "/default_a.hid", param_file("hid", "active = ON ;\n"));
    write_text(tracker + "/default_a.ftdi", param_file("ftdi", "active = ON ;\n\tpin_03 = \"Out\" ;\n"));

    child_process program({binary()}, copy.start(), copy.log(), server.name());
    ASSERT_TRUE(log_shows(program, copy.log(), "Jump to main loop", 60)) << tail_of(read_text(copy.log()));
    // The HID object asks once for its device, which is not there.
    ASSERT_TRUE(wait_until(program, 20, [&] { return count_of(read_text(copy.log()), "unable to open device") >= 1; }))
        << tail_of(read_text(copy.log()));

    const char* const files[] = {"default.polhemus", "default.polhemus.a.sensor_6dof",
                                 "default.polhemus.b.sensor_6dof", "default.glove5dt", "default_a.hid",
                                 "default_a.ftdi"};
    for (const char* name : files)
        fs::remove(tracker + "/" + name);
    const std::string display = server.name();
    EXPECT_EQ(xdotool(display, {"mousemove", "200", "200"}), 0);
    EXPECT_EQ(xdotool(display, {"key", "ctrl+s"}), 0);
    ASSERT_TRUE(log_shows(program, copy.log(), "Environment saved", 20)) << tail_of(read_text(copy.log()));
    for (const char* name : {"default.polhemus", "default.polhemus.b.sensor_6dof", "default.glove5dt",
                             "default_a.hid", "default_a.ftdi"})
        EXPECT_TRUE(fs::exists(tracker + "/" + name)) << name;
    EXPECT_NE(read_text(tracker + "/default.polhemus.b.sensor_6dof").find("rotation_order = \"ZXY\""),
              std::string::npos);
    EXPECT_NE(read_text(tracker + "/default.glove5dt").find("bias_ring = 0.25"), std::string::npos);
    EXPECT_NE(read_text(tracker + "/default_a.ftdi").find("pin_03 = \"Out\""), std::string::npos);

    ASSERT_TRUE(double_escape_until_end(program, display, 30)) << tail_of(read_text(copy.log()));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string log = read_text(copy.log());
    // Asked once in the whole run (a probe at every frame would have had
    // its repeats counted by now).
    EXPECT_EQ(lines_with(log, "unable to open device"), 1) << tail_of(log);
    EXPECT_NE(log.find("Trying to load library libisense.so"), std::string::npos) << tail_of(log);
    EXPECT_NE(log.find("Trying to load library ftd2xx"), std::string::npos) << tail_of(log);
    // No chip here: the open is told while the FTDI stays active.
    EXPECT_NE(log.find("c_ftdi::open() dans le cul la balayette dit Corvin."), std::string::npos) << tail_of(log);
    const size_t glove = log.find("# tracker_deinit()GLOVE_A done");
    const size_t ftdi = log.find("# tracker_deinit()FTDI done");
    const size_t hid = log.find("# tracker_deinit()HID done");
    ASSERT_NE(glove, std::string::npos) << tail_of(log);
    EXPECT_LT(glove, ftdi);
    EXPECT_LT(ftdi, hid);
}

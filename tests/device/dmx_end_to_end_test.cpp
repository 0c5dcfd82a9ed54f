// The real program with the DMX output on a serial port that socat makes of
// a pseudo-terminal pair: the starting preferences switch the DMX on, its
// settings file opens COM3 (mapped to one end of the pair) and sends
// channels 1..8 with out_5 at 1.0; a python3-serial reader on the other end
// sees the set-up lines and then s5v255.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// Builds one object's settings text: the header line, an opening brace, the rows, a closing brace.
// Only the first row gets its tab here. A caller with several rows puts "\n\t" between them and
// ends the last with "\n", or the closing brace lands on that row's line.
std::string param_file(const std::string& class_name, const std::string& rows)
{
    return class_name + " ( Version 0 )\n\t{\n\t" + rows + "\t}\n";
}

// Tries name in each PATH folder for execute permission. Empty entries are skipped, and an unset
// PATH gives false.
bool program_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

// A helper process killed at the end of the test.
struct helper_process {
    // Above 0 only once a child was started. The destructor's guard matters, since kill with pid 0
    // signals the test's own process group and with -1 nearly every process.
    pid_t pid = 0;
    ~helper_process()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            // Reaps the child, so that it is gone, not a zombie, when the destructor returns.
            waitpid(pid, nullptr, 0);
        }
    }
};

// Arguments: the port, the result file, the time limit in seconds. The read after the loop picks
// up what follows s5v255. The bytes go to a .part file that is then renamed, so once the result
// file exists it is complete.
const char* const reader_script =
    "import sys, time, serial\n"
    "port = serial.Serial(sys.argv[1], 19200, timeout=0.1)\n"
    "data = b''\n"
    "end = time.time() + float(sys.argv[3])\n"
    "while time.time() < end and b's5v255' not in data:\n"
    "    data += port.read(256)\n"
    "data += port.read(256)\n"
    "open(sys.argv[2] + '.part', 'wb').write(data)\n"
    "import os\n"
    "os.rename(sys.argv[2] + '.part', sys.argv[2])\n";

}  // namespace

TEST(DmxEndToEnd, SettingsFileSendsTheSetUpLinesAndAChannelToTheSerialPort)
{
    if (!program_on_path("socat"))
        QVK_TOOL_MISSING("socat");
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy copy;
    ASSERT_TRUE(copy.ok());
    const std::string folder = copy.path();
    const std::string program_end = folder + "/dmx_port";
    const std::string reader_end = folder + "/reader_port";

    // Declared after copy, as reader is, so both helpers are stopped before copy's destructor
    // runs.
    helper_process socat;
    socat.pid = start_child({"socat", "pty,raw,echo=0,link=" + program_end, "pty,raw,echo=0,link=" + reader_end},
                            our_environment(), folder, folder + "/socat.txt");
    ASSERT_GT(socat.pid, 0);
    const auto t0 = clock_type::now();
    // The links appear some time after socat starts, and both the reader and the program need
    // them, hence the poll of up to 10 seconds.
    while (!(fs::exists(program_end) && fs::exists(reader_end)) && seconds_since(t0) < 10)
        sleep_ms(20);
    ASSERT_TRUE(fs::exists(program_end) && fs::exists(reader_end)) << read_text(folder + "/socat.txt");

    const std::string received = folder + "/received.bin";
    write_text(folder + "/reader.py", reader_script);
    helper_process reader;
    // The system's Python, where python3-serial is installed.
    const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    // The 60 seconds run from here and so include the program's start. On a timeout the reader
    // still writes what it has, and the comparison of bytes fails instead of the wait.
    reader.pid = start_child({python, folder + "/reader.py", reader_end, received, "60"}, our_environment(),
                             folder, folder + "/reader.txt");
    ASSERT_GT(reader.pid, 0);

    const std::string user = copy.user();
    fs::create_directories(user + "/tracker");
    write_text(user + "/default.pref_start", param_file("pref_start", "start_with_dmx = ON ;\n"));
    write_text(user + "/tracker/default.dmx",
               param_file("dmx", "active = ON ;\n\tcom_port = \"Com3\" ;\n\topen = ON ;\n\tsend = ON ;\n\t"
                                 "control_begin = 1 ;\n\tcontrol_end = 8 ;\n\tout_5 = 1.0 ;\n"));

    // Set before the child is made, so that it can inherit the mapping, and taken out of the
    // test's own environment afterwards.
    setenv("QVK_COM3", program_end.c_str(), 1);
    child_process program({binary()}, copy.start(), copy.log(), server.name());
    unsetenv("QVK_COM3");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, copy.log(), "Jump to main loop", 60)) << tail_of(read_text(copy.log()));
    ASSERT_TRUE(wait_until(program, 30, [&] { return fs::exists(received); }))
        << tail_of(read_text(copy.log())) << read_text(folder + "/reader.txt");
    const std::string bytes = read_text(received);
    const std::string setup = "|\n&\n\\\nS501N1\nS502N1\nS503N1\nS504N1\n";
    EXPECT_EQ(bytes.substr(0, setup.size()), setup) << bytes;
    // The first pass sends the eight channels: the two pairs, then 5..8.
    EXPECT_EQ(bytes.substr(setup.size()), "s1v000s2v000s3v000s4v000s5v255s6v000s7v000s8v000") << bytes;
    const std::string log = read_text(copy.log());
    EXPECT_NE(log.find("serial " + program_end + " is now ON"), std::string::npos) << tail_of(log);

    // The port's closing line is looked for only after the program has ended.
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(copy.log()));
    EXPECT_EQ(program.exit_code(), 0);
    EXPECT_NE(read_text(copy.log()).find("Serial Off"), std::string::npos) << tail_of(read_text(copy.log()));
}

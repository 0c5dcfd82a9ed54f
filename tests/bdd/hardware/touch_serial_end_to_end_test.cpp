// The real program with a show of five layers: a blob module named
// "touch_rx", an IRTouch module on COM3 handing its fingers to it, a Kramer
// switcher on COM4, a Lumio frame and a PQLabs client. COM3 and COM4 are one
// end of two socat pseudo-terminal pairs; python3-serial plays the touch
// frame (one touch frame written once the port is on) and the switcher (it
// keeps what the program writes). The show's script prints the blob it
// reads at its place and sets video_out_3 to 5 once the first commands went:
// the switcher receives 00 83 85. The PQLabs client tells its absence once,
// the Lumio frame at every update (the log holds it once, then its count).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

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

struct helper_process {
    pid_t pid = 0;
    ~helper_process()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// touch PORT GO SECONDS: once the file GO exists, writes one touch frame
// (one finger, X word 2048 / size 0, Y word 1024 / size 0) and stays.
// switcher PORT OUT SECONDS: keeps what comes into OUT until 00 83 85 came.
const char* const device_script =
    "import os, sys, time, serial\n"
    "mode, path, file, limit = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])\n"
    "end = time.time() + limit\n"
    "if mode == 'touch':\n"
    "    port = serial.Serial(path, 38400, timeout=0.1)\n"
    "    while time.time() < end and not os.path.exists(file):\n"
    "        time.sleep(0.05)\n"
    "    port.write(bytes([0xAA, 1, 1, 0x00, 0x08, 0, 0, 0x00, 0x04, 0, 0, 0]))\n"
    "    port.flush()\n"
    "    while time.time() < end:\n"
    "        time.sleep(0.2)\n"
    "else:\n"
    "    port = serial.Serial(path, 9600, timeout=0.1)\n"
    "    data = b''\n"
    "    while time.time() < end and bytes([0, 0x83, 0x85]) not in data:\n"
    "        data += port.read(64)\n"
    "    open(file + '.part', 'wb').write(data)\n"
    "    os.rename(file + '.part', file)\n";

const char* const script =
    "if not E2E then E2E = {frames = 0} end\n"
    "local classes = {\"bdd_blob\", \"ir_touch\", \"bdd_kramer_p2k\", \"bdd_lumio\", \"bdd_pqlabs\"}\n"
    "if not E2E.layers then\n"
    "  local group = qvk.obj.get_from_top_by_class_no_error(\"layers\")\n"
    "  local ls = group and qvk.obj.get_branchs_by_class(group, \"layer\")\n"
    "  if ls and #ls >= 5 then\n"
    "    E2E.layers = ls\n"
    "    for i = 1, 5 do param.set(ls[i], \"bdd\", classes[i]) end\n"
    "  end\n"
    "elseif not E2E.rx then\n"
    "  local m = {}\n"
    "  for i = 1, 5 do m[i] = qvk.obj.get_down_by_class_no_error(E2E.layers[i], classes[i]) end\n"
    "  if m[1] and m[2] and m[3] and m[4] and m[5] then\n"
    "    param.set(m[1], \"name_symbo\", \"touch_rx\")\n"
    "    param.set(m[2], \"com_port_nb\", 3)\n"
    "    param.set(m[2], \"transfer_bdd_target\", \"touch_rx\")\n"
    "    param.set(m[3], \"com_port_nb\", 4)\n"
    "    for i = 2, 4 do param.set(m[i], \"active\", true); param.set(m[i], \"open\", true) end\n"
    "    param.set(m[5], \"active\", true)\n"
    "    param.set(m[5], \"open_trig\", true)\n"
    "    E2E.rx, E2E.kramer = m[1], m[3]\n"
    "    qvk.print(\"E2E ready\")\n"
    "  end\n"
    "else\n"
    "  E2E.frames = E2E.frames + 1\n"
    "  if E2E.frames == 60 then\n"
    "    param.set(E2E.kramer, \"video_out_3\", 5)\n"
    "    qvk.print(\"E2E switched\")\n"
    "  end\n"
    "  local n = qvk.bdd.get_blob_nb(E2E.rx)\n"
    "  if n ~= E2E.n then\n"
    "    E2E.n = n\n"
    "    qvk.print(\"E2E blobs \" .. tostring(n))\n"
    "    if n > 0 then\n"
    "      local id, x, y, sx, sy = qvk.bdd.get_blob_id_xy_sxy(E2E.rx, 1)\n"
    "      qvk.print(string.format(\"E2E blob %d %.3f %.3f %.3f %.3f\", id, x, y, sx, sy))\n"
    "    end\n"
    "  end\n"
    "end\n";

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    for (const char* layer : {"a", "b", "c", "d", "e"})
        write_text(user + "/shows/show1/grpA/fx_" + layer + ".layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_E ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\tLayer_C = ON ;\n\tLayer_D = ON ;\n\tLayer_E = ON ;\n\t}\n");
}

// A socat pair whose two ends are links in the folder.
bool pty_pair_up(helper_process& socat, const std::string& folder, const std::string& a, const std::string& b)
{
    socat.pid = start_child({"socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b}, our_environment(),
                            folder, a + ".socat.txt");
    const auto t0 = clock_type::now();
    while (socat.pid > 0 && !(fs::exists(a) && fs::exists(b)) && seconds_since(t0) < 10)
        sleep_ms(20);
    return fs::exists(a) && fs::exists(b);
}

}  // namespace

TEST(TouchSerialEndToEnd, AFrameBecomesABlobAndTheSwitcherIsCommanded)
{
    if (!program_on_path("socat"))
        QVK_TOOL_MISSING("socat");
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy copy;
    ASSERT_TRUE(copy.ok());
    const std::string folder = copy.path();
    const std::string touch_end = folder + "/touch_port", touch_device = folder + "/touch_device";
    const std::string kramer_end = folder + "/kramer_port", kramer_device = folder + "/kramer_device";
    helper_process touch_pair, kramer_pair;
    ASSERT_TRUE(pty_pair_up(touch_pair, folder, touch_end, touch_device));
    ASSERT_TRUE(pty_pair_up(kramer_pair, folder, kramer_end, kramer_device));

    write_text(folder + "/device.py", device_script);
    const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const std::string go = folder + "/go", received = folder + "/received.bin";
    helper_process touch_frame, switcher;
    touch_frame.pid = start_child({python, folder + "/device.py", "touch", touch_device, go, "120"},
                                  our_environment(), folder, folder + "/touch.txt");
    switcher.pid = start_child({python, folder + "/device.py", "switcher", kramer_device, received, "120"},
                               our_environment(), folder, folder + "/switcher.txt");
    ASSERT_GT(touch_frame.pid, 0);
    ASSERT_GT(switcher.pid, 0);

    write_show(copy.user());
    copy.set_script(script);
    const std::string log = copy.log();
    setenv("QVK_COM3", touch_end.c_str(), 1);
    setenv("QVK_COM4", kramer_end.c_str(), 1);
    child_process program({binary()}, copy.start(), log, server.name());
    unsetenv("QVK_COM3");
    unsetenv("QVK_COM4");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E ready", 90)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "serial " + touch_end + " is now ON", 30)) << tail_of(read_text(log));
    write_text(go, "go\n");

    // One finger at X 2048, Y 1024 with radius 1: a blob of side 1, id 0.
    ASSERT_TRUE(log_shows(program, log, "E2E blob ", 60))
        << tail_of(read_text(log)) << read_text(folder + "/touch.txt");
    EXPECT_TRUE(log_shows(program, log, "E2E blob 0 0.500 0.250 1.000 1.000", 5)) << tail_of(read_text(log));

    ASSERT_TRUE(wait_until(program, 60, [&] { return fs::exists(received); }))
        << tail_of(read_text(log)) << read_text(folder + "/switcher.txt");
    const std::string bytes = read_text(received);
    const std::string opening("\x00\x81\x80\x00\x82\x80\x00\x83\x80\x00\x84\x80\x00\x85\x80\x00\x86\x80", 18);
    EXPECT_EQ(bytes.substr(0, opening.size()), opening) << "outputs 1 to 6 set once after opening";
    EXPECT_EQ(bytes.substr(opening.size()), std::string("\x00\x83\x85", 3));

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    // Said at every update while open stays set: once, then as a count.
    const std::string lumio_line = "c_bdd_lumio not implemented in x64 for now because of hid.lib";
    EXPECT_GE(count_of(text, lumio_line + " (repeated "), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, lumio_line), 1 + count_of(text, lumio_line + " (repeated ")) << tail_of(text);
    EXPECT_EQ(count_of(text, "LoadLibrary error : libPQMTClient.so"), 1) << tail_of(text);
    EXPECT_NE(text.find("serial " + kramer_end + " is now ON"), std::string::npos) << tail_of(text);
    EXPECT_EQ(count_of(text, "Can't start IRTouch"), 0) << tail_of(text);
    EXPECT_GE(count_of(text, "Serial Off"), 2) << tail_of(text);
}

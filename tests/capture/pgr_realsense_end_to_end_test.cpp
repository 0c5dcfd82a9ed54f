// The real program with the FlyCapture and RealSense libraries allowed but
// absent: each absent library is reported once at start, a video texture
// asking for a FlyCapture camera counts none (once, not every frame), and
// the settings of the RealSense, FlyCapture2 and FlyCapture kinds kept
// beside the texture's file are loaded and saved back unchanged by a quit
// with saving; the program ends with status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The "\tname = value ;" lines of a parameter file.
std::vector<std::string> rows_of(const std::string& text)
{
    // Braces and the header are left out because they hold no " = ". From "\n\t{\n\tpan_value = 80
    // ;\n\t}\n" the result is the single row "\tpan_value = 80 ;", with its tab and without its
    // newline.
    std::vector<std::string> rows;
    size_t at = 0;
    // Each match sits on the newline before a tab, so at + 1 is the start of the row. A last row
    // without a newline gives end = npos: substr then takes the rest of the text and the next find
    // ends the loop.
    while ((at = text.find("\n\t", at)) != std::string::npos) {
        const size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end - at - 1);
        if (line.find(" = ") != std::string::npos)
            rows.push_back(line);
        // Resume on the closing newline, not after it: that same newline has to open the match of
        // the next row.
        at = end;
    }
    return rows;
}

}  // namespace

// One run of the program covers the whole chain: the files are written first, a script inside the
// program prints its findings and quits with saving, then the log and the saved files are compared
// with what was written.
TEST(PgrRealsenseEndToEnd, AbsentLibrariesAndSettingsKeptWithTheShow)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string grp = "shows/show1/grpA/";

    // The same bytes serve as input and as expectation. The RealSense rows differ from the values
    // of a fresh settings object (55 against 30 mW, gain 32 against 16, "LED" against "Laser"), so
    // a file that was never loaded would come back with other rows and fail.
    const std::map<std::string, std::string> settings = {
        {grp + "fx_a.cap_realsense",
         "realsense_ui ( Version 0 )\n\t{\n\tl500_laser_power_mw = 55 ;\n\td400_gain = 32 ;\n"
         "\td400_emiter_mode = \"LED\" ;\n\tir_left_asked = ON ;\n\trgb_res = \"1280x720\" ;\n\t}\n"},
        {grp + "fx_a.cap_flycapture2",
         "flycap2_ui ( Version 0 )\n\t{\n\tresolution = \"800x600 RGB\" ;\n\tsettings_active = ON ;\n"
         "\tgain_active = ON ;\n\theartbeat_delay_value = 0.25 ;\n\t}\n"},
        {grp + "fx_a.cap_flycapture",
         "flycap_ui ( Version 0 )\n\t{\n\tresolution = \"Custom\" ;\n\tbus_speed = 0.5 ;\n"
         "\tSettings_active = ON ;\n\tpan_value = 80 ;\n\t}\n"},
    };
    video_texture_show_write(
        user, {video_texture_rows("FlyCapture")},
        {{"default.pref_start",
          "pref_start ( Version 0 )\n\t{\n\tstart_with_ptgrey = ON ;\n\trealsense_allow = ON ;\n\t}\n"}});
    // Dated in the past, so that the files the quit writes are told apart.
    const fs::file_time_type old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const auto& [name, bytes] : settings) {
        write_text(user + "/" + name, bytes);
        fs::last_write_time(user + "/" + name, old_time);
    }
    // The script runs again and again, so its counter lives in a global table that "e2e or" keeps
    // from one run to the next. Testing for exactly 40 makes the prints and the quit happen once,
    // after 39 runs in which a line repeated every frame would show up in the counts below.
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "if e2e.n == 40 then\n"
        "  local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
        "  qvk.print(\"E2E camera \" .. param.get(t, \"capture_opened\"))\n"
        "  local f = qvk.obj.find_first_by_class_name(\"flycap2_ui\")\n"
        "  qvk.print(\"E2E flycap2 version \" .. tostring(f and param.get(f, \"Dll_version\")))\n"
        "  qvk.os.quit(false, true, false, false)\n"
        "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 120, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    struct once_case {
        const char* line;
    };
    for (const once_case& c : {once_case{"LoadLibrary error : librealsense2.so.2.54"},
                               once_case{"LoadLibrary error : libPGRFlyCapture.so"},
                               once_case{"### REALSENSE -> Realsense SDK not initialized,"},
                               once_case{"Error calling FlyCapture2::Utilities::GetLibraryVersion()"},
                               once_case{"fly_capture dll not loaded, so counting 0 camera"},
                               once_case{"# LUA : E2E camera 0"},
                               once_case{"# LUA : E2E flycap2 version 0.0.0.0\n"}})
        EXPECT_EQ(count_of(text, c.line), 1) << c.line << "\n" << tail_of(text);
    EXPECT_EQ(count_of(text, "pgrflycapturegui"), 0) << "the dialog library is not tried without the camera one";
    EXPECT_EQ(count_of(text, "FlyCap2 version"), 0) << "no verdict without a version";

    for (const auto& [name, bytes] : settings) {
        // Only the class name before the "(" is compared, for example "flycap_ui ", so the version
        // number in the header may differ after the save.
        const std::string saved = read_text(user + "/" + name);
        EXPECT_EQ(saved.substr(0, saved.find('(')), bytes.substr(0, bytes.find('('))) << name << "\n" << saved;
        EXPECT_GT(fs::last_write_time(user + "/" + name), old_time) << name << " was not saved";
        // The newlines on both sides force a match of the whole row: "gain = 32 ;" inside a longer
        // name does not count. The order of the rows and further rows in the saved file are left
        // open.
        for (const std::string& row : rows_of(bytes))
            EXPECT_NE(saved.find("\n" + row + "\n"), std::string::npos) << name << ": " << row << "\n" << saved;
    }
}

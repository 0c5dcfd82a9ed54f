// The real program with the stereo kinds' libraries allowed but absent:
// each absent library is reported once at start, a video texture of the
// DUO3D kind holds its camera, which does not open, and the Censys 3D
// settings with its two Bumblebee cameras' files, kept beside the texture's
// file, are loaded and saved back unchanged by a quit with saving; the
// program ends with status 0.
#include <gtest/gtest.h>

#include <signal.h>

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
    std::vector<std::string> rows;
    size_t at = 0;
    while ((at = text.find("\n\t", at)) != std::string::npos) {
        const size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end - at - 1);
        if (line.find(" = ") != std::string::npos)
            rows.push_back(line);
        at = end;
    }
    return rows;
}

}  // namespace

TEST(StereoEndToEnd, AbsentLibrariesDuo3dCameraAndCensysFiles)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string grp = "shows/show1/grpA/";

    const std::map<std::string, std::string> settings = {
        {grp + "fx_a.cap_censys",
         "censys_ui ( Version 0 )\n\t{\n\tspeed = 3 ;\n\tstereo_resolution_x = 640 ;\n\tmax_velocity = 7.5 ;\n\t}\n"},
        {grp + "fx_a.cap_censysa.bumblebee",
         "bumblebee ( Version 0 )\n\t{\n\tcamera_gain = 800 ;\n\tstereo_quality = \"Enhanced\" ;\n\t}\n"},
        {grp + "fx_a.cap_censysb.bumblebee",
         "bumblebee ( Version 0 )\n\t{\n\tcamera_shutter = 100 ;\n\tgrabber_frame_rate = \"25 %\" ;\n\t}\n"},
    };
    video_texture_show_write(
        user, {video_texture_rows("Duo3d")},
        {{"default.pref_start",
          "pref_start ( Version 0 )\n\t{\n\tstart_with_ptgrey = ON ;\n\tps3eye_allow = ON ;\n\t}\n"}});
    // Dated in the past, so that the files the quit writes are told apart.
    const fs::file_time_type old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const auto& [name, bytes] : settings) {
        write_text(user + "/" + name, bytes);
        fs::last_write_time(user + "/" + name, old_time);
    }
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "if e2e.n == 40 then\n"
        "  local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
        "  qvk.print(\"E2E duo3d \" .. param.get(t, \"capture_opened\"))\n"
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
    for (const once_case& c : {once_case{"LoadLibrary error : libtriclops.so"},
                               once_case{"LoadLibrary error : libcensys.so"},
                               once_case{"LoadLibrary error : libPS3EyeMulticam.so"},
                               once_case{"LoadLibrary error : libDUO.so"},
                               once_case{"# LUA : E2E duo3d 0"}})
        EXPECT_EQ(count_of(text, c.line), 1) << c.line << "\n" << tail_of(text);
    EXPECT_EQ(count_of(text, "digiclops"), 0) << "not asked for without triclops";
    EXPECT_EQ(count_of(text, "Dense3D"), 0) << "not asked for without DUOLib";
    EXPECT_EQ(count_of(text, "Ps3Eye not allowed"), 0);
    EXPECT_EQ(count_of(text, "Could not open Duo3d camera"), 0) << "the open fails without a message";

    for (const auto& [name, bytes] : settings) {
        const std::string saved = read_text(user + "/" + name);
        EXPECT_GT(fs::last_write_time(user + "/" + name), old_time) << name << " was not saved";
        EXPECT_EQ(saved.substr(0, saved.find('(')), bytes.substr(0, bytes.find('('))) << name << "\n" << saved;
        for (const std::string& row : rows_of(bytes))
            EXPECT_NE(saved.find("\n" + row + "\n"), std::string::npos) << name << ": " << row << "\n" << saved;
    }
}

// A video texture of the PS3 Eye kind with the kind allowed and its library
// absent: the library is tried once (at the start's pass over the kinds),
// and each enumeration after that says the loader's refusal again, which
// the print layer counts.
TEST(StereoEndToEnd, EachPs3EyeEnumerationSaysTheAbsentLibrary)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    video_texture_show_write(folder.user(), {video_texture_rows("PSeye3")},
                             {{"default.pref_start", "pref_start ( Version 0 )\n\t{\n\tps3eye_allow = ON ;\n\t}\n"}});
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    const std::string refusal = "LoadLibrary error : libPS3EyeMulticam.so";
    auto counted = [&] {
        const std::string text = read_text(log);
        for (size_t at = text.find(refusal); at != std::string::npos; at = text.find(refusal, at + 1)) {
            const size_t end = text.find('\n', at);
            if (text.substr(at, end - at).find(" (repeated ") != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(wait_until(quorvel, 60, counted)) << tail_of(read_text(log));
    EXPECT_TRUE(quorvel.signal(SIGTERM));
    EXPECT_TRUE(quorvel.wait(30)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "Trying to load library libPS3EyeMulticam.so"), 1) << "tried once\n" << tail_of(text);
    EXPECT_EQ(lines_said_in_full(text, refusal), 1) << tail_of(text);
}

// The real program on a machine without the uEye and JAI SDKs: with
// "start_with_jai" on, the start prints each kind's absent-library lines
// once; a layer's video texture asking for a uEye camera gets none; the
// show's uEye and JAI settings files beside the texture's are loaded and,
// at the quit with saving, written back with the same settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The settings rows the show gives each object, in the order of the
// objects' tables, as the program writes them (the show's files list them
// the other way round, so that a file the program wrote is told apart).
const char* const ueye_rows[] = {"\tsize_max = OFF ;\n", "\tpixel_format = \"RGB 8\" ;\n", "\tsize_x = 320 ;\n",
                                 "\tframerate = 12.5 ;\n", "\tgamma_use = ON ;\n", "\tauto_shutter_ref = 100 ;\n"};
const char* const jai_rows[] = {"\tframerate_asked = 60 ;\n", "\tdefine_offset_size = ON ;\n",
                                "\tblack_level = 0.25 ;\n", "\tbayer = \"FAST\" ;\n", "\tgain_red = 0.5 ;\n"};

std::string object_file(const char* header, const char* const* rows, size_t n, bool reversed)
{
    std::string text = std::string(header) + " ( Version 0 )\n\t{\n";
    for (size_t i = 0; i < n; i++)
        text += rows[reversed ? n - 1 - i : i];
    return text + "\t}\n";
}

}  // namespace

TEST(IndustrialCamerasEndToEnd, AbsentLibrariesAndSettingsKept)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string clip = user + "/shows/show1/grpA/fx_a";

    video_texture_show_write(
        user, {video_texture_rows("uEye", "\tbind_dst = 7 ;\n")},
        {{"shows/show1/grpA/fx_a.cap_ueye", object_file("ueye_ui", ueye_rows, std::size(ueye_rows), true)},
         {"shows/show1/grpA/fx_a.cap_jai", object_file("jai_ui", jai_rows, std::size(jai_rows), true)},
         {"default.pref_start", "pref_start ( Version 0 )\n\t{\n\tstart_with_jai = ON ;\n\t}\n"}});

    // After 40 frames the texture tells whether it has a camera, then the
    // program quits saving the show.
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
        "if not t then return end\n"
        "if e2e.n == 40 then\n"
        "  qvk.print(\"E2E camera \" .. tostring(param.get(t, \"capture_opened\")) .. \" \" ..\n"
        "            tostring(param.get(t, \"capture_device_count\")))\n"
        "  local u = qvk.obj.find_first_by_class_name(\"ueye_ui\")\n"
        "  local j = qvk.obj.find_first_by_class_name(\"jai_ui\")\n"
        "  qvk.print(\"E2E objects \" .. tostring(u ~= nil) .. \" \" .. tostring(j ~= nil))\n"
        "  qvk.os.quit(false, true, false, false)\n"
        "end\n");

    // The child must not find a JAI folder in this process's environment.
    const char* jai_env = std::getenv("JAI_SDK_BIN_64");
    const std::string saved_jai = jai_env ? jai_env : "";
    unsetenv("JAI_SDK_BIN_64");
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    if (jai_env != nullptr)
        setenv("JAI_SDK_BIN_64", saved_jai.c_str(), 1);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 180, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "# uEye : Could not load libueye_api.so.1"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "### JAI -> Could not open Jai factory !"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "### JAI -> \terror code is -1009 : INVALID_PARAMETER"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "THREAD c_capture_ueye"), 0) << tail_of(text);
    const size_t said = text.find("E2E camera");
    EXPECT_EQ(count_of(text, "# LUA : E2E camera 0 0"), 1)
        << (said == std::string::npos ? tail_of(text) : text.substr(said, 40));
    EXPECT_EQ(count_of(text, "# LUA : E2E objects true true"), 1) << tail_of(text);

    EXPECT_EQ(read_text(clip + ".cap_ueye"), object_file("ueye_ui", ueye_rows, std::size(ueye_rows), false));
    EXPECT_EQ(read_text(clip + ".cap_jai"), object_file("jai_ui", jai_rows, std::size(jai_rows), false));
}

TEST(IndustrialCamerasEndToEnd, TheJaiLibraryLoadsWithoutItsLoaderLines)
{
    // A JAI folder whose factory library lacks an entry: the start says the
    // factory could not be opened, with its status, and none of the library
    // loader's own lines.
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    write_text(folder.user() + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tstart_with_jai = ON ;\n\t}\n");
    folder.set_script("e2e = (e2e or 0) + 1\n"
                      "if e2e == 20 then qvk.os.quit(false, false, false, false) end\n");
    env_hold jai("JAI_SDK_BIN_64", std::string(QVK_BINARY_DIR) + "/fake_jai_lack_one");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 180, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "### JAI -> Could not open Jai factory !"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "### JAI -> \terror code is -1015 : INVALID_ADDRESS"), 1) << tail_of(text);
    for (const char* loader_line : {"libJai_Factory.so", "DLL Jai_Factory", "Could not find method"})
        EXPECT_EQ(count_of(text, loader_line), 0) << loader_line << "\n" << tail_of(text);
}

// The real program with a FlyCapture2 library on its library path (the
// tests' stand-in, one camera giving 8 x 4 mono frames): the start-up pass
// judges the library's version, a video texture asking for a FlyCapture2
// camera opens it, runs it and takes its frames at the camera's size, and
// the quit closes it; the program ends with status 0.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(FlyCapture2EndToEnd, ACameraOfTheLibraryFeedsAVideoTexture)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"});
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string grp = "shows/show1/grpA/";
    const std::map<std::string, std::string> show = {
        {"default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n"},
        {"shows/show1/default.layerss_param",
         "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tlayers_index_end = 0 ;\n\t}\n"},
        {"shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n"},
        {grp + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n"},
        {grp + "fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_tex_video = ON ;\n\t}\n"},
        {grp + "fx_a.tex_video",
         "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n\tcapture_type = \"FlyCapture2\" ;\n\tcapture = ON ;\n"
         "\tcapture_open = ON ;\n\tcapture_run = ON ;\n\t}\n"},
        {grp + "fx_a.cap_flycapture2",
         "flycap2_ui ( Version 0 )\n\t{\n\tresolution = \"640x480 Y8\" ;\n\t}\n"},
        {"default.tex_video_master", "tex_video_master ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n"},
        {"default.pref_start", "pref_start ( Version 0 )\n\t{\n\tstart_with_ptgrey = ON ;\n\t}\n"},
    };
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 ;\n"
                                          "\tgroup_load_only_one_file = OFF ;\n\tgroup_save_only_one_file = OFF ;\n"
                                          "\t}\n");
    for (const auto& [name, bytes] : show)
        write_text(user + "/" + name, bytes);
    folder.set_script(
        "e2e = e2e or { n = 0 }\n"
        "e2e.n = e2e.n + 1\n"
        "if e2e.n == 60 then\n"
        "  local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
        "  qvk.print(\"E2E camera \" .. param.get(t, \"capture_opened\") .. \" running \" ..\n"
        "            param.get(t, \"capture_running\"))\n"
        "  qvk.os.quit(false, false, false, false)\n"
        "end\n");

    const std::string log = folder.log();
    const std::vector<std::string> env = environment_edited(
        program_environment(server.name()), {"LD_LIBRARY_PATH"},
        {"LD_LIBRARY_PATH=" + std::string(QVK_BINARY_DIR) + "/fake_flycap2"});
    child_process quorvel({binary()}, start, log, env);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 120, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    for (const char* line : {"FlyCap2 version as expected : 2.6.3.4", "FlyCap2 : PGR camera is connected",
                             "# LUA : E2E camera 1 running 1"})
        EXPECT_EQ(count_of(text, line), 1) << line << "\n" << tail_of(text);
    EXPECT_EQ(count_of(text, "Error calling FlyCapture2"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "FlyCap2, error"), 0) << tail_of(text);
}

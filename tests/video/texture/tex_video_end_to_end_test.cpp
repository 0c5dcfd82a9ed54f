// The real program with a show whose layer shows a video texture: the layer
// makes the texture from its file, a script finds it by class and reads the
// bank index it names, first while the video master is inactive (as its file
// says), then active; the quit with saving writes the texture's and the
// master's files.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

// Lays out a small show in the user folder, runs the program on it until its own script quits,
// then judges the run by its exit code, its log and the files it saved. All settings must be on
// disk before the process starts, and the saved files are read only after it has ended. The script
// works in two phases: run 30 reads the index and switches the master on, run 60 reads it again
// and quits with saving.
TEST(TexVideoEndToEnd, LayerTextureFollowsItsMasterAndIsSaved)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();

    // The files form a chain: the top bind names the show, the show's bind names grpA/fx, that
    // group turns on Layer_A, and fx_a.layer asks for a video texture, whose file carries the same
    // stem. The index 7 differs from the 0 read while the master is off, so the two reads can't be
    // confused.
    const std::map<std::string, std::string> show = {
        {"default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n"},
        {"shows/show1/default.layerss_param",
         "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tlayers_index_end = 0 ;\n\t}\n"},
        {"shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n"},
        {"shows/show1/grpA/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n"},
        {"shows/show1/grpA/fx_a.layer",
         "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_tex_video = ON ;\n\t}\n"},
        {"shows/show1/grpA/fx_a.tex_video", "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n\tbind_dst = 7 ;\n\t}\n"},
        {"default.tex_video_master", "tex_video_master ( Version 0 )\n\t{\n\tactive = OFF ;\n\t}\n"},
    };
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 ;\n"
                                          "\tgroup_load_only_one_file = OFF ;\n\tgroup_save_only_one_file = OFF ;\n"
                                          "\t}\n");
    for (const auto& [name, bytes] : show)
        write_text(user + "/" + name, bytes);

    // The script body runs again and again, so its table is kept with "e2e or"; a fresh table on
    // each run would hold the count at 1 and the program would never quit.
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "if e2e.n == 30 then\n"
                      "  local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
                      "  if t then qvk.print(\"bind_out while inactive \" .. param.get(t, \"bind_out\")) end\n"
                      "  local m = qvk.obj.find_first_by_class_name(\"tex_video_master\")\n"
                      "  param.set(m, \"active\", true)\n"
                      "  param.set(m, \"reader_mov\", \"Quicktime\")\n"
                      "end\n"
                      "if e2e.n == 60 then\n"
                      "  local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
                      "  if t then qvk.print(\"bind_out while active \" .. param.get(t, \"bind_out\")) end\n"
                      "  qvk.os.quit(false, true, false, false)\n"
                      "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    // An assertion rather than an expectation, because the exit code and the saved files say
    // nothing while the process still runs.
    ASSERT_TRUE(wait_until(quorvel, 120, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                                << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "can't find object of class tex_video"), 0) << tail_of(text);
    // The script prints nothing when it finds no texture, so a count of exactly 1 also proves that
    // the layer had made it.
    EXPECT_EQ(count_of(text, "# LUA : bind_out while inactive 0"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "# LUA : bind_out while active 7"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Texture Video Master don't have params."), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Texture Video don't have params."), 0) << tail_of(text);

    const std::string texture = read_text(user + "/shows/show1/grpA/fx_a.tex_video");
    EXPECT_NE(texture.find("tex_video ( Version 0 )"), std::string::npos) << texture;
    EXPECT_NE(texture.find("\tactive = ON ;\n"), std::string::npos) << texture;
    EXPECT_NE(texture.find("\tbind_dst = 7 ;\n"), std::string::npos) << texture;
    EXPECT_EQ(texture.find("bind_out"), std::string::npos) << "read-outs are not saved\n" << texture;
    const std::string master = read_text(user + "/default.tex_video_master");
    EXPECT_NE(master.find("\treader_mov = \"Quicktime\" ;\n"), std::string::npos) << master;
    // The master's file said OFF and the script set it to true, which is its initial value, so the
    // line is left out. The texture's own active line is written above because a texture starts
    // off.
    EXPECT_EQ(master.find("active"), std::string::npos) << "back at its initial value\n" << master;
}

// The real program with a show folder in the user folder: one module
// (shows/show1) holding one layers group (grpA/fx) with one layer. It starts
// under its own Xvfb, loads the show at start, updates and draws the layer
// every frame, and at the quit saves the show back: the files are written
// again (their times move) with the same bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(ShowFilesEndToEnd, ShowFolderLoadsRunsEveryFrameAndIsSavedBackUnchanged)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();

    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tverbose_layer = ON ;\n\t}\n");
    // The show, as the program writes it: only values away from their
    // start values, the module's layers_index_end down to its highest group.
    const std::map<std::string, std::string> show = {
        {"default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n"},
        {"shows/show1/default.layerss_param",
         "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tcomment = \"the show\" ;\n\tlayers_index_end = 0 ;\n\t}\n"},
        {"shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n"},
        {"shows/show1/grpA/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n"},
        {"shows/show1/grpA/fx_a.layer",
         "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_color = ON ;\n\tcomment = \"the first layer\" ;\n\t}\n"},
    };
    // The show is read from separate files.
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 ;\n"
                                          "\tgroup_load_only_one_file = OFF ;\n\tgroup_save_only_one_file = OFF ;\n"
                                          "\t}\n");
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& [name, bytes] : show) {
        write_text(user + "/" + name, bytes);
        fs::last_write_time(user + "/" + name, old_time);
    }

    // The user's main script quits with the environment save once the test
    // leaves the file "save_now" in the start folder.
    const std::string trigger = start + "/save_now";
    folder.set_script("local f = io.open(\"" + trigger + "\", \"r\")\n"
                      "if f and not asked then f:close() asked = true qvk.print(\"saving the show\")"
                      " qvk.os.quit(false, true, false, false) end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());

    const std::string update_line = "update layer grpA/fx_a.layer\n";
    ASSERT_TRUE(log_shows(quorvel, log, update_line, 60, 30)) << tail_of(read_text(log));
    std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "Loading Module : "), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Quorvel will not load this module"), 0);
    const int updates = count_of(text, update_line);
    sleep_ms(1000);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    // Still updated frame after frame.
    EXPECT_GT(count_of(read_text(log), update_line), updates + 5);

    write_text(trigger, "now\n");
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << "did not end after the quit\n"
                                                                               << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(count_of(text, "# LUA : saving the show"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "don't recognize"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "don't need to be saved"), 0) << tail_of(text);
    for (const auto& [name, bytes] : show) {
        const std::string path = user + "/" + name;
        EXPECT_GT(fs::last_write_time(path), old_time) << name << " was not saved again";
        EXPECT_EQ(read_text(path), bytes) << name;
    }
    // The layer that was never given a second slot has no other file.
    EXPECT_FALSE(fs::exists(user + "/shows/show1/grpA/fx_b.layer"));
}

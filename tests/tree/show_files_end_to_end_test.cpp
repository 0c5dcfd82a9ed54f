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
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

TEST(ShowFilesEndToEnd, ShowFolderLoadsRunsEveryFrameAndIsSavedBackUnchanged)
{
    QVK_E2E_OPEN(server, folder);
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
    ASSERT_TRUE(log_says(quorvel, log, update_line, 60, 30)) << tail_of(read_text(log));
    std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "Loading Module : "), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Quorvel will not load this module"), 0);
    const int updates = said_times(text, update_line);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    // Still updated frame after frame (the line counted, its count told).
    EXPECT_TRUE(log_says(quorvel, log, update_line, 60, updates + 6)) << tail_of(read_text(log));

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

// The same show with the module bundle switches on: the first run saves the
// module into shows/show1/default.qvk_module_all (nothing else in the
// folder), a second run reads the show from that bundle alone, draws the
// layer every frame and saves the same bundle again.
TEST(ShowFilesEndToEnd, ModuleBundleIsReadBackAndSavedTheSame)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();

    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tverbose_layer = ON ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    // Read from separate files the first time: the bundle does not exist yet.
    // The module's last-group row feeds its first trax (which then runs).
    write_text(user + "/shows/show1/default.layerss_param",
               "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tlayers_index_end = 0 TraxMod01In ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    // A module trax that plays its recording: its data file goes into the
    // bundle with it and comes back from there.
    write_text(user + "/shows/show1/default.01.trax",
               "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = PLAYER ;\n\t}\n");
    const std::string pairs = "0.000000 0.500000\n2.000000 0.250000\n";
    write_text(user + "/shows/show1/default.01.trax.data", pairs);

    const std::string trigger = start + "/save_now";
    folder.set_script("local f = io.open(\"" + trigger + "\", \"r\")\n"
                      "if f and not asked then f:close() asked = true qvk.print(\"saving the show\")"
                      " qvk.os.quit(false, true, false, false) end\n");
    const std::string update_line = "update layer grpA/fx_a.layer\n";
    const std::string bundle = user + "/shows/show1/default.qvk_module_all";

    auto run = [&](const char* label) {
        SCOPED_TRACE(label);
        fs::remove(trigger);
        const std::string log = folder.log();
        fs::remove(log);
        child_process quorvel({binary()}, start, log, server.name());
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(log_says(quorvel, log, update_line, 60, 20)) << tail_of(read_text(log));
        write_text(trigger, "now\n");
        ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
        EXPECT_EQ(count_of(read_text(log), "# LUA : saving the show"), 1) << tail_of(read_text(log));
    };

    // The first run cannot read a bundle yet: it falls back to the files.
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_save_only_one_file = ON ;\n\t}\n");
    run("first run");
    ASSERT_TRUE(fs::exists(bundle));
    const std::string first = read_text(bundle);
    EXPECT_EQ(first.rfind("//QVK::set_filename_relative\n", 0), 0u);
    EXPECT_NE(first.find("//QVK::filename grpA/fx_a.layer"), std::string::npos) << first;
    EXPECT_NE(first.find("//QVK::filename default.01.trax.data\n" + pairs), std::string::npos) << first;

    // The second run reads the bundle alone.
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_load_only_one_file = ON ;\n"
                                          "\tmodule_save_only_one_file = ON ;\n\t}\n");
    fs::remove_all(user + "/shows/show1");
    fs::create_directories(user + "/shows/show1");
    write_text(bundle, first);
    run("second run");
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(user + "/shows/show1"))
        names.push_back(fs::relative(e.path(), user + "/shows/show1").string());
    EXPECT_EQ(names, std::vector<std::string>{"default.qvk_module_all"});
    EXPECT_EQ(read_text(bundle), first);
}

// The real program with show files a user damaged or edited by hand: a
// module row whose quoted text never closes, module and layer files whose
// header names another class or a version this program does not know, and a
// layer file edited after the group's bundle was saved. Each case starts
// the program under its own Xvfb with a show in the user folder and reads
// what the user sees: the log, the files, the exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The user's main script: quits, saving when `save` is set, once the file
// `trigger` exists.
std::string quit_when(const std::string& trigger, bool save)
{
    return "local f = io.open(\"" + trigger + "\", \"r\")\n"
           "if f and not asked then f:close() asked = true qvk.print(\"quitting now\")"
           " qvk.os.quit(false, " +
           (save ? "true" : "false") + ", false, false) end\n";
}

// Every name under a folder, relative to it.
std::vector<std::string> names_under(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        names.push_back(fs::relative(it->path(), folder).string());
    return names;
}

}  // namespace

// The module list's row Bind_00 lost its closing quote: the reader names the
// fault, the row keeps its value (no module), nothing is loaded from the
// half-read text, and the save at the quit makes no file or folder out of it.
TEST(ShowFileFaultsEndToEnd, AModuleRowCutShortIsNotUsedNorSaved)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    const std::string trigger = start + "/quit_now";
    folder.set_script(quit_when(trigger, true));

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "Jump to main loop", 60)) << tail_of(read_text(log));
    write_text(trigger, "now\n");
    ASSERT_TRUE(quorvel.wait(60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "# LUA : quitting now"), 1) << tail_of(text);
    EXPECT_GE(count_of(text, "parsing param Bind_00, Error -1"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "c_param::list_load() row \"Bind_00\" of "), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "is not read whole: it keeps its value"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Loading Module : "), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Environment saved"), 1) << tail_of(text);
    for (const std::string& name : names_under(user)) {
        EXPECT_EQ(name.find('\n'), std::string::npos) << "a name with a line feed: " << name;
        EXPECT_EQ(name.find('}'), std::string::npos) << name;
        EXPECT_EQ(name.find(" ;"), std::string::npos) << name;
    }
    // What the save wrote holds no part of the half-read text.
    EXPECT_EQ(read_text(user + "/default.bind").find("default ;"), std::string::npos)
        << read_text(user + "/default.bind");
    // The module's own file is as the user left it.
    EXPECT_EQ(read_text(user + "/shows/show1/default.layerss_param"),
              "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
}

// A module file whose header names another class, a group file of a
// version from a later program and a layer file of another class: one line
// each naming the file, what it holds and what was expected; what can be
// read is still loaded, so the layer runs every frame.
TEST(ShowFileFaultsEndToEnd, AHeaderOfAnotherClassOrVersionIsSaidAndTheRestLoaded)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tverbose_layer = ON ;\n\t}\n");
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tgroup_load_only_one_file = OFF ;\n"
                                          "\tgroup_save_only_one_file = OFF ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "zzz ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 999 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    const std::string trigger = start + "/quit_now";
    folder.set_script(quit_when(trigger, false));

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    const std::string update_line = "update layer grpA/fx_a.layer\n";
    ASSERT_TRUE(log_says(quorvel, log, update_line, 60, 5)) << tail_of(read_text(log));
    write_text(trigger, "now\n");
    ASSERT_TRUE(quorvel.wait(60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "param_list_load() default.layerss_param names the class \"zzz\", not \"module\": what "
                             "can be read is loaded"),
              1)
        << tail_of(text);
    EXPECT_EQ(count_of(text, "param_list_load() grpA/fx.layers_param has version 999, this program knows up to 0: "
                             "what can be read is loaded"),
              1)
        << tail_of(text);
    EXPECT_EQ(count_of(text, "fx_a.layer names the class \"layers\", not \"layer\": what can be read is loaded"), 1)
        << tail_of(text);
    // Nothing else was taken for a header fault.
    EXPECT_EQ(count_of(text, "what can be read is loaded"), 3) << tail_of(text);
}

// The group was saved as its bundle (fx.qvk_layers_all); the user then edits
// the separate layer file by hand. The load names both in one line and the
// bundle still wins: its layer (on) runs, not the edited one (off).
TEST(ShowFileFaultsEndToEnd, AHandEditShadowedByTheGroupBundleIsSaid)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tverbose_layer = ON ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    const std::string group = user + "/shows/show1/grpA";
    write_text(group + "/fx.qvk_layers_all",
               "//QVK::set_filename_relative\n"
               "//QVK::filename fx.layers_param\nlayers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n"
               "//QVK::filename fx_a.layer\nlayer ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    // The separate files: the group's as old as the bundle, the layer's
    // edited an hour after it.
    write_text(group + "/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(group + "/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = OFF ;\n\t}\n");
    const auto saved = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(group + "/fx.qvk_layers_all", saved);
    fs::last_write_time(group + "/fx.layers_param", saved - std::chrono::minutes(1));
    fs::last_write_time(group + "/fx_a.layer", saved + std::chrono::hours(1));
    const std::string trigger = start + "/quit_now";
    folder.set_script(quit_when(trigger, false));

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    const std::string update_line = "update layer grpA/fx_a.layer\n";
    ASSERT_TRUE(log_says(quorvel, log, update_line, 60, 5)) << tail_of(read_text(log));
    write_text(trigger, "now\n");
    ASSERT_TRUE(quorvel.wait(60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "c_file::open_vfile_load() grpA/fx_a.layer is newer than the bundle grpA/fx.qvk_layers_all "
                             "that holds it: the bundle's copy is loaded"),
              1)
        << tail_of(text);
    // The group's own separate file is older: nothing said of it.
    EXPECT_EQ(count_of(text, "is newer than the bundle"), 1) << tail_of(text);
}

// A show whose bank names step out of their folders with "..": the module
// bank's, a module's layers bank's and a group's layer bind's. Each is said
// once and skipped: nothing is read from where they lead, the save at the
// quit writes nothing there and keeps the names, and the plain names next
// to them load and run.
TEST(ShowFileFaultsEndToEnd, BankNamesLeadingOutOfTheirFolderAreSkipped)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    // Where the refused names lead: outside the user folder.
    const std::string esc = user + "/../esc";
    write_text(esc + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(esc + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"g/fx\" ;\n\t}\n");
    write_text(esc + "/g/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(esc + "/g/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(esc + "/lay.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    const std::vector<std::string> esc_before = names_under(esc);

    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tverbose_layer = ON ;\n\t}\n");
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tgroup_load_only_one_file = OFF ;\n"
                                          "\tgroup_save_only_one_file = OFF ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"../esc/default\" ;\n"
                                       "\tBind_01 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"../../../esc/g/fx\" ;\n"
                                                   "\tBind_01 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers",
               "layers ( Version 0 )\n\t{\n\tBind_00 = \"../../../../esc/lay\" ;\n\tBind_01 = \"mine\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/mine.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    const std::string trigger = start + "/quit_now";
    folder.set_script(quit_when(trigger, true));

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_says(quorvel, log, "update layer grpA/mine.layer\n", 60, 5)) << tail_of(read_text(log));
    write_text(trigger, "now\n");
    ASSERT_TRUE(quorvel.wait(60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Environment saved"), 1) << tail_of(text);
    const struct {
        const char* line;
    } refusals[] = {
        {"c_modules::load_all_modules() bank name \"../esc/default\" of slot 0 leads out of its folder"},
        {"c_module::load_contents() bank name \"../../../esc/g/fx\" of slot 0 leads out of its folder"},
        {"c_layers::layer_load_all() layer bind name \"../../../../esc/lay\" of slot 0 is not inside the group's "
         "folder"},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(count_of(text, r.line), 1) << r.line << "\n" << tail_of(text);
    // Nothing from where they lead was loaded or run.
    EXPECT_EQ(count_of(text, "esc/"), 3) << "only the three refusals name it\n" << tail_of(text);
    EXPECT_EQ(count_of(text, "update layer grpA/fx_a.layer"), 0) << tail_of(text);
    // The save wrote nothing there and kept the names.
    EXPECT_EQ(names_under(esc), esc_before);
    EXPECT_NE(read_text(user + "/default.bind").find("\"../esc/default\""), std::string::npos)
        << read_text(user + "/default.bind");
    EXPECT_NE(read_text(user + "/shows/show1/default.bind").find("\"../../../esc/g/fx\""), std::string::npos)
        << read_text(user + "/shows/show1/default.bind");
}

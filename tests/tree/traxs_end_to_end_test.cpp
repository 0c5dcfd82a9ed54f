// The real program with a show whose global trax group holds trax files:
// one trax drives a row of the module list over time, another triggers the
// environment save, which writes the row and the used slots' trax files.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

namespace {

// The module list as the save wrote it with its driven row, waited for
// while the program runs (at most 60 s).
std::string driven_modules(child_process& quorvel, const std::string& user)
{
    std::string modules;
    wait_until(quorvel, 60, [&] {
        modules = read_text(user + "/default.modules");
        return modules.find("TraxGlo01Out") != std::string::npos &&
               modules.find("module_index_end = 9") == std::string::npos;
    });
    return modules;
}

}  // namespace

TEST(TraxsEndToEnd, GlobalTraxFilesDriveRowsOverTimeAndTheSaveWritesTheSlots)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string log = folder.log();

    // Global trax 01 drives the module list's "module_index_end": a ramp
    // from 2 to 6 over the first second, rounded, so it is 2 during the
    // first second and 6 after. Global trax 04 drives the application's
    // "save_trig": the same ramp started two seconds late, triggered up at
    // 0.5, so the environment is saved once, about 2.5 seconds in.
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo04Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tRound = 1 ;\n\tMin = 2 ;\n\tMax = 6 ;\n\t}\n");
    write_text(user + "/default.04.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tOutput = FN_TRIGGER_UP ;\n\tPhase = -2 ;\n\t}\n");

    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    const auto t0 = clock_type::now();
    const std::string modules = driven_modules(quorvel, user);
    const double saved_at = seconds_since(t0);
    sleep_ms(300);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    EXPECT_NE(modules.find("module_index_end = 6 TraxGlo01Out ;"), std::string::npos) << modules;
    EXPECT_GT(saved_at, 1.5);
    // The save wrote the used slots' files, none for the empty ones.
    const std::string trax1 = read_text(user + "/default.01.trax");
    EXPECT_NE(trax1.find("Fn = \"min_TO_MAX_LINEAR\" ;"), std::string::npos) << trax1;
    EXPECT_NE(trax1.find("Max = 6"), std::string::npos) << trax1;
    EXPECT_NE(read_text(user + "/default.04.trax").find("Phase = -2"), std::string::npos);
    EXPECT_FALSE(fs::exists(user + "/default.02.trax"));
    EXPECT_FALSE(fs::exists(user + "/default.03.trax"));
    EXPECT_EQ(read_text(log).find("Index out of range"), std::string::npos);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// A source type in the running program: global trax 01 reads the number of
// screens (one without a multi-screen split) and drives the module list's
// "module_index_end" through Max 5; trax 04 triggers the save after two
// seconds, which writes the driven value.
TEST(TraxsEndToEnd, ScreenCountTraxDrivesARowThatTheSaveWrites)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string log = folder.log();
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo04Out ;\n\t}\n");
    write_text(user + "/default.01.trax",
               "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = SCREEN_NB ;\n\tMax = 5 ;\n\t}\n");
    write_text(user + "/default.04.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tOutput = FN_TRIGGER_UP ;\n\tPhase = -2 ;\n\t}\n");

    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    const std::string modules = driven_modules(quorvel, user);
    sleep_ms(300);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    EXPECT_NE(modules.find("module_index_end = 5 TraxGlo01Out ;"), std::string::npos) << modules;
    EXPECT_NE(read_text(user + "/default.01.trax").find("Fn = \"SCREEN_NB\" ;"), std::string::npos);
    EXPECT_EQ(read_text(log).find("unimplemented"), std::string::npos);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// A data grid's change mark in the running program: the main script points
// the environment's grid 1 at a CSV file; global trax 01 ("FILE_IS_CHANGED"
// on grid 1) triggers the environment save on its rise.
// The grid reads its file at the frame start and again when the file
// changes, so each read makes one save, and an unchanged file none.
TEST(TraxsEndToEnd, AGridFileReadAgainOnChangeTriggersOneSaveEachTime)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string log = folder.log();
    const std::string csv = folder.path() + "/table.csv";
    write_text(csv, "1;2\n");
    folder.set_script("if not done then\n"
                      "  local ok, node = pcall(qvk.obj.get_by_name, \"NODE_DATAGRID\")\n"
                      "  local grid = ok and node and qvk.obj.get_branchs_by_class(node, \"bdd_datagrid\")[1]\n"
                      "  if grid then\n"
                      "    param.set(grid, \"data_filename\", \"" + csv + "\")\n"
                      "    param.set(grid, \"active\", 1)\n"
                      "    qvk.print(\"E2E grid set\")\n"
                      "    done = true\n"
                      "  end\n"
                      "end\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = FILE_IS_CHANGED ;\n"
                                          "\tChannel = 1 ;\n\tOutput = FN_TRIGGER_UP ;\n\t}\n");

    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E grid set", 60)) << tail_of(read_text(log));
    auto saves = [&] { return count_of(read_text(log), "Environment saved"); };
    ASSERT_TRUE(wait_until(quorvel, 30, [&] { return saves() >= 1; })) << tail_of(read_text(log));
    // Frames go on with the file unchanged: no further save.
    sleep_ms(1500);
    EXPECT_EQ(saves(), 1) << tail_of(read_text(log));
    // The file changes (another size): read again, one more save.
    write_text(csv, "1;2\n3;4\n");
    EXPECT_TRUE(wait_until(quorvel, 30, [&] { return saves() >= 2; })) << tail_of(read_text(log));
    sleep_ms(1500);
    EXPECT_EQ(saves(), 2) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "c_bdd_datagrid no file"), 0) << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// A three-component trax's constant point in the running program: global
// trax 01 ("3D_COPY", output "MIDDLE", Gain 1: the point (0.5, 0.5, 0.5)
// shaped to (1, 1, 1)) drives the Min, Max and Offset of global trax 02;
// trax 04 triggers the save, which writes the driven rows.
TEST(TraxsEndToEnd, ThreeComponentConstantPointIsShapedBeforeItIsWritten)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string log = folder.log();
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo04Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = 3D_COPY ;\n"
                                          "\tOutput = MIDDLE ;\n\tGain = 1 ;\n\t}\n");
    write_text(user + "/default.02.trax", "trax ( Version 0 )\n\t{\n\tMin = 0 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.04.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tOutput = FN_TRIGGER_UP ;\n\tPhase = -2 ;\n\t}\n");

    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    std::string trax2;
    ASSERT_TRUE(wait_until(quorvel, 60, [&] {
        trax2 = read_text(user + "/default.02.trax");
        return count_of(read_text(log), "Environment saved") >= 1 && trax2.find("TraxGlo01Out") != std::string::npos;
    })) << tail_of(read_text(log));
    sleep_ms(300);
    trax2 = read_text(user + "/default.02.trax");
    EXPECT_NE(trax2.find("Min = 1 TraxGlo01Out ;"), std::string::npos) << trax2;
    EXPECT_NE(trax2.find("Offset = 1"), std::string::npos) << trax2;
    EXPECT_EQ(trax2.find("= 0.5"), std::string::npos) << trax2;

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// A window type without any input in the running program: global trax 01
// is an INSIDE_FREQ_PHASE_LINEAR window around 0 with nothing feeding it, so
// it gives 0 and drives the module list's "module_index_end" to its Min 3,
// not its Max 5; trax 04 triggers the save that writes the driven value.
TEST(TraxsEndToEnd, WindowTraxWithoutInputDrivesItsMin)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string log = folder.log();
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo04Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = INSIDE_FREQ_PHASE_LINEAR ;\n"
                                          "\tFreq = -1 ;\n\tPhase = 1 ;\n\tMin = 3 ;\n\tMax = 5 ;\n\t}\n");
    write_text(user + "/default.04.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tOutput = FN_TRIGGER_UP ;\n\tPhase = -2 ;\n\t}\n");

    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    const std::string modules = driven_modules(quorvel, user);
    sleep_ms(300);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    EXPECT_NE(modules.find("module_index_end = 3 TraxGlo01Out ;"), std::string::npos) << modules;

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// The global trax group's list as a user opens it in the running program:
// global trax 01 drives the module list's "module_index_end" (a ramp to 6);
// the main script gives the group the focus with the list drawn, so each
// frame the group's row of slot 1 is refreshed, and writes what that row
// shows: the driven row's type and value (read through the trax), and the
// trax it opens.
TEST(TraxsEndToEnd, TheGroupRowShowsTheTraxValueAndType)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string log = folder.log();
    const std::string out = folder.path() + "/row.txt";
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tRound = 1 ;\n\tMin = 2 ;\n\tMax = 6 ;\n\t}\n");
    folder.set_script("if not E2E then\n"
                      "  E2E = { frames = 0, group = qvk.obj.get_from_top_by_class_no_error('traxs'),\n"
                      "          modules = qvk.obj.get_from_top_by_class_no_error('modules') }\n"
                      "end\n"
                      "E2E.frames = E2E.frames + 1\n"
                      "if E2E.frames == 2 and E2E.group then\n"
                      "  qvk.obj.set_focus(E2E.group)\n"
                      "  param.set(qvk.obj.get_from_top_by_class('dadozidi'), 'Draw_Focus', 1)\n"
                      "end\n"
                      "if E2E.frames > 5 and E2E.group then\n"
                      "  local name = param.get_names(E2E.group)[1]\n"
                      "  local ok_t, row_type = pcall(param.get_type, E2E.group, name)\n"
                      "  local ok_v, row_value = pcall(param.get, E2E.group, name)\n"
                      "  local opened = param.get_obj_attached(E2E.group, name)\n"
                      "  local f = io.open('" + out + "', 'w')\n"
                      "  f:write(tostring(ok_t and row_type), ' ', tostring(ok_v and row_value), ' ',\n"
                      "          param.get_type(E2E.modules, 'module_index_end'), ' ',\n"
                      "          tostring(param.get(E2E.modules, 'module_index_end')), ' ',\n"
                      "          tostring(opened ~= nil), '\\n')\n"
                      "  f:close()\n"
                      "end\n");

    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    std::string row;
    // The ramp reaches 6 after its first second: the row reads it through
    // the trax, with the driven row's type.
    const bool shown = wait_until(quorvel, 60, [&] {
        row = read_text(out);
        return row.rfind("int32 6 int32 6 true", 0) == 0;
    });
    EXPECT_TRUE(shown) << row << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

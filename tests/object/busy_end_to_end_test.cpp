// Objects whose own update, draw or script is running, in the real program:
// a script that deletes such an object, or one above it (a script wrapper
// deleting itself from its own run, a layers group's script deleting its
// group or replacing the module above it, a module's script deleting or
// replacing its module), is refused
// with one line; the program goes on drawing frames and quits through its
// quit with status 0. Each case runs on a show of its own under one Xvfb.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

// Seconds a program may take from its start to its end.
constexpr double RUN_SECONDS = 180;

struct busy_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // user folder file, text
    std::string script;                                      // the main script
    std::vector<std::string> lines;                          // each said in the log
};

const busy_case busy_cases[] = {
    {"a wrapper deleting itself from its own run",
     {{"self.lua_wrap", "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"<user>/self.lua\" ;\n\t}\n"},
      {"self.lua", "qvk.obj.delete(SELF)\nqvk.print(\"E2E self ran\")\n"}},
     frames_script("SELF = qvk.obj.create_by_cid(\"lua_wrap\", \"<user>/self.lua_wrap\")\n"
                   "qvk.obj.update_then_draw(SELF)\n"
                   "if qvk.obj.is_ref_no_error(SELF) then qvk.print(\"E2E self kept\") end\n"),
     {"E2E self ran", "qvklua::n_obj::delete_obj() can't delete", "while it runs", "E2E self kept", "E2E frame 10",
      "E2E quit"}},
    {"a group's script deleting its group",
     show_files("", std::string(SCRIPT_OWNER) + "qvk.obj.delete(owner)\n"
                                         "if qvk.obj.is_ref_no_error(owner) then qvk.print(\"E2E group kept\") end\n"),
     frames_script(""),
     {"qvklua::n_obj::delete_obj() can't delete", "E2E group kept", "E2E frame 10", "E2E quit"}},
    {"a group's script replacing the module that holds its group",
     show_files("", std::string(SCRIPT_OWNER) + "qvk.modules.new_module(qvk.modules.get_cur(), 1, \"\")\n"
                                         "if qvk.obj.is_ref_no_error(owner) then qvk.print(\"E2E group kept\") end\n"),
     frames_script(""),
     {"qvklua::n_modules::new_module() can't replace", "E2E group kept", "E2E frame 10", "E2E quit"}},
    {"a module's script deleting its module",
     show_files(std::string(SCRIPT_OWNER) + "qvk.obj.delete(owner)\n"
                                     "if qvk.obj.is_ref_no_error(owner) then qvk.print(\"E2E module kept\") end\n",
                ""),
     frames_script(""),
     {"qvklua::n_obj::delete_obj() can't delete", "E2E module kept", "E2E frame 10", "E2E quit"}},
    {"a module's script replacing its module's slot",
     show_files(std::string(SCRIPT_OWNER) + "local list = qvk.modules.get_cur()\n"
                                     "qvk.modules.new_module(list, 1, \"\")\n"
                                     "if qvk.obj.is_ref_no_error(owner) then qvk.print(\"E2E module kept\") end\n",
                ""),
     frames_script(""),
     {"qvklua::n_modules::new_module() can't replace", "while", "E2E module kept", "E2E frame 10", "E2E quit"}},
};

// Runs one case to its end: the exit code, and the log in *log.
int run_case(const std::string& display, const busy_case& c, std::string* log)
{
    return run_show_to_end(display, c.files, c.script, RUN_SECONDS, log);
}

TEST(BusyEndToEnd, ARunningObjectIsNotDeletedByItsScript)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const size_t n = std::size(busy_cases);
    std::vector<std::string> logs(n);
    std::vector<int> codes(n, -3);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < n; i++)
        runs.emplace_back([&, i] { codes[i] = run_case(server.name(), busy_cases[i], &logs[i]); });
    for (std::thread& t : runs)
        t.join();
    for (size_t i = 0; i < n; i++) {
        const busy_case& c = busy_cases[i];
        EXPECT_EQ(codes[i], 0) << c.name << "\n" << tail_of(logs[i]);
        for (const std::string& line : c.lines)
            EXPECT_NE(logs[i].find(line), std::string::npos) << c.name << ": no \"" << line << "\"\n"
                                                             << tail_of(logs[i]);
    }
}

}  // namespace

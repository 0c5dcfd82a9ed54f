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

using namespace qvk_e2e;

namespace {

// Seconds a program may take from its start to its end.
constexpr double RUN_SECONDS = 180;

// Replaces every "<user>" of a text by the user folder.
std::string with_user(std::string text, const std::string& user)
{
    const std::string mark = "<user>";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + user.size()))
        text.replace(at, mark.size(), user);
    return text;
}

// The main script runs every frame: `body` at frame 5, then a line at
// frames 10 and 20 (the frames go on) and the quit at frame 20.
std::string frames_script(const std::string& body)
{
    return "e2e_n = (e2e_n or 0) + 1\n"
           "if e2e_n == 5 then\n" + body + "\nend\n"
           "if e2e_n == 10 then qvk.print(\"E2E frame 10\") end\n"
           "if e2e_n == 20 then qvk.print(\"E2E quit\") qvk.os.exit(false, false) end\n";
}

// A show of one module (its script switch `module_lua`) holding one layers
// group with its script on; `module_script` and `group_script` are the
// scripts' texts (empty: that wrapper does nothing).
std::vector<std::pair<std::string, std::string>> show_files(const std::string& module_script,
                                                            const std::string& group_script)
{
    const std::string wrap_on = "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"<user>/";
    std::vector<std::pair<std::string, std::string>> files = {
        {"default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n"},
        {"shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tmodule_lua = " +
                                                  std::string(module_script.empty() ? "OFF" : "ON") + " ;\n\t}\n"},
        {"shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n"},
        {"shows/show1/grpA/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = " +
                                                 std::string(group_script.empty() ? "OFF" : "ON") + " ;\n\t}\n"},
        {"shows/show1/grpA/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n"},
    };
    if (!module_script.empty()) {
        files.push_back({"shows/show1/default.lua_wrap", wrap_on + "module.lua\" ;\n\t}\n"});
        files.push_back({"module.lua", module_script});
    }
    if (!group_script.empty()) {
        files.push_back({"shows/show1/grpA/fx.lua_wrap", wrap_on + "group.lua\" ;\n\t}\n"});
        files.push_back({"group.lua", group_script});
    }
    return files;
}

// The object whose wrapper runs this script: the wrapper's parent.
const char* const OWNER = "local owner = qvk.obj.get_root(qvk.get_caller())\n";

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
     show_files("", std::string(OWNER) + "qvk.obj.delete(owner)\n"
                                         "if qvk.obj.is_ref_no_error(owner) then qvk.print(\"E2E group kept\") end\n"),
     frames_script(""),
     {"qvklua::n_obj::delete_obj() can't delete", "E2E group kept", "E2E frame 10", "E2E quit"}},
    {"a group's script replacing the module that holds its group",
     show_files("", std::string(OWNER) + "qvk.modules.new_module(qvk.modules.get_cur(), 1, \"\")\n"
                                         "if qvk.obj.is_ref_no_error(owner) then qvk.print(\"E2E group kept\") end\n"),
     frames_script(""),
     {"qvklua::n_modules::new_module() can't replace", "E2E group kept", "E2E frame 10", "E2E quit"}},
    {"a module's script deleting its module",
     show_files(std::string(OWNER) + "qvk.obj.delete(owner)\n"
                                     "if qvk.obj.is_ref_no_error(owner) then qvk.print(\"E2E module kept\") end\n",
                ""),
     frames_script(""),
     {"qvklua::n_obj::delete_obj() can't delete", "E2E module kept", "E2E frame 10", "E2E quit"}},
    {"a module's script replacing its module's slot",
     show_files(std::string(OWNER) + "local list = qvk.modules.get_cur()\n"
                                     "qvk.modules.new_module(list, 1, \"\")\n"
                                     "if qvk.obj.is_ref_no_error(owner) then qvk.print(\"E2E module kept\") end\n",
                ""),
     frames_script(""),
     {"qvklua::n_modules::new_module() can't replace", "while", "E2E module kept", "E2E frame 10", "E2E quit"}},
};

// Runs one case to its end: the exit code, and the log in *log.
int run_case(const std::string& display, const busy_case& c, std::string* log)
{
    start_copy run;
    if (!run.ok())
        return -2;
    for (const auto& [name, text] : c.files)
        write_text(run.user() + "/" + name, with_user(text, run.user()));
    run.set_script(with_user(c.script, run.user()));
    const int code = run_to_end({binary()}, run.start(), run.log(), display, RUN_SECONDS);
    *log = read_text(run.log());
    return code;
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

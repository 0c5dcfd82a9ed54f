// Parameter rows as a show's script meets them in the real program: a
// misspelt row raises the same error in param.set as in param.get (nothing
// is set), and a symbolic row (the clear colour) set by its name or by its
// number reads back as the number through param.get and as the name through
// param.get_str. A number row refuses a text that is no number and a table
// with an error naming the row, and keeps its value.
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// What the script prints for each call: "E2E <name> raised: <error>" or
// "E2E <name> gave <value>".
struct row_case {
    const char* name;
    const char* call;      // Lua expression run under pcall; `cs` is the clear-screen object
    const char* expected;  // what its line holds after the name
};

const std::vector<row_case> cases = {
    {"set_by_name", "param.set(cs, 'color_index', 'RED') return param.get(cs, 'color_index')", "gave 6"},
    {"name_back", "param.get_str(cs, 'color_index')", "gave RED"},
    {"set_misspelt", "param.set(cs, 'colour_index', 3)",
     "raised: at position 1 can't find param colour_index in object "},
    {"get_misspelt", "param.get(cs, 'colour_index')", "raised: at position 1 can't find param colour_index in object "},
    {"get_str_misspelt", "param.get_str(cs, 'colour_index')",
     "raised: at position 1 can't find param colour_index in object "},
    // The misspelt set left the row as it was.
    {"after_misspelt", "param.get_str(cs, 'color_index')", "gave RED"},
    {"set_by_number", "param.set(cs, 'color_index', 11) return param.get_str(cs, 'color_index')", "gave MAGENTA"},
    // A number row takes a text that reads as a number; any other text, or
    // a table, raises naming the row, which keeps its value.
    {"number_text", "param.set(cs, 'trail_fps', ' 12.5 ') return param.get(cs, 'trail_fps')", "gave 12.5"},
    {"word_text", "param.set(cs, 'trail_fps', 'abc')",
     "raised: the text \"abc\" is no number for param trail_fps of object "},
    {"number_and_letter", "param.set(cs, 'trail_fps', '1.5x')",
     "raised: the text \"1.5x\" is no number for param trail_fps of object "},
    {"table_to_number", "param.set(cs, 'stencil_value', 5) return param.set(cs, 'stencil_value', {})",
     "raised: a Table is no number for param stencil_value of object "},
    {"table_to_symbolic", "param.set(cs, 'color_index', {})",
     "raised: a Table is no number for param color_index of object "},
    {"text_to_bool", "param.set(cs, 'depth', 'yes')", "raised: the text \"yes\" is no number for param depth of object "},
    {"kept", "string.format('%g %d %s %d', param.get(cs, 'trail_fps'), param.get(cs, 'stencil_value'), "
             "param.get_str(cs, 'color_index'), param.get(cs, 'depth'))",
     "gave 12.5 5 MAGENTA 1"},
};

std::string script()
{
    std::string lua = "if not E2E then\n"
                      "  E2E = true\n"
                      "  cs = qvk.obj.get_from_top_by_class('bdd_clear_screen')\n"
                      "  local function try(name, f)\n"
                      "    local ok, value = pcall(f)\n"
                      "    if ok then qvk.print('E2E ' .. name .. ' gave ' .. tostring(value))\n"
                      "    else qvk.print('E2E ' .. name .. ' raised: ' .. tostring(value)) end\n"
                      "  end\n";
    for (const row_case& c : cases)
        lua += "  try('" + std::string(c.name) + "', function() " +
               (std::string(c.call).find("return") == std::string::npos ? "return " : "") + c.call + " end)\n";
    lua += "  qvk.print('E2E done')\n"
           "end\n";
    return lua;
}

}  // namespace

TEST(ParamRowsEndToEnd, MisspeltRowsAndValuesThatAreNoNumberRaiseAndSymbolicRowsReadBackAsNumberAndName)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    folder.set_script(script());
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E done", 60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    std::string said;  // the script's lines, for a failure's message
    for (size_t at = text.find("E2E "); at != std::string::npos; at = text.find("E2E ", at + 1))
        said += text.substr(at, text.find('\n', at) - at) + "\n";
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(count_of(text, "E2E " + std::string(c.name) + " " + c.expected), 1) << said;
    }
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

// A name no value of the row has: from a script, refused every frame with a
// Lua error naming the row, the object and the text, the row unchanged and
// no box; from the clear screen's file (read after the first frame), one
// report and one box.
TEST(ParamRowsEndToEnd, ANameNoValueHasIsRefusedToAScriptAndShowsOneBoxFromAFile)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    write_text(folder.user() + "/default.bdd_clear_screen",
               "bdd_clear_screen ( Version 0 )\n\t{\n\tcolor_index = \"PURPLE\" ;\n\t}\n");
    folder.set_script("cs = cs or qvk.obj.get_from_top_by_class_no_error('bdd_clear_screen')\n"
                      "if cs then E2E_N = (E2E_N or 0) + 1 else return end\n"
                      "if E2E_N == 5 then param.set(cs, 'color_index', 'RED') end\n"
                      "if E2E_N >= 5 and E2E_N <= 30 then\n"
                      "  local ok, e = pcall(param.set, cs, 'color_index', 'PURPLE')\n"
                      "  if E2E_N == 5 then qvk.print('E2E refused ' .. tostring(not ok) .. ': ' .. tostring(e)) end\n"
                      "  if E2E_N == 5 then\n"
                      "    local made = qvk.obj.create_by_cid('bdd_clear_screen')\n"
                      "    local _, n = pcall(param.set, made, 'trail_fps', 'abc')\n"
                      "    qvk.print('E2E number ' .. tostring(n))\n"
                      "    local _, m = pcall(param.set, made, 'color_index', 'PURPLE')\n"
                      "    qvk.print('E2E unnamed ' .. tostring(m))\n"
                      "    qvk.obj.delete(made)\n"
                      "  end\n"
                      "elseif E2E_N == 31 then\n"
                      "  qvk.print('E2E kept ' .. param.get_str(cs, 'color_index'))\n"
                      "end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E kept ", 60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "E2E refused true: "), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "the text \"PURPLE\" names no value of param color_index of object "
                             "Dev/QVKUser/user/default.bdd_clear_screen"),
              1)
        << tail_of(text);
    // An object made by the script has no name: named by its class and number.
    EXPECT_TRUE(std::regex_search(
        text, std::regex("E2E unnamed .*the text \"PURPLE\" names no value of param color_index of object Clear screen \\([0-9]+\\)")))
        << tail_of(text);
    EXPECT_TRUE(std::regex_search(
        text, std::regex("E2E number .*the text \"abc\" is no number for param trail_fps of object Clear screen \\([0-9]+\\)")))
        << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E kept RED"), 1) << tail_of(text);
    // The file's name: one box, naming the row and the text.
    EXPECT_EQ(count_of(text, "[box] "), 1) << tail_of(text);
    // Each read of the file reports (the start-up's lines are said whole),
    // the box said once beside them.
    EXPECT_GE(count_of(text, "don't recognize PURPLE as value"), 2) << tail_of(text);
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

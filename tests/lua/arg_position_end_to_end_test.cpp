// A user script's calls with a wrong argument, in the real program: each
// error line names the argument by its place in the call, counted from 1,
// whether the function reads its arguments from the first or from the last
// (the tree lookups, the parameter writes, the file and tree loads).
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct call_case {
    const char* name;
    const char* call;      // run under pcall; `cs` is the clear-screen object
    const char* expected;  // what the error holds
};

const std::vector<call_case> cases = {
    {"down_by_class_no_error", "qvk.obj.get_down_by_class_no_error(nil, 'layer')",
     "at position 1 got a NIL: not a reference number or a name of object"},
    {"up_by_class", "qvk.obj.get_up_by_class(nil, 'layer')",
     "at position 1 got a NIL: not a reference number or a name of object"},
    {"down_no_error_table", "qvk.obj.get_down_no_error({}, 'x')",
     "at position 1 this is a lua_Table, not a reference number or a name of object"},
    {"branch_name_nil", "qvk.obj.get_branch_by_name_symbo(cs, nil)", "at position 2 nil where string needed"},
    {"load_tree_class", "qvk.obj.load_tree_from_file(cs, 'x')",
     "at position 1 object is not from class layers but of class bdd_clear_screen"},
    {"param_text_nil", "param.set(cs, 'name_symbo', nil)", "at position 3 nil where string needed"},
    {"param_ref_nil", "param.get_ref(cs, nil)", "at position 2 nil where string needed"},
    {"file_rename_nil", "qvk.file.rename('x', nil)", "at position 2 nil where string needed"},
    {"read_async_text", "qvk.file.read_async('x', 'f')", "at position 1 no number but a String"},
    // A reference past 32 bits is named as the script gave it.
    {"param_ref_wide", "param.get(2^32 + 0x2000001)", "ref 0x102000001 -> this is not a valid ref"},
    {"edit_dialog_ref_wide", "qvk.edit_dialog(0, 2^32 + 0x2000001)", "ref 0x102000001 -> this is not a valid ref"},
    // A name holding a NUL byte is no object's, whatever comes before it.
    {"name_with_nul", "(function() qvk.obj.set_name_symbo(cs, 'e2e_cs') return qvk.obj.get_class('e2e_cs\\0') end)()",
     "at position 1 can't find object with ref or name"},
    {"up_name_with_nul", "(function() qvk.obj.set_name_symbo(cs, 'e2e_cs') return qvk.obj.get_up(cs, 'e2e_cs\\0') end)()",
     "can't find object up named \"e2e_cs\"."},
    {"param_name_with_nul", "param.get(cs, 'name_symbo\\0')", "at position 1 can't find param name_symbo in object"},
    {"edit_dialog_owner", "qvk.edit_dialog(0, param.get_ref(cs, 'name_symbo'), 'nobody')",
     "at position 3 can't find object with ref or name \"nobody\" ."},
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
    for (const call_case& c : cases)
        lua += "  try('" + std::string(c.name) + "', function() return " + c.call + " end)\n";
    lua += "  qvk.print('E2E done')\n"
           "end\n";
    return lua;
}

}  // namespace

TEST(ArgPositionEndToEnd, ErrorsNameTheArgumentByItsPlaceFromOne)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script(script());
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E done", 60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    std::string said;  // the script's lines, for a failure's message
    for (size_t at = text.find("E2E "); at != std::string::npos; at = text.find("E2E ", at + 1))
        said += text.substr(at, text.find('\n', at) - at) + "\n";
    for (const call_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines_with(said, "E2E " + std::string(c.name) + " raised: " + c.expected), 1) << said;
    }
    EXPECT_EQ(count_of(said, "at position -"), 0) << said;
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

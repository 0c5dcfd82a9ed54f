// The parameter menu's "Set to" > "Default" on a module's own row, as a user
// meets it in the real program under an Xvfb of its own: the module's rows
// go back to their defaults, and its "use_model" and "use_multiple", which
// show its layer's settings, leave those settings as they were.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/box_show.h"
#include "common/display_required.h"
#include "common/menu_click.h"
#include "common/param_list_place.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The overlay's default character height in pixels, and the line of the
// module's own row in its list: the status row, the row of the module,
// layers and layer, then the module's own row.
constexpr int CHAR_HEIGHT = 12;
constexpr int HEADER_ROW = 2;
// The parameter menu of a parameter line: "New", "Forget", "Bdd", ...;
// "Set to" is entry 18, "Default" the first of its sub menu.
const menu_layout tree_param_menu = {22, {3, 8, 12, 17, 20}};
constexpr int SET_TO_ENTRY = 18;

// The box show (box_show.h); the main script makes a primitive module under it,
// sets the layer's use_model and use_multiple away from the module rows'
// defaults and the module's center_x to 6, puts the module in focus, shows
// the parameter list and writes where the list lies (its left edge and top,
// client pixels). Then it prints the three values whenever they change.
void write_show(const std::string& user, const std::string& list_file)
{
    box_show_write(user, "");
    set_main_script(user, "e2e.lua",
                    "frames = (frames or 0) + 1\n"
                    "local layer = qvk.obj.get_from_top_by_class('layer')\n"
                    "if frames == 3 then\n"
                    "  m = qvk.obj.create_by_cid('bdd_gene', nil, layer)\n"
                    "  qvk.obj.update_params(m)\n"
                    "  param.set(layer, 'use_model', 1 - param.get_def(m, '\"use_model\"'))\n"
                    "  param.set(layer, 'use_multiple', param.get_def(m, '\"use_multiple\"') == 2 and 1 or 2)\n"
                    "  param.set(m, 'center_x', 6)\n"
                    "  qvk.obj.set_focus(m)\n"
                    "  param.set(qvk.obj.get_from_top_by_class('dadozidi'), 'Draw_Focus', 1)\n"
                    "end\n"
                    "if frames == 10 then\n"
                    + list_place_script(list_file) +
                    "end\n"
                    "if m then\n"
                    "  local state = 'E2E state ' .. param.get(m, 'center_x') .. ' ' .. param.get(layer, 'use_model') ..\n"
                    "    ' ' .. param.get(layer, 'use_multiple') .. ' of ' .. param.get_def(m, 'center_x') .. ' ' ..\n"
                    "    param.get_def(m, '\"use_model\"') .. ' ' .. param.get_def(m, '\"use_multiple\"')\n"
                    "  if state ~= shown_state then shown_state = state qvk.print(state) end\n"
                    "end\n");
}

}  // namespace

TEST(ModuleDefaultMenuEndToEnd, DefaultOnAModuleLeavesItsLayersRows)
{
    QVK_E2E_OPEN(server, run);
    const std::string& display = server.name();
    const std::string list_file = run.path() + "/list.txt";
    write_show(run.user(), list_file);
    const std::string log = run.log();

    child_process program({binary()}, run.start(), log, display);
    ASSERT_TRUE(program.started());
    ASSERT_NO_FATAL_FAILURE(wait_for_list_place(program, display, log, list_file));
    ASSERT_TRUE(edit_mode_on(program, display, log, 1000, 100)) << tail_of(read_text(log));
    const std::vector<std::string> before = words_after_mark(read_text(log), "E2E state ");
    ASSERT_GE(before.size(), 7u) << tail_of(read_text(log));
    ASSERT_EQ(before[0], "6") << tail_of(read_text(log));

    int left = 0, top = 0;
    std::istringstream(read_text(list_file)) >> left >> top;
    menu_rect menu;
    ASSERT_TRUE(right_click_menu_at(program, display, left + 60, top + HEADER_ROW * CHAR_HEIGHT + CHAR_HEIGHT / 2,
                                    menu))
        << tail_of(read_text(log));
    const int line = menu_line_height(menu, tree_param_menu);
    ASSERT_GE(line, 14) << "menu " << menu.width << "x" << menu.height;
    ASSERT_LE(line, 40) << "menu " << menu.width << "x" << menu.height;
    ASSERT_TRUE(menu_click_path(program, display, menu, tree_param_menu, {SET_TO_ENTRY, 0}))
        << tail_of(read_text(log));

    // The module's own row back at its default; the layer's settings kept.
    const std::string reset = "E2E state " + before[4] + " " + before[1] + " " + before[2] + " of ";
    const std::string flipped = "E2E state " + before[4] + " ";
    EXPECT_TRUE(wait_until(program, 30, [&] { return read_text(log).find(flipped) != std::string::npos; }))
        << tail_of(read_text(log));
    EXPECT_NE(read_text(log).find(reset), std::string::npos) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(program, display, 60)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

// The parameter list drawn by the overlay as a user meets it in the real
// program under an Xvfb of its own: a double click on a link row gives the
// focus to the object that row links to.
#include <gtest/gtest.h>

#include <sstream>

#include "common/double_click.h"
#include "common/param_list_place.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

namespace {

// The application object's row "modules->" links to the module list. Its
// text row in the list's area: the status row, the row of the module, layers
// and layer, the application's own row, "Bind_list...", then "modules->".
constexpr int MODULES_ROW = 4;
// The overlay's default character height in pixels.
constexpr int CHAR_HEIGHT = 12;

// Moves the pointer to (x, y) of the program window's client area.
bool point_in_window(const std::string& display, int x, int y)
{
    return xdotool(display, {"search", "--name", "Quorvel", "mousemove", "--window", "%1", std::to_string(x),
                             std::to_string(y)}) == 0;
}

// A script focuses the application object, shows the overlay's list and
// writes where it lies (its left edge and top, client pixels); edit mode on (CTRL+E);
// a double click on the "modules->" row (double_click_until, which holds at
// any load): the module list is in focus, and each press said the left
// button's switch to Confirm. With `frame_sleep` the script then holds each
// frame that long, as a loaded machine does, longer than the double-click
// interval.
void link_row_double_click(double frame_sleep)
{
    QVK_E2E_OPEN(server, run);
    const std::string& display = server.name();
    const std::string list_file = run.path() + "/list.txt";
    const std::string focus_file = run.path() + "/focus.txt";
    run.set_script(
        "if not E2E then\n"
        "  E2E = { frames = 0, app = qvk.obj.get_from_top_by_class('app'),\n"
        "          modules = qvk.obj.get_from_top_by_class('modules') }\n"
        "end\n"
        "E2E.frames = E2E.frames + 1\n"
        "if E2E.frames == 2 then\n"
        "  qvk.obj.set_focus(E2E.app)\n"
        "  param.set(qvk.obj.get_from_top_by_class('dadozidi'), 'Draw_Focus', 1)\n"
        "end\n"
        "if E2E.frames == 10 then\n"
        + list_place_script(list_file) +
        "end\n"
        "if E2E.frames > 10 then\n"
        "  local which = qvk.obj.is_focus(E2E.modules) and 'modules' or (qvk.obj.is_focus(E2E.app) and 'app' or 'other')\n"
        "  if which ~= E2E.which then\n"
        "    E2E.which = which\n"
        "    local f = io.open('" + focus_file + "', 'w') f:write(which) f:close()\n"
        "  end\n"
        "  socket.sleep(" + std::to_string(frame_sleep) + ")\n"
        "end\n");
    child_process program({binary()}, run.start(), run.log(), display);
    ASSERT_TRUE(window_seen(program, display, 60)) << read_text(run.log());
    ASSERT_TRUE(log_shows(program, run.log(), "Jump to main loop", 60)) << read_text(run.log());
    ASSERT_TRUE(wait_until(program, 60, [&] { return !read_text(list_file).empty(); })) << tail_of(read_text(run.log()));
    ASSERT_TRUE(edit_mode_on(program, display, run.log())) << tail_of(read_text(run.log()));
    ASSERT_TRUE(wait_until(program, 30, [&] { return read_text(focus_file) == "app"; }))
        << read_text(focus_file) << tail_of(read_text(run.log()));

    int left = 0, top = 0;
    std::istringstream(read_text(list_file)) >> left >> top;
    // Column 9 (past the glyph columns), the middle of the row's line.
    const int x = left + 60;
    const int y = top + MODULES_ROW * CHAR_HEIGHT + CHAR_HEIGHT / 2;
    EXPECT_TRUE(double_click_until(
        program, display, [&] { return point_in_window(display, x, y); },
        [&] { return read_text(focus_file) == "modules"; }, 20))
        << read_text(focus_file) << tail_of(read_text(run.log()));
    ASSERT_TRUE(double_escape_until_end(program, display, 60)) << tail_of(read_text(run.log()));
    // docs/shows.md: each press on the row says the left button's switch.
    EXPECT_GE(said_times(read_text(run.log()), "# Switch Left mouse button to Confirm\n"), 2)
        << tail_of(read_text(run.log()));
}

}  // namespace

TEST(ParamListClickEndToEnd, ClickOnLinkRowFocusesLinkedObject)
{
    link_row_double_click(0);
}

// Frames of 0.7 s, longer than the 0.5 s the program gives a double click.
TEST(ParamListClickEndToEnd, ClickOnLinkRowFocusesLinkedObjectWhenFramesOutlastADoubleClick)
{
    link_row_double_click(0.7);
}

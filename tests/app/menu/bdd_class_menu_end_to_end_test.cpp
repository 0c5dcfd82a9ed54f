// The module classes of the context menus as a user meets them in the real
// program under an Xvfb of its own: with a show's layer in focus and edit
// mode on, "Bdd" > "Primitive Base" > "Box", clicked with the pointer from
// the parameter menu of the layer's class row (a right click on the "bdd"
// line of the parameter list) or from the main menu opened at the list's
// left edge (its object is the list's layer), makes the layer's teapot a
// box. The main menu's choice changes nothing when no list line was under
// the pointer (opened in the render area, with the layer in focus or with
// nothing in focus): there is no layer above the menu's object. A double
// click on the class row pops no menu up and leaves the class as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/double_click.h"
#include "common/menu_click.h"
#include "common/param_list_place.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The overlay's default character height in pixels, and the line of the
// layer's "bdd" row in its list: the status row, the row of the module,
// layers and layer, the layer's own row, "active", "use_bdd", "bdd".
constexpr int CHAR_HEIGHT = 12;
constexpr int BDD_ROW = 5;

// The main menu: 42 entries, separators at these places; "Bdd" is entry 10.
const menu_layout main_menu = {42, {2, 5, 9, 13, 16, 21, 25, 31, 35, 39}};
// The parameter menu of a parameter line: "New", "Forget", "Bdd", ...
const menu_layout tree_param_menu = {22, {3, 8, 12, 17, 20}};

// A show of one layer drawing the teapot; the main script puts the layer in
// focus (when `focus`), shows the parameter list, writes where the list lies
// (its left edge and top, client pixels) and prints the layer's class when
// it changes. Without `focus` it only writes "none" in place of the place.
void write_show(const std::string& user, const std::string& list_file, bool focus)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"Teapot\" ;\n\t}\n");
    set_main_script(user, "e2e.lua",
                    "frames = (frames or 0) + 1\n"
                    "local layer = qvk.obj.get_from_top_by_class('layer')\n"
                    "local focus = " + std::string(focus ? "true" : "false") + "\n"
                    "if not focus and frames == 10 then\n"
                    "  local f = io.open('" + list_file + "', 'w') f:write('none') f:close()\n"
                    "end\n"
                    "if focus and frames == 3 then\n"
                    "  qvk.obj.set_focus(layer)\n"
                    "  param.set(qvk.obj.get_from_top_by_class('dadozidi'), 'Draw_Focus', 1)\n"
                    "end\n"
                    "if focus and frames == 10 then\n"
                    + list_place_script(list_file) +
                    "end\n"
                    "if frames % 20 == 0 then qvk.print('E2E tick ' .. frames) end\n"
                    "local class = param.get_str(layer, 'bdd')\n"
                    "if class ~= shown_class then\n"
                    "  shown_class = class\n"
                    "  qvk.print('E2E class ' .. class)\n"
                    "end\n");
}

// The white pixels of the middle of the window, right of the parameter
// list: how many, and how much of their bounding box they fill (a box fills
// it, a teapot about half).
struct white_shape {
    int count = 0;
    double fill = 0;
};

white_shape middle_shape(const std::string& display)
{
    white_shape s;
    display_connection x(display);
    const Window window = x.find_program_window();
    if (window == 0)
        return s;
    int width = 0, height = 0;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    if (image.size() != static_cast<size_t>(width) * height || width < 1000 || height < 800)
        return s;
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = height / 3; y < height * 2 / 3 + 20; ++y)
        for (int px = 500; px < 900; ++px) {
            const unsigned long p = image[static_cast<size_t>(y) * width + px];
            if (((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 200 && (p & 255) > 200) {
                s.count++;
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    if (s.count > 0)
        s.fill = static_cast<double>(s.count) / ((right - left + 1) * (bottom - top + 1));
    return s;
}

bool teapot_shown(const white_shape& s)
{
    return s.count > 2000 && s.fill < 0.8;
}
bool box_shown(const white_shape& s)
{
    return s.count > 2000 && s.fill > 0.95;
}

enum class menu_way { main_menu_at_list_edge, main_menu, class_row_menu, class_row_double_click };

struct menu_case {
    const char* name;
    menu_way way;
    bool focus;  // the layer put in focus before the menu opens
    bool box;    // the choice makes the teapot a box
};

// Two more ticks of the main script than the log holds now: the frames
// after a step that should change nothing.
bool two_ticks_later(child_process& program, const std::string& log)
{
    const int ticks = count_of(read_text(log), "E2E tick ");
    return wait_until(program, 30, [&] { return count_of(read_text(log), "E2E tick ") >= ticks + 2; });
}

void PrintTo(const menu_case& c, std::ostream* os)
{
    *os << c.name;
}

class BddClassMenuEndToEnd : public ::testing::TestWithParam<menu_case> {};

}  // namespace

TEST_P(BddClassMenuEndToEnd, BoxChosenWithThePointerMakesTheLayersTeapotABox)
{
    const menu_case c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    const std::string& display = server.name();
    start_copy run;
    ASSERT_TRUE(run.ok());
    const std::string list_file = run.path() + "/list.txt";
    write_show(run.user(), list_file, c.focus);
    const std::string log = run.log();

    child_process program({binary()}, run.start(), log, display);
    ASSERT_TRUE(program.started());
    ASSERT_NO_FATAL_FAILURE(wait_for_list_place(program, display, log, list_file));
    // Edit mode on with the pointer in the render area, right of the list:
    // no line of the list has been under the pointer.
    ASSERT_TRUE(edit_mode_on(program, display, log, 1000, 100)) << tail_of(read_text(log));
    white_shape shape;
    ASSERT_TRUE(wait_until(program, 30, [&] { return teapot_shown(shape = middle_shape(display)); }))
        << shape.count << " white, fill " << shape.fill;
    EXPECT_EQ(count_of(read_text(log), "E2E class Teapot"), 1) << tail_of(read_text(log));

    const std::set<std::string> no_menu = menu_window_ids(display);
    int left = 0, top = 0;
    std::istringstream(read_text(list_file)) >> left >> top;
    const int row_x = left + 60;
    const int row_y = top + BDD_ROW * CHAR_HEIGHT + CHAR_HEIGHT / 2;
    menu_rect menu;
    if (c.way == menu_way::class_row_double_click) {
        // A double click on the class row: the click focuses the layer and
        // no menu comes up.
        ASSERT_EQ(xdotool(display, {"mousemove", std::to_string(row_x), std::to_string(row_y)}), 0);
        ASSERT_TRUE(two_ticks_later(program, log)) << tail_of(read_text(log));
        ASSERT_TRUE(double_click_batch(display));
    } else {
        if (c.way == menu_way::class_row_menu)
            ASSERT_TRUE(right_click_menu_at(program, display, row_x, row_y, menu)) << tail_of(read_text(log));
        else if (c.way == menu_way::main_menu_at_list_edge)
            ASSERT_TRUE(right_click_menu_at(program, display, left + 3, row_y, menu)) << tail_of(read_text(log));
        else
            ASSERT_TRUE(right_click_menu_at(program, display, 1000, 100, menu)) << tail_of(read_text(log));
        const menu_layout& layout = c.way == menu_way::class_row_menu ? tree_param_menu : main_menu;
        // The menu that opened is the one expected: its height fits its entries.
        const int line = menu_line_height(menu, layout);
        ASSERT_GE(line, 14) << "menu " << menu.width << "x" << menu.height;
        ASSERT_LE(line, 40) << "menu " << menu.width << "x" << menu.height;
        // "Bdd", "Primitive Base" (after "EXTERNAL"), "Box" (the seventh shape).
        ASSERT_TRUE(menu_click_path(program, display, menu, layout,
                                    {c.way == menu_way::class_row_menu ? 2 : 10, 1, 6}))
            << tail_of(read_text(log));
    }

    if (c.box) {
        EXPECT_TRUE(wait_until(program, 30, [&] {
            return menu_window_ids(display) == no_menu && box_shown(shape = middle_shape(display));
        })) << shape.count << " white, fill " << shape.fill << "\n"
            << tail_of(read_text(log));
        EXPECT_TRUE(log_shows(program, log, "E2E class Box\n", 10)) << tail_of(read_text(log));
    } else {
        ASSERT_TRUE(two_ticks_later(program, log)) << tail_of(read_text(log));
        EXPECT_EQ(menu_window_ids(display), no_menu);
        EXPECT_TRUE(teapot_shown(shape = middle_shape(display))) << shape.count << " white, fill " << shape.fill;
        EXPECT_EQ(count_of(read_text(log), "E2E class Box"), 0) << tail_of(read_text(log));
        EXPECT_EQ(count_of(read_text(log), "E2E class Teapot"), 1) << tail_of(read_text(log));
    }
    ASSERT_TRUE(double_escape_until_end(program, display, 60)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

INSTANTIATE_TEST_SUITE_P(Menus, BddClassMenuEndToEnd,
                         ::testing::Values(menu_case{"MainMenuAtTheListsEdge", menu_way::main_menu_at_list_edge, true, true},
                                           menu_case{"MainMenuInTheRenderArea", menu_way::main_menu, true, false},
                                           menu_case{"MainMenuNothingInFocus", menu_way::main_menu, false, false},
                                           menu_case{"ClassRowMenu", menu_way::class_row_menu, true, true},
                                           menu_case{"ClassRowDoubleClick", menu_way::class_row_double_click, true, false}),
                         [](const ::testing::TestParamInfo<menu_case>& info) { return std::string(info.param.name); });

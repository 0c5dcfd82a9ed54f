// The real program shows its overlay and shoots a film. A user script turns
// the overlay's focus, info and curve areas on once a file appears: the
// window then differs from before in the focus area on the left and in the
// info band at the bottom, and the overlay's script table says a point of
// the focus area is on the overlay. A second file starts a film of five
// frames: the save dialog (a stand-in for the dialog program that answers a
// name) gives the base name and the frames come out numbered from 000001.
// The script also opens a parameter dialog and hears it through its hook,
// and reads the generator folder from the preference file. When the main
// loop begins it reads where start-up left the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

std::vector<unsigned long> window_pixels(display_connection& x, int& w, int& h)
{
    const Window win = x.find_program_window();
    return win ? x.pixels(win, w, h) : std::vector<unsigned long>();
}

// Pixels that differ between two shots inside a rectangle (y from the top).
int differing(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b, int w, int x0, int y0,
              int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (i < a.size() && i < b.size() && a[i] != b[i])
                n++;
        }
    return n;
}

TEST(OverlayEndToEnd, TheOverlayShowsAndAFilmIsShot)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string root = folder.path();
    const std::string on_file = root + "/overlay_on";
    const std::string film_file = root + "/film_on";
    const std::string films = root + "/films";
    fs::create_directories(films);

    // The dialog program: prints the name the user would type.
    const std::string path = dialog_program_answering(root, films + "/shot");

    write_text(folder.user() + "/default.pref",
               "pref ( Version 0 )\n\t{\n\timage_save_format = tga ;\n\tgenerate_folder = \"" + root +
                   "/gens\" ;\n\t}\n");
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "qvk.hook_main_loop_begin = function(i)\n"
        "  local m = qvk.obj.get_from_top_by_class('modules')\n"
        "  local s = qvk.obj.get_from_top_by_class('snap')\n"
        "  qvk.print('E2E FOCUS modules ' .. tostring(qvk.obj.is_focus(m)) .. ' snap ' .. tostring(qvk.obj.is_focus(s)))\n"
        "  qvk.do_action(120)\n"
        "  qvk.print('E2E FOCUS next snap ' .. tostring(qvk.obj.is_focus(s)))\n"
        "  qvk.do_action(121)\n"
        "end\n"
        "local function exists(p) local f = io.open(p, 'r') if f then f:close() return true end return false end\n"
        "if not shown and exists('" + on_file + "') then\n"
        "  shown = true\n"
        "  local d = qvk.obj.get_from_top_by_class('dadozidi')\n"
        "  param.set(d, 'Draw_Focus', 1)\n"
        "  param.set(d, 'Draw_Info', 1)\n"
        "  param.set(d, 'Draw_Curve', 1)\n"
        "  param.set(d, 'Draw_Frame', 1)\n"
        "  on_frame = frames\n"
        "end\n"
        "if shown and on_frame and frames == on_frame + 3 then\n"
        "  qvk.print('E2E GENERATORS ' .. tostring(param.get(qvk.obj.get_from_top_by_class('pref'), 'generate_folder')))\n"
        "  qvk.print('E2E OVERLAY is_in ' .. tostring(qvk.dadozidi.is_in(5, 100)) .. ' info ' ..\n"
        "    tostring(qvk.dadozidi.is_in_info(1000, 1020)) .. ' far ' .. tostring(qvk.dadozidi.is_in(1200, 100)))\n"
        "  local ok, err = pcall(qvk.dadozidi.is_in, 'a', 2)\n"
        "  qvk.print('E2E OVERLAY error ' .. tostring(err))\n"
        "  qvk.dialog_hook = function(id, what, value)\n"
        "    qvk.print('E2E DIALOG ' .. id .. ' ' .. what .. ' ' .. tostring(value))\n"
        "    return true\n"
        "  end\n"
        "  local d = qvk.obj.get_from_top_by_class('dadozidi')\n"
        "  qvk.edit_dialog(5, param.get_ref(d, 'character_zone'), nil, true, 'zone', true)\n"
        "end\n"
        "if not filming and exists('" + film_file + "') then\n"
        "  filming = true\n"
        "  local s = qvk.obj.get_from_top_by_class('snap')\n"
        "  param.set(s, 'Start', 0)\n"
        "  param.set(s, 'Stop', 0.2)\n"
        "  param.set(s, 'Step', 0.04)\n"
        "  param.set(s, 'Run', 1)\n"
        "  param.set(s, 'Shoot', 1)\n"
        "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log,
                          environment_edited(program_environment(server.name()), {"PATH"}, {path}));
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "LOAD Modules DONE", 60)) << tail_of(read_text(log));
    // Start-up ends with the module list in focus; the film object took the
    // focus with the render nodes, right after the module list, so it is the
    // next entry of the focus history.
    ASSERT_TRUE(log_shows(quorvel, log, "E2E FOCUS next", 30)) << tail_of(read_text(log));
    {
        const std::string text = read_text(log);
        const size_t at = text.find("E2E FOCUS");
        const std::string seen = at == std::string::npos ? text : text.substr(at, 200);
        EXPECT_EQ(count_of(text, "E2E FOCUS modules true snap false"), 1) << seen;
        EXPECT_EQ(count_of(text, "E2E FOCUS next snap true"), 1) << seen;
    }
    sleep_ms(1000);
    int w = 0, h = 0;
    const std::vector<unsigned long> before = window_pixels(x, w, h);
    ASSERT_FALSE(before.empty());

    write_text(on_file, "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E OVERLAY is_in", 30)) << tail_of(read_text(log));
    sleep_ms(1000);
    int w2 = 0, h2 = 0;
    const std::vector<unsigned long> after = window_pixels(x, w2, h2);
    ASSERT_EQ(w, w2);
    ASSERT_EQ(h, h2);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "E2E OVERLAY is_in true info true far false"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "at position 1 no number but a String"), 1) << tail_of(text);
    // The generator folder came from the preference file.
    EXPECT_EQ(count_of(text, "E2E GENERATORS " + root + "/gens"), 1) << tail_of(text);
    // A dialog opened by the script: without a window (scripted boxes) it
    // answers Ok, and the script's hook hears it open, apply and close.
    ASSERT_TRUE(log_shows(quorvel, log, "E2E DIALOG 5 close ok", 20)) << tail_of(read_text(log));
    const std::string dialog = read_text(log);
    EXPECT_EQ(count_of(dialog, "E2E DIALOG 5 open integer"), 1) << tail_of(dialog);
    EXPECT_EQ(count_of(dialog, "E2E DIALOG 5 change_value 66"), 1) << tail_of(dialog);

    // The focus area: 66 columns of 6 pixels x 1.2 on the left, the whole
    // height; the info band at the bottom right of it (y from the top here).
    const int focus_w = static_cast<int>(66 * 6 * 1.2f);
    EXPECT_GT(differing(before, after, w, 0, 0, focus_w, h / 2), 1000);
    EXPECT_GT(differing(before, after, w, focus_w + 10, h - 40, w, h), 1000);

    write_text(film_file, "on\n");
    const std::string first = films + "/shot000001.tga";
    const std::string fifth = films + "/shot000005.tga";
    EXPECT_TRUE(wait_until(quorvel, 30, [&] { return fs::exists(fifth); })) << tail_of(read_text(log));
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(fs::exists(films + "/shot000000.tga"));
    EXPECT_TRUE(log_shows(quorvel, log, "Switch Snap run to Off.", 20)) << tail_of(read_text(log));

    double_escape_until_end(quorvel, server.name(), 30);
    EXPECT_FALSE(quorvel.running());
}

}  // namespace

// The keys of edit mode in the real program under an Xvfb of its own: Ctrl+E
// turns edit mode on, Tab shows the parameter list on the left of the
// window, Alt+V sets the interface camera flying and the arrow keys then
// move it (its view matrix changes, as a user script reads it), Ctrl+Tab
// shows the information band at the bottom and hides it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

std::vector<unsigned long> shot(display_connection& x, int& w, int& h)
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

// The last line of the log holding `tag`, from the tag on ("" when none).
std::string last_line(const std::string& text, const std::string& tag)
{
    const size_t at = text.rfind(tag);
    if (at == std::string::npos)
        return "";
    const size_t end = text.find('\n', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Makes a camera the interface camera when the show has none, then prints
// the overlay's two switches and the interface camera's flying switch and
// view matrix each time one of them changes.
const char* const watch_script =
    "local d = qvk.obj.get_from_top_by_class('dadozidi')\n"
    "local c = qvk.camera.get_ui()\n"
    "if c == nil and not made then\n"
    "  made = true\n"
    "  local cam = qvk.obj.create_by_cid('quorvelcam')\n"
    "  qvk.obj.become_ui(cam)\n"
    "  qvk.camera.set_cur(cam)\n"
    "  c = qvk.camera.get_ui()\n"
    "end\n"
    "local eye = 'none'\n"
    "if c then\n"
    "  eye = 'fly ' .. tostring(param.get(c, 'flying')) .. ' m'\n"
    "  for col = 0, 3 do for row = 0, 3 do\n"
    "    eye = eye .. string.format(' %.4f', param.get(c, 'm' .. col .. row))\n"
    "  end end\n"
    "end\n"
    "local now = 'focus ' .. tostring(param.get(d, 'Draw_Focus')) .. ' info ' ..\n"
    "  tostring(param.get(d, 'Draw_Info'))\n"
    "if now ~= last_state then last_state = now qvk.print('E2E STATE ' .. now) end\n"
    "if eye ~= last_eye then last_eye = eye qvk.print('E2E CAM ' .. eye) end\n";

}  // namespace

TEST(ActionKeysEndToEnd, EditModeKeysShowTheListMoveTheCameraAndToggleTheInfo)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string& display = server.name();
    start_copy run;
    ASSERT_TRUE(run.ok());
    run.set_script(watch_script);
    const std::string log = run.log();
    child_process program({binary()}, run.start(), log, display);
    ASSERT_TRUE(program.started());
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(program, log, "E2E STATE focus", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(program, display, log))
        << tail_of(read_text(log));

    // Tab: the parameter list on the left.
    sleep_ms(500);
    int w = 0, h = 0;
    const std::vector<unsigned long> before = shot(x, w, h);
    ASSERT_FALSE(before.empty());
    const std::string focus_off = last_line(read_text(log), "E2E STATE");
    const bool list_was_on = focus_off.find("focus 1") != std::string::npos;
    ASSERT_TRUE(key_until(display, "Tab", 20, [&] { return last_line(read_text(log), "E2E STATE") != focus_off; }))
        << tail_of(read_text(log));
    EXPECT_NE(last_line(read_text(log), "E2E STATE").find(list_was_on ? "focus 0" : "focus 1"),
              std::string::npos) << focus_off << "\n" << last_line(read_text(log), "E2E STATE");
    // The pixels of a part of the window that differ from an earlier picture,
    // once more than 1000 do or after 15 s: the next frames draw the change,
    // and on a loaded machine they can take a while.
    auto changed_from = [&](const std::vector<unsigned long>& earlier, int x0, int y0, int x1, int y1) {
        int changed = 0;
        for (int tries = 0; tries < 30 && changed <= 1000; tries++) {
            sleep_ms(500);
            int w2 = 0, h2 = 0;
            const std::vector<unsigned long> now = shot(x, w2, h2);
            if (w2 != w || h2 != h)
                return -1;
            changed = differing(earlier, now, w, x0, y0, x1, y1);
        }
        return changed;
    };
    const int list_w = static_cast<int>(66 * 6 * 1.2f);
    EXPECT_GT(changed_from(before, 0, 0, list_w, h / 2), 1000);

    // The list off again, so that the arrows reach the camera.
    if (!list_was_on) {
        const std::string shown = last_line(read_text(log), "E2E STATE");
        ASSERT_TRUE(key_until(display, "Tab", 20, [&] { return last_line(read_text(log), "E2E STATE") != shown; }));
    }

    // Alt+V: the interface camera flies; Up then moves it forward.
    const std::string grounded = last_line(read_text(log), "E2E CAM");
    ASSERT_NE(grounded, "E2E CAM none") << "no interface camera in the show";
    ASSERT_TRUE(key_until(display, "alt+v", 20, [&] { return last_line(read_text(log), "E2E CAM").find("fly 1") !=
                                                                std::string::npos; }))
        << tail_of(read_text(log));
    const std::string flying = last_line(read_text(log), "E2E CAM");
    ASSERT_TRUE(key_until(display, "Up", 20, [&] { return last_line(read_text(log), "E2E CAM") != flying; }, nullptr, 1))
        << flying << "\n" << tail_of(read_text(log), 1500);
    const std::string moved = last_line(read_text(log), "E2E CAM");
    ASSERT_TRUE(key_until(display, "Left", 20, [&] { return last_line(read_text(log), "E2E CAM") != moved; }, nullptr, 1))
        << tail_of(read_text(log));

    // Ctrl+Tab: the information band at the bottom, then gone again.
    sleep_ms(500);
    const std::vector<unsigned long> no_info = shot(x, w, h);
    const std::string info_off = last_line(read_text(log), "E2E STATE");
    ASSERT_NE(info_off.find("info 0"), std::string::npos) << info_off;
    ASSERT_TRUE(key_until(display, "ctrl+Tab", 20, [&] { return last_line(read_text(log), "E2E STATE") != info_off; }))
        << tail_of(read_text(log));
    EXPECT_NE(last_line(read_text(log), "E2E STATE").find("info 1"), std::string::npos);
    EXPECT_GT(changed_from(no_info, list_w + 10, h - 40, w, h), 1000);
    const std::string info_on = last_line(read_text(log), "E2E STATE");
    ASSERT_TRUE(key_until(display, "ctrl+Tab", 20, [&] { return last_line(read_text(log), "E2E STATE") != info_on; }));
    EXPECT_NE(last_line(read_text(log), "E2E STATE").find("info 0"), std::string::npos);

    double_escape_until_end(program, display, 30);
    EXPECT_FALSE(program.running());
}

namespace {

// A show of one module, one layers group and one layer with a deformer node
// of its own; its script makes the layer the interface layer and says when
// the layer's node exists.
void write_deformer_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_deformer = Owner ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/deformer.lua\" ;\n\t}\n");
    write_text(user + "/deformer.lua",
               "local layer = qvk.obj.get_from_top_by_class_no_error('layer')\n"
               "if layer and layer ~= 0 and not chosen then chosen = true qvk.obj.become_ui(layer) end\n"
               "local n = qvk.obj.get_from_top_by_class_no_error('def_node')\n"
               "local now = 'layer ' .. tostring(chosen == true) .. ' node ' .. tostring(n ~= nil and n ~= 0)\n"
               "if now ~= last_def then last_def = now qvk.print('E2E DEF ' .. now) end\n");
}

}  // namespace

// In edit mode with the parameter list shown, the digit-row key of the
// deformer node (6) puts the interface layer's deformer node in the list:
// the list's area changes and the list refuses nothing.
TEST(ActionKeysEndToEnd, DeformerNodeKeyShowsTheNodeInTheList)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string& display = server.name();
    start_copy run;
    ASSERT_TRUE(run.ok());
    write_deformer_show(run.user());
    const std::string log = run.log();
    child_process program({binary()}, run.start(), log, display);
    ASSERT_TRUE(program.started());
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(program, log, "E2E DEF layer true node true", 60))
        << last_line(read_text(log), "E2E DEF") << "\n" << tail_of(read_text(log), 1500);
    ASSERT_TRUE(edit_mode_on(program, display, log))
        << tail_of(read_text(log));

    // The list on the left, showing what the start put in focus.
    int w = 0, h = 0;
    sleep_ms(500);
    const std::vector<unsigned long> empty = shot(x, w, h);
    ASSERT_TRUE(key_until(display, "Tab", 20, [&] {
        int w2 = 0, h2 = 0;
        const std::vector<unsigned long> now = shot(x, w2, h2);
        return w2 == w && h2 == h && differing(empty, now, w, 0, 0, w / 3, h / 2) > 1000;
    })) << tail_of(read_text(log));
    sleep_ms(1000);
    const std::vector<unsigned long> list = shot(x, w, h);
    const std::vector<unsigned long> list_again = shot(x, w, h);
    const int list_w = static_cast<int>(66 * 6 * 1.2f);
    const int still = differing(list, list_again, w, 0, 0, list_w, h / 2);

    // 6: the deformer node takes the list.
    const size_t refusals = count_of(read_text(log), "obj have no param_header");
    ASSERT_TRUE(key_until(display, "6", 20, [&] {
        int w2 = 0, h2 = 0;
        const std::vector<unsigned long> now = shot(x, w2, h2);
        return w2 == w && h2 == h && differing(list, now, w, 0, 0, list_w, h / 2) > still + 500;
    })) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "obj have no param_header"), refusals) << tail_of(read_text(log));

    double_escape_until_end(program, display, 30);
    EXPECT_FALSE(program.running());
}

// Ctrl+E three times: each press says its switch line in its turn (On.,
// Off., On.), though the third is the first again within the minute, when
// the print layer counts the repeats of other lines.
TEST(ActionKeysEndToEnd, EachEditModeKeySaysItsSwitchLine)
{
    QVK_E2E_OPEN(server, run, {"1280x1024x24"}, false, true);
    const std::string& display = server.name();
    const std::string log = run.log();
    child_process program({binary()}, run.start(), log, display);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(edit_mode_on(program, display, log)) << tail_of(read_text(log));
    const std::string on = "# Switch Edit mode to On.";
    const std::string off = "# Switch Edit mode to Off.";
    ASSERT_TRUE(key_until(display, "ctrl+e", 20, [&] { return count_of(read_text(log), off) >= 1; }))
        << tail_of(read_text(log));
    // The line itself, not a count line that begins with it.
    auto said_on = [&] {
        const std::string text = read_text(log);
        return count_of(text, on) - count_of(text, on + " (repeated");
    };
    EXPECT_TRUE(key_until(display, "ctrl+e", 20, [&] { return said_on() >= 2; })) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_LT(text.find(off), text.rfind(on)) << tail_of(text);
    EXPECT_EQ(count_of(text, "Edit mode to On. (repeated"), 0) << tail_of(text);
    double_escape_until_end(program, display, 30);
    EXPECT_FALSE(program.running());
}

// The real program reads the modifier keys every frame from the same look
// at the pointer that gives the cursor's position. Three global traxs of
// the keyboard kinds (Shift, Alt, Ctrl) drive three rows of the module
// list; a script prints the rows every few frames while xdotool holds each
// key down in turn, then lets it go, and then moves the pointer.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct held {
    int shift = -1, alt = -1, ctrl = -1;
    bool operator==(const held& o) const { return shift == o.shift && alt == o.alt && ctrl == o.ctrl; }
};

// The last line the script printed, or all -1.
held last_reading(const std::string& text)
{
    static const std::regex form("modifiers held (-?\\d) (-?\\d) (-?\\d)");
    held out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), form); it != std::sregex_iterator(); ++it)
        out = {std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])};
    return out;
}

}  // namespace

TEST(ModifiersEndToEnd, EachModifierHeldIsSeenEveryFrameAndLetGo)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n"
                                          "\tmodule_param_prefix_always = OFF TraxGlo01Out ;\n"
                                          "\tmodule_load_only_one_file = OFF TraxGlo02Out ;\n"
                                          "\tmodule_save_only_one_file = OFF TraxGlo03Out ;\n\t}\n");
    const char* kinds[] = {"KEYBOARD_SHIFT", "KEYBOARD_ALT", "KEYBOARD_CTRL"};
    for (int i = 0; i < 3; i++)
        write_text(user + "/default.0" + std::to_string(i + 1) + ".trax",
                   "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = " + std::string(kinds[i]) +
                       " ;\n\tMin = 0 ;\n\tMax = 1 ;\n\t}\n");
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "if e2e.n % 5 == 0 then\n"
                      "  local m = qvk.obj.find_first_by_class_name(\"modules\")\n"
                      "  local function v(name)\n"
                      "    local x = param.get(m, name)\n"
                      "    if x == true or (type(x) == \"number\" and x ~= 0) then return 1 else return 0 end\n"
                      "  end\n"
                      "  qvk.print(string.format(\"modifiers held %d %d %d\", v(\"module_param_prefix_always\"),\n"
                      "    v(\"module_load_only_one_file\"), v(\"module_save_only_one_file\")))\n"
                      "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    const held none{0, 0, 0};
    ASSERT_TRUE(wait_until(quorvel, 120, [&] { return last_reading(read_text(log)) == none; }))
        << tail_of(read_text(log));

    struct key_case {
        const char* key;
        held when_down;
    };
    for (const key_case& c : {key_case{"shift", {1, 0, 0}}, key_case{"alt", {0, 1, 0}}, key_case{"ctrl", {0, 0, 1}}}) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(xdotool(server.name(), {"keydown", c.key}), 0);
        EXPECT_TRUE(wait_until(quorvel, 30, [&] { return last_reading(read_text(log)) == c.when_down; }))
            << tail_of(read_text(log));
        ASSERT_EQ(xdotool(server.name(), {"keyup", c.key}), 0);
        EXPECT_TRUE(wait_until(quorvel, 30, [&] { return last_reading(read_text(log)) == none; }))
            << tail_of(read_text(log));
    }
    // Two held together, and the pointer moved while they are.
    ASSERT_EQ(xdotool(server.name(), {"keydown", "shift", "keydown", "ctrl", "mousemove", "300", "200"}), 0);
    const held both{1, 0, 1};
    EXPECT_TRUE(wait_until(quorvel, 30, [&] { return last_reading(read_text(log)) == both; }))
        << tail_of(read_text(log));
    ASSERT_EQ(xdotool(server.name(), {"keyup", "ctrl", "keyup", "shift"}), 0);
    EXPECT_TRUE(wait_until(quorvel, 30, [&] { return last_reading(read_text(log)) == none; }))
        << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

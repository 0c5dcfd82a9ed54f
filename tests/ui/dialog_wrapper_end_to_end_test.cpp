// The real program's number dialog in its own window, under an Xvfb of its
// own: a script opens the full dialog on the overlay's character zone (start
// value 66, default 32) with "sync to" checked as it opens; a click on its
// "Default" button sets the row to 32 at once, no key typed, and the
// script's hook hears the change. The script prints the row when it changes.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(DialogWrapperEndToEnd, ADefaultClickWithSyncToSetsTheRow)
{
    QVK_E2E_OPEN(server, folder);
    const std::string display = server.name();
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local d = qvk.obj.get_from_top_by_class('dadozidi')\n"
                      "if e2e.n == 3 then\n"
                      "  qvk.dialog_hook = function(id, what, value)\n"
                      "    qvk.print('E2E DIALOG ' .. id .. ' ' .. what .. ' ' .. tostring(value))\n"
                      "    return true\n"
                      "  end\n"
                      "  qvk.edit_dialog(5, param.get_ref(d, 'character_zone'), nil, false, 'zone dialog', true)\n"
                      "end\n"
                      "local zone = param.get(d, 'character_zone')\n"
                      "if zone ~= e2e.zone then\n"
                      "  e2e.zone = zone\n"
                      "  qvk.print('E2E zone ' .. tostring(zone))\n"
                      "end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log,
                          environment_edited(program_environment(display), {"QVK_BOX"}, {"QVK_BOX=shown"}));
    ASSERT_TRUE(program.started());
    std::string id;
    ASSERT_TRUE(wait_until(program, 90, [&] { return !(id = window_titled_id(display, "zone dialog")).empty(); }, 100))
        << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "E2E DIALOG 5 open integer", 30)) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "E2E zone 66"), 1) << tail_of(read_text(log));
    // "Default" is 88 x 22 pixels at (208, 10) of the window; the click is
    // sent again while the row has not moved.
    ASSERT_TRUE(wait_until(program, 30, [&] {
        xdotool(display, {"mousemove", "--window", id, "252", "21", "click", "1"});
        return count_of(read_text(log), "E2E zone 32") > 0;
    }, 1000)) << tail_of(read_text(log));
    EXPECT_GE(count_of(read_text(log), "E2E DIALOG 5 change_value 32"), 1) << tail_of(read_text(log));
    // Ok closes the dialog with the value it shows.
    ASSERT_TRUE(wait_until(program, 30, [&] {
        xdotool(display, {"mousemove", "--window", id, "252", "141", "click", "1"});
        return count_of(read_text(log), "E2E DIALOG 5 close ok") > 0;
    }, 1000)) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "E2E zone"), 2) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(program, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

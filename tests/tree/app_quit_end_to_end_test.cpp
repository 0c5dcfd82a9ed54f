// The application's quit triggers as a script meets them in the real program
// under an Xvfb of its own: with the forced shutdown and reboot on (the
// machine is not powered off: shutdown_allow stays off), a quit asked
// through "quit_no_save_trig" or "quit_no_shutdown_trig" tells the script's
// hook_quit two false flags, and the program ends with status 0. With
// "quit_trig" and "quit_no_save_trig" set in one frame, the confirmation is
// asked first, and its Cancel still ends the program, without a save.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct trigger_case {
    const char* trigger;
};

// The script: at its third run it sets a hook_quit that prints its two
// flags, then the rows `sets` (Lua lines on the application object `app`).
std::string quit_hook_script(const std::string& sets)
{
    return "e2e_n = (e2e_n or 0) + 1\n"
           "if e2e_n == 3 then\n"
           "  qvk.hook_quit = function(shutdown, reboot)\n"
           "    qvk.print('E2E hook_quit ' .. tostring(shutdown) .. ' ' .. tostring(reboot))\n"
           "  end\n"
           "  local app = qvk.obj.get_from_top_by_class('app')\n" +
           sets + "end\n";
}

}  // namespace

TEST(AppQuitEndToEnd, QuitTriggersTellTheScriptHookNeitherShutdownNorReboot)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const trigger_case cases[] = {{"quit_no_save_trig"}, {"quit_no_shutdown_trig"}};
    for (const trigger_case& c : cases) {
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        folder.set_script(quit_hook_script("  param.set(app, 'force_shutdown', 1)\n"
                                           "  param.set(app, 'force_shutdown_reboot', 1)\n"
                                           "  param.set(app, '" + std::string(c.trigger) + "', 1)\n"));
        child_process program({binary()}, folder.start(), folder.log(), server.name());
        ASSERT_TRUE(program.started()) << c.trigger;
        ASSERT_TRUE(program.wait(90)) << c.trigger << "\n" << tail_of(read_text(folder.log()));
        const std::string text = read_text(folder.log());
        EXPECT_EQ(program.exit_code(), 0) << c.trigger << "\n" << tail_of(text);
        EXPECT_EQ(count_of(text, "E2E hook_quit false false"), 1) << c.trigger << "\n" << tail_of(text);
        EXPECT_EQ(count_of(text, "E2E hook_quit true"), 0) << c.trigger << "\n" << tail_of(text);
        EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1)
            << c.trigger << "\n" << tail_of(text);
    }
}

// The confirmation's box is shown on the test's display, takes the input
// focus and is cancelled with Escape: the quit without save set in the same
// frame ends the program.
TEST(AppQuitEndToEnd, ACancelledConfirmationQuitsWithoutSaveThroughTheOtherTrigger)
{
    QVK_E2E_OPEN(server, folder);
    const std::string display = server.name();
    folder.set_script(quit_hook_script("  param.set(app, 'quit_trig', 1)\n"
                                       "  param.set(app, 'quit_no_save_trig', 1)\n"));
    child_process program({binary()}, folder.start(), folder.log(),
                          environment_edited(program_environment(display), {"QVK_BOX"}, {"QVK_BOX=shown"}));
    ASSERT_TRUE(program.started());
    std::string id;
    ASSERT_TRUE(wait_until(program, 90, [&] { return !(id = window_titled_id(display, "Confirmation")).empty(); }, 100))
        << tail_of(read_text(folder.log()));
    EXPECT_EQ(count_of(read_text(folder.log()), "E2E hook_quit"), 0) << "nothing runs before the answer";
    // The box takes the input focus itself: the keys reach it wherever the
    // pointer is.
    std::string focus;
    EXPECT_TRUE(wait_until(program, 30, [&] {
        focus.clear();
        run_x_tool(display, {"xdotool", "getwindowfocus"}, &focus);
        focus = focus.substr(0, focus.find('\n'));
        return focus == id;
    }, 100)) << "the focus is on " << focus << ", the box is " << id;
    ASSERT_TRUE(wait_until(program, 30, [&] {
        xdotool(display, {"mousemove", "0", "0"});
        xdotool(display, {"key", "Escape"});
        return window_titled_id(display, "Confirmation").empty();
    }, 200)) << tail_of(read_text(folder.log()));
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(folder.log()));
    const std::string text = read_text(folder.log());
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E hook_quit false false"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Environment saved"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1) << tail_of(text);
}

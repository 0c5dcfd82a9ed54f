// The film's space key in the real program, pressed with xdotool: in edit
// mode, a film of five steps being shot with its run off, space switches the
// run on and the film's own update then moves its clock one step a frame,
// from the first frame: the five frames come out numbered 000001 to 000005.
// The save dialog (a stand-in for the dialog program that answers a name)
// gives the base name.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(SnapRunKeyEndToEnd, SpaceStartsTheRunOfAFilmBeingShotFromItsFirstFrame)
{
    QVK_E2E_OPEN(server, folder);
    const std::string root = folder.path();
    const std::string films = root + "/films";
    fs::create_directories(films);
    const std::string path = dialog_program_answering(root, films + "/shot");
    write_text(folder.user() + "/default.pref",
               "pref ( Version 0 )\n\t{\n\tedit = ON ;\n\timage_save_format = tga ;\n\t}\n");
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local s = qvk.obj.find_first_by_class_name('snap')\n"
                      "if e2e.n == 3 then\n"
                      "  param.set(s, 'Start', 0) param.set(s, 'Stop', 0.2) param.set(s, 'Step', 0.04)\n"
                      "  param.set(s, 'Preroll', 0)\n"
                      "  param.set(s, 'Run', 0)\n"
                      "  param.set(s, 'Shoot', 1)\n"
                      "elseif e2e.n > 3 then\n"
                      "  local function on(v) return v == true or v == 1 end\n"
                      "  local now = (on(param.get(s, 'Shoot')) and 'shooting' or 'idle') ..\n"
                      "    ' run ' .. (on(param.get(s, 'Run')) and 1 or 0)\n"
                      "  if now ~= e2e.last then\n"
                      "    e2e.last = now\n"
                      "    qvk.print('E2E film ' .. now)\n"
                      "  end\n"
                      "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log,
                          environment_edited(program_environment(server.name()), {"PATH"}, {path}));
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 120)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E film shooting run 0", 60)) << tail_of(read_text(log));
    // The keys go to the window under the pointer; the key is sent again
    // only when it went unanswered for a while.
    ASSERT_TRUE(key_until(server.name(), "space", 60, [&] {
        return count_of(read_text(log), "E2E film shooting run 1") > 0;
    }, nullptr, 10)) << tail_of(read_text(log));
    const std::string fifth = films + "/shot000005.tga";
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return fs::exists(fifth); })) << tail_of(read_text(log));
    for (const char* frame : {"000001", "000002", "000003", "000004"})
        EXPECT_TRUE(fs::exists(films + "/shot" + frame + ".tga")) << frame << "\n" << tail_of(read_text(log));
    EXPECT_FALSE(fs::exists(films + "/shot000000.tga"));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

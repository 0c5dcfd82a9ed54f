// The real program under its own X server: the film object a script finds
// shows its panoramic width at its start value of one column and takes any
// width a script sets in the row's range, a negative one included.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(SnapEndToEnd, ThePanoramicWidthStartsAtOneColumn)
{
    QVK_E2E_OPEN(server, folder);
    const std::string quit = folder.path() + "/quit.now";
    folder.set_script("e2e_frame = (e2e_frame or 0) + 1\n"
                      "local s = qvk.obj.find_first_by_class_name(\"snap\")\n"
                      "if e2e_frame == 5 then\n"
                      "  local start = param.get(s, \"pano_size_x\")\n"
                      "  param.set(s, \"pano_size_x\", -5)\n"
                      "  qvk.print(\"E2E pano \" .. tostring(start) .. \" \" .. "
                      "tostring(param.get(s, \"pano_size_x\")))\n"
                      "end\n"
                      "local q = io.open(\"" + quit + "\", \"r\")\n"
                      "if q then q:close() qvk.os.exit(false, false) end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E pano", 120)) << tail_of(read_text(log));
    write_text(quit, "now\n");
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    const size_t at = text.find("E2E pano");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at, text.find('\n', at) - at), "E2E pano 1 -5") << tail_of(text);
}

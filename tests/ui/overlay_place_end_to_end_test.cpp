// The real program's overlay names its steps for the messages printed in
// them: a script's hooks that draw the overlay's info and focus areas leave
// a GL error (a program name GL never gave) and read it back at once; each
// report names the area's own step, and the rest of the overlay keeps its
// own name. Run under an Xvfb of its own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The log's lines that report a GL error, for the failure message.
std::string gl_error_lines(const std::string& log)
{
    std::string out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("GL Error") != std::string::npos)
            out += line + "\n";
    return out;
}

}  // namespace

TEST(OverlayPlaceEndToEnd, TheInfoAndFocusAreasNameTheirStepsInGlErrors)
{
    QVK_E2E_OPEN(server, folder);
    // Both areas drawn by their hooks, the default rows leave them on.
    write_text(folder.user() + "/default.dadozidi",
               "dadozidi ( Version 0 )\n\t{\n\tDraw_Focus = ON ;\n\tdraw_focus_lua = ON ;\n\tDraw_Info = ON ;\n"
               "\tdraw_info_lua = ON ;\n\t}\n");
    folder.set_script("qvk.dadozidi.hook_draw_info = function(w, h)\n"
                      "  gol.use_program(987654)\n"
                      "  gol.get_error('E2E info hook')\n"
                      "end\n"
                      "qvk.dadozidi.hook_draw_focus = function(w, h)\n"
                      "  gol.use_program(987653)\n"
                      "  gol.get_error('E2E focus hook')\n"
                      "end\n"
                      "frames = (frames or 0) + 1\n"
                      "if frames == 30 then qvk.os.quit(false, false, false, false) end\n");
    child_process quorvel({binary()}, folder.start(), folder.log(), server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                               << tail_of(read_text(folder.log()));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());

    struct place_case {
        const char* hook;   // what the hook hands get_error
        const char* place;  // the step the report must name
    };
    const place_case cases[] = {
        {"E2E info hook", "dadozidi render info"},
        {"E2E focus hook", "dadozidi render focus"},
    };
    for (const place_case& c : cases) {
        const std::string line = std::string("GL Error in ") + c.place + " : " + c.hook + " : ";
        EXPECT_GT(count_of(log, line), 0) << line << "\n" << gl_error_lines(log) << tail_of(log);
        const std::string whole = std::string("GL Error in dadozidi render : ") + c.hook + " : ";
        EXPECT_EQ(count_of(log, whole), 0) << whole << "\n" << gl_error_lines(log);
    }
}

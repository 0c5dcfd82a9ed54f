// A user's script whose one line raises three different errors, frame
// after frame, and three different "/qvk/lua" OSC texts that fail (every
// OSC text is one chunk of one line): each error is said once in full, and
// its count lines begin with its own message. Then one line whose message
// changes every frame: a few of its messages said, the rest counted.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The main script: OSC texts to its own port (link 0 sends there) in the
// first frames, then line 5 fails every frame with one of three messages.
const char* const THREE_ERRORS_SCRIPT =
    "e2e = e2e or { n = 0 }\n"
    "e2e.n = e2e.n + 1\n"
    "if e2e.n == 240 then qvk.print(\"E2E errors done\") qvk.os.quit(false, false, false, false) end\n"
    "if e2e.n >= 2 and e2e.n <= 60 then for k = 1, 3 do qvk.net.osc_send_no_bundle(0, \"/qvk/lua\", "
    "\"error('osc probe \" .. k .. \"')\") end end\n"
    "if e2e.n >= 5 and e2e.n <= 200 then error(\"probe message number \" .. (5 + (e2e.n - 5) % 3)) end\n";

}  // namespace

TEST(ErrorMessagesEndToEnd, ThreeDifferentErrorsOfOneLineAndOfTheOscTextAreEachSaidOnceThenCounted)
{
    QVK_E2E_OPEN(server, folder);
    write_text(folder.start() + "/QVKKernel/Dev/QVKUser/net/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    folder.set_script(THREE_ERRORS_SCRIPT);
    child_process program({binary()}, folder.start(), folder.log(), server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(wait_until(program, 180, [&] { return !program.running(); })) << tail_of(read_text(folder.log()));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(folder.log());
    ASSERT_EQ(count_of(text, "E2E errors done"), 1) << tail_of(text);
    for (const char* number : {"5", "6", "7"}) {
        const std::string message = std::string("probe message number ") + number;
        SCOPED_TRACE(message);
        EXPECT_EQ(lines_said_in_full(text, message), 1) << tail_of(text);
        // Its count lines begin (after the report's prefix) with its own
        // message and script line.
        const std::regex counted("\n# LUA [ |-] [^\n]*e2e\\.lua\"?:5: " + message +
                                 " : ERROR [^\n]*\\(repeated [0-9]+ times\\)\n");
        EXPECT_TRUE(std::regex_search(text, counted)) << tail_of(text);
    }
    for (const char* k : {"1", "2", "3"}) {
        const std::string message = std::string("osc probe ") + k;
        SCOPED_TRACE(message);
        EXPECT_EQ(lines_said_in_full(text, message), 1) << tail_of(text);
        const std::regex counted("\n# LUA [ |-] [^\n]*:1: " + message + " : [^\n]*\\(repeated [0-9]+ times\\)\n");
        EXPECT_TRUE(std::regex_search(text, counted)) << tail_of(text);
    }
    // No count line names a message that was never repeated.
    EXPECT_EQ(count_of(text, "other messages"), 0) << tail_of(text);
}

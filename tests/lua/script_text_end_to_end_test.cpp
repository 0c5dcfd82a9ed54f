// The real program reports errors whose text is long, huge or accented, from
// each place a script runs: the main script, a group's script, a hook and
// OSC "/qvk/lua" datagrams from a peer on loopback. Each message is printed
// whole (a line past the print layer's room goes to standard output, which
// the log holds, its line reading the notice), the accented letters kept,
// and the program goes on to end by itself with status 0. A trax computed
// by Lua under a read-strict global table (or a read-strict qvk) fails its
// call with the report's lines instead of ending the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The error calls, in the order they run, each on its own line (each its
// own error site).
const std::vector<std::string> ERRORS = {
    "error(string.rep('A', 20000))",
    "error(string.rep('C', 20000) .. '\\n' .. string.rep('B', 3000000))",
    "error('caf\\195\\169 cr\\195\\168me')",
};

const char* const ALIVE = "qvk.print('E2E alive') qvk.os.exit(false, false)";

// A chunk run every frame: one error a frame, then the end.
std::string chunk_every_frame()
{
    std::string lua = "local n = (rawget(_G, 'e2e_frames') or 0) + 1\nrawset(_G, 'e2e_frames', n)\n";
    for (size_t k = 0; k < ERRORS.size(); k++)
        lua += "if n == " + std::to_string(k + 1) + " then " + ERRORS[k] + " end\n";
    lua += "if n == " + std::to_string(ERRORS.size() + 1) + " then " + ALIVE + " end\n";
    return lua;
}

// What the log must hold once every message was reported.
void expect_whole_messages(const std::string& log)
{
    const std::string a(20000, 'A');
    const std::string c(20000, 'C');
    const std::string b(3000000, 'B');
    EXPECT_NE(log.find(a), std::string::npos) << "the 20,000-byte message is not whole";
    EXPECT_EQ(log.find(a + "A"), std::string::npos) << "more than the message";
    EXPECT_NE(log.find(c), std::string::npos) << "the huge message's first line is not whole";
    EXPECT_NE(log.find(b), std::string::npos) << "the huge message's 3,000,000-byte line is not whole";
    EXPECT_EQ(log.find(b + "B"), std::string::npos) << "more than the message";
    EXPECT_GE(count_of(log, "string too long : printed to stdout only"), 3) << tail_of(log);
    EXPECT_NE(log.find("caf\xc3\xa9 cr\xc3\xa8me"), std::string::npos) << tail_of(log);
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << tail_of(log);
    EXPECT_EQ(log.find("runtime error:"), std::string::npos) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E alive"), 1) << tail_of(log);
}

enum class route { main_script, group_script, hook };

struct route_case {
    const char* name;
    route where;
};

class ScriptTextEndToEnd : public ::testing::TestWithParam<route_case> {};

TEST_P(ScriptTextEndToEnd, LongHugeAndAccentedErrorsArePrintedWholeAndTheProgramGoesOn)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    switch (GetParam().where) {
    case route::main_script:
        folder.set_script(chunk_every_frame());
        break;
    case route::group_script:
        write_text(user + "/grp.lua", chunk_every_frame());
        write_script_draw_show(user, "OFF", "grp.lua");
        break;
    case route::hook: {
        // The main loop's hook once, then the save's two hooks, asked by
        // the script's own save.
        const char* hooks[] = {"hook_main_loop_begin", "hook_env_save_before", "hook_env_save_after"};
        std::string lua = "if not rawget(_G, 'e2e_frames') then\n  e2e_frames = 0\n";
        for (size_t k = 0; k < ERRORS.size(); k++)
            lua += std::string("  qvk.") + hooks[k] + " = function() " + ERRORS[k] + " end\n";
        lua += "end\ne2e_frames = e2e_frames + 1\nif e2e_frames == 5 then qvk.save() end\n"
               "if e2e_frames == 8 then " +
               std::string(ALIVE) + " end\n";
        folder.set_script(lua);
        break;
    }
    }
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 120 * machine_load_factor()), 0)
        << tail_of(read_text(folder.log()));
    expect_whole_messages(read_text(folder.log()));
}

INSTANTIATE_TEST_SUITE_P(Routes, ScriptTextEndToEnd,
                         ::testing::Values(route_case{"MainScript", route::main_script},
                                           route_case{"GroupScript", route::group_script},
                                           route_case{"Hook", route::hook}),
                         [](const ::testing::TestParamInfo<route_case>& info) { return info.param.name; });

TEST(ScriptTextOscEndToEnd, LongHugeAndAccentedErrorsOfDatagramsArePrintedWhole)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    const std::string net = start + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\t"
                                  "host_id = 3 ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                             std::to_string(port) + " ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "UDP socket created on port " + std::to_string(port), 60)) << read_text(log);
    const auto send = [&](const std::string& lua) {
        const std::vector<std::string> args = {"/usr/bin/oscsend", "127.0.0.1", std::to_string(port), "/qvk/lua", "s",
                                               lua};
        return run_x_tool(server.name(), args) == 0;
    };
    // Each datagram again until its report is in the log (one sent before
    // the first frame may be dropped); each error on a line of its own, so
    // that each is its own error site (the same site failing again within
    // seconds is counted, not printed).
    const std::vector<std::string> reported = {std::string(20000, 'A'), std::string(3000000, 'B'),
                                               "caf\xc3\xa9 cr\xc3\xa8me"};
    for (size_t k = 0; k < ERRORS.size(); k++) {
        const bool seen = wait_until(
            quorvel, 60 * machine_load_factor(),
            [&] {
                return send(std::string(k, '\n') + ERRORS[k]) && read_text(log).find(reported[k]) != std::string::npos;
            },
            500);
        ASSERT_TRUE(seen) << ERRORS[k] << "\n" << tail_of(read_text(log));
    }
    wait_until(quorvel, 30 * machine_load_factor(), [&] { return !send(ALIVE) || !quorvel.running(); }, 500);
    ASSERT_TRUE(quorvel.wait(30 * machine_load_factor())) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    expect_whole_messages(read_text(log));
}

// A trax whose value the global function f computes, driving a row of the
// module list; the main script makes the globals read-strict first.
struct strict_case {
    const char* name;
    const char* strict;        // run once, at the first frame
    const char* error_words;   // in the report of the failed call
};

class TraxStrictEndToEnd : public ::testing::TestWithParam<strict_case> {};

TEST_P(TraxStrictEndToEnd, AFailingLookupFailsTheCallWithItsReport)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.01.trax",
               "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = LUA ;\n\tName = \"f\" ;\n\t}\n");
    folder.set_script(std::string("local n = (rawget(_G, 'e2e_frames') or 0) + 1\nrawset(_G, 'e2e_frames', n)\n"
                                  "if n == 1 then\n") +
                      GetParam().strict +
                      "\nend\n"
                      "if n == 30 then qvk.print('E2E alive') qvk.os.exit(false, false) end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90 * machine_load_factor()), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_NE(log.find("trying f"), std::string::npos) << tail_of(log);
    EXPECT_NE(log.find(GetParam().error_words), std::string::npos) << tail_of(log);
    EXPECT_EQ(log.find("PANIC"), std::string::npos) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E alive"), 1) << tail_of(log);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, TraxStrictEndToEnd,
    ::testing::Values(
        strict_case{"GlobalFunction",
                    "setmetatable(_G, {__index = function(_, k) error('strict: no global ' .. tostring(k), 2) end})",
                    "strict: no global f"},
        strict_case{"TinTable",
                    "function f() return 1 end\nqvk.tin = nil\n"
                    "setmetatable(qvk, {__index = function(_, k) error('strict: no field qvk.' .. tostring(k), 2) end})",
                    "strict: no field qvk.tin"}),
    [](const ::testing::TestParamInfo<strict_case>& info) { return info.param.name; });

}  // namespace

// The real program downloads from a loopback HTTP server through a user
// script: a download whose file cannot be created, and one whose file cannot
// be written whole, keep the server's status and say why in one line and in
// the result the script polls; a download into the user folder writes its
// file and carries no such word.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/http_echo_server.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(LuaNetRequestsEndToEnd, ADownloadThatCannotWriteItsFileSaysSo)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    echo_server http;
    ASSERT_GT(http.port(), 0);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string got = folder.user() + "/got.json";
    // Each download polled until its result comes; then the program ends.
    folder.set_script("local requests = qvk.net.requests\n"
                      "if not IDS then\n"
                      "  IDS = {}\n"
                      "  for _, to in ipairs({'/nonexistent/dir/x.json', '/dev/full', '" + got + "'}) do\n"
                      "    IDS[requests.download('" + http.url("/file") + "', to)] = to\n"
                      "  end\n"
                      "  LEFT = 3\n"
                      "end\n"
                      "for id, to in pairs(IDS) do\n"
                      "  local r = requests.get_request_result_if_done(id)\n"
                      "  if r then\n"
                      "    qvk.print('E2E ' .. to .. ' status ' .. r.status_code .. ' file_error ' .. "
                      "tostring(r.file_error))\n"
                      "    IDS[id] = nil\n"
                      "    LEFT = LEFT - 1\n"
                      "  end\n"
                      "end\n"
                      "if LEFT == 0 then LEFT = -1 qvk.os.exit(false, false) end\n");
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 60), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    const struct {
        const char* file;
        const char* reason;
    } failures[] = {
        {"/nonexistent/dir/x.json", "can't be created: No such file or directory"},
        {"/dev/full", "can't be written whole: No space left on device"},
    };
    for (const auto& f : failures) {
        const std::string error = std::string("the download's file ") + f.file + " " + f.reason;
        EXPECT_EQ(lines_with(log, std::string("E2E ") + f.file + " status 200 file_error " + error), 1)
            << f.file << "\n" << tail_of(log);
        EXPECT_EQ(lines_with(log, "qvklua::n_net_requests::download() " + error), 1) << f.file << "\n" << tail_of(log);
    }
    EXPECT_EQ(lines_with(log, "E2E " + got + " status 200 file_error nil"), 1) << tail_of(log);
    EXPECT_EQ(lines_with(log, "qvklua::n_net_requests::download() "), 2) << tail_of(log);
    EXPECT_EQ(read_text(got).rfind("GET /file", 0), 0u) << read_text(got);
}

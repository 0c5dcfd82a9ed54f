// "CTRL" and "DGRI" texts that the word reader ends before their last line,
// sent to the running program over loopback, each from a socket (a sender)
// of its own: a carriage return before a line feed, blanks after a line's
// last word, a value in double quotes first, an empty line. The reader
// keeps its way; the program says once per sender how many bytes it left
// unread and why. Texts that lose nothing (the guide's datagram, a last
// line ended by a carriage return and a line feed) say nothing: their
// sender's next lossy text is still told. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "net/sock.h"

using namespace qvk_e2e;

namespace {

struct unread_row {
    const char* what;
    std::string text;  // the datagram, its zero byte included
    const char* line;  // what the program says
};

std::string datagram(const char* text)
{
    return std::string(text, std::strlen(text) + 1);
}

const unread_row unread_rows[] = {
    {"a DGRI text with CR LF", datagram("DGRI1 0 1 2.5\r\n1 0 2 3.5"),
     "NET(0) BLK DGRI text ended after a carriage return before a line feed: 10 bytes left unread\n"},
    {"a DGRI text with blanks after a line's last word", datagram("DGRI1 0 1 2.5  \n1 0 2 3.5"),
     "NET(0) BLK DGRI text ended after blanks after a line's last word: 10 bytes left unread\n"},
    {"a DGRI text with a quoted value first", datagram("DGRI1 0 1 \"a b\"\n1 0 2 3.5"),
     "NET(0) BLK DGRI text ended after a value in double quotes: 10 bytes left unread\n"},
    {"a DGRI text with an empty line", datagram("DGRI1 0 1 2.5\n\n1 0 2 3.5"),
     "NET(0) BLK DGRI text ended after an empty line: 10 bytes left unread\n"},
    {"a CTRL text with CR LF", datagram("CTRL1 2 0.5\r\n1 3 0.5"),
     "NET(0) BLK CTRL text ended after a carriage return before a line feed: 8 bytes left unread\n"},
};

// Sent by one sender before a lossy text of its own: nothing is lost.
const std::string quiet_texts[] = {
    datagram("DGRI1 0 1 2.5\n1 push\n1 3 0 7\n1 3 1 \"two words\""),
    datagram("DGRI1 0 1 2.5\r\n"),
    datagram("CTRL1 2 0.5\r\n"),
};
const std::string told_after_quiet = datagram("DGRI1 0 1 2.5\r\n1 0 2 3.25");
const char* const told_after_quiet_line =
    "NET(0) BLK DGRI text ended after a carriage return before a line feed: 11 bytes left unread\n";

UINT32 loopback()
{
    const unsigned char lo[4] = {127, 0, 0, 1};
    UINT32 ip;
    std::memcpy(&ip, lo, 4);
    return ip;
}

}  // namespace

TEST(TextUnreadEndToEnd, ATextEndedWithWordsLeftSaysSoOncePerSender)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run;
    ASSERT_TRUE(run.ok());
    run.set_script("if not ready then\n"
                   "  local ok, grid = pcall(function() return qvk.obj.get_branchs_by_class("
                   "qvk.obj.get_by_name(\"NODE_DATAGRID\"), \"bdd_datagrid\")[1] end)\n"
                   "  if ok and grid then qvk.print(\"E2E grid ready\") ready = true end\n"
                   "end\n");
    child_process program({binary()}, run.start(), run.log(), server.name());
    ASSERT_TRUE(program.started());
    std::string text;
    ASSERT_TRUE(wait_until(program, 60, [&] {
        text = read_text(run.log());
        return udp_port_in_log(text) != 0 && text.find("E2E grid ready") != std::string::npos &&
               text.find("THREAD Net receive_broadcast started") != std::string::npos;
    })) << tail_of(text);
    const UINT16 port = (UINT16)udp_port_in_log(text);

    // Each lossy text from a sender of its own, sent again until it is told
    // (a datagram may come before the link reads on a loaded machine); the
    // first sender then sends every other lossy text too.
    std::vector<std::unique_ptr<c_sock>> senders;
    for (const unread_row& row : unread_rows) {
        SCOPED_TRACE(row.what);
        senders.push_back(std::make_unique<c_sock>());
        c_sock& sender = *senders.back();
        ASSERT_EQ(sender.open_broadcast(0, port, 1), 0);
        bool told = false;
        for (int attempt = 0; attempt < 10 && !told; attempt++) {
            sender.sendto(loopback(), row.text.data(), (INT32)row.text.size());
            told = log_shows(program, run.log(), row.line, 3);
        }
        EXPECT_TRUE(told) << tail_of(read_text(run.log()));
    }
    for (const unread_row& row : unread_rows)
        senders.front()->sendto(loopback(), row.text.data(), (INT32)row.text.size());

    // The texts that lose nothing, then a lossy one, from one more sender:
    // the lossy one is told, so none before it was.
    c_sock quiet;
    ASSERT_EQ(quiet.open_broadcast(0, port, 1), 0);
    bool told = false;
    for (int attempt = 0; attempt < 10 && !told; attempt++) {
        for (const std::string& t : quiet_texts)
            quiet.sendto(loopback(), t.data(), (INT32)t.size());
        quiet.sendto(loopback(), told_after_quiet.data(), (INT32)told_after_quiet.size());
        told = log_shows(program, run.log(), told_after_quiet_line, 3);
    }
    EXPECT_TRUE(told) << tail_of(read_text(run.log()));

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);
    text = read_text(run.log());
    // Once per sender: the first sender's further lossy texts are counted,
    // not told again.
    for (const unread_row& row : unread_rows)
        EXPECT_EQ(count_of(text, row.line), 1) << row.what << "\n" << tail_of(text);
    EXPECT_EQ(count_of(text, told_after_quiet_line), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "text ended after"), (int)std::size(unread_rows) + 1 + count_of(text, "unread (repeated"))
        << tail_of(text);
}

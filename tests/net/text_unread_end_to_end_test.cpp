// "CTRL" and "DGRI" texts sent to the running program over loopback.
// Those that the word reader ends before their last line, each from an
// address (a sender) of its own, 127.0.0.2 and on: blanks after a line's
// last word, a value in double quotes first, an empty line. The reader
// keeps its way; the program says once per sender how many bytes it left
// unread and why. Texts that lose nothing (the guide's datagram, lines
// ended by a carriage return and a line feed) say nothing: their sender's
// next lossy text is still told. Texts whose lines end with a carriage
// return and a line feed are read whole: a user script shows every
// controller and cell they set. Each under an Xvfb of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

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
    {"a DGRI text with blanks after a line's last word", datagram("DGRI1 0 1 2.5  \n1 0 2 3.5"),
     "NET(0) BLK DGRI text ended after blanks after a line's last word: 10 bytes left unread\n"},
    {"a DGRI text with a quoted value first", datagram("DGRI1 0 1 \"a b\"\n1 0 2 3.5"),
     "NET(0) BLK DGRI text ended after a value in double quotes: 10 bytes left unread\n"},
    {"a DGRI text with an empty line", datagram("DGRI1 0 1 2.5\n\n1 0 2 3.5"),
     "NET(0) BLK DGRI text ended after an empty line: 10 bytes left unread\n"},
    {"a CTRL text with an empty line", datagram("CTRL1 2 0.5\r\n\r\n1 3 0.5"),
     "NET(0) BLK CTRL text ended after an empty line: 8 bytes left unread\n"},
};

// Sent by one sender before a lossy text of its own: nothing is lost.
const std::string quiet_texts[] = {
    datagram("DGRI1 0 1 2.5\n1 push\n1 3 0 7\n1 3 1 \"two words\""),
    datagram("DGRI1 0 1 2.5\r\n"),
    datagram("DGRI1 0 1 2.5\r\n1 0 2 3.5\r\n1 0 3 \"a b\r\n"),
    datagram("CTRL1 2 0.5\r\n1 3 0.25\r\n"),
};
const std::string told_after_quiet = datagram("DGRI1 0 1 2.5 \n1 0 2 3.25");
const char* const told_after_quiet_line =
    "NET(0) BLK DGRI text ended after blanks after a line's last word: 11 bytes left unread\n";

// A UDP socket bound to a loopback address of its own, sending to the
// program's port on 127.0.0.1.
class loopback_sender {
public:
    loopback_sender(int last_byte, int port)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7f000000u | (unsigned)last_byte);
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            close(fd_);
            fd_ = -1;
        }
        to_.sin_family = AF_INET;
        to_.sin_port = htons((uint16_t)port);
        to_.sin_addr.s_addr = htonl(0x7f000001u);
    }
    ~loopback_sender()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    loopback_sender(const loopback_sender&) = delete;
    loopback_sender& operator=(const loopback_sender&) = delete;
    bool ok() const { return fd_ >= 0; }
    void send(const std::string& datagram)
    {
        sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    }

private:
    int fd_ = -1;
    sockaddr_in to_{};
};

}  // namespace

TEST(TextUnreadEndToEnd, ATextEndedWithWordsLeftSaysSoOncePerSender)
{
    QVK_E2E_OPEN(server, run);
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
    const int port = udp_port_in_log(text);

    // Each lossy text from a sender of its own, sent again until it is told
    // (a datagram may come before the link reads on a loaded machine); the
    // first sender then sends every other lossy text too.
    std::vector<std::unique_ptr<loopback_sender>> senders;
    for (const unread_row& row : unread_rows) {
        SCOPED_TRACE(row.what);
        senders.push_back(std::make_unique<loopback_sender>(2 + (int)senders.size(), port));
        loopback_sender& sender = *senders.back();
        ASSERT_TRUE(sender.ok());
        bool told = false;
        for (int attempt = 0; attempt < 10 && !told; attempt++) {
            sender.send(row.text);
            told = log_shows(program, run.log(), row.line, 3);
        }
        EXPECT_TRUE(told) << tail_of(read_text(run.log()));
    }
    for (const unread_row& row : unread_rows)
        senders.front()->send(row.text);

    // The texts that lose nothing, then a lossy one, from one more sender:
    // the lossy one is told, so none before it was.
    loopback_sender quiet(20, port);
    ASSERT_TRUE(quiet.ok());
    bool told = false;
    for (int attempt = 0; attempt < 10 && !told; attempt++) {
        for (const std::string& t : quiet_texts)
            quiet.send(t);
        quiet.send(told_after_quiet);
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

// A CTRL text and a DGRI text whose lines end with a carriage return and a
// line feed: every line takes effect, which the user script shows by
// printing the three controllers and the three cells whenever they change.
TEST(TextUnreadEndToEnd, LinesEndedByCarriageReturnAndLineFeedAllTakeEffect)
{
    QVK_E2E_OPEN(server, run);
    run.set_script("if not grid then\n"
                   "  local ok, g = pcall(function() return qvk.obj.get_branchs_by_class("
                   "qvk.obj.get_by_name(\"NODE_DATAGRID\"), \"bdd_datagrid\")[1] end)\n"
                   "  if ok and g then qvk.print(\"E2E grid ready\") grid = g end\n"
                   "else\n"
                   "  local ok, t = pcall(function() return string.format(\"%g %g %g | %g %g %s\",\n"
                   "    qvk.midi.get_control(1, 2), qvk.midi.get_control(1, 3), qvk.midi.get_control(1, 4),\n"
                   "    qvk.obj_get_real(grid, 2, 3), qvk.obj_get_real(grid, 3, 3), qvk.obj_get_str(grid, 2, 4)) end)\n"
                   "  if ok and t ~= shown then qvk.print(\"E2E values \" .. t) shown = t end\n"
                   "end\n");
    child_process program({binary()}, run.start(), run.log(), server.name());
    ASSERT_TRUE(program.started());
    std::string text;
    ASSERT_TRUE(wait_until(program, 60, [&] {
        text = read_text(run.log());
        return udp_port_in_log(text) != 0 && text.find("E2E grid ready") != std::string::npos &&
               text.find("THREAD Net receive_broadcast started") != std::string::npos;
    })) << tail_of(text);
    loopback_sender sender(2, udp_port_in_log(text));
    ASSERT_TRUE(sender.ok());
    const std::string ctrl = datagram("CTRL1 2 0.5\r\n1 3 0.25\r\n1 4 0.75");
    const std::string dgri = datagram("DGRI1 2 1 2.5\r\n1 2 2 3.5\r\n1 3 1 \"two words\"");
    const char* const shown = "E2E values 0.5 0.25 0.75 | 2.5 3.5 two words\n";
    // Sent again until shown: a datagram may come before the link reads on
    // a loaded machine.
    bool set = false;
    for (int attempt = 0; attempt < 10 && !set; attempt++) {
        sender.send(ctrl);
        sender.send(dgri);
        set = log_shows(program, run.log(), shown, 3);
    }
    EXPECT_TRUE(set) << tail_of(read_text(run.log()));

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);
    text = read_text(run.log());
    EXPECT_EQ(count_of(text, "text ended after"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "BLK Error parsing"), 0) << tail_of(text);
}

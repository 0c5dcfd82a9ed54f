// "CTRL" and "DGRI" texts sent to the running program over loopback.
// Those that the word reader ends before their last line (blanks after a
// line's last word, a value in double quotes first, an empty line) keep
// the lines before and drop the rest quietly. Texts whose lines end with a
// carriage return and a line feed are read whole. A user script shows
// every controller and cell they set. Each under an Xvfb of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

std::string datagram(const char* text)
{
    return std::string(text, std::strlen(text) + 1);
}

// Until the grid is found, then whenever a value changes: "E2E values"
// and the controllers (1, 2) and (1, 3), then the cells (row 2, col 1),
// (2, 2), (3, 1) as text, (3, 2), (4, 1) and (4, 2).
const char* const values_script =
    "if not grid then\n"
    "  local ok, g = pcall(function() return qvk.obj.get_branchs_by_class("
    "qvk.obj.get_by_name(\"NODE_DATAGRID\"), \"bdd_datagrid\")[1] end)\n"
    "  if ok and g then qvk.print(\"E2E grid ready\") grid = g end\n"
    "else\n"
    "  local ok, t = pcall(function() return string.format(\"%g %g | %g %g %s %g %g %g\",\n"
    "    qvk.midi.get_control(1, 2), qvk.midi.get_control(1, 3),\n"
    "    qvk.obj_get_real(grid, 2, 3), qvk.obj_get_real(grid, 3, 3), qvk.obj_get_str(grid, 2, 4),\n"
    "    qvk.obj_get_real(grid, 3, 4), qvk.obj_get_real(grid, 2, 5), qvk.obj_get_real(grid, 3, 5)) end)\n"
    "  if ok and t ~= shown then qvk.print(\"E2E values \" .. t) shown = t end\n"
    "end\n";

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

// Every controller and cell set to a first value, then texts that the
// reader ends before their last line: the lines before take effect, the
// line after each stop does not, and nothing is said of the words left.
TEST(TextUnreadEndToEnd, ATextEndedWithWordsLeftEndsQuietly)
{
    QVK_E2E_OPEN(server, run);
    run.set_script(values_script);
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

    // Sent again until shown: a datagram may come before the link reads on
    // a loaded machine.
    auto send_until_shown = [&](const std::vector<std::string>& texts, const char* shown) {
        bool set = false;
        for (int attempt = 0; attempt < 10 && !set; attempt++) {
            for (const std::string& t : texts)
                sender.send(t);
            set = log_shows(program, run.log(), shown, 3);
        }
        return set;
    };
    const std::vector<std::string> first = {
        datagram("CTRL1 2 0.125\n1 3 0.125"),
        datagram("DGRI1 2 1 -1\n1 2 2 -1\n1 3 2 -1\n1 4 1 -1\n1 4 2 -1\n1 3 1 \"x\""),
    };
    EXPECT_TRUE(send_until_shown(first, "E2E values 0.125 0.125 | -1 -1 x -1 -1 -1\n"))
        << tail_of(read_text(run.log()));
    const std::vector<std::string> lossy = {
        datagram("DGRI1 2 1 2.5  \n1 2 2 3.5"),
        datagram("DGRI1 3 1 \"a b\"\n1 3 2 4.5"),
        datagram("DGRI1 4 1 5.5\n\n1 4 2 6.5"),
        datagram("CTRL1 2 0.5\r\n\r\n1 3 0.25"),
    };
    EXPECT_TRUE(send_until_shown(lossy, "E2E values 0.5 0.125 | 2.5 -1 a b -1 5.5 -1\n"))
        << tail_of(read_text(run.log()));

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);
    text = read_text(run.log());
    EXPECT_EQ(count_of(text, "BLK CTRL"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "BLK DGRI"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "BLK Error parsing"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "BLK parsing"), 0) << tail_of(text);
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

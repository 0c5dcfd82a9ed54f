// The curve set module's hand edits go to the network peer as text
// commands through the hub the program plugs (net_object_links_plug), and
// the commands it receives are applied without being sent again.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "bdd/curve/curve_modules.h"
#include "net/net.h"
#include "net/net_link.h"
#include "net/obj_command.h"
#include "object/command.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "common/net_link_sender.h"

namespace {

// A UDP socket on 127.0.0.1 with a port of the system's choosing.
class peer_socket {
public:
    peer_socket()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~peer_socket() { close(fd); }
    peer_socket(const peer_socket&) = delete;
    peer_socket& operator=(const peer_socket&) = delete;
    // The text of the next command block; empty when none comes in the wait.
    std::string next(int wait_ms = 1000)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0)
            return {};
        std::vector<char> data(70000);
        const ssize_t n = recv(fd, data.data(), data.size(), 0);
        if (n <= 32)
            return {};
        return std::string(data.data() + 32);
    }
    int fd;
    uint16_t port;
};

class CurveCommands : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved = obj_net_service;
        net_object_links_plug();
    }
    void TearDown() override
    {
        obj_net_service = saved;
        object_model_test::TearDown();
    }
    obj_net_services saved;
};

}  // namespace

TEST_F(CurveCommands, EditsAreSentAndReceivedOnesAreNot)
{
    peer_socket peer;
    auto hub = std::make_unique<c_net>();
    hub->running = true;
    hub->remote = true;
    hub->remote_link = 2;
    ASSERT_TRUE(qvk_test::link_sends_to(hub->link_create(2), peer.port));

    auto* m = c_obj_ui::obj_new<c_bdd_curve_3d>(c_root::root->_node_global);
    m->_name.set("show/curves.bdd_curve_3d");
    m->_filename.set("curves.bdd_curve_3d");
    const FLOAT32 p0[3] = {1, 2, 2.7f}, p1[3] = {5, 5, 5};
    m->set_cur_curve(2);
    m->dataset_id = 2;
    m->push_control_point_back(2, p0);
    m->push_control_point_back(2, p1);
    // The first selection on a new curve is always sent.
    m->set_point_control_cur(0, true);
    EXPECT_EQ(peer.next(),
              "obj_find( \"show/curves.bdd_curve_3d\" )->do_command( \"set_point_control_cur( 0 )\" );");
    // A wheel turn on Z moves point 0 of curve 2 to (1, 2, 3).
    m->constraint = 6;
    ASSERT_TRUE(m->ui_mouse_wheel(3));
    EXPECT_EQ(peer.next(), "obj_find( \"show/curves.bdd_curve_3d\" )->do_command( \"set_control_point( 2, 0, "
                           "1.000000, 2.000000, 3.000000 )\" );");
    // What the peer sends back is applied and not sent again.
    EXPECT_TRUE(m->do_command("\"set_point_control_cur( 7 )"));
    EXPECT_EQ(m->cur_point, 1);
    EXPECT_TRUE(m->do_command("\"set_control_point( 2, 1, 4.0, 4.0, 4.0 )"));
    EXPECT_FLOAT_EQ(m->cur_curve->control_points[3], 4);
    EXPECT_EQ(peer.next(200), "");
    // Nothing goes out while networking is off.
    hub->remote = false;
    m->ui_mouse_wheel(1);
    EXPECT_EQ(peer.next(200), "");
    hub.reset();
    m->ui_mouse_wheel(1);
    EXPECT_EQ(peer.next(200), "");
}

// The 3D-mouse service over the installed spacenavd client library: the
// library binds, an open without a daemon fails and is not tried again until
// the daemon's socket changes, and with a stand-in daemon the events it sends
// come out of the pump in the SDK's form.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/case_folder.h"
#include "common/env_hold.h"
#include "common/spnav_stand_in.h"
#include "platform/space_mouse.h"
#include "platform/system_error.h"

namespace {

std::vector<space_mouse_event> received;

INT32 receive(UINT32 msg, UINT64, INT64 lparam)
{
    if (msg == SPACE_MOUSE_MSG && lparam != 0)
        received.push_back(*reinterpret_cast<const space_mouse_event*>(lparam));
    return 1;
}

}  // namespace

TEST(SpaceMouseLibrary, TheInstalledLibraryBinds)
{
    const space_mouse_sdk sdk = space_mouse_system();
    EXPECT_EQ(sdk.initialize(), 0) << SPACE_MOUSE_LIBRARY << " (scripts/deps.sh installs libspnav0): "
                                   << platform_last_error();
}

TEST(SpaceMouseLibrary, OpensOnceTheDaemonIsThereAndPumpsItsEvents)
{
    const qvk_test::case_folder folder;
    const std::string socket_path = folder.at("spnav.sock");
    const qvk_e2e::env_hold socket_env("SPNAV_SOCKET", socket_path);
    EXPECT_STREQ(space_mouse_socket_path(), socket_path.c_str());
    const space_mouse_sdk sdk = space_mouse_system();
    ASSERT_EQ(sdk.initialize(), 0) << platform_last_error();
    space_mouse_open_data data;
    sdk.open_win_init(&data, nullptr);

    // No daemon: the open fails with its reason, and a second one, with
    // nothing changed, does not try the library again.
    EXPECT_EQ(sdk.open("Quorvel Plug In...", -1, nullptr, 1, &data), nullptr);
    EXPECT_NE(std::strstr(platform_last_error(), "no daemon answers on"), nullptr) << platform_last_error();
    EXPECT_EQ(sdk.open("Quorvel Plug In...", -1, nullptr, 1, &data), nullptr);
    EXPECT_NE(std::strstr(platform_last_error(), "has not changed"), nullptr) << platform_last_error();

    // The daemon starts: its socket appears, the next open connects.
    using packet = qvk_test::spnav_stand_in::packet;
    const std::vector<packet> events = {
        {0, 350, -350, 0, 0, 0, 1000, 16},  // motion
        {1, 0, 0, 0, 0, 0, 0, 0},           // key 0 pressed: the SDK's left key (4)
        {2, 0, 0, 0, 0, 0, 0, 0},           // and released
        {1, 3, 0, 0, 0, 0, 0, 0},           // key 3 pressed: the SDK's second numbered key (14)
        {0, 0, 0, 0, 0, 0, 0, 16},          // all axes at rest
    };
    qvk_test::spnav_stand_in daemon(socket_path, events);
    ASSERT_TRUE(daemon.listening());
    void* handle = sdk.open("Quorvel Plug In...", -1, nullptr, 1, &data);
    ASSERT_NE(handle, nullptr) << platform_last_error();
    char name[256] = {};
    sdk.get_device_name(handle, name, static_cast<INT32>(sizeof name));
    EXPECT_NE(name[0], 0);

    received.clear();
    const auto t0 = std::chrono::steady_clock::now();
    while (received.size() < events.size() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
        space_mouse_pump(&receive);
        if (received.size() < events.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(received.size(), events.size()) << "daemon sent: " << daemon.sent();
    struct want {
        INT32 type;
        INT32 motion[6];
        INT32 key;
    };
    const want wanted[] = {
        {SPACE_MOUSE_MOTION, {350, -350, 0, 0, 0, 1000}, 0},
        {SPACE_MOUSE_KEY_PRESS, {}, 4},
        {SPACE_MOUSE_KEY_RELEASE, {}, 4},
        {SPACE_MOUSE_KEY_PRESS, {}, 14},
        {SPACE_MOUSE_ZERO, {}, 0},
    };
    for (size_t i = 0; i < events.size(); i++) {
        EXPECT_EQ(received[i].type, wanted[i].type) << "event " << i;
        EXPECT_EQ(received[i].key, wanted[i].key) << "event " << i;
        for (INT32 k = 0; k < 6; k++)
            EXPECT_EQ(received[i].motion[k], wanted[i].motion[k]) << "event " << i << " axis " << k;
    }
    // The SDK's event read gives the message's event back.
    space_mouse_event_data message;
    space_mouse_event event;
    sdk.get_event_win_init(&message, SPACE_MOUSE_MSG, 0, reinterpret_cast<INT64>(&received[0]));
    EXPECT_EQ(sdk.get_event(handle, 1, &message, &event), SPACE_MOUSE_IS_EVENT);
    EXPECT_EQ(event.motion[5], 1000);
    sdk.terminate();
}

TEST(SpaceMouseLibrary, ABoundSocketIsTriedAgainOnceItListens)
{
    // A daemon binds its socket, then listens. An open that falls between
    // the two fails on a socket that no later listen changes: it is tried
    // again a moment later all the same, and connects.
    const qvk_test::case_folder folder;
    const std::string socket_path = folder.at("spnav.sock");
    const qvk_e2e::env_hold socket_env("SPNAV_SOCKET", socket_path);
    const space_mouse_sdk sdk = space_mouse_system();
    ASSERT_EQ(sdk.initialize(), 0) << platform_last_error();
    space_mouse_open_data data;
    sdk.open_win_init(&data, nullptr);

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(sdk.open("Quorvel Plug In...", -1, nullptr, 1, &data), nullptr);
    EXPECT_NE(std::strstr(platform_last_error(), "no daemon answers on"), nullptr) << platform_last_error();
    // At once again: the socket has not changed, the library is not asked.
    EXPECT_EQ(sdk.open("Quorvel Plug In...", -1, nullptr, 1, &data), nullptr);
    EXPECT_NE(std::strstr(platform_last_error(), "has not changed"), nullptr) << platform_last_error();

    ASSERT_EQ(::listen(listener, 4), 0);
    void* handle = nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    while (handle == nullptr && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
        handle = sdk.open("Quorvel Plug In...", -1, nullptr, 1, &data);
        if (handle == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(handle, nullptr) << platform_last_error();
    sdk.terminate();
    ::close(listener);
}

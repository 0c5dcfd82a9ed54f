#pragma once
// Ports a test hands to another program before that program binds them.
//
// A port the system chose for a socket that was then closed is free only
// for a moment: CTest runs cases side by side, and any of their sockets
// bound to port 0 (or any outgoing TCP call) may be given that same port by
// the system before the program binds it. So the ports handed out here lie
// below the system's range for ports it chooses itself
// (/proc/sys/net/ipv4/ip_local_port_range), where only an explicit bind can
// land, and each is held by a lock file of this user's for as long as the
// test process lives, so no two test processes (of one run or of several
// builds at once) hand out the same one. A port handed out was free for UDP
// and TCP on every address when it was chosen.
//
// Where the program can say which port it bound (its log), a test rather
// lets it bind port 0 and reads it there.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace qvk_test {

namespace free_port_detail {

// The first and last ports the system chooses from itself.
inline void system_range(int& low, int& high)
{
    low = 32768;
    high = 60999;
    std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
    int l = 0, h = 0;
    if (in >> l >> h && l > 0 && h >= l) {
        low = l;
        high = h;
    }
}

// Whether a socket of that type binds the port on every address now.
inline bool binds(int type, int port)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// A port the system gave a socket bound to port 0, let go (the fallback
// where no range outside the system's own is left).
inline int system_chosen(int type)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

inline std::string lock_folder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp) ? tmp : "/tmp";
    folder += "/qvk_test_ports_" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    return folder;
}

}  // namespace free_port_detail

// A port free for UDP and TCP that no other test process hands out while
// this one lives (0 when none was found).
inline int free_port()
{
    using namespace free_port_detail;
    static std::mutex mutex;
    static std::vector<int> held;  // lock files, open until the process ends
    const std::lock_guard<std::mutex> lock(mutex);
    int low = 0, high = 0;
    system_range(low, high);
    // Below the system's range, above the ports of well-known services.
    const int first = low - 1 - 12000 > 10000 ? low - 1 - 12000 : 10000;
    const int last = low - 1;
    if (last - first < 1000)
        return system_chosen(SOCK_DGRAM);
    const std::string folder = lock_folder();
    std::mt19937 pick(static_cast<unsigned>(getpid()) ^
                      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const int count = last - first + 1;
    const int start = static_cast<int>(pick() % static_cast<unsigned>(count));
    for (int i = 0; i < count; ++i) {
        const int port = first + (start + i) % count;
        const std::string path = folder + "/" + std::to_string(port);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return system_chosen(SOCK_DGRAM);
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        if (!binds(SOCK_DGRAM, port) || !binds(SOCK_STREAM, port)) {
            close(fd);
            continue;
        }
        held.push_back(fd);
        return port;
    }
    return 0;
}

// A UDP socket bound to the loopback address on a port of the system's
// choice (a peer of the program in a test); -1 when none could be had. Its
// port goes to `port`.
inline int loopback_udp_socket(unsigned short& port)
{
    port = 0;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in here{};
    here.sin_family = AF_INET;
    here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof here;
    if (bind(fd, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&here), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(here.sin_port);
    return fd;
}

}  // namespace qvk_test

#pragma once
// A stand-in for the 3D-mouse daemon spacenavd on a socket of the test's own
// (the client library connects to the path in SPNAV_SOCKET): it speaks the
// daemon's first protocol, in which every event is 8 ints (a kind: 0 motion,
// 1 key pressed, 2 key released; then the six motion values and the period,
// or the key number). The client first asks for a newer protocol (4 bytes)
// that this daemon leaves unanswered; once the client has given up waiting
// it sends its sensitivity (4 bytes), and only then are events sent, so that
// none is taken for an answer.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace qvk_test {

class spnav_stand_in {
public:
    using packet = std::array<int, 8>;

    // Listens on `path` and, to the first client, sends `events` once it is
    // ready for them; then holds the connection until the client closes it
    // or the stand-in goes.
    spnav_stand_in(const std::string& path, std::vector<packet> events) : path_(path), events_(std::move(events))
    {
        ::unlink(path_.c_str());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (listener_ < 0 || path_.size() >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0)
            return;
        listening_ = true;
        thread_ = std::thread([this] { serve(); });
    }
    ~spnav_stand_in()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
        ::unlink(path_.c_str());
    }
    spnav_stand_in(const spnav_stand_in&) = delete;
    spnav_stand_in& operator=(const spnav_stand_in&) = delete;

    bool listening() const { return listening_; }
    // The events were written to a client.
    bool sent() const { return sent_.load(); }

private:
    // Waits (polling so that the stand-in can stop) for the descriptor to be
    // readable; false when stopping.
    bool wait_readable(int fd)
    {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            const int n = ::poll(&p, 1, 50);
            if (n > 0)
                return true;
        }
        return false;
    }
    // Reads exactly n bytes; false on an end or when stopping.
    bool read_exactly(int fd, size_t n)
    {
        char buffer[64];
        while (n > 0) {
            if (!wait_readable(fd))
                return false;
            const ssize_t got = ::read(fd, buffer, n < sizeof buffer ? n : sizeof buffer);
            if (got <= 0)
                return false;
            n -= static_cast<size_t>(got);
        }
        return true;
    }
    void serve()
    {
        if (!wait_readable(listener_))
            return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        // The request for a newer protocol, then the sensitivity.
        if (read_exactly(client, 4) && read_exactly(client, 4)) {
            bool written = true;
            for (const packet& p : events_)
                written = written && ::write(client, p.data(), sizeof(int) * p.size()) ==
                                         static_cast<ssize_t>(sizeof(int) * p.size());
            sent_ = written;
            // Held until the client closes it.
            char byte;
            while (wait_readable(client) && ::read(client, &byte, 1) > 0) {
            }
        }
        ::close(client);
    }

    std::string path_;
    std::vector<packet> events_;
    int listener_ = -1;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> sent_{false};
    std::thread thread_;
};

}  // namespace qvk_test

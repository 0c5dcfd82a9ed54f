#pragma once
// A pseudo-terminal pair for serial tests: its slave end is set as the
// device of a numbered port (QVK_COM<n>) while the pair lives; the test
// plays the device on the master end.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class pty_pair {
public:
    explicit pty_pair(int port) : port_(port)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        const char* name = ptsname(master_);
        if (name)
            slave_ = name;
        setenv(variable().c_str(), slave_.c_str(), 1);
    }
    ~pty_pair()
    {
        unsetenv(variable().c_str());
        if (master_ >= 0)
            close(master_);
    }
    pty_pair(const pty_pair&) = delete;
    pty_pair& operator=(const pty_pair&) = delete;

    bool ok() const { return master_ >= 0 && !slave_.empty(); }
    const std::string& slave() const { return slave_; }
    int master() const { return master_; }
    // What the device side received: everything that comes until nothing
    // more came for quiet_ms.
    std::vector<uint8_t> received(int quiet_ms = 150) const
    {
        std::vector<uint8_t> out;
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, quiet_ms) <= 0)
                break;
            uint8_t buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    std::string received_text(int quiet_ms = 150) const
    {
        const std::vector<uint8_t> bytes = received(quiet_ms);
        return std::string(bytes.begin(), bytes.end());
    }
    // Bytes the device sends; false when they could not all be written.
    bool send(const std::vector<uint8_t>& bytes) const
    {
        return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    bool send_text(const std::string& text) const { return send(std::vector<uint8_t>(text.begin(), text.end())); }

private:
    std::string variable() const { return "QVK_COM" + std::to_string(port_); }
    int port_;
    int master_ = -1;
    std::string slave_;
};

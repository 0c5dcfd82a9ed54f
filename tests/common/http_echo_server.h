#pragma once
// The small HTTP server of the request tests (tests/lua/data/
// http_echo_server.py) on 127.0.0.1, on a port the system picks: it answers
// every request with its request line, headers and body, holds "/hold" until
// "/release", and stops by itself after its lifetime.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// The echo server on 127.0.0.1, stopped by itself after its lifetime.
class echo_server {
public:
    echo_server()
    {
        const std::string command =
            std::string("python3 ") + QVK_SOURCE_DIR + "/tests/lua/data/http_echo_server.py 20";
        pipe_ = popen(command.c_str(), "r");
        if (pipe_ && fscanf(pipe_, "%d", &port_) != 1)
            port_ = 0;
    }
    ~echo_server()
    {
        if (pipe_) {
            fetch("/release");
            fetch("/quit");
            pclose(pipe_);
        }
    }
    int port() const { return port_; }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // A plain request from the test, to release a held path.
    void fetch(const char* path) const
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons((uint16_t)port_);
        if (connect(fd, (sockaddr*)&a, sizeof a) == 0) {
            const std::string request = std::string("GET ") + path + " HTTP/1.0\r\n\r\n";
            (void)!write(fd, request.data(), request.size());
            char buffer[1024];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
        }
        close(fd);
    }

private:
    FILE* pipe_ = nullptr;
    int port_ = 0;
};

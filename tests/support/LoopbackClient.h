// The client side of a loopback exchange, written straight to the system's sockets so that the
// code under test shares nothing with it: a connection to 127.0.0.1, and one line sent with the
// whole reply read back. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

// A socket connected to 127.0.0.1:port, or -1 when nothing takes the connection. The caller
// closes it.
inline int ConnectLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends line to 127.0.0.1:port and reads the reply until the server closes or 5 s pass without
// a byte; "" when the connection or the send fails.
inline std::string AskLoopback(std::uint16_t port, const std::string& line) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) {
        return "";
    }
    std::string reply;
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
        char chunk[4096];
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 5000) == 1) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                break;
            }
            reply.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

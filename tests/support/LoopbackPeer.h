// A peer for the connection tests on 127.0.0.1: a listener on an ephemeral port and the
// accepted end, written straight to the system's sockets so that the client side under test
// shares no code with it. Peers that serve on a thread accept with a short limit and read with a
// stop flag, so that they end promptly. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class LoopbackPeer {
public:
    LoopbackPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (listener_ >= 0 &&
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 8) == 0) {
            socklen_t length = sizeof address;
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
            port_ = ntohs(address.sin_port);
        }
    }
    ~LoopbackPeer() {
        CloseAccepted();
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::uint16_t Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Takes the next connection in place of the accepted one, waiting at most limit. False when
    // none came.
    bool Accept(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        pollfd fd{listener_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(limit.count())) != 1) {
            return false;
        }
        CloseAccepted();
        accepted_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return accepted_ >= 0;
    }

    bool Send(const std::string& bytes, int flags = 0) {
        return ::send(accepted_, bytes.data(), bytes.size(), flags | MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    // Reads until want bytes came, the peer closed, or 5 s passed without a byte.
    std::string Receive(std::size_t want) {
        return ReceiveWhile([want](const std::string& got) { return got.size() < want; },
                            std::chrono::seconds(5), nullptr);
    }

    // Reads until the bytes hold end (e.g. the blank line after a request head), the peer
    // closed, idle passed without a byte, or *stop was set.
    std::string ReceiveUntil(std::string_view end,
                             std::chrono::milliseconds idle = std::chrono::seconds(5),
                             const std::atomic<bool>* stop = nullptr) {
        return ReceiveWhile(
            [end](const std::string& got) { return got.find(end) == std::string::npos; }, idle,
            stop);
    }

    // Whether the client's end has closed: a read within 5 s sees end of stream, or the reset
    // that a close with unread bytes sends.
    bool SeesClose() {
        pollfd fd{accepted_, POLLIN, 0};
        char byte;
        return ::poll(&fd, 1, 5000) == 1 && ::recv(accepted_, &byte, 1, 0) <= 0;
    }

    void CloseAccepted() {
        if (accepted_ >= 0) {
            ::close(accepted_);
            accepted_ = -1;
        }
    }

    int Accepted() const { return accepted_; }

private:
    std::string ReceiveWhile(const std::function<bool(const std::string&)>& more,
                             std::chrono::milliseconds idle, const std::atomic<bool>* stop) {
        std::string got;
        char chunk[65536];
        auto quiet = std::chrono::milliseconds(0);
        while (more(got) && quiet < idle && (stop == nullptr || !*stop)) {
            // Slices short enough to see the stop flag soon.
            const auto slice = stop != nullptr ? std::chrono::milliseconds(20) : idle;
            pollfd fd{accepted_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(slice.count())) != 1) {
                quiet += slice;
                continue;
            }
            const ssize_t n = ::recv(accepted_, chunk, sizeof chunk, 0);
            if (n <= 0) {
                break;
            }
            got.append(chunk, static_cast<std::size_t>(n));
            quiet = std::chrono::milliseconds(0);
        }
        return got;
    }

    int listener_ = -1;
    int accepted_ = -1;
    std::uint16_t port_ = 0;
};

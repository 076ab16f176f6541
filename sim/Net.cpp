// Socket helpers; see Net.h.
#include "sim/Net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace sim::net {

// Wraps POSIX sockets so that no wait is open-ended: Accept and Receive first go through
// WaitReadable with a time limit, and SendAll polls for room in short slices until its deadline.
// Listen yields a bound descriptor, or -1 with a message, and LocalPort then tells which port the
// system gave it. Failures come back as return values. LineReader sits above the sockets: received
// bytes go in through Append, and Next is called until it returns false.
int Listen(const std::string& host, uint16_t port, std::string* error) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        if (error != nullptr) {
            *error = "not an IPv4 address: " + host;
        }
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error != nullptr) {
            *error = std::string("socket: ") + std::strerror(errno);
        }
        return -1;
    }
    const int one = 1;
    // Lets a restarted server bind the port while old connections on it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 64) != 0) {
        if (error != nullptr) {
            *error = "port " + std::to_string(port) + " on " + host + ": " + std::strerror(errno);
        }
        // Closed only after the message is built, because close may overwrite the errno it
        // reports.
        close(fd);
        return -1;
    }
    return fd;
}

uint16_t LocalPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

int Accept(int listenFd, int timeoutMs) {
    if (!WaitReadable(listenFd, timeoutMs)) {
        return -1;
    }
    return accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

long Receive(int fd, char* buffer, size_t size, int timeoutMs) {
    if (!WaitReadable(fd, timeoutMs)) {
        // poll sets no errno on a time-out, so it is set here for callers that tell a time-out
        // from an error.
        errno = EAGAIN;
        return -1;
    }
    // MSG_DONTWAIT keeps the time limit even if the reported data is gone by the time of the call.
    const ssize_t n = recv(fd, buffer, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        errno = EAGAIN;
        return -1;
    }
    return static_cast<long>(n);
}

bool SendAll(int fd, std::string_view data, int timeoutMs, const std::atomic<bool>* stop) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t sent = 0;
    while (sent < data.size()) {
        if (stop != nullptr && stop->load()) {
            return false;
        }
        const ssize_t n =
            send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        // Looked at only after a send that took nothing, so even a timeoutMs of 0 gets one
        // attempt.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Slices of 50 ms let a stop be noticed soon, whatever time remains.
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 50);
    }
    return true;
}

void SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
}

void SetNoDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void Close(int fd, bool reset) {
    if (fd < 0) {
        return;
    }
    if (reset) {
        // Lingering switched on with zero seconds makes close discard unsent data and send a
        // reset.
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    close(fd);
}

void LineReader::Append(const char* data, size_t size) {
    buffer_.append(data, size);
}

bool LineReader::Next(std::string& line) {
    for (;;) {
        const size_t end = buffer_.find_first_of("\r\n");
        if (end == std::string::npos) {
            // With a cap of 8 and 10 bytes without an end, the first 8 become a line, and whatever
            // follows up to the next end is dropped.
            if (buffer_.size() > cap_) {
                if (!skipping_) {
                    // Hand over the first cap bytes as a line; drop the rest up to its end.
                    line = buffer_.substr(0, cap_);
                    buffer_.clear();
                    skipping_ = true;
                    return true;
                }
                buffer_.clear();
            }
            return false;
        }
        const bool wasSkipping = skipping_;
        skipping_ = false;
        line = buffer_.substr(0, std::min(end, cap_));
        size_t next = end + 1;
        // If CR and LF arrive in separate Appends, the LF later counts as an empty line.
        if (buffer_[end] == '\r' && next < buffer_.size() && buffer_[next] == '\n') {
            ++next;
        }
        buffer_.erase(0, next);
        // The dropped tail was already copied into line, so its content means something only when
        // Next returns true.
        if (wasSkipping) {
            continue;  // the tail of an overlong line
        }
        return true;
    }
}

}  // namespace sim::net

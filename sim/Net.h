// Small POSIX socket helpers for the simulator's servers: IPv4 listening sockets, bounded waits,
// sends that never raise SIGPIPE, and a line reader with a cap on line length.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim::net {

// A listening IPv4 socket on host:port (port 0 picks a free one). Returns -1 with a message on
// failure (bad address, port in use).
int Listen(const std::string& host, uint16_t port, std::string* error);

// The port a socket is bound to; 0 when it can't be read.
uint16_t LocalPort(int fd);

// Waits up to timeoutMs for a connection; the new socket, or -1 when none came.
int Accept(int listenFd, int timeoutMs);

// Waits up to timeoutMs until fd is readable (or closed); false on time-out.
bool WaitReadable(int fd, int timeoutMs);

// Receives what is there (waiting up to timeoutMs): the byte count, 0 when the peer closed,
// -1 on time-out or error (errno tells which; EAGAIN for a time-out).
long Receive(int fd, char* buffer, size_t size, int timeoutMs);

// Sends all bytes, waiting for room at most timeoutMs in all; false when the peer is gone, the
// time ran out or stop became set.
bool SendAll(int fd, std::string_view data, int timeoutMs, const std::atomic<bool>* stop = nullptr);

void SetNonBlocking(int fd);
void SetNoDelay(int fd);
// Closes; with reset, the peer sees a connection reset instead of an orderly end.
void Close(int fd, bool reset = false);

// Accumulates received bytes and cuts lines at CR, LF or CR LF. A line longer than the cap is cut
// at the cap and the rest of it, up to its end, is dropped.
class LineReader {
public:
    explicit LineReader(size_t cap = 8192) : cap_(cap) {}
    void Append(const char* data, size_t size);
    // The next complete line (without its end); false when none is complete yet.
    bool Next(std::string& line);

private:
    size_t cap_;
    std::string buffer_;
    bool skipping_ = false;
};

}  // namespace sim::net

// The socket layer over POSIX sockets. Every failure records the socket layer's error code in a
// per-thread last error, kept per thread as Winsock keeps it.
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "platform/PumpedWait.h"

namespace platform {

namespace {

thread_local int lastError = 0;
// Startups not yet matched by a cleanup. The other socket calls here don't consult it.
std::atomic<int> startCount{0};

// Records errno's socket-layer code and gives the failure value back, so that calls read as one
// line.
template <typename T>
T FailWithErrno(T result) {
    // errno has to be read before any further library call, which could overwrite it.
    lastError = SocketErrorFromErrno(errno);
    return result;
}

// The result's type follows the caller, so one return statement serves functions that fail with
// false, -1 or SocketWait::Failed.
template <typename T>
T FailWith(int code, T result) {
    lastError = code;
    return result;
}

// Splits a time that must not be negative: 1500000 microseconds become 1 second and 500000000
// nanoseconds.
timespec ToTimespec(long long microseconds) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(microseconds / 1000000);
    ts.tv_nsec = static_cast<long>((microseconds % 1000000) * 1000);
    return ts;
}

// poll with a microsecond time-out, restarted after a signal with the time that is left.
int PollFor(pollfd* fds, nfds_t count, long long timeoutUs) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // The end is fixed once, so a run of signals can't stretch the wait. The monotonic clock keeps
    // it independent of changes to the time of day.
    long long end =
        static_cast<long long>(deadline.tv_sec) * 1000000 + deadline.tv_nsec / 1000 + timeoutUs;
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long left = end - (static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
        // ppoll rejects a negative time. With zero it still looks once at the descriptors, so one
        // that became ready by the deadline is reported.
        if (left < 0) {
            left = 0;
        }
        timespec ts = ToTimespec(left);
        int result = ppoll(fds, count, &ts, nullptr);
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

// Whether handle names an open descriptor; poll ignores negative ones and reports closed ones
// only as POLLNVAL, where Winsock fails with "not a socket".
bool IsOpen(SocketHandle socket) {
    // F_GETFD only reads the descriptor's flags, so the check changes nothing. It tells open from
    // closed, not a socket from another kind of file.
    return socket >= 0 && fcntl(socket, F_GETFD) != -1;
}

}  // namespace

int GetSocketLastError() {
    return lastError;
}

void SetSocketLastError(int code) {
    lastError = code;
}

// Several errno values share one device code, so the mapping can't be reversed. A value without a
// case of its own becomes WSAEINVAL.
int SocketErrorFromErrno(int error) {
    switch (error) {
        case EINTR:
            return WSAEINTR;
        case EBADF:
            return WSAENOTSOCK;
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EACCES:
            return WSAEACCES;
        case EPERM:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EMFILE:
            return WSAEMFILE;
        case ENFILE:
            return WSAEMFILE;
#if EWOULDBLOCK != EAGAIN
        // Where both names have the same value, as on Linux, a second case label for it would not
        // compile.
        case EWOULDBLOCK:
            return WSAEWOULDBLOCK;
#endif
        case EAGAIN:
            return WSAEWOULDBLOCK;
        case EINPROGRESS:
            return WSAEINPROGRESS;
        case EALREADY:
            return WSAEALREADY;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
            return WSAECONNRESET;
        case EPIPE:
            return WSAESHUTDOWN;
        case ENOBUFS:
            return WSAENOBUFS;
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        case EHOSTDOWN:
            return WSAEHOSTUNREACH;
        default:
            return WSAEINVAL;
    }
}

// The major version is in the low byte and the minor in the high one: 0x0101 is 1.1 and accepted,
// 0x0001 is 1.0 and refused. The error is only returned; the last error stays as it was.
int SocketLayerStartup(std::uint16_t version) {
    int major = version & 0xFF;
    int minor = (version >> 8) & 0xFF;
    if (major < 1 || (major == 1 && minor < 1)) {
        return WSAVERNOTSUPPORTED;
    }
    startCount.fetch_add(1);
    return 0;
}

int SocketLayerCleanup() {
    int count = startCount.load();
    while (count > 0) {
        // A failed exchange reloads count, and the loop condition tests it again. Cleanups on
        // several threads therefore can't take the counter below zero.
        if (startCount.compare_exchange_weak(count, count - 1)) {
            return 0;
        }
    }
    // The code is both recorded as the last error and returned, unlike in the functions that
    // return false or -1.
    return FailWith(WSANOTINITIALISED, WSANOTINITIALISED);
}

SocketHandle CreateStreamSocket() {
    // Close-on-exec: the browser that the program starts must not inherit the feed connection.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        return FailWithErrno(kInvalidSocket);
    }
    return fd;
}

bool CloseSocket(SocketHandle socket) {
    if (socket < 0) {
        return FailWith(WSAENOTSOCK, false);
    }
    // Linux frees the descriptor even when close reports EINTR, so it is never retried.
    if (close(socket) != 0 && errno != EINTR) {
        return FailWithErrno(false);
    }
    return true;
}

bool SetSocketNoDelay(SocketHandle socket, bool on) {
    int value = on ? 1 : 0;
    if (setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0) {
        return FailWithErrno(false);
    }
    return true;
}

bool SetSocketNonBlocking(SocketHandle socket, bool on) {
    int value = on ? 1 : 0;
    if (socket < 0) {
        return FailWith(WSAENOTSOCK, false);
    }
    if (ioctl(socket, FIONBIO, &value) != 0) {
        return FailWithErrno(false);
    }
    return true;
}

bool ConnectSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port, int timeoutMs) {
    if (socket < 0) {
        return FailWith(WSAENOTSOCK, false);
    }
    if (port == 0) {
        return FailWith(WSAEADDRNOTAVAIL, false);  // nothing listens on port 0
    }
    if (timeoutMs < 0) {
        return FailWith(WSAEINVAL, false);
    }
    // These flags decide later whether the blocking mode has to be put back.
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0) {
        return FailWithErrno(false);
    }
    // The attempt runs non-blocking so that its wait has a limit (and may pump the loop); the
    // caller's mode is given back whatever the outcome.
    if ((flags & O_NONBLOCK) == 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        return FailWithErrno(false);
    }
    // Every exit after the mode change must go through here. The argument is evaluated first, so
    // FailWithErrno has already read errno before this fcntl can change it; lastError is kept
    // across the call as well.
    auto restore = [&](bool result) {
        if ((flags & O_NONBLOCK) == 0) {
            const int error = lastError;
            fcntl(socket, F_SETFL, flags);
            lastError = error;
        }
        return result;
    };
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(address);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        return restore(true);
    }
    // After a signal the attempt goes on in the background, so EINTR is waited out like
    // EINPROGRESS. Calling connect again would report EALREADY instead.
    if (errno != EINPROGRESS && errno != EINTR) {
        return restore(FailWithErrno(false));
    }
    switch (WaitForDescriptor(socket, WaitFor::Writable, timeoutMs)) {
        case PumpedWaitResult::Ready:
            break;
        // The time-out ends the wait, not the attempt, which the system may still be carrying on
        // for this socket.
        case PumpedWaitResult::TimedOut:
            return restore(FailWith(WSAETIMEDOUT, false));
        case PumpedWaitResult::Interrupted:
            return restore(FailWith(WSAEINTR, false));
        case PumpedWaitResult::Failed:
            return restore(FailWith(WSAENOTSOCK, false));
    }
    int error = 0;
    socklen_t length = sizeof error;
    // A socket also turns writable when its attempt fails, so readiness alone doesn't mean
    // connected. SO_ERROR holds the outcome, and reading it clears it.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return restore(FailWithErrno(false));
    }
    if (error != 0) {
        return restore(FailWith(SocketErrorFromErrno(error), false));
    }
    return restore(true);
}

bool ParseDottedAddress(const char* text, std::uint32_t* address) {
    if (text == nullptr || address == nullptr) {
        return false;
    }
    in_addr parsed{};
    if (inet_pton(AF_INET, text, &parsed) != 1) {
        return false;
    }
    *address = ntohl(parsed.s_addr);
    return true;
}

namespace {

// One lookup with the system's resolver; sets the calling thread's last error on failure.
bool ResolveNow(const char* name, std::uint32_t* address) {
    addrinfo hints{};
    // Asking for IPv4 only is what lets the answer be copied into a sockaddr_in below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    int result = getaddrinfo(name, nullptr, &hints, &answer);
    if (result != 0 || answer == nullptr) {
        if (answer != nullptr) {
            freeaddrinfo(answer);
        }
        // The default covers every other resolver error, and also a result of 0 that came without
        // an answer.
        switch (result) {
            case EAI_AGAIN:
                return FailWith(WSATRY_AGAIN, false);
            case EAI_FAIL:
                return FailWith(WSANO_RECOVERY, false);
            default:
                return FailWith(WSAHOST_NOT_FOUND, false);
        }
    }
    sockaddr_in first{};
    // Only the first address of the list is used. It is copied out because the list is freed
    // before the address is read.
    std::memcpy(&first, answer->ai_addr, sizeof first);
    freeaddrinfo(answer);
    *address = ntohl(first.sin_addr.s_addr);
    return true;
}

// A lookup on a thread of its own, shared with the waiter that may give up on it.
struct Lookup {
    // A copy, because the caller's text may be gone while an abandoned lookup still runs.
    std::string name;
    SocketWakeup done;
    // Guards the plain fields below: the worker writes them before its release store, and the
    // waiter reads them only after an acquire load has seen true.
    std::atomic<bool> finished{false};
    bool found = false;
    std::uint32_t address = 0;
    int error = 0;
};

}  // namespace

// Blocks in the resolver unless KeepsWindowAlive() is true; then the lookup runs on a thread and
// this one waits for its signal. The time limit counts only for that wait, not for the direct
// calls to ResolveNow. The address is written on success only.
bool ResolveHostName(const char* name, std::uint32_t* address, int timeoutMs) {
    if (name == nullptr || address == nullptr || name[0] == '\0') {
        return FailWith(WSAHOST_NOT_FOUND, false);
    }
    if (!KeepsWindowAlive()) {
        return ResolveNow(name, address);
    }
    if (PumpedWaitsInterrupted()) {
        return FailWith(WSAEINTR, false);  // the program is leaving: no lookup is started
    }
    // Worker and waiter each hold a reference, so the record lasts until the later of the two has
    // finished with it.
    auto lookup = std::make_shared<Lookup>();
    lookup->name = name;
    // Without a descriptor there is nothing to wait on, so the lookup is made on this thread.
    if (!lookup->done.Valid()) {
        return ResolveNow(name, address);
    }
    try {
        // Detached: a resolver that outlasts the wait finishes on its own and frees the record.
        std::thread([lookup] {
            lookup->found = ResolveNow(lookup->name.c_str(), &lookup->address);
            // lastError is per thread, so the worker's code has to travel in the record; the
            // waiter then records it as its own.
            lookup->error = lastError;
            // Must come before Signal, or the waiter could wake, find the flag still false and
            // report a finished lookup as failed.
            lookup->finished.store(true, std::memory_order_release);
            lookup->done.Signal();
        }).detach();
    } catch (const std::system_error&) {
        return ResolveNow(name, address);  // no thread to be had: the lookup blocks as before
    }
    const PumpedWaitResult waited =
        WaitForDescriptor(lookup->done.Descriptor(), WaitFor::Readable, timeoutMs);
    // The flag decides, not the wait's result: an answer that arrives just as the time runs out is
    // still used. A time-out and a failed wait both become WSATRY_AGAIN.
    if (!lookup->finished.load(std::memory_order_acquire)) {
        return FailWith(waited == PumpedWaitResult::Interrupted ? WSAEINTR : WSATRY_AGAIN, false);
    }
    if (!lookup->found) {
        return FailWith(lookup->error, false);
    }
    *address = lookup->address;
    return true;
}

// Non-blocking, so that Reset returns at once when nothing was signalled. If eventfd fails, the
// descriptor is negative and Signal and Reset do nothing.
SocketWakeup::SocketWakeup() : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SocketWakeup::~SocketWakeup() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

void SocketWakeup::Signal() {
    if (descriptor_ >= 0) {
        // An eventfd takes and gives exactly eight bytes, hence the 64-bit type here and in Reset.
        std::uint64_t one = 1;
        // The counter can't overflow from one increment per call in practice; a full one stays
        // signalled, which is all that counts.
        [[maybe_unused]] ssize_t written = write(descriptor_, &one, sizeof one);
    }
}

void SocketWakeup::Reset() {
    if (descriptor_ >= 0) {
        std::uint64_t value = 0;
        // One read takes the whole counter and leaves zero, so three signals before a reset count
        // as one.
        [[maybe_unused]] ssize_t read_ = read(descriptor_, &value, sizeof value);
    }
}

// Waits for the socket, the wakeup or the time limit. It doesn't read from either descriptor, so a
// wakeup stays signalled until Reset is called and later waits return Woken at once.
SocketWait WaitUntilReadable(SocketHandle socket, int timeoutMs, const SocketWakeup* wakeup) {
    if (timeoutMs < 0) {
        return FailWith(WSAEINVAL, SocketWait::Failed);
    }
    // kInvalidSocket passes this test, which lets a caller wait for the wakeup or the time limit
    // alone.
    if (socket != kInvalidSocket && !IsOpen(socket)) {
        return FailWith(WSAENOTSOCK, SocketWait::Failed);
    }
    // WaitForDescriptor takes a single descriptor, so a wait that also has a wakeup goes to the
    // poll below.
    if (wakeup == nullptr && KeepsWindowAlive()) {
        switch (WaitForDescriptor(socket, WaitFor::Readable, timeoutMs)) {
            case PumpedWaitResult::Ready:
                return SocketWait::Readable;
            case PumpedWaitResult::TimedOut:
                return SocketWait::TimedOut;
            case PumpedWaitResult::Interrupted:
                return FailWith(WSAEINTR, SocketWait::Failed);
            case PumpedWaitResult::Failed:
                return FailWith(WSAENOTSOCK, SocketWait::Failed);
        }
    }
    // The wakeup's slot starts at -1, which poll skips with revents at 0, so it can't report Woken
    // unless a descriptor is filled in.
    pollfd fds[2] = {{-1, POLLIN, 0}, {socket, POLLIN, 0}};
    if (wakeup != nullptr && wakeup->Valid()) {
        fds[0].fd = wakeup->Descriptor();
    }
    // Widened before multiplying: 3000000 ms are 3000000000 microseconds, more than a 32-bit int
    // holds.
    int ready = PollFor(fds, 2, static_cast<long long>(timeoutMs) * 1000);
    if (ready < 0) {
        return FailWithErrno(SocketWait::Failed);
    }
    // Tested first, so the wakeup wins when both are ready; the socket's data stays for the next
    // wait.
    if (fds[0].revents != 0) {
        return SocketWait::Woken;
    }
    // Catches a socket closed by another thread after the check above.
    if ((fds[1].revents & POLLNVAL) != 0) {
        return FailWith(WSAENOTSOCK, SocketWait::Failed);
    }
    if (fds[1].revents != 0) {
        return SocketWait::Readable;  // data, the peer's close, or an error for recv to report
    }
    return SocketWait::TimedOut;
}

// The limit is in microseconds here, not milliseconds. Returns 1 for urgent data, 0 for none and
// -1 on failure.
int SelectException(SocketHandle socket, int timeoutUs) {
    if (timeoutUs < 0) {
        return FailWith(WSAEINVAL, -1);
    }
    if (!IsOpen(socket)) {
        return FailWith(WSAENOTSOCK, -1);
    }
    // The exception set of select is urgent data, which poll calls POLLPRI; hang-ups and errors
    // are not exceptional conditions there.
    pollfd fd{socket, POLLPRI, 0};
    int ready = PollFor(&fd, 1, timeoutUs);
    if (ready < 0) {
        return FailWithErrno(-1);
    }
    if ((fd.revents & POLLNVAL) != 0) {
        return FailWith(WSAENOTSOCK, -1);
    }
    // poll reports hang-ups and errors unasked, so the wait can end early and still give 0.
    return (fd.revents & POLLPRI) != 0 ? 1 : 0;
}

bool SocketBytesAvailable(SocketHandle socket, std::uint32_t* count) {
    if (count == nullptr) {
        return FailWith(WSAEFAULT, false);
    }
    int available = 0;
    if (socket < 0) {
        return FailWith(WSAENOTSOCK, false);
    }
    // Gives what can be read without blocking. A count of 0 doesn't tell an idle connection from
    // one the peer has closed.
    if (ioctl(socket, FIONREAD, &available) != 0) {
        return FailWithErrno(false);
    }
    *count = available > 0 ? static_cast<std::uint32_t>(available) : 0u;
    return true;
}

// For a size above 0, a result of 0 means that the peer has closed its side. A non-blocking socket
// with nothing to read gives -1 and WSAEWOULDBLOCK.
int ReceiveFromSocket(SocketHandle socket, char* destination, int size) {
    if (size < 0 || (destination == nullptr && size > 0)) {
        return FailWith(WSAEINVAL, -1);
    }
    if (socket < 0) {
        return FailWith(WSAENOTSOCK, -1);
    }
    ssize_t received;
    do {
        received = recv(socket, destination, static_cast<std::size_t>(size), 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        return FailWithErrno(-1);
    }
    return static_cast<int>(received);
}

// May send fewer bytes than asked, above all on a non-blocking socket; the caller has to send the
// rest.
int SendToSocket(SocketHandle socket, const char* bytes, int size) {
    if (size < 0 || (bytes == nullptr && size > 0)) {
        return FailWith(WSAEINVAL, -1);
    }
    if (socket < 0) {
        return FailWith(WSAENOTSOCK, -1);
    }
    ssize_t sent;
    do {
        // Without MSG_NOSIGNAL, sending on a broken connection would raise SIGPIPE, which by
        // default ends the process. With it the call fails with EPIPE, recorded as WSAESHUTDOWN.
        sent = send(socket, bytes, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        return FailWithErrno(-1);
    }
    return static_cast<int>(sent);
}

}  // namespace platform

// The socket layer as the connections use it: IPv4 stream sockets, blocking and
// non-blocking mode, TCP_NODELAY, connect, waits for readability and for an exceptional
// condition, bytes available, receive, send, close, name resolution and dotted addresses.
// Implemented over POSIX sockets in platform/posix/Socket.cpp.
//
// Errors are reported the socket layer's way: a failing call returns its failure value and sets the
// calling thread's last error (GetSocketLastError) to one of the codes below, mapped
// from the operating system's error. Nothing throws. Any thread; one sender and one reader may
// use a socket at the same time.
#pragma once

#include <cstdint>

namespace platform {

// A socket as the system holds it: a 32-bit handle, kInvalidSocket for none.
using SocketHandle = std::int32_t;
inline constexpr SocketHandle kInvalidSocket = -1;

// The socket layer's error codes (Winsock's numbers).
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;

// The calling thread's last socket error; 0 before any failure.
int GetSocketLastError();

// Sets the calling thread's last socket error (the connection does so when a name can't be
// resolved). Never fails.
void SetSocketLastError(int code);

// The socket layer's code for an operating-system errno value; WSAEINVAL for one without its own.
int SocketErrorFromErrno(int error);

// Starts the socket layer for the asked version (major in the low byte, minor in the high byte,
// as 0x0101 asks for 1.1). Returns 0 on success, WSAVERNOTSUPPORTED for a version below 1.1.
// Starts nest: each successful one is matched by one SocketLayerCleanup.
int SocketLayerStartup(std::uint16_t version);

// Undoes one successful SocketLayerStartup. Returns 0 on success, WSANOTINITIALISED (and sets
// the last error) when the layer was not started.
int SocketLayerCleanup();

// Creates an IPv4 TCP stream socket in blocking mode. Returns kInvalidSocket and sets the last
// error when the system can't make one (WSAEMFILE, WSAENOBUFS, ...).
SocketHandle CreateStreamSocket();

// Closes the socket. Returns false (last error WSAENOTSOCK) for kInvalidSocket or a handle that
// is not open.
bool CloseSocket(SocketHandle socket);

// Switches TCP_NODELAY on or off. Returns false and sets the last error on failure.
bool SetSocketNoDelay(SocketHandle socket, bool on);

// Switches non-blocking mode on or off (FIONBIO). Returns false and sets the last
// error on failure (WSAENOTSOCK for a handle that is not a socket).
bool SetSocketNonBlocking(SocketHandle socket, bool on);

// The longest a connect waits for its peer, and a name lookup for the resolver: a server whose
// backlog is full never answers the SYN, and the system's own retries would take minutes.
inline constexpr int kConnectTimeLimitMs = 10000;

// Connects to address:port (address in host order, 127.0.0.1 is 0x7F000001) and waits until the
// attempt ends, at most timeoutMs, also on a non-blocking socket; the socket keeps its mode. Inside
// a KeepWindowAlive on the UI thread the wait pumps the window's loop (platform/PumpedWait.h).
// Returns false and sets the last error when it fails (WSAECONNREFUSED, WSAETIMEDOUT when the
// time passed, WSAEINTR when the wait was interrupted, WSAEADDRNOTAVAIL for port 0, ...).
bool ConnectSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port,
                   int timeoutMs = kConnectTimeLimitMs);

// Reads a dotted IPv4 address of four decimal parts ("192.168.0.1") into address (host order).
// Returns false, leaving address alone, for any other text (host names among them). The text
// is NUL-terminated.
bool ParseDottedAddress(const char* text, std::uint32_t* address);

// Resolves a host name with the system's resolver and stores the first IPv4 address of the
// answer (host order). Returns false and sets the last error (WSAHOST_NOT_FOUND, WSATRY_AGAIN,
// WSANO_RECOVERY) when the name has no IPv4 address. Inside a KeepWindowAlive the resolver runs
// on a thread of its own while the caller waits pumped, at most timeoutMs (then WSATRY_AGAIN, or
// WSAEINTR when interrupted); elsewhere it blocks as long as the resolver does.
bool ResolveHostName(const char* name, std::uint32_t* address, int timeoutMs = kConnectTimeLimitMs);

// Lets another thread end a wait of WaitUntilReadable early. Signal stays in effect until Reset.
// Without the system resource behind it (Valid false), Signal and Reset do nothing and waits
// with it run their full time.
class SocketWakeup {
public:
    SocketWakeup();
    ~SocketWakeup();
    SocketWakeup(const SocketWakeup&) = delete;
    SocketWakeup& operator=(const SocketWakeup&) = delete;

    bool Valid() const { return descriptor_ >= 0; }
    // Wakes every current and later wait on this object until Reset. Any thread; never fails.
    void Signal();
    // Takes the signal back. Any thread; never fails.
    void Reset();
    int Descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

enum class SocketWait {
    Readable,  // bytes can be read, or the peer closed, or an error waits to be read
    TimedOut,  // the time passed with nothing to read
    Woken,     // the wakeup was signalled (checked before readability)
    Failed,    // the wait itself failed; the last error says why (WSAENOTSOCK for a closed handle)
};

// Waits at most timeoutMs milliseconds (0: just looks) until the socket is readable or the
// wakeup (when given) is signalled. With socket kInvalidSocket only the wakeup and the time are
// waited for. Returns Failed for a negative time-out (WSAEINVAL). Without a wakeup, inside a
// KeepWindowAlive on the UI thread, the wait pumps the window's loop; an interrupted wait is
// Failed with WSAEINTR.
SocketWait WaitUntilReadable(SocketHandle socket, int timeoutMs, const SocketWakeup* wakeup);

// select for an exceptional condition (urgent data) with a time-out in
// microseconds. Returns 1 when the socket reports one, 0 when the time passed, -1 with the last
// error set when the wait fails (WSAENOTSOCK for kInvalidSocket or a closed handle).
int SelectException(SocketHandle socket, int timeoutUs);

// Bytes that can be read at once (FIONREAD). Returns false and sets the last error
// when the query fails, leaving count alone.
bool SocketBytesAvailable(SocketHandle socket, std::uint32_t* count);

// Receives at most size bytes into destination. Returns the count, 0 when the peer has closed
// (or size is 0), and -1 with the last error set on failure: WSAEWOULDBLOCK when a
// non-blocking socket has nothing now, WSAECONNRESET, WSAENOTSOCK, ... A negative size fails
// with WSAEINVAL.
int ReceiveFromSocket(SocketHandle socket, char* destination, int size);

// Sends at most size bytes; never raises a signal when the peer has gone. Returns the count sent
// (possibly less than size) or -1 with the last error set: WSAEWOULDBLOCK when a non-blocking
// socket can't take any now, WSAECONNRESET or WSAESHUTDOWN when the peer has gone, ...
int SendToSocket(SocketHandle socket, const char* bytes, int size);

}  // namespace platform

// TcpConnection: the plain TCP client connection (IPv4) and its receive loop, which runs on the
// receive thread and hands each notice of received bytes to the UI thread with
// platform::SendToUiThread, waiting until the UI thread has handled it; and the start and shutdown
// of the socket layer.
//
// Stopping: a loop runs on a connection until its socket reports an exceptional condition, the
// peer ends the stream or resets it, a read fails, or a stop is requested (RequestStop,
// StopReceiveThread, and Connect, Close and the destructor through StopReceiveThread). A loop ended
// on request sends nothing more: neither bytes nor the loss notice, so its end starts no
// reconnection. A loop ended by its socket sends the bytes it holds (kFeedDataNotice) and then the
// loss notice (kFeedLossNotice). Before the object is connected again, closed from the UI
// thread or deleted, the receive thread started with StartReceiveThread is asked to stop, woken
// from any wait, and joined; the join keeps handling the notice that the loop may be blocked in,
// so neither thread waits for the other forever.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "net/ReceiveBuffer.h"
#include "platform/Socket.h"
#include "platform/Thread.h"

// The socket field of a connection without one.
inline constexpr platform::SocketHandle kNoSocket = -1;

// What a receive loop tells the UI thread: bytes are in the buffer; the loop has ended by itself.
enum FeedNotice : int { kFeedDataNotice = 1, kFeedLossNotice = 1001 };

// Handles a notice on the UI thread while the receive thread waits for it to return.
using FeedNoticeHandler = std::function<void(FeedNotice)>;

// How both receive loops (this one and the tunnel's) hand a notice on: handle runs on the UI
// thread while the caller waits (platform::SendToUiThread). Dropped without a handler, or when no
// main loop runs. Any thread.
void SendFeedNotice(const FeedNoticeHandler& handle, FeedNotice what);

// The idle cadence of the receive loop: a pass without new bytes waits this long for some.
inline constexpr int kReceiveIdleMs = 300;

// The longest address text that Connect accepts.
inline constexpr int kMaxAddressLength = 255;

// The host and the port of an address "host[:port]" as Connect takes it: host receives the text
// before the first ":" (NUL-terminated), port the leading decimal digits after it kept in 16
// bits (0 without digits, 80 without ":"). False, host and port untouched, for a missing
// address or one longer than kMaxAddressLength.
bool SplitAddress(const char* address, char (&host)[kMaxAddressLength + 1], std::uint16_t* port);

class TcpConnection final {
public:
    // No socket; a ReceiveBuffer of kReceiveBufferSize bytes (none when it can't be allocated),
    // a secret one (see ReceiveBuffer) when secretBuffer is set.
    explicit TcpConnection(bool secretBuffer = false);
    // Stops and joins the receive thread (StopReceiveThread), closes the socket, deletes the
    // buffer. Must not run inside the handling of a notice that this connection's receive
    // thread sent: that thread can't be joined there.
    ~TcpConnection();

    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Connects to "host[:port]": a dotted IPv4 address or a host name, and the port's leading
    // decimal digits kept in 16 bits (80 without ":"). Stops and joins a running receive thread
    // and closes the old socket first; clears a stop request. Afterwards the socket is blocking
    // with TCP_NODELAY on. Returns false, with no socket left open, when the address is missing
    // or longer than kMaxAddressLength (last error WSAEINVAL), the receive thread can't be
    // joined here (WSAEALREADY), the socket can't be made, the host can't be resolved
    // (WSAEINVAL), or the connection is refused or fails (the socket layer's code).
    bool Connect(const char* address);

    // Stops and joins the receive thread unless called on it, then closes the socket; socket is
    // kNoSocket afterwards in any case. Never fails.
    void Close();

    // Asks the receive loop to end, wakes it from its wait for bytes, then sleeps 100 ms. Any
    // thread. The loop ends without notifying (see the top of this file).
    void RequestStop();

    // Switch the socket to non-blocking or blocking mode; false on failure (also without socket).
    bool SetNonBlocking();
    bool SetBlocking();

    // False only when the socket reports an exceptional condition now (it looks without waiting);
    // none and a failed select (no socket, a closed one) give true.
    bool NoExceptionPending();

    // Bytes that can be read at once; 0 when there are none or the query fails.
    std::uint32_t BytesAvailable();

    // With timeoutMs > 0, waits at most that long for the socket to become readable: 0 when the
    // time passes, minus the last error when the wait fails (-WSAENOTSOCK without socket). Then
    // receives at most size bytes: the count, 0 when the peer has closed or (non-blocking)
    // nothing is there now, -1 on any other failure.
    int Read(char* destination, int size, int timeoutMs);

    // Sends length bytes, looping over partial sends; stops at the first failed send. Returns
    // the count that went out (0 for a length of 0 or less, or without socket).
    int SendAll(const char* bytes, int length);

    // SendAll of a NUL-terminated text without its NUL; 0 for a null text.
    int SendText(const char* text);

    // The buffer, locked first (LockBuffer), or not locked (Buffer); nullptr when there is none.
    ReceiveBuffer* LockBuffer();
    void UnlockBuffer();
    ReceiveBuffer* Buffer() { return receiveBuffer.get(); }

    // The receive loop, run on the receive thread. Puts the socket in non-blocking mode, empties
    // the buffer and passes until it ends (see the top of this file): new bytes are handed on at
    // once, handle(kFeedDataNotice) running on the UI thread while the loop waits; a pass without
    // new bytes waits at most kReceiveIdleMs for some, and offers bytes still held once more when
    // none came. Without a socket it idles one pass per kReceiveIdleMs until stopped. A notice
    // that can't reach the UI thread (no main loop runs) is dropped; an empty handler gets none.
    // The caller closes the connection afterwards.
    virtual void ReceiveLoop(const FeedNoticeHandler& handle);

    // Starts the receive thread of this connection with routine (the handshake and then
    // ReceiveLoop). A finished earlier thread is joined first. Returns false when a receive
    // thread still runs on this connection or no thread can be started.
    bool StartReceiveThread(platform::Thread::Routine routine);

    // Asks the loop to stop, wakes it and joins the receive thread, handling the notices it
    // sends meanwhile. Returns true when no receive thread is left; false, with the thread still
    // running (its loop asked to stop), when called on the receive thread itself or inside the
    // handling of a notice it sent.
    bool StopReceiveThread();

    // Whether ReceiveLoop is running on this connection now. Any thread.
    bool IsReceiving() const { return receiving_.load(); }

    // The open socket or kNoSocket. Written by Connect and Close, read by both threads.
    std::atomic<platform::SocketHandle> socket{kNoSocket};
    // Non-zero asks the loop to end; set by RequestStop and by a failed read, cleared by Connect.
    std::atomic<std::int32_t> stopFlag{0};

private:
    void SignalStop();

    std::unique_ptr<ReceiveBuffer> receiveBuffer;
    // Set with stopFlag by a stop on request (not by a failed read): the loop then stays silent.
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> receiving_{false};
    platform::SocketWakeup wakeup_;
    std::unique_ptr<platform::Thread> receiveThread_;
};

// Starts the socket layer asking for version 1.1. When the start fails, ReportSocketError with
// "WSAStartup" and false; the program goes on.
bool StartSocketLayer();

// Shuts the socket layer down. When that fails (it was not started), ReportSocketError with
// "WSACleanup" and false; the program goes on.
bool StopSocketLayer();

// Reports a failure of the socket layer: "<name> code=<the socket layer's last error>" (at most 255
// characters) is logged as an error and handed to the installed box with the caption "Error" (the
// window shows it without owner, an OK button and no icon, and returns when it is closed). Without
// a box, or off the UI thread, only the log line is written.
void ReportSocketError(const char* name);

// Where ReportSocketError's box goes: a function the window installs (nullptr, the start, for
// none). Kept until the next call.
using SocketErrorBox = void (*)(std::u16string_view text, std::u16string_view caption);
void SetSocketErrorBox(SocketErrorBox box);

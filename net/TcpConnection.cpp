// TcpConnection: connect, read, send, the receive loop, and the socket layer's start and stop.
#include "net/TcpConnection.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "platform/CodePage.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"

namespace {

void SleepMs(int ms) {
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The port of an address text after its ":": the leading decimal digits, kept in 16 bits as the
// peer's port field is. No digits give 0, which no connection reaches.
std::uint16_t PortFromText(const char* text) {
    std::uint16_t port = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        port = static_cast<std::uint16_t>(port * 10u + static_cast<unsigned>(*text - '0'));
    }
    return port;
}

// The connection whose receive thread this is, so that the thread's own Close leaves the thread
// object alone (only the UI thread touches it).
thread_local const TcpConnection* receiveThreadOf = nullptr;

// The window's box for the socket layer's failures; none at start.
std::atomic<SocketErrorBox> socketErrorBox{nullptr};

}  // namespace

bool SplitAddress(const char* address, char (&host)[kMaxAddressLength + 1], std::uint16_t* port) {
    if (address == nullptr || strnlen(address, kMaxAddressLength + 1) > kMaxAddressLength) {
        return false;
    }
    std::strcpy(host, address);
    *port = 80;
    if (char* colon = std::strchr(host, ':'); colon != nullptr) {
        *colon = '\0';
        *port = PortFromText(colon + 1);
    }
    return true;
}

TcpConnection::TcpConnection(bool secretBuffer)
    : receiveBuffer(new (std::nothrow) ReceiveBuffer(kReceiveBufferSize, secretBuffer)) {}

TcpConnection::~TcpConnection() {
    StopReceiveThread();
    Close();
}

bool TcpConnection::Connect(const char* address) {
    if (!StopReceiveThread() || receiving_.load()) {
        // A loop still runs on this object and would read from the new socket.
        platform::SetSocketLastError(platform::WSAEALREADY);
        return false;
    }
    Close();
    stopFlag.store(0);
    stopRequested_.store(false);
    wakeup_.Reset();

    char host[kMaxAddressLength + 1];
    std::uint16_t port = 80;
    if (!SplitAddress(address, host, &port)) {
        platform::SetSocketLastError(platform::WSAEINVAL);
        return false;
    }
    platform::SocketHandle created = platform::CreateStreamSocket();
    if (created == kNoSocket) {
        return false;
    }
    socket.store(created);

    std::uint32_t ip = 0;
    if (!platform::ParseDottedAddress(host, &ip) && !platform::ResolveHostName(host, &ip)) {
        Close();
        platform::SetSocketLastError(platform::WSAEINVAL);
        return false;
    }
    // Short command lines must leave at once rather than wait to be coalesced.
    platform::SetSocketNoDelay(created, true);
    if (!platform::ConnectSocket(created, ip, port)) {
        int error = platform::GetSocketLastError();
        Close();
        platform::SetSocketLastError(error);
        return false;
    }
    return SetBlocking();
}

void TcpConnection::Close() {
    if (receiveThreadOf != this) {
        StopReceiveThread();  // the receive thread's own close comes after its loop
    }
    platform::SocketHandle old = socket.exchange(kNoSocket);
    if (old != kNoSocket) {
        int error = platform::GetSocketLastError();
        platform::CloseSocket(old);
        platform::SetSocketLastError(error);  // closing keeps the error that led to it
    }
}

void TcpConnection::SignalStop() {
    stopRequested_.store(true);
    stopFlag.store(1);
    wakeup_.Signal();
}

void TcpConnection::RequestStop() {
    SignalStop();
    SleepMs(100);
}

bool TcpConnection::SetNonBlocking() {
    return platform::SetSocketNonBlocking(socket.load(), true);
}

bool TcpConnection::SetBlocking() {
    return platform::SetSocketNonBlocking(socket.load(), false);
}

bool TcpConnection::NoExceptionPending() {
    // A look, not a wait: the loop asks at every pass, and a wait here would delay every quote.
    return platform::SelectException(socket.load(), 0) != 1;
}

std::uint32_t TcpConnection::BytesAvailable() {
    std::uint32_t count = 0;
    if (!platform::SocketBytesAvailable(socket.load(), &count)) {
        return 0;
    }
    return count;
}

int TcpConnection::Read(char* destination, int size, int timeoutMs) {
    platform::SocketHandle s = socket.load();
    if (timeoutMs > 0) {
        if (s == kNoSocket) {
            // Without a socket the wait would only wait for the time.
            platform::SetSocketLastError(platform::WSAENOTSOCK);
            return -platform::WSAENOTSOCK;
        }
        switch (platform::WaitUntilReadable(s, timeoutMs, nullptr)) {
            case platform::SocketWait::Failed:
                return -platform::GetSocketLastError();
            case platform::SocketWait::TimedOut:
                return 0;
            case platform::SocketWait::Woken:
            case platform::SocketWait::Readable:
                break;
        }
    }
    int received = platform::ReceiveFromSocket(s, destination, size);
    if (received >= 0) {
        return received;
    }
    int error = platform::GetSocketLastError();
    if (error == platform::WSAEWOULDBLOCK || error == platform::WSAEINPROGRESS) {
        return 0;
    }
    return -1;
}

int TcpConnection::SendAll(const char* bytes, int length) {
    int sent = 0;
    platform::SocketHandle s = socket.load();
    while (sent < length) {
        int count = platform::SendToSocket(s, bytes + sent, length - sent);
        if (count <= 0) {
            break;
        }
        sent += count;
    }
    return sent;
}

int TcpConnection::SendText(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(INT32_MAX)) {
        return 0;
    }
    return SendAll(text, static_cast<int>(length));
}

ReceiveBuffer* TcpConnection::LockBuffer() {
    ReceiveBuffer* buffer = receiveBuffer.get();
    if (buffer != nullptr) {
        buffer->Lock();
    }
    return buffer;
}

void TcpConnection::UnlockBuffer() {
    if (ReceiveBuffer* buffer = receiveBuffer.get(); buffer != nullptr) {
        buffer->Unlock();
    }
}

void SendFeedNotice(const FeedNoticeHandler& handle, FeedNotice what) {
    if (handle) {
        platform::SendToUiThread([&handle, what] { handle(what); });
    }
}

void TcpConnection::ReceiveLoop(const FeedNoticeHandler& handle) {
    receiving_.store(true);
    // stopFlag is not cleared here but by Connect: a stop requested between the connection and
    // the start of the loop must still end it.
    SetNonBlocking();
    ReceiveBuffer* buffer = receiveBuffer.get();
    if (buffer != nullptr) {
        buffer->Clear();
    }
    // Readable with nothing to read: the peer has closed, or a reset waits to be read. The next
    // pass receives to tell which, and either ends the connection.
    bool endPending = false;

    while (stopFlag.load() == 0) {
        if (!NoExceptionPending()) {
            platform::Log(platform::LogLevel::Warning,
                          "connection lost: the server sent urgent data");
            break;
        }
        bool full = buffer == nullptr || buffer->fill >= buffer->capacity;
        bool received = false;
        bool failed = false;
        if (!full && (BytesAvailable() != 0 || endPending)) {
            endPending = false;
            int count = platform::ReceiveFromSocket(socket.load(), buffer->data + buffer->fill,
                                                    buffer->capacity - buffer->fill);
            if (count > 0) {
                buffer->fill += count;
                received = true;
            } else if (count == 0 || platform::GetSocketLastError() != platform::WSAEWOULDBLOCK) {
                // The end of the stream or a reset: the connection is lost now, not when the
                // watchdog finds the silence.
                const int error = count == 0 ? 0 : platform::GetSocketLastError();
                platform::Log(platform::LogLevel::Warning,
                              count == 0 ? std::string("connection lost: the server closed it")
                              : error == platform::WSAECONNRESET
                                  ? std::string("connection lost: reset by the server")
                                  : "connection lost: read failed (" + std::to_string(error) + ")");
                stopFlag.store(1);
                failed = true;
            }
        }
        if (stopRequested_.load()) {
            break;
        }
        bool holding = buffer != nullptr && buffer->fill > 0;
        if (holding && (received || failed)) {
            SendFeedNotice(handle, kFeedDataNotice);
            SleepMs(0);
            continue;
        }
        if (failed) {
            continue;
        }
        // Nothing new: wait for bytes rather than offer the same ones again at once. A full
        // buffer can take nothing, so then only a stop or the time ends the wait.
        platform::SocketHandle waitOn = full ? kNoSocket : socket.load();
        platform::SocketWait waited = platform::WaitUntilReadable(waitOn, kReceiveIdleMs, &wakeup_);
        if (waited == platform::SocketWait::Failed) {
            // The socket was closed under the loop: keep the cadence without it.
            waited = platform::WaitUntilReadable(kNoSocket, kReceiveIdleMs, &wakeup_);
        } else if (waited == platform::SocketWait::Readable && BytesAvailable() == 0) {
            endPending = true;
        }
        if (waited == platform::SocketWait::TimedOut && holding && !stopRequested_.load()) {
            // Once per idle pass, so that a buffer the UI thread could not empty is offered again.
            SendFeedNotice(handle, kFeedDataNotice);
        }
    }

    if (!stopRequested_.load()) {
        SendFeedNotice(handle, kFeedLossNotice);
        SleepMs(10);
    }
    receiving_.store(false);
}

bool TcpConnection::StartReceiveThread(platform::Thread::Routine routine) {
    if (receiveThread_ != nullptr) {
        if (!receiveThread_->Finished() || !receiveThread_->Join()) {
            return false;
        }
        receiveThread_.reset();
    }
    if (!routine) {
        return false;
    }
    receiveThread_ =
        platform::Thread::Start([this, routine = std::move(routine)](std::stop_token stop) {
            receiveThreadOf = this;
            int result = routine(stop);
            receiveThreadOf = nullptr;
            return result;
        });
    return receiveThread_ != nullptr;
}

bool TcpConnection::StopReceiveThread() {
    if (receiveThread_ == nullptr) {
        return true;
    }
    if (!receiveThread_->Finished()) {
        SignalStop();
    }
    if (!receiveThread_->Join()) {
        return false;
    }
    receiveThread_.reset();
    return true;
}

bool StartSocketLayer() {
    int result = platform::SocketLayerStartup(0x0101);
    if (result != 0) {
        // The start answers with its code rather than through the last error.
        platform::SetSocketLastError(result);
        ReportSocketError("WSAStartup");
        return false;
    }
    return true;
}

bool StopSocketLayer() {
    if (platform::SocketLayerCleanup() != 0) {
        ReportSocketError("WSACleanup");
        return false;
    }
    return true;
}

void ReportSocketError(const char* name) {
    char text[256];
    std::snprintf(text, sizeof text, "%s code=%d", name != nullptr ? name : "",
                  platform::GetSocketLastError());
    platform::Log(platform::LogLevel::Error, std::string("socket layer: ") + text);
    const SocketErrorBox box = socketErrorBox.load();
    if (box == nullptr || !platform::IsUiThread()) {
        return;
    }
    char16_t wide[256];
    const int length = platform::MultiByteToWide(text, wide, 256);
    box(std::u16string_view(wide, static_cast<std::size_t>(length > 0 ? length : 0)), u"Error");
}

void SetSocketErrorBox(SocketErrorBox box) {
    socketErrorBox.store(box);
}

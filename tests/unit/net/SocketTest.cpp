// The socket layer on loopback: the socket layer's error codes, addresses, waits that can be woken,
// the exceptional condition, and sends to a peer that has gone.
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/PumpedWait.h"

#include "tests/support/LoopbackPeer.h"

namespace {

using namespace platform;

// An open client socket connected to a fresh peer.
struct Connected {
    // Built before the constructor body runs, which needs its port, and destroyed after the
    // destructor body has closed the client socket.
    LoopbackPeer peer;
    SocketHandle socket = CreateStreamSocket();

    // The connect returns before Accept is called because the kernel completes the handshake for a
    // listening socket, so one thread can play both ends. The checks are non-fatal, since fatal
    // gtest assertions cannot be used in a constructor; a test goes on even if one fails.
    Connected() {
        EXPECT_NE(socket, kInvalidSocket);
        EXPECT_TRUE(ConnectSocket(socket, 0x7F000001, peer.Port()));
        EXPECT_TRUE(peer.Accept());
    }
    // A test that closes the socket itself must set it to kInvalidSocket first, or the same
    // descriptor number is closed twice.
    ~Connected() {
        if (socket != kInvalidSocket) {
            CloseSocket(socket);
        }
    }
};

TEST(SocketLayer, MapsTheErrorsTheConnectionTellsApart) {
    struct Case {
        int error;
        int code;
    } cases[] = {
        {EAGAIN, WSAEWOULDBLOCK},    {EINPROGRESS, WSAEINPROGRESS}, {ECONNREFUSED, WSAECONNREFUSED},
        {ECONNRESET, WSAECONNRESET}, {EBADF, WSAENOTSOCK},          {ENOTSOCK, WSAENOTSOCK},
        {EPIPE, WSAESHUTDOWN},       {ETIMEDOUT, WSAETIMEDOUT},     {ENOENT, WSAEINVAL},
    };
    // Two errors may share a code: EBADF and ENOTSOCK both give WSAENOTSOCK. ENOENT, which is no
    // socket error, gives WSAEINVAL.
    for (const Case& c : cases) {
        EXPECT_EQ(SocketErrorFromErrno(c.error), c.code) << "errno " << c.error;
    }
}

TEST(SocketLayer, StartsForVersionOneOneAndRefusesACleanupWithoutStart) {
    // The low byte of the version word is the major number and the high byte the minor, so 0x0001
    // is 1.0 and 0x0202 is 2.2. A refused start is not counted.
    EXPECT_EQ(SocketLayerStartup(0x0001), WSAVERNOTSUPPORTED);  // 1.0
    EXPECT_EQ(SocketLayerStartup(0x0101), 0);
    EXPECT_EQ(SocketLayerStartup(0x0202), 0);
    // Starts are counted: the two that succeeded above need two cleanups, and the third finds
    // nothing started.
    EXPECT_EQ(SocketLayerCleanup(), 0);
    EXPECT_EQ(SocketLayerCleanup(), 0);
    EXPECT_EQ(SocketLayerCleanup(), WSANOTINITIALISED);
    EXPECT_EQ(GetSocketLastError(), WSANOTINITIALISED);
}

TEST(SocketLayer, ParsesOnlyFourPartDottedAddresses) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t address;
    } cases[] = {
        {"127.0.0.1", true, 0x7F000001},
        {"10.20.30.40", true, 0x0A141E28},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"256.1.1.1", false, 0},
        {"1.2.3", false, 0},
        {"localhost", false, 0},
        {"", false, 0},
        {"1.2.3.4 ", false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t address = 7;
        EXPECT_EQ(ParseDottedAddress(c.text, &address), c.ok) << c.text;
        EXPECT_EQ(address, c.ok ? c.address : 7u) << c.text;
    }
}

TEST(SocketLayer, ResolvesNamesAndReportsUnknownOnes) {
    std::uint32_t address = 0;
    ASSERT_TRUE(ResolveHostName("localhost", &address));
    // Only the top byte is compared, so an address elsewhere in 127.x.x.x passes too.
    EXPECT_EQ(address >> 24, 127u);
    // The top-level name "invalid" is reserved and never resolves in public DNS.
    EXPECT_FALSE(ResolveHostName("no-such-host.invalid", &address));
    EXPECT_EQ(GetSocketLastError(), WSAHOST_NOT_FOUND);
    EXPECT_FALSE(ResolveHostName("", &address));
}

TEST(SocketLayer, ConnectToAClosedPortIsRefused) {
    std::uint16_t closedPort;
    {
        LoopbackPeer peer;  // a port that was just free and is free again
        closedPort = peer.Port();
    }
    SocketHandle socket = CreateStreamSocket();
    ASSERT_NE(socket, kInvalidSocket);
    EXPECT_FALSE(ConnectSocket(socket, 0x7F000001, closedPort));
    EXPECT_EQ(GetSocketLastError(), WSAECONNREFUSED);
    EXPECT_FALSE(ConnectSocket(socket, 0x7F000001, 0));
    EXPECT_TRUE(CloseSocket(socket));
    // Nothing may open a descriptor between the two closes. The number could be given out again,
    // and the second close would then succeed on it.
    EXPECT_FALSE(CloseSocket(socket));
    EXPECT_EQ(GetSocketLastError(), WSAENOTSOCK);
}

TEST(SocketLayer, ReceivesWhatIsAvailableAndSaysWouldBlockWhenNothingIs) {
    Connected c;
    // Without this the first receive would block for good, as the peer has sent nothing yet.
    ASSERT_TRUE(SetSocketNonBlocking(c.socket, true));
    char bytes[16];
    EXPECT_EQ(ReceiveFromSocket(c.socket, bytes, sizeof bytes), -1);
    EXPECT_EQ(GetSocketLastError(), WSAEWOULDBLOCK);

    ASSERT_TRUE(c.peer.Send("hello"));
    ASSERT_EQ(WaitUntilReadable(c.socket, 5000, nullptr), SocketWait::Readable);
    std::uint32_t available = 0;
    ASSERT_TRUE(SocketBytesAvailable(c.socket, &available));
    EXPECT_EQ(available, 5u);
    // Asking for the available count took nothing from the stream: 3 of the 5 bytes come now, and
    // the next call appends the other 2 behind them.
    EXPECT_EQ(ReceiveFromSocket(c.socket, bytes, 3), 3);
    EXPECT_EQ(ReceiveFromSocket(c.socket, bytes + 3, sizeof bytes - 3), 2);
    EXPECT_EQ(std::string(bytes, 5), "hello");

    EXPECT_EQ(SendToSocket(c.socket, "back", 4), 4);
    EXPECT_EQ(c.peer.Receive(4), "back");

    c.peer.CloseAccepted();
    // A close also makes the socket readable. The receive then gives 0, which sets it apart from
    // the -1 with WSAEWOULDBLOCK of an open but empty stream.
    ASSERT_EQ(WaitUntilReadable(c.socket, 5000, nullptr), SocketWait::Readable);
    EXPECT_EQ(ReceiveFromSocket(c.socket, bytes, sizeof bytes), 0);  // the peer's close
}

TEST(SocketLayer, WaitEndsOnTimeOnWakeupAndFailsOnAClosedHandle) {
    Connected c;
    SocketWakeup wakeup;
    ASSERT_TRUE(wakeup.Valid());
    EXPECT_EQ(WaitUntilReadable(c.socket, 20, &wakeup), SocketWait::TimedOut);
    // kInvalidSocket means there is no socket to watch: the wait runs on the time limit and the
    // wakeup alone and does not fail.
    EXPECT_EQ(WaitUntilReadable(kInvalidSocket, 20, &wakeup), SocketWait::TimedOut);

    // Woken from another thread in the middle of a long wait, with and without a socket.
    for (SocketHandle socket : {c.socket, kInvalidSocket}) {
        // A signal stays set until it is reset, so without this the second round would return at
        // once, before its thread had signalled.
        wakeup.Reset();
        std::thread waker([&wakeup] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            wakeup.Signal();
        });
        // It does not matter whether the signal comes before or during the wait, because it stays
        // set. The 10000 limit is reached only if waking fails.
        EXPECT_EQ(WaitUntilReadable(socket, 10000, &wakeup), SocketWait::Woken);
        waker.join();
        EXPECT_EQ(WaitUntilReadable(socket, 10000, &wakeup), SocketWait::Woken);  // stays set
    }
    wakeup.Reset();
    // A limit of 0 is allowed and looks once; the negative one below is refused as an invalid
    // argument and does not mean an endless wait.
    EXPECT_EQ(WaitUntilReadable(c.socket, 0, &wakeup), SocketWait::TimedOut);

    EXPECT_EQ(WaitUntilReadable(c.socket, -1, nullptr), SocketWait::Failed);
    EXPECT_EQ(GetSocketLastError(), WSAEINVAL);
    ASSERT_TRUE(CloseSocket(c.socket));
    // Unlike kInvalidSocket, a handle that was valid and is now closed must fail, not sit out the
    // time limit.
    EXPECT_EQ(WaitUntilReadable(c.socket, 10000, nullptr), SocketWait::Failed);
    EXPECT_EQ(GetSocketLastError(), WSAENOTSOCK);
    // Keeps the destructor of Connected from closing the handle a second time.
    c.socket = kInvalidSocket;
}

TEST(SocketLayer, UrgentDataIsTheExceptionalCondition) {
    Connected c;
    EXPECT_EQ(SelectException(c.socket, 1000), 0);
    ASSERT_TRUE(c.peer.Send("x", MSG_OOB));
    int seen = 0;
    // The urgent byte may arrive after the first look, so the call is repeated while it gives 0. A
    // -1 ends the loop as well and fails the check below.
    for (int i = 0; i < 500 && seen == 0; ++i) {
        seen = SelectException(c.socket, 10000);
    }
    EXPECT_EQ(seen, 1);
    // Here kInvalidSocket is an error, whereas WaitUntilReadable accepts it.
    EXPECT_EQ(SelectException(kInvalidSocket, 1000), -1);
    EXPECT_EQ(GetSocketLastError(), WSAENOTSOCK);
}

TEST(SocketLayer, SendingToAPeerThatHasGoneFailsWithoutASignal) {
    Connected c;
    c.peer.CloseAccepted();
    // The first send may still go out; the peer's reset then makes a later one fail. A SIGPIPE
    // would end the test program here.
    int result = 0;
    // The pauses add up to about one second at most, 200 × 5 ms. A failed send skips its pause and
    // ends the loop.
    for (int i = 0; i < 200 && result >= 0; ++i) {
        result = SendToSocket(c.socket, "data", 4);
        if (result >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_EQ(result, -1);
    int code = GetSocketLastError();
    EXPECT_TRUE(code == WSAECONNRESET || code == WSAESHUTDOWN) << code;
}

// A listener whose queue is full: the next client's SYN is not answered, so its connect never
// completes on its own.
class FullBacklogListener {
public:
    // Binds to port 0 so that the kernel picks a free one; getsockname then writes that port into
    // the address the clients connect to. On a failure full_ stays false, which the test must
    // check through Full().
    FullBacklogListener() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        for (int attempt = 0; attempt < 32; ++attempt) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            // Nobody accepts these clients, and they stay open until the destructor so that they
            // keep their places in the queue.
            queued_.push_back(fd);
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            pollfd p{fd, POLLOUT, 0};
            // poll gives 0 when the connect is still unfinished after 200 ms, which is the sign of
            // a full queue. A finished connect makes the socket writable, and the next client is
            // tried.
            if (poll(&p, 1, 200) == 0) {
                full_ = true;
                return;
            }
        }
    }
    ~FullBacklogListener() {
        for (int fd : queued_) {
            close(fd);
        }
        close(listener_);
    }
    bool Full() const { return full_; }
    std::uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    bool full_ = false;
    std::vector<int> queued_;
};

TEST(SocketLayer, AConnectThatIsNeverAnsweredEndsAtItsTimeLimitAndKeepsTheSocketsMode) {
    FullBacklogListener listener;
    ASSERT_TRUE(listener.Full());
    SocketHandle socket = CreateStreamSocket();
    ASSERT_NE(socket, kInvalidSocket);
    EXPECT_FALSE(ConnectSocket(socket, 0x7F000001, listener.Port(), 300));
    EXPECT_EQ(GetSocketLastError(), WSAETIMEDOUT);
    // The socket must be blocking again after the timed connect, also when that connect failed.
    EXPECT_EQ(fcntl(socket, F_GETFL) & O_NONBLOCK, 0);
    CloseSocket(socket);

    // The program is leaving: a wait of the login's gives up at once.
    KeepWindowAlive alive;
    // Must come after the scope above, since an interruption outside a scope has no effect. It
    // holds until alive is destroyed, so both the connect and the name lookup below end with
    // WSAEINTR.
    InterruptPumpedWaits();
    socket = CreateStreamSocket();
    // The full listener matters here too: no connect to it can succeed before the interruption is
    // noticed.
    EXPECT_FALSE(ConnectSocket(socket, 0x7F000001, listener.Port()));
    EXPECT_EQ(GetSocketLastError(), WSAEINTR);
    std::uint32_t address = 0;
    EXPECT_FALSE(ResolveHostName("localhost", &address));
    EXPECT_EQ(GetSocketLastError(), WSAEINTR);
    CloseSocket(socket);
}

TEST(SocketLayer, InsideAKeptAliveScopeNamesResolveAndConnectsSucceedAsElsewhere) {
    KeepWindowAlive alive;
    std::uint32_t address = 0;
    EXPECT_TRUE(ResolveHostName("localhost", &address));
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_FALSE(ResolveHostName("no-such-host.invalid", &address));
    EXPECT_EQ(GetSocketLastError(), WSAHOST_NOT_FOUND);
    Connected connected;
    // The counterpart to the timed-out connect: after a successful one inside a scope the socket
    // is blocking as well.
    EXPECT_EQ(fcntl(connected.socket, F_GETFL) & O_NONBLOCK, 0);
}

TEST(PumpedWaits, AnInterruptionHoldsUntilTheOutermostScopeEnds) {
    // With no descriptor and no time limit nothing could end this wait, so it fails at once. With
    // a limit, as in the next line, it is a plain delay.
    EXPECT_EQ(WaitForDescriptor(-1, WaitFor::Readable, -1), PumpedWaitResult::Failed);
    EXPECT_EQ(WaitForDescriptor(-1, WaitFor::Readable, 20), PumpedWaitResult::TimedOut);
    InterruptPumpedWaits();  // no scope: nothing to interrupt
    EXPECT_FALSE(PumpedWaitsInterrupted());
    {
        KeepWindowAlive outer;
        {
            KeepWindowAlive inner;
            InterruptPumpedWaits();
        }
        // The end of the inner scope must not clear the interruption, because the outer scope is
        // still open.
        EXPECT_TRUE(PumpedWaitsInterrupted());
        EXPECT_EQ(WaitForDescriptor(-1, WaitFor::Readable, 1000), PumpedWaitResult::Interrupted);
        // The pause gives false when it was cut short and true, as in the last line of the test,
        // when it ran its full time.
        EXPECT_FALSE(PauseKeepingWindowAlive(1000));
    }
    EXPECT_FALSE(PumpedWaitsInterrupted());
    EXPECT_TRUE(PauseKeepingWindowAlive(1));
}

}  // namespace

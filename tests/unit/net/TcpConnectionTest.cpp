// The TCP connection against a loopback peer: addresses, reads with a time-out, sends, and the
// receive loop with its notices, its idle waits and its stop and join. The UI thread is the test
// thread on the null main loop; every wait is bounded.
#include "net/TcpConnection.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/null/NullMainLoop.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/NoticeRecorder.h"
#include "tests/support/NullLoopPump.h"

namespace {

using namespace std::chrono_literals;

class TcpConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::null::ResetMainLoop()); }
    void TearDown() override {
        connection.reset();  // joins a loop still running
        SetSocketErrorBox(nullptr);
        EXPECT_TRUE(platform::null::ResetMainLoop());
    }

    void ConnectToPeer() {
        ASSERT_TRUE(connection->Connect(peer.Address().c_str()));
        ASSERT_TRUE(peer.Accept());
    }

    // The receive thread as the data session runs it: the loop, then the close.
    void StartLoop() {
        TcpConnection* self = connection.get();
        ASSERT_TRUE(self->StartReceiveThread([self, handle = notices.Handler()](std::stop_token) {
            self->ReceiveLoop(handle);
            self->Close();
            return 0;
        }));
    }

    // Handles the loop's notices until done() holds or 5 s have passed.
    static bool PumpUntil(const std::function<bool()>& done) { return PumpNullUntil(done); }
    // Handles the loop's notices for a while, for checks that something does not happen.
    static void PumpFor(std::chrono::milliseconds duration) { PumpNullFor(duration); }

    LoopbackPeer peer;
    std::unique_ptr<TcpConnection> connection = std::make_unique<TcpConnection>();
    TcpConnection* live = connection.get();
    // Read without the lock, also while the connection is being deleted.
    NoticeRecorder notices{[this] { return live->Buffer(); }};
};

bool IsBlocking(int fd) {
    return (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
}

bool HasNoDelay(int fd) {
    int value = 0;
    socklen_t length = sizeof value;
    return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 && value != 0;
}

TEST_F(TcpConnectionTest, StartsWithABufferAndNoSocket) {
    EXPECT_EQ(connection->socket.load(), kNoSocket);
    ASSERT_NE(connection->Buffer(), nullptr);
    EXPECT_EQ(connection->Buffer()->capacity, kReceiveBufferSize);
    EXPECT_EQ(connection->LockBuffer(), connection->Buffer());
    connection->UnlockBuffer();
}

TEST_F(TcpConnectionTest, ConnectsBlockingWithNoDelayToEachFormOfAddress) {
    std::string port = std::to_string(peer.Port());
    std::string longest = "127.0.0.1:";
    longest += std::string(255 - longest.size() - port.size(), '0') + port;
    ASSERT_EQ(longest.size(), 255u);
    const std::string addresses[] = {
        "127.0.0.1:" + port,
        "localhost:" + port,                                 // resolved by name
        "127.0.0.1:" + std::to_string(peer.Port() + 65536),  // kept in 16 bits
        "127.0.0.1:" + port + "/feed",                       // digits up to the first non-digit
        longest,
    };
    for (const std::string& address : addresses) {
        ASSERT_TRUE(connection->Connect(address.c_str())) << address;
        ASSERT_TRUE(peer.Accept()) << address;
        int fd = connection->socket.load();
        EXPECT_NE(fd, kNoSocket);
        EXPECT_TRUE(IsBlocking(fd)) << address;
        EXPECT_TRUE(HasNoDelay(fd)) << address;
    }
}

TEST_F(TcpConnectionTest, AFailedConnectLeavesNoSocketAndClosesTheOldOne) {
    std::uint16_t closedPort;
    {
        LoopbackPeer gone;
        closedPort = gone.Port();
    }
    std::string port = std::to_string(peer.Port());
    std::string tooLong = "127.0.0.1:";
    tooLong += std::string(256 - tooLong.size() - port.size(), '0') + port;
    struct Case {
        std::string address;
        int lastError;  // 0: any
    } cases[] = {
        {tooLong, platform::WSAEINVAL},
        {"no-such-host.invalid:" + port, platform::WSAEINVAL},
        {":" + port, platform::WSAEINVAL},
        {"127.0.0.1:", 0},  // port 0
        {"127.0.0.1:x" + port, 0},
        {"127.0.0.1:" + std::to_string(closedPort), platform::WSAECONNREFUSED},
    };
    for (const Case& c : cases) {
        ConnectToPeer();
        EXPECT_FALSE(connection->Connect(c.address.c_str())) << c.address;
        EXPECT_EQ(connection->socket.load(), kNoSocket) << c.address;
        if (c.lastError != 0) {
            EXPECT_EQ(platform::GetSocketLastError(), c.lastError) << c.address;
        }
        EXPECT_TRUE(peer.SeesClose()) << c.address;
    }
    EXPECT_FALSE(connection->Connect(nullptr));
}

TEST_F(TcpConnectionTest, ReadGivesCountsZeroForNothingOrClosedAndNegativeForFailure) {
    char bytes[64];
    EXPECT_LT(connection->Read(bytes, sizeof bytes, 50), 0);  // no socket
    EXPECT_EQ(connection->Read(bytes, sizeof bytes, 0), -1);

    ConnectToPeer();
    EXPECT_EQ(connection->Read(bytes, sizeof bytes, 30), 0);  // the time passed
    ASSERT_TRUE(peer.Send("WELCOME"));
    EXPECT_EQ(connection->Read(bytes, sizeof bytes, 5000), 7);
    EXPECT_EQ(std::string(bytes, 7), "WELCOME");
    ASSERT_TRUE(peer.Send("abc"));
    EXPECT_EQ(connection->Read(bytes, sizeof bytes, 0), 3);  // blocking, data there

    ASSERT_TRUE(connection->SetNonBlocking());
    EXPECT_EQ(connection->Read(bytes, sizeof bytes, 0), 0);  // would block
    ASSERT_TRUE(connection->SetBlocking());

    peer.CloseAccepted();
    EXPECT_EQ(connection->Read(bytes, sizeof bytes, 5000), 0);
    EXPECT_EQ(connection->Read(bytes, sizeof bytes, 0), 0);
}

TEST_F(TcpConnectionTest, SendAllDeliversEverythingInOrder) {
    EXPECT_EQ(connection->SendText("INFO\r\n"), 0);  // no socket
    ConnectToPeer();
    EXPECT_EQ(connection->SendAll("never", 0), 0);
    EXPECT_EQ(connection->SendAll("never", -3), 0);
    EXPECT_EQ(connection->SendText("INFO\r\n"), 6);
    EXPECT_EQ(peer.Receive(6), "INFO\r\n");  // nothing of the empty sends

    // More than the socket takes at once: the rest goes out as the peer drains.
    std::string big(4 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>('a' + i % 23);
    }
    std::string got;
    std::thread reader([&] { got = peer.Receive(big.size()); });
    EXPECT_EQ(connection->SendAll(big.data(), static_cast<int>(big.size())),
              static_cast<int>(big.size()));
    reader.join();
    EXPECT_TRUE(got == big);
}

TEST_F(TcpConnectionTest, LoopHandsOnBytesInOrderOnTheUiThreadAndDropsEarlierOnes) {
    ConnectToPeer();
    ReceiveBuffer* buffer = connection->Buffer();
    std::memcpy(buffer->data, "stale", 5);
    buffer->fill = 5;  // left from an earlier connection
    StartLoop();
    ASSERT_TRUE(peer.Send("a1\r"));
    ASSERT_TRUE(PumpUntil([&] { return notices.Delivered() == "a1\r"; }));
    ASSERT_TRUE(peer.Send("a2\ra3\r"));
    ASSERT_TRUE(PumpUntil([&] { return notices.Delivered() == "a1\ra2\ra3\r"; }));
    for (const Notice& n : notices.All()) {
        EXPECT_EQ(n.what, kFeedDataNotice);
    }
    EXPECT_TRUE(notices.AllOnUiThread());
    EXPECT_TRUE(connection->IsReceiving());
}

TEST_F(TcpConnectionTest, UrgentDataEndsTheLoopWithTheLossNotice) {
    ConnectToPeer();
    StartLoop();
    ASSERT_TRUE(peer.Send("q\r"));
    ASSERT_TRUE(PumpUntil([&] { return notices.Delivered() == "q\r"; }));
    ASSERT_TRUE(peer.Send("!", MSG_OOB));
    ASSERT_TRUE(PumpUntil(
        [&] { return !notices.All().empty() && notices.All().back().what == kFeedLossNotice; }));
    EXPECT_TRUE(notices.AllOnUiThread());
    ASSERT_TRUE(PumpUntil([&] { return !connection->IsReceiving(); }));
    EXPECT_TRUE(connection->StopReceiveThread());
    EXPECT_EQ(connection->socket.load(), kNoSocket);  // closed by the receive thread
    EXPECT_TRUE(peer.SeesClose());
}

TEST_F(TcpConnectionTest, AFailedReadHandsOnTheHeldBytesBeforeTheLossNotice) {
    ConnectToPeer();
    // The first notice leaves its incomplete line in the buffer and swaps the socket for a pipe
    // with bytes in it: the loop then sees bytes available but its receive fails.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], "zz", 2), 2);
    notices.OnNotice([&](ReceiveBuffer&) {
        if (notices.Count() == 1) {
            dup2(pipeEnds[0], connection->socket.load());
        }
    });
    StartLoop();
    ASSERT_TRUE(peer.Send("partial"));
    ASSERT_TRUE(PumpUntil(
        [&] { return !notices.All().empty() && notices.All().back().what == kFeedLossNotice; }));
    const std::vector<Notice> all = notices.All();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[all.size() - 2].what, kFeedDataNotice);
    EXPECT_EQ(all[all.size() - 2].bytes, "partial");
    EXPECT_EQ(connection->stopFlag.load(), 1);
    EXPECT_TRUE(connection->StopReceiveThread());
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST_F(TcpConnectionTest, AFullBufferIsOfferedAgainUntilThereIsRoom) {
    ConnectToPeer();
    int fullOffers = 0;
    notices.OnNotice([&](ReceiveBuffer& buffer) {
        ASSERT_LE(buffer.fill, buffer.capacity);
        if (buffer.fill == buffer.capacity && ++fullOffers == 2) {
            buffer.Clear();  // room at the second offer only
        }
    });
    StartLoop();
    std::string line(kReceiveBufferSize + 10, 'x');
    line.back() = '\r';
    std::thread sender([&] { peer.Send(line); });
    ASSERT_TRUE(PumpUntil([&] {
        return !notices.All().empty() && notices.All().back().bytes == std::string(9, 'x') + "\r";
    }));
    sender.join();
    EXPECT_EQ(fullOffers, 2);
}

TEST_F(TcpConnectionTest, AnOrderlyCloseOrAResetEndsTheLoopAtOnceWithTheLossNotice) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "orderly close");
        ConnectToPeer();
        notices.OnNotice([](ReceiveBuffer&) {});  // an incomplete line stays in the buffer
        StartLoop();
        ASSERT_TRUE(peer.Send("incomplete"));
        ASSERT_TRUE(PumpUntil([&] { return !notices.All().empty(); }));
        if (reset) {
            // A close with a zero linger time sends a reset instead of the end of the stream.
            const linger abort{1, 0};
            ASSERT_EQ(setsockopt(peer.Accepted(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
        }
        peer.CloseAccepted();
        // Well within the watchdog's 15 s; the loop does not wait for silence.
        ASSERT_TRUE(PumpUntil([&] {
            return !notices.All().empty() && notices.All().back().what == kFeedLossNotice;
        }));
        const std::vector<Notice> all = notices.All();
        for (std::size_t i = 0; i + 1 < all.size(); ++i) {
            EXPECT_EQ(all[i].what, kFeedDataNotice);
            EXPECT_EQ(all[i].bytes, "incomplete");
        }
        ASSERT_TRUE(PumpUntil([&] { return !connection->IsReceiving(); }));
        EXPECT_TRUE(connection->StopReceiveThread());
        EXPECT_EQ(connection->socket.load(), kNoSocket);  // closed by the receive thread
        notices.Clear();
    }
}

TEST_F(TcpConnectionTest, StoppingJoinsALoopBlockedInItsNoticeAndSendsNoLossNotice) {
    ConnectToPeer();
    StartLoop();
    ASSERT_TRUE(peer.Send("b1\r"));
    // Nobody pumps: the loop waits in its synchronous notice while the UI thread stops it.
    ASSERT_TRUE(platform::null::WaitForQueued(5s));
    EXPECT_TRUE(connection->StopReceiveThread());
    EXPECT_FALSE(connection->IsReceiving());
    ASSERT_EQ(notices.Count(), 1u);  // handled by the join
    EXPECT_EQ(notices.All()[0].what, kFeedDataNotice);
    PumpFor(50ms);
    EXPECT_EQ(notices.Count(), 1u);
}

TEST_F(TcpConnectionTest, DeletingTheConnectionStopsAndJoinsItsLoop) {
    ConnectToPeer();
    StartLoop();
    ASSERT_TRUE(peer.Send("c1\r"));
    ASSERT_TRUE(platform::null::WaitForQueued(5s));
    connection.reset();
    EXPECT_TRUE(peer.SeesClose());
    PumpFor(50ms);
    for (const Notice& n : notices.All()) {
        EXPECT_EQ(n.what, kFeedDataNotice);
    }
}

TEST_F(TcpConnectionTest, ConnectingAgainEndsTheOldLoopFirst) {
    ConnectToPeer();
    StartLoop();
    ASSERT_TRUE(peer.Send("old\r"));
    ASSERT_TRUE(PumpUntil([&] { return notices.Delivered() == "old\r"; }));

    LoopbackPeer second;
    ASSERT_TRUE(connection->Connect(second.Address().c_str()));
    EXPECT_FALSE(connection->IsReceiving());
    EXPECT_TRUE(peer.SeesClose());
    ASSERT_TRUE(second.Accept());
    StartLoop();
    ASSERT_TRUE(second.Send("new\r"));
    ASSERT_TRUE(PumpUntil([&] { return notices.Delivered() == "old\rnew\r"; }));
    for (const Notice& n : notices.All()) {
        EXPECT_EQ(n.what, kFeedDataNotice);
    }
}

TEST_F(TcpConnectionTest, ALoopWithoutSocketIdlesUntilStopped) {
    StartLoop();
    ASSERT_TRUE(PumpUntil([&] { return connection->IsReceiving(); }));
    PumpFor(400ms);
    EXPECT_TRUE(connection->IsReceiving());
    connection->RequestStop();
    ASSERT_TRUE(PumpUntil([&] { return !connection->IsReceiving(); }));
    EXPECT_TRUE(connection->StopReceiveThread());
    EXPECT_TRUE(notices.All().empty());
}

TEST_F(TcpConnectionTest, AStopRequestedBeforeTheLoopStartsStillEndsIt) {
    ConnectToPeer();
    connection->RequestStop();
    connection->ReceiveLoop(notices.Handler());  // returns at once instead of running on
    EXPECT_TRUE(notices.All().empty());
    // The next connection starts without the request.
    ConnectToPeer();
    EXPECT_EQ(connection->stopFlag.load(), 0);
}

// The boxes the socket layer's failures asked for: text and caption.
std::vector<std::pair<std::u16string, std::u16string>> SocketErrorBoxes;

TEST_F(TcpConnectionTest, AFailedShutdownOfTheSocketLayerIsReportedInTheWindowsBox) {
    SocketErrorBoxes.clear();
    SetSocketErrorBox([](std::u16string_view text, std::u16string_view caption) {
        SocketErrorBoxes.emplace_back(text, caption);
    });
    EXPECT_TRUE(StartSocketLayer());
    EXPECT_TRUE(StopSocketLayer());
    EXPECT_TRUE(SocketErrorBoxes.empty());

    EXPECT_FALSE(StopSocketLayer());  // not started any more
    ASSERT_EQ(SocketErrorBoxes.size(), 1u);
    EXPECT_EQ(SocketErrorBoxes[0].first, u"WSACleanup code=10093");
    EXPECT_EQ(SocketErrorBoxes[0].second, u"Error");

    // Off the UI thread, or without a box, the failure is only logged.
    std::thread other([] { StopSocketLayer(); });
    other.join();
    SetSocketErrorBox(nullptr);
    EXPECT_FALSE(StopSocketLayer());
    EXPECT_EQ(SocketErrorBoxes.size(), 1u);
}

}  // namespace

// The HTTP tunnel against the market simulator's tunnel, in-process on 127.0.0.1, with the Qt
// main loop running the loop's notices on the UI thread: the ticket presented by an exchange opens
// a session, the queued handshake rides on the first poll and its answer comes back to the UI
// thread, later commands are answered, the carrier's page keeps the session id, Stop ends the loop
// without a loss notice, and LOGOUT ends the session. Every wait is bounded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "net/HttpTunnel.h"
#include "sim/Simulator.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/NoticeRecorder.h"

namespace {

using namespace std::chrono_literals;

class HttpTunnelSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::SimOptions options;
        options.controlPortEnabled = false;
        options.extrasSeconds = 0;
        simulator = std::make_unique<sim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(simulator->Start(&error)) << error;
    }
    void TearDown() override {
        tunnel.reset();
        simulator.reset();
    }

    // Runs the Qt loop until done() holds or limit has passed.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // Logs in at the access server as the tunnel account: the data server's address and ticket.
    void LogIn(std::string* host, std::string* ticket) {
        std::string reply = AskLoopback(simulator->Ports().access, "Btunnel:tunnel\r\n");
        ASSERT_EQ(reply.rfind("welcome ", 0), 0u) << reply;
        std::size_t hostEnd = reply.find(' ', 8);
        std::size_t ticketStart = reply.rfind("] ");
        ASSERT_NE(ticketStart, std::string::npos) << reply;
        *host = reply.substr(8, hostEnd - 8);
        *ticket = reply.substr(ticketStart + 2, reply.find('\r', ticketStart) - ticketStart - 2);
        ASSERT_EQ(*host, "127.0.0.1:" + std::to_string(simulator->Ports().tunnel));
    }

    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<HttpTunnel> tunnel = std::make_unique<HttpTunnel>();
    // Read under the buffer's lock, as the shell's framing does.
    NoticeRecorder notices{[this] { return tunnel->innerConnection->LockBuffer(); },
                           [this] { tunnel->innerConnection->UnlockBuffer(); }};
    std::atomic<std::uint32_t> lastData{0};
};

TEST_F(HttpTunnelSimTest, ASessionThroughTheSimulatorsTunnel) {
    std::string host;
    std::string ticket;
    ASSERT_NO_FATAL_FAILURE(LogIn(&host, &ticket));

    std::vector<char> reply(kReceiveBufferSize);
    std::string present = "B" + ticket;
    ASSERT_GT(tunnel->Exchange(host.c_str(), present.c_str(), reply.data(),
                               static_cast<int>(reply.size()), 30000),
              0);
    EXPECT_STREQ(reply.data(), "welcome tunnel\r\n");
    const std::uint32_t session = tunnel->SessionId();
    ASSERT_NE(session, 0u);

    // The carrier's page answers in the server's place: the session id stays as it was, and the
    // logout it swallowed never reached the server. (Before the loop runs: a poll the loop
    // abandons at its stop could otherwise meet the page first.)
    simulator->SetCarrierPage(sim::CarrierMode::kOnce);
    int length = tunnel->Exchange(nullptr, "LOGOUT", reply.data(), 256, 2500);
    ASSERT_GT(length, 0);
    EXPECT_EQ(reply[0], '<');
    EXPECT_EQ(tunnel->SessionId(), session);
    EXPECT_EQ(simulator->CarrierPagesServed(), 1u);

    HttpTunnel* self = tunnel.get();
    ASSERT_TRUE(self->StartReceiveThread([this, self](std::stop_token) {
        self->QueueCommand(
            "INFO\r\nLANG ITA\r\nASL \r\nLATEST-VERSION 1.0.0 (LRN)\r\nEXLIST\r\n"
            "ECHO START-MARKER\r\n",
            true);
        self->ReceiveLoop(notices.Handler(), &lastData);
        return 0;
    }));
    ASSERT_TRUE(PumpUntil([&] {
        return notices.Delivered().find("START-MARKER") != std::string::npos;
    })) << notices.Delivered();
    EXPECT_NE(notices.Delivered().find("INFO:"), std::string::npos);
    EXPECT_NE(notices.Delivered().find("SUBSET:"), std::string::npos);
    EXPECT_EQ(notices.Delivered().find("HTTP/1."), std::string::npos);  // every head was taken out
    EXPECT_NE(lastData.load(), 0u);
    EXPECT_TRUE(notices.AllOnUiThread());

    // A command queued while the feed runs is answered through the next request.
    tunnel->QueueCommand("ECHO THROUGH-THE-TUNNEL\r\n", false);
    ASSERT_TRUE(PumpUntil(
        [&] { return notices.Delivered().find("THROUGH-THE-TUNNEL") != std::string::npos; }));

    EXPECT_TRUE(tunnel->Stop());
    EXPECT_FALSE(tunnel->IsReceiving());
    EXPECT_EQ(notices.LossNotices(), 0);

    EXPECT_GE(tunnel->Exchange(nullptr, "LOGOUT", reply.data(), 256, 2500), 0);
    EXPECT_EQ(tunnel->SessionId(), session);
    // The session is gone now: a later request is told so.
    EXPECT_EQ(tunnel->Exchange(nullptr, "WFD", reply.data(), 256, 2500), 0);
    EXPECT_EQ(tunnel->SessionId(), 0u);
}

}  // namespace

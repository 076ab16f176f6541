// The servers' behaviours for the client's connection handling: an access, data or tunnel server
// that accepts and never answers, one that answers after a delay, one whose backlog is full (a
// connect never completes), and a tunnel that answers 410, 404, 500 or an empty 200 at once, or
// ends its responses with a reset once they were acknowledged. Every wait is bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "SimTestSupport.h"
#include "sim/Simulator.h"

namespace {

using simtest::Client;
using simtest::FeedLine;

// A connect that is not waited for: the socket, and whether it completed within waitMs.
struct PendingConnect {
    explicit PendingConnect(uint16_t port) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~PendingConnect() { close(fd); }
    bool Completes(int waitMs) const {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        return poll(&p, 1, waitMs) == 1 &&
               getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    int fd = -1;
};

// One request on a socket of its own: everything received, and how the connection ended (0 for an
// orderly close, else the error of the last receive).
struct Ending {
    std::string response;
    int error = -1;
};

Ending Exchange(uint16_t port, const std::string& request) {
    Ending ending;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
        close(fd);
        return ending;
    }
    const int64_t deadline = simtest::NowMs() + 5000;
    while (simtest::NowMs() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            ending.response.append(chunk, static_cast<size_t>(n));
            continue;
        }
        ending.error = n == 0 ? 0 : errno;
        break;
    }
    close(fd);
    return ending;
}

class SimStall : public ::testing::Test {
protected:
    void SetUp() override {
        sim::SimOptions options;
        options.extrasSeconds = 0;
        options.compressPercent = 0;
        options.configText = "hold 1\n";
        simulator_ = std::make_unique<sim::Simulator>(options);
        ASSERT_TRUE(simulator_->Start());
    }

    // Sends the line to the server and waits up to waitMs for a whole reply line; the time it
    // took, or -1 when none came.
    int64_t ReplyAfter(uint16_t port, const std::string& line, int waitMs, std::string* reply) {
        Client client(port);
        EXPECT_TRUE(client.Connected());
        const int64_t start = simtest::NowMs();
        client.Send(line);
        while (client.Buffer().find('\n') == std::string::npos &&
               simtest::NowMs() - start < waitMs) {
            if (!client.Receive(20)) {
                break;
            }
        }
        *reply = client.Buffer();
        return reply->find('\n') == std::string::npos ? -1 : simtest::NowMs() - start;
    }

    std::string Ticket(const std::string& credentials) {
        return simtest::Ticket(simulator_->Ports().access, credentials);
    }

    std::unique_ptr<sim::Simulator> simulator_;
};

TEST_F(SimStall, AServerThatNeverAnswersOrAnswersLate) {
    struct Case {
        const char* server;
        bool access;
    };
    for (const Case& c : {Case{"access", true}, Case{"data", false}}) {
        SCOPED_TRACE(c.server);
        const std::string ticket = Ticket("demo:demo");
        ASSERT_FALSE(ticket.empty());
        const uint16_t port = c.access ? simulator_->Ports().access : simulator_->Ports().data;
        const std::string line = c.access ? "Bdemo:demo\r\n" : "B" + ticket + "\r\n";
        std::string reply;
        ASSERT_EQ(simulator_->Control(std::string("STALL ") + c.server + " never"), "OK");
        {
            // Accepted and read, never answered, and not closed either.
            Client client(port);
            ASSERT_TRUE(client.Connected());
            client.Send(line);
            EXPECT_FALSE(client.WaitClosed(700));
            EXPECT_TRUE(client.Buffer().empty());
        }
        ASSERT_EQ(simulator_->Control(std::string("STALL ") + c.server + " after 2"), "OK");
        const int64_t took = ReplyAfter(port, line, 6000, &reply);
        EXPECT_GE(took, 1950) << reply;
        EXPECT_EQ(reply.rfind("welcome ", 0), 0U) << reply;
        ASSERT_EQ(simulator_->Control(std::string("STALL ") + c.server + " off"), "OK");
        const int64_t prompt =
            ReplyAfter(port, c.access ? line : "B" + Ticket("demo:demo") + "\r\n", 3000, &reply);
        EXPECT_GE(prompt, 0);
        EXPECT_LT(prompt, 1900);
    }
}

TEST_F(SimStall, AFullBacklogKeepsConnectsFromCompleting) {
    for (const char* server : {"access", "data", "tunnel"}) {
        SCOPED_TRACE(server);
        const std::string which(server);
        const uint16_t port = which == "access" ? simulator_->Ports().access
                              : which == "data" ? simulator_->Ports().data
                                                : simulator_->Ports().tunnel;
        ASSERT_EQ(simulator_->Control("STALL " + which + " backlog"), "OK");
        PendingConnect waiting(port);
        EXPECT_FALSE(waiting.Completes(600));
        // The other servers still take connections.
        Client web(simulator_->Ports().web);
        EXPECT_TRUE(web.Connected());
        ASSERT_EQ(simulator_->Control("STALL " + which + " off"), "OK");
        // The client's next attempt at the handshake goes through once the queue is drained.
        EXPECT_TRUE(waiting.Completes(8000));
        Client fresh(port);
        EXPECT_TRUE(fresh.Connected());
    }
}

TEST_F(SimStall, TunnelAnswersAtOnceAndResetsAfterTheBytes) {
    const uint16_t port = simulator_->Ports().tunnel;
    const std::string login = simtest::HttpExchange(
        port, simtest::TunnelRequest(port, "B" + Ticket("tunnel:tunnel"), "$0"), 5000);
    const std::string session = simtest::HeaderValue(login, "HTTP-Session-Id");
    ASSERT_EQ(simtest::Body(login).rfind("welcome ", 0), 0U) << login;
    const std::string echo =
        simtest::TunnelRequest(port, simtest::EscapeQuery("ECHO X\r\n"), session);

    struct Case {
        const char* command;
        const char* status;
    };
    for (const Case& c : {Case{"TUNNEL 410", " 410 "}, Case{"TUNNEL 404", " 404 "},
                          Case{"TUNNEL 500", " 500 "}, Case{"TUNNEL empty", " 200 "}}) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(simulator_->Control(c.command), "OK");
        for (int i = 0; i < 2; ++i) {
            const std::string response = simtest::HttpExchange(port, echo, 3000);
            EXPECT_EQ(response.rfind("HTTP/1.0", 0), 0U);
            EXPECT_NE(response.find(c.status), std::string::npos) << response;
            EXPECT_TRUE(simtest::Body(response).empty()) << "the command never reached the feed";
            if (std::string(c.status) == " 200 ") {
                EXPECT_EQ(simtest::HeaderValue(response, "HTTP-Session-Id"), session);
            }
        }
    }
    // "once" answers one request so; the next reaches the feed, and the session is still there.
    ASSERT_EQ(simulator_->Control("TUNNEL 410 once"), "OK");
    EXPECT_NE(simtest::HttpExchange(port, echo, 3000).find(" 410 "), std::string::npos);
    std::string body = simtest::Body(simtest::HttpExchange(port, echo, 3000));
    std::vector<FeedLine> lines = simtest::FrameLines(body);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].text, "X");

    // With resets: the whole response arrives, then the connection is reset, not closed.
    ASSERT_EQ(simulator_->Control("TUNNEL reset"), "OK");
    for (int i = 0; i < 2; ++i) {
        const Ending ended = Exchange(port, echo);
        EXPECT_NE(ended.response.find(" 200 "), std::string::npos) << ended.response;
        std::string resetBody = simtest::Body(ended.response);
        lines = simtest::FrameLines(resetBody);
        ASSERT_EQ(lines.size(), 1U) << ended.response;
        EXPECT_EQ(lines[0].text, "X");
        EXPECT_EQ(ended.error, ECONNRESET);
    }
    ASSERT_EQ(simulator_->Control("TUNNEL normal"), "OK");
    EXPECT_EQ(Exchange(port, echo).error, 0);
    EXPECT_EQ(simulator_->Control("TUNNEL sometimes"),
              "ERR TUNNEL normal|410|404|500|empty|reset [once]");
    EXPECT_EQ(simulator_->Control("STALL web never"),
              "ERR STALL access|data|tunnel off|never|after <seconds>|backlog");
    EXPECT_EQ(simulator_->Control("STALL data after x"),
              "ERR STALL access|data|tunnel off|never|after <seconds>|backlog");
    EXPECT_EQ(simulator_->Control("TUNNEL normal"), "OK");
}

}  // namespace

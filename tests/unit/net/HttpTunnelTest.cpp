// The HTTP tunnel against a scripted HTTP peer on 127.0.0.1: query escaping, the command queue,
// what an exchange makes of a response, the exact requests, refused host texts and queries, the
// polling loop with its notices, its early ends and its stop and join, and a real HTTP proxy
// (tinyproxy) in between. The UI thread is the test thread on the null main loop; every wait
// is bounded.
#include "net/HttpTunnel.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/TickCount.h"
#include "platform/null/NullMainLoop.h"
#include "tests/support/DumpableMemory.h"
#include "tests/support/ForkTestChild.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/NoticeRecorder.h"
#include "tests/support/NullLoopPump.h"

namespace {

using namespace std::chrono_literals;

// Escapes text into a buffer of room bytes. The 'x' filling means that a NUL found there was
// written by EscapeQueryText, and the check ties the returned length to the position of that NUL.
// At least one byte is allocated, so data() can be read even for a room of 0.
std::string Escaped(const char* text, int room = 256) {
    std::vector<char> out(static_cast<std::size_t>(room > 0 ? room : 1), 'x');
    int length = EscapeQueryText(out.data(), text, room);
    EXPECT_EQ(std::string(out.data()).size(), static_cast<std::size_t>(length));
    return std::string(out.data(), static_cast<std::size_t>(length));
}

// Bytes from 0x80 up must be escaped as unsigned values: \xE8 gives %E8. A null text counts as an
// empty one.
TEST(EscapeQueryTextTest, KeepsLettersAndDigitsAndEscapesEveryOtherByte) {
    EXPECT_EQ(Escaped("AS 123"), "AS%20123");
    EXPECT_EQ(Escaped("?\r\n"), "%3F%0D%0A");
    EXPECT_EQ(Escaped("azAZ09"), "azAZ09");
    EXPECT_EQ(Escaped("\xE8-\x7F\x01"), "%E8%2D%7F%01");
    EXPECT_EQ(Escaped(""), "");
    EXPECT_EQ(Escaped(nullptr), "");
}

TEST(EscapeQueryTextTest, WritesAllOrNothing) {
    EXPECT_EQ(Escaped("A B", 6), "A%20B");  // five bytes and the NUL fill the room
    EXPECT_EQ(Escaped("A B", 5), "");       // one short: nothing, the first byte NUL
    // A room of 1 holds the NUL alone, so not even the first letter is written.
    EXPECT_EQ(Escaped("AB", 1), "");
}

TEST(HttpTunnelQueueTest, AccumulatesInOrderResetsAndDropsWhatDoesNotFit) {
    HttpTunnel tunnel;
    // The return value is the escaped length added by this call, not the total pending: three
    // bytes of three characters each give 9.
    EXPECT_EQ(tunnel.QueueCommand("?\r\n", false), 9);
    EXPECT_EQ(tunnel.QueueCommand("TIME\r\n", false), 10);
    EXPECT_EQ(tunnel.PendingText(), "%3F%0D%0ATIME%0D%0A");
    // With true as second argument the text replaces what was pending instead of following it, yet
    // the return value is still the length of this command.
    EXPECT_EQ(tunnel.QueueCommand("INFO\r\n", true), 10);
    EXPECT_EQ(tunnel.PendingText(), "INFO%0D%0A");

    // Fill up to exactly 5 bytes of room left (4 usable), then offer 5 bytes and 4 bytes.
    std::string filler(static_cast<std::size_t>(kTunnelPendingSize - 5 - 10), 'F');
    // The letter F is not escaped, so the filler counts one for one: 10 bytes of INFO%0D%0A plus
    // kTunnelPendingSize - 15 leave exactly 5 bytes free.
    EXPECT_EQ(tunnel.QueueCommand(filler.c_str(), false), static_cast<int>(filler.size()));
    EXPECT_EQ(tunnel.PendingLength(), kTunnelPendingSize - 5);
    EXPECT_EQ(tunnel.QueueCommand("ABCDE", false), 0);  // needs the last free byte: dropped
    EXPECT_EQ(tunnel.PendingLength(), kTunnelPendingSize - 5);
    // After a refused command the queue stays usable: these 4 bytes fit and leave the last byte
    // for the NUL, hence a length of kTunnelPendingSize - 1 below.
    EXPECT_EQ(tunnel.QueueCommand("ABCD", false), 4);
    EXPECT_EQ(std::string(tunnel.PendingText()).substr(0, 10), "INFO%0D%0A");
    EXPECT_EQ(std::string(tunnel.PendingText()).size(),
              static_cast<std::size_t>(kTunnelPendingSize - 1));
}

// One response with the session id before and after it. The ids matter as much as the reply text,
// because the id is sent back with the next request.
struct ResponseCase {
    const char* name;
    std::string response;
    std::uint32_t idBefore;
    std::string reply;
    std::uint32_t idAfter;
    // Limits both the response bytes put in and the reply written over them, since HandleResponse
    // works in place.
    int capacity = 256;
};

TEST(HttpTunnelResponseTest, StatusSessionIdCarrierPageAndBody) {
    const ResponseCase cases[] = {
        {"ok with id", "HTTP/1.0 200 OK\r\nHTTP-Session-Id: $1A2B\r\n\r\nwelcome x\r\n", 5,
         "welcome x\r\n", 0x1A2B},
        {"ok without id", "HTTP/1.0 200 OK\r\n\r\nbody", 5, "body", 0},
        {"id without digits", "HTTP/1.0 200 OK\r\nHTTP-Session-Id: $\r\n\r\nb", 5, "b", 0},
        {"lowercase hex, more than 8 digits keep the last 8",
         "HTTP/1.0 200 OK\r\nHTTP-Session-Id: $abcdef012345\r\n\r\n", 0, "", 0xef012345},
        {"404 is accepted", "HTTP/1.0 404 Not Found\r\n\r\nmissing", 5, "missing", 0},
        {"410 is accepted", "HTTP/1.0 410 Gone\r\nHTTP-Session-Id: $0\r\n\r\n", 5, "", 0},
        {"500 is invalid", "HTTP/1.0 500 Error\r\nHTTP-Session-Id: $77\r\n\r\nx", 5,
         "invalid request/response", 0},
        {"invalid cut to the room", "HTTP/1.0 503 No\r\n\r\n", 5, "invalid", 0, 8},
        {"carrier page keeps the id",
         "HTTP/1.1 503 Down\r\nContent-type: application/x-carrivox-message\r\n"
         "HTTP-Session-Id: $CA221E5\r\n\r\n<html>\r\n",
         0x42, "<html>\r\n", 0x42},
        {"LF-only head", "HTTP/1.0 200 OK\nHTTP-Session-Id: $9\n\nfeed\r\n", 0, "feed\r\n", 9},
        {"no head end: all of it", "HTTP/1.0 200 OK\r\nHTTP-Session-Id: $9", 0,
         "HTTP/1.0 200 OK\r\nHTTP-Session-Id: $9", 9},
        {"nothing", "", 3, "", 3},
    };
    for (const ResponseCase& c : cases) {
        HttpTunnel tunnel;
        tunnel.SetSessionId(c.idBefore);
        std::vector<char> reply(static_cast<std::size_t>(c.capacity), '\0');
        std::string bytes = c.response.substr(0, static_cast<std::size_t>(c.capacity - 1));
        std::copy(bytes.begin(), bytes.end(), reply.begin());
        int length =
            tunnel.HandleResponse(reply.data(), static_cast<int>(bytes.size()), c.capacity);
        EXPECT_EQ(std::string(reply.data(), static_cast<std::size_t>(length)), c.reply) << c.name;
        EXPECT_EQ(reply[static_cast<std::size_t>(length)], '\0') << c.name;
        EXPECT_EQ(tunnel.SessionId(), c.idAfter) << c.name;
        // Nothing of a head the body was moved over stays behind it: it named the session id.
        const std::string_view rest(reply.data() + length, reply.size() - length);
        EXPECT_EQ(rest.find("Session-Id"), std::string_view::npos) << c.name;
    }
}

TEST(HttpTunnelResponseTest, CompleteOnlyWhenTheAnnouncedBodyIsThere) {
    // A response counts as complete only with an ended head and a usable length. Without one the
    // caller has to wait for the close, so false means "keep receiving" and not "broken". The
    // header name matches in any letter case, as the CONTENT-LENGTH: 0 case shows.
    struct Case {
        std::string bytes;
        bool complete;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nabcd", true},
        {"HTTP/1.0 200 OK\r\ncontent-length:4\r\n\r\nabc", false},
        {"HTTP/1.0 200 OK\r\nCONTENT-LENGTH: 0\r\n\r\n", true},
        {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n", false},  // head not ended
        {"HTTP/1.0 200 OK\r\n\r\nabcd", false},               // ends when the server closes
        {"HTTP/1.0 200 OK\r\nContent-Length: 4x\r\n\r\nabcd", false},  // unusable
        {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999\r\n\r\nab", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResponseIsComplete(c.bytes.data(), static_cast<int>(c.bytes.size())), c.complete)
            << c.bytes;
    }
    // Arriving byte by byte, the end is found at the last byte and not before.
    std::string whole = "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nxyz";
    ResponseProgress progress;
    // Update gets the start of the response and the total received so far, not the new piece. The
    // head is 38 bytes and the body 3, so only n = 41 may answer true.
    for (std::size_t n = 1; n <= whole.size(); ++n) {
        EXPECT_EQ(progress.Update(whole.data(), static_cast<int>(n)), n == whole.size()) << n;
    }
}

// A poll's response arriving in pieces into a small buffer that holds the end of an incomplete
// line of the last poll, received as the loop receives: when the buffer is full, MakeRoom, and
// after kFrame the framing takes everything held. What reaches the framing in all, and how.
TEST(PollResponseTest, OnlyTheBodyReachesTheFramingAndAHeadThatFillsTheBufferGoes) {
    using Room = PollResponse::Room;
    // The expected answers of MakeRoom are part of the case, because the same framed text could
    // also come out of a wrong sequence, such as framing before the head has ended.
    struct Case {
        const char* what;
        std::string response;
        std::vector<Room> rooms;  // MakeRoom's answers, one each time the buffer was full
        std::string framed;       // all the framing was given
    };
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 30\r\n\r\n";  // 40 bytes
    const std::string body = "L1\rL2\rL3\rL4\rL5\rL6\rL7\rL8\rL9\rLA\r";       // 30 bytes
    // 62 bytes. With the 4 old bytes that is 66, too much for the 64 of the buffer; without them
    // it fits and leaves room for 2 body bytes.
    const std::string bigHead = "HTTP/1.0 200 OK\r\nX: " + std::string(38, 'x') + "\r\n\r\n";
    // The old "part" reaches the framing only where no head end was found; once a head is
    // recognised, the old line goes with it. For bigHead the first full buffer gives kHeadPending,
    // the second holds the head and "ab" and gives kFrame, and "c" comes last. In the case of 80 h
    // the second full buffer is still head only, so the response is dropped.
    const Case cases[] = {
        {"head and a short body", head + "L1\r\n", {}, "L1\r\n"},
        {"a body beyond the room", head + body, {Room::kFrame}, body},
        {"no head end: all of it as it came", "L9\r\n", {}, "partL9\r\n"},
        {"a head that fits once the old line is gone",
         bigHead + "abc",
         {Room::kHeadPending, Room::kFrame},
         "abc"},
        {"a head of the whole buffer",
         std::string(80, 'h'),
         {Room::kHeadPending, Room::kDropped},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiveBuffer buffer(64);
        std::memcpy(buffer.data, "part", 4);
        // The four bytes stand for the unfinished line of an earlier poll. PollResponse is built
        // after they are in place, so it can tell them from what arrives later.
        buffer.fill = 4;
        PollResponse response(buffer);
        std::vector<Room> rooms;
        std::string framed;
        // The loop has no step of its own: done moves only when bytes are copied, so a turn spent
        // on making room loses none of the response.
        for (std::size_t done = 0; done < c.response.size();) {
            if (buffer.fill == buffer.capacity) {
                rooms.push_back(response.MakeRoom());
                if (rooms.back() == Room::kDropped) {
                    break;
                }
                if (rooms.back() == Room::kFrame) {
                    // After kFrame the buffer must hold body bytes only, starting at data[0].
                    // Taking them all and setting fill to 0 is the part the framing plays in the
                    // real loop.
                    framed.append(buffer.data, static_cast<std::size_t>(buffer.fill));
                    buffer.fill = 0;
                }
                // Goes back to the full-buffer check before copying. MakeRoom therefore has to
                // free at least one byte on kHeadPending, or this loop would not end.
                continue;
            }
            // Three bytes at a time: head ends and lengths straddle the arrivals.
            const std::size_t n =
                std::min({c.response.size() - done, std::size_t{3},
                          static_cast<std::size_t>(buffer.capacity - buffer.fill)});
            std::memcpy(buffer.data + buffer.fill, c.response.data() + done, n);
            buffer.fill += static_cast<int>(n);
            done += n;
            // Called after fill has been raised, so the new bytes are already in the buffer when
            // the response looks at them.
            response.Arrived(static_cast<int>(n));
        }
        // Finish decides whether the bytes still held are for the framing. That covers a body that
        // never filled the buffer as well as a response whose head never ended.
        if (response.Finish()) {
            framed.append(buffer.data, static_cast<std::size_t>(buffer.fill));
        }
        EXPECT_EQ(rooms, c.rooms);
        EXPECT_EQ(framed, c.framed);
    }
}

// One scripted answer of the peer to one request.
struct Reply {
    // Sent as it stands, head included. An empty string makes the peer close without an answer.
    std::string bytes;
    int delayMs = 0;     // wait before answering; the client closing first cuts it short
    int keepOpenMs = 0;  // after the answer, wait this long for the client to close
};

// An HTTP peer on a thread: takes connections one after another, reads each request head,
// records it and answers as script says for that request's number (from 0).
class ScriptedHttpPeer {
public:
    // The thread starts here and uses the other members at once, which works because thread_ is
    // declared last and so is constructed last.
    explicit ScriptedHttpPeer(std::function<Reply(int, const std::string&)> script)
        : script_(std::move(script)), thread_([this] { Serve(); }) {}
    // The flag has to be set before the join, or Serve would go on accepting. A delayMs or
    // keepOpenMs wait in progress does not look at the flag: it ends when the client closes or the
    // time is up, so a tunnel that still holds its connection can prolong this join.
    ~ScriptedHttpPeer() {
        stop_ = true;
        thread_.join();
    }

    std::string Address() const { return listener_.Address(); }
    std::uint16_t Port() const { return listener_.Port(); }

    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // When each request's head had arrived, in order.
    std::vector<std::chrono::steady_clock::time_point> RequestTimes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }
    std::size_t RequestCount() { return Requests().size(); }
    // Requests whose client closed while the answer was being delayed.
    int GivenUp() const { return givenUp_.load(); }
    // Answers after which the client had not closed within keepOpenMs.
    int LeftOpen() const { return leftOpen_.load(); }

private:
    // A timeout and a failed poll both give false. A closed connection counts as readable, which
    // is what ClientCloses builds on.
    static bool WaitReadable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    }
    // Whether the client closed within ms.
    static bool ClientCloses(int fd, int ms) {
        // Reads in slices of 20 ms until the deadline. Bytes the client still sends are read and
        // thrown away; only an end of stream or an error from recv counts as closed.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (WaitReadable(fd, 20)) {
                char byte;
                if (::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) {
                    return true;
                }
            }
        }
        return false;
    }

    void Serve() {
        int index = 0;
        while (!stop_) {
            if (!listener_.Accept(50ms)) {
                continue;
            }
            const std::string head = listener_.ReceiveUntil("\r\n\r\n", 5s, &stop_);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(head);
                times_.push_back(std::chrono::steady_clock::now());
            }
            Reply reply = script_(index++, head);
            if (reply.delayMs > 0 && ClientCloses(listener_.Accepted(), reply.delayMs)) {
                ++givenUp_;
                listener_.CloseAccepted();
                continue;
            }
            listener_.Send(reply.bytes);
            if (reply.keepOpenMs > 0 && !ClientCloses(listener_.Accepted(), reply.keepOpenMs)) {
                ++leftOpen_;
            }
            listener_.CloseAccepted();
        }
    }

    LoopbackPeer listener_;
    std::function<Reply(int, const std::string&)> script_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::chrono::steady_clock::time_point> times_;
    std::atomic<bool> stop_{false};
    std::atomic<int> givenUp_{0};
    std::atomic<int> leftOpen_{0};
    std::thread thread_;
};

// Builds a 200 answer. The id is written in uppercase hex without padding, 0x1A2B as $1A2B. With
// withLength false the head announces no length, so the client can find the end of the body only
// by the close or its own limit.
std::string Ok(const std::string& body, std::uint32_t id = 0x1A2B, bool withLength = true) {
    char header[64];
    std::snprintf(header, sizeof header, "HTTP-Session-Id: $%X\r\n", id);
    std::string out = "HTTP/1.0 200 OK\r\n";
    out += header;
    if (withLength) {
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return out + "\r\n" + body;
}

class HttpTunnelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("http_proxy");
        ::unsetenv("no_proxy");
        ASSERT_TRUE(platform::null::ResetMainLoop());
    }
    void TearDown() override {
        tunnel.reset();
        platform::UseRealTickCount();
        ::unsetenv("http_proxy");
        ::unsetenv("no_proxy");
        EXPECT_TRUE(platform::null::ResetMainLoop());
    }

    void StartLoop(const char* handshake = nullptr) {
        HttpTunnel* self = tunnel.get();
        std::string queued = handshake != nullptr ? handshake : "";
        ASSERT_TRUE(self->StartReceiveThread([this, self, queued](std::stop_token) {
            if (!queued.empty()) {
                self->QueueCommand(queued.c_str(), true);
            }
            self->ReceiveLoop(notices.Handler(), &activity);
            return 0;
        }));
    }

    static bool PumpUntil(const std::function<bool()>& done) { return PumpNullUntil(done); }

    std::unique_ptr<HttpTunnel> tunnel = std::make_unique<HttpTunnel>();
    HttpTunnel* live = tunnel.get();
    NoticeRecorder notices{[this] { return live->innerConnection->Buffer(); }};
    std::atomic<std::uint32_t> activity{0};
};

TEST_F(HttpTunnelTest, ExchangeSendsTheExactRequestAndCarriesTheSessionIdBack) {
    // The body is 14 letters and spaces plus CR LF, hence the length of 16 expected from both
    // exchanges.
    ScriptedHttpPeer peer([](int, const std::string&) { return Reply{Ok("welcome tunnel\r\n")}; });
    std::string host = peer.Address() + "/feed/x";
    char reply[60000];
    int length = tunnel->Exchange(host.c_str(), "BT1CK3T", reply, sizeof reply, 5000);
    ASSERT_EQ(length, 16);
    EXPECT_STREQ(reply, "welcome tunnel\r\n");
    EXPECT_EQ(tunnel->SessionId(), 0x1A2Bu);
    EXPECT_STREQ(tunnel->hostText, host.c_str());

    // Without a host the last one is used, and the session id goes back.
    ASSERT_EQ(tunnel->Exchange(nullptr, "LOGOUT", reply, 256, 2500), 16);
    std::vector<std::string> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The path of the host text goes into the request line only, and the Host header names just
    // address and port. The id is $0 because no answer has set one yet.
    EXPECT_EQ(requests[0], "GET http://" + host +
                               "/LRN?t=BT1CK3T HTTP/1.0\r\nHost: " + peer.Address() +
                               "\r\nUser-Agent: quorvia/pulsaro\r\nHTTP-Session-Id: $0\r\n\r\n");
    EXPECT_EQ(requests[1], "GET http://" + host +
                               "/LRN?t=LOGOUT HTTP/1.0\r\nHost: " + peer.Address() +
                               "\r\nUser-Agent: quorvia/pulsaro\r\nHTTP-Session-Id: $1A2B\r\n\r\n");
}

TEST_F(HttpTunnelTest, ExchangeEndsWithTheAnnouncedBodyOrTheServersClose) {
    // The peer keeps the connection open after a response with its length: the exchange must not
    // wait for a close. Without a length, the close ends it.
    ScriptedHttpPeer peer([](int index, const std::string&) {
        // The first connection stays open for 4 s, well within the 20 s limit of the exchange, so
        // an exchange that waited for the close would show up as LeftOpen below.
        return index == 0 ? Reply{Ok("welcome a\r\n"), 0, 4000}
                          : Reply{Ok("welcome b\r\n", 7, false)};
    });
    char reply[1024];
    EXPECT_EQ(tunnel->Exchange(peer.Address().c_str(), "Bx", reply, sizeof reply, 20000), 11);
    EXPECT_EQ(tunnel->Exchange(nullptr, "Bx", reply, sizeof reply, 20000), 11);
    EXPECT_STREQ(reply, "welcome b\r\n");
    // Final by now: the peer took the second connection only after it was done with the first.
    EXPECT_EQ(peer.LeftOpen(), 0);
}

TEST_F(HttpTunnelTest, ExchangeFailuresAndRefusedTextsSendNothing) {
    // The peer closes without a byte, so a request that gets through returns 0 and one refused
    // beforehand returns -1. The request count then confirms it from the other side.
    ScriptedHttpPeer peer([](int, const std::string&) { return Reply{""}; });
    std::string port = std::to_string(peer.Port());
    // Pads the port with leading zeros to a host part of 63 characters: for a five-digit port 10 +
    // 48 + 5. The number stays the same, so this longest accepted host still reaches the peer,
    // while one more zero makes 64 and is refused.
    std::string host63 = "127.0.0.1:" + std::string(63 - 10 - port.size(), '0') + port;
    ASSERT_EQ(host63.size(), 63u);
    std::uint16_t closedPort;
    {
        LoopbackPeer gone;
        // The listener is gone at the closing brace, which leaves a port that refuses connections.
        closedPort = gone.Port();
    }
    struct Case {
        const char* name;
        std::string host;
        std::string query;
        int result;
    } cases[] = {
        {"CR LF in the host", peer.Address() + "\r\nX-Evil: 1", "Bt", -1},
        {"space in the host", "127.0.0.1 " + port, "Bt", -1},
        {"control byte in the path", peer.Address() + "/a\x01", "Bt", -1},
        {"DEL in the host", peer.Address() + "\x7F", "Bt", -1},
        {"host part of 64", "0" + host63, "Bt", -1},
        {"empty host part", "/" + peer.Address(), "Bt", -1},
        {"CR LF in the ticket", peer.Address(), "Bt\r\nHost: evil", -1},
        {"space in the ticket", peer.Address(), "Bt HTTP/1.1", -1},
        {"tab in the ticket", peer.Address(), "B\tt", -1},
        {"refused connection", "127.0.0.1:" + std::to_string(closedPort), "Bt", -1},
        {"nothing received", host63 + "/path", "Bt", 0},  // host part of 63 is fine
    };
    char reply[256];
    std::size_t expectedRequests = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(tunnel->Exchange(c.host.c_str(), c.query.c_str(), reply, sizeof reply, 2000),
                  c.result)
            << c.name;
        // Checked after each case, so a request sent in spite of a -1 is pinned to the text that
        // caused it.
        expectedRequests += c.result == 0 ? 1 : 0;
        EXPECT_EQ(peer.RequestCount(), expectedRequests) << c.name;
    }
    // A new tunnel has no earlier host to fall back on, unlike the one used above.
    HttpTunnel fresh;
    EXPECT_EQ(fresh.Exchange(nullptr, "LOGOUT", reply, sizeof reply, 100), -1);  // no host
    EXPECT_EQ(tunnel->Exchange(peer.Address().c_str(), nullptr, reply, sizeof reply, 100), -1);
    EXPECT_EQ(tunnel->Exchange(peer.Address().c_str(), "Bt", nullptr, 10, 100), -1);
}

TEST_F(HttpTunnelTest, LoopSendsQueuedCommandsAndHandsEachResponseOnWhenItEnds) {
    // Responses with their length on connections the peer keeps open: each body must be handed on
    // when its last byte is there, not 30 s after the request.
    ScriptedHttpPeer peer([](int index, const std::string&) {
        switch (index) {
            case 0:
                return Reply{Ok("INFO:sim\r\n"), 0, 10000};
            case 1:
                return Reply{Ok("START-MARKER\r\n"), 0, 10000};
            default:
                return Reply{Ok(""), 200};
        }
    });
    tunnel->SetHost(peer.Address().c_str());
    tunnel->SetSessionId(0xBEEF);
    platform::SetTickCountForTesting(1000);
    StartLoop("INFO\r\nECHO START-MARKER\r\n");
    ASSERT_TRUE(PumpUntil([&] { return notices.Delivered() == "INFO:sim\r\nSTART-MARKER\r\n"; }));
    EXPECT_EQ(activity.load(), 1000u);  // feed bytes note when they came

    ASSERT_TRUE(PumpUntil([&] { return peer.RequestCount() >= 3; }));
    std::vector<std::string> requests = peer.Requests();
    EXPECT_EQ(requests[0].substr(0, requests[0].find(" HTTP/1.0")),
              "GET http://" + peer.Address() + "/LRN?t=INFO%0D%0AECHO%20START%2DMARKER%0D%0A");
    EXPECT_NE(requests[0].find("HTTP-Session-Id: $BEEF\r\n\r\n"), std::string::npos);
    EXPECT_EQ(requests[1].substr(0, requests[1].find(" HTTP/1.0")),
              "GET http://" + peer.Address() + "/LRN?t=WFD");
    EXPECT_EQ(peer.LeftOpen(), 0);
    EXPECT_TRUE(notices.AllOnUiThread());
    EXPECT_EQ(notices.LossNotices(), 0);
}

TEST(HttpTunnelResponseTest, TheStatusOfAResponseHead) {
    // A status is exactly three digits after the HTTP version, followed by a space or the line
    // end: 20, 2000 and 2x0 all give -1.
    struct Case {
        const char* head;
        int status;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n", 200},
        {"HTTP/1.1 410 Gone\r\n", 410},
        {"HTTP/1.0 503\r\n", 503},
        {"HTTP/1.0 200\n", 200},
        {"HTTP/1.0 2000 OK\r\n", -1},
        {"HTTP/1.0 20 OK\r\n", -1},
        {"HTTP/1.0 2x0 OK\r\n", -1},
        {"ICY 200 OK\r\n", -1},
        {"", -1},
        {"INFO:x\r\nHTTP/1.0 200 OK\r\n", -1},  // only the first line is the status line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResponseStatus(c.head, static_cast<int>(std::strlen(c.head))), c.status)
            << c.head;
    }
    // A null head is refused even with a positive length, so nothing is read through it.
    EXPECT_EQ(ResponseStatus(nullptr, 10), -1);
}

TEST_F(HttpTunnelTest, APollAnsweredWithAnotherStatusEndsTheSessionWithTheLossNotice) {
    const std::string carrier =
        "HTTP/1.1 503 Servizio dati non attivo\r\nContent-type: application/x-carrivox-message\r\n"
        "\r\n<p>rete</p>\r\n";
    struct Case {
        const char* name;
        std::string answer;
        bool lost;
        std::string delivered;
        bool feed;  // counts as a live feed for the watchdog
    } cases[] = {
        {"gone", "HTTP/1.0 410 Gone\r\nContent-Length: 6\r\n\r\nGone\r\n", true, "", false},
        {"not found", "HTTP/1.0 404 Not Found\r\n\r\nINFO:x\r\n", true, "", false},
        {"server error", "HTTP/1.0 500 Oops\r\nContent-Length: 0\r\n\r\n", true, "", false},
        {"no status line", "garbage\r\n\r\nINFO:x\r\n", true, "", false},
        // The gateway's page is no feed of the data server's: nothing of it reaches the framing.
        {"the carrier's page", carrier, false, "", false},
        {"an empty 200", Ok(""), false, "", false},
        {"feed", Ok("INFO:x\r\n"), false, "INFO:x\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = c.answer;
        ScriptedHttpPeer peer([answer](int index, const std::string&) {
            return index == 0 ? Reply{answer} : Reply{Ok(""), 100};
        });
        tunnel = std::make_unique<HttpTunnel>();
        live = tunnel.get();
        notices.Clear();
        activity.store(0);
        platform::SetTickCountForTesting(5000);
        tunnel->SetHost(peer.Address().c_str());
        StartLoop();
        if (c.lost) {
            ASSERT_TRUE(PumpUntil([&] { return notices.LossNotices() == 1; }));
            EXPECT_EQ(peer.RequestCount(), 1u);  // no polling of a dead session
        } else {
            ASSERT_TRUE(PumpUntil([&] { return peer.RequestCount() >= 2; }));
            EXPECT_EQ(notices.LossNotices(), 0);
        }
        EXPECT_EQ(notices.Delivered(), c.delivered);
        // Only bytes of a data server's body count as a live feed for the watchdog.
        EXPECT_EQ(activity.load(), c.feed ? 5000u : 0u);
        tunnel.reset();
    }
}

TEST_F(HttpTunnelTest, AnswersWithoutFeedThatComeAtOnceSpaceTheRequestsByTheSchedule) {
    const std::string carrier =
        "HTTP/1.1 503 Servizio dati non attivo\r\nContent-type: application/x-carrivox-message\r\n"
        "Content-Length: 13\r\n\r\n<p>rete</p>\r\n";
    // Failures in a row double the wait (1 s, 2 s, with +-20 %); feed, or a poll the server held
    // for feed, starts the schedule again.
    const std::vector<Reply> script = {
        {carrier},                  // 0: failure 1, the next waits about 1 s
        {carrier},                  // 1: failure 2, about 2 s
        {Ok("INFO:x\r\n")},         // 2: feed: the next at once
        {Ok("")},                   // 3: an empty 200 at once: failure 1 again
        {""},                       // 4: closed with nothing: failure 2
        {Ok(""), 1200},             // 5: held for feed, then empty: the long poll works
        {Ok("")},                   // 6: failure 1 again
        {Ok("INFO:y\r\n"), 10000},  // 7: held to the end
    };
    ScriptedHttpPeer peer([&script](int index, const std::string&) {
        return script[static_cast<std::size_t>(std::min<int>(index, 7))];
    });
    tunnel->SetHost(peer.Address().c_str());
    StartLoop();
    ASSERT_TRUE(PumpUntil([&] { return peer.RequestCount() == 1; }));
    // A command queued during the wait does not cut it short: it rides on the next request.
    tunnel->QueueCommand("?\r\n", false);
    ASSERT_TRUE(PumpNullUntil([&] { return peer.RequestCount() == 8; }, 20s));
    const std::vector<std::chrono::steady_clock::time_point> times = peer.RequestTimes();
    auto gap = [&times](std::size_t after) { return times[after + 1] - times[after]; };
    EXPECT_GE(gap(0), 800ms);
    EXPECT_GE(gap(1), 1600ms);
    EXPECT_LT(gap(3), 3200ms);  // not the third doubling: the feed started the schedule again
    EXPECT_GE(gap(3), 800ms);
    EXPECT_GE(gap(4), 1600ms);
    EXPECT_LT(gap(6), 3200ms);  // the held poll started it again too
    EXPECT_GE(gap(6), 800ms);
    const std::string second = peer.Requests()[1];
    EXPECT_EQ(second.substr(0, second.find(" HTTP/1.0")),
              "GET http://" + peer.Address() + "/LRN?t=%3F%0D%0A");
    EXPECT_EQ(notices.LossNotices(), 0);
    EXPECT_TRUE(tunnel->Stop());  // before the peer goes: it holds the last poll
}

TEST_F(HttpTunnelTest, AQueuedCommandCutsAWaitingPollShort) {
    ScriptedHttpPeer peer([](int index, const std::string&) {
        // The first answer is held back for 10 s, so the second request can come soon only if the
        // loop gives up the waiting poll.
        return index == 0 ? Reply{Ok("late\r\n"), 10000} : Reply{Ok("AS ok\r\n"), 0, 0};
    });
    tunnel->SetHost(peer.Address().c_str());
    StartLoop();
    ASSERT_TRUE(PumpUntil([&] { return peer.RequestCount() == 1; }));
    // Called from the test thread while the loop waits on its socket; the queue is shared between
    // the two threads.
    tunnel->QueueCommand("AS-*,+X1?\r\n", false);
    ASSERT_TRUE(PumpUntil([&] { return peer.RequestCount() >= 2; }));
    std::string second = peer.Requests()[1];
    EXPECT_EQ(second.substr(0, second.find(" HTTP/1.0")),
              "GET http://" + peer.Address() + "/LRN?t=AS%2D%2A%2C%2BX1%3F%0D%0A");
    // The peer saw the first connection close during its delay, so "late" was never sent.
    EXPECT_EQ(peer.GivenUp(), 1);
    ASSERT_TRUE(PumpUntil([&] { return notices.Delivered() == "AS ok\r\n"; }));
    // The loop empties the queue when it takes the text for a request.
    EXPECT_EQ(tunnel->PendingLength(), 0);
}

TEST_F(HttpTunnelTest, APollThatKeepsReceivingEndsAtItsTimeLimit) {
    // A head without a length and a connection left open: only the limit ends this poll.
    ScriptedHttpPeer peer([](int index, const std::string&) {
        return index == 0 ? Reply{Ok("partial\r\n", 1, false), 0, 8000} : Reply{Ok(""), 200};
    });
    tunnel->SetHost(peer.Address().c_str());
    // Set before the loop starts, so the poll's beginning is measured on the test clock and only
    // the later advance can carry it past the limit.
    platform::SetTickCountForTesting(5000);
    StartLoop();
    ASSERT_TRUE(PumpUntil([&] { return peer.RequestCount() == 1; }));
    std::this_thread::sleep_for(800ms);  // the bytes are in, the poll goes on
    EXPECT_EQ(notices.Delivered(), "");
    // One millisecond past the limit, without waiting for it in real time. The bytes received so
    // far are then handed on, and the loop polls again instead of reporting a loss.
    platform::AdvanceTickCountForTesting(kTunnelPollLimitMs + 1);
    ASSERT_TRUE(PumpUntil([&] { return notices.Delivered() == "partial\r\n"; }));
    ASSERT_TRUE(PumpUntil([&] { return peer.RequestCount() >= 2; }));
}

TEST_F(HttpTunnelTest, StopEndsAPollSilentlyAndLeavesTheBufferEmpty) {
    // The first poll has received bytes of a response that has not ended; the next ones wait.
    ScriptedHttpPeer peer([](int index, const std::string&) {
        return index == 0 ? Reply{Ok("partial", 1, false), 0, 10000} : Reply{Ok("x\r\n"), 10000};
    });
    tunnel->SetHost(peer.Address().c_str());
    StartLoop();
    ASSERT_TRUE(PumpUntil([&] { return peer.RequestCount() == 1 && tunnel->IsReceiving(); }));
    // Gives the seven bytes of "partial" time to arrive, so that the empty buffer checked after
    // Stop is one that had something to lose.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(tunnel->Stop());
    EXPECT_FALSE(tunnel->IsReceiving());
    // Once Stop has returned, the socket is closed and unset, and the loop thread no longer
    // touches the buffer, so both can be read here.
    EXPECT_EQ(tunnel->innerConnection->socket.load(), kNoSocket);
    EXPECT_EQ(tunnel->innerConnection->Buffer()->fill, 0);
    EXPECT_TRUE(notices.All().empty());  // no bytes and no loss notice: no reconnection follows

    // Used again: a new loop runs, and an exchange first stops and joins it.
    StartLoop();
    ASSERT_TRUE(PumpUntil([&] { return peer.RequestCount() == 2; }));
    char reply[256];
    // The peer holds its answer back for 10 s and the exchange has 300 ms, so it ends with 0 bytes
    // and not with -1. The host is the one given to SetHost.
    EXPECT_EQ(tunnel->Exchange(nullptr, "LOGOUT", reply, sizeof reply, 300), 0);
    EXPECT_FALSE(tunnel->IsReceiving());
    EXPECT_TRUE(notices.All().empty());
}

TEST_F(HttpTunnelTest, ALoopWithoutAConnectionEndsWithTheLossNotice) {
    std::string address;
    {
        LoopbackPeer gone;
        address = gone.Address();
    }
    const std::string hosts[] = {address, address + "\r\nX: y"};
    for (const std::string& host : hosts) {
        notices.Clear();
        tunnel->SetHost(host.c_str());
        tunnel->innerConnection->Buffer()->fill = 3;
        StartLoop();
        ASSERT_TRUE(PumpUntil([&] { return notices.LossNotices() == 1; })) << host;
        ASSERT_TRUE(PumpUntil([&] { return !tunnel->IsReceiving(); })) << host;
        EXPECT_EQ(notices.All().size(), 1u) << host;
        EXPECT_TRUE(notices.AllOnUiThread()) << host;
        EXPECT_EQ(notices.All()[0].bytes, "") << host;
    }
    // Without a host nothing is sent at all.
    notices.Clear();
    tunnel->SetHost("");
    StartLoop();
    ASSERT_TRUE(PumpUntil([&] { return !tunnel->IsReceiving() && tunnel->stopFlag.load(); }));
    EXPECT_TRUE(tunnel->Stop());
    EXPECT_TRUE(notices.All().empty());
}

TEST_F(HttpTunnelTest, DeletingARunningTunnelJoinsItsLoop) {
    // The answer is 10 s away, so the delete below has to cut a waiting poll short to join the
    // loop.
    ScriptedHttpPeer peer([](int, const std::string&) { return Reply{Ok("x\r\n"), 10000}; });
    tunnel->SetHost(peer.Address().c_str());
    StartLoop();
    ASSERT_TRUE(PumpUntil([&] { return peer.RequestCount() == 1; }));
    tunnel.reset();
    EXPECT_TRUE(notices.All().empty());
}

TEST_F(HttpTunnelTest, NoProxyExemptsTheHostFromHttpProxy) {
    std::string deadProxy;
    {
        LoopbackPeer gone;
        deadProxy = "http://" + gone.Address() + "/";
    }
    ScriptedHttpPeer peer([](int, const std::string&) { return Reply{Ok("ok")}; });
    char reply[256];
    ::setenv("http_proxy", deadProxy.c_str(), 1);
    // The peer is running, so -1 shows that the request went to the dead proxy and not straight to
    // the host.
    EXPECT_EQ(tunnel->Exchange(peer.Address().c_str(), "Bt", reply, sizeof reply, 2000), -1);
    // An exact host, a suffix in a comma list with a space after the comma, and the star for any
    // host. ".0.0.1" matches the end of 127.0.0.1. The variable changes between calls on the same
    // tunnel, so it has to be read anew for each exchange.
    const char* exemptions[] = {"127.0.0.1", "example.com, .0.0.1", "*"};
    for (const char* list : exemptions) {
        ::setenv("no_proxy", list, 1);
        EXPECT_EQ(tunnel->Exchange(nullptr, "Bt", reply, sizeof reply, 2000), 2) << list;
    }
}

// tinyproxy in the foreground on 127.0.0.1, on a port found free just before.
class TinyProxy {
public:
    TinyProxy() {
        // The process id in the name keeps test processes running side by side out of each other's
        // configuration.
        dir_ = std::filesystem::temp_directory_path() /
               ("lirnato-proxy-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        {
            // The probe gives its port back at the closing brace, since tinyproxy could not bind
            // it otherwise.
            LoopbackPeer probe;
            port_ = probe.Port();
        }
        std::ofstream config(dir_ / "tinyproxy.conf");
        config << "Port " << port_ << "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\n"
               << "MaxClients 10\nLogLevel Critical\nDisableViaHeader Yes\n";
        // Only root can switch to another user, so these lines are written only then.
        if (::geteuid() == 0) {
            config << "User nobody\nGroup nogroup\n";
        }
        // Closing flushes the text to disk before the child opens the file.
        config.close();
        pid_ = ForkTestChild();
        // In the child. If execl returns, tinyproxy could not be started, and _exit leaves without
        // running the parent's destructors or exit handlers in the copy.
        if (pid_ == 0) {
            std::string path = (dir_ / "tinyproxy.conf").string();
            ::execl("/usr/bin/tinyproxy", "tinyproxy", "-d", "-c", path.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~TinyProxy() {
        // The test also protects against signalling the wrong processes: kill with -1 or 0 would
        // reach far more than one child. waitpid collects the child, so the directory is removed
        // only when tinyproxy no longer uses it.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        // With an error code remove_all reports a file system failure there instead of throwing
        // out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::uint16_t Port() const { return port_; }
    // Waits at most 5 s until it takes connections.
    bool Ready() {
        // 100 tries with 50 ms between them. A connection that succeeds is closed at once; it only
        // shows that the port is being listened on.
        for (int i = 0; i < 100; ++i) {
            const int s = ConnectLoopback(port_);
            if (s >= 0) {
                ::close(s);
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

private:
    std::filesystem::path dir_;
    std::uint16_t port_ = 0;
    // Stays at or below 0 when there is no child to end, which the destructor checks.
    pid_t pid_ = -1;
};

TEST_F(HttpTunnelTest, ExchangeAndLoopGoThroughTheHttpProxy) {
    if (!std::filesystem::exists("/usr/bin/tinyproxy")) {
        GTEST_SKIP() << "/usr/bin/tinyproxy is not installed (Debian package tinyproxy-bin)";
    }
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Ready());
    ScriptedHttpPeer peer([](int index, const std::string&) {
        // The second answer has no length, so its end must come through the proxy as a close.
        return index == 0 ? Reply{Ok("welcome p\r\n")} : Reply{Ok("QUOTE\r\n", 0x1A2B, false)};
    });
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    char reply[1024];
    ASSERT_EQ(tunnel->Exchange(peer.Address().c_str(), "Bt", reply, sizeof reply, 5000), 11);
    EXPECT_STREQ(reply, "welcome p\r\n");
    EXPECT_EQ(tunnel->SessionId(), 0x1A2Bu);

    // The loop goes through the same proxy and sends the session id that the exchange received.
    StartLoop("INFO\r\n");
    ASSERT_TRUE(
        PumpUntil([&] { return notices.Delivered().find("QUOTE\r\n") != std::string::npos; }));
    // Stopping first ends the polling, so the requests read next belong to a finished loop.
    EXPECT_TRUE(tunnel->Stop());
    std::vector<std::string> requests = peer.Requests();
    ASSERT_GE(requests.size(), 2u);
    // The proxy passes the request on in origin form, with the tunnel's own headers.
    EXPECT_EQ(requests[1].rfind("GET /LRN?t=INFO%0D%0A HTTP/1.", 0), 0u) << requests[1];
    EXPECT_NE(requests[1].find("HTTP-Session-Id: $1A2B\r\n"), std::string::npos);
}

}  // namespace

TEST(HttpTunnelSecretsTest, AResponsesHeadInTheReceiveBufferIsOutOfADump) {
    // A poll's head stands in the inner connection's buffer until the poll takes it out; a dump
    // taken meanwhile must not hold the session id. The text is made in the buffer itself, so
    // the search finds it there if the buffer is dumpable.
    HttpTunnel tunnel;
    ReceiveBuffer* buffer = tunnel.innerConnection->Buffer();
    ASSERT_NE(buffer, nullptr);
    const int length = std::snprintf(buffer->data, static_cast<std::size_t>(buffer->capacity),
                                     "HTTP-Session-Id: $%X\r\n", 0x5EC0000u + ::getpid());
    EXPECT_EQ(dumpable::Holds(::getpid(), std::string_view(buffer->data, length)),
              dumpable::Found::kNo);
}

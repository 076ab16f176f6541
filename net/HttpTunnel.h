// HttpTunnel: the conversation with the data server as a series of HTTP/1.0 GET requests, each on
// a fresh connection of its inner TcpConnection. Commands ride escaped in the query of the next
// request; the feed comes back in the response bodies, which the receive loop (on the receive
// thread) puts into the inner connection's ReceiveBuffer and hands on to the UI thread with a
// notice it waits for, as the plain connection does. The server ties the requests together by the
// session id that a response header hands out and every request carries back.
//
// Safety: a host text or a query that holds a byte that may not stand in a request line or
// header (control bytes, CR, LF, space, DEL), or a host part longer than kTunnelHostSize - 1, is
// refused, so that no server value can add headers or requests. Escaped commands are safe.
//
// Proxies: when the environment names one in http_proxy (and no_proxy does not exempt the host),
// every connection goes to the proxy; the request line is in the absolute form a proxy expects.
//
// Secrets: the session id lets whoever has it into the data server's session, and an exchange's
// query may present the ticket. Both, and every request made with them, live in pages of the
// tunnel's own that are left out of core dumps and kept out of swap (platform::LockSecretMemory)
// for the tunnel's life and wiped when it goes; a request is wiped once sent. The responses arrive
// in the inner connection's receive buffer, whose pages are locked and left out of dumps the same
// way, since a head (which names the session id) stands there until it is taken out; it is wiped
// where it stood then.
//
// Stopping: Stop, Exchange and the destructor stop a running receive loop and join its thread
// (handling the notice it may be blocked in) before the inner connection is touched. A loop
// ended that way sends nothing more: neither bytes nor the loss notice, so its end starts no
// reconnection. A loop ended because no connection could be made, or because the server answered a
// poll with a status other than 200 (the session is gone: 410, or any failure), sends the loss
// notice, so that the program logs in again instead of polling a dead session for ever. The
// carrier's page is no such answer, and no feed either: its bytes are dropped, the session goes
// on, and the watchdog notices when the gateway never lets a request through.
//
// Pacing: after a response that carried feed the next poll goes out at once. The carrier's page,
// and an answer without feed that came sooner than kTunnelHeldPollMs (an empty 200, a connection
// closed or failed with nothing), make the next request wait by the retry schedule
// (net/RetrySchedule.h: 1 s doubling to 30 s with jitter), commands pending or not; feed, or a
// poll the server held for feed, starts the schedule again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "net/RetrySchedule.h"
#include "net/TcpConnection.h"
#include "platform/DataProtection.h"
#include "platform/Lock.h"
#include "platform/Socket.h"
#include "platform/Thread.h"

// Room for the escaped commands waiting for the next request, NUL included.
inline constexpr int kTunnelPendingSize = 4096;
// Room for the data-server address "host[:port][/path]", NUL included.
inline constexpr int kTunnelHostTextSize = 512;
// Room for the host part (up to the first "/"), NUL included.
inline constexpr int kTunnelHostSize = 64;
// Room for one request, NUL included: a poll with the fullest pending text and the longest host
// text fits, and so does an exchange presenting the longest ticket.
inline constexpr int kTunnelRequestSize = 5120;

// The longest a poll lasts after its request, the wait of one read in it, and the pause between
// polls with nothing to send.
inline constexpr std::uint32_t kTunnelPollLimitMs = 30000;
inline constexpr int kTunnelReadWaitMs = 500;
inline constexpr int kTunnelPauseMs = 333;
// A poll without feed that the server held this long waited for feed, as a long poll does; one
// answered sooner is a failure of the server's (the schedule's first wait: such answers can't
// come more often than the schedule lets them).
inline constexpr std::uint32_t kTunnelHeldPollMs = kFirstRetryWaitMs;

// The reply of an exchange whose response is neither the carrier's page nor an accepted status.
inline constexpr const char* kTunnelInvalidReply = "invalid request/response";

// Writes text escaped for a query into destination: ASCII letters and digits as they are, every
// other byte as "%" and two uppercase hexadecimal digits. When the escaped text and a NUL fit in
// room bytes (escaped length at most room - 1) it is written with its NUL and its length returned;
// otherwise destination[0] becomes NUL (when room > 0) and 0 is returned. A null text gives 0.
int EscapeQueryText(char* destination, const char* text, int room);

// Whether text may stand in a request line or a header: no byte below 0x21 and no DEL. A null text
// is not.
bool IsRequestSafeText(const char* text);

// Where the response that begins at bytes[0] has its body: the offset after the first "\r\n\r\n",
// or after the first "\n\n" when there is none; -1 when neither is among the length bytes.
int ResponseBodyOffset(const char* bytes, int length);

// The Content-Length that the head of length bytes announces (the first such header, its name in
// any case, its value all decimal digits); -1 when there is none or it is unusable.
std::int64_t ResponseContentLength(const char* head, int length);

// The status code of the response whose head begins at head ("HTTP/1.x NNN ..."); -1 when the
// first line is not a status line or length bytes do not hold its code.
int ResponseStatus(const char* head, int length);

// Whether the head of length bytes is the carrier's page: it names the carrier's content type.
bool IsCarrierPage(const char* head, int length);

// Whether the length bytes hold a whole response: its head has ended and it announced a
// Content-Length that the body after the head has reached. False while the head is incomplete and
// for a response without a usable Content-Length, which ends when the server closes.
bool ResponseIsComplete(const char* bytes, int length);

// Follows a response as its bytes arrive, so that each arrival costs only a look at the new bytes
// until the head is whole.
class ResponseProgress {
public:
    // Whether the length bytes received so far (from the response's first byte) make it whole.
    // While the head has not ended, bytes must hold all length bytes; afterwards only length is
    // used and bytes may be null.
    bool Update(const char* bytes, int length);
    // The body's offset once the head has ended, else -1.
    int BodyOffset() const { return bodyOffset_; }

private:
    int scanned_ = 0;
    int bodyOffset_ = -1;
    std::int64_t contentLength_ = -1;
};

// One poll's response in the receive buffer as the loop receives it. Its bytes arrive at the
// buffer's end; once its head has ended, the head and whatever the buffer held before it (an
// incomplete line of the last poll: the server sends whole lines, so this body can't complete
// it) are taken out, so that the framing sees only the body. Until then nothing of the buffer
// goes to the framing, which would take the head's lines for feed lines. The receive thread,
// between the framing's passes.
class PollResponse {
public:
    // What MakeRoom did with a full buffer.
    enum class Room {
        kHeadPending,  // the bytes before the head went; the head has not ended yet
        kFrame,        // the head is out: the framing may take the body's lines now
        kDropped,      // the head alone fills the buffer: no response of the data server's; its
                       // bytes went and the poll ends
    };

    // A response whose first byte will arrive at buffer's fill.
    explicit PollResponse(ReceiveBuffer& buffer);

    // The buffer's fill grew by count bytes of this response. Returns whether the response is
    // whole: its head has ended and the Content-Length it announced has arrived.
    bool Arrived(int count);

    // The buffer is full; see Room. After kFrame the framing runs before more is received.
    Room MakeRoom();

    // When the head's end was not seen yet, one look at the bytes as they stand now for it (the
    // poll has ended).
    void LookForHead();

    // The poll has ended: the head is taken out as LookForHead finds it (nothing when no head end
    // is among the bytes). Returns whether the buffer holds bytes for the framing.
    bool Finish();

    // Where the response's first byte is in the buffer, while its head is there.
    int Start() const { return start_; }
    // Where its head ends in the buffer once seen, else -1; the head stays in the buffer until
    // MakeRoom or Finish takes it out.
    int HeadEnd() const { return headEnd_; }
    // Whether bytes of the body have arrived.
    bool BodyArrived() const {
        return progress_.BodyOffset() >= 0 && responseBytes_ > progress_.BodyOffset();
    }

private:
    void RemoveHead();

    ReceiveBuffer& buffer_;
    int start_;              // where the response's first byte is, while its head is in the buffer
    int responseBytes_ = 0;  // received of this response so far
    int headEnd_ = -1;       // the end of its head in the buffer, once seen
    bool headRemoved_ = false;
    bool dropped_ = false;
    ResponseProgress progress_;
};

class HttpTunnel final {
public:
    // No host, nothing pending, session id 0, no loop; a new inner connection with a secret
    // receive buffer; the secrets' pages locked (a lock the system refuses leaves them
    // dump-excluded ordinary memory).
    HttpTunnel();
    // Stops and joins a running loop, then deletes the inner connection (closing its socket) and
    // wipes and unlocks the secrets' pages. Must not run inside the handling of a notice that the
    // loop sent: that thread can't be joined there.
    ~HttpTunnel();

    HttpTunnel(const HttpTunnel&) = delete;
    HttpTunnel& operator=(const HttpTunnel&) = delete;

    // Copies text into hostText (at most kTunnelHostTextSize - 1 bytes); a null text empties it.
    void SetHost(const char* text);

    // Appends the escaped command to the pending text (emptying it first when reset is set) under
    // the tunnel's lock. Returns the bytes appended; 0, with the earlier commands kept, when the
    // escaped command does not fit into the room left (kTunnelPendingSize - the pending length, NUL
    // included) or is empty. Any thread.
    int QueueCommand(const char* command, bool reset);

    // One request with query (sent as it is, not escaped) and its response, on the UI thread
    // while no loop runs (a running one is stopped and joined first). host, when given, becomes
    // hostText. Each read of the response waits at most timeoutMs; the reading ends when the
    // response is whole, the server closes, nothing comes in time, the area is full or a read
    // fails. Returns -1 with nothing sent when there is no host, the host or query is refused
    // (see the top of this file), the request does not fit, the loop can't be joined here, reply
    // is null or capacity below 1, or no connection can be made; 0 when nothing was received;
    // otherwise the length of the text left NUL-terminated in reply (see HandleResponse).
    int Exchange(const char* host, const char* query, char* reply, int capacity, int timeoutMs);

    // What an exchange makes of the total bytes received into reply (capacity bytes of room,
    // total < capacity): the carrier's page keeps the session id; otherwise an accepted status
    // (" 200 ", " 40" or " 41" anywhere) takes the session id from "HTTP-Session-Id: $" (0 without
    // it), and any other response becomes kTunnelInvalidReply (cut to the room) with session id
    // 0. The body after the head is moved to the front. Returns the length left in reply, which
    // is NUL-terminated; 0 for total 0.
    int HandleResponse(char* reply, int total, int capacity);

    // Stops the receive loop: sets stopFlag, wakes the loop's waits, joins the receive thread
    // (handling the notices it sends meanwhile) and closes the inner connection. Returns true
    // when no loop is left. Called on the receive thread itself or inside the handling of a
    // notice it sent, the join can't be made: the loop is left asked to stop (it closes the
    // connection itself when it notices) and false is returned.
    bool Stop();

    // The polling loop, on the receive thread, with the handler of its notices (run on the UI
    // thread while the loop waits, as the plain connection's are) and where to note the time feed
    // bytes last arrived (or null): only bytes of the body of a data server's response count (the
    // carrier's page is dropped), so that a dead session's answers don't keep the watchdog
    // content.
    // Ends when it is stopped (silently), when no connection can be made or when a poll is
    // answered with a status other than 200 that is not the carrier's page (with
    // kFeedLossNotice; that response's bytes are dropped). After a response that carried feed the
    // next poll goes out at once; after the carrier's page or an answer without feed that came at
    // once it waits by the retry schedule (see Pacing at the top of this file); after a held poll
    // without feed it pauses kTunnelPauseMs unless commands are pending. Without a host it
    // returns at once with stopFlag set and sends nothing.
    virtual void ReceiveLoop(const FeedNoticeHandler& handle, std::atomic<std::uint32_t>* activity);

    // Starts the receive thread of this tunnel with routine (which queues the handshake and runs
    // ReceiveLoop). A finished earlier thread is joined first. Returns false when a receive thread
    // still runs or none can be started.
    bool StartReceiveThread(platform::Thread::Routine routine);

    // Whether ReceiveLoop is running now. Any thread.
    bool IsReceiving() const { return receiving_.load(); }

    // The session id under the tunnel's lock. Any thread.
    std::uint32_t SessionId();
    // Sets the session id under the tunnel's lock, as a response would (tests, fuzz targets).
    void SetSessionId(std::uint32_t id);
    // The pending length under the tunnel's lock. Any thread.
    std::int32_t PendingLength();
    // A copy of the pending (escaped) text under the tunnel's lock. Any thread.
    std::string PendingText();

    char hostText[kTunnelHostTextSize] = {};
    // Where the loop notes when feed bytes arrived, for the watchdog on the UI thread; null for
    // none.
    std::atomic<std::uint32_t>* activityTime = nullptr;
    // Non-zero asks the loop to end. Any thread.
    std::atomic<std::int32_t> stopFlag{0};
    // The connection of every request; created and deleted with the tunnel.
    std::unique_ptr<TcpConnection> innerConnection;

private:
    // The host part of hostText into host (kTunnelHostSize bytes); false when hostText is not
    // request-safe or its host part is empty or too long.
    bool HostPart(char* host) const;
    // Formats a request with query into request (kTunnelRequestSize bytes); -1 when it can't.
    int BuildRequest(char* request, const char* host, const char* query);
    // Stops and joins the receive thread; false when that can't be done from here.
    bool StopReceiveThread();
    // One poll of the loop; false when no connection could be made or the server ended the
    // session (a status other than 200 that is not the carrier's page).
    bool Poll(const FeedNoticeHandler& handle, const char* host, const char* address);

    // The secrets (see the top of this file), in pages of their own.
    struct alignas(platform::kSecretAreaAlignment) Secrets {
        // Guarded by the tunnel's lock: the loop reads it for each request, an exchange sets it.
        std::uint32_t sessionId = 0;
        // The request being sent: by an exchange on the UI thread or by a poll on the receive
        // thread, never both at once (an exchange stops and joins the loop first).
        char request[kTunnelRequestSize] = {};
    };
    Secrets secrets_;
    // Guards pendingText_, pendingLength_ and secrets_.sessionId.
    platform::Lock lock_;
    // The escaped commands for the next request, and their length; taken whole by a poll.
    char pendingText_[kTunnelPendingSize] = {};
    std::int32_t pendingLength_ = 0;
    // Set by Stop: the loop then stays silent.
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> receiving_{false};
    platform::SocketWakeup wakeup_;
    std::unique_ptr<platform::Thread> receiveThread_;
    // The waits after polls that failed in a row; the receive thread's, started again by each
    // loop.
    RetrySchedule pollRetry_;
};

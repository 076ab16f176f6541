// The simulator's servers and control interface; see Simulator.h. One thread per listener and per
// connection; every wait is bounded, so Stop() ends all of them within a few hundred ms.
#include "sim/Simulator.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <thread>
#include <vector>

#include "sim/CarrierPage.h"
#include "sim/ClientCommand.h"
#include "sim/FeedForms.h"
#include "sim/FeedSession.h"
#include "sim/HttpRequest.h"
#include "sim/Net.h"
#include "sim/SimState.h"
#include "sim/WebPages.h"

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// Each connection has its own thread, so this bounds the threads too. The accept loop closes a
// connection that finds no place.
constexpr size_t kMaxConnections = 256;
constexpr int kFirstLineTimeoutMs = 30000;
constexpr size_t kMaxRequestHead = 16384;
constexpr size_t kTunnelBodyLimit = 48000;  // the client's buffer holds 60000 bytes with header
constexpr auto kTunnelIdleExpiry = std::chrono::seconds(120);
const char* const kCarrierModeNames[] = {"off", "on", "once"};  // in the order of CarrierMode
const char* const kStallServerNames[] = {"access", "data", "tunnel"};        // order of StallServer
const char* const kStallModeNames[] = {"off", "never", "after", "backlog"};  // order of StallMode
// In the order of TunnelAnswer.
const char* const kTunnelAnswerNames[] = {"normal", "410", "404", "500", "empty", "reset"};
// Equal to the queue length net::Listen passes, so releasing a filled backlog brings back the
// original queue.
constexpr int kListenBacklog = 64;

// Owns the connection threads. Finished ones are joined when the next one is spawned, so the list
// doesn't grow with the number of connections served. JoinAll has to run before the group is
// destroyed, because destroying a joinable std::thread terminates the program.
class ThreadGroup {
public:
    bool Spawn(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Done before counting, so that finished threads don't use up places.
        Reap();
        if (threads_.size() >= kMaxConnections) {
            return false;
        }
        // Shared by the list entry and the thread. The thread sets it as its last step, so a join
        // after seeing it returns almost at once.
        auto done = std::make_shared<std::atomic<bool>>(false);
        threads_.push_back({std::thread([work = std::move(work), done] {
                                work();
                                done->store(true);
                            }),
                            done});
        return true;
    }

    void JoinAll() {
        std::list<Entry> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The list is taken out under the lock and joined without it, so nobody waits on
            // mutex_ while connections wind down. The accept threads must have ended before, or a
            // new thread could slip into the emptied list.
            threads.swap(threads_);
        }
        for (Entry& entry : threads) {
            entry.thread.join();
        }
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void Reap() {
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::mutex mutex_;
    std::list<Entry> threads_;
};

// State of one tunnel login, which outlives the HTTP connections that use it. The tunnels map and
// each request at work hold a shared_ptr, so a session taken out of the map stays alive until its
// last request has finished.
struct TunnelSession {
    TunnelSession(SimState& state, uint64_t connection, std::string user)
        : feed(state, connection, std::move(user), "http") {}
    // Guards feed, lastRequest and requests. dropped is atomic because it is set and read without
    // this lock.
    std::mutex mutex;
    FeedSession feed;
    Clock::time_point lastRequest = Clock::now();
    Clock::time_point started = Clock::now();
    std::atomic<bool> dropped{false};
    uint64_t requests = 0;  // requests seen; a held poll ends when a newer one comes
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // tolower is undefined for negative values other than EOF, hence the cast for bytes above
        // 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Reads a request head up to the blank line; false on time-out, close or an oversized head.
bool ReadRequestHead(int fd, std::string& head, const std::atomic<bool>& stop) {
    // One limit for the whole head: a client sending a byte now and then gains no extra time.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    while (!stop.load() && Clock::now() < deadline) {
        // Receives in slices of 100 ms, so that a stop is noticed between them.
        const long n = net::Receive(fd, buffer, sizeof buffer, 100);
        if (n == 0) {
            return false;
        }
        if (n > 0) {
            head.append(buffer, static_cast<size_t>(n));
            const size_t end = head.find("\r\n\r\n");
            if (end != std::string::npos) {
                // Cuts off the blank line and anything received after it; a request body is not
                // kept.
                head.resize(end);
                return true;
            }
            if (head.size() > kMaxRequestHead) {
                return false;
            }
        }
    }
    return false;
}

// Reads one line within the time limit; false on time-out or close.
bool ReadLine(int fd, net::LineReader& reader, std::string& line, int timeoutMs,
              const std::atomic<bool>& stop) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (!stop.load() && Clock::now() < deadline) {
        if (reader.Next(line)) {
            // Empty lines are skipped, which also covers the LF of a CR LF that arrived in two
            // pieces.
            if (line.empty()) {
                continue;
            }
            return true;
        }
        const long n = net::Receive(fd, buffer, sizeof buffer, 100);
        if (n == 0) {
            return false;
        }
        if (n > 0) {
            // Bytes after the first line stay in the reader, so the caller must go on with the
            // same reader to see them.
            reader.Append(buffer, static_cast<size_t>(n));
        }
    }
    return false;
}

// True when the peer has closed its end (or the connection failed); bytes it sent are left.
bool PeerHasClosed(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A zero time-out only looks. Nothing to read and no error means that the peer is still there.
    if (poll(&p, 1, 0) <= 0) {
        return false;
    }
    char byte;
    // The peek leaves the byte for the real reader. While unread bytes are waiting it returns 1,
    // so the close shows only once they have been read.
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Waits until the peer has acknowledged every byte sent (nothing left in the send queue); false
// when that takes longer than timeoutMs or stop is set.
bool WaitAcknowledged(int fd, int timeoutMs, const std::atomic<bool>& stop) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!stop.load() && Clock::now() < deadline) {
        int pending = 0;
        // SIOCOUTQ counts bytes not yet acknowledged, whether sent or still queued. A failing
        // ioctl ends the wait too, as there is nothing left to measure.
        if (ioctl(fd, SIOCOUTQ, &pending) != 0 || pending == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Ends a connection after the last reply: the peer reads everything before it sees the end.
void FinishConnection(int fd, const std::atomic<bool>& stop) {
    // Sends the end of the stream behind the queued reply, then reads and discards until the peer
    // closes, for at most two seconds. Closing with unread input would make Linux send a reset,
    // which could destroy a reply the peer hasn't read yet.
    shutdown(fd, SHUT_WR);
    char buffer[512];
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!stop.load() && Clock::now() < deadline) {
        if (net::Receive(fd, buffer, sizeof buffer, 100) == 0) {
            break;
        }
    }
    net::Close(fd);
}

// --- The endless news page (NEWS endless) ------------------------------------------------------

// Little held on the simulator's side, so that what it wrote is close to what the client took.
constexpr int kEndlessSendBuffer = 64 * 1024;
constexpr size_t kEndlessPiece = 16 * 1024;

// One piece of the endless page's body: whole paragraphs of Italian news, about kEndlessPiece
// bytes, numbered on from first.
std::string EndlessNewsPiece(uint64_t first) {
    std::string piece;
    for (uint64_t n = first; piece.size() < kEndlessPiece; ++n) {
        piece += "<p><b>Notizia " + std::to_string(n) +
                 "</b><br>Il notiziario continua senza fine: ogni paragrafo annuncia il "
                 "successivo, e la pagina non arriva mai in fondo.</p>\n";
    }
    return piece;
}

// DROPAFTER <ms>|off: every feed session ends that long after its handshake.
std::string DropAfterCommand(Simulator& simulator, const std::string& argument) {
    if (argument == "off") {
        simulator.SetDropAfterHandshake(0);
        return "OK";
    }
    char* end = nullptr;
    const long ms = std::strtol(argument.c_str(), &end, 10);
    if (argument.empty() || *end != '\0' || ms < 0 || ms > 3600000) {
        return "ERR DROPAFTER <milliseconds>|off";
    }
    simulator.SetDropAfterHandshake(static_cast<int>(ms));
    return "OK";
}

}  // namespace

struct Simulator::Impl {
    Simulator* owner = nullptr;
    SimOptions options;
    std::unique_ptr<SimState> state;
    SimPorts ports;
    // Order: access, data, tunnel, web, control. The first three match StallServer, so an index
    // below 3 also selects a stall mode.
    int listeners[5] = {-1, -1, -1, -1, -1};
    std::vector<std::thread> acceptThreads;
    ThreadGroup connections;
    std::atomic<bool> stop{false};
    // Only a request: QUIT sets it and QuitRequested reports it, while the servers run on until
    // Stop is called.
    std::atomic<bool> quit{false};
    std::atomic<bool> serving{false};  // the accept loops run
    bool running = false;
    // The settings from the start, to which SetScenario returns before it applies a scenario.
    int configuredRate = 20;
    int configuredCompress = 15;
    unsigned configuredForms = 0;

    // Guards tunnels and sessionIds while the servers run.
    std::mutex tunnelMutex;
    std::map<uint32_t, std::shared_ptr<TunnelSession>> tunnels;
    Rng sessionIds{1};

    // A stalled server's listener with a full backlog: its accept loop rests, and connections of
    // the simulator's own fill the queue.
    std::mutex stallMutex;  // guards the fillers and the changes of a backlog
    // Set by the accept loop when it rests, so that FillBacklog knows its connections won't be
    // accepted.
    std::atomic<bool> acceptPaused[3] = {false, false, false};
    std::vector<int> backlogFillers[3];

    void AcceptLoop(int index, void (Impl::*serve)(int, uint64_t));
    bool AnswerAfterStall(int fd, StallServer server);
    bool FillBacklog(int index);
    void ReleaseBacklog(int index);
    void ServeAccess(int fd, uint64_t id);
    void ServeData(int fd, uint64_t id);
    void ServeTunnel(int fd, uint64_t id);
    void ServeWeb(int fd, uint64_t id);
    void ServeEndlessPage(int fd);
    void ServeControl(int fd, uint64_t id);
    std::string AccessReply(const std::string& line);
    std::string NewTicket(const std::string& user);
    std::shared_ptr<TunnelSession> FindTunnel(uint32_t id);
    void DropTunnels();
    bool DropTunnelIfDue(TunnelSession& session, uint32_t id);
};

void Simulator::Impl::AcceptLoop(int index, void (Impl::*serve)(int, uint64_t)) {
    const int listenFd = listeners[index];
    while (!stop.load()) {
        // The loop stops accepting but its thread stays alive, checking every 20 ms whether the
        // backlog stall is over.
        if (index < 3 && state->StallOf(static_cast<StallServer>(index)) == StallMode::kBacklog) {
            acceptPaused[index] = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (index < 3) {
            acceptPaused[index] = false;
        }
        // With a wait of 100 ms, a stop or a new stall mode is noticed soon even when nobody
        // connects.
        const int fd = net::Accept(listenFd, 100);
        if (fd < 0) {
            continue;
        }
        const uint64_t id = state->nextConnection++;
        // When the group is full the handler never runs, so the descriptor has to be closed here.
        if (!connections.Spawn([this, serve, fd, id] { (this->*serve)(fd, id); })) {
            net::Close(fd);
        }
    }
}

bool Simulator::Impl::AnswerAfterStall(int fd, StallServer server) {
    const int i = static_cast<int>(server);
    // The mode is read once, so a connection already held keeps its terms when the stall is
    // changed or switched off. SetStall stores the seconds before the mode, so a mode seen here
    // comes with its own delay.
    const StallMode mode = state->stallModes[i].load();
    if (mode != StallMode::kNever && mode != StallMode::kAfter) {
        return true;
    }
    // Held until the time is up, the client gives up, or the simulator stops.
    const auto until = mode == StallMode::kNever
                           ? Clock::time_point::max()
                           : Clock::now() + std::chrono::seconds(state->stallSeconds[i].load());
    while (!stop.load() && Clock::now() < until) {
        if (PeerHasClosed(fd)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Never mode leaves the loop only on a stop and so returns false, as does an interrupted
    // delay. False tells the caller to close without a reply.
    return mode == StallMode::kAfter && !stop.load();
}

// Makes new clients hang while connecting, by filling the listener's queue with the simulator's
// own connections. The caller holds stallMutex and has already set the backlog mode, since the
// accept loop rests only after seeing it. On false, fillers may be left over, which the caller
// releases.
bool Simulator::Impl::FillBacklog(int index) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    // Without this wait the accept loop could take the fillers out of the queue again. It may be
    // inside Accept for up to 100 ms, well within the two seconds.
    while (!acceptPaused[index].load()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The smallest queue, then connections until one of them is no longer taken in.
    if (listen(listeners[index], 0) != 0) {
        return false;
    }
    const uint16_t port = index == 0 ? ports.access : index == 1 ? ports.data : ports.tunnel;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const std::string host =
        options.bindAddress == "0.0.0.0" ? std::string("127.0.0.1") : options.bindAddress;
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    for (int attempt = 0; attempt < 32; ++attempt) {
        // Non-blocking, because the connection that finds the queue full would otherwise hang in
        // connect.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        const int result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (result != 0 && errno != EINPROGRESS) {
            net::Close(fd);
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // Counts as taken in if connected at once, or writable within 200 ms with no socket error.
        // It stays open to keep its place. If the first connects and the second doesn't, one
        // filler is held and the result is true after about 200 ms.
        if (result == 0 ||
            (poll(&p, 1, 200) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
             error == 0)) {
            backlogFillers[index].push_back(fd);
            continue;
        }
        net::Close(fd);  // not taken in: the queue is full
        return !backlogFillers[index].empty();
    }
    // All 32 connections were taken in, so the queue never filled and the stall can't be shown.
    return false;
}

// Undoes FillBacklog and does no harm when there are no fillers, so Stop and a failed SetStall
// call it freely. The caller holds stallMutex. Fillers still queued are accepted once the loop
// resumes, and their handlers then read the end of the stream.
void Simulator::Impl::ReleaseBacklog(int index) {
    for (int fd : backlogFillers[index]) {
        net::Close(fd);
    }
    backlogFillers[index].clear();
    if (listeners[index] >= 0) {
        // Calling listen again on a listening socket only changes its queue length.
        listen(listeners[index], kListenBacklog);
    }
}

std::string Simulator::Impl::NewTicket(const std::string& user) {
    std::lock_guard<std::mutex> lock(state->mutex);
    // Each ticket has its own generator, made from the seed and a counter, so the same seed and
    // the same order of logins give the same tickets. The counter is raised under the lock, so two
    // logins never share a value.
    Rng rng(MixSeed(state->seed, 90000 + ++state->ticketCounter));
    // Two 64-bit numbers as 16 hex digits each make 32 characters, 33 with the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%016llX%016llX", static_cast<unsigned long long>(rng.Next()),
                  static_cast<unsigned long long>(rng.Next()));
    state->tickets[text] = user;
    return text;
}

std::string Simulator::Impl::AccessReply(const std::string& line) {
    LoginMode mode;
    std::string text;
    std::string updateVersion;
    std::string updateUrl;
    {
        // The switches are copied together, so mode and text belong to each other. The lock has to
        // end before NewTicket below, which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(state->mutex);
        mode = state->loginMode;
        text = state->loginText;
        updateVersion = state->updateVersion;
        updateUrl = state->updateUrl;
    }
    // The forced modes come before the line is even parsed, so they apply to good and bad logins
    // alike.
    if (mode == LoginMode::kRefuse) {
        return "invalid login\r\n";
    }
    if (mode == LoginMode::kUnavailable) {
        return "not available\r\n";
    }
    if (mode == LoginMode::kText) {
        return text + "\r\n";
    }
    // The line is "B", user, ":", password. In "Bdemo:demo" the colon is at 5, so the user is the
    // 4 characters from position 1 and the password starts at 6.
    const size_t colon = line.find(':');
    if (line.empty() || line[0] != 'B' || colon == std::string::npos) {
        return "invalid login\r\n";
    }
    const std::string user = line.substr(1, colon - 1);
    const std::string password = line.substr(colon + 1);
    const Account* account = state->config.FindAccount(user);
    if (account == nullptr || account->password != password) {
        return "invalid login\r\n";
    }
    // Tested after the password, so an account's own text appears only to a correct login.
    if (!account->reply.empty()) {
        return account->reply + "\r\n";
    }
    std::vector<std::string> items =
        state->config.ProfileFor(*account, state->WebHost(), state->host);
    bool tunnel = false;
    for (const std::string& item : items) {
        // The key is compared without regard to case, and its value starts at 18, the length of
        // "_usehttptunneling=". An empty value reads as 0 and means plain TCP.
        if (Lower(item).rfind("_usehttptunneling=", 0) == 0) {
            tunnel = std::atoi(item.c_str() + 18) != 0;
        }
    }
    // Update items are added only while a version is offered, at the end of the profile. Without
    // an address they point to the simulator's own update page.
    if (!updateVersion.empty()) {
        items.push_back("_LatestLrnVersion=" + updateVersion);
        items.push_back("_LrnUpdateUrl=" +
                        (updateUrl.empty()
                             ? "http://" + state->WebHost() + "/aggiornamento.html"
                             : ExpandPlaceholders(updateUrl, state->WebHost(), state->host)));
    }
    // The item picks the port the client is sent to: the tunnel's or the data server's. The reply
    // looks like "welcome host:port [_Book=1|_ASL=SIM|] ticket", with a "|" after the last item
    // too.
    std::string reply = "welcome " + state->host + ":" +
                        std::to_string(tunnel ? state->tunnelPort : state->dataPort) + " [";
    for (const std::string& item : items) {
        reply += item + "|";
    }
    reply += "] " + NewTicket(user) + "\r\n";
    return reply;
}

// Serves one login per connection: a line in, a reply out, then an orderly end. The line is logged
// before the stall, so an attempt left without an answer still shows in the log. If no line comes
// in time, the connection ends without a reply.
void Simulator::Impl::ServeAccess(int fd, uint64_t id) {
    net::SetNoDelay(fd);
    net::LineReader reader;
    std::string line;
    if (ReadLine(fd, reader, line, kFirstLineTimeoutMs, stop)) {
        state->log.Write(id, "tcp", "access", line);
        if (!AnswerAfterStall(fd, StallServer::kAccess)) {
            net::Close(fd);
            return;
        }
        net::SendAll(fd, AccessReply(line), 5000, &stop);
    }
    FinishConnection(fd, stop);
}

void Simulator::Impl::ServeData(int fd, uint64_t id) {
    net::SetNoDelay(fd);
    net::LineReader reader;
    std::string line;
    if (!ReadLine(fd, reader, line, kFirstLineTimeoutMs, stop)) {
        net::Close(fd);
        return;
    }
    state->log.Write(id, "tcp", "data", line);
    if (!AnswerAfterStall(fd, StallServer::kData)) {
        net::Close(fd);
        return;
    }
    const std::string user =
        line.size() > 1 && line[0] == 'B' ? state->UserOfTicket(line.substr(1)) : std::string();
    if (user.empty()) {
        net::SendAll(fd, "invalid ticket\r\n", 2000, &stop);
        FinishConnection(fd, stop);
        return;
    }
    // The greeting goes out alone: the client reads it with one receive and drops whatever
    // else that receive brings.
    if (!net::SendAll(fd, "welcome " + user + "\r\n", 5000, &stop)) {
        net::Close(fd);
        return;
    }
    FeedSession session(*state, id, user, "tcp");
    const uint64_t generation = state->dropGeneration.load();
    const auto started = Clock::now();
    std::string out;
    size_t sent = 0;
    std::deque<FeedSession::LineMark> marks;  // injected lines in out, not yet sent whole
    char buffer[16384];
    bool reset = false;
    while (!stop.load()) {
        if (state->dropGeneration.load() != generation) {
            reset = state->dropWithReset.load();
            break;
        }
        const int dropAfter = state->dropAfterSeconds.load();
        if (dropAfter > 0 && Clock::now() - started > std::chrono::seconds(dropAfter)) {
            break;
        }
        if (session.DueToDrop(Clock::now())) {
            break;
        }
        const int rate = std::max(1, state->rate.load());
        const int wait = std::clamp(1000 / rate, 1, 20);
        pollfd p{fd, static_cast<short>(POLLIN | (sent < out.size() ? POLLOUT : 0)), 0};
        const int ready = poll(&p, 1, wait);
        if (ready > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                break;  // the client has gone
            }
            if (n > 0) {
                reader.Append(buffer, static_cast<size_t>(n));
            }
        }
        // Commands that came with the ticket are in the reader already.
        while (reader.Next(line)) {
            if (!line.empty()) {
                session.Handle(line);
            }
        }
        session.Tick(Clock::now());
        if (!state->silent.load() && out.size() - sent < (4U << 20)) {
            if (sent > 0 && sent == out.size()) {
                out.clear();
                sent = 0;
            }
            const size_t base = out.size();
            out += session.TakeAll();
            for (const FeedSession::LineMark& mark : session.TakenMarks()) {
                marks.push_back({mark.sequence, base + mark.end});
            }
        }
        while (sent < out.size()) {
            const ssize_t n =
                send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) {
                break;
            }
            sent += static_cast<size_t>(n);
        }
        if (!marks.empty() && marks.front().end <= sent) {
            const int64_t written = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        Clock::now().time_since_epoch())
                                        .count();
            while (!marks.empty() && marks.front().end <= sent) {
                state->RecordLineWrite(marks.front().sequence, written);
                marks.pop_front();
            }
        }
        if (sent > (1U << 20)) {
            out.erase(0, sent);
            for (FeedSession::LineMark& mark : marks) {
                mark.end -= sent;
            }
            sent = 0;
        }
        if (session.LoggedOut() && sent == out.size()) {
            break;
        }
    }
    if (reset) {
        net::Close(fd, true);
    } else {
        shutdown(fd, SHUT_RDWR);
        net::Close(fd);
    }
}

// Finds a session and, on the way, removes those idle for more than 120 seconds. No timer does
// this, so idle sessions stay until some request looks one up.
std::shared_ptr<TunnelSession> Simulator::Impl::FindTunnel(uint32_t id) {
    std::lock_guard<std::mutex> lock(tunnelMutex);
    const auto now = Clock::now();
    for (auto it = tunnels.begin(); it != tunnels.end();) {
        // Only tries the lock: LOGOUT takes the session's mutex first and tunnelMutex second, so
        // waiting here in the opposite order could deadlock. A session whose lock is taken is in
        // use and is simply passed over.
        std::unique_lock<std::mutex> sessionLock(it->second->mutex, std::try_to_lock);
        if (sessionLock.owns_lock() && now - it->second->lastRequest > kTunnelIdleExpiry) {
            it->second->dropped = true;
            // Unlocked before the erase, which may destroy the session together with this mutex.
            sessionLock.unlock();
            it = tunnels.erase(it);
        } else {
            ++it;
        }
    }
    auto found = tunnels.find(id);
    return found == tunnels.end() ? nullptr : found->second;
}

void Simulator::Impl::DropTunnels() {
    std::lock_guard<std::mutex> lock(tunnelMutex);
    for (auto& [id, session] : tunnels) {
        // Requests still holding the session see the flag at their next check and close without a
        // response.
        session->dropped = true;
    }
    tunnels.clear();
}

// A tunnel session whose time after its handshake is up (DROPAFTER) is forgotten: true when it is
// (or was) dropped.
bool Simulator::Impl::DropTunnelIfDue(TunnelSession& session, uint32_t id) {
    {
        std::lock_guard<std::mutex> lock(session.mutex);
        if (!session.feed.DueToDrop(Clock::now())) {
            return session.dropped.load();
        }
    }
    session.dropped = true;
    std::lock_guard<std::mutex> lock(tunnelMutex);
    auto found = tunnels.find(id);
    if (found != tunnels.end() && found->second.get() == &session) {
        tunnels.erase(found);
    }
    return true;
}

void Simulator::Impl::ServeTunnel(int fd, uint64_t id) {
    std::string head;
    HttpRequest request;
    const bool headRead = ReadRequestHead(fd, head, stop);
    if (headRead && state->CarrierTakesRequest()) {
        // The operator's gateway answers in the server's place: the request goes no further, so
        // its commands are lost and no session learns of it.
        HttpRequest seen;
        const bool parsed = ParseHttpRequest(head, seen);
        state->log.Write(id, "http", "carrier",
                         parsed ? UnescapeQuery(QueryValue(seen.query, "t")) : "(unreadable)");
        net::SendAll(fd, CarrierResponse(), 10000, &stop);
        FinishConnection(fd, stop);
        return;
    }
    if (!headRead || !ParseHttpRequest(head, request)) {
        net::SendAll(fd, HttpResponse(400, "text/plain", ""), 2000, &stop);
        FinishConnection(fd, stop);
        return;
    }
    if (!AnswerAfterStall(fd, StallServer::kTunnel)) {
        net::Close(fd);
        return;
    }
    const TunnelAnswer answer = state->TunnelAnswerForRequest();
    if (answer != TunnelAnswer::kNormal && answer != TunnelAnswer::kReset) {
        // Answered at once, before the data server sees the request: its commands are lost.
        state->log.Write(id, "http", "tunnel", UnescapeQuery(QueryValue(request.query, "t")),
                         {{"answer", kTunnelAnswerNames[static_cast<int>(answer)]}});
        const int status = answer == TunnelAnswer::kGone       ? 410
                           : answer == TunnelAnswer::kNotFound ? 404
                           : answer == TunnelAnswer::kEmpty    ? 200
                                                               : 500;
        std::string header;
        if (answer == TunnelAnswer::kEmpty) {
            const std::string& presented = request.headers["http-session-id"];
            header = "HTTP-Session-Id: " + (presented.empty() ? "$0" : presented) + "\r\n";
        }
        net::SendAll(fd, HttpResponse(status, "text/plain", "", header), 2000, &stop);
        FinishConnection(fd, stop);
        return;
    }
    const bool resetAfter = answer == TunnelAnswer::kReset;
    if (request.path.size() < 4 || request.path.compare(request.path.size() - 4, 4, "/LRN") != 0) {
        net::SendAll(fd, HttpResponse(404, "text/plain", ""), 2000, &stop);
        FinishConnection(fd, stop);
        return;
    }
    const std::string query = UnescapeQuery(QueryValue(request.query, "t"));
    uint32_t sessionId = 0;
    const std::string& idHeader = request.headers["http-session-id"];
    if (!idHeader.empty() && idHeader[0] == '$') {
        sessionId = static_cast<uint32_t>(std::strtoul(idHeader.c_str() + 1, nullptr, 16));
    }
    std::shared_ptr<TunnelSession> session = sessionId != 0 ? FindTunnel(sessionId) : nullptr;
    auto respond = [&](int status, uint32_t idToSend, const std::string& body) {
        char header[64];
        std::snprintf(header, sizeof header, "HTTP-Session-Id: $%X\r\n", idToSend);
        const bool sent = net::SendAll(
            fd, HttpResponse(status, "application/octet-stream", body, header), 10000, &stop);
        if (resetAfter) {
            // The client has every byte, then the connection is reset instead of closed.
            if (sent) {
                WaitAcknowledged(fd, 2000, stop);
            }
            net::Close(fd, true);
            return;
        }
        FinishConnection(fd, stop);
    };

    // The ticket opens a session whatever id the request carries: a client logging in again
    // presents the id of its previous session, which may still be open here.
    if (query.size() > 1 && query[0] == 'B' && query.find_first_of("\r\n") == std::string::npos) {
        state->log.Write(id, "http", "tunnel", query);
        const std::string user = state->UserOfTicket(query.substr(1));
        if (user.empty()) {
            respond(200, 0, "invalid ticket\r\n");
            return;
        }
        uint32_t newId = 0;
        {
            std::lock_guard<std::mutex> lock(tunnelMutex);
            if (session != nullptr) {
                session->dropped = true;  // replaced by the new login
                tunnels.erase(sessionId);
            }
            while (newId == 0 || newId == kCarrierSessionId || tunnels.count(newId) != 0) {
                newId = static_cast<uint32_t>(sessionIds.Next());
            }
            tunnels[newId] = std::make_shared<TunnelSession>(*state, id, user);
        }
        respond(200, newId, "welcome " + user + "\r\n");
        return;
    }
    if (session == nullptr) {
        state->log.Write(id, "http", "tunnel", query.empty() ? "(no session)" : query);
        respond(410, 0, "");
        return;
    }
    if (DropTunnelIfDue(*session, sessionId)) {
        state->log.Write(id, "http", "tunnel", query.empty() ? "(dropped session)" : query);
        respond(410, 0, "");
        return;
    }
    bool hold = true;
    uint64_t thisRequest = 0;
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        session->lastRequest = Clock::now();
        thisRequest = ++session->requests;
        if (query == "LOGOUT") {
            session->feed.Handle(query);
            std::lock_guard<std::mutex> tunnelLock(tunnelMutex);
            tunnels.erase(sessionId);
            hold = false;
        } else if (query == "WFD" || query.empty()) {
            state->log.Write(id, "http", "tunnel", "WFD");
        } else {
            for (const std::string& command : SplitCommandLines(query)) {
                session->feed.Handle(command);
            }
            hold = false;  // answer the commands at once
        }
    }
    const int holdSeconds = std::clamp(state->config.holdSeconds, 1, 29);
    const auto deadline = Clock::now() + std::chrono::seconds(hold ? holdSeconds : 0);
    const uint64_t generation = state->dropGeneration.load();
    std::string body;
    for (;;) {
        if (stop.load() || session->dropped.load() || state->dropGeneration.load() != generation ||
            DropTunnelIfDue(*session, sessionId)) {
            net::Close(fd, state->dropWithReset.load());  // dropped: no response at all
            return;
        }
        // A client gives up a waiting poll to send commands at once; what is pending then
        // belongs to its next request, not to a connection nobody reads any more.
        if (hold && PeerHasClosed(fd)) {
            net::Close(fd);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(session->mutex);
            if (session->requests != thisRequest) {
                break;  // a newer request of the session takes what is pending
            }
            session->feed.Tick(Clock::now());
            if (!state->silent.load() && session->feed.PendingBytes() > 0) {
                body = session->feed.TakeLines(kTunnelBodyLimit);
                break;
            }
        }
        if (Clock::now() >= deadline) {
            break;
        }
        // A poll is held open while nothing is pending; data ends it at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const int dropAfter = state->dropAfterSeconds.load();
    if (dropAfter > 0 && Clock::now() - session->started > std::chrono::seconds(dropAfter)) {
        session->dropped = true;
        std::lock_guard<std::mutex> tunnelLock(tunnelMutex);
        tunnels.erase(sessionId);
    }
    respond(200, sessionId, body);
}

void Simulator::Impl::ServeWeb(int fd, uint64_t id) {
    std::string head;
    HttpRequest request;
    if (!ReadRequestHead(fd, head, stop) || !ParseHttpRequest(head, request)) {
        net::SendAll(fd, HttpResponse(400, "text/plain", "richiesta non valida"), 2000, &stop);
        FinishConnection(fd, stop);
        return;
    }
    state->log.Write(
        id, "http", "web",
        request.method + " " + request.path + (request.query.empty() ? "" : "?" + request.query));
    if (request.method == "GET" && request.path == "/news.html" && state->endlessNews.load()) {
        ServeEndlessPage(fd);
        return;
    }
    std::string response = WebResponse(*state, request);
    if (request.method == "HEAD") {
        const size_t end = response.find("\r\n\r\n");
        if (end != std::string::npos) {
            response.resize(end + 4);
        }
    }
    net::SendAll(fd, response, 10000, &stop);
    FinishConnection(fd, stop);
}

// A 200 without Content-Length and a body written for as long as the client reads it (up to
// kEndlessPageCap): each piece as soon as the socket takes it, so the client gets it as fast as
// it can read. The count of body bytes is kept as it grows.
void Simulator::Impl::ServeEndlessPage(int fd) {
    int room = kEndlessSendBuffer;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    ++state->endlessPages;
    state->endlessBytes = 0;
    state->endlessClientLeft = false;
    state->endlessRunning = true;
    const std::string head =
        "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
        "<html><head><meta charset=\"utf-8\"><title>News</title></head><body><h3>Notiziario</h3>";
    bool written = net::SendAll(fd, head, 10000, &stop);
    uint64_t bytes = 0;
    uint64_t paragraph = 1;
    while (written && !stop.load() && bytes < kEndlessPageCap) {
        const std::string piece = EndlessNewsPiece(paragraph);
        paragraph += 100;
        // Counted as the socket takes them, so that a client that hangs up mid-piece is seen
        // to have had only what went.
        size_t sent = 0;
        while (sent < piece.size() && !stop.load()) {
            const ssize_t n =
                send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                bytes += static_cast<uint64_t>(n);
                state->endlessBytes = bytes;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                written = false;
                break;
            }
            // A client that stays connected but stops reading for 10 s ends the page too.
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 10000) == 0) {
                written = false;
                break;
            }
        }
    }
    state->endlessClientLeft = !written && PeerHasClosed(fd);
    state->endlessRunning = false;
    net::Close(fd);
}

void Simulator::Impl::ServeControl(int fd, uint64_t id) {
    net::LineReader reader;
    std::string line;
    // Serves any number of commands, one reply line each, and gives up after ten minutes without a
    // command.
    while (!stop.load() && ReadLine(fd, reader, line, 600000, stop)) {
        state->log.Write(id, "tcp", "control", line);
        if (!net::SendAll(fd, owner->Control(line) + "\n", 5000, &stop)) {
            break;
        }
    }
    net::Close(fd);
}

Simulator::Simulator(SimOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    impl_->options = std::move(options);
}

Simulator::~Simulator() {
    // Joins all threads before Impl goes away, since they work on its members.
    Stop();
}

// Layers the settings, opens all listeners and only then starts threads, so a failure on the way
// has no thread to end. Later layers win: defaults, the file, the text, then single options.
// Starting again while running changes nothing and returns true.
bool Simulator::Start(std::string* error) {
    Impl& d = *impl_;
    if (d.running) {
        return true;
    }
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        // Listeners never opened are -1, which Close ignores, so this works from any point of the
        // start.
        for (int& fd : d.listeners) {
            net::Close(fd);
            fd = -1;
        }
        d.state.reset();
        return false;
    };
    SimConfig config = SimConfig::Defaults();
    std::string message;
    if (!d.options.configPath.empty() && !config.ApplyFile(d.options.configPath, &message)) {
        return fail(message);
    }
    if (!d.options.configText.empty() && !config.Apply(d.options.configText, &message)) {
        return fail("configuration text, " + message);
    }
    if (!d.options.forms.empty() && !ParseFeedForms(d.options.forms, &config.forms)) {
        return fail("unknown forms " + d.options.forms);
    }
    // A negative option means not given, so that 0 can be asked for.
    if (d.options.rate >= 0) {
        config.rate = d.options.rate;
    }
    if (d.options.compressPercent >= 0) {
        config.compressPercent = std::min(100, d.options.compressPercent);
    }
    if (d.options.extrasSeconds >= 0) {
        config.extrasSeconds = d.options.extrasSeconds;
    }
    if (d.options.instruments > 0) {
        config.instruments = d.options.instruments;
    }
    // Copied before config is moved into the state.
    d.configuredRate = config.rate;
    d.configuredCompress = config.compressPercent;
    d.configuredForms = config.forms;
    d.state = std::make_unique<SimState>(std::move(config), d.options.seed);
    d.sessionIds = Rng(MixSeed(d.options.seed, 424242));
    SimState& st = *d.state;
    st.host = !d.options.advertisedHost.empty()    ? d.options.advertisedHost
              : d.options.bindAddress == "0.0.0.0" ? "127.0.0.1"
                                                   : d.options.bindAddress;
    if (!d.options.logPath.empty() && !st.log.Open(d.options.logPath)) {
        return fail("can't open the log " + d.options.logPath);
    }
    st.logSent = d.options.logSent;
    const uint16_t wanted[5] = {d.options.accessPort, d.options.dataPort, d.options.tunnelPort,
                                d.options.webPort, d.options.controlPort};
    uint16_t* bound[5] = {&d.ports.access, &d.ports.data, &d.ports.tunnel, &d.ports.web,
                          &d.ports.control};
    for (int i = 0; i < 5; ++i) {
        // A control listener left at -1 gets no accept thread below either.
        if (i == 4 && !d.options.controlPortEnabled) {
            continue;
        }
        d.listeners[i] = net::Listen(d.options.bindAddress, wanted[i], &message);
        if (d.listeners[i] < 0) {
            return fail(message);
        }
        *bound[i] = net::LocalPort(d.listeners[i]);
    }
    // The welcome reply and the web address name these ports, which are known only after binding
    // when port 0 was asked for.
    st.dataPort = d.ports.data;
    st.tunnelPort = d.ports.tunnel;
    st.webPort = d.ports.web;
    if (!SetScenario(d.options.scenario)) {
        return fail("unknown scenario " + d.options.scenario);
    }
    // Cleared before the threads start, or they would end at once after an earlier Stop.
    d.stop = false;
    void (Impl::*serve[5])(int, uint64_t) = {&Impl::ServeAccess, &Impl::ServeData,
                                             &Impl::ServeTunnel, &Impl::ServeWeb,
                                             &Impl::ServeControl};
    for (int i = 0; i < 5; ++i) {
        if (d.listeners[i] >= 0) {
            // The index and method are captured by value, because the thread outlives this loop
            // and the serve array.
            d.acceptThreads.emplace_back([&d, i, fn = serve[i]] { d.AcceptLoop(i, fn); });
        }
    }
    // From here on a backlog stall is possible, as it needs an accept loop that can rest.
    d.serving = true;
    d.running = true;
    return true;
}

// Ends things in an order that matters: the accept threads first, so no new connection appears,
// then the backlog fillers and tunnel sessions, then the connection threads. The listeners are
// closed only when no thread uses them any more. Must not be called on a connection's own thread,
// which would then join itself.
void Simulator::Stop() {
    Impl& d = *impl_;
    if (!d.running) {
        return;
    }
    d.stop = true;
    d.serving = false;
    for (std::thread& t : d.acceptThreads) {
        t.join();
    }
    d.acceptThreads.clear();
    {
        // A control connection may still be in SetStall, so its fillers are released under the
        // same lock.
        std::lock_guard<std::mutex> lock(d.stallMutex);
        for (int i = 0; i < 3; ++i) {
            d.ReleaseBacklog(i);
        }
    }
    d.DropTunnels();
    d.connections.JoinAll();
    for (int& fd : d.listeners) {
        net::Close(fd);
        fd = -1;
    }
    // The state stays, so counters such as QuoteLinesSent can still be read after the stop.
    d.running = false;
}

SimPorts Simulator::Ports() const {
    return impl_->ports;
}

std::string Simulator::PortsJson() const {
    const SimPorts& p = impl_->ports;
    const std::string host = impl_->state ? impl_->state->host : impl_->options.bindAddress;
    return "{\"host\":" + JsonQuote(host) + ",\"access\":" + std::to_string(p.access) +
           ",\"data\":" + std::to_string(p.data) + ",\"tunnel\":" + std::to_string(p.tunnel) +
           ",\"web\":" + std::to_string(p.web) + ",\"control\":" + std::to_string(p.control) + "}";
}

bool Simulator::SetScenario(std::string_view name) {
    if (!impl_->state) {
        return false;
    }
    SimState& st = *impl_->state;
    auto reset = [&] {
        st.silent = false;
        st.malformedSeconds = 0;
        st.dropAfterSeconds = 0;
        st.dropAfterMarkerMs = 0;
        st.carrierMode = CarrierMode::kOff;
        st.forms = impl_->configuredForms;
        st.tunnelAnswer = TunnelAnswer::kNormal;
        st.endlessNews = false;
        st.tunnelAnswerOnce = false;
        for (int i = 0; i < 3; ++i) {
            SetStall(static_cast<StallServer>(i), StallMode::kOff);
        }
        st.rate = impl_->configuredRate;
        st.compressPercent = impl_->configuredCompress;
        std::lock_guard<std::mutex> lock(st.mutex);
        st.loginMode = LoginMode::kNormal;
        st.loginText.clear();
        st.sessionMessage.clear();
        st.updateVersion = st.config.updateVersion;
        st.updateUrl = st.config.updateUrl;
    };
    if (name == "normal") {
        reset();
    } else if (name == "silent") {
        reset();
        st.silent = true;
    } else if (name == "refuse") {
        reset();
        SetLoginMode(LoginMode::kRefuse);
    } else if (name == "unavailable") {
        reset();
        SetLoginMode(LoginMode::kUnavailable);
    } else if (name == "malformed") {
        reset();
        st.malformedSeconds = 10;
    } else if (name == "message") {
        reset();
        std::lock_guard<std::mutex> lock(st.mutex);
        st.sessionMessage = "Messaggio di prova del simulatore: il servizio funziona regolarmente.";
    } else if (name == "update") {
        reset();
        OfferUpdate("9.9.9");
    } else if (name == "flood") {
        reset();
        st.rate = 250000;
    } else if (name == "drop") {
        reset();
        st.dropAfterSeconds = 30;
    } else if (name == "carrier") {
        reset();
        st.carrierMode = CarrierMode::kOn;
    } else {
        return false;
    }
    return true;
}

void Simulator::SetSilent(bool silent) {
    if (impl_->state) {
        impl_->state->silent = silent;
    }
}

void Simulator::SetLoginMode(LoginMode mode, std::string text) {
    if (impl_->state) {
        // Mode and text change under one lock, so a login never sees the new mode with the old
        // text.
        std::lock_guard<std::mutex> lock(impl_->state->mutex);
        impl_->state->loginMode = mode;
        impl_->state->loginText = std::move(text);
    }
}

void Simulator::SetQuoteRate(int linesPerSecond) {
    if (impl_->state) {
        impl_->state->rate = std::clamp(linesPerSecond, 0, 1000000);
    }
}

void Simulator::SetCompressedShare(int percent) {
    if (impl_->state) {
        impl_->state->compressPercent = std::clamp(percent, 0, 100);
    }
}

void Simulator::SetDropAfterHandshake(int ms) {
    if (impl_->state) {
        impl_->state->dropAfterMarkerMs = std::clamp(ms, 0, 3600000);
    }
}

void Simulator::DropConnections(bool reset) {
    if (impl_->state) {
        // Stored before the generation rises, so a session that notices the drop also reads the
        // right way to close.
        impl_->state->dropWithReset = reset;
        ++impl_->state->dropGeneration;
        // Also removes sessions without a request under way; their next request gets a 410.
        impl_->DropTunnels();
    }
}

bool Simulator::InjectMalformed(std::string_view kind) {
    static const char* const kKinds[] = {"unknown",      "truncated", "invalid", "overlong",
                                         "unsubscribed", "huge",      "cycle",   "all"};
    if (!impl_->state ||
        std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds)) {
        // Unknown kinds are refused here, so the caller gets an error instead of a queued entry.
        return false;
    }
    impl_->state->Inject("malformed", std::string(kind));
    return true;
}

void Simulator::SendUserMessage(std::string text) {
    if (impl_->state) {
        impl_->state->Inject("message", std::move(text));
    }
}

void Simulator::OfferUpdate(std::string version, std::string url) {
    if (impl_->state) {
        std::lock_guard<std::mutex> lock(impl_->state->mutex);
        impl_->state->updateVersion = std::move(version);
        impl_->state->updateUrl = std::move(url);
    }
}

void Simulator::SetCarrierPage(CarrierMode mode) {
    if (impl_->state) {
        impl_->state->carrierMode = mode;
    }
}

void Simulator::SetForms(unsigned forms) {
    if (impl_->state) {
        impl_->state->forms = forms & kAllForms;
    }
}

unsigned Simulator::Forms() const {
    return impl_->state ? impl_->state->forms.load() : 0;
}

void Simulator::SetLogSent(bool on) {
    if (impl_->state) {
        impl_->state->logSent = on;
    }
}

// Switches a server's stall. A backlog needs work on the sockets and can fail; the previous mode
// and delay are then put back and false is returned. The lock is held throughout, so two callers
// can't fill and release the same queue at once.
bool Simulator::SetStall(StallServer server, StallMode mode, int seconds) {
    Impl& d = *impl_;
    if (!d.state) {
        return false;
    }
    const int i = static_cast<int>(server);
    std::lock_guard<std::mutex> lock(d.stallMutex);
    const StallMode old = d.state->stallModes[i].load();
    const int oldSeconds = d.state->stallSeconds[i].load();
    // Fillers go before the new mode is stored, so the accept loop is still resting while they are
    // closed.
    if (old == StallMode::kBacklog && mode != StallMode::kBacklog) {
        d.ReleaseBacklog(i);
    }
    d.state->stallSeconds[i] = std::clamp(seconds, 0, 3600);
    // Has to come before FillBacklog, which waits for the accept loop to see this mode and rest.
    d.state->stallModes[i] = mode;
    if (mode == StallMode::kBacklog && old != StallMode::kBacklog) {
        if (!d.serving.load() || !d.FillBacklog(i)) {
            d.ReleaseBacklog(i);
            d.state->stallSeconds[i] = oldSeconds;
            d.state->stallModes[i] = old;
            return false;
        }
    }
    return true;
}

void Simulator::SetTunnelAnswer(TunnelAnswer answer, bool once) {
    if (impl_->state) {
        // Set before the answer itself, so a request arriving in between can't get a single-use
        // answer without using it up.
        impl_->state->tunnelAnswerOnce = once && answer != TunnelAnswer::kNormal;
        impl_->state->tunnelAnswer = answer;
    }
}

void Simulator::FloodList(ListFloodKind kind, uint64_t count) {
    if (impl_->state) {
        const auto i = static_cast<size_t>(kind);
        impl_->state->Inject("flood", std::to_string(i) + " " + std::to_string(count) + " " +
                                          std::to_string(impl_->state->listFloodStops[i].load()));
    }
}

void Simulator::StopListFlood(ListFloodKind kind) {
    if (impl_->state) {
        ++impl_->state->listFloodStops[static_cast<size_t>(kind)];
    }
}

uint64_t Simulator::CarrierPagesServed() const {
    return impl_->state ? impl_->state->carrierPages.load() : 0;
}

size_t Simulator::AlertCount() const {
    if (!impl_->state) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(impl_->state->mutex);
    return impl_->state->alerts.size();
}

uint64_t Simulator::SendFeedLine(std::string text) {
    // A line break would turn the text into two lines. Zero is free to mean refusal, because
    // Inject counts from 1.
    if (!impl_->state || text.empty() || text.find_first_of("\r\n") != std::string::npos) {
        return 0;
    }
    return impl_->state->Inject("line", std::move(text));
}

int64_t Simulator::FeedLineWriteTime(uint64_t sequence) const {
    if (!impl_->state) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(impl_->state->mutex);
    const auto found = impl_->state->lineWrites.find(sequence);
    return found == impl_->state->lineWrites.end() ? -1 : found->second;
}

void Simulator::SetEndlessNews(bool endless) {
    if (impl_->state) {
        impl_->state->endlessNews = endless;
    }
}

EndlessPageCount Simulator::EndlessNews() const {
    EndlessPageCount count;
    if (const SimState* st = impl_->state.get()) {
        count.pages = st->endlessPages.load();
        count.bytes = st->endlessBytes.load();
        count.running = st->endlessRunning.load();
        count.clientLeft = st->endlessClientLeft.load();
    }
    return count;
}

uint64_t Simulator::QuoteLinesSent() const {
    return impl_->state ? impl_->state->quoteLines.load() : 0;
}

bool Simulator::QuitRequested() const {
    return impl_->quit.load();
}

namespace {

// NEWS endless|normal: the news page from now on; NEWS alone: what the endless pages did, as
// {"mode":"endless","pages":1,"bytes":8454144,"running":false,"clientLeft":true}.
std::string NewsCommand(Simulator& simulator, const std::string& argument, bool endlessNow) {
    if (argument == "endless" || argument == "normal") {
        simulator.SetEndlessNews(argument == "endless");
        return "OK";
    }
    if (!argument.empty()) {
        return "ERR NEWS [endless|normal]";
    }
    const EndlessPageCount count = simulator.EndlessNews();
    return std::string("OK {\"mode\":\"") + (endlessNow ? "endless" : "normal") +
           "\",\"pages\":" + std::to_string(count.pages) +
           ",\"bytes\":" + std::to_string(count.bytes) +
           ",\"running\":" + (count.running ? "true" : "false") +
           ",\"clientLeft\":" + (count.clientLeft ? "true" : "false") + "}";
}

}  // namespace

// --- Hostile lists: TABLES, ITEMS and RESULTS <count>|endless|off (sim/ListFlood.h).
namespace {

std::string ControlListFlood(Simulator& simulator, ListFloodKind kind, std::string_view argument) {
    uint64_t count = 0;
    if (argument == "off") {
        simulator.StopListFlood(kind);
        return "OK";
    }
    if (!ParseListFloodSize(argument, &count)) {
        return std::string("ERR ") + ListFloodWord(kind) + " <count>|endless|off";
    }
    simulator.FloodList(kind, count);
    return "OK";
}

std::string ControlTables(Simulator& simulator, std::string_view argument) {
    return ControlListFlood(simulator, ListFloodKind::kTables, argument);
}

std::string ControlItems(Simulator& simulator, std::string_view argument) {
    return ControlListFlood(simulator, ListFloodKind::kItems, argument);
}

std::string ControlResults(Simulator& simulator, std::string_view argument) {
    return ControlListFlood(simulator, ListFloodKind::kResults, argument);
}

}  // namespace

std::string Simulator::Control(std::string_view commandLine) {
    if (!impl_->state) {
        return "ERR not running";
    }
    SimState& st = *impl_->state;
    std::string line(commandLine);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
        line.pop_back();
    }
    const size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    for (char& c : word) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    const std::string lowerArgument = Lower(argument);
    auto number = [&](int* out) {
        char* end = nullptr;
        const long v = std::strtol(argument.c_str(), &end, 10);
        if (argument.empty() || *end != '\0') {
            return false;
        }
        *out = static_cast<int>(std::clamp<long>(v, 0, 1000000));
        return true;
    };
    int value = 0;
    if (word == "PING") {
        return "OK PONG";
    }
    if (word == "STATUS") {
        return "OK {\"sessions\":" + std::to_string(st.feedSessions.load()) +
               ",\"quoteLines\":" + std::to_string(st.quoteLines.load()) +
               ",\"rate\":" + std::to_string(st.rate.load()) +
               ",\"compress\":" + std::to_string(st.compressPercent.load()) +
               ",\"silent\":" + (st.silent.load() ? "true" : "false") + ",\"carrier\":\"" +
               kCarrierModeNames[static_cast<int>(st.carrierMode.load())] + "\"" +
               ",\"carrierPages\":" + std::to_string(st.carrierPages.load()) +
               ",\"alerts\":" + std::to_string(AlertCount()) +
               ",\"forms\":" + JsonQuote(FeedFormsText(st.forms.load())) + "}";
    }
    if (word == "FORMS") {
        unsigned forms = 0;
        if (!argument.empty() && !ParseFeedForms(lowerArgument, &forms)) {
            return "ERR FORMS all|none|<family>,...";
        }
        if (!argument.empty()) {
            SetForms(forms);
        }
        return "OK " + FeedFormsText(st.forms.load());
    }
    if (word == "LOGSENT") {
        if (lowerArgument != "on" && lowerArgument != "off") {
            return "ERR LOGSENT on|off";
        }
        SetLogSent(lowerArgument == "on");
        return "OK";
    }
    if (word == "STALL") {
        const std::string usage = "ERR STALL access|data|tunnel off|never|after <seconds>|backlog";
        const size_t gap = lowerArgument.find(' ');
        const std::string server = lowerArgument.substr(0, gap);
        const std::string rest = gap == std::string::npos ? "" : lowerArgument.substr(gap + 1);
        int which = -1;
        for (int i = 0; i < 3; ++i) {
            which = server == kStallServerNames[i] ? i : which;
        }
        const std::string mode = rest.substr(0, rest.find(' '));
        int seconds = 0;
        int chosen = -1;
        for (int i = 0; i < 4; ++i) {
            chosen = mode == kStallModeNames[i] ? i : chosen;
        }
        if (chosen == static_cast<int>(StallMode::kAfter)) {
            char* end = nullptr;
            const std::string delay = rest.size() > 6 ? rest.substr(6) : "";
            const long given = std::strtol(delay.c_str(), &end, 10);
            if (delay.empty() || *end != '\0' || given < 0 || given > 3600) {
                return usage;
            }
            seconds = static_cast<int>(given);
        } else if (mode != rest) {
            return usage;
        }
        if (which < 0 || chosen < 0) {
            return usage;
        }
        if (!SetStall(static_cast<StallServer>(which), static_cast<StallMode>(chosen), seconds)) {
            return "ERR the backlog could not be filled";
        }
        return "OK";
    }
    if (word == "TUNNEL") {
        const size_t gap = lowerArgument.find(' ');
        const std::string mode = lowerArgument.substr(0, gap);
        const std::string rest = gap == std::string::npos ? "" : lowerArgument.substr(gap + 1);
        for (int i = 0; i < 6; ++i) {
            if (mode == kTunnelAnswerNames[i] && (rest.empty() || rest == "once")) {
                SetTunnelAnswer(static_cast<TunnelAnswer>(i), rest == "once");
                return "OK";
            }
        }
        return "ERR TUNNEL normal|410|404|500|empty|reset [once]";
    }
    if (word == "SCENARIO") {
        return SetScenario(lowerArgument) ? "OK" : "ERR unknown scenario";
    }
    if (word == "SILENT") {
        if (lowerArgument != "on" && lowerArgument != "off") {
            return "ERR SILENT on|off";
        }
        SetSilent(lowerArgument == "on");
        return "OK";
    }
    if (word == "DROP") {
        if (!lowerArgument.empty() && lowerArgument != "reset") {
            return "ERR DROP [reset]";
        }
        DropConnections(lowerArgument == "reset");
        return "OK";
    }
    if (word == "LOGIN") {
        if (lowerArgument == "normal") {
            SetLoginMode(LoginMode::kNormal);
        } else if (lowerArgument == "refuse") {
            SetLoginMode(LoginMode::kRefuse);
        } else if (lowerArgument == "unavailable") {
            SetLoginMode(LoginMode::kUnavailable);
        } else if (lowerArgument.rfind("text ", 0) == 0 && argument.size() > 5) {
            SetLoginMode(LoginMode::kText, argument.substr(5));
        } else {
            return "ERR LOGIN normal|refuse|unavailable|text <reply>";
        }
        return "OK";
    }
    if (word == "CARRIER") {
        for (int i = 0; i < 3; ++i) {
            if (lowerArgument == kCarrierModeNames[i]) {
                SetCarrierPage(static_cast<CarrierMode>(i));
                return "OK";
            }
        }
        return "ERR CARRIER on|off|once";
    }
    if (word == "MALFORMED") {
        return InjectMalformed(lowerArgument) ? "OK" : "ERR unknown kind";
    }
    if (word == "MESSAGE") {
        if (argument.empty()) {
            return "ERR MESSAGE <text>";
        }
        SendUserMessage(argument);
        return "OK";
    }
    if (word == "UPDATE") {
        if (lowerArgument == "off") {
            OfferUpdate("");
            return "OK";
        }
        const size_t gap = argument.find(' ');
        const std::string version = argument.substr(0, gap);
        const std::string url = gap == std::string::npos ? "" : argument.substr(gap + 1);
        if (version.empty() || version.find_first_of("|]") != std::string::npos ||
            url.find_first_of("|] ") != std::string::npos) {
            return "ERR UPDATE <version> [<address>] | UPDATE off";
        }
        OfferUpdate(version, url);
        return "OK";
    }
    if (word == "RATE" || word == "COMPRESS" || word == "EXTRAS") {
        if (!number(&value)) {
            return "ERR " + word + " <number>";
        }
        if (word == "RATE") {
            SetQuoteRate(value);
        } else if (word == "COMPRESS") {
            SetCompressedShare(value);
        } else {
            st.extrasSeconds = std::min(value, 3600);
        }
        return "OK";
    }
    if (word == "PROBE") {
        st.Inject("probe");
        return "OK";
    }
    if (word == "REFRESH") {
        st.Inject("refresh");
        return "OK";
    }
    if (word == "ECHO" || word == "INFO") {
        if (argument.empty()) {
            return "ERR " + word + " <text>";
        }
        st.Inject(word == "ECHO" ? "echo" : "info", argument);
        return "OK";
    }
    if (word == "LINE") {
        const uint64_t sequence = SendFeedLine(argument);
        return sequence == 0 ? "ERR LINE <text>" : "OK " + std::to_string(sequence);
    }
    if (word == "LINETIME") {
        const uint64_t sequence = std::strtoull(argument.c_str(), nullptr, 10);
        const int64_t written = sequence == 0 ? -1 : FeedLineWriteTime(sequence);
        return written < 0 ? "ERR not written" : "OK " + std::to_string(written);
    }
    if (word == "ALERTS") {
        return "OK " + std::to_string(AlertCount());
    }
    if (word == "NEWS") {
        return NewsCommand(*this, lowerArgument, st.endlessNews.load());
    }
    if (word == "QUIT") {
        impl_->quit = true;
        return "OK";
    }

    // --- Waits: servers that end sessions early.
    if (word == "DROPAFTER") {
        return DropAfterCommand(*this, lowerArgument);
    }
    if (word == "TABLES") {
        return ControlTables(*this, lowerArgument);
    }
    if (word == "ITEMS") {
        return ControlItems(*this, lowerArgument);
    }
    if (word == "RESULTS") {
        return ControlResults(*this, lowerArgument);
    }
    return "ERR unknown command";
}

}  // namespace sim

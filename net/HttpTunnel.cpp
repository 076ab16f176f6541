// HttpTunnel: query escaping, the request, the exchange and its response handling, the command
// queue, the polling receive loop, and the stop and join of its thread.
#include "net/HttpTunnel.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Log.h"
#include "platform/TickCount.h"

namespace {

constexpr std::string_view kCarrierContentType = "Content-type: application/x-carrivox-message";
constexpr std::string_view kSessionHeader = "HTTP-Session-Id: $";
// The room of an address text that TcpConnection::Connect takes, NUL included.
constexpr int kAddressSize = kMaxAddressLength + 1;

void SleepMs(int ms) {
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The host name of "name[:port]" without its port.
std::string_view WithoutPort(std::string_view host) {
    return host.substr(0, host.find(':'));
}

// Whether no_proxy exempts host: "*", or an entry equal to the host name or to one of its
// domains (a leading "." of the entry is ignored), without regard to case.
bool ExemptFromProxy(std::string_view host) {
    const char* list = std::getenv("no_proxy");
    if (list == nullptr) {
        return false;
    }
    std::string_view name = WithoutPort(host);
    std::string_view rest(list);
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view entry = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) {
            entry.remove_prefix(1);
        }
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) {
            entry.remove_suffix(1);
        }
        if (entry == "*") {
            return true;
        }
        entry = WithoutPort(entry);
        if (!entry.empty() && entry.front() == '.') {
            entry.remove_prefix(1);
        }
        if (entry.empty() || entry.size() > name.size()) {
            continue;
        }
        std::string_view tail = name.substr(name.size() - entry.size());
        if (EqualsIgnoringCase(tail, entry) &&
            (tail.size() == name.size() || name[name.size() - entry.size() - 1] == '.')) {
            return true;
        }
    }
    return false;
}

// Where the connections of a request to host go: the proxy that http_proxy names
// ("[scheme://][user@]host[:port][/]", port 1080 when none is given, as other clients assume),
// unless no_proxy exempts host; otherwise host itself. Only the address to connect to comes from
// the environment: nothing of it reaches the request.
void ConnectAddress(const char* host, char* address) {
    const char* proxy = std::getenv("http_proxy");
    std::string_view value = proxy != nullptr ? std::string_view(proxy) : std::string_view();
    if (std::size_t scheme = value.find("://"); scheme != std::string_view::npos) {
        value.remove_prefix(scheme + 3);
    }
    value = value.substr(0, value.find('/'));
    if (std::size_t at = value.rfind('@'); at != std::string_view::npos) {
        value.remove_prefix(at + 1);
    }
    if (value.empty() || WithoutPort(value).empty() || ExemptFromProxy(host)) {
        std::snprintf(address, kAddressSize, "%s", host);
        return;
    }
    // Too long a proxy address is cut here and then fails to connect, as a wrong one does.
    std::snprintf(address, kAddressSize, "%.*s%s", static_cast<int>(value.size()), value.data(),
                  value.find(':') == std::string_view::npos ? ":1080" : "");
}

}  // namespace

int EscapeQueryText(char* destination, const char* text, int room) {
    if (destination == nullptr || room <= 0) {
        return 0;
    }
    destination[0] = '\0';
    if (text == nullptr) {
        return 0;
    }
    std::size_t length = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        length += IsAsciiAlnum(static_cast<unsigned char>(*p)) ? 1 : 3;
    }
    if (length > static_cast<std::size_t>(room - 1)) {
        return 0;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    char* out = destination;
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (IsAsciiAlnum(c)) {
            *out++ = static_cast<char>(c);
        } else {
            *out++ = '%';
            *out++ = kHex[c >> 4];
            *out++ = kHex[c & 0x0F];
        }
    }
    *out = '\0';
    return static_cast<int>(length);
}

bool IsRequestSafeText(const char* text) {
    if (text == nullptr) {
        return false;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

int ResponseBodyOffset(const char* bytes, int length) {
    if (bytes == nullptr || length <= 0) {
        return -1;
    }
    std::string_view view(bytes, static_cast<std::size_t>(length));
    if (std::size_t end = view.find("\r\n\r\n"); end != std::string_view::npos) {
        return static_cast<int>(end + 4);
    }
    if (std::size_t end = view.find("\n\n"); end != std::string_view::npos) {
        return static_cast<int>(end + 2);
    }
    return -1;
}

int ResponseStatus(const char* head, int length) {
    if (head == nullptr || length <= 0) {
        return -1;
    }
    std::string_view view(head, static_cast<std::size_t>(length));
    view = view.substr(0, view.find('\n'));
    // "HTTP/" digits "." digits, one space, three digits, then the end or a space or CR.
    if (view.size() < 12 || view.compare(0, 5, "HTTP/") != 0) {
        return -1;
    }
    const std::size_t space = view.find(' ');
    if (space == std::string_view::npos || space + 4 > view.size()) {
        return -1;
    }
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (view[i] < '0' || view[i] > '9') {
            return -1;
        }
        status = status * 10 + (view[i] - '0');
    }
    if (space + 4 < view.size() && view[space + 4] != ' ' && view[space + 4] != '\r') {
        return -1;
    }
    return status;
}

bool IsCarrierPage(const char* head, int length) {
    return head != nullptr && length > 0 &&
           std::string_view(head, static_cast<std::size_t>(length)).find(kCarrierContentType) !=
               std::string_view::npos;
}

std::int64_t ResponseContentLength(const char* head, int length) {
    if (head == nullptr || length <= 0) {
        return -1;
    }
    constexpr std::string_view kName = "content-length:";
    std::string_view view(head, static_cast<std::size_t>(length));
    std::size_t lineStart = 0;
    while (lineStart < view.size()) {
        std::size_t lineEnd = view.find('\n', lineStart);
        std::string_view line =
            view.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                     : lineEnd - lineStart);
        if (line.size() >= kName.size() &&
            EqualsIgnoringCase(line.substr(0, kName.size()), kName)) {
            std::string_view value = line.substr(kName.size());
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
                value.remove_prefix(1);
            }
            while (!value.empty() &&
                   (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) {
                value.remove_suffix(1);
            }
            // More digits than any body this client could hold are as good as none.
            if (value.empty() || value.size() > 12) {
                return -1;
            }
            std::int64_t number = 0;
            for (char c : value) {
                if (c < '0' || c > '9') {
                    return -1;
                }
                number = number * 10 + (c - '0');
            }
            return number;
        }
        if (lineEnd == std::string_view::npos) {
            break;
        }
        lineStart = lineEnd + 1;
    }
    return -1;
}

bool ResponseIsComplete(const char* bytes, int length) {
    ResponseProgress progress;
    return progress.Update(bytes, length);
}

bool ResponseProgress::Update(const char* bytes, int length) {
    if (length <= 0) {
        return false;
    }
    if (bodyOffset_ < 0) {
        if (bytes == nullptr) {
            return false;
        }
        // A head end may straddle the previous arrival: look again from a little before it.
        int from = scanned_ > 3 ? scanned_ - 3 : 0;
        int offset = ResponseBodyOffset(bytes + from, length - from);
        if (offset >= 0) {
            // The first "\r\n\r\n" wins over an earlier "\n\n" only when both are in view at
            // once; rescanning from the start keeps the same choice as a single look.
            bodyOffset_ = ResponseBodyOffset(bytes, length);
            contentLength_ = ResponseContentLength(bytes, bodyOffset_);
        }
        scanned_ = length;
    }
    return bodyOffset_ >= 0 && contentLength_ >= 0 && length - bodyOffset_ >= contentLength_;
}

PollResponse::PollResponse(ReceiveBuffer& buffer) : buffer_(buffer), start_(buffer.fill) {}

bool PollResponse::Arrived(int count) {
    if (dropped_ || count <= 0) {
        return false;
    }
    responseBytes_ += count;
    // Once the head is known only the count matters; its bytes may be gone by then.
    const bool complete =
        progress_.Update(headRemoved_ ? nullptr : buffer_.data + start_, responseBytes_);
    if (!headRemoved_ && progress_.BodyOffset() >= 0) {
        headEnd_ = start_ + progress_.BodyOffset();
    }
    return complete;
}

PollResponse::Room PollResponse::MakeRoom() {
    if (dropped_) {
        return Room::kDropped;
    }
    if (headRemoved_ || headEnd_ >= 0) {
        RemoveHead();
        return Room::kFrame;
    }
    if (start_ > 0) {
        // What stood before the response goes with its head in any case.
        std::memmove(buffer_.data, buffer_.data + start_,
                     static_cast<std::size_t>(buffer_.fill - start_));
        buffer_.fill -= start_;
        start_ = 0;
        return Room::kHeadPending;
    }
    buffer_.fill = 0;
    dropped_ = true;
    return Room::kDropped;
}

void PollResponse::LookForHead() {
    if (!dropped_ && !headRemoved_ && headEnd_ < 0) {
        const int offset = ResponseBodyOffset(buffer_.data + start_, buffer_.fill - start_);
        headEnd_ = offset >= 0 ? start_ + offset : -1;
    }
}

bool PollResponse::Finish() {
    LookForHead();
    RemoveHead();
    return buffer_.fill > 0;
}

void PollResponse::RemoveHead() {
    if (headRemoved_ || headEnd_ < 0) {
        return;
    }
    headRemoved_ = true;
    std::memmove(buffer_.data, buffer_.data + headEnd_,
                 static_cast<std::size_t>(buffer_.fill - headEnd_));
    buffer_.fill -= headEnd_;
    // The head named the session id: nothing of it stays behind the body.
    std::memset(buffer_.data + buffer_.fill, 0, static_cast<std::size_t>(headEnd_));
}

// The inner connection's buffer is secret: each response's head, which names the session id,
// stands in it from its arrival until the poll takes it out.
HttpTunnel::HttpTunnel() : innerConnection(std::make_unique<TcpConnection>(true)) {
    platform::LockSecretMemory(&secrets_, sizeof secrets_);  // refused: dump-excluded all the same
}

HttpTunnel::~HttpTunnel() {
    Stop();
    platform::UnlockSecretMemory(&secrets_, sizeof secrets_);
}

void HttpTunnel::SetHost(const char* text) {
    std::snprintf(hostText, sizeof hostText, "%s", text != nullptr ? text : "");
}

int HttpTunnel::QueueCommand(const char* command, bool reset) {
    platform::LockGuard guard(lock_);
    if (reset) {
        pendingLength_ = 0;
        pendingText_[0] = '\0';
    }
    int count = EscapeQueryText(pendingText_ + pendingLength_, command,
                                kTunnelPendingSize - pendingLength_);
    pendingLength_ += count;
    return count;
}

std::uint32_t HttpTunnel::SessionId() {
    platform::LockGuard guard(lock_);
    return secrets_.sessionId;
}

void HttpTunnel::SetSessionId(std::uint32_t id) {
    platform::LockGuard guard(lock_);
    secrets_.sessionId = id;
}

std::int32_t HttpTunnel::PendingLength() {
    platform::LockGuard guard(lock_);
    return pendingLength_;
}

std::string HttpTunnel::PendingText() {
    platform::LockGuard guard(lock_);
    return std::string(pendingText_, static_cast<std::size_t>(pendingLength_));
}

bool HttpTunnel::HostPart(char* host) const {
    if (!IsRequestSafeText(hostText)) {
        return false;
    }
    std::size_t length = std::strcspn(hostText, "/");
    if (length == 0 || length >= static_cast<std::size_t>(kTunnelHostSize)) {
        return false;
    }
    std::memcpy(host, hostText, length);
    host[length] = '\0';
    return true;
}

int HttpTunnel::BuildRequest(char* request, const char* host, const char* query) {
    std::uint32_t id = SessionId();
    int length = std::snprintf(request, kTunnelRequestSize,
                               "GET http://%s/LRN?t=%s HTTP/1.0\r\n"
                               "Host: %s\r\nUser-Agent: quorvia/pulsaro\r\n"
                               "HTTP-Session-Id: $%X\r\n\r\n",
                               hostText, query, host, id);
    return (length < 0 || length >= kTunnelRequestSize) ? -1 : length;
}

int HttpTunnel::Exchange(const char* host, const char* query, char* reply, int capacity,
                         int timeoutMs) {
    if (host != nullptr) {
        SetHost(host);
    }
    char hostPart[kTunnelHostSize];
    if (reply == nullptr || capacity < 1 || hostText[0] == '\0' || !HostPart(hostPart) ||
        !IsRequestSafeText(query)) {
        return -1;
    }
    // The exchange uses the loop's connection: no loop may run on it now.
    if (!StopReceiveThread() || receiving_.load()) {
        return -1;
    }
    char* request = secrets_.request;
    if (BuildRequest(request, hostPart, query) < 0) {
        platform::WipeMemory(request, kTunnelRequestSize);
        return -1;
    }
    char address[kAddressSize];
    ConnectAddress(hostPart, address);
    const bool connected = innerConnection->Connect(address);
    if (connected) {
        innerConnection->SendText(request);
    }
    platform::WipeMemory(request, kTunnelRequestSize);
    if (!connected) {
        return -1;
    }

    // A blocking read without a time-out could hold the UI thread for ever.
    int wait = timeoutMs > 0 ? timeoutMs : static_cast<int>(kTunnelPollLimitMs);
    ResponseProgress progress;
    int total = 0;
    while (total < capacity - 1) {
        int count = innerConnection->Read(reply + total, capacity - 1 - total, wait);
        if (count <= 0) {
            break;
        }
        total += count;
        if (progress.Update(reply, total)) {
            break;  // the whole response is here; the server need not close first
        }
    }
    innerConnection->Close();
    reply[total] = '\0';
    return HandleResponse(reply, total, capacity);
}

int HttpTunnel::HandleResponse(char* reply, int total, int capacity) {
    if (reply == nullptr || capacity < 1) {
        return 0;
    }
    if (total > capacity - 1) {
        total = capacity - 1;
    }
    if (total <= 0) {
        reply[0] = '\0';
        return 0;
    }
    std::string_view response(reply, static_cast<std::size_t>(total));
    // The mobile carrier's own page answers in the server's place: its status and its session
    // header say nothing about the data server's session.
    if (response.find(kCarrierContentType) == std::string_view::npos) {
        if (response.find(" 200 ") == std::string_view::npos &&
            response.find(" 40") == std::string_view::npos &&
            response.find(" 41") == std::string_view::npos) {
            int length =
                std::snprintf(reply, static_cast<std::size_t>(capacity), "%s", kTunnelInvalidReply);
            {
                platform::LockGuard guard(lock_);
                secrets_.sessionId = 0;
            }
            length = length < capacity ? length : capacity - 1;
            // The response it replaces may have named a session id.
            if (total > length) {
                std::memset(reply + length, 0, static_cast<std::size_t>(total - length));
            }
            return length;
        }
        std::uint32_t id = 0;
        if (std::size_t at = response.find(kSessionHeader); at != std::string_view::npos) {
            // Its leading hexadecimal digits; more than eight keep the last eight, as the 32-bit
            // field does.
            for (std::size_t i = at + kSessionHeader.size(); i < response.size(); ++i) {
                int digit = HexValue(response[i]);
                if (digit < 0) {
                    break;
                }
                id = (id << 4) | static_cast<std::uint32_t>(digit);
            }
        }
        platform::LockGuard guard(lock_);
        secrets_.sessionId = id;
    }
    int offset = ResponseBodyOffset(reply, total);
    if (offset < 0) {
        reply[total] = '\0';
        return total;
    }
    int length = total - offset;
    std::memmove(reply, reply + offset, static_cast<std::size_t>(length));
    // What is left of the head behind the body (the session id among it) goes too.
    std::memset(reply + length, 0, static_cast<std::size_t>(offset));
    return length;
}

bool HttpTunnel::StopReceiveThread() {
    if (receiveThread_ == nullptr) {
        return true;
    }
    if (!receiveThread_->Finished()) {
        stopRequested_.store(true);
        stopFlag.store(1);
        wakeup_.Signal();
    }
    if (!receiveThread_->Join()) {
        return false;
    }
    receiveThread_.reset();
    return true;
}

bool HttpTunnel::Stop() {
    stopRequested_.store(true);
    stopFlag.store(1);
    wakeup_.Signal();
    if (!StopReceiveThread() || receiving_.load()) {
        // The loop can't be waited for from here; it closes the connection when it notices.
        return false;
    }
    innerConnection->Close();
    return true;
}

bool HttpTunnel::StartReceiveThread(platform::Thread::Routine routine) {
    if (receiveThread_ != nullptr) {
        if (!receiveThread_->Finished() || !receiveThread_->Join()) {
            return false;
        }
        receiveThread_.reset();
    }
    if (!routine || receiving_.load()) {
        return false;
    }
    stopRequested_.store(false);
    stopFlag.store(0);
    wakeup_.Reset();
    receiveThread_ = platform::Thread::Start(std::move(routine));
    return receiveThread_ != nullptr;
}

void HttpTunnel::ReceiveLoop(const FeedNoticeHandler& handle,
                             std::atomic<std::uint32_t>* activity) {
    if (hostText[0] == '\0') {
        stopFlag.store(1);
        return;
    }
    receiving_.store(true);
    // A stop asked for before the loop began still ends it.
    if (!stopRequested_.load()) {
        stopFlag.store(0);
    }
    activityTime = activity;
    pollRetry_.Reset();
    ReceiveBuffer* buffer = innerConnection->LockBuffer();
    if (buffer != nullptr) {
        buffer->Clear();
    }
    innerConnection->UnlockBuffer();

    char host[kTunnelHostSize];
    char address[kAddressSize];
    // A refused host text ends the loop as a connection that can't be made does.
    if (HostPart(host)) {
        ConnectAddress(host, address);
        while (stopFlag.load() == 0 && Poll(handle, host, address)) {
        }
    }
    innerConnection->Close();

    buffer = innerConnection->LockBuffer();
    if (buffer != nullptr) {
        buffer->Clear();
    }
    innerConnection->UnlockBuffer();
    if (!stopRequested_.load()) {
        SendFeedNotice(handle, kFeedLossNotice);
        SleepMs(10);
    }
    receiving_.store(false);
}

bool HttpTunnel::Poll(const FeedNoticeHandler& handle, const char* host, const char* address) {
    if (!innerConnection->Connect(address)) {
        if (!stopRequested_.load()) {
            platform::Log(platform::LogLevel::Warning,
                          std::string("tunnel: no connection to ") + host + " (" +
                              std::to_string(platform::GetSocketLastError()) + ")");
        }
        return false;
    }
    std::uint32_t t0 = platform::GetTickCount();
    // Whether the server held the poll is told on the real clock, which tests do not drive.
    const auto sent = std::chrono::steady_clock::now();
    char* request = secrets_.request;
    int requestLength;
    {
        // Taking the pending commands and emptying them is one step against QueueCommand.
        platform::LockGuard guard(lock_);
        if (pendingLength_ > 0) {
            requestLength = BuildRequest(request, host, pendingText_);
            pendingLength_ = 0;
            pendingText_[0] = '\0';
        } else {
            requestLength = BuildRequest(request, host, "WFD");
        }
    }
    if (requestLength > 0) {
        innerConnection->SendAll(request, requestLength);
    }
    platform::WipeMemory(request, kTunnelRequestSize);
    innerConnection->SetNonBlocking();

    ReceiveBuffer* buffer = innerConnection->Buffer();
    std::optional<PollResponse> response;
    if (buffer != nullptr) {
        response.emplace(*buffer);
    }
    bool got = false;
    // The session is over when the server answers with another status than 200 (the carrier's
    // page aside); body bytes are what the watchdog counts as a live feed.
    bool headChecked = false;
    bool ended = false;
    bool carrierPage = false;
    bool abandoned = false;  // given up for commands queued meanwhile
    int status = -1;
    bool carried = false;
    // Once the head is known, and while it is still in the buffer.
    auto checkHead = [&] {
        if (headChecked || response->HeadEnd() < 0) {
            return;
        }
        headChecked = true;
        const char* head = buffer->data + response->Start();
        const int headLength = response->HeadEnd() - response->Start();
        status = ResponseStatus(head, headLength);
        carrierPage = IsCarrierPage(head, headLength);
        ended = status != 200 && !carrierPage;
    };
    auto noteFeed = [&] {
        carried = true;
        if (activityTime != nullptr) {
            // The watchdog reads this on the UI thread.
            activityTime->store(platform::GetTickCount(), std::memory_order_relaxed);
        }
    };
    auto notify = [&] { SendFeedNotice(handle, kFeedDataNotice); };

    while (buffer != nullptr && stopFlag.load() == 0 && innerConnection->NoExceptionPending()) {
        if (buffer->fill >= buffer->capacity) {
            // Full before the response ended: the framing must make room first (not for an
            // answer that is dropped whole).
            if (ended || carrierPage) {
                break;
            }
            const PollResponse::Room room = response->MakeRoom();
            if (room == PollResponse::Room::kDropped) {
                break;
            }
            if (room == PollResponse::Room::kFrame) {
                notify();
                if (buffer->fill >= buffer->capacity || stopRequested_.load()) {
                    break;
                }
            }
            continue;
        }
        platform::SocketHandle s = innerConnection->socket.load();
        platform::SocketWait waited = platform::WaitUntilReadable(s, kTunnelReadWaitMs, &wakeup_);
        if (waited == platform::SocketWait::Woken || waited == platform::SocketWait::Failed) {
            break;
        }
        if (waited == platform::SocketWait::Readable) {
            int count = platform::ReceiveFromSocket(s, buffer->data + buffer->fill,
                                                    buffer->capacity - buffer->fill);
            if (count > 0) {
                got = true;
                buffer->fill += count;
                const bool complete = response->Arrived(count);
                checkHead();
                // The carrier's page comes from its gateway, not the data server: no feed.
                if (!ended && !carrierPage && response->BodyArrived()) {
                    noteFeed();
                }
                if (complete || ended) {
                    break;
                }
                continue;
            }
            if (count == 0) {
                break;  // the server has closed: the response has ended
            }
            int error = platform::GetSocketLastError();
            if (error != platform::WSAEWOULDBLOCK && error != platform::WSAEINPROGRESS) {
                break;
            }
        }
        // Nothing came in this wait.
        std::uint32_t elapsed = platform::GetTickCount() - t0;
        if (!got && PendingLength() > 0) {
            abandoned = true;
            break;
        }
        if (elapsed > kTunnelPollLimitMs) {
            break;
        }
        // The pause between reads ends early when bytes arrive or the tunnel is stopped.
        if (platform::WaitUntilReadable(s, kTunnelPauseMs, &wakeup_) ==
            platform::SocketWait::Woken) {
            break;
        }
    }
    innerConnection->Close();

    if (buffer != nullptr && !headChecked) {
        // One look at the whole response, as its bytes stand now.
        response->LookForHead();
        checkHead();
        if (headChecked && !ended && !carrierPage && buffer->fill > response->HeadEnd()) {
            noteFeed();
        }
    }
    if (ended) {
        // Nothing of a dead session's answer is feed; what is still held goes with it, wiped (its
        // head names the session id).
        platform::WipeMemory(buffer->data, static_cast<std::size_t>(buffer->fill));
        buffer->fill = 0;
        platform::Log(platform::LogLevel::Warning, "tunnel: the server ended the session (status " +
                                                       std::to_string(status) + ")");
        return false;
    }
    if (carrierPage) {
        // Nor is the gateway's page feed: the framing would count its lines for the watchdog.
        buffer->fill = 0;
    } else if (buffer != nullptr && !stopRequested_.load() && response->Finish()) {
        notify();
        SleepMs(0);
    }
    if (carried) {
        // A response that brought feed may have more behind it: ask again at once.
        pollRetry_.Reset();
        return true;
    }
    if (stopFlag.load() != 0) {
        return true;  // cut short by the stop: no answer of the server's to judge
    }
    const bool held =
        std::chrono::steady_clock::now() - sent >= std::chrono::milliseconds(kTunnelHeldPollMs);
    if (!abandoned && (carrierPage || !held)) {
        // The carrier's page, or an answer without feed that came at once (an empty 200, a
        // connection closed or failed with nothing): the next request waits its turn of the
        // schedule, commands or not, so that such a gateway or server is not flooded.
        const std::uint32_t wait = pollRetry_.Fail();
        platform::Log(platform::LogLevel::Info,
                      std::string("tunnel: ") +
                          (carrierPage ? "the carrier's page answered"
                                       : "an answer without feed came at once") +
                          " (" + std::to_string(pollRetry_.Failures()) +
                          " in a row); the next request in " + std::to_string(wait) + " ms");
        platform::WaitUntilReadable(kNoSocket, static_cast<int>(wait), &wakeup_);
        return true;
    }
    if (held) {
        // The server waited for feed before it answered: the long poll works.
        pollRetry_.Reset();
    }
    if (PendingLength() == 0) {
        platform::WaitUntilReadable(kNoSocket, kTunnelPauseMs, &wakeup_);
    }
    return true;
}

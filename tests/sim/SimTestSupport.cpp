// The test-side feed reader and loopback clients; see SimTestSupport.h.
#include "SimTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace simtest {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<std::string> Unescape(std::string_view payload) {
    std::string out;
    for (size_t i = 0; i < payload.size(); ++i) {
        if (payload[i] != '\\') {
            out += payload[i];
            continue;
        }
        if (i + 1 >= payload.size()) {
            return std::nullopt;
        }
        const char next = payload[++i];
        if (next == '1') {
            out += '\r';
        } else if (next == '\\') {
            out += '\\';
        } else {
            return std::nullopt;
        }
    }
    return out;
}

Decoded LzwDecode(std::string_view stream) {
    Decoded result;
    size_t position = 0;
    int bitsLeft = 0;
    unsigned current = 0;
    auto read = [&](int width, int& code) {
        code = 0;
        for (int i = 0; i < width; ++i) {
            if (bitsLeft == 0) {
                if (position >= stream.size()) {
                    return false;
                }
                current = static_cast<unsigned char>(stream[position++]);
                bitsLeft = 8;
            }
            --bitsLeft;
            code = (code << 1) | static_cast<int>((current >> bitsLeft) & 1U);
        }
        return true;
    };
    std::vector<std::string> table;  // index code - 259
    int width = 9;
    for (;;) {
        // A literal starts the stream and follows every reset.
        int previous;
        if (!read(width, previous)) {
            return result;
        }
        if (previous == 256) {
            result.ok = true;
            return result;
        }
        if (previous > 255) {
            return result;  // a literal step must carry a byte
        }
        std::string previousText(1, static_cast<char>(previous));
        result.text += previousText;
        for (;;) {
            int code;
            if (!read(width, code)) {
                return result;
            }
            if (code == 256) {
                result.ok = true;
                return result;
            }
            if (code == 257) {
                ++width;
                ++result.widenCodes;
                if (width > 24) {
                    return result;
                }
                continue;
            }
            if (code == 258) {
                table.clear();
                width = 9;
                ++result.resetCodes;
                break;
            }
            std::string entry;
            const size_t next = 259 + table.size();
            if (code < 256) {
                entry = std::string(1, static_cast<char>(code));
            } else if (static_cast<size_t>(code) < next) {
                entry = table[static_cast<size_t>(code) - 259];
            } else if (static_cast<size_t>(code) == next) {
                entry = previousText + previousText[0];
            } else {
                return result;
            }
            result.text += entry;
            table.push_back(previousText + entry[0]);
            previousText = entry;
        }
    }
}

Decoded DecodeFrameLine(std::string_view line, bool dropLast) {
    std::string_view payload;
    if (!line.empty() && line[0] == '#') {
        if (line.size() < 4 || line.size() > 20000) {
            return {};
        }
        payload = line.substr(3);
    } else if (!line.empty() && line[0] == '@') {
        payload = line.substr(1);
        if (dropLast && !payload.empty()) {
            payload.remove_suffix(1);
        }
    } else {
        return {};
    }
    const std::optional<std::string> stream = Unescape(payload);
    if (!stream) {
        return {};
    }
    return LzwDecode(*stream);
}

double FeedNumber(std::string_view text) {
    std::string expanded;
    for (char c : text) {
        if (c >= '@' && c <= 'I') {
            expanded += '.';
            expanded += static_cast<char>('0' + (c - '@'));
        } else if (c == 'K') {
            expanded += ".000";
        } else if (c == 'L') {
            expanded += ".00";
        } else if (c == 'M') {
            expanded += ".0";
        } else if (c == 'N') {
            expanded += "000";
        } else if (c == 'P') {
            expanded += "00";
        } else {
            expanded += c;
        }
    }
    return expanded.empty() ? 0 : std::strtod(expanded.c_str(), nullptr);
}

std::string ExpandPairs(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c >= 'Q' && c <= 'Z') {
            out += '|';
            out += static_cast<char>('0' + (c - 'Q'));
        } else if (c == '[') {
            out += "|@";
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<Level> DecodeBook(std::string_view record) {
    const bool orders = !record.empty() && record[0] == 'j';
    const std::string expanded = ExpandPairs(record.substr(1));
    size_t at = 0;
    std::string last;
    auto field = [&]() {
        const size_t bar = expanded.find('|', at);
        if (bar == std::string::npos) {
            last = expanded.substr(at);
        } else {
            last = expanded.substr(at, bar - at);
            at = bar + 1;
        }
        return FeedNumber(last);
    };
    std::vector<Level> levels;
    for (int i = 0; i < 5; ++i) {
        Level level{};
        const double bidField = field();
        level.bidQty = field();
        level.bidOrders = orders ? field() : 0;
        const double askField = field();
        level.askQty = field();
        level.askOrders = orders ? field() : 0;
        if (i == 0) {
            level.bid = bidField;
            level.ask = bidField + askField;
        } else {
            level.bid = levels.back().bid - bidField;
            level.ask = levels.back().ask + askField;
        }
        levels.push_back(level);
    }
    return levels;
}

std::optional<std::string> RecordValue(std::string_view line, char letter) {
    size_t i = 0;
    while (i < line.size()) {
        const char code = line[i];
        size_t end = i + 1;
        if (code == 'b') {
            end = std::min(line.size(), i + 4);
        } else {
            while (end < line.size() && !(line[end] >= 'a' && line[end] <= 'z')) {
                ++end;
            }
        }
        if (code == letter) {
            return std::string(line.substr(i + 1, end - i - 1));
        }
        i = end;
    }
    return std::nullopt;
}

std::vector<FeedLine> FrameLines(std::string& buffer) {
    std::vector<FeedLine> lines;
    size_t start = 0;
    for (;;) {
        if (start >= buffer.size()) {
            break;
        }
        const size_t from = buffer[start] == '#' ? start + 3 : start;
        if (from > buffer.size()) {
            break;
        }
        const size_t cr = buffer.find('\r', from);
        if (cr == std::string::npos) {
            break;
        }
        std::string raw = buffer.substr(start, cr - start);
        start = cr + 1;
        if (start < buffer.size() && buffer[start] == '\n') {
            ++start;
        }
        if (raw.empty()) {
            continue;
        }
        FeedLine line;
        line.rawSize = raw.size();
        if (raw[0] == '#' || raw[0] == '@') {
            line.compressed = true;
            const Decoded decoded = DecodeFrameLine(raw);
            if (decoded.ok) {
                line.text = decoded.text;
            } else {
                line.undecodable = true;
                line.text = raw;
            }
        } else {
            line.text = raw;
        }
        lines.push_back(std::move(line));
    }
    buffer.erase(0, start);
    return lines;
}

Client::Client(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

Client::~Client() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool Client::Send(std::string_view text) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < text.size()) {
        const ssize_t n = send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

bool Client::Receive(int timeoutMs) {
    if (fd_ < 0 || closed_) {
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
        return true;
    }
    char chunk[65536];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
}

bool Client::WaitClosed(int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        if (!Receive(50)) {
            return true;
        }
    }
    return false;
}

std::string HttpExchange(uint16_t port, std::string_view request, int timeoutMs) {
    Client client(port);
    if (!client.Connected() || !client.Send(request)) {
        return {};
    }
    const int64_t deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        if (!client.Receive(50)) {
            break;
        }
    }
    return client.Buffer();
}

std::string EscapeQuery(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte)) {
            out += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        }
    }
    return out;
}

std::string TunnelRequest(uint16_t port, std::string_view query, std::string_view sessionId) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    return "GET http://" + host + "/LRN?t=" + std::string(query) + " HTTP/1.0\r\nHost: " + host +
           "\r\nUser-Agent: test\r\nHTTP-Session-Id: " + std::string(sessionId) + "\r\n\r\n";
}

std::string HeaderValue(std::string_view response, std::string_view name) {
    const size_t end = response.find("\r\n\r\n");
    const std::string_view head = response.substr(0, end);
    const std::string key = "\r\n" + std::string(name) + ": ";
    const size_t at = head.find(key);
    if (at == std::string_view::npos) {
        return {};
    }
    const size_t start = at + key.size();
    return std::string(head.substr(start, head.find("\r\n", start) - start));
}

std::string Body(std::string_view response) {
    const size_t end = response.find("\r\n\r\n");
    return end == std::string_view::npos ? std::string() : std::string(response.substr(end + 4));
}

}  // namespace simtest

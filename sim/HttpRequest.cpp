// HTTP request reading; see HttpRequest.h.
#include "sim/HttpRequest.h"

#include <cctype>

namespace sim {

// Takes a request head apart and builds response text, with functions that keep no state between
// calls. The query is stored still escaped: QueryValue splits it first and UrlDecode belongs on
// the value afterwards, because a "%26" decoded earlier would become a "&" and cut the value
// short. The request is filled as parsing advances, so after a false return it may hold some
// fields of the rejected head, and headers already in it are not cleared.
bool ParseHttpRequest(std::string_view head, HttpRequest& request) {
    size_t lineEnd = head.find("\r\n");
    const std::string_view first = head.substr(0, lineEnd);
    const size_t space1 = first.find(' ');
    // Splitting at the first and the last space leaves any spaces between them in the target. A
    // line with a single space makes both positions equal and is refused.
    const size_t space2 = first.rfind(' ');
    if (space1 == std::string_view::npos || space2 == space1) {
        return false;
    }
    request.method = std::string(first.substr(0, space1));
    std::string_view target = first.substr(space1 + 1, space2 - space1 - 1);
    const std::string_view version = first.substr(space2 + 1);
    if (version.substr(0, 5) != "HTTP/" || request.method.empty() || target.empty()) {
        return false;
    }
    request.version = std::string(version.substr(5));
    if (target.substr(0, 7) == "http://") {
        target.remove_prefix(7);
        const size_t slash = target.find('/');
        // With the scheme gone, "h:80/a?b=1" becomes "/a?b=1", and a host with no slash after it
        // becomes "/".
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    if (target.empty() || target[0] != '/') {
        return false;
    }
    const size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    request.query = question == std::string_view::npos ? std::string()
                                                       : std::string(target.substr(question + 1));
    // lineEnd is npos once the last line has been read, so a head that is only a request line
    // skips the loop.
    while (lineEnd != std::string_view::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string_view line = head.substr(
            start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
        if (line.empty()) {
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            return false;
        }
        std::string name(line.substr(0, colon));
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        // Assignment lets the last of several repeated headers win, whatever the case of their
        // names.
        request.headers[name] = std::string(value);
    }
    return true;
}

std::string QueryValue(std::string_view query, std::string_view name) {
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) {
            end = query.size();
        }
        const std::string_view pair = query.substr(start, end - start);
        // The "=" must come right after the name: looking for "a" in "ab=1&a=2" passes over the
        // first pair and returns "2". The first match wins, and the name is compared in its
        // escaped form.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
            pair[name.size()] == '=') {
            return std::string(pair.substr(name.size() + 1));
        }
        start = end + 1;
    }
    return {};
}

std::string UrlDecode(std::string_view text) {
    std::string out;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
                   hex(text[i + 2]) >= 0) {
            // For "%2B" this gives 2 * 16 + 11 = 43, a plus sign, which stays one because the scan
            // moves on past it.
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            // A "%" without two hex digits after it also lands here, so "5%" comes back unchanged.
            out += text[i];
        }
    }
    return out;
}

// Each character is read once, so the "&" of an added entity is not escaped again; a second call,
// however, turns "&lt;" into "&amp;lt;".
std::string HtmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::string HttpResponse(int status, std::string_view contentType, std::string_view body,
                         std::string_view extraHeaders) {
    const char* reason = status == 200   ? "OK"
                         : status == 400 ? "Bad Request"
                         : status == 403 ? "Forbidden"
                         : status == 404 ? "Not Found"
                         : status == 410 ? "Gone"
                         : status == 500 ? "Internal Server Error"
                                         : "Error";
    std::string out = "HTTP/1.0 " + std::to_string(status) + " " + reason + "\r\n";
    out += "Content-Type: ";
    out += contentType;
    out += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    // Inserted as it stands, so each extra header has to bring its own "\r\n".
    out += extraHeaders;
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

}  // namespace sim

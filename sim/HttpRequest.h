// Reading of the HTTP requests that reach the tunnel and the web server: the request line (an
// absolute URL, as the client's tunnel sends it, or a path), the headers, and query values.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sim {

struct HttpRequest {
    std::string method;
    std::string path;   // without scheme, host and query
    std::string query;  // after "?", still escaped
    std::string version;
    std::map<std::string, std::string> headers;  // names in lower case
};

// Parses a request head (the text before the blank line). Returns false for anything that is not
// "<method> <target> HTTP/<version>" with well-formed header lines.
bool ParseHttpRequest(std::string_view head, HttpRequest& request);

// The raw (still escaped) value of name in a query, or empty.
std::string QueryValue(std::string_view query, std::string_view name);

// "%XX" escapes and "+" as a space, as browsers write form values.
std::string UrlDecode(std::string_view text);

// Text made safe for HTML: & < > " and ' become entities.
std::string HtmlEscape(std::string_view text);

// A complete HTTP/1.0 response that closes the connection.
std::string HttpResponse(int status, std::string_view contentType, std::string_view body,
                         std::string_view extraHeaders = {});

}  // namespace sim

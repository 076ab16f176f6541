// Fuzzes what the tunnel makes of a server's response: the exchange's handling (carrier page,
// accepted status, session id, body moved to the front) into a reply area whose capacity the
// first input byte chooses, and the loop's view of the same bytes arriving in pieces (where the
// body starts, whether the announced length has been reached). Checks that the reply stays
// inside its area and NUL-terminated, that its text is a suffix of the response or the invalid
// text, and that the piecewise end of a response agrees with one look at the whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "net/HttpTunnel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 70000) {
        return 0;
    }
    const int capacity = 1 + data[0] * 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    std::string_view response(bytes, static_cast<std::size_t>(length));

    static HttpTunnel tunnel;  // its inner connection is never used here
    tunnel.SetSessionId(0x5A5A);
    std::vector<char> reply(static_cast<std::size_t>(capacity) + 16, '\x7E');
    const int total = length < capacity ? length : capacity - 1;
    std::memcpy(reply.data(), bytes, static_cast<std::size_t>(total));
    const int result = tunnel.HandleResponse(reply.data(), total, capacity);
    if (result < 0 || result >= capacity || reply[static_cast<std::size_t>(result)] != '\0') {
        std::abort();
    }
    for (std::size_t i = static_cast<std::size_t>(capacity); i < reply.size(); ++i) {
        if (reply[i] != '\x7E') {
            std::abort();  // written beyond the area
        }
    }
    std::string_view got(reply.data(), static_cast<std::size_t>(result));
    std::string_view received = response.substr(0, static_cast<std::size_t>(total));
    bool isSuffix =
        got.size() <= received.size() && received.substr(received.size() - got.size()) == got;
    bool isInvalid = std::string_view(kTunnelInvalidReply).substr(0, got.size()) == got;
    if (!isSuffix && !isInvalid) {
        std::abort();
    }

    const int offset = ResponseBodyOffset(bytes, length);
    if (offset > length) {
        std::abort();
    }
    // The same bytes in pieces of a size taken from the input: the end is found at the same
    // arrival as one look at each prefix finds it.
    const int step = 1 + (data[0] % 17);
    ResponseProgress progress;
    bool ended = false;
    for (int n = step; n < length + step && !ended; n += step) {
        int upTo = n < length ? n : length;
        ended = progress.Update(bytes, upTo);
        int whole = ResponseBodyOffset(bytes, upTo);
        if (progress.BodyOffset() < 0 && whole >= 0) {
            std::abort();  // a head end that arrived was missed
        }
        // Once found, the start of the body stays where it was first seen; where one look at
        // the bytes so far sees it there too, both must agree on the end.
        if (whole == progress.BodyOffset() && ended != ResponseIsComplete(bytes, upTo)) {
            std::abort();
        }
    }
    return 0;
}

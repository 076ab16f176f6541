// Fuzzes the access-server file ("My Documents\LRN-Config.txt"): its lines as the ServerList takes
// them, at most as many as the first input byte allows, and each entry split into the host and
// the port a connection goes to. Compared with plain models: the lines split at LF, trailing CR
// and LF removed, cut into 511-character pieces (trailing CRs of each removed), each up to a zero
// byte; the host is the text before the first ":", the port its leading digits modulo 65536 (80
// without ":"), and an entry longer than 255 characters is refused.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/KeyedList.h"
#include "net/TcpConnection.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

std::vector<std::string> ModelLines(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string line(text.substr(start, end - start));
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        std::size_t at = 0;
        do {
            std::string piece = line.substr(at, 511);
            at += piece.size();
            while (!piece.empty() && piece.back() == '\r') {
                piece.pop_back();
            }
            entries.push_back(piece.substr(0, piece.find('\0')));
        } while (at < line.size());
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int limit = data[0] == 0 ? 1000 : data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> expected = ModelLines(text);

    KeyedList list;
    list.Append("before");
    const bool whole = list.AppendLines(text, limit);
    const std::size_t taken = std::min(expected.size(), static_cast<std::size_t>(limit));
    Check(whole == (expected.size() <= static_cast<std::size_t>(limit)));
    Check(list.Count() == static_cast<int>(taken) + 1 && std::strcmp(list.KeyAt(0), "before") == 0);
    for (std::size_t i = 0; i < taken; ++i) {
        const char* key = list.KeyAt(static_cast<int>(i) + 1);
        Check(key != nullptr && expected[i] == key &&
              list.ObjectAt(static_cast<int>(i) + 1) == nullptr);

        char host[kMaxAddressLength + 1];
        std::memset(host, 'Z', sizeof host);
        std::uint16_t port = 1;
        const bool split = SplitAddress(key, host, &port);
        Check(split == (expected[i].size() <= static_cast<std::size_t>(kMaxAddressLength)));
        if (!split) {
            Check(port == 1 && host[0] == 'Z');
            continue;
        }
        const std::size_t colon = expected[i].find(':');
        Check(expected[i].substr(0, colon) == host);
        std::uint32_t model = 80;
        if (colon != std::string::npos) {
            model = 0;
            for (std::size_t k = colon + 1;
                 k < expected[i].size() && expected[i][k] >= '0' && expected[i][k] <= '9'; ++k) {
                model = (model * 10 + static_cast<std::uint32_t>(expected[i][k] - '0')) % 65536;
            }
        }
        Check(port == model);
    }
    return 0;
}

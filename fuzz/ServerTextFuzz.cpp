// Fuzzes the making of a server's text fit to be shown: any bytes and any cap give a text within
// the cap, without control characters or undefined bytes of the code page, without spaces at its
// ends or two in a row, and the same text when made fit again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "session/ServerText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the cap, the rest is the server's text.
    const std::size_t cap = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string shown = SanitiseServerText(text, cap);
    if (shown.size() > cap) {
        std::abort();
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        if (c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 ||
            c == 0x9D) {
            std::abort();
        }
        if (c == ' ' && (i == 0 || i + 1 == shown.size() || shown[i + 1] == ' ')) {
            std::abort();
        }
    }
    // Within the cap and already fit, it stays as it is.
    if (SanitiseServerText(shown, cap) != shown) {
        std::abort();
    }
    return 0;
}

// Fuzz target for what the HTML viewer reads from a fetched page before Qt sees it: the character
// set named by the Content-Type header, a byte-order mark or a <meta> element, and the plain text
// that tests read back. Input: a Content-Type line, a newline, then the page's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/HtmlViewBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view contentType =
        newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
    const std::string_view body =
        newline == std::string_view::npos ? input : input.substr(newline + 1);
    (void)platform::htmlview::DetectCharset(contentType, body);

    // The page as 16-bit text, two bytes a character, as the viewer holds it after decoding.
    std::u16string html;
    html.reserve(body.size() / 2);
    for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
        html.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(body[i]) |
                                             (static_cast<std::uint8_t>(body[i + 1]) << 8)));
    }
    const std::u16string text = platform::htmlview::PlainTextOf(html);
    if (text.size() > html.size() + 1) {
        __builtin_trap();  // plain text never grows beyond its source
    }
    (void)platform::htmlview::EscapeHtml(text);
    return 0;
}

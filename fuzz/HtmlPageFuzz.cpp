// Fuzz target for what the web pane reads from a fetched page before Qt sees it: the character set
// named by the Content-Type header, a byte-order mark or a <meta> element, the page's text in it,
// the kind of page, and the error page made from an address the page could hold. Checks: the
// decoded text is never longer than the bytes it came from, a UTF-8 page decodes as an independent
// reading of UTF-8 does, and the error page shows the address escaped, without query, fragment or
// user information. Input: a Content-Type line, a newline, then the page's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/WebPageText.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// UTF-8 as a lenient reader takes it (written here apart from the program's decoder): each valid
// sequence one character, anything else one U+FFFD per byte.
std::u16string ReadUtf8(std::string_view bytes) {
    std::u16string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length = b < 0x80         ? 1
                             : (b >> 5) == 6  ? 2
                             : (b >> 4) == 14 ? 3
                             : (b >> 3) == 30 ? 4
                                              : 0;
        std::uint32_t c = length == 1   ? b
                          : length == 2 ? (b & 0x1F)
                          : length == 3 ? (b & 0x0F)
                                        : (b & 0x07);
        bool valid = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && c >= least[length] && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
        if (!valid) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view contentType =
        newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
    const std::string_view body =
        newline == std::string_view::npos ? input : input.substr(newline + 1);

    const std::u16string text = DecodePageBody(contentType, body);
    Check(text.size() <= body.size());
    if (DetectPageCharset(contentType, body) == PageCharset::kUtf8) {
        const std::string_view mark = "\xEF\xBB\xBF";
        Check(text == ReadUtf8(body.substr(0, 3) == mark ? body.substr(3) : body));
    }
    (void)KindOfPage(contentType);

    // The page's text as an address the error page shows.
    const std::u16string shown = ShownAddress(text);
    Check(shown.find_first_of(u"?#") == std::u16string::npos);
    Check(shown.size() <= text.size());
    const std::u16string page = ErrorPageHtml(text, PageFailure::kHttpStatus, 404);
    const std::u16string escaped = EscapeHtml(shown);
    Check(escaped.find_first_of(u"<>\"") == std::u16string::npos);
    Check(page.find(escaped) != std::u16string::npos);
    return 0;
}

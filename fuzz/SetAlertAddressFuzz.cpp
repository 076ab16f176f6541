// Fuzz target for the SetAlert page's address (ui/AlertSetup) and the encoding of the values put
// into it, with arbitrary values and area sizes. Checks: nothing is written past the area (each
// area is a heap block of exactly its size), the result is terminated or refused whole, the fixed
// part is kept, the query splits at "&" into exactly its eight parameters in order, and every
// value stands in its own place with only [A-Za-z0-9-._~%+] characters and decodes back to the
// UTF-8 bytes of the value. (The chart's and the alert list's addresses are WebAddressFuzz's.)
//
// Input: one byte of area size, one of condition and flags, sixteen bytes of thresholds, then
// fields separated by NUL: an unused field, webCode, name, ticket (the program's code page) and
// the recipient (16-bit, two bytes a character).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/EncodedValue.h"
#include "platform/CodePage.h"
#include "ui/AlertSetup.h"

namespace {

using fuzzcheck::Check;
using fuzzcheck::CheckEncoded;

// Runs compose on an area of exactly size characters; the text, or nothing when it was refused.
template <typename Compose>
bool Composed(std::size_t size, Compose compose, std::u16string* text) {
    std::unique_ptr<char16_t[]> area(new char16_t[size]);
    std::memset(area.get(), 0x55, size * sizeof(char16_t));
    const int length = compose(std::span<char16_t>(area.get(), size));
    if (length < 0) {
        Check(size == 0 || area[0] == u'\0');
        return false;
    }
    Check(static_cast<std::size_t>(length) < size && area[static_cast<std::size_t>(length)] == 0);
    text->assign(area.get(), static_cast<std::size_t>(length));
    return true;
}

std::u16string Wide(std::string_view bytes) {
    return platform::MultiByteToWide(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 18) {
        return 0;
    }
    const std::size_t area = static_cast<std::size_t>(data[0]) * 9;
    const std::int32_t condition = data[1] & 7;
    const bool bySms = (data[1] & 8) != 0;
    double lower = 0;
    double upper = 0;
    std::memcpy(&lower, data + 2, sizeof lower);
    std::memcpy(&upper, data + 10, sizeof upper);
    std::vector<std::string_view> fields;
    std::string_view rest(reinterpret_cast<const char*>(data + 18), size - 18);
    while (fields.size() < 4) {
        const std::size_t end = rest.find('\0');
        fields.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::u16string recipient;
    for (std::size_t i = 0; i + 1 < rest.size() && recipient.size() < kAlertRecipientSize - 1;
         i += 2) {
        recipient += static_cast<char16_t>(static_cast<std::uint8_t>(rest[i]) |
                                           (static_cast<std::uint8_t>(rest[i + 1]) << 8));
    }
    const std::u16string webCode = Wide(fields[1]);
    const std::u16string name = Wide(fields[2]);
    const std::u16string ticket = Wide(fields[3]);
    const std::u16string code = webCode.empty() ? webCode : webCode.substr(1);
    std::u16string text;

    // SetAlert: the query splits at "&" into exactly its eight parameters, in order.
    SetAlertRequest request;
    request.host = "alert.test";
    request.webCode = webCode;
    request.name = name;
    request.ticket = ticket;
    request.condition = condition;
    request.lower = lower;
    request.upper = upper;
    request.bySms = bySms;
    request.recipient = recipient;
    for (const std::size_t alertArea : {area, static_cast<std::size_t>(kSetAlertAddressArea)}) {
        if (!Composed(
                alertArea,
                [&](std::span<char16_t> out) { return ComposeSetAlertAddress(request, out); },
                &text)) {
            continue;
        }
        const std::u16string prefix = u"http://alert.test/SetAlert_ppc.html?";
        Check(text.compare(0, prefix.size(), prefix) == 0);
        std::vector<std::u16string_view> parameters;
        std::u16string_view query = std::u16string_view(text).substr(prefix.size());
        for (std::size_t end; (end = query.find(u'&')) != std::u16string_view::npos;) {
            parameters.push_back(query.substr(0, end));
            query.remove_prefix(end + 1);
        }
        parameters.push_back(query);
        Check(parameters.size() == 8);
        const char16_t* keys[] = {u"cod=", u"dsc=", u"eu=", u"chk=", u"mn=", u"mx=", u"n=", u"d="};
        const std::u16string checkValue = Wide(AlertCheckValue(condition));
        const std::u16string mn = Wide(FixedText(lower, 6));
        const std::u16string mx = Wide(FixedText(upper, 6));
        const std::u16string_view values[] = {
            code, name, ticket, checkValue, mn, mx, bySms ? u"1" : u"0", recipient};
        for (std::size_t i = 0; i < 8; ++i) {
            const std::u16string_view key = keys[i];
            Check(parameters[i].substr(0, key.size()) == key);
            CheckEncoded(parameters[i].substr(key.size()), values[i], i == 1);
        }
    }
    return 0;
}
